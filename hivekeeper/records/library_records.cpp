// Keys, names, lines, previews, paths and rename checks of the library databases.
#include "library_records.h"

#include <cstdio>
#include <cstring>

namespace hivekeeper {

namespace {
// Printable in the file's code page: no control characters.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c != 0x7F; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

uint32_t Word(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
int32_t SignedWord(const uint8_t* p) { return (int32_t)Word(p); }

// Pixels of width x height at offset, when all of them lie within size.
bool PixelsAt(const uint8_t* data, size_t size, uint64_t offset, int32_t width, int32_t height, PreviewPixels* out) {
    if (width <= 0 || height <= 0) return false;
    uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
    if (offset > size || bytes > size - offset) return false;
    out->pixels = data + offset;
    out->width = width;
    out->height = height;
    return true;
}
}  // namespace

const char kVersionRecordName[] = "\xFFVersionInfo";
const uint8_t kVersionRecordData[kVersionRecordSize] = {0x0C, 0x00, 0x00, 0x00, 0x6A, 0x00,
                                                         0x10, 0x01, 0x00, 0x00, 0x00, 0x00};
const char kCompanionName[] = "\x01";

bool IsListedCategory(int category) { return (category >= 1 && category <= 11) || category == kCategoryStyle; }

char CategoryByte(int category) { return category == 0 ? (char)0xFF : (char)category; }

std::string RecordName(int category, const std::string& description) {
    return std::string(1, CategoryByte(category)) + description;
}

std::string RecordDescription(int category, const std::string& name) {
    size_t skip = 1;
    if (category >= 10 && category <= 99 && !name.empty() && IsDigit(name[0])) skip = 2;
    return skip >= name.size() ? std::string() : name.substr(skip);
}

std::string ListLineOf(int number, const std::string& description) {
    char head[16];
    snprintf(head, sizeof head, "%05d ", number & 0xFFFF);
    return head + description;
}

std::string RecordListLine(LibraryRecordKey key, const std::string& name) {
    return ListLineOf(key.number(), RecordDescription(key.category(), name));
}

int LineNumber(const std::string& line) {
    if (line.size() < 5) return -1;
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        if (!IsDigit(line[(size_t)i])) return -1;
        n = n * 10 + (line[(size_t)i] - '0');
    }
    return n;
}

std::string LineDescription(const std::string& line) { return line.size() > 6 ? line.substr(6) : std::string(); }

LibraryRecordKey PreviewCompanion(LibraryRecordKey layout) { return LibraryRecordKey(kCategoryCompanion, layout.number()); }

bool FindPreviewPixels(int category, const uint8_t* data, size_t size, PreviewPixels* out) {
    if (!data || !out) return false;
    if (category == kCategoryCompanion) {
        if (size >= 24 && Word(data) == 0x11223344u && Word(data + 4) == 0x55667788u)
            return PixelsAt(data, size, 24, SignedWord(data + 12), SignedWord(data + 16), out);
        if (size == kPlainPreviewSize) return PixelsAt(data, size, 0, 136, 102, out);
        return false;
    }
    if (category == kCategoryStyle) {
        if (size < 20) return false;
        uint64_t offset = 20u + (uint64_t)Word(data + 16);
        return PixelsAt(data, size, offset, SignedWord(data + 4), SignedWord(data + 8), out);
    }
    return false;
}

bool IsValidPath(const std::string& path) {
    if (path.empty() || path.size() > (size_t)kMaxPath) return false;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        unsigned char d = (unsigned char)path[0];
        if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z'))) return false;
        start = 2;
    }
    for (size_t i = start; i < path.size(); ++i) {
        unsigned char c = (unsigned char)path[i];
        if (!IsPrintable(c) || strchr("/:*?\"<>|", c)) return false;
    }
    for (size_t i = start + 1; i + 1 < path.size(); ++i) {
        if (path[i] == '\\' && path[i + 1] == '\\') return false;
        if (path[i] == '.' && path[i + 1] == '.') return false;
    }
    if (path.compare(start, 2, "\\\\") == 0 && path.find('\\', start + 2) == std::string::npos) return false;
    return true;
}

std::string PathExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = path.substr(dot + 1);
    if (ext.empty() || ext.find('\\') != std::string::npos) return std::string();
    return ext;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string BackupExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return path + ".re_";
    return path.substr(0, dot) + ".re_";
}

std::string Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

int FirstFreeNumber(const std::vector<std::string>& sortedLines) {
    int n = (int)sortedLines.size();
    for (int i = 0; i < n && i <= kMaxRecordNumber; ++i)
        if (LineNumber(sortedLines[(size_t)i]) != i) return i;
    return n > kMaxRecordNumber ? -1 : n;
}

int ParseRecordNumber(const std::string& text) {
    std::string t = Trimmed(text.substr(0, 19));
    if (t.empty()) return -1;
    int64_t v = 0;
    for (char c : t) {
        if (!IsDigit(c)) return -1;
        if (v <= kMaxRecordNumber) v = v * 10 + (c - '0');
    }
    return v > kMaxRecordNumber ? kMaxRecordNumber + 1 : (int)v;
}

RenameCheck CheckRename(int newNumber, const std::string& description, const std::function<bool(int)>& numberInUse) {
    if (newNumber < 0 || newNumber > kMaxRecordNumber) return RenameCheck::BadNumber;
    if (numberInUse && numberInUse(newNumber)) return RenameCheck::NumberInUse;
    if (description.empty()) return RenameCheck::EmptyDescription;
    if (description.size() > (size_t)kMaxDescription) return RenameCheck::LongDescription;
    for (char c : description)
        if (!IsPrintable((unsigned char)c)) return RenameCheck::BadCharacter;
    return RenameCheck::Ok;
}

std::string RenameMessage(RenameCheck check, int newNumber, int firstFree, const std::string& description) {
    char buf[400];
    switch (check) {
    case RenameCheck::Ok: return std::string();
    case RenameCheck::BadNumber: return "Invalid number.  (Range is 0 to 65535)     ";
    case RenameCheck::NumberInUse:
        snprintf(buf, sizeof buf, "The number %05d is already being used.  The first available number is %05d.     ",
                 newNumber, firstFree);
        return buf;
    case RenameCheck::EmptyDescription: return "The description must have at least one character.   ";
    case RenameCheck::LongDescription:
        snprintf(buf, sizeof buf, "The description cannot be over %d characters long.   ", kMaxDescription);
        return buf;
    case RenameCheck::BadCharacter:
        return "Invalid character in \"" + description + "\"     ";
    }
    return std::string();
}

std::string CutToFit(const std::string& text, int width, const std::function<int(const std::string&)>& measure) {
    // The last character begins where the text without it ends.
    auto fits = [&](const std::string& s) { return s.empty() || measure(s.substr(0, s.size() - 1)) < width; };
    if (fits(text)) return text;
    for (size_t drop = 3; drop < text.size(); ++drop) {
        std::string cut = text.substr(0, text.size() - drop) + "...";
        if (fits(cut)) return cut;
    }
    return "...";
}

}  // namespace hivekeeper
