// A memo of drawn characters: the sample buffer a character's fragments give,
// kept under the whole of what the drawing reads (outline, box, transform and
// fragments), so that a title drawn frame after frame draws each character's
// fragments once. An entry is found only when its key bytes are the same, byte
// for byte; the oldest entries go when the memo passes its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "kept_memory.h"

namespace glyphworks {

// Drawn samples as the memo keeps them.
using SampleBytes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

// The hash the memos file their keys under.
uint64_t SampleMemoHash(const std::vector<uint8_t>& bytes);

// The key, as one string of bytes built part by part; its hash is worked out
// once however many memos look it up.
class SampleMemoKey {
public:
    void add(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        hashed_ = false;
    }
    template <class T> void put(const T& v) { add(&v, sizeof v); }
    void reserve(size_t n) { bytes_.reserve(n); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint64_t hash() const {
        if (!hashed_) {
            hash_ = SampleMemoHash(bytes_);
            hashed_ = true;
        }
        return hash_;
    }

private:
    std::vector<uint8_t> bytes_;
    mutable uint64_t hash_ = 0;
    mutable bool hashed_ = false;
};

// Copies the kept samples (exactly `size` bytes) and their extra bytes (exactly
// `extraSize`) out; false when none are kept.
bool SampleMemoFind(const SampleMemoKey& key, void* samples, size_t size, void* extra, size_t extraSize);
// The kept samples themselves, shared (their first `size` bytes; the extra
// bytes are copied out); null when none are kept. The buffer must not be
// written. When id is given, it gets the key's DrawingKeyId number kept with
// the samples (0: none was).
std::shared_ptr<const SampleBytes> SampleMemoShare(const SampleMemoKey& key, size_t size, void* extra,
                                                            size_t extraSize, uint64_t* id = nullptr);
void SampleMemoStore(const SampleMemoKey& key, const void* samples, size_t size, const void* extra,
                     size_t extraSize);
// Keeps a buffer of the samples followed by their extra bytes as it is, shared
// (it must not be written after), with the key's DrawingKeyId number (0: none),
// which SampleMemoShare gives back so that a drawing found again needs no
// second look-up of its key.
void SampleMemoKeep(const SampleMemoKey& key, std::shared_ptr<const SampleBytes> samplesAndExtra,
                    uint64_t id = 0);
// Drops every entry and sets the size the memo may reach (0: nothing is kept).
void SampleMemoReset(size_t budgetBytes);

// A number for a drawing key (never 0), so that the memos that take a drawing
// into their keys hold eight bytes instead of the drawing's kilobytes: the
// same key bytes give the same number while the number is kept (the keys used
// longest ago go when the table passes its size), and no two different keys
// ever share one (a number is never given twice).
uint64_t DrawingKeyId(const SampleMemoKey& key);
// Drops every number and sets the size the table may reach (0: every key gets a new number).
void DrawingKeyIdsReset(size_t budgetBytes);
struct DrawingKeyIdCounts {
    size_t entries, bytes, hits, misses;
};
DrawingKeyIdCounts DrawingKeyIdStats();
struct SampleMemoCounts {
    size_t entries, bytes, hits, misses;
};
SampleMemoCounts SampleMemoStats();


}  // namespace glyphworks
