/*
 * Converts between the settings file's texts and the values the program works with, and decides
 * how old or unusable values are replaced. parseNumber carries the number syntax for both single
 * integers and colour lists, while LeadingNumber and ParseDiskPerformance use simpler decimal
 * rules of their own. Text that cannot be read yields a fallback, a default index or an unchanged
 * entry instead of an error. The functions that return true from a conversion or placement fix
 * have changed their arguments in place.
 */
#include "app/core/settings_values.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool equalsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Both texts must end together: "TRUE " against "TRUE" leaves a blank facing the terminator
    // and is unequal.
    return *a == *b;
}

// One number at s: "0x" hexadecimal or decimal with an optional minus sign.
bool parseNumber(const char* s, int64_t* out, const char** end) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int base = 10;
    // A hexadecimal digit must follow the x; otherwise "0x" is read as the decimal number 0 and
    // parsing ends at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && std::isxdigit(static_cast<unsigned char>(s[2]))) {
        base = 16;
        s += 2;
    }
    if (!std::isxdigit(static_cast<unsigned char>(*s)) || (base == 10 && !std::isdigit(static_cast<unsigned char>(*s))))
        return false;
    uint64_t v = 0;
    for (;; ++s) {
        int d;
        if (std::isdigit(static_cast<unsigned char>(*s))) d = *s - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(*s))) d = std::tolower(*s) - 'a' + 10;
        else break;
        // From 2^40 on, further digits are consumed but no longer added. The value stays below
        // 2^44, so neither the multiplication nor the negation can overflow.
        if (v < (uint64_t(1) << 40)) v = v * uint64_t(base) + uint64_t(d);
    }
    if (end) *end = s;
    *out = negative ? -int64_t(v) : int64_t(v);
    return true;
}

}  // namespace

const char kDefaultForegroundColours[] = "0x0,0x0,0x0,0x0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0";
const char kDefaultBackgroundColours[] =
    "0xFFFF,0xC0C0C0,0xFFFF,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0";
const char* const kOutputFormats[kOutputFormatCount] = {"KSF", "BMP", "TGA", "RX", "PCT"};
const char* const kTriggerTypes[kTriggerTypeCount] = {"Manual", "Timed", "GPI Trigger", "Time Code", "PC Clock"};

int32_t ProfileInteger(const char* text, int32_t fallback) {
    int64_t v;
    if (!text || !parseNumber(text, &v, nullptr)) return fallback;
    return int32_t(uint32_t(uint64_t(v)));  // "0xFFFFFFFF" reads as the 32-bit pattern
}

int32_t LeadingNumber(const char* text) {
    int64_t v = 0;
    // Stopping as soon as the value passes INT32_MAX keeps the 64-bit sum far from overflow. A
    // minus sign is no digit, so "-5" gives 0.
    for (; text && *text >= '0' && *text <= '9'; ++text)
        if ((v = v * 10 + (*text - '0')) > INT32_MAX) return INT32_MAX;
    return int32_t(v);
}

bool SwitchIsOn(const char* text) { return text && equalsNoCase(text, "TRUE"); }
const char* SwitchText(bool on) { return on ? "TRUE" : "FALSE"; }

std::string ColourListText(const uint32_t colours[kColourListSize]) {
    std::string s;
    for (int i = 0; i < kColourListSize; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%x", unsigned(colours[i]));
        if (i) s += ',';
        s += buf;
    }
    return s;
}

void ParseColourList(const char* text, uint32_t colours[kColourListSize]) {
    const char* s = text ? text : "";
    for (int i = 0; i < kColourListSize && *s; ++i) {
        int64_t v;
        const char* end = nullptr;
        // The mask keeps the low 24 bits, so "0xFF123456" is stored as 0x123456.
        if (parseNumber(s, &v, &end)) colours[i] = uint32_t(v) & 0xFFFFFFu;
        const char* comma = std::strchr(s, ',');
        if (!comma) break;
        // The next entry starts after the comma wherever the number ended, so an unreadable or
        // empty entry uses up its position and later colours stay aligned.
        s = comma + 1;
    }
}

// The last background is the marker of the old layout. Conversion sets it to 0xC0C0C0, so a second
// call changes nothing.
bool ConvertOldColourLists(uint32_t fg[kColourListSize], uint32_t bg[kColourListSize]) {
    if (bg[9] != 0) return false;
    // Must run before the next loop, which clears foregrounds 4 to 6 that are copied here.
    // Background 3 is left as it was.
    for (int i = 0; i < 3; ++i) bg[i] = fg[4 + i];
    for (int i = 4; i < kColourListSize; ++i) {
        fg[i] = 0;
        bg[i] = 0xC0C0C0;
    }
    return true;
}

int OutputFormatIndex(const char* text) {
    for (int i = 0; text && i < kOutputFormatCount; ++i)
        if (std::strcmp(text, kOutputFormats[i]) == 0) return i;
    // 0 is also the index of "KSF", so an unknown or null name is treated as that format.
    return 0;
}

int TriggerTypeIndex(const char* text) {
    for (int i = 0; text && i < kTriggerTypeCount; ++i)
        if (std::strcmp(text, kTriggerTypes[i]) == 0) return i;
    return -1;
}

int AspectFromText(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "16:9") == 0) return 1;
    if (std::strcmp(text, "0") == 0) return 2;
    return 0;
}

const char* AspectText(int aspect) {
    switch (aspect) {
    case 0: return "4:3";
    case 1: return "16:9";
    case 2: return "0";
    default: return nullptr;
    }
}

int ParseDiskPerformance(const char* text, int32_t drives[kDriveCount]) {
    // Clearing first makes drives without a number read 0, whatever the caller's array held.
    for (int i = 0; i < kDriveCount; ++i) drives[i] = 0;
    int filled = 0;
    const char* s = text ? text : "";
    while (*s && filled < kDriveCount) {
        const char* blank = std::strchr(s, ' ');
        if (!blank) break;  // a number that no blank ends is not taken
        // Two blanks in a row enclose nothing and use up no drive: "-5  7 " fills A with -5 and B
        // with 7. A word that is no number does take a drive, with the value 0.
        if (blank > s) {
            errno = 0;
            long v = std::strtol(s, nullptr, 10);
            drives[filled++] = int32_t(v);
        }
        s = blank + 1;
    }
    return filled;
}

bool FixPlacementAtLoad(FramePlacement& p, int32_t screenWidth, int32_t screenHeight) {
    // Both sizes must reach their minimum; if one falls short, the position is replaced along with
    // both sizes. A 1280 x 1024 screen gives 1230 x 974.
    if (p.width >= 700 && p.height >= 500) return false;
    p = FramePlacement{25, 25, screenWidth - 50, screenHeight - 50};
    return true;
}

bool FixPlacementAtSave(FramePlacement& p) {
    if (p.width >= 700 && p.height >= 500) return false;
    p = FramePlacement{0, 0, 700, 500};
    return true;
}

int FrameRateFromScanMode(const char* text) { return text && equalsNoCase(text, "PAL") ? 25 : 30; }

// Raw 2 clears flag bit 1 (0x07 becomes 0x05) and raw 1 sets bit 3 (0x04 becomes 0x0C). The other
// values from -2 to 6 name a format and leave the flags unwritten; outside that range the format
// stays null.
OemRewrite OemRewriteAccepted(int raw, uint32_t flags) {
    OemRewrite r;
    r.flags = flags;
    if (raw == 2) {
        r.writeFlags = true;
        r.flags = flags & ~2u;
        r.outputFormat = "RX";
    } else if (raw == 1) {
        r.writeFlags = true;
        r.flags = flags | 8u;
        r.outputFormat = "KSF";
    } else if (raw >= -2 && raw <= 6) {
        r.outputFormat = "KSF";
    }
    return r;
}

const char* OemRewriteRefused(int raw) {
    if (raw == 2) return "RX";
    if (raw >= -2 && raw <= 6) return "KSF";
    return nullptr;
}
