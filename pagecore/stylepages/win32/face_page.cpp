// The face page of every style set: distortion, the face's fill mode, the
// Embellished ghost and the Recessed face-on-top toggle. In the standard set
// only its header shows.
#include <windows.h>

#include "editor_state.h"
#include "layout_ops.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"

namespace {

// The OFF_ values are byte offsets into a run's style record. DISTORT_LIMIT keeps both distortions
// in -100..100, within a signed byte.
enum : int {
    OFF_DISTORT_X = 1, OFF_DISTORT_Y = 2, OFF_FACE_FILL = 3, OFF_GHOSTS = 0x4C, OFF_SOFTNESS = 0x31,
    OFF_FACE_ON_TOP = 0x94, DISTORT_LIMIT = 100,
};

// Values inside the range pass unchanged: with limits -100 and 100, 130 becomes 100 and -7 stays
// -7.
int clampTo(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Hides every control but the header.
BOOL CALLBACK hideButHeader(HWND child, LPARAM dialog) {
    // EnumChildWindows also visits children of children, so the parent test limits the move to the
    // dialog's direct controls. They are moved far outside the page rather than hidden.
    if (GetParent(child) == HWND(dialog) && GetDlgCtrlID(child) != STYLE_CMD_NEXT)
        SetWindowPos(child, nullptr, 9999, 9999, 4, 4, SWP_NOZORDER | SWP_NOACTIVATE);
    // TRUE keeps the enumeration going to the next window.
    return TRUE;
}

// Runs once at dialog creation. The controls hidden here match the set tests in write(), which
// leave the bytes of a hidden control alone.
void setup(HWND w, int set) {
    StyleFillModeListFill(w);
    if (set != STYLE_SET_EMBELLISHED) StyleHideControl(w, FACE_GHOST);
    if (set != STYLE_SET_RECESSED) StyleHideControl(w, FACE_ON_TOP);
    if (set == STYLE_SET_NEON) StyleHideControl(w, FACE_FILL_MODE);
    if (set == STYLE_SET_STANDARD) EnumChildWindows(w, hideButHeader, LPARAM(w));
}

void refresh(HWND w) {
    LAYOUT_REC* page = CgCurrentLayout();
    TE_RECORD* caret = page ? EditGetCaretTE(page) : nullptr;
    const uint8_t* style = StyleRecOfRun(page, caret);
    if (!style) return;  // only elements of the extended style have a face page
    StylePageRefreshScope guard(w);
    // Distortions are signed bytes, unlike the fill and flag bytes below: 0x9C reads as -100.
    StylePosSet(w, FACE_DISTORT_X, StyleRecI8(style, OFF_DISTORT_X));
    StylePosSet(w, FACE_DISTORT_Y, StyleRecI8(style, OFF_DISTORT_Y));
    const int fill = style[OFF_FACE_FILL];
    // A stored fill above 3 has no list entry and is passed as -1. write() accepts only 0 to 3
    // from the list, so such a byte is not replaced by an out-of-range one.
    StyleListSet(w, FACE_FILL_MODE, fill <= 3 ? fill : -1);
    StyleCheck(w, FACE_GHOST, (style[OFF_GHOSTS] & 1) != 0);
    // The ghost box can be used only while the softness byte is non-zero; its check mark still
    // shows the stored bit.
    StyleEnable(w, FACE_GHOST, style[OFF_SOFTNESS] != 0);
    StyleCheck(w, FACE_ON_TOP, style[OFF_FACE_ON_TOP] != 0);
}

// The page's values into one run's style record; id 0 writes them all.
void write(HWND w, int set, int id, LAYOUT_REC* page, TE_RECORD* run) {
    uint8_t* style = StyleRecOfRun(page, run);
    if (!style) return;
    if (id == 0 || id == FACE_DISTORT_X)
        style[OFF_DISTORT_X] = uint8_t(int8_t(clampTo(StylePosGet(w, FACE_DISTORT_X), -DISTORT_LIMIT, DISTORT_LIMIT)));
    if (id == 0 || id == FACE_DISTORT_Y)
        style[OFF_DISTORT_Y] = uint8_t(int8_t(clampTo(StylePosGet(w, FACE_DISTORT_Y), -DISTORT_LIMIT, DISTORT_LIMIT)));
    // A positioner passes its own id and ends here, so dragging one distortion leaves the other
    // fields of each run as they were.
    if (id != 0) return;
    if (set != STYLE_SET_NEON) {
        const int fill = StyleListGet(w, FACE_FILL_MODE);
        if (fill >= 0 && fill <= 3) style[OFF_FACE_FILL] = uint8_t(fill);
    }
    // Only bit 0 belongs to the box: a byte of 0x06 becomes 0x07 when checked and stays 0x06 when
    // not.
    if (set == STYLE_SET_EMBELLISHED)
        style[OFF_GHOSTS] = uint8_t((style[OFF_GHOSTS] & ~1) | (StyleChecked(w, FACE_GHOST) ? 1 : 0));
    if (set == STYLE_SET_RECESSED) style[OFF_FACE_ON_TOP] = StyleChecked(w, FACE_ON_TOP) ? 1 : 0;
}

void apply(HWND w, bool quiet) {
    // The set is looked up once and captured, so every run of this apply is written by the same
    // set's rules.
    const int set = StylePageSetOf(w);
    StylePageApply(w, true, quiet, [&](LAYOUT_REC* p, TE_RECORD* run) { write(w, set, 0, p, run); });
}

void header(HWND w, int code) {
    if (StylePageSetOf(w) == STYLE_SET_STANDARD) {
        // The standard set: the header also chooses the colour of the page it steps to.
        HWND colours = StylePageFind(STYLE_SET_STANDARD, STYLE_GROUP_COLOUR, "STDCOLPICK");
        // The lParam of 0 tells the colour page that no button was clicked, so it changes its
        // colour without selecting an aspect page; StylePageHeader() below does the stepping.
        if (colours && code == 0) SendMessageA(colours, WM_COMMAND, STDCOL_SWATCH_EDGE, 0);
        if (colours && code == 0x12) SendMessageA(colours, WM_COMMAND, STDCOL_SWATCH_SHADOW, 0);
    }
    StylePageHeader(w, code, STYLE_GROUP_ASPECT);
}

}  // namespace

INT_PTR CALLBACK PageFaceStyleProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (StylePageParentMessage(w, message, wp, lp, &result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        // The controls are arranged before the posted refresh fills them.
        setup(w, StylePageSetOf(w));
        PostMessageA(w, WM_COMMAND, STYLE_CMD_REFRESH, 0);
        return TRUE;
    case WM_DESTROY:
        return FALSE;
    case WM_SHOWWINDOW:
        // A non-zero wParam means the page is being shown; hiding it needs no work.
        if (wp) StylePageShowTie(w, STYLE_LAYER_FACE, StylePageSetOf(w) == STYLE_SET_NEON ? 2 : -1, STYLE_LAYER_FACE + 1);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case STYLE_CMD_REFRESH: refresh(w); return TRUE;
        case STYLE_CMD_APPLY: apply(w, false); return TRUE;
        case STYLE_CMD_APPLY_QUIET: apply(w, true); return TRUE;
        case STYLE_CMD_NEXT: header(w, code); return TRUE;
        case FACE_DISTORT_X:
        case FACE_DISTORT_Y: {
            const int set = StylePageSetOf(w);
            // The id is passed on so that only the distortion being moved is written to each run.
            StylePagePositioner(w, code, true, [&](LAYOUT_REC* p, TE_RECORD* run) { write(w, set, id, p, run); });
            return TRUE;
        }
        case FACE_FILL_MODE:
            if (code == CBN_SELCHANGE && !StylePageRefreshing(w)) {
                apply(w, false);
                // Comes after apply(), so the colour page is refreshed from records that already
                // hold the new fill mode.
                StylePageRefresh(StylePagesColourPage(StylePageSetOf(w)));
            }
            return TRUE;
        case FACE_GHOST:
        case FACE_ON_TOP:
            // Clicks are ignored during a refresh, when the boxes are being set from the record.
            if (code == BN_CLICKED && !StylePageRefreshing(w)) apply(w, false);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
