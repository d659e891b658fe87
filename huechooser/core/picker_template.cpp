/*
 * Edits a dialog template in place as raw little-endian bytes and keeps the short list of recent
 * colours. PrepareTemplate and TemplateFont both rely on FindFont, which steps over the
 * variable-length entries after the header to reach the point size and face. PrepareTemplate then
 * swaps the face, shifts the items behind it and writes the style last, so a face that does not
 * fit is refused before a byte changes.
 */
#include "picker_template.h"

#include <cstring>
#include <vector>

namespace huechooser {

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Skips a menu, class or title entry: 0xFFFF and an ordinal, or a UTF-16 string.
bool SkipSzOrOrd(const uint8_t* t, size_t size, size_t& at) {
    if (at + 2 > size) return false;
    if (Get16(t + at) == 0xFFFF) {
        // The offset moves before the bound is checked, so at may lie past size when false comes
        // back.
        at += 4;
        return at <= size;
    }
    while (at + 2 <= size) {
        uint16_t c = Get16(t + at);
        at += 2;
        if (!c) return true;
    }
    return false;
}

struct FontPlace {
    size_t pointSize;   // offset of the point size
    size_t face;        // offset of the face
    size_t faceEnd;     // offset after the face's terminator
};

bool FindFont(const uint8_t* t, size_t size, FontPlace& f) {
    bool ext = IsExtendedTemplate(t, size);
    // Bytes before the menu entry: 18 in the plain format, 8 more for the extended version,
    // signature and help id.
    size_t head = ext ? 26 : 18;
    if (size < head) return false;
    uint32_t style = Get32(t + (ext ? 12 : 0));
    if (!(style & 0x40)) return false;   // no font in the template
    size_t at = head;
    for (int i = 0; i < 3; ++i)
        if (!SkipSzOrOrd(t, size, at)) return false;
    f.pointSize = at;
    at += ext ? 6 : 2;   // point size, then weight, italic and character set in the extended format
    if (at > size) return false;
    f.face = at;
    if (!SkipSzOrOrd(t, size, at)) return false;
    f.faceEnd = at;
    return true;
}

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

}  // namespace

bool IsExtendedTemplate(const uint8_t* t, size_t size) { return size >= 4 && Get16(t + 2) == 0xFFFF; }

uint32_t TemplateStyleForMode(uint32_t style, int mode) {
    // The mask clears just the bits that the modes set: 0x80C800C0 becomes 0x40, then 0x80C800C0
    // for mode 0x10 or 0x40000040 for 0x30.
    style &= kKeptStyleBits;
    switch (mode & 0x30) {
    case 0x20: return style | 0x80C80000;
    case 0x30: return style | 0x40000000;
    default: return style | 0x80C80080;
    }
}

bool PrepareTemplate(uint8_t* t, size_t size, size_t capacity, int mode, int pointSize, const char* face) {
    bool ext = IsExtendedTemplate(t, size);
    size_t styleAt = ext ? 12 : 0;
    if (size < styleAt + 4 || capacity < size) return false;
    FontPlace f{};
    bool hasFont = FindFont(t, size, f);
    if (pointSize && hasFont) {
        std::vector<uint8_t> wide;
        if (face) {
            for (size_t i = 0; face[i] && i < 32; ++i) {
                wide.push_back(uint8_t(face[i]));
                wide.push_back(0);
            }
            wide.push_back(0);
            wide.push_back(0);
        }
        if (face && (f.faceEnd - f.face != wide.size() || std::memcmp(t + f.face, wide.data(), wide.size()) != 0)) {
            // The items start at the next double word after the face: move them so
            // that they start at the next double word after the new face.
            size_t oldItems = Align4(f.faceEnd), newItems = Align4(f.face + wide.size());
            // A template without items can end before the aligned offset; without this cut, size -
            // oldItems would wrap round.
            if (oldItems > size) oldItems = size;
            size_t rest = size - oldItems;
            if (newItems + rest > capacity) return false;
            // The items move before the gap is cleared, since a longer face is written over their
            // old start.
            std::memmove(t + newItems, t + oldItems, rest);
            std::memset(t + f.face, 0, newItems - f.face);
            std::memcpy(t + f.face, wide.data(), wide.size());
            // After a shorter face the items end earlier, and the bytes up to the old size are
            // zeroed.
            if (newItems < oldItems) std::memset(t + newItems + rest, 0, oldItems - newItems);
        }
        // A negative size is kept as 16 bits, -9 as 0xFFF7, and TemplateFont reads it back signed.
        Put16(t + f.pointSize, uint16_t(pointSize));
    }
    Put32(t + styleAt, TemplateStyleForMode(Get32(t + styleAt), mode));
    return true;
}

bool TemplateFont(const uint8_t* t, size_t size, int& pointSize, char* face, size_t faceSize) {
    FontPlace f{};
    if (!FindFont(t, size, f)) return false;
    pointSize = int16_t(Get16(t + f.pointSize));
    size_t n = 0;
    for (size_t at = f.face; at + 2 <= f.faceEnd && Get16(t + at); at += 2)
        if (n + 1 < faceSize) face[n++] = char(Get16(t + at));
    if (faceSize) face[n] = 0;
    return true;
}

int PushRecentColour(uint32_t recent[6], uint32_t c) {
    int i = 4;
    // Entry 4 needs no test: found there or absent, the shift is the same and 5 is returned.
    for (int k = 0; k < 4; ++k)
        if (recent[k] == c) {
            i = k;
            break;
        }
    for (int k = i; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = c;
    return i + 1;
}

}  // namespace huechooser
