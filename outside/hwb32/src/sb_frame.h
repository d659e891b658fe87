// The framed record of the scrap book's files: a 32-byte header, a name and three
// blocks. Book entries and temporary files share it; both come from outside (any
// program can write the folder), so a frame is checked against its real size and
// its checksum before anything is taken from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sb {

// The three blocks an item carries: the data (page blob or record), the image and
// the preview (packed DIBs). Empty vectors stand for no block.
struct Blocks {
    std::vector<uint8_t> data, image, preview;
};

struct Frame {
    uint32_t magic = 0;
    uint32_t word1 = 0;  // entry: kind; temporary file: kind
    uint32_t word2 = 0;  // entry: variant; temporary file: id
    std::string name;
    Blocks blocks;
};

// Little-endian words of the stored layouts.
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t kEntryMagic = 0x31455342;  // "BSE1"
constexpr uint32_t kTmpMagic = 0x31545342;    // "BST1"
constexpr size_t kFrameHeader = 32;
constexpr size_t kMaxName = 131;

// The frame's bytes: magic, word1, word2, name length, the three block sizes and a
// CRC-32 over everything after the header. Empty when it would exceed 1 GiB.
std::vector<uint8_t> EncodeFrame(const Frame& f);
// False unless the magic is expected, every size fits the bytes given exactly (in
// 64 bits), the name is at most kMaxName characters and the checksum holds.
bool DecodeFrame(const uint8_t* p, size_t n, uint32_t expectedMagic, Frame& out);

}  // namespace sb
