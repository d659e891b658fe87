// Text-mode mouse: placing the caret, selecting characters and whole lines,
// creating text boxes and paths from a band, dragging the current line
// (move, resize, narrow, widen, rotate, to another layer) or the box of
// attached text, and pouring text back into a box.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "edit/draw_style_users.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/selection_redraw.h"
#include "edit/text_delete.h"
#include "edit/text_enter_char.h"
#include "edit/text_shared.h"
#include "edit_mode_switch.h"
#include "edit_object.h"
#include "edit_pick.h"
#include "edit_text.h"
#include "edit_update.h"
#include "edit_utilities.h"
#include "editor_host.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "poly_path.h"
#include "text_model.h"

using namespace edittext;

namespace {

// Turns mouse presses, moves and releases in text mode into caret positions, selections, new text
// boxes and changes of the current line. EditTextMouseDown either captures the mouse for selecting
// or starts a rubber band; EditTextMouseSelect then extends the selection from the shared anchor,
// and EditTextMouseUp completes whichever is active. A drag runs as EditTextDragStart,
// EditTextDragMove and EditTextDragEnd in that order, with its start values kept in the editor
// state and character sizes in g_ring. Much of the code acts on the page's current element, so
// selecting another line changes what the following steps work on.
constexpr uint32_t kCommand = 0x0111;  // WM_COMMAND to the engine panel
constexpr int kBaseLimit = 32639;

struct SizePair {
    int16_t width, height;
};

// The character sizes at the press (or at the last free resize step).
SizePair g_ring[TEXT_DRAG_RING];
// Set by EditTextDragStart and cleared by EditTextDragEnd; a move or an end outside that span
// returns without touching the page.
bool g_dragging = false;
uint32_t g_pressCrc = 0;

EditorState& state() { return CgEditorState(); }

bool attachedText(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    return te && (te->txFlags & TX_GOTEXT);
}
GE_RECORD* attachedGraphic(LAYOUT_REC* p) { return attachedText(p) ? LayoutCurGE(p) : nullptr; }

void refreshStyleButtons(int slot) {
    if (auto f = EditModeSwitchHooksGet().refreshStyleButtons) f(slot, 1);
}

void panelCommand(int id, int lParam) { EditHost().sendEnginePanel(kCommand, uintptr_t(id), intptr_t(lParam)); }

// Repaints the area of the current graphic. EditTextDragMove calls it before and after a change,
// so the old and the new extents are both drawn.
void renderGraphic(LAYOUT_REC* p) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, REDRAW_AREA);
}

void renderElement(LAYOUT_REC* p) {
    EngineRect r{};
    LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
    renderRect(p, r);
}

// The caret position of te nearest to the view coordinate c, tab positions
// never winning; the first smallest distance wins.
int nearestBoundary(LAYOUT_REC* p, TE_RECORD* te, int c) {
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const bool vertical = EditIsVerticalLayer(p);
    // The loop moves txIndex along with each candidate it measures and puts it back afterwards, so
    // the caller decides whether the caret really moves.
    const int16_t saved = te->txIndex;
    int best = 9999, result = saved;
    for (int i = 0; i < LAYOUT_CELLS; ++i) {
        const uint16_t ch = TEGetCharAt(p, te, i);
        if (ch != 9) {
            te->txIndex = int16_t(i);
            const int position = vertical ? TEEstimateWidth(p, te, i) : TEGetCharXFromLayout(p, te, i);
            // The position is a page coordinate and c a view coordinate, so the origin is added:
            // origin 100, position 340 and c 250 give a distance of 10.
            const int distance = std::abs((vertical ? oy : ox) - position + c);
            if (distance < best) {
                best = distance;
                result = i;
            }
        }
        // Tested after the measuring, so the place behind the last character is a candidate too.
        if (ch == 0) break;
    }
    te->txIndex = saved;
    return result;
}

// Visits the characters of the drag (the selection, or the current element)
// with their runs, in the order the ring is indexed.
template <class Visit>
void forEachDraggedRun(LAYOUT_REC* p, Visit visit) {
    std::vector<TE_RECORD*> done;
    int k = 0;
    // k advances for skipped picks as well. The same selection therefore gives a run the same ring
    // slot in recordSizes and in each later resizeRuns.
    for (int guard = 0; guard < kWalkGuard && EditNextPickedTE(p, 1, 0); ++guard, ++k) {
        TE_RECORD* record = EditPickedRecord();
        TE_RECORD* run = record ? LayoutGetCharAttrRun(p, record, -1, 0) : nullptr;
        if (!run) continue;
        // A run that governs several characters changes once.
        if (std::find(done.begin(), done.end(), run) != done.end()) continue;
        done.push_back(run);
        // The remainder keeps the slot inside g_ring when the selection has more characters than
        // the ring has places.
        visit(run, k % TEXT_DRAG_RING);
    }
}

void recordSizes(LAYOUT_REC* p) {
    forEachDraggedRun(p, [&](TE_RECORD* run, int k) { g_ring[k] = SizePair{run->txWidth, run->txHeight}; });
}

// Without a hook the answer is false and resizing is free in both directions.
bool proportional() {
    auto f = EditTextHooksGet().proportionalChecked;
    return f && f();
}

// Applies one mouse step to the dragged runs. The narrow and widen handles change the width alone;
// the resize handle changes the height and either the width freely or the width that keeps the
// recorded shape.
void resizeRuns(LAYOUT_REC* p, int op, int dx, int dy) {
    const bool keepShape = op == TEXT_DRAG_RESIZE && proportional();
    forEachDraggedRun(p, [&](TE_RECORD* run, int k) {
        int width = run->txWidth, height = run->txHeight;
        if (op == TEXT_DRAG_RESIZE) {
            // Upward movement has a negative dy and so makes the characters taller.
            height = std::clamp(height - dy, 5, 999);
            if (!keepShape) {
                width = std::clamp(width + dx / 2, 2, 5000);
                // A free step records its result, so if proportional sizing is switched on during
                // the drag, it keeps the shape reached by then.
                g_ring[k] = SizePair{int16_t(width), int16_t(height)};
            } else if (g_ring[k].height > 0) {
                // A recorded height of 0 (a loaded element) keeps the width.
                const double w = std::ceil(double(g_ring[k].width) / double(g_ring[k].height) * height);
                // The ratio comes from the recorded size and not from the last rounded width, so
                // rounding does not add up over the steps. A recorded 30 by 40 at height 50 gives
                // 37.5, rounded up to 38.
                width = std::clamp(int(w), 2, 5000);
            }
        } else {
            // The two handles work in opposite directions: a dx of -10 adds 5 to the width when
            // narrowing and takes 5 off when widening.
            width = std::clamp(width + (op == TEXT_DRAG_NARROW ? -dx / 2 : dx / 2), 2, 5000);
            g_ring[k] = SizePair{int16_t(width), int16_t(height)};
        }
        run->txWidth = int16_t(width);
        run->txHeight = int16_t(height);
        TESetDirty(run);
        LayoutStoreTextStyle(p, run, 0);
    });
    if (TE_RECORD* te = LayoutCurTE(p)) TESetDirty(te);
    // Done once after the loop, when the runs have their new sizes.
    LayoutUpdateCharWidths(p);
}

// Brings an angle into -180 to 180, both ends included: 190 becomes -170, while 180 and -180 stay
// as they are.
int wrapAngle(int a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

// The lines between first and last of the current layer, whole, as the selection.
void selectWholeLines(LAYOUT_REC* p, int first, int last) {
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    TE_RECORD* end = selectIndex(p, last);
    if (!end) return;
    // The caret goes to the end of the last line first, because the extending call below is given
    // just the other end of the selection.
    end->txIndex = int16_t(LayoutCountChars(p));
    EditSetTextSelection(p, first, 0, SEL_EXTEND);
    EditSetTextSelection(p, 0, 0, SEL_DRAW);
    state().anchor = state().selStart;
}

void bandSelectLines(LAYOUT_REC* p, int top, int bottom) {
    if (bottom <= top) return;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    int first = -1, last = -1;
    for (int k = 0; TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k) {
        // Baselines outside the visible height of the page do not count, even if the band reaches
        // them.
        if (e->txBase < oy || e->txBase >= oy + p->pYLINES) continue;
        // Ending the search here relies on the elements being ordered by baseline, as
        // LayoutSortTEsByBaseline leaves them after a drag.
        if (e->txBase > bottom) break;
        if (e->txBase < top) continue;
        if (first < 0) first = k;
        last = k;
    }
    if (first < 0) return;
    selectWholeLines(p, first, last);
}

// The attribute runs of the picked range made ready for a change.
void prepareRuns(LAYOUT_REC* p) {
    const EditorState& s = state();
    // Without a picked selection the range is the stretch between the anchor and the caret, in
    // either direction.
    if (!LayoutGetPickSelect(p)) {
        TE_RECORD* te = LayoutCurTE(p);
        if (!te) return;
        const int a = s.anchor.charIndex, c = te->txIndex;
        // Press and release at the same place select nothing, so there is no range to merge.
        if (s.anchor.elementIndex == currentIndex(p) && a == c) EditSetTextSelection(p, 0, 0, SEL_CLEAR);
        else LayoutMergeAttrRuns(p, 1, std::min(a, c), std::max(a, c));
        return;
    }
    const int saved = currentIndex(p);
    if (s.selStart.elementIndex == s.selEnd.elementIndex) {
        LayoutMergeAttrRuns(p, 1, s.selStart.charIndex, s.selEnd.charIndex);
        return;
    }
    for (int k = s.selStart.elementIndex; k <= s.selEnd.elementIndex; ++k) {
        if (!selectIndex(p, k)) break;
        const int count = LayoutCountChars(p);
        if (k == s.selStart.elementIndex) LayoutMergeAttrRuns(p, 2, s.selStart.charIndex, count);
        else if (k == s.selEnd.elementIndex) LayoutMergeAttrRuns(p, 1, 0, s.selEnd.charIndex);
        else LayoutMergeAttrRuns(p, 2, 0, count);
    }
    // The loop made other lines current; the line with the caret has to be current again for the
    // caller.
    selectIndex(p, saved);
}

}  // namespace

// Maps the marker under the mouse to a drag operation. Results 8 to 15 are the edges and corners
// of a graphic and are the case numbers in EditTextDragMove; 0 means that moves have no effect.
int EditTextDragOpFor(int hit, int attached, int shift, int control) {
    if (attached) {
        // With attached text the first five hit codes all move the box, although on a free line
        // they stand for different handles.
        if (hit >= 0 && hit <= 4) return TEXT_DRAG_MOVE;
        switch (hit) {
        case MARK_TOP: return 8;
        case MARK_RIGHT: return 9;
        case MARK_BOTTOM: return 10;
        case MARK_LEFT: return 11;
        case MARK_TOP_LEFT: return 12;
        case MARK_TOP_RIGHT: return 13;
        case MARK_BOTTOM_RIGHT: return 14;
        case MARK_BOTTOM_LEFT: return 15;
        case MARK_POINT: return TEXT_DRAG_PATH_POINT;
        default: return 0;
        }
    }
    switch (hit) {
    // A plain drag of a free line changes its layer; Shift or Control makes it a move.
    case 0: return shift || control ? TEXT_DRAG_MOVE : TEXT_DRAG_LAYER;
    case 1:
    case 2: return TEXT_DRAG_RESIZE;
    case 5: return TEXT_DRAG_NARROW;
    case 6: return TEXT_DRAG_WIDEN;
    case 3: return TEXT_DRAG_ROTATE;
    case 4: return TEXT_DRAG_ROTATE_BACK;
    default: return 0;
    }
}

void EditTextMouseDown(int shift, int control) {
    (void)shift;
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (!p) return;
    // With a box or path tool the press starts the band at once, whatever lies under the mouse.
    if (s.currentTool == TOOL_TEXT_BOX || s.currentTool == TOOL_TEXT_PATH) {
        EditStartRubberBandAtPress();
        return;
    }
    // Hidden before the pick, because the pick can make another element current and the markers
    // belong to the old one.
    EditShowTextMarkers(0);
    // The state before the pick is kept to tell afterwards whether the press changed the element
    // or the mode.
    const int hitBefore = s.hitCode;
    const uint8_t modeBefore = p->pInputMode;
    TE_RECORD* before = LayoutCurTE(p);
    const int indexBefore = currentIndex(p);
    const int result = EditPickAtPoint(p, 0, control);
    GE_RECORD* ge = LayoutCurGE(p);
    const bool onPath = ge && GePrimitive(ge) == GE_TEXTPATH && attachedText(p);
    // Attached text gets a caret just when the attached mode was already on and the text is not on
    // a path; otherwise the first press selects the object.
    if (result == EDIT_INPUT_FREE_TEXT || (result == EDIT_INPUT_ATTACHED && modeBefore == EDIT_INPUT_ATTACHED && !onPath)) {
        const bool same = LayoutCurTE(p) == before && currentIndex(p) == indexBefore;
        // A press that hit no marker and left the same element current counts as a press on empty
        // ground and starts a band.
        if (hitBefore < 0 && same) {
            EditStartRubberBandAtPress();
            return;
        }
        TE_RECORD* te = LayoutCurTE(p);
        if (!te) return;
        EditMeasureCurrentText(p);
        const bool doubleClick = ViewIsDoubleClick() != 0;
        // A double click leaves out the reset, so an existing selection survives and the anchor
        // goes to its start instead of to the caret.
        if (!doubleClick) EditSetTextSelection(p, 0, 0, SEL_RESET);
        s.anchor = s.selStart;
        s.anchor.elementIndex = currentIndex(p);
        s.anchor.element = EditRefOf(p, s.anchor.elementIndex, te);
        s.anchor.charIndex = doubleClick && LayoutGetPickSelect(p) ? s.selStart.charIndex : te->txIndex;
        s.dragStart[0] = s.pagePoint[0];
        s.dragStart[1] = s.pagePoint[1];
        EditShowTextMarkers(1);
        // This flag lets EditTextMouseSelect act on moves and tells EditTextMouseUp that a
        // selection is being ended.
        s.textCapture = 1;
        s.hitCode = 0;
        EditHost().captureMouse(1);
        EditUpdatePanelStatus(0);
        if (control) EditSetViewCursor(EDIT_CURSOR_ARROW);
        return;
    }
    if (result == EDIT_INPUT_ATTACHED) {
        // The button is pressed just on a change of mode; a press within the attached mode needs
        // the markers alone.
        if (modeBefore != EDIT_INPUT_ATTACHED) panelCommand(PANEL_OBJECT_BUTTON, 0);
        EditShowTextMarkers(1);
        return;
    }
    if (result == EDIT_INPUT_OBJECT) {
        panelCommand(PANEL_OBJECT_BUTTON, 1);
        return;
    }
    if (result == 8) {
        EditShowTextMarkers(1);
        EditHost().toolPanelCommand(TOOL_PANEL_NO_TEXT_HIT);
    }
}

// Moves the caret to the mouse and extends the selection from the anchor set by EditTextMouseDown.
// Does nothing unless that press captured the mouse.
void EditTextMouseSelect(int shift, int control) {
    (void)shift, (void)control;
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (!p || !s.textCapture) return;
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int indexBefore = currentIndex(p), caretBefore = te->txIndex;
    const int mx = s.pagePoint[0], my = s.pagePoint[1];
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    if (EditIsVerticalLayer(p)) {
        // On a vertical layer the selection stays in its line: a mouse a character height or more
        // to the side is ignored.
        if (std::abs(mx - s.dragStart[0]) >= te->txHeight) return;
        te->txIndex = int16_t(nearestBoundary(p, te, my));
    } else {
        bool placed = false;
        if (std::abs(my - s.dragStart[1]) >= te->txHeight) {
            // The mouse has left the line.
            int candidate = -1;
            const int hit = EditHitTestText(p, mx, my, &candidate);
            const bool up = my < s.dragStart[1];
            if (hit >= 0 && hit != indexBefore) {
                EditShowTextMarkers(0);
                te = selectIndex(p, hit);
                EditShowTextMarkers(1);
                // The reference height becomes the baseline of the new line, in view coordinates,
                // so leaving the line is measured from there on the next move.
                s.dragStart[1] = te->txBase - oy;
            } else if (hit < 0) {
                const int other = candidate >= 0 && candidate != indexBefore ? candidate : -1;
                // Between or beyond lines the direction decides: upward the caret goes to the
                // start of the nearby line, downward to the end of that line, or of the current
                // one if there is no other.
                if (up && other >= 0) {
                    te = selectIndex(p, other);
                    te->txIndex = 0;
                    placed = true;
                } else if (!up) {
                    if (other >= 0) te = selectIndex(p, other);
                    te->txIndex = int16_t(LayoutCountChars(p));
                    placed = true;
                }
            }
        }
        // Skipped when the caret was put at a line's start or end above, since the search by mx
        // would move it again.
        if (!placed) te->txIndex = int16_t(nearestBoundary(p, te, mx));
    }
    // Moves within the same character change nothing and are not redrawn.
    if (currentIndex(p) == indexBefore && te->txIndex == caretBefore) return;
    EditSetTextSelection(p, s.anchor.elementIndex, s.anchor.charIndex, SEL_EXTEND);
    EditSetTextSelection(p, 0, 0, SEL_DRAW);
}

// Ends a band or a character selection. A release with neither of them clears the selection.
void EditTextMouseUp() {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (!p) return;
    if (!s.bandActive) {
        if (!s.textCapture) {
            EditSetTextSelection(p, 0, 0, SEL_CLEAR);
            return;
        }
        s.textCapture = 0;
        EditHost().captureMouse(0);
        prepareRuns(p);
        EditSelectDefaultTool(0);
        return;
    }
    // The band is taken off the screen while its state is still valid; bandActive is cleared after
    // that.
    EditDrawRubberBand(0);
    EditHost().captureMouse(0);
    s.bandActive = 0;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    s.bandOrigin[0] = s.dragStart[0] + ox;
    s.bandOrigin[1] = s.dragStart[1] + oy;
    s.bandExtent[0] = s.pagePoint[0] - s.dragStart[0];
    s.bandExtent[1] = s.pagePoint[1] - s.dragStart[1];
    // The extent is negative when the band was drawn upward: origin 300 with extent -80 gives top
    // 220 and bottom 300.
    const int top = std::min(s.bandOrigin[1], s.bandOrigin[1] + s.bandExtent[1]);
    const int bottom = std::max(s.bandOrigin[1], s.bandOrigin[1] + s.bandExtent[1]);
    // The pick below uses pagePoint, so it is moved to the middle of the band: a start of 100 with
    // extent -40 tests 80.
    s.pagePoint[0] = s.dragStart[0] + s.bandExtent[0] / 2;
    s.pagePoint[1] = s.dragStart[1] + s.bandExtent[1] / 2;
    if (s.currentTool == TOOL_TEXT_BOX || s.currentTool == TOOL_TEXT_PATH) {
        // A band without width or height creates nothing and leaves no undo step.
        if (s.bandExtent[0] != 0 && s.bandExtent[1] != 0) {
            if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
            EditCreateGraphicElement(p, s.currentTool);
        }
    } else {
        const int result = EditPickAtPoint(p, 0, 0);
        if (result == EDIT_INPUT_FREE_TEXT) bandSelectLines(p, top, bottom);
        else if (result == EDIT_INPUT_ATTACHED || result == EDIT_INPUT_OBJECT) panelCommand(PANEL_OBJECT_BUTTON, 1);
    }
    EditShowTextMarkers(1);
    EditSelectDefaultTool(0);
}

// Prepares a drag: pushes the undo snapshot before anything changes, keeps the start values that
// EditTextDragEnd compares with or restores, and chooses the operation.
void EditTextDragStart(int shift, int control) {
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return;
    g_dragging = true;
    if (auto push = EditUpdateHooksGet().undoPushSnapshot) push(p);
    s.textCapture = 0;
    g_pressCrc = LayoutComputeCRC(p);
    // Baseline first, then horizontal position; EditTextDragEnd reads them in this order.
    s.savedTextPos[0] = te->txBase;
    s.savedTextPos[1] = te->txTLXPos;
    GE_RECORD* ge = LayoutCurGE(p);
    if (ge) {
        s.savedGraphicRect[0] = ge->gCrsr[0];
        s.savedGraphicRect[1] = ge->gCrsr[1];
        s.savedGraphicRect[2] = ge->gSize[0];
        s.savedGraphicRect[3] = ge->gSize[1];
    }
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    s.savedOriginY = oy;
    // pressAnchor moves on with each step and gives the step's distance, while dragStart stays at
    // the press and tells at the end whether the mouse moved.
    s.pressAnchor[0] = s.dragStart[0] = s.pagePoint[0];
    s.pressAnchor[1] = s.dragStart[1] = s.pagePoint[1];
    const bool attached = attachedText(p);
    s.dragOp = int16_t(EditTextDragOpFor(s.hitCode, attached, shift, control));
    if (s.dragOp == TEXT_DRAG_LAYER) {
        // Each layer takes 32 units of mouse travel: from layer 3 the sum starts at 96, and 32
        // units upward make it 128, which is layer 4.
        s.layerAccumulator = layerOf(p) * 32;
        EditSetViewCursor(EDIT_CURSOR_LAYER + layerOf(p));
    }
    if (attached) {
        if (ge) EditRedrawDrawStyleUsers(p, ge->gCode);
    } else if (s.dragOp == TEXT_DRAG_MOVE && TxAngle(te) && ViewIsDoubleClick()) {
        // A double click on a rotated line straightens it.
        for (int guard = 0; guard < kWalkGuard && EditNextPickedTE(p, 0, 0); ++guard) {
            TE_RECORD* record = EditPickedRecord();
            if (TE_RECORD* run = record ? LayoutGetCharAttrRun(p, record, -1, ATTR_RUN_MARK) : nullptr)
                TxSetSignedAngle(run, 0);
        }
        TxSetSignedAngle(te, 0);
        TESetDirty(te);
        EditApplyTextStyleChange(p, -1);
        // The straightening is complete, so the moves until the release must not shift the line.
        s.dragOp = 0;
    } else if (s.dragOp >= TEXT_DRAG_RESIZE && s.dragOp <= TEXT_DRAG_WIDEN) {
        EditRedrawTextStyleUsers(p, TxCGroup(EditGetCaretTE(p)));
    } else if (s.dragOp >= TEXT_DRAG_ROTATE && s.dragOp <= TEXT_DRAG_LAYER) {
        EditRedrawTextStyleUsers(p, -1);
    }
    // The sizes must be in the ring before the first move, because proportional resizing takes its
    // ratio from them.
    if (s.dragOp >= TEXT_DRAG_RESIZE && s.dragOp <= TEXT_DRAG_WIDEN) recordSizes(p);
    EditHost().captureMouse(1);
}

// Applies the movement since the last call. Moving, resizing and turning work with the step dx,
// dy; the edges of a graphic follow the absolute page position mx, my.
void EditTextDragMove(int shift, int control) {
    (void)shift;
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || !g_dragging || !s.dragOp) return;
    int dx = s.pagePoint[0] - s.pressAnchor[0], dy = s.pagePoint[1] - s.pressAnchor[1];
    s.pressAnchor[0] = s.pagePoint[0];
    s.pressAnchor[1] = s.pagePoint[1];
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const int mx = s.pagePoint[0] + ox, my = s.pagePoint[1] + oy;
    const bool attached = attachedText(p);
    GE_RECORD* ge = LayoutCurGE(p);
    int x = ge ? ge->gCrsr[0] : 0, y = ge ? ge->gCrsr[1] : 0;
    int w = ge ? ge->gSize[0] : 0, h = ge ? ge->gSize[1] : 0;
    EditShowTextMarkers(0);
    EngineRect old{};
    // Taken before the change, so that the place the line leaves can be repainted at the end.
    LayoutGetTEBounds(p, &old, BOUNDS_EXTENTS, nullptr);
    const bool vertical = EditIsVerticalLayer(p);
    switch (s.dragOp) {
    case TEXT_DRAG_MOVE:
        if (attached) {
            x += dx, y += dy;
        } else {
            // Turns the step into the line's own directions: on a vertical layer a step of 5, 2
            // becomes 2, -5.
            if (vertical) std::tie(dx, dy) = std::make_pair(dy, -dx);
            // The horizontal position changes just for lines with TX_TABLESS; other lines move up
            // and down alone.
            if (te->txFlags & TX_TABLESS) te->txTLXPos = int16_t(std::clamp(te->txTLXPos + dx, -32768, 32767));
            te->txBase = int16_t(std::clamp(te->txBase + dy, 0, kBaseLimit));
            TESetDirty(te);
        }
        break;
    case TEXT_DRAG_RESIZE:
    case TEXT_DRAG_NARROW:
    case TEXT_DRAG_WIDEN:
        if (vertical) std::tie(dx, dy) = std::make_pair(dy, -dx);
        resizeRuns(p, s.dragOp, dx, dy);
        break;
    case TEXT_DRAG_ROTATE:
    case TEXT_DRAG_ROTATE_BACK: {
        LayoutClearPickSelect(p);
        // Half the sum of both directions is the turn: a step of 6, 4 turns by 5, which takes 178
        // to -177 after wrapping.
        const int turn = (dx + dy) / 2;
        TxSetSignedAngle(te, wrapAngle(TxSignedAngle(te) + (s.dragOp == TEXT_DRAG_ROTATE ? turn : -turn)));
        TESetDirty(te);
        break;
    }
    case TEXT_DRAG_LAYER:
        // Upward movement raises the layer. Here the sum and the cursor change; the line itself
        // changes layer in EditTextDragEnd.
        s.layerAccumulator -= dy;
        EditSetViewCursor(EDIT_CURSOR_LAYER + std::clamp(s.layerAccumulator / 32, 0, LAYOUT_LAYERS - 1));
        break;
    case 8:
        // The height must be worked out before y is overwritten. With y 100, height 50 and the
        // mouse at 90 the height becomes 60 and the bottom stays at 150; with Control the height
        // is kept and the box moves.
        if (!control) h += y - my;
        y = my;
        break;
    case 9: w = mx - x; break;
    case 10: h = my - y; break;
    case 11:
        if (!control) w += x - mx;
        x = mx;
        break;
    case 12:
        // This corner moves both near edges and keeps the opposite corner in place, with or
        // without Control.
        w += x - mx, x = mx;
        h += y - my, y = my;
        break;
    case 13:
        if (!control) h += y - my;
        y = my;
        w = mx - x;
        break;
    case 14: w = mx - x, h = my - y; break;
    case 15:
        if (!control) w += x - mx;
        x = mx;
        h = my - y;
        break;
    case TEXT_DRAG_PATH_POINT: {
        EngineRect r{};
        if (ge && LayoutGetGEPointBounds(p, ge, s.gripPointIndex, dx, dy, &r) && r.right >= r.left)
            x = r.left, y = r.top, w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        break;
    }
    default: break;
    }
    if (ge && (attached || s.dragOp >= 8)) {
        if (attached && s.dragOp != TEXT_DRAG_LAYER) renderGraphic(p);
        ge->gCrsr[0] = int16_t(std::clamp(x, -32768, 32767));
        ge->gCrsr[1] = int16_t(std::clamp(y, -32768, 32767));
        // A graphic keeps at least 4 units and at most the page size. The inner max is needed
        // because std::clamp requires an upper limit not below the lower one.
        ge->gSize[0] = int16_t(std::clamp(w, 4, std::max<int>(p->pXPIXELS, 4)));
        ge->gSize[1] = int16_t(std::clamp(h, 4, std::max<int>(p->pYLINES, 4)));
        if (attached && s.dragOp != TEXT_DRAG_LAYER) renderGraphic(p);
    }
    if (!attached && s.dragOp != TEXT_DRAG_LAYER) {
        renderRect(p, old);
        renderElement(p);
    }
    EditShowTextMarkers(1);
    EditUpdatePanelStatus(0);
}

// Completes the drag: changes the layer, or checks and sorts the moved line, then redraws what the
// operation touched and applies the style changes.
void EditTextDragEnd(int redraw) {
    (void)redraw;
    LAYOUT_REC* p = EditHost().currentPage();
    EditorState& s = state();
    if (!g_dragging) return;
    g_dragging = false;
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    const int op = s.dragOp;
    s.dragOp = 0;
    // Released before the test of te, so the mouse is freed even when there is no current element
    // left.
    EditHost().captureMouse(0);
    if (!te) return;
    const bool moved = s.pagePoint[0] != s.dragStart[0] || s.pagePoint[1] != s.dragStart[1];
    const int dy = te->txBase - s.savedTextPos[0], dx = te->txTLXPos - s.savedTextPos[1];
    const bool attached = attachedText(p);
    const int locked = EditLockedLines();
    bool skipRedraw = false;
    // Sorting can change the order of the elements, so the line is found again by its id and not
    // by its index.
    const int16_t id = te->txID;
    if (op == TEXT_DRAG_LAYER) {
        const int target = std::clamp(s.layerAccumulator / 32, 0, LAYOUT_LAYERS - 1);
        if (target != layerOf(p)) {
            EngineRect r{};
            // The bounds are read while the line is still on its old layer and repainted after the
            // change.
            LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
            EditSetCurrentLayer(0, target);
            renderRect(p, r);
        }
    } else if (op == TEXT_DRAG_MOVE && !attached && moved) {
        if (EditCheckLineFits(p, 0, 0)) {
            // A line that left a still page goes back where it was.
            te->txBase = s.savedTextPos[0];
            te->txTLXPos = s.savedTextPos[1];
            TESetDirty(te);
            int32_t ox, oy;
            EditGetRenderOrigin(p, &ox, &oy);
            if (oy != s.savedOriginY) EditHost().setScrollOrigin(p, ox, s.savedOriginY);
            EditRefreshPage(p, 0);
            skipRedraw = true;
        } else if (locked && (dx || dy)) {
            // With locked lines the lines below follow by the same distance: a line moved from 200
            // to 220 takes the one at 240 to 260.
            const int index = currentIndex(p);
            for (int k = index + 1; TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k) {
                e->txBase = int16_t(std::clamp(e->txBase + dy, -32768, 32767));
                if (e->txFlags & TX_TABLESS) e->txTLXPos = int16_t(std::clamp(e->txTLXPos + dx, -32768, 32767));
            }
        }
    }
    if (op != TEXT_DRAG_LAYER) {
        LayoutSortTEsByBaseline(p);
        te = selectById(p, id);
        if (!te) te = LayoutCurTE(p);
    }
    if (!skipRedraw && te) {
        if (op == TEXT_DRAG_LAYER) {
            if (attached) renderGraphic(p);
            else renderElement(p);
        } else if (op == TEXT_DRAG_MOVE && !attached && locked && moved) {
            EngineRect r{};
            LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
            // Drawing starts at the higher of the new and the old top. With the baseline moved
            // from 200 to 260 and a new top of 240, the old top is 180 and drawing starts there.
            renderBelow(p, std::min<int>(r.top, s.savedTextPos[0] - (te->txBase - r.top)));
        } else if (attached && op >= 8 && op <= 15) {
            GE_RECORD* ge = LayoutCurGE(p);
            if (ge && GePrimitive(ge) == GE_TEXTBOX) {
                // The text of a resized box has to be broken into lines again for the new width.
                EditRewrapSelection(p);
            } else if (ge && GeHasPoints(ge) && s.gripPointIndex < 0 && s.savedGraphicRect[2] > 0 &&
                       s.savedGraphicRect[3] > 0) {
                // The points are scaled by new size over the size at the press: 100 to 150 gives
                // 1.5. The tests above rule out a division by zero and a drag of a single point.
                GETransformPoints(p, ge, double(ge->gSize[0]) / s.savedGraphicRect[2],
                                  double(ge->gSize[1]) / s.savedGraphicRect[3]);
            }
            renderGraphic(p);
        } else if (attached) {
            if (GE_RECORD* ge = LayoutCurGE(p)) EditRedrawDrawStyleUsers(p, ge->gCode);
        } else {
            renderElement(p);
        }
    }
    TE_RECORD* caret = LayoutCurTE(p) ? EditGetCaretTE(p) : nullptr;
    const int slot = caret ? TxCGroup(caret) : 0;
    if (op == TEXT_DRAG_ROTATE || op == TEXT_DRAG_ROTATE_BACK) EditApplyTextStyleChange(p, -1);
    else if (op >= TEXT_DRAG_RESIZE && op <= TEXT_DRAG_WIDEN) EditApplyTextStyleChange(p, slot);
    refreshStyleButtons(slot);
    EditShowTextMarkers(1);
    (void)g_pressCrc;
    EditSelectDefaultTool(0);
}

// A press that hits text or an object goes to the matching panel button; result 8 starts the band.
void EditRubberBandStart(int shift, int control) {
    (void)shift, (void)control;
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p) return;
    const int result = EditPickAtPoint(p, 0, 1);
    if (result == 8) {
        EditStartRubberBandAtPress();
    } else if (result == EDIT_INPUT_FREE_TEXT || result == EDIT_INPUT_ATTACHED || result == EDIT_INPUT_OBJECT) {
        panelCommand(result == EDIT_INPUT_FREE_TEXT ? PANEL_TEXT_BUTTON : PANEL_OBJECT_BUTTON, 0);
    }
}

// Drops the band without selecting anything and presses the button of the mode that was on before.
void EditTextRubberBandEnd() {
    EditorState& s = state();
    if (!s.bandActive) return;
    EditDrawRubberBand(0);
    EditHost().captureMouse(0);
    s.bandActive = 0;
    panelCommand(EditGetPreviousMode() == EDIT_INPUT_FREE_TEXT ? PANEL_TEXT_BUTTON : PANEL_OBJECT_BUTTON, 0);
}

void EditClearTextRange(LAYOUT_REC* p, int first, int last) {
    if (!p) return;
    // Empties the lines from the last to the first but does not remove them; the first line is
    // current afterwards.
    for (int k = last; k >= first; --k) {
        TE_RECORD* te = selectIndex(p, k);
        if (!te) continue;
        // The bounds are needed from before the emptying, to repaint the area the old text
        // covered.
        EngineRect r{};
        LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        emptyElement(p, te);
        renderRect(p, r);
    }
    selectIndex(p, first);
}

// Collects the text of the box or of the selected lines, empties the lines and enters the text
// again character by character. Returns 0 when there is neither a box nor a selection of free
// text.
int EditRewrapSelection(LAYOUT_REC* p) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    GE_RECORD* ge = LayoutCurGE(p);
    const bool box = (te->txFlags & TX_GOTEXT) && ge && GePrimitive(ge) == GE_TEXTBOX;
    const EditorState& s = state();
    if (!box && !((p->pInputMode & EDIT_INPUT_FREE_TEXT) && LayoutGetPickSelect(p))) return 0;
    int first = 0, last = lastIndex(p);
    if (box) {
        selectIndex(p, 0);
        EditSetTextSelection(p, 0, 0, SEL_CLEAR);
        EditBaselineFromFont(p);
    } else {
        first = s.selStart.elementIndex;
        last = s.selEnd.elementIndex;
    }
    // The text of the range, every character and hard line break, however long.
    LineText text;
    for (int k = first; k <= last; ++k) {
        TE_RECORD* e = LayoutGetTEByIndex(p, k);
        if (!e) break;
        LineText line;
        // A failure returns before any line has been emptied, so the text is still in place.
        if (!takeLine(p, e, 0, -1, &line, CHARS_KEEP_ZEROS)) return 0;
        text.records.insert(text.records.end(), line.records.begin(), line.records.end());
    }
    if (!box) EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    EditClearTextRange(p, first, last);
    if (box) {
        // The box keeps one (empty) line to pour into.
        for (int k = lastIndex(p); k > 0; --k) removeElement(p, k);
        last = 0;
        selectIndex(p, 0);
    }
    const int locked = EditLockedLines();
    int current = first;
    for (const CharTransferRecord& r : text.records) {
        TE_RECORD* line = LayoutCurTE(p);
        if (!line) break;
        if (r.code == 10) {
            // A closing zero of width -1 is what TextGetElementChars reads back as code 10, so the
            // hard break is still known at the next rewrap.
            LayoutSetCharWidth(p, line->txIndex, -1);
            if (!box) renderElement(p);
            // The following element takes the rest, in front of its own text.
            if (LayoutGetTEByIndex(p, current + 1)) {
                TE_RECORD* next = selectIndex(p, ++current);
                last = std::max(last, current);
                int tabs = 0;
                while (TEGetCharAt(p, next, tabs) == 9) ++tabs;
                // The caret goes behind the leading tabs, so the poured text does not push them
                // along.
                next->txIndex = int16_t(tabs);
                continue;
            }
            // The distance to a new line is the character height at the caret plus the line's
            // leading: 40 and 8 give 48.
            const int step = EditGetCaretTE(p)->txHeight + line->txLeading;
            if (EditCheckLineFits(p, step, 0)) break;
            // Read before the insertion, after which the new line is the current one and takes
            // over these values.
            const bool placed = (line->txFlags & TX_TABLESS) != 0;
            const int16_t xPos = line->txTLXPos;
            if (!LayoutInsertTEAfterCurrent(p, step, locked, 0, 1)) break;
            ++current;
            ++last;
            if (placed)
                if (TE_RECORD* added = LayoutCurTE(p)) {
                    added->txFlags |= TX_TABLESS;
                    added->txTLXPos = xPos;
                }
            continue;
        }
        // Carriage returns and the plain zeros kept by CHARS_KEEP_ZEROS carry no text.
        if (r.code == 13 || r.code == 0) continue;
        if (!enterRecord(p, r, 0)) break;
        // Entering a character can make another line current, so the index is read again and the
        // range to redraw grows with it.
        current = currentIndex(p);
        last = std::max(last, current);
    }
    LayoutMergeAttrRunsAll(p);
    if (box) {
        if (GE_RECORD* g = LayoutCurGE(p)) EditRedrawDrawStyleUsers(p, g->gCode);
        LayoutFitGEToText(p, 0);
    } else {
        for (int k = first; k <= last; ++k)
            if (selectIndex(p, k)) renderElement(p);
        // The limit keeps the index valid if the layer has fewer lines than the range reaches.
        selectIndex(p, std::min(last, lastIndex(p)));
    }
    return 1;
}
