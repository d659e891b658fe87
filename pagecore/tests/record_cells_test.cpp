#include <cstring>
#include <random>

#include "page_fixture.h"

using namespace pagetest;

class CellPool : public PageTest {};

TEST_F(CellPool, AllocatorCases) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    EXPECT_EQ(LayoutGetUsedBytes(p), 5378);
    EXPECT_EQ(LayoutAllocCells(p, 8), 0);
    EXPECT_EQ(p->TXXFree, 1);
    EXPECT_EQ(LayoutAllocCells(p, 7), -1);  // less than one cell

    // The reserve: on a compacted page the head decides.
    p->TXXFree = 31480;
    EXPECT_EQ(LayoutAllocCells(p, 64), -1);
    EXPECT_EQ(LayoutAllocCells(p, 56), 31480);

    // Nearly full is set past 30,988 and cleared by compaction.
    LayoutInitCellPool(p);
    p->TXXFree = 30985;
    EXPECT_EQ(LayoutAllocCells(p, 32), 30985);
    EXPECT_EQ(pg.work->poolNearlyFull, 1);
    LayoutCompact(p);
    EXPECT_EQ(pg.work->poolNearlyFull, 0);
    EXPECT_EQ(p->TXXFree, 0);

    // Two free cells at the end of the list never make a two-cell record.
    p->TXXFree = 100;
    p->cells[101][6] = p->cells[101][7] = 0xFF;  // 100 -> 101 -> end
    EXPECT_EQ(LayoutAllocCells(p, 16), -1);
    EXPECT_EQ(LayoutAllocCells(p, 8), 100);
}

TEST_F(CellPool, FreeingAChainReturnsEveryRecord) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    int a = LayoutAllocCells(p, 8), b = LayoutAllocCells(p, 8), c = LayoutAllocCells(p, 8);
    LayoutRec<TX_CHAR>(p, a)->txCNext = int16_t(c);  // a -> c -> b: not contiguous
    LayoutRec<TX_CHAR>(p, c)->txCNext = int16_t(b);
    int before = LayoutCountFreeCells(p);
    LayoutFreeCells(p, a, 8);
    EXPECT_EQ(LayoutCountFreeCells(p), before + 3);
    EXPECT_EQ(sumAllCells(p), 32000);
    LayoutFreeCells(p, -1, 8);  // nothing
    EXPECT_EQ(LayoutCountFreeCells(p), before + 3);
}

// Walks a compacted page in the canonical order and checks that every record
// starts where the previous one ended.
static void expectCanonical(LAYOUT_REC* p, LayoutWorkBlock* w) {
    int next = 0;
    auto expectList = [&](int head, int cells) {
        for (int i = head; i != -1;) {
            ASSERT_EQ(i, next);
            next += cells;
            int16_t link;
            std::memcpy(&link, reinterpret_cast<const uint8_t*>(p->cells) + size_t(i) * 8 + cells * 8 - 2, 2);
            i = link;
        }
    };
    auto attached = [&](int head) {
        for (int i = head; i != -1;) {
            ASSERT_EQ(i, next);
            next += 4;
            auto* te = LayoutRec<TE_RECORD>(p, i);
            expectList(te->txFirst, 1);
            if (te->txFlags & TX_XLINK) expectList(te->txTEExt, 4);
            i = te->txTENext;
        }
    };
    for (int L = 0; L < 10; ++L) {
        for (int i = p->TEFirst[L]; i != -1; i = LayoutRec<TE_RECORD>(p, i)->txTENext)
            expectList(LayoutRec<TE_RECORD>(p, i)->txFirst, 1);
        for (int i = p->TEFirst[L]; i != -1;) {
            ASSERT_EQ(i, next);
            next += 4;
            auto* te = LayoutRec<TE_RECORD>(p, i);
            if (te->txFlags & TX_XLINK) expectList(te->txTEExt, 4);
            i = te->txTENext;
        }
        for (int i = p->GEFirst[L]; i != -1; i = LayoutRec<GE_RECORD>(p, i)->gGENext) {
            auto* ge = LayoutRec<GE_RECORD>(p, i);
            if (GeHasPoints(ge)) expectList(ge->gPolypoints, 1);
            if (GeHasText(ge)) attached(ge->TEFirst);
        }
        expectList(p->GEFirst[L], 4);
    }
    expectList(p->SEFirst, 10);
    for (int i = p->VLSFirst; i != -1;) {
        ASSERT_EQ(i, next);
        next += LayoutRec<VLSHeader>(p, i)->size;
        i = LayoutRec<VLSHeader>(p, i)->next;
    }
    for (auto& slot : p->drawStyle)
        if (GeHasPoints(&slot)) expectList(slot.gPolypoints, 1);
    expectList(p->CRFirst, 8);
    if (GeHasPoints(&w->pendingGE)) expectList(w->pendingGE.gPolypoints, 1);
    EXPECT_EQ(p->TXXFree, next);
}

TEST_F(CellPool, CompactionKeepsOrderAndSplitsSharedLists) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    // Layer 0: "abc" with a run on 'b', and a shallow copy sharing its characters.
    p->xLayer = 0;
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    typeText(p, "abc");
    ASSERT_EQ(LayoutSplitAttrRun(p, 1), 1);
    te->txBase = 300;
    TE_RECORD* copy = LayoutNewTEAfter(p, te, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->txFirst, te->txFirst);
    int16_t copyId = copy->txID;
    // Scatter the pool: free records in the middle.
    int junk = LayoutAllocCells(p, 64);
    LayoutFreeCells(p, junk, 64);
    // Layer 1: a polygon with points, and a text box with its attached text.
    p->xLayer = 1;
    GE_RECORD* poly = LayoutGetCurrentGE(p);
    poly->gSize[0] = 40;
    poly->gSize[1] = 20;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, poly, 1), 1);
    ASSERT_EQ(LayoutAllocGEAfter(p, 0), 1);
    GE_RECORD* box = LayoutGetGEByIndex(p, 1);
    box->gPrimitive = GE_TEXTBOX;
    box->TEFirst = -1;
    int bt = LayoutAllocCells(p, 32);
    LayoutInitDefaultTE(p, LayoutRec<TE_RECORD>(p, bt));
    LayoutRec<TE_RECORD>(p, bt)->txTENext = -1;
    LayoutInitTEChars(p, LayoutRec<TE_RECORD>(p, bt));
    box->TEFirst = int16_t(bt);
    LayoutSetCurTE(p, LayoutRec<TE_RECORD>(p, bt));
    typeText(p, "xy");
    ASSERT_EQ(LayoutSplitAttrRun(p, 0), 1);
    // A second attached element with characters and a run of its own: each
    // attached element is followed by its characters and runs before the next.
    int bt2 = LayoutAllocCells(p, 32);
    LayoutInitDefaultTE(p, LayoutRec<TE_RECORD>(p, bt2));
    LayoutRec<TE_RECORD>(p, bt2)->txTENext = -1;
    LayoutInitTEChars(p, LayoutRec<TE_RECORD>(p, bt2));
    LayoutRec<TE_RECORD>(p, bt)->txTENext = int16_t(bt2);
    LayoutSetCurTE(p, LayoutRec<TE_RECORD>(p, bt2));
    typeText(p, "zw");
    ASSERT_EQ(LayoutSplitAttrRun(p, 1), 1);
    // Layer 1's second text element (sharing the first one's end cell) is current.
    ASSERT_NE(LayoutNewTEAfter(p, LayoutGetTEByIndex(p, 0), 0), nullptr);
    p->TEIndex[1] = 1;
    p->GEIndex[1] = 1;
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    const int16_t curTEId = LayoutCurTE(p)->txID, curGEId = LayoutCurGE(p)->gID;
    uint8_t clock[CLOCK_FORMAT_BYTES];
    LayoutGetClockFormat(p, clock);  // a string record
    EXPECT_EQ(sumAllCells(p), 32000 + 4 + 1);  // the shared characters count twice

    int used = LayoutCompact(p);
    EXPECT_EQ(used, 5378 + 8 * p->TXXFree);
    EXPECT_EQ(p->xLayer, 1);
    expectCanonical(p, pg.work.get());
    EXPECT_EQ(sumAllCells(p), 32000);
    EXPECT_EQ(LayoutCurGE(p)->gPrimitive & 15, GE_TEXTBOX);
    EXPECT_EQ(LayoutCurGE(p)->gID, curGEId);
    EXPECT_EQ(LayoutCurTE(p)->txID, curTEId);
    EXPECT_EQ(textOf(p, LayoutRec<TE_RECORD>(p, LayoutCurGE(p)->TEFirst)), "xy");
    EXPECT_EQ(textOf(p, LayoutRec<TE_RECORD>(p, LayoutRec<TE_RECORD>(p, LayoutCurGE(p)->TEFirst)->txTENext)), "zw");

    p->xLayer = 0;
    TE_RECORD* a = LayoutGetTEByIndex(p, 0);
    TE_RECORD* b = LayoutGetTEByIndex(p, 1);
    EXPECT_EQ(a->txBase, 300);
    EXPECT_EQ(b->txID, copyId);
    EXPECT_NE(a->txFirst, b->txFirst);  // the shared list was split
    EXPECT_EQ(textOf(p, a), "abc");
    EXPECT_EQ(textOf(p, b), "abc");
    EXPECT_TRUE(a->txFlags & TX_XLINK);
    EXPECT_EQ(LayoutRec<TE_RECORD>(p, a->txTEExt)->txFirst, 1);

    // A second compaction changes nothing.
    p->xLayer = 1;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutSetCurGE(p, LayoutGetCurrentGE(p));
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + used);
    LayoutCompact(p);
    for (int i = 0; i < used; ++i)
        if (before[size_t(i)] != reinterpret_cast<uint8_t*>(p)[i]) ADD_FAILURE() << "byte " << i << " changed";
}

TEST_F(CellPool, ReadOnlyPageIsNeitherCompactedNorCounted) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    typeText(p, "hello");
    LayoutUnlinkTE(p, 0, &p->TEFirst[0]);  // leaves its characters behind
    p->flags |= LF_READONLY;
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + sizeof *p);
    LayoutCompact(p);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    EXPECT_EQ(std::memcmp(before.data(), p, sizeof *p), 0);
}

TEST_F(CellPool, CountMismatchIsRepaired) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    typeText(p, "hello");
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    LayoutUnlinkTE(p, 0, &p->TEFirst[0]);
    EXPECT_NE(sumAllCells(p), 32000);
    EXPECT_EQ(LayoutVerifyCellCount(p), 1);
    EXPECT_EQ(sumAllCells(p), 32000);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(CellPool, CyclicFreeListReportsOnceAndEnds) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    int16_t back = 5;
    std::memcpy(p->cells[20] + 6, &back, 2);  // 0..20 -> 5 -> ... -> 20 -> 5
    int n = LayoutCountFreeCells(p);
    EXPECT_GT(n, 32000);
    EXPECT_EQ(countOf(2832), 1);
}

TEST_F(CellPool, NoScratchMemoryLeavesThePage) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    int junk = LayoutAllocCells(p, 64);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + sizeof *p);
    CgMemFailAtLeast(256000);
    int used = LayoutCompact(p);
    CgMemFailAtLeast(0);
    EXPECT_EQ(used, LayoutGetUsedBytes(p));
    EXPECT_EQ(countOf(2834), 1);
    EXPECT_EQ(std::memcmp(before.data(), p, sizeof *p), 0);
    (void)junk;
}

TEST_F(CellPool, DamagedListsEndWalks) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    // A text list whose element links to itself, a graphic head past the pool,
    // a character list that leaves the pool.
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    te->txTENext = pg.idx(te);
    p->GEFirst[1] = 31999;
    p->xLayer = 2;
    LayoutGetTEByIndex(p, 0)->txFirst = -7;
    p->xLayer = 0;
    EXPECT_EQ(LayoutLastTEIndex(p), 0);  // the loop is seen: one element
    p->xLayer = 1;
    EXPECT_EQ(LayoutNextGE(p, nullptr), nullptr);
    EXPECT_EQ(LayoutLastGEIndex(p), -1);
    p->xLayer = 2;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    EXPECT_EQ(LayoutCountChars(p), 0);
    EXPECT_EQ(LayoutInsertChar(p, 0, 'a', 1, 0, 0), -1);
    p->xLayer = 0;
    LayoutVerifyCellCount(p);  // compacts: the loop is copied once
    EXPECT_EQ(LayoutLastTEIndex(p), 0);
    EXPECT_EQ(sumAllCells(p), 32000);
}

TEST_F(CellPool, RandomBytesNeverLeaveTheBlock) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        Page pg;
        LAYOUT_REC* p = pg.p;
        auto* bytes = reinterpret_cast<uint8_t*>(p->cells);
        // Damage a band of cells and some list heads.
        int start = int(rng() % 2000) * 8, len = int(rng() % 4000) * 8;
        for (int i = start; i < start + len && i < int(sizeof p->cells); ++i) bytes[i] = uint8_t(rng());
        for (int k = 0; k < 4; ++k) {
            p->TEFirst[rng() % 10] = int16_t(rng() % 40);
            p->GEFirst[rng() % 10] = int16_t(rng() % 40);
        }
        p->VLSFirst = int16_t(rng() % 40);
        p->SEFirst = int16_t(rng() % 40);
        p->CRFirst = int16_t(rng() % 40);
        p->TXXFree = int16_t(rng() % 32000);
        LayoutVerifyCellCount(p);
        LayoutCompact(p);
        for (int L = 0; L < 10; ++L) {
            p->xLayer = int16_t(L);
            LayoutLastTEIndex(p);
            LayoutSetCurTE(p, LayoutGetCurrentTE(p));
            LayoutCountChars(p);
            LayoutMergeAttrRuns(p, 0, 0, 0);
        }
        LayoutRemapFonts(p);
        LayoutPurgeOrphanRecords(p);
        LayoutComputeCRC(p);
        // The steps a loaded page goes through.
        p->flags = uint16_t(p->flags & ~LF_VALIDID) | LF_DBCS;
        LayoutScaleToDisplay(p, 360, 243, 1.0, 0);
        LayoutEnsureLayerLists(p, nullptr);
        LayoutSortTEsByBaseline(p);
        LayoutRevealLayerHasText(p);
        EXPECT_LE(LayoutGetUsedBytes(p), LAYOUT_REC_BYTES);
    }
}

TEST_F(CellPool, NegativeIndexInsertsStayInsideThePage) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    int16_t freeHead = p->TXXFree;
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    TE_RECORD* copy = LayoutNewTEAfter(p, nullptr, -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(first->txTENext, pg.idx(copy));
    EXPECT_EQ(LayoutLastTEIndex(p), 1);
    EXPECT_NE(p->TXXFree, freeHead);  // allocated, not overwritten through cell -1

    int16_t oldFirst = p->GEFirst[0];
    ASSERT_EQ(LayoutAllocGEAfter(p, -1), 1);
    EXPECT_EQ(LayoutLastGEIndex(p), 1);
    EXPECT_EQ(LayoutGetGEByIndex(p, 1), LayoutRec<GE_RECORD>(p, oldFirst));
    EXPECT_EQ(LayoutGetGEByIndex(p, 0)->gPrimitive, 0);  // the new, zeroed element
    EXPECT_EQ(LayoutGetGEByIndex(p, 0)->gPolypoints, -1);
    EXPECT_EQ(LayoutVerifyCellCount(p), 1);  // the copy shared its characters
    EXPECT_EQ(sumAllCells(p), 32000);
    EXPECT_EQ(LayoutAllocGEAfter(p, 9), 0);  // no such element
}

TEST_F(CellPool, ElementIdsSkipMarkedOnes) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutRebuildElementIds(p);
    std::vector<int16_t> used;
    for (int L = 0; L < 10; ++L) {
        p->xLayer = int16_t(L);
        used.push_back(LayoutGetTEByIndex(p, 0)->txID);
        used.push_back(LayoutGetGEByIndex(p, 0)->gID);
    }
    for (int k = 0; k < 30; ++k) {
        int16_t id = LayoutNewElementId(p);
        EXPECT_NE(id, 0);
        for (int16_t u : used) EXPECT_NE(id, u);
    }
    pg.work->idCounter = 65535;
    EXPECT_EQ(LayoutNewElementId(p), 0);  // wrapped: no id
    EXPECT_NE(LayoutNewElementId(p), 0);
}

TEST_F(CellPool, ShortCopiesChainTheirSpareCellsOnly) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutCompact(p);
    const int used = p->TXXFree;
    // A copy with no spare cells has an empty free list: nothing in use is handed out.
    LayoutExtendCellPool(p, used);
    EXPECT_EQ(p->TXXFree, -1);
    EXPECT_EQ(p->TXXFreeEnd, -1);
    EXPECT_EQ(LayoutAllocCells(p, 8), -1);
    EXPECT_EQ(LayoutAllocCells(p, 8), -1);
    // Two spare cells: both are used, then the list is empty and the tail hint cleared.
    p->TXXFree = int16_t(used);
    LayoutExtendCellPool(p, used + 2);
    EXPECT_EQ(p->TXXFreeEnd, used + 1);
    EXPECT_EQ(LayoutAllocCells(p, 8), used);
    EXPECT_EQ(LayoutAllocCells(p, 8), used + 1);
    EXPECT_EQ(p->TXXFree, -1);
    EXPECT_EQ(p->TXXFreeEnd, -1);
    EXPECT_EQ(LayoutAllocCells(p, 8), -1);
    // Freeing into the empty list makes the freed cell head and tail.
    LayoutFreeCells(p, used, 8);
    EXPECT_EQ(p->TXXFree, used);
    EXPECT_EQ(p->TXXFreeEnd, used);
    EXPECT_EQ(LayoutCountFreeCells(p), 1);
}

TEST_F(CellPool, FreedRunsGoToTheTailOrOnNqlPagesBackToTheHead) {
    for (bool nql : {false, true}) {
        SCOPED_TRACE(nql);
        Page pg(false);
        LAYOUT_REC* p = pg.p;
        if (nql) p->flags |= LF_NQL;
        ASSERT_EQ(LayoutAllocCells(p, 32), 0);
        ASSERT_EQ(p->TXXFree, 4);
        LayoutFreeCells(p, 0, 32);
        if (nql) {
            EXPECT_EQ(p->TXXFree, 0);  // the run sat right before the head
            EXPECT_EQ(LayoutAllocCells(p, 32), 0);
        } else {
            EXPECT_EQ(p->TXXFree, 4);
            EXPECT_EQ(p->TXXFreeEnd, 3);
            EXPECT_EQ(LayoutAllocCells(p, 8), 4);
        }
        EXPECT_EQ(LayoutCountFreeCells(p) + (nql ? 4 : 1), 32000);
    }
}
