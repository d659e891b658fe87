// The views over recorded engine and bridge entries: the one road to the engine and
// the commands it completes, the engine's start in its host dialog and the routing
// of keys, the effects bridge's start and stop, the event type of a page, the
// painted windows and editor bars, the button wrapper, accelerator merging, the
// directory choosers, the title rule and help by mode.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "online/online_files.h"
#include "app/win32/preferences.h"
#include "fake_job_host.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_records.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "views/win32/accelerator_merge.h"
#include "views/win32/cc_button.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/frame_services.h"
#include "views/win32/painted_bars.h"
#include "views/win32/pointer_notice.h"
#include "views_fixture.h"

namespace {

// The class library expects one application object in the process; at namespace scope it exists
// before the first test runs.
CWinApp g_testApp;

// A private work folder for the settings file the road reads.
struct WorkFolder {
    td_test::TempDir dir;
    // The member dir is built before this body runs, so the folder exists by the time its path
    // goes into the environment.
    WorkFolder() { SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str()); }
};

// A window the class library made, so that the objects attached to it get its messages.
HWND LibraryWindow(CWnd& object, HWND parent, int id, int w = 100, int h = 100)
{
    object.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, w, h, parent, reinterpret_cast<HMENU>(INT_PTR(id)));
    return object.m_hWnd;
}

// Keeps the order of arrival and drops everything but WM_COMMAND, so that a WM_INITDIALOG or a key
// among the deliveries does not shift the positions a test checks.
std::vector<Delivery> Commands(const std::vector<Delivery>& all)
{
    std::vector<Delivery> out;
    for (const Delivery& d : all)
        if (d.message == WM_COMMAND)
            out.push_back(d);
    return out;
}

// The road with the CG editor bar lent the CG tool panel's window.
class Road : public ::testing::Test {
protected:
    // The order of these members matters. The folder is set before anything can read the settings,
    // and the recorders are in place before the frame exists. Destruction runs the other way
    // round, so the frame's windows go while the recorders still catch what is sent.
    WorkFolder work;
    RecordedEntries entries;
    FakeFrame ff;
    CCGEditorBar* bar = new CCGEditorBar;

    void SetUp() override
    {
        // The bar borrows the panel's window, and slot 0 makes it the bar whose window the road
        // puts into its deliveries. The remaining lines put globals that the tests below change
        // back to a known start; a limit type of -1 means no limit.
        bar->AttachLentWindow(ff.panel.m_hWnd);
        g_modeBars[0] = bar;
        g_bFirstRefreshPending = 0;
        g_settings.relaunch = 0;
        g_nEditorLimitType = -1;
        theAppState.m_nMode = 0;
    }
    void TearDown() override
    {
        // The slots are cleared before the bar is deleted, so that none is left pointing at a dead
        // object. Slot 2 is included because a failed ASSERT can leave a test before its own
        // clean-up.
        g_modeBars[0] = nullptr;
        g_modeBars[2] = nullptr;
        delete bar;
        g_nEditorLimitType = -1;
        ff.frame.m_bClosed = 0;
    }
};

TEST_F(Road, TheFirstRefreshCarriesMinusThreeAndTheNextTheCallersArgument)
{
    // With the flag at 1 the caller's 5 is replaced by -3. The test never clears the flag itself,
    // so the 5 in the second delivery shows that the road did. The result 7 is the engine
    // recorder's own answer.
    g_bFirstRefreshPending = 1;
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_COMMAND, 997, 5), 7);
    SendPageEngineCommand(nullptr, WM_COMMAND, 997, 5);
    ASSERT_EQ(g_rec.engine.size(), 2u);
    EXPECT_EQ(g_rec.engine[0].lParam, -3);
    EXPECT_EQ(g_rec.engine[1].lParam, 5);
    EXPECT_EQ(g_rec.engine[0].window, ff.panel.m_hWnd);  // the editor bar's window
}

TEST_F(Road, BackgroundPatternIsCompletedHereForZeroAndDeliveredOtherwise)
{
    // Both arguments reach the engine, but only argument 1 hands back its 7. For 0 the engine is
    // called with a null window, its answer is ignored, and the road returns 1 and sets the flag
    // to 1.
    const struct {
        LPARAM argument;
        LRESULT result;
        bool withWindow;
        int flag;
    } cases[] = {{0, 1, false, 1}, {1, 7, true, 0}};
    for (const auto& c : cases) {
        g_rec.engine.clear();
        // Starts from the opposite of the expected value, so the check below passes only if the
        // road writes the flag in both cases.
        g_bNoHostBackground = 1 - c.flag;
        EXPECT_EQ(SendPageEngineCommand(nullptr, WM_COMMAND, 889, c.argument), c.result);
        ASSERT_EQ(g_rec.engine.size(), 1u);
        EXPECT_EQ(g_rec.engine[0].window, c.withWindow ? ff.panel.m_hWnd : nullptr);
        EXPECT_EQ(g_rec.engine[0].lParam, c.argument);
        EXPECT_EQ(g_bNoHostBackground, c.flag);
    }
}

TEST_F(Road, SettingsChangeIsDroppedWhileLeavingAndNothingGoesOnceTheFrameCloses)
{
    // A pending relaunch holds back 894. It is lifted again before the second half, so that the
    // closed frame alone accounts for the zeros there.
    g_settings.relaunch = 1;
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_COMMAND, 894, 0), 0);
    EXPECT_TRUE(g_rec.engine.empty());
    g_settings.relaunch = 0;
    ff.frame.m_bClosed = 1;
    // The list mixes commands the road treats specially, such as 997 and 889, with a plain
    // WM_PAINT after the loop. A closed frame must stop them before the engine and before the FX
    // component.
    for (WPARAM id : {WPARAM(997), WPARAM(889), WPARAM(999), WPARAM(1422)})
        EXPECT_EQ(SendPageEngineCommand(nullptr, WM_COMMAND, id, 0), 0) << id;
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(g_rec.engine.empty());
    EXPECT_TRUE(g_rec.fx.empty());
}

TEST_F(Road, BeforeTheEditorBarCommandsAnswerZeroAndOtherMessagesGoWithoutAWindow)
{
    // The bar object still exists and TearDown deletes it; only the slot the road looks in is
    // emptied.
    g_modeBars[0] = nullptr;
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_COMMAND, 860, 0), 0);
    // WM_SHOWWINDOW is held back like a command when there is no bar, while WM_PAINT below still
    // goes out with a null window and brings back the engine's 7.
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_SHOWWINDOW, 1, 0), 0);
    EXPECT_TRUE(g_rec.engine.empty());
    EXPECT_EQ(SendPageEngineCommand(nullptr, WM_PAINT, 0, 0), 7);
    ASSERT_EQ(g_rec.engine.size(), 1u);
    EXPECT_EQ(g_rec.engine[0].window, nullptr);
    EXPECT_EQ(g_rec.engine[0].message, UINT(WM_PAINT));
}

TEST_F(Road, RefreshAndFlushReachTheFxComponentInModeTwoOnlyWhileItsBarExists)
{
    SendPageEngineCommand(nullptr, WM_COMMAND, 997, 0);
    SendPageEngineCommand(nullptr, WM_COMMAND, 999, 0);
    EXPECT_TRUE(g_rec.fx.empty());  // no FX view, no take line with an effect

    // From here on slot 2 holds a bar with a window of its own, which makes the same two commands
    // go to the FX component as well.
    CWnd fxWindow;
    LibraryWindow(fxWindow, ff.window, 11065);
    CCGEditorBar* fx = new CCGEditorBar;
    fx->m_nIndex = 2;
    fx->AttachLentWindow(fxWindow.m_hWnd);
    g_modeBars[2] = fx;
    // The arguments 4 and 1 are chosen to differ from 0: the FX component gets 0 in both cases,
    // not the caller's value.
    SendPageEngineCommand(nullptr, WM_COMMAND, 997, 4);
    SendPageEngineCommand(nullptr, WM_COMMAND, 999, 1);
    ASSERT_EQ(g_rec.fx.size(), 2u);
    const WPARAM ids[] = {997, 999};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_rec.fx[i].wParam, ids[i]);
        EXPECT_EQ(g_rec.fx[i].lParam, 0);
        // The recorder read the mode during the call. It was 2 there although the test runs in
        // mode 0, and the check after the loop shows that the road put it back.
        EXPECT_EQ(g_rec.fx[i].mode, 2);
        EXPECT_EQ(g_rec.fx[i].window, fxWindow.m_hWnd);
    }
    EXPECT_EQ(theAppState.m_nMode, 0);  // restored
    // The slot is emptied first, then the bar is deleted, and only then does the window it
    // borrowed go.
    g_modeBars[2] = nullptr;
    delete fx;
    fxWindow.DestroyWindow();
}

// ---------------------------------------------------------------- event type

struct PageLines {
    FakeJobHost host;
    // Two lines of one event: a page line of kind 14 and a line of kind 12 that has no page
    // record. The host is declared first, so it is there before the event and the lines are made
    // and outlives them.
    CJobEvent event{1, "page", 0};
    CJobAction* page = CreateJobAction(&event, 2, 1, 14);
    CJobAction* dve = CreateJobAction(&event, 3, 1, 12);
    PageLines()
    {
        host.mode = 0;
        page->m_mainBlock = JobHeapAlloc(64);
        dve->m_mainBlock = JobHeapAlloc(64);
        // A fill pattern that makes a write to any byte of this block visible.
        std::memset(dve->m_mainBlock, 0xCC, 64);
        // The largest 16-bit value, so that a single increment of the word at offset 4 shows as a
        // wrap to 0.
        const uint16_t hook = 65535;
        std::memcpy(static_cast<uint8_t*>(page->m_mainBlock) + 4, &hook, 2);
    }
    ~PageLines()
    {
        delete page;
        delete dve;
    }
    static uint16_t Word(const void* block, size_t at)
    {
        // Copies the bytes instead of casting the pointer, so the offset needs no alignment.
        uint16_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(block) + at, 2);
        return v;
    }
};

TEST_F(Road, UnderAHostLimitThePageIsFlushedRewrittenReloadedAndFlushedAgain)
{
    PageLines lines;
    // A limit is set and the current type 0 differs from the requested 1, which is what makes the
    // rewrite happen.
    g_nEditorLimitType = 1;
    g_rec.currentType = 0;
    SetPageEventType(lines.page, 1);
    const std::vector<Delivery> sent = Commands(g_rec.engine);
    ASSERT_EQ(sent.size(), 3u);
    // The first 999 flushes the page before its block is changed, 997 reloads it from the changed
    // block, and the second 999 flushes the reloaded page. Reloading without the first flush would
    // lose what the engine still held.
    const WPARAM ids[] = {999, 997, 999};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i].wParam, ids[i]) << i;
    // The word at offset 10 takes the new type 1, and the word at offset 4 goes up by one, from
    // 65,535 to 0. The engine's own set-type entry stays unused under a limit.
    EXPECT_EQ(PageLines::Word(lines.page->m_mainBlock, 10), 1);
    EXPECT_EQ(PageLines::Word(lines.page->m_mainBlock, 4), 0);  // 65,535 wrapped
    EXPECT_EQ(ff.frame.TitleTypeList().SendMessage(CB_GETCURSEL), 1);
    EXPECT_TRUE(g_rec.setType.empty());
}

TEST_F(Road, ALineWithoutAPageRecordIsLeftAsItIsAndTheListStillFollows)
{
    PageLines lines;
    g_nEditorLimitType = 2;
    g_rec.currentType = 0;
    // The list starts at 0, so the 2 read at the end can only come from the call.
    ff.frame.TitleTypeList().SendMessage(CB_SETCURSEL, 0);
    SetPageEventType(lines.dve, 2);
    EXPECT_TRUE(g_rec.engine.empty());
    // The 64 bytes still hold the fill pattern, so nothing was written as if this block were a
    // page record.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(static_cast<uint8_t*>(lines.dve->m_mainBlock)[i], 0xCC) << i;
    EXPECT_EQ(ff.frame.TitleTypeList().SendMessage(CB_GETCURSEL), 2);
}

TEST_F(Road, EqualTypesChangeNothingAndWithoutALimitTheEngineSetsTheCurrentPage)
{
    PageLines lines;
    g_nEditorLimitType = 1;
    // The requested type equals the engine's current one, so no flush or reload is sent and the
    // word at offset 4 keeps its 65,535.
    g_rec.currentType = 1;
    SetPageEventType(lines.page, 1);
    EXPECT_TRUE(g_rec.engine.empty());
    EXPECT_EQ(PageLines::Word(lines.page->m_mainBlock, 4), 65535);

    // Without a limit the block is not rewritten here. The type goes to the engine's set-type
    // entry, and the null line is passed on as a null page.
    g_nEditorLimitType = -1;
    SetPageEventType(nullptr, 5);
    ASSERT_EQ(g_rec.setType.size(), 1u);
    EXPECT_EQ(g_rec.setType[0].window, nullptr);  // the engine's current page
    EXPECT_EQ(g_rec.setType[0].wParam, 5u);
    EXPECT_EQ(ff.frame.TitleTypeList().SendMessage(CB_GETCURSEL), 5);
}

// ---------------------------------------------------------------- engine start

class EngineStart : public ::testing::Test {
protected:
    WorkFolder work;
    RecordedEntries entries;
    FakeFrame ff;
    // Created in SetUp and handed to the frame, whose fixture deletes it through
    // m_pPageEngineHostDlg. A test may destroy the window but must not delete the object.
    CPageEngineHostDlg* host = nullptr;

    void SetUp() override
    {
        std::strcpy(JobPaths().jobPath, "C:\\JOBS\\OPEN.VLM");
        theAppState.m_nChildShowCommand = SC_RESTORE;
        // The effects bridge starts once per process unless this flag is cleared, so each test
        // clears it to see a full start.
        g_bEffectsLibrariesStarted = 0;
        host = new CPageEngineHostDlg;
        ASSERT_TRUE(host->Create(IDD_PAGE_ENGINE_HOST, &ff.frame));
        ff.frame.m_pPageEngineHostDlg = host;
    }
    void TearDown() override
    {
        // Some tests have destroyed the window already. The others do it here, before the frame
        // and its panel go away.
        if (host->m_hWnd)
            host->DestroyWindow();  // deletes the editor bar
        JobPaths().jobPath[0] = 0;
        theAppState.m_nHostType = 0;
        PostedCommands(ff.window);
    }
    BOOL Start()
    {
        // The engine starts from the first message the dialog is asked to translate, whatever that
        // message is. An empty one is enough and leaves nothing to route.
        MSG empty{};
        return host->PreTranslateMessage(&empty);
    }
};

TEST_F(EngineStart, ArgumentsCommandsAndPostsInTheirOrderWithTheHostTypesMask)
{
    // The two masks differ in the bits 0x40040000, which are present for host type 5 and absent
    // for 0.
    const struct {
        int host;
        uint32_t mask;
    } cases[] = {{5, 0x4F4401A3u}, {0, 0x0F4001A3u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // The first case uses the dialog from SetUp. The loop ends by destroying the window, so
        // the second case finds no handle and makes a new dialog, which has not started yet.
        if (!host->m_hWnd) {
            host = new CPageEngineHostDlg;
            ASSERT_TRUE(host->Create(IDD_PAGE_ENGINE_HOST, &ff.frame));
            ff.frame.m_pPageEngineHostDlg = host;
        }
        // Clears what was recorded without touching the entry tables, so the recorders stay
        // installed.
        g_rec = Recorded();
        theAppState.m_nHostType = c.host;
        Start();
        ASSERT_EQ(g_rec.initArgs.size(), 7u);
        // In the order of the engine's start entry: instance, parent dialog, main frame, menu,
        // tool bar, status bar, mask. Compared one by one so that a failure names the argument.
        const uintptr_t expected[] = {uintptr_t(AfxGetInstanceHandle()),
                                      uintptr_t(host->m_hWnd),
                                      uintptr_t(ff.window),
                                      uintptr_t(ff.menu),
                                      uintptr_t(ff.frame.m_wndCgEditToolBar.m_hWnd),
                                      uintptr_t(ff.frame.m_wndStatusBar.m_hWnd),
                                      c.mask};
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(g_rec.initArgs[i], expected[i]) << "argument " << i;
        // The FX component is told the same mask through command 877, and that is its first
        // delivery.
        ASSERT_FALSE(g_rec.fx.empty());
        EXPECT_EQ(g_rec.fx[0].wParam, 877u);
        EXPECT_EQ(uint32_t(g_rec.fx[0].lParam), c.mask);
        EXPECT_EQ(g_rec.fx[0].window, nullptr);

        // WM_INITDIALOG 250, then 884 with the geometry, 873 and 872.
        ASSERT_GE(g_rec.engine.size(), 4u);
        EXPECT_EQ(g_rec.engine[0].message, UINT(WM_INITDIALOG));
        EXPECT_EQ(g_rec.engine[0].wParam, 250u);
        const std::vector<Delivery> sent = Commands(g_rec.engine);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].wParam, 884u);
        // Compared with the copy the recorder took during the call; the pointer sent with 884 is
        // not followed here. The resolution comes from the settings, so the test does not depend
        // on a particular video format.
        const int32_t geometry[5] = {136, 102, g_settings.horzResolution, g_settings.vertResolution, 0};
        EXPECT_EQ(std::memcmp(sent[0].geometry, geometry, sizeof geometry), 0);
        // The background brush and bitmap travel as raw handles in lParam; GetSafeHandle gives
        // null when the frame has none, and the comparison still holds.
        EXPECT_EQ(sent[1].wParam, 873u);
        EXPECT_EQ(sent[1].lParam, reinterpret_cast<LPARAM>(ff.frame.m_backgroundBrush.GetSafeHandle()));
        EXPECT_EQ(sent[2].wParam, 872u);
        EXPECT_EQ(sent[2].lParam, reinterpret_cast<LPARAM>(ff.frame.m_backgroundBitmap.GetSafeHandle()));

        ASSERT_EQ(g_rec.specs.size(), 1u);
        EXPECT_EQ(g_rec.specs[0].window, ff.cgBar.m_hWnd);
        EXPECT_EQ(g_rec.specs[0].message, UINT(WM_INITDIALOG));
        // These three are posted, not sent, so they wait in the frame's queue. Reading them also
        // empties it for the next case.
        EXPECT_EQ(PostedCommands(ff.window), (std::vector<WPARAM>{48032, 11205, 896}));

        // The start has made the editor bar, lent it the window of panel 506 and stored the
        // engine's view in it.
        CCGEditorBar* bar = CGEditorBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->m_hWnd, ff.panel.m_hWnd);
        EXPECT_EQ(bar->m_hEngineView, g_rec.engineView);
        EXPECT_TRUE(host->m_bStarted);
        // A second message only routes: the engine is not started again.
        g_rec.initArgs.clear();
        Start();
        EXPECT_TRUE(g_rec.initArgs.empty());
        // Destroying the dialog also deletes the editor bar. The panel was only lent to it and has
        // to survive, or the second case would have no window to lend.
        host->DestroyWindow();
        EXPECT_EQ(CGEditorBar(), nullptr);
        EXPECT_TRUE(::IsWindow(ff.panel.m_hWnd));  // the panel keeps its window
    }
}

TEST_F(EngineStart, WithoutAnEngineWindowTheStartIsReportedAndTheFrameClosed)
{
    // The recorder still notes its arguments but returns a null view. The answer for the message
    // box is scripted before the start and reset at the end, so that no later test inherits it.
    g_rec.failStart = true;
    TundraScriptMessageBox(1);
    EXPECT_FALSE(Start());
    MSG m;
    // The frame is asked to close by a posted message, so it is looked for in the queue. The
    // filter takes WM_CLOSE alone and leaves other posts where they are.
    EXPECT_TRUE(PeekMessageA(&m, ff.window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_TRUE(Commands(g_rec.engine).empty());
    TundraScriptMessageBox(0);
}

TEST_F(EngineStart, KeysCharactersAndAcceleratorsAreRouted)
{
    Start();
    ACCEL table[] = {{FVIRTKEY, VK_F5, 500}};
    ff.frame.m_hAccelTable = CreateAcceleratorTableA(table, 1);
    // The start has left posts for the frame and deliveries to the engine. Both are cleared so
    // that the counts below begin at zero.
    PostedCommands(ff.window);
    g_rec.engine.clear();
    auto key = [&](UINT message, WPARAM wParam) {
        // The message is handed straight to PreTranslateMessage and never enters a queue; what the
        // dialog forwards is therefore the only thing found later.
        MSG m{host->m_hWnd, message, wParam, 0, 0, {}};
        return host->PreTranslateMessage(&m);
    };
    // An accelerator goes to the main frame, not to the engine.
    EXPECT_TRUE(key(WM_KEYDOWN, VK_F5));
    MSG posted;
    ASSERT_TRUE(PeekMessageA(&posted, ff.window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(posted.wParam, WPARAM(VK_F5));
    EXPECT_TRUE(g_rec.engine.empty());
    // Another key reaches the engine; Enter does not, and the dialog stays.
    EXPECT_TRUE(key(WM_KEYDOWN, VK_F6));
    ASSERT_EQ(g_rec.engine.size(), 1u);
    EXPECT_EQ(g_rec.engine[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(g_rec.engine[0].wParam, WPARAM(VK_F6));
    key(WM_KEYDOWN, VK_RETURN);
    // The count stays at the one delivery made for F6.
    EXPECT_EQ(g_rec.engine.size(), 1u);
    EXPECT_TRUE(::IsWindow(host->m_hWnd));
    // A character goes as 1422 with its message record.
    MSG ch{host->m_hWnd, WM_CHAR, 'a', 0, 0, {}};
    host->PreTranslateMessage(&ch);
    ASSERT_EQ(g_rec.engine.size(), 2u);
    EXPECT_EQ(g_rec.engine[1].wParam, 1422u);
    // The engine gets the address of the caller's own message record, which is valid only while
    // the call lasts. The test compares the address and does not read through it.
    EXPECT_EQ(g_rec.engine[1].lParam, reinterpret_cast<LPARAM>(&ch));
    // The handle is destroyed and set to null at once, because the dialog is still alive and looks
    // the table up when it translates a message.
    DestroyAcceleratorTable(ff.frame.m_hAccelTable);
    ff.frame.m_hAccelTable = nullptr;
}

TEST_F(EngineStart, AJobWithoutEventsGetsItsFirstEvent)
{
    // The job begins without a head, which is the empty job the start has to fill. The frame's
    // fixture outlives this object, so everything tied to the job is released before the test
    // ends.
    FakeJobHost job;
    job.mode = 0;
    Start();
    ASSERT_NE(job.head, nullptr);
    EXPECT_EQ(job.head->m_id, 1);
    ASSERT_NE(job.head->m_firstLine, nullptr);
    // Its page line has a job number; the start then clears every selection.
    CJobAction* page = job.head->FindNextActionOfKind(14, nullptr);
    ASSERT_NE(page, nullptr);
    // Cell 6 of the page line holds the job number in its first word. The test asks for at least
    // 1, not for a fixed number.
    ASSERT_NE(page->FindCell(6), nullptr);
    EXPECT_GE(static_cast<CLabelCell*>(page->FindCell(6))->m_word1, 1);
    EXPECT_FALSE(job.head->m_firstLine->m_selected);
    // Creating the lines must not leave them marked as changed.
    for (CJobAction* line = job.head->m_firstLine; line; line = line->m_next)
        EXPECT_EQ(line->m_changed, 0);
    // The dialog goes first, so nothing of it is left when the event and its lines are deleted.
    // The head is then cleared so that the job does not point at a deleted event.
    host->DestroyWindow();
    delete job.head;
    job.head = nullptr;
}

TEST_F(EngineStart, SizingMovesTheEngineViewClampedToTheVideoFrameExceptWhileDragging)
{
    Start();
    // The video frame is fixed at 720 x 486 so that the clamp has known limits; the operator's
    // values are put back at the end.
    const int savedW = g_settings.horzResolution, savedH = g_settings.vertResolution;
    g_settings.horzResolution = 720;
    g_settings.vertResolution = 486;
    auto viewRect = [&] {
        RECT r{};
        GetWindowRect(g_rec.engineView, &r);
        // A RECT passes as two points, so one call turns the view's screen rectangle into the
        // dialog's client coordinates.
        MapWindowPoints(nullptr, host->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The width 800 is cut to 720, and the height 300 is below 486 and stays.
    host->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 300));
    RECT r = viewRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 720);  // clamped to the frame width
    EXPECT_EQ(r.bottom - r.top, 300);
    host->SendMessage(WM_ENTERSIZEMOVE);
    host->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 200));
    r = viewRect();
    EXPECT_EQ(r.right - r.left, 720);  // not while the operator drags
    // Nothing is sized while the drag lasts, so the view was still 720 wide above. The end of the
    // drag applies the size that arrived meanwhile, 500 x 200.
    host->SendMessage(WM_EXITSIZEMOVE);
    r = viewRect();
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 200);
    g_settings.horzResolution = savedW;
    g_settings.vertResolution = savedH;
}

TEST(CgView, MakesTheHostDialogPassesCommandsOnAndDeletesTheDialogWithItself)
{
    WorkFolder work;
    RecordedEntries entries;
    FakeFrame ff;
    const int savedW = g_settings.horzResolution, savedH = g_settings.vertResolution;
    g_settings.horzResolution = 720;
    g_settings.vertResolution = 486;
    // Wider than the 720 x 486 video frame but not as high, so that each dimension is decided by a
    // different side: 900 from this window and 486 from the settings.
    HWND childFrame = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 300, ff.window, nullptr,
                                      nullptr, nullptr);
    auto* view = new CGView;
    ASSERT_TRUE(view->CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 300),
                                   CWnd::FromHandle(childFrame), AFX_IDW_PANE_FIRST));
    // Called by hand, since no document template is there to do it. This is the step that makes
    // the host dialog as a child of the view.
    view->OnInitialUpdate();
    EXPECT_EQ(g_pCurrentCGView, view);
    CPageEngineHostDlg* host = PageEngineHostDialog();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(::GetParent(host->m_hWnd), view->m_hWnd);
    RECT r{};
    GetWindowRect(host->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 900);  // the larger of the frame's client and the video frame
    EXPECT_EQ(r.bottom - r.top, 486);
    EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, 0, 0), 1);

    // While the CG editor bar exists a command goes to the engine first.
    view->SendMessage(WM_COMMAND, 1204, 0);
    EXPECT_TRUE(Commands(g_rec.engine).empty());
    CWnd panel;
    // The bar gets a panel of its own here, with an id that does not clash with the fixture's
    // panel 506.
    LibraryWindow(panel, ff.window, 9506);
    auto* bar = new CCGEditorBar;
    bar->AttachLentWindow(panel.m_hWnd);
    g_modeBars[0] = bar;
    view->SendMessage(WM_COMMAND, 1204, 0);
    ASSERT_EQ(Commands(g_rec.engine).size(), 1u);
    EXPECT_EQ(Commands(g_rec.engine)[0].wParam, 1204u);
    // The slot is emptied and the bar deleted before the view goes, so nothing can use the bar
    // while the view is being torn down.
    g_modeBars[0] = nullptr;
    delete bar;
    panel.DestroyWindow();

    // The view was made with new and must not be deleted here as well. Afterwards the frame's
    // pointer to the dialog and the current view pointer are both null.
    view->DestroyWindow();  // the view deletes itself, and the host dialog with it
    EXPECT_EQ(ff.frame.m_pPageEngineHostDlg, nullptr);
    EXPECT_EQ(g_pCurrentCGView, nullptr);
    DestroyWindow(childFrame);
    g_settings.horzResolution = savedW;
    g_settings.vertResolution = savedH;
}

// ---------------------------------------------------------------- effects bridge

TEST(EffectsBridge, StartsOnceInItsOrderAndStopsInItsOrder)
{
    RecordedEntries entries;
    theAppState.m_nHostType = 0;
    // Cleared so that the first call really starts the libraries. The second call finds the flag
    // set: the three names appear once each.
    g_bEffectsLibrariesStarted = 0;
    InitEffectsLibraries();
    InitEffectsLibraries();
    EXPECT_EQ(g_rec.order, (std::vector<std::string>{"CgSetHostCallbacks", "Init_DVE_DllEx", "Init_FX_DllEx"}));
    EXPECT_EQ(g_rec.dveFlags, 0x0F000001u);
    EXPECT_EQ(g_rec.fxFlags, 0x0F000001u);

    // The engine's copy-string slot: at most the maximum, no terminator.
    auto copy = reinterpret_cast<int32_t (*)(char*, int32_t)>(g_rec.copyString);
    ASSERT_NE(copy, nullptr);
    // Filled with x so that the first byte not written stays visible. A maximum of 3 copies Vel
    // from the product string and leaves the fourth byte as it was. A null buffer gives 0.
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copy(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 4), "Velx");
    EXPECT_EQ(copy(nullptr, 3), 0);
    // The library request needs the main frame.
    auto library = reinterpret_cast<int32_t (*)(void*)>(g_rec.libraryRequest);
    // No FakeFrame is made in this test, so there is no main frame and the request is refused with
    // 0.
    EXPECT_EQ(library(buffer), 0);

    // The start-up names are removed so that the list holds only the stop sequence: the custom
    // controls are released before the DVE and FX libraries close.
    g_rec.order.clear();
    CloseEffectsLibraries();
    EXPECT_EQ(g_rec.order, (std::vector<std::string>{"CgReleaseCustomControls", "Close_DVE_Dll", "Close_FX_Dll"}));
    // The two doors pass their four values through.
    EXPECT_EQ(FxDialogCommand(nullptr, WM_COMMAND, 3001, 9), 1);
    EXPECT_EQ(EffectsDialogCommand(nullptr, WM_COMMAND, 879, 8), 2);
    ASSERT_EQ(g_rec.dve.size(), 1u);
    EXPECT_EQ(g_rec.dve[0].wParam, 879u);
    EXPECT_EQ(g_rec.dve[0].lParam, 8);
}

TEST(EffectsBridge, ProductStringInBothBuffers)
{
    const char* product = GetProductString();
    EXPECT_STREQ(product, "Velmora Marquell HD 4.2.1.1");
    EXPECT_STREQ(theAppState.m_szProduct, product);
    // The text is the same but the addresses differ: the function returns its own buffer and fills
    // the one in the application state too.
    EXPECT_NE(static_cast<const void*>(product), static_cast<const void*>(theAppState.m_szProduct));
}

// ---------------------------------------------------------------- accelerators

TEST(Accelerators, MergedTableKeepsTheComponentsClashAndTheFramesOtherFlags)
{
    // Ctrl+S is in both tables, so the component's 9001 wins and the frame's 103 is dropped.
    // Shift+S uses the same key with other flags, which is no clash, so 500 stays. The result has
    // two entries, the component's first.
    ACCEL frameKeys[] = {{FVIRTKEY | FCONTROL, 'S', 103}, {FVIRTKEY | FSHIFT, 'S', 500}};
    ACCEL componentKeys[] = {{FVIRTKEY | FCONTROL, 'S', 9001}};
    HACCEL frame = CreateAcceleratorTableA(frameKeys, 2);
    HACCEL component = CreateAcceleratorTableA(componentKeys, 1);
    HACCEL merged = MergeAcceleratorTables(frame, component);
    ASSERT_NE(merged, nullptr);
    // There is room for four entries, so a count of 2 also shows that the dropped key was not
    // copied.
    ACCEL out[4] = {};
    ASSERT_EQ(CopyAcceleratorTableA(merged, out, 4), 2);
    EXPECT_EQ(out[0].cmd, 9001);
    EXPECT_EQ(out[1].cmd, 500);
    // A missing table on either side gives no merged table at all, not a copy of the other one;
    // the caller has to keep using what it had.
    EXPECT_EQ(MergeAcceleratorTables(frame, nullptr), nullptr);
    EXPECT_EQ(MergeAcceleratorTables(nullptr, component), nullptr);
    ACCEL check[2];
    EXPECT_EQ(CopyAcceleratorTableA(frame, check, 2), 2);  // the inputs stay
    // The merged table is a separate object, so all three handles are destroyed.
    DestroyAcceleratorTable(merged);
    DestroyAcceleratorTable(frame);
    DestroyAcceleratorTable(component);
}

// ---------------------------------------------------------------- painting

struct Dib {
    HDC dc = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP bitmap;
    HGDIOBJ old;
    int w, h;
    Dib(int width, int height) : w(width), h(height)
    {
        BITMAPINFO bi{};
        // The negative height makes the rows run from the top down, so the pixel at x, y is bits[y
        // * w + x]. With 32 bits a pixel the rows need no padding.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~Dib()
    {
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The top byte is unused and may hold anything, so it is masked off. The result reads
    // 0xRRGGBB, the reverse of a COLORREF.
    uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

TEST(Painting, TilesStartAtEveryTextureWidthAndAnEmptyClientIsStillErased)
{
    // A 16 x 8 texture: red at its origin, blue elsewhere.
    Dib texture(16, 8);
    for (int i = 0; i < 16 * 8; ++i)
        texture.bits[i] = 0x0000FF;
    texture.bits[0] = 0xFF0000;
    // A bitmap can be selected into only one device context at a time, so it leaves this one
    // before the painting code gets it. It is selected again at the end of the test.
    SelectObject(texture.dc, texture.old);
    SetFrameTexture(texture.bitmap);

    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    CPaintedDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PAGE_ENGINE_HOST, CWnd::FromHandle(parent)));
    dialog.MoveWindow(0, 0, 40, 12, FALSE);  // 2.5 tiles wide, 1.5 tiles high
    Dib target(40, 12);
    std::memset(target.bits, 0, 40 * 12 * 4);
    // WM_PRINT makes the dialog erase into the target's own memory, so the pixels can be read
    // without a visible window.
    dialog.SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(target.dc), PRF_CLIENT | PRF_ERASEBKGND);
    // With tiles of 16 x 8, a 40 x 12 client has tile origins at x 0, 16 and 32 and at y 0 and 8.
    // Each must be red with a blue neighbour, the cut-off tiles at the right and bottom included.
    for (int x : {0, 16, 32})
        for (int y : {0, 8}) {
            EXPECT_EQ(target.At(x, y), 0xFF0000u) << x << "," << y;
            EXPECT_EQ(target.At(x + 1, y), 0x0000FFu) << x + 1 << "," << y;
        }
    // With a client of 0 x 0 there is no tile to draw, and the message must still be answered as
    // handled.
    dialog.MoveWindow(0, 0, 0, 0, FALSE);
    EXPECT_EQ(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.dc)), TRUE);

    // The painted toolbar with its combo boxes never made deletes nothing.
    { CColorToolBarEx bar; }
    dialog.DestroyWindow();
    DestroyWindow(parent);
    // The painting code lets go of the bitmap before the Dib selects it again and deletes it.
    SetFrameTexture(nullptr);
    SelectObject(texture.dc, texture.bitmap);
}

TEST(Painting, ControlsDrawWindowTextTransparentlyOverTheTexture)
{
    Dib texture(8, 8);
    SelectObject(texture.dc, texture.old);
    SetFrameTexture(texture.bitmap);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    CPaintedDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PAGE_ENGINE_HOST, CWnd::FromHandle(parent)));
    HWND edit = CreateWindowExA(0, "EDIT", "read only", WS_CHILD | WS_VISIBLE | ES_READONLY, 0, 0, 80, 20,
                                dialog.m_hWnd, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    for (UINT message : {UINT(WM_CTLCOLORSTATIC), UINT(WM_CTLCOLOREDIT)}) {
        HDC dc = GetDC(edit);
        // An unusual text colour and an opaque background are set first, so that the values read
        // afterwards can only come from the dialog's handler.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkMode(dc, OPAQUE);
        const LRESULT brush = dialog.SendMessage(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
        // The answer must be the shared texture brush itself. The control erases with it and does
        // not own it, so each message returns the same handle.
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(MainFrameTexture().brush)) << message;
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        ReleaseDC(edit, dc);
    }
    dialog.DestroyWindow();
    DestroyWindow(parent);
    SetFrameTexture(nullptr);
    SelectObject(texture.dc, texture.bitmap);
}

// ---------------------------------------------------------------- editor bars

TEST(EditorBars, CloseRuleByIndexPlainFaceAndPressToTheParent)
{
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    CWnd lentOne, registered, lentZero;
    LibraryWindow(lentOne, parent, 1);
    LibraryWindow(registered, parent, 2);
    LibraryWindow(lentZero, parent, 3, 20, 10);
    // Two bars with index 1, of which only the second is registered in slot 1. This separates the
    // bar that receives WM_CLOSE from the bar that is closed by it.
    auto* one = new CCGEditorBar;
    one->m_nIndex = 1;
    one->AttachLentWindow(lentOne.m_hWnd);
    auto* reg = new CCGEditorBar;
    reg->m_nIndex = 1;
    reg->AttachLentWindow(registered.m_hWnd);
    auto* zero = new CCGEditorBar;
    zero->AttachLentWindow(lentZero.m_hWnd);
    g_modeBars[1] = reg;
    g_modeBars[0] = zero;

    // Index 0 ignores WM_CLOSE: both the window and its slot stay.
    SendMessageA(lentZero.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(lentZero.m_hWnd));
    EXPECT_EQ(g_modeBars[0], zero);
    // The handle is saved because the library object loses it once the window is destroyed.
    HWND registeredWindow = registered.m_hWnd;
    // The close is sent to the unregistered bar, yet it acts on slot 1: the registered window is
    // destroyed and the slot emptied, while the window that got the message lives on.
    SendMessageA(lentOne.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(registeredWindow));
    EXPECT_EQ(g_modeBars[1], nullptr);
    EXPECT_TRUE(IsWindow(lentOne.m_hWnd));

    // The plain face: the button face colour, whatever the texture.
    Dib target(20, 10);
    std::memset(target.bits, 0, 20 * 10 * 4);
    EXPECT_EQ(SendMessageA(lentZero.m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.dc), 0), TRUE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its lowest byte and the bitmap keeps blue there, so the channels are
    // put together in the bitmap's order. Two opposite corners then show that the whole client was
    // filled.
    const uint32_t rgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    EXPECT_EQ(target.At(0, 0), rgb);
    EXPECT_EQ(target.At(19, 9), rgb);

    // A press goes on to the parent unchanged.
    SendMessageA(lentZero.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
    MSG m;
    // The press arrives in the parent's queue with the point 4, 5 as it was sent, still in the
    // child's coordinates.
    ASSERT_TRUE(PeekMessageA(&m, parent, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(m.lParam, MAKELPARAM(4, 5));

    g_modeBars[0] = nullptr;
    delete zero;
    delete one;
    // Closing destroyed the registered window but not its bar object, so the test still deletes
    // it.
    delete reg;
    EXPECT_TRUE(IsWindow(lentOne.m_hWnd));  // the lent windows stay their owners'
    lentOne.DestroyWindow();
    lentZero.DestroyWindow();
    DestroyWindow(parent);
}

// ---------------------------------------------------------------- button wrapper

std::vector<MSG> g_buttonMessages;
LRESULT CALLBACK RecordingButton(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Messages from WM_USER up are recorded and answered with 11. The system's own messages, such
    // as those during creation, are below it and keep their default handling, so they do not
    // disturb the counts.
    if (m >= WM_USER)
        g_buttonMessages.push_back(MSG{w, m, wp, lp, 0, {}});
    return m >= WM_USER ? 11 : DefWindowProcA(w, m, wp, lp);
}

TEST(ButtonWrapper, PropertyWordsAndMessages)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingButton;
    wc.lpszClassName = "RecordingButton";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "RecordingButton", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CCButton button;
    button.Attach(window);
    const struct {
        uint32_t flags;
        WPARAM word;
    } images[] = {{0x70, 0x1172}, {0x10, 0x1112}, {0x12345, 0x1102 | 0x2345}};
    for (const auto& c : images) {
        g_buttonMessages.clear();
        button.SendProperty(77, c.flags, 0, 0);
        ASSERT_EQ(g_buttonMessages.size(), 1u);
        EXPECT_EQ(g_buttonMessages[0].message, 0x40Eu);
        EXPECT_EQ(g_buttonMessages[0].wParam, c.word) << std::hex << c.flags;
        EXPECT_EQ(g_buttonMessages[0].lParam, 77);
    }
    g_buttonMessages.clear();
    // The 11 shows that the window's own answer comes back to the caller.
    EXPECT_EQ(button.SetProperty5(0x123456, 0x20), 11);
    button.SetText("Go", 0x70, 0, 0);
    RECT r{};
    button.GetContentRect(&r);
    button.SetStateBits(5, 0x10);
    button.SetStateBits(6, 0x10);
    const struct {
        UINT message;
        WPARAM wParam;
    } expected[] = {{0x40E, 0x25}, {0x40E, 0x171}, {0x416, 0}, {0x40B, 5}, {0x40B, 6}};
    ASSERT_EQ(g_buttonMessages.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g_buttonMessages[i].message, expected[i].message) << i;
        EXPECT_EQ(g_buttonMessages[i].wParam, expected[i].wParam) << i;
    }
    EXPECT_EQ(g_buttonMessages[2].lParam, reinterpret_cast<LPARAM>(&r));
    button.PostProperty(5, 0x40, 0, 0);
    MSG posted;
    // A posted property does not reach the recorder until it is dispatched, so it is taken from
    // the queue. Its word is 0x1102 | 0x40.
    ASSERT_TRUE(PeekMessageA(&posted, window, 0x40E, 0x40E, PM_REMOVE));
    EXPECT_EQ(posted.wParam, 0x1142u);
    // Detached first, so that the wrapper does not hold a window that is destroyed behind its
    // back.
    button.Detach();
    DestroyWindow(window);
}

// ---------------------------------------------------------------- notices

LRESULT CALLBACK NoticeWindow(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP + 7) {
        MSG none{};
        // Answers 1 when a pointer may be carried and 2 when not. The record of the message being
        // dispatched is found through a window property; without one an empty record is used,
        // which matches no real message.
        return NoticeMayCarryPointer(w, m, wp, lp, reinterpret_cast<const MSG*>(GetPropA(w, "dispatching")) ?: &none)
                   ? 1
                   : 2;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(PointerNotices, OnlyASendFromTheWindowsOwnThreadCarriesAPointer)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoticeWindow;
    wc.lpszClassName = "NoticeWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "NoticeWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Sent from the thread that owns the window and with no matching posted message, so the 42 may
    // be taken as a pointer.
    EXPECT_EQ(SendMessageA(window, WM_APP + 7, 0, 42), 1);
    // From another thread.
    LRESULT fromThread = 0;
    HANDLE thread = CreateThread(nullptr, 0,
                                 [](void* p) -> DWORD {
                                     auto* args = static_cast<std::pair<HWND, LRESULT*>*>(p);
                                     *args->second = SendMessageA(args->first, WM_APP + 7, 0, 42);
                                     return 0;
                                 },
                                 new std::pair<HWND, LRESULT*>(window, &fromThread), 0, nullptr);
    // A send from another thread completes only when this thread looks at its messages, so it has
    // to keep pumping while it waits; a plain wait would block both. The loop ends when the thread
    // finishes, or after 5 seconds in which nothing happens.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    CloseHandle(thread);
    EXPECT_EQ(fromThread, 2);
    // Posted: the message the loop is dispatching.
    PostMessageA(window, WM_APP + 7, 0, 42);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, window, WM_APP + 7, WM_APP + 7, PM_REMOVE));
    // Gives the window the record of the very message about to be dispatched, so that it can
    // recognise the call as a posted one. DispatchMessage returns the window procedure's answer.
    SetPropA(window, "dispatching", &m);
    EXPECT_EQ(DispatchMessageA(&m), 2);
    RemovePropA(window, "dispatching");
    DestroyWindow(window);
}

// ---------------------------------------------------------------- frame services

TEST(DirectoryChoosers, ACancelAnswersZeroAndAChoiceCopiesTheExportType)
{
    WorkFolder work;
    // Differs from the -1 that type starts with, so a 3 in the result can only have been copied
    // from this global.
    g_nImageExportType = 3;
    using Chooser = int (*)(HWND, char*, int32_t*);
    for (Chooser choose : {Chooser(ChooseOnlineDirectory), Chooser(ChooseExportDirectory)}) {
        const struct {
            const char* answer;  // nullptr: cancel
            int result;
            int32_t type;
        } cases[] = {{nullptr, 0, -1}, {"", 0, -1}, {"C:\\OUT", 1, 3}};
        for (const auto& c : cases) {
            char path[260] = "C:\\PREVIOUS";
            int32_t type = -1;
            TundraScriptImageDialog(c.answer);
            EXPECT_EQ(choose(nullptr, path, &type), c.result) << (c.answer ? c.answer : "cancel");
            EXPECT_EQ(type, c.type);
        }
    }
}

LRESULT CALLBACK StandInFileDialog(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The common file dialog understands this message but an ordinary window does not, so it is
    // carried out here: wParam is the control's id and lParam its new text.
    if (m == CDM_SETCONTROLTEXT) {
        SetDlgItemTextA(w, int(wp), reinterpret_cast<const char*>(lp));
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(DirectoryChoosers, TheExportTypeHookOnAStandInDialog)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = StandInFileDialog;
    wc.lpszClassName = "StandInFileDialog";
    RegisterClassA(&wc);
    const struct {
        int32_t command;
        LRESULT entries;
    } cases[] = {{0, 5}, {21038, 4}};
    for (const auto& c : cases) {
        HWND dialog = CreateWindowExA(0, "StandInFileDialog", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                      nullptr);
        // The hook finds the label and the file type list by the ids they have in the common
        // dialog, 0x441 and 0x470, so the two controls are made with these.
        CreateWindowExA(0, "STATIC", "Files of type:", WS_CHILD, 10, 50, 80, 16, dialog,
                        reinterpret_cast<HMENU>(0x441), nullptr, nullptr);
        CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 100, 50, 120, 20, dialog,
                        reinterpret_cast<HMENU>(0x470), nullptr, nullptr);
        // The hook is given a child of the dialog, as the common dialog does it, and has to go to
        // the parent to reach the controls.
        HWND hook = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, dialog, nullptr, nullptr, nullptr);
        g_nRunningCommand = c.command;
        g_nImageExportType = 1;
        EXPECT_EQ(ExportTypeHook(hook, WM_INITDIALOG, 0, 0), 1u);
        char label[32] = {};
        GetDlgItemTextA(dialog, 0x441, label, sizeof label);
        EXPECT_STREQ(label, "Export Type:");
        HWND combo = GetDlgItem(dialog, 0x472);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), c.entries);
        // The entry selected at first is the current export type, set to 1 above.
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
        RECT list{}, made{};
        GetWindowRect(GetDlgItem(dialog, 0x470), &list);
        GetWindowRect(combo, &made);
        EXPECT_EQ(made.left, list.left);
        EXPECT_EQ(made.top, list.top);
        // The new list covers the old one from the same corner and is one pixel wider.
        EXPECT_EQ(made.right - made.left, list.right - list.left + 1);
        // The choice is stored only when OK is pressed: entry 2 becomes the export type, and the
        // hook's 0 lets the dialog go on with its own handling.
        SendMessageA(combo, CB_SETCURSEL, 2, 0);
        EXPECT_EQ(ExportTypeHook(hook, WM_COMMAND, IDOK, 0), 0u);
        EXPECT_EQ(g_nImageExportType, 2);
        DestroyWindow(dialog);
    }
    g_nRunningCommand = 0;
    g_nImageExportType = 0;
}

WNDPROC g_titleDefault = nullptr;
LRESULT CALLBACK TitleRuleWindow(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_SETTEXT) {
        // Carries the message's parameters through the rule's untyped pointer. It lives on this
        // stack frame, so the rule may use it only before it returns.
        struct Call {
            HWND w;
            WPARAM wp;
            LPARAM lp;
        } call{w, wp, lp};
        return FrameSetTextRule(
            w, lp, [](void* c) {
                // Runs the window's original procedure. The title changes only if the rule calls
                // this function; otherwise the old text stays.
                auto* k = static_cast<Call*>(c);
                return CallWindowProcA(g_titleDefault, k->w, WM_SETTEXT, k->wp, k->lp);
            },
            &call);
    }
    return CallWindowProcA(g_titleDefault, w, m, wp, lp);
}

std::vector<std::pair<UINT, DWORD_PTR>> g_helpCalls;
std::string g_helpFile;

TEST(FrameServices, TheTitleStaysForAnEmptyOrBlankTitleAndHelpOpensByMode)
{
    HWND window = CreateWindowExA(0, "STATIC", "Velmora", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The original procedure is kept because the replacement hands it every message except the
    // titles the rule holds back.
    g_titleDefault = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TitleRuleWindow)));
    char text[64];
    // The second title is not blank throughout: a leading space is enough for it to be refused.
    for (const char* kept : {"", " x"}) {
        SetWindowTextA(window, kept);
        GetWindowTextA(window, text, sizeof text);
        EXPECT_STREQ(text, "Velmora") << "'" << kept << "'";
    }
    SetWindowTextA(window, "Velmora - JOB");
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "Velmora - JOB");
    DestroyWindow(window);

    // Help calls are caught here and no help window opens. The function has no captures, so it
    // records into the two globals.
    AfxTestSetHelpSeam([](HWND, LPCSTR file, UINT command, DWORD_PTR data) {
        g_helpCalls.push_back({command, data});
        g_helpFile = file ? file : "";
    });
    const struct {
        int mode;
        DWORD_PTR topic;  // 0: the contents only
    } cases[] = {{0, 128}, {1, 128}, {2, 132}, {3, 0}, {5, 0}, {6, 135}};
    for (const auto& c : cases) {
        g_helpCalls.clear();
        EXPECT_EQ(FrameHelp(c.mode), 1);
        ASSERT_EQ(g_helpCalls.size(), c.topic ? 2u : 1u) << c.mode;
        // The contents are opened first and the topic second, so the mode's topic is what ends up
        // in view.
        EXPECT_EQ(g_helpCalls[0].first, UINT(HELP_CONTENTS));
        if (c.topic) {
            EXPECT_EQ(g_helpCalls[1].first, UINT(HELP_CONTEXT));
            EXPECT_EQ(g_helpCalls[1].second, c.topic);
        }
        // Only the last seven characters are compared, since the folder in front of the name
        // depends on where the program runs.
        EXPECT_EQ(g_helpFile.substr(g_helpFile.size() - 7), "\\RV.HLP");
    }
    // Removed again so that later help calls do not go on filling the globals.
    AfxTestSetHelpSeam(nullptr);
}

}  // namespace
