// The engine's file dialogs, the File menu's import and export commands and the
// page image export inside the host harness. Dialogs answer by script; modal
// dialogs of the engine's own are driven by a thread timer.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <cderr.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "edit_update.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_image_export.h"
#include "stl_import.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"
#include "tundra32_tabs.h"
#include "window/engine_state.h"
#include "window/files/file_commands.h"
#include "window/files/file_dialogs.h"
#include "window/host/host_commands.h"
#include "edit/host_exchange_plan.h"
#include "stl_fixture.h"
#include "window/commands/quick_edit.h"
#include "vlmhive.h"
#include "window/strings.h"

using namespace harness;

namespace {

// One entry of the toolkit's message log. Title and text stay apart because the tests tell an
// error from a warning by the title alone.
struct Box {
    std::string title, text;
};
// Index -1 asks for the number of entries, and each index below that number then fills the two
// buffers. The result is a copy, so clearing the log later leaves it as it was.
std::vector<Box> boxes() {
    std::vector<Box> out;
    const int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
    for (int i = 0; i < n; ++i) {
        char t[256], x[1024];
        TundraMessageLog(i, t, sizeof t, x, sizeof x);
        out.push_back({t, x});
    }
    return out;
}
// Both strings must match exactly and within the same entry. The whole log is searched, so a test
// clears it before the step it checks, or an older box could satisfy the question.
bool shown(const std::string& title, const std::string& text) {
    for (const Box& b : boxes())
        if (b.title == title && b.text == text) return true;
    return false;
}

// Binary mode keeps line breaks as stored. A file that can't be opened gives an empty string, not
// an error, which is why callers check the size before they index into the bytes.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// An existing file is replaced. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before the next command reads it.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Gives every test its own running engine, with the current page and the panel window at hand. The
// four suite names further down are aliases of this class, so they differ in the test report but
// share the same set-up and tear-down.
class EngineFiles : public ::testing::Test {
protected:
    // The callbacks go in before the engine starts, so that start-up already finds a host. The
    // message log is cleared near the end, which keeps boxes from start-up out of what a test
    // counts.
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        // As in the host, the panel's commands reach the engine (the menu items send their work there).
        previousPanelProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&panelProc)));
        // Taken after the engine has started, so tear-down restores the values start-up left and
        // not the defaults of an empty structure.
        saved = CgSettings();
        TundraClearMessageLog();
        TundraScriptMessageBox(1);
    }
    // The panel gets its old procedure back while its window still exists. The engine goes last,
    // because the panel is destroyed together with it.
    void TearDown() override {
        SetWindowLongPtrA(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousPanelProc));
        CgSettings() = saved;
        // Lifts the allocation limit here as well, in case a test stopped at a failed assertion
        // between setting the limit and lifting it.
        CgMemFailAtLeast(0);
        TundraScriptMessageBox(1);
        engine.reset();
    }
    // Calls the engine's procedure directly and not through the window, so the work is finished
    // when it returns, unless the engine posts a message. The path travels in lParam; without one,
    // lParam is 0, as for a menu choice.
    intptr_t command(uintptr_t id, const char* path = nullptr) {
        return CgMessageProc(panel, WM_COMMAND, id, reinterpret_cast<intptr_t>(path));
    }
    // Appends a rectangle behind the page's last element. Position and size are stored as 16-bit
    // values, so they must lie within -32768 to 32767. The record belongs to the page and is not
    // freed by the caller.
    GE_RECORD* rect(int x, int y, int w, int h) {
        EXPECT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
        // The last index is asked for again, since the allocation has just moved it on by one. The
        // value used above would give the element before the new one.
        GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
        ge->gPrimitive = 1;
        ge->gCode = 1;
        ge->gBevl = ge->gShdw = 0;
        ge->gCrsr[0] = int16_t(x);
        ge->gCrsr[1] = int16_t(y);
        ge->gSize[0] = int16_t(w);
        ge->gSize[1] = int16_t(h);
        return ge;
    }
    std::string pageText() {
        char text[512] = {};
        CgGetPageText(page, text, sizeof text, 0);
        return text;
    }
    int32_t originY() const { return LayoutGetWorkBlock(page)->renderOrigin[1]; }

    // Static because a window procedure gets no pointer to the fixture. This works as long as one
    // fixture lives at a time.
    static inline WNDPROC previousPanelProc = nullptr;
    // Commands end here with the engine's answer and don't reach the previous procedure.
    // Everything else goes through CallWindowProcA, so the dialog keeps its normal behaviour.
    static LRESULT CALLBACK panelProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND) return LRESULT(CgMessageProc(w, m, wp, lp));
        return CallWindowProcA(previousPanelProc, w, m, wp, lp);
    }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
    EngineSettings saved{};
    // The folder outlives TearDown, so the engine is already gone when it is removed and can't
    // still hold a file in it.
    td_test::TempDir dir;
};

// ---- FileDialogs ----

using FileDialogs = EngineFiles;

TEST_F(FileDialogs, ChoicesFailuresAndPlainCancels) {
    // Three strings: one in front, then the filter's name and its pattern. The written \0 at the
    // end and the literal's own terminator together make the double null that closes the list.
    char block[] = "Import Layout\0Layout Files (*.sly)\0*.sly\0";
    char path[260] = "left over";
    TundraScriptImageDialog("C:\\in\\a.sly");
    EXPECT_EQ(CgFileOpenDialog(CgModuleInstance(), panel, block, path, sizeof path), 1);
    EXPECT_STREQ(path, "C:\\in\\a.sly");
    // A failure shows the number under the dialog's title; a cancel shows nothing.
    struct Case {
        int which;  // 0 open, 1 text, 2 save
        uint32_t error;
        const char* title;
    } cases[] = {{0, 0x3002, "WARNING in pagecore.dll"}, {1, 0x3003, "Warning in pagecore.dll"},
                 {2, 12, "Warning in pagecore.dll"}, {2, 0, nullptr}};
    for (const Case& c : cases) {
        TundraClearMessageLog();
        // Error 0 stands for a plain cancel: the call still returns 0, but the stored error is 0
        // too and no warning follows.
        TundraScriptFileDialogFailure(c.error);
        int r = c.which == 0   ? CgFileOpenDialog(CgModuleInstance(), panel, block, path, sizeof path)
                : c.which == 1 ? CgTextOpenDialog(CgModuleInstance(), panel, block, path, sizeof path)
                               : CgFileSaveDialog(CgModuleInstance(), panel, block, "sly", path, sizeof path);
        EXPECT_EQ(r, 0);
        EXPECT_STREQ(path, "");  // emptied first
        EXPECT_EQ(CgFileDialogLastError(), c.error);
        // The number is shown in decimal: 0x3002 is 3 * 4096 + 2, so the box must read "Internal
        // Error #12290".
        if (c.title)
            EXPECT_TRUE(shown(c.title, "Internal Error #" + std::to_string(c.error))) << c.error;
        else
            EXPECT_EQ(boxes().size(), 1u);  // the dialog's own log line only
    }
}

TEST_F(FileDialogs, ATemplateMissingFromTheInstanceIsReportedAsError6) {
    // The system's real save dialog with the page-script template, asked of a
    // module that holds no such template, fails before it shows anything.
    char block[] = "Export KWM\0KWM Files (*.kwm)\0*.kwm\0";
    char path[260];
    TundraClearMessageLog();
    // GetModuleHandleA finds a module that is already loaded and adds no reference, so there is
    // nothing to free afterwards.
    HMODULE other = GetModuleHandleA("tundra32.dll");
    ASSERT_NE(other, nullptr);
    // Should a dialog open after all, a timer cancels it so that the test ends.
    UINT_PTR guard = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) {
        // The modal dialog's own message loop delivers the timer, so this can run while the call
        // below is still blocked.
        if (HWND d = GetActiveWindow()) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(CgFileSaveDialog(other, panel, block, "KWM", path, sizeof path), 0);
    KillTimer(nullptr, guard);
    EXPECT_EQ(CgFileDialogLastError(), uint32_t(CDERR_FINDRESFAILURE));
    EXPECT_TRUE(shown("Warning in pagecore.dll", "Internal Error #6"));
}

TEST_F(FileDialogs, TheTextChoiceFollowsTheSubtitleSetting) {
    char block[] = "Import Text\0Text Files (*.txt)\0*.txt\0";
    char path[260];
    for (int subtitles : {0, 1}) {
        CgSettings().enableSubtitling = subtitles;
        // Planted anew in each turn, so the result of the turn before can't be taken for this
        // one's.
        CgTextPlacementChoice() = 1;
        TundraScriptImageDialog("C:\\in\\a.txt");
        EXPECT_EQ(CgTextOpenDialog(CgModuleInstance(), panel, block, path, sizeof path), 1);
        // Without the radios the choice is plain text, never the subtitle hand-over;
        // with them it starts at "Subtitle Format" and the hook sets "Text Plain" on open.
        EXPECT_EQ(CgTextPlacementChoice(), subtitles ? TEXT_CHOICE_SUBTITLE : TEXT_CHOICE_PLAIN);
    }
}

// Lets the hook serve as the dialog procedure of its own template, so that it can be tested
// without the system's file dialog around it.
INT_PTR CALLBACK forwardToChoiceHook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return INT_PTR(CgFileDialogChoiceHookProc(w, m, wp, lp));
}

TEST_F(FileDialogs, TheChoiceHookChecksTextPlainAndReadsTheRadios) {
    // CreateDialogParamA sends WM_INITDIALOG before it returns. What the hook does on opening,
    // such as checking 1202, can therefore be tested at once.
    HWND dialog = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "IOFN_TEXTOPEN",
                                     engine->windows().main(), forwardToChoiceHook, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, 1119), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1202), BST_CHECKED);
    EXPECT_EQ(CgTextPlacementChoice(), TEXT_CHOICE_PLAIN);
    // BM_CLICK makes the button send its WM_COMMAND before the call returns, so the choice can be
    // read on the next line.
    SendDlgItemMessageA(dialog, 1201, BM_CLICK, 0, 0);
    EXPECT_EQ(CgTextPlacementChoice(), TEXT_CHOICE_FORMATTED);
    SendDlgItemMessageA(dialog, 1200, BM_CLICK, 0, 0);
    EXPECT_EQ(CgTextPlacementChoice(), TEXT_CHOICE_SUBTITLE);
    // Other commands are not the hook's.
    EXPECT_EQ(CgFileDialogChoiceHookProc(dialog, WM_COMMAND, MAKEWPARAM(1119, 0), 0), 0);
    // The right control with the wrong notification: the hook has to look at the high word too,
    // not just at the id.
    EXPECT_EQ(CgFileDialogChoiceHookProc(dialog, WM_COMMAND, MAKEWPARAM(1201, EN_CHANGE), 0), 0);
    DestroyWindow(dialog);
}

// Drives the page-script options dialog from a thread timer: Cancel and
// Escape first (both ignored), then OK.
struct KwmDriver {
    static inline int step = 0;
    static inline bool stillOpenAfterCancel = false;
    static inline uint32_t contextHelp = 0;
    // A tick before the dialog exists returns without using up a step. Doing one step per tick
    // gives the dialog's message loop a turn in between, in which a requested close would take
    // effect.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND d = FindWindowA("#32770", "KWM Options");
        if (!d) return;
        switch (step++) {
        case 0:
            contextHelp = uint32_t(GetWindowLongPtrA(d, GWL_EXSTYLE)) & WS_EX_CONTEXTHELP;
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
            SendMessageA(d, WM_KEYDOWN, VK_ESCAPE, 0);
            break;
        case 1:
            // Looked at one tick later, because a dialog is taken down after its procedure has
            // returned to the modal loop. Had Cancel closed it, FindWindowA would no longer find
            // it, this step would not run and the flag would stay false.
            stillOpenAfterCancel = IsWindow(d) != 0;
            CheckDlgButton(d, 1256, BST_UNCHECKED);   // bit 8 off
            CheckDlgButton(d, 9192, BST_CHECKED);     // bit 13 on
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            break;
        default: break;
        }
    }
};

TEST_F(FileDialogs, TheKwmButtonOpensTheOptionsAndOkIsTheOnlyWayOut) {
    HWND owner = engine->windows().main();
    // The hook acts on the pair of WM_COMMAND and 1200. This line has the right message with
    // another id, the next one the right id with another message.
    EXPECT_EQ(CgKwmExportHookProc(owner, WM_COMMAND, 1119, 0), 0);
    EXPECT_EQ(CgKwmExportHookProc(owner, WM_NOTIFY, 1200, 0), 0);
    // Starts at 0xDFFF: bit 13 off and bit 8 on, the opposite of what the driver sets, so both
    // changes show. Bits 2 to 5 and 12 stay, bit 8 goes and bit 13 comes, which gives 0x303C.
    CgSettings().kwmOptions = 0xFFFF & ~(1 << 13);
    KwmDriver::step = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, KwmDriver::tick);
    // Blocks inside the dialog until the driver presses OK. The timer runs on this thread and is
    // served by the dialog's loop.
    EXPECT_EQ(CgKwmExportHookProc(owner, WM_COMMAND, 1200, 0), 1);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(KwmDriver::stillOpenAfterCancel);
    EXPECT_EQ(KwmDriver::contextHelp, uint32_t(WS_EX_CONTEXTHELP));
    // Bits 0, 1, 6, 7, 9-11 (no box) and everything above 13 are cleared.
    EXPECT_EQ(uint32_t(CgSettings().kwmOptions), 0x4u | 0x8 | 0x10 | 0x20 | 0x1000 | 0x2000);
}

// ---- FileCommands ----

using FileCommands = EngineFiles;

TEST_F(FileCommands, LayoutsLoadResetAndReportBadFiles) {
    // Empty path: the default page.
    command(1228, "");
    // The default page need not be without elements, so its last index is the base line for the
    // comparisons below.
    const int empty = LayoutLastGEIndex(page);
    rect(10, 10, 50, 50);
    const std::string file = dir.file("one.sly");
    command(1229, file.c_str());
    ASSERT_TRUE(std::filesystem::exists(file));
    command(1228, "");
    // The rectangle is gone, so the empty path replaced the page. The import below then has to
    // bring it back from the file, giving one more than the base line.
    EXPECT_EQ(LayoutLastGEIndex(page), empty);
    // Import through the dialog: the path goes on as 1228.
    TundraScriptImageDialog(file.c_str());
    command(110);
    EXPECT_EQ(LayoutLastGEIndex(page), empty + 1);
    // A file that is no layout.
    write(dir.file("bad.sly"), "not a layout at all");
    TundraClearMessageLog();
    command(1228, dir.file("bad.sly").c_str());
    EXPECT_TRUE(shown("Error in pagecore.dll", "Can't Load Layout"));
    // A cancelled import changes nothing.
    TundraScriptImageDialog(nullptr);
    // 1 means that the command was handled, not that a file was loaded.
    EXPECT_EQ(command(110), 1);
}

TEST_F(FileCommands, SavingAsVersion35LeavesThePageAndAFailedRebuildWritesNothing) {
    rect(10, 10, 50, 50);
    const std::string file = dir.file("L.SLY");
    LayoutCompact(page);
    const uint32_t before = LayoutComputeCRC(page);
    // The choice holds for one save. The command sets it back to 0, so the next 1229 writes the
    // normal format without being told.
    CgLayoutFilterChoice() = 2;
    command(1229, file.c_str());
    const std::string converted = read(file);
    ASSERT_GT(converted.size(), 16u);
    EXPECT_EQ(LayoutComputeCRC(page), before);  // the page itself untouched
    EXPECT_EQ(CgLayoutFilterChoice(), 0);
    // The next save writes the page stamped as version 5.
    command(1229, file.c_str());
    const std::string plain = read(file);
    ASSERT_GE(plain.size(), 4u);
    // The words are stored low byte first: E1 AD reads as 0xADE1. The casts matter, because a
    // plain char of 0xE1 can be negative and would set all the higher bits.
    EXPECT_EQ(uint8_t(plain[0]) | uint8_t(plain[1]) << 8, 0xADE1);
    EXPECT_EQ(uint8_t(plain[2]) | uint8_t(plain[3]) << 8, 5);
    // No memory for the rebuild: the earlier file stays.
    CgLayoutFilterChoice() = 2;
    // Requests of at least one page record fail from here on while smaller ones still succeed, so
    // the save gets as far as the rebuild and fails there.
    CgMemFailAtLeast(LAYOUT_REC_BYTES);
    command(1229, file.c_str());
    CgMemFailAtLeast(0);
    // Comparing all the bytes also shows that the file was not opened for writing, and so emptied,
    // before the rebuild had succeeded.
    EXPECT_EQ(read(file), plain);
    // Through the dialog with the second filter: the choice reaches 1229.
    TundraScriptImageDialog(dir.file("dialog.sly").c_str());
    command(114);
    // File names ignore case on Windows, so this shows that the file is there but not how its
    // extension is written.
    EXPECT_TRUE(std::filesystem::exists(dir.file("dialog.SLY")));
}

TEST_F(FileCommands, NamesThatNoLongerFitAreRefused) {
    // 258 characters without an extension: ".SLY" or ".KWM" would pass the buffer.
    const std::string folder = dir.path().string() + "\\";
    // The padding depends on where the temporary folder lies: a folder part of 40 characters gets
    // 218 letters. With four characters of extension and the terminator the name would need 263,
    // more than the 260 of MAX_PATH.
    const std::string name = folder + std::string(258 - folder.size(), 'n');
    ASSERT_EQ(name.size(), 258u);
    for (uintptr_t id : {1229u, 1235u}) {
        TundraClearMessageLog();
        EXPECT_EQ(command(id, name.c_str()), 1);
        ASSERT_FALSE(boxes().empty()) << id;
        EXPECT_EQ(boxes().back().title, "Error in pagecore.dll") << id;
    }
    // Looks at the whole folder and not for one name, because a shortened path would have produced
    // a file under a name the test can't foresee.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        ADD_FAILURE() << "written: " << e.path().string();
}

TEST_F(FileCommands, PageScriptExportGetsItsExtension) {
    TE_RECORD* te = LayoutCurTE(page);
    ASSERT_NE(te, nullptr);
    const std::string given = dir.file("script.txt");
    command(1235, given.c_str());
    // The extension is replaced and not appended: script.txt becomes script.KWM.
    EXPECT_TRUE(std::filesystem::exists(dir.file("script.KWM")));
    EXPECT_FALSE(std::filesystem::exists(given));
    // Through the save dialog (default extension "kwm").
    TundraScriptImageDialog(dir.file("menu.kwm").c_str());
    command(116);
    EXPECT_TRUE(std::filesystem::exists(dir.file("menu.KWM")));
}

// The host main window's handler of 888: what the hand-over held meanwhile.
struct Seen888 {
    static inline uint32_t kind = 0, count = 0;
    static inline std::string text;
    static inline std::vector<std::string> subtitles;
    static inline int calls = 0;
    static inline WNDPROC previous = nullptr;
    // Copies everything while the message is being handled, because the hand-over is emptied again
    // before the import command returns. Pointers kept from it would be of no use to the test
    // afterwards.
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND && LOWORD(wp) == 888) {
            ++calls;
            const HostBatchState& b = CgHostBatch();
            kind = b.importKind;
            count = uint32_t(b.subtitleCount);
            text.clear();
            // The text is a row of 16-bit units ended by a zero. Narrowing each one to char is
            // enough for the plain ASCII these tests write.
            if (b.importKind == HOST_IMPORT_TEXT && b.importText)
                for (const uint16_t* c = b.importText; *c; ++c) text += char(*c);
            subtitles.clear();
            if (b.importKind == HOST_IMPORT_SUBTITLES)
                for (int i = 0; i < b.subtitleCount; ++i) {
                    // One byte more than the longest text, for the terminator.
                    char t[SUBTITLE_TEXT_BYTES + 1];
                    SubtitleRecordText(&b.subtitles[i], t);
                    subtitles.push_back(t);
                }
            // 888 stops here, so the host window's previous procedure doesn't see it.
            return 0;
        }
        return CallWindowProcA(previous, w, m, wp, lp);
    }
};

TEST_F(FileCommands, TextImportByChoice) {
    HWND host = engine->windows().main();
    Seen888::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Seen888::proc)));
    Seen888::calls = 0;
    const std::string file = dir.file("t.txt");
    write(file, "AB\r\nCD");
    // Subtitles on and the dialog leaving "Subtitle Format": the host gets the text, the page stays.
    CgSettings().enableSubtitling = 1;
    LayoutCompact(page);
    const uint32_t before = LayoutComputeCRC(page);
    TundraScriptImageDialog(file.c_str());
    command(111);
    EXPECT_EQ(Seen888::calls, 1);
    EXPECT_EQ(Seen888::kind, HOST_IMPORT_TEXT);
    EXPECT_EQ(Seen888::text.substr(0, 2), "AB");
    // The hand-over is valid during the message alone. Once the command has returned, kind and
    // pointer are cleared and a host that wants the text must have copied it.
    EXPECT_EQ(CgHostBatch().importKind, 0u);
    EXPECT_EQ(CgHostBatch().importText, nullptr);
    LayoutCompact(page);
    EXPECT_EQ(LayoutComputeCRC(page), before);
    // "Text Plain" on a Crawl page: one line, the break a space.
    CgSettings().enableSubtitling = 0;
    CgSetEventType(page, 2);
    TundraScriptImageDialog(file.c_str());
    command(111);
    // Still one call, from the first import: plain text goes into the page and the host is not
    // told.
    EXPECT_EQ(Seen888::calls, 1);
    EXPECT_NE(pageText().find("AB CD"), std::string::npos) << pageText();
    // Too big a file.
    write(file, std::string(131000, 'x'));
    TundraClearMessageLog();
    TundraScriptImageDialog(file.c_str());
    command(111);
    EXPECT_TRUE(shown("Error in pagecore.dll", "Can't Load Entire Text File, File Too Big."));
    // Restored before tear-down destroys the window, so that the messages of its destruction take
    // the normal way.
    SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Seen888::previous));
}

TEST_F(FileCommands, EbuSubtitlesGoToTheHostWithTheirCount) {
    HWND host = engine->windows().main();
    Seen888::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Seen888::proc)));
    Seen888::calls = 0;
    const std::string file = dir.file("subs.stl");
    write(file, stl_fixture::ebuFile(2));
    TundraScriptImageDialog(file.c_str());
    command(119);
    EXPECT_EQ(Seen888::calls, 1);
    EXPECT_EQ(Seen888::kind, HOST_IMPORT_SUBTITLES);
    EXPECT_EQ(Seen888::count, 2u);
    // The walk reads the records in the exchanged layout, one after another.
    ASSERT_EQ(Seen888::subtitles.size(), 2u);
    EXPECT_EQ(Seen888::subtitles[0].substr(0, 6), "Line 0");
    EXPECT_EQ(Seen888::subtitles[1].substr(0, 6), "Line 1");
    EXPECT_EQ(CgHostBatch().importKind, 0u);
    EXPECT_EQ(CgHostBatch().subtitles, nullptr);
    SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Seen888::previous));
}

TEST_F(FileCommands, ImageCommandsByEventType) {
    // "Export Image" on a Reveal page and the roll image export on a Still page do nothing.
    CgSetEventType(page, 3);
    TundraClearMessageLog();
    command(113);
    CgSetEventType(page, 0);
    command(174);
    // A scripted file dialog leaves a line of its own in the log. An empty log therefore shows
    // that no dialog was opened, not merely that no error came up.
    EXPECT_TRUE(boxes().empty());
    // A Roll page: the save dialog, then 1214 writes the roll file.
    CgSetEventType(page, 1);
    rect(10, 10, 50, 50);
    const std::string file = dir.file("roll.ksf");
    TundraScriptImageDialog(file.c_str());
    command(113);
    EXPECT_GT(std::filesystem::file_size(file), 16u);
    // 174 on the Roll: numbered files beside the chosen name.
    TundraScriptImageDialog(dir.file("band.tga").c_str());
    command(174);
    // The number goes between name and extension: band.tga gives band_1.tga for the first file.
    EXPECT_TRUE(std::filesystem::exists(dir.file("band_1.tga")));
}

// ---- PageImageExport ----

using PageImageExport = EngineFiles;

TEST_F(PageImageExport, StillRevealClockAndPageScript) {
    rect(10, 10, 50, 50);
    struct Case {
        int type, backDrop;
        const char* name;
    } cases[] = {{0, 0, "still.tga"}, {0, 2, "clip.tga"}, {3, 0, "reveal.bmp"}, {5, 0, "clock.tga"},
                 {9, 0, "script.kwm"}};
    for (const Case& c : cases) {
        // The fields are set directly and not through CgSetEventType, so the page's contents stay
        // the same from case to case and the type alone decides what is written.
        page->pTYPE = uint16_t(c.type);
        page->backDrop = uint8_t(c.backDrop);
        // Zeroed so that the match below proves that this export stored the checksum and not an
        // earlier one.
        page->renderCRC = 0;
        const std::string file = dir.file(c.name);
        // Whatever image the export draws into, the page must have its own one back at the end, or
        // the view would go on with the wrong picture.
        void* own = LayoutGetFrameImage(page);
        EXPECT_EQ(CgExportPageImages(page, file.c_str(), nullptr, 0), 1) << c.name;
        EXPECT_TRUE(std::filesystem::exists(file)) << c.name;
        EXPECT_EQ(uint32_t(page->renderCRC), LayoutComputeCRC(page)) << c.name;
        EXPECT_EQ(LayoutGetFrameImage(page), own) << c.name;
    }
    // The Reveal writes an 8 x 8 image (BMP: width and height at 18 and 22).
    const std::string bmp = read(dir.file("reveal.bmp"));
    // The height takes bytes 22 to 25, so anything shorter than 26 bytes would be read past its
    // end.
    ASSERT_GT(bmp.size(), 26u);
    int32_t width = 0, height = 0;
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 8);
    // A BMP stored from the top row down has a negative height, so the sign is ignored.
    EXPECT_EQ(std::abs(height), 8);
    // Types that have no export write nothing.
    page->pTYPE = 7;
    EXPECT_EQ(CgExportPageImages(page, dir.file("none.tga").c_str(), nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.tga")));
}

TEST_F(PageImageExport, NumberedRollFilesAskThroughTheToolkit) {
    CgSetEventType(page, 1);
    const int h = page->pYLINES;
    // One rectangle on each of three screens. With a height of 486 they lie at 30, 516 and 1002,
    // which makes the roll three files long.
    for (int i = 0; i < 3; ++i) rect(20, i * h + 30, 40, 20);
    const std::string path = dir.file("PAGE.TGA");
    // Of the three names the export will use, this one alone exists, so exactly one question is
    // expected.
    write(dir.file("PAGE_2.TGA"), "keep me");
    // Scrolled by one screen beforehand. The export has to restore this value; with a start at 0,
    // a mere reset would look the same.
    LayoutGetWorkBlock(page)->renderOrigin[1] = h;
    TundraClearMessageLog();
    // No skips the one file and does not end the export: files 1 and 3 must still be written.
    TundraScriptMessageBox(EXPORT_ANSWER_NO);
    EXPECT_EQ(CgExportPageImages(page, path.c_str(), nullptr, EXPORT_FLAG_NUMBERED), 1);
    int asked = 0;
    for (const Box& b : boxes())
        if (b.text.find("File exists! Do you wish to overwrite ?") != std::string::npos) {
            ++asked;
            EXPECT_EQ(b.text, dir.file("PAGE_2.TGA") + "\nFile exists! Do you wish to overwrite ?");
        }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(dir.file("PAGE_2.TGA")), "keep me");
    EXPECT_TRUE(std::filesystem::exists(dir.file("PAGE_1.TGA")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("PAGE_3.TGA")));
    EXPECT_EQ(originY(), h);
    // "Yes to all" at the first question: no more questions.
    TundraClearMessageLog();
    // By now all three files exist, so without the "to all" there would be three questions.
    TundraScriptMessageBox(EXPORT_ANSWER_YES_TO_ALL);
    EXPECT_EQ(CgExportPageImages(page, path.c_str(), nullptr, EXPORT_FLAG_NUMBERED), 1);
    asked = 0;
    for (const Box& b : boxes()) asked += b.text.find("File exists!") != std::string::npos;
    EXPECT_EQ(asked, 1);
    EXPECT_NE(read(dir.file("PAGE_2.TGA")), "keep me");
}

// ---- QuickEdit ----

using QuickEdit = EngineFiles;

INT_PTR CALLBACK forwardToQuickEdit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return INT_PTR(DlgQuickEditProc(w, m, wp, lp));
}

TEST_F(QuickEdit, TemplateBlocksMustFitThePageRecord) {
    struct Case {
        int32_t size;
        int fits;
    } cases[] = {{300000, 0}, {100, 0}, {LAYOUT_HEADER_BYTES - 1, 0}, {LAYOUT_HEADER_BYTES, 1},
                 {LAYOUT_REC_BYTES, 1}, {LAYOUT_REC_BYTES + 1, 0}, {-1, 0}};
    // Both ends of the range count as fitting, from the bare header to the full record. The size
    // is signed, so -1 must be refused as too small and not pass as a huge number.
    for (const Case& c : cases) EXPECT_EQ(QuickEditTemplateFits(c.size), c.fits) << c.size;
}

TEST_F(QuickEdit, TemplatesLoadByNumberAndAnEmptyApplyEmptiesTheText) {
    // Two templates in the registry: a real page and a block of 100 bytes.
    LayoutCompact(page);
    // Copies just the bytes in use, so the vector may be shorter than a full record. Only fields
    // near its start may be reached through the pointer below.
    std::vector<uint8_t> stored(reinterpret_cast<uint8_t*>(page),
                                reinterpret_cast<uint8_t*>(page) + LayoutGetUsedBytes(page));
    LAYOUT_REC* copy = reinterpret_cast<LAYOUT_REC*>(stored.data());
    copy->pTYPE = 1;
    // These fields belong to a page in memory and mean nothing in a stored one. They are zero here
    // so that the later check can tell whether loading kept the live page's own values.
    copy->frameImage = copy->pInfo = copy->rtValue = copy->curTE = copy->curGE = copy->aniBlock = copy->rtBlock = 0;
    ASSERT_NE(RegPutRecord(1, 41, "roll template", stored.data(), int32_t(stored.size())), 0);
    std::vector<uint8_t> tiny(100, 0x5A);
    ASSERT_NE(RegPutRecord(1, 42, "too small", tiny.data(), int32_t(tiny.size())), 0);

    // The templates are stored before this, because the list is searched right after creation and
    // nothing refreshes it in between.
    HWND dialog = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_QUICKEDIT",
                                     engine->windows().main(), forwardToQuickEdit, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CgQuickEditWindow(), dialog);
    HWND list = GetDlgItem(dialog, 1221);
    // Finds a template as the operator would, by the number at the start of its list line; atoi
    // stops at the first character that isn't a digit. False means that the number isn't listed.
    auto choose = [&](int number) {
        const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char line[128] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
            if (std::atoi(line) == number) {
                SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                // LB_SETCURSEL moves the selection without notifying the parent, so the
                // notification a mouse click would cause is sent by hand.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1221, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                return true;
            }
        }
        return false;
    };
    // The template to be loaded has type 1, so starting from 0 makes both a refused and an
    // accepted load visible.
    page->pTYPE = 0;
    const int16_t before = page->pLAYOUT;
    ASSERT_TRUE(choose(42));  // refused: the page keeps its number and type
    EXPECT_EQ(page->pLAYOUT, before);
    EXPECT_EQ(page->pTYPE, 0);
    ASSERT_TRUE(choose(41));
    EXPECT_EQ(page->pLAYOUT, 41);
    EXPECT_EQ(page->pTYPE, 1);
    EXPECT_NE(LayoutGetFrameImage(page), nullptr);  // the run-time fields kept

    // Apply with text, then with an empty box.
    SetDlgItemTextA(dialog, 1420, "Quick");
    SendMessageA(dialog, WM_COMMAND, 1217, 0);
    EXPECT_NE(pageText().find("Quick"), std::string::npos) << pageText();
    SetDlgItemTextA(dialog, 1420, "");
    SendMessageA(dialog, WM_COMMAND, 1217, 0);
    // An empty box is a real instruction: it removes the earlier text and is not taken as nothing
    // to do.
    EXPECT_EQ(pageText().find("Quick"), std::string::npos) << pageText();
    // The edit box shows the layer's text again.
    SetDlgItemTextA(dialog, 1420, "x");
    // The box holds "x" at this point, so a match with the page's text means that the fill
    // replaced the contents.
    QuickEditFillText();
    char shownText[64] = {};
    GetDlgItemTextA(dialog, 1420, shownText, sizeof shownText);
    EXPECT_EQ(std::string(shownText), pageText());
    DestroyWindow(dialog);
    // Destroying the window clears the stored handle, so CgQuickEditWindow can be used to ask
    // whether the dialog is open.
    EXPECT_EQ(CgQuickEditWindow(), nullptr);
}

TEST_F(QuickEdit, TheExportMakesTheDialogUnderItsParentAndAnswersItsWindow) {
    HWND main = engine->windows().main();
    HWND dialog = static_cast<HWND>(CgCreateQuickEditDialog(GetModuleHandleA(nullptr), main));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, CgQuickEditWindow());
    // GetParent gives the owner for a pop-up window and the parent for a child, so this holds for
    // either style.
    EXPECT_EQ(GetParent(dialog), main);
    EXPECT_NE(GetDlgItem(dialog, 1221), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 1420), nullptr);
    DestroyWindow(dialog);
    EXPECT_EQ(CgQuickEditWindow(), nullptr);
}

// 882 adds the engine's page to the host's tabbed settings dialog being built.
TEST_F(QuickEdit, TheHostsSettingsDialogGetsTheEnginesPageUnlessPanelOnly) {
    HWND main = engine->windows().main();
    for (int panelOnly : {0, 1}) {
        void* tabs = TundraTabCreate(main, GetModuleHandleA(nullptr), "Preferences", 0, 0, 0, 0x30, 0);
        ASSERT_NE(tabs, nullptr);
        // Kept and put back right after the call, before the first check, so that a failed
        // assertion can't leave the engine in the wrong mode.
        const int before = CgEngine().panelOnly;
        CgEngine().panelOnly = panelOnly;
        EXPECT_EQ(CgHostCommand(main, 882, reinterpret_cast<intptr_t>(tabs)), 1);
        CgEngine().panelOnly = before;
        if (panelOnly) {
            EXPECT_EQ(TundraTabPageCount(tabs), 0);
        } else {
            ASSERT_EQ(TundraTabPageCount(tabs), 1);
            // This name hides the fixture's page: here it is the window inside the tabbed dialog,
            // not the layout.
            HWND page = static_cast<HWND>(TundraTabPage(tabs, 0));
            ASSERT_NE(page, nullptr);
            EXPECT_NE(GetDlgItem(page, QUICK_EDIT_DICTIONARIES), nullptr);  // template 8002
            // The page runs the engine's page procedure: its button opens the dictionaries.
            static void* owner = nullptr;
            // The variable is static so that a lambda without captures can set it. Its initialiser
            // runs once per process, hence the explicit reset.
            owner = nullptr;
            CgQuickEditHooks().openDictionaries = [](void* o) { owner = o; };
            SendMessageA(page, WM_COMMAND, QUICK_EDIT_DICTIONARIES, 0);
            // The hook is shared by the whole process and is emptied so that later tests don't run
            // this lambda.
            CgQuickEditHooks().openDictionaries = nullptr;
            EXPECT_EQ(owner, page);
        }
        TundraTabDestroy(tabs);
    }
    EXPECT_EQ(CgHostCommand(main, 882, 0), 1);  // no dialog: nothing to add to
}

// Calls the page procedure directly with a window that is no settings page, which tests its
// answers alone: 1 for what it handles, 0 for what it leaves to others, such as OK and Cancel.
TEST_F(QuickEdit, TheSettingsPageAnswersTheToolkit) {
    HWND w = engine->windows().main();
    EXPECT_EQ(PageEngineSettingsProc(w, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(PageEngineSettingsProc(w, WM_COMMAND, IDOK, 0), 0);
    EXPECT_EQ(PageEngineSettingsProc(w, WM_COMMAND, IDCANCEL, 0), 0);
    static void* owner = nullptr;
    CgQuickEditHooks().openDictionaries = [](void* o) { owner = o; };
    EXPECT_EQ(PageEngineSettingsProc(w, WM_COMMAND, 585, 0), 1);
    EXPECT_EQ(owner, w);
    CgQuickEditHooks().openDictionaries = nullptr;
    EXPECT_EQ(PageEngineSettingsProc(w, 1026, 0, 0), 1);
    // WM_PAINT + 1000 is 1015, still below WM_USER at 1024, and stands for any message the page
    // does not know.
    EXPECT_EQ(PageEngineSettingsProc(w, WM_PAINT + 1000, 0, 0), 0);
}

}  // namespace
