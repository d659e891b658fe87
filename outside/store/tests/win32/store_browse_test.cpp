// The browse window in a test view: the grid and its paging, clicks, stamps,
// details and transitions with test pages, the store list, and the drag of the
// selection over stand-in receivers.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hostkit.h"
#include "store.h"
#include "store_win_util.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// What the test windows heard.
struct Note {
    std::string who;
    WPARAM code = 0;
    // A copy, because lp points to the sender's memory, which the test cannot count on once the
    // message has returned.
    StripNoticeRecord record{};
    bool hasRecord = false;
    int32_t resolved = 0;  // the number of the store record the notice's handle names
    std::string x;
};
std::vector<Note> g_notes;
std::vector<WPARAM> g_viewCommands;
std::vector<StoreTransitionRecord> g_given;  // 19647
StoreTransitionRecord g_answer{};             // what the test page answers to 19649
bool g_answerAsked = false;

UINT Msg(const char* name) { return RegisterWindowMessageA(name); }

// The handle is resolved while the message is being handled, because the drag releases it after
// the drop and a later lookup would find nothing. With a null lp the note keeps hasRecord false
// and resolved 0.
void Hear(const char* who, WPARAM code, LPARAM lp) {
    Note n;
    n.who = who;
    n.code = code;
    if (lp) {
        n.hasRecord = true;
        n.record = *reinterpret_cast<const StripNoticeRecord*>(lp);
        if (auto* r = static_cast<const StoreRecord*>(hkHandleResolve(n.record.record, STORE_HANDLE_RECORD)))
            n.resolved = r->number;
    }
    g_notes.push_back(n);
}

LRESULT CALLBACK ViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) g_viewCommands.push_back(wp);
    return DefWindowProcA(w, msg, wp, lp);
}

// Plays the transition page. A given record is copied to g_given; an ask is answered by writing
// g_answer through lp into the caller's record, so a test must fill g_answer before it triggers
// the ask.
LRESULT CALLBACK TransitionProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && wp == STORE_NOTE_TRANSITION && lp) {
        g_given.push_back(*reinterpret_cast<StoreTransitionRecord*>(lp));
        return 1;
    }
    if (msg == WM_COMMAND && wp == STORE_NOTE_ASK_TRANSITION && lp) {
        g_answerAsked = true;
        *reinterpret_cast<StoreTransitionRecord*>(lp) = g_answer;
        return 1;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Stand-in receivers, each answering one hit message.
LRESULT CALLBACK JobListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // RegisterWindowMessage returns the same number for the same string throughout a session, so
    // looking it up at each call matches what the sender registered.
    if (msg == Msg(STORE_JOBSTRIP_NOTIFY)) {
        Hear("job", wp, lp);
        return wp == STRIP_CODE_HIT ? 1 : 0;
    }
    // Noted under another name and left unanswered. If the drag went on to the other bars'
    // questions after the job list had accepted, this entry would break the exact list that the
    // test expects.
    if (msg == Msg(STORE_PROGRAM_STRIP_NOTIFY) || msg == Msg(STORE_SHOTBOX_STRIP_NOTIFY)) Hear("job-other", wp, lp);
    return DefWindowProcA(w, msg, wp, lp);
}

// Accepts at code 13, so the drag need not go on to code 11. The job list's question also reaches
// this window but is not noted, which is why the expected list begins with 13.
LRESULT CALLBACK ChannelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == Msg(STORE_PROGRAM_STRIP_NOTIFY)) {
        Hear("channel", wp, lp);
        return wp == STRIP_CODE_OVER ? 1 : 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// The program channel bar's own hit test (code 11), as its bar answers it.
LRESULT CALLBACK ChannelHitProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == Msg(STORE_PROGRAM_STRIP_NOTIFY)) {
        Hear("channel-hit", wp, lp);
        return wp == STRIP_CODE_HIT ? 1 : 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Accepts a hit only if the record names this very window. Comparing 32 bits is enough, since
// window handles carry no more significant bits even in a 64-bit process.
LRESULT CALLBACK ShotBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == Msg(STORE_SHOTBOX_STRIP_NOTIFY)) {
        Hear("shotbox", wp, lp);
        return wp == STRIP_CODE_HIT && lp && reinterpret_cast<StripNoticeRecord*>(lp)->window ==
                                                  uint32_t(reinterpret_cast<uintptr_t>(w));
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Notes all three kinds of notice and accepts none, since DefWindowProc returns 0 for registered
// messages. It therefore shows the whole order in which a drag asks.
LRESULT CALLBACK DeafProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == Msg(STORE_JOBSTRIP_NOTIFY) || msg == Msg(STORE_PROGRAM_STRIP_NOTIFY) ||
        msg == Msg(STORE_SHOTBOX_STRIP_NOTIFY))
        Hear("deaf", wp, lp);
    return DefWindowProcA(w, msg, wp, lp);
}

// A class lasts as long as the process, while SetUp runs before each test, so a class that is
// already there is kept; registering it a second time would fail.
void RegisterClassOf(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &wc)) return;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// A WS_POPUP window without border styles is all client area, so for the view at (0, 0) screen and
// client coordinates are the same. The grid test relies on this when it compares GetWindowRect
// with places in the view.
HWND Popup(const char* cls, int x, int y, int w, int h, bool visible = true) {
    return CreateWindowExA(WS_EX_TOPMOST, cls, "", WS_POPUP | (visible ? WS_VISIBLE : 0), x, y, w, h, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

HWND Child(HWND parent, const char* cls, int id, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(intptr_t(id)), GetModuleHandleA(nullptr), nullptr);
}

// Handles what is queued for this thread, including messages posted meanwhile, and returns when
// the queue is empty. It does not wait for later messages.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::string TextOf(HWND page, int id) {
    char buf[600] = "";
    GetDlgItemTextA(page, id, buf, sizeof buf);
    return buf;
}

struct Browse : ::testing::Test {
    td_test::TempDir dir;
    std::string folder = dir.path().string();
    HWND view{}, keyInfo{}, memo{}, info{}, status{}, bar{}, stripBar{}, page{};
    std::vector<HWND> extra;

    void SetUp() override {
        TundraScriptMessageBox(0);
        ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), 0);
        StoreOnCommand(STORE_CMD_PERSONAL, 0);  // the stamps of the Personal store are 18301 + i
        RegisterClassOf("StoreTestView", ViewProc);
        RegisterClassOf("StoreTestPage", DefWindowProcA);
        RegisterClassOf("StoreTestTransition", TransitionProc);
        // The notes and answers are globals of the process, so whatever an earlier test left would
        // otherwise count in this one.
        g_notes.clear();
        g_viewCommands.clear();
        g_given.clear();
        g_answer = StoreTransitionRecord{};
        g_answerAsked = false;
    }
    // Handles are null in a test that did not call Show, such as the one for the store list, and
    // are passed over.
    void TearDown() override {
        for (HWND w : extra) DestroyWindow(w);
        for (HWND w : {view, keyInfo, memo, info, status, bar, stripBar, page})
            if (w) DestroyWindow(w);
        CloseStore();
    }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test. The folder is new for
    // each test, so the images are numbered from 1 in the order added, and the expected numbers
    // rest on that.
    void Add(int count, uint32_t colour = 0xFF0000) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(store_test::AddBlock("pic", 60, 40, colour));
    }
    // The view of the store mode's template and the program's pages, at a size.
    void Show(int width, int height) {
        view = Popup("StoreTestView", 0, 0, width, height);
        // The template has just the first stamp of each store. The store makes the others, with
        // ids counting up from the first, and Stamp finds them by that rule.
        Child(view, "BUTTON", STORE_ID_STAMP_FIRST, BS_PUSHBUTTON, 0, 0, 136, 102);
        Child(view, "BUTTON", STORE_ID_STAMP2_FIRST, BS_PUSHBUTTON, 0, 0, 136, 102);
        Child(view, "SCROLLBAR", STORE_ID_SCROLL, SBS_VERT, 0, 0, 16, 100);
        keyInfo = Popup("StoreTestPage", 0, 0, 300, 200, false);
        for (int id : {STORE_ID_NUMBER, STORE_ID_TITLE, STORE_ID_STORE_NAME}) Child(keyInfo, "EDIT", id, 0, 0, 0, 200, 20);
        memo = Popup("StoreTestPage", 0, 0, 300, 200, false);
        Child(memo, "EDIT", STORE_ID_KEYWORDS, 0, 0, 0, 200, 20);
        info = Popup("StoreTestPage", 0, 0, 300, 200, false);
        for (int id = STORE_ID_DIMENSIONS; id <= STORE_ID_FILE_NAME; ++id) Child(info, "STATIC", id, 0, 0, 0, 200, 20);
        status = Popup("STATIC", 0, 0, 300, 20, false);
        bar = Popup("StoreTestPage", 0, 0, 600, 30, false);
        // The folio buttons are checkboxes because Checked reads them with BM_GETCHECK, which a
        // push button answers with unchecked whatever was set.
        for (int id = STORE_CMD_SWITCH; id <= STORE_CMD_PAGE_FORWARD; ++id)
            Child(bar, "BUTTON", id, id >= STORE_CMD_FOLIO_FIRST && id <= STORE_CMD_FOLIO_LAST ? BS_CHECKBOX : 0, 0, 0,
                  20, 20);
        stripBar = Popup("StoreTestPage", 0, 0, 80, 400, false);
        page = Popup("StoreTestTransition", 0, 0, 100, 100, false);
        // The frame's pages come before the view and outlive it.
        StoreSetTransition(page);
        StoreSetTabbedParam(nullptr, memo, info);
        StoreSetDialogParam(view, keyInfo, nullptr, nullptr, 1, 1, STORE_STAMP_WIDTH, STORE_STAMP_HEIGHT, 0);
        StoreSetToolbarParam(bar, stripBar, 0);
        StoreSetStatus(status);
        StoreReSize(view, width, height, 0);
    }
    // Places in the grid count from 0 but images from 1, so on the first page Stamp(4) shows image
    // 5.
    HWND Stamp(int i) const { return GetDlgItem(view, STORE_ID_STAMP_FIRST + i); }
    // Places without a window are skipped. IsWindowVisible also requires visible parents, so the
    // count would be 0 with a hidden view.
    int VisibleStamps() const {
        int n = 0;
        for (int i = 0; i < STORE_STAMPS_MAX; ++i)
            if (HWND s = Stamp(i); s && IsWindowVisible(s)) ++n;
        return n;
    }
    // Press and release are at the same point, so this is a click and not a drag. Both are posted,
    // and Pump handles them before the helper returns, so the caller can check the result at once.
    void Click(int i, WPARAM keys = 0) {
        PostMessageA(Stamp(i), WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(10, 10));
        PostMessageA(Stamp(i), WM_LBUTTONUP, keys, MAKELPARAM(10, 10));
        Pump();
    }
    // The third argument returns how many records at the head of the block are selected, and that
    // count, not total, bounds the loop. The block belongs to the caller and goes back through
    // StoreFree.
    std::vector<int32_t> Selected() {
        std::vector<int32_t> out;
        int total = 0, start = 0;
        StoreRecord* block = StoreGetSelected(&total, StoreGetFolioNum(0), &start);
        for (int i = 0; i < start; ++i) out.push_back(block[i].number);
        StoreFree(block);
        return out;
    }
    bool Checked(int id) const { return SendMessageA(GetDlgItem(bar, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string Status() const {
        char buf[128] = "";
        GetWindowTextA(status, buf, sizeof buf);
        return buf;
    }
    // A pixel of a window as it paints itself (0xRRGGBB).
    static uint32_t PixelOf(HWND w, int x, int y) {
        RECT rc;
        GetClientRect(w, &rc);
        BITMAPINFO bi{};
        // The negative height puts the top row first, and rows of 32-bit pixels have no padding,
        // so pixel (x, y) is at y * width + x. Masking off the top byte leaves 0xRRGGBB.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), rc.right, -rc.bottom, 1, 32, BI_RGB};
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bm);
        // The window draws into the given bitmap instead of the screen, so this works for the
        // hidden strip bar as well.
        SendMessageA(w, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
        // GDI may hold drawing calls back in a batch; without the flush the bits could be read
        // before they are drawn.
        GdiFlush();
        uint32_t p = static_cast<uint32_t*>(bits)[y * rc.right + x] & 0xFFFFFF;
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
        return p;
    }
    uint32_t PixelOf(int i, int x, int y) const { return PixelOf(Stamp(i), x, y); }
};

}  // namespace

TEST_F(Browse, TheGridFitsTheViewAndPagesThroughTheFolio) {
    Add(30);
    Show(700, 500);
    int columns = 0, rows = 0;
    StoreGetParams(&columns, &rows, 0, 0);
    // A cell is a stamp of 136 x 102 plus a gap of 4, with 4 more at the left and top and 16 for
    // the scroll bar. Across, (700 - 16 - 4) / 140 gives 4 whole columns; down, (500 - 4) / 106
    // gives 4 whole rows.
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 4);
    int w = 700, h = 500;
    StoreCalcSize(&w, &h);
    // The size is cut down to what the whole cells need, here 580 x 428.
    EXPECT_EQ(w, 4 + 4 * 140 + 16);
    EXPECT_EQ(h, 4 + 4 * 106);
    EXPECT_EQ(VisibleStamps(), 16);
    RECT r;
    GetWindowRect(Stamp(5), &r);
    // Stamp 5 is in the second column of the second row, as the grid fills row by row.
    EXPECT_EQ(r.left, 4 + 140);
    EXPECT_EQ(r.top, 4 + 106);
    GetWindowRect(GetDlgItem(view, STORE_ID_SCROLL), &r);
    EXPECT_EQ(r.left, 700 - 16);
    EXPECT_EQ(r.bottom - r.top, 500);

    // 12-stamp pages: the bar ranges over 3 pages; forward stops on the last page.
    StoreReSize(view, 580, 322, 0);
    StoreGetParams(&columns, &rows, 0, 0);
    ASSERT_EQ(columns * rows, 12);
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(GetDlgItem(view, STORE_ID_SCROLL), SB_CTL, &si);
    // The bar counts in rows: 30 images in 4 columns take 8 rows, the last one half full, and a
    // page shows 3 of them.
    EXPECT_EQ(si.nMax + 1, 8);
    EXPECT_EQ(si.nPage, 3u);
    EXPECT_EQ(si.nPos, 0);
    std::vector<int32_t> firsts;
    for (int i = 0; i < 3; ++i) {
        StoreOnCommand(STORE_CMD_PAGE_FORWARD, 0);
        firsts.push_back(StoreGetArray()[0].number);
    }
    // The last page is the last 12 images, 19 to 30, and not a page that starts at 25. A further
    // step forward stays there.
    EXPECT_EQ(firsts, (std::vector<int32_t>{13, 19, 19}));
    EXPECT_EQ(VisibleStamps(), 12);
    GetScrollInfo(GetDlgItem(view, STORE_ID_SCROLL), SB_CTL, &si);
    // Image 19 starts in the middle of a row, 18 / 4 = 4.5, yet the position must be 5 so that 5 +
    // 3 reaches the end of the 8 rows.
    EXPECT_EQ(si.nPos + int(si.nPage), si.nMax + 1);  // the thumb at the end
    StoreOnVScroll(SB_LINEUP, 0, GetDlgItem(view, STORE_ID_SCROLL));
    // A line is one row of 4 images, counted from the present first image: 19 - 4 = 15, not the
    // start of a row.
    EXPECT_EQ(StoreGetArray()[0].number, 15);
    StoreOnVScroll(SB_THUMBPOSITION, 1, GetDlgItem(view, STORE_ID_SCROLL));
    // A thumb position is a row counted from 0, so row 1 starts at image 1 * 4 + 1 = 5. The page
    // back from there would pass the beginning and stops at image 1.
    EXPECT_EQ(StoreGetArray()[0].number, 5);
    StoreOnCommand(STORE_CMD_PAGE_BACK, 0);
    EXPECT_EQ(StoreGetArray()[0].number, 1);

    // Folios and stores from the browse bar, with the status after each.
    EXPECT_EQ(Status(), "Folio 1: 30 images, 0 selected");
    EXPECT_TRUE(Checked(STORE_CMD_FOLIO_FIRST));
    StoreOnCommand(STORE_CMD_FOLIO_FIRST + 1, 0);
    EXPECT_EQ(StoreGetFolioNum(0), 2);
    EXPECT_TRUE(Checked(STORE_CMD_FOLIO_FIRST + 1));
    EXPECT_FALSE(Checked(STORE_CMD_FOLIO_FIRST));
    EXPECT_EQ(VisibleStamps(), 0);
    EXPECT_EQ(Status(), "Folio 2: 0 images, 0 selected");
    StoreOnCommand(STORE_CMD_FOLIO_FIRST, 0);
    char caption[32];
    GetDlgItemTextA(bar, STORE_CMD_SWITCH, caption, sizeof caption);
    EXPECT_STREQ(caption, "Personal");
    StoreOnCommand(STORE_CMD_SWITCH, 0);
    GetDlgItemTextA(bar, STORE_CMD_SWITCH, caption, sizeof caption);
    EXPECT_STREQ(caption, "System");
    EXPECT_EQ(VisibleStamps(), 0);  // the System store is empty
    StoreOnCommand(STORE_CMD_SWITCH, 0);
    // Coming back to the Personal store shows its folio 1 again, with a full page of stamps.
    EXPECT_EQ(VisibleStamps(), 12);
    EXPECT_EQ(StoreWindowCommand(nullptr, 0, 1, 0x1234), 0);
}

TEST_F(Browse, ClicksSelectAndTellTheView) {
    Add(8);
    Show(580, 322);
    Click(1);
    // The range runs from the stamp of the plain click before it, image 2, to the one clicked now,
    // image 5.
    Click(4, MK_SHIFT);  // stamps 2 to 5
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4, 5}));
    Click(2, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 4, 5}));
    Click(2, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(Status(), "Folio 1: 8 images, 4 selected");
    Click(3);  // a plain click on a selected stamp selects it alone
    EXPECT_EQ(Selected(), (std::vector<int32_t>{4}));
    // One command for each click so far, 18301 plus the place in the grid, whether the click
    // selected or deselected. The whole WPARAM is compared, so its high word must be 0, the code
    // of BN_CLICKED.
    EXPECT_EQ(g_viewCommands, (std::vector<WPARAM>{18302, 18305, 18303, 18303, 18304}));
    Click(7);
    EXPECT_EQ(TextOf(keyInfo, STORE_ID_NUMBER), "8");
}

TEST_F(Browse, StampsArePaintedWhenTheWorkerHasThemFramedWhenCurrentInvertedWhenSelected) {
    Add(3, 0xFF0000);
    Add(1, 0x00FF00);
    Show(580, 322);
    EXPECT_EQ(StoreOnCommand(STORE_CMD_IDLE, 1), 1);  // no worker yet: stamps awaited
    // (68, 51) is the middle of a stamp of 136 x 102, where the picture's colour must show once it
    // is painted.
    EXPECT_NE(PixelOf(0, 68, 51), 0xFF0000u);
    StoreAppReady();
    // Waits at most 500 x 20 ms, about 10 seconds, and ends as soon as nothing is pending. No
    // messages are pumped here, so the worker must finish without them.
    for (int t = 0; t < 500 && StoreTestPendingStamps(); ++t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(StoreTestPendingStamps(), 0);
    EXPECT_EQ(StoreOnCommand(STORE_CMD_IDLE, 2), 0);
    EXPECT_EQ(PixelOf(0, 68, 51), 0xFF0000u);
    Click(0);
    EXPECT_EQ(PixelOf(0, 68, 51), 0x00FFFFu);  // selected: inverted
    Click(1, MK_CONTROL);
    // The first Ctrl click adds image 2 to the selection and the second takes it out, but it stays
    // the current image. That separates the frame, seen as a black corner pixel, from the
    // inversion.
    Click(1, MK_CONTROL);  // current, no longer selected: framed
    EXPECT_EQ(PixelOf(1, 68, 51), 0xFF0000u);
    EXPECT_EQ(PixelOf(1, 0, 0), 0x000000u);
    EXPECT_NE(PixelOf(2, 0, 0), 0x000000u);

    // The strip bar's column: the selection's stamps one under another, 72 x 54 in a bar 80 wide.
    Click(3, MK_CONTROL);
    HWND column = GetWindow(stripBar, GW_CHILD);
    ASSERT_NE(column, nullptr);
    // Images 1 and 4 are selected now, so red comes first and green below it. The middles are at y
    // = 4 + 27 = 31 and, one step of 58 further, 89. Unlike in the grid, the selected picture is
    // not inverted here.
    EXPECT_EQ(PixelOf(column, 40, 4 + 27), 0xFF0000u);
    EXPECT_EQ(PixelOf(column, 40, 4 + 54 + 4 + 27), 0x00FF00u);
    // The third place, with its middle at y = 147, must not hold another green stamp.
    EXPECT_NE(PixelOf(column, 40, 4 + 2 * 58 + 27), 0x00FF00u);
}

TEST_F(Browse, DetailsFillTheDeclaredControlsAndEditsAndTransitionsRoundTrip) {
    Add(3);
    Show(580, 322);
    Click(2);
    StoreUpdateDetails(0, 0, 1);
    EXPECT_EQ(TextOf(keyInfo, STORE_ID_NUMBER), "3");
    EXPECT_EQ(TextOf(keyInfo, STORE_ID_TITLE), "Title");
    EXPECT_EQ(TextOf(keyInfo, STORE_ID_STORE_NAME), "pic");
    EXPECT_EQ(TextOf(info, STORE_ID_DIMENSIONS), "60 x 40");
    StoreRecord rec{};
    int32_t three = 3;
    ASSERT_TRUE(StoreGetRecord(nullptr, &three, &rec));
    EXPECT_EQ(TextOf(info, STORE_ID_FILE_SIZE), std::to_string(rec.fileSize));
    EXPECT_EQ(TextOf(info, STORE_ID_COMPRESSED_SIZE), std::to_string(rec.compressedSize));
    EXPECT_EQ(TextOf(info, STORE_ID_FILE_NAME), rec.fileName);
    // TransitionProc collected this while the click and the details update ran, and an image added
    // without a transition has effect 0.
    ASSERT_FALSE(g_given.empty());  // the page heard of the new current image
    EXPECT_EQ(g_given.back().effect, 0);

    SetDlgItemTextA(keyInfo, STORE_ID_TITLE, "Harbour at dusk");
    SetDlgItemTextA(memo, STORE_ID_KEYWORDS, "harbour, evening");
    g_answer.effect = 2;
    g_answer.variant = 3;
    g_answer.inFrames = 25;
    g_answer.speed = 1.25;
    // Applying reads the title and keywords back from the controls and asks the page for the
    // transition, so both the texts and g_answer must be set before it.
    EXPECT_EQ(StoreOnCommand(STORE_CMD_APPLY_DETAILS, 0), 1);
    EXPECT_TRUE(g_answerAsked);
    g_answer = StoreTransitionRecord{};
    // With effect -1 the rest of the answer is ignored too: variant 9 must not replace the stored
    // 3, as the checks after the reopening show.
    g_answer.effect = -1;  // a page without its effect list keeps the transition
    g_answer.variant = 9;
    EXPECT_EQ(StoreOnCommand(STORE_CMD_APPLY_DETAILS, 0), 1);

    // Closing and opening the same folder makes the values below come from what was saved, not
    // from memory.
    CloseStore();
    ASSERT_EQ(OpenStore(folder.c_str(), nullptr, 1, 0), 0);
    ASSERT_TRUE(StoreGetRecord(nullptr, &three, &rec));
    EXPECT_STREQ(rec.title, "Harbour at dusk");
    EXPECT_STREQ(rec.keywords, "harbour, evening");
    EXPECT_EQ(rec.effect, 2);
    EXPECT_EQ(rec.effectVariant, 3);
    EXPECT_EQ(rec.inFrames, 25);
    EXPECT_DOUBLE_EQ(rec.speed, 1.25);

    // The reopened store's window gives the page the stored transition again.
    for (HWND w : {view, keyInfo, memo, info, status, bar, stripBar, page}) DestroyWindow(w);
    // Show puts new handles into the members, so TearDown destroys these and not the ones just
    // destroyed.
    Show(580, 322);
    Click(2);
    // Selecting an image can already give the page a record. Clearing after the click leaves just
    // the one that the command sends.
    g_given.clear();
    StoreOnCommand(STORE_CMD_SHOW_TRANSITION, 0);
    ASSERT_EQ(g_given.size(), 1u);
    EXPECT_EQ(g_given[0].variant, 3);
    EXPECT_EQ(g_given[0].inFrames, 25);
}

// Runs without Show, so filling the menu must not depend on a view.
TEST_F(Browse, TheStoreListOffersBothStoresWithTheCurrentChecked) {
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 1, "old");
    // GetMenuState returns -1 for an unknown id, which would read as checked; the ids of both
    // items are therefore tested before this is used.
    auto state = [&](UINT id) { return GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED; };
    StoreGetList(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), UINT(STORE_CMD_PERSONAL));
    EXPECT_EQ(GetMenuItemID(popup, 1), UINT(STORE_CMD_SYSTEM));
    char text[32];
    GetMenuStringA(popup, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "System");
    EXPECT_TRUE(state(STORE_CMD_PERSONAL));
    EXPECT_FALSE(state(STORE_CMD_SYSTEM));
    StoreOnCommand(STORE_CMD_SYSTEM, 0);
    StoreGetList(popup, nullptr);
    // Filling the same menu again replaces its items, as it did with the old entry, so the count
    // stays at 2.
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_FALSE(state(STORE_CMD_PERSONAL));
    EXPECT_TRUE(state(STORE_CMD_SYSTEM));
    DestroyMenu(popup);
}

// Adds five receivers to the right of the view, which is 580 wide, so that none covers the stamps
// or another receiver. Each has a window procedure that accepts a different question or none.
struct BrowseDrag : Browse {
    HWND job{}, channel{}, channelHit{}, shotbox{}, deaf{};
    void SetUp() override {
        Browse::SetUp();
        RegisterClassOf("StoreTestJobList", JobListProc);
        RegisterClassOf("StoreTestChannel", ChannelProc);
        RegisterClassOf("StoreTestChannelHit", ChannelHitProc);
        RegisterClassOf("StoreTestShotBox", ShotBoxProc);
        RegisterClassOf("StoreTestDeaf", DeafProc);
        Add(4);
        Show(580, 322);
        job = Popup("StoreTestJobList", 600, 0, 150, 100);
        channel = Popup("StoreTestChannel", 600, 120, 150, 100);
        deaf = Popup("StoreTestDeaf", 600, 240, 150, 100);
        channelHit = Popup("StoreTestChannelHit", 780, 0, 150, 100);
        shotbox = Popup("StoreTestShotBox", 780, 120, 150, 100);
        extra = {job, channel, deaf, channelHit, shotbox};
        // The drags start on this stamp and so carry image 2. The notes are cleared afterwards to
        // leave only what a drag causes.
        Click(1);  // image 2 selected
        g_notes.clear();
    }
    // Press on stamp 1, move to a screen point, then the given end of the drag.
    void DragTo(POINT screen, WPARAM keys = 0, bool escape = false) {
        // Mouse messages carry client coordinates of the stamp, so its screen origin is
        // subtracted. Stamp 1 is at (144, 4), so the screen point (650, 40) is sent as (506, 36).
        // The real mouse pointer is not moved.
        HWND s = Stamp(1);
        POINT origin{0, 0};
        ClientToScreen(s, &origin);
        PostMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        PostMessageA(s, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(screen.x - origin.x, screen.y - origin.y));
        // Posted between the move and the release, so the drag is already under way when Escape
        // arrives, and the release after it must have no effect.
        if (escape) PostMessageA(s, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(s, WM_LBUTTONUP, keys, MAKELPARAM(screen.x - origin.x, screen.y - origin.y));
        Pump();
    }
    // Joins name and code, such as "job 11", so that one comparison checks who was told, what and
    // in which order.
    std::vector<std::string> Heard() const {
        std::vector<std::string> out;
        for (const Note& n : g_notes) out.push_back(n.who + " " + std::to_string(n.code));
        return out;
    }
};

TEST_F(BrowseDrag, TheJobListGetsTheHitThenTheDropAtItsClientPoint) {
    DragTo({650, 40});
    // The question is put once, during the move; the release at the same point sends the drop
    // without asking again.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"job 11", "job 15"}));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_FALSE(g_notes[0].hasRecord);
    ASSERT_TRUE(g_notes[1].hasRecord);
    // The window starts at (600, 0), so the screen point (650, 40) is (50, 40) in its client area.
    EXPECT_EQ(g_notes[1].record.x, 50);
    EXPECT_EQ(g_notes[1].record.y, 40);
    EXPECT_EQ(g_notes[1].resolved, 2);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{2}));  // the drag keeps the selection

    struct Keys {
        WPARAM keys;
        WPARAM code;
    } keys[] = {{MK_SHIFT, STRIP_CODE_DROP_BACKGROUND}, {MK_CONTROL, STRIP_CODE_DROP_CLIP}};
    for (const Keys& k : keys) {
        g_notes.clear();
        // The press carries no modifier; the key comes with the move and the release, where it
        // chooses the kind of drop.
        DragTo({650, 40}, k.keys);
        ASSERT_FALSE(g_notes.empty());
        EXPECT_EQ(g_notes.back().code, k.code);
    }
}

// Each receiver accepts at a different step, so the lists show that code 13 comes before 11 for
// the channel bar and that the drop goes to the window that accepted.
TEST_F(BrowseDrag, TheChannelBarAndTheShotBoxGetTheRecordOfTheSelectedImage) {
    struct Case {
        HWND* window;
        const char* who;
        std::vector<std::string> heard;
    } cases[] = {
        {&channel, "channel", {"channel 13", "channel 15"}},
        {&channelHit, "channel-hit", {"channel-hit 13", "channel-hit 11", "channel-hit 15"}},
        {&shotbox, "shotbox", {"shotbox 11", "shotbox 15"}},
    };
    for (const Case& c : cases) {
        g_notes.clear();
        RECT r;
        GetWindowRect(*c.window, &r);
        DragTo({r.left + 30, r.top + 20});
        EXPECT_EQ(Heard(), c.heard) << c.who;
        ASSERT_FALSE(g_notes.empty());
        const Note& drop = g_notes.back();
        EXPECT_EQ(drop.record.window, uint32_t(reinterpret_cast<uintptr_t>(*c.window)));
        // These two kinds of receiver get screen coordinates, unlike the job list, which gets
        // client coordinates.
        EXPECT_EQ(drop.record.x, r.left + 30);  // screen coordinates
        EXPECT_EQ(drop.record.y, r.top + 20);
        // This number was looked up by Hear during the drop, so it stays valid after the handle is
        // gone.
        EXPECT_EQ(drop.resolved, 2) << c.who;
        // The handle is released after the drop.
        EXPECT_EQ(hkHandleResolve(drop.record.record, 0), nullptr);
    }
}

TEST_F(BrowseDrag, NoDropWithoutAnAnswerAfterEscapeOrWithoutADrag) {
    DragTo({650, 280});  // the deaf window
    // The full round of questions: the job list's hit, the channel bar's 13 and then 11, and the
    // shot box's hit. None is accepted, so no code 15 follows.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"deaf 11", "deaf 13", "deaf 11", "deaf 11"}));
    g_notes.clear();
    DragTo({650, 40}, 0, true);  // Escape
    // The hit was asked during the move, before Escape; the release then adds neither a question
    // nor a drop.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"job 11"}));
    g_notes.clear();
    // A drag that found no receiver must leave nothing behind that stops the next one from
    // dropping.
    DragTo({650, 280});
    DragTo({650, 40}, 0, false);
    ASSERT_FALSE(g_notes.empty());
    EXPECT_EQ(g_notes.back().code, WPARAM(STRIP_CODE_DROP));
    g_notes.clear();
    // A press and release in place is a click, not a drop.
    Click(1);
    Click(2);
    EXPECT_TRUE(g_notes.empty());
    // The last plain click, on stamp 2, selects image 3 alone, so clicks work as usual after the
    // drags.
    EXPECT_EQ(Selected(), (std::vector<int32_t>{3}));
}
