// Style drags tracked by the toolkit over real windows, a style slot sent to
// the scrap book, the failed sample's message, and the memory-error exit of a
// child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/engine_services.h"
#include "edit/style_drag.h"
#include "edit/style_transfer.h"
#include "edit/win32/editor_host_win32.h"
#include "engine_harness.h"
#include "engine_util.h"
#include "font_table.h"
#include "hwb32.h"
#include "layout_runtime.h"
#include "tundra32.h"
#include "tundra32_tracking.h"
#include "window/engine_state.h"
#include "window/engine/report.h"

using namespace harness;

namespace {

// These tests drive the toolkit without a user: drag paths are scripted from the centres of real
// windows, message boxes are answered by the script, and the panel's commands are recorded in the
// list below. The script and the message log are shared by the whole process, so the fixture
// resets them around each test. The fatal memory error ends its process, so one test runs this
// same executable again as a child and judges it by its exit code and a small file. The last tests
// join double-byte characters and depend on the system's code page.
std::vector<WPARAM>& commands() {
    static std::vector<WPARAM> c;
    return c;
}
WNDPROC g_panelProc = nullptr;
// Notes only commands with a zero last argument: notifications from real buttons carry their
// window handle there and are left out. Everything is passed on to the panel's own procedure.
LRESULT CALLBACK panelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && lp == 0) commands().push_back(wp);
    return CallWindowProcA(g_panelProc, w, m, wp, lp);
}

class StyleExchange : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        TundraScriptMessageBox(1);
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        page->pInputMode = 1;
        page->_freeStylesTE = 0;
        // Topmost and visible, so that a scripted point at a button's centre really finds that
        // button.
        panel = CreateWindowExA(WS_EX_TOPMOST, "#32770", "styles", WS_POPUP | WS_VISIBLE, 20, 420, 300, 100, nullptr,
                                nullptr, nullptr, nullptr);
        // The last digit of the id places each button: 1003 lands at x 120, 1005 at 200 and 1040
        // at 0, so none of them overlap.
        for (int id : {1003, 1005, 1040})
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, (id % 10) * 40, 10, 30, 30, panel,
                            reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        g_panelProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(panel, GWLP_WNDPROC, LONG_PTR(panelProc)));
        EditSetToolPanel(panel);
        // Cleared last, so that commands sent during the set-up are not counted.
        commands().clear();
    }
    void TearDown() override {
        TundraScriptTracking(nullptr, -1, 0);
        // The engine is told to forget the panel before the window is destroyed, so it never holds
        // a dead handle.
        EditSetToolPanel(nullptr);
        DestroyWindow(panel);
        engine.reset();
        CgReleaseCustomControls();
        TundraScriptMessageBox(0);
    }
    // The centre of a window in screen coordinates.
    static POINT centre(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        if (w == CgEngine().viewWindow) {
            // A point of the view that no other window covers.
            for (int y = r.top + 2; y < r.bottom; y += 8)
                for (int x = r.left + 2; x < r.right; x += 8) {
                    // Tries a grid of points 8 pixels apart and takes the first that belongs to
                    // the view or one of its children. If everything is covered, the plain centre
                    // below is used.
                    HWND at = WindowFromPoint(POINT{x, y});
                    if (at == w || IsChild(w, at)) return POINT{x, y};
                }
        }
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Sets the path that the next drag will follow, one point for each window. With click the drag
    // ends in a release over the last one; without it, it ends as if Escape were pressed.
    void dragOver(const std::vector<HWND>& windows, bool click = true) {
        std::vector<int32_t> xy;
        for (HWND w : windows) {
            POINT c = centre(w);
            xy.push_back(c.x);
            xy.push_back(c.y);
        }
        TundraScriptTracking(xy.data(), int(windows.size()), click ? 1 : 0);
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

TEST_F(StyleExchange, ScriptedDragsEndWhereTheyAreReleased) {
    HWND b1005 = GetDlgItem(panel, 1005);
    ASSERT_EQ(WindowFromPoint(centre(b1005)), b1005) << "the button must be under its own centre";
    HWND underView = WindowFromPoint(centre(engine->view()));
    ASSERT_TRUE(underView == engine->view() || IsChild(engine->view(), underView));
    // The last index is the style slot, so this marks slot 2, whose look must turn up in slot 4.
    page->TEColor[0][0][2] = RGBX{10, 20, 30, 0};
    dragOver({GetDlgItem(panel, 1003), b1005});
    // Passing over button 1003 has no effect; only the release over 1005 counts, and that button
    // stands for slot 4.
    EXPECT_EQ(EditEditStyleSlot(page, panel, 2, 0), 4);
    EXPECT_EQ(page->TEColor[0][0][4].g, 20);

    // Onto the page view: the panel applies the slot.
    dragOver({engine->view()});
    EditEditStyleSlot(page, panel, 2, 0);
    // The view is no style slot, so the drop reaches the panel as a command instead, with the
    // dragged slot 2 left selected for it.
    EXPECT_EQ(commands(), std::vector<WPARAM>{STYLE_PANEL_APPLY_TO_PAGE});
    EXPECT_EQ(EditStylePanelSlot(), 2);

    // Escape, and a release over the panel's own background: nothing accepted.
    dragOver({b1005}, false);
    EXPECT_EQ(EditEditStyleSlot(page, panel, 2, 0), -1);
    dragOver({panel});
    EXPECT_EQ(EditEditStyleSlot(page, panel, 2, 0), -1);

    // A swatch onto a style button.
    dragOver({b1005});
    // A swatch drag reports the id of the button it was dropped on, not a slot number as above.
    EXPECT_EQ(StyleTrackSwatchDrag(page, panel, 1252), 1005);
}

TEST_F(StyleExchange, ASlotGoesToTheScrapBookAsARecordWithASample) {
    RECT rc{0, 0, 400, 300};
    HWND book = static_cast<HWND>(SB_ExOpen("SCRAPBOOK.DAT", engine->windows().main(), &rc));
    ASSERT_NE(book, nullptr);
    SB_Clear(1);
    page->TEColor[0][0][3] = RGBX{1, 2, 3, 0};
    // Drawing styles are stored from slot 8 on, so slot 20 is entry 12 of this array and slot 27
    // below is entry 19.
    page->textStyle[20 - 8].txHeight = 44;
    struct Case {
        int slot;
        uint32_t kind;
    } cases[] = {{3, SB_KIND_TEXT_STYLE}, {20, SB_KIND_DRAW_STYLE}};
    for (const Case& c : cases) {
        EditSetStyleTransferSlot(c.slot);
        ASSERT_EQ(EditSendStyleToScrapBook(page, book), 1) << c.slot;
        ScrapbookItem item{};
        ASSERT_NE(SB_GetItem(1, SB_GetItemIndex(), &item), 0);
        EXPECT_EQ(item.kind, c.kind);
        auto data = static_cast<HGLOBAL>(SB_ItemGetBlock(&item, SB_SLOT_DATA));
        ASSERT_NE(data, nullptr);
        // The system may round a global block up, so its size is checked as a minimum.
        ASSERT_GE(GlobalSize(data), sizeof(StyleTransferRecord));
        StyleTransferRecord r;
        // The record is copied out because it is used again after the item, and the block with it,
        // has been freed.
        std::memcpy(&r, GlobalLock(data), sizeof r);
        GlobalUnlock(data);
        EXPECT_EQ(r.code, 1192);
        EXPECT_EQ(r.version, 1);
        if (c.slot == 3) EXPECT_EQ(r.textColour[0][0].g, 2);
        else EXPECT_EQ(r.textAttributes.txHeight, 44);
        EXPECT_NE(SB_ItemGetBlock(&item, SB_SLOT_IMAGE), nullptr) << "the sample";
        SB_Free(&item);
        // Received back into another slot it carries the look.
        EXPECT_EQ(EditPutStyleTransferRecord(page, 27, &r, sizeof r), 1);
    }
    // Slot 27 received both records in turn, so it ends with the look of the second one, the
    // drawing style.
    EXPECT_EQ(page->textStyle[27 - 8].txHeight, 44);

    // A sample that cannot be made: the message, and nothing added.
    const int before = SB_GetItemIndex();
    // A renderer that returns null plays the failure. The real one is put back before the
    // assertions, so a failed check cannot leave this one installed.
    EditStyleSampleFn saved = EditSetStyleSampleRenderer([](LAYOUT_REC*, int, int) -> void* { return nullptr; });
    TundraClearMessageLog();
    EXPECT_EQ(EditSendStyleToScrapBook(page, book), 0);
    EditSetStyleSampleRenderer(saved);
    // With no buffers given, the call returns the number of logged messages; exactly one is
    // expected.
    ASSERT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 1);
    char text[128] = {};
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "Style copy failed.");
    EXPECT_EQ(SB_GetItemIndex(), before);
    SB_Close();
}

TEST(StyleExchangeChild, FatalMemoryChild) {
    // In a normal run the variable is not set and this test skips itself, since its body is meant
    // to end the process.
    const char* out = std::getenv("H48_FATAL_OUT");
    if (!out) GTEST_SKIP() << "only as the helper of MemoryErrorEndsWithAFailureCode";
    // The handler below is a lambda without captures, so it can reach the path only if the path is
    // static.
    static std::string path = out;
    HWND w = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CgSetMessageWindows(w, w);
    TundraScriptMessageBox(1);
    // Shows the message the usual way first, then takes the newest log entry, at the count less
    // one, and writes it with the id. The file is closed before the handler returns, as the
    // process is about to end.
    CgSetMessageHandler([](int id, const char* text, const char* caption, int owner) {
        CgShowEngineMessageBox(id, text, caption, owner);
        char shown[128] = {};
        TundraMessageLog(TundraMessageLog(0, nullptr, 0, nullptr, 0) - 1, nullptr, 0, shown, sizeof shown);
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fprintf(f, "%d %s", id, shown);
            std::fclose(f);
        }
    });
    CgFatalMemoryError(1);
    // Reached only if the fatal error returns; the child would then end with another code and the
    // parent test would fail.
    std::fprintf(stderr, "still running\n");
}

TEST(StyleExchangeChild, MemoryErrorEndsWithAFailureCode) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps runs that go on side by side from sharing a file. Any leftover is
    // deleted first, so a file found later must come from this child.
    const std::string out = std::string(dir) + "h48-fatal-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(out.c_str());
    // The child inherits this process's environment, which is how it learns where to write. The
    // variable is removed again right after the start, so the helper still skips itself in this
    // process.
    SetEnvironmentVariableA("H48_FATAL_OUT", out.c_str());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=StyleExchangeChild.FatalMemoryChild";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcess takes a writable command line, hence the string's own buffer; the path is
    // quoted because it may contain spaces.
    const BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("H48_FATAL_OUT", nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, DWORD(CG_FATAL_MEMORY_EXIT)) << "a failure is not reported as success";
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the message came first";
    char line[160] = {};
    std::fgets(line, sizeof line, f);
    std::fclose(f);
    DeleteFileA(out.c_str());
    EXPECT_STREQ(line, "2781 Memory Allocation Error");
}

TEST(StyleExchangeChild, SingleByteCodePagesJoinNothing) {
    if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
    int pending = 0;
    uint8_t lead = 0;
    // 0x82 opens a pair under code page 932, but here it is a character of its own, so it comes
    // straight back and nothing is left pending.
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0x82);
    EXPECT_EQ(pending, 0);
}

// Double-byte text under the system's own code page 932 (the CTest entry
// pagecore_engine_cp932 runs this under a Japanese locale): lead and trail bytes
// become one code, and the engine's byte-to-code conversion keeps it whole
// between single bytes.
TEST(DoubleByteCopy, JoinsUnderCodePage932) {
    if (GetACP() != 932) {
        // Where a run has asked for the Japanese code page, a missing one is a failure and not a
        // skip, so a wrongly set up run cannot pass unnoticed.
        if (GetEnvironmentVariableA("TD_EXPECT_CP932", nullptr, 0))
            FAIL() << "a Japanese locale was asked for, the code page is " << GetACP();
        GTEST_SKIP() << "code page " << GetACP() << " (pagecore_engine_cp932 runs this under code page 932)";
    }
    // 0x82 0xA0 is a hiragana letter of code page 932, 0x41 'A' a single byte.
    int pending = 0;
    uint8_t lead = 0;
    // A lead byte alone gives 0 and is held back; the next byte completes it with the lead on top,
    // so 0x82 and 0xA0 become 0x82A0.
    EXPECT_EQ(DbcsJoinBytes(0x82, &pending, &lead), 0);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(DbcsJoinBytes(0xA0, &pending, &lead), 0x82A0);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(DbcsJoinBytes(0x41, &pending, &lead), 0x41);
    const int savedMode = CgSwitches().dbcsMode;
    CgSwitches().dbcsMode = 1;
    // Single and double bytes alternate, and two pairs stand side by side, so a split in the wrong
    // place would shift every later code. Z is no hex digit, so it ends the escape before it.
    uint16_t* codes = TextToWideChars("A\x82\xA0\x88\x9FZ");
    ASSERT_NE(codes, nullptr);
    std::vector<uint16_t> got;
    for (const uint16_t* c = codes; *c; ++c) got.push_back(*c);
    EXPECT_EQ(got, (std::vector<uint16_t>{0x41, 0x82A0, 0x889F, 0x5A}));
    CgMemFree(codes);
    CgSwitches().dbcsMode = savedMode;
}

}  // namespace
