// Typing and deleting at the caret.
#include "edit/text_delete.h"

#include <algorithm>

#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/edit_sync_box_text_to_graphic.h"
#include "edit/selection_redraw.h"
#include "edit/text_enter_char.h"
#include "edit/text_get_element_chars.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "row_store.h"
#include "text_model.h"

// Enters typed characters and deletes single characters or a whole selection in a layout's text
// elements, where each element holds one line. Most helpers act on the layout's current element,
// so a line is selected by index before its characters are counted, entered or deleted. Deleting
// at the start of a line can join it to the line above by copying its text out, removing the
// element and entering the characters again at the end of the previous one. Selection deletion
// across lines ends with that same join. With locked lines, taking a line out moves the later ones
// up by its height.
int EditLockedLines() { return CgSettings().cgFlags[1]; }

namespace {

// A layer number outside 0 to LAYOUT_LAYERS - 1 falls back to layer 0, so the result can index the
// per-layer arrays.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

int charX(LAYOUT_REC* p, TE_RECORD* te, int index) {
    int x = 0;
    TEGetCharPosition(p, te, index, &x, nullptr);
    return x;
}

// Stores the index for the layer before looking the element up, so a null result still leaves the
// new index in place and callers must select again to go back.
TE_RECORD* selectIndex(LAYOUT_REC* p, int index) {
    p->TEIndex[layerOf(p)] = int16_t(index);
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    return te;
}

// Deletes the character at index of the current element, its runs following.
void deleteAt(LAYOUT_REC* p, TE_RECORD* te, int index) {
    // The caret sits just past the doomed character while the runs shift by -1, then returns to
    // its old value. Callers must therefore set the final caret themselves, and te must be the
    // current element because LayoutDeleteChar is given no element.
    const int16_t saved = te->txIndex;
    te->txIndex = int16_t(index + 1);
    TEShiftAttrRuns(p, te, -1);
    te->txIndex = saved;
    LayoutDeleteChar(p, index);
    TESetDirty(te);
}

// The height a line takes: the caret run's height and the element's leading.
int lineStep(LAYOUT_REC* p, TE_RECORD* te) { return EditGetCaretTE(p)->txHeight + te->txLeading; }

// Moves every element after index by dy.
void shiftAfter(LAYOUT_REC* p, int index, int dy) {
    // Stops at the first index with no element; baselines are held within the 16-bit range instead
    // of wrapping round.
    for (int k = index + 1; TE_RECORD* e = LayoutGetTEByIndex(p, k); ++k)
        e->txBase = int16_t(std::clamp(e->txBase + dy, -32768, 32767));
}

// Removes element index of the current layer (characters, runs and element).
void removeElement(LAYOUT_REC* p, int index) {
    TE_RECORD* te = LayoutGetTEByIndex(p, index);
    if (!te) return;
    // The cells are freed while the element still holds their handles; the handles then become -1
    // and the flag is cleared so nothing refers to freed storage when the element is unlinked.
    if (te->txFirst >= 0) LayoutFreeCells(p, te->txFirst, 8);
    if ((te->txFlags & TX_XLINK) && te->txTEExt >= 0) LayoutFreeCells(p, te->txTEExt, 32);
    te->txFirst = te->txTEExt = -1;
    te->txFlags &= uint16_t(~TX_XLINK);
    LayoutUnlinkTE(p, index, &p->TEFirst[layerOf(p)]);
}

// Renders from top to the last visible row. Edges are inclusive: with an origin of 100 and 50
// lines, bottom is 149, and a top of 150 renders nothing.
void renderBelow(LAYOUT_REC* p, int top) {
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    const int bottom = oy + p->pYLINES - 1;
    if (top > bottom) return;
    EngineRect r{ox, std::max(top, oy), ox + p->pXPIXELS - 1, bottom};
    EditRenderRegion(p, &r, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, REDRAW_AREA);
}

// Joins the current line (caret at 0) to the one before it.
void joinToPrevious(LAYOUT_REC* p, TE_RECORD* te, int index) {
    const int count = LayoutCountChars(p);
    // The buffers hold the whole line, however long.
    uint16_t* codes = static_cast<uint16_t*>(CgMemAlloc(size_t(count + 1) * 2));
    uint8_t* records = static_cast<uint8_t*>(CgMemAlloc(size_t(count + 1) * CHAR_TRANSFER_BYTES));
    if (!codes || !records) {
        CgMemFree(codes);
        CgMemFree(records);
        return;
    }
    // Text, run flag, bounds and line height are all taken before removeElement, which frees the
    // characters and clears TX_XLINK.
    const int n = TextGetElementChars(p, te, codes, records, count + 1, 0);
    const bool hadRuns = (te->txFlags & TX_XLINK) != 0;
    EngineRect gone{};
    LayoutGetTEBounds(p, &gone, BOUNDS_EXTENTS, nullptr);
    const int step = lineStep(p, te);
    removeElement(p, index);
    TE_RECORD* prev = selectIndex(p, index - 1);
    if (!prev) {
        CgMemFree(codes);
        CgMemFree(records);
        return;
    }
    if (EditLockedLines()) {
        shiftAfter(p, index - 1, -step);
        renderBelow(p, gone.top);
    } else {
        EditRenderRegion(p, &gone, gone.left, gone.top, gone.right - gone.left + 1, gone.bottom - gone.top + 1,
                         REDRAW_AREA);
    }
    const int joinAt = LayoutCountChars(p);
    prev->txIndex = int16_t(joinAt);
    for (int k = 0; k < n; ++k) {
        const auto* r = reinterpret_cast<const CharTransferRecord*>(records + size_t(k) * CHAR_TRANSFER_BYTES);
        TE_RECORD attrs = r->attributes;
        const TE_RECORD* templ = &attrs;
        // A line without runs of its own whose attributes equal the previous line's is entered
        // with no template; otherwise each character carries its saved attributes along.
        if (!hadRuns && LayoutAttrRunsEqual(p, nullptr, &attrs, LayoutCurTE(p))) templ = nullptr;
        if (!TextEnterChar(p, codes[k], 0, 0, templ, nullptr)) break;
    }
    CgMemFree(codes);
    CgMemFree(records);
    EditApplyTextStyleChange(p, -1);
    // The caret goes where the joined text begins, on the next line when the join wrapped there.
    prev = selectIndex(p, index - 1);
    if (!prev) return;
    // If the join was at 12 but wrapping left 9 characters on the line, the joined text starts the
    // next element, so the caret goes to 0 there.
    if (joinAt <= LayoutCountChars(p)) {
        prev->txIndex = int16_t(joinAt);
    } else if (TE_RECORD* next = selectIndex(p, index)) {
        next->txIndex = 0;
    } else {
        // The failed selection above has already changed the stored index, so the previous line is
        // selected again.
        prev = selectIndex(p, index - 1);
        prev->txIndex = int16_t(LayoutCountChars(p));
    }
}

}  // namespace

// Returns 0 without entering anything for a missing element, a zero character or angled text;
// otherwise returns what TextEnterChar reports. The character set is 0 when there is no work
// block.
int EditTypeChar(LAYOUT_REC* p, uint16_t c) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || c == 0 || TxAngle(te)) return 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    TextInputState state{uint16_t(w ? w->inputCharset : 0), 0, 0};
    return TextEnterChar(p, c, 0, ENTER_INCREMENTAL, nullptr, &state);
}

// Acts on the character before the caret: a nonzero kern tightens its kerning by one and keeps it,
// zero deletes it. With redraw at 0 this function skips its own rendering, though a join still
// renders.
void EditDeleteChar(LAYOUT_REC* p, int kern, int redraw) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || TxAngle(te)) return;
    const int L = layerOf(p);
    const int index = p->TEIndex[L];
    const bool attached = (te->txFlags & TX_GOTEXT) != 0;
    // In right-to-left text the caret first steps over the character it stands before, so that one
    // is deleted: a caret at 4 becomes 5 and character 4 goes. At the end of the line it stays
    // put.
    if (TEFontIsRightToLeft(p, LayoutGetCharAttrRun(p, te, -1, 0)->txFont) && te->txIndex < LayoutCountChars(p))
        te->txIndex = int16_t(te->txIndex + 1);
    int caret = te->txIndex;
    if (caret <= 0) {
        if (((p->flags & LF_AUTOWW) || attached) && index > 0 && LayoutGetTEByIndex(p, index - 1))
            joinToPrevious(p, te, index);
        te = LayoutCurTE(p);
        if (!te) return;
        caret = te->txIndex;
    } else {
        EngineRect area{};
        // Measured before the deletion, so the redraw covers the full extent of the old text.
        if (redraw) LayoutGetTEBounds(p, &area, BOUNDS_EXTENTS, nullptr);
        // The rest of a left-aligned field on a horizontal line moves left in the
        // frame image; only the strip it uncovers is rendered.
        int fieldStart = 0, fieldEnd = 0;
        const int field = TEFindTabField(p, te, caret, &fieldStart, &fieldEnd);
        GE_RECORD* box = LayoutCurGE(p);
        const bool onPath = attached && box && GePrimitive(box) == GE_TEXTPATH;
        const bool shift = redraw && !kern && !EditIsVerticalLayer(p) && !onPath &&
                           !TEFontUsesGlyphProcessing(p, te->txFont) && !attached &&
                           p->tabJust[std::clamp(field, 0, 15)] == 0 && TEGetCharAt(p, te, caret - 1) != 9;
        // All three positions are taken while the old character is still there; the difference
        // between fromX and toX is the width to close up.
        const int fromX = shift ? charX(p, te, caret) : 0, toX = shift ? charX(p, te, caret - 1) : 0;
        const int endX = shift ? charX(p, te, fieldEnd + 1) : 0;
        if (kern) {
            LayoutAdjustCharKern(p, caret - 1, -1);
            TESetDirty(te);
        } else {
            deleteAt(p, te, caret - 1);
            te->txIndex = int16_t(--caret);
        }
        LayoutUpdateCharWidths(p);
        if (shift && fromX > toX) {
            const int rows = area.bottom - area.top + 1;
            // With fromX 120, toX 110 and endX 300, 180 pixels move left by 10 and the strip 290
            // to 299 is rendered. When the last character goes, endX equals fromX, nothing moves
            // and the strip is 110 to 119.
            if (endX > fromX) FrameImageShiftSpan(p, fromX, area.top, toX, rows, endX - fromX);
            EngineRect strip{endX - (fromX - toX), area.top, std::max(endX, fromX) - 1, area.bottom};
            EditRenderRegion(p, &strip, strip.left, strip.top, strip.right - strip.left + 1, rows, 5);
        } else if (redraw) {
            EditRenderRegion(p, &area, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1,
                             REDRAW_AREA);
        }
    }
    LayoutSortTEsByBaseline(p);
    LayoutMergeAttrRuns(p, 0, 0, 0);
    te = LayoutCurTE(p);
    if (!te || !attached || !redraw) return;
    GE_RECORD* box = LayoutCurGE(p);
    const int at = te->txIndex, here = p->TEIndex[L];
    if (box && ((box->gFlags >> 3) & 7)) {
        EditSyncBoxTextToGraphic(p, 1);
    } else if (LayoutGetTEByIndex(p, here + 1)) {
        // The next line's first character comes up when it fits.
        if (TE_RECORD* next = selectIndex(p, here + 1)) {
            // A caret at 0 makes the nested call take the join path towards this line. Passing
            // redraw as 0 makes it return before reaching this block, so the pull-up does not run
            // on through the lines below.
            next->txIndex = 0;
            EditDeleteChar(p, 0, 0);
        }
        EditRedrawTextSelection(p, REDRAW_AREA);
    }
    // The steps above may have selected another line or shortened this one, so the line is
    // selected again and the caret limited to its length.
    if (TE_RECORD* back = selectIndex(p, here)) back->txIndex = int16_t(std::min(at, LayoutCountChars(p)));
}

void EditDeleteSelection(LAYOUT_REC* p) {
    if (!p || !LayoutCurTE(p)) return;
    EditRedrawTextStyleUsers(p, -1);
    // The positions are copied out of the shared editor state, so clearing the selection later
    // does not alter them. The start is expected not to come after the end.
    const EditorState& s = CgEditorState();
    const TextPosition start = s.selStart, end = s.selEnd;
    if (start.elementIndex == end.elementIndex) {
        TE_RECORD* te = selectIndex(p, start.elementIndex);
        if (!te) return;
        const int from = std::max(start.charIndex, 0);
        const int n = std::min(end.charIndex, LayoutCountChars(p)) - from;
        // Every pass deletes at the same index because the rest closes up: a selection from 3 to 6
        // deletes index 3 three times. The end index is exclusive.
        for (int k = 0; k < n; ++k) deleteAt(p, te, from);
        te->txIndex = int16_t(from);
        LayoutUpdateCharWidths(p);
        LayoutClearPickSelect(p);
        GE_RECORD* box = LayoutCurGE(p);
        if ((te->txFlags & TX_GOTEXT) && box && ((box->gFlags >> 3) & 7)) EditSyncBoxTextToGraphic(p, 0);
    } else {
        TE_RECORD* te = selectIndex(p, start.elementIndex);
        if (!te) return;
        const int from = std::max(start.charIndex, 0);
        for (int k = LayoutCountChars(p) - 1; k >= from; --k) deleteAt(p, te, k);
        te->txIndex = int16_t(from);
        LayoutUpdateCharWidths(p);
        for (int k = end.elementIndex - 1; k > start.elementIndex; --k) {
            TE_RECORD* gone = selectIndex(p, k);
            if (!gone) continue;
            const int step = lineStep(p, gone);
            removeElement(p, k);
            if (EditLockedLines()) shiftAfter(p, k - 1, -step);
        }
        TE_RECORD* last = selectIndex(p, start.elementIndex + 1);
        if (last) {
            const int upTo = std::min(end.charIndex, LayoutCountChars(p));
            for (int k = upTo - 1; k >= 0; --k) deleteAt(p, last, k);
            last->txIndex = 0;
            LayoutUpdateCharWidths(p);
            LayoutClearPickSelect(p);
            // With its selected part gone and the caret at 0, the last line is joined to the start
            // line, under the same conditions as a delete typed there.
            EditDeleteChar(p, 0, 0);
        }
        LayoutClearPickSelect(p);
        if (EditLockedLines()) EditRefreshPage(p, 0);
    }
    // The join may have left another line current, so the caret is put back at the selection's
    // start, limited to the text that remains.
    if (TE_RECORD* te = selectIndex(p, start.elementIndex))
        te->txIndex = int16_t(std::min(std::max(start.charIndex, 0), LayoutCountChars(p)));
    EditSetTextSelection(p, 0, 0, SEL_CLEAR);
    EditApplyTextStyleChange(p, -1);
}
