// The scrap book through its exports, with a test frame that answers its notices as
// the program does (every item it gets is released) and records them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datakeep.h"
#include "hwb32.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

namespace fs = std::filesystem;

// Drives the book through its exports and posted input, and checks which messages reach a frame, a
// strip, a plain target and a control. SetUp registers the classes, builds the windows and opens a
// book in a temporary folder. The window procedures append what arrives to g_notices, and the
// frame answers as g_hitAnswer, g_hitSetsFlag and g_onDrop say. Posted input does nothing until
// pump dispatches it, so a test reads g_notices after that. The item in a Notice is a copy of the
// words alone: its blocks may be freed already, so they are compared with zero and not opened.
struct Notice {
    UINT code;
    ScrapbookItem item;  // as it arrived
    HWND to;
};

std::vector<Notice> g_notices;
LRESULT g_hitAnswer = 0;
// Makes the frame accept through the item's words while its reply stays as g_hitAnswer says.
bool g_hitSetsFlag = false;
// Runs inside the book's SendMessage, before the frame frees the item, so the blocks are still
// there to use.
std::function<void(ScrapbookItem*)> g_onDrop;
UINT g_scrapMsg, g_stripMsg;

LRESULT CALLBACK frameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == g_scrapMsg) {
        auto* item = reinterpret_cast<ScrapbookItem*>(lp);
        if (!item) return 0;
        // Copied before the lines below alter or free the item, so acceptance words set here do
        // not show in the record.
        g_notices.push_back(Notice{UINT(wp), *item, w});
        LRESULT r = 0;
        if (wp == 5) {
            // The book looks at these words after the call has returned, so the SB_Free below must
            // leave them standing.
            if (g_hitSetsFlag) item->acceptA = item->acceptB = item->acceptC = 1;
            r = g_hitAnswer;
        }
        if (wp == 1 && g_onDrop) g_onDrop(item);
        // The book calls SB_Free on the same item again; that works because the first call sets
        // the freed block words to zero.
        SB_Free(item);
        return r;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

std::vector<uint8_t> blockBytes(const ScrapbookItem& item, int offset);

// A control that takes styles itself: marks the item on a hit and records the drop
// and the size of the record it carries.
size_t g_droppedRecord = 0;
LRESULT CALLBACK controlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == g_scrapMsg && lp) {
        auto* item = reinterpret_cast<ScrapbookItem*>(lp);
        g_notices.push_back(Notice{UINT(wp), *item, w});
        // The reply stays 0, so this word is the book's only sign that the control agrees.
        if (wp == 5) item->accept212 = 1;
        if (wp == 1) g_droppedRecord = blockBytes(*item, SB_SLOT_DATA).size();
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// A job strip: answers its hit query and records the drop.
LRESULT CALLBACK stripProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == g_stripMsg) {
        if (wp == 11) {
            // The query comes without an item, so an empty one is recorded; the nonzero reply ends
            // the book's search for a strip.
            g_notices.push_back(Notice{11, {}, w});
            return 1;
        }
        if (wp == 20 && lp) g_notices.push_back(Notice{20, *reinterpret_cast<ScrapbookItem*>(lp), w});
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Runs for each test. From the second on the class exists and RegisterClassA fails, and the
// earlier registration with the same procedure stays in force.
void registerClass(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
}

// Empties the queue and returns. The book's notices go out by SendMessage while a message is
// dispatched, so g_notices is complete when this is done.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// A 24-bit packed DIB of one colour in a movable global block.
HGLOBAL dibBlock(int w, int h, COLORREF colour) {
    // A width of 30 gives (90 + 3) & ~3 = 92 bytes a row. The caller hands the block to an item,
    // whose SB_Free then releases it.
    const int stride = (w * 3 + 3) & ~3;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + size_t(stride) * h);
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    BITMAPINFOHEADER bh{sizeof bh, w, h, 1, 24, BI_RGB};
    std::memcpy(p, &bh, sizeof bh);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p + 40 + y * stride + x * 3;
            q[0] = GetBValue(colour);
            q[1] = GetGValue(colour);
            q[2] = GetRValue(colour);
        }
    GlobalUnlock(g);
    return g;
}

// Copies the block, so the result stays good after SB_Free; an empty slot gives an empty vector.
std::vector<uint8_t> blockBytes(const ScrapbookItem& item, int offset) {
    auto g = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, offset));
    if (!g) return {};
    auto* p = static_cast<uint8_t*>(GlobalLock(g));
    std::vector<uint8_t> v(p, p + GlobalSize(g));
    GlobalUnlock(g);
    return v;
}

class Scrapbook : public ::testing::Test {
protected:
    void SetUp() override {
        // The same strings as in CreateBookWindow, so that both sides get the same message
        // numbers.
        g_scrapMsg = RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
        g_stripMsg = RegisterWindowMessageA("JOBSTRIP_NOTIFY");
        registerClass("HwbTestFrame", frameProc);
        registerClass("HwbTestStrip", stripProc);
        registerClass("HwbTestTarget", DefWindowProcA);
        registerClass("HwbTestControl", controlProc);
        // Set before open, because the book is created in this folder.
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        g_notices.clear();
        g_hitAnswer = 0;
        g_hitSetsFlag = false;
        g_onDrop = nullptr;
        // Topmost, because the book finds its targets through WindowFromPoint, which would return
        // another program's window lying over the frame. The position away from 0,0 keeps client
        // and screen coordinates apart.
        frame = CreateWindowExA(WS_EX_TOPMOST, "HwbTestFrame", "frame", WS_POPUP | WS_VISIBLE, 37, 61, 760, 400,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // Its class answers nothing: DefWindowProc returns 0 to registered messages.
        target = CreateWindowExA(0, "HwbTestTarget", "", WS_CHILD | WS_VISIBLE, 400, 20, 150, 150, frame, nullptr, nullptr,
                                 nullptr);
        strip = CreateWindowExA(0, "HwbTestStrip", "", WS_CHILD | WS_VISIBLE, 600, 20, 150, 300, frame, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(frame && target && strip);
        open();
    }
    void TearDown() override {
        // The book is a child of the frame, so it is closed before the frame goes. The settings
        // reset below reach beyond one book and would carry over into the next test.
        SB_Close();
        DestroyWindow(frame);
        DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
        TundraScriptMessageBox(0);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
        pump();
    }
    void open() {
        RECT rc{0, 0, 360, 140};
        book = static_cast<HWND>(SB_ExOpen("SCRAPBOOK.DAT", frame, &rc));
        ASSERT_NE(book, nullptr);
    }
    void reopen() {
        SB_Close();
        open();
    }
    // Adds an image entry whose image is one colour; true when added.
    bool addImage(const std::string& name, COLORREF colour, uint32_t kind = 1) {
        ScrapbookItem item{};
        item.kind = kind;
        std::strncpy(item.name, name.c_str(), sizeof item.name - 1);
        SB_ItemSetBlock(&item, SB_SLOT_IMAGE, dibBlock(40, 30, colour));
        int r = SB_Add(&item);
        // The book keeps its own copy, so the block is released whether the add succeeded or not.
        SB_Free(&item);
        return r != 0;
    }
    // Mouse messages to the window with the capture use its own client coordinates, so a point in
    // another window is converted; it may lie outside the book.
    POINT clientOf(HWND w, int x, int y) {
        POINT pt{x, y};
        MapWindowPoints(w, book, &pt, 1);
        return pt;
    }
    void post(UINT msg, WPARAM wp, POINT pt) { PostMessageA(book, msg, wp, MAKELPARAM(pt.x, pt.y)); }
    // Drags tile 0 over the window w and releases there unless cancelled.
    void dragTileTo(HWND w, WPARAM keys = 0, UINT cancel = 0) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{20, 20});
        // 40 pixels from the press, past the drag size, so the drag starts here and the first hit
        // query goes out with the pointer still over the book.
        post(WM_MOUSEMOVE, MK_LBUTTON | keys, POINT{60, 60});
        post(WM_MOUSEMOVE, MK_LBUTTON | keys, clientOf(w, 10, 10));
        post(WM_MOUSEMOVE, MK_LBUTTON | keys, clientOf(w, 30, 30));
        if (cancel == WM_KEYDOWN) PostMessageA(book, WM_KEYDOWN, VK_ESCAPE, 0);
        if (cancel == WM_RBUTTONDOWN) {
            post(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, clientOf(w, 30, 30));
            post(WM_RBUTTONUP, MK_LBUTTON, clientOf(w, 30, 30));  // opens no menu
        }
        // Also sent after a cancel, when the book must let it pass without a drop.
        post(WM_LBUTTONUP, keys, clientOf(w, 30, 30));
        pump();
    }
    std::vector<UINT> codes() const {
        std::vector<UINT> c;
        for (const Notice& n : g_notices) c.push_back(n.code);
        return c;
    }

    td_test::TempDir dir;
    HWND frame = nullptr, target = nullptr, strip = nullptr, book = nullptr;
};

TEST_F(Scrapbook, EntriesSurviveARestartInOrder) {
    EXPECT_EQ(SB_GetItemIndex(), -1);
    RECT rc{0, 0, 10, 10};
    EXPECT_EQ(SB_ExOpen("SCRAPBOOK.DAT", frame, &rc), nullptr);  // one book at a time
    ASSERT_TRUE(addImage("red", RGB(255, 0, 0)));
    ASSERT_TRUE(addImage("green", RGB(0, 255, 0), 4));
    ASSERT_TRUE(addImage("blue", RGB(0, 0, 255)));
    EXPECT_EQ(SB_GetItemIndex(), 2);
    EXPECT_TRUE(fs::exists(dir.path() / "SCRAPBOOK.DAT"));
    std::vector<std::vector<uint8_t>> images;
    for (int i = 0; i < 3; ++i) {
        ScrapbookItem r{};
        ASSERT_TRUE(SB_GetItem(1, i, &r));
        images.push_back(blockBytes(r, SB_SLOT_IMAGE));
        SB_Free(&r);
    }
    reopen();
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        ScrapbookItem r{};
        ASSERT_TRUE(SB_GetItem(1, i, &r));
        EXPECT_STREQ(r.name, names[i]);
        EXPECT_EQ(r.kind, i == 1 ? 4u : 1u);
        EXPECT_EQ(blockBytes(r, SB_SLOT_IMAGE), images[i]);
        // The preview was made at tile size from the image.
        auto preview = blockBytes(r, SB_SLOT_PREVIEW);
        ASSERT_GE(preview.size(), 40u);
        EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(preview.data())->biWidth, SB_PREVIEW_WIDTH);
        SB_Free(&r);
    }
    ScrapbookItem none{};
    EXPECT_FALSE(SB_GetItem(1, 3, &none));
}

TEST_F(Scrapbook, CrashFullDiskAndFailedWritesAnswerZero) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addImage("e" + std::to_string(i), RGB(i, 0, 0)));
    // The image alone is 40 + 120 * 30 = 3640 bytes, and the preview the book makes comes on top.
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 4096);
    EXPECT_FALSE(SB_CheckSpace(1000000));
    EXPECT_FALSE(addImage("no room", RGB(9, 9, 9)));
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    EXPECT_TRUE(SB_CheckSpace(1000));
    // Goes through an export because the store's handle lies inside the library. The fault above
    // must be lifted first, or a lack of space would stop the add instead.
    ASSERT_TRUE(SB_TestStoreFault(DK_FAULT_CRASH, 1));
    EXPECT_FALSE(addImage("torn", RGB(1, 1, 1)));
    EXPECT_EQ(SB_GetItemIndex(), 2);
    reopen();
    ScrapbookItem r{};
    // The torn fourth entry must be gone while the three before it still read.
    EXPECT_FALSE(SB_GetItem(1, 3, &r));
    ASSERT_TRUE(SB_GetItem(1, 2, &r));
    EXPECT_STREQ(r.name, "e2");
    SB_Free(&r);
}

TEST_F(Scrapbook, CopiesSurviveDeleteAndShowClamps) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addImage("e" + std::to_string(i), RGB(0, 0, 50 * i)));
    SB_ShowItem(-1);
    EXPECT_EQ(SB_GetItemIndex(), 0);
    SB_ShowItem(3);
    EXPECT_EQ(SB_GetItemIndex(), 2);
    SB_ShowItem(1);
    ScrapbookItem r{};
    ASSERT_TRUE(SB_GetItem(1, SB_GetItemIndex(), &r));
    auto before = blockBytes(r, SB_SLOT_IMAGE);
    // Two -1 mean the current entry, here 1. r was fetched before, and its blocks must outlive the
    // deletion.
    ASSERT_TRUE(SB_Delete(-1, -1));
    EXPECT_EQ(blockBytes(r, SB_SLOT_IMAGE), before);
    SB_Free(&r);
    // The index stays at 1 and now names the entry that moved up, e2.
    EXPECT_EQ(SB_GetItemIndex(), 1);
    ASSERT_TRUE(SB_GetItem(1, 1, &r));
    EXPECT_STREQ(r.name, "e2");
    SB_Free(&r);
}

TEST_F(Scrapbook, ClearAsksUnlessForced) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(addImage("e", RGB(1, 2, 3)));
    // Scripts the answer to the question, so no box waits for a user.
    TundraScriptMessageBox(TUNDRA_ID_NO);
    EXPECT_FALSE(SB_Clear(0));
    EXPECT_EQ(SB_GetItemIndex(), 1);
    TundraScriptMessageBox(TUNDRA_ID_YES);
    EXPECT_TRUE(SB_Clear(0));
    EXPECT_EQ(SB_GetItemIndex(), -1);
    ASSERT_TRUE(addImage("e", RGB(1, 2, 3)));
    EXPECT_TRUE(SB_Clear(1));
    reopen();
    EXPECT_EQ(SB_GetItemIndex(), -1);
}

// The job line lends its page and bitmap: the book copies them and frees only its blocks.
TEST_F(Scrapbook, FreeLeavesTheLinesBitmapAndPage) {
    HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
    std::vector<uint8_t> page(5400, 0x5A);
    ScrapbookItem item{};
    item.kind = SB_KIND_PAGE;
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_PAGE_ADDRESS, page.data()));
    // A plain address carries no length, so the size has to go with it.
    item.pageSize = uint32_t(page.size());
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_BITMAP, bitmap));
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_IMAGE, dibBlock(20, 10, RGB(3, 4, 5))));
    ASSERT_TRUE(SB_Add(&item));
    const uint32_t lent = item.pageAddress;
    SB_Free(&item);
    EXPECT_EQ(item.image, 0u);
    EXPECT_EQ(item.pageAddress, lent);
    EXPECT_EQ(SB_ItemGetBlock(&item, SB_SLOT_BITMAP), static_cast<void*>(bitmap));
    BITMAP bm{};
    // GetObject returns the structure's size for a live bitmap and 0 for a deleted one.
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    // Hands the pointer back and clears the slot; the words of an item hold 32 bits, so a pointer
    // goes in and out through these calls.
    EXPECT_EQ(SB_ItemTakeBlock(&item, SB_SLOT_PAGE_ADDRESS), page.data());
    EXPECT_EQ(item.pageAddress, 0u);
    DeleteObject(bitmap);
    // The page went in wrapped as a one-part blob.
    ScrapbookItem r{};
    ASSERT_TRUE(SB_GetItem(1, 0, &r));
    auto blob = blockBytes(r, SB_SLOT_DATA);
    // 20 header bytes + 5400 page bytes = 5420.
    ASSERT_EQ(blob.size(), 20 + page.size());
    ScrapbookPageBlob head;
    std::memcpy(&head, blob.data(), sizeof head);
    EXPECT_EQ(head.headerSize, 20u);
    EXPECT_EQ(head.partSize[0], page.size());
    EXPECT_EQ(head.partSize[1], 0u);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 20, blob.end()), page);
    SB_Free(&r);
    // Without an image the preview comes from the lent bitmap.
    HBITMAP only = CreateBitmap(80, 60, 1, 32, nullptr);
    ScrapbookItem line{};
    line.kind = SB_KIND_PAGE;
    SB_ItemSetBlock(&line, SB_SLOT_PAGE_ADDRESS, page.data());
    line.pageSize = 100;
    SB_ItemSetBlock(&line, SB_SLOT_BITMAP, only);
    ASSERT_TRUE(SB_Add(&line));
    SB_Free(&line);
    SB_ItemTakeBlock(&line, SB_SLOT_PAGE_ADDRESS);
    EXPECT_EQ(GetObjectA(only, sizeof bm, &bm), int(sizeof bm));
    DeleteObject(only);
    ASSERT_TRUE(SB_GetItem(1, 1, &r));
    auto preview = blockBytes(r, SB_SLOT_PREVIEW);
    ASSERT_GE(preview.size(), 40u);
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(preview.data())->biHeight, SB_PREVIEW_HEIGHT);
    SB_Free(&r);
}

TEST_F(Scrapbook, LongNamesStopBeforeTheNoticeWords) {
    ScrapbookItem item{};
    item.kind = 1;
    std::memset(item.name, 'x', 200);  // a caller's name running over the words after it
    SB_ItemSetBlock(&item, SB_SLOT_IMAGE, dibBlock(8, 8, RGB(1, 1, 1)));
    // SB_Add must not write into the caller's item, not even to end the name.
    ScrapbookItem before = item;
    ASSERT_TRUE(SB_Add(&item));
    EXPECT_EQ(std::memcmp(&before, &item, sizeof item), 0);
    SB_Free(&item);
    ScrapbookItem r;
    // The first 172 bytes are cleared and the rest set to 0xA5; a changed mark afterwards would
    // show that SB_GetItem wrote at or beyond byte 172.
    std::memset(&r, 0, 172);
    std::memset(reinterpret_cast<uint8_t*>(&r) + 172, 0xA5, sizeof r - 172);
    ScrapbookItem marked = r;
    ASSERT_TRUE(SB_GetItem(1, 0, &r));
    EXPECT_EQ(std::string(r.name), std::string(131, 'x'));
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&r) + 172, reinterpret_cast<uint8_t*>(&marked) + 172,
                          sizeof r - 172),
              0);
    SB_Free(&r);
}

TEST_F(Scrapbook, AnsweredHitsThenADrop) {
    ASSERT_TRUE(addImage("dragged", RGB(200, 10, 10)));
    // With the frame accepting, the book asks no other window, which is why each hit below must
    // have gone to the frame.
    g_hitAnswer = 1;
    dragTileTo(target, MK_SHIFT);
    auto c = codes();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.back(), 1u);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const Notice& n = g_notices[i];
        ASSERT_EQ(n.code, 5u);
        EXPECT_EQ(n.to, frame);
        EXPECT_EQ(n.item.kind, 1u);
        EXPECT_EQ(n.item.variant, 4u);  // Shift
        EXPECT_EQ(n.item.data | n.item.image | n.item.preview, 0u);
        EXPECT_NE(n.item.window, 0u);
    }
    const Notice& last5 = g_notices[g_notices.size() - 2];
    // The last move of dragTileTo went to 30,30 in the target, and the item must give that point
    // in screen coordinates.
    POINT p{30, 30};
    ClientToScreen(target, &p);
    EXPECT_EQ(SB_ItemGetBlock(&last5.item, SB_SLOT_WINDOW), static_cast<void*>(target));
    EXPECT_EQ(last5.item.cursorX, p.x);
    EXPECT_EQ(last5.item.cursorY, p.y);
    const Notice& drop = g_notices.back();
    EXPECT_STREQ(drop.item.name, "dragged");
    EXPECT_NE(drop.item.image, 0u);
    EXPECT_NE(drop.item.preview, 0u);
    EXPECT_EQ(drop.item.variant, 4u);
}

TEST_F(Scrapbook, KeysGiveTheVariant) {
    ASSERT_TRUE(addImage("v", RGB(1, 1, 1)));
    g_hitSetsFlag = true;  // accepted through the acceptance words alone
    const struct {
        WPARAM keys;
        uint32_t variant;
    } cases[] = {{0, 0}, {MK_SHIFT, 4}, {MK_CONTROL, 15}, {MK_CONTROL | MK_SHIFT, 1}};
    for (const auto& k : cases) {
        g_notices.clear();
        dragTileTo(target, k.keys);
        ASSERT_FALSE(g_notices.empty());
        EXPECT_EQ(g_notices.back().code, 1u) << k.keys;
        EXPECT_EQ(g_notices.back().item.variant, k.variant) << k.keys;
    }
}

TEST_F(Scrapbook, CancelledOrUnansweredDragsDropNothing) {
    ASSERT_TRUE(addImage("x", RGB(1, 1, 1)));
    // The frame replies 0 and so does the target's DefWindowProc, so moves yield queries and the
    // release sends nothing.
    dragTileTo(target);  // no one answers the hits
    EXPECT_FALSE(codes().empty());
    for (UINT c : codes()) EXPECT_EQ(c, 5u);
    // Now the frame accepts, so only the cancel can hold the drop back.
    g_hitAnswer = 1;
    for (UINT cancel : {UINT(WM_KEYDOWN), UINT(WM_RBUTTONDOWN)}) {
        g_notices.clear();
        dragTileTo(target, 0, cancel);
        for (UINT c : codes()) EXPECT_EQ(c, 5u) << cancel;
    }
    // A click without moving beyond the drag size sends nothing.
    g_notices.clear();
    post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{20, 20});
    // One pixel each way stays within the drag size, so the press remains pending and the release
    // just ends it.
    post(WM_MOUSEMOVE, MK_LBUTTON, POINT{21, 21});
    post(WM_LBUTTONUP, 0, POINT{21, 21});
    pump();
    EXPECT_TRUE(g_notices.empty());
}

// What the frame declines, a control under the point may take: its hits and the
// drop go to it, and the frame gets no drop.
TEST_F(Scrapbook, AControlTheFrameDeclinesTakesTheDropItself) {
    HWND control = CreateWindowExA(0, "HwbTestControl", "", WS_CHILD | WS_VISIBLE, 400, 200, 100, 100, frame, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    ScrapbookItem style{};
    style.kind = SB_KIND_TEXT_STYLE;
    // The size serves as a mark: controlProc reports the bytes it finds in the data block, and
    // 1192 must arrive.
    HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1192);
    SB_ItemSetBlock(&style, SB_SLOT_DATA, record);
    SB_ItemSetBlock(&style, SB_SLOT_IMAGE, dibBlock(40, 30, RGB(9, 9, 9)));
    ASSERT_TRUE(SB_Add(&style));
    SB_Free(&style);
    // g_hitAnswer is still 0, so the frame declines and the book goes on to ask the control.
    dragTileTo(control);
    ASSERT_FALSE(g_notices.empty());
    const Notice& drop = g_notices.back();
    EXPECT_EQ(drop.code, 1u);
    EXPECT_EQ(drop.to, control);
    EXPECT_EQ(drop.item.kind, uint32_t(SB_KIND_TEXT_STYLE));
    EXPECT_EQ(g_droppedRecord, 1192u);
    bool frameAsked = false, controlAsked = false;
    for (const Notice& n : g_notices) {
        EXPECT_FALSE(n.to == frame && n.code == 1) << "the frame got the drop too";
        frameAsked |= n.to == frame && n.code == 5;
        controlAsked |= n.to == control && n.code == 5;
    }
    EXPECT_TRUE(frameAsked && controlAsked);

    // The frame accepting first keeps the control out.
    g_notices.clear();
    g_hitAnswer = 1;
    dragTileTo(control);
    ASSERT_FALSE(g_notices.empty());
    EXPECT_EQ(g_notices.back().to, frame);
    for (const Notice& n : g_notices) EXPECT_NE(n.to, control);
}

TEST_F(Scrapbook, OverTheJobStripTheStripProtocolRuns) {
    ASSERT_TRUE(addImage("to strip", RGB(1, 1, 1)));
    dragTileTo(strip);
    auto c = codes();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.back(), 20u);
    // Each move over the strip asks it again, so the query comes right before the drop. The
    // earlier move over the book itself still asked the frame, with code 5.
    EXPECT_EQ(c[c.size() - 2], 11u);
    for (UINT x : c) EXPECT_NE(x, 1u);
    const Notice& drop = g_notices.back();
    EXPECT_EQ(drop.to, strip);
    EXPECT_NE(drop.item.image, 0u);
    EXPECT_EQ(SB_ItemGetBlock(&drop.item, SB_SLOT_WINDOW), static_cast<void*>(strip));
}

TEST_F(Scrapbook, QueryAddKeyAndMenu) {
    EXPECT_EQ(SendMessageA(book, g_scrapMsg, 7, 0), 1);
    EXPECT_EQ(SendMessageA(book, g_scrapMsg, 5, 0), 0);
    EXPECT_EQ(GetDlgItem(frame, 102), book);
    SB_CurType(2);
    PostMessageA(book, WM_KEYDOWN, VK_INSERT, 0);
    pump();
    // Returns the old type and sets -1, so the add from the menu goes out with kind 0 and the one
    // from the key before it with 2.
    EXPECT_EQ(SB_CurType(-1), 2);
    PostMessageA(book, WM_COMMAND, 1, 0);  // the menu's "Add"
    pump();
    ASSERT_EQ(codes(), (std::vector<UINT>{3, 3}));
    EXPECT_EQ(g_notices[0].item.kind, 2u);
    EXPECT_EQ(g_notices[1].item.kind, 0u);
    EXPECT_EQ(g_notices[0].to, frame);
}

// The drop sequence of the program: temporary name, write, used; then the image import.
TEST_F(Scrapbook, TemporaryItemsServeTheImageImport) {
    ASSERT_TRUE(addImage("other", RGB(9, 9, 9)));
    ASSERT_TRUE(addImage("dropped", RGB(10, 200, 30)));
    ScrapbookItem entry{};
    ASSERT_TRUE(SB_GetItem(1, 1, &entry));
    auto image = blockBytes(entry, SB_SLOT_IMAGE);
    SB_Free(&entry);
    SB_ShowItem(0);  // the dragged tile, not the current one, is written
    char used[SB_TMP_NAME_SIZE] = {}, unused[SB_TMP_NAME_SIZE] = {};
    g_hitAnswer = 1;
    // Runs during the drop, when a null item makes SB_AddTmp write the dragged entry.
    g_onDrop = [&](ScrapbookItem* item) {
        ASSERT_TRUE(SB_GetTmpName(used, int(item->kind)));
        ASSERT_TRUE(SB_AddTmp(used, int(item->kind), 1, nullptr));
        // Tags the file just written; the next one is written after the tag and so stays unused.
        SB_TagAsUsed(0, 0);
        ASSERT_TRUE(SB_GetTmpName(unused, int(item->kind)));
        ASSERT_TRUE(SB_AddTmp(unused, int(item->kind), 1, item));
    };
    // Drag the second tile.
    post(WM_LBUTTONDOWN, MK_LBUTTON, POINT{SB_PREVIEW_WIDTH + 8 + 20, 20});
    // This one move is far enough to start the drag and is already over the target, so it also
    // brings the acceptance.
    post(WM_MOUSEMOVE, MK_LBUTTON, clientOf(target, 10, 10));
    post(WM_LBUTTONUP, 0, clientOf(target, 20, 20));
    pump();
    ASSERT_EQ(codes().back(), 1u);
    ASSERT_NE(used[0], 0);
    EXPECT_NE(std::string(used), std::string(unused));
    EXPECT_TRUE(SB_InScrapBook(used));
    EXPECT_EQ(SB_GetType(used), 1);
    // A nonzero word asks for that block; on return it holds the block's handle or 0.
    ScrapbookItem item{};
    item.preview = 1;  // only the preview asked for
    ASSERT_TRUE(SB_GetTmp(used, &item));
    EXPECT_EQ(item.image, 0u);
    EXPECT_NE(item.preview, 0u);
    EXPECT_EQ(item.kind, 1u);
    SB_Free(&item);
    item = ScrapbookItem{};
    item.image = 1;
    ASSERT_TRUE(SB_GetTmp(used, &item));
    EXPECT_EQ(blockBytes(item, SB_SLOT_IMAGE), image);
    SB_Free(&item);
    // A name built for an id lies in the book's folder.
    char built[SB_TMP_NAME_SIZE] = "anything";
    ASSERT_TRUE(SB_BuildTmpName(built, 9, 0x2A));
    EXPECT_EQ(std::string(built).substr(std::strlen(built) - 14), "SB0000002A.T09");
    EXPECT_EQ(fs::path(used).parent_path(), fs::path(built).parent_path());
    // A foreign path or a damaged file is no item of this book.
    EXPECT_FALSE(SB_InScrapBook((dir.path() / "SB00000001.T01").string().c_str()));
    EXPECT_FALSE(SB_InScrapBook("C:\\windows\\win.ini"));
    // An exact copy, but under the name of another id and kind.
    fs::copy_file(used, built);
    EXPECT_FALSE(SB_InScrapBook(built));
    EXPECT_EQ(SB_GetType(built), 0);
    {
        char cut[SB_TMP_NAME_SIZE];
        ASSERT_TRUE(SB_GetTmpName(cut, 1));
        ASSERT_TRUE(SB_AddTmp(cut, 1, 1, nullptr));
        EXPECT_TRUE(SB_InScrapBook(cut));
        // The name is still right, so the calls have to look at the content to refuse it.
        fs::resize_file(cut, fs::file_size(cut) - 100);  // cut inside the preview
        ScrapbookItem c{};
        c.image = 1;
        EXPECT_FALSE(SB_InScrapBook(cut));
        EXPECT_FALSE(SB_GetTmp(cut, &c));
        EXPECT_EQ(c.image, 0u);  // the request's 1 does not stay behind
    }
    // Used files outlive the close until they are saved; unused ones do not.
    SB_Close();
    EXPECT_TRUE(fs::exists(used));
    EXPECT_FALSE(fs::exists(unused));
    open();
    EXPECT_TRUE(SB_InScrapBook(used));
    // The used mark outlived the close, so the new session can turn it to saved, and the close
    // after it deletes the file.
    SB_TagAsSaved(0, 0);
    SB_Close();
    EXPECT_FALSE(fs::exists(used));
    open();
}

// A page dropped as its rendered image: mode 4 writes the image alone as kind 4.
TEST_F(Scrapbook, RenderedImageOfAPage) {
    std::vector<uint8_t> page(300, 7);
    ScrapbookItem p{};
    p.kind = SB_KIND_PAGE;
    SB_ItemSetBlock(&p, SB_SLOT_PAGE_ADDRESS, page.data());
    p.pageSize = 300;
    SB_ItemSetBlock(&p, SB_SLOT_IMAGE, dibBlock(30, 20, RGB(1, 2, 3)));
    ASSERT_TRUE(SB_Add(&p));
    SB_Free(&p);
    SB_ItemTakeBlock(&p, SB_SLOT_PAGE_ADDRESS);
    char name[SB_TMP_NAME_SIZE];
    ASSERT_TRUE(SB_GetTmpName(name, 4));
    // Two different fours: the first is the kind and must match the name, the second is the mode.
    ASSERT_TRUE(SB_AddTmp(name, 4, 4, nullptr));
    EXPECT_EQ(SB_GetType(name), 4);
    ScrapbookItem item{};
    item.kind = SB_KIND_ENCODED;  // asks for the data block too
    item.image = 1;
    ASSERT_TRUE(SB_GetTmp(name, &item));
    EXPECT_EQ(item.data, 0u);  // none: the image alone was written
    EXPECT_NE(item.image, 0u);
    EXPECT_EQ(item.kind, 4u);
    SB_Free(&item);
    // The same entry as a whole page keeps its blob.
    ASSERT_TRUE(SB_GetTmpName(name, 10));
    ASSERT_TRUE(SB_AddTmp(name, 10, 1, nullptr));
    item = ScrapbookItem{};
    item.kind = SB_KIND_ENCODED;
    ASSERT_TRUE(SB_GetTmp(name, &item));
    // 20 header bytes + 300 page bytes.
    EXPECT_EQ(blockBytes(item, SB_SLOT_DATA).size(), 320u);
    SB_Free(&item);
}

}  // namespace
