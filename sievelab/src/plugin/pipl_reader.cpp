// Readers of a plug-in file's description resources. The bytes come from the
// file: every count, length and text is checked against the block's size, in
// 64-bit arithmetic, before it is used.
#include <cstdio>
#include <cstring>

#include "plugin_entries.h"

namespace {

// These codes hold their first letter in the highest byte, while ReadU32 takes the first byte as
// the lowest. In the file the key "name" therefore stands as the bytes "eman".
constexpr uint32_t kKeyName = 0x6E616D65;      // "name"
constexpr uint32_t kKeyCategory = 0x63617467;  // "catg"
constexpr uint32_t kKeyKind = 0x6B696E64;      // "kind"
constexpr uint32_t kKeyEntry = 0x77783836;     // "wx86"
constexpr uint32_t kKindEffect = 0x65464B54;   // "eFKT"
constexpr uint32_t kKindFilter = 0x3842464D;   // "8BFM"
constexpr uint32_t kKeyMode = 0x6D6F6465;      // "mode"
constexpr uint32_t kKeyVersion = 0x76657273;   // "vers"
constexpr uint32_t kKeyCaseInfo = 0x66696369;  // "fici"

// Little-endian and byte by byte, so p needs no alignment. The caller must have made sure that
// four bytes are there.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A text of one length byte and that many characters; false when the length
// byte points past the property.
bool ReadCountedText(const uint8_t* data, int64_t length, char (&out)[1024]) {
    if (length < 1) return false;
    const int64_t n = data[0];
    // The length byte counts itself out: a property of 5 bytes can hold at most 4 characters. On
    // false, out keeps what it had.
    if (1 + n > length) return false;
    const size_t kept = size_t(n < int64_t(kPluginTextMax) ? n : int64_t(kPluginTextMax));
    // Clearing the whole array supplies the terminator and removes the rest of a longer text from
    // an earlier property.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, data + 1, kept);
    return true;
}

// A NUL-terminated text inside [data, data + length); false without its NUL.
bool ReadTerminated(const uint8_t* data, int64_t length, size_t limit, std::string& out) {
    if (length <= 0) return false;
    const void* nul = std::memchr(data, 0, size_t(length));
    if (!nul) return false;
    size_t n = size_t(static_cast<const uint8_t*>(nul) - data);
    // A text over the limit is cut, not refused. ParsePimiResources relies on this when it copies
    // into arrays of 1024.
    if (n > limit) n = limit;
    out.assign(reinterpret_cast<const char*>(data), n);
    return true;
}

}  // namespace

// The block is a 10-byte head with the property count at 6, then properties of a 16-byte head (key
// at 4, data length at 12) followed by their data.
bool ParsePiplResource(const uint8_t* data, size_t size, PluginEntry& entry) {
    entry = PluginEntry{};
    if (!data || size < 10) return false;
    const int64_t total = int64_t(size);
    // Read as signed: a negative count means no properties. A huge one is harmless, as each
    // property uses up at least 16 bytes of the block.
    const int64_t count = int32_t(ReadU32(data + 6));
    bool effect = false, filter = false, broken = false;
    int64_t at = 10;
    for (int64_t i = 0; i < count; ++i) {
        if (at + 16 > total) break;
        const uint32_t key = ReadU32(data + at + 4);
        const int64_t length = int32_t(ReadU32(data + at + 12));
        const int64_t start = at + 16;
        // A property that does not fit ends the walk, and what was read before it stands.
        if (length < 0 || start + length > total) break;
        const uint8_t* p = data + start;
        switch (key) {
            case kKeyName: ReadCountedText(p, length, entry.name); break;
            case kKeyCategory: ReadCountedText(p, length, entry.category); break;
            case kKeyKind:
                if (length >= 4) {
                    // Both flags are set anew each time, so the last "kind" property decides.
                    effect = ReadU32(p) == kKindEffect;
                    filter = ReadU32(p) == kKindFilter;
                } else {
                    // broken withholds only entry.filter; the answer about an effect does not
                    // depend on it.
                    broken = true;
                }
                break;
            case kKeyMode:
            case kKeyVersion:
                if (length < 4) {
                    broken = true;
                } else if (key == kKeyMode) {
                    entry.mode = ReadU32(p);
                } else {
                    entry.version = int32_t(ReadU32(p));
                }
                break;
            case kKeyCaseInfo:
                if (length < int64_t(sizeof entry.caseInfo)) broken = true;
                else for (int w = 0; w < 7; ++w) entry.caseInfo[w] = int32_t(ReadU32(p + 4 * w));
                break;
            case kKeyEntry: {
                std::string f;
                if (ReadTerminated(p, length, kPluginFunctionMax, f)) entry.function = f;
                break;
            }
            default: break;
        }
        // Data is padded to a multiple of four: length 5 advances by 8, length 8 by 8. The result
        // may pass the end, which the test at the top of the loop catches.
        at = start + ((length + 3) & ~int64_t(3));
    }
    entry.complete = effect;
    entry.filter = filter && !broken;
    // A filter that is not an effect answers false with entry.filter set, so callers that want
    // filters must look at the entry too.
    return effect;
}

bool ParsePimiResources(const uint8_t* pimi, size_t pimiSize, const uint8_t* names, size_t namesSize,
                        int position, PluginEntry& entry) {
    entry = PluginEntry{};
    // Both blocks start with two bytes that are skipped, and even an empty text needs its
    // terminator, hence at least 3.
    if (!pimi || !names || pimiSize < 3 || namesSize < 3) return false;
    std::string category, name;
    if (!ReadTerminated(pimi + 2, int64_t(pimiSize) - 2, kPluginTextMax, category)) return false;
    if (!ReadTerminated(names + 2, int64_t(namesSize) - 2, kPluginTextMax, name)) return false;
    // The text has at most 1023 bytes and the entry was cleared above, so a zero remains behind
    // it.
    std::memcpy(entry.category, category.data(), category.size());
    std::memcpy(entry.name, name.data(), name.size());
    // After the category's terminator: the version (4 bytes) and, at 10, the mode byte.
    const int64_t after = 2 + int64_t(std::strlen(reinterpret_cast<const char*>(pimi + 2))) + 1;
    // For the category "Blur", after is 2 + 4 + 1 = 7: the version takes bytes 7 to 10 and the
    // mode is byte 17, so the block needs 18 bytes. Fields that do not fit stay 0.
    if (after + 4 <= int64_t(pimiSize)) entry.version = int32_t(ReadU32(pimi + after));
    if (after + 11 <= int64_t(pimiSize)) entry.mode = pimi[after + 10];
    char function[32];
    std::snprintf(function, sizeof function, "ENTRYPOINT%d", position);
    entry.function = function;
    entry.complete = true;
    entry.filter = true;
    return true;
}
