// The stored layout of a datakeep file: a 64-byte header, then append-only frames.
// A frame is a 40-byte head, the record's name (with its terminating zero) and its
// data. All fields are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dk {

constexpr char kFileMagic[4] = {'D', 'K', 'D', 'B'};
constexpr uint16_t kFormatVersion = 1;
constexpr uint32_t kFrameMagic = 0x52464B44u;  // "DKFR"
constexpr uint32_t kMaxNameBytes = 260;         // 259 characters and the zero
constexpr uint32_t kMaxData = 1u << 30;

enum FrameOp : uint8_t {
    kOpPut = 1,     // a record: name and data
    kOpDelete = 2,  // the data is the 8-byte sequence of the frame it deletes
    kOpTable = 3,   // defines table `table` under the name; no data
};

#pragma pack(push, 1)
struct FileHeader {
    char magic[4];        // "DKDB"
    uint16_t version;     // 1
    uint16_t keyKind;     // 0 number, 1 name, 2 dual
    uint32_t headerSize;  // 64
    uint32_t reserved0;
    uint64_t stamp;       // when the file was made
    uint8_t reserved[36];
    uint32_t crc;         // CRC-32 of bytes 0-59
};

struct FrameHead {
    uint32_t magic;       // kFrameMagic
    uint8_t op;           // FrameOp
    uint8_t reserved0;
    uint16_t table;       // 0: the file's own records
    int32_t number;
    uint32_t nameLength;  // 1-260 bytes, the terminating zero included
    uint32_t dataLength;
    uint64_t sequence;    // rises by frame through the file
    uint32_t reserved1;
    uint32_t crc;         // CRC-32 of bytes 0-31, the name and the data
    uint32_t headCrc;     // CRC-32 of bytes 0-35
};
#pragma pack(pop)

static_assert(sizeof(FileHeader) == 64);
static_assert(offsetof(FileHeader, version) == 4);
static_assert(offsetof(FileHeader, keyKind) == 6);
static_assert(offsetof(FileHeader, stamp) == 16);
static_assert(offsetof(FileHeader, crc) == 60);
static_assert(sizeof(FrameHead) == 40);
static_assert(offsetof(FrameHead, op) == 4);
static_assert(offsetof(FrameHead, table) == 6);
static_assert(offsetof(FrameHead, number) == 8);
static_assert(offsetof(FrameHead, nameLength) == 12);
static_assert(offsetof(FrameHead, dataLength) == 16);
static_assert(offsetof(FrameHead, sequence) == 20);
static_assert(offsetof(FrameHead, crc) == 32);
static_assert(offsetof(FrameHead, headCrc) == 36);

constexpr size_t kHeadCrcBytes = offsetof(FrameHead, headCrc);  // 36
constexpr size_t kCrcHeadBytes = offsetof(FrameHead, crc);      // 32: the body CRC's part of the head

}  // namespace dk
