// Undo and Redo over the undo store inside the host harness: the page's
// history stepped back and forward, the limits that only beep, the current
// layer and the run-time fields kept, the text clipboard brought back, and a
// store whose records were altered or could not be written.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datakeep.h"
#include "edit/undo_record.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "record_files.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"

using namespace harness;

namespace {

int g_beeps = 0;
void countBeep() { ++g_beeps; }
void systemBeep() { MessageBeep(0xFFFFFFFFu); }

class UndoStore : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(CgEngine().undoStoreOpen);
        UndoStoreReset(engine->windows().main());
        CgRedoRequest() = 0;
        g_beeps = 0;
        CgSetBeepHandler(countBeep);
    }
    void TearDown() override {
        CgSetBeepHandler(systemBeep);
        EditorState& s = CgEditorState();
        CgMemFree(s.textClipboard);
        s.textClipboard = nullptr;
        s.textClipboardCount = 0;
        engine.reset();
    }
    // The page's state number, kept in a header field no step touches.
    int state() const { return page->tabPos[0]; }
    // An edit: the snapshot before it, then the change.
    void edit(int to) {
        ASSERT_EQ(UndoPushSnapshot(page), 1);
        page->tabPos[0] = int16_t(to);
    }
    void undo() { UndoPopSnapshot(page); }
    void redo() {
        CgRedoRequest() = 1;
        UndoPopSnapshot(page);
        EXPECT_EQ(CgRedoRequest(), 0) << "the step clears the request";
    }
    bool menuEnabled(int position) const {
        return !(GetMenuState(static_cast<HMENU>(CgEngine().menus[1]), UINT(position), MF_BYPOSITION) & MF_GRAYED);
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
};

TEST_F(UndoStore, UndoUndoRedoRedoReturnsToTheStartAndAFurtherUndoToTheFirstUndo) {
    page->tabPos[0] = 0;
    edit(1);
    edit(2);
    EXPECT_EQ(CgEngine().undoCount, 2);
    undo();
    EXPECT_EQ(state(), 1);
    undo();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(CgEngine().undoCount, 0);
    EXPECT_EQ(CgEngine().redoCount, 2);
    EXPECT_FALSE(menuEnabled(0));
    EXPECT_TRUE(menuEnabled(1));
    redo();
    EXPECT_EQ(state(), 1);
    redo();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(CgEngine().redoCount, 0);
    EXPECT_EQ(g_beeps, 0);
    undo();
    EXPECT_EQ(state(), 1);
    // And on down again, then up to the newest state.
    undo();
    EXPECT_EQ(state(), 0);
    redo();
    redo();
    EXPECT_EQ(state(), 2);
    redo();
    EXPECT_EQ(g_beeps, 1) << "nothing left to redo";
    EXPECT_EQ(state(), 2);
}

TEST_F(UndoStore, ThirtyThreeEditsGiveThirtyTwoUndosAndTheNextBeeps) {
    page->tabPos[0] = 0;
    for (int i = 1; i <= 33; ++i) edit(i);
    EXPECT_EQ(CgEngine().undoCount, 32);
    for (int i = 1; i <= 32; ++i) {
        undo();
        ASSERT_EQ(state(), 33 - i) << "undo " << i;
    }
    EXPECT_EQ(g_beeps, 0);
    undo();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(state(), 1);
}

TEST_F(UndoStore, AnEditAfterUndoLeavesNothingToRedo) {
    page->tabPos[0] = 0;
    edit(1);
    edit(2);
    undo();
    ASSERT_EQ(state(), 1);
    edit(5);
    EXPECT_EQ(CgEngine().redoCount, 0);
    redo();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(state(), 5);
    undo();
    EXPECT_EQ(state(), 1);
    undo();
    EXPECT_EQ(state(), 0) << "each state once: the oldest is still within the counted steps";
    undo();
    EXPECT_EQ(g_beeps, 2);
}

// Undo, edit, Undo, Undo, Redo: every step shows another page. (A plain push
// after an Undo would keep the page undone to twice in the history: the second
// Undo would show the same page again and the page before it would lie outside
// the counted steps.)
TEST_F(UndoStore, UndoEditUndoUndoRedoStepsThroughEachStateOnce) {
    page->tabPos[0] = 0;
    edit(1);
    edit(2);
    std::vector<int> seen;
    undo();
    seen.push_back(state());
    edit(7);
    seen.push_back(state());
    undo();
    seen.push_back(state());
    undo();
    seen.push_back(state());
    redo();
    seen.push_back(state());
    EXPECT_EQ(seen, (std::vector<int>{1, 7, 1, 0, 1}));
    EXPECT_EQ(g_beeps, 0);
    redo();
    EXPECT_EQ(state(), 7);
    EXPECT_EQ(CgEngine().redoCount, 0);
}

TEST_F(UndoStore, TheLayerAndRunTimeFieldsStayAndTheClipboardComesBack) {
    EditorState& s = CgEditorState();
    s.textClipboard = static_cast<uint8_t*>(CgMemAlloc(2 * UNDO_CLIP_ENTRY_BYTES));
    std::memset(s.textClipboard, 0xA1, 2 * UNDO_CLIP_ENTRY_BYTES);
    s.textClipboardCount = 2;
    page->xLayer = 0;
    page->tabPos[0] = 0;
    edit(1);
    // Since the snapshot: another layer, and one entry cut to the clipboard.
    page->xLayer = 3;
    std::memset(s.textClipboard, 0x5C, UNDO_CLIP_ENTRY_BYTES);
    s.textClipboardCount = 1;
    const uint32_t frame = page->frameImage, info = page->pInfo;
    const uint32_t ani = page->aniBlock;
    undo();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(page->xLayer, 3);
    EXPECT_EQ(page->frameImage, frame);
    EXPECT_EQ(page->pInfo, info);
    EXPECT_EQ(page->aniBlock, ani);
    EXPECT_EQ(LayoutCurTE(page), LayoutGetCurrentTE(page));
    ASSERT_EQ(s.textClipboardCount, 2);
    for (int i = 0; i < 2 * UNDO_CLIP_ENTRY_BYTES; ++i) ASSERT_EQ(s.textClipboard[i], 0xA1) << i;
    // The free cells are chained to the end of the pool again.
    EXPECT_EQ(page->TXXFreeEnd, LAYOUT_CELLS - 1);
}

TEST_F(UndoStore, AnAlteredRecordBeepsAndChangesNothing) {
    const int store = CgEngine().undoStore;
    struct Case {
        const char* name;
        uint32_t count;
        int32_t size;  // 0: the record's own size
    };
    const Case cases[] = {{"a count of 0xFFFFFFFF", 0xFFFFFFFFu, 0}, {"a 40-byte record", 0, 40}};
    for (const Case& c : cases) {
        UndoStoreReset(engine->windows().main());
        page->tabPos[0] = 0;
        edit(1);
        edit(2);
        // The record before the newest, as Undo reads it.
        RecordFileHeader h{};
        ASSERT_TRUE(RecordFileReadHeader(store, &h));
        int32_t key = h.current, size = 0;
        void* stored = DkRead(store, &key, nullptr, &size);
        ASSERT_NE(stored, nullptr);
        std::memcpy(stored, &c.count, 4);
        ASSERT_TRUE(DkWrite(store, &key, nullptr, stored, c.size ? c.size : size)) << c.name;
        DkFree(stored);
        g_beeps = 0;
        const int16_t layer = page->xLayer;
        undo();
        EXPECT_EQ(g_beeps, 1) << c.name;
        EXPECT_EQ(state(), 2) << c.name;
        EXPECT_EQ(page->xLayer, layer);
        EXPECT_EQ(CgEngine().undoCount, 2) << c.name;
        EXPECT_EQ(CgEngine().redoCount, 0) << c.name;
        EXPECT_EQ(CgEditorState().textClipboardCount, 0) << c.name;
        // The position stayed: the next Undo meets the same record.
        undo();
        EXPECT_EQ(g_beeps, 2) << c.name;
        EXPECT_EQ(state(), 2) << c.name;
    }
}

TEST_F(UndoStore, AFailedWriteOffersNoUndo) {
    page->tabPos[0] = 0;
    ASSERT_EQ(DkTestFault(CgEngine().undoStore, DK_FAULT_FAIL, 1), 1);
    EXPECT_EQ(UndoPushSnapshot(page), 0);
    page->tabPos[0] = 1;
    EXPECT_EQ(CgEngine().undoCount, 0);
    EXPECT_FALSE(menuEnabled(0));
    undo();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(state(), 1);
    DkTestFault(CgEngine().undoStore, DK_FAULT_NONE, 0);
    edit(2);
    EXPECT_TRUE(menuEnabled(0));
    undo();
    EXPECT_EQ(state(), 1);
}

TEST_F(UndoStore, AClosedStoreDoesNothing) {
    page->tabPos[0] = 0;
    edit(1);
    EngineWindowState& e = CgEngine();
    e.undoStoreOpen = 0;
    EXPECT_EQ(UndoPushSnapshot(page), 0);
    undo();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(g_beeps, 0);
    e.undoStoreOpen = 1;
}

}  // namespace
