// The test program's application object and small window helpers.
#pragma once
#include "classlib.h"
#include "test_ids.h"
#include "drain.h"

#include <string>
#include <vector>

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("ClasslibTests") {}
    // What AfxWinMain's start-up does, set by each test.
    int initResult = TRUE;
    int exitCalls = 0;
    int exitResult = -99;  // -99: the library's own result
    bool postQuitInInit = false;
    CWnd* mainForInit = nullptr;
    // Messages seen by the application filter (key messages only).
    std::vector<UINT> filteredKeys;
    std::vector<LONG> idleCounts;
    bool recordIdle = false;
    int quitAfterIdlePasses = 0;  // with recordIdle: post WM_QUIT after this many OnIdle(1)
    HWND postOnFirstIdleEnd = nullptr;

    BOOL InitInstance() override {
        if (mainForInit) m_pMainWnd = mainForInit;
        if (postQuitInInit) ::PostQuitMessage(7);
        return initResult;
    }
    int ExitInstance() override {
        ++exitCalls;
        int r = CWinApp::ExitInstance();
        return exitResult == -99 ? r : exitResult;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) filteredKeys.push_back(pMsg->message);
        return CWinApp::PreTranslateMessage(pMsg);
    }
    BOOL OnIdle(LONG lCount) override;
};

CTestApp& TestApp();
// Makes the library's start-up state once (instance, names).
void EnsureInit();
// A top-level library window for tests.
HWND MakeRawWindow(HWND parent, const char* cls = "STATIC", DWORD style = WS_CHILD | WS_VISIBLE);
