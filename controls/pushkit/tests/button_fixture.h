// A test parent window for buttons: records the notifications posted to it and
// answers WM_CTLCOLORBTN as the test asks.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "button_internal.h"
#include "pushkit.h"
#include "td_testsupport.h"

namespace pktest {

// Gives the button tests a real parent window in which they create CCBtn controls and drive them
// by messages. parentProc stores the notifications it receives in the single ParentState behind
// parentState(), and takes its answers to colour and notify messages from there. The suite setup
// loads pushkit.dll and registers the parent class before SetUp creates a window; a test then acts
// on a button and calls codes() to drain what was recorded.
struct ParentState {
    std::vector<std::pair<int, UINT>> notes;  // (id, code) of each WM_COMMAND
    HBRUSH ctlBrush = nullptr;                 // answer to WM_CTLCOLORBTN
    bool setBk = false;
    COLORREF bk = 0;
    std::vector<CCBtnNotify> notifies;
    LRESULT notifyAnswer = 0;
};

inline ParentState& parentState() {
    static ParentState s;
    return s;
}

inline LRESULT CALLBACK parentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    ParentState& s = parentState();
    switch (msg) {
    case WM_COMMAND:
        s.notes.push_back({LOWORD(wp), HIWORD(wp)});
        return 0;
    case WM_CTLCOLORBTN:
        if (s.setBk) SetBkColor(reinterpret_cast<HDC>(wp), s.bk);
        return reinterpret_cast<LRESULT>(s.ctlBrush);
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<CCBtnNotify*>(lp);
        // Only the header is read until the code is known, as other notifications may carry a
        // shorter structure. The record is copied because the sender's structure need not outlive
        // the call.
        if (n->hdr.code == CCBN_REGISTERED) s.notifies.push_back(*n);
        return s.notifyAnswer;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

class ButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = new td_test::Module("pushkit.dll");
        WNDCLASSA wc{};
        wc.lpfnWndProc = parentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PkTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(*lib_) << "pushkit.dll did not load";
        // Cleared before the window exists, because parentProc already runs during creation and
        // the state outlives each test.
        parentState() = ParentState{};
        parent_ = CreateWindowExA(0, "PkTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        pump();
    }

    // The rectangle holds edges, not a size: the default {10, 10, 90, 40} makes a button 80 wide
    // and 30 high.
    HWND button(const char* text, DWORD style = 0, int id = 10, RECT r = {10, 10, 90, 40}, DWORD ex = 0) {
        HWND b = CreateWindowExA(ex, "CCBtn", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(b, nullptr) << text;
        return b;
    }
    static pk::Button* rec(HWND b) { return static_cast<pk::Button*>(GetPropA(b, "CCBtn-Quillmarsh-32")); }
    static void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Pumps messages for ms milliseconds of real time.
    static void pumpFor(DWORD ms) {
        DWORD end = GetTickCount() + ms;
        for (;;) {
            pump();
            DWORD now = GetTickCount();
            // The signed difference stays right when the tick count wraps: end 0x10 and now
            // 0xFFFFFFF0 leave 32 ms.
            if (static_cast<int>(end - now) <= 0) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        }
    }
    // Codes notified for the id since the last call.
    std::vector<UINT> codes(int id = 10) {
        // Posted notifications reach parentProc only once they are dispatched, so the queue is
        // emptied before the notes are read.
        pump();
        std::vector<UINT> r;
        std::vector<std::pair<int, UINT>> rest;
        for (auto& n : parentState().notes) {
            if (n.first == id) r.push_back(n.second);
            else rest.push_back(n);
        }
        // Notes of other ids are kept in order, so a test can ask for one button after another.
        parentState().notes = rest;
        return r;
    }
    static void mouse(HWND b, UINT msg, int x, int y, WPARAM keys = 0) { SendMessageA(b, msg, keys, MAKELPARAM(x, y)); }
    static void click(HWND b, int x = 5, int y = 5) {
        mouse(b, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        mouse(b, WM_LBUTTONUP, x, y);
    }
    static uint32_t state(HWND b) { return static_cast<uint32_t>(SendMessageA(b, BM_GETSTATE, 0, 0)); }

    HWND parent_ = nullptr;
    static td_test::Module* lib_;
};

inline td_test::Module* ButtonTest::lib_ = nullptr;

}  // namespace pktest
