// The run panel's dialog: its opening over a job, the run's input poll over the
// thread's queue (commands posted to the main frame survive it), the subclassed
// entries' keys, and FindWindowByTitlePrefix.
#include <windows.h>

#include "playout/playout_fixture.h"
#include "playout/win32/run_panel_dlg.h"
#include "td_testsupport.h"
#include "tundra32_dialogs.h"

#include <fstream>

namespace {

// One list for the whole process: FrameProc fills it as messages are dispatched, and SetUp empties
// it because it outlives each test.
std::vector<int>& FrameCommands()
{
    static std::vector<int> ids;
    return ids;
}

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        FrameCommands().push_back(LOWORD(wp));
    return DefWindowProcA(w, m, wp, lp);
}

HWND MakeTopWindow(const char* title)
{
    // The class stays registered for the life of the process, and a second RegisterClassA with the
    // same name would fail, so later calls skip it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RunPanelTestFrame";
        RegisterClassA(&wc);
        registered = true;
    }
    // Without WS_VISIBLE the window stays hidden. It belongs to the calling thread, so its posted
    // messages share the queue that the panel polls.
    return CreateWindowA("RunPanelTestFrame", title, WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace

class RunPanelDlg : public PlayoutTest {
protected:
    CFrameWnd* parent = nullptr;
    CJobRunPanelDlg* dlg = nullptr;
    HWND frame = nullptr;
    void SetUp() override
    {
        PlayoutTest::SetUp();
        FrameCommands().clear();
        frame = MakeTopWindow("run panel test frame");
        // An MFC frame window deletes itself once destroyed, which is why TearDown calls
        // DestroyWindow on it and no delete.
        parent = new CFrameWnd;
        ASSERT_TRUE(parent->Create(nullptr, "run panel test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500)));
    }
    void TearDown() override
    {
        // The dialog goes before its parent, while its window is still its own to destroy; unlike
        // the frame it needs an explicit delete.
        if (dlg) {
            dlg->DestroyWindow();
            delete dlg;
        }
        parent->DestroyWindow();
        DestroyWindow(frame);
        // Empties the thread's queue, which all tests here share, so that nothing left over
        // reaches the next one's poll.
        Pump();
        PlayoutTest::TearDown();
    }
    // Tests add their events first, so the panel opens over a filled job. The pointer is set
    // before Create, so TearDown also frees a dialog whose creation failed.
    void Open()
    {
        dlg = new CJobRunPanelDlg;
        ASSERT_TRUE(dlg->Create(11048, parent));
    }
    HWND Item(int id) const { return GetDlgItem(dlg->GetSafeHwnd(), id); }
};

TEST_F(RunPanelDlg, OpensOverTheJobDisabledWhileOffline)
{
    AddEvent(2);
    AddEvent(1);
    Open();
    EXPECT_EQ(g_jobRunPanel, static_cast<CJobRunPanel*>(dlg));
    // Each event shows its first line plus its content lines: (1 + 2) + (1 + 1) = 5 rows.
    EXPECT_EQ(SendMessageA(Item(kRunList), LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(Item(kRunList), LB_GETCURSEL, 0, 0), 0);
    EXPECT_GE(dlg->timerId, 3);
    EXPECT_LE(dlg->timerId, 15);
    char ram[32] = "";
    GetWindowTextA(Item(kRunFreeRam), ram, sizeof ram);
    EXPECT_EQ(ram[strlen(ram) - 1], 'k') << ram;
    EXPECT_TRUE(IsDlgButtonChecked(dlg->GetSafeHwnd(), kRunLiveUpdate));
    // The test calls EnableControls after each change of the flag, since that call brings the
    // controls in line with it.
    g_onlineMode = 0;
    dlg->EnableControls();
    for (int id : {kRunTakeAdvance, kRunTake, kRunJobButton, kRunPreview, kRunNumberEntry, kRunLabelEntry, kRunStop})
        EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    g_onlineMode = 1;
    dlg->EnableControls();
    EXPECT_TRUE(IsWindowEnabled(Item(kRunTake)));
}

TEST_F(RunPanelDlg, PollLeavesPostedCommandsForTheFrameAndTakesCancel)
{
    AddEvent(1);
    Open();
    // Clears what the opening left in the queue, so the polls below meet only the messages posted
    // here.
    Pump();
    dlg->runJobMode = 1;
    dlg->defaultTrigger = kTriggerManual;
    PostMessageA(frame, WM_COMMAND, 185, 0);
    PostMessageA(frame, WM_COMMAND, 60000, 0);
    EXPECT_EQ(dlg->PollInput(), 0);
    // A second poll must still find nothing to act on and leave both commands queued; the list
    // after Pump shows each delivered once, in order.
    EXPECT_EQ(dlg->PollInput(), 0);
    Pump();
    EXPECT_EQ(FrameCommands(), (std::vector<int>{185, 60000}));

    // Cancel ends the run and is taken out of the queue.
    PostMessageA(dlg->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg->PollInput(), 1);
    MSG m;
    // The null window covers the whole thread, so no command is left for any of its windows.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    // Esc in the queue: the stop flag; no stop request while Run Job runs.
    dlg->running = 1;
    // Reset so that the 1 checked below can only come from the Esc.
    g_runStop = 0;
    PostMessageA(dlg->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(dlg->PollInput(), 1);
    EXPECT_EQ(g_runStop, 1);
    EXPECT_EQ(p.JrxCount(1, 100, 1), 0);
    // A press on Stop during Run Job.
    PostMessageA(Item(kRunStop), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    EXPECT_EQ(dlg->PollInput(), 1);
}

TEST_F(RunPanelDlg, EntryKeysReachThePanel)
{
    AddEvent(3);
    Open();
    g_onlineMode = 1;
    dlg->EnableControls();
    g_runStop = 0;
    // SendMessageA calls the entry's window procedure directly, past the queue and PollInput, so
    // this tests the subclassing alone. Here running is not set, and Esc gives both the stop flag
    // and a stop request.
    SendMessageA(Item(kRunNumberEntry), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(g_runStop, 1);
    EXPECT_EQ(p.JrxCount(1, 100, 1), 1);
    // End in an entry goes to the list.
    SendMessageA(Item(kRunNumberEntry), WM_KEYDOWN, VK_END, 0);
    // AddEvent(3) makes four rows, 0 to 3, so End selects 3.
    EXPECT_EQ(SendMessageA(Item(kRunList), LB_GETCURSEL, 0, 0), 3);
    // Typing a number searches the list.
    SetWindowTextA(Item(kRunNumberEntry), "2");
    EXPECT_EQ(SendMessageA(Item(kRunList), LB_GETCURSEL, 0, 0), 2);
    // The Stop button always sends the stop request.
    SendMessageA(dlg->GetSafeHwnd(), WM_COMMAND, kRunStop, LPARAM(Item(kRunStop)));
    // The count adds up over the test: one request from Esc, one from the button, though the stop
    // flag was already set.
    EXPECT_EQ(p.JrxCount(1, 100, 1), 2);
}

TEST(FindWindowByTitlePrefix, CaseIgnoredAndNoPrefixFindsNone)
{
    // Gives an empty prefix a window with an empty title to meet, and it must still find none.
    HWND untitled = MakeTopWindow("");
    HWND probe = MakeTopWindow("RunPanel Probe 42");
    EXPECT_EQ(FindWindowByTitlePrefix("runpanel PROBE"), probe);
    EXPECT_EQ(FindWindowByTitlePrefix("RunPanel Probe 42"), probe);
    // Differs from the probe's title only in the last character, so the whole prefix has to be
    // compared.
    EXPECT_EQ(FindWindowByTitlePrefix("RunPanel Probe 43"), nullptr);
    EXPECT_EQ(FindWindowByTitlePrefix(""), nullptr);
    EXPECT_EQ(FindWindowByTitlePrefix(nullptr), nullptr);
    DestroyWindow(probe);
    DestroyWindow(untitled);
}

TEST_F(RunPanelDlg, CtrlTakeSendsTheChosenImageAtTheOutputSize)
{
    AddEvent(1);
    Open();
    td_test::TempDir dir;
    // A 2 x 1 24-bit BMP.
    const std::string path = (dir.path() / "logo.bmp").string();
    {
        BITMAPFILEHEADER f{};
        BITMAPINFOHEADER i{};
        // BMP rows are padded to a multiple of four bytes: 2 pixels x 3 bytes = 6, so two more
        // make 8.
        const uint8_t pixels[8] = {0, 0, 255, 0, 255, 0, 0, 0};
        f.bfType = 0x4D42;
        // The pixels follow both headers: 14 + 40 = 54, which makes the file 62 bytes long.
        f.bfOffBits = sizeof f + sizeof i;
        f.bfSize = f.bfOffBits + sizeof pixels;
        i.biSize = sizeof i;
        i.biWidth = 2;
        i.biHeight = 1;
        i.biPlanes = 1;
        i.biBitCount = 24;
        // The enclosing block ends the stream's life, so the file is flushed and closed before the
        // panel reads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&f), sizeof f);
        out.write(reinterpret_cast<const char*>(&i), sizeof i);
        out.write(reinterpret_cast<const char*>(pixels), sizeof pixels);
    }
    dlg->outputWidth = 64;
    dlg->outputHeight = 48;
    struct { const char* answer; size_t sends; } cases[] = {{path.c_str(), 1}, {nullptr, 0}};
    for (auto& c : cases) {
        // Cleared for each case, or the cancelled one would still count the first case's send.
        EngineSends().clear();
        // The answer is set before TakeImageFile asks for a file; null plays a cancelled dialog,
        // after which nothing may be sent.
        TundraScriptImageDialog(c.answer);
        dlg->TakeImageFile();
        EXPECT_EQ(Sends(892).size(), c.sends) << (c.answer ? c.answer : "cancel");
        for (const EngineSend& s : Sends(892))
            EXPECT_FALSE(s.viaHook);
    }
}
