// Character entry: one character into the current text element at its caret,
// with the word wrap that keeps the line inside its bounds.
#include "edit/text_enter_char.h"

#include <algorithm>
#include <vector>

#include "edit/arabic_shaping.h"
#include "edit/edit_apply_text_style_change.h"
#include "edit/edit_fit_text_to_box.h"
#include "edit/edit_redraw_text_style_users.h"
#include "edit/selection_redraw.h"
#include "edit/text_delete.h"
#include "edit/text_get_element_chars.h"
#include "editor_host.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "row_store.h"
#include "text_model.h"
#include "text_render.h"

// Enters one character at the caret of the current text element, or changes one character's
// kerning. TextEnterChar measures the tab field around the caret, inserts the character with its
// attribute run and measures again; the old and new positions then decide between a line break and
// a pixel shift of the display. A break copies the line, takes the tail out and sends it through
// TextEnterChar on the next line, so the two functions recurse and a break can run on down several
// lines. The layer's TEIndex and the current element are shared state that must be changed as a
// pair, because the character functions work on the current element.
int CgPageInterfaceMode() { return CgSwitches().pageInterfaceMode; }

namespace {

// An xLayer out of range counts as layer 0, so the result can index TEIndex and TEFirst and serve
// as a shift count without a further check.
int layerOf(const LAYOUT_REC* p) { return p->xLayer >= 0 && p->xLayer < LAYOUT_LAYERS ? p->xLayer : 0; }
bool vertical(const LAYOUT_REC* p) { return (p->layerTextDirBits >> layerOf(p)) & 1; }

// The box or path of box text (the current graphic element), or NULL.
GE_RECORD* textBox(LAYOUT_REC* p, const TE_RECORD* te) {
    // The box is not looked up from te: it is whatever graphic element is current, so the caller
    // must have the one belonging to te selected.
    if (!te || !(te->txFlags & TX_GOTEXT)) return nullptr;
    GE_RECORD* ge = LayoutCurGE(p);
    return ge && GeHasText(ge) ? ge : nullptr;
}
int fitMode(const GE_RECORD* box) { return box ? (box->gFlags >> 3) & 7 : 0; }

int charX(LAYOUT_REC* p, TE_RECORD* te, int index) {
    int x = 0;
    TEGetCharPosition(p, te, index, &x, nullptr);
    return x;
}

// Takes the character at index out of the current element, its runs following.
void removeChar(LAYOUT_REC* p, TE_RECORD* te, int index) {
    // TEShiftAttrRuns works from the element's caret, so the caret is set just past the character
    // for the call. It is then put back unchanged, even when it stood behind the removed
    // character; callers correct it themselves.
    const int16_t saved = te->txIndex;
    te->txIndex = int16_t(index + 1);
    TEShiftAttrRuns(p, te, -1);
    te->txIndex = saved;
    LayoutDeleteChar(p, index);
}

// Puts c at index with the runs around it, no wrap and no display.
bool putChar(LAYOUT_REC* p, TE_RECORD* te, int index, uint16_t c) {
    const int16_t saved = te->txIndex;
    te->txIndex = int16_t(index);
    TEShiftAttrRuns(p, te, 1);
    // The runs were moved before the insertion. When no cell can be had they are moved back, or
    // they would cover one character more than the line holds.
    if (LayoutInsertChar(p, index, c, 0, 0, 0) < 0) {
        TEShiftAttrRuns(p, te, -1);
        te->txIndex = saved;
        return false;
    }
    // The caret is restored and not advanced, so a caller adding several characters must count the
    // index up itself.
    te->txIndex = saved;
    if (TX_CHAR* ch = LayoutGetTXCharPtr(p, index)) TEMeasureGlyph(p, LayoutGetCharAttrRun(p, te, index, 0), ch, GLYPH_MEASURE);
    return true;
}

// The bounds a line must keep to along its direction.
void lineBounds(LAYOUT_REC* p, GE_RECORD* box, int* low, int* high) {
    // Both bounds are inclusive pixel positions: a box at 100 with size 50 gives 100 to 149. A box
    // comes first, then the window of an LF_NQL page, then the safe title area, whose right edge
    // is widened to tabPos[4] when that lies further out.
    const bool vert = vertical(p);
    if (box) {
        *low = box->gCrsr[vert ? 1 : 0];
        *high = *low + box->gSize[vert ? 1 : 0] - 1;
    } else if (p->flags & LF_NQL) {
        *low = p->pWINDOW[vert ? 1 : 0];
        *high = p->pWINDOW[vert ? 3 : 2];
    } else {
        EngineRect sa{};
        CgGetSafeTitleArea(p, &sa);
        if (vert) {
            *low = sa.top;
            *high = sa.bottom;
        } else {
            *low = sa.left;
            *high = std::max<int>(sa.right, p->tabPos[4]);
        }
    }
}

// Shows the warning of a refused character once until a character passes.
void boundsWarning(LAYOUT_REC* p, int message) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    // The flag stays set until TextEnterChar passes its range check, so holding a key down at the
    // limit brings one message. Without a work block there is nowhere to remember it and the
    // message comes each time.
    if (w && w->boundsWarning) return;
    if (w) w->boundsWarning = 1;
    CgShowEngineMessage(message, nullptr, "Warning in pagecore.dll", MSG_OWNER_ANY);
}

// Removes a line that was made for a wrap that cannot go on, making the old one current again.
void dropNewLine(LAYOUT_REC* p, int oldIndex) {
    const int L = layerOf(p);
    // An unchanged index means the insertion made no element, and then only the current element is
    // restored. Otherwise the character cells are freed before the element is unlinked, since
    // afterwards nothing would lead to them.
    if (p->TEIndex[L] != oldIndex) {
        if (TE_RECORD* made = LayoutCurTE(p)) {
            if (made->txFirst >= 0) LayoutFreeCells(p, made->txFirst, 8);
            made->txFirst = -1;
        }
        LayoutUnlinkTE(p, p->TEIndex[L], &p->TEFirst[L]);
    }
    p->TEIndex[L] = int16_t(oldIndex);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
}

// What TextEnterChar knew when it found the overflow, handed on so that breakLine can choose the
// break and, if need be, enter c a second time with the same flags, template and state.
struct WrapArgs {
    uint16_t c;
    uint32_t flags;
    const TE_RECORD* templ;
    TextInputState* state;
    TE_RECORD* run;        // the run at the caret before the insertion
    GE_RECORD* box;
    int justification;
    int low, high;         // the line's bounds
};

// Breaks the current line after c was entered before the caret. Returns the
// result of the entry.
int breakLine(LAYOUT_REC* p, const WrapArgs& a) {
    TE_RECORD* te = LayoutCurTE(p);
    // The caret already stands behind c, so c is character cursor - 1 in the line and in the copy
    // taken below.
    const int cursor = te->txIndex;  // after the new character
    TX_CHAR* newChar = LayoutGetTXCharPtr(p, cursor - 1);
    const int charWidth = newChar ? newChar->txCWidth + newChar->txCKern : 0;
    // A character wider than the whole range would move from line to line: nothing is broken.
    if (charWidth > a.high - a.low + 1) return 1;

    // The copy includes c and is taken before anything is removed: the tail is entered again from
    // these arrays, characters and attributes alike, after it has left the line.
    const int count = LayoutCountChars(p);
    uint16_t* codes = static_cast<uint16_t*>(CgMemAlloc(size_t(count + 1) * 2));
    uint8_t* records = static_cast<uint8_t*>(CgMemAlloc(size_t(count + 1) * CHAR_TRANSFER_BYTES));
    if (!codes || !records) {
        CgMemFree(codes);
        CgMemFree(records);
        return 0;  // the character stays on the line
    }
    const int copied = TextGetElementChars(p, te, codes, records, count + 1, 0);
    const bool hadRuns = (te->txFlags & TX_XLINK) != 0;

    // The break index i is the first character that moves. It starts at the last character, which
    // is the final answer when the font may be broken anywhere.
    int i = copied - 1;
    bool anywhere = false;
    if (TextFontIsFarEast(p, a.run)) {
        TESelectFont(p, a.run);
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        anywhere = w && FontLibBreakAnywhere(FontHandleFromSlot(w->fontHandle), a.c) != 0;
    }
    if (!anywhere) {
        while (i > 0 && codes[i] == ' ') --i;
        while (i > 0 && codes[i] != ' ') --i;
    }
    // With "the big dog" the search ends on the space at 7. If the space stays, i becomes 8 and
    // "dog" moves; with right justification i remains 7 and the space moves along.
    if (i >= 0 && i < copied && codes[i] == ' ' && TextSpaceStaysOnLine(a.justification, te, a.box)) ++i;
    // No usable space was found. On an LF_NQL page whose line did not begin at the window's edge
    // the whole line moves down, once, as the flag is cleared here; in other cases just the last
    // character moves, so that something stays behind.
    if (i == 0) {
        LayoutWorkBlock* w = LayoutGetWorkBlock(p);
        if ((p->flags & LF_NQL) && w && w->lineStarted) w->lineStarted = 0;
        else i = copied - 1;
    }
    // True when c itself belongs to the moving tail. The count moved then says how many tail
    // characters lie before the caret: i 8 and cursor 11 give 3.
    bool before = i < cursor && cursor <= copied;
    int moved = cursor - i;
    // A space typed at the line's end has done its work by causing the break. With i at copied the
    // tail is empty, so the space is taken out below, not entered again, and the caret goes to the
    // start of the next line.
    if (copied == cursor && a.c == ' ') {
        before = true;
        moved = 0;
        i = copied;
    }

    EditRedrawTextStyleUsers(p, -1);
    // c comes out before the next line is secured, so a failure there leaves the line as it was
    // before typing. This also shifts every character behind c down by one, which the removal
    // below allows for.
    removeChar(p, te, cursor - 1);
    te->txIndex = int16_t(cursor - 1);
    const int L = layerOf(p);
    const int oldIndex = p->TEIndex[L];
    const int oldCursor = cursor - 1;

    // The next line is made sure of before anything moves.
    const bool nql = (p->flags & LF_NQL) != 0;
    const int step = te->txHeight + te->txLeading;
    bool haveLine = false;
    if (te->txTENext == -1) {
        // Kept before the insertion, because LayoutInsertTEAfterCurrent makes the new element
        // current and its left position may have to be taken from the old line.
        const int shift = (a.flags & ENTER_BREAK_MODE) == 2 ? -1 : CgSettings().cgFlags[1];
        const TE_RECORD old = *te;
        if (EditCheckLineFits(p, step, 0) == 0 && LayoutInsertTEAfterCurrent(p, step, shift, 1, 1)) {
            haveLine = true;
            TE_RECORD* made = LayoutCurTE(p);
            // txTLXPos counts from tabPos[0], so the low bound is converted: low 120 with
            // tabPos[0] at 100 gives 20.
            if (made && (made->txFlags & TX_TABLESS)) made->txTLXPos = int16_t(nql ? a.low - p->tabPos[0] : old.txTLXPos);
        } else {
            dropNewLine(p, oldIndex);
        }
    } else {
        p->TEIndex[L] = int16_t(oldIndex + 1);
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        haveLine = LayoutCurTE(p) != nullptr;
        if (!haveLine) dropNewLine(p, oldIndex);
    }
    if (!haveLine) {
        CgMemFree(codes);
        CgMemFree(records);
        return 0;  // the typed character is out again; the line keeps its tail
    }
    TE_RECORD* next = LayoutCurTE(p);
    const int newIndex = p->TEIndex[L];
    // Leading tabs of the next line stay in front; the tail is entered behind them, before any
    // text already there.
    int lineStart = 0;
    while (TEGetCharAt(p, next, lineStart) == 9) ++lineStart;
    next->txIndex = int16_t(lineStart);

    // The tail leaves the old line: in the line, after c came out, code k of
    // the copy stands at k, or k - 1 past the old caret.
    p->TEIndex[L] = int16_t(oldIndex);
    LayoutSetCurTE(p, te);
    // With c in the tail, the characters before i have not shifted and removal starts at i. With c
    // ahead of it they have: if i is 7, code 7 now stands at 6.
    const int from = before ? i : i - 1;
    // Removing from the end keeps the lower indexes valid while the loop runs.
    for (int k = LayoutCountChars(p) - 1; k >= from && k >= 0; --k) removeChar(p, te, k);
    if (!before) te->txIndex = int16_t(oldCursor);
    else te->txIndex = int16_t(std::min(oldCursor, LayoutCountChars(p)));
    EditApplyTextStyleChange(p, -1);

    p->TEIndex[L] = int16_t(newIndex);
    LayoutSetCurTE(p, next);
    int entered = i;
    for (; entered < copied; ++entered) {
        const auto* r = reinterpret_cast<const CharTransferRecord*>(records + size_t(entered) * CHAR_TRANSFER_BYTES);
        // A local copy, so that the template passed on does not point into the transfer buffer.
        TE_RECORD attrs = r->attributes;
        const TE_RECORD* templ = &attrs;
        // If the old line had no runs and the next line looks the same, no template is passed,
        // which spares a separate run for each moved character.
        if (!hadRuns && LayoutAttrRunsEqual(p, nullptr, &attrs, LayoutCurTE(p))) templ = nullptr;
        // Just the break mode is passed on: no pixel shifting for the tail, but wrapping stays
        // possible, and that is how a full next line pushes its own tail further down.
        if (!TextEnterChar(p, codes[entered], 0, a.flags & ENTER_BREAK_MODE, templ, a.state)) break;
    }
    EditApplyTextStyleChange(p, -1);
    int result = 1;
    if (entered < copied) {
        // What could not be entered goes back to the end of the old line, the typed character apart.
        result = 0;
        const int newCaret = LayoutCurTE(p) ? LayoutCurTE(p)->txIndex : 0;
        // Entering the tail may have moved on to a later line, so the index is read now and not
        // taken from newIndex.
        const int currentLine = p->TEIndex[L];
        p->TEIndex[L] = int16_t(oldIndex);
        LayoutSetCurTE(p, te);
        int at = LayoutCountChars(p);
        for (int k = entered; k < copied; ++k) {
            // oldCursor is the index of c in the copy. Leaving it out means a result of 0 also
            // tells the caller that c is not in the text.
            if (before && k == oldCursor) continue;
            // Put back without their records, these characters take the runs at the end of the old
            // line. A full cell pool ends the loop and the rest is lost.
            if (!putChar(p, te, at, codes[k])) break;
            ++at;
        }
        p->TEIndex[L] = int16_t(currentLine);
        TE_RECORD* cur = LayoutGetCurrentTE(p);
        LayoutSetCurTE(p, cur);
        if (cur) cur->txIndex = int16_t(std::min(newCaret, LayoutCountChars(p)));
    } else if (before && !nql) {
        TE_RECORD* cur = LayoutCurTE(p);
        // After the loop the caret stands behind the whole tail; here it returns to its place
        // behind c. With one leading tab and moved 3 it becomes 4. The limit matters when the line
        // broke again.
        if (cur) cur->txIndex = int16_t(std::min(lineStart + moved, LayoutCountChars(p)));
    }
    CgMemFree(codes);
    CgMemFree(records);
    // c belongs on the old line, which is shorter now. It is entered again at its old place with
    // the full flags, so the incremental display takes place in that inner call.
    if (!before) {
        p->TEIndex[L] = int16_t(oldIndex);
        LayoutSetCurTE(p, LayoutGetCurrentTE(p));
        if (TE_RECORD* old = LayoutCurTE(p)) old->txIndex = int16_t(oldCursor);
        if (!TextEnterChar(p, a.c, 0, a.flags, a.templ, a.state)) result = 0;
    }
    return result;
}

// Shifts pixels of the line (bounds b) in the frame image and renders the uncovered strips.
bool shiftDisplay(LAYOUT_REC* p, const EngineRect& b, int oldStart, int newStart, int oldCursor, int newCursor,
                  int before, int after) {
    const int rows = b.bottom - b.top + 1;
    bool moved = false;
    // The text before the caret moves left when the field grows to that side. With oldStart 100,
    // newStart 90 and before 40 the span lands on 90 to 129, and the strip from 130 to 140 is
    // rendered afresh.
    if (newStart < oldStart && before > 0) {
        FrameImageShiftSpan(p, oldStart, b.top, newStart, rows, before);
        EngineRect strip{newStart + before, b.top, oldStart + before, b.bottom};
        EditRenderRegion(p, &strip, strip.left, strip.top, strip.right - strip.left + 1, rows, 5);
        moved = true;
    }
    if (newCursor > oldCursor && after > 0) {
        // The span is given by its last pixel here and by its first in the shift to the left: in
        // both cases the end that leads the move.
        FrameImageShiftSpan(p, oldCursor + after - 1, b.top, newCursor + after - 1, rows, after);
        EngineRect strip{oldCursor, b.top, newCursor - 1, b.bottom};
        EditRenderRegion(p, &strip, strip.left, strip.top, strip.right - strip.left + 1, rows, 5);
        moved = true;
    }
    if (moved) EditRenderRegion(p, &b, b.left, b.top, b.right - b.left + 1, rows, REDRAW_FLUSH);
    return moved;
}

}  // namespace

int TextFieldOverflows(int oldStart, int newStart, int oldEnd, int newEnd, int left, int right) {
    // The old middle tells on which side the field lay. A field of 100 to 200 growing to 215
    // crosses a right bound of 210; one that was at 300 to 400 already lies beyond it and does not
    // count, so it can be typed in without breaking.
    const int mid = (oldStart + oldEnd) / 2;
    if (mid >= left && newStart < left && newStart != oldStart) return 1;
    if (mid <= right && newEnd > right && newEnd != oldEnd) return 1;
    return 0;
}

int TextFontIsFarEast(LAYOUT_REC* p, const TE_RECORD* run) {
    if (!p || !run) return 0;
    // Without multiple languages the run's font is not asked for and -1 is passed instead. The
    // code page sits in bits 8 to 23 of the answer: 0x8003A400 gives 0x03A4, which is 932.
    const int16_t font = CgEnableMultipleLanguages() ? run->txFont : int16_t(-1);
    const int codePage = int((EditHost().fontCharsetFlags(p, font) >> 8) & 0xFFFF);
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

int TextSpaceStaysOnLine(int justification, const TE_RECORD* te, const GE_RECORD* box) {
    // The bits above the fit mode hold the box's justification, which replaces the argument:
    // gFlags 0x80 gives 2, so the space does not stay.
    if (te && (te->txFlags & TX_GOTEXT) && box) justification = box->gFlags >> 6;
    return justification != 2 ? 1 : 0;
}

int TextWrapAllowed(LAYOUT_REC* p, uint16_t c, int kernStep) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    const bool vert = vertical(p);
    const bool pageAllows = vert ? p->pTYPE != 1 : (p->pTYPE != 2 || (p->pFLAGS & 0x200));
    GE_RECORD* box = textBox(p, te);
    const bool boxText = (te->txFlags & TX_GOTEXT) != 0;
    // Kerning and tabs do not wrap, and neither does box text with a fit mode, which is fitted to
    // its box instead. TextEnterChar narrows the answer further for right-to-left fonts, text
    // paths, clocks and ENTER_NO_WRAP.
    return pageAllows && (boxText || (p->flags & LF_AUTOWW)) && kernStep == 0 && c != 9 &&
                   !(boxText && fitMode(box) != 0)
               ? 1
               : 0;
}

int TextEnterChar(LAYOUT_REC* p, uint16_t c, int kernStep, uint32_t flags, const TE_RECORD* templ,
                  TextInputState* state) {
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te || te->txFirst < 0) return 0;
    EditorHost& host = EditHost();
    LayoutWorkBlock* w = LayoutGetWorkBlock(p);
    TE_RECORD* run = LayoutGetCharAttrRun(p, te, -1, 0);
    const bool rtl = TEFontIsRightToLeft(p, run->txFont) != 0;
    bool wrap = TextWrapAllowed(p, c, kernStep) && !rtl;
    // Typing replaces the picked characters, while a kerning step leaves them. The deletion can
    // join lines, so element and run are fetched again.
    if (kernStep == 0 && LayoutGetPickSelect(p)) {
        EditDeleteSelection(p);
        te = LayoutCurTE(p);
        if (!te || te->txFirst < 0) return 0;
        run = LayoutGetCharAttrRun(p, te, -1, 0);
    }
    GE_RECORD* box = textBox(p, te);
    if ((box && (GePrimitive(box) == GE_TEXTPATH || (box->gFlags & GE_CLOCK))) || (flags & ENTER_NO_WRAP)) wrap = false;
    const bool incremental = (flags & ENTER_INCREMENTAL) != 0;
    if (incremental && c == 9) EditRedrawTextStyleUsers(p, -1);
    // Stale widths would make the old positions wrong, and both the overflow test and the pixel
    // shift compare against them.
    if (TEIsDirty(te)) LayoutUpdateCharWidths(p);

    const int cursor = te->txIndex;
    int fieldStart = 0, fieldEnd = 0;
    const int field = TEFindTabField(p, te, cursor, &fieldStart, &fieldEnd);
    const int justification = p->tabJust[std::clamp(field, 0, 15)];
    const int oldStart = charX(p, te, fieldStart);
    const int oldCursor = charX(p, te, cursor);
    int before = 0, after = 0;
    // The widths of the field on either side of the caret, taken before the insertion. They are
    // the two pieces that shiftDisplay moves, and after also gives the field's end in the overflow
    // test.
    if (incremental || wrap || (box && fitMode(box))) {
        before = TEMeasureCharRange(p, te, fieldStart, cursor - 1, nullptr);
        after = TEMeasureCharRange(p, te, cursor, fieldEnd, nullptr);
    }
    // Keeps positions inside 16 bits with a page width to spare: at 1920 pixels the field may not
    // start before -30847 and the caret may not pass 30847. The character is refused before it is
    // inserted.
    if (oldStart < p->pXPIXELS - 32767 || oldCursor > 32767 - p->pXPIXELS) {
        boundsWarning(p, MSG_TEXT_BOUNDS);
        return 0;
    }
    if (w) w->boundsWarning = 0;

    const bool readOnly = (p->flags & LF_READONLY) != 0;
    bool glyphProcessing = false;
    if (kernStep) {
        LayoutAdjustCharKern(p, rtl ? cursor : cursor - 1, kernStep);
        TESetDirty(te);
    } else {
        TEShiftAttrRuns(p, te, 1);
        glyphProcessing = TEFontUsesGlyphProcessing(p, run->txFont) != 0;
        if (LayoutInsertChar(p, cursor, c, 0, 0, 0) < 0) {
            TEShiftAttrRuns(p, te, -1);
            return 0;
        }
        // On a read-only page the character still goes in, but template, style and character set
        // are not applied, and the caller's state is not cleared at the end.
        if (!readOnly) {
            const uint32_t active = host.activeKeyboardLayout();
            if (!templ && CgEnableMultipleLanguages() && state && state->charset == 0 &&
                (active & 0xFFFF) != ((host.fontCharsetFlags(p, run->txFont) >> 8) & 0xFFFF) &&
                (!CgIsDbcsMode() || c >= 0x80))
                state->charset = uint16_t(host.layoutCharset(active) + 1);
            if (templ || (state && (state->style || state->charset))) {
                LayoutMergeAttrRuns(p, 1, cursor, cursor + 1);
                te = LayoutCurTE(p);
                TE_RECORD* own = LayoutGetCharAttrRun(p, te, cursor, ATTR_RUN_MARK);
                // Guards against the character having got no run of its own: the attributes would
                // then be written to the whole line or to a run that begins earlier. In a run,
                // txFirst is a character index.
                if (own != te && own->txFirst == cursor) {
                    if (templ) {
                        TECopyAttributes(own, templ);
                        own->txFont = templ->txFont;
                        LayoutCopyTEColor(p, own, const_cast<TE_RECORD*>(templ));
                        TxSetLocalMod(own, TxLocalMod(templ));
                    }
                    // Applied after the template and before the character set, so a style
                    // overrides the template and the character set has the last word on the font.
                    // Code 2005 is slot 4.
                    if (state && state->style > 2000 && state->style <= 2032) {
                        TxSetCGroup(own, state->style - 2001);
                        LayoutLoadTextStyle(p, own, 1, 7 | ((flags & ENTER_SLOT31) ? 0x10 : 0));
                        if (flags & ENTER_SLOT31) {
                            // Turns an offset from the first tab into one from the caret. An
                            // offset of 50 with tabPos[0] 100 and the caret at 180 becomes -30,
                            // the same place on the page.
                            own->txTLXPos = int16_t(own->txTLXPos + p->tabPos[0] - oldCursor);
                            const TE_RECORD* prev = cursor > 0 ? LayoutGetCharAttrRun(p, te, cursor - 1, 0)
                                                               : (templ ? templ : te);
                            own->txBase = int16_t(own->txBase - (prev == te ? te->txBase : te->txBase - prev->txBase));
                        }
                    }
                    if (state && state->charset)
                        own->txFont = host.fontCodeForCharset(p, own->txFont, state->charset - 1, active);
                }
            }
        }
        // In such a font the new character can change the glyphs around it, so the whole line is
        // measured again; otherwise the new glyph alone is enough.
        if (glyphProcessing) {
            TESetDirty(te);
            LayoutUpdateCharWidths(p);
        } else if (TX_CHAR* ch = LayoutGetTXCharPtr(p, cursor)) {
            TEMeasureGlyph(p, LayoutGetCharAttrRun(p, te, cursor, 0), ch, GLYPH_MEASURE);
        }
        te->txIndex = int16_t(cursor + 1);
    }

    int newStart = charX(p, te, fieldStart);
    int newCursor = charX(p, te, te->txIndex);
    if (kernStep == 0 && incremental && p->pTYPE == 2 && newStart < p->pXPIXELS - 32767) {
        // A crawl whose text would start beyond the coordinate range takes the character out again.
        removeChar(p, te, cursor);
        // removeChar puts back the caret it found, which was already behind the character, so it
        // is set to the old place here.
        te->txIndex = int16_t(cursor);
        boundsWarning(p, MSG_CRAWL_BOUNDS);
        return 0;
    }

    int result = 1;
    bool wrapped = false;
    if (wrap) {
        int low = 0, high = 0;
        lineBounds(p, box, &low, &high);
        bool overflow;
        // fieldEnd dates from before the insertion, hence the larger index. Vertical text is
        // tested against its far bound alone, horizontal text against both.
        if (vertical(p)) overflow = TEEstimateWidth(p, te, fieldEnd + 2) > high;
        else overflow = TextFieldOverflows(oldStart, newStart, oldCursor + after, newCursor + after, low, high) != 0;
        if (overflow) {
            wrapped = true;
            result = breakLine(p, WrapArgs{c, flags, templ, state, run, box, justification, low, high});
            te = LayoutCurTE(p);
            if (!te) return result;
        }
    }
    if (!wrapped && box && fitMode(box) && !(flags & ENTER_NO_FIT)) EditFitTextToBox(p, 0);
    // The character set and style serve one character; clearing them here lets a caller keep a
    // single state for a whole string.
    if (!readOnly && state) *state = TextInputState{};

    if (incremental && !wrapped && te) {
        // The line's bounds, measured once: drawing changes none of its characters.
        EngineRect bounds{};
        bool drawing = true;
        // Shifting pixels holds for unrotated text whose following part moves as one piece. A tab
        // with text behind it, or a rotated line, goes through the full update instead.
        if (!TxAngle(te) && (c != 9 || after == 0)) {
            LayoutGetTEBounds(p, &bounds, BOUNDS_EXTENTS, nullptr);
            shiftDisplay(p, bounds, oldStart, newStart, oldCursor, newCursor, before, after);
        } else {
            EditApplyTextStyleChange(p, -1);
            drawing = false;
        }
        if (drawing && kernStep == 0 && LayoutTEVisibilityOf(p, bounds) == 0) {
            TE_RECORD* own = LayoutGetCharAttrRun(p, te, cursor, 0);
            const bool onPath = box && GePrimitive(box) == GE_TEXTPATH;
            // The glyph is drawn by itself just when its shape does not depend on its neighbours,
            // on a path or on a special edge.
            if (!glyphProcessing && !onPath && !TEHasSpecialEdge(own)) {
                if (TX_CHAR* ch = LayoutGetTXCharPtr(p, cursor)) {
                    StorePosition pos{};
                    if (vertical(p)) {
                        const int right = box ? box->gCrsr[0] + box->gSize[0] - 1 : p->pXPIXELS;
                        // Columns are counted from the right edge, so the baseline is subtracted
                        // from it, and half the width centres the glyph on the column.
                        pos.x = ch->txCAdj - ch->txCWidth / 2 + right - TEGetCharBaseline(p, te, cursor);
                        pos.y = TEEstimateWidth(p, te, cursor);
                    } else {
                        // The glyph's top left, where the line's own render puts it
                        // (the baseline would draw it a line lower).
                        int x = 0, top = 0;
                        TEGetCharPosition(p, te, cursor, &x, &top);
                        pos.x = x + ch->txCAdj;
                        pos.y = top;
                    }
                    EngineRect out{};
                    TERenderGlyph(p, own, ch, nullptr, pos, &out, 9);
                }
            }
            EditRedrawTextSelectionWithin(p, REDRAW_FLUSH, bounds);
        }
    }
    if (kernStep == 0 && !wrapped && !readOnly && !(p->flags & LF_NQL) && te) {
        TextShapeArabic(p);
        // The caret steps back in front of the letter, so the next one is stored before it, as
        // right-to-left order needs. Digits and tabs leave it behind them: 1 then 2 is stored as
        // 12.
        if (rtl && !(c >= '0' && c <= '9') && c != 9 && te->txIndex > 0) te->txIndex = int16_t(te->txIndex - 1);
    }
    return result;
}
