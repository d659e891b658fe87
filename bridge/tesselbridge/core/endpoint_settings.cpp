// The file dialog request, the video format record from the settings and
// the placement of a picture on the video frame.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bridge_endpoints.h"

namespace bridge {

namespace {

// The format with its first "%s" replaced by value (the format comes from a
// string table; nothing else in it is interpreted).
std::string substitute(const std::string& format, const std::string& value) {
    size_t at = format.find("%s");
    // A format without the placeholder comes back unchanged, so the value does not appear in it at
    // all.
    if (at == std::string::npos) return format;
    return format.substr(0, at) + value + format.substr(at + 2);
}

// The copy comes from malloc because FileSpecFreeTexts releases it with free; the result is null
// when memory is short.
char* duplicate(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Returns a reference to one of its arguments, so both must outlive the result; a temporary passed
// here would dangle.
const std::string& orDefault(const std::string& s, const std::string& fallback) { return s.empty() ? fallback : s; }

}  // namespace

void CopyCut(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text ? text : "", n);
    // Zeroing the whole rest terminates the text and leaves no stale bytes: 100 characters into an
    // 80-byte field become 79 and one zero.
    std::memset(field + n, 0, size - n);
}

void FileSpecBuild(FileDialogSpec* spec, bool save, const FileSpecTexts& t) {
    static const std::string kFile = "File", kAny = "*", kImport = "Import %s", kExport = "Export %s",
                             kAll = "All Files";
    // The old text pointers are overwritten without being freed, so a spec that already holds
    // texts must go through FileSpecFreeTexts first.
    std::memset(spec, 0, sizeof *spec);
    spec->direction = save ? FILE_SPEC_SAVE : FILE_SPEC_OPEN;
    const std::string& name = orDefault(t.name, kFile);
    const std::string& ext = orDefault(t.extension, kAny);
    spec->title = duplicate(substitute(save ? orDefault(t.exportFormat, kExport) : orDefault(t.importFormat, kImport), name));
    // Name "Clip" with extension "clp" gives "Clip|*.clp|All Files|*.*"; with all texts empty it
    // is "File|*.*|All Files|*.*".
    spec->filter = duplicate(name + "|*." + ext + "|" + orDefault(t.allFiles, kAll) + "|*.*");
    spec->separator = '|';
    CopyCut(spec->settingsFile, sizeof spec->settingsFile, t.settingsFile.c_str());
    CopyCut(spec->formatName, sizeof spec->formatName, name.c_str());
}

void FileSpecFreeTexts(FileDialogSpec* spec) {
    if (!spec) return;
    std::free(spec->title);
    std::free(spec->filter);
    // Clearing both pointers makes a second call harmless, since free accepts null.
    spec->title = spec->filter = nullptr;
}

FileDialogForm FileSpecDialogForm(const FileDialogSpec& spec) {
    FileDialogForm f;
    std::string filter = spec.filter ? spec.filter : "";
    if (filter.empty()) {
        // The length is given because the literal holds zeros: 9 + 1 + 3 + 1 = 14 characters.
        // Without it the string would end after "All Files".
        filter = std::string("All Files\0*.*\0", 14);
    } else if (spec.separator) {
        std::replace(filter.begin(), filter.end(), spec.separator, '\0');
        filter.push_back('\0');
    } else {
        // A plain filter stands as it is: its alternatives are already apart by zeros.
        filter.push_back('\0');
    }
    // The dialog finds the end of the list by two zeros in a row, so a second one is added where
    // the text ends in just one.
    if (filter.size() < 2 || filter[filter.size() - 2] != '\0') filter.push_back('\0');
    f.filter = filter;
    // The pattern after the first description names the default extension.
    size_t first = filter.find('\0');
    if (first != std::string::npos && first + 1 < filter.size()) {
        // Reading through c_str stops at the next zero, which isolates the one pattern: "*.clp"
        // becomes "clp".
        std::string pattern = filter.c_str() + first + 1;
        if (pattern.rfind("*.", 0) == 0) pattern = pattern.substr(2);
        // A wildcard or a list of patterns cannot serve as an extension: "*.*" leaves "*", so the
        // default extension stays empty.
        if (pattern.find_first_of("*?;") == std::string::npos) f.defaultExtension = pattern;
    }
    const bool save = spec.direction == FILE_SPEC_SAVE;
    f.title = spec.title && *spec.title ? spec.title : (save ? "Export File" : "Import File");
    f.initialName.assign(spec.suggestedName, strnlen(spec.suggestedName, sizeof spec.suggestedName - 1));
    f.flags = save ? kSaveDialogFlags : kOpenDialogFlags;
    return f;
}

bool ParseAutoNumber(const char* text, const char** end, int32_t* value) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    // A hexadecimal digit must follow the prefix; for "0x" alone the number is the octal 0 and the
    // end is at the "x".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading zero is not skipped, so that a lone "0" still has a digit to parse. "010"
        // gives 8, while "08" gives 0 and ends at the "8".
        base = 8;
    }
    auto digit = [base](char c) {
        // 99 is above either base in use, so other characters fail the range test below.
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                                                : 99;
        return d < base ? d : -1;
    };
    if (digit(*p) < 0) {
        // On failure the end goes back before any sign, and value is not written; callers rely on
        // their preset value surviving.
        if (end) *end = text;
        return false;
    }
    uint32_t v = 0;
    for (int d; (d = digit(*p)) >= 0; ++p) v = v * uint32_t(base) + uint32_t(d);  // wraps like the word it fills
    if (end) *end = p;
    *value = int32_t(negative ? 0u - v : v);
    return true;
}

void ParseNumberList(const char* text, int32_t* values, int count) {
    const char* p = text ? text : "";
    for (int i = 0; i < count && *p; ++i) {
        const char* end = p;
        int32_t v;
        // Each round uses up one slot, parsed or not: "10,,90" sets slots 0 and 2 and leaves slot
        // 1 alone. Slots past the end of the text also keep their values, so callers fill the
        // array first.
        if (ParseAutoNumber(p, &end, &v)) {
            values[i] = v;
        } else {
            // A value that does not parse is passed over up to its separator.
            while (std::isalnum(static_cast<unsigned char>(*end))) ++end;
        }
        p = end;
        if (*p) ++p;  // one separator character
    }
}

void VideoFormatFromSettings(VideoFormatRecord* rec, const SettingsLookup& lookup) {
    VideoFormatInit(rec);
    auto number = [&](const char* section, const char* key, const char* fallback) {
        // Text that is not a number gives 0, not the fallback, which is only handed to the lookup.
        int32_t v = 0;
        ParseAutoNumber(lookup(section, key, fallback).c_str(), nullptr, &v);
        return v;
    };
    rec->boardId = uint32_t(number("Configuration", "BoardID", "2"));
    const bool ntsc = lookup("Configuration", "ScanMode", "NTSC") == "NTSC";
    rec->scanFlags = ntsc ? 1u : 2u;
    rec->frameRate = ntsc ? 30 : 25;
    rec->width = uint32_t(number("Configuration", "HorzResolution", "640"));
    rec->height = uint32_t(number("Configuration", "VertResolution", "480"));
    int32_t aspect[2] = {0, 0};
    ParseNumberList(lookup("Configuration", "ASPECT", "4:3").c_str(), aspect, 2);
    // One zero or unreadable term discards both, so the ratio never has a zero side: "16:0"
    // becomes 1:1.
    if (aspect[0] == 0 || aspect[1] == 0) aspect[0] = aspect[1] = 1;
    rec->aspectX = uint32_t(aspect[0]);
    rec->aspectY = uint32_t(aspect[1]);
    int32_t safe[4] = {0, 0, 0, 0};
    ParseNumberList(lookup("Preferences", "SafeTitleArea", "10,10,90,90").c_str(), safe, 4);
    for (int i = 0; i < 4; ++i) rec->safeTitle[i] = uint32_t(safe[i]);
    rec->boardCaps = rec->boardId == 1 || rec->boardId == 2 ? 0x30000003u : rec->boardId == 3 ? 0x300DB6C3u : 0u;
}

FramePlacement CentreOnFrame(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height) {
    // Each axis is worked out alone, in 64 bits so the subtraction cannot overflow. Frame 640 and
    // picture 800 give offset -80: source 80, dest 0, extent min(720, 640) = 640. Picture 320
    // gives offset 160: source 0, dest 160, extent 320.
    auto axis = [](int64_t frame, int64_t size, int32_t& source, int32_t& dest, int32_t& extent) {
        int64_t offset = (frame - size) / 2;  // negative when the picture is larger
        source = int32_t(offset < 0 ? -offset : 0);
        dest = int32_t(offset > 0 ? offset : 0);
        // The lower bound of 0 turns a negative size into an empty extent.
        extent = int32_t(std::max<int64_t>(0, std::min(size - source, frame - dest)));
    };
    FramePlacement p{};
    axis(frameWidth, width, p.sx, p.dx, p.width);
    axis(frameHeight, height, p.sy, p.dy, p.height);
    return p;
}

}  // namespace bridge
