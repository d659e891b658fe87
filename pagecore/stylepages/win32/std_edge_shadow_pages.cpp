// The edge and shadow pages of the standard text style.
#include <windows.h>

#include <cstdio>

#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/style_values.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "edit/draw_style_users.h"

namespace {

// Sizes are kept in signed bytes, hence 127. The eight directions fill the three low bits of the
// direction byte.
enum : int { SIZE_MAX_VALUE = 127, DIRECTIONS = 8 };

int clampTo(int v, int low, int high) { return v < low ? low : v > high ? high : v; }
bool textMode(LAYOUT_REC* p) { return p && (p->pInputMode & 3); }
// Excludes the text bits, so an input mode with both kinds of bits set is treated as text.
bool objectMode(LAYOUT_REC* p) { return p && !(p->pInputMode & 3) && (p->pInputMode & 4); }

HWND colourPage() { return StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_COLOUR, "STDCOLPICK"); }

// The standard colour page chooses a kind (as its swatch would, without
// showing an aspect page) before the header steps.
void chooseColour(int kind) {
    // An lParam of 0 marks the command as not coming from a swatch button, so the colour page
    // leaves the aspect page alone.
    if (HWND c = colourPage()) SendMessageA(c, WM_COMMAND, STDCOL_SWATCH_FACE + kind, 0);
}

// Gives the keyboard back to the editing view once a drop-down list has closed.
void focusView() {
    if (HWND view = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(view);
}

void focusEdit(HWND w, int id) {
    LAYOUT_REC* p = CgCurrentLayout();
    // Focus moves to a size box only in the text modes; otherwise it stays where it is.
    if (!textMode(p)) return;
    if (HWND c = GetDlgItem(w, id)) SetFocus(c);
}

// ---- edge ----

// The edge type shown by the lists, with the enabling of the bevel lists.
void showEdgeType(HWND w, int bits) {
    // The one type value drives all three lists. The profile is enabled for the bevel kinds only,
    // and the colour option only for the outward bevel.
    const int kind = StyleEdgeKindIndex(bits);
    StyleListSet(w, STDEDGE_KIND, kind);
    StyleListSet(w, STDEDGE_COLOUR_OPTION, StyleEdgeColourOptionIndex(bits));
    StyleListSet(w, STDEDGE_PROFILE, StyleEdgeProfileIndex(bits));
    StyleEnable(w, STDEDGE_PROFILE, StyleEdgeIsBevelIndex(kind));
    StyleEnable(w, STDEDGE_COLOUR_OPTION, kind == STYLE_EDGE_BEVEL_OUT);
}

// A list without a selection returns a negative index, which the clamp turns into entry 0, so the
// three indexes are in range for the encoding.
int edgeTypeOfLists(HWND w) {
    return StyleEdgeTypeBits(clampTo(StyleListGet(w, STDEDGE_KIND), 0, STYLE_EDGE_KINDS - 1),
                             clampTo(StyleListGet(w, STDEDGE_COLOUR_OPTION), 0, STYLE_EDGE_COLOUR_OPTIONS - 1),
                             clampTo(StyleListGet(w, STDEDGE_PROFILE), 0, STYLE_EDGE_PROFILES - 1));
}

void refreshEdge(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    StylePageRefreshScope guard(w);
    if (textMode(p)) {
        TE_RECORD* caret = EditGetCaretTE(p);
        // With no caret element the lists keep what they last showed.
        if (!caret) return;
        showEdgeType(w, caret->txEdgeType);
        // A negative size shows as 0, which is also the lowest value writeEdge() stores.
        StylePosSet(w, STDEDGE_SIZE, clampTo(caret->txEdge, 0, SIZE_MAX_VALUE));
    } else if (GE_RECORD* ge = objectMode(p) ? LayoutCurGE(p) : nullptr) {
        // The cast stops sign extension: a type byte of 0x90 is passed as 144 and not as -112.
        showEdgeType(w, uint8_t(ge->gBevlType));
        StylePosSet(w, STDEDGE_SIZE, clampTo(ge->gBevl, 0, SIZE_MAX_VALUE));
    }
}

// The lists' bits into every picked element (or the current graphic's bevel
// type in object mode), with the slot or draw-style slot stored.
void writeEdgeLists(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    const int bits = edgeTypeOfLists(w);
    // Run on the combined bits before they are stored, so the lists and their enabling show what
    // the bits mean.
    showEdgeType(w, bits);
    if (textMode(p)) {
        StyleWritePickedWith(p, STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT,
                             [&](LAYOUT_REC*, TE_RECORD* run) { run->txEdgeType = uint8_t(bits); });
    } else if (GE_RECORD* ge = objectMode(p) ? LayoutCurGE(p) : nullptr) {
        {
            // The bracket covers both the change and the slot store and closes before the button
            // is refreshed.
            EditUpdateScope bracket(0);
            ge->gBevlType = int8_t(bits);
            EditApplyDrawStyleChange(p, ge->gCode);
        }
        StyleRefreshSlotButton(ge->gCode - 1);
    }
}

// A moving size positioner passes all as false, so the edge type of each picked run is kept; an
// apply writes both.
void writeEdge(HWND w, bool all, TE_RECORD* run) {
    run->txEdge = int8_t(clampTo(StylePosGet(w, STDEDGE_SIZE), 0, SIZE_MAX_VALUE));
    if (all) run->txEdgeType = uint8_t(edgeTypeOfLists(w));
}

// ---- shadow ----

void showShadowBitmap(HWND w, int direction) {
    char name[16];
    std::snprintf(name, sizeof name, "SHADOW%d", direction & 7);
    HWND picture = GetDlgItem(w, STDSHADOW_PICTURE);
    // Checked before the bitmap is loaded, so no handle is created without a control to take it.
    if (!picture) return;
    // The resource name ends in the direction, so direction 3 loads SHADOW3. Zero width and height
    // without a default-size flag keep the bitmap's own size.
    HANDLE bitmap = LoadImageA(static_cast<HINSTANCE>(CgModuleInstance()), name, IMAGE_BITMAP, 0, 0, 0);
    // BM_SETIMAGE returns the bitmap shown before. The page owns these handles and deletes each
    // one as it is replaced; the last is deleted in WM_DESTROY.
    HANDLE old = HANDLE(SendMessageA(picture, BM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
    if (old && old != bitmap) DeleteObject(old);
}

// Returns the first checked radio button, or direction 0 when none is checked.
int shadowDirection(HWND w) {
    for (int d = 0; d < DIRECTIONS; ++d)
        if (StyleChecked(w, STDSHADOW_DIR_FIRST + d)) return d;
    return 0;
}

void refreshShadow(HWND w) {
    LAYOUT_REC* p = CgCurrentLayout();
    TE_RECORD* caret = textMode(p) ? EditGetCaretTE(p) : nullptr;
    if (!caret) return;
    StylePageRefreshScope guard(w);
    StylePosSet(w, STDSHADOW_SIZE, clampTo(caret->txShadow, 0, SIZE_MAX_VALUE));
    int kind = 0, depth = 0;
    // One type code holds both the kind and the depth; shadowCode() puts them together again when
    // writing.
    StyleShadowTypeSplit(caret->txShdwType, &kind, &depth);
    StylePosSet(w, STDSHADOW_DEPTH, depth);
    // Depth can be set only for the soft shadow, the same rule shadowChoice() follows when the
    // list changes.
    StyleEnable(w, STDSHADOW_DEPTH, kind == STYLE_SHADOW_SOFT);
    const int direction = caret->txShdwDir & 7;
    for (int d = 0; d < DIRECTIONS; ++d) StyleCheck(w, STDSHADOW_DIR_FIRST + d, d == direction);
    StyleListSet(w, STDSHADOW_KIND, kind);
    showShadowBitmap(w, direction);
}

int shadowCode(HWND w) {
    // The clamp turns a list without a selection into entry 0. The depth is passed for every kind
    // and StyleShadowTypeCode() combines the two.
    return StyleShadowTypeCode(clampTo(StyleListGet(w, STDSHADOW_KIND), 0, STYLE_SHADOW_SOFT), StylePosGet(w, STDSHADOW_DEPTH));
}

void writeShadow(HWND w, int id, TE_RECORD* run) {
    // Id 0 writes all the fields; any other id writes only the field it belongs to.
    if (id == 0 || id == STDSHADOW_SIZE) run->txShadow = int8_t(clampTo(StylePosGet(w, STDSHADOW_SIZE), 0, SIZE_MAX_VALUE));
    // Kind and depth share this field, so a change of either one has to write the combined code.
    if (id == 0 || id == STDSHADOW_DEPTH || id == STDSHADOW_KIND) run->txShdwType = int8_t(shadowCode(w));
    // Only the three low bits hold the direction: 0xA8 with direction 5 becomes 0xAD.
    if (id == 0 || id == STDSHADOW_DIR_FIRST)
        run->txShdwDir = uint8_t((run->txShdwDir & ~7) | shadowDirection(w));
}

// The kind list and the direction radios: written at once with the slot.
void shadowChoice(HWND w, int id) {
    LAYOUT_REC* p = CgCurrentLayout();
    StyleEnable(w, STDSHADOW_DEPTH, StyleListGet(w, STDSHADOW_KIND) == STYLE_SHADOW_SOFT);
    showShadowBitmap(w, shadowDirection(w));
    // The undo step is pushed before any run changes, so it holds the earlier values.
    StylePagePushUndo(p);
    StyleWritePickedWith(p, STYLE_WRITE_REDRAW | STYLE_WRITE_APPLY_SLOT,
                         [&](LAYOUT_REC*, TE_RECORD* run) { writeShadow(w, id, run); });
}

}  // namespace

INT_PTR CALLBACK PageStdEdgeProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        // The lists are filled only while empty, so entries are not added twice. CB_GETCOUNT gives
        // -1 on error, which this test also lets through.
        if (SendDlgItemMessageA(w, STDEDGE_KIND, CB_GETCOUNT, 0, 0) <= 0) {
            StyleListFill(w, STDEDGE_KIND, STR_EDGE_KINDS, STYLE_EDGE_KINDS);
            StyleListFill(w, STDEDGE_COLOUR_OPTION, STR_EDGE_COLOUR_OPTIONS, STYLE_EDGE_COLOUR_OPTIONS);
            StyleListFill(w, STDEDGE_PROFILE, STR_EDGE_PROFILES, STYLE_EDGE_PROFILES);
        }
        // The refresh is posted, so it runs after the lists have been filled and this handler has
        // returned.
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refreshEdge(w); return TRUE;
        case STYLE_CMD_APPLY:
        case STYLE_CMD_APPLY_QUIET:
            StylePageApply(w, true, id == STYLE_CMD_APPLY_QUIET, [&](LAYOUT_REC*, TE_RECORD* run) { writeEdge(w, true, run); });
            return TRUE;
        case STDEDGE_SIZE:
            StylePagePositioner(w, code, true, [&](LAYOUT_REC*, TE_RECORD* run) { writeEdge(w, false, run); });
            return TRUE;
        case STDEDGE_KIND:
        case STDEDGE_COLOUR_OPTION:
        case STDEDGE_PROFILE:
            // Closing the list only returns the focus; the type is written when the selection
            // changes or an entry is double-clicked.
            if (code == CBN_CLOSEUP) focusView();
            else if ((code == CBN_SELCHANGE || code == CBN_DBLCLK) && !StylePageRefreshing(w)) writeEdgeLists(w);
            return TRUE;
        case STYLE_CMD_NEXT:
            // Code 0 steps on to the shadow and code 0x12 back to the face. The colour is chosen
            // first, then the header changes the page.
            if (code == 0) chooseColour(2);
            else if (code == 0x12) chooseColour(0);
            StylePageHeader(w, code, STYLE_GROUP_ASPECT);
            return TRUE;
        case STYLE_CMD_FOCUS_FIRST: focusEdit(w, STDEDGE_SIZE_EDIT); return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK PageStdShadowProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        if (SendDlgItemMessageA(w, STDSHADOW_KIND, CB_GETCOUNT, 0, 0) <= 0)
            StyleListFill(w, STDSHADOW_KIND, STR_SHADOW_KINDS, 4);
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_DESTROY: {
        // Setting a null image takes the last bitmap out of the control and returns it, so it can
        // be deleted here.
        HANDLE old = HANDLE(SendDlgItemMessageA(w, STDSHADOW_PICTURE, BM_SETIMAGE, IMAGE_BITMAP, 0));
        if (old) DeleteObject(old);
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        // All eight direction buttons are handled as one: they pass the first button's id, and
        // shadowDirection() finds which one is checked.
        if (id >= STDSHADOW_DIR_FIRST && id < STDSHADOW_DIR_FIRST + DIRECTIONS) {
            if (code == BN_CLICKED && !StylePageRefreshing(w)) shadowChoice(w, STDSHADOW_DIR_FIRST);
            return TRUE;
        }
        switch (id) {
        case STYLE_CMD_REFRESH: refreshShadow(w); return TRUE;
        case STYLE_CMD_APPLY:
        case STYLE_CMD_APPLY_QUIET:
            StylePageApply(w, true, id == STYLE_CMD_APPLY_QUIET, [&](LAYOUT_REC*, TE_RECORD* run) { writeShadow(w, 0, run); });
            return TRUE;
        case STDSHADOW_SIZE:
        case STDSHADOW_DEPTH:
            // The id limits the write to the size or the type code, whichever positioner is being
            // moved.
            StylePagePositioner(w, code, true, [&](LAYOUT_REC*, TE_RECORD* run) { writeShadow(w, id, run); });
            return TRUE;
        case STDSHADOW_KIND:
            if (code == CBN_CLOSEUP) focusView();
            else if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) shadowChoice(w, STDSHADOW_KIND);
            return TRUE;
        case STYLE_CMD_NEXT:
            // The same cycle as on the face and edge pages: from the shadow, code 0 wraps to the
            // face and code 0x12 goes back to the edge.
            if (code == 0) chooseColour(0);
            else if (code == 0x12) chooseColour(1);
            StylePageHeader(w, code, STYLE_GROUP_ASPECT);
            return TRUE;
        case STYLE_CMD_FOCUS_FIRST: focusEdit(w, STDEDGE_SIZE_EDIT); return TRUE;
        case STYLE_CMD_FOCUS_SECOND: focusEdit(w, STDSHADOW_SIZE_EDIT); return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
