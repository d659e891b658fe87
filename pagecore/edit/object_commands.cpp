// Object-mode commands over the picked graphic elements, the holding record
// (the graphic clipboard, also the temporary place of an element while the
// drawing order changes) and moving picked elements to another layer.
#include "edit_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/page_elements.h"
#include "edit/command_support.h"
#include "edit/draw_style_users.h"
#include "edit_pick.h"
#include "edit_utilities.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

namespace {

// This gCode marks a removed element; the reading-order walk skips it and makeLogo replaces it
// with 1.
constexpr int kNeverPicked = '?';
// The pick mark shares gImgWord with the symbol number in the low byte, so either must be changed
// by masking.
constexpr uint16_t kPicked = 0x8000u;
constexpr int kLogo = 12;
// Clearing the low four bits rounds down to a multiple of 16, also below zero: 37 gives 32 and -5
// gives -16.
constexpr int kGridMask = ~15;
constexpr int kFar = 22222;

// A layer number out of range falls back to 0, which keeps the per-layer arrays indexed within
// bounds.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }
bool picked(const GE_RECORD* ge) { return (ge->gImgWord & kPicked) != 0; }
void setPicked(GE_RECORD* ge, bool on) {
    if (ge) ge->gImgWord = uint16_t(on ? (ge->gImgWord | kPicked) : (ge->gImgWord & ~kPicked));
}
bool ordered(const GE_RECORD* ge) { return GePrimitive(ge) != 0 && ge->gCode != kNeverPicked; }

// The layer's index and the page's current-element reference are set together, because later calls
// use one or the other. The result can be null, and loops here test it.
GE_RECORD* makeCurrent(LAYOUT_REC* p, int index) {
    p->GEIndex[layerOf(p)] = int16_t(index);
    GE_RECORD* ge = LayoutGetCurrentGE(p);
    LayoutSetCurGE(p, ge);
    return ge;
}
int currentIndex(const LAYOUT_REC* p) { return p->GEIndex[layerOf(p)]; }
int elementCount(LAYOUT_REC* p) { return LayoutGetGEByIndex(p, 0) ? LayoutLastGEIndex(p) + 1 : 0; }

// Works on the current element only, so makeCurrent must come first. A move calls it twice: with
// mode 0x83 while the element is still at its old place, then with 3 at the new one.
void redrawCurrent(LAYOUT_REC* p, int mode) {
    EngineRect r{};
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    EditRenderRegion(p, &r, 0, 0, 0, 0, mode);
}

// The record lives inside the work block, so a page without one has no clipboard and callers must
// expect null.
GE_RECORD* holding(LAYOUT_REC* p) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    return w ? &w->pendingGE : nullptr;
}
bool holdingEmpty(LAYOUT_REC* p) {
    GE_RECORD* h = holding(p);
    return !h || h->gPrimitive == 0;
}
// Emptied without releasing: what it held belongs to an element now.
void emptyHolding(LAYOUT_REC* p) {
    if (GE_RECORD* h = holding(p)) {
        h->gPrimitive = 0;
        h->gPolypoints = -1;
        h->TEFirst = -1;
        h->TEIndex = 0;
    }
}

double pixelAspect() {
    // makeLogo divides by this, so zero, negative and non-finite settings become 1.
    const double a = CgSettings().pixelAspect;
    return a > 0 && std::isfinite(a) ? a : 1.0;
}

// The attached text list of a graphic released: its lines cleared as the
// layer's own would be, then the one left freed.
void releaseAttachedText(LAYOUT_REC* p, GE_RECORD* ge) {
    if (!GeHasText(ge) || ge->TEFirst == -1) return;
    const int L = layerOf(p);
    const uint32_t keptTE = p->curTE;
    // The page-level calls below work on the layer's own list, so the graphic's list takes its
    // place while the layer's waits in the element. The second swap must mirror this one, or the
    // layer would lose its text.
    std::swap(p->TEFirst[L], ge->TEFirst);
    std::swap(p->TEIndex[L], ge->TEIndex);
    PageApiRemoveEmptyElements(p, 2);
    if (TE_RECORD* first = LayoutGetTEByIndex(p, 0)) {
        // Ending the chain here limits the release to this one record.
        first->txTENext = -1;
        LayoutFreeCells(p, p->TEFirst[L], 32);
    }
    std::swap(p->TEFirst[L], ge->TEFirst);
    std::swap(p->TEIndex[L], ge->TEIndex);
    ge->TEFirst = -1;
    ge->TEIndex = 0;
    // The current text element is put back last, after the layer has its own list again.
    p->curTE = keptTE;
}

void releasePoints(LAYOUT_REC* p, GE_RECORD* ge) {
    if (GeHasPoints(ge) && ge->gPolypoints != -1) LayoutFreeCells(p, ge->gPolypoints, 8);
    ge->gPolypoints = -1;
}

// A copy of a list of 8-byte or 32-byte records; -1 (nothing left allocated)
// when the pool runs out.
int copyList(LAYOUT_REC* p, int head, int bytes, bool* failed) {
    // An empty list also gives -1, so callers must look at *failed to tell it from a full pool.
    // The step limit ends the loop on a chain that links back to itself.
    int newHead = -1, prev = -1, steps = 0;
    // A cell is 8 bytes, so a 32-byte record spans four consecutive cells and must start early
    // enough for all four to fit.
    const int cells = bytes / 8;
    for (int i = head; i >= 0 && i + cells <= LAYOUT_CELLS && steps < LAYOUT_CELLS; ++steps) {
        const int c = LayoutAllocCells(p, bytes);
        if (c < 0) {
            *failed = true;
            break;
        }
        std::memcpy(p->cells[c], p->cells[i], size_t(bytes));
        int16_t next;
        // The link to the next record is the last two bytes of either size: offset 6 in an 8-byte
        // record, 30 in a 32-byte one.
        std::memcpy(&next, reinterpret_cast<const uint8_t*>(p->cells[i]) + bytes - 2, 2);
        const int16_t end = -1;
        // Each copy is ended before it is linked in, so the new list is well formed at every step
        // and can be released if the next allocation fails.
        std::memcpy(reinterpret_cast<uint8_t*>(p->cells[c]) + bytes - 2, &end, 2);
        const int16_t link = int16_t(c);
        if (prev < 0) newHead = c;
        else std::memcpy(reinterpret_cast<uint8_t*>(p->cells[prev]) + bytes - 2, &link, 2);
        prev = c;
        i = next;
    }
    if (*failed && newHead >= 0) {
        LayoutFreeCells(p, newHead, bytes);
        newHead = -1;
    }
    return newHead;
}

// The attached text of a graphic, copied: each line with its characters and
// attribute runs. -1 when the pool cannot hold it (nothing left allocated).
int copyAttachedText(LAYOUT_REC* p, int head) {
    int newHead = -1, prev = -1, steps = 0;
    bool failed = false;
    for (int i = head; i >= 0 && i + 4 <= LAYOUT_CELLS && steps < LAYOUT_CELLS && !failed; ++steps) {
        const TE_RECORD source = *LayoutRec<TE_RECORD>(p, i);
        const int chars = copyList(p, source.txFirst, 8, &failed);
        // Only with TX_XLINK does txTEExt lead to a run list; otherwise its value is carried over
        // unchanged and must not be released as cells.
        const bool runs = (source.txFlags & TX_XLINK) && source.txTEExt != -1;
        const int runList = runs && !failed ? copyList(p, source.txTEExt, 32, &failed) : source.txTEExt;
        // Characters and runs are copied before the line's own record, so a failure at any of the
        // three leaves at most these two lists to give back here. Lines finished earlier are
        // released after the loop.
        const int c = failed ? -1 : LayoutAllocCells(p, 32);
        if (c < 0) {
            failed = true;
            if (chars >= 0) LayoutFreeCells(p, chars, 8);
            if (runs && runList >= 0) LayoutFreeCells(p, runList, 32);
            break;
        }
        auto* te = LayoutRec<TE_RECORD>(p, c);
        *te = source;
        // A line of its own: a new id, with a copy of the line's colours.
        te->txID = LayoutNewElementId(p);
        if (COLOR_RECORD* colour = LayoutFindColorRecord(p, source.txID)) {
            COLOR_RECORD* mine = LayoutGetTEColorRecord(p, te);
            // Looked up again after the call that obtains the new line's record, so that the copy
            // does not use a pointer taken before it.
            colour = LayoutFindColorRecord(p, source.txID);
            if (mine && colour && mine != colour) ColorRecordCopy(p, mine, colour);
        }
        te->txFirst = int16_t(chars);
        te->txTEExt = int16_t(runs ? runList : source.txTEExt);
        te->txTENext = -1;
        if (prev < 0) newHead = c;
        else LayoutRec<TE_RECORD>(p, prev)->txTENext = int16_t(c);
        prev = c;
        i = source.txTENext;
    }
    if (failed && newHead >= 0) {
        // The lines copied so far go again with their characters and runs.
        GE_RECORD scratch{};
        // A temporary text box around the partial list lets releaseAttachedText do the clean-up
        // with the same steps as for a real element.
        scratch.gPrimitive = GE_TEXTBOX;
        scratch.TEFirst = int16_t(newHead);
        releaseAttachedText(p, &scratch);
        newHead = -1;
    }
    return failed ? -1 : newHead;
}

// The element's style slot applied after a change of gCode: stored, redrawn.
void storeAndRedraw(LAYOUT_REC* p, GE_RECORD* ge) {
    if (GePrimitive(ge) == 0) GESetPrimitive(p, 1, nullptr, ge, 0);
    LayoutStoreDrawStyle(p, ge, 0);
    redrawCurrent(p, 3);
}

void applyStyleSlot(LAYOUT_REC* p, GE_RECORD* ge, int slot) {
    // The old code is passed on before it is overwritten, since afterwards the users of the former
    // slot could not be named. Slots count from 0 and gCode from 1, so slot 4 is stored as 5.
    EditRedrawDrawStyleUsers(p, ge->gCode);
    ge->gCode = uint8_t(slot + 1);
    if (GePrimitive(ge) == 0) GESetPrimitive(p, 1, nullptr, ge, 0);
    LayoutLoadDrawStyle(p, ge, 1);
    EditApplyDrawStyleChange(p, ge->gCode);
}

void nudgePicked(LAYOUT_REC* p, int dx, int dy, bool byHeight, int sign) {
    const int kept = currentIndex(p);
    GE_RECORD* current = LayoutCurGE(p);
    // The height is read before the loop because makeCurrent changes the current element. All
    // picked elements thus move equally: with a current height of 40 and sign -1, each goes up 40
    // lines. Without a current element the distance is 0.
    if (byHeight) dy = current ? sign * current->gSize[1] : 0;
    for (int i = 0, n = elementCount(p); i < n; ++i) {
        GE_RECORD* ge = makeCurrent(p, i);
        if (!ge || !picked(ge)) continue;
        redrawCurrent(p, 0x83);
        ge->gCrsr[0] = int16_t(ge->gCrsr[0] + dx);
        ge->gCrsr[1] = int16_t(ge->gCrsr[1] + dy);
        redrawCurrent(p, 3);
    }
    // The loop left another element current, so the earlier one is restored.
    makeCurrent(p, kept);
}

void pickOnlyCurrent(LAYOUT_REC* p) {
    EditUnpickAllGraphics(p);
    setPicked(LayoutCurGE(p), true);
}

// Next (forward) or previous element in reading order: by y, then by x.
void walkReadingOrder(LAYOUT_REC* p, bool forward) {
    GE_RECORD* current = LayoutCurGE(p);
    const int self = currentIndex(p);
    int found = -1;
    if (current) {
        const int cx = current->gCrsr[0], cy = current->gCrsr[1];
        int bestRow = kFar, bestX = forward ? kFar : -kFar;
        for (int i = 0, n = elementCount(p); i < n; ++i) {
            GE_RECORD* ge = LayoutGetGEByIndex(p, i);
            if (!ge || i == self || !ordered(ge)) continue;
            const int x = ge->gCrsr[0], y = ge->gCrsr[1];
            // An element at exactly the same position is taken at once, in either direction,
            // without looking for a nearer row.
            if (x == cx && y == cy) {
                found = i;
                break;
            }
            const bool candidate = forward ? (y > cy || (y == cy && x > cx)) : (y < cy || (y == cy && x <= cx));
            if (!candidate) continue;
            const int row = std::abs(y - cy);
            // The nearest row wins first, then the x closest in reading direction: smallest going
            // forward, largest going back. From (100, 50), with others at (200, 50), (20, 80) and
            // (10, 90), forward finds (200, 50), as its row distance is 0.
            if (row < bestRow || (row == bestRow && (forward ? x < bestX : x > bestX))) {
                bestRow = row;
                bestX = x;
                found = i;
            }
        }
    }
    if (found >= 0) {
        // The old element's text is swapped back while that element is still current; after
        // makeCurrent the call would act on the new one.
        LayoutSwapGEText(p, 0);
        GE_RECORD* ge = makeCurrent(p, found);
        if (ge && GeHasText(ge)) LayoutSwapGEText(p, 1);
        EditScrollGraphicIntoView(p);
    }
    // Runs even when nothing was found, so at either end the current element stays and becomes the
    // only picked one.
    pickOnlyCurrent(p);
}

void duplicate(LAYOUT_REC* p, bool forward) {
    const int index = currentIndex(p);
    if (!LayoutCurGE(p) || !LayoutInsertGE(p, index, 1)) return;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    GE_RECORD* ge;
    if (forward) {
        ge = makeCurrent(p, index + 1);
        // Each axis shifts only if 4 pixels remain at the far edge. On a page 720 wide, a copy at
        // x 600 with width 100 moves to 604, as 704 is within 716; at x 620 it stays.
        if (ge->gCrsr[0] + ge->gSize[0] + 4 <= p->pXPIXELS - 4) ge->gCrsr[0] = int16_t(ge->gCrsr[0] + 4);
        if (ge->gCrsr[1] + ge->gSize[1] + 4 <= oy + p->pYLINES - 4) ge->gCrsr[1] = int16_t(ge->gCrsr[1] + 4);
    } else {
        ge = makeCurrent(p, index);
        // Going backward the shift stops at the left edge and at the top of the visible part
        // instead of being skipped.
        ge->gCrsr[0] = int16_t(std::max(ge->gCrsr[0] - 4, 0));
        ge->gCrsr[1] = int16_t(std::max<int>(ge->gCrsr[1] - 4, oy));
    }
    EditUnpickAllGraphics(p);
    // Folds the row into one page height and adds the origin: with 480 lines and origin 480, row
    // 500 becomes 20 + 480, again 500. The test avoids a division by zero.
    if (p->pYLINES) ge->gCrsr[1] = int16_t(ge->gCrsr[1] % p->pYLINES + oy);
    redrawCurrent(p, 3);
    setPicked(ge, true);
}

// The current element moved to position target of the layer's drawing order
// through the holding record. The place it goes to is made first, so a full
// pool leaves the element where it was.
void restack(LAYOUT_REC* p, int target) {
    const int from = currentIndex(p), n = elementCount(p);
    // Callers may pass one step beyond either end, such as -1 for lowering the bottom element; the
    // range test turns that into no action.
    if (!LayoutCurGE(p) || n < 2 || target == from || target < 0 || target >= n) return;
    // This replaces what the holding record had, so changing the drawing order discards an earlier
    // cut or copy.
    EditCommitPendingGraphic(p);
    GE_RECORD* hold = holding(p);
    if (!hold) return;
    setPicked(hold, false);
    int source = from, place;
    if (target > from) {
        if (!LayoutAllocGEAfter(p, target)) {
            // The element still owns the points and text that the held copy refers to, so the copy
            // is forgotten and nothing is released.
            emptyHolding(p);
            return;
        }
        // Moving 1 to 3 makes the new place at 4, and removing 1 brings it down to 3. Moving 3 to
        // 1 makes the place at 1, pushes the original to 4, and removing that leaves 1 alone.
        place = target + 1;
    } else {
        if (!LayoutCloneGEAt(p, target)) {
            emptyHolding(p);
            return;
        }
        place = target;
        source = from + 1;
    }
    GE_RECORD* slot = LayoutGetGEByIndex(p, place);
    GECopyRecord(hold, slot);
    makeCurrent(p, source);
    // Removal clears the original's links without releasing the cells, which from here on belong
    // to the new slot.
    EditRemoveCurrentGraphic(p, 0);
    emptyHolding(p);
    makeCurrent(p, target);
    LayoutSwapGEText(p, 1);
    redrawCurrent(p, 3);
    setPicked(LayoutCurGE(p), true);
}

void copyToHolding(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    EditCommitPendingGraphic(p);
    GE_RECORD* hold = holding(p);
    if (!hold) return;
    // Fetched again, since the commit swaps text and rewrites the holding record in between.
    ge = LayoutCurGE(p);
    // The holding record owns what it releases: points and text of its own.
    if (GeHasPoints(hold)) {
        const uint8_t primitive = hold->gPrimitive;
        // The list named here is still the element's. Dropping the link first keeps GESetPrimitive
        // from treating it as the holding record's own while it takes the points from ge.
        hold->gPolypoints = -1;
        GESetPrimitive(p, primitive, ge, hold, 0);
    }
    if (GeHasText(hold)) {
        hold->TEFirst = ge->TEFirst == -1 ? int16_t(-1) : int16_t(copyAttachedText(p, ge->TEFirst));
        // A result of -1 means failure only if the element had text; an element without text is
        // held as it is.
        if (ge->TEFirst != -1 && hold->TEFirst == -1) {
            // No room for the copy: nothing is held.
            releasePoints(p, hold);
            emptyHolding(p);
            EditHost().beep();
        }
    }
}

void cut(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    // Unpicked before the commit, so the held copy does not carry the mark.
    setPicked(ge, false);
    EditCommitPendingGraphic(p);
    // No deep copy is needed, unlike in copyToHolding: the commit puts the links in the holding
    // record and the removal clears them in the element, so ownership simply moves.
    EditRemoveCurrentGraphic(p, 1);
    if (GE_RECORD* now = LayoutCurGE(p)) {
        EditUnpickAllGraphics(p);  // saves its rectangle
        setPicked(now, true);
    }
}

void copyHeldColour(LAYOUT_REC* p, GE_RECORD* ge, int16_t heldId) {
    // The element must already have its new id; with the held one both lookups would name the same
    // record and nothing would be copied.
    COLOR_RECORD* colour = LayoutGetGEColorRecord(p, ge);
    COLOR_RECORD* source = LayoutFindColorRecord(p, heldId);
    if (colour && source && colour != source) ColorRecordCopy(p, colour, source);
}

void pasteNew(LAYOUT_REC* p) {
    if (holdingEmpty(p)) return;
    GE_RECORD* hold = holding(p);
    // The current element's text is swapped back before the insertion changes which element is
    // current.
    LayoutSwapGEText(p, 0);
    const int index = currentIndex(p);
    if (!LayoutInsertGE(p, index, 0)) return;
    GE_RECORD* ge = makeCurrent(p, index + 1);
    // Saved for the colour lookup, because the copied record gets a new id below.
    const int16_t heldId = hold->gID;
    GECopyRecord(hold, ge);
    // Centred by halving the free space: a width of 100 on a 720 pixel page gives x 310.
    ge->gCrsr[0] = int16_t((p->pXPIXELS - ge->gSize[0]) / 2);
    ge->gCrsr[1] = int16_t((p->pYLINES - ge->gSize[1]) / 2);
    ge->gID = LayoutNewElementId(p);
    copyHeldColour(p, ge, heldId);
    setPicked(ge, true);
    // The pasted element has taken over the held lists, so the record is emptied without releasing
    // them. A second paste therefore finds nothing until the next cut or copy.
    emptyHolding(p);
    redrawCurrent(p, 3);
}

void pasteOnto(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (holdingEmpty(p) || !ge) return;
    GE_RECORD* hold = holding(p);
    EditRedrawDrawStyleUsers(p, ge->gCode);
    LayoutSwapGEText(p, 0);
    // Position and size are saved because GECopyRecord overwrites the whole placement; the paste
    // keeps the old position.
    const int16_t x = ge->gCrsr[0], y = ge->gCrsr[1], w = ge->gSize[0], h = ge->gSize[1];
    // The old text goes before the record is overwritten, since its link is lost then and the
    // cells could no longer be reached.
    releaseAttachedText(p, ge);
    GESetPrimitive(p, 1, nullptr, ge, 0);
    const int16_t heldId = hold->gID;
    GECopyRecord(hold, ge);
    ge->gID = LayoutNewElementId(p);
    copyHeldColour(p, ge, heldId);
    setPicked(ge, true);
    ge->gCrsr[0] = x;
    ge->gCrsr[1] = y;
    // The held size is used only if both sides are nonzero; otherwise the element keeps the size
    // it had.
    if (hold->gSize[0] == 0 || hold->gSize[1] == 0) {
        ge->gSize[0] = w;
        ge->gSize[1] = h;
    }
    emptyHolding(p);
    LayoutStoreDrawStyle(p, ge, 0);
    redrawCurrent(p, 3);
}

void makeLogo(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    if (!ge) return;
    EditRedrawDrawStyleUsers(p, ge->gCode);
    LayoutSwapGEText(p, 0);
    releaseAttachedText(p, ge);
    GESetPrimitive(p, kLogo, nullptr, ge, 0);
    // A removed element's code would keep it out of the reading-order walk, so the logo gets the
    // first style slot.
    if (ge->gCode == kNeverPicked) ge->gCode = 1;
    const int symbol = CgEditorState().chosenSymbol & 0xFF;
    // Only the low byte takes the symbol; the high byte, with the pick mark, stays.
    ge->gImgWord = uint16_t((ge->gImgWord & 0xFF00) | symbol);
    if (LayoutFindVLSRecord(p, 1, int16_t(symbol), 0, 0)) {
        PictureInfo info{};
        LayoutLoadPictureForElement(p, 1, int16_t(symbol), ge->gSize[1], 32767, 32767, nullptr, nullptr, &info);
        // A picture without a size (a broken file, reported with kind 0) keeps
        // the shape square on screen.
        const bool sized = info.kindWord != 0 && info.width && info.height;
        // The width is kept and the height follows the picture: width 200 with a 400 by 100
        // picture gives 50.
        const double height = sized ? double(ge->gSize[0]) * info.height / info.width : ge->gSize[0] / pixelAspect();
        ge->gSize[1] = int16_t(std::lround(height));
    }
    LayoutStoreDrawStyle(p, ge, 0);
    redrawCurrent(p, 3);
}

void deletePoint(LAYOUT_REC* p, GE_RECORD* ge) {
    EditorState& s = CgEditorState();
    if (!GeHasPoints(ge) || s.selectedPointIndex < 0) return;
    EditRedrawDrawStyleUsers(p, ge->gCode);
    LayoutDeleteGEPoint(p, s.selectedPointIndex);
    EngineRect r{};
    // The box is fitted again to the remaining points; if no bounds come back, position and size
    // stay. Edges are inclusive, so left 10 and right 19 make a width of 10.
    if (LayoutGetGEPointBounds(p, ge, -1, 0, 0, &r) && r.right >= r.left) {
        ge->gCrsr[0] = int16_t(r.left);
        ge->gCrsr[1] = int16_t(r.top);
        ge->gSize[0] = int16_t(r.right - r.left + 1);
        ge->gSize[1] = int16_t(r.bottom - r.top + 1);
    }
    LayoutStoreDrawStyle(p, ge, 0);
    redrawCurrent(p, 3);
    // Both indexes referred to the list before the deletion and could now name another point or
    // none.
    s.selectedPointIndex = -1;
    s.gripPointIndex = -1;
}

void insertPoint(LAYOUT_REC* p, GE_RECORD* ge) {
    EditorState& s = CgEditorState();
    if (!GeHasPoints(ge) || s.selectedPointIndex < 0) return;
    // The selection advances only after a successful insertion, so it keeps to a valid index when
    // the pool is full.
    if (LayoutInsertGEPoint(p, ge, s.selectedPointIndex)) ++s.selectedPointIndex;
    LayoutStoreDrawStyle(p, ge, 0);
    redrawCurrent(p, 3);
}

}  // namespace

EditObjectHooks& EditObjectHooksGet() {
    // The hooks start out null, so users must test each one before calling it, as the undo command
    // does.
    static EditObjectHooks h{};
    return h;
}

int EditCopyAttachedText(LAYOUT_REC* p, int head) { return p ? copyAttachedText(p, head) : -1; }

void EditCommitPendingGraphic(LAYOUT_REC* p) {
    GE_RECORD* hold = p ? holding(p) : nullptr;
    if (!hold) return;
    // The layer's swapped-in text goes back to its element first, so that the copy below carries
    // the element's own list.
    LayoutSwapGEText(p, 0);
    // Whatever was held is released before the record is overwritten; afterwards its cells could
    // not be reached.
    releasePoints(p, hold);
    releaseAttachedText(p, hold);
    if (GE_RECORD* ge = LayoutCurGE(p)) {
        // The copy shares points and text with the element. The caller must then either remove the
        // element, as cut and restack do, or give the holding record lists of its own, as
        // copyToHolding does; otherwise two records would own the same cells.
        GECopyRecord(ge, hold);
    } else {
        hold->gPrimitive = 0;
    }
    // The held copy stands alone and must not lead into the layer's chain.
    hold->gGENext = -1;
}

void EditRemoveCurrentGraphic(LAYOUT_REC* p, int redraw) {
    GE_RECORD* ge = p ? LayoutCurGE(p) : nullptr;
    if (!ge) return;
    EngineRect r{};
    // Measured before the element is cleared, because the redraw at the end needs the area it used
    // to cover.
    LayoutGetCurrentGEBounds(p, &r, BOUNDS_EXTENTS);
    // Its points and text belong to the holding record now.
    ge->gPrimitive = 0;
    ge->gCode = kNeverPicked;
    ge->gPolypoints = -1;
    ge->TEFirst = -1;
    ge->TEIndex = 0;
    const int n = elementCount(p);
    // The last element of a layer is not deleted but stays as a blank with primitive 0, so the
    // layer keeps a current element.
    if (n > 1) {
        int index = currentIndex(p);
        LayoutDeleteGEAt(p, index);
        // The following element slides into the same index; only removing the last steps back, so
        // with four elements index 3 becomes 2.
        if (index >= n - 1) index = n - 2;
        makeCurrent(p, index);
    }
    if (redraw) EditRenderRegion(p, &r, 0, 0, 0, 0, 3);
}

void EditSnapGraphicToGrid(LAYOUT_REC* p, int index) {
    if (!p) return;
    const int kept = currentIndex(p);
    if (GE_RECORD* ge = makeCurrent(p, index)) {
        redrawCurrent(p, 0x83);
        ge->gCrsr[0] = int16_t(ge->gCrsr[0] & kGridMask);
        ge->gCrsr[1] = int16_t(ge->gCrsr[1] & kGridMask);
        redrawCurrent(p, 3);
    }
    makeCurrent(p, kept);
}

void EditMoveGraphicToLayer(LAYOUT_REC* p, int target, int source) {
    if (!p || target == source || target < 0 || target >= LAYOUT_LAYERS || source < 0 || source >= LAYOUT_LAYERS)
        return;
    GE_RECORD* current = LayoutCurGE(p);
    // Indexes change as elements leave and arrive, so the current element is remembered by id.
    const int16_t rememberedId = current ? current->gID : int16_t(0);
    // The target is made the active layer just for this call, so elements picked there earlier are
    // not mixed with the arriving ones.
    p->xLayer = int16_t(target);
    EditUnpickAllGraphics(p);
    p->xLayer = int16_t(source);
    // Each round searches from the start again, since a move shifts the indexes behind it. The
    // limits on both loops end them even on a damaged chain.
    for (int steps = 0; steps < LAYOUT_CELLS; ++steps) {
        int index = -1, i = 0;
        for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && i < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++i)
            if (picked(ge)) {
                index = i;
                break;
            }
        if (index < 0) break;
        GE_RECORD* ge = makeCurrent(p, index);
        EditSetCurrentLayerForGraphic(0, target, 1);
        // A successful move is recognised by the active layer having become the target; the source
        // is then made active again for the next search.
        const bool left = p->xLayer == target;
        p->xLayer = int16_t(source);
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        // An element that did not leave would be found again at once.
        if (!left || LayoutGetGEByIndex(p, index) == ge) break;
    }
    p->xLayer = int16_t(source);
    // The source layer is left with its first element current and picked; setPicked accepts null
    // if the layer is empty.
    setPicked(makeCurrent(p, 0), true);
    p->xLayer = int16_t(target);
    // Stays 0 if the remembered element was not among those moved, so the target's first element
    // becomes current.
    int found = 0, i = 0;
    for (GE_RECORD* ge = LayoutNextGE(p, nullptr); ge && i < LAYOUT_CELLS; ge = LayoutNextGE(p, ge), ++i)
        if (ge->gID == rememberedId) {
            found = i;
            break;
        }
    makeCurrent(p, found);
    // The active layer changed, so the current text element is taken anew from the target.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

int EditObjectKey(LAYOUT_REC* p, int code, int passThrough) {
    // The return value is the low 16 bits of passThrough whatever the command does, so it does not
    // tell whether a key was handled.
    const int result = passThrough & 0xFFFF;
    if (!p) return result;
    const int c = EditTranslateCommandCode(code);
    // Must be read after the translation above, which it refers to; here it serves as the style
    // slot of commands 2 and 3.
    const int argument = EditLastCommandArgument();
    GE_RECORD* ge = LayoutCurGE(p);
    switch (c) {
    case 2:
    case 3:
        if (ge) applyStyleSlot(p, ge, argument);
        break;
    case 7:
        if (auto pop = EditObjectHooksGet().undoPop) pop(p);
        break;
    case 8:
        if (ge) deletePoint(p, ge);
        break;
    case 32:
        if (ge) insertPoint(p, ge);
        break;
    case 9:
    case 2937: walkReadingOrder(p, true); break;
    case 143:
    case 2936: walkReadingOrder(p, false); break;
    case 13: duplicate(p, true); break;
    case 10: duplicate(p, false); break;
    case 65:
    // Snaps the current element whether or not it is picked, while command 158 covers every
    // element of the layer.
    case 1065: EditSnapGraphicToGrid(p, currentIndex(p)); break;
    case 158:
    case 1158:
        for (int i = elementCount(p) - 1; i >= 0; --i) EditSnapGraphicToGrid(p, i);
        break;
    case 71: {
        int16_t& grid = CgSettings().cgFlagsCopy[1];
        grid = grid ? 0 : 1;
        break;
    }
    case 66:
    case 86:
        if (ge) {
            ge->gCode = uint8_t(c == 66 ? 0 : '>');
            storeAndRedraw(p, ge);
        }
        break;
    case 195:
    case 1195: restack(p, 0); break;
    case 196:
    case 1196: restack(p, elementCount(p) - 1); break;
    // One place up in the drawing order; for the topmost element the target equals the count and
    // restack ignores it.
    case 201:
    case 241: restack(p, currentIndex(p) + 1); break;
    case 209:
    case 240: restack(p, currentIndex(p) - 1); break;
    case 1173: makeLogo(p); break;
    case 232:
    case 1232: EditRefreshPage(p, 0); break;
    case 233:
    case 1233: EditRefreshPage(p, REFRESH_BACKDROP); break;
    case 2191: copyToHolding(p); break;
    case 2192: pasteOnto(p); break;
    case 2211: cut(p); break;
    case 3192: pasteNew(p); break;
    // The zero distances are placeholders here: with byHeight set, the step comes from the current
    // element's height and the sign.
    case 2942: nudgePicked(p, 0, 0, true, 1); break;
    case 2943: nudgePicked(p, 0, 0, true, -1); break;
    case 2944: nudgePicked(p, -10, 0, false, 0); break;
    case 2945: nudgePicked(p, 10, 0, false, 0); break;
    case 2946: nudgePicked(p, 0, 10, false, 0); break;
    case 2947: nudgePicked(p, 0, -10, false, 0); break;
    case 2957: nudgePicked(p, -1, 0, false, 0); break;
    case 2958: nudgePicked(p, 1, 0, false, 0); break;
    case 2959: nudgePicked(p, 0, 1, false, 0); break;
    case 2960: nudgePicked(p, 0, -1, false, 0); break;
    default: break;
    }
    return result;
}
