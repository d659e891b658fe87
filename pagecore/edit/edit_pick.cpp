// Hit tests of text lines and graphic elements, the nearest caret position and
// the pick at the mouse point.
#include "edit_pick.h"

#include <algorithm>
#include <cstdlib>

#include "editor_state.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

namespace {

// Finds what lies under the mouse and moves the caret or the current graphic there.
// EditPickAtPoint tries the text lines first, then the graphics, then, when a graphic's text is
// being edited, the lines outside that graphic. The hit tests add the render origin to the point
// and make one element after another current, because the bounds calls read the current element.
// They put the old index back before returning, so the caller has to make the hit current itself.
constexpr int kStyleNeverPicked = 63;  // '?': an element drawn but never picked
constexpr int kMaxPositions = LAYOUT_CELLS;

int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

void origin(const LAYOUT_REC* p, int32_t* x, int32_t* y) { EditGetRenderOrigin(p, x, y); }

// The current line's bounds widened left and right by the hit margin.
EngineRect widenedTEBounds(LAYOUT_REC* p, int margin) {
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    r.left -= margin;
    r.right += margin;
    return r;
}

bool inRows(const EngineRect& r, int y) { return y >= r.top && y <= r.bottom; }
bool inside(const EngineRect& r, int x, int y) { return inRows(r, y) && x >= r.left && x <= r.right; }

// The caret goes to the nearest position; a double click selects the word
// there, or the whole line when the caret lands at its start.
void placeCaret(LAYOUT_REC* p, bool doubleClick) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const EditorState& s = CgEditorState();
    const int c = EditIsVerticalLayer(p) ? s.pagePoint[1] : s.pagePoint[0];
    const int pos = EditNearestCharPosition(p, te, c);
    te->txIndex = int16_t(pos);
    if (!doubleClick) return;
    int start = 0, end = 0;
    if (pos == 0) TECountChars(p, te, &start, &end);
    else TEWordBounds(p, te, pos, &start, &end);
    te->txIndex = int16_t(end);
    const int index = p->TEIndex[layerOf(p)];
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    EditSetTextSelection(p, index, start, SEL_EXTEND);
    EditSetTextSelection(p, 0, 0, SEL_DRAW);
    // The two ends are put in order here, so the merge gets the lower position first whichever way
    // round they came back.
    LayoutMergeAttrRuns(p, 1, std::min(start, end), std::max(start, end));
}

void makeTECurrent(LAYOUT_REC* p, int index) {
    p->TEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

void redrawCurrentGE(LAYOUT_REC* p) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, 3);
}

}  // namespace

int ViewIsDoubleClick() { return CgEditorState().clickCount == 2 ? 1 : 0; }

int EditHitTestText(LAYOUT_REC* p, int x, int y, int* lineOut) {
    if (!p) return -1;
    int32_t ox, oy;
    origin(p, &ox, &oy);
    // The hit margin follows the page size: with pXPIXELS at 1920, a line can be hit up to 60
    // units to the left or right of its bounds.
    const int X = x + ox, Y = y + oy, margin = p->pXPIXELS / 32, L = layerOf(p);
    const int16_t savedIndex = p->TEIndex[L];
    const uint32_t savedTE = p->curTE;
    if (lineOut) *lineOut = savedIndex;
    // The current line is tested first and wins where widened bounds overlap, so a click inside it
    // does not jump to a neighbour.
    if (LayoutCurTE(p) && inside(widenedTEBounds(p, margin), X, Y)) return savedIndex;
    int hit = -1, index = 0;
    for (TE_RECORD* te = LayoutNextTE(p, nullptr); te && index < kMaxPositions; te = LayoutNextTE(p, te), ++index) {
        // A line whose baseline is pYLINES or more away from the point is dropped before its
        // bounds are measured.
        if (!(te->txBase - p->pYLINES < Y && Y < te->txBase + p->pYLINES)) continue;
        p->TEIndex[L] = int16_t(index);
        LayoutSetCurTE(p, te);
        const EngineRect r = widenedTEBounds(p, margin);
        if (!inRows(r, Y)) continue;
        // The row is reported even when X misses the line sideways, so lineOut can name a line
        // while the result is -1. The loop does not stop at a hit, so of several matches the last
        // one counts.
        if (lineOut) *lineOut = index;
        if (X >= r.left && X <= r.right) hit = index;
    }
    p->TEIndex[L] = savedIndex;
    p->curTE = savedTE;
    return hit;
}

int EditHitTestGraphic(LAYOUT_REC* p, int x, int y) {
    if (!p) return -1;
    int32_t ox, oy;
    origin(p, &ox, &oy);
    const int X = x + ox, Y = y + oy, L = layerOf(p);
    const int16_t savedIndex = p->GEIndex[L];
    int hit = -1;
    for (int i = 0, last = LayoutLastGEIndex(p); i <= last; ++i) {
        p->GEIndex[L] = int16_t(i);
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        if (!ge) break;
        LayoutSetCurGE(p, ge);
        EngineRect r{};
        LayoutGetCurrentGEBounds(p, &r, 1);
        // A later hit replaces an earlier one, so where graphics overlap the highest index wins.
        // An element with gPrimitive 0, such as an empty list head, cannot be hit.
        if (RectContainsPoint(X, Y, &r) && ge->gPrimitive != 0 && ge->gCode != kStyleNeverPicked) hit = i;
    }
    p->GEIndex[L] = savedIndex;
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    return hit;
}

int EditNearestCharPosition(LAYOUT_REC* p, TE_RECORD* te, int c) {
    if (!p || !te) return 0;
    int32_t ox, oy;
    origin(p, &ox, &oy);
    const bool vertical = EditIsVerticalLayer(p);
    int best = 9999, result = 0;
    for (int i = 0; i < kMaxPositions; ++i) {
        // txIndex serves as the cursor of this search and is left at the last position visited, so
        // the caller must set it afterwards, as placeCaret does with the result.
        te->txIndex = int16_t(i);
        const uint16_t ch = TEGetCharAt(p, te, i);
        const int position = vertical ? TEEstimateWidth(p, te, i) : TEGetCharXFromLayout(p, te, i);
        // With ox 20, c 100 and a character at 110, the distance is |20 - 110 + 100| = 10. Codes 1
        // to 31 are not taken as caret positions, but the closing 0 is, so the caret can go behind
        // the last character. On a tie the earlier position stays.
        const int distance = std::abs((vertical ? oy : ox) - position + c);
        if (distance < best && (ch == 0 || ch >= 32)) {
            best = distance;
            result = i;
        }
        if (ch == 0) break;
    }
    return result;
}

void EditUnpickAllGraphics(LAYOUT_REC* p) {
    if (!p) return;
    EditorState& s = CgEditorState();
    // Clearing the picks also records the current graphic's position and size in the editor state;
    // without a current graphic the earlier values stay.
    if (GE_RECORD* cur = LayoutCurGE(p)) {
        s.savedGraphicRect[0] = cur->gCrsr[0];
        s.savedGraphicRect[1] = cur->gCrsr[1];
        s.savedGraphicRect[2] = cur->gSize[0];
        s.savedGraphicRect[3] = cur->gSize[1];
    }
    int n = 0;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && n < kMaxPositions; ge = LayoutNextGE(p, ge), ++n)
        ge->gImgWord &= 0x7FFFu;
}

int EditPickAtPoint(LAYOUT_REC* p, int reset, int objectFlag) {
    if (reset) return 1;
    if (!p) return 0;
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    const bool doubleClick = ViewIsDoubleClick() != 0;
    const EditorState& s = CgEditorState();
    const int mx = s.pagePoint[0], my = s.pagePoint[1], L = layerOf(p);
    int hit = EditHitTestText(p, mx, my, nullptr);
    if (hit >= 0) {
        makeTECurrent(p, hit);
        placeCaret(p, doubleClick);
        return p->pInputMode;
    }
    TE_RECORD* te = LayoutCurTE(p);
    // Graphics are tried when the current line has TX_GOTEXT set or the caller asks for them with
    // objectFlag; otherwise a miss on the text leaves the mode as it is.
    if (!(te && (te->txFlags & TX_GOTEXT)) && !objectFlag) return p->pInputMode;
    const int g = EditHitTestGraphic(p, mx, my);
    if (g >= 0) {
        p->GEIndex[L] = int16_t(g);
        LayoutSwapGEText(p, 0);  // out of the graphic that was current
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        LayoutSetCurGE(p, ge);
        if (!ge || !GeHasText(ge)) return EDIT_INPUT_OBJECT;
        EditUnpickAllGraphics(p);
        redrawCurrentGE(p);
        LayoutSwapGEText(p, 1);
        EditSetMode(EDIT_INPUT_ATTACHED);
        return EDIT_INPUT_ATTACHED;
    }
    if (!objectFlag) return p->pInputMode;
    if (p->pInputMode != EDIT_INPUT_ATTACHED) return 8;
    // The attached text is swapped out so that the layer's own lines can be tested. On a miss it
    // must be swapped in again, because the mode stays attached.
    LayoutSwapGEText(p, 0);
    hit = EditHitTestText(p, mx, my, nullptr);
    if (hit < 0) {
        LayoutSwapGEText(p, 1);
        return 8;
    }
    makeTECurrent(p, hit);
    EditUnpickAllGraphics(p);
    EditSetMode(EDIT_INPUT_FREE_TEXT);
    placeCaret(p, doubleClick);
    return p->pInputMode;
}
