// The editing engine's commands inside the host harness: the system clipboard
// filled from the engine's text clipboard, the spell check of a page through
// the spelling library, and keys forwarded by the panel.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "edit/attribute_commands.h"
#include "edit/text_delete.h"
#include "edit/text_get_element_chars.h"
#include "edit/undo_record.h"
#include "edit/win32/clipboard_win32.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "lexcheck.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

// Each test gets a newly started engine and an initialised panel. page and panel are borrowed from
// that engine, so they must not be used once TearDown has reset it.
class EditCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        UndoStoreReset(engine->windows().main());
        TundraScriptMessageBox(1);
    }
    void TearDown() override {
        EditorState& s = CgEditorState();
        // The text clipboard belongs to the editor state, so the test's buffer is freed while the
        // engine still runs. Pointer and count are cleared together, so that no count is left
        // describing freed memory.
        CgMemFree(s.textClipboard);
        s.textClipboard = nullptr;
        s.textClipboardCount = 0;
        CgSwitches().dbcsMode = 0;
        engine.reset();
    }
    intptr_t command(uintptr_t id, intptr_t lParam = 0) { return CgMessageProc(panel, WM_COMMAND, id, lParam); }
    // Types through the engine's own character entry, on layer 0. The current line is settled
    // before edit mode is entered and the first character goes in. The cast to uint8_t keeps bytes
    // above 0x7F from arriving as negative codes.
    void line(const char* text) {
        page->xLayer = 0;
        page->layerTextDirBits = 0;
        LayoutSetCurTE(page, LayoutGetCurrentTE(page));
        EditSetMode(1);
        for (const char* c = text; *c; ++c) EditTypeChar(page, uint8_t(*c));
    }
    std::string text() {
        std::string s;
        for (int i = 0; i < LayoutCountChars(page); ++i) s += char(LayoutGetTECharAt(page, i));
        return s;
    }
    // The engine's text clipboard holding these codes.
    void clip(const std::vector<uint16_t>& codes) {
        EditorState& s = CgEditorState();
        CgMemFree(s.textClipboard);
        // The extra byte keeps the allocation above zero bytes for an empty list, so the pointer
        // can be real while the count is 0. The memset leaves every record field other than the
        // code at zero.
        s.textClipboard = static_cast<uint8_t*>(CgMemAlloc(codes.size() * CHAR_TRANSFER_BYTES + 1));
        std::memset(s.textClipboard, 0, codes.size() * CHAR_TRANSFER_BYTES + 1);
        auto* r = reinterpret_cast<CharTransferRecord*>(s.textClipboard);
        for (size_t i = 0; i < codes.size(); ++i) r[i].code = codes[i];
        s.textClipboardCount = int32_t(codes.size());
    }
    // The bytes of a clipboard format (empty when it is not there).
    std::string clipboardBytes(UINT format) {
        std::string out;
        if (!OpenClipboard(panel)) return out;
        if (HANDLE h = GetClipboardData(format)) {
            const char* data = static_cast<const char*>(GlobalLock(h));
            // GlobalSize may report more than was asked for when the block was allocated, so the
            // result can have extra bytes at its end. Callers therefore check a minimum size and
            // compare only a prefix.
            if (data) out.assign(data, GlobalSize(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

TEST_F(EditCommands, CopiedTextReachesTheSystemClipboardInBothForms) {
    // Two double-byte codes: four bytes and the zero.
    CgSwitches().dbcsMode = 1;
    // Each code goes out high byte first: 0x82A0, 0x82A2 become 82 A0 82 A2, then the closing
    // zero.
    clip({0x82A0, 0x82A2});
    // The test opens and empties the clipboard itself, because ClipboardPutSelection works on an
    // open clipboard and closes it. Without that close, the window check after the call would
    // fail.
    ASSERT_TRUE(OpenClipboard(panel));
    EmptyClipboard();
    EXPECT_EQ(ClipboardPutSelection(page), 1);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);  // closed by the routine
    const std::string bytes = clipboardBytes(CF_TEXT);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x82\xA0\x82\xA2", 4) + '\0');

    // Single-byte text: the Unicode form ends in a zero.
    CgSwitches().dbcsMode = 0;
    clip({'H', 'i'});
    ASSERT_TRUE(OpenClipboard(panel));
    EmptyClipboard();
    ClipboardPutSelection(page);
    const std::string wide = clipboardBytes(CF_UNICODETEXT);
    ASSERT_GE(wide.size(), 6u);
    // UTF-16 with the low byte first: 'H' is 48 00, 'i' is 69 00, and the terminator 00 00 makes
    // six bytes. The explicit length is needed because the literal holds zeros.
    EXPECT_EQ(wide.substr(0, 6), std::string("H\0i\0\0\0", 6));

    // An empty engine clipboard sets nothing and still closes the clipboard.
    clip({});
    ASSERT_TRUE(OpenClipboard(panel));
    EmptyClipboard();
    EXPECT_EQ(ClipboardPutSelection(page), 1);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(EditCommands, ThePageIsSpellCheckedThroughTheSpellingLibrary) {
    td_test::TempDir lists;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the library is pointed at it. With only these two words listed, "teh" is unknown and
    // "cat" passes.
    std::ofstream(lists.file("words.txt"), std::ios::binary) << "the\ncat\n";
    HMODULE lexcheck = LoadLibraryA("lexcheck.dll");
    ASSERT_NE(lexcheck, nullptr);
    // The library's test entries are fetched by ordinal: 901 sets the word list, 900 sets the
    // reply to a misspelling.
    auto use = reinterpret_cast<void (*)(const char*)>(
        reinterpret_cast<void*>(GetProcAddress(lexcheck, MAKEINTRESOURCEA(901))));
    auto reply = reinterpret_cast<void (*)(int32_t, const char*)>(
        reinterpret_cast<void*>(GetProcAddress(lexcheck, MAKEINTRESOURCEA(900))));
    ASSERT_TRUE(use && reply);
    use(lists.file("words.txt").c_str());
    line("teh cat");
    // The reply has to be in place before the command, since the whole check runs inside that one
    // call.
    reply(LEX_REPLY_CHANGE, nullptr);  // the first suggestion: "the"
    // Emptied here so that entry 0 of the log is the box raised by the spell check.
    TundraClearMessageLog();
    EXPECT_EQ(command(372), 1);
    EXPECT_EQ(text(), "the cat");
    // The end is told in an information box.
    char title[256] = {}, message[256] = {};
    ASSERT_GE(TundraMessageLog(0, title, sizeof title, message, sizeof message), 1);
    EXPECT_STREQ(message, "Spell Checking Complete.");
    // Called while the library is still loaded; after FreeLibrary both function pointers may point
    // at unmapped code.
    use(nullptr);
    FreeLibrary(lexcheck);
}

TEST_F(EditCommands, AForwardedBackspaceNeedsTheKeyToHaveGoneDown) {
    line("abc");
    MSG m{};
    m.message = WM_CHAR;
    m.wParam = 8;
    EditBackspaceSeen() = 0;
    // The command's lParam is the address of the MSG, which works because the call is direct and
    // returns before m goes out of scope. With the seen mark at 0 the character is ignored and
    // "abc" stays.
    command(1422, reinterpret_cast<intptr_t>(&m));
    EXPECT_EQ(text(), "abc");
    // The key-down goes to the view, not the panel. After it the very same forwarded message
    // deletes one character, giving "ab".
    SendMessageA(engine->view(), WM_KEYDOWN, VK_BACK, 0);
    command(1422, reinterpret_cast<intptr_t>(&m));
    EXPECT_EQ(text(), "ab");
}

}  // namespace
