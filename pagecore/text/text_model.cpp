// The text element model: governing runs, glyph measuring through the font
// library, range widths, tab fields, carets and word bounds.
#include "text_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine_settings.h"
#include "engine_util.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text/text_chars.h"

using namespace textwalk;

// ---- seams ----

namespace {
// Upper case of a code above 255 in the scripts a page's fonts commonly carry.
uint16_t upperCaseWide(uint16_t c) {
    // In these blocks capital and small letters alternate, so the small letter is the capital's
    // code plus one. lowerOdd tells whether small letters have odd codes: 0x101 maps to 0x100,
    // while 0x13A maps to 0x139.
    auto pairs = [c](uint16_t first, uint16_t last, bool lowerOdd) {
        return c >= first && c <= last && ((c & 1) != 0) == lowerOdd;
    };
    if (pairs(0x100, 0x12F, true) || pairs(0x132, 0x137, true) || pairs(0x14A, 0x177, true) || pairs(0x460, 0x481, true) ||
        pairs(0x48A, 0x4BF, true) || pairs(0x4D0, 0x52F, true))
        return uint16_t(c - 1);
    if (pairs(0x139, 0x148, false) || pairs(0x179, 0x17E, false)) return uint16_t(c - 1);
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    // The final sigma 0x3C2 is left out because 0x3A2 is no letter; it shares the capital 0x3A3
    // with the ordinary sigma.
    if ((c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
        return uint16_t(c - 0x20);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x450 && c <= 0x45F) return uint16_t(c - 0x50);
    return c;
}
}  // namespace

// In DBCS mode codes above 255 are returned unchanged.
uint16_t TextUpperCaseAbove255(uint16_t c) { return c > 255 && !CgIsDbcsMode() ? upperCaseWide(c) : c; }

uint16_t TextUpperCase1252(uint16_t c) {
    if (c > 255) return TextUpperCaseAbove255(c);
    if (c >= 'a' && c <= 'z') return uint16_t(c - 32);
    // 0xF7 is the division sign in the middle of the small letters and must not become the
    // multiplication sign 0xD7. 0xFF is handled below because 0xFF - 32 would be the sharp s.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return uint16_t(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

TextModelHooks& CgTextHooks() {
    // A function-local static is built on first use, so hooks can be set during static
    // initialisation. Only the case mapping has a default; the other hooks start as NULL and are
    // tested before a call.
    static TextModelHooks hooks{nullptr, nullptr, TextUpperCase1252, nullptr, nullptr, nullptr, nullptr};
    return hooks;
}

namespace {

// Whether the font the text model selected last uses glyph processing: the
// glyph lock gives tabs of other fonts no glyph. A page is used by one thread.
thread_local int t_selectedShaped = 0;

// The handle belongs to whichever font was selected last, so the run's font must be selected
// before this is called. Without a work block it is 0.
uint32_t selectedFont(LAYOUT_REC* p) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    return w ? FontHandleFromSlot(w->fontHandle) : 0;
}

bool isPictureCode(uint16_t c) { return TEIsPictureCode(c) != 0; }

int clampInt(long long v) { return int(std::clamp<long long>(v, -0x7FFFFFFFLL, 0x7FFFFFFFLL)); }

int shape(LAYOUT_REC* p, TE_RECORD* te, GlyphRunBuffer* run) {
    // The buffer is cleared even if no hook is set, but its contents count only when the result is
    // nonzero.
    std::memset(run, 0, sizeof *run);
    run->glyphCount = 128;
    auto fn = CgTextHooks().shapeGlyphs;
    return fn ? fn(p, te, run) : 0;
}

// Glyph count of a shaping result limited to the buffer's arrays.
int shapedCount(const GlyphRunBuffer& run) { return std::clamp(run.glyphCount, 0, 256); }

}  // namespace

int TESelectedFontShaped() { return t_selectedShaped; }

int TESelectFont(LAYOUT_REC* p, const TE_RECORD* run) {
    auto fn = CgFontHooks().selectForElement;
    if (!p || !run || !fn) return 0;
    // Recorded before the font is selected, so TESelectedFontShaped describes this run's font even
    // if the selection itself reports failure.
    t_selectedShaped = TEFontUsesGlyphProcessing(p, run->txFont);
    return fn(p, run->txFont, run);
}
int TEFontUsesGlyphProcessing(LAYOUT_REC* p, int16_t font) {
    auto fn = CgFontHooks().usesGlyphProcessing;
    return fn ? fn(p, font) : 0;
}
int TEFontIsRightToLeft(LAYOUT_REC* p, int16_t font) {
    auto fn = CgFontHooks().isRightToLeft;
    return fn ? fn(p, font) : 0;
}
void TEFontEntryMetrics(LAYOUT_REC* p, int16_t font, int* ascent, int* descent) {
    int16_t a = 0, d = 0;
    if (auto fn = CgFontHooks().entryMetrics) fn(p, font, &a, &d);
    if (ascent) *ascent = a;
    if (descent) *descent = d;
}

// ---- runs ----

TE_RECORD* GEFirstAttachedTE(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!p || !ge) return nullptr;
    return lay::rec<TE_RECORD>(p, ge->TEFirst);
}

// The end of a run is inclusive here, so a caret right behind its last character still takes its
// style: a run at 3 of length 2 covers carets 3 to 5. Where two runs meet, the later one in the
// chain wins.
TE_RECORD* LayoutGetCaretAttrRun(LAYOUT_REC* p, TE_RECORD* te) {
    if (!te) return nullptr;
    const int idx = te->txIndex;
    TE_RECORD* result = te;
    lay::walk(p, lay::RunHead(te), 4, [&](int i) {
        auto* r = LayoutRec<TE_RECORD>(p, i);
        if (r->txFirst <= idx && idx <= r->txFirst + r->txIndex) result = r;
        return true;
    });
    return result;
}

// The low byte is the picture number: 0xE805, or 0xFF05 in DBCS mode, is picture 5.
int TEIsPictureCode(uint16_t c) { return CgIsDbcsMode() ? c >= 0xFF00 : (c >= 0xE800 && c <= 0xE8FF); }
int TEPictureNumber(uint16_t c) { return CgIsDbcsMode() ? c - 0xFF00 : c - 0xE800; }

// ---- measuring ----

void TEGetFontScale(LAYOUT_REC* p, TE_RECORD* run, int* xs, int* ys) {
    int x = 0, y = 0;
    if (p && run) {
        // The font must be selected before its ascent and descent are read from the work block. It
        // stays selected afterwards, and callers rely on that.
        TESelectFont(p, run);
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        // Scales are in 4096ths of the font's cell height. Ascent 18 and descent 5 give a height
        // of 24, so txHeight 48 yields 8192, twice the size. The lower limit of 1 keeps the
        // divisions valid.
        long long h = w ? (long long)w->fontAscent + w->fontDescent + 1 : 1;
        if (h <= 0) h = 1;
        x = clampInt(run->txWidth * 4096LL / h);
        y = clampInt(run->txHeight * 4096LL / h);
    }
    if (xs) *xs = x;
    if (ys) *ys = y;
}

namespace {

// Measures or rasterises a picture character. Returns false when the picture
// could not be had for a raster (the caller then draws a space).
bool measurePicture(LAYOUT_REC* p, TE_RECORD* run, TX_CHAR* ch, int flags, RowStore** raster) {
    const bool wantRaster = flags & GLYPH_RASTER;
    uint8_t* mask = wantRaster ? static_cast<uint8_t*>(CgMemAlloc(PICTURE_MASK_BYTES)) : nullptr;
    if (wantRaster && !mask) return false;
    PictureInfo info{};
    int missing = LayoutLoadPictureForElement(p, 1, int16_t(0x10000 + (ch->txChar & 0xFF)), run->txHeight, 32767,
                                              32767, mask, nullptr, &info);
    // A missing picture fails only a raster. This happens before a width is written, so the caller
    // can measure the space that replaces it.
    if (wantRaster && missing) {
        CgMemFree(mask);
        return false;
    }
    // In 64 bits: a wide picture or a large txWidth overflows 32-bit products.
    const long long height = std::max<int>(info.height, 1);
    // kindWord packs two values: the aspect above bit 3 and the picture kind in the low four bits.
    const long long aspect = info.kindWord >> 4;
    const int kind = info.kindWord & 15;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) w->pictureKind = kind;
    const long long ys = run->txHeight * 4096LL / height;
    // An aspect of 0 means no correction. 1365 gives the same scale as 0, and 2730 gives half of
    // it.
    const long long xs = aspect == 0 ? run->txWidth * 4096LL / height : run->txWidth * 4096LL * 1365 / (height * aspect);
    if (flags & GLYPH_MEASURE) {
        long long w = (info.width * xs + 2048) / 4096;
        if (run->txKern) w += run->txKern * xs / 1600;
        // The width field has 16 bits, so a huge picture saturates instead of turning negative.
        ch->txCWidth = int16_t(std::clamp<long long>(w, 0, 32767));
        ch->txCAdj = 0;
    }
    if (wantRaster) {
        *raster = RowStoreBuild(p, mask, 0, info.width, 0, info.height - 1, 0, kind ? 0 : run->txSlant,
                                run->txEdge == 0, kind ? 0 : (run->txFlags & TX_HQBOLD) != 0, 0, clampInt(xs),
                                clampInt(ys), flags);
        CgMemFree(mask);
    }
    return true;
}

}  // namespace

// GLYPH_MEASURE stores the width and the left adjustment in ch; GLYPH_RASTER builds the rows.
// Without a raster the result is NULL, which therefore does not mean that measuring failed.
RowStore* TEMeasureGlyph(LAYOUT_REC* p, TE_RECORD* run, TX_CHAR* ch, int flags) {
    if (!p || !run || !ch) return nullptr;
    if (TxNewStyle(run)) flags |= GLYPH_STYLED;
    RowStore* raster = nullptr;
    uint16_t code = ch->txChar;
    if (isPictureCode(code)) {
        if (measurePicture(p, run, ch, flags, &raster)) return raster;
        code = ' ';
    }
    int xs, ys;
    TEGetFontScale(p, run, &xs, &ys);  // selects the run's font
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    const int ascent = w ? w->fontAscent : 0;
    const uint32_t font = selectedFont(p);
    int shift = 0;
    // The low seven bits are the small-capital size in percent. It applies only to characters
    // whose upper case is a different code; real capitals and digits keep the full size.
    const int caps = run->txSCaps & 0x7F;
    if (caps && FontLibHasCaseMapping(font, code)) {
        uint16_t upper = CgTextHooks().upperCase ? CgTextHooks().upperCase(code) : code;
        if (upper != code) {
            code = upper;
            const int oldYs = ys;
            xs = xs * caps / 100;
            ys = ys * caps / 100;
            // The smaller glyph keeps the baseline: rows move down by the ascent's change.
            if (ys > 0) shift = int((long long)ascent * oldYs / ys - ascent);
        }
    }
    const int wantOutline = (flags & GLYPH_RASTER) && !(flags & GLYPH_STYLED);
    FontGlyphMetrics g{};
    if (wantOutline) {
        // For an outline the call passes back a pointer to metrics, which are copied into g; in
        // the other case it fills g directly. If it fails, g stays zero and the code below still
        // works.
        const FontGlyphMetrics* got = nullptr;
        if (FontRenderGlyphLocked(p, code, 1, &got)) g = *got;
    } else {
        FontRenderGlyphLocked(p, code, 0, &g);
    }
    const int lower = g.lower + shift, upper = g.upper + shift;
    // Half of 4096, added before the division to round to the nearest unit. Code 127 gets no
    // rounding.
    const int r = code == 127 ? 0 : 2048;
    if (flags & GLYPH_MEASURE) {
        const int slant = SlantRowOffset(lower, upper, 0, run->txSlant, ascent);
        ch->txCAdj = int8_t(ClampToRange(int(((long long)slant + g.leftBearing) * xs + r) / 4096, -127, 127));
        // The division drops its fraction before scaling, so the width rests on whole units: an
        // advance of 96 gives 25.
        const long long a = g.advance * 25 / 96;
        long long width = (a * xs + r) / 4096;
        if (run->txKern) width += run->txKern * (long long)xs / 1600;
        // A width below 1 is raised to 1 if the glyph has no rows or has an advance. A glyph with
        // rows and no advance keeps 0 and so takes up no room.
        if (width < 1) width = lower >= upper ? 1 : (a != 0 ? 1 : 0);
        ch->txCWidth = clamp16(width);
    }
    if (flags & GLYPH_RASTER) {
        const int first = (flags & GLYPH_SCALE_X_FIRST) ? xs : ys;
        raster = RowStoreBuild(p, g.runs, (g.flags & 1) ? 1 : 0, g.width, lower, upper - 1, 0, run->txSlant,
                               run->txEdge == 0, (run->txFlags & TX_HQBOLD) != 0, 0, first, ys, flags);
    }
    // Released only after the rows are built, because they are read from g.runs.
    FontReleaseGlyph(font, &g);
    return raster;
}

int LayoutUpdateCharWidths(LAYOUT_REC* p) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    bool dirty = TEIsDirty(te);
    lay::walk(p, lay::RunHead(te), 4, [&](int i) {
        dirty = dirty || TEIsDirty(LayoutRec<TE_RECORD>(p, i));
        return !dirty;
    });
    const bool shaped = TEFontUsesGlyphProcessing(p, te->txFont) != 0;
    // Lines in a font with glyph processing are measured again even when nothing is dirty. For
    // other fonts the dirty marks on the line and its runs decide.
    if (!dirty && !shaped) return 0;
    GlyphRunBuffer buffer;
    // If shaping fails, the line falls through to the glyph-by-glyph measurement below.
    if (shaped && shape(p, te, &buffer)) {
        const int count = shapedCount(buffer);
        int n = 0;
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            // Tabs have no entry in the cluster table, so n counts only the other characters and
            // lags behind i after a tab.
            if (ch->txChar == 9) return true;
            if (n >= 255) return false;
            const int g = buffer.clusters[n++];
            // A cluster value outside the glyphs written names no advance.
            if (g >= 0 && g < count) {
                ch->txCWidth = clamp16(buffer.advances[g]);
                buffer.advances[g] = 0;  // a cluster's width goes to its first character
            }
            TEClearDirty(LayoutGetCharAttrRun(p, te, i, 0));
            return true;
        });
    } else {
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, i, 0);
            TEMeasureGlyph(p, run, ch, GLYPH_MEASURE);
            TEClearDirty(run);
            return true;
        });
    }
    // The line's own mark is cleared separately, since its runs may govern every character and the
    // loops then never reach it.
    TEClearDirty(te);
    return 1;
}

int TEPairKerning(LAYOUT_REC* p, TE_RECORD* te, int index, uint16_t code, uint16_t next) {
    TE_RECORD* run = LayoutGetCharAttrRun(p, te, index, 0);
    if (!run) return 0;
    int xs;
    // The scale and font come from the run at index, even if the next character belongs to another
    // run. The call leaves that font selected.
    TEGetFontScale(p, run, &xs, nullptr);
    const long long k = FontLibGetKerning(selectedFont(p), code, next);
    return ClampToRange(int((k * xs + 2048) / 4096), -127, 128);
}

namespace {

// The width one character adds in a width sum: its advance and extra
// spacing, a run's start offset, pair kerning with the next character.
int charStep(LAYOUT_REC* p, TE_RECORD* te, int i, TX_CHAR* ch, bool kerning) {
    int w = ch->txCWidth + ch->txCKern;
    TE_RECORD* run = LayoutGetCharAttrRun(p, te, i, 0);
    // The start offset is counted once, at the run's first character. The line itself is excluded
    // because its txFirst is a cell index and not a character position.
    if (run != te && run->txFirst == i) w += run->txTLXPos;
    if (kerning)
        if (TX_CHAR* n = nextChar(p, ch)) w += TEPairKerning(p, te, i, ch->txChar, n->txChar);
    return w;
}

}  // namespace

// Both ends are inclusive, and the total contains the trailing spaces that are also reported
// separately. Two letters of width 10 and two spaces of width 5 give a total of 30 and 10
// trailing.
int TEMeasureCharRange(LAYOUT_REC* p, TE_RECORD* te, int from, int to, int* trailing) {
    int total = 0, trail = 0;
    if (te && to >= from) {
        const bool kerning = CgSettings().trueTypeKerning != 0;
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            if (i > to) return false;
            if (i < from) return true;
            switch (ch->txChar) {
            case 32: trail += charStep(p, te, i, ch, kerning); break;
            // A line feed discards what was summed before it, so the result is the width of the
            // part after the last one.
            case 10: total = trail = 0; break;
            default:
                total += trail + charStep(p, te, i, ch, kerning);
                trail = 0;
            }
            return true;
        });
        total += trail;
    }
    if (trailing) *trailing = trail;
    return total;
}

// ---- tabs ----

int LayoutCountTabs(LAYOUT_REC* p) {
    int n = 0;
    forEachChar(p, LayoutCurTE(p), [&](int, int, TX_CHAR* ch) {
        n += ch->txChar == 9;
        return true;
    });
    return n;
}

// The result depends on the pointers. With start or end it is the field holding charIndex, and the
// bounds are filled in; without both it is the number of leading tabs. For tab, tab, a, b, tab, c
// and charIndex 5 that is field 3 from 5 to 5, or 2 leading tabs.
int TEFindTabField(LAYOUT_REC* p, TE_RECORD* te, int charIndex, int* start, int* end) {
    int tabs = 0, fieldStart = 0, leading = -1;
    forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
        if (i >= charIndex) return false;
        if (ch->txChar == 9) {
            ++tabs;
            fieldStart = i + 1;
        } else if (leading < 0) {
            leading = tabs;
        }
        return true;
    });
    // The count later indexes tabPos and tabJust, so further tabs all share field 15.
    tabs = std::min(tabs, 15);
    leading = std::min(leading, 15);
    if (start || end) {
        int fieldEnd = fieldStart;
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            if (i < fieldStart) return true;
            if (ch->txChar == 9) return false;
            fieldEnd = i;
            return true;
        });
        if (start) *start = fieldStart;
        if (end) *end = fieldEnd;
        return tabs;
    }
    // leading stays -1 if only tabs, or nothing, come before charIndex, and the answer is then 0.
    return leading < 0 ? 0 : leading;
}

void TESetLeadingTabs(LAYOUT_REC* p, TE_RECORD* te, int count) {
    if (!te || !charAt(p, te, 0) || charAt(p, te, 0)->txChar == 0) return;
    int have = 0;
    forEachChar(p, te, [&](int, int, TX_CHAR* ch) {
        if (ch->txChar != 9) return false;
        ++have;
        return true;
    });
    const int diff = count - have;
    if (diff == 0) return;
    // Inserting and deleting act on the current line, so te takes that place until the edit is
    // done.
    TE_RECORD* saved = LayoutCurTE(p);
    const int16_t savedIndex = te->txIndex;
    LayoutSetCurTE(p, te);
    te->txIndex = 0;  // every run lies at or after the edit
    TEShiftAttrRuns(p, te, diff);
    // Only one of the two loops runs: a positive diff inserts tabs at the front, a negative one
    // deletes them there.
    for (int k = 0; k < diff; ++k)
        if (LayoutInsertChar(p, 0, 9, 0, 0, 0) < 0) break;
    for (int k = 0; k < -diff; ++k) LayoutDeleteChar(p, 0);
    te->txIndex = savedIndex;
    LayoutSetCurTE(p, saved);
}

int TECountChars(LAYOUT_REC* p, TE_RECORD* te, int* zero, int* count) {
    bool other = false;
    int n = forEachChar(p, te, [&](int, int, TX_CHAR* ch) {
        other = other || ch->txChar != 9;
        return true;
    });
    if (zero) *zero = 0;
    if (count) *count = n;
    // Tells whether the line holds anything besides tabs; the count includes the tabs.
    return other ? 1 : 0;
}

int TEFirstPrintableIndex(LAYOUT_REC* p, TE_RECORD* te) {
    int found = 0;
    forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
        if (ch->txChar < 32) return true;
        found = i;
        return false;
    });
    // 0 can mean either the first character or that no code of 32 or above exists.
    return found;
}

// ---- carets ----

namespace {

// Gathered once by fieldStart and then passed to justifyShift, so the start x, the field bounds
// and the justification all refer to the same field.
struct FieldStart {
    int field = 0, start = 0, end = 0;
    int x = 0;         // start x of the field before any shift
    int just = 0;      // 0 left, 1 centre, 2 right
    TE_RECORD* run = nullptr;
};

FieldStart fieldStart(LAYOUT_REC* p, TE_RECORD* te, int charIndex, bool boxJustification) {
    FieldStart f;
    f.run = LayoutGetCharAttrRun(p, te, charIndex, 0);
    f.field = TEFindTabField(p, te, charIndex, &f.start, &f.end);
    GE_RECORD* box = boxOf(p, te);
    // Attached text starts at its box and ignores the tab positions; other text starts at the stop
    // of its field.
    f.x = box ? box->gCrsr[0] : p->tabPos[f.field];
    if (te->txFlags & TX_TABLESS) f.x += te->txTLXPos;
    if (f.run != te && f.run->txFirst == charIndex) f.x += f.run->txTLXPos;
    if (box) {
        f.just = box->gFlags >> 6;
        // With this set, x becomes the point the text is justified about: the middle or right edge
        // of the box.
        if (boxJustification) {
            if (f.just == 1) f.x += box->gSize[0] / 2;
            else if (f.just == 2) f.x += box->gSize[0];
        }
    } else {
        f.just = p->tabJust[f.field];
    }
    return f;
}

int justifyShift(LAYOUT_REC* p, TE_RECORD* te, const FieldStart& f) {
    if ((f.just != 1 && f.just != 2) || f.end < f.start) return 0;
    int trailing = 0;
    const int w = TEMeasureCharRange(p, te, f.start, f.end, &trailing);
    // Centring ignores trailing spaces, while right alignment counts them: width 101 with 20
    // trailing gives 40 centred and 100 right. The minus 1 puts the last column on the stop
    // itself.
    return f.just == 1 ? (w - trailing) >> 1 : w - 1;
}

}  // namespace

namespace {

// The top of a character's cell: its run's height above the baseline.
int charTop(LAYOUT_REC* p, TE_RECORD* te, TE_RECORD* run) {
    int ascent, descent;
    TEFontEntryMetrics(p, run->txFont, &ascent, &descent);
    int h = ascent + descent + 1;
    if (h <= 0) h = 1;
    GE_RECORD* box = boxOf(p, te);
    int base = box ? box->gCrsr[1] + te->txBase : te->txBase + (run != te ? run->txBase : 0);
    // Only the ascent's share of the height lies above the baseline: txHeight 48 with ascent 17
    // and descent 6 gives 48 * 17 / 24 = 34.
    return base - int((long long)run->txHeight * ascent / h);
}

}  // namespace

int TEGetCharPosition(LAYOUT_REC* p, TE_RECORD* te, int charIndex, int* x, int* top) {
    if (!p || !te) {
        if (x) *x = 0;
        if (top) *top = 0;
        return 0;
    }
    FieldStart f = fieldStart(p, te, charIndex, true);
    const int shift = justifyShift(p, te, f);
    // Measures from the field's start up to the character before charIndex. For the first
    // character of a field the range is empty and the width 0.
    int w = TEMeasureCharRange(p, te, f.start, charIndex - 1, nullptr);
    if (w < -1) w = 0;
    if (x) *x = w - shift + f.x;
    if (top) *top = charTop(p, te, f.run);
    return f.field;
}

// Yields the positions TEGetCharPosition would give, without measuring the field again for each
// character. Both must follow the same rules, so a change to one belongs in the other.
int TEWalkCharPositions(LAYOUT_REC* p, TE_RECORD* te, CharPositionVisit visit, void* context) {
    if (!p || !te || !visit) return 0;
    std::vector<TX_CHAR*> chars;
    // Pointers and steps are collected before the first visit, so the visitor must not add or
    // remove characters of this line.
    forEachChar(p, te, [&](int, int, TX_CHAR* ch) {
        chars.push_back(ch);
        return true;
    });
    const int n = int(chars.size());
    // Each character's step in a range width, as the range measure takes it.
    const bool kerning = CgSettings().trueTypeKerning != 0;
    std::vector<int> steps(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) steps[size_t(i)] = chars[size_t(i)]->txChar == 10 ? 0 : charStep(p, te, i, chars[size_t(i)], kerning);
    // The range width's running state over [from, to]: spaces trail until
    // another character follows, a line feed starts again.
    struct Measure {
        int total = 0, trail = 0;
        void add(uint16_t code, int step) {
            if (code == 32) trail += step;
            else if (code == 10) total = trail = 0;
            else {
                total += trail + step;
                trail = 0;
            }
        }
    };
    GE_RECORD* box = boxOf(p, te);
    int visited = 0, tabs = 0, fieldBegin = 0, shift = 0, just = 0, fieldX = 0;
    Measure run;
    for (int i = 0; i <= n; ++i) {
        if (i == 0 || chars[size_t(i - 1)]->txChar == 9) {
            // A field starts at i: its end, justification and the shift that brings.
            if (i > 0) ++tabs;
            fieldBegin = i;
            int end = i;
            for (int k = i; k < n && chars[size_t(k)]->txChar != 9; ++k) end = k;
            const int field = std::min(tabs, 15);
            fieldX = box ? box->gCrsr[0] : p->tabPos[field];
            if (te->txFlags & TX_TABLESS) fieldX += te->txTLXPos;
            just = box ? box->gFlags >> 6 : p->tabJust[field];
            if (box && just == 1) fieldX += box->gSize[0] / 2;
            else if (box && just == 2) fieldX += box->gSize[0];
            shift = 0;
            if (just == 1 || just == 2) {
                Measure whole;
                // Justification needs the width of the whole field before its first character can
                // be placed, hence this separate sum ahead of the running one.
                for (int k = i; k <= end && k < n; ++k) whole.add(chars[size_t(k)]->txChar, steps[size_t(k)]);
                const int w = whole.total + whole.trail;
                shift = just == 1 ? (w - whole.trail) >> 1 : w - 1;
            }
            run = Measure{};
        }
        if (i == n) break;
        TE_RECORD* attr = LayoutGetCharAttrRun(p, te, i, 0);
        // The run's offset is added here for its first character. Later characters receive it
        // through steps, where charStep has already included it.
        int x = fieldX + (attr != te && attr->txFirst == i ? attr->txTLXPos : 0);
        int w = i > fieldBegin ? run.total + run.trail : 0;
        if (w < -1) w = 0;
        x += w - shift;
        // Counted before the visit, so a character at which the visitor stops is included, unlike
        // in forEachChar.
        ++visited;
        if (!visit(context, i, chars[size_t(i)], x, charTop(p, te, attr))) break;
        // Added after the visit, because a character's x covers only what stands before it.
        run.add(chars[size_t(i)]->txChar, steps[size_t(i)]);
    }
    return visited;
}

int TEGetCharXFromLayout(LAYOUT_REC* p, TE_RECORD* te, int charIndex) {
    int x = 0;
    if (!p || !te) return 0;
    if (TEFontUsesGlyphProcessing(p, te->txFont)) {
        TE_RECORD* saved = LayoutCurTE(p);
        // LayoutTEVisibility looks at the current line, so te is put there for the test and the
        // former line is restored at once.
        LayoutSetCurTE(p, te);
        const bool visible = LayoutTEVisibility(p, nullptr) == 0;
        LayoutSetCurTE(p, saved);
        GlyphRunBuffer buffer;
        if (visible && shape(p, te, &buffer)) {
            FieldStart f = fieldStart(p, te, charIndex, false);
            // Caret positions are looked up relative to the field's start and limited to the
            // entries 0 to 255.
            const int offset = std::clamp(charIndex - f.start, 0, 255);
            int shift = 0;
            if (f.just == 1 || f.just == 2) {
                int trailing = 0;
                const int w = TEMeasureCharRange(p, te, f.start, f.end, &trailing);
                shift = f.just == 1 ? (w - trailing) >> 1 : w - 1;
            }
            return f.x + std::max(buffer.carets[offset], 0) - shift;
        }
    }
    // Reached for fonts without glyph processing, and also if the line is hidden or shaping fails.
    TEGetCharPosition(p, te, charIndex, &x, nullptr);
    return x;
}

int TEGetCharBaseline(LAYOUT_REC* p, TE_RECORD* te, int charIndex) {
    if (!te) return 0;
    TE_RECORD* run = LayoutGetCharAttrRun(p, te, charIndex, 0);
    return te->txBase + (run != te ? run->txBase : 0);
}

void TEWordBounds(LAYOUT_REC* p, TE_RECORD* te, int charIndex, int* start, int* end) {
    // -2 keeps the test against s - 1 from matching when the line has no space and s is 0.
    int s = 0, e = 0, lastSpace = -2;
    if (te) {
        TE_RECORD* caret = LayoutGetCaretAttrRun(p, te);
        const bool rtl = TEFontIsRightToLeft(p, caret->txFont) != 0;
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            if (i >= charIndex) return false;
            if (ch->txChar == 32 || ch->txChar == 9) s = i + 1;
            if (ch->txChar == 32) lastSpace = i;
            return true;
        });
        // The end: the first space, tab or terminator from the start.
        uint16_t endCode = 0;
        const int n = forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            if (i < s || (ch->txChar != 32 && ch->txChar != 9)) return true;
            endCode = ch->txChar;
            e = i;
            return false;
        });
        if (endCode == 0) e = std::max(n, s);
        // One neighbouring space belongs to the word: the one before it in right-to-left text, the
        // one after it otherwise. In "one two six" with charIndex 5 the bounds are 4 and 8, or 3
        // and 7 from right to left; the end is exclusive.
        if (rtl && lastSpace == s - 1) s = lastSpace;
        else if (!rtl && endCode == 32) ++e;
    }
    if (start) *start = s;
    if (end) *end = e;
}

int LayoutGetLineStartX(LAYOUT_REC* p, int* startX, int* endX, int* lastChar) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    int s = -32768, last = 0, e = 0;
    bool found = false;
    const int n = forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
        // Leading tabs are passed over, so the start is the x of the first other character.
        if (!found && ch->txChar != 9) {
            TEGetCharPosition(p, te, i, &s, nullptr);
            found = true;
        }
        last = ch->txChar;
        return true;
    });
    // n is the index of the terminator, so this is the x just behind the last character. An empty
    // line, or one of tabs only, uses it as its start too.
    if (te) TEGetCharPosition(p, te, n, &e, nullptr);
    if (!found) s = e;
    if (e < s) e = s;
    if (startX) *startX = s;
    if (endX) *endX = e;
    if (lastChar) *lastChar = last;
    return te ? 1 : 0;
}
