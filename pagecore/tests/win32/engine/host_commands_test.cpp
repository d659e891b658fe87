// The engine panel and its host commands inside the host harness: commands by
// WM_COMMAND to the panel procedure, the tag request staging, the library
// transfer and style drops, registry pages, the thumbnail size and the
// settings reload.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "colour_access.h"
#include "editor_state.h"
#include "redraw_queue.h"
#include "edit/style_transfer.h"
#include "engine_harness.h"
#include "hwb32.h"
#include "engine_settings.h"
#include "font_table.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"

using namespace harness;

// Picks what a library transfer is about. As the tests below use it, 1 is the page, 2 a text style
// and 3 a news-edit table; TearDown sets it back to 1.
int32_t& CgTransferSource();
int32_t CgLibraryNewsEditItem();

namespace {

// WM_COMMANDs the host main window got.
std::vector<std::pair<WPARAM, LPARAM>>& hostCommands() {
    static std::vector<std::pair<WPARAM, LPARAM>> v;
    return v;
}
WNDPROC g_mainProc = nullptr;
// Notes each WM_COMMAND and passes every message on, so the main window still behaves as before.
// The list is shared state because a window procedure has no fixture to write to.
LRESULT CALLBACK mainRecorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) hostCommands().push_back({wp, lp});
    return CallWindowProcA(g_mainProc, w, m, wp, lp);
}

// Passed by address in lParam of message 0x520, with the operation in wParam: 1 gives and 2 takes,
// among others. With dataKind 0, data is the address of a page; with 6 it is a global memory
// handle. The order and widths of the fields have to match what the engine reads.
struct LibraryTransferRecord {
    uint32_t first;
    uint32_t dataKind;
    uint16_t third;
    uint16_t item;
    uint32_t size;
    uintptr_t data;
};

class HostCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        hostCommands().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        saved = CgSettings();
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        g_mainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mainRecorder)));
        // The messages left over from the start and from the direct WM_INITDIALOG call are drained
        // first and the records cleared after, so each test counts from zero. Clearing before
        // draining would let late posts into the counts.
        DrainMessages();
        Host().clear();
        JrxTestClearLog();
        TundraClearMessageLog();
    }
    // The old procedure goes back while the main window still exists, and the settings and
    // transfer source are restored by hand because they are not part of the fixture.
    void TearDown() override {
        SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
        CgSettings() = saved;
        CgTransferSource() = 1;
        engine.reset();
    }
    // Calls the panel procedure directly, without the message queue, so the test sees its own
    // return value. id is the whole wParam, so a high word can be passed along with the command.
    intptr_t command(uintptr_t id, intptr_t lParam = 0) { return CgMessageProc(panel, WM_COMMAND, id, lParam); }
    std::vector<uint8_t> pageBytes() const {
        const auto* b = reinterpret_cast<const uint8_t*>(page);
        return std::vector<uint8_t>(b, b + LAYOUT_HEADER_BYTES);
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    EngineSettings saved;
    HWND panel = nullptr;
};

// An id outside the table does nothing and says so: its sender is answered 0.
TEST_F(HostCommands, IdsOutsideTheTableAreHandledWithoutEffect) {
    const std::vector<uint8_t> before = pageBytes();
    // The last value has 854 in the low word and 1 in the high word, where WM_COMMAND carries the
    // notification code.
    for (uintptr_t id : {100u, 854u, 995u, 1000u, 2890u, 0x10000u | 854u}) {
        EXPECT_EQ(command(id), 0) << id;
    }
    EXPECT_EQ(JrxTestCallCount(), 0);
    EXPECT_TRUE(Host().notified.empty());
    EXPECT_TRUE(hostCommands().empty());
    EXPECT_EQ(pageBytes(), before);
}

TEST_F(HostCommands, TheCloseMessageKeepsThePanel) {
    TundraScriptMessageBox(IDOK);  // the notice is answered, not left to its time-out
    EXPECT_EQ(CgMessageProc(panel, WM_CLOSE, 0, 0), 0);
    TundraScriptMessageBox(0);
    EXPECT_TRUE(IsWindow(panel));
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64] = {}, text[128] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Pagecore.dll");
    EXPECT_STREQ(text, "## CLOSE IN CG_DLG");
}

TEST_F(HostCommands, TagRequestsOnThePanelThreadNeverWait) {
    TagRequest a{TAG_REQUEST_KIND, "NAME", "first"};
    TagRequest b{TAG_REQUEST_KIND, "NAME", "second"};
    const int fills = CgHostCommands().tagFills;
    // Two requests inside one message handler: the second runs the first's fill.
    const DWORD start = GetTickCount();
    EXPECT_EQ(command(868, reinterpret_cast<intptr_t>(&a)), 1);
    EXPECT_EQ(command(868, reinterpret_cast<intptr_t>(&b)), 1);
    EXPECT_LT(GetTickCount() - start, 1000u);
    // Only the fill for "first" has run by now, inside the second command; "second" is staged and
    // still waits. Of the two posted fills the earlier serves it and the later finds nothing, so
    // the count rises by one more and not two.
    EXPECT_EQ(CgHostCommands().tagFills, fills + 1);
    EXPECT_STREQ(CgHostCommands().staging.value, "second");
    DrainMessages();  // both posted fills arrive; only one request is left
    EXPECT_EQ(CgHostCommands().tagFills, fills + 2);
    EXPECT_EQ(CgHostCommands().tagPending, 0);

    // Cut to the staging buffers.
    std::string longName(300, 'n'), longValue(900, 'v');
    TagRequest c{TAG_REQUEST_KIND, longName.c_str(), longValue.c_str()};
    // The queue is not drained after this, so the request is still pending when the worker asks,
    // and the worker has to wait for it.
    command(868, reinterpret_cast<intptr_t>(&c));
    EXPECT_EQ(std::strlen(CgHostCommands().staging.name), size_t(TAG_NAME_BYTES - 1));
    EXPECT_EQ(std::strlen(CgHostCommands().staging.value), size_t(TAG_VALUE_BYTES - 1));

    // A request from another thread while the panel's loop is blocked: it
    // gives up after five seconds without staging.
    std::atomic<intptr_t> result{-1};
    DWORD took = 0;
    std::thread worker([&] {
        TagRequest d{TAG_REQUEST_KIND, "OTHER", "worker"};
        const DWORD t0 = GetTickCount();
        result = CgHostCommand(panel, 868, reinterpret_cast<intptr_t>(&d));
        took = GetTickCount() - t0;
    });
    // Joining without draining messages keeps the pending fill in the queue for the worker's whole
    // wait. Draining here would free the staging area and let its request through.
    worker.join();
    EXPECT_EQ(result.load(), 0);
    // GetTickCount moves in steps of some 10 to 16 milliseconds, so a wait of five seconds is
    // allowed to measure a little short.
    EXPECT_GE(took, 4900u);
    EXPECT_STREQ(CgHostCommands().staging.name, longName.substr(0, TAG_NAME_BYTES - 1).c_str());
    DrainMessages();
    EXPECT_EQ(CgHostCommands().tagFills, fills + 3);
    // A stray fill while nothing waits does nothing.
    command(866, reinterpret_cast<intptr_t>(&CgHostCommands().staging));
    EXPECT_EQ(CgHostCommands().tagFills, fills + 3);
}

TEST_F(HostCommands, LibraryGiveHandsThePageItself) {
    LibraryTransferRecord t{};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 1, reinterpret_cast<intptr_t>(&t)), 1);
    EXPECT_EQ(t.dataKind, 0u);
    // The page is handed over by address, not copied, so this transfer leaves no block to free.
    EXPECT_EQ(t.data, reinterpret_cast<uintptr_t>(page));
    EXPECT_EQ(int(t.size), LayoutGetUsedBytes(page) + 16);
    EXPECT_LE(t.size, uint32_t(LAYOUT_REC_BYTES));
    t.item = 0;
    page->pLAYOUT = 42;
    CgMessageProc(panel, 0x520, 4, reinterpret_cast<intptr_t>(&t));
    EXPECT_EQ(t.item, 42);
}

// Codes 5 and 6 keep the page's picture as the library item's thumbnail (6 only
// with the tips setting); a news-edit take names the table in the current line.
TEST_F(HostCommands, LibraryThumbnailsAndNewsEditNumbers) {
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    const int tips = CgSettings().showRegTips;
    // The size of the record kept under class 12 for an item, or 0 if there is none. The block is
    // freed first; afterwards its pointer is just tested for null.
    auto stored = [](int item) {
        int32_t size = 0;
        char name[64] = {};
        void* block = RegGetRecord(12, item, name, &size);
        if (block) RegFreeMem(block);
        return block ? size : 0;
    };
    LibraryTransferRecord t{0, 0, 0, 21, 0, 0};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 5, reinterpret_cast<intptr_t>(&t)), 0);
    EXPECT_GT(stored(21), 24) << "a header and the pixels";
    struct Case {
        int tips;
        bool stored;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        CgSettings().showRegTips = c.tips;
        // Items 30 and 31, one for each case, so a thumbnail stored by one case cannot satisfy the
        // other.
        LibraryTransferRecord six{0, 0, 0, uint16_t(30 + c.tips), 0, 0};
        CgMessageProc(panel, 0x520, 6, reinterpret_cast<intptr_t>(&six));
        EXPECT_EQ(stored(30 + c.tips) > 0, c.stored) << c.tips;
    }
    CgSettings().showRegTips = tips;

    TE_RECORD* te = LayoutCurTE(page);
    ASSERT_NE(te, nullptr);
    CgTransferSource() = 3;
    HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    // Kind 6 with source 3: item 5 becomes the news-edit number of the current line. The engine
    // takes over the block and clears data, so the test must not free it.
    LibraryTransferRecord take{0, 6, 0, 5, 64, reinterpret_cast<uintptr_t>(table)};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 2, reinterpret_cast<intptr_t>(&take)), 1);
    EXPECT_EQ(LayoutGetNewseditIndex(page, te), 5);
    EXPECT_EQ(take.data, 0u) << "the block is freed and forgotten";
    // Given: the shown table's text in a block of 131,000 bytes.
    LibraryTransferRecord give{};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 1, reinterpret_cast<intptr_t>(&give)), 1);
    ASSERT_EQ(give.dataKind, 6u);
    ASSERT_NE(give.data, 0u);
    EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(give.data)), 131000u);
    EXPECT_LE(give.size, 131000u);
    GlobalFree(reinterpret_cast<HGLOBAL>(give.data));
    LibraryTransferRecord remember{0, 0, 0, 8, 0, 0};
    CgMessageProc(panel, 0x520, 5, reinterpret_cast<intptr_t>(&remember));
    EXPECT_EQ(CgLibraryNewsEditItem(), 8);
    EXPECT_EQ(stored(8), 0) << "no thumbnail from a news-edit source";
    CgTransferSource() = 1;
    RegSetDatabasePath(nullptr);
}

// A style given to the library comes as a block the library can give back.
TEST_F(HostCommands, LibraryGiveOfAStyleIsABlockATakeAccepts) {
    EditSetMode(1);
    EditSetStyleTransferSlot(0);
    CgTransferSource() = 2;
    LibraryTransferRecord t{};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 1, reinterpret_cast<intptr_t>(&t)), 1);
    ASSERT_EQ(t.dataKind, 6u);
    HGLOBAL h = reinterpret_cast<HGLOBAL>(t.data);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalSize(h) >= t.size, true);
    const auto* block = static_cast<const uint8_t*>(GlobalLock(h));
    // The block opens with five 32-bit words, 20 bytes: words 1 and 2 multiply to the number of
    // sample pixels, 3 is the whole size and 4 the size of the style record that follows.
    uint32_t head[5];
    std::memcpy(head, block, sizeof head);
    EXPECT_EQ(head[0], 1u);
    EXPECT_EQ(head[3], t.size);
    EXPECT_EQ(head[4], uint32_t(sizeof(StyleTransferRecord)));
    EXPECT_GE(t.size, 20u + sizeof(StyleTransferRecord) + head[1] * head[2] * 4) << "the sample's rows follow";
    StyleTransferRecord given;
    std::memcpy(&given, block + 20, sizeof given);
    GlobalUnlock(h);
    // Taken into slot 5: the slot holds what was given.
    EditSetStyleTransferSlot(5);
    // The same handle goes back, now into slot 5, so the comparison does not just find slot 0's
    // record again. Unlike a news-edit take, this leaves the block to the caller, which frees it
    // below.
    LibraryTransferRecord back{0, 6, 0, 1, t.size, t.data};
    EXPECT_EQ(CgMessageProc(panel, 0x520, 2, reinterpret_cast<intptr_t>(&back)), 1);
    StyleTransferRecord taken{};
    ASSERT_EQ(EditGetStyleTransferRecord(page, &taken), 5);
    EXPECT_EQ(std::memcmp(taken.fontName, given.fontName, sizeof given.fontName), 0);
    EXPECT_EQ(std::memcmp(taken.textColour, given.textColour, sizeof given.textColour), 0);
    GlobalFree(h);
    EditSetStyleTransferSlot(0);
    CgTransferSource() = 1;
}

TEST_F(HostCommands, LibraryTakeCopiesOnlyPagesOfAPossibleSize) {
    // As large as the largest size claimed in the cases, so even a wrongly accepted one reads
    // inside the buffer. The 4321 in pEFFARG tells a copied page from the old one.
    std::vector<uint8_t> source(300000);
    std::memcpy(source.data(), page, LAYOUT_REC_BYTES);
    reinterpret_cast<LAYOUT_REC*>(source.data())->pEFFARG = 4321;
    const std::vector<uint8_t> before = pageBytes();
    // The accepted size comes last: it changes the page, and the refused cases are compared with
    // the bytes saved before the loop.
    struct Case {
        uint32_t size;
        bool copied;
    } cases[] = {{300000, false}, {LAYOUT_REC_BYTES + 1, false}, {5377, false}, {0, false}, {LAYOUT_HEADER_BYTES + 800, true}};
    for (const Case& c : cases) {
        LibraryTransferRecord t{0, 0, 0, 7, c.size, reinterpret_cast<uintptr_t>(source.data())};
        CgMessageProc(panel, 0x520, 2, reinterpret_cast<intptr_t>(&t));
        EXPECT_EQ(page->pEFFARG == 4321, c.copied) << c.size;
        if (!c.copied) EXPECT_EQ(pageBytes(), before) << c.size;
    }
    EXPECT_EQ(page->pLAYOUT, 7);
    EXPECT_NE(LayoutGetFrameImage(page), nullptr) << "the run-time fields stay the page's";

    // A global block smaller than the size it claims.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 6000);
    // The claim of 200000 has to be checked against the real block of 6000: had it been taken, the
    // page number would be 9 instead of the 7 left by the last case.
    LibraryTransferRecord g{0, 6, 0, 9, 200000, reinterpret_cast<uintptr_t>(h)};
    CgMessageProc(panel, 0x520, 2, reinterpret_cast<intptr_t>(&g));
    EXPECT_EQ(page->pLAYOUT, 7);
    GlobalFree(h);
}

TEST_F(HostCommands, StyleBlocksShorterThanARecordAreRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    const std::vector<uint8_t> before = pageBytes();
    CgTransferSource() = 2;
    LibraryTransferRecord t{0, 6, 0, 1, 100, reinterpret_cast<uintptr_t>(h)};
    // The answer is 1 although nothing is taken, so the unchanged page is the real check.
    EXPECT_EQ(CgMessageProc(panel, 0x520, 2, reinterpret_cast<intptr_t>(&t)), 1);
    EXPECT_EQ(pageBytes(), before);
    // The same block dropped from the scrap book on a colour chip, as the button
    // passes the book's notice on: refused; the chip still takes the drag.
    ScrapbookItem item{};
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_DATA, h));
    // WM_NOTIFY data starts with an NMHDR: window, control id 1003 and code 23. The book's own
    // message follows with its parameters; wParam 1 is the drop and 5 the drag passing over.
    struct {
        NMHDR header;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    } drop{{panel, 1003, 23}, CgEngine().messages[2], 1, reinterpret_cast<intptr_t>(&item)};
    EXPECT_EQ(CgMessageProc(panel, WM_NOTIFY, 1003, reinterpret_cast<intptr_t>(&drop)), 0);
    EXPECT_EQ(pageBytes(), before);
    drop.wParam = 5;
    EXPECT_EQ(CgMessageProc(panel, WM_NOTIFY, 1003, reinterpret_cast<intptr_t>(&drop)), 1) << "drag over";
    EXPECT_EQ(item.accept180, 1u) << "a colour chip takes the drag";
    EXPECT_EQ(item.accept212, 0u);
    SB_Free(&item);  // frees the block too
}

TEST_F(HostCommands, RegistryPagesGoToTheHostWhenWhole) {
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    std::vector<uint8_t> whole(LAYOUT_HEADER_BYTES + 400);
    std::memcpy(whole.data(), page, whole.size());
    // A made-up run-time value, so that the 0 found in the page sent shows the field was cleared.
    reinterpret_cast<LAYOUT_REC*>(whole.data())->frameImage = 0x1234;
    std::vector<uint8_t> part(5000);
    std::memcpy(part.data(), page, part.size());
    ASSERT_TRUE(RegPutRecord(1, 3, "whole", whole.data(), int32_t(whole.size())));
    ASSERT_TRUE(RegPutRecord(1, 4, "part", part.data(), int32_t(part.size())));
    // The 5000 byte record is too short for a page and item 99 does not exist; both answer 0 and
    // the host hears nothing.
    EXPECT_EQ(command(855, 4), 0);
    EXPECT_EQ(command(855, 99), 0);
    EXPECT_TRUE(Host().notified.empty());
    EXPECT_EQ(command(855, 3), 1);
    ASSERT_EQ(Host().count(10), 1);
    const auto* sent = reinterpret_cast<const LAYOUT_REC*>(Host().notified[0].bytes.data());
    EXPECT_EQ(Host().notified[0].size, int32_t(whole.size()));
    EXPECT_EQ(sent->pLAYOUT, 3);
    EXPECT_EQ(sent->frameImage, 0u);
    RegSetDatabasePath(nullptr);
}

TEST_F(HostCommands, ThumbnailSizesOutsideOneTo4096AreRefused) {
    const int32_t keep[2] = {CgEngine().thumbnailWidth, CgEngine().thumbnailHeight};
    struct Case {
        int32_t w, h;
        bool taken;
    } cases[] = {{0, 10, false}, {10, 0, false}, {4097, 10, false}, {10, 4097, false}, {-5, -5, false},
                 {1, 1, true},   {4096, 4096, true}, {64, 48, true}};
    for (const Case& c : cases) {
        // Put back before each case so that a refusal shows. With 0 by 10 the height must stay 60
        // although 10 alone would do: a pair is taken whole or not at all. The command answers 1
        // either way.
        CgEngine().thumbnailWidth = 80;
        CgEngine().thumbnailHeight = 60;
        int32_t size[2] = {c.w, c.h};
        EXPECT_EQ(command(884, reinterpret_cast<intptr_t>(size)), 1);
        EXPECT_EQ(CgEngine().thumbnailWidth, c.taken ? c.w : 80) << c.w << "x" << c.h;
        EXPECT_EQ(CgEngine().thumbnailHeight, c.taken ? c.h : 60) << c.w << "x" << c.h;
    }
    CgEngine().thumbnailWidth = keep[0];
    CgEngine().thumbnailHeight = keep[1];
}

TEST_F(HostCommands, SettingsReloadTellsTheHostWhatChanged) {
    char work[MAX_PATH] = {};
    GetEnvironmentVariableA("TD_WORK_DIR", work, MAX_PATH);
    const std::string ini = std::string(work) + "\\velmor.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reload reads it. Its 0 differs from the 1 set next, which is the change to be noticed.
    std::ofstream(ini) << "[Configuration]\r\nBoardAccessDisable=0\r\n[Preferences]\r\n";
    CgSettings().boardAccessDisable = 1;
    EXPECT_EQ(command(894, 1), 1);
    ASSERT_FALSE(hostCommands().empty());
    EXPECT_EQ(hostCommands().back().first, 862u);
    // 0x14 is 0x10 with the bit 4 added; the reload without a change sends 0x10 alone.
    EXPECT_EQ(hostCommands().back().second, 0x14);
    // Nothing changed the second time.
    EXPECT_EQ(command(894, 1), 1);
    EXPECT_EQ(hostCommands().back().second, 0x10);
    std::ofstream(ini) << "[Configuration]\r\n[Preferences]\r\n";
}

}  // namespace

int CgPanelCursorCount();
void* CgPanelCursor(int i);
const char* CgGraphicKindName(int i);

namespace {

TEST_F(HostCommands, ThePanelStartsWithItsCursorsNamesAndChips) {
    HWND chip = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 10, 10, 20, 30, panel, HMENU(1001), nullptr, nullptr);
    struct Case {
        int showChips;
        bool moved;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        // The chip starts from the same place in each case, as the first one moves it out to x =
        // 9999.
        MoveWindow(chip, 10, 10, 20, 30, FALSE);
        CgSettings().showColorChips = c.showChips;
        EXPECT_EQ(CgMessageProc(panel, WM_INITDIALOG, 0, 0), 1);
        RECT r{};
        GetWindowRect(chip, &r);
        POINT p{r.left, r.top};
        // GetWindowRect answers in screen coordinates, while a child is placed in those of its
        // parent.
        ScreenToClient(panel, &p);
        EXPECT_EQ(p.x == 9999, c.moved) << c.showChips;
    }
    DestroyWindow(chip);
    ASSERT_EQ(CgPanelCursorCount(), 7 + 18);
    for (int i = 0; i < CgPanelCursorCount(); ++i) EXPECT_NE(CgPanelCursor(i), nullptr) << i;
    // Seven cursors come first and eighteen follow; 7 and 8 are the first two of the second group
    // and must not be the same one.
    EXPECT_NE(CgPanelCursor(7), CgPanelCursor(8)) << "a cursor of each tool";
    struct Kind {
        int index;
        const char* name;
    } kinds[] = {{0, "Rectangle"}, {3, "Round-corner Rectangle"}, {8, "Wedge"}, {13, "Text on a Spline"}};
    for (const Kind& k : kinds) EXPECT_STREQ(CgGraphicKindName(k.index), k.name);
}

TEST_F(HostCommands, LogoListsStopAtTheirSize) {
    // Classes 1 and 2 hold 36 and 32 names. The answer is the next number, equal to the names
    // present: 35 gives 35, while 36 gives -1. A negative code uses the class of its absolute
    // value.
    struct Case {
        int16_t code;
        int names;  // names of the list's class already on the page
        int16_t answer;
    } cases[] = {{1, 35, 35}, {1, 36, -1}, {-1, 40, -1}, {2, 31, 31}, {2, 32, -1}, {-2, 3, 3}};
    for (const Case& c : cases) {
        const int cls = c.code < 0 ? -c.code : c.code;
        // Removes what earlier cases left, since the list must hold exactly c.names entries
        // numbered from 0. The last argument 2 removes, 1 creates.
        for (int i = 0; i < 64; ++i) LayoutFindSERecord(page, cls, int16_t(i), 2);
        for (int i = 0; i < c.names; ++i) ASSERT_NE(LayoutFindSERecord(page, cls, int16_t(i), 1), nullptr);
        int16_t code = c.code;
        const int asked = Host().libraryCalls;
        EXPECT_EQ(command(996, reinterpret_cast<intptr_t>(&code)), 1);
        EXPECT_EQ(code, c.answer) << c.code << " " << c.names;
        // A full list asks nothing; else the operator is asked for a name.
        EXPECT_EQ(Host().libraryCalls - asked, c.answer < 0 ? 0 : 1) << c.code << " " << c.names;
    }
}

}  // namespace

#include "wrenmix_backdrop.h"
#include "wrenmix_view.h"

namespace {

TEST_F(HostCommands, HostPixelsShowOverTheViewUntilRemoved) {
    std::vector<uint32_t> pixels(size_t(page->pXPIXELS) * page->pYLINES, 0);
    pixels[0] = 0xFF00FF00u;  // one keyed pixel at the top left
    pixels[1] = 0x0000FF00u;  // no key: the page shows through
    EXPECT_EQ(command(889, reinterpret_cast<intptr_t>(pixels.data())), 1);
    pixels[0] = 0;  // the surface keeps its own copy
    const WrenImage* shown = WrenBackdrop(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, page->pXPIXELS);
    EXPECT_EQ(shown->height, page->pYLINES);
    EXPECT_EQ(shown->pixels[0], 0xFF00FF00u);

    WrenWindowView* surface = CgDisplaySurface();
    ASSERT_NE(surface, nullptr);
    WrenWindowViewScrolling(surface, 0);
    WrenImage* image = WrenWindowViewImage(surface);
    // Blue under both points: the keyed one must show the host's green, the other this blue.
    image->pixels[0] = image->pixels[1] = 0xFF0000FFu;  // blue under both
    ASSERT_EQ(WrenWindowViewRestore(surface, nullptr), 1);
    HDC dc = GetDC(engine->view());
    const COLORREF first = GetPixel(dc, 0, 0), second = GetPixel(dc, 1, 0);
    ReleaseDC(engine->view(), dc);
    // GetPixel answers CLR_INVALID when the point is clipped, as in a window that is not on
    // screen; the colours are then left unchecked.
    if (first != CLR_INVALID) {
        EXPECT_EQ(GetGValue(first), 255) << std::hex << first;
        EXPECT_EQ(GetBValue(second), 255) << std::hex << second;
    }
    EXPECT_EQ(command(889, 0), 1);
    EXPECT_EQ(WrenBackdrop(1), nullptr);
}

}  // namespace

TEST_F(HostCommands, TheIdleStepFlushesOneRedrawUnlessAnObjectIsDragged) {
    // Counts the entries in use; a mode of 0 marks a free one.
    auto queued = [] {
        int n = 0;
        for (const DeferredRedrawEntry& e : CgRedrawQueue().entries) n += e.mode != 0;
        return n;
    };
    EditClearDeferredRedraws();
    const EngineRect a{0, 0, 20, 20}, b{300, 200, 320, 220};
    EditQueueDeferredRedraw(page, &a, 0, 0, 0, 0, 1);
    EditQueueDeferredRedraw(page, &b, 0, 0, 0, 0, 1);
    const int before = queued();
    ASSERT_GT(before, 0);
    CgEditorState().dragOp = 1;
    command(883);
    EXPECT_EQ(queued(), before) << "nothing while a drag is under way";
    CgEditorState().dragOp = 0;
    command(883);
    EXPECT_LT(queued(), before);
    EditClearDeferredRedraws();
}

TEST_F(HostCommands, ClosingThePendingEditNeedsTheActiveFlag) {
    // A pending polygon edit: closing it frees its point list.
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    ASSERT_NE(w, nullptr);
    struct Case {
        int32_t active;
        bool closed;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        w->pendingGE.gPrimitive = 10;  // a polygon with a point list
        w->pendingGE.gPolypoints = int16_t(LayoutAllocCells(page, 8));
        ASSERT_GE(w->pendingGE.gPolypoints, 0);
        CgHostCommands().activeFlag = c.active;
        command(893);
        EXPECT_EQ(w->pendingGE.gPolypoints == -1, c.closed) << c.active;
        // In the case that stays open the cells are still allocated, so the test returns them
        // itself; wiping pendingGE before that would lose their index.
        if (w->pendingGE.gPolypoints >= 0) LayoutFreeCells(page, w->pendingGE.gPolypoints, 8);
        w->pendingGE = GE_RECORD{};
    }
    CgHostCommands().activeFlag = 0;
}

namespace {
// Gives an empty string for a missing file, which is how the test below tells that a bitmap or
// text was not written.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST_F(HostCommands, SavingForTheHostWritesTheOemBitmapAndText) {
    td_test::TempDir dir;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    int n = LayoutCountChars(page);
    // Appends behind what the layer already holds, each insertion at the next index. The tab in
    // front is there to be dropped from the saved text.
    for (const char* c = "\tNews"; *c; ++c) LayoutInsertChar(page, n++, uint8_t(*c), 10, 0, 0);
    const int layer = page->xLayer;
    struct Case {
        int32_t oemFlags, oemText;
        bool bitmap, text;
    } cases[] = {{0, 0, false, false}, {0x400, 1, true, true}};
    int k = 0;
    for (const Case& c : cases) {
        CgSettings().oemFlags = c.oemFlags;
        CgSettings().onlineOemText = c.oemText;
        CgSettings().onlineOemBitmap[0] = 100;
        CgSettings().onlineOemBitmap[1] = 75;
        // Moved to the last element first, because a save with text is expected to leave the index
        // at 0.
        page->TEIndex[layer] = int16_t(LayoutLastTEIndex(page));
        const std::string base = dir.file("still" + std::to_string(k++));
        const std::string path = base + ".tga";
        struct {
            const char* path;
            int32_t kind;
        } request{path.c_str(), 0};
        EXPECT_EQ(command(900, reinterpret_cast<intptr_t>(&request)), 1);
        const std::string bmp = fileText(base + ".BMP");
        EXPECT_EQ(!bmp.empty(), c.bitmap);
        if (c.bitmap) {
            ASSERT_GE(bmp.size(), 54u);
            int32_t w = 0, h = 0;
            uint16_t bits = 0;
            // In a BMP file the width is at offset 18, the height at 22 and the bits per pixel at
            // 28. A positive height means rows stored from the bottom up.
            std::memcpy(&w, bmp.data() + 18, 4);
            std::memcpy(&h, bmp.data() + 22, 4);
            std::memcpy(&bits, bmp.data() + 28, 2);
            EXPECT_EQ(w, 100);
            EXPECT_EQ(h, 75);
            EXPECT_EQ(bits, 24);
        }
        const std::string text = fileText(base + ".TXT");
        EXPECT_EQ(!text.empty(), c.text);
        if (c.text) {
            EXPECT_NE(text.find("News\n"), std::string::npos) << text;
            EXPECT_EQ(text.find('\t'), std::string::npos) << "leading tabs are dropped";
            EXPECT_EQ(page->TEIndex[layer], 0);
        }
    }
}

TEST_F(HostCommands, ShowingThePanelRepaintsItsStyleButtons) {
    HWND buttons[2] = {
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, panel, HMENU(1003), nullptr, nullptr),
        CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, panel, HMENU(1040), nullptr, nullptr)};
    struct Case {
        WPARAM shown;
        bool repainted;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        // Empties the update region, so any region found afterwards comes from the WM_SHOWWINDOW
        // just handled.
        for (HWND b : buttons) ValidateRect(b, nullptr);
        CgMessageProc(panel, WM_SHOWWINDOW, c.shown, 0);
        RECT r{};
        EXPECT_EQ(GetUpdateRect(buttons[0], &r, FALSE) != 0, c.repainted) << c.shown;
        EXPECT_FALSE(GetUpdateRect(buttons[1], &r, FALSE)) << "not a style button";
    }
    for (HWND b : buttons) DestroyWindow(b);
}

TEST_F(HostCommands, TheHostsPageIsLoadedKeepingTheEnginesRunTimeFields) {
    // frameSlot notes whether there was a frame image, not its address; pInfo has to come back
    // unchanged.
    const uint32_t work = page->pInfo, frameSlot = LayoutGetFrameImage(page) != nullptr;
    // The host's page: this one as a Crawl numbered 42.
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(page), reinterpret_cast<const uint8_t*>(page) + LAYOUT_REC_BYTES);
    auto* given = reinterpret_cast<LAYOUT_REC*>(bytes.data());
    given->pTYPE = 2;
    given->pLAYOUT = 42;
    given->pInfo = 0x7777;  // another process's run-time words are never taken
    // Queued as the host's answer for command 997 below, which asks the host for a page.
    Host().snapshotPages.push_back(bytes);
    Host().notified.clear();
    EXPECT_EQ(command(997), 1);
    EXPECT_EQ(page->pTYPE, 2);
    EXPECT_EQ(page->pLAYOUT, 42);
    EXPECT_EQ(page->pInfo, work);
    EXPECT_EQ(LayoutGetFrameImage(page) != nullptr, frameSlot != 0);
    EXPECT_EQ(LayoutCheckIntegrity(page), 1);
}

TEST_F(HostCommands, NewSystemFontsReopenTheLibraryAndKeepThePagesFonts) {
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    const int fonts = CgFontTableCount();
    ASSERT_GT(fonts, 0);
    // Copied into a string because command 991 may rebuild the table. A failed lookup gives a
    // negative index, which max turns into entry 0.
    const std::string name = CgFontTable()[std::max(FontLookupIndex(page, nullptr, te->txFont), 0)].name;
    EXPECT_EQ(command(991), 1);
    EXPECT_EQ(CgFontTableCount(), fonts);
    // The fonts are compared by name, as the reopened table may list them in another order.
    const int again = FontLookupIndex(page, nullptr, te->txFont);
    ASSERT_GE(again, 0);
    EXPECT_EQ(std::string(CgFontTable()[again].name), name);
    EXPECT_GT(FontSelectForElement(page, te->txFont, te), 0) << "the library answers again";
}
