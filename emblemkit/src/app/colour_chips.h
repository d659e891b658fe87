// Colour chips: the chip list (one heap block of words, the count followed by
// that many colours 0x00BBGGRR), the 75 default chips, the chips stream of the
// data exchange (big-endian records), the chips file kept beside the program,
// the recent-colours row and the chip grid's rows.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// ------------------------------------------------------------------ chip lists

constexpr uint32_t kDefaultChipCount = 75;
extern const uint32_t kDefaultChips[kDefaultChipCount];

// A new list of count colours (all 0), null when it cannot be allocated.
uint32_t* ChipListNew(uint32_t count);
// A new copy of the list, null for a null list or when it cannot be allocated.
uint32_t* ChipListCopy(const uint32_t* list);
// A new copy of the defaults.
uint32_t* ChipListDefaults();
void ChipListFree(uint32_t* list);
inline uint32_t ChipCount(const uint32_t* list) { return list ? list[0] : 0; }
// The list's size in bytes: the count word and the colours.
inline size_t ChipListBytes(const uint32_t* list) { return (size_t(ChipCount(list)) + 1) * 4; }

// Stores colour in chip index (0-based); an index past the end appends a new
// last chip. Answers the list (reallocated when it grew; the old block is then
// gone), or the same list unchanged when the bigger block cannot be had.
uint32_t* ChipListStore(uint32_t* list, uint32_t index, uint32_t colour);
// Deletes chip index: the following chips move up, the count shrinks by one and
// the freed last word is zeroed. An index past the end changes nothing; false then.
bool ChipListDelete(uint32_t* list, uint32_t index);

// ------------------------------------------------------------------ chip grid

constexpr int32_t kChipGridColumns = 5, kChipGridButtons = 25;
// The scroll positioner's maximum: rows - 5 when rows = (count + 5) / 5 is 5 or more, else 0.
int32_t ChipScrollMaximum(uint32_t count);
// The chip a grid button (0..24) shows at scroll position scroll: 5 x scroll + button.
inline uint64_t ChipOfButton(int32_t scroll, int32_t button) {
    return uint64_t(scroll < 0 ? 0 : scroll) * kChipGridColumns + uint64_t(button);
}

// ------------------------------------------------------------------ recent row

constexpr int32_t kRecentColours = 6;
// Puts colour first: one found at position k closes its gap (the colours before
// it move one place back); otherwise all move back and the oldest falls out.
void RecordRecentColour(uint32_t row[kRecentColours], uint32_t colour);

// ------------------------------------------------------------------ chips stream

// One 10-byte record (u16 space, four u16 components, big-endian) as 0x00BBGGRR:
// RGB (0) from the high bytes, CMYK (2) with 0 full ink, grey (8) 0..10000,
// any other space light grey.
uint32_t SwatchToColour(const uint8_t record[10]);

// The stream's ends: a reader answers the bytes it read (0 at its end), a writer
// the bytes it wrote.
typedef int32_t (*ChipStreamIo)(void* stream, void* buffer, int32_t count);

constexpr uint32_t kChipStreamMaxRecords = 65535;
// Writes version 1, min(count, 65535) and that many RGB records; false when the
// stream took fewer bytes than given.
bool WriteColourChipsStream(const uint32_t* list, ChipStreamIo write, void* stream);
// Reads a stream into a new list, the current chips first when appending; only
// the records the stream holds are taken (one cut short keeps its missing bytes
// 0). Null, with *versionOk false, when the version is not 1 or the header is
// cut short; null with *versionOk true when the list cannot be allocated.
uint32_t* ReadColourChipsStream(ChipStreamIo read, void* stream, const uint32_t* current, bool append,
                                bool* versionOk);

// ------------------------------------------------------------------ chips file

// Where the chips file lives: "<dir>/velpaint.colors", "./velpaint.colors" without a dir.
std::string ChipsFilePath(const char* programDir);

// The byte store the chips file is kept in.
class ChipsFileStore {
public:
    virtual ~ChipsFileStore() = default;
    // The file's size in bytes; -1 when it cannot be opened for reading.
    virtual int64_t Size(const std::string& path) = 0;
    // Reads the first n bytes; false when fewer could be read.
    virtual bool ReadStart(const std::string& path, void* into, size_t n) = 0;
    // Creates or empties the file and writes the bytes; false when any write failed.
    virtual bool WriteWhole(const std::string& path, const void* data, size_t n) = 0;
    // Moves from over to (replacing it); false when it could not.
    virtual bool MoveOver(const std::string& from, const std::string& to) = 0;
    virtual void Remove(const std::string& path) = 0;
};

// Files on disk.
class ChipsDiskStore : public ChipsFileStore {
public:
    int64_t Size(const std::string& path) override;
    bool ReadStart(const std::string& path, void* into, size_t n) override;
    bool WriteWhole(const std::string& path, const void* data, size_t n) override;
    bool MoveOver(const std::string& from, const std::string& to) override;
    void Remove(const std::string& path) override;
};

// The file's list; a missing or unreadable file, a count of 0, or a count whose
// colours the file does not hold or that cannot be allocated give the defaults.
uint32_t* ReadChipsFile(ChipsFileStore& store, const std::string& path);
// Writes the list to a temporary file beside path and moves it over path only
// once it is whole, so a failed write leaves the previous file as it was.
bool WriteChipsFile(ChipsFileStore& store, const std::string& path, const uint32_t* list);
