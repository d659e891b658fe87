// The page interface's graphic elements and their points, the clearing of a
// layer's elements, the scroll steps of crawls and rolls, the render origin and
// the frame offset.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/page_elements.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"

namespace {

// An xLayer outside 0 to LAYOUT_LAYERS - 1 falls back to layer 0, so the result can index TEFirst,
// TEIndex and GEIndex without a further check.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

// The first element is looked up before the last index is used, so a layer without text counts 0
// whatever LayoutLastTEIndex returns for it.
int countTEs(LAYOUT_REC* p) { return LayoutGetTEByIndex(p, 0) ? LayoutLastTEIndex(p) + 1 : 0; }
int countGEs(LAYOUT_REC* p) { return LayoutLastGEIndex(p) + 1; }

// A new end-of-text cell as the element's only character; false when the pool is full.
bool newEndCell(LAYOUT_REC* p, TE_RECORD* te) {
    // The 8 is a size in bytes and makes one pool cell. Links between records are signed 16-bit
    // cell numbers, and a negative one means no cell.
    const int16_t cell = int16_t(LayoutAllocCells(p, 8));
    te->txIndex = 0;
    te->txFirst = cell;
    // txFirst already holds the negative number here, so after a failure the element reads as one
    // without a character list.
    if (cell < 0) return false;
    *LayoutRec<TX_CHAR>(p, cell) = TX_CHAR{0, 0, 0, 0, -1};
    return true;
}

void freeRuns(LAYOUT_REC* p, TE_RECORD* te) {
    // txTEExt is used only while TX_XLINK is set. Clearing both after the release makes a second
    // call do nothing.
    if (!(te->txFlags & TX_XLINK)) return;
    LayoutFreeCells(p, te->txTEExt, 32);
    te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
}

void freeChars(LAYOUT_REC* p, TE_RECORD* te) {
    // The character list and the style runs go together, and the links are reset so that the
    // element does not keep pointing at released cells.
    LayoutFreeCells(p, te->txFirst, 8);
    te->txFirst = -1;
    te->txIndex = 0;
    freeRuns(p, te);
}

// Text elements of the current layer: every one but the first removed, the
// first emptied (mode 0: with an end-of-text cell, mode 2: without characters).
void clearTexts(LAYOUT_REC* p, int mode) {
    const int L = layerOf(p);
    // Going from the last element down keeps the lower indexes valid while elements are unlinked.
    // The characters are released first, while the record can still be reached by its index.
    for (int i = countTEs(p) - 1; i >= 1; --i) {
        if (TE_RECORD* te = LayoutGetTEByIndex(p, i)) freeChars(p, te);
        LayoutUnlinkTE(p, i, &p->TEFirst[L]);
    }
    p->TEIndex[L] = 0;
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    if (first) {
        freeChars(p, first);
        if (mode == 0) newEndCell(p, first);
    }
    // The element that was current may just have been removed, so the first one takes its place,
    // or NULL on a layer without text.
    LayoutSetCurTE(p, first);
}

// The points of a point primitive: freed, the primitive byte cleared.
void freePoints(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!GeHasPoints(ge) || ge->gPolypoints == -1) return;
    LayoutFreeCells(p, ge->gPolypoints, 8);
    ge->gPrimitive = 0;
    ge->gPolypoints = -1;
}

// The attached text of a text box or text path: its lines stand in for the
// layer's own while they are cleared.
void clearAttachedText(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!GeHasText(ge)) return;
    const int L = layerOf(p);
    // clearTexts works only on the layer's own list head and index, so the attached lines are put
    // there for the call and the layer's lines wait in the element.
    std::swap(p->TEFirst[L], ge->TEFirst);
    std::swap(p->TEIndex[L], ge->TEIndex);
    clearTexts(p, 2);
    // The second exchange brings the layer's lines back and hands the element its shortened list,
    // with the index at 0.
    std::swap(p->TEFirst[L], ge->TEFirst);
    std::swap(p->TEIndex[L], ge->TEIndex);
    // clearTexts left an attached line as the current text element, so the layer's own is made
    // current again.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

// Calls fn(ge, index) for the graphic elements of the current layer from the
// last to the first, each made current.
template <class F> void eachGraphicFromLast(LAYOUT_REC* p, F&& fn) {
    // The descending order lets fn delete the element it is given without disturbing those still
    // to come. The walk leaves GEIndex at the last element visited, so callers must set the index
    // and the current element afterwards.
    const int L = layerOf(p);
    for (int i = countGEs(p) - 1; i >= 0; --i) {
        p->GEIndex[L] = int16_t(i);
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        LayoutSetCurGE(p, ge);
        if (ge) fn(ge, i);
    }
}

void clearGraphics(LAYOUT_REC* p) {
    const int L = layerOf(p);
    eachGraphicFromLast(p, [&](GE_RECORD* ge, int i) {
        freePoints(p, ge);
        clearAttachedText(p, ge);
        // Index 0 is emptied in place instead of deleted, so a layer that had graphics keeps one
        // blank element.
        if (i >= 1) {
            LayoutDeleteGEAt(p, i);
        } else {
            ge->gPrimitive = 0;
            std::memset(ge->gCrsr, 0, sizeof ge->gCrsr);
            std::memset(ge->gSize, 0, sizeof ge->gSize);
        }
    });
    p->GEIndex[L] = 0;
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
}

// A floor or ceiling of a finite double inside the 32-bit range.
int32_t within32(double v) {
    // Converting a double outside the integer range is undefined in C++, hence the limits first.
    // NaN would pass both tests, so callers must rule it out.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}
// Sixteenths of a pixel as a point stores them: limited to the 32-bit range, cut to 16 bits.
int16_t sixteenths(double v) { return int16_t(uint16_t(uint32_t(within32(std::trunc(v * 16.0))))); }

}  // namespace

void PageApiRemoveEmptyLines(LAYOUT_REC* page) {
    if (!page) return;
    const int L = layerOf(page);
    const int keepIndex = page->TEIndex[L];
    int removedBefore = 0;
    for (int i = countTEs(page) - 1; i >= 1; --i) {
        TE_RECORD* te = LayoutGetTEByIndex(page, i);
        if (!te) continue;
        // Empty: no character before the end of the text (or no list at all).
        const TX_CHAR* c = te->txFirst >= 0 ? LayoutRec<TX_CHAR>(page, te->txFirst) : nullptr;
        if (c && c->txChar != 0) continue;
        freeChars(page, te);
        LayoutUnlinkTE(page, i, &page->TEFirst[L]);
        // Each removal at or before the current index moves that index down by one. With index 3
        // and empty elements at 1 and 3, the result is 1, which is the former element 2.
        if (i <= keepIndex) ++removedBefore;
    }
    page->TEIndex[L] = int16_t(std::max(keepIndex - removedBefore, 0));
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
}

extern "C" void PageApiRemoveEmptyElements(LAYOUT_REC* page, int32_t mode) {
    if (!page) return;
    // Modes 0 and 2 clear text and differ in what the first element keeps; mode 1 clears graphics.
    // Other values change nothing.
    if (mode == 0 || mode == 2) clearTexts(page, mode);
    else if (mode == 1) clearGraphics(page);
}

extern "C" int32_t PageApiSetGEPrimitive(LAYOUT_REC* page, int32_t primitive, int32_t* outRect) {
    // The rectangle is emptied before any check, so even a failed call leaves it ready to be
    // widened as the bounds of PageApiSetGEPoint.
    PageApiEmptyRect(outRect);
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    if (!ge) return 0;
    // The low four bits select the kind, but the whole low byte is stored in the element.
    const int kind = primitive & 15;
    if (kind != GE_POLYGON && kind != GE_CURVE && kind != GE_TEXTPATH) {
        ge->gPrimitive = uint8_t(primitive);
        // 0 is also the normal result for a primitive without a point list, so it does not by
        // itself mean failure.
        return 0;
    }
    const int cell = LayoutAllocCells(page, 8);
    if (cell < 0) return 0;  // the element stays as it was
    *LayoutRec<GE_POINT>(page, cell) = GE_POINT{0, 0, 0, -1};
    ge = LayoutCurGE(page);
    ge->gPrimitive = uint8_t(primitive);
    ge->gPolypoints = int16_t(cell);
    // The list now holds one point at 0, 0, which is why PageApiSetGEPoint can fill index 0
    // without inserting.
    return 1;
}

extern "C" int32_t PageApiSetGEPoint(LAYOUT_REC* page, double x, double y, int32_t index, int32_t* bounds) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    if (!ge || index < 0) return 0;
    // Index 0 overwrites the existing first point, while a higher index inserts a new one after
    // its predecessor. Points are therefore given in ascending order, and repeating an index above
    // 0 adds a point instead of replacing it.
    if (index > 0 && !LayoutInsertGEPoint(page, ge, index - 1)) return 0;
    GE_POINT* pt = LayoutGetGEPoint(page, ge, index, nullptr);
    if (!pt) return 0;
    if (bounds) {
        // The edges are rounded outward: x = 10.3 gives left 10 and right 11. The four tests are
        // independent because the first point must set all edges of an empty rectangle.
        if (x < bounds[0]) bounds[0] = within32(std::floor(x));
        if (y < bounds[1]) bounds[1] = within32(std::floor(y));
        if (x > bounds[2]) bounds[2] = within32(std::ceil(x));
        if (y > bounds[3]) bounds[3] = within32(std::ceil(y));
    }
    // 10.5 is stored as 168. The cut to 16 bits wraps, so 2048 becomes 32768 and is stored as
    // -32768.
    pt->geX = sixteenths(x);
    pt->geY = sixteenths(y);
    return 1;
}

extern "C" int32_t PageApiResetGEPrimitive(LAYOUT_REC* page, int32_t) {
    return page ? GESetPrimitive(page, 0, nullptr, LayoutCurGE(page), 1) : 0;
}

extern "C" int32_t* PageApiOffsetGEPoints(LAYOUT_REC* page, int32_t* delta) {
    GE_RECORD* ge = page ? LayoutCurGE(page) : nullptr;
    if (!ge || !delta) return delta;
    // The delta is in whole pixels and is subtracted: a delta of 3 takes 48 off, so 168 becomes
    // 120. Unsigned arithmetic makes an overflow wrap in a defined way.
    const uint16_t dx = uint16_t(uint32_t(delta[0]) * 16u), dy = uint16_t(uint32_t(delta[1]) * 16u);
    // One walk along the point list, at most as many steps as the pool has cells.
    GE_POINT* pt = LayoutGetGEPoint(page, ge, 0, nullptr);
    for (int steps = 0; pt && steps < LAYOUT_CELLS; ++steps) {
        pt->geX = int16_t(uint16_t(pt->geX) - dx);
        pt->geY = int16_t(uint16_t(pt->geY) - dy);
        const int next = pt->gePNext;
        pt = next >= 0 && next < LAYOUT_CELLS ? LayoutRec<GE_POINT>(page, next) : nullptr;
    }
    return delta;
}

extern "C" int32_t PageApiNextGE(LAYOUT_REC* page) {
    if (!page) return 0;
    const int L = layerOf(page);
    // The new element goes in directly after the current one. If none can be had, the index and
    // the current element stay as they were.
    if (!LayoutAllocGEAfter(page, page->GEIndex[L])) return 0;
    page->GEIndex[L] = int16_t(page->GEIndex[L] + 1);
    LayoutSetCurGE(page, LayoutGetCurrentGE(page));
    return 1;
}

extern "C" void PageApiApplyDrawStyle(LAYOUT_REC* page, GE_RECORD* ge) {
    if (!page || !ge) return;
    const uint16_t nql = page->flags & LF_NQL;
    page->flags &= uint16_t(~LF_NQL);
    LayoutLoadDrawStyle(page, ge, 1);
    // Only LF_NQL returns to its earlier state; changes the style load made to other flags are
    // kept.
    page->flags = uint16_t((page->flags & ~LF_NQL) | nql);
}

// ---- view and scrolling ----

extern "C" void PageApiNoOp(int32_t) {}

extern "C" void PageApiSetRenderOrigin(LAYOUT_REC* page, int32_t x, int32_t y) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    // The crawl and roll steps take this as the old origin but do not store the new one
    // themselves, so it has to be set here between steps or the next step counts from the old
    // position.
    w->renderOrigin[0] = x;
    w->renderOrigin[1] = y;
}

extern "C" void PageApiSetFrameOffset(LAYOUT_REC* page, const int32_t* values) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (!w) return;
    if (values) {
        std::memcpy(w->frameOffset, values, sizeof w->frameOffset);
        return;
    }
    // Without values the offset becomes the four edges of the safe title area.
    EngineRect r{};
    CgGetSafeTitleArea(page, &r);
    w->frameOffset[0] = r.left;
    w->frameOffset[1] = r.top;
    w->frameOffset[2] = r.right;
    w->frameOffset[3] = r.bottom;
}

extern "C" void PageApiGetFrameOffset(LAYOUT_REC* page, int32_t* out) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    if (w && out) std::memcpy(out, w->frameOffset, sizeof w->frameOffset);
}

extern "C" GE_RECORD* PageApiCrawlScroll(LAYOUT_REC* page, int32_t newOriginX) {
    if (!page) return nullptr;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const int origin = w ? w->renderOrigin[0] : 0;
    const int L = layerOf(page);
    // The loop makes each element current in turn, so the index is kept aside and corrected for
    // removals.
    int savedTE = page->TEIndex[L];
    for (int i = countTEs(page) - 1; i >= 0; --i) {
        page->TEIndex[L] = int16_t(i);
        TE_RECORD* te = LayoutGetCurrentTE(page);
        LayoutSetCurTE(page, te);
        if (!te) continue;
        const int removed = TEDropScrolledChars(page, te, int16_t(te->txTLXPos - origin + newOriginX));
        // A larger origin moves text left: from 100, with origin 0 and new origin 40, it lands at
        // 60, plus whatever the dropping of characters returned.
        te->txTLXPos = int16_t(te->txTLXPos + removed + origin - newOriginX);
        if (te->txFirst != -1) continue;
        // An element that lost all its characters is unlinked, except the layer's last one, which
        // gets a fresh end-of-text cell instead.
        if (countTEs(page) > 1) {
            freeRuns(page, te);
            LayoutUnlinkTE(page, i, &page->TEFirst[L]);
            if (i <= savedTE && savedTE > 0) --savedTE;
        } else {
            newEndCell(page, te);
        }
    }
    page->TEIndex[L] = int16_t(savedTE);
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));

    int savedGE = page->GEIndex[L];
    eachGraphicFromLast(page, [&](GE_RECORD* ge, int i) {
        ge->gCrsr[0] = int16_t(ge->gCrsr[0] + origin - newOriginX);
        // Graphics are left alone until their right edge is below -1024: an edge at -1000 stays,
        // one at -1025 is cleared.
        if (int16_t(ge->gCrsr[0] + ge->gSize[0]) >= -1024) return;
        freePoints(page, ge);
        clearAttachedText(page, ge);
        if (GePrimitive(ge) == 0 || ge->gCode == '?') return;
        LayoutDeleteGEAt(page, i);
        if (i == savedGE) savedGE = 0;
    });
    page->GEIndex[L] = int16_t(savedGE);
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    LayoutSetCurGE(page, ge);
    return ge;
}

extern "C" GE_RECORD* PageApiRollScroll(LAYOUT_REC* page, int32_t newOriginY) {
    if (!page) return nullptr;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const int origin = w ? w->renderOrigin[1] : 0;
    const int L = layerOf(page);
    for (int i = countTEs(page) - 1; i >= 0; --i) {
        TE_RECORD* te = LayoutGetTEByIndex(page, i);
        if (!te) continue;
        te->txBase = int16_t(te->txBase + origin - newOriginY);
        // With pYLINES 480 the limit is -60, so a base of -61 is removed and -60 stays. The count
        // is taken anew for each element, so one text element always remains.
        if (countTEs(page) > 1 && te->txBase < -(page->pYLINES / 8)) {
            freeChars(page, te);
            LayoutUnlinkTE(page, i, &page->TEFirst[L]);
        }
    }
    // Unlike the crawl, the roll does not keep the earlier selection: the first element becomes
    // current, here and for the graphics below.
    page->TEIndex[L] = 0;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));

    eachGraphicFromLast(page, [&](GE_RECORD* ge, int i) {
        ge->gCrsr[1] = int16_t(ge->gCrsr[1] + origin - newOriginY);
        // A graphic goes once its bottom edge is above 0, but the last one on the layer stays and
        // is only moved.
        if (countGEs(page) < 2 || int16_t(ge->gCrsr[1] + ge->gSize[1]) >= 0) return;
        freePoints(page, ge);
        clearAttachedText(page, ge);
        LayoutDeleteGEAt(page, i);
    });
    page->GEIndex[L] = 0;
    GE_RECORD* ge = LayoutGetCurrentGE(page);
    LayoutSetCurGE(page, ge);
    return ge;
}
