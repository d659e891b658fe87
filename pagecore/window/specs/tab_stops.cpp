// The tab stops dialog: position and alignment of the page's tab stops, shown
// as overlay lines while it is open.
#include <windows.h>

#include "edit_update.h"
#include "editor_state.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"
#include "edit/specs_rules.h"
#include "resources/specs_page_ids.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/view/overlays.h"
#include "window/specs/tab_stops.h"

namespace {

// kSet takes selector | kDouble in wParam and a pointer to the double in lParam, so setting the
// lower limit sends 0x901.
enum : UINT { kGet = 0x520, kSet = 0x521, kCheck = BM_SETCHECK };
enum : WPARAM { kDouble = 0x900, kMinimum = 1, kMaximum = 2 };
enum : int { kRefresh = 1215, kValueChanged = 4, kTrackEnded = 8 };

// Index from 0 to 15 into tabPos and tabJust. It lives at file level, so two open dialogs would
// share it.
int g_current = 0;
uint32_t g_openCrc = 0;

HWND hwnd(void* w) { return static_cast<HWND>(w); }
LAYOUT_REC* page() { return CgCurrentLayout(); }

double getDouble(HWND d, int id) {
    double v = 0;
    // With no such control v stays 0. Passing a pointer to a local works because the send returns
    // only after the control has handled it.
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kDouble, LPARAM(&v));
    return v;
}
void setDouble(HWND d, int id, double v, WPARAM selector = 0) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, selector | kDouble, LPARAM(&v));
}

// The tab column the caret stands in.
int caretColumn(LAYOUT_REC* p) {
    // Without a page or current element the first column is used. The clamp to 0..15 keeps the
    // result usable as an index into the tab arrays.
    TE_RECORD* te = p ? LayoutCurTE(p) : nullptr;
    if (!te) return 0;
    int start = 0, end = 0;
    return ClampToRange(TEFindTabField(p, te, te->txIndex, &start, &end), 0, 15);
}

void invalidateView() {
    if (HWND v = hwnd(CgEngine().viewWindow)) InvalidateRect(v, nullptr, FALSE);
}

void refresh(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    for (int id = ET_TAB_FIRST; id <= ET_TAB_LAST_BUTTON; ++id)
        if (HWND b = GetDlgItem(d, id)) SendMessageA(b, kCheck, id - ET_TAB_FIRST == g_current ? 1 : 0, 0);
    // 0 is left, 1 centre and 2 right; another value leaves all three buttons unchecked.
    const int just = p->tabJust[g_current];
    CheckDlgButton(d, ET_ALIGN_RIGHT, just == 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ET_ALIGN_CENTRE, just == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ET_ALIGN_LEFT, just == 0 ? BST_CHECKED : BST_UNCHECKED);
    setDouble(d, ET_POSITION, TabStopPercent(p->tabPos[g_current], p->pXPIXELS));
}

void positionChanged(HWND d, int code) {
    LAYOUT_REC* p = page();
    if (!p) return;
    // A reference into the page itself: the edit takes effect at once, and Cancel depends on the
    // snapshot to take it back.
    int16_t& pos = p->tabPos[g_current];
    pos = int16_t(TabStopFromPercent(p->pXPIXELS, getDouble(d, ET_POSITION)));
    // While the value is still changing, the stop is stored without the limit set by TabStopClamp.
    // When tracking ends it is clamped, and the control is rewritten because the clamped position
    // may differ from the one it shows.
    if (code == kTrackEnded) {
        pos = int16_t(TabStopClamp(p->tabPos, g_current, pos, p->pXPIXELS));
        setDouble(d, ET_POSITION, TabStopPercent(pos, p->pXPIXELS));
    }
    TabStopOverlay(1, 0);
}

void rerender(LAYOUT_REC* p) {
    EditRefreshPage(p, 0);
    invalidateView();
}

}  // namespace

intptr_t DlgEditTabsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND d = hwnd(window);
    LAYOUT_REC* p = page();
    switch (message) {
    case WM_INITDIALOG:
        if (p) {
            // The order matters: the checksum is taken after compacting, so compacting alone does
            // not make Cancel see a changed page, and the snapshot holds the compacted page too.
            LayoutCompact(p);
            UndoPushSnapshot(p);
            g_openCrc = LayoutComputeCRC(p);
        }
        g_current = caretColumn(p);
        // The limits go in before refresh puts the real position into the control.
        setDouble(d, ET_POSITION, 0.0, kMinimum);
        setDouble(d, ET_POSITION, 100.0, kMaximum);
        SendDlgItemMessageA(d, ET_POSITION, 0x523, 0, LPARAM("%.0f%%"));
        refresh(d);
        TabStopOverlay(1, 0);
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id >= ET_TAB_FIRST && id <= ET_TAB_LAST) {
            g_current = id - ET_TAB_FIRST;
            refresh(d);
            return 1;
        }
        switch (id) {
        case kRefresh: refresh(d); return 1;
        case ET_ALIGN_RIGHT: case ET_ALIGN_CENTRE: case ET_ALIGN_LEFT:
            // Only the page record changes here; the text is rendered again by Apply or OK.
            if (p) p->tabJust[g_current] = int16_t(id == ET_ALIGN_RIGHT ? 2 : id == ET_ALIGN_CENTRE ? 1 : 0);
            return 1;
        case ET_POSITION:
            if (code == kValueChanged || code == kTrackEnded) positionChanged(d, code);
            return 1;
        case ET_RESET:
            if (p) LayoutSetDefaultTabStops(p);
            // New stops can put the caret in another column, so it is looked up again before
            // refresh reads g_current.
            g_current = caretColumn(p);
            refresh(d);
            TabStopOverlay(1, 0);
            return 1;
        case ET_APPLY:
            if (p) rerender(p);
            return 1;
        case IDOK:
            // SetFocus sends the focus change at once, so the control that loses the focus has
            // handled it before the page is rendered.
            if (HWND ok = GetDlgItem(d, IDOK)) SetFocus(ok);
            if (p) rerender(p);
            EndDialog(d, 0);
            return 1;
        case IDCANCEL:
            // Only a changed page goes back to the snapshot taken on open.
            if (p && LayoutComputeCRC(p) != g_openCrc) {
                // Apply does not renew g_openCrc, so changes already applied are taken back as
                // well.
                UndoPopSnapshot(p);
                invalidateView();
            }
            EndDialog(d, 0);
            return 1;
        default: return 0;
        }
    }
    default: return 0;
    }
}
