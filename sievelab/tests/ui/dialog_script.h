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

// A filter dialog test: the owner window whose timer runs the script, source and
// target images of the given size with the run over them. SetUp fills the
// source with the test pattern.
class DialogTest : public ::testing::Test {
protected:
    explicit DialogTest(int width = 40, int height = 24) : source_(width, height), target_(width, height) {}
    static void SetUpTestSuite() {
        LoadControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SieveDialogOwner";
        RegisterClassA(&wc);  // once a program; later suites find it registered
        SetFilterDialogTestHook(OnDialog, nullptr);
    }
    static void TearDownTestSuite() { SetFilterDialogTestHook(nullptr, nullptr); }
    void SetUp() override {
        owner_ = CreateWindowA("SieveDialogOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
        source_.pattern();
        run_.ownerWindow = owner_;
        gDialog = nullptr;
    }
    void TearDown() override {
        DestroyWindow(owner_);
        Pump();
    }
    void script(std::vector<Step> steps) {
        gSteps = std::move(steps);
        gNext = 0;
        SetTimer(owner_, 1, 20, nullptr);
    }
    bool scriptDone() const { return gNext == gSteps.size(); }
    HWND owner_ = nullptr;
    Image source_, target_;
    FilterImage run_ = RunOf(source_.im, target_.im);
};

}  // namespace ui_test
