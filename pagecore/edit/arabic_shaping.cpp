// Arabic contextual forms.
#include "edit/arabic_shaping.h"

#include <array>

#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

namespace {
// R rows repeat one code for isolated and initial and another for medial and final, since such a
// letter never joins the one read after it.
constexpr ArabicJoin B = ARABIC_JOINS_BOTH, R = ARABIC_JOINS_BEFORE, N = ARABIC_JOINS_NONE;
}

// Columns run isolated, initial, medial, final. A code may repeat within its own row but must not
// stand in a second one, or a shaped letter could not be traced back to its row.
constexpr ArabicFormRowEntry kArabicForms[ARABIC_ROWS] = {
    {0x27, 0x27, 0x81, 0x81, R}, {0x68, 0x68, 0x7B, 0x7B, R}, {0x66, 0x8E, 0x8F, 0x8D, B},
    {0x6A, 0x94, 0x95, 0x93, B}, {0x65, 0x97, 0x98, 0x96, B}, {0x5B, 0x9A, 0x9B, 0x99, B},
    {0x4C, 0x9D, 0x9E, 0x9C, B}, {0x70, 0xA0, 0xA1, 0x9F, B}, {0x6F, 0xA3, 0xA4, 0xA2, B},
    {0x6D, 0x6D, 0xA5, 0xA5, R}, {0x6E, 0x6E, 0xA6, 0xA6, R}, {0x76, 0x76, 0xDA, 0xDA, R},
    {0x2E, 0x2E, 0xA8, 0xA8, R}, {0x73, 0x54, 0xAC, 0xAB, B}, {0x61, 0xAE, 0xAF, 0xAD, B},
    {0x77, 0xB1, 0xB2, 0xB0, B}, {0x71, 0xB4, 0xB5, 0xB3, B}, {0x63, 0xFC, 0xFE, 0xB6, B},
    {0x78, 0xFB, 0xFD, 0xB7, B}, {0x75, 0xB9, 0xBA, 0xB8, B}, {0x79, 0xBC, 0xBD, 0xBB, B},
    {0x74, 0xBF, 0xC0, 0xBE, B}, {0x72, 0xC5, 0xC6, 0xC4, B}, {0x3B, 0xF9, 0xFA, 0xC7, B},
    {0x3A, 0xC8, 0xC9, 0xCA, B}, {0x67, 0xCC, 0xCD, 0x7D, B}, {0x6C, 0xCF, 0xD0, 0xCE, B},
    {0x6B, 0xD2, 0xD3, 0xD1, B}, {0x69, 0xF8, 0xD4, 0xD5, B}, {0x2C, 0x2C, 0xD6, 0xD6, R},
    {0x45, 0x45, 0xED, 0xED, R}, {0x7A, 0xDF, 0xF7, 0xD7, B}, {0x64, 0xD8, 0xD9, 0xDB, B},
    {0x4B, 0xC2, 0xC3, 0xC1, B}, {0x20, 0x20, 0x20, 0x20, N}, {0x62, 0xF3, 0xF5, 0xEE, B},
    {0x5D, 0xDD, 0xDE, 0xDC, B}, {0x55, 0x55, 0xEF, 0xEF, R}, {0x4A, 0x91, 0x92, 0x90, B},
    {0x59, 0x59, 0x8C, 0x8C, R}, {0xF4, 0xF4, 0x5E, 0x5E, R}, {0xF2, 0xF2, 0x5C, 0x5C, R},
    {0xF6, 0xF6, 0x5F, 0x5F, R},
};

namespace {

// Code to row; building it fails to compile when a code stands in two rows.
constexpr std::array<int8_t, 256> buildIndex() {
    std::array<int8_t, 256> index{};
    // Row 0 is a real row, so unused codes need -1 rather than the zero the array starts with.
    for (auto& v : index) v = -1;
    for (int r = 0; r < ARABIC_ROWS; ++r) {
        const ArabicFormRowEntry& e = kArabicForms[r];
        for (uint8_t c : {e.isolated, e.initial, e.medial, e.final}) {
            // A repeat in the same row passes, as 0x27 does in row 0. The throw is reached only
            // while the constant is being evaluated, which turns a clash into a compile error.
            if (index[c] != -1 && index[c] != r) throw "a code in two rows";
            index[c] = int8_t(r);
        }
    }
    return index;
}
constexpr std::array<int8_t, 256> kRowOf = buildIndex();

}  // namespace

int ArabicFormRow(int code) { return code >= 0 && code < 256 ? kRowOf[size_t(code)] : -1; }
// Rows out of range count as not joining, so callers can pass the -1 of a text edge or an unknown
// code unchecked.
int ArabicJoinsNone(int row) { return row < 0 || row >= ARABIC_ROWS || kArabicForms[row].joins == N ? 1 : 0; }
int ArabicJoinsRightOnly(int row) { return row >= 0 && row < ARABIC_ROWS && kArabicForms[row].joins == R ? 1 : 0; }

// Walks from the last index down because the letter read first is stored last. Rewriting in place
// is harmless: neighbours are compared by row, and every form of a letter has the same row.
void ArabicShapeCodes(uint16_t* c, int n) {
    if (!c) return;
    int preceding = -1;  // the row of the letter read just before, none at the start
    for (int i = n - 1; i >= 0; --i) {
        const int r = ArabicFormRow(c[i]);
        const int following = i > 0 ? ArabicFormRow(c[i - 1]) : -1;
        // A code without a row cuts the joining on both sides, just as the end of the text does.
        if (r < 0) {
            preceding = -1;
            continue;
        }
        if (ArabicJoinsNone(r)) {
            preceding = r;
            continue;
        }
        // The letter read before must itself reach forward, so an R letter there gives no join.
        const bool before = !ArabicJoinsNone(preceding) && !ArabicJoinsRightOnly(preceding);
        const bool after = !ArabicJoinsNone(following);
        const ArabicFormRowEntry& e = kArabicForms[r];
        // R rows need no case of their own, as their columns repeat. Stored {0x27, 0x66} becomes
        // {0x81, 0x8E}: 0x66 is read first and takes its initial form, then 0x27 takes its final
        // form.
        c[i] = before && after ? e.medial : after ? e.initial : before ? e.final : e.isolated;
        preceding = r;
    }
}

// The buffer must hold *length + 1 bytes, because the closing zero is written at text[n]. Null
// pointers and a negative length return 0 with nothing written.
int ArabicShapeString(char* text, int* length) {
    if (!text || !length || *length < 0) return 0;
    const int n = *length;
    // Shape through the 16-bit form, one value per byte.
    uint16_t stackCodes[256];
    uint16_t* codes = n <= 256 ? stackCodes : new uint16_t[size_t(n)];
    for (int i = 0; i < n; ++i) codes[i] = uint8_t(text[i]);
    ArabicShapeCodes(codes, n);
    // The narrowing loses nothing: every code started as a byte, and the table holds only bytes.
    for (int i = 0; i < n; ++i) text[i] = char(codes[i]);
    text[n] = 0;
    if (codes != stackCodes) delete[] codes;
    return n;
}

void TextSetElementChars(LAYOUT_REC* p, const char* text8, const uint16_t* text16) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || (!text8 && !text16)) return;
    const int16_t cursor = te->txIndex;
    int i = 0;
    for (TX_CHAR* ch = TENextTXChar(p, te, nullptr); ch && ch->txChar; ch = TENextTXChar(p, te, ch), ++i) {
        const uint16_t code = text8 ? uint8_t(text8[i]) : text16[i];
        if (!code) break;
        ch->txChar = code;
    }
    // The cursor goes back before the run is looked up, since the run to be marked is the one at
    // the cursor.
    te->txIndex = cursor;
    LayoutGetCharAttrRun(p, te, -1, ATTR_RUN_MARK);
}

namespace {

bool isArabicText(LAYOUT_REC* p, TE_RECORD* te) {
    if (FontIsArabic(p, te->txFont)) return true;
    if (!(te->txFlags & TX_XLINK)) return false;
    int run = te->txTEExt;
    // The step count ends the walk even if the chain of runs loops back on itself, and the index
    // limit keeps each record inside the page's cells.
    for (int steps = 0; run >= 0 && run <= LAYOUT_CELLS - 4 && steps < LAYOUT_CELLS; ++steps) {
        auto* r = LayoutRec<TE_RECORD>(p, run);
        if (FontIsArabic(p, r->txFont)) return true;
        run = r->txTENext;
    }
    return false;
}

void renderArea(LAYOUT_REC* p) {
    // The bounds are measured on every call, so the call after shaping covers the new letter
    // widths and the call before it the old ones.
    EngineRect r{};
    LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
    EditRenderRegion(p, &r, 0, 0, 0, 0, 3);
}

}  // namespace

int TextShapeArabic(LAYOUT_REC* p) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || !isArabicText(p, te)) return 0;
    const int16_t cursor = te->txIndex;
    renderArea(p);
    uint16_t codes[128];
    const int n = TextGetElementChars(p, te, codes, nullptr, 128, 0);
    // A lone character has no neighbours to join, so it keeps its form. The result is still 1,
    // because the text is Arabic and its area was rendered.
    if (n > 1) {
        ArabicShapeCodes(codes, n);
        TextSetElementChars(p, nullptr, codes);
        renderArea(p);
    }
    te->txIndex = cursor;
    return 1;
}
