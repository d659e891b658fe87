// The speed dialog: the speed of a duration over the page's content, from
// 1.0 to 9999.0 in steps of 0.1.
#include "window/playout/event_speed_dialog.h"

#include <windows.h>

#include <cmath>
#include <vector>

#include "cg_engine.h"
#include "effect_values.h"
#include "layout_file.h"
#include "window/engine_state.h"
#include "window/strings.h"

// The playout's speed routines (its header's event names repeat those of
// effect_values.h).
int32_t EventSpeedToRate(LAYOUT_REC* page, double speed);
double EventGetSpeed(LAYOUT_REC* page);
int32_t EventSetSpeed(LAYOUT_REC* page, double speed);

namespace {

enum : WPARAM { kValue = 0, kMinimum = 1, kMaximum = 2, kDefault = 3, kStep = 4, kDouble = 0x900 };
enum : UINT { kGet = 0x520, kSet = 0x521 };
enum : int32_t { kSnapshotPage = 10 };  // the host's snapshot of its page

double g_startSpeed = 0;  // the speed the dialog opened with (the dialogs are not re-entrant)

void setDouble(HWND dialog, WPARAM selector, double v) {
    SendDlgItemMessageA(dialog, SPEED_DIALOG_POSITIONER, kSet, selector | kDouble, LPARAM(&v));
}

double getDouble(HWND dialog) {
    double v = g_startSpeed;
    SendDlgItemMessageA(dialog, SPEED_DIALOG_POSITIONER, kGet, kValue | kDouble, LPARAM(&v));
    return v;
}

}  // namespace

intptr_t DlgEditSpeedProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND dialog = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWL_EXSTYLE, GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        // Three decimals: a duration's speed is shown as it is, not on the step grid.
        SendDlgItemMessageA(dialog, SPEED_DIALOG_POSITIONER, 0x523, 0, LPARAM("%.3f"));
        setDouble(dialog, kMinimum, 1.0);
        setDouble(dialog, kMaximum, 9999.0);
        setDouble(dialog, kDefault, 6.0);
        setDouble(dialog, kStep, 0.1);
        LAYOUT_REC* page = CgCurrentLayout();
        g_startSpeed = page ? EffectShownSpeed(EffectContentExtent(page), double(lParam)) : 6.0;
        setDouble(dialog, kValue, g_startSpeed);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, intptr_t(std::trunc(getDouble(dialog) * 100.0)));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, intptr_t(std::trunc(g_startSpeed * 100.0 + 1e-7)));
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

namespace {
INT_PTR CALLBACK speedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgEditSpeedProc(w, m, wp, lp); }
}  // namespace

intptr_t EventRunSpeedDialog(void* parent, int32_t frames) {
    return DialogBoxParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_EDITSPEED", static_cast<HWND>(parent),
                           speedProc, LPARAM(frames));
}

int32_t EventEditSpeedDialog(void* parent) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return -1;
    // The host writes into a block of its own: a refused or partial answer
    // leaves the current page as it was.
    std::vector<uint8_t> given(LAYOUT_REC_BYTES);
    if (!CgCallHostSnapshot(kSnapshotPage, given.data(), int32_t(given.size()))) return -1;
    if (!LayoutCopyInPreservingRuntime(page, given.data(), int32_t(given.size()))) return -1;
    LayoutLoadRaw(page, nullptr, 0);
    // The dialog shows the duration's speed and answers it x 100, the unit of
    // the rate conversion; the page keeps frames, or the speed itself when
    // bit 14 is set (EventSetSpeed converts).
    const intptr_t chosen = EventRunSpeedDialog(parent, int32_t(EventGetSpeed(page)));
    const int32_t rate = EventSpeedToRate(page, double(chosen));
    EventSetSpeed(page, double(rate));
    return rate;
}

int32_t CgEditSpeedDialog(void* parent) { return EventEditSpeedDialog(parent); }
