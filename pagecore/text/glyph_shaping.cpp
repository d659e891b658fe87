// Whole-line shaping through the font library for fonts that use glyph
// processing: glyphs, advances and carets of a text element in pixels.
#include <algorithm>
#include <cstring>

#include "layout_ops.h"
#include "layout_runtime.h"
#include "text/text_chars.h"
#include "text_glyphs.h"
#include "text_model.h"

using namespace textwalk;

namespace {

// Turns the characters of a text element into glyphs, advances and caret positions in pixels
// through the font library. TEShapeGlyphs drives the work: an element without TX_XLINK is shaped
// in one call, any other is split into runs, shaped run by run into one shared buffer, fused where
// neighbours are left-to-right, and put in visual order. Carets and clusters are indexed by byte,
// glyphs and advances by glyph, so a step that moves glyphs must correct the clusters too. Library
// units become pixels as soon as a run is shaped, since the scale belongs to that run's font.
int toPixels(long long value, int scale) { return int((value * scale + 2048) / 4096); }

bool sameShaping(const TE_RECORD* a, const TE_RECORD* b) {
    const uint16_t bits = TX_ITALIC | TX_HQBOLD;
    return a->txFont == b->txFont && (a->txFlags & bits) == (b->txFlags & bits);
}

// Shapes count bytes with the run's font; the scale in s. 0 on failure.
int shapeBytes(LAYOUT_REC* p, TE_RECORD* attr, const char* bytes, int count, GlyphRunBuffer* out, int* s) {
    std::memset(out, 0, sizeof *out);
    // The count goes in as 128 and is read back below as the number of glyphs produced.
    out->glyphCount = 128;
    TEGetFontScale(p, attr, s, nullptr);  // selects the run's font
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    const uint32_t font = w ? FontHandleFromSlot(w->fontHandle) : 0;
    const int width = FontLibShapeRun(font, bytes, count, out);
    // A width of 0 is the failure value, so a run that measures nothing counts as failed too.
    if (width == 0 || out->glyphCount < 0 || out->glyphCount > SHAPE_MAX_GLYPHS) return 0;
    return width;
}

}  // namespace

// Returns the number of runs, 0 for a line without characters to shape, or -1 for a null argument
// or a line that exceeds a limit. codes must have room for SHAPE_MAX_CHARS bytes and the closing
// zero.
int TESplitShapeRuns(LAYOUT_REC* p, TE_RECORD* te, char* codes, int32_t* ends, ShapeRun* runs) {
    if (!p || !te || !codes || !ends || !runs) return -1;
    int bytes = 0, count = 0;
    bool fits = true;
    forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
        if (ch->txChar == 9) return true;  // a tab never starts a run and is not passed
        TE_RECORD* attr = LayoutGetCharAttrRun(p, te, i, 0);
        if (!attr) attr = te;
        if (count == 0 || !sameShaping(runs[count - 1].attr, attr)) {
            if (count == SHAPE_MAX_RUNS) {
                fits = false;
                return false;
            }
            ShapeRun& r = runs[count++];
            r = ShapeRun{};
            // start counts characters of the line, byteStart counts bytes in codes, and they drift
            // apart after a tab. For "a", tab, "b" with a font change at "b", the second run has
            // start 2 and byteStart 1.
            r.start = i;
            r.byteStart = bytes;
            r.attr = attr;
        }
        if (bytes == SHAPE_MAX_CHARS) {
            fits = false;
            return false;
        }
        codes[bytes++] = char(ch->txChar & 0xFF);
        ++runs[count - 1].byteCount;
        ends[count - 1] = bytes;
        return true;
    });
    codes[bytes] = 0;
    return fits ? count : -1;
}

// Fuses run index + 1 into run index and returns the new count, or the old count if there is no
// such pair. With widths 30 and 20, a caret at 5 in the second run becomes 35 and the fused width
// 50. The carets must move before a.width grows.
int ShapeTableShiftRun(GlyphRunBuffer* b, ShapeRun* runs, int count, int index) {
    if (index < 0 || index + 1 >= count) return count;
    ShapeRun& a = runs[index];
    const ShapeRun& n = runs[index + 1];
    // The second run's carets follow the first's width.
    if (b)
        for (int k = n.byteStart; k < n.byteStart + n.byteCount; ++k) b->carets[k] += a.width;
    a.byteCount += n.byteCount;
    a.width += n.width;
    a.glyphEnd = n.glyphEnd;
    // Closes the gap last, because n refers to the slot that is overwritten here.
    std::memmove(runs + index + 1, runs + index + 2, sizeof(ShapeRun) * size_t(count - index - 2));
    return count - 1;
}

void ShapeTableMergeRun(GlyphRunBuffer* b, const ShapeRun* run, int offset) {
    if (!b || !run) return;
    for (int k = run->byteStart; k < run->byteStart + run->byteCount; ++k) b->carets[k] += offset;
}

// Lays the runs' glyphs out from last to first, keeping the glyph order inside a run and the order
// of the runs array. Runs holding glyphs 0-2 and 3-4 end up at 2-4 and 0-1, so their clusters
// change by +2 and -3.
void ShapeTableReorder(GlyphRunBuffer* b, ShapeRun* runs, int count) {
    if (!b || !runs || count < 1) return;
    // The source must be a copy, as the first block written may cover glyphs still to be moved.
    GlyphRunBuffer copy = *b;
    int at = 0;
    for (int i = count - 1; i >= 0; --i) {
        ShapeRun& r = runs[i];
        const int n = r.glyphEnd - r.glyphStart;
        std::memcpy(b->glyphs + at, copy.glyphs + r.glyphStart, sizeof(uint16_t) * size_t(n));
        std::memcpy(b->advances + at, copy.advances + r.glyphStart, sizeof(int32_t) * size_t(n));
        // The run's characters keep naming their glyphs at the new place.
        for (int k = r.byteStart; k < r.byteStart + r.byteCount; ++k) b->clusters[k] += at - r.glyphStart;
        r.glyphStart = at;
        r.glyphEnd = at + n;
        at += n;
    }
}

int TEShapeGlyphs(LAYOUT_REC* p, TE_RECORD* te, GlyphRunBuffer* out) {
    if (!p || !te || !out) return 0;
    char bytes[SHAPE_MAX_CHARS + 1];
    if (!(te->txFlags & TX_XLINK)) {
        int count = 0;
        bool fits = true;
        forEachChar(p, te, [&](int, int, TX_CHAR* ch) {
            if (ch->txChar == 9) return true;
            if (count == SHAPE_MAX_CHARS) return fits = false;
            bytes[count++] = char(ch->txChar & 0xFF);
            return true;
        });
        if (!fits) return 0;
        std::memset(out, 0, sizeof *out);
        if (count == 0) return 1;
        int s = 0;
        GlyphRunBuffer shaped;
        if (!shapeBytes(p, te, bytes, count, &shaped, &s)) return 0;
        *out = shaped;
        for (int g = 0; g < out->glyphCount; ++g) out->advances[g] = toPixels(out->advances[g], s);
        // One caret more than there are characters: the last one is the end of the line.
        for (int k = 0; k <= count; ++k) out->carets[k] = toPixels(out->carets[k], s);
        return 1;
    }
    int32_t ends[SHAPE_MAX_RUNS];
    ShapeRun runs[SHAPE_MAX_RUNS];
    int count = TESplitShapeRuns(p, te, bytes, ends, runs);
    if (count < 0) return 0;
    std::memset(out, 0, sizeof *out);
    int glyphs = 0, totalBytes = 0, anyRightToLeft = 0;
    for (int i = 0; i < count; ++i) {
        ShapeRun& r = runs[i];
        r.glyphStart = glyphs;
        r.glyphEnd = glyphs;
        totalBytes = r.byteStart + r.byteCount;
        if (r.byteCount == 0) continue;
        GlyphRunBuffer shaped;
        int s = 0;
        const int width = shapeBytes(p, r.attr, bytes + r.byteStart, r.byteCount, &shaped, &s);
        if (!width || glyphs + shaped.glyphCount > SHAPE_MAX_GLYPHS) return 0;
        r.width = toPixels(width, s);
        r.rightToLeft = (shaped.flags & 2) ? 1 : 0;
        anyRightToLeft |= r.rightToLeft;
        for (int k = 0; k < r.byteCount; ++k) {
            // The library numbers glyphs from 0 in each call; adding glyphs makes the cluster an
            // index into the whole line's buffer.
            out->clusters[r.byteStart + k] = shaped.clusters[k] + glyphs;
            out->carets[r.byteStart + k] = toPixels(shaped.carets[k], s);
        }
        for (int g = 0; g < shaped.glyphCount; ++g) {
            out->glyphs[glyphs + g] = shaped.glyphs[g];
            out->advances[glyphs + g] = toPixels(shaped.advances[g], s);
        }
        glyphs += shaped.glyphCount;
        r.glyphEnd = glyphs;
    }
    // Neighbouring left-to-right runs are one run.
    for (int i = 0; i + 1 < count;) {
        // i stays put after a merge, so the grown run is tested against its next neighbour and
        // three left-to-right runs collapse into one.
        if (!runs[i].rightToLeft && !runs[i + 1].rightToLeft) count = ShapeTableShiftRun(out, runs, count, i);
        else ++i;
    }
    // Visual order, then carets offset by the widths of the runs placed before.
    int offset = 0;
    if (anyRightToLeft) {
        ShapeTableReorder(out, runs, count);
        // Walks backwards to match the reordered glyphs. With widths 30 and 20 the second run
        // starts at 0, the first at 20, and the end caret is 50.
        for (int i = count - 1; i >= 0; --i) ShapeTableMergeRun(out, &runs[i], offset), offset += runs[i].width;
    } else {
        for (int i = 0; i < count; ++i) ShapeTableMergeRun(out, &runs[i], offset), offset += runs[i].width;
    }
    out->carets[totalBytes] = offset;
    out->glyphCount = glyphs;
    out->flags = anyRightToLeft ? 2 : 0;
    return 1;
}

// The text model measures glyph-processing lines through the shaper.
namespace {
const bool g_hooked = [] {
    // Installed during static initialisation, and a shaper that is already set is kept.
    if (!CgTextHooks().shapeGlyphs) CgTextHooks().shapeGlyphs = TEShapeGlyphs;
    return true;
}();
}  // namespace
