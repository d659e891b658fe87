// The application object of the test program.
#include "test_app.h"

#include <gtest/gtest.h>

// Holds the one application object that the tests share, and scripts its idle handling so that a
// test can record idle passes and then end the message loop.
static CTestApp theApp;

CTestApp& TestApp() { return theApp; }

BOOL CTestApp::OnIdle(LONG lCount) {
    BOOL r = CWinApp::OnIdle(lCount);
    if (recordIdle) {
        idleCounts.push_back(lCount);
        // The window is posted to once and then forgotten; later OnIdle(1) passes count down to
        // WM_QUIT.
        if (lCount == 1) {
            if (postOnFirstIdleEnd) {
                ::PostMessageA(postOnFirstIdleEnd, WM_USER + 5, 0, 0);
                postOnFirstIdleEnd = nullptr;
            } else if (--quitAfterIdlePasses <= 0) {
                ::PostQuitMessage(3);
            }
        }
    }
    return r;
}

void EnsureInit() {
    static bool done = false;
    if (done) return;
    done = true;
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL);
}

HWND MakeRawWindow(HWND parent, const char* cls, DWORD style) {
    return CreateWindowExA(0, cls, "", style, 0, 0, 100, 50, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}
