// Records of the library databases as the manager reads and writes them: keys,
// names and list lines, the version record, preview images, path rules and the
// checks of a rename. Platform-free.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hivekeeper {

// Categories that records carry in the high half of their keys.
enum : int {
    kCategoryVersion = 0,    // the version record
    kCategoryLayout = 1,     // layouts; each may have a preview companion
    kCategoryCompanion = 12, // preview companions of layouts, never listed
    kCategoryStyle = 14,
};
constexpr int kMaxRecordNumber = 65535;
constexpr int kMaxDescription = 62;
constexpr int kMaxPath = 259;   // characters of a path (a buffer of 260)

// The record number: category in bits 16-31, the number shown to the user in 0-15.
struct LibraryRecordKey {
    uint32_t value = 0;
    LibraryRecordKey() = default;
    explicit LibraryRecordKey(uint32_t v) : value(v) {}
    LibraryRecordKey(int category, int number) : value((uint32_t)category << 16 | ((uint32_t)number & 0xFFFF)) {}
    int category() const { return (int)(value >> 16); }
    int number() const { return (int)(value & 0xFFFF); }
    bool operator==(const LibraryRecordKey& o) const { return value == o.value; }
};

// Categories 1-11 and 14 appear in the lists.
bool IsListedCategory(int category);
// The first byte of a name: the category number, 0xFF for category 0.
char CategoryByte(int category);
// The stored name: category byte followed by the description.
std::string RecordName(int category, const std::string& description);
// The description shown for a stored name: one prefix character skipped below
// category 10; from 10 to 99 two when the first is a digit (older files wrote the
// category in decimal), else one. Never reads past the end of a shorter name.
std::string RecordDescription(int category, const std::string& name);
// "%05d %s": number and description of a record, as the lists show it.
std::string RecordListLine(LibraryRecordKey key, const std::string& name);
// A line of the given number and description.
std::string ListLineOf(int number, const std::string& description);
// The number at the start of a line (its first five characters), -1 when they are not digits.
int LineNumber(const std::string& line);
// The description part of a line (after "%05d ").
std::string LineDescription(const std::string& line);

// The version record written into every file the manager creates.
constexpr uint32_t kVersionRecordNumber = 1;
extern const char kVersionRecordName[];   // 0xFF "VersionInfo"
constexpr size_t kVersionRecordSize = 12;
extern const uint8_t kVersionRecordData[kVersionRecordSize];

// The companion of a layout: category 12, the same number, named by the byte 0x01.
LibraryRecordKey PreviewCompanion(LibraryRecordKey layout);
extern const char kCompanionName[];

// Pixels of a preview image inside a record: 32-bit pixels, rows of width x 4 bytes.
struct PreviewPixels {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
constexpr size_t kPlainPreviewSize = 55488;   // 136 x 102 pixels without a header
// Finds the preview in the data of a record of the given category (a category-12
// companion, with or without its header, or a category-14 style). False when the
// category has none, a size is not positive or the pixels do not lie within the data.
bool FindPreviewPixels(int category, const uint8_t* data, size_t size, PreviewPixels* out);

// Path rules for every typed, stored or chosen path.
bool IsValidPath(const std::string& path);
// The text after the last '.', when not empty and holding no '\'; else "".
std::string PathExtension(const std::string& path);
bool EqualNoCase(const std::string& a, const std::string& b);
// The backup's name: the extension (from the last '.') replaced by ".re_".
std::string BackupExtension(const std::string& path);
// Leading and trailing white space removed.
std::string Trimmed(const std::string& text);

// The first free number of a sorted list of lines: the first position whose line's
// number differs from it; n for n lines numbered 0 to n - 1; -1 when all 65,536
// numbers are in use.
int FirstFreeNumber(const std::vector<std::string>& sortedLines);

// The rename dialog's number text: trimmed, all digits, read as a decimal number
// (values above 65,535 come back as 65,536); -1 when empty or not all digits.
int ParseRecordNumber(const std::string& text);

// What the rename checks found, in the order they are made.
enum class RenameCheck { Ok, BadNumber, NumberInUse, EmptyDescription, LongDescription, BadCharacter };
// Checks a new number and description. keyInUse answers whether another line of
// the list carries the key of the given number.
RenameCheck CheckRename(int newNumber, const std::string& description, const std::function<bool(int)>& numberInUse);
// The message of a failed check (firstFree for NumberInUse).
std::string RenameMessage(RenameCheck check, int newNumber, int firstFree, const std::string& description);

// Text that fits a box: shown whole when its last character begins within width;
// otherwise three characters are dropped, then one more each time, with "..."
// appended, until that holds. measure gives the pixel width of a text.
std::string CutToFit(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

}  // namespace hivekeeper
