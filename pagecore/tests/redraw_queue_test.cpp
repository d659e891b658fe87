// The deferred redraw queue: merging, holding, a full queue, the snapshot.
#include <gtest/gtest.h>

#include <cstring>

#include "editor_fixture.h"

using namespace pagetest;

namespace {

class RedrawQueue : public EditorTest {
protected:
    void queue(int left, int top, int right, int bottom, int mode = 3) {
        EngineRect r{left, top, right, bottom};
        EditQueueDeferredRedraw(p, &r, 0, 0, 0, 0, mode);
    }
    int pending() const {
        int n = 0;
        for (const DeferredRedrawEntry& e : CgRedrawQueue().entries) n += e.mode != 0;
        return n;
    }
};

TEST_F(RedrawQueue, ModesRenderedAtOnceOrQueued) {
    struct Case {
        int mode;
        int renderedMode;  // -1: queued
        int pending;
    } cases[] = {
        {0, -1, 0},             // refreshes the copy only
        {3, -1, 1},
        {0x8003, -1, 1},        // kept as its low four bits
        {0x10, 0x14, 0},        // bits 4-7: at once
        {0x83, 0x87, 0},
        {0x100, 0x10C, 0},      // nothing to keep in an entry: at once, not a free entry
    };
    for (const Case& c : cases) {
        EditClearDeferredRedraws();
        renders().clear();
        EditQueueDeferredRedraw(p, nullptr, 10, 20, 30, 40, c.mode);
        EXPECT_EQ(pending(), c.pending) << c.mode;
        if (c.renderedMode < 0) {
            EXPECT_TRUE(renders().empty()) << c.mode;
        } else {
            ASSERT_EQ(renders().size(), 1u) << c.mode;
            EXPECT_EQ(renders()[0].mode, c.renderedMode);
            EXPECT_EQ(renders()[0].page, p);
        }
        if (c.mode == 0 || c.mode == 3) EXPECT_NE(CgRedrawQueue().snapshot, nullptr);
    }
    EditClearDeferredRedraws();
    EditQueueDeferredRedraw(p, nullptr, 10, 20, 30, 40, 3);
    const DeferredRedrawEntry& e = CgRedrawQueue().entries[0];
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.top, 20);
    EXPECT_EQ(e.right, 39);
    EXPECT_EQ(e.bottom, 59);
}

TEST_F(RedrawQueue, NearbyAreasFlushAsOneFromTheSnapshot) {
    queue(0, 0, 10, 10, 1);
    queue(13, 0, 20, 10, 2);   // 3 pixels to the right: joins
    queue(25, 0, 30, 10, 1);   // 5 pixels from the grown area: a second area
    ASSERT_EQ(EditFlushOneDeferredRedraw(), 1);
    ASSERT_EQ(renders().size(), 1u);
    const RenderCall& r = renders()[0];
    EXPECT_EQ(r.page, CgRedrawQueue().snapshot);
    EXPECT_NE(r.page, p);
    EXPECT_EQ(r.rect.left, 0);
    EXPECT_EQ(r.rect.right, 20);
    EXPECT_EQ(r.mode, 3 | 12);
    EXPECT_TRUE(r.page->flags & LF_READONLY);
    EXPECT_FALSE(p->flags & LF_READONLY);
    // The copy renders into the live page's work block.
    EXPECT_EQ(LayoutGetWorkBlock(r.page), page->work.get());
    EXPECT_EQ(EditFlushDeferredRedraw(), 1);
    EXPECT_EQ(renders().back().rect.left, 25);
    EXPECT_EQ(EditFlushDeferredRedraw(), 0);
    EXPECT_EQ(renders().size(), 2u);

    // A render of the copy itself never queues.
    EditQueueDeferredRedraw(CgRedrawQueue().snapshot, nullptr, 0, 0, 5, 5, 3);
    EXPECT_EQ(pending(), 0);
}

TEST_F(RedrawQueue, HoldKeepsAreasUntilReleased) {
    queue(0, 0, 10, 10);
    EditHoldDeferredRedraws(0);
    EXPECT_EQ(CgEditorState().redrawHold, 1);
    EXPECT_EQ(EditFlushOneDeferredRedraw(), 0);
    EXPECT_TRUE(renders().empty());
    EditHoldDeferredRedraws(1);
    EXPECT_EQ(EditFlushOneDeferredRedraw(), 1);
    EXPECT_EQ(renders().size(), 1u);
}

TEST_F(RedrawQueue, FullQueueRendersTheUnionAtOnce) {
    for (int i = 0; i < 256; ++i) queue(i * 10, 0, i * 10 + 2, 5, i == 7 ? 2 : 1);
    EXPECT_EQ(pending(), 256);
    EXPECT_TRUE(renders().empty());
    EngineRect r{-5, 100, 0, 110};
    EditQueueDeferredRedraw(p, &r, -5, 100, 6, 11, 1);
    ASSERT_EQ(renders().size(), 1u);
    const RenderCall& u = renders()[0];
    EXPECT_EQ(u.page, p);
    EXPECT_EQ(u.rect.left, -5);
    EXPECT_EQ(u.rect.right, 2552);
    EXPECT_EQ(u.rect.top, 0);
    EXPECT_EQ(u.rect.bottom, 110);
    EXPECT_EQ(u.mode, 1 | 2 | 12);
    EXPECT_EQ(pending(), 0);
}

TEST_F(RedrawQueue, MergeKeepsEntriesInsideTheUnion) {
    queue(0, 0, 100, 100, 1);
    queue(10, 10, 20, 20, 2);
    queue(200, 0, 210, 10, 4);
    EngineRect u{};
    int mode = 0;
    ASSERT_EQ(EditMergeDeferredRect(&u, &mode), 1);
    EXPECT_EQ(u.right, 210);
    EXPECT_EQ(mode, 1 | 4);
    EXPECT_EQ(pending(), 1);  // the one inside stays queued
    EditClearDeferredRedraws();
    EXPECT_EQ(EditMergeDeferredRect(&u, &mode), 0);
    EXPECT_EQ(CgRedrawQueue().snapshot, nullptr);
    EXPECT_EQ(CgRedrawQueue().writePos, 0);
}

TEST_F(RedrawQueue, WithoutMemoryForTheCopyTheRequestRendersAtOnce) {
    CgMemFailAtLeast(LAYOUT_REC_BYTES);
    queue(0, 0, 10, 10, 3);
    CgMemFailAtLeast(0);
    EXPECT_EQ(CgRedrawQueue().snapshot, nullptr);
    EXPECT_EQ(pending(), 0);
    ASSERT_EQ(renders().size(), 1u);
    EXPECT_EQ(renders()[0].mode, 15);
    EXPECT_EQ(renders()[0].page, p);
}

TEST_F(RedrawQueue, DamagedSnapshotShowsTheMessageAndRendersNothing) {
    queue(0, 0, 10, 10);
    CgRedrawQueue().snapshot->fileCode = 0;
    EXPECT_EQ(EditFlushDeferredRedraw(), 1);
    EXPECT_TRUE(renders().empty());
    EXPECT_EQ(countOf(REDRAW_BAD_LAYOUT_STRING), 1);
    EXPECT_EQ(EditFlushDeferredRedraw(), 0);
}

// A render that walks the copy's lists as a whole page would.
int g_walked = 0;
void walkingRender(LAYOUT_REC* page, const EngineRect*, int, int, int, int, int, void*) {
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        page->xLayer = int16_t(L);
        for (TE_RECORD* t = LayoutNextTE(page, nullptr); t; t = LayoutNextTE(page, t)) ++g_walked;
    }
}

TEST_F(RedrawQueue, SnapshotIsAWholePageBlock) {
    // The current line links to a cell at the end of the pool, past the used cells.
    te->txTENext = LAYOUT_CELLS - 4;
    ASSERT_GT(LAYOUT_CELLS - 4, p->TXXFree);
    EditSetRenderEntry(walkingRender);
    queue(0, 0, 10, 10);
    g_walked = 0;
    EXPECT_EQ(EditFlushDeferredRedraw(), 1);
    EXPECT_GT(g_walked, 0);
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(CgRedrawQueue().snapshot) + LAYOUT_REC_BYTES - 1;
    EXPECT_EQ(*tail, 0);
    te->txTENext = -1;
}

uint8_t* bytesOf(LAYOUT_REC* page) { return reinterpret_cast<uint8_t*>(page); }

TEST_F(RedrawQueue, RefreshedCopyHoldsThePageAsItIsNow) {
    // The page holds 40 cells more, with bytes in them; then gives them back
    // (they keep their bytes in the live page, past its used cells).
    const int cells = p->TXXFree, more = 40;
    ASSERT_LT(cells + more, LAYOUT_CELLS);
    const size_t usedBefore = size_t(LayoutGetUsedBytes(p));
    p->TXXFree = int16_t(cells + more);
    std::memset(bytesOf(p) + usedBefore, 0x5A, size_t(8 * more));
    queue(0, 0, 10, 10);
    ASSERT_NE(CgRedrawQueue().snapshot, nullptr);
    EXPECT_EQ(bytesOf(CgRedrawQueue().snapshot)[usedBefore + 8 * more - 1], 0x5A);
    p->TXXFree = int16_t(cells);
    te->txBase = int16_t(te->txBase + 7);
    queue(0, 0, 10, 10);
    const uint8_t* copy = bytesOf(CgRedrawQueue().snapshot);
    EXPECT_EQ(std::memcmp(copy, p, usedBefore), 0);
    for (size_t i = usedBefore; i < usedBefore + 8 * more; ++i) ASSERT_EQ(copy[i], 0) << i;

    // Cells a render of the copy took are gone from the next copy too.
    LAYOUT_REC* snap = CgRedrawQueue().snapshot;
    snap->TXXFree = int16_t(cells + 3);
    std::memset(bytesOf(snap) + usedBefore, 0x33, 24);
    queue(0, 0, 10, 10);
    copy = bytesOf(CgRedrawQueue().snapshot);
    EXPECT_EQ(std::memcmp(copy, p, usedBefore), 0);
    for (size_t i = usedBefore; i < usedBefore + 24; ++i) ASSERT_EQ(copy[i], 0) << i;
    EXPECT_EQ(copy[LAYOUT_REC_BYTES - 1], 0);
    te->txBase = int16_t(te->txBase - 7);
}

}  // namespace
