// The selection model, the walk over the text an attribute command changes,
// the caret's attribute record, scrolling, refreshing and line fitting.
#include <algorithm>
#include <cstring>

#include "editor_host.h"
#include "editor_markers.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "record/layout_internal.h"
#include "redraw_queue.h"
#include "text_model.h"

namespace {

// A layer number outside the valid range is treated as layer 0, so the result can index TEIndex
// directly.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }

int currentIndex(const LAYOUT_REC* p) { return std::max<int>(p->TEIndex[layerOf(p)], 0); }

// Makes element index of the current layer current; NULL (nothing changed) when absent.
TE_RECORD* selectElement(LAYOUT_REC* p, int index) {
    TE_RECORD* te = index >= 0 ? LayoutGetTEByIndex(p, index) : nullptr;
    if (!te) return nullptr;
    // The stored index and the current element are changed together. currentIndex reads the one
    // and currentTE the other, and the selection code relies on both meaning the same element.
    p->TEIndex[layerOf(p)] = int16_t(index);
    LayoutSetCurTE(p, te);
    return te;
}

TE_RECORD* currentTE(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutCurTE(p);
    return te ? te : LayoutGetCurrentTE(p);
}

// A zero character stands for no text at that position. Negative positions are turned away before
// the layout is asked.
bool hasCharAt(LAYOUT_REC* p, TE_RECORD* te, int i) { return i >= 0 && TEGetCharAt(p, te, i) != 0; }

// Takes a snapshot of the caret. The line's top and height are those of the last measurement, and
// a page without a current element yields character 0 and an empty element ref.
TextPosition caretPosition(LAYOUT_REC* p) {
    const EditorState& s = CgEditorState();
    TextPosition pos{};
    TE_RECORD* te = currentTE(p);
    pos.elementIndex = currentIndex(p);
    pos.element = EditRefOf(p, pos.elementIndex, te);
    pos.charIndex = te ? te->txIndex : 0;
    pos.lineTop = s.lineTop;
    pos.lineHeight = s.lineHeight;
    return pos;
}

// Compares position only. The refs and line measures may differ without making two places
// different.
bool samePlace(const TextPosition& a, const TextPosition& b) {
    return a.elementIndex == b.elementIndex && a.charIndex == b.charIndex;
}

// Top, bottom and the x of a character of element index (made current for the measure).
struct LinePlace {
    int top, bottom, x, left, right;
};
// In a vertical layer x holds the distance down the column instead. An absent element returns
// false with nothing changed, so that exit has nothing to put back.
bool measurePlace(LAYOUT_REC* p, int index, int charIndex, LinePlace* out) {
    TE_RECORD* saved = LayoutCurTE(p);
    const int16_t savedIndex = p->TEIndex[layerOf(p)];
    TE_RECORD* te = selectElement(p, index);
    if (!te) return false;
    EngineRect r{};
    LayoutGetTEBounds(p, &r, 1, nullptr);
    out->top = r.top;
    out->bottom = r.bottom;
    out->left = r.left;
    out->right = r.right;
    if (EditIsVerticalLayer(p)) {
        out->x = TEEstimateWidth(p, te, charIndex);
    } else {
        // Tabs at the position are skipped forward first.
        int c = charIndex;
        while (TEGetCharAt(p, te, c) == 9) ++c;
        int x = 0;
        TEGetCharPosition(p, te, c, &x, nullptr);
        out->x = x;
    }
    // Both halves of the selection of the current element go back, as measuring must not move the
    // caret to another element.
    p->TEIndex[layerOf(p)] = savedIndex;
    LayoutSetCurTE(p, saved);
    return true;
}

// The text area's edges: the page, or the box of attached text.
void textArea(LAYOUT_REC* p, int* left, int* right) {
    *left = 0;
    *right = p->pXPIXELS - 1;
    if (p->pInputMode & 2) {
        if (GE_RECORD* g = LayoutCurGE(p)) {
            *left = g->gCrsr[0];
            *right = g->gCrsr[0] + g->gSize[0] - 1;
        }
    }
}

// Covers the selection with one to three rectangles and returns 1 when it has drawn. It counts on
// selStart coming before selEnd, which SEL_EXTEND arranges.
int drawHighlight(LAYOUT_REC* p) {
    EditorState& s = CgEditorState();
    EditorHost& h = EditHost();
    // An empty or dropped selection removes the old highlight once; highlightPieces keeps later
    // calls from asking the host again.
    if (!LayoutGetPickSelect(p) || samePlace(s.selStart, s.selEnd)) {
        if (s.highlightPieces) h.drawSelectionHighlight(nullptr, 0);
        s.highlightPieces = 0;
        return 0;
    }
    LinePlace a{}, b{};
    if (!measurePlace(p, s.selStart.elementIndex, s.selStart.charIndex, &a) ||
        !measurePlace(p, s.selEnd.elementIndex, s.selEnd.charIndex, &b))
        return 0;
    EngineRect pieces[3];
    int n = 0;
    const bool vertical = EditIsVerticalLayer(p);
    if (s.selStart.elementIndex == s.selEnd.elementIndex) {
        // The end character is not part of the selection, so x from 40 to 100 is painted as 40 to
        // 99.
        const int lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        pieces[n++] = vertical ? EngineRect{a.left, lo, a.right, hi - 1} : EngineRect{lo, a.top, hi - 1, a.bottom};
    } else if (vertical) {
        // Columns: the start column from the caret down, the columns between, the end column to the caret.
        pieces[n++] = EngineRect{a.left, a.x, a.right, p->pYLINES - 1};
        if (b.left > a.right + 1) pieces[n++] = EngineRect{a.right + 1, 0, b.left - 1, p->pYLINES - 1};
        pieces[n++] = EngineRect{b.left, 0, b.right, b.x - 1};
    } else {
        int left, right;
        textArea(p, &left, &right);
        pieces[n++] = EngineRect{a.x, a.top, right, a.bottom};
        // The middle piece exists only where there is a gap. If the first line ends at 139 and the
        // last begins at 180 it fills 140 to 179; for touching lines it is left out.
        if (b.top > a.bottom + 1) pieces[n++] = EngineRect{left, a.bottom + 1, right, b.top - 1};
        pieces[n++] = EngineRect{left, b.top, b.x - 1, b.bottom};
    }
    h.drawSelectionHighlight(pieces, n);
    s.highlightPieces = n;
    return 1;
}

// The attribute walk's remembered caret.
struct Walk {
    // There is one walk for the whole program, so a second cannot be run inside the first. The
    // element's txIndex serves as the walk's cursor, which is why the caret's character is saved
    // along with its element.
    bool active;
    int savedIndex;
    int16_t savedCharIndex;
    TE_RECORD* record;
} g_walk{};

// Puts the caret back and forgets the walk. It returns false so that EditNextPickedTE can end and
// report the end in one statement.
bool endWalk(LAYOUT_REC* p) {
    if (TE_RECORD* te = selectElement(p, g_walk.savedIndex)) te->txIndex = g_walk.savedCharIndex;
    g_walk = Walk{};
    return false;
}

}  // namespace

// Carries out one selection command. index and charIndex matter only to SEL_EXTEND, which takes
// them as the far end and the caret as the near one. Unknown commands do nothing and return 0.
int EditSetTextSelection(LAYOUT_REC* p, int index, int charIndex, int command) {
    if (!p) return 0;
    EditorState& s = CgEditorState();
    switch (command) {
    case SEL_TO_CARET:
        s.selStart = s.selEnd = s.anchor = caretPosition(p);
        return 0;
    case SEL_DRAW:
        return drawHighlight(p);
    case SEL_CLEAR:
        // The pick flag must go first: SEL_RESET moves the selection ends to the caret only when
        // the flag is clear.
        LayoutClearPickSelect(p);
        LayoutMergeAttrRuns(p, 0, 0, 0);
        return EditSetTextSelection(p, index, charIndex, SEL_RESET);
    case SEL_EXTEND: {
        LayoutSetPickSelect(p);
        TextPosition caret = caretPosition(p);
        TextPosition from = caret;
        from.elementIndex = index;
        from.charIndex = charIndex;
        from.element = EditRefOf(p, index, LayoutGetTEByIndex(p, index));
        // Start is kept before end whichever way the selection was made. With the caret at 9 and
        // charIndex 4 in the same element, the selection runs from 4 to 9; across elements the
        // lower index comes first.
        if (index == caret.elementIndex) {
            s.selStart = s.selEnd = caret;
            s.selStart.charIndex = std::min(charIndex, caret.charIndex);
            s.selEnd.charIndex = std::max(charIndex, caret.charIndex);
        } else if (index < caret.elementIndex) {
            s.selStart = from;
            s.selEnd = caret;
        } else {
            s.selStart = caret;
            s.selEnd = from;
        }
        return 1;
    }
    case SEL_RESET:
        if (s.highlightPieces) EditHost().drawSelectionHighlight(nullptr, 0);
        s.highlightPieces = 0;
        // While text is still picked only the highlight goes away, and the ends are kept for a
        // later SEL_DRAW.
        if (!LayoutGetPickSelect(p)) {
            s.selStart = s.selEnd = s.anchor = caretPosition(p);
            LayoutUpdateCharWidths(p);
        }
        return 0;
    default:
        return 0;
    }
}

// Steps through the text a command applies to, one place per call. The first call saves the caret
// and goes to the first place, later calls advance, and false means the end with the caret
// restored. A caller has to go on until false, or the caret stays moved and the next walk starts
// in the middle.
bool EditNextPickedTE(LAYOUT_REC* p, int all, int step) {
    if (!p) return false;
    const EditorState& s = CgEditorState();
    const bool picked = LayoutGetPickSelect(p);
    if (!g_walk.active) {
        TE_RECORD* te = currentTE(p);
        if (!te) return false;
        g_walk.active = true;
        g_walk.savedIndex = currentIndex(p);
        g_walk.savedCharIndex = te->txIndex;
        g_walk.record = te;
        if (picked) {
            TE_RECORD* start = selectElement(p, s.selStart.elementIndex);
            if (!start) return endWalk(p);
            start->txIndex = int16_t(s.selStart.charIndex);
            g_walk.record = start;
            return true;
        }
        // With no selection and the setting off, the walk ends before its first place, so the
        // command changes nothing.
        if (!all && !CgSettings().renderFlags[0]) return endWalk(p);
        // With step set, and nothing picked, the walk visits each character of the element from 0
        // on.
        if (step) {
            te->txIndex = 0;
            return true;
        }
        // Without step there is a single visit. It goes to the attribute run at the caret if that
        // run has its own changes, and otherwise to the element as a whole.
        if (!all) {
            TE_RECORD* caret = EditGetCaretTE(p);
            if (caret && TxLocalMod(caret)) g_walk.record = caret;
        }
        return true;
    }
    TE_RECORD* te = currentTE(p);
    if (!te) return endWalk(p);
    if (picked) {
        const int index = currentIndex(p);
        // In elements before the last one the text runs to its end, not to a stored position, so
        // the missing character is what moves the walk on.
        if (index < s.selEnd.elementIndex) {
            te->txIndex = int16_t(te->txIndex + 1);
            if (!hasCharAt(p, te, te->txIndex)) {
                // The next element at character 0; past the layer's last element the walk ends.
                TE_RECORD* next = selectElement(p, index + 1);
                if (!next) return endWalk(p);
                next->txIndex = 0;
                te = next;
            }
        } else {
            te->txIndex = int16_t(te->txIndex + 1);
            // The end is not visited: a selection from 2 to 5 in one element gives 2, 3 and 4.
            if (te->txIndex >= s.selEnd.charIndex) return endWalk(p);
        }
        g_walk.record = te;
        return true;
    }
    if (step) {
        te->txIndex = int16_t(te->txIndex + 1);
        if (hasCharAt(p, te, te->txIndex)) {
            g_walk.record = te;
            return true;
        }
    }
    return endWalk(p);
}

// The record is available only between a true result of EditNextPickedTE and the end of that walk.
TE_RECORD* EditPickedRecord() { return g_walk.active ? g_walk.record : nullptr; }

TE_RECORD* EditPickedRun(LAYOUT_REC* p) {
    TE_RECORD* at = EditPickedRecord();
    return p && at ? LayoutGetCharAttrRun(p, at, -1, ATTR_RUN_MARK) : nullptr;
}

// Finds the attribute run under the caret, or under the selection's start when text is picked. The
// element itself is returned when it has no runs flagged or when none covers the position; null
// comes back only without a page or element.
TE_RECORD* EditGetCaretTE(LAYOUT_REC* p) {
    TE_RECORD* te = p ? currentTE(p) : nullptr;
    if (!te || !(te->txFlags & TX_XLINK)) return te;
    EditorState& s = CgEditorState();
    int pos;
    if (LayoutGetPickSelect(p)) {
        pos = s.selStart.charIndex;
    } else {
        // A caret behind the last character has no run of its own, so it steps back to a character
        // that exists: in a text of three, 3 becomes 2. The position found is also stored as the
        // selection start.
        pos = te->txIndex;
        while (pos > 0 && !hasCharAt(p, te, pos)) --pos;
        s.selStart.charIndex = pos;
    }
    TE_RECORD* found = te;
    lay::walk(p, te->txTEExt, 4, [&](int i) {
        TE_RECORD* run = LayoutRec<TE_RECORD>(p, i);
        // In a run record txFirst is the first character and txIndex the length, not a caret. A
        // run with 4 and 3 covers characters 4, 5 and 6.
        if (pos >= run->txFirst && pos < run->txFirst + run->txIndex) {
            found = run;
            return false;
        }
        return true;
    });
    return found;
}

// ---- scrolling, refreshing, fitting ----
int EditComputeScrollOffset(int position, int extent) {
    // Positions within the first screen need no scroll. Others get an offset in steps of half a
    // screen: with extent 480, position 500 gives 240 and position 1000 gives 720, while -10 gives
    // -240. The clamp keeps offset plus extent within 32767.
    if (position >= 0 && position < extent) return 0;
    // Below an extent of 2 there is no half step to scroll by.
    if (extent < 2) return 0;
    const int half = extent / 2;
    return ClampToRange((position / half - 1) * half, extent - 32767, 32767 - extent);
}

int EditScrollGraphicIntoView(LAYOUT_REC* p) {
    GE_RECORD* g = p ? LayoutCurGE(p) : nullptr;
    if (!g) return 0;
    EditorHost& h = EditHost();
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    // The graphic's centre decides. One that is partly off the screen stays where it is as long as
    // its centre shows.
    const int cx = g->gCrsr[0] + g->gSize[0] / 2, cy = g->gCrsr[1] + g->gSize[1] / 2;
    int moved = 0;
    if (cy < oy || cy > oy + p->pYLINES - 1) {
        const int y = EditComputeScrollOffset(cy, p->pYLINES);
        if (y != oy && y >= 1) {
            h.setScrollOrigin(p, ox, y);
            EditRefreshPage(p, 0);
            // The horizontal step passes oy on, so it must hold the new value or the vertical
            // scroll would be undone.
            oy = y;
            moved = 1;
        }
    }
    if (h.horizontalScrolling(p) && (cx < ox || cx > ox + p->pXPIXELS - 1)) {
        const int x = EditComputeScrollOffset(cx, p->pYLINES);
        if (x != ox && x >= 1) {
            h.setScrollOrigin(p, x, oy);
            EditRefreshPage(p, 0);
            moved = 1;
        }
    }
    if (moved) h.updateView();
    return moved;
}

void EditRefreshPage(LAYOUT_REC* p, int flags) {
    if (!p) return;
    if (flags & REFRESH_BACKDROP) {
        if (WrenImage* back = EditHost().ensureBackImage(p)) LayoutDrawBackdrop(p, back);
    }
    // Redraws still waiting are dropped because the whole visible area is rendered next anyway.
    EditClearDeferredRedraws();
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    // REFRESH_PAGE_ONLY takes the lowest bit out of the render mode.
    int mode = (flags & REFRESH_PAGE_ONLY) ? 14 : 15;
    if (flags & REFRESH_FLAG_800) mode |= 0x800;
    EditRenderRegion(p, nullptr, ox, oy, p->pXPIXELS, p->pYLINES, mode);
}

void EditHomeFirstTE(LAYOUT_REC* p) {
    if (!p) return;
    TE_RECORD* te = selectElement(p, 0);
    const int lines = p->pYLINES;
    // Integer division rounds the base line down to the top of its screen: 1000 with 480 lines
    // gives 960. The test on lines prevents a division by zero.
    const int y = te && lines > 0 ? te->txBase / lines * lines : 0;
    EditHost().setScrollOrigin(p, 0, std::max(y, 0));
    EditRefreshPage(p, REFRESH_BACKDROP);
}

// Moves to the screen that holds the current text and sets the current elements anew from the
// layout. It does not redraw; the result 1 tells the caller that the vertical origin has really
// changed.
int EditScrollToTop(LAYOUT_REC* p) {
    if (!p) return 0;
    int32_t ox, oy;
    EditGetRenderOrigin(p, &ox, &oy);
    TE_RECORD* te = currentTE(p);
    const int lines = p->pYLINES;
    int y = te && lines > 0 ? te->txBase / lines * lines : 0;
    if (y < 0) y = 0;
    EditHost().setScrollOrigin(p, 0, y);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    int32_t nx, ny;
    EditGetRenderOrigin(p, &nx, &ny);
    return ny != oy ? 1 : 0;
}

// Returns 0 when the line fits and 1 when it does not, after a beep. Pages of type 1 have no lower
// limit here, and flag 2 lifts it for type 2 pages with 0x200 set. A page without text counts as
// not fitting.
int EditCheckLineFits(LAYOUT_REC* p, int height, int flags) {
    if (!p) return 0;
    if (p->pTYPE == 1) return 0;
    if (p->pTYPE == 2 && (p->pFLAGS & 0x200) && (flags & 2)) return 0;
    TE_RECORD* te = currentTE(p);
    const int extent = EditIsVerticalLayer(p) ? p->pXPIXELS : p->pYLINES;
    // Reaching the extent exactly still fits: base 460 plus 20 passes on 480 lines, 470 plus 20
    // does not.
    if (te && te->txBase + height <= extent) return 0;
    EditorHost& h = EditHost();
    h.beep();
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    if (w && w->rollConversion) {
        h.setEventType(p, 1, 1);
        h.resetWindowAndSpeed(p);
    }
    // Flag 1 renders the text's own area again, so the display matches the record after the
    // refused change.
    if ((flags & 1) && te) {
        EngineRect r{};
        LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        EditRenderRegion(p, &r, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, 3);
    }
    return 1;
}

void EditBaselineFromFont(LAYOUT_REC* p) {
    TE_RECORD* te = p ? currentTE(p) : nullptr;
    if (!te) return;
    const TE_RECORD* caret = EditGetCaretTE(p);
    int a = 0, d = 0;
    TEFontEntryMetrics(p, caret->txFont, &a, &d);
    const int cell = a + d + 1;
    if (cell <= 0) return;
    // Shares the height out by the font's proportions: a = 30 and d = 9 make a cell of 40, so
    // height 80 puts the base at 60. Font and height come from the run at the caret, but the
    // result goes to the element.
    te->txBase = int16_t(caret->txHeight * a / cell);
}

int EditResetAfterLoad(LAYOUT_REC* p) {
    EditorState& s = CgEditorState();
    CgMemFree(s.textClipboard);
    // Clearing the pointer after the free keeps EditResetEditorState from freeing the same block
    // again.
    s.textClipboard = nullptr;
    s.textClipboardCount = 0;
    // Layer -1 marks the ref as empty, and EditResolveRef then returns null for it.
    s.rememberedTE = EditorElementRef{-1, 0, 0};
    return EditScrollToTop(p);
}
