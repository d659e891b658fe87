// The program channel bar from its template: the layouts by channel count, channel
// selection, the rendering flags in the settings file, and the store's strip
// notices (from this thread only) with their drops onto a channel.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../../../outside/store/tests/win32/store_win_util.h"
#include "bars/win32/program_channel_bar.h"
#include "fake_job_host.h"
#include "store.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

struct Output {
    int kind;
    int number;
    int mask;
};

// The link functions below take no context argument, so what they see goes into this one global.
// SetUp replaces it whole, which gives each test empty lists and a zero count.
struct Recorded {
    std::vector<Output> outputs;
    std::vector<std::vector<intptr_t>> processor;
    int settingsChanged = 0;
    HWND firstItem = nullptr;
} g_rec;

// The mask is read during the call because the bar puts its own mask back afterwards. A test that
// read OutputMask() after the drop would see the restored value, not the one the image went out
// with.
void recordOutput(int kind, const void* record)
{
    const auto* r = static_cast<const StoreRecord*>(record);
    g_rec.outputs.push_back({kind, r->number, CProgramChannelBar::Current()->OutputMask()});
}
// Keeps the three arguments in call order, so a test can compare a whole call with one vector.
intptr_t recordProcessor(int command, int parameter, intptr_t argument)
{
    g_rec.processor.push_back({command, parameter, argument});
    return 0;
}
void recordSettingsChanged() { ++g_rec.settingsChanged; }
HWND firstItem() { return g_rec.firstItem; }

// Runs the bar in a plain popup parent, without the frame. The links, the settings folder and the
// bar's static state are process-wide, so SetUp sets them before a bar exists and TearDown
// restores the links and clears the folder variable.
class ChannelBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MFC is initialised once per process; later tests find the instance handle set and skip
        // this.
        if (!AfxGetInstanceHandle())
            AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
        LoadLibraryA("pushkit.dll");  // the panes and layout buttons
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        // Set in both places because the C runtime's getenv reads its own copy of the environment,
        // which SetEnvironmentVariable does not update.
        _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
        // The links are saved before they are cleared, so that just the four recorders below are
        // set during a test and the earlier links come back in TearDown.
        saved = ChannelBarLinksNow();
        ChannelBarLinksNow() = ChannelBarLinks{};
        ChannelBarLinks& l = ChannelBarLinksNow();
        l.outputStoreImage = recordOutput;
        l.videoProcessor = recordProcessor;
        l.tellSettingsChanged = recordSettingsChanged;
        l.stripFirstItem = firstItem;
        g_rec = Recorded{};
        // Static state such as the noted strip channel outlives a bar object; without this reset a
        // drop test would start with the channel noted by an earlier one.
        CProgramChannelBar::ResetForTest();
        parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr, nullptr,
                                   nullptr, nullptr);
        g_rec.firstItem = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 4, 4, parent, nullptr, nullptr, nullptr);
        parentWnd.Attach(parent);
    }
    void TearDown() override
    {
        // The bar goes first, while its parent window still exists. It is null when a test made no
        // bar or, like the layout loop, has deleted it already.
        if (bar) {
            bar->DestroyWindow();
            delete bar;
        }
        // Detached before the window is destroyed, since a CWnd that still holds a handle destroys
        // that window in its own destructor.
        parentWnd.Detach();
        ::DestroyWindow(parent);
        ChannelBarLinksNow() = saved;
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        // An empty value removes the variable from the C runtime's environment.
        _putenv_s("TD_WORK_DIR", "");
    }
    // The host's channel count and any settings a test needs must be in place before this call,
    // because the bar sets up its controls from them. The layout is kept for the size checks.
    void make(int channels)
    {
        host.channels = channels;
        bar = new CProgramChannelBar;
        ASSERT_TRUE(bar->Create(&parentWnd, 11069, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 11051));
        layout = bar->CalcFixedLayout(FALSE, TRUE);
    }
    HWND item(int id) { return ::GetDlgItem(bar->m_hWnd, id); }
    // Reads the control's own style bit, not IsWindowVisible, so the answer does not depend on
    // whether the parents are visible. A control that does not exist counts as not shown.
    bool shown(int id) { return item(id) && (::GetWindowLongA(item(id), GWL_STYLE) & WS_VISIBLE); }
    // Left edge in the bar's client coordinates. The count of 2 maps the rectangle as two points,
    // top left and bottom right.
    int x(int id)
    {
        RECT r;
        ::GetWindowRect(item(id), &r);
        ::MapWindowPoints(nullptr, bar->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
    // A missing key comes back as an empty string; a value is cut at 31 characters by the buffer.
    std::string setting(const char* key)
    {
        char text[32] = {};
        ::GetPrivateProfileStringA("Preferences", key, "", text, sizeof text,
                                   (dir.path() / "velmor.ini").string().c_str());
        return text;
    }
    void writeSetting(const char* key, const char* value)
    {
        ::WritePrivateProfileStringA("Preferences", key, value, (dir.path() / "velmor.ini").string().c_str());
    }
    // RegisterWindowMessage returns the same number for the same text throughout the session, so
    // this reaches the bar's handler without a shared constant. The result is the handler's
    // answer.
    LRESULT notify(WPARAM code, StripNoticeRecord* record)
    {
        return bar->SendMessage(::RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY"), code,
                                reinterpret_cast<LPARAM>(record));
    }

    td_test::TempDir dir;
    FakeJobHost host;
    HWND parent = nullptr;
    CWnd parentWnd;
    CProgramChannelBar* bar = nullptr;
    CSize layout;
    ChannelBarLinks saved;
};

TEST_F(ChannelBar, LayoutsByChannelCount)
{
    // Each further channel adds 138 to the all-channels width: 152, then 152 + 138 = 290, then 290
    // + 138 = 428. With one channel there is nothing to switch to, so the radios and the
    // all-channels button stay hidden.
    const struct {
        int channels;
        bool radios, allButton;
        int allWidth;
    } cases[] = {{1, false, false, 152}, {2, true, true, 290}, {3, true, true, 428}};
    for (const auto& c : cases) {
        CProgramChannelBar::ResetForTest();
        make(c.channels);
        // A new bar starts in the single layout, whose width is the same for every channel count.
        EXPECT_EQ(layout.cx, 152) << c.channels;
        EXPECT_EQ(layout.cy, 100) << c.channels;  // no CG bar
        EXPECT_EQ(shown(kChannelButtonFirst), c.radios) << c.channels;
        EXPECT_EQ(shown(kChannelAllLayout), c.allButton) << c.channels;
        EXPECT_TRUE(shown(kChannelPictureFirst));
        EXPECT_FALSE(shown(kChannelPictureFirst + 1));
        bar->ShowAllChannels();
        EXPECT_EQ(bar->CalcFixedLayout(FALSE, TRUE).cx, c.allWidth) << c.channels;
        // Panes start at 8 and step by 138, so three channels stand at 8, 146 and 284; panes past
        // the channel count stay hidden.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(kChannelPictureFirst + i), i < c.channels) << c.channels << " pane " << i;
            if (i < c.channels)
                EXPECT_EQ(x(kChannelPictureFirst + i), 8 + 138 * i) << c.channels << " pane " << i;
        }
        bar->ShowSingleChannel();
        EXPECT_EQ(bar->CalcFixedLayout(FALSE, TRUE).cx, 152) << c.channels;
        bar->DestroyWindow();
        delete bar;
        // TearDown would otherwise destroy and delete the same bar again.
        bar = nullptr;
    }
}

TEST_F(ChannelBar, TwoChannelsDisableTheLastRadioButAPaneClickStillSelectsIt)
{
    make(2);
    EXPECT_TRUE(::IsWindowEnabled(item(kChannelButtonFirst)));
    EXPECT_TRUE(shown(kChannelButtonFirst + 1));
    EXPECT_FALSE(::IsWindowEnabled(item(kChannelButtonFirst + 1)));
    EXPECT_FALSE(shown(kChannelButtonFirst + 2));
    // The pane's command takes channel 1 although that channel's radio is disabled. The mask is
    // one bit per channel, so channel 1 gives 1 << 1 = 2.
    bar->OnRoutedCommand(11008);
    EXPECT_EQ(bar->Channel(), 1);
    EXPECT_EQ(bar->OutputMask(), 2);
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelButtonFirst), BST_CHECKED);  // radios unchanged
    // A preview pane selects its program pane's channel; "CLR" hands its mask over.
    bar->OnRoutedCommand(21039);
    EXPECT_EQ(bar->OutputMask(), 1);
    // Selects the second channel again, so the clear that follows must carry mask 2 as its last
    // argument; the mask 1 left by the preview pane would show up as a failure.
    bar->OnRoutedCommand(11002);
    bar->OnRoutedCommand(11113);
    ASSERT_EQ(g_rec.processor.size(), 1u);
    EXPECT_EQ(g_rec.processor[0], (std::vector<intptr_t>{1, 14, 2}));
}

TEST_F(ChannelBar, PreviewLayoutSwitchEndsWithProgramPanes)
{
    make(3);
    ::CheckDlgButton(bar->m_hWnd, kChannelProgramPreview, BST_CHECKED);
    // CheckDlgButton changes the box without sending BN_CLICKED, so the click has to be sent
    // separately for the bar to switch its panes.
    bar->SendMessage(WM_COMMAND, MAKEWPARAM(kChannelProgramPreview, BN_CLICKED), 0);
    EXPECT_TRUE(shown(kChannelPreviewFirst));
    EXPECT_FALSE(shown(kChannelPictureFirst));
    bar->SendMessage(WM_COMMAND, MAKEWPARAM(kChannelAllLayout, BN_CLICKED), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown(kChannelPictureFirst + i)) << i;
        EXPECT_FALSE(shown(kChannelPreviewFirst + i)) << i;
    }
    EXPECT_TRUE(shown(kChannelSingleLayout));
    EXPECT_FALSE(shown(kChannelAllLayout));
    EXPECT_TRUE(bar->PreviewChecked());  // the switch keeps its state
}

TEST_F(ChannelBar, RenderingFlagsAreWrittenUnlessPreviewIsIgnored)
{
    make(1);
    // No key: the boxes start clear, and PGM's first toggle writes 0x2.
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelFlagPgm), BST_UNCHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelFlagPrv), BST_UNCHECKED);
    EXPECT_FALSE(shown(kChannelFlagFx));
    // A toggle flips one bit of the stored number: PGM is 0x2 and PRV is 0x4, so the two in turn
    // give 0x2 and then 0x6.
    bar->OnRoutedCommand(kChannelFlagPgm);
    EXPECT_EQ(setting("RenderingFlags"), "0x2");
    bar->OnRoutedCommand(kChannelFlagPrv);
    EXPECT_EQ(setting("RenderingFlags"), "0x6");
    EXPECT_EQ(g_rec.settingsChanged, 2);
    // Other bits stay; the set-up reads the hex text back.
    writeSetting("RenderingFlags", "0x15");
    // 0x15 has 0x4 set and 0x2 clear, hence PRV checked and PGM not. Toggling PGM then adds 0x2
    // and leaves 0x10 and 0x1 alone, which gives 0x17.
    bar->ReloadSettings();
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelFlagPgm), BST_UNCHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelFlagPrv), BST_CHECKED);
    bar->OnRoutedCommand(kChannelFlagPgm);
    EXPECT_EQ(setting("RenderingFlags"), "0x17");
    // IgnorePreview: the box and the engine change, the file does not.
    writeSetting("IgnorePreview", "1");
    // There is no reload between writing the key and this toggle, so the bar has to look at
    // IgnorePreview at the time of the toggle.
    bar->OnRoutedCommand(kChannelFlagPgm);
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelFlagPgm), BST_UNCHECKED);
    EXPECT_EQ(setting("RenderingFlags"), "0x17");
    // Four toggles, four calls: the one that left the file alone still reports a change, and
    // ReloadSettings reports none.
    EXPECT_EQ(g_rec.settingsChanged, 4);
    // "CLR" moves to its right edge at 144.
    RECT r;
    ::GetWindowRect(item(kChannelClear), &r);
    // 144 leaves 8 at the right of the 152 wide single layout, the same margin as the first pane
    // has at the left.
    EXPECT_EQ(x(kChannelClear) + (r.right - r.left), 144);
}

TEST_F(ChannelBar, DisabledProgramKeysHideTheBoxes)
{
    // Written before the bar is made, as the test does no reload afterwards.
    writeSetting("DisableProgramKeys", "true");
    make(1);
    for (int id : {kChannelFlagPgm, kChannelFlagPrv, kChannelClear, kChannelFlagFx}) {
        EXPECT_FALSE(shown(id)) << id;
        EXPECT_FALSE(::IsWindowEnabled(item(id))) << id;
    }
}

// Drops of store images: a private store with two selected images.
class ChannelBarDrops : public ChannelBar {
protected:
    void SetUp() override
    {
        // The base set-up comes first; its links and folder variable are then in place before the
        // store opens in the same folder.
        ChannelBar::SetUp();
        ASSERT_EQ(OpenStore(dir.path().string().c_str(), nullptr, 1, 0), 0);
        TundraScriptMessageBox(1);
        ASSERT_TRUE(store_test::AddBlock("img1.bmp", 4, 4));
        ASSERT_TRUE(store_test::AddBlock("img2.bmp", 4, 4));
        // Both images are selected, which the drop without a record relies on to find a first
        // selected one.
        StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the bar is gone before the store it takes images from is closed.
        ChannelBar::TearDown();
        CloseStore();
        TundraScriptMessageBox(0);
    }
    // A notice record naming the store's record of image n.
    StripNoticeRecord noticeFor(int n, HWND window)
    {
        StripNoticeRecord notice{};
        // Window handles have 32 significant bits even in a 64-bit process, so the narrowing loses
        // nothing.
        notice.window = uint32_t(reinterpret_cast<uintptr_t>(window));
        int32_t number = n;
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(StoreGetRecord(nullptr, &number, &record));
        // Each caller releases this handle when it has finished with the notice.
        notice.record = hkHandleRegister(&record, STORE_HANDLE_RECORD, nullptr);
        return notice;
    }
    // Held by the fixture, so the address given to the handle stays valid after noticeFor returns.
    // Every call refills this one record, so the tests release one notice before they make the
    // next.
    StoreRecord record{};
};

TEST_F(ChannelBarDrops, ANoticeFromAnotherThreadIsAnsweredZeroAndNothingIsRead)
{
    make(3);
    StripNoticeRecord notice = noticeFor(1, item(kChannelPictureFirst + 1));
    // -1 means no answer yet, and the loop below waits for it to change.
    LRESULT answer = -1;
    // Code 15 does output an image when sent from the bar's own thread, as the last drop test
    // shows, so the empty list below comes from the thread check and not from the code.
    std::thread other([&] { answer = notify(15, &notice); });
    // The send from the other thread is delivered while this thread waits for messages.
    while (answer == -1) {
        MSG msg;
        // PeekMessage also runs messages sent from other threads. Joining without this pump would
        // hang, since the sender waits in SendMessage for this thread to answer.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(g_rec.outputs.empty());
    EXPECT_EQ(CProgramChannelBar::NotedStripChannel(), -1);
    hkHandleRelease(notice.record);
}

TEST_F(ChannelBarDrops, DropsChooseTheChannelAndTheKindByTheLayoutAndTheSwitch)
{
    make(3);
    // The hit test finds a pane by its window.
    StripNoticeRecord over = noticeFor(1, item(kChannelPictureFirst + 2));
    // Code 11 only notes the channel of the pane under the drag; index 2 is the third pane. The
    // note is static and is still there for the drops that follow.
    EXPECT_EQ(notify(11, &over), 1);
    EXPECT_EQ(CProgramChannelBar::NotedStripChannel(), 2);
    hkHandleRelease(over.record);

    // Single-pane layout: the checked radio (channel 1 here), whatever was noted.
    StripNoticeRecord drop = noticeFor(1, bar->m_hWnd);
    notify(24, &drop);
    ASSERT_EQ(g_rec.outputs.size(), 1u);
    EXPECT_EQ(g_rec.outputs[0].kind, 24);
    EXPECT_EQ(g_rec.outputs[0].number, 1);
    // Channel 2 is noted at this point, and its mask would be 4; mask 1 shows that the single
    // layout ignores the note.
    EXPECT_EQ(g_rec.outputs[0].mask, 1);
    EXPECT_EQ(bar->OutputMask(), 1);  // the mask is back after the call

    // All-channels layout: the noted channel; while "Preview" the image is cued.
    bar->ShowAllChannels();
    ::CheckDlgButton(bar->m_hWnd, kChannelProgramPreview, BST_CHECKED);
    // The same notice is sent again, so only the layout and the box differ from the first drop.
    // The noted channel 2 gives 1 << 2 = 4, and the kind becomes 0 in place of 24.
    notify(24, &drop);
    ASSERT_EQ(g_rec.outputs.size(), 2u);
    EXPECT_EQ(g_rec.outputs[1].kind, 0);
    EXPECT_EQ(g_rec.outputs[1].mask, 4);
    // Unlike the single-pane drop, this one moves the selection: the noted channel stays current
    // and its radio is checked.
    EXPECT_EQ(bar->Channel(), 2);
    EXPECT_EQ(::IsDlgButtonChecked(bar->m_hWnd, kChannelButtonFirst + 2), BST_CHECKED);
    hkHandleRelease(drop.record);
}

TEST_F(ChannelBarDrops, AllChannelsWithoutADragOverUseTheCheckedRadio)
{
    make(3);
    bar->ShowAllChannels();
    // Nothing is noted after the reset in SetUp, so the choice falls to the radio. This command
    // makes it the second one, hence mask 2.
    bar->OnRoutedCommand(11002);
    StripNoticeRecord drop = noticeFor(2, bar->m_hWnd);
    notify(24, &drop);
    ASSERT_EQ(g_rec.outputs.size(), 1u);
    EXPECT_EQ(g_rec.outputs[0].mask, 2);
    EXPECT_EQ(g_rec.outputs[0].number, 2);
    hkHandleRelease(drop.record);
}

TEST_F(ChannelBarDrops, ADropWithoutARecordOutputsTheFirstSelectedImage)
{
    make(1);
    // A zero record handle means that the notice names no image. The store's selection then
    // decides, and image 1 is the first of the two selected.
    StripNoticeRecord drop{};
    drop.window = uint32_t(reinterpret_cast<uintptr_t>(bar->m_hWnd));
    notify(15, &drop);
    ASSERT_EQ(g_rec.outputs.size(), 1u);
    EXPECT_EQ(g_rec.outputs[0].number, 1);
    // The code sent was 15, yet the kind is 24: the kind does not simply repeat the notice code.
    EXPECT_EQ(g_rec.outputs[0].kind, 24);
}

}  // namespace

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/main_frame.h"

namespace {

// The bar in the real frame: a press and release in place re-docks it where it was
// (its drag has no border shift) and leaves the capture and the screen free.
TEST(ChannelBarInFrame, APressAndReleaseInPlaceLeavesTheBarWhereItWas)
{
    if (!AfxGetInstanceHandle())
        AfxWinInit(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_HIDE);
    FrameRuntimeClasses();
    td_test::TempDir dir;
    _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
    LoadLibraryA("pushkit.dll");
    FakeJobHost host;
    host.channels = 2;
    theAppState.m_nHostType = 0;
    theAppState.m_nMode = 0;
    theAppState.m_bShowMaximized = 0;
    // The settings, the hooks and the app state are globals shared with other tests, so they are
    // put to known values before the frame loads.
    g_settings = ProgramSettings{};
    g_pfnFrameScreenMetric = nullptr;
    g_pfnFrameSetTimer = nullptr;
    g_frameHooks = FrameHooks{};
    auto* app = static_cast<CTitlerApp*>(AfxGetApp());
    app->m_bSplashOff = 1;
    app->m_bServerStart = 0;
    TundraScriptMessageBox(TUNDRA_ID_NO);
    // Comes before LoadFrame so that the maker is registered when the frame needs the bar; the
    // last lines of the test take it out again.
    InstallChannelBarLinks();  // the program's maker of the bar

    // Allocated with new and not deleted here, because an MFC frame window deletes itself when its
    // window is destroyed.
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr));
    app->m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 1000, 700, TRUE);
    frame->ShowWindow(SW_SHOWNOACTIVATE);
    auto* bar = dynamic_cast<CProgramChannelBar*>(frame->Bar(11051));
    ASSERT_NE(bar, nullptr);
    frame->ShowControlBar(bar, TRUE, FALSE);
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_BOTTOM);
    // Docking takes its final position only in the layout pass, so the rectangle to compare with
    // is read after it.
    frame->RecalcLayout();
    ASSERT_TRUE(bar->m_pDockBar);
    CRect before;
    bar->GetWindowRect(&before);
    // A point of the bar's own background (no control there).
    CPoint at(before.Width() - 3, before.Height() - 3);
    // Posted before the press is sent: the press runs a modal drag loop inside SendMessage, and
    // that loop has to find the release already in the queue to end.
    PostMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, 0);
    // Should the loop wait for more, a thread timer it dispatches takes its capture.
    static bool timedOut;
    timedOut = false;
    // A timer without a window runs its callback from DispatchMessage, so it still fires inside
    // the drag loop. The callback has to be a plain function pointer, so the lambda captures
    // nothing and the flag is static.
    UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
        timedOut = true;
        ReleaseCapture();
    });
    bar->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
    KillTimer(nullptr, guard);
    EXPECT_FALSE(timedOut);
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, bar->m_hWnd, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));  // the loop took it
    CRect after;
    bar->GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
    EXPECT_EQ(GetCapture(), nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Only one window at a time can be locked against drawing, so a lock on another window
    // succeeds only if the drag has released its own.
    EXPECT_TRUE(LockWindowUpdate(other));
    LockWindowUpdate(nullptr);
    DestroyWindow(other);
    // MFC posts a quit message when the application's main window is destroyed. Clearing the
    // pointer first keeps that message out of the queue for later tests.
    app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
    RegisterFrameBarMaker(11051, nullptr);
    _putenv_s("TD_WORK_DIR", "");
}

}  // namespace
