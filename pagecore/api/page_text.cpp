// The page interface's fonts and text: font references and metrics, measuring,
// entering and placing text, the plain text of a layer and the default style.
#include <climits>
#include <cmath>
#include <cstring>

#include "api/page_elements.h"
#include "edit/text_entry_input.h"
#include "edit/text_get_element_chars.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "outside/font_library.h"
#include "text_model.h"

namespace {

int fontCount() { return CgFontTable() ? CgFontTableCount() : 0; }

// The 16-bit form of a caller's text: wideText as it is, else a converted copy
// of text, released with the holder.
class WideText {
public:
    WideText(const uint16_t* wide, const char* text) : text_(wide) {
        // copy_ is set just when the text was converted, so the destructor leaves the caller's
        // wide text alone.
        if (!wide && text) text_ = copy_ = TextToWideChars(text);
    }
    ~WideText() { CgMemFree(copy_); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    const uint16_t* get() const { return text_; }

private:
    const uint16_t* text_;
    uint16_t* copy_ = nullptr;
};

// The edge counts twice: height 20 with shadow 3 and edge 2 gives 27.
int lineHeight(const TE_RECORD* te) { return te->txHeight + te->txShadow + 2 * te->txEdge; }

}  // namespace

void PageApiEmptyRect(int32_t* r) {
    if (!r) return;
    // The sides start at the opposite extremes, so the first rectangle united replaces all four of
    // them.
    r[0] = r[1] = INT32_MAX;
    r[2] = r[3] = INT32_MIN;
}

void PageApiUniteRect(int32_t* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left < r[0]) r[0] = left;
    if (top < r[1]) r[1] = top;
    if (right > r[2]) r[2] = right;
    if (bottom > r[3]) r[3] = bottom;
}

// ---- fonts ----

extern "C" int32_t PageApiFontIdFromIndex(LAYOUT_REC* page, int32_t fontIndex) {
    const int n = fontCount();
    if (n < 1) return -1;  // no font to refer to
    // The index is clamped, not refused: with 10 fonts, index 12 means font 9.
    const FontTableEntry& e = CgFontTable()[ClampToRange(fontIndex, 0, n - 1)];
    // A code below FONT_CODE_NONE is the reference itself; other fonts are referred to by name,
    // which needs a page.
    if (e.code < FONT_CODE_NONE) return int16_t(e.code);
    if (!page) return -1;
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    return LayoutFontIdByName(page, name);
}

extern "C" int32_t PageApiFontIndexFromId(LAYOUT_REC* page, int32_t fontReference) {
    return FontLookupIndex(page, nullptr, int16_t(fontReference));
}

extern "C" int32_t PageApiGetFontName(int32_t fontIndex, char* outName) {
    const int n = fontCount();
    if (outName) FontGetDisplayName(fontIndex, 0, outName);  // the index is clamped to the table
    return n;
}

extern "C" int32_t PageApiSetTEFont(LAYOUT_REC* page, int32_t fontIndex) {
    if (!page || fontCount() < 1) return 0;
    return FontSelectForElement(page, int16_t(PageApiFontIdFromIndex(page, fontIndex)), LayoutCurTE(page));
}

extern "C" int32_t PageApiQueryFontMetrics(int32_t fontIndex, int32_t size, int32_t bold, int32_t italic, void* out) {
    const int n = fontCount();
    // A negative index means font 0, while one past the end fails.
    if (fontIndex < 0) fontIndex = 0;
    if (fontIndex >= n || !out) return 0;
    const FontTableEntry& e = CgFontTable()[fontIndex];
    int style = (bold ? 2 : 0) | (italic ? 1 : 0);
    if (e.glyphProcessing) style |= 0x30;
    // Eight times the size, rounded up to a multiple of 256 and limited to 2048: size 12 gives 96
    // and so 256, size 33 gives 264 and so 512. The product is 64 bits wide, so a large size
    // cannot overflow it.
    long long code = ((long long)size * 8 + 255) & ~0xFFLL;
    if (code > 2048) code = 2048;
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    const uint32_t library = FontLibraryHandle();
    const uint32_t font = FontLibOpenFont(library, name, int32_t(code), style);
    if (!font) return 0;
    FontLibGetFontInfo(font, static_cast<FontInfoBlock*>(out));
    FontLibCloseFont(library, font);
    return 1;
}

// ---- text ----

extern "C" int32_t* PageApiGetTextExtent(LAYOUT_REC* page, int32_t* outRect) {
    if (!outRect) return outRect;
    // Emptied before the checks, so without a page or a current element the caller gets an empty
    // rectangle and not old values.
    PageApiEmptyRect(outRect);
    if (!page || !LayoutCurTE(page)) return outRect;
    EngineRect r{};
    LayoutGetTEBounds(page, &r, BOUNDS_EXTENTS | BOUNDS_NO_MARGIN, nullptr);
    PageApiUniteRect(outRect, r.left, r.top, r.right, r.bottom);
    return outRect;
}

extern "C" int32_t PageApiMeasureString(LAYOUT_REC* page, const uint16_t* wideText, const char* text, TE_RECORD* te,
                                        int32_t* outWidth, int32_t* outHeight) {
    int width = 0;
    if (page && te) {
        // Outside double-byte mode every byte is one code (0 to 255).
        WideText chars(wideText, wideText || CgIsDbcsMode() ? text : nullptr);
        uint16_t* bytes = nullptr;
        const uint16_t* s = chars.get();
        if (!s && text) {
            const size_t n = std::strlen(text);
            // Two bytes for each code plus two for the zero. Widening through uint8_t keeps byte
            // 0xE9 as 0x00E9 where a signed char would give 0xFFE9. If the allocation fails, the
            // width stays 0.
            bytes = static_cast<uint16_t*>(CgMemAlloc(2 * n + 2));
            if (bytes)
                for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(text[i]);
            s = bytes;
        }
        const bool kerning = CgSettings().trueTypeKerning != 0;
        for (int i = 0; s && s[i]; ++i) {
            TE_RECORD* run = LayoutGetCharAttrRun(page, te, i, 0);
            TX_CHAR cell{s[i], 0, 0, 0, -1};
            TEMeasureGlyph(page, te, &cell, GLYPH_MEASURE);
            width += cell.txCWidth + cell.txCKern;
            // A run other than the element itself adds its own horizontal offset once, at its
            // first character.
            if (run && run != te && i == run->txFirst) width += run->txTLXPos;
            if (kerning && s[i + 1]) width += TEPairKerning(page, te, i, s[i], s[i + 1]);
        }
        CgMemFree(bytes);
    }
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = te ? lineHeight(te) : 0;
    return 1;
}

extern "C" void* PageApiGetTEScaledMetrics(LAYOUT_REC* page, TE_RECORD* te, void* out) {
    if (!page || !te || !out) return out;
    // The font is selected first because the ascent and descent below are read from the work
    // block, not from te.
    FontSelectForElement(page, te->txFont, te);
    int xs = 0, ys = 0;
    TEGetFontScale(page, te, &xs, &ys);
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const long long ascent = w ? w->fontAscent : 0, descent = w ? w->fontDescent : 0;
    // A scale of 4096 is one to one, and adding 2048 rounds to the nearest: ascent 21 at scale
    // 6144 is 31.5 and gives 32.
    const uint16_t a = uint16_t((ascent * ys + 2048) / 4096), d = uint16_t((descent * ys + 2048) / 4096);
    // Only bytes 132 to 135 are written, so out must have room for at least 136 bytes and its
    // other contents stay.
    std::memcpy(static_cast<uint8_t*>(out) + 132, &a, 2);
    std::memcpy(static_cast<uint8_t*>(out) + 134, &d, 2);
    return out;
}

extern "C" TE_RECORD* PageApiNewLine(LAYOUT_REC* page, int32_t atChar) {
    if (!page) return nullptr;
    LayoutInsertTEAfterCurrent(page, atChar, 0, 0, 0);
    TE_RECORD* te = LayoutCurTE(page);
    if (te) te->txIndex = 0;
    return te;
}

extern "C" int32_t PageApiInsertTextEx(LAYOUT_REC* page, const uint16_t* wideText, const char* text,
                                       TE_RECORD* styleTE, int32_t* outCaretX, int32_t* outHeight,
                                       uint32_t entryFlags) {
    if (!page) return 1;
    {
        WideText chars(wideText, text);
        const uint16_t* s = chars.get();
        if (s) TextEntryInput(page, &s, styleTE, entryFlags, nullptr);
    }
    // Fetched after the entry, so caret and height describe the element that is current when it
    // ends.
    TE_RECORD* te = LayoutCurTE(page);
    if (outCaretX) {
        int x = 0;
        if (te) TEGetCharPosition(page, te, te->txIndex, &x, nullptr);
        *outCaretX = x;
    }
    if (outHeight) *outHeight = te ? lineHeight(te) : 0;
    return 1;
}

extern "C" int32_t PageApiInsertText(LAYOUT_REC* page, const uint16_t* wideText, const char* text, TE_RECORD* styleTE,
                                     int32_t* outCaretX, int32_t* outHeight) {
    return PageApiInsertTextEx(page, wideText, text, styleTE, outCaretX, outHeight, 0);
}

namespace {

// A coordinate from a double as the element stores it: limited to the 32-bit
// range, then cut to 16 bits.
int16_t coordinate16(double v) {
    // The limits come first because converting a double beyond the integer's range is undefined.
    // Past 16 bits the value wraps: 40000 becomes -25536.
    if (v >= 2147483647.0) v = 2147483647.0;
    if (v <= -2147483648.0) v = -2147483648.0;
    return int16_t(uint16_t(uint32_t(int64_t(v))));
}

// value + 0.5 truncated, limited to low .. high (also for values beyond any integer).
int roundedWithin(double v, int low, int high) {
    // The range is tested before the conversion for the same reason: within 5 and 999, 12.5 gives
    // 13 and 1e300 gives 999.
    v += 0.5;
    if (!(v >= low)) return low;  // NaN too
    if (v >= high) return high;
    return int(v);
}

}  // namespace

extern "C" int32_t PageApiPlaceTextAt(LAYOUT_REC* page, TE_RECORD* te, double x, double y,
                                      const TextPlacement* placement) {
    if (!page || !te || !placement) return 0;
    // Refused before a field is changed; the limits in coordinate16 would let NaN through to the
    // integer conversion.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    const TextPlacement& a = *placement;
    te->txFlags |= TX_TABLESS;
    te->txBase = coordinate16(y);
    // Stored relative to the page's first tab: x = 300 with that tab at 100 stores 200.
    te->txTLXPos = coordinate16(x - page->tabPos[0]);
    te->txShadow = int8_t(a.shadow);
    te->txShdwType = int8_t(a.shadowType);
    te->txEdge = int8_t(a.edge);
    te->txKern = int8_t(a.kern);
    te->txSlant = int8_t(a.slant);
    te->txShdwDir = uint8_t((te->txShdwDir & ~7) | (a.shadowDirection & 7));
    te->txEdgeType = uint8_t((te->txEdgeType & ~3) | (a.edgeType & 3));
    te->txSCaps = uint8_t((te->txSCaps & TX_NEWSTYLE) | (a.smallCaps & 0x7F));
    // The angle takes bits 7 to 15, above seven flag bits that are kept: 90 is stored as 0x2D00. A
    // negative angle wraps within nine bits, so -90 is stored as 422.
    uint16_t f = uint16_t((te->txFlags & 0x7F) | (uint32_t(a.angle) & 0x1FF) << 7);
    f = uint16_t(((a.bold | a.bold2) & 1) ? (f | TX_HQBOLD) : (f & ~TX_HQBOLD));
    f = uint16_t((a.italic & 1) ? (f | TX_ITALIC) : (f & ~TX_ITALIC));
    f = uint16_t((a.underline & 1) ? (f | TX_UNDERLINE) : (f & ~TX_UNDERLINE));
    te->txFlags = f;
    te->txLeading = int8_t(a.leading);
    te->txGroupByte = uint8_t((te->txGroupByte & ~0x60) | (a.charFlags & 3) << 5);
    // Codes from 10000 up carry an id, smaller ones a colour group, both in steps of ten: 10120
    // sets txID 12 and group 0, while 120 sets group 12 and leaves txID alone.
    if (a.groupCode >= 10000) {
        TxSetCGroup(te, 0);
        te->txID = int16_t((a.groupCode - 10000) / 10);
    } else {
        TxSetCGroup(te, (a.groupCode / 10) & 31);
    }
    te->txHeight = int16_t(roundedWithin(a.height, 5, 999));
    te->txWidth = int16_t(roundedWithin(a.width, 2, 5000));
    const int32_t font = PageApiFontIdFromIndex(page, a.fontIndex);
    te->txFont = int16_t(font);
    return font;
}

// A non-null out must hold 260 bytes, room for 130 codes of two bytes. Leading tabs are skipped by
// moving the result, so callers must use the returned pointer and not out.
extern "C" char* PageApiGetPlainText(LAYOUT_REC* page, char* out) {
    if (!out) return out;
    std::memset(out, 0, 260);
    if (!page) return out;
    TE_RECORD* found = nullptr;
    for (TE_RECORD* te = LayoutGetTEByIndex(page, 0); te && !found; te = LayoutNextTE(page, te))
        if (TEGetCharAt(page, te, 0) != 0) found = te;
    if (found) {
        uint16_t codes[130];
        TextGetElementChars(page, found, codes, nullptr, 130, 0);
        std::memcpy(out, codes, sizeof codes);
    }
    TextFromWideChars(reinterpret_cast<uint16_t*>(out));
    char* s = out;
    while (*s == '\t') ++s;
    for (char* c = s; *c; ++c)
        if (uint8_t(*c) < 0x20) *c = ' ';
    if (!*s) {
        // Reached when there is no text or nothing but tabs. The result goes back to the start of
        // out, and the string record of class 0, code 0 stands in when the page has one.
        s = out;
        std::memset(out, 0, 76);
        if (SE_RECORD* se = LayoutFindSERecord(page, 0, 0, 0)) std::memcpy(out, se->seString, sizeof se->seString);
    }
    return s;
}

extern "C" void PageApiSetDefaultTextStyle(LAYOUT_REC* page, TE_RECORD* te) {
    if (!page || !te) return;
    constexpr int kSlot = 31;
    // Text styles begin at slot 8, so slot 31 is entry 23, the last one mergeTextStyles copies.
    TE_RECORD& slot = page->textStyle[kSlot - 8];
    std::memcpy(&slot, te, 32);
    slot.txID = 0;
    slot.txFont = FontCodeNormalize(slot.txFont);
    // The colours are kept by slot and not in the record copied above, so they need a copy of
    // their own.
    TextSlotCopyColors(page, kSlot, TxCGroup(te), 7);
}
