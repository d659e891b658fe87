// The engine's command handler inside the host harness: the dispatch order
// (vertical mapping, the editing engine's handlers, the host commands), the
// layer steps, Undo and Redo by command, paste from the system clipboard,
// page start-up from the registry, the keyboard family and the shortcut codes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "edit/panel_tool_table.h"
#include "edit/text_delete.h"
#include "edit/undo_record.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "td_testsupport.h"
#include "text_model.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/strings.h"

using namespace harness;

namespace {

struct Seen {
    std::vector<uint32_t> attribute, files, dialogs;
    std::vector<int> styleKinds;
};
Seen& seen() {
    static Seen s;
    return s;
}

class Commands : public ::testing::Test {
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
        savedSeams = CgCommandSeams();
        seen() = Seen{};
        CommandSeams& s = CgCommandSeams();
        s.attributeCommand = [](LAYOUT_REC*, void*, uint32_t id, uint32_t) {
            seen().attribute.push_back(id);
            return 1;
        };
        s.fileCommand = [](LAYOUT_REC*, void*, uint32_t id, intptr_t) -> intptr_t {
            seen().files.push_back(id);
            return 1;
        };
        s.dialogCommand = [](LAYOUT_REC*, void*, uint32_t id, uint32_t, intptr_t) -> intptr_t {
            seen().dialogs.push_back(id);
            return 1;
        };
        s.applyStyleSlot = [](LAYOUT_REC*, void*, int, int, int kind) { seen().styleKinds.push_back(kind); };
        savedFonts = CgSwitches().fontCount;
        TundraClearMessageLog();
    }
    void TearDown() override {
        CgCommandSeams() = savedSeams;
        CgSwitches().fontCount = savedFonts;
        CgCommandState().shortcutKind = 0;
        EditorState& s = CgEditorState();
        CgMemFree(s.textClipboard);
        s.textClipboard = nullptr;
        s.textClipboardCount = 0;
        engine.reset();
    }
    intptr_t command(uintptr_t id, intptr_t lParam = 0) { return CgMessageProc(panel, WM_COMMAND, id, lParam); }
    // A text line of the given characters, caret at the end, text-cursor mode.
    void line(const char* text) {
        page->xLayer = 0;
        page->layerTextDirBits = 0;
        LayoutSetCurTE(page, LayoutGetCurrentTE(page));
        EditSetMode(1);
        for (const char* c = text; *c; ++c) EditTypeChar(page, uint8_t(*c));
        ASSERT_EQ(LayoutCountChars(page), int(std::strlen(text)));
    }
    int caret() { return LayoutCurTE(page) ? LayoutCurTE(page)->txIndex : -1; }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
    CommandSeams savedSeams{};
    int savedFonts = 0;
};


TEST_F(Commands, TheEditingEngineIsOfferedItsIdsFirstAndOthersReachTheHostCommands) {
    CgSwitches().fontCount = 3;
    for (uintptr_t id : {9425u, 9440u, 9502u, 9475u, 9450u, 9300u, 1001u, 1032u, 1040u}) EXPECT_EQ(command(id), 1);
    EXPECT_EQ(seen().attribute, (std::vector<uint32_t>{9425, 9440, 9502, 9475, 9450, 9300, 1001, 1032, 1040}));
    // Font n only while n is within the font count; the size and logo keys
    // of the accelerator tables are the host's: the engine carries none of them
    // out and answers 0.
    seen().attribute.clear();
    for (uintptr_t id : {9503u, 2888u, 2905u, 2891u, 2935u, 1000u}) EXPECT_EQ(command(id), 0) << id;
    EXPECT_TRUE(seen().attribute.empty());
    // A host command through the handler acts as the host command.
    CgEngine().pageEdited = 1;
    command(899);
    EXPECT_EQ(CgEngine().pageEdited, 0);
    // The file commands and other issues' dialogs reach their seams (the maps
    // and the layers dialog are the engine's own: 393 only hides the dialog).
    for (uintptr_t id : {110u, 1235u, 167u, 393u, 1221u}) command(id);
    EXPECT_EQ(seen().files, (std::vector<uint32_t>{110, 1235}));
    EXPECT_EQ(seen().dialogs, (std::vector<uint32_t>{167, 1221}));
}

TEST_F(Commands, AVerticalLayerTurnsTheArrowsBeforeDispatch) {
    line("abc");
    LayoutCurTE(page)->txIndex = 1;
    // Up on a horizontal layer is a line step: the caret stays in the line.
    command(38);
    EXPECT_EQ(caret(), 1);
    page->layerTextDirBits = 1;  // layer 0 holds vertical text
    command(38);  // turned into Left
    EXPECT_EQ(caret(), 0);
    command(40);  // turned into Right
    EXPECT_EQ(caret(), 1);
    command(39);  // turned into Up: no character step
    EXPECT_EQ(caret(), 1);
}

TEST_F(Commands, ShowFontFacesIsToggledAndWrittenToTheSettingsFile) {
    char dir[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("TD_WORK_DIR", dir, MAX_PATH), 0u);
    const std::string ini = std::string(dir) + "\\velmor.ini";
    CgSettingsState().showFontFaces = 0;
    command(9424);
    EXPECT_EQ(CgSettingsState().showFontFaces, 1);
    EXPECT_EQ(GetPrivateProfileIntA("CG", "showFontFaces", -1, ini.c_str()), 1);
    command(9424);
    EXPECT_EQ(GetPrivateProfileIntA("CG", "showFontFaces", -1, ini.c_str()), 0);
}

TEST_F(Commands, LayerStepButtonsStayWithinTheFirstFiveLayers) {
    EditSetMode(1);
    struct Case {
        int16_t from;
        uintptr_t id;
        int16_t to;
    };
    const Case cases[] = {{4, 1207, 4}, {3, 1207, 4}, {0, 1206, 0}, {1, 1206, 0}, {7, 1206, 4}};
    for (const Case& c : cases) {
        page->xLayer = c.from;
        command(c.id);
        EXPECT_EQ(page->xLayer, c.to) << c.from << " " << c.id;
    }
    // Ctrl+Up and Ctrl+Down walk all ten and stop at the ends.
    page->xLayer = 9;
    command(2938);
    EXPECT_EQ(page->xLayer, 9);
    page->xLayer = 0;
    command(2939);
    EXPECT_EQ(page->xLayer, 0);
    const int undos = CgEngine().undoCount;
    command(2938);
    EXPECT_EQ(page->xLayer, 1);
    EXPECT_EQ(CgEngine().undoCount, undos + 1);
    char status[128] = {};
    GetWindowTextA(engine->windows().status(), status, sizeof status);
    EXPECT_STREQ(status, "Displaying Layer 2");
}

TEST_F(Commands, UndoAndRedoByCommandStepThePage) {
    EditSetMode(1);
    page->tabPos[0] = 0;
    UndoPushSnapshot(page);
    page->tabPos[0] = 1;
    command(160);
    EXPECT_EQ(page->tabPos[0], 0);
    command(161);
    EXPECT_EQ(page->tabPos[0], 1);
    EXPECT_EQ(CgRedoRequest(), 0);
    // The shortcut codes for them do the same.
    ShortcutRecord undo{0, 150013}, redo{0, 150014};
    command(867, reinterpret_cast<intptr_t>(&undo));
    EXPECT_EQ(page->tabPos[0], 0);
    command(867, reinterpret_cast<intptr_t>(&redo));
    EXPECT_EQ(page->tabPos[0], 1);
}

// The system clipboard holding a block of exactly these bytes.
void putClipboard(HWND owner, const void* bytes, size_t size) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(h, nullptr);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
}

TEST_F(Commands, PasteTakesTheSystemTextOnlyWithAnEmptyInternalClipboard) {
    line("ab");
    putClipboard(panel, "XY", 3);
    command(164);
    EXPECT_EQ(LayoutCountChars(page), 4);
    EXPECT_EQ(LayoutGetTECharAt(page, 2), 'X');
    EXPECT_EQ(LayoutGetTECharAt(page, 3), 'Y');
    // With entries in the engine's clipboard the system's text is not used.
    EditorState& s = CgEditorState();
    s.textClipboard = static_cast<uint8_t*>(CgMemAlloc(UNDO_CLIP_ENTRY_BYTES));
    s.textClipboardCount = 1;
    command(164);
    EXPECT_EQ(LayoutCountChars(page), 4);
}

TEST_F(Commands, PasteReadsTheSystemTextNoFurtherThanItsBlock) {
    line("ab");
    // 16 characters and no zero: the block's own size ends the text. (The
    // system may end the block's text with a zero in its last byte.)
    char block[16];
    std::memset(block, 'Q', sizeof block);
    putClipboard(panel, block, sizeof block);
    command(164);
    const int n = LayoutCountChars(page);
    std::string got;
    for (int i = 0; i < n; ++i) got += char(LayoutGetTECharAt(page, i));
    EXPECT_EQ(got.substr(0, 17), "ab" + std::string(15, 'Q'));
    EXPECT_LE(n, 2 + 16) << got;
}

TEST_F(Commands, PageStartUpTakesTheRegistrysFirstPageOnlyWhenItIsAPage) {
    // An empty registry of its own: in one that other tests (or programs) have
    // used, number 0 may be held under another name, and "Stored" would go
    // under the next free number instead of being the first record.
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    struct Restore {
        ~Restore() { RegSetDatabasePath(nullptr); }
    } restore;
    // A good stored page is copied over the page.
    std::vector<uint8_t> good(reinterpret_cast<uint8_t*>(page),
                              reinterpret_cast<uint8_t*>(page) + LayoutGetUsedBytes(page));
    reinterpret_cast<LAYOUT_REC*>(good.data())->tabPos[0] = 555;
    ASSERT_EQ(RegPutRecordAt(1, 0, "Stored", good.data(), int32_t(good.size())), 0) << "the registry's first page";
    page->tabPos[0] = 1;
    const uint32_t frame = page->frameImage;
    command(1423);
    EXPECT_EQ(page->tabPos[0], 555);
    EXPECT_EQ(page->frameImage, frame) << "run-time fields are kept";
    EXPECT_EQ(EditGetMode(), 1);
    EXPECT_EQ(CgEngine().editorReady, 1);
    EXPECT_EQ(CgCommandState().startCrc, LayoutComputeCRC(page));

    // A 100-byte kind-1 record is no page: the default page as when none comes.
    std::vector<uint8_t> bad(100, 0xEE);
    ASSERT_TRUE(RegPutRecord(1, 0, "Stored", bad.data(), int32_t(bad.size())));
    page->tabPos[0] = 777;
    command(1423);
    EXPECT_NE(page->tabPos[0], 777);
    EXPECT_EQ(page->fileCode, LAYOUT_FILE_CODE);
    EXPECT_EQ(LayoutCheckIntegrity(page), 1);
    // The page went back to the registry under the default name, and the
    // import table is empty.
    EXPECT_GE(RegCountRecords(1), 2);
    int32_t size = 0;
    void* table = RegGetRecord(5, 0, nullptr, &size);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(size, 2);
    RegFreeMem(table);
    DrainMessages();
}

TEST_F(Commands, DeferredShortcutsApplyTheCodeAsSent) {
    // 870 posts; the sender's record is overwritten before the loop runs.
    ShortcutRecord r{0, 140011};
    command(870, reinterpret_cast<intptr_t>(&r));
    r.code = 140012;
    EXPECT_EQ(CgCommandState().shortcutKind, 0);
    DrainMessages();
    EXPECT_EQ(CgCommandState().shortcutKind, 140011);
}

TEST_F(Commands, StyleShortcutsApplyByTheRememberedKind) {
    EditSetMode(1);
    struct Case {
        uint32_t kind;  // 0: none remembered
        std::vector<int> applied;
    };
    const Case cases[] = {{0, {7}}, {140010, {1}}, {140011, {2}}, {140012, {4}}, {140013, {}}, {140018, {}}};
    for (const Case& c : cases) {
        seen().styleKinds.clear();
        if (c.kind) {
            ShortcutRecord k{0, c.kind};
            command(867, reinterpret_cast<intptr_t>(&k));
        }
        ShortcutRecord apply{0, 140020};
        command(867, reinterpret_cast<intptr_t>(&apply));
        EXPECT_EQ(seen().styleKinds, c.applied) << c.kind;
        EXPECT_EQ(CgCommandState().shortcutKind, 0) << "the kind is cleared in every case";
    }
}

TEST_F(Commands, CaretAndSelectionKeysStopAtTheLineEnds) {
    line("abc");
    // Shift+Right at the end and Shift+Left at the start change nothing.
    command(2970);
    EXPECT_EQ(caret(), 3);
    LayoutCurTE(page)->txIndex = 0;
    command(2969);
    EXPECT_EQ(caret(), 0);
    command(2970);
    EXPECT_EQ(caret(), 1);
    // Delete at the end of the line deletes nothing; inside it one character.
    EditSetTextSelection(page, 0, 0, SEL_CLEAR);
    LayoutCurTE(page)->txIndex = 3;
    command(46);
    EXPECT_EQ(LayoutCountChars(page), 3);
    LayoutCurTE(page)->txIndex = 1;
    command(2971);
    EXPECT_EQ(LayoutCountChars(page), 2);
    EXPECT_EQ(LayoutGetTECharAt(page, 1), 'c');
    // The bare keys act as their accelerator ids.
    LayoutCurTE(page)->txIndex = 1;
    command(37);
    EXPECT_EQ(caret(), 0);
    command(39);
    EXPECT_EQ(caret(), 1);
    command(8);
    EXPECT_EQ(LayoutCountChars(page), 1);
    EXPECT_EQ(LayoutGetTECharAt(page, 0), 'c');
}

// "Re-Wrap Selection" pours picked lines again, as one undo step; a single
// line's selection pours nothing.
TEST_F(Commands, ReWrapSelectionPoursThePickedLines) {
    line("ab");
    ASSERT_EQ(LayoutInsertTEAfterCurrent(page, 40, 0, 0, 1), 1);
    for (const char* c = "cd"; *c; ++c) EditTypeChar(page, uint8_t(*c));
    auto text = [&](int i) {
        std::string s;
        TE_RECORD* te = LayoutGetTEByIndex(page, i);
        for (int k = 0; te && TEGetCharAt(page, te, k); ++k) s += char(TEGetCharAt(page, te, k));
        return s;
    };
    ASSERT_EQ(text(1), "cd");
    page->pInputMode = EDIT_INPUT_FREE_TEXT;
    // Within one line: nothing is poured.
    EditSetTextSelection(page, 1, 0, SEL_EXTEND);
    const int32_t undos = CgEngine().undoCount;
    command(375);
    EXPECT_EQ(text(1), "cd");
    // Both lines picked: the soft break between them goes, the text joins the first.
    page->TEIndex[0] = 1;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutCurTE(page)->txIndex = 2;
    EditSetTextSelection(page, 0, 0, SEL_EXTEND);
    command(375);
    EXPECT_EQ(text(0), "abcd");
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(CgEngine().undoCount, undos + 1);
}

// The panel's start fills the tool table's object names from the engine's
// strings (401-414), whatever the table held before.
TEST_F(Commands, ThePanelStartNamesTheObjectsFromTheStrings) {
    for (int kind : {1, 10, 13, 14}) PanelSetControlName(kind, "stale");
    CgMessageProc(panel, WM_INITDIALOG, 0, 0);
    for (int kind : {1, 10, 13, 14}) {
        const char* name = CgLoadString(nullptr, uint32_t(400 + kind), nullptr);
        ASSERT_TRUE(name && name[0]) << kind;
        EXPECT_STREQ(PanelFindControlEntry(kind)->name, name) << kind;
    }
}

TEST_F(Commands, StyleSlotCommandsActOnTheSlotsElements) {
    line("ab");
    TE_RECORD* first = LayoutCurTE(page);
    ASSERT_NE(LayoutNewTEAfter(page, first, 0), nullptr);
    TE_RECORD* second = LayoutGetTEByIndex(page, 1);
    ASSERT_NE(second, nullptr);
    first = LayoutGetTEByIndex(page, 0);
    TxSetCGroup(first, 9);
    TxSetCGroup(second, 9);
    first->txHeight = 40;
    second->txHeight = 20;
    page->TEIndex[0] = 0;
    LayoutSetCurTE(page, first);
    // With a slot, the slot's elements are reloaded from it.
    page->textStyle[9 - 8].txKern = 7;
    CgCommandState().styleSlot = 9;
    TundraScriptMessageBox(1);  // OK to the question
    command(1448);
    EXPECT_EQ(LayoutGetTEByIndex(page, 0)->txKern, 7);
    EXPECT_EQ(LayoutGetTEByIndex(page, 1)->txKern, 7);
    EXPECT_EQ(page->TEIndex[0], 0);
    // Freeform marks toggle per slot, text or draw by the mode.
    CgCommandState().styleSlot = 9;
    const uint32_t te = page->_freeStylesTE, ge = page->_freeStylesGE;
    command(1449);
    EXPECT_EQ(page->_freeStylesTE, te ^ (1u << 9));
    EXPECT_EQ(page->_freeStylesGE, ge);
    command(1449);
    EXPECT_EQ(page->_freeStylesTE, te);
    CgCommandState().styleSlot = -1;
}

TEST_F(Commands, SelectionShortcutsSelectTheCharacterOrTheLine) {
    line("abcd");
    LayoutCurTE(page)->txIndex = 1;
    ShortcutRecord one{0, 140000}, all{0, 140002};
    command(867, reinterpret_cast<intptr_t>(&one));
    EXPECT_EQ(caret(), 2);
    EXPECT_EQ(CgEditorState().selStart.charIndex, 1);
    EXPECT_EQ(CgEditorState().selEnd.charIndex, 2);
    command(867, reinterpret_cast<intptr_t>(&all));
    EXPECT_EQ(caret(), 4);
    EXPECT_EQ(CgEditorState().selStart.charIndex, 0);
    EXPECT_EQ(CgEditorState().selEnd.charIndex, 4);
}

TEST_F(Commands, TheSubclassProcedureSwallowsMouseMovesAndPassesTheRest) {
    EXPECT_EQ(CgViewSubclassProc(panel, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)), 0);
    CgEngine().pageEdited = 1;
    EXPECT_EQ(CgViewSubclassProc(panel, WM_COMMAND, 899, 0), 1);
    EXPECT_EQ(CgEngine().pageEdited, 0);
}

TEST_F(Commands, WordKeysStepWordsAndCrossToTheNextLine) {
    line("ab cd");
    ASSERT_NE(LayoutNewTEAfter(page, LayoutCurTE(page), 0), nullptr);
    page->TEIndex[0] = 0;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    LayoutCurTE(page)->txIndex = 0;
    command(2980);
    EXPECT_EQ(caret(), 3);
    command(2980);
    EXPECT_EQ(caret(), 5);
    command(2980);  // at the end of the last word: the next line's start
    EXPECT_EQ(page->TEIndex[0], 1);
    EXPECT_EQ(caret(), 0);
    command(2981);  // at a line's start: the end of the line above
    EXPECT_EQ(page->TEIndex[0], 0);
    EXPECT_EQ(caret(), 5);
    command(2981);
    EXPECT_EQ(caret(), 3);
    command(2981);
    EXPECT_EQ(caret(), 0);
}

TEST_F(Commands, TheWordWrapQueryFollowsThePage) {
    page->flags |= LF_AUTOWW;
    EXPECT_EQ(CgGetAutoWrapFlag(), 1);
    page->flags &= uint16_t(~LF_AUTOWW);
    EXPECT_EQ(CgGetAutoWrapFlag(), 0);
}

TEST_F(Commands, TheEventComboMapsEntriesToTypes) {
    HWND control = engine->windows().control();
    HWND combo = GetDlgItem(control, 1209);
    ASSERT_NE(combo, nullptr);
    while (SendMessageA(combo, CB_GETCOUNT, 0, 0) < 6) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("t"));
    for (int t = 0; t < 6; ++t) {
        EventTypeToComboIndex(control, t);
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), t);
        EXPECT_EQ(EventComboIndexToType(control), t);
    }
    // A type not offered: the box, the combo as it was.
    TundraClearMessageLog();
    EventTypeToComboIndex(control, 6);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 5);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64] = {}, text[128] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Unexpected Event Type");
    EXPECT_STREQ(text, "Resetting event to still");
}

TEST_F(Commands, TheDisplayTestHookWithoutItsLibraryDoesNothing) {
    CgRunDisplayTest(page);
    CgRunDisplayTest(page);
    EXPECT_EQ(command(2949), 1);
}

}  // namespace
