/*
 * Keeps colours in heap blocks that start with their count, and converts them to and from a
 * big-endian record stream and a little-endian file. Lists come from the malloc family and are
 * released with ChipListFree; a caller must go on with the pointer ChipListStore returns, since
 * growing may move the block. The stream reader sizes its list by the promised count and corrects
 * it to what arrived. The file reader falls back on the default colours, and the file writer
 * replaces the old file only after a complete write.
 */
#include "colour_chips.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// Red is in the low byte: 0x3B3B9F is red 9F, green 3B, blue 3B. Each line of five fills one row
// of the grid.
const uint32_t kDefaultChips[kDefaultChipCount] = {
    0x252525, 0x4A4A4A, 0x6F6F6F, 0x949494, 0xB9B9B9,  // greys
    0x3B3B9F, 0x3838C6, 0x3F3FFD, 0x4C5EFF, 0x7F8EFF,
    0x4857A7, 0x4271D0, 0x3283FD, 0x6198FF, 0x7AA9FF,
    0x318EA3, 0x31ACC7, 0x60D3F0, 0x6BDFFF, 0x99E8FF,
    0x5BA697, 0x63C7B5, 0x6BEED3, 0x8CFFE8, 0xA6FFEE,
    0x68AE57, 0x6DD15E, 0x62F562, 0x7FFF84, 0xB5FFB9,
    0x7BA854, 0x96CC66, 0x8DF348, 0xB5FF8A, 0xCCFFB3,
    0x97A35A, 0xB4C562, 0xCAE65A, 0xE7FF8C, 0xF0FFB3,
    0xAB9644, 0xCCB23D, 0xF5D556, 0xFFE78C, 0xFFEFB5,
    0xA97750, 0xCF7B3F, 0xE49763, 0xF2AE96, 0xF7CDBE,
    0x9E6444, 0xBB684E, 0xE67171, 0xE57F8D, 0xFF9AB8,
    0x984348, 0xCC4A6B, 0xDE528A, 0xE46897, 0xF391BF,
    0x8C3174, 0xBD389E, 0xFD3FD7, 0xFF66DE, 0xF97DFF,
    0x7F438E, 0xAD4EC5, 0xD94CFD, 0xDA6BFF, 0xE18CFF,
    0x6A4897, 0x8154BF, 0xA265FD, 0x9E7AFF, 0xB59EFF,
};

uint32_t* ChipListNew(uint32_t count) {
    // One word more than count, for the count itself; calloc leaves the colours 0.
    auto* list = static_cast<uint32_t*>(std::calloc(size_t(count) + 1, 4));
    if (list) list[0] = count;
    return list;
}

uint32_t* ChipListCopy(const uint32_t* list) {
    if (!list) return nullptr;
    auto* copy = static_cast<uint32_t*>(std::malloc(ChipListBytes(list)));
    if (copy) std::memcpy(copy, list, ChipListBytes(list));
    return copy;
}

uint32_t* ChipListDefaults() {
    uint32_t* list = ChipListNew(kDefaultChipCount);
    if (list) std::memcpy(list + 1, kDefaultChips, sizeof kDefaultChips);
    return list;
}

void ChipListFree(uint32_t* list) { std::free(list); }

uint32_t* ChipListStore(uint32_t* list, uint32_t index, uint32_t colour) {
    if (!list) return nullptr;
    const uint32_t count = list[0];
    if (index < count) {
        list[1 + index] = colour;
        return list;
    }
    if (count == UINT32_MAX) return list;
    // The new size is the count word, the old colours and one more: 75 chips grow to 77 words.
    // Index 200 would then land at 75, leaving no gap.
    auto* grown = static_cast<uint32_t*>(std::realloc(list, (size_t(count) + 2) * 4));
    // A failed realloc leaves the old block valid, so the caller still owns a usable list.
    if (!grown) return list;
    grown[0] = count + 1;
    grown[1 + count] = colour;
    return grown;
}

bool ChipListDelete(uint32_t* list, uint32_t index) {
    if (!list || index >= list[0]) return false;
    const uint32_t count = list[0];
    // The ranges overlap, hence memmove. Deleting index 1 of 5 moves three words down, then clears
    // word 5, the old last colour. The block itself does not shrink.
    std::memmove(list + 1 + index, list + 2 + index, size_t(count - index - 1) * 4);
    list[count] = 0;
    list[0] = count - 1;
    return true;
}

int32_t ChipScrollMaximum(uint32_t count) {
    // This counts one place beyond the last chip: 24 chips make 5 rows and maximum 0, while 25
    // make 6 rows and maximum 1. The sum is 64-bit so that it cannot wrap.
    const uint64_t rows = (uint64_t(count) + 5) / 5;
    if (rows < 5) return 0;
    return rows - 5 > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(rows - 5);
}

void RecordRecentColour(uint32_t row[kRecentColours], uint32_t colour) {
    int32_t k = kRecentColours - 1;  // not found: the oldest falls out
    for (int32_t i = 0; i < kRecentColours; ++i)
        if (row[i] == colour) {
            k = i;
            break;
        }
    // Runs from the gap towards the front, so each colour is copied before it is overwritten.
    // Recording C in A B C D E F gives C A B D E F.
    for (int32_t i = k; i > 0; --i) row[i] = row[i - 1];
    row[0] = colour;
}

namespace {

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
void putBe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Reads up to n bytes, over as many calls as the stream needs; the bytes read.
int32_t readFully(ChipStreamIo read, void* stream, uint8_t* into, int32_t n) {
    int32_t got = 0;
    while (got < n) {
        const int32_t r = read(stream, into + got, n - got);
        // An end or an error stops the loop; callers tell a short read by comparing the result
        // with n.
        if (r <= 0) break;
        got += r;
    }
    return got;
}

}  // namespace

uint32_t SwatchToColour(const uint8_t record[10]) {
    const uint32_t space = be16(record), w = be16(record + 2), x = be16(record + 4), y = be16(record + 6),
                   z = be16(record + 8);
    uint32_t r, g, b;
    switch (space) {
    case 0:
        r = w >> 8, g = x >> 8, b = y >> 8;
        break;
    case 2: {
        // Components are stored inverted, so z 65535 means no black and z 0 makes every channel 0.
        // Ink and black are added and capped at full ink before the high byte is taken.
        const uint32_t black = 65535 - z;
        auto channel = [black](uint32_t stored) {
            uint32_t ink = (65535 - stored) + black;
            if (ink > 65535) ink = 65535;
            return 255 - (ink >> 8);
        };
        r = channel(w), g = channel(x), b = channel(y);
        break;
    }
    case 8:
        // 0 gives white and 10000 black; 5000 gives 255 - 127 = 128.
        r = g = b = 255 - ((w * 255 / 10000) & 0xFF);
        break;
    default:
        return 0xC0C0C0;
    }
    return (b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF);
}

bool WriteColourChipsStream(const uint32_t* list, ChipStreamIo write, void* stream) {
    uint32_t count = ChipCount(list);
    if (count > kChipStreamMaxRecords) count = kChipStreamMaxRecords;
    uint8_t header[4];
    putBe16(header, 1);
    putBe16(header + 2, count);
    if (write(stream, header, 4) != 4) return false;
    // Records go out in blocks, so a long list is not a call per chip.
    constexpr uint32_t kBlock = 512;
    uint8_t block[kBlock * 10];
    for (uint32_t first = 0; first < count; first += kBlock) {
        const uint32_t n = count - first < kBlock ? count - first : kBlock;
        // Zeroing sets the space to 0 (RGB) and clears the low bytes and the fourth component.
        // SwatchToColour reads only the high bytes for RGB, so written colours come back exactly.
        std::memset(block, 0, size_t(n) * 10);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = list[1 + first + i];
            uint8_t* rec = block + size_t(i) * 10;
            rec[2] = uint8_t(c);        // red
            rec[4] = uint8_t(c >> 8);   // green
            rec[6] = uint8_t(c >> 16);  // blue
        }
        if (write(stream, block, int32_t(n * 10)) != int32_t(n * 10)) return false;
    }
    return true;
}

uint32_t* ReadColourChipsStream(ChipStreamIo read, void* stream, const uint32_t* current, bool append,
                                bool* versionOk) {
    *versionOk = false;
    uint8_t header[4];
    if (readFully(read, stream, header, 4) != 4 || be16(header) != 1) return nullptr;
    *versionOk = true;
    const uint32_t promised = be16(header + 2);
    const uint32_t first = append ? ChipCount(current) : 0;
    // Room for all promised records is taken at once; current is only read and stays the caller's.
    uint32_t* list = ChipListNew(first + promised);
    if (!list) return nullptr;
    if (first) std::memcpy(list + 1, current + 1, size_t(first) * 4);
    uint32_t taken = 0;
    while (taken < promised) {
        uint8_t rec[10] = {};
        const int32_t got = readFully(read, stream, rec, 10);
        if (got == 0) break;  // the stream holds no more records
        list[1 + first + taken++] = SwatchToColour(rec);
        if (got < 10) break;  // cut short: its missing bytes stay 0
    }
    // With 75 chips kept and 4 of 10 promised records read, the count becomes 79; the unused words
    // stay in the block.
    list[0] = first + taken;
    return list;
}

std::string ChipsFilePath(const char* programDir) {
    return std::string(programDir ? programDir : ".") + "/velpaint.colors";
}

int64_t ChipsDiskStore::Size(const std::string& path) {
    std::error_code ec;
    // On some systems fopen succeeds on a directory, so that is ruled out first.
    if (std::filesystem::is_directory(path, ec)) return -1;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fclose(f);
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? -1 : int64_t(size);
}

bool ChipsDiskStore::ReadStart(const std::string& path, void* into, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t got = std::fread(into, 1, n, f);
    std::fclose(f);
    return got == n;
}

bool ChipsDiskStore::WriteWhole(const std::string& path, const void* data, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data, 1, n, f) == n;
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // flushes, so its failure counts as a failed write.
    return std::fclose(f) == 0 && written;
}

bool ChipsDiskStore::MoveOver(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

void ChipsDiskStore::Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

uint32_t* ReadChipsFile(ChipsFileStore& store, const std::string& path) {
    const int64_t size = store.Size(path);
    uint8_t head[4];
    if (size < 4 || !store.ReadStart(path, head, 4)) return ChipListDefaults();
    const uint32_t count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    // Computed in 64 bits so that a huge count cannot wrap to a small size. 75 chips need 304
    // bytes; a longer file is accepted and its tail ignored.
    const uint64_t needed = (uint64_t(count) + 1) * 4;
    if (count == 0 || needed > uint64_t(size) || needed > SIZE_MAX) return ChipListDefaults();
    auto* list = static_cast<uint32_t*>(std::malloc(size_t(needed)));
    if (!list) return ChipListDefaults();
    if (!store.ReadStart(path, list, size_t(needed))) {
        std::free(list);
        return ChipListDefaults();
    }
    // The file is little-endian; the list is in the machine's order.
    auto* bytes = reinterpret_cast<uint8_t*>(list);
    // Decoding in place works because each word's four bytes are read before that word is stored.
    for (uint64_t i = 0; i <= count; ++i) {
        const uint8_t* b = bytes + i * 4;
        list[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return list;
}

// An empty list is written as a lone zero count, which ReadChipsFile answers with the defaults.
bool WriteChipsFile(ChipsFileStore& store, const std::string& path, const uint32_t* list) {
    if (!list) return false;
    const size_t bytes = ChipListBytes(list);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(bytes));
    if (!out) return false;
    for (size_t i = 0; i < bytes / 4; ++i) {
        const uint32_t v = list[i];
        out[i * 4] = uint8_t(v), out[i * 4 + 1] = uint8_t(v >> 8), out[i * 4 + 2] = uint8_t(v >> 16),
        out[i * 4 + 3] = uint8_t(v >> 24);
    }
    // The temporary file sits in the same directory, so the move is a rename rather than a copy
    // between volumes.
    const std::string temporary = path + ".new";
    bool ok = store.WriteWhole(temporary, out, bytes);
    std::free(out);
    ok = ok && store.MoveOver(temporary, path);
    if (!ok) store.Remove(temporary);
    return ok;
}
