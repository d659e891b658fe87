// The engine's parts connected at its start, driven through its panel and its
// host's page walks: every table entry set, the registry browser's choice and
// a scrap-book style loaded, Update Job Templates and Spell Check Job over the
// pages the host walks.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "api/page_elements.h"
#include "default_page.h"
#include "edit/text_delete.h"
#include "edit/host_exchange_plan.h"
#include "edit/style_transfer.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "hwb32.h"
#include "lexcheck.h"
#include "resources/specs_page_ids.h"
#include "stl_fixture.h"
#include "tundra32_dialogs.h"
#include "layout_file.h"
#include "sources/win32/data_sources_win32.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/engine/engine_wiring.h"
#include "window/specs/general_specs.h"
#include "window/host/host_commands.h"
#include "window/host/host_exchange.h"
#include "window/strings.h"

using namespace harness;

namespace {

// The host's job: its pages, walked one step each while the engine waits in 888.
struct Job {
    // Each entry holds a page's raw bytes. A walk overwrites them with what the engine gives back,
    // so tests read their results here.
    std::vector<std::vector<uint8_t>> pages;
    std::vector<LPARAM> walks;  // lParam of each 888
    // Set when the engine sends 888 with -1, which can happen inside a page's step; the walk looks
    // at it before the next page.
    bool ended = false;
    HWND cg = nullptr;
};
Job g_job;
WNDPROC g_mainProc = nullptr;

// Stands in for the host's main window. Command 888 starts a walk: each page is queued for
// HostSnapshot, the engine is driven through 997 and 999, and the page it reports is stored back.
// An lParam of -1 ends the walk, and other messages go to the window's former procedure.
LRESULT CALLBACK jobHost(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_COMMAND || LOWORD(wp) != 888) return CallWindowProcA(g_mainProc, w, m, wp, lp);
    g_job.walks.push_back(lp);
    if (lp == -1) {
        g_job.ended = true;
        return 0;
    }
    // Cleared at the start, or the stop of an earlier walk would end this one before its first
    // page.
    g_job.ended = false;
    for (std::vector<uint8_t>& p : g_job.pages) {
        if (g_job.ended) break;
        Host().snapshotPages.push_back(p);
        // Notices of the page before are dropped, so the loop below cannot take an old page for
        // this one's answer.
        Host().notified.clear();
        CgHostCommand(g_job.cg, 997, -99);
        CgHostCommand(g_job.cg, 999, 0);
        for (const Notified& n : Host().notified)
            if (n.code == 10 && !n.bytes.empty()) {
                // The entry is zeroed at full size before the copy, so a shorter answer leaves
                // zeros at its end and a longer one is cut.
                p.assign(LAYOUT_REC_BYTES, 0);
                std::memcpy(p.data(), n.bytes.data(), std::min(n.bytes.size(), p.size()));
            }
    }
    return 1;
}

const LAYOUT_REC* rec(const std::vector<uint8_t>& bytes) { return reinterpret_cast<const LAYOUT_REC*>(bytes.data()); }

class EngineConnections : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        // The harness's panel is a plain window and no real dialog, so Windows never sends it
        // WM_INITDIALOG; the test does.
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        // The template registry is pointed at a file in the test's own folder; TearDown takes the
        // path away again.
        RegSetDatabasePath(dir.file("velmor.reg").c_str());
        // A new Job drops the pages and walks of the test before. Its panel must be set before a
        // walk, as jobHost sends its commands there.
        g_job = Job{};
        g_job.cg = panel;
        g_mainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(jobHost)));
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    void TearDown() override {
        // The former procedure is put back while the main window still exists, since
        // engine.reset() destroys it.
        SetWindowLongPtrA(engine->windows().main(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
        RegSetDatabasePath(nullptr);
        engine.reset();
    }
    intptr_t command(uintptr_t id, intptr_t lParam = 0) { return CgMessageProc(panel, WM_COMMAND, id, lParam); }
    // The current page's bytes, made from template number.
    std::vector<uint8_t> pageFrom(uint16_t number) {
        // The bytes are copied first, and the new number and the cleared run-time state go into
        // the copy, so the current page stays as it was.
        std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(page), reinterpret_cast<const uint8_t*>(page) + LAYOUT_REC_BYTES);
        auto* p = reinterpret_cast<LAYOUT_REC*>(b.data());
        p->pLAYOUT = number;
        LayoutClearRuntimeState(p);
        return b;
    }
    std::string plainText() {
        char text[600] = {};
        PageApiGetPlainText(page, text);
        return text;
    }

    td_test::TempDir dir;
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

TEST_F(EngineConnections, TheStartLeavesNoEntryUnsetAndTheCheckNamesOne) {
    EXPECT_EQ(DataSourceNoticeWindow(), panel);
    const std::vector<std::string> unset = EngineUnsetEntries();
    std::string names;
    for (const std::string& n : unset) names += n + "\n";
    EXPECT_TRUE(unset.empty()) << names;
    // An entry a part forgot is named.
    CommandSeams& s = CgCommandSeams();
    const CommandSeams kept = s;
    // One entry is emptied to show that the check finds it. The seams are restored before the
    // ASSERT below, which would leave the test at once on failure and keep the entry empty.
    s.templateSelect = nullptr;
    const std::vector<std::string> missing = EngineUnsetEntries();
    s = kept;
    ASSERT_EQ(missing.size(), unset.size() + 1);
    EXPECT_NE(std::find(missing.begin(), missing.end(), "CommandSeams.templateSelect"), missing.end());
}

TEST_F(EngineConnections, TheBrowsersChoiceOfATemplateIsLoaded) {
    // Template 6: the current page marked in a field that a load keeps.
    std::vector<uint8_t> t = pageFrom(6);
    // 606 serves as a marker: the current page is set to 0 below, so finding 606 there proves that
    // the record was loaded.
    reinterpret_cast<LAYOUT_REC*>(t.data())->tabPos[2] = 606;
    ASSERT_TRUE(RegPutRecord(1, 6, "six", t.data(), LAYOUT_REC_BYTES));
    page->tabPos[2] = 0;
    RegScriptBrowser(6);
    command(1227);
    EXPECT_EQ(page->pLAYOUT, 6);
    EXPECT_EQ(page->tabPos[2], 606);
    // Cancelled: the page stays.
    page->tabPos[2] = 1;
    // -1 scripts a cancelled browser. The 1 just written must survive, where a load would bring
    // back 606.
    RegScriptBrowser(-1);
    command(1227);
    EXPECT_EQ(page->tabPos[2], 1);
}

// A text style record whose face colour is c.
StyleTransferRecord textStyle(LAYOUT_REC* page, RGBX c) {
    StyleTransferRecord r{};
    // The call leaves slot 9 chosen, so a caller that wants another target must choose it
    // afterwards.
    EditSetStyleTransferSlot(9);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_GE(EditGetStyleTransferRecord(page, &r), 0);
    r.mode = 1;
    r.textColour[0][0] = c;
    return r;
}

TEST_F(EngineConnections, TheBrowsersChoiceOfAStyleGoesIntoTheChosenSlot) {
    page->pInputMode = 1;
    EditSetMode(1);
    const StyleTransferRecord r = textStyle(page, RGBX{11, 22, 33, 0});
    // The registry's block: its 20-byte head, the record, no sample rows.
    std::vector<uint8_t> block(20 + sizeof r, 0);
    // Five 32-bit values make up the 20 bytes; the last two are the size of the entire block and
    // that of the record.
    const uint32_t head[5] = {1, 0, 0, uint32_t(block.size()), uint32_t(sizeof r)};
    std::memcpy(block.data(), head, sizeof head);
    std::memcpy(block.data() + 20, &r, sizeof r);
    ASSERT_TRUE(RegPutRecord(14, 2, "blue", block.data(), int32_t(block.size())));
    // Slot 12 differs from the slot 9 the record was read from, so the colour can only arrive
    // there if the load follows the chosen slot.
    EditSetStyleTransferSlot(12);
    RegScriptBrowser(2);
    command(1496);
    EXPECT_EQ(page->TEColor[0][0][12].r, 11);
    EXPECT_EQ(page->TEColor[0][0][12].b, 33);
}

TEST_F(EngineConnections, AScrapBookStyleDroppedOnAStyleButtonTakesEffect) {
    page->pInputMode = 1;
    EditSetMode(1);
    const StyleTransferRecord r = textStyle(page, RGBX{44, 55, 66, 0});
    // The scrap book keeps the bare record in a global block; the style button
    // passes the book's notice on as its code 23.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof r);
    // A movable block has no fixed address, so it must be locked for the copy and unlocked before
    // it is handed on.
    std::memcpy(GlobalLock(h), &r, sizeof r);
    GlobalUnlock(h);
    ScrapbookItem item{};
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_DATA, h));
    struct {
        // The NMHDR has to come first, because WM_NOTIFY passes a pointer to it and the other
        // fields are read from behind it.
        NMHDR hdr;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    } drop{};
    drop.hdr.hwndFrom = panel;
    drop.hdr.idFrom = 1009;
    drop.hdr.code = 23;
    drop.message = CgEngine().messages[2];
    drop.wParam = 5;  // over the button
    // Slot 8 is checked although textStyle left slot 9 chosen: the target has to come from the
    // button, 1009, and not from the current slot.
    const uint8_t before = page->TEColor[0][0][8].r;
    // If the slot already held 44, the test could not tell a drop from no drop.
    ASSERT_NE(before, 44);
    drop.lParam = reinterpret_cast<LPARAM>(&item);
    EXPECT_EQ(CgMessageProc(panel, WM_NOTIFY, 1009, reinterpret_cast<intptr_t>(&drop)), 1);
    EXPECT_EQ(item.accept212, 1u) << "a style button takes the style";
    EXPECT_EQ(page->TEColor[0][0][8].r, before) << "nothing is put in before the drop";
    drop.wParam = 1;  // dropped
    EXPECT_EQ(CgMessageProc(panel, WM_NOTIFY, 1009, reinterpret_cast<intptr_t>(&drop)), 1);
    EXPECT_EQ(page->TEColor[0][0][8].r, 44);
    EXPECT_EQ(page->TEColor[0][0][8].b, 66);
    // Another registered message passed on by the button is not a drop.
    drop.message = RegisterWindowMessageA("some other notice");
    EXPECT_EQ(CgMessageProc(panel, WM_NOTIFY, 1009, reinterpret_cast<intptr_t>(&drop)), 0);
    // The global block was given to the item, so the item is freed here and the handle is not
    // freed on its own.
    SB_Free(&item);
}

TEST_F(EngineConnections, UpdateJobTemplatesCopiesTheTextStylesIntoThePagesOfTheSameTemplate) {
    page->pLAYOUT = 5;
    page->textStyle[3].txWidth = 333;
    page->TEColor[1][0][11] = RGBX{7, 7, 7, 0};
    page->tabPos[1] = 111;
    // The current page is of template 5, so the first and third pages must take its styles and the
    // second, of template 9, must not.
    for (uint16_t n : {5, 9, 5}) {
        std::vector<uint8_t> p = pageFrom(n);
        auto* r = reinterpret_cast<LAYOUT_REC*>(p.data());
        // The copies start with other values than the current page (10 for 333, 0 for 7, 0 for
        // 111), so each copied field shows.
        r->textStyle[3].txWidth = 10;
        r->TEColor[1][0][11] = RGBX{0, 0, 0, 0};
        r->tabPos[1] = 0;
        g_job.pages.push_back(p);
    }
    // The dialog is made without a modal loop, so the test can check a button and send OK itself.
    HWND d = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_UPDATEJOB", engine->windows().main(),
                                reinterpret_cast<DLGPROC>(&DlgUpdateJobProc), 0);
    ASSERT_NE(d, nullptr);
    CheckDlgButton(d, UJ_TEXT_STYLES, BST_CHECKED);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    // The walk must be over when the OK message returns, since the pages are read straight after.
    ASSERT_EQ(g_job.walks.size(), 1u);
    EXPECT_EQ(g_job.walks[0], 0);
    EXPECT_EQ(CgHostBatch().attributeSource, nullptr);  // the copy is gone with the walk
    DestroyWindow(d);
    for (size_t i = 0; i < g_job.pages.size(); ++i) {
        const bool same = i != 1;
        SCOPED_TRACE(i);
        EXPECT_EQ(rec(g_job.pages[i])->textStyle[3].txWidth == 333, same);
        EXPECT_EQ(rec(g_job.pages[i])->TEColor[1][0][11].r == 7, same);
        EXPECT_EQ(rec(g_job.pages[i])->tabPos[1], 0);  // tab stops were not asked for
    }
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);  // "Approve All Changes" off: no question
}

TEST_F(EngineConnections, SpellCheckJobChecksEveryPageTheHostWalks) {
    td_test::TempDir lists;
    std::ofstream(lists.file("words.txt"), std::ios::binary) << "the\ncat\ndog\n";
    td_test::Module lexcheck{"lexcheck.dll"};
    ASSERT_TRUE(lexcheck);
    // The checker's functions are fetched by ordinal: 901 sets the word list and 900 scripts the
    // answer to a misspelt word.
    auto use = lexcheck.ordinal<void (*)(const char*)>(901);
    auto reply = lexcheck.ordinal<void (*)(int32_t, const char*)>(900);
    use(lists.file("words.txt").c_str());
    // Page 1 is spelt right, page 2 holds the misspelt word.
    auto typed = [&](const char* text) {
        LayoutResetToDefault(page, 0, 1);
        LayoutSetCurTE(page, LayoutGetCurrentTE(page));
        EditSetMode(1);
        // The cast keeps a character above 127 from turning negative where char is signed.
        for (const char* c = text; *c; ++c) EditTypeChar(page, uint8_t(*c));
        LayoutCompact(page);
        return pageFrom(0);
    };
    g_job.pages = {typed("the cat"), typed("teh dog")};
    // The current page is emptied, so the text found at the end must come from the walk and not
    // from the typing above.
    LayoutResetToDefault(page, 0, 1);
    reply(LEX_REPLY_CHANGE, nullptr);  // the first suggestion: "the"
    command(373);
    // The list is taken away before the ASSERTs, which could leave the test early, as its file
    // goes with the temporary folder.
    use(nullptr);
    ASSERT_GE(g_job.walks.size(), 1u);
    EXPECT_EQ(g_job.walks.front(), 0);
    EXPECT_EQ(plainText().substr(0, 7), "the dog");  // page 2 was checked and mended
    char title[256] = {}, message[256] = {};
    const int boxes = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
    ASSERT_GE(boxes, 1);
    // Entries count from zero, so the last box is boxes - 1.
    TundraMessageLog(boxes - 1, title, sizeof title, message, sizeof message);
    EXPECT_STREQ(message, "Spell Checking Complete.");
}

// The plain text of a page the host got back.
std::string textOf(const std::vector<uint8_t>& bytes) {
    // A layout of its own is used, so reading a page does not disturb the engine's current one. It
    // is freed before the return, after the text has been copied out.
    LAYOUT_REC* p = PageApiCreateLayout(1);
    LayoutCopyInPreservingRuntime(p, bytes.data(), int(bytes.size()));
    LayoutLoadRaw(p, nullptr, 0);
    char text[600] = {};
    PageApiGetPlainText(p, text);
    PageApiFreeLayout(p);
    return text;
}

TEST_F(EngineConnections, AnEbuImportTypesOneSubtitleIntoEachPageTheHostWalks) {
    const std::string file = dir.file("three.stl");
    std::ofstream(file, std::ios::binary) << stl_fixture::ebuFile(3);
    // Four pages are offered for three subtitles, so that the end of the import comes before the
    // end of the job.
    for (int i = 0; i < 4; ++i) g_job.pages.push_back(pageFrom(0));
    TundraScriptImageDialog(file.c_str());
    command(119);
    ASSERT_GE(g_job.walks.size(), 2u);
    // The import starts its walk with 1, where Update Job Templates and the spelling check use 0.
    EXPECT_EQ(g_job.walks.front(), 1);
    EXPECT_EQ(g_job.walks.back(), -1);  // the walk ended after the third
    EXPECT_EQ(CgHostBatch().importKind, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(textOf(g_job.pages[size_t(i)]).find("Line " + std::to_string(i)), std::string::npos)
            << i << ": " << textOf(g_job.pages[size_t(i)]);
    EXPECT_EQ(textOf(g_job.pages[3]).find("Line"), std::string::npos);  // not reached
}

}  // namespace
