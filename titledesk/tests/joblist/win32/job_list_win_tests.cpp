// The job list strip docked in a test frame under Wine: its items, labels, pictures,
// scrolling, clicks and thumbnails.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "button_control_setup.h"
#include "fake_job_host.h"
#include "neutral_job_list_links.h"
#include "job/job_action.h"
#include "job/job_clipboard.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "joblist/win32/job_list.h"
#include "joblist/win32/job_list_links.h"
#include "bars/win32/program_channel_bar.h"
#include "datakeep.h"
#include "hwb32.h"
#include "pushkit.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "jrx32.h"
#include "take_request.h"
#include "../../../../outside/store/tests/win32/store_win_util.h"
#include "title_file.h"
#include "joblist/win32/online_run_flag.h"
#include "online/frame_run_links.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include <algorithm>
#include <fstream>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// The program's job host as the strip sees it: global blocks are the system's own
// (the scrap book reads them), engine commands and event speeds are recorded, and
// command 886 delivers a block into a pending scrap-book record as the engine's
// callbacks would.
class StripHost : public FakeJobHost {
public:
    std::vector<std::pair<int, intptr_t>> commands;
    std::vector<double> speeds;
    JobListStrip* realStrip = nullptr;
    JobListStrip* Strip() override { return realStrip ? realStrip : FakeJobHost::Strip(); }
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override
    {
        commands.emplace_back(id, argument);
        if ((id == 880 || id == 892) && argument)
            requests.emplace_back(id, *reinterpret_cast<const CgTakeRequest*>(argument));
        if (id == 886)
            if (JobTransferItem* pending = JobListPendingScrapRecord()) {
                pending->transferBlock = BlockAlloc(64);
                memset(BlockLock(pending->transferBlock), 0x5A, 64);
            }
        return 0;
    }
    void SetPageEventSpeed(const void*, double speed) override { speeds.push_back(speed); }
    // The requests of the store output's cue (880) and take (892), as sent.
    std::vector<std::pair<int, CgTakeRequest>> requests;
    std::vector<std::string> progress;
    void ProgressOpen(int32_t, const char* status) override { progress.push_back(status); }
    const char* ProductString() override { return "Titledesk"; }
    JobBlock BlockAlloc(size_t size) override { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1); }
    void* BlockLock(JobBlock b) override { return b ? GlobalLock(static_cast<HGLOBAL>(b)) : nullptr; }
    void BlockUnlock(JobBlock b) override { if (b) GlobalUnlock(static_cast<HGLOBAL>(b)); }
    size_t BlockSize(JobBlock b) override { return b ? GlobalSize(static_cast<HGLOBAL>(b)) : 0; }
    void BlockFree(JobBlock b) override { if (b) GlobalFree(static_cast<HGLOBAL>(b)); }
};

// The frame's links as a test sets them: windows and switches in fields, takes and
// cues recorded with the value of the line's output channel cell at the call.
struct RecordingLinks : NeutralJobListLinks {
    HWND cgView = nullptr, scrapBook = nullptr;
    bool fxVisible = false, liveView = false, livePreview = false;
    std::function<bool()> newJob;
    bool NewJob() override { return newJob ? newJob() : false; }
    std::vector<std::pair<UINT, LPARAM>> fx;
    struct Call {
        CJobAction* line;
        int mode;
        int32_t channel;
    };
    std::vector<Call> runs, setups;
    int titles = 0, focus = 0;
    HWND CgViewWindow() override { return cgView; }
    void FocusCgEditorBar() override { ++focus; }
    HWND ScrapBookWindow() override { return scrapBook; }
    bool FxBarVisible() override { return fxVisible; }
    LRESULT FxDialogCommand(UINT id, LPARAM a) override
    {
        fx.emplace_back(id, a);
        return 0;
    }
    bool LiveView() override { return liveView; }
    bool LivePreview() override { return livePreview; }
    void SetFrameTitle() override { ++titles; }
    std::vector<std::pair<int, void*>> scraps;
    void ScrapbookNotify(int code, void* record) override { scraps.emplace_back(code, record); }
    static int32_t Channel(CJobAction* line)
    {
        CJobCell* c = line ? line->FindCell(26) : nullptr;
        return c ? static_cast<CValueCell*>(c)->m_value : -1;
    }
    void RunJob(CJobAction* line, int mode) override { runs.push_back({line, mode, Channel(line)}); }
    void Setup(CJobAction* line, int mode) override { setups.push_back({line, mode, Channel(line)}); }
};

class Environment : public ::testing::Environment {
public:
    void SetUp() override { SetUpButtonControlTests(); }
};
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new Environment);

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::string Text(HWND w)
{
    char t[128] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

uintptr_t Image(HWND item)
{
    uintptr_t v = 0;
    SendMessageA(item, 0x410, 0x12, reinterpret_cast<LPARAM>(&v));
    return v;
}

struct Strip : ::testing::Test {
    StripHost h;
    RecordingLinks links;
    CFrameWnd* frame = nullptr;
    CJobList* strip = nullptr;
    void SetUp() override
    {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "strip test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 700)));
        strip = new CJobList;
        ASSERT_TRUE(strip->Create(frame, kJobListTemplate, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 502));
        strip->SetEngineReady(true);
        h.realStrip = strip;
        JobListInstallLinks(&links);
    }
    void TearDown() override
    {
        JobListInstallLinks(nullptr);
        h.realStrip = nullptr;
        delete strip;
        frame->DestroyWindow();
        Pump();
        DeleteJobEvents(h);
    }
    // Docked beside a scroll bar, as tall as the given number of rows.
    void Lay(int rows)
    {
        const int w = 142 + GetSystemMetrics(SM_CXVSCROLL) + 2;
        strip->SetWindowPos(nullptr, 0, 0, w, rows * 114, SWP_NOZORDER | SWP_SHOWWINDOW);
        Pump();
    }
    // n collapsed events, each with one layout line after the header.
    void MakeJob(int n, bool expanded = false, int extra = 0)
    {
        for (int i = 0; i < n; ++i) {
            CJobEvent* e = AppendPlainEvents(h, 1);
            for (int k = 0; k < extra; ++k) e->InsertLine(0, 14);
            e->m_expanded = expanded ? 1 : 0;
        }
    }
    bool Selected(int slot) { return (SendMessageA(strip->ItemWindow(slot), CCBM_GETSTATE, 0, 0) & CCST_SELECTED) != 0; }
};

TEST_F(Strip, DockedItemsOfAnEmptyJobShowTheDefaultPictureAndABlank)
{
    Lay(5);
    EXPECT_EQ(strip->m_rows, 5);
    EXPECT_EQ(strip->m_columns, 1);
    for (int k = 0; k < 5; ++k) {
        HWND item = strip->ItemWindow(k);
        ASSERT_NE(item, nullptr) << k;
        EXPECT_EQ(GetDlgCtrlID(item), 18000 + k);
        EXPECT_EQ(Text(item), " ") << k;
        EXPECT_EQ(Image(item), reinterpret_cast<uintptr_t>(strip->DefaultThumbnail())) << k;
    }
    EXPECT_EQ(strip->ItemWindow(5), nullptr);
    // The one column is centred beside the scroll bar.
    RECT r;
    GetWindowRect(strip->ItemWindow(0), &r);
    MapWindowPoints(nullptr, strip->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    RECT client;
    GetClientRect(strip->m_hWnd, &client);
    EXPECT_EQ(r.left, (client.right - 140 - GetSystemMetrics(SM_CXVSCROLL)) / 2);
    EXPECT_EQ(r.right - r.left, 140);
}

TEST_F(Strip, EventsShowTheirFirstContentLineAndTheRestBlanks)
{
    MakeJob(3, false, 1);
    Lay(5);
    strip->Rebuild(1, 0, 1);
    EXPECT_EQ(Text(strip->ItemWindow(0)), "00001  ");
    EXPECT_EQ(Text(strip->ItemWindow(2)), "02001  ");
    EXPECT_EQ(Text(strip->ItemWindow(3)), " ");
    EXPECT_EQ(Text(strip->ItemWindow(4)), " ");
}

TEST_F(Strip, OnlineLabelsShowTheFileNameInCapitals)
{
    MakeJob(1, true, 1);
    CJobAction* line = JobActionAtLine(1);
    auto* label = static_cast<CLabelCell*>(line->FindCell(6));
    ASSERT_NE(label, nullptr);
    label->m_word1 = 12;
    strcpy(label->m_shortName, "12");
    strip->SetPreferences(0x20, RGB(1, 2, 3), RGB(4, 5, 6));
    Lay(5);
    strip->Rebuild(1, 0, 1);
    const std::string text = Text(strip->ItemWindow(0));
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(text.substr(0, 3), "12.");
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.find('\\'), std::string::npos);
    for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
    EXPECT_EQ(Text(strip->ItemWindow(2)), " ");
}

TEST_F(Strip, ClickMakesTheLineCurrentAndStoresThenLoadsThePage)
{
    MakeJob(10, false, 1);
    Lay(5);
    strip->SetPosition(1, 4, 5);
    strip->Rebuild(1, 0, 1);
    h.mode = 0;
    EXPECT_EQ(strip->SelectItem(18002, nullptr), 0);
    EXPECT_EQ(strip->m_currentLine, 4 + 2 + 1);
    EXPECT_TRUE(Selected(2));
    EXPECT_FALSE(Selected(0));
    ASSERT_GE(h.commands.size(), 2u);
    EXPECT_EQ(h.commands[0], (std::pair<int, intptr_t>(999, 0)));
    EXPECT_EQ(h.commands[1].first, 997);

    // A double-click above the take range changes nothing.
    h.commands.clear();
    EXPECT_EQ(strip->SelectItem((5u << 16) | 18101u, nullptr), 0);
    EXPECT_EQ(strip->m_currentLine, 7);
    EXPECT_TRUE(h.commands.empty());
    // While the run panel runs, a click leaves the current line.
    h.running = true;
    strip->SelectItem(18000, nullptr);
    EXPECT_EQ(strip->m_currentLine, 7);
}

TEST_F(Strip, ScrollingMovesTheLinesAndTheRangeEndsOneLinePastTheJob)
{
    MakeJob(5, false, 1);
    Lay(5);
    strip->Rebuild(1, 0, 1);
    strip->UpdateScrollBar();
    HWND bar = GetDlgItem(strip->m_hWnd, kJobListScrollBar);
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 5 - 5 + 1);
    SendMessageA(strip->m_hWnd, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(strip->m_topLine, 1);
    EXPECT_EQ(Text(strip->ItemWindow(0)), "01001  ");
    EXPECT_EQ(Text(strip->ItemWindow(4)), " ");
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    SendMessageA(strip->m_hWnd, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(strip->m_topLine, 1);

    // EnsureVisible of a line below the window makes it the last visible item.
    for (int i = 0; i < 10; ++i) AppendPlainEvents(h, 1)->m_expanded = 0;
    strip->EnsureVisible(12, 0, 1);
    EXPECT_EQ(strip->m_topLine, 7);
    EXPECT_EQ(strip->m_currentSlot, 5);
    EXPECT_TRUE(Selected(4));
}

int EventLines(const CJobEvent* e)
{
    int n = 0;
    for (const CJobAction* a = e ? e->m_firstLine : nullptr; a; a = a->m_next) ++n;
    return n;
}

// A rebuild that the strip's own messages reach again (an item answering its new
// label by asking for a rebuild) returns at once: each item is set once per rebuild.
TEST_F(Strip, ARebuildReenteredFromItsOwnMessagesReturnsAtOnce)
{
    MakeJob(3);
    Lay(5);
    static CJobList* s_strip;
    static WNDPROC s_old;
    static int s_labels, s_depth, s_deepest;
    s_strip = strip;
    s_labels = s_depth = s_deepest = 0;
    HWND item = strip->ItemWindow(0);
    ASSERT_NE(item, nullptr);
    s_old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_SETTEXT && s_depth < 5) {
                ++s_labels;
                ++s_depth;
                s_deepest = std::max(s_deepest, s_depth);
                s_strip->Rebuild(1, 0, 1);
                --s_depth;
            }
            return CallWindowProcA(s_old, w, m, wp, lp);
        })));
    strip->Rebuild(1, 0, 1);
    SetWindowLongPtrA(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_old));
    EXPECT_EQ(s_labels, 1);
    EXPECT_EQ(s_deepest, 1);
    EXPECT_EQ(Text(item), "00001  ");
}

TEST_F(Strip, AddingALineMovesTheHighlightThenScrolls)
{
    MakeJob(1, true, 6);  // lines 2 to 8 of the event are job lines 1 to 7
    Lay(5);
    struct Case { int slot, top, wantSlot, wantTop; } cases[] = {{2, 0, 3, 0}, {5, 0, 5, 1}};
    for (const Case& c : cases) {
        strip->SetPosition(c.slot, c.top, c.slot + c.top);
        const int before = JobCountLines();
        h.commands.clear();
        strip->AddLineAfterCurrent(1, 0);
        EXPECT_EQ(JobCountLines(), before + 1) << c.slot;
        EXPECT_EQ(strip->m_currentSlot, c.wantSlot) << c.slot;
        EXPECT_EQ(strip->m_topLine, c.wantTop) << c.slot;
        EXPECT_EQ(strip->m_currentLine, c.wantSlot + c.wantTop);
        EXPECT_EQ(h.commands.back(), (std::pair<int, intptr_t>(997, 3))) << c.slot;
    }
}

TEST_F(Strip, AFullEventGetsAnEventAfterItInsteadOfALine)
{
    for (int lines : {998, 999}) {
        DeleteJobEvents(h);
        MakeJob(1, true, lines - 2);
        CJobEvent* first = h.head;
        ASSERT_EQ(EventLines(first), lines);
        Lay(5);
        const int last = lines - 1;  // the event's last line as a job line
        strip->SetPosition(5, last - 5, last);
        strip->AddLineAfterCurrent(0, 0);
        EXPECT_EQ(EventLines(first), lines) << lines;
        EXPECT_EQ(JobCountEvents(), 2) << lines;
    }
}

// A press on the docked strip's own surface runs the dock drag: the drag's loop takes
// the queued moves and the release (or Esc). A watchdog presses Esc should the loop
// wait for more than the test queued, so the test cannot hang.
TEST_F(Strip, APressOnTheDockedStripsSurfaceDragsIt)
{
    frame->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    strip->EnableDocking(CBRS_ALIGN_LEFT);
    frame->DockControlBar(strip, AFX_IDW_DOCKBAR_LEFT);
    frame->ShowWindow(SW_SHOWNOACTIVATE);
    frame->RecalcLayout();
    Pump();
    ASSERT_NE(strip->m_pDockBar, nullptr);
    auto press = [this](bool release) {
        // The frame's right part, far from its left dock bar, in strip coordinates.
        RECT client;
        frame->GetClientRect(&client);
        POINT to{client.right - 150, client.bottom / 2};
        MapWindowPoints(frame->m_hWnd, strip->m_hWnd, &to, 1);
        PostMessageA(strip->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(short(to.x - 5), short(to.y)));
        PostMessageA(strip->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(short(to.x), short(to.y)));
        if (release) PostMessageA(strip->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(short(to.x), short(to.y)));
        else PostMessageA(strip->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
        std::atomic<bool> done{false}, fired{false};
        const HWND target = strip->m_hWnd;
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !done; ++i) Sleep(50);
            if (!done) {
                fired = true;
                PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        });
        SendMessageA(strip->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        done = true;
        watchdog.join();
        Pump();
        return !fired;
    };
    // Esc: it stays docked where it was.
    RECT before;
    strip->GetWindowRect(&before);
    ASSERT_TRUE(press(false)) << "the drag loop waited for more input";
    EXPECT_FALSE(strip->IsFloating());
    EXPECT_EQ(GetDlgCtrlID(GetParent(strip->m_hWnd)), AFX_IDW_DOCKBAR_LEFT);
    RECT after;
    strip->GetWindowRect(&after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(GetCapture(), nullptr);
    // Released over the frame's middle: it floats.
    ASSERT_TRUE(press(true)) << "the drag loop waited for more input";
    EXPECT_TRUE(strip->IsFloating());
    EXPECT_EQ(GetCapture(), nullptr);
    // A press on the floating strip's surface is not a dock drag: it returns at once.
    SendMessageA(strip->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);
}

// Drags: the frame on the screen, the drop driven by the mouse messages a user makes.
struct StripDrag : Strip {
    void SetUp() override
    {
        Strip::SetUp();
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        frame->SetWindowPos(nullptr, 0, 0, 400, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT ItemRect(int slot)
    {
        RECT r{};
        GetWindowRect(strip->ItemWindow(slot), &r);
        MapWindowPoints(nullptr, strip->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void Drop(int fromSlot, POINT to, bool move = false)
    {
        strip->BeginItemDrag(18000 + fromSlot);
        if (move) strip->m_dragFlags |= 4;
        SendMessageA(strip->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
        SendMessageA(strip->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        Pump();
    }
    // A marked page on a line, to follow its copies.
    static void Mark(CJobAction* a, uint8_t m)
    {
        a->FreeMainBlock();
        a->m_mainBlock = JobHeapAlloc(16);
        memset(a->m_mainBlock, m, 16);
    }
    static int MarkOf(const CJobAction* a)
    {
        return a && a->m_mainBlock ? static_cast<const uint8_t*>(a->m_mainBlock)[0] : -1;
    }
    std::vector<int> Marks()
    {
        std::vector<int> m;
        for (int l = 1; l <= JobCountLines(); ++l) m.push_back(MarkOf(JobActionAtLine(l)));
        return m;
    }
    // One expanded event of layout lines 1..n marked 1..n (the event's own second
    // line left out of the count by making it one of them).
    void LayoutJob(int n)
    {
        MakeJob(1, true, n - 1);
        for (int l = 1; l <= n; ++l) {
            CJobAction* a = JobActionAtLine(l);
            a->m_kind = 14;
            Mark(a, uint8_t(l));
        }
        Lay(5);
        strip->Rebuild(1, 0, 1);
    }
};

TEST_F(StripDrag, DropsInsertAfterBeforeAndOverwrite)
{
    LayoutJob(4);
    RECT r1 = ItemRect(1), r3 = ItemRect(3);
    const int x = (r1.left + r1.right) / 2;
    // On itself: nothing changes.
    Drop(1, POINT{x, (r1.top + r1.bottom) / 2});
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(strip->m_dragFlags, 0);
    // The lower 6 pixels of item 1 insert after it, the upper 6 before it.
    Drop(0, POINT{x, r1.bottom - 6});
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 1, 3, 4}));
    Drop(3, POINT{x, r1.top + 6});
    EXPECT_EQ(Marks(), (std::vector<int>{1, 3, 2, 1, 3, 4}));
    // The middle overwrites a line of the same kind, its label text with it.
    auto* label = static_cast<CLabelCell*>(JobActionAtLine(1)->FindCell(6));
    ASSERT_NE(label, nullptr);
    strcpy(label->m_text, "Opening");
    Drop(0, POINT{x, (r3.top + r3.bottom) / 2});
    EXPECT_EQ(Marks(), (std::vector<int>{1, 3, 2, 1, 3, 4}));
    auto* copied = static_cast<CLabelCell*>(JobActionAtLine(4)->FindCell(6));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->m_text, "Opening");
    EXPECT_TRUE(h.messages.empty());
}

// Drops that append: below the last item of a short job, and after a collapsed
// event (which the copy expands).
TEST_F(StripDrag, DropsBelowTheJobOrAfterACollapsedEventAppend)
{
    LayoutJob(2);
    RECT r1 = ItemRect(1), r2 = ItemRect(2);
    Drop(0, POINT{(r2.left + r2.right) / 2, r2.top + 40});  // on the empty slot below the job
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 1}));

    DeleteJobEvents(h);
    MakeJob(2, false, 2);  // two collapsed events of three layout lines
    Lay(5);
    strip->Rebuild(1, 0, 1);
    CJobEvent* first = h.head;
    for (CJobAction* a = first->m_firstLine->m_next; a; a = a->m_next) Mark(a, 5);
    for (CJobAction* a = first->m_next->m_firstLine->m_next; a; a = a->m_next) Mark(a, 9);
    ASSERT_EQ(JobCountLines(), 2);
    r1 = ItemRect(1);
    Drop(0, POINT{(r1.left + r1.right) / 2, r1.bottom - 2});  // after the second, collapsed event
    EXPECT_TRUE(first->m_next->m_expanded);
    EXPECT_EQ(JobCountEventLines(first->m_next), 5);
    int last = -1;
    for (CJobAction* a = first->m_next->m_firstLine; a; a = a->m_next) last = MarkOf(a);
    EXPECT_EQ(last, 5);  // the copy of the first event's line at the event's end
}

TEST_F(StripDrag, OverwritingAnotherKindIsRefused)
{
    LayoutJob(3);
    JobActionAtLine(3)->m_kind = 12;
    RECT r2 = ItemRect(2);
    Drop(0, POINT{(r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2});
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "Invalid Overwrite\nSource type not the same as destination.");
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(strip->m_dragFlags, 0);
}

TEST_F(StripDrag, AMoveLeavesOneCopy)
{
    LayoutJob(4);
    RECT r2 = ItemRect(2);
    Drop(0, POINT{(r2.left + r2.right) / 2, r2.bottom - 3}, true);
    EXPECT_EQ(Marks(), (std::vector<int>{2, 3, 1, 4}));
}

TEST_F(StripDrag, AFullEventRefusesAnInsertedLine)
{
    LayoutJob(997);  // the header and 997 lines: 998 in the event
    strip->SetPosition(1, 0, 1);
    strip->Rebuild(1, 0, 1);
    RECT r1 = ItemRect(1);
    Drop(0, POINT{(r1.left + r1.right) / 2, r1.bottom - 2});
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "You cannot have more than 1000 items per group header. Add another group header to add more images.");
    EXPECT_EQ(JobCountLines(), 997);
    EXPECT_EQ(strip->m_topLine, 0);
    EXPECT_EQ(strip->m_currentSlot, 1);
}

TEST_F(StripDrag, OnlyWindowsOfThisProcessAreAskedToTakeADrop)
{
    // A window of this process answers the query with the record it was sent.
    static int32_t seen[7];
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY") && wp == 11) {
            memcpy(seen, reinterpret_cast<void*>(lp), sizeof seen);
            return 1;
        }
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StripDropTarget";
    RegisterClassA(&wc);
    HWND target = CreateWindowA("StripDropTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    EXPECT_EQ(CJobList::QueryDropTarget(target, POINT{5, 6}), 1);
    EXPECT_EQ(seen[1], 5);
    EXPECT_EQ(seen[2], 6);
    DestroyWindow(target);
    // The desktop window belongs to another process (the desktop's own): never sent
    // to, it answers 0, and a drag over it shows the no-drop cursor.
    HWND other = GetDesktopWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(other, &pid);
    if (pid != GetCurrentProcessId()) {
        EXPECT_EQ(CJobList::QueryDropTarget(other, POINT{1, 1}), 0);
        LayoutJob(2);
        strip->BeginItemDrag(18000);
        POINT away{3000, 3000};
        ScreenToClient(strip->m_hWnd, &away);
        ASSERT_NE(WindowFromPoint(POINT{3000, 3000}), strip->m_hWnd);
        SendMessageA(strip->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(away.x, away.y));
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_NO));
        SendMessageA(strip->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
        EXPECT_EQ(Marks(), (std::vector<int>{1, 2}));
    } else {
        ADD_FAILURE() << "no window of another process to drag over";
    }
    EXPECT_EQ(CJobList::QueryDropTarget(nullptr, POINT{1, 1}), 0);
}

TEST_F(Strip, DockedOneColumnFloatingSnapsToWholeCellsInOneRow)
{
    frame->EnableDocking(CBRS_ALIGN_ANY);
    strip->EnableDocking(CBRS_ALIGN_LEFT);
    strip->ShowWindow(SW_SHOWNA);
    frame->DockControlBar(strip, AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    Pump();
    EXPECT_EQ(strip->m_columns, 1);
    EXPECT_GE(strip->m_rows, 4);
    EXPECT_EQ(strip->m_floating, 0);

    frame->FloatControlBar(strip, CPoint(40, 40));
    Pump();
    ASSERT_TRUE(strip->IsFloating());
    CFrameWnd* floatFrame = strip->GetParentFrame();
    ASSERT_NE(floatFrame, nullptr);
    ASSERT_NE(floatFrame, frame);
    EXPECT_EQ(strip->m_floating, 1);
    EXPECT_NE(strip->ItemWindow(0), nullptr);

    // The user drags the frame wider than tall: at the end of the resize the strip
    // snaps to one row of whole cells.
    SendMessageA(floatFrame->m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
    floatFrame->SetWindowPos(nullptr, 0, 0, 3 * 142 + 60, 150, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    SendMessageA(floatFrame->m_hWnd, WM_EXITSIZEMOVE, 0, 0);
    Pump();
    EXPECT_EQ(strip->m_rows, 1);
    EXPECT_EQ(strip->m_columns, 3);
    EXPECT_EQ(strip->m_horizontal, 1);
    EXPECT_NE(strip->ItemWindow(2), nullptr);
    EXPECT_EQ(strip->ItemWindow(3), nullptr);
    RECT w;
    GetWindowRect(strip->m_hWnd, &w);
    EXPECT_EQ(w.right - w.left, 3 * 142 + GetSystemMetrics(SM_CYHSCROLL) + 2);
}

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t used, size_t size)
{
    std::vector<uint8_t> b(size, 0);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = bits;
    hd.biClrUsed = used;
    memcpy(b.data(), &hd, sizeof hd);
    return b;
}

TEST_F(Strip, ThumbnailsReadTheirOwnColourTableAndRefuseOversizedHeaders)
{
    const RECT cell{0, 0, 140, 110};
    // A 4-bit picture of 16 colours: index 1 is pure red, every pixel 1.
    std::vector<uint8_t> four = Dib(8, 8, 4, 16, 40 + 64 + 32);
    four[40 + 4 + 2] = 0xFF;  // entry 1: blue 0, green 0, red 255
    memset(four.data() + 104, 0x11, 32);
    JobBlock b4 = h.BlockAlloc(four.size());
    memcpy(h.BlockLock(b4), four.data(), four.size());
    HBITMAP bm = CJobList::MakeThumbnail(nullptr, b4, cell, 0);
    ASSERT_NE(bm, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 3, 3) & 0xFFFFFF, RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    h.BlockFree(b4);

    std::vector<uint8_t> huge = Dib(4000, 4000, 24, 0, 2048);
    JobBlock bh = h.BlockAlloc(huge.size());
    memcpy(h.BlockLock(bh), huge.data(), huge.size());
    EXPECT_EQ(CJobList::MakeThumbnail(nullptr, bh, cell, 0), nullptr);
    h.BlockFree(bh);
    EXPECT_EQ(CJobList::MakeThumbnail(nullptr, nullptr, cell, 0), nullptr);
}

TEST_F(Strip, ALineWithAThumbnailHandsItsBitmapToTheItem)
{
    MakeJob(1, true, 1);  // expanded: header hidden, lines 2 and 3 shown
    Lay(5);
    CJobAction* line = JobActionAtLine(1);
    ASSERT_NE(line, nullptr);
    std::vector<uint8_t> pic = Dib(4, 4, 24, 0, 40 + 48);
    line->m_image = h.BlockAlloc(pic.size());
    memcpy(h.BlockLock(line->m_image), pic.data(), pic.size());
    strip->Rebuild(1, 0, 1);
    EXPECT_EQ(line->m_bitmap, nullptr);  // the item owns it now
    uintptr_t shown = Image(strip->ItemWindow(0));
    EXPECT_NE(shown, 0u);
    EXPECT_NE(shown, reinterpret_cast<uintptr_t>(strip->DefaultThumbnail()));
}

// Clicks in every mode: what is stored, loaded and cued; a double-click takes.
TEST_F(Strip, ClicksStoreTheEditedPageByModeAndCueOrTakeTheLine)
{
    MakeJob(6, true, 1);
    Lay(5);
    strip->Rebuild(1, 0, 1);
    auto* frames = static_cast<CFramesCell*>(JobActionAtLine(1)->FindCell(4));
    ASSERT_NE(frames, nullptr);
    frames->m_frames = 75;
    struct Case {
        int mode;
        bool fxVisible, liveView, livePreview;
        std::vector<std::pair<int, intptr_t>> engine;
        size_t fxCommands, setups;
        double speed;
    } cases[] = {
        // CG: the line's frames as the page's speed, stored, then loaded.
        {0, false, false, false, {{999, 0}, {997, 0}}, 0, 0, 75.0},
        // Sequencer with the FX bar: the FX dialog stores; live view loads again.
        {1, true, true, false, {{997, 0}, {997, 0}}, 1, 0, -1},
        // Live preview cues the new line to preview.
        {1, false, false, true, {{997, 0}, {997, 0}}, 0, 1, -1},
    };
    for (const Case& c : cases) {
        strip->SetPosition(1, 0, 1);
        h.commands.clear();
        h.speeds.clear();
        links.fx.clear();
        links.setups.clear();
        h.mode = c.mode;
        links.fxVisible = c.fxVisible;
        links.liveView = c.liveView;
        links.livePreview = c.livePreview;
        strip->SelectItem(18001, nullptr);
        EXPECT_EQ(strip->m_currentLine, 2) << c.mode;
        EXPECT_EQ(h.commands, c.engine) << c.mode;
        EXPECT_EQ(links.fx.size(), c.fxCommands) << c.mode;
        if (c.fxCommands) {
            EXPECT_EQ(links.fx[0].first, 999u);
        }
        ASSERT_EQ(links.setups.size(), c.setups) << c.mode;
        if (c.setups) {
            EXPECT_EQ(links.setups[0].line, CurrentTakePage());
            EXPECT_EQ(links.setups[0].mode, 2);
        }
        if (c.speed >= 0) EXPECT_EQ(h.speeds, std::vector<double>{c.speed});
        else EXPECT_TRUE(h.speeds.empty());
    }
    EXPECT_EQ(links.titles, 3);

    // A double-click takes the current line to air and checks the item.
    links.runs.clear();
    strip->SelectItem((5u << 16) | 18001u, nullptr);
    ASSERT_EQ(links.runs.size(), 1u);
    EXPECT_EQ(links.runs[0].line, CurrentTakePage());
    EXPECT_EQ(links.runs[0].mode, 3);
    EXPECT_EQ(SendMessageA(strip->ItemWindow(1), BM_GETCHECK, 0, 0), 1);
    strip->SelectItem((5u << 16) | 18101u, nullptr);
    EXPECT_EQ(links.runs.size(), 1u);
}

// A whole BMP file image as a line's thumbnail: scaled to the cell less its border
// (aligned to 4), filled or kept in aspect on black; the default picture is made at
// the thumbnail size.
TEST_F(Strip, FileImageThumbnailsAreScaledToTheCell)
{
    // A 40 x 10 red file image.
    const int w = 40, hgt = 10, stride = w * 3;
    std::vector<uint8_t> file(14 + 40 + stride * hgt, 0);
    file[0] = 'B';
    file[1] = 'M';
    *reinterpret_cast<uint32_t*>(&file[2]) = uint32_t(file.size());
    *reinterpret_cast<uint32_t*>(&file[10]) = 54;
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = hgt;
    hd.biPlanes = 1;
    hd.biBitCount = 24;
    memcpy(&file[14], &hd, sizeof hd);
    for (int i = 0; i < w * hgt; ++i) file[54 + i * 3 + 2] = 0xFF;
    JobBlock block = h.BlockAlloc(file.size());
    memcpy(h.BlockLock(block), file.data(), file.size());
    h.BlockUnlock(block);
    const RECT cell{0, 0, 140, 110};
    struct Case { int keepAspect; COLORREF top; } cases[] = {{0, RGB(255, 0, 0)}, {1, RGB(0, 0, 0)}};
    for (const Case& c : cases) {
        HBITMAP bm = CJobList::MakeThumbnail(nullptr, block, cell, c.keepAspect);
        ASSERT_NE(bm, nullptr) << c.keepAspect;
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 136);
        EXPECT_EQ(info.bmHeight, 104);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        EXPECT_EQ(GetPixel(dc, 68, 1) & 0xFFFFFF, c.top) << c.keepAspect;
        EXPECT_EQ(GetPixel(dc, 68, 52) & 0xFFFFFF, RGB(255, 0, 0)) << c.keepAspect;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    h.BlockFree(block);
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(strip->DefaultThumbnail(), sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 136);
    EXPECT_EQ(info.bmHeight, 102);
}

// Drops on the windows around the strip: the scrap book, the channel bar, the CG view.
struct StripDropOut : StripDrag {
    td_test::TempDir dir;
    HWND book = nullptr;
    void SetUp() override
    {
        StripDrag::SetUp();
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    void TearDown() override
    {
        if (book) SB_Close();
        TundraScriptMessageBox(0);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        StripDrag::TearDown();
    }
    // A point of the window w in the strip's client coordinates.
    POINT At(HWND w, int x, int y)
    {
        POINT p{x, y};
        MapWindowPoints(w, strip->m_hWnd, &p, 1);
        return p;
    }
    // Line 1 with a whole page and a small thumbnail DIB, named by its label.
    CJobAction* PageLine()
    {
        CJobAction* a = JobActionAtLine(1);
        a->FreeMainBlock();
        a->m_mainBlock = JobHeapAlloc(261378);
        memset(a->m_mainBlock, 7, 261378);
        std::vector<uint8_t> pic = Dib(4, 4, 24, 0, 40 + 48);
        a->m_image = h.BlockAlloc(pic.size());
        memcpy(h.BlockLock(a->m_image), pic.data(), pic.size());
        h.BlockUnlock(a->m_image);
        strcpy(static_cast<CLabelCell*>(a->FindCell(6))->m_text, "Opening title");
        return a;
    }
    std::string LastBox()
    {
        char title[64] = {}, text[128] = {};
        const int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        if (n <= 0) return "";
        TundraMessageLog(n - 1, title, sizeof title, text, sizeof text);
        return std::string(title) + "|" + text;
    }
};

TEST_F(StripDropOut, OnTheScrapBookThePageBecomesAnItemAndAFailureIsShown)
{
    LayoutJob(3);
    RECT rc{0, 0, 200, 140};
    book = static_cast<HWND>(SB_ExOpen("SCRAPBOOK.DAT", frame->m_hWnd, &rc));
    ASSERT_NE(book, nullptr);
    SetWindowPos(book, HWND_TOP, 200, 10, 190, 140, SWP_NOACTIVATE);
    HWND list = book;
    ASSERT_EQ(GetDlgCtrlID(list), 102);
    links.scrapBook = book;
    CJobAction* source = PageLine();
    RECT lr;
    GetClientRect(list, &lr);
    const POINT onList = At(list, lr.right / 2, lr.bottom / 2);
    ASSERT_EQ(WindowFromPoint([&] { POINT p = onList; ClientToScreen(strip->m_hWnd, &p); return p; }()), list);

    Drop(0, onList);
    ASSERT_EQ(SB_GetItemIndex(), 0);
    ScrapbookItem item{};
    ASSERT_TRUE(SB_GetItem(1, 0, &item));
    EXPECT_EQ(item.kind, 2u);
    EXPECT_STREQ(item.name, "Opening title");
    auto* data = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_DATA));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GlobalSize(data), 20u + 261378u);  // the page blob behind its header
    SB_Free(&item);
    // The line keeps its page and thumbnail; the job and the position are unchanged.
    EXPECT_NE(source->m_mainBlock, nullptr);
    EXPECT_NE(h.BlockSize(source->m_image), 0u);
    EXPECT_EQ(Marks(), (std::vector<int>{7, 2, 3}));
    EXPECT_EQ(JobListPendingScrapRecord(), nullptr);
    EXPECT_EQ(LastBox(), "");

    // A book that cannot be written: the toolkit's box, nothing added.
    ASSERT_TRUE(SB_TestStoreFault(DK_FAULT_CRASH, 1));
    Drop(0, onList);
    EXPECT_EQ(LastBox(), "Debug|Error adding layout to scrap book");
    EXPECT_EQ(Marks(), (std::vector<int>{7, 2, 3}));
}

TEST_F(StripDropOut, OnAChannelButtonTheLineIsTakenOrCuedOnThatChannel)
{
    LayoutJob(3);
    CProgramChannelBar bar;
    ASSERT_TRUE(bar.Create(frame, CRect(190, 10, 390, 200), 3));
    SetWindowPos(bar.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND picture2 = GetDlgItem(bar.m_hWnd, 11008);
    ASSERT_NE(picture2, nullptr);
    CJobAction* source = JobActionAtLine(1);
    auto* channel = static_cast<CValueCell*>(source->FindCell(26));
    ASSERT_NE(channel, nullptr);
    channel->m_value = 1;
    struct Case { bool preview; size_t runs, setups; } cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const Case& c : cases) {
        links.runs.clear();
        links.setups.clear();
        CheckDlgButton(bar.m_hWnd, 11000, c.preview ? BST_CHECKED : BST_UNCHECKED);
        RECT r;
        GetClientRect(picture2, &r);
        Drop(0, At(picture2, 10, r.bottom / 2));
        ASSERT_EQ(links.runs.size(), c.runs) << c.preview;
        ASSERT_EQ(links.setups.size(), c.setups) << c.preview;
        const RecordingLinks::Call& call = c.preview ? links.setups[0] : links.runs[0];
        EXPECT_EQ(call.line, source);
        EXPECT_EQ(call.mode, 3);
        EXPECT_EQ(call.channel, 2);  // the second channel's mask for the call
        EXPECT_EQ(channel->m_value, 1);
        EXPECT_EQ(bar.Channel(), 1);
        EXPECT_EQ(IsDlgButtonChecked(bar.m_hWnd, 11002), BST_CHECKED);
        EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
    }
    // The drop query over the bar is answered; over the frame it is not.
    POINT inBar{250, 100}, outside{100, 650};
    ClientToScreen(frame->m_hWnd, &inBar);
    ClientToScreen(frame->m_hWnd, &outside);
    EXPECT_EQ(CJobList::QueryDropTarget(bar.m_hWnd, inBar), 1);
    EXPECT_EQ(CJobList::QueryDropTarget(bar.m_hWnd, outside), 0);
}

TEST_F(StripDropOut, OnTheCgViewTheLineOpensForEditing)
{
    LayoutJob(3);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StripTestCgView";
    RegisterClassA(&wc);
    HWND view = CreateWindowExA(0, "StripTestCgView", "", WS_CHILD | WS_VISIBLE, 200, 10, 150, 150, frame->m_hWnd,
                                nullptr, wc.hInstance, nullptr);
    SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    links.cgView = view;
    h.mode = 0;
    strip->SetPosition(3, 0, 3);
    h.commands.clear();
    Drop(1, At(view, 20, 20));
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(strip->m_currentLine, 2);
    EXPECT_EQ(CurrentTakePage(), JobActionAtLine(2));
    ASSERT_FALSE(h.commands.empty());
    EXPECT_EQ(h.commands.back(), (std::pair<int, intptr_t>(997, 0)));
    EXPECT_EQ(links.focus, 1);
    EXPECT_EQ(strip->m_dragFlags, 0);
    DestroyWindow(view);
}

// A dropped copy's number and its page's round trip through the line's send hook.
struct HookCall {
    UINT message;
    uintptr_t wParam;
    intptr_t lParam;
    CJobAction* callbackLine;
    int32_t variant;
};
std::vector<HookCall> s_hookCalls;
intptr_t RecordingHook(void*, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    int32_t variant = -1;
    if (CallbackTargetLine)
        if (CJobCell* c = CallbackTargetLine->FindCell(3)) {
            variant = static_cast<CValueCell*>(c)->m_value;
            static_cast<CValueCell*>(c)->m_value = 99;  // the engine's store changes it
        }
    s_hookCalls.push_back({message, wParam, lParam, CallbackTargetLine, variant});
    return 0;
}

TEST_F(StripDrag, DroppedLinesAreNumberedAndLoadedThroughTheirHook)
{
    LayoutJob(3);
    CJobAction* source = JobActionAtLine(1);
    auto* label = static_cast<CLabelCell*>(source->FindCell(6));
    label->m_word1 = 42;
    strcpy(label->m_shortName, "42");
    static_cast<CValueCell*>(source->FindCell(3))->m_value = 5;
    RECT r2 = ItemRect(2);
    struct Case { bool move; const char* number; int entered; } cases[] = {{false, nullptr, 1}, {true, "42", 0}};
    // New layout lines carry the page engine's command entry as their hook.
    g_jobSendPageEngineCommand = RecordingHook;
    for (const Case& c : cases) {
        for (int l = 1; l <= JobCountLines(); ++l) JobActionAtLine(l)->m_sendHook = RecordingHook;
        s_hookCalls.clear();
        Drop(0, POINT{(r2.left + r2.right) / 2, r2.bottom - 2}, c.move);
        // The copy sits after line 3 (before the source is cut, for a move).
        CJobAction* made = JobActionAtLine(c.move ? 3 : 4);
        ASSERT_NE(made, nullptr);
        auto* madeLabel = static_cast<CLabelCell*>(made->FindCell(6));
        if (c.number) EXPECT_STREQ(madeLabel->m_shortName, c.number);
        else EXPECT_EQ(std::string(madeLabel->m_shortName), std::to_string(madeLabel->m_word1));
        EXPECT_EQ(madeLabel->m_labelEntered, c.entered) << c.move;
        EXPECT_EQ(static_cast<CValueCell*>(made->FindCell(3))->m_value, 5) << c.move;  // variant kept
        ASSERT_GE(s_hookCalls.size(), 2u) << c.move;
        EXPECT_EQ(s_hookCalls[0].message, unsigned(WM_COMMAND));
        EXPECT_EQ(s_hookCalls[0].wParam, 997u);
        EXPECT_EQ(s_hookCalls[0].lParam, 0);
        EXPECT_EQ(s_hookCalls[1].wParam, 999u);
        EXPECT_EQ(s_hookCalls[1].lParam, 1);
        EXPECT_EQ(s_hookCalls[0].variant, 5);
        EXPECT_EQ(CallbackTargetLine, nullptr);
        if (!c.move) {
            EXPECT_EQ(s_hookCalls[0].callbackLine, made);
            EXPECT_EQ(JobCountLines(), 4);
        } else {
            EXPECT_EQ(JobCountLines(), 4);  // one copy: the source was cut
        }
    }
    g_jobSendPageEngineCommand = nullptr;
}

// The strip's notices from the store: a store of images in a private folder, all
// selected, and the notices sent as the store's drag sends them.
struct StripNotices : StripDrag {
    td_test::TempDir dir;
    UINT message = RegisterWindowMessageA("JOBSTRIP_NOTIFY");
    void SetUp() override
    {
        StripDrag::SetUp();
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        ASSERT_EQ(OpenStore(dir.path().string().c_str(), nullptr, 1, 0), 0);
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    void TearDown() override
    {
        CloseStore();
        TundraScriptMessageBox(0);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        StripDrag::TearDown();
    }
    void AddImages(int n)
    {
        for (int i = 1; i <= n; ++i) {
            const std::string name = "img" + std::to_string(i) + ".bmp";
            ASSERT_TRUE(store_test::AddBlock(name.c_str(), 4, 4));
        }
        StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
    }
    // The pointer over a point of the strip (client coordinates), as the store's drag
    // leaves it, and the hit query sent there.
    LRESULT Query(POINT client)
    {
        POINT screen = client;
        ClientToScreen(strip->m_hWnd, &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageA(strip->m_hWnd, WM_NULL, 0, 0);  // the message position follows the pointer
        Pump();
        return SendMessageA(strip->m_hWnd, message, 11, 0);
    }
    LRESULT Drop(int code, POINT client)
    {
        StripNoticeRecord r{};
        r.window = uint32_t(reinterpret_cast<uintptr_t>(strip->m_hWnd));
        r.x = client.x;
        r.y = client.y;
        return SendMessageA(strip->m_hWnd, message, WPARAM(code), reinterpret_cast<LPARAM>(&r));
    }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> v;
        for (int l = 1; l <= JobCountLines(); ++l) {
            CJobCell* c = JobActionAtLine(l)->FindCell(6);
            v.push_back(c ? static_cast<CLabelCell*>(c)->m_text : "?");
        }
        return v;
    }
};

TEST_F(StripNotices, TheHitQueryAnswersTheZoneUnderThePointer)
{
    LayoutJob(3);
    RECT r1 = ItemRect(1);
    const int x = (r1.left + r1.right) / 2;
    struct Case { POINT at; LRESULT zone; } cases[] = {
        {{x, (r1.top + r1.bottom) / 2}, 1},
        {{x, r1.bottom - 3}, 2},
        {{x, r1.top + 3}, 3},
        {{x, 680}, 0},  // below the strip, over the frame
    };
    for (const Case& c : cases) EXPECT_EQ(Query(c.at), c.zone) << c.at.y;
}

TEST_F(StripNotices, StoreImagesDroppedAfterTheLastItemAppendInSelectionOrder)
{
    LayoutJob(3);
    AddImages(3);
    RECT r2 = ItemRect(2);
    const POINT edge{(r2.left + r2.right) / 2, r2.bottom - 2};
    ASSERT_EQ(Query(edge), 2);
    EXPECT_EQ(Drop(15, edge), 0);
    const std::vector<int> marks = Marks();
    ASSERT_EQ(marks.size(), 6u);
    EXPECT_EQ(std::vector<int>(marks.begin(), marks.begin() + 3), (std::vector<int>{1, 2, 3}));
    const std::vector<std::string> labels = Labels();
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 3, labels.end()),
              (std::vector<std::string>{"img1.bmp", "img2.bmp", "img3.bmp"}));
    EXPECT_EQ(strip->m_busy, 0);
    EXPECT_TRUE(h.progress.empty());
    // Each image became the page's background clip by its store name.
    int clips = 0;
    for (auto& c : h.commands) clips += c.first == 881;
    EXPECT_EQ(clips, 3);
}

TEST_F(StripNotices, TheNineHundredNinetyEighthLineOfAnEventEndsTheDrop)
{
    LayoutJob(995);  // the header and 995 lines
    AddImages(3);
    strip->EnsureVisible(995, 0, 1);
    RECT r = ItemRect(strip->m_currentSlot - 1);
    const POINT edge{(r.left + r.right) / 2, r.bottom - 2};
    ASSERT_EQ(Query(edge), 2);
    Drop(15, edge);
    EXPECT_EQ(JobCountLines(), 997);  // lines 997 and 998 of the event; the third image not
    char title[64] = {}, text[160] = {};
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(text,
                 "You cannot have more than 1000 items per group header. Add another group header to add more images.");
    EXPECT_STREQ(title, "Titledesk");
    EXPECT_EQ(strip->m_busy, 0);
}

// Codes 17 and 18 hand each image to the current page as its background or clip.
TEST_F(StripNotices, BackgroundAndClipDropsHandTheImagesToThePage)
{
    LayoutJob(3);
    AddImages(2);
    RECT r1 = ItemRect(1);
    const POINT middle{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2};
    struct Case { int code; int32_t mode; } cases[] = {{17, -1}, {18, -2}};
    for (const Case& c : cases) {
        ASSERT_EQ(Query(middle), 1);
        h.commands.clear();
        Drop(c.code, middle);
        std::vector<int> ids;
        for (auto& cmd : h.commands) {
            ids.push_back(cmd.first);
            if (cmd.first == 996) {
                EXPECT_EQ(cmd.second, reinterpret_cast<intptr_t>(JobListPendingImageMode()));
            }
        }
        EXPECT_EQ(ids, (std::vector<int>{996, 996, 999, 997})) << c.code;
        EXPECT_EQ(*JobListPendingImageMode(), c.mode);
        EXPECT_STREQ(JobListPendingStoreImagePath(), "img2.bmp");
        EXPECT_EQ(strip->m_currentLine, 2);
        EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(strip->m_busy, 0);
    }
}

TEST_F(StripNotices, ManyImagesShowTheProgressWindow)
{
    for (int n : {100, 101}) {
        DeleteJobEvents(h);
        CloseStore();
        std::filesystem::remove_all(dir.path() / "PERSONAL");
        ASSERT_EQ(OpenStore(dir.path().string().c_str(), nullptr, 1, 0), 0);
        LayoutJob(1);
        AddImages(n);
        h.progress.clear();
        RECT r0 = ItemRect(0);
        const POINT edge{(r0.left + r0.right) / 2, r0.bottom - 2};
        ASSERT_EQ(Query(edge), 2);
        Drop(15, edge);
        EXPECT_EQ(JobCountLines(), 1 + n);
        EXPECT_EQ(h.progress, n > 100 ? std::vector<std::string>{"Creating Playlist"} : std::vector<std::string>{})
            << n;
    }
}

TEST_F(StripNotices, ANewJobFromTheSelectionOrNoneWhenTheQuestionIsCancelled)
{
    LayoutJob(2);
    AddImages(5);
    // The changed job's question answered Cancel: no new job, and nothing changes.
    links.newJob = [] { return false; };
    SendMessageA(strip->m_hWnd, message, 22, 0);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2}));
    EXPECT_EQ(strip->m_busy, 0);
    EXPECT_EQ(strip->m_batch, 0);
    // A new job of one empty line: five lines, one per image, the first current.
    links.newJob = [this] {
        DeleteJobEvents(h);
        AppendPlainEvents(h, 1)->m_expanded = 1;
        strip->SetPosition(1, 0, 1);
        return true;
    };
    SendMessageA(strip->m_hWnd, message, 22, 0);
    EXPECT_EQ(JobCountLines(), 5);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"img1.bmp", "img2.bmp", "img3.bmp", "img4.bmp", "img5.bmp"}));
    EXPECT_EQ(strip->m_currentLine, 1);
    EXPECT_EQ(strip->m_batch, 0);
}

// A store image whose path fills its field with no end is "Internal program error.":
// a drop goes on with the next image, a new job from the selection stops there.
TEST_F(StripNotices, AnImagePathWithoutAnEndIsAnInternalError)
{
    LayoutJob(2);
    const std::string full(255, 'n');  // with the field's last byte set, no end is left
    for (const char* name : {"img1.bmp", full.c_str(), "img3.bmp"}) ASSERT_TRUE(store_test::AddBlock(name, 4, 4));
    StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
    StoreTestUnterminatedName(2);
    auto backgrounds = [this] {
        int n = 0;
        for (auto& c : h.commands) n += c.first == 881;
        return n;
    };
    auto messages = [] {
        std::vector<std::string> v;
        for (int i = 0; i < TundraMessageLog(-1, nullptr, 0, nullptr, 0); ++i) {
            char title[64] = {}, text[160] = {};
            TundraMessageLog(i, title, sizeof title, text, sizeof text);
            v.push_back(std::string(title) + ": " + text);
        }
        return v;
    };
    RECT r1 = ItemRect(1);
    const POINT edge{(r1.left + r1.right) / 2, r1.bottom - 2};
    ASSERT_EQ(Query(edge), 2);
    h.commands.clear();
    Drop(15, edge);
    EXPECT_EQ(JobCountLines(), 5);  // a line for each image
    EXPECT_EQ(backgrounds(), 2);    // the first and the third image's
    EXPECT_EQ(Labels().back(), "img3.bmp");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Titledesk: Internal program error."}));
    EXPECT_EQ(strip->m_busy, 0);

    TundraClearMessageLog();
    h.commands.clear();
    links.newJob = [this] {
        DeleteJobEvents(h);
        AppendPlainEvents(h, 1)->m_expanded = 1;
        strip->SetPosition(1, 0, 1);
        return true;
    };
    SendMessageA(strip->m_hWnd, message, 22, 0);
    StoreTestUnterminatedName(0);
    EXPECT_EQ(backgrounds(), 1);
    ASSERT_EQ(JobCountLines(), 2);  // the first image's line and the one added after it
    EXPECT_EQ(Labels()[0], "img1.bmp");
    EXPECT_EQ(messages(), (std::vector<std::string>{"Titledesk: Internal program error."}));
    EXPECT_EQ(strip->m_busy, 0);
    EXPECT_EQ(strip->m_batch, 0);
}

// Notices whose record is an address act only on a send from the strip's own thread:
// from another thread, or posted, they answer 0 and change nothing.
TEST_F(StripNotices, NoticesFromAnotherThreadOrPostedChangeNothing)
{
    LayoutJob(3);
    AddImages(2);
    RECT r2 = ItemRect(2);
    ASSERT_EQ(Query(POINT{(r2.left + r2.right) / 2, r2.bottom - 2}), 2);
    const LPARAM bogus = 0x1234560;
    for (WPARAM code : {WPARAM(15), WPARAM(11), WPARAM(28)}) {
        std::atomic<bool> done{false};
        DWORD_PTR answer = 99;
        HWND target = strip->m_hWnd;
        std::thread other([&] {
            SendMessageTimeoutA(target, message, code, bogus, SMTO_NORMAL, 5000, &answer);
            done = true;
        });
        while (!done) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        other.join();
        EXPECT_EQ(answer, 0u) << code;
        PostMessageA(strip->m_hWnd, message, code, bogus);
        Pump();
    }
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(strip->m_busy, 0);
}

// A store image to the output: the request's fields, the video processor's
// parameters, and the channel pictures of the chosen channels.
TEST_F(StripNotices, StoreOutputCuesOrTakesWithTheRecordsMotion)
{
    LayoutJob(1);
    AddImages(1);
    StoreRecord r{};
    int32_t one = 1;
    ASSERT_TRUE(StoreGetRecord("img1.bmp", &one, &r) || StoreGetRecord(nullptr, &one, &r));
    r.speed = 2.5;
    r.frames = 10;
    CProgramChannelBar bar;
    ASSERT_TRUE(bar.Create(frame, CRect(190, 10, 390, 200), 3));
    struct Case { int code; int16_t direction; int mask; double speed; int32_t frames; std::vector<bool> shown; } cases[] = {
        {24, 0, 5, -2.5, 10, {true, false, true}},
        {24, 1, 0, 2.5, -10, {true, false, false}},
        {0, 1, 2, 2.5, -10, {false, false, false}},  // a cue changes the preview pictures only
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) SetDlgItemTextA(bar.m_hWnd, 11007 + k, "");
        bar.SetOutputMask(c.mask);
        r.direction = c.direction;
        h.requests.clear();
        strip->OutputStoreImage(c.code, 0, &r);
        ASSERT_EQ(h.requests.size(), 1u) << c.code;
        const CgTakeRequest& q = h.requests[0].second;
        EXPECT_EQ(h.requests[0].first, c.code == 24 ? 892 : 880);
        EXPECT_EQ(q.kind, 0x8000u);
        EXPECT_EQ(q.Speed(), c.speed);
        EXPECT_EQ(q.frames, c.frames);
        EXPECT_EQ(q.channels, uint32_t(c.mask));
        EXPECT_EQ(q.Word(56), int32_t(strlen(r.storeName)));
        for (int k = 0; k < 3; ++k) {
            char text[16] = {};
            GetDlgItemTextA(bar.m_hWnd, 11007 + k, text, sizeof text);
            EXPECT_EQ(text[0] != 0, c.shown[k]) << c.code << " channel " << k;
        }
    }
    // A take sets parameter 100 to 0, and hands the pair at 1524 over as parameter
    // 103 only when one of them is set; both before the engine's take.
    for (int32_t second : {0, 7}) {
        int32_t pair[2] = {0, second};
        memcpy(reinterpret_cast<uint8_t*>(&r) + 1524, pair, sizeof pair);
        JrxTestClearLog();
        strip->OutputStoreImage(24, 0, &r);
        std::vector<std::pair<int64_t, int64_t>> params;
        for (int i = 0; i < JrxTestCallCount(); ++i) {
            JrxCallRecord call{};
            JrxTestCall(i, &call);
            if (call.operation == 1) params.emplace_back(call.argument, call.data);
        }
        ASSERT_EQ(params.size(), second ? 2u : 1u) << second;
        EXPECT_EQ(params[0], (std::pair<int64_t, int64_t>(100, 0)));
        if (second) {
            EXPECT_EQ(params[1].first, 103);
        }
    }
    // Another code with the bar on Program only refreshes nothing.
    h.requests.clear();
    bar.SetOutputMask(1);
    SetDlgItemTextA(bar.m_hWnd, 11007, "");
    strip->OutputStoreImage(25, 0, &r);
    EXPECT_TRUE(h.requests.empty());
    char text[16] = {};
    GetDlgItemTextA(bar.m_hWnd, 11007, text, sizeof text);
    EXPECT_STREQ(text, "");
}
}  // namespace

// Code 28: an image whose stored bytes are a title file fills its line whole (page,
// the extra blocks the flags name, thumbnail); anything else is loaded as a picture.
TEST_F(StripNotices, AStoredTitleFillsTheLineWholeAndAnythingElseIsAPicture)
{
    struct Case {
        const char* what;
        bool title;           // write a title file over the stored image
        uint32_t flags;
        uint32_t lastWordExtra;  // added to the last length word (a damaged record)
        bool taken;
        size_t second, third;    // extra block sizes on the line
        int pictures;            // loaded as a picture (a damaged title is no picture either)
    } cases[] = {
        {"both blocks", true, 6, 0, true, 10, 7, 0},
        {"second only", true, 4, 0, true, 0, 7, 0},
        {"first only", true, 2, 0, true, 10, 0, 0},
        {"no blocks", true, 0, 0, true, 0, 0, 0},
        {"length word past the part", true, 6, 5000, false, 0, 0, 0},
        {"a plain picture", false, 0, 0, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteJobEvents(h);
        CloseStore();
        std::filesystem::remove_all(dir.path() / "PERSONAL");
        ASSERT_EQ(OpenStore(dir.path().string().c_str(), nullptr, 1, 0), 0);
        LayoutJob(1);
        // A picture large enough that a title file fits in its size (the store reads
        // a file only of the size its record gives).
        ASSERT_TRUE(store_test::AddBlock("img1.bmp", 32, 32));
        StoreOnCommand(STORE_CMD_SELECT_ALL, 0);
        StoreRecord rec{};
        int32_t one = 1;
        ASSERT_TRUE(StoreGetRecord(nullptr, &one, &rec));
        if (c.title) {
            std::vector<uint8_t> page(100, 0xA1), first(10, 0xB2), second(7, 0xC3), thumb(40, 0xD4);
            std::vector<uint8_t> part(page);
            auto append = [&](const std::vector<uint8_t>& block, uint32_t extra) {
                part.insert(part.end(), block.begin(), block.end());
                const uint32_t n = uint32_t(block.size()) + extra;
                part.insert(part.end(), reinterpret_cast<const uint8_t*>(&n), reinterpret_cast<const uint8_t*>(&n) + 4);
            };
            if (c.flags & 2) append(first, (c.flags & 4) ? 0 : c.lastWordExtra);
            if (c.flags & 4) append(second, c.lastWordExtra);
            TitleFileHeader fh{};
            fh.magic = TITLE_FILE_MAGIC;
            TitleRecord tr{};
            tr.headerSize = 32;
            tr.flags = c.flags;
            tr.pageLength = uint32_t(part.size());
            tr.thumbnailLength = uint32_t(thumb.size());
            std::ofstream out(rec.fileName, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
            out.write(reinterpret_cast<const char*>(&tr), sizeof tr);
            out.write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
            out.write(reinterpret_cast<const char*>(thumb.data()), std::streamsize(thumb.size()));
            const std::streamoff written = out.tellp();
            ASSERT_LT(written, std::streamoff(rec.fileSize));
            out.write(std::string(size_t(rec.fileSize - written), '\0').data(), rec.fileSize - written);
        }
        RECT r0 = ItemRect(0);
        const POINT edge{(r0.left + r0.right) / 2, r0.bottom - 2};
        ASSERT_EQ(Query(edge), 2);
        h.commands.clear();
        Drop(28, edge);
        ASSERT_EQ(JobCountLines(), 2);
        CJobAction* line = JobActionAtLine(2);
        int pictures = 0;
        for (auto& cmd : h.commands) pictures += cmd.first == 881;
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(MarkOf(line) == 0xA1, c.taken);
        EXPECT_EQ(line->m_secondBlock ? JobHeapSize(line->m_secondBlock) : 0u, c.second);
        EXPECT_EQ(line->m_thirdBlock ? JobHeapSize(line->m_thirdBlock) : 0u, c.third);
        if (c.second) EXPECT_EQ(static_cast<const uint8_t*>(line->m_secondBlock)[9], 0xB2);
        if (c.third) EXPECT_EQ(static_cast<const uint8_t*>(line->m_thirdBlock)[6], 0xC3);
        if (c.taken && MarkOf(line) == 0xA1) {
            ASSERT_NE(line->m_image, nullptr);
            EXPECT_EQ(h.BlockSize(line->m_image), 40u);
            EXPECT_EQ(static_cast<const uint8_t*>(h.BlockLock(line->m_image))[39], 0xD4);
            h.BlockUnlock(line->m_image);
            // The page part's end (blocks and length words) is not in the page.
            EXPECT_EQ(static_cast<const uint8_t*>(line->m_mainBlock)[100], 0);
        }
        EXPECT_EQ(strip->m_busy, 0);
    }
}

// The main frame's part in an item click: the strip passes its items' commands on to
// its frame, which hands ids 18000-18127 back to the strip's click handler.
namespace item_commands {
CJobList* s_strip = nullptr;
WNDPROC s_previous = nullptr;
LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && LOWORD(wp) >= 18000 && LOWORD(wp) <= 18127 && s_strip)
        return s_strip->SelectItem(UINT(wp), nullptr);
    return CallWindowProcA(s_previous, w, m, wp, lp);
}
}  // namespace item_commands

// Codes 13, 14, 19 and 21 click the item their record names, and nothing else.
TEST_F(StripNotices, ItemNoticesClickTheNamedItemOnly)
{
    LayoutJob(5);
    item_commands::s_strip = strip;
    item_commands::s_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&item_commands::FrameProc)));
    for (int code : {13, 14, 19, 21}) {
        struct Case { const char* what; HWND named; bool withRecord; int32_t line; } cases[] = {
            {"item 2", strip->ItemWindow(2), true, 3},
            {"the frame", frame->m_hWnd, true, 1},
            {"no record", strip->ItemWindow(3), false, 1},
        };
        for (const Case& c : cases) {
            strip->SetPosition(1, 0, 1);
            StripNoticeRecord r{};
            r.window = uint32_t(reinterpret_cast<uintptr_t>(c.named));
            const LRESULT answer = SendMessageA(strip->m_hWnd, message, WPARAM(code),
                                                c.withRecord ? reinterpret_cast<LPARAM>(&r) : 0);
            EXPECT_EQ(answer, 0) << code << " " << c.what;
            EXPECT_EQ(strip->m_currentLine, c.line) << code << " " << c.what;
            EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3, 4, 5})) << code << " " << c.what;
            EXPECT_TRUE(links.scraps.empty());
        }
    }
    SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(item_commands::s_previous));
    item_commands::s_strip = nullptr;
}

// Scrap-book items: code 16 makes a line ready at the record's point and hands the
// drop on; code 20 hands it on, as code 16 when a page lands on an item's edge, and
// ignores a drop on the strip's own surface.
TEST_F(StripNotices, ScrapBookDropsMakeALineReadyOrGoToTheFrame)
{
    struct Case {
        const char* what;
        int code;
        int zone;        // answered to the hit query before the drop
        uint32_t kind;   // the scrap-book item's kind (code 20)
        int target;      // code 20's target window: 0 the strip, 1 item 2, 2 the frame
        int32_t lines;   // lines afterwards (from 3)
        size_t handed;   // drops handed to the frame
    } cases[] = {
        {"16 after an item", 16, 2, 2, 1, 4, 1},
        {"20 page on an item's edge", 20, 2, 2, 1, 4, 1},
        {"20 page on an item's middle", 20, 1, 2, 1, 3, 1},
        {"20 other kind on an edge", 20, 2, 1, 1, 3, 1},
        {"20 on the strip itself", 20, 2, 2, 0, 3, 0},
        {"20 over the frame", 20, 2, 2, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteJobEvents(h);
        LayoutJob(3);
        links.scraps.clear();
        RECT r2 = ItemRect(2);
        const POINT at{(r2.left + r2.right) / 2, c.zone == 2 ? r2.bottom - 2 : (r2.top + r2.bottom) / 2};
        ASSERT_EQ(Query(at), c.zone);
        uint8_t record[364] = {};
        const HWND targets[3] = {strip->m_hWnd, strip->ItemWindow(2), frame->m_hWnd};
        const uint32_t window = uint32_t(reinterpret_cast<uintptr_t>(targets[c.target]));
        memcpy(record, &c.kind, 4);
        memcpy(record + 8, &window, 4);
        POINT screen = at;
        ClientToScreen(strip->m_hWnd, &screen);
        memcpy(record + 248, &screen, sizeof screen);
        EXPECT_EQ(SendMessageA(strip->m_hWnd, message, WPARAM(c.code), reinterpret_cast<LPARAM>(record)), 0);
        EXPECT_EQ(JobCountLines(), c.lines);
        ASSERT_EQ(links.scraps.size(), c.handed);
        if (c.handed) {
            EXPECT_EQ(links.scraps[0].first, 1);
            EXPECT_EQ(links.scraps[0].second, static_cast<void*>(record));
        }
        if (c.lines == 4) {
            // The new line follows the item's line, and the old lines keep their order.
            const std::vector<int> m = Marks();
            EXPECT_EQ(std::vector<int>(m.begin(), m.begin() + 3), (std::vector<int>{1, 2, 3}));
            EXPECT_NE(m[3], 3);
        }
        EXPECT_EQ(strip->m_busy, 0);
    }
}

// A full event gets an event after it; in the strip's on-line run (its subtitle mode)
// that event triggers as a subtitle (3), and its first line becomes current.
TEST_F(Strip, AFullEventsNewEventTriggersAsASubtitleOnlyInTheStripsOnlineRun)
{
    for (int32_t run : {0, 1}) {
        DeleteJobEvents(h);
        MakeJob(1, true, 996);  // 998 lines in the event
        Lay(5);
        strip->SetPosition(5, 997 - 5, 997);
        auto* firstTrigger = static_cast<CValueCell*>(h.head->m_firstLine->FindCell(23));
        ASSERT_NE(firstTrigger, nullptr);
        const int32_t firstBefore = firstTrigger->m_value;
        g_bOnlineRunFromStrip = run;
        strip->AddLineAfterCurrent(0, 0);
        g_bOnlineRunFromStrip = 0;
        ASSERT_EQ(JobCountEvents(), 2) << run;
        CJobEvent* added = h.head->m_next;
        ASSERT_TRUE(added && added->m_firstLine);
        CJobCell* trigger = added->m_firstLine->FindCell(23);
        ASSERT_NE(trigger, nullptr);
        if (run) EXPECT_EQ(static_cast<CValueCell*>(trigger)->m_value, 3);
        else EXPECT_NE(static_cast<CValueCell*>(trigger)->m_value, 3);
        // The first event is untouched by the trigger.
        EXPECT_EQ(firstTrigger->m_value, firstBefore);
        EXPECT_EQ(CurrentTakePage(), added->m_firstLine->m_next) << run;
    }
}

// In sequencer mode a drop holds the event bar's updates and resumes them: the drop's
// end resumes it whole (its cutting interactive again) and clears the partial-repaint
// mark so the pane repaints whole; a refused overwrite only sets its two flags back.
TEST_F(StripDrag, ADropHoldsAndResumesTheSequencerEventBar)
{
    FakeEventBar fake;
    h.bar = &fake;
    CRollEventBar roll;  // windowless: the program's event bar object
    SetRollEventBar(&roll);
    struct Case {
        const char* what;
        int mode;
        bool refused;      // overwrite of another kind
        bool interactive;  // the bar's interactive flag afterwards
        bool partial;      // partial-repaint mark afterwards
    } cases[] = {
        {"insert in the sequencer", 1, false, true, false},
        {"refused overwrite in the sequencer", 1, true, false, true},
        {"insert in CG mode", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteJobEvents(h);
        LayoutJob(3);
        if (c.refused) JobActionAtLine(3)->m_kind = 12;
        h.mode = c.mode;
        fake.update = fake.refresh = false;
        fake.partial = true;
        roll.m_interactive = 0;
        RECT r2 = ItemRect(2);
        Drop(0, POINT{(r2.left + r2.right) / 2, c.refused ? (r2.top + r2.bottom) / 2 : r2.bottom - 3});
        EXPECT_EQ(JobCountLines(), c.refused ? 3 : 4);
        EXPECT_EQ(fake.update, c.mode == 1);
        EXPECT_EQ(fake.refresh, c.mode == 1);
        EXPECT_EQ(roll.m_interactive != 0, c.interactive);
        EXPECT_EQ(fake.partial, c.partial);
    }
    SetRollEventBar(nullptr);
    h.bar = nullptr;
    h.mode = 1;
}

// The strip's clipboard commands use the job clipboard unless the sequencer shows
// (its event bar and pane both with windows): a windowless event bar object alone
// does not take them.
TEST_F(Strip, ClipboardCommandsUseTheJobClipboardWhileTheSequencerIsNotShown)
{
    for (bool barObject : {false, true}) {
        SCOPED_TRACE(barObject);
        DeleteJobEvents(h);
        JobClipboard().Clear();
        MakeJob(2, true, 0);
        Lay(5);
        CRollEventBar* roll = barObject ? new CRollEventBar : nullptr;
        if (roll) SetRollEventBar(roll);
        strip->SetPosition(1, 0, 1);
        CJobAction* first = JobActionAtLine(1);
        ASSERT_NE(first, nullptr);
        JobSelectAction(first->m_eventId, first->m_lineNumber);
        strip->OnCopy();
        EXPECT_NE(JobClipboard().m_lines, nullptr);
        strip->OnCut(1);
        EXPECT_EQ(JobCountEvents(), 1);
        strip->OnPaste();
        EXPECT_EQ(JobCountLines(), 2);
        if (roll) {
            SetRollEventBar(nullptr);
            delete roll;
        }
    }
}

// The strip beside the sequencer as the program shows it: the event bar and the
// sequencer pane, both with their windows.
struct StripWithSequencer : Strip {
    HWND parent = nullptr;
    CRollEventBar* bar = nullptr;
    CRollMainDlg* pane = nullptr;
    static constexpr int kPaneRows = 5;
    void SetUp() override
    {
        Strip::SetUp();
        g_rollPaintHold = 2;
        g_rollFirstCreation = true;
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 820, 700, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // The bar's own window (its page's controls play no part here).
        bar = new CRollEventBar;
        ASSERT_TRUE(bar->Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 40, parent, nullptr,
                                                GetModuleHandleA(nullptr), nullptr)));
        SetRollEventBar(bar);
        pane = new CRollMainDlg(nullptr, CWnd::FromHandle(parent));
        ASSERT_NE(pane->m_hWnd, nullptr);
        RECT header, footer;
        ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_HEADER), &header);
        ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_FOOTER), &footer);
        const int height = header.bottom + footer.bottom + kPaneRows * kJobRowHeight + 5;
        pane->MoveWindow(0, 0, 800, height);
        pane->LayoutControls(800, height);
        ASSERT_EQ(pane->VisibleRows(), kPaneRows);
    }
    void TearDown() override
    {
        delete pane;
        SetRollEventBar(nullptr);
        delete bar;
        DestroyWindow(parent);
        Strip::TearDown();
    }
    int ScrollMax()
    {
        int lo = 0, hi = 0;
        GetScrollRange(GetDlgItem(pane->m_hWnd, IDD_ROLL_SCROLL), SB_CTL, &lo, &hi);
        return hi;
    }
};

// With the sequencer shown the strip's clipboard commands are the event bar's: each
// leaves the bar's partial repaint off (the job clipboard alone never touches it).
TEST_F(StripWithSequencer, ClipboardCommandsGoThroughTheEventBar)
{
    MakeJob(2, false, 1);
    Lay(5);
    JobSelectAction(h.head->m_id, 1);  // the first event, whole
    struct Step {
        const char* what;
        std::function<void()> run;
        int events;
    } steps[] = {
        {"copy", [this] { strip->OnCopy(); }, 2},
        {"cut", [this] { strip->OnCut(1); }, 1},
        {"paste", [this] { strip->OnPaste(); }, 2},
    };
    for (const Step& s : steps) {
        bar->m_partialRepaint = 1;
        s.run();
        EXPECT_EQ(bar->m_partialRepaint, 0) << s.what;
        EXPECT_EQ(JobCountEvents(), s.events) << s.what;
        if (s.what == std::string("paste")) JobSelectAction(h.head->m_id, 1);
    }
    EXPECT_NE(JobClipboard().m_events, nullptr);
}

// Adding a line on an event's header is the event bar's while the sequencer shows (a
// new event after it); a full event's new event goes through the pane, which follows.
TEST_F(StripWithSequencer, AddingOnAHeaderOrAfterAFullEventGoesThroughTheSequencer)
{
    MakeJob(1, false, 0);
    Lay(5);
    strip->SetPosition(1, 0, 1);  // the collapsed event: its header
    ASSERT_EQ(CurrentTakePage(), h.head->m_firstLine);
    strip->AddLineAfterCurrent(1, 0);
    EXPECT_EQ(JobCountEvents(), 2);

    DeleteJobEvents(h);
    MakeJob(1, true, 996);  // 998 lines in the event
    strip->SetPosition(5, 997 - 5, 997);
    pane->UpdateScrollBar();
    const int before = ScrollMax();
    strip->AddLineAfterCurrent(0, 0);
    ASSERT_EQ(JobCountEvents(), 2);
    EXPECT_EQ(ScrollMax(), JobCountRows() - kPaneRows + 1);
    EXPECT_GT(ScrollMax(), before);
}

// The program's form of the frame's routine that adds a line between two commits: the
// edited page committed (forced without a page or with a changed line), the strip's
// line after the current one, and the new page stored, forced.
TEST_F(StripDrag, InsertLineAfterCurrentCommitsAddsAndStores)
{
    struct Case {
        const char* what;
        bool page, changed;
        intptr_t force;
    } cases[] = {{"no page", false, false, 1}, {"unchanged page", true, false, 0}, {"changed page", true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteJobEvents(h);
        LayoutJob(2);
        strip->SetPosition(1, 0, 1);
        CJobAction* current = CurrentTakePage();
        ASSERT_NE(current, nullptr);
        if (!c.page) current->CJobAction::FreeMainBlock();  // a layout line keeps its own
        current->m_changed = c.changed ? 1 : 0;
        h.commands.clear();
        InsertLineAfterCurrent();
        EXPECT_EQ(JobCountLines(), 3);
        EXPECT_EQ(strip->m_currentLine, 2);  // the new line
        ASSERT_GE(h.commands.size(), 2u);
        EXPECT_EQ(h.commands.front(), (std::pair<int, intptr_t>(999, c.force)));
        EXPECT_EQ(h.commands.back(), (std::pair<int, intptr_t>(999, 1)));
    }
    // The frame's own routine, once it has one, runs instead.
    static int frames = 0;
    g_pfnInsertLineAfterCurrent = [] { ++frames; };
    InsertLineAfterCurrent();
    g_pfnInsertLineAfterCurrent = nullptr;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(JobCountLines(), 3);
}
