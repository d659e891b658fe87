// Scripts that drive a filter dialog from its owner's timer, one step a tick:
// positioners moved and buttons pressed as a user would, checks between them.
#pragma once
#include "ui_fixture.h"

namespace ui_test {

enum : UINT { kGetValue = 0x520, kSetValue = 0x521 };
constexpr int kPreviewId = 27607;

// One step of a script: runs on each timer tick until it answers true.
using Step = std::function<bool(HWND dialog)>;
inline std::vector<Step> gSteps;
inline size_t gNext = 0;
inline HWND gDialog = nullptr;

// The dialog test hook: the dialog the script drives.
inline void OnDialog(HWND dialog, void*) { gDialog = dialog; }

// The owner window's procedure: timer 1 runs the script's next step.
inline LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER && wp == 1) {
        if (gDialog && IsWindow(gDialog) && gNext < gSteps.size() && gSteps[gNext](gDialog)) ++gNext;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

inline int32_t Int(HWND d, int id, WPARAM which = 0x1000) {
    return int32_t(SendDlgItemMessageA(d, id, kGetValue, which, 0));
}
// A positioner moved as the user would: its value set with a change notification.
inline Step Move(int id, int32_t value) {
    return [=](HWND d) {
        SendDlgItemMessageA(d, id, kSetValue, 0x1020, value);
        return true;
    };
}
inline Step Check(std::function<void(HWND)> f) {
    return [=](HWND d) {
        f(d);
        return true;
    };
}
inline Step Press(int id) {
    return Check([=](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); });
}
inline Step WaitForPreview() {
    return [](HWND d) { return SendDlgItemMessageA(d, kPreviewId, PREVIEW_ISCOMPLETE, 0, 0) == 1; };
}

}  // namespace ui_test
