// The text-mode command handler: caret and page moves, line breaks, the
// engine's text clipboard, line moves and nudges, style slots, opening and
// removing lines and continuing a crawl.
#include <algorithm>
#include <cstring>
#include <vector>

#include "edit/command_support.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/edit_sync_box_text_to_graphic.h"
#include "edit/selection_redraw.h"
#include "edit/text_delete.h"
#include "edit/text_enter_char.h"
#include "edit/text_entry_input.h"
#include "edit/text_get_element_chars.h"
#include "edit/text_shared.h"
#include "edit_object.h"
#include "edit_pick.h"
#include "edit_text.h"
#include "edit_update.h"
#include "edit_utilities.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"

using namespace edittext;

namespace {

// Carries out the text-mode commands. EditTextKey translates a code and passes it to a helper
// here; codes it does not name go to defaultKey, which edits, moves the caret or types them. The
// helpers work on the layer's current text element. Sorting, inserting and removing can change
// indexes, so an element needed afterwards is found again by its txID. With locked lines, a move
// or removal also shifts the lines below. Copy, cut and paste share the clipboard in the editor
// state, where rememberedTE also links a copy to a later swap command.
constexpr int kMaxTabs = 9;
constexpr int kLineLimit = 32640;
constexpr uint16_t kPicked = 0x8000u;

EditorState& state() { return CgEditorState(); }

void beep() { EditHost().beep(); }

// ---- style slots ----

// Every visited run takes slot and the parts of its style.
void applySlot(LAYOUT_REC* p, int slot, int parts) {
    EditRedrawTextStyleUsers(p, -1);
    for (int guard = 0; guard < kWalkGuard && EditNextPickedTE(p, 0, 0); ++guard) {
        TE_RECORD* run = EditPickedRun(p);
        if (!run) continue;
        TxSetCGroup(run, slot);
        LayoutLoadTextStyle(p, run, 1, parts);
    }
    EditApplyTextStyleChange(p, -1);
}

// The kind of an element's extended style: its low 4 bits + 1, 0 without one.
int styleKind(LAYOUT_REC* p, TE_RECORD* te) {
    if (!te || !TxNewStyle(te)) return 0;
    const uint8_t* rec = LayoutGetStyleRec(p, te, nullptr);
    // The added 1 keeps a style whose low bits are 0 apart from no style at all: low bits 3 give
    // 4, and a flagged element without a record gives 1.
    return (rec ? rec[0] & 15 : 0) + 1;
}

void boxSlotCommand(LAYOUT_REC* p, int slot) {
    // Checked before applySlot, so a refused slot leaves the text as it was.
    if (!EditTextStyleFits(p, slot)) {
        beep();
        return;
    }
    applySlot(p, slot, 7);
    TE_RECORD* te = LayoutCurTE(p);
    GE_RECORD* box = LayoutCurGE(p);
    if (!te || !(te->txFlags & TX_GOTEXT) || !box || GePrimitive(box) != GE_TEXTBOX) return;
    EditRestackTextLines(p);
    // When bits 3 to 5 of gFlags are all zero the box holds no text size to update, and the
    // command ends after restacking.
    if (!((box->gFlags >> 3) & 7)) return;
    p->_freeStylesTE &= ~(1u << (slot & 31));
    const TE_RECORD* caret = EditGetCaretTE(p);
    if (!caret) return;
    // The box keeps the text size its fit works from.
    auto* bytes = reinterpret_cast<uint8_t*>(box);
    // The graphic's bytes 2-3, 4-5 and 6 take the height, width and kerning; memcpy avoids a
    // 16-bit write through a byte pointer.
    const int16_t h = caret->txHeight, w = caret->txWidth;
    std::memcpy(bytes + 2, &h, 2);
    std::memcpy(bytes + 4, &w, 2);
    bytes[6] = uint8_t(caret->txKern);
}

// ---- line breaks ----

void lineBreak(LAYOUT_REC* p, int code) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    GE_RECORD* box = LayoutCurGE(p);
    if ((te->txFlags & TX_GOTEXT) && box &&
        (GePrimitive(box) == GE_TEXTPATH || (GePrimitive(box) == GE_TEXTBOX && (box->gFlags & GE_CLOCK))))
        return;
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    te = LayoutCurTE(p);
    const int index = currentIndex(p);
    const int caret = te->txIndex;
    const TE_RECORD* caretRun = EditGetCaretTE(p);
    // Code 3013 puts the new line a whole screen page lower; the others go down by the caret run's
    // height and the leading, so 40 and 8 give 48.
    const int height = code == 3013 ? p->pYLINES : caretRun->txHeight + te->txLeading;
    // A line that would not fit is refused before anything changes.
    if (EditCheckLineFits(p, height, 0)) return;

    LineText carried;
    // Text moves to the new line only with auto wrap on, an unrotated line, characters after the
    // caret and a first font that is not right-to-left. In other cases the new line starts empty.
    const bool carry = (p->flags & LF_AUTOWW) && !TxAngle(te) && LayoutGetTECharAt(p, caret) != 0 &&
                       !TEFontIsRightToLeft(p, LayoutGetCharAttrRun(p, te, -1, 0)->txFont);
    if (carry) {
        // The whole rest of the line goes to the new one, however long.
        if (!takeLine(p, te, caret, -1, &carried)) return;
        // Comes after takeLine because the characters are about to go: with the caret at 5 in a
        // line of 12, positions 5 to 11 are deleted and live on only in carried.
        EditSetTextSelection(p, index, LayoutCountChars(p), SEL_EXTEND);
        EditDeleteSelection(p);
        te = selectIndex(p, index);
        if (!te) return;
        // The caret is put back where the line was split, since the selection and deletion worked
        // on the same line.
        te->txIndex = int16_t(caret);
    } else {
        te->txIndex = int16_t(LayoutCountChars(p));
    }
    EngineRect before{};
    LayoutGetTEBounds(p, &before, BOUNDS_EXTENTS, nullptr);
    LayoutSetCharWidth(p, te->txIndex, -1);
    LayoutMergeAttrRuns(p, 0, 0, 0);
    const int locked = EditLockedLines();
    int16_t newId = 0;
    if (code == 3013) {
        // Each line strictly inside the current screen page gets one a page lower.
        const int top = screenTop(p, te->txBase), bottom = top + p->pYLINES;
        const int16_t currentId = te->txID;
        // Walked from last to first: each new line lands below the one being visited, so the
        // indexes still to come stay valid.
        for (int k = lastIndex(p); k >= 0; --k) {
            TE_RECORD* e = selectIndex(p, k);
            // Both edges are excluded. With a top of 480 and 480 rows, lines with a base of
            // exactly 480 or 960 get no partner.
            if (!e || e->txBase <= top || e->txBase >= bottom) continue;
            const int16_t id = e->txID;
            if (!LayoutInsertTEAfterCurrent(p, height, locked, 1, 1)) break;
            // Several lines may be made, but the caret belongs on the one opened for its own line,
            // so only that id is remembered.
            if (id == currentId) newId = LayoutCurTE(p)->txID;
        }
    } else if (LayoutInsertTEAfterCurrent(p, height, locked, 1, 1)) {
        newId = LayoutCurTE(p)->txID;
    }
    // An id of 0 stands for no line made; the original line is then selected again.
    TE_RECORD* line = newId ? selectById(p, newId) : nullptr;
    if (!line) {
        selectIndex(p, index);
        EditUpdatePanelStatus(0);
        return;
    }
    if (carry) {
        line->txIndex = 0;
        enterLine(p, carried, ENTER_NO_WRAP);
        line = LayoutCurTE(p);
        // Entering the carried text moves the caret along with it. It goes back to the start,
        // where a line break is expected to leave it.
        line->txIndex = 0;
    }
    EngineRect after{};
    LayoutGetTEBounds(p, &after, BOUNDS_EXTENTS, nullptr);
    // Locked lines below the break have moved, so everything from the old top down is drawn again.
    // Otherwise just the old and new areas need it.
    if (locked && currentIndex(p) < lastIndex(p)) {
        renderBelow(p, before.top);
    } else {
        renderRect(p, before);
        renderRect(p, after);
    }
    EditUpdatePanelStatus(0);
}

// ---- clipboard ----

void copyCommand(LAYOUT_REC* p) {
    EditorState& s = state();
    // Reset first, so a copy of a selection leaves no line for the swap command (1147). Only a
    // copy with nothing picked remembers the current line.
    s.rememberedTE = EditorElementRef{-1, 0, 0};
    if (!LayoutGetPickSelect(p)) s.rememberedTE = EditRefOf(p, currentIndex(p), LayoutCurTE(p));
    EditCopyText(p, 0, 0);
}

// A selection can exist with both ends at the same place. That counts as empty here, so cut and
// paste then treat the line as if nothing were selected.
bool selectionNotEmpty(LAYOUT_REC* p) {
    const EditorState& s = state();
    return LayoutGetPickSelect(p) &&
           (s.selStart.elementIndex != s.selEnd.elementIndex || s.selStart.charIndex != s.selEnd.charIndex);
}

void pasteCommand(LAYOUT_REC* p) {
    const EditorState& s = state();
    if (!s.textClipboard || s.textClipboardCount <= 0) {
        beep();
        return;
    }
    if (selectionNotEmpty(p)) EditDeleteSelection(p);
    else EditSetTextSelection(p, 0, 0, SEL_TO_CARET);
    EditPasteText(p);
}

void emptyLine(LAYOUT_REC* p) {
    EngineRect gone{};
    // Measured before the text goes, since afterwards the bounds would no longer cover what has to
    // be erased from the image.
    LayoutGetTEBounds(p, &gone, BOUNDS_EXTENTS, nullptr);
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    static const uint16_t kEmpty[1] = {0};
    const uint16_t* at = kEmpty;
    TextEntryInput(p, &at, nullptr, ENTRY_REPLACE | ENTRY_NO_TABS, nullptr);
    // The entry draws nothing: the page image shows the line without its old text.
    renderRect(p, gone);
}

// Copies first, then takes one of three ways: a selection is deleted, a sole line is emptied but
// kept, and one line among several is removed with its element.
void cutCommand(LAYOUT_REC* p) {
    copyCommand(p);
    if (selectionNotEmpty(p)) {
        EditDeleteSelection(p);
        return;
    }
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int index = currentIndex(p);
    // The last remaining line is not removed, so the element list does not run empty and the
    // commands still have a current line.
    if (lastIndex(p) == 0) {
        if (EditGetMode() == EDIT_INPUT_ATTACHED && LayoutCountChars(p) == 0) return;
        emptyLine(p);
        LayoutMergeAttrRuns(p, 0, 0, 0);
        if ((te = LayoutCurTE(p)) != nullptr) TxSetSignedAngle(te, 0);
        GE_RECORD* box = LayoutCurGE(p);
        if (te && (te->txFlags & TX_GOTEXT) && box && ((box->gFlags >> 3) & 7)) EditSyncBoxTextToGraphic(p, 0);
        EditRedrawTextSelection(p, REDRAW_AREA);
        return;
    }
    EngineRect gone{};
    LayoutGetTEBounds(p, &gone, BOUNDS_EXTENTS, nullptr);
    // Read before removeElement, after which te can no longer be used.
    const int step = EditGetCaretTE(p)->txHeight + te->txLeading;
    removeElement(p, index);
    selectIndex(p, std::max(index - 1, 0));
    if (EditLockedLines()) {
        // After the removal, index names the line that used to follow, so the shift starts there
        // and closes the gap.
        shiftFrom(p, index, -step);
        renderBelow(p, gone.top);
    } else {
        renderRect(p, gone);
    }
}

// ---- lines ----

// The line's top (its bounds).
int lineTop(LAYOUT_REC* p) {
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    return r.top;
}

void moveUpBy(LAYOUT_REC* p, int step) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    // Refused when the line would pass the top edge: with its top at 8, a step of 10 only beeps.
    if (lineTop(p) < step) {
        beep();
        return;
    }
    te->txBase = int16_t(te->txBase - step);
    // The sort can give the line another index, so it is found again by id. The shift of following
    // lines starts after the current index and depends on this.
    const int16_t id = te->txID;
    LayoutSortTEsByBaseline(p);
    selectById(p, id);
    EditShiftFollowingLines(p, -step, 1);
}

void moveDownBy(LAYOUT_REC* p, int step) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    // The whole line has to stay under the limit: with leading 10 and height 40, the new base must
    // be below 32590.
    if (te->txBase + step >= kLineLimit - te->txLeading - te->txHeight) {
        beep();
        return;
    }
    if (EditCheckLineFits(p, step, 1)) return;
    te->txBase = int16_t(te->txBase + step);
    const int16_t id = te->txID;
    LayoutSortTEsByBaseline(p);
    selectById(p, id);
    EditShiftFollowingLines(p, step, 1);
}

void moveLineUp(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int index = currentIndex(p);
    EngineRect b{};
    LayoutGetTEBounds(p, &b, 1, nullptr);
    int floor = 0;
    if (index > 0) {
        TE_RECORD* prev = selectIndex(p, index - 1);
        EngineRect pb{};
        LayoutGetTEBounds(p, &pb, 1, nullptr);
        // The highest allowed top lies one leading and one pixel under the previous line: a bottom
        // of 99 and leading 4 give 104.
        floor = std::max(pb.bottom + prev->txLeading + 1, 0);
        te = selectIndex(p, index);
    }
    // A full step is the line's own height plus its leading. A line from 130 to 169 with leading 4
    // would move by -44 to 86; with a floor of 104 it moves by -26 instead.
    int move = -(te->txLeading + (b.bottom - b.top + 1));
    if (b.top + move < floor) {
        move = floor - b.top;
        // Already at the floor or above it, so there is no room to move up.
        if (move >= 0) {
            beep();
            return;
        }
    }
    EditRedrawTextStyleUsers(p, -1);
    te->txBase = int16_t(te->txBase + move);
    EditShiftFollowingLines(p, move, 1);
    EditApplyTextStyleChange(p, -1);
}

void moveLineDown(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int index = currentIndex(p);
    EngineRect b{};
    LayoutGetTEBounds(p, &b, 1, nullptr);
    const int step = b.bottom - b.top + 1 + te->txLeading;
    int move = step;
    if (!EditLockedLines()) {
        TE_RECORD* next = LayoutGetTEByIndex(p, index + 1);
        // Unlocked lines may not pass the next one: its base less one step is the limit. With step
        // 44, base 200 and the next base at 270, the limit is 226 and the move shrinks to 26.
        // Locked lines skip this because the following lines move too.
        const int limit = (next ? next->txBase : kLineLimit) - step;
        move = std::min(step, limit - te->txBase);
        if (move <= 0) {
            beep();
            return;
        }
    }
    if (EditCheckLineFits(p, move, 0)) return;
    EditRedrawTextStyleUsers(p, -1);
    te->txBase = int16_t(te->txBase + move);
    EditShiftFollowingLines(p, move, 1);
    EditApplyTextStyleChange(p, -1);
}

void nudgeSideways(LAYOUT_REC* p, int step) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    EditRedrawTextStyleUsers(p, -1);
    // A line already flagged adds to its offset, clamped to 16 bits. The first nudge turns the
    // flag on and starts from the step alone, whatever offset was left there.
    if (te->txFlags & TX_TABLESS) {
        te->txTLXPos = int16_t(std::clamp(te->txTLXPos + step, -32768, 32767));
    } else {
        te->txFlags |= TX_TABLESS;
        te->txTLXPos = int16_t(step);
    }
    TESetDirty(te);
    EditApplyTextStyleChange(p, -1);
}

void nudgeVertically(LAYOUT_REC* p, int step) {
    EditRedrawTextStyleUsers(p, -1);
    // Both movers take a positive distance, so an upward step of -10 is passed as 10.
    if (step < 0) moveUpBy(p, -step);
    else moveDownBy(p, step);
    EditApplyTextStyleChange(p, -1);
}

// Ctrl+Home and Ctrl+End: the origin goes to the screen page of the caret line.
void homeOrEnd(LAYOUT_REC* p, bool end) {
    TE_RECORD* te = selectIndex(p, end ? lastIndex(p) : 0);
    if (!te) return;
    te->txIndex = int16_t(end ? LayoutCountChars(p) : 0);
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const int y = std::max(screenTop(p, lineTop(p)), 0);
    // Home goes back to the left edge, while End keeps the present horizontal origin.
    const int x = end ? ox : 0;
    // With the origin already right, only the caret has moved and the page need not be drawn
    // again.
    if (x == ox && y == oy) return;
    EditHost().setScrollOrigin(p, x, y);
    EditRefreshPage(p, 0);
}

void pageStep(LAYOUT_REC* p, int direction) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || p->pYLINES <= 0) return;
    // Integer division rounds to the start of a screen page. With 480 rows and a base of 1000, one
    // step down gives 1480 / 480 = 3, so 1440; one step up gives 520 / 480 = 1, so 480.
    const int target = (te->txBase + direction * p->pYLINES) / p->pYLINES * p->pYLINES;
    // The last line is the answer when no base reaches the target, so a step past the end stops
    // there.
    int found = lastIndex(p);
    for (int k = 0; TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k)
        if (e->txBase >= target) {
            found = k;
            break;
        }
    te = selectIndex(p, found);
    if (!te) return;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    EditHost().setScrollOrigin(p, ox, std::max(screenTop(p, te->txBase), 0));
    EditRefreshPage(p, REFRESH_BACKDROP);
}

// 1210: an empty line above the current one, its caret in the same tab column.
void openLine(LAYOUT_REC* p) {
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    const int index = currentIndex(p);
    const int h = EditGetCaretTE(p)->txHeight + te->txLeading;
    // Limits the upward move so that the new line does not start above the page: a top of 20 and a
    // height of 48 give 20.
    const int d = std::min(h, lineTop(p));
    const int column = TEFindTabField(p, te, te->txIndex, nullptr, nullptr);
    if (!LayoutCloneTEAt(p, index)) return;
    TE_RECORD* clone = selectIndex(p, index);
    if (!clone) return;
    const int16_t id = clone->txID;
    // Locked lines make room below: the source, now at index + 1, and its followers go down while
    // the clone keeps the place. Otherwise the clone itself goes up.
    if (EditLockedLines()) shiftFrom(p, index + 1, h);
    else clone->txBase = int16_t(clone->txBase - d);
    LayoutSortTEsByBaseline(p);
    clone = selectById(p, id);
    if (!clone) return;
    // The clone shares the source's characters: it gets an empty list of its own.
    clone->txFirst = -1;
    emptyElement(p, clone);
    // One tab for each column passed, so a caret in column 2 gets two tabs. A failed insertion
    // ends the loop with fewer.
    for (int k = 0; k < column; ++k)
        if (LayoutInsertChar(p, k, 9, 0, 0, 0) < 0) break;
    clone->txIndex = int16_t(LayoutCountChars(p));
    LayoutUpdateCharWidths(p);
    if (EditLockedLines()) renderBelow(p, lineTop(p));
    else EditRedrawTextSelection(p, REDRAW_AREA);
}

// 3211: the lines strictly inside the current screen page go; one stays.
void removeScreenPage(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || p->pYLINES <= 0) return;
    const int top = screenTop(p, te->txBase), bottom = top + p->pYLINES;
    int removed = 0;
    // Going backwards keeps the lower indexes valid while lines are removed, and the second
    // condition ends the loop when a single line is left.
    for (int k = lastIndex(p); k >= 0 && lastIndex(p) > 0; --k) {
        TE_RECORD* e = LayoutGetTEByIndex(p, k);
        if (!e || e->txBase <= top || e->txBase >= bottom) continue;
        removeElement(p, k);
        ++removed;
    }
    // Locked lines below the emptied page move up by its height to close the gap. This waits until
    // the removals are done, so a line moved into the range is not removed as well.
    if (removed && EditLockedLines())
        for (int k = 0; TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k)
            if (e->txBase >= bottom) e->txBase = int16_t(e->txBase - p->pYLINES);
    selectIndex(p, std::min(currentIndex(p), lastIndex(p)));
    EditRefreshPage(p, 0);
}

// 2940: the first screen page of layers 0-8 appended once more after the text.
void continueCrawl(LAYOUT_REC* p) {
    if (p->pTYPE != 2 || !(p->pFLAGS & 0x200) || p->pYLINES <= 0) return;
    const int savedLayer = p->xLayer;
    const bool attached = LayoutCurTE(p) && (LayoutCurTE(p)->txFlags & TX_GOTEXT);
    // Text attached to a graphic is swapped out first, so that the line list below is the layer's
    // own; the matching swap back comes at the end.
    if (attached) LayoutSwapGEText(p, 0);
    TE_RECORD* last = selectIndex(p, lastIndex(p));
    if (!last) return;
    // The copies start on the first screen page after the last line. With 480 rows and a last base
    // of 1300, k is 3 and the shift 1440, so a line at 60 is copied to 1500. All layers use this
    // shift, which keeps them in step.
    const int k = last->txBase / p->pYLINES + 1;
    const int h = LayoutGetCharAttrRun(p, last, -1, 0)->txHeight + last->txLeading;
    const int shift = k * p->pYLINES;
    const int locked = EditLockedLines();
    for (int L = 0; L <= 8; ++L) {
        LayoutSwapGEText(p, 0);
        p->xLayer = int16_t(L);
        // The current records have to be looked up again after xLayer changes, since the helpers
        // work through them.
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        LayoutSetCurGE(p, LayoutGetCurrentGE(p));
        // Counted before copies are added, so that the loop visits only the lines that were there
        // at the start.
        const int count = lastIndex(p) + 1;
        for (int i = 0; i < count; ++i) {
            TE_RECORD* source = LayoutGetTEByIndex(p, i);
            if (!source || source->txBase >= p->pYLINES) continue;
            const int16_t sourceId = source->txID;
            LineText text;
            selectIndex(p, i);
            if (!takeLine(p, source, 0, -1, &text)) break;
            // New lines go in after the last one, which leaves the indexes of the sources
            // unchanged.
            if (!selectIndex(p, lastIndex(p))) break;
            if (!LayoutInsertTEAfterCurrent(p, h, locked, 0, 0)) break;
            TE_RECORD* copy = LayoutCurTE(p);
            // Looked up again by id, because the pointer was taken before the insertion added a
            // record.
            source = selectByIdNoCurrent(p, sourceId);
            if (!copy || !source) break;
            // TECopyAttributes would overwrite the copy's identity and links. Saving these three
            // and putting them back keeps it in its own place in the chain with its own
            // characters.
            const int16_t id = copy->txID, next = copy->txTENext, first = copy->txFirst;
            TECopyAttributes(copy, source);
            copy->txID = id;
            copy->txTENext = next;
            copy->txFirst = first;
            copy->txTEExt = -1;
            copy->txFlags = uint16_t((copy->txFlags & ~(TX_XLINK | TX_TABLESS)) | (source->txFlags & TX_TABLESS));
            copy->txTLXPos = source->txTLXPos;
            copy->txBase = int16_t(std::clamp(shift + source->txBase, -32768, 32767));
            LayoutCopyTEColor(p, copy, source);
            copy->txIndex = 0;
            enterLine(p, text, ENTER_NO_WRAP);
        }
        LayoutSortTEsByBaseline(p);
        // The graphics whose bottom lies on the first screen page.
        std::vector<int> sources;
        for (int g = 0, n = LayoutLastGEIndex(p); g <= n; ++g) {
            GE_RECORD* ge = LayoutGetGEByIndex(p, g);
            // The last row has to be on the page: a top of 400 and a size of 80 end at 479, which
            // passes for 480 rows; a size of 81 does not.
            if (ge && GePrimitive(ge) != 0 && ge->gCrsr[1] + ge->gSize[1] - 1 < p->pYLINES) sources.push_back(g);
        }
        if (sources.empty()) continue;
        EditUnpickAllGraphics(p);
        // The indexes were collected before the loop, so the copies added here are not taken as
        // sources in turn.
        for (int g : sources) {
            const int at = LayoutLastGEIndex(p);
            if (!LayoutInsertGE(p, at, 0)) break;
            GE_RECORD* src = LayoutGetGEByIndex(p, g);
            GE_RECORD* ge = LayoutGetGEByIndex(p, at + 1);
            if (!src || !ge) break;
            const int16_t id = ge->gID;
            GECopyRecord(src, ge);
            ge->gID = id;
            ge->gImgWord = uint16_t(ge->gImgWord & ~kPicked);
            if (GeHasPoints(src)) {
                // The copied record still names the source's point list. Dropping the link and
                // starting from kind 1 lets GESetPrimitive build a separate list for the copy.
                ge->gPrimitive = 1;
                ge->gPolypoints = -1;
                GESetPrimitive(p, src->gPrimitive, src, ge, 1);
            }
            ge->gCrsr[1] = int16_t(std::clamp(ge->gCrsr[1] + shift, -32768, 32767));
            LayoutCopyGEColor(p, ge, src);
            p->GEIndex[layerOf(p)] = int16_t(at + 1);
            LayoutSetCurGE(p, ge);
            if (GeHasText(src)) {
                // The copy's text is a copy of the source's, characters and all.
                const int copied = src->TEFirst == -1 ? -1 : EditCopyAttachedText(p, src->TEFirst);
                ge->TEFirst = int16_t(copied);
                ge->TEIndex = 0;
                if (copied == -1) {  // nothing to copy, or no room: an empty line as before
                    TE_RECORD* text = GEFirstAttachedTE(p, src);
                    TE_RECORD model = text ? *text : *LayoutGetCurrentTE(p);
                    EditAttachTextToGraphic(p, &model);
                }
            }
        }
        // All graphics were unpicked before copying, so the last copy ends up as the picked one.
        if (GE_RECORD* lastCopy = LayoutGetGEByIndex(p, LayoutLastGEIndex(p))) lastCopy->gImgWord |= kPicked;
    }
    // The layer number goes back before the current records are looked up, and the attached text
    // is swapped in last, on the graphic found again.
    p->xLayer = int16_t(savedLayer);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    if (attached) LayoutSwapGEText(p, 1);
    EditRefreshPage(p, REFRESH_BACKDROP);
    EditUpdatePanelStatus(0);
}

// ---- the default keys ----

bool clockPicked(LAYOUT_REC* p) {
    GE_RECORD* ge = LayoutCurGE(p);
    // True only for a graphic that is both picked and flagged as a clock; defaultKey then ignores
    // the key.
    return ge && (ge->gImgWord & kPicked) && (ge->gFlags & GE_CLOCK);
}

int caretX(LAYOUT_REC* p, TE_RECORD* te, int index) {
    if (EditIsVerticalLayer(p)) return TEEstimateWidth(p, te, index);
    int x = 0;
    TEGetCharPosition(p, te, index, &x, nullptr);
    return x;
}

void tabKey(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    if (!te || (te->txFlags & TX_GOTEXT)) return;
    if (LayoutGetTECharAt(p, te->txIndex) != 0) {
        // Within the text a single tab is typed, and none once the line has nine.
        if (LayoutCountTabs(p) < kMaxTabs) EditTypeChar(p, 9);
    } else {
        // At the end: tabs until the caret stands at or before the next stop.
        for (int guard = 0; guard < kMaxTabs; ++guard) {
            const int tabs = LayoutCountTabs(p);
            if (tabs >= kMaxTabs) break;
            const int x = caretX(p, te, te->txIndex);
            const int stop = tabs < 16 ? p->tabPos[tabs] : 0;
            // At least one tab is typed before this test. The stop is the one after the tabs so
            // far: with two tabs, tabPos[2]. A caret at 300 against a stop of 250 has already
            // passed it, so another tab follows.
            if (guard > 0 && x <= stop) break;
            if (!EditTypeChar(p, 9)) break;
            te = LayoutCurTE(p);
        }
    }
    if (CgEnableMultipleLanguages()) LayoutMergeAttrRuns(p, 0, 0, 0);
}

void swapWithRemembered(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    // Set by an earlier copy with nothing picked. Exchanging the two bases makes the lines trade
    // places, and the sort then brings the list into the new order.
    TE_RECORD* other = EditResolveRef(p, state().rememberedTE);
    if (!te || !other) {
        beep();
        return;
    }
    std::swap(te->txBase, other->txBase);
    const int16_t id = te->txID;
    LayoutSortTEsByBaseline(p);
    selectById(p, id);
    EditRefreshPage(p, 0);
}

void caretLeft(LAYOUT_REC* p) {
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    if (te->txIndex > 0) {
        te->txIndex = int16_t(te->txIndex - 1);
        return;
    }
    const int index = currentIndex(p);
    // The caret crosses to the end of the previous line only with auto wrap on; without it, it
    // stops at the start of the line.
    if (!(p->flags & LF_AUTOWW) || index == 0) return;
    if (TE_RECORD* prev = selectIndex(p, index - 1)) prev->txIndex = int16_t(LayoutCountChars(p));
}

void caretRight(LAYOUT_REC* p) {
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return;
    // A character of 0 marks the end of the line. From there the caret can only go on to the start
    // of the next line, and only with auto wrap on.
    if (LayoutGetTECharAt(p, te->txIndex) != 0) {
        te->txIndex = int16_t(te->txIndex + 1);
        return;
    }
    const int index = currentIndex(p);
    if (!(p->flags & LF_AUTOWW) || !LayoutGetTEByIndex(p, index + 1)) return;
    if (TE_RECORD* next = selectIndex(p, index + 1)) next->txIndex = 0;
}

void defaultKey(LAYOUT_REC* p, int code) {
    if (!p || !LayoutCurTE(p) || clockPicked(p)) return;
    switch (code) {
    case 0:
    case 1: return;
    case 8:
        if (LayoutGetPickSelect(p)) EditDeleteSelection(p);
        else EditDeleteChar(p, 0, 1);
        return;
    case 9: tabKey(p); return;
    case 27: EditSetTextSelection(p, 0, 0, SEL_CLEAR); return;
    case 32: EditTypeChar(p, 32); return;
    case 127:
    case 150: EditTypeChar(p, 127); return;
    case 1130: EditDeleteChar(p, 1, 1); return;
    case 1131:
        if (LayoutCurTE(p)->txIndex > 0) TextEnterChar(p, 0, 1, 0, nullptr, nullptr);
        return;
    case 1147: swapWithRemembered(p); return;
    case 1148: {
        TE_RECORD* te = LayoutCurTE(p);
        // Read before the offset is cleared: a line that stood at a nonzero offset jumps when the
        // flag changes, so the page has to be drawn again.
        const bool wasPlaced = te->txTLXPos != 0;
        te->txFlags ^= TX_TABLESS;
        te->txTLXPos = 0;
        TESetDirty(te);
        if (wasPlaced) EditRefreshPage(p, 0);
        return;
    }
    case 1173: {
        // The symbol's low byte is added to the base, so 0x41 is typed as 0xE841, or as 0xFF41 in
        // DBCS mode.
        const int base = CgIsDbcsMode() ? 0xFF00 : 0xE800;
        EditTypeChar(p, uint16_t(base + (state().chosenSymbol & 0xFF)));
        return;
    }
    case 1203: caretLeft(p); return;
    case 1205: caretRight(p); return;
    default:
        EditTypeChar(p, uint16_t(code));
        LayoutMergeAttrRuns(p, 0, 0, 0);
        return;
    }
}

}  // namespace

EditTextHooks& EditTextHooksGet() {
    // One shared set that starts out null, so a caller tests a hook before using it, as
    // EditTextKey does with undoPop.
    static EditTextHooks h{};
    return h;
}

int EditTextStyleFits(LAYOUT_REC* p, int slot) {
    // Slots below 8 have no stored record whose style kind could disagree, so they fit without
    // further checks.
    if (!p || slot < 8 || slot > 31) return 1;
    TE_RECORD* te = LayoutCurTE(p);
    if (!te) return 0;
    TE_RECORD& record = p->textStyle[slot - 8];
    record.txID = 0;
    const int slotKind = styleKind(p, &record);
    const bool picked = LayoutGetPickSelect(p) != 0;
    // A kind unlike the current element's is refused only when something is picked; with no
    // selection the slot is accepted at once.
    if (slotKind != styleKind(p, te)) return picked ? 0 : 1;
    int fits = 1;
    for (int guard = 0; guard < kWalkGuard && EditNextPickedTE(p, 0, 0); ++guard) {
        TE_RECORD* record2 = EditPickedRecord();
        TE_RECORD* run = record2 ? LayoutGetCharAttrRun(p, record2, -1, 0) : nullptr;
        // The walk keeps its place between calls, so a mismatch only clears the result and the
        // walk still runs to its end.
        if (run && styleKind(p, run) != slotKind) fits = 0;
    }
    return fits;
}

// Collects the records of the chosen lines, then builds a new buffer and swaps it in, so a failed
// allocation leaves the old clipboard in place. Returns the number of records, without the closing
// zero record.
int EditCopyText(LAYOUT_REC* p, int append, int skip) {
    if (!p || !LayoutCurTE(p)) return 0;
    EditorState& s = state();
    if (append && !s.textClipboard) return 0;
    const bool picked = LayoutGetPickSelect(p) != 0;
    const int savedIndex = currentIndex(p);
    const int first = picked ? s.selStart.elementIndex : savedIndex;
    const int last = picked ? s.selEnd.elementIndex : savedIndex;
    // An append takes whole lines; the selection's character limits count only for a plain copy.
    const bool partial = !append && selectionNotEmpty(p);

    // The records each element gives, and room for them all.
    std::vector<std::vector<CharTransferRecord>> lines;
    size_t total = 0;
    for (int k = first; k <= last; ++k) {
        TE_RECORD* te = selectIndex(p, k);
        if (!te) break;
        LineText text;
        if (!takeLine(p, te, 0, -1, &text, CHARS_KEEP_ZEROS)) break;
        std::vector<CharTransferRecord> r = std::move(text.records);
        const int from = partial && k == first ? std::clamp(s.selStart.charIndex, 0, int(r.size())) : 0;
        int to = partial && k == last ? std::clamp(s.selEnd.charIndex, 0, int(r.size())) : int(r.size());
        if (append) to = std::max(to, from);
        std::vector<CharTransferRecord> kept(r.begin() + from, r.begin() + std::max(to, from));
        // The first skip records are dropped from each line taken, at most as many as it has.
        if (append && skip > 0) kept.erase(kept.begin(), kept.begin() + std::min<size_t>(size_t(skip), kept.size()));
        // Keeps the words of neighbouring lines apart. A line ending in a letter gets a blank with
        // that letter's attributes, one ending in a blank is left alone, and a closing 10 becomes
        // the pair 13, 10. An empty line adds nothing.
        if (k < last && !kept.empty()) {
            CharTransferRecord sep = kept.back();
            if (sep.code == 10) {
                kept.back().code = 13;
                kept.push_back(sep);
            } else if (sep.code != 32) {
                sep.code = 32;
                kept.push_back(sep);
            }
        }
        if (append && k == last && !kept.empty() && kept.back().code == 10) kept.pop_back();
        total += kept.size();
        lines.push_back(std::move(kept));
    }
    selectIndex(p, savedIndex);
    const size_t old = append ? size_t(std::max(s.textClipboardCount, 0)) : 0;
    // The extra record is zeroed below and ends the text; textClipboardCount does not include it.
    auto* buffer = static_cast<uint8_t*>(CgMemAlloc((old + total + 1) * CHAR_TRANSFER_BYTES));
    if (!buffer) return 0;
    if (old) std::memcpy(buffer, s.textClipboard, old * CHAR_TRANSFER_BYTES);
    size_t at = old;
    for (const auto& line : lines) {
        if (!line.empty()) std::memcpy(buffer + at * CHAR_TRANSFER_BYTES, line.data(), line.size() * CHAR_TRANSFER_BYTES);
        at += line.size();
    }
    std::memset(buffer + at * CHAR_TRANSFER_BYTES, 0, CHAR_TRANSFER_BYTES);
    // Freed only now because an append has just copied its old records from this buffer.
    CgMemFree(s.textClipboard);
    s.textClipboard = buffer;
    s.textClipboardCount = int32_t(at);
    return s.textClipboardCount;
}

void EditPasteText(LAYOUT_REC* p) {
    EditorState& s = state();
    if (!p || !LayoutCurTE(p) || !s.textClipboard) return;
    const int count = s.textClipboardCount;
    const int locked = EditLockedLines();
    for (int k = 0; k < count; ++k) {
        CharTransferRecord r;
        std::memcpy(&r, s.textClipboard + size_t(k) * CHAR_TRANSFER_BYTES, sizeof r);
        TE_RECORD* te = LayoutCurTE(p);
        if (!te) break;
        // A 10 finishes the present line and opens the next, which becomes current and receives
        // the characters that follow.
        if (r.code == 10) {
            LayoutSetCharWidth(p, te->txIndex, -1);
            TESetDirty(te);
            EditRedrawTextSelection(p, REDRAW_AREA);
            const int step = EditGetCaretTE(p)->txHeight + te->txLeading;
            if (!LayoutInsertTEAfterCurrent(p, step, locked, 0, 0)) break;
            continue;
        }
        // The 13 of a 13, 10 pair is passed over, so the pair makes one line break and not two.
        if (r.code == 13 || r.code == 0) continue;
        if (!enterRecord(p, r, 1)) break;
    }
    LayoutMergeAttrRuns(p, 0, 0, 0);
    EditRedrawTextSelection(p, REDRAW_AREA);
    EditUpdatePanelStatus(0);
}

// Keeps the caret's horizontal position as it changes lines. A target beyond the first or last
// line is brought back to it.
void EditCaretLineUpDown(LAYOUT_REC* p, int delta) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || delta == 0) return;
    const int caret = te->txIndex;
    const bool atEnd = LayoutGetTECharAt(p, caret) == 0;
    const int x = caretX(p, te, caret);
    int to = std::max(currentIndex(p) + delta, 0);
    if (to > lastIndex(p)) to = lastIndex(p);
    te = selectIndex(p, to);
    if (!te) return;
    const int count = LayoutCountChars(p);
    // Going down from inside a line to one that reaches at least as far, the character index is
    // kept. Otherwise the nearest position to the old x is used, so a shorter line puts the caret
    // near its end.
    if (delta > 0 && !atEnd && caretX(p, te, count) >= x) {
        te->txIndex = int16_t(std::min(caret, count));
        return;
    }
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    te->txIndex = int16_t(EditNearestCharPosition(p, te, x - (EditIsVerticalLayer(p) ? oy : ox)));
}

void EditShiftFollowingLines(LAYOUT_REC* p, int delta, int redraw) {
    if (!p || delta == 0 || !EditLockedLines()) return;
    shiftFrom(p, currentIndex(p) + 1, delta);
    if (redraw) {
        EngineRect r{};
        LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        // Covers the line's old place as well as the new one. Moved down by 100 to rows 120-159,
        // it used to end at 59, so drawing starts there; after a move up, the new top is the
        // smaller value.
        renderBelow(p, std::min(r.top, r.bottom - delta));
    }
}

void EditApplyLeading() {
    LAYOUT_REC* p = EditHost().currentPage();
    if (!p || !LayoutCurTE(p)) return;
    const int start = currentIndex(p);
    const bool vertical = EditIsVerticalLayer(p);
    // Each line is placed against the one before it, which has already been moved, so a change
    // runs on down to the last line.
    for (int k = start + 1; k <= lastIndex(p); ++k) {
        TE_RECORD* prev = selectIndex(p, k - 1);
        if (!prev) break;
        TESetDirty(prev);
        EngineRect pb{};
        LayoutGetTEBounds(p, &pb, 1, nullptr);
        const int leading = prev->txLeading;
        TE_RECORD* te = selectIndex(p, k);
        if (!te) break;
        TESetDirty(te);
        EngineRect b{};
        LayoutGetTEBounds(p, &b, 1, nullptr);
        // A previous bottom of 99 and leading 4 put the next top at 104. On a vertical layer lines
        // advance to the left: a previous left edge of 200 puts the next right edge at 195.
        const int move = vertical ? (pb.left - 1 - leading) - b.right : (pb.bottom + leading + 1) - b.top;
        te->txBase = int16_t(std::clamp(te->txBase + move, -32768, 32767));
        TESetDirty(te);
    }
    selectIndex(p, start);
    const int16_t id = LayoutCurTE(p)->txID;
    LayoutSortTEsByBaseline(p);
    selectById(p, id);
    EditRefreshPage(p, 0);
}

void EditDefaultTextKey(int code) { defaultKey(EditHost().currentPage(), code); }

int EditTextKey(LAYOUT_REC* p, int code) {
    if (!p) return 0;
    const int c = EditTranslateCommandCode(code);
    // Fetched right after the translation that sets it; the style commands below use it as their
    // slot number.
    const int argument = EditLastCommandArgument();
    // Without a current line only 7, the undo, goes on, as it does not work on a line.
    if (!LayoutCurTE(p) && c != 7) return 0;
    switch (c) {
    case 1: break;
    case 2: applySlot(p, argument, 7); break;
    case 3: boxSlotCommand(p, argument); break;
    case -10:
    // The masks 1, 2 and 4 load one part of the slot's style each, where command 2 loads all three
    // with 7.
    case -13: applySlot(p, argument, 1); break;
    case -11:
    case -14: applySlot(p, argument, 2); break;
    case -12:
    case -15: applySlot(p, argument, 4); break;
    case 7:
        if (auto pop = EditTextHooksGet().undoPop) pop(p);
        break;
    case -1: {
        const int mode = EditPickAtPoint(p, 0, 0);
        // Only these three pick results change the mode; after another result the present mode
        // stays.
        if (mode == EDIT_INPUT_FREE_TEXT || mode == EDIT_INPUT_ATTACHED || mode == EDIT_INPUT_OBJECT)
            EditSetMode(uint8_t(mode));
        break;
    }
    case 13:
    case 1013:
    case 3013: lineBreak(p, c); break;
    case 10: EditRedrawTextSelection(p, REDRAW_AREA); break;
    case 1065: EditApplyLeading(); break;
    case 1191:
    case 1236: copyCommand(p); break;
    case 1192:
    case 1237: pasteCommand(p); break;
    case 1195: moveLineUp(p); break;
    case 1196: moveLineDown(p); break;
    case 1199: homeOrEnd(p, false); break;
    case 1200: EditCaretLineUpDown(p, -1); break;
    case 1208: EditCaretLineUpDown(p, 1); break;
    case 1201:
    case 201: pageStep(p, -1); break;
    case 1209: pageStep(p, 1); break;
    case 1207: homeOrEnd(p, true); break;
    case 1210: openLine(p); break;
    case 1211:
        if (selectionNotEmpty(p)) EditDeleteSelection(p);
        else emptyLine(p);
        break;
    case 1230: moveUpBy(p, 10); break;
    case 1240: moveUpBy(p, 1); break;
    case 1231: moveDownBy(p, 10); break;
    case 1241: moveDownBy(p, 1); break;
    case 1232: EditRefreshPage(p, 0); break;
    case 2211:
    case 4211: cutCommand(p); break;
    case 3211: removeScreenPage(p); break;
    case 2940: continueCrawl(p); break;
    case 2944: nudgeSideways(p, -10); break;
    case 2957: nudgeSideways(p, -1); break;
    case 2945: nudgeSideways(p, 10); break;
    case 2958: nudgeSideways(p, 1); break;
    case 2946: nudgeVertically(p, 10); break;
    case 2959: nudgeVertically(p, 1); break;
    case 2947: nudgeVertically(p, -10); break;
    case 2960: nudgeVertically(p, -1); break;
    default: defaultKey(p, c); break;
    }
    // Also returned for a command that was refused with a beep; 0 is kept for no page or no
    // current line.
    return 1;
}
