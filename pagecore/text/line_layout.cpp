// Line layout: glyph placements of the current line, its bounds with edge,
// shadow and style extents and rotation, and its visibility in the window.
#include "line_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_util.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text/text_chars.h"
#include "text_model.h"

using namespace textwalk;

namespace {

// Places the characters of the current line, measures the line and decides whether it lies in the
// window. TEBuildLineLayout fills one entry per character and, for fonts with glyph processing,
// overwrites them with the shaper's glyphs. LayoutGetTEBounds walks the same characters but joins
// their boxes, grown by TEGetStyleExtents for edge, shadow and slant, and then rotates the result.
// The visibility functions compare that box with the window. Horizontal and vertical lines take
// separate paths throughout, and tabs get neither an entry nor a box of their own.
constexpr double kDegree = 0.01745329251783605;
// This is 3.14 / 180, slightly less than kDegree. Results are cut to whole pixels later, so
// exchanging the two could shift a style's extents by a pixel.
constexpr double kStyleDegree = 0.017444444444444446;

// The step down a vertical column: txKern is a line-spacing percentage there.
int columnStep(const TE_RECORD* run) { return int((run->txKern + 100) * run->txHeight * 0.01); }

}  // namespace

// Returns the number of entries filled, at most maxEntries, and 0 without a current element or
// room. offset is subtracted from the boxes. The count can differ from the number of characters
// once shaping has replaced them.
int TEBuildLineLayout(LAYOUT_REC* p, GlyphPlacement* entries, int maxEntries, const int32_t* offset, int vertical) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || !entries || maxEntries <= 0) return 0;
    // The walks below move txIndex, because the run lookup is called with -1 instead of an index.
    // It has to be put back before returning.
    const int16_t savedIndex = te->txIndex;
    const int dx = offset ? offset[0] : 0, dy = offset ? offset[1] : 0;
    int n = 0, minTop = 99999, maxBottom = -1;
    auto put = [&](TX_CHAR* ch, TE_RECORD* run, int left, int top, int right, int bottom, int ref) {
        GlyphPlacement& e = entries[n++];
        std::memset(&e, 0, sizeof e);
        e.left = left;
        e.top = top;
        e.right = right;
        e.bottom = bottom;
        e.ch = *ch;
        e.run = run;
        e.referenceX = ref;
        minTop = std::min(minTop, top);
        maxBottom = std::max(maxBottom, bottom);
        // False stops the walk once the caller's array is full.
        return n < maxEntries;
    };
    if (!vertical) {
        forEachCharPosition(p, te, [&](int i, TX_CHAR* ch, int x, int top) {
            te->txIndex = int16_t(i);
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
            if (ch->txChar == 9) return true;
            // Taken before the offset is subtracted, so in a horizontal line referenceX stays in
            // the original coordinates.
            const int ref = x;
            x -= dx;
            top -= dy;
            return put(ch, run, x, top, x + ch->txCWidth, top + run->txHeight, ref);
        });
    } else {
        GE_RECORD* box = boxOf(p, te);
        int y;
        TEGetCharPosition(p, te, 0, &y, nullptr);
        // The position along the line is used as the way down the column, so the box's horizontal
        // origin is exchanged for its vertical one. With an origin of 10, 60 a value of 25 becomes
        // 75.
        if (box) y += box->gCrsr[1] - box->gCrsr[0];
        int centre = (box ? box->gCrsr[0] + box->gSize[0] : p->pXPIXELS) - TEGetCharBaseline(p, te, 0);
        centre -= dx;
        y -= dy;
        forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            te->txIndex = int16_t(i);
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
            if (ch->txChar == 9) return true;
            const int half = ch->txCWidth / 2;
            const bool more = put(ch, run, centre - half, y, centre + half, y + run->txHeight, centre);
            // A height of 40 with txKern 20 steps down 48 pixels, and txKern 0 steps exactly the
            // height.
            y += columnStep(run);
            return more;
        });
    }
    te->txIndex = savedIndex;
    // The font of the first entry decides for the whole line.
    if (n == 0 || !TEFontUsesGlyphProcessing(p, entries[0].run->txFont)) return n;

    // Shaping pass: the line's glyphs replace the characters.
    auto fn = CgTextHooks().shapeGlyphs;
    auto** runs = static_cast<TE_RECORD**>(CgMemAlloc(sizeof(TE_RECORD*) * size_t(n)));
    if (!runs || !fn) {
        CgMemFree(runs);
        return n;
    }
    // The runs are saved because the loop below overwrites entries, while the last loop still
    // needs each character's run.
    for (int j = 0; j < n; ++j) runs[j] = entries[j].run;
    GlyphRunBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);
    buffer.glyphCount = 128;
    // Nothing in entries has changed yet, so a failed shaping leaves the plain characters as a
    // usable result.
    if (!fn(p, te, &buffer)) {
        CgMemFree(runs);
        return n;
    }
    // The glyphs fit both the buffer's arrays and the caller's entries.
    const int count = std::min(maxEntries, std::clamp(buffer.glyphCount, 0, 256));
    const int firstLeft = entries[0].left;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        GlyphPlacement& e = entries[i];
        // Shaping gave more glyphs than there were characters. These entries were never filled, so
        // they start from zero with the first character's run.
        if (i >= n) {
            std::memset(&e, 0, sizeof e);
            e.run = runs[0];
        }
        // Glyph 0 leaves the entry's character and box as they were, but its advance still moves
        // x.
        if (buffer.glyphs[i]) {
            // From here on txChar holds a glyph number, not a character code; shaped tells the two
            // apart.
            e.ch.txChar = buffer.glyphs[i];
            e.ch.txCWidth = clamp16(buffer.advances[i]);
            e.cluster = buffer.clusters[i];
            if (!vertical) {
                e.left = firstLeft + x;
                e.right = e.left + buffer.advances[i];
                e.top = minTop;
                e.bottom = maxBottom;
            }
        }
        e.shaped = 1;
        x += buffer.advances[i];
    }
    // Each character's run goes to the glyph its cluster value names.
    for (int j = 0; j < std::min(n, 256); ++j) {
        const int c = buffer.clusters[j];
        // If several characters name the same glyph, the last one's run wins. Values outside the
        // filled entries are skipped.
        if (c >= 0 && c < count) entries[c].run = runs[j];
    }
    CgMemFree(runs);
    return count;
}

namespace {

// Edge, shadow and offset of an extended style in pixels, with its widen flag
// and the factors of its kind applied.
struct StyleGrowth {
    // e is the edge, sx and sy the shadow, d1 and d2 the offset. Positive sx and d1 point right,
    // but positive sy points up and positive d2 points down.
    double e, sx, sy, d1, d2;
};
StyleGrowth styleGrowth(const TE_RECORD* run, const uint8_t* style) {
    const double h = run->txHeight;
    // A signed 16-bit value, low byte first. Angle 0 throws the shadow up and 90 to the right,
    // whereas offset angle 0 points right and 90 up.
    const double a = int16_t(style[50] | style[51] << 8) * kStyleDegree;  // shadow angle
    const double b = int16_t(style[46] | style[47] << 8) * kStyleDegree;  // offset angle
    const int distance = style[48];
    // Edge and shadow scale with the text height: txEdge 8 at height 80 gives 8 * 80 / 640 = 1
    // pixel, and the shadow factor is twice as large.
    StyleGrowth g{run->txEdge * h * 0.0015625, std::sin(a) * run->txShadow * h * 0.003125,
                  std::cos(a) * run->txShadow * h * 0.003125, std::cos(b) * distance, std::sin(b) * -distance};
    if (style[49]) {
        // Widening comes before the factor of the kind, which therefore multiplies the added tenth
        // of the height too. Height 80 and edge 1 give 9.1, and kind 2 makes that 45.5. The offset
        // is not widened.
        g.e = h * 0.1 + g.e * 1.1;
        g.sx *= 1.1;
        g.sy *= 1.1;
    }
    switch (style[0] & 15) {
    case 2: g.e *= 5; break;
    case 3: g.e *= style[76] * 0.2; break;
    case 4:
        g.e *= 4;
        g.sx *= 2;
        g.sy *= 2;
        break;
    case 5: g.e *= 2; break;
    default: break;
    }
    return g;
}

}  // namespace

// Grows the box passed in rather than setting it, so passing zeros yields the bare extents, with
// left and top zero or negative for ordinary edges.
void TEGetStyleExtents(LAYOUT_REC* p, TE_RECORD* run, int* left, int* right, int* top, int* bottom) {
    if (!run || !left || !right || !top || !bottom) return;
    const uint8_t* style = p && TxNewStyle(run) ? LayoutGetStyleRec(p, run, nullptr) : nullptr;
    if (style) {
        const StyleGrowth g = styleGrowth(run, style);
        *top -= int(std::max(0.0, -g.d2) + std::max(0.0, g.sy) + g.e);
        *left -= int(std::max(0.0, -g.d1) + std::max(0.0, -g.sx) + g.e);
        *bottom += int(std::max(0.0, g.d2) + std::max(0.0, -g.sy) + g.e);
        *right += int(std::max(0.0, g.d1) + std::max(0.0, g.sx) + g.e);
    } else {
        *left -= run->txEdge;
        *right += run->txEdge;
        *top -= run->txEdge;
        *bottom += run->txEdge;
        if (run->txShadow) {
            int depth = 0;
            DecodeShadowTypeCode(run->txShdwType, nullptr, &depth);
            const int s = run->txShadow + depth;
            const int dir = run->txShdwDir & 7;
            // Directions run counter-clockwise from 0 at the right: 2 is up, 4 left, 6 down. The
            // odd ones are diagonals and grow two sides, so 3 extends both top and left.
            if (dir >= 1 && dir <= 3) *top -= s;
            if (dir >= 3 && dir <= 5) *left -= s;
            if (dir >= 5 && dir <= 7) *bottom += s;
            if (dir == 0 || dir == 1 || dir == 7) *right += s;
        }
    }
    // Applies with or without a style. A slant of 60 at height 40 adds 20 pixels on the right, -60
    // adds them on the left, and 0 adds nothing.
    const int slant = int(std::cos(run->txSlant * kDegree) * run->txHeight);
    if (run->txSlant > 0) *right += slant;
    else if (run->txSlant < 0) *left -= slant;
}

// One eighth of the height plus edge and shadow: height 80, edge 2 and shadow 4 give 16. With a
// style only the horizontal parts of shadow and offset count, whatever their sign.
int TEGetExtShadowOffset(LAYOUT_REC* p, TE_RECORD* run) {
    if (!run) return 0;
    const uint8_t* style = p && TxNewStyle(run) ? LayoutGetStyleRec(p, run, nullptr) : nullptr;
    if (!style) return (run->txHeight >> 3) + run->txEdge + run->txShadow;
    const StyleGrowth g = styleGrowth(run, style);
    return int((run->txHeight >> 3) + std::fabs(g.sx) + std::fabs(g.d1 * 1.1) + g.e);
}

// rect and detail may each be null, and rect itself is returned. Without a current element both
// are cleared.
EngineRect* LayoutGetTEBounds(LAYOUT_REC* p, EngineRect* rect, int flags, TEBoundsDetail* detail) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (detail) std::memset(detail, 0, sizeof *detail);
    if (!te) {
        if (rect) *rect = EngineRect{0, 0, 0, 0};
        return rect;
    }
    // Must come first, as the walks below read txCWidth.
    LayoutUpdateCharWidths(p);
    const bool ext = flags & BOUNDS_EXTENTS;
    GE_RECORD* box = boxOf(p, te);
    const int base = te->txBase + (box ? box->gCrsr[1] : 0);
    // Top and bottom start at the baseline, so the box of a horizontal line with characters always
    // includes it.
    int top = base, bottom = base, left = 32760, right = -1, glyphLeft = 32760, glyphRight = -1;
    bool any = false;
    int visited = 0;
    const bool vertical = verticalLayer(p);
    if (!vertical) {
        visited = forEachCharPosition(p, te, [&](int i, TX_CHAR* ch, int x, int t) {
            if (ch->txChar == 9) return true;
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, i, 0);
            int r = x + ch->txCWidth, b = t + run->txHeight - 1;
            // Kept free of edge and shadow, so these don't move the centre of rotation.
            glyphLeft = any ? std::min(glyphLeft, x) : x;
            glyphRight = any ? std::max(glyphRight, r) : r;
            if (ext) {
                if (ch->txCAdj < 0) x += ch->txCAdj;
                TEGetStyleExtents(p, run, &x, &r, &t, &b);
            }
            // The first character sets the sides: a line wholly left of x = 0
            // keeps its own right edge.
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, r) : r;
            top = std::min(top, t);
            bottom = std::max(bottom, b);
            any = true;
            return true;
        });
        if (!any) {
            // A line of tabs: the caret of character 0 and the line's end.
            int t;
            TEGetCharPosition(p, te, 0, nullptr, &t);
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, 0, 0);
            if (ext) {
                t -= run->txEdge;
                const int dir = run->txShdwDir & 7;
                if (dir >= 1 && dir <= 3) t -= run->txShadow;
            }
            top = t;
            // t has already gone up by one edge, so two edges are added to reach below the text.
            bottom = t - 1 + run->txHeight + (ext ? run->txShadow + 2 * run->txEdge : 0);
            LayoutGetLineStartX(p, &left, &right, nullptr);
            if (ext) {
                left -= run->txEdge;
                right += run->txEdge;
            }
        }
    } else {
        int height = 0, width = 0, smallest = 0;
        visited = forEachChar(p, te, [&](int i, int, TX_CHAR* ch) {
            if (ch->txChar == 9) return true;
            TE_RECORD* run = LayoutGetCharAttrRun(p, te, i, 0);
            int el = 0, er = 0, et = 0, eb = 0;
            if (ext) TEGetStyleExtents(p, run, &el, &er, &et, &eb);
            smallest = any ? std::min(smallest, et + height) : et + height;
            any = true;
            // et is subtracted because growth upwards is negative; each character thus takes its
            // step plus its extents at both ends.
            height += eb + columnStep(run) - et;
            width = std::max(width, ch->txCWidth + (er - el));
            return true;
        });
        width = std::max(width, te->txHeight / 2);
        int y0;
        TEGetCharPosition(p, te, 0, &y0, nullptr);
        if (box) y0 += box->gCrsr[1] - box->gCrsr[0];
        const int column = box ? box->gCrsr[0] + box->gSize[0] : p->pXPIXELS;
        // The column is centred on the same line that TEBuildLineLayout uses, right edge of box or
        // page minus the baseline.
        right = column - TEGetCharBaseline(p, te, 0) + width / 2;
        left = right - width;
        // With height 30, one character, no kerning and y0 100, top is 90 and bottom int(19.98 +
        // 30 + 90) = 139.
        top = int(smallest + y0 - te->txHeight * 0.333);
        bottom = int(te->txHeight * 0.666 + height + top);
    }
    if (ext && !(flags & BOUNDS_NO_MARGIN)) {
        // The margin is 1/32 of the page width and 1/128 of its height: 40 and 5 pixels for 1280
        // by 720.
        left -= p->pXPIXELS >> 5;
        right += p->pXPIXELS >> 5;
        top -= p->pYLINES >> 7;
        bottom += p->pYLINES >> 7;
    }
    EngineRect r{left, top, right, bottom};
    // The work block receives the box before rotation, margin included.
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) {
        w->elementRect[0] = left;
        w->elementRect[1] = top;
        w->elementRect[2] = right;
        w->elementRect[3] = bottom;
    }
    int32_t corners[8] = {left, top, right, top, right, bottom, left, bottom};
    if (const int angle = TxAngle(te)) {
        int cx, cy;
        if (!vertical) {
            cx = (glyphRight - glyphLeft + 1) / 2 + glyphLeft;
            // A horizontal line turns about the middle of its glyphs on the baseline, a vertical
            // one about the middle of its box.
            cy = base;
        } else {
            cx = (right - left + 1) / 2 + left;
            cy = (bottom - top + 1) / 2 + top;
        }
        const double aspect = LayoutPixelAspect(p);
        // Starts inside out, so the first corner sets all four sides; the result is the upright
        // box around the turned corners.
        r = EngineRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int k = 0; k < 4; ++k) {
            RotateIntPointAbout(corners + 2 * k, cx, cy, -angle * kDegree, aspect);
            r.left = std::min(r.left, corners[2 * k]);
            r.right = std::max(r.right, corners[2 * k]);
            r.top = std::min(r.top, corners[2 * k + 1]);
            r.bottom = std::max(r.bottom, corners[2 * k + 1]);
        }
        if (detail) {
            detail->centre[0] = cx;
            detail->centre[1] = cy;
        }
    }
    if (detail) {
        detail->unrotated[0] = left;
        detail->unrotated[1] = top;
        detail->unrotated[2] = right;
        detail->unrotated[3] = bottom;
        detail->result[0] = r.left;
        detail->result[1] = r.top;
        detail->result[2] = r.right;
        detail->result[3] = r.bottom;
        detail->visited = visited;
        std::memcpy(detail->corners, corners, sizeof corners);
    }
    if (rect) *rect = r;
    return rect;
}

int LayoutTEVisibility(LAYOUT_REC* p, int32_t* out) {
    EngineRect r{};
    LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
    if (out) {
        out[0] = r.left;
        out[1] = r.top;
        out[2] = r.right;
        out[3] = r.bottom;
    }
    return LayoutTEVisibilityOf(p, r);
}

// Returns 0 if the line has characters and its box touches the window, otherwise 1 or -1. The
// first test that matches decides, so a line both below and right of the window gets the answer
// for below.
int LayoutTEVisibilityOf(LAYOUT_REC* p, const EngineRect& r) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 1;
    int ox = 0, oy = 0;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(p)) {
        ox = w->renderOrigin[0];
        oy = w->renderOrigin[1];
    }
    // The last row still counts as inside: with origin 0 and 720 lines, a top of 719 passes and
    // 720 does not.
    if (r.top > oy + p->pYLINES - 1) return p->pTYPE == 1 || (p->pTYPE == 2 && (p->pFLAGS & (1u << 9))) ? 1 : -1;
    if (r.bottom < oy) return -1;
    if (r.left > ox + p->pXPIXELS - 1) return 1;
    if (r.right < ox) return -1;
    // A box without width or height and a line without characters both give 1, even inside the
    // window.
    if (r.right == r.left || r.bottom == r.top) return 1;
    if (!TECountChars(p, te, nullptr, nullptr)) return 1;
    return 0;
}
