// The program's own parts in the real frame: the job model's host the program
// installs, and the bars whose classes are in the program (the job list strip).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/program_job_host.h"
#include "app/win32/shell_links.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/program_parts.h"
#include "hwb32.h"
#include "job/job_event.h"
#include "joblist/win32/job_list.h"
#include "playout/playout.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

std::string text(HWND w) {
    char t[128] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

class ProgramParts : public ::testing::Test {
protected:
    void SetUp() override {
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        FrameRuntimeClasses();
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        theAppState.m_hInstance = GetModuleHandleA(nullptr);
        std::string program = (dir.path() / "titledesk.exe").string();
        std::snprintf(theAppState.m_szProgramFile, sizeof theAppState.m_szProgramFile, "%s", program.c_str());
        theAppState.m_nHostType = 0;
        theAppState.m_nMode = 0;
        theAppState.m_bShowMaximized = 0;
        theAppState.m_pCGView = nullptr;
        g_settings = ProgramSettings{};
        TundraScriptMessageBox(TUNDRA_ID_NO);
        InstallProgramParts();
    }
    void TearDown() override {
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        if (frame) frame->DestroyWindow();
        frame = nullptr;
        pump();
        SB_Close();
        for (CJobEvent* e = theAppState.m_pFirstEvent; e;) {
            CJobEvent* next = e->m_next;
            delete e;
            e = next;
        }
        theAppState.m_pFirstEvent = nullptr;
        // The other tests of this program bring their own hosts and bars.
        RegisterFrameBarMaker(502, nullptr);
        JobInstallHost(nullptr);
        PlayoutInstallHost(nullptr);
        _putenv_s("TD_WORK_DIR", "");
    }
    bool create() {
        frame = new CMainFrame;
        if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr)) {
            frame = nullptr;
            return false;
        }
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = frame;
        frame->RecalcLayout();
        pump();
        return true;
    }
    // Events 1..n, each a header and one layout line.
    void makeJob(int n) {
        CJobEvent* last = nullptr;
        for (int i = 1; i <= n; ++i) {
            auto* e = new CJobEvent(i, 0);
            e->InsertLine(0, 14);
            e->m_expanded = 0;
            (last ? last->m_next : theAppState.m_pFirstEvent) = e;
            last = e;
        }
    }
    CJobList* strip() { return frame ? dynamic_cast<CJobList*>(frame->GetControlBar(502)) : nullptr; }
    td_test::TempDir dir;
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST_F(ProgramParts, TheFramesBar502IsTheJobListStripTheProgramReaches) {
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ProgramJobList(), s);
    EXPECT_EQ(ProgramJobStrip(), static_cast<JobListStrip*>(s));
    ASSERT_TRUE(JobHostInstalled());
    EXPECT_EQ(&Job(), static_cast<JobHost*>(&TheProgramJobHost()));
    EXPECT_EQ(Job().Strip(), static_cast<JobListStrip*>(s));
    EXPECT_EQ(Job().MainWindow(), static_cast<void*>(frame->GetSafeHwnd()));
    EXPECT_TRUE(s->GetStyle() & WS_VISIBLE);  // host type 0 shows the strip
    // Its template's scroll bar, docked at the left.
    EXPECT_NE(GetDlgItem(s->GetSafeHwnd(), kJobListScrollBar), nullptr);
    EXPECT_FALSE(s->IsFloating());
}

TEST_F(ProgramParts, StartUpsRebuildShowsTheProgramsJobInTheStrip) {
    makeJob(3);
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    s->SetWindowPos(nullptr, 0, 0, 142 + GetSystemMetrics(SM_CXVSCROLL) + 2, 4 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    ASSERT_NE(s->ItemWindow(0), nullptr);
    ASSERT_NE(s->ItemWindow(3), nullptr);
    // What start-up does once the frame is there.
    ProgramJobStrip()->Rebuild(1, 0, 1);
    // Through the program's host: the job of the program-wide state, its numbers.
    EXPECT_EQ(text(s->ItemWindow(0)), "00001  ");
    EXPECT_EQ(text(s->ItemWindow(2)), "02001  ");
    EXPECT_EQ(text(s->ItemWindow(3)), " ");
}

TEST_F(ProgramParts, NewItemColoursFromTheSettingsMakeTheStripsItemsAgain) {
    ASSERT_TRUE(create());
    CJobList* s = strip();
    ASSERT_NE(s, nullptr);
    s->SetWindowPos(nullptr, 0, 0, 142 + GetSystemMetrics(SM_CXVSCROLL) + 2, 3 * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
    pump();
    ASSERT_NE(s->ItemWindow(0), nullptr);
    s->SetEngineReady(true);  // items are made again only once the page engine is there
    auto ini = (dir.path() / "velmor.ini").string();
    WritePrivateProfileStringA("Preferences", "BackgroundColours",
                               "0xFFFF,0xC0C0C0,0x102030,0x405060,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0,0xC0C0C0",
                               ini.c_str());
    LoadPreferences(0);
    EXPECT_EQ(g_settings.stripColour20, COLORREF(0x102030));
    EXPECT_EQ(g_settings.stripColour10, COLORREF(0x405060));
    // The items are made again in the new colours (state 0x20 and 0x10).
    auto colour = [&](WPARAM code) {
        uintptr_t v = 0;
        SendMessageA(s->ItemWindow(0), 0x410, code, reinterpret_cast<LPARAM>(&v));
        return COLORREF(v);
    };
    ASSERT_NE(s->ItemWindow(0), nullptr);
    EXPECT_EQ(colour(0x25), COLORREF(0x102030));
    EXPECT_EQ(colour(0x15), COLORREF(0x405060));
}
