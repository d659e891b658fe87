// Little-endian writing and bounded reading of undo records.
#pragma once
#include <stdint.h>

#include <cstring>

namespace emblemkit {

// Section labels shared by the step and resize records.
constexpr char kUndoTilesLabel[] = "Quillby Undo";
constexpr char kUndoAlphaLabel[] = "Special Alpha Undo";
constexpr char kUndoSelectionLabel[] = "Selection Undo";
constexpr char kUndoTextureLabel[] = "Texture Undo";

// Writes into a buffer the caller has measured: every call fits.
class ByteWriter {
public:
    ByteWriter(uint8_t* buffer, uint64_t size) : at_(buffer), begin_(buffer), size_(size) {}
    void label(const char* text) {
        const size_t n = std::strlen(text) + 1;
        std::memcpy(take(n), text, n);
    }
    void i32(int32_t value) {
        uint8_t* p = take(4);
        const uint32_t v = uint32_t(value);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    uint8_t* take(uint64_t n) {
        uint8_t* p = at_;
        at_ += n;
        return p;
    }
    uint64_t written() const { return uint64_t(at_ - begin_); }
    uint64_t size() const { return size_; }

private:
    uint8_t* at_;
    uint8_t* begin_;
    uint64_t size_;
};

// Reads a record of known length: nothing past it is read. After stop() (or a
// read that does not fit) every read fails.
class ByteReader {
public:
    ByteReader(const uint8_t* record, uint64_t length) : record_(record), length_(length) {}
    bool label(const char* text) {
        const uint64_t n = std::strlen(text) + 1;
        if (stopped_ || length_ - at_ < n || std::memcmp(record_ + at_, text, n) != 0) return false;
        at_ += n;
        return true;
    }
    bool i32(int32_t* value) {
        const uint8_t* p = take(4);
        if (!p) return false;
        *value = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        return true;
    }
    const uint8_t* take(uint64_t n) {
        if (stopped_ || length_ - at_ < n) {
            stopped_ = true;
            return nullptr;
        }
        const uint8_t* p = record_ + at_;
        at_ += n;
        return p;
    }
    void stop() { stopped_ = true; }
    uint64_t consumed() const { return at_; }

private:
    const uint8_t* record_;
    uint64_t length_;
    uint64_t at_ = 0;
    bool stopped_ = false;
};

}  // namespace emblemkit
