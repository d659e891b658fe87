/*
 * Exercises the text and graphic element lists of a page: lookup by index, character and point
 * editing, attribute runs, sorting, layers, copies and width estimates. All but the last test
 * build a Page from the fixture and work on its record p. Calls that take no element act on the
 * current one, so a test selects it first through current or LayoutSetCurGE. Records refer to each
 * other by number and LayoutRec turns a number into a pointer, with -1 ending a chain. Several
 * tests close by checking that the cells still add up to 32000, so edits neither lose nor double a
 * cell.
 */
#include <algorithm>

#include "page_fixture.h"

using namespace pagetest;

class Lists : public PageTest {};

// Looks up the current element and selects it in one step, because LayoutInsertChar,
// LayoutDeleteChar and LayoutSplitAttrRun take only the page and rely on that selection.
static TE_RECORD* current(LAYOUT_REC* p) {
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    return te;
}

TEST_F(Lists, CurrentElementAndIndices) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    ASSERT_NE(LayoutNewTEAfter(p, first, 0), nullptr);
    ASSERT_NE(LayoutNewTEAfter(p, nullptr, 1), nullptr);
    EXPECT_EQ(LayoutLastTEIndex(p), 2);
    // Index 7 lies past the last element, 2. The lookup falls back to the first element and also
    // writes 0 back to the page, so reading the current element can change TEIndex.
    p->TEIndex[0] = 7;
    EXPECT_EQ(LayoutGetCurrentTE(p), first);
    EXPECT_EQ(p->TEIndex[0], 0);
    EXPECT_EQ(LayoutGetTEByIndex(p, -3), first);

    Page empty(false);
    EXPECT_EQ(LayoutGetCurrentTE(empty.p), nullptr);
    // A text list without elements reports last index 0, while the graphic list reports -1. A 0
    // from LayoutLastTEIndex therefore does not prove that an element exists.
    EXPECT_EQ(LayoutLastTEIndex(empty.p), 0);
    EXPECT_EQ(LayoutGEMaxIndex(empty.p), 0);
    EXPECT_EQ(LayoutLastGEIndex(empty.p), -1);
}

TEST_F(Lists, CharactersAreInsertedClampedAndDeleted) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    current(p);
    EXPECT_GE(LayoutInsertChar(p, 0, 'b', 10, 300, -500), 0);
    // Inserting at 0 pushes 'b' to index 1, which is where the clamped values are read below: 300
    // becomes 127 and -500 becomes -127.
    EXPECT_GE(LayoutInsertChar(p, 0, 'a', 10, 0, 0), 0);
    EXPECT_GE(LayoutInsertChar(p, 99, 'c', 10, 0, 0), 0);  // past the end: before the end-of-text cell
    EXPECT_EQ(textOf(p, LayoutCurTE(p)), "abc");
    TX_CHAR* b = LayoutGetTXCharPtr(p, 1);
    EXPECT_EQ(b->txCAdj, 127);
    EXPECT_EQ(b->txCKern, -127);
    // The adjustments add to the stored value and then clamp: 127 + 100 stops at 127, and -127 +
    // 300 = 173 also stops at 127.
    EXPECT_EQ(LayoutAdjustCharAdj(p, 1, 100), 127);
    EXPECT_EQ(LayoutAdjustCharKern(p, 1, 300), 127);
    LayoutSetCharAt(p, 0, 'A', 12, -200);
    EXPECT_EQ(LayoutGetTECharAt(p, 0), 'A');
    EXPECT_EQ(LayoutGetTXCharPtr(p, 0)->txCAdj, -127);
    LayoutDeleteChar(p, 1);
    EXPECT_EQ(textOf(p, LayoutCurTE(p)), "Ac");
    LayoutDeleteChar(p, 2);  // the end-of-text cell stays
    LayoutDeleteChar(p, 9);
    EXPECT_EQ(LayoutCountChars(p), 2);
    EXPECT_EQ(TEGetCharAt(p, nullptr, 0), 0);
    EXPECT_EQ(sumAllCells(p), 32000);
}

TEST_F(Lists, PointsKeepAPolygonAndBoundTheFirst128) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = LayoutGetCurrentGE(p);
    LayoutSetCurGE(p, ge);
    ge->gSize[0] = 10;
    ge->gSize[1] = 10;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);  // four points
    // Of four points three remain, at indices 0 to 2, so index 3 yields null.
    LayoutDeleteGEPoint(p, 0);
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 2, nullptr) != nullptr, true);
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 3, nullptr), nullptr);
    LayoutDeleteGEPoint(p, 0);  // a triangle stays a triangle
    EXPECT_NE(LayoutGetGEPoint(p, ge, 2, nullptr), nullptr);

    GE_POINT px;
    ge->gCrsr[0] = 100;
    ge->gCrsr[1] = 50;
    // With an output point the call converts to page pixels: the stored sixteenths are divided by
    // 16 and the element's position is added. With null it returns the stored point itself, which
    // the loop below writes through.
    LayoutGetGEPoint(p, ge, 0, &px);
    GE_POINT* raw = LayoutGetGEPoint(p, ge, 0, nullptr);
    EXPECT_EQ(px.geX, raw->geX / 16 + 100);

    // 130 points: the bounds of the first 128, nothing rewritten.
    while (LayoutGetGEPoint(p, ge, 129, nullptr) == nullptr) ASSERT_EQ(LayoutInsertGEPoint(p, ge, 0), 1);
    // Multiples of 16 put point k exactly k pixels from the left edge, and y runs through 0 to 6.
    for (int k = 0; k < 130; ++k) {
        GE_POINT* pt = LayoutGetGEPoint(p, ge, k, nullptr);
        pt->geX = int16_t(16 * k);
        pt->geY = int16_t(16 * (k % 7));
    }
    EngineRect r;
    // Index -1 moves no point. Points 128 and 129 lie furthest right, so a right edge of 227
    // instead of 229 shows that they were left out.
    ASSERT_NE(LayoutGetGEPointBounds(p, ge, -1, 0, 0, &r), nullptr);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 100 + 127);
    EXPECT_EQ(r.bottom, 50 + 6);
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 5, nullptr)->geX, 16 * 5);
}

TEST_F(Lists, BoundsNormaliseAndMirror) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = LayoutGetCurrentGE(p);
    LayoutSetCurGE(p, ge);
    ge->gSize[0] = 8;
    ge->gSize[1] = 4;
    ge->gCrsr[0] = 10;
    ge->gCrsr[1] = 10;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);  // (0,32) (64,63) (127,32) (64,0)
    EngineRect r;
    ASSERT_NE(LayoutGetGEPointBounds(p, ge, 0, -5, 0, &r), nullptr);  // point 0 moves 5 left
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 0, nullptr)->geX, 0);
    // Point 1 stood at pixel 64 / 16 + 10 = 14. Once point 0 sits at 5, the stored points are
    // counted from that new left edge, giving 9 * 16 = 144. Giving a point index thus rewrites the
    // list as well as measuring it.
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 1, nullptr)->geX, (14 - 5) * 16);
    LayoutMirrorGEPoints(p, 1, 0);  // the leftmost point becomes the rightmost
    int maxX = 0;
    for (int k = 0; k < 4; ++k) maxX = std::max<int>(maxX, LayoutGetGEPoint(p, ge, k, nullptr)->geX);
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 0, nullptr)->geX, maxX);
    // Without this, points that had all collapsed to 0 would pass the comparison above.
    EXPECT_GT(maxX, 0);
}

TEST_F(Lists, SplitThenNormaliseRemovesAnEqualRun) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = current(p);
    typeText(p, "hello");
    ASSERT_EQ(LayoutSplitAttrRun(p, 2), 1);
    ASSERT_TRUE(te->txFlags & TX_XLINK);
    TE_RECORD* run = LayoutRec<TE_RECORD>(p, te->txTEExt);
    // In a run, txFirst is the first character and txIndex the number of characters; in the
    // element itself txIndex is the caret. The split covers character 2 alone, so character 3
    // belongs to the element again.
    EXPECT_EQ(run->txFirst, 2);
    EXPECT_EQ(run->txIndex, 1);
    EXPECT_EQ(LayoutGetCharAttrRun(p, te, 2, 0), run);
    EXPECT_EQ(LayoutGetCharAttrRun(p, te, 3, 0), te);
    // The run still has the element's attributes, so it is redundant. Removing the last run also
    // clears TX_XLINK, the flag that makes txTEExt meaningful.
    LayoutMergeAttrRuns(p, 0, 0, 0);
    EXPECT_FALSE(te->txFlags & TX_XLINK);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);  // the run was freed, not dropped
}

TEST_F(Lists, NineCharactersMoveOneCharacterPerPass) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = current(p);
    typeText(p, "abcdefghi");
    // Two equal runs 3-5 and 6-8 that differ from the element.
    for (int start : {3, 6}) {
        ASSERT_EQ(LayoutSplitAttrRun(p, start), 1);
        // The chain is followed to its end because the run just split off is the last one.
        int last = te->txTEExt;
        while (LayoutRec<TE_RECORD>(p, last)->txTENext != -1) last = LayoutRec<TE_RECORD>(p, last)->txTENext;
        TE_RECORD* r = LayoutRec<TE_RECORD>(p, last);
        r->txIndex = 3;
        r->txHeight = 99;
    }
    // Give both runs equal colours.
    int a = te->txTEExt, b = LayoutRec<TE_RECORD>(p, a)->txTENext;
    // Colours are kept in separate records, so equal fields alone would not make the two runs
    // equal.
    ColorRecordCopy(p, LayoutGetTEColorRecord(p, LayoutRec<TE_RECORD>(p, b)),
                    LayoutGetTEColorRecord(p, LayoutRec<TE_RECORD>(p, a)));
    // One call moves a single character across the border: 3-5 and 6-8 become 3-6 and 7-8. The two
    // equal runs are not joined at once.
    LayoutMergeAttrRuns(p, 0, 0, 0);
    a = te->txTEExt;
    b = LayoutRec<TE_RECORD>(p, a)->txTENext;
    EXPECT_EQ(LayoutRec<TE_RECORD>(p, a)->txFirst, 3);
    EXPECT_EQ(LayoutRec<TE_RECORD>(p, a)->txIndex, 4);
    EXPECT_EQ(LayoutRec<TE_RECORD>(p, b)->txFirst, 7);
    EXPECT_EQ(LayoutRec<TE_RECORD>(p, b)->txIndex, 2);
}

TEST_F(Lists, ShiftNeverGoesNegative) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = current(p);
    typeText(p, "abcdef");
    LayoutSplitAttrRun(p, 1);
    LayoutSplitAttrRun(p, 4);
    te->txIndex = 2;  // caret after the first run's start, before the second
    // The caret decides what shifts. Run 1 starts before it, so its count changes, 1 - 20 clamped
    // to 0; run 2 starts after it, so its start changes, 4 - 20 clamped to 0.
    TEShiftAttrRuns(p, te, -20);
    TE_RECORD* r1 = LayoutRec<TE_RECORD>(p, te->txTEExt);
    TE_RECORD* r2 = LayoutRec<TE_RECORD>(p, r1->txTENext);
    EXPECT_EQ(r1->txFirst, 1);
    EXPECT_EQ(r1->txIndex, 0);  // count clamped
    EXPECT_EQ(r2->txFirst, 0);  // start clamped
    te->txIndex = 0;
    // With the caret at 0 both starts move, 1 to 4 and 0 to 3, so a run starting right at the
    // caret is shifted too.
    TEShiftAttrRuns(p, te, 3);
    EXPECT_EQ(r1->txFirst, 4);
    EXPECT_EQ(r2->txFirst, 3);
}

TEST_F(Lists, MovingAndSortingElements) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* t0 = LayoutGetTEByIndex(p, 0);
    t0->txBase = 300;
    TE_RECORD* t1 = LayoutNewTEAfter(p, t0, 0);
    t1->txBase = 100;
    TE_RECORD* t2 = LayoutNewTEAfter(p, t1, 0);
    t2->txBase = 200;
    int16_t id300 = t0->txID;
    p->TEIndex[0] = 0;  // the element at 300 is current
    LayoutSortTEsByBaseline(p);
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txBase, 100);
    EXPECT_EQ(LayoutGetTEByIndex(p, 1)->txBase, 200);
    EXPECT_EQ(LayoutGetTEByIndex(p, 2)->txBase, 300);
    EXPECT_EQ(p->TEIndex[0], 2);  // followed the current element
    EXPECT_EQ(LayoutCurTE(p)->txID, id300);

    LayoutMoveTEToLayer(p, 2, 0, 5);
    EXPECT_EQ(LayoutLastTEIndex(p), 1);
    // Index lookups work on the layer in xLayer. Last index 1 means two elements there, so the
    // moved one went in front of the one already present.
    p->xLayer = 5;
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txID, id300);
    EXPECT_EQ(LayoutLastTEIndex(p), 1);
    LayoutMoveGEToLayer(p, 0, 5, 11);  // no such layer: nothing
    EXPECT_EQ(LayoutLastGEIndex(p), 0);
}

TEST_F(Lists, InsertedGraphicElementOwnsCopiedPoints) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* src = LayoutGetCurrentGE(p);
    src->gSize[0] = 10;
    src->gSize[1] = 10;
    src->gCode = 3;
    src->gFlags |= GE_CLOCK;
    ASSERT_EQ(GESetPrimitive(p, GE_CURVE, nullptr, src, 1), 1);
    ASSERT_EQ(LayoutInsertGE(p, 0, 1), 1);
    GE_RECORD* ge = LayoutGetGEByIndex(p, 1);
    EXPECT_EQ(GePrimitive(ge), GE_CURVE);
    // An inserted element gets its own point list, unlike a clone, which shares it.
    EXPECT_NE(ge->gPolypoints, src->gPolypoints);
    EXPECT_NE(ge->gID, src->gID);
    EXPECT_FALSE(ge->gFlags & GE_CLOCK);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID);
    ASSERT_NE(cr, nullptr);
    // Slots count from 1, so slot 3 is index 2.
    EXPECT_EQ(std::memcmp(&cr->CRColor[0][0], &p->GEColor[0][0][2], 4), 0);  // from draw slot 3
    EXPECT_EQ(sumAllCells(p), 32000);
    LayoutDeleteGEAt(p, 1);
    EXPECT_EQ(LayoutLastGEIndex(p), 0);
}

TEST_F(Lists, WidthEstimate) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = current(p);
    typeText(p, "ab\tcd");
    te->txHeight = 40;
    te->txKern = 10;  // 110 % of the height per character
    // Without the text model's character positions lines start at 0.
    LayoutCharPositionHook model = LayoutSetCharPositionHook(nullptr);
    te->txIndex = 3;
    // Each character takes 40 * 110 / 100 = 44. A count of 99 is limited to the text.
    EXPECT_EQ(TEEstimateWidth(p, te, 2), 2 * 44);
    EXPECT_EQ(TEEstimateWidth(p, te, 99), 4 * 44);  // the tab counts nothing
    EXPECT_EQ(te->txIndex, 3);
    LayoutSplitAttrRun(p, 3);
    LayoutRec<TE_RECORD>(p, te->txTEExt)->txHeight = 20;
    // The split gives 'c' a run of its own with height 20, hence 22; a, b and d keep 44.
    EXPECT_EQ(TEEstimateWidth(p, te, 99), 3 * 44 + 22);
    LayoutSetCharPositionHook([](LAYOUT_REC*, TE_RECORD*, int) { return 100; });
    EXPECT_EQ(TEEstimateWidth(p, te, 1), 144);
    LayoutSetCharPositionHook(model);
}

TEST_F(Lists, ClonesGoInFrontAndShareTheirLists) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = current(p);
    typeText(p, "ab");
    te->txBase = 77;
    te->txFlags |= TX_XLINK;  // a run chain the clone must not take over
    te->txTEExt = -1;
    TxSetLocalMod(te, true);
    int16_t oldId = te->txID;
    ASSERT_EQ(LayoutCloneTEAt(p, 0), 1);
    TE_RECORD* copy = LayoutGetTEByIndex(p, 0);
    TE_RECORD* orig = LayoutGetTEByIndex(p, 1);
    EXPECT_EQ(orig->txID, oldId);  // the copied element moved one place back
    EXPECT_NE(copy->txID, oldId);
    EXPECT_EQ(copy->txBase, 77);
    EXPECT_FALSE(copy->txFlags & TX_XLINK);
    EXPECT_FALSE(TxLocalMod(copy));
    EXPECT_EQ(copy->txFirst, orig->txFirst);  // shared characters
    EXPECT_NE(LayoutFindColorRecord(p, copy->txID), nullptr);

    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    ge->gSize[0] = ge->gSize[1] = 8;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    ge->gFlags |= GE_CLOCK;
    int16_t gid = ge->gID;
    // This switch marks new graphic clones as locally changed. It is global, so it is reset right
    // after the call.
    CgSwitches().geLocalModDefault = 1;
    ASSERT_EQ(LayoutCloneGEAt(p, 0), 1);
    CgSwitches().geLocalModDefault = 0;
    GE_RECORD* gcopy = LayoutGetGEByIndex(p, 0);
    EXPECT_EQ(LayoutGetGEByIndex(p, 1)->gID, gid);
    EXPECT_NE(gcopy->gID, gid);
    EXPECT_FALSE(gcopy->gFlags & GE_CLOCK);
    EXPECT_TRUE(gcopy->gFlags & GE_LOCALMOD);
    EXPECT_EQ(gcopy->gPolypoints, LayoutGetGEByIndex(p, 1)->gPolypoints);  // shared points
    EXPECT_EQ(LayoutCloneGEAt(p, 5), 0);
    // Compaction splits what the clones share.
    LayoutCompact(p);
    // Each clone now has its own list, so editing one no longer touches the other.
    EXPECT_NE(LayoutGetTEByIndex(p, 0)->txFirst, LayoutGetTEByIndex(p, 1)->txFirst);
    EXPECT_NE(LayoutGetGEByIndex(p, 0)->gPolypoints, LayoutGetGEByIndex(p, 1)->gPolypoints);
    EXPECT_EQ(textOf(p, LayoutGetTEByIndex(p, 0)), "ab");
    EXPECT_EQ(sumAllCells(p), 32000);
}

TEST_F(Lists, AttributeCopiesKeepIdsLinksAndAngle) {
    TE_RECORD src{}, dst{};
    src.txFont = 5;
    src.txHeight = 60;
    src.txGroupByte = 0x80 | 12;  // locally changed, slot 12
    src.txSCaps = 0x80 | 30;      // new style, small caps 30
    src.txFlags = uint16_t(TX_ITALIC | TX_UNDERLINE | TX_XLINK | (9 << 7));
    dst.txID = 44;
    dst.txFirst = 3;
    dst.txTENext = 8;
    // The angle sits from bit 7 upwards. The target keeps its 2 and its TX_GOTEXT, takes italic
    // and underline, and gains TX_DIRTY; the source's TX_XLINK stays behind because the run chain
    // is not copied.
    dst.txFlags = uint16_t(TX_GOTEXT | (2 << 7));
    TECopyAttributes(&dst, &src);
    EXPECT_EQ(dst.txFont, 5);
    EXPECT_EQ(dst.txHeight, 60);
    EXPECT_EQ(TxCGroup(&dst), 12);
    EXPECT_FALSE(TxLocalMod(&dst));  // its own
    EXPECT_EQ(dst.txSCaps, 0x80 | 30);
    EXPECT_EQ(dst.txFlags, uint16_t(TX_ITALIC | TX_UNDERLINE | TX_GOTEXT | TX_DIRTY | (2 << 7)));
    EXPECT_EQ(dst.txID, 44);
    EXPECT_EQ(dst.txFirst, 3);
    EXPECT_EQ(dst.txTENext, 8);

    GE_RECORD gs{}, gd{};
    // Distinct values 1 to 7 reveal a style byte copied to the wrong place. Of the flags, only
    // GE_HASSTYLE crosses over.
    for (int i = 0; i < 7; ++i) reinterpret_cast<uint8_t*>(&gs)[i] = uint8_t(i + 1);
    gs.gFlags = GE_HASSTYLE | GE_CLOCK;
    gd.gFlags = GE_LOCALMOD;
    gd.gID = 9;
    GECopyStyleBytes(&gd, &gs);
    EXPECT_EQ(gd.gBevlType, 4);
    EXPECT_EQ(gd.gFlags, GE_LOCALMOD | GE_HASSTYLE);
    EXPECT_EQ(gd.gID, 9);
}
