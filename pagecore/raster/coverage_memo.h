// A memo of finished coverage: the result of a costly step (building a glyph's
// row store, growing it for an edge or a shadow) kept under the whole of what
// the step reads, so that a title drawn frame after frame builds each glyph
// once. An entry is found only when its key bytes are the same, byte for byte,
// so nothing stale is ever returned and nothing needs invalidating; the oldest
// entries go when the memo passes its size.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The memos by what they keep; keys of different kinds never meet.
enum CoverageMemoKind : int { MEMO_STORE_BUILD = 1, MEMO_STORE_DILATE = 2 };

// A key in up to four parts, read in order as one string of bytes.
struct CoverageMemoKey {
    const void* part[4] = {};
    size_t size[4] = {};
    int parts = 0;
    void add(const void* p, size_t n) {
        part[parts] = p;
        size[parts] = n;
        ++parts;
    }
};

// Copies the kept result into out (capacity bytes) and gives its size; 0 when
// there is none or it does not fit.
size_t CoverageMemoFind(int kind, const CoverageMemoKey& key, void* out, size_t capacity);
// Keeps a result under the key (replacing one kept before).
void CoverageMemoStore(int kind, const CoverageMemoKey& key, const void* result, size_t bytes);
// Drops every entry and sets the size the memo may reach (bytes; 0 keeps
// nothing, which makes every step run in full).
void CoverageMemoReset(size_t budgetBytes);
// Entries kept and lookups answered since the last reset (for tests and benchmarks).
struct CoverageMemoCounts {
    size_t entries, bytes, hits, misses;
};
CoverageMemoCounts CoverageMemoStats();
