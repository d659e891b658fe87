/*
 * Checks the values a freshly made page starts with, and the steps that fit a loaded page to the
 * running program: scaling, element ids, symbol codes, font codes, checksum and integrity check.
 * Apart from the handle test, each test makes a Page, works on its LAYOUT_REC through pg.p and
 * reads the results back from that same record. The element calls work on the layer held in
 * xLayer, so a test sets xLayer before it fetches an element. Settings, switches and font hooks
 * live outside the page, so they have to be set before the call that depends on them.
 */
#include "page_fixture.h"

using namespace pagetest;

class DefaultPage : public PageTest {};

TEST_F(DefaultPage, FieldsOfTheDefaultPage) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    EXPECT_EQ(p->fileCode, 0xADE1);
    EXPECT_EQ(p->slyVersion, 5);
    EXPECT_EQ(p->pXPIXELS, 720);
    EXPECT_EQ(p->pYLINES, 486);
    // The window holds the last pixel, not the size: 720 - 1 = 719 across and 486 - 1 = 485 down.
    EXPECT_EQ(p->pWINDOW[2], 719);
    EXPECT_EQ(p->pWINDOW[3], 485);
    EXPECT_TRUE(p->flags & LF_VALIDLOCALMODS);
    EXPECT_TRUE(p->flags & LF_VALIDID);
    EXPECT_EQ(p->backDrop, 3);
    EXPECT_EQ(p->bkXVideo, 1);
    EXPECT_EQ(p->bkDropColor[1].x, 255);
    EXPECT_EQ(p->CRFlags, 1);
    // An index of -1 means an empty list; 0 would be a valid cell.
    EXPECT_EQ(p->SEFirst, -1);
    EXPECT_EQ(p->VLSFirst, -1);
    EXPECT_EQ(p->TEStyleMRU[0], 8);
    EXPECT_EQ(p->GEStyleMRU[7], 15);
    // The page's 720:486 shape divided by 4:3 gives about 1.111. Default text widths are derived
    // from this factor, so changing it changes the style tables too.
    EXPECT_FLOAT_EQ(p->pixelAspect, float((720.0 / 486) / (4.0 / 3)));
    // Colours: base colours, then the style tables.
    EXPECT_EQ(p->TEColor[1][2][20].r, 0x20);
    EXPECT_EQ(p->GEColor[0][1][31].g, 0x5E);
    EXPECT_EQ(p->TEColor[0][0][8].r, 0xF9);
    EXPECT_EQ(p->TEColor[1][0][8].b, 0xFD);
    EXPECT_EQ(p->TEColor[2][0][8].b, 0x78);
    EXPECT_EQ(p->TEColor[0][2][11].x, 73);
    EXPECT_EQ(p->GEColor[1][1][11].r, 0x3C);
    EXPECT_EQ(p->GEColor[1][1][11].x, 73);
    EXPECT_EQ(p->GEColor[0][2][11].r, 0x20);  // draw kind 2 keeps the base colour
    // Style slots.
    EXPECT_EQ(p->drawStyle[0].gCode, 9);
    EXPECT_EQ(p->drawStyle[1].gPrimitive, 0x81);
    // Codes follow the slot number, with a different start for each table: slot 20 has 9 + 20 = 29
    // here and 8 + 20 = 28 in the text table.
    EXPECT_EQ(p->drawStyle[20].gCode, 29);
    EXPECT_EQ(p->textStyle[4].txFont, 92);
    EXPECT_EQ(p->textStyle[4].txShdwType, 14);
    EXPECT_EQ(p->textStyle[0].txEdgeType, 8);
    EXPECT_EQ(TxCGroup(&p->textStyle[20]), 28);
    EXPECT_EQ(p->textStyle[1].txWidth, int(90 * p->pixelAspect));
    // Lists: per layer one placeholder graphic element and one empty text element.
    EXPECT_EQ(LayoutGetUsedBytes(p), 5378 + 8 * 10 * (4 + 4 + 1));
    for (int L = 0; L < 10; ++L) {
        // The getters take no layer argument. They read xLayer, so it has to be set before each
        // round's lookups.
        p->xLayer = int16_t(L);
        GE_RECORD* ge = LayoutGetCurrentGE(p);
        TE_RECORD* te = LayoutGetCurrentTE(p);
        // ASSERT ends the test here, because the lines below read through both pointers.
        ASSERT_NE(ge, nullptr);
        ASSERT_NE(te, nullptr);
        EXPECT_EQ(ge->gCode, '?');
        EXPECT_EQ(ge->gCrsr[0], 240);
        EXPECT_EQ(ge->gSize[1], 97);
        EXPECT_NE(ge->gID, 0);
        EXPECT_EQ(te->txHeight, 40);
        EXPECT_EQ(te->txBase, 120);
        EXPECT_EQ(LayoutCountChars(p), 0);
        // The last index is 0 when the layer has exactly one graphic element.
        EXPECT_EQ(LayoutLastGEIndex(p), 0);
    }
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    EXPECT_EQ(LayoutCheckIntegrity(p), 1);

    // Passing false gives a page without the per-layer lists: no cell is used and the list heads
    // are -1. Ensuring the lists afterwards must reach the same used size as a page built with
    // them.
    Page bare(false);
    EXPECT_EQ(bare.p->TXXFree, 0);
    EXPECT_EQ(bare.p->TEFirst[3], -1);
    LayoutEnsureLayerLists(bare.p, nullptr);
    EXPECT_EQ(LayoutGetUsedBytes(bare.p), LayoutGetUsedBytes(p));
}

TEST_F(DefaultPage, FittingToALargerDisplay) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    // A page made at 720 x 576 ...
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    te->txBase = 100;
    te->txWidth = 30;
    te->txHeight = 41;
    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    ge->gCrsr[0] = 10;
    ge->gCrsr[1] = 10;
    ge->gSize[0] = 30;
    ge->gSize[1] = 30;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    // The point is read before scaling because the page is scaled in place, and the old value is
    // needed for the expectation below.
    int16_t px = LayoutGetGEPoint(p, ge, 2, nullptr)->geX;
    p->pWINDOW[2] = 719;
    // Only the window says 576 lines; pYLINES still has the default 486. The expected factors
    // therefore rest on the size handed to the scaling call, not on pYLINES.
    p->pWINDOW[3] = 575;
    p->tabPos[1] = 180;
    // ... loaded on a 1920 x 1080 display.
    CgSettings().pageWidth = 1920;
    CgSettings().pageHeight = 1080;
    LayoutScaleToDisplay(p, 720, 576, 1.0, 0);
    // The factors are about 2.667 across and 1.875 down. Results are cut, not rounded: the height
    // 41 gives 76.875 and becomes 76, and the x position 10 gives 26.67 and becomes 26.
    const double fx = 1920.0 / 720, fy = 1080.0 / 576;
    EXPECT_EQ(te->txBase, int(100 * fy));
    EXPECT_EQ(te->txHeight, int(41 * fy));
    EXPECT_EQ(te->txWidth, int(30 * fx));
    EXPECT_EQ(ge->gCrsr[0], int(10 * fx));
    EXPECT_EQ(ge->gSize[1], int(30 * fy));
    EXPECT_EQ(LayoutGetGEPoint(p, ge, 2, nullptr)->geX, int16_t(px * fx));
    EXPECT_EQ(p->tabPos[1], int(180 * fx));
    // The window is set to the new size less one, instead of being multiplied: 719 * 2.667 would
    // give 1917, not 1919.
    EXPECT_EQ(p->pWINDOW[2], 1919);
    EXPECT_EQ(p->pWINDOW[3], 1079);
    EXPECT_EQ(p->pXPIXELS, 1920);
    EXPECT_EQ(p->pYLINES, 1080);

    // With NoLayoutScale nothing is scaled and the page keeps its size.
    Page other;
    // The display size is still 1920 x 1080 from above, so without this setting the base of 100
    // would become 187.
    CgSettings().noLayoutScale = 1;
    // Set by hand so that the last check does not depend on the size the second page was created
    // with.
    other.p->pXPIXELS = 720;
    LayoutGetTEByIndex(other.p, 0)->txBase = 100;
    LayoutScaleToDisplay(other.p, 720, 576, 1.0, 0);
    EXPECT_EQ(LayoutGetTEByIndex(other.p, 0)->txBase, 100);
    EXPECT_EQ(other.p->pXPIXELS, 720);
}

TEST_F(DefaultPage, IdsOfLoadedPages) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    int16_t keep = LayoutGetTEByIndex(p, 0)->txID;
    // LF_VALIDID is set on a default page, so the call has to leave the existing ids alone.
    LayoutAssignElementIds(p);
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txID, keep);
    // With the flag cleared, the ids count as unassigned. The call must replace the zero ids and
    // set the flag again, so that a second call would keep them.
    p->flags &= uint16_t(~LF_VALIDID);
    LayoutGetTEByIndex(p, 0)->txID = 0;
    LayoutGetGEByIndex(p, 0)->gID = 0;
    LayoutAssignElementIds(p);
    EXPECT_NE(LayoutGetTEByIndex(p, 0)->txID, 0);
    EXPECT_NE(LayoutGetGEByIndex(p, 0)->gID, 0);
    EXPECT_TRUE(p->flags & LF_VALIDID);
}

TEST_F(DefaultPage, SymbolCodesAndRevealText) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    LayoutInsertChar(p, 0, 0xFF05, 10, 0, 0);
    // The direction depends on the page flag and the program's mode. A page with LF_DBCS in a
    // program with dbcsMode off goes from 0xFF05 to 0xE805; a page without the flag under dbcsMode
    // 1 goes back. The low byte, 05, is the same in both.
    p->flags |= LF_DBCS;
    LayoutConvertSymbolCodes(p);
    EXPECT_EQ(LayoutGetTECharAt(p, 0), 0xE805);
    p->flags &= uint16_t(~LF_DBCS);
    CgSwitches().dbcsMode = 1;
    LayoutConvertSymbolCodes(p);
    EXPECT_EQ(LayoutGetTECharAt(p, 0), 0xFF05);
    CgSwitches().dbcsMode = 0;

    EXPECT_EQ(LayoutRevealLayerHasText(p), 0);
    p->xLayer = 4;
    // The value 45 goes into the bits of txFlags from bit 7 up. The element is on layer 4 while
    // the call below runs with xLayer at 2, so the search has to reach other layers and then put
    // xLayer back.
    LayoutGetTEByIndex(p, 0)->txFlags |= uint16_t(45 << 7);
    p->xLayer = 2;
    EXPECT_EQ(LayoutRevealLayerHasText(p), 1);
    EXPECT_EQ(p->xLayer, 2);
}

TEST_F(DefaultPage, LegacyFontCodesUseTheFontTable) {
    static const char* names[] = {"First Font", "Aachen-Bold"};
    // These hooks imitate a font table with two entries. Only code 1 is known by number, so the
    // three codes used below cannot be resolved this way and must go through the legacy names.
    CgFontHooks().lookupIndex = [](LAYOUT_REC*, const char*, int16_t code) { return code == 1 ? 0 : -1; };
    CgFontHooks().findIndexByName = [](const char* n) { return std::strcmp(n, "Aachen-Bold") == 0 ? 1 : -1; };
    CgFontHooks().entryName = [](int i) { return i >= 0 && i < 2 ? names[i] : nullptr; };
    Page pg;
    LAYOUT_REC* p = pg.p;
    // This code resolves in steps: the legacy table gives the name Aachen-Bold, the name lookup
    // gives index 1, and the entry name at index 1 is stored with the page.
    LayoutGetTEByIndex(p, 0)->txFont = 10071;
    p->xLayer = 1;
    LayoutGetTEByIndex(p, 0)->txFont = 555;  // not in the legacy table
    p->xLayer = 2;
    LayoutGetTEByIndex(p, 0)->txFont = 102;  // a legacy font that is not installed
    LayoutMapLegacyFontCodes(p);
    p->xLayer = 2;
    // After mapping, txFont is the key of a SE_FONTNAME string record, so the test follows it to
    // the name instead of comparing numbers. Both codes that cannot be resolved end at the first
    // table entry.
    EXPECT_STREQ(LayoutFindSERecord(p, SE_FONTNAME, LayoutGetTEByIndex(p, 0)->txFont, 0)->seString, "First Font");
    EXPECT_TRUE(LayoutGetTEByIndex(p, 0)->txFlags & TX_DIRTY);
    p->xLayer = 0;
    SE_RECORD* se = LayoutFindSERecord(p, SE_FONTNAME, LayoutGetTEByIndex(p, 0)->txFont, 0);
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->seString, "Aachen-Bold");
    p->xLayer = 1;
    se = LayoutFindSERecord(p, SE_FONTNAME, LayoutGetTEByIndex(p, 0)->txFont, 0);
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->seString, "First Font");
    CgFontHooks() = EngineFontHooks{};
    // The table ends with an entry whose code is 0. The loop depends on that end mark, and the
    // count guards against lost or added rows.
    int n = 0;
    while (kLegacyFontNames[n].code) ++n;
    EXPECT_EQ(n, 259);
}

TEST_F(DefaultPage, RuntimeStateAndChecksum) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    // Only the addresses of these two variables matter. They serve as recognisable pointers and
    // are taken off the page again before the test ends.
    int frame = 0, ani = 0;
    LayoutSetFrameImage(p, &frame);
    LayoutSetAniBlock(p, &ani);
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    p->flags |= LF_NQL;
    // The checksum is taken while the run-time fields are filled, so an equal value after clearing
    // them shows that they are left out.
    uint32_t crc = LayoutComputeCRC(p);

    RuntimeStateBlock* saved = LayoutSaveRuntimeState(p);
    ASSERT_NE(saved, nullptr);
    LayoutClearRuntimeState(p);
    EXPECT_EQ(LayoutGetWorkBlock(p), nullptr);
    EXPECT_EQ(LayoutCurTE(p), nullptr);
    EXPECT_FALSE(p->flags & LF_NQL);
    EXPECT_EQ(LayoutComputeCRC(p), crc);  // run-time fields do not count
    p->renderCRC = 99;
    p->TXXFreeEnd = 3;
    EXPECT_EQ(LayoutComputeCRC(p), crc);
    // With pTYPE at 4, a change of pEFFARG must not alter the checksum. The comparison uses a
    // value taken after pTYPE was set, so pTYPE itself plays no part in it.
    p->pTYPE = 4;
    uint32_t animCrc = LayoutComputeCRC(p);
    p->pEFFARG = 17;
    EXPECT_EQ(LayoutComputeCRC(p), animCrc);
    p->pTYPE = 0;
    p->hookWord = 1;
    EXPECT_NE(LayoutComputeCRC(p), crc);
    p->hookWord = 0;
    p->pEFFARG = 0;
    // Only the used bytes count: a free cell does not, the last used one does.
    const int used = p->TXXFree;
    p->cells[used][0] ^= 0x5A;
    EXPECT_EQ(LayoutComputeCRC(p), crc);
    p->cells[used][0] ^= 0x5A;
    p->cells[used - 1][0] ^= 0x80;
    EXPECT_NE(LayoutComputeCRC(p), crc);
    p->cells[used - 1][0] ^= 0x80;
    EXPECT_EQ(LayoutComputeCRC(p), crc);

    LayoutRestoreRuntimeState(saved, p, 1);
    EXPECT_EQ(LayoutGetWorkBlock(p), pg.work.get());
    EXPECT_EQ(LayoutGetFrameImage(p), &frame);
    EXPECT_EQ(LayoutGetAniBlock(p), &ani);
    EXPECT_TRUE(p->flags & LF_NQL);
    EXPECT_EQ(LayoutCurTE(p), LayoutGetCurrentTE(p));
    // Either argument may be null: without a saved block there is nothing to restore, and without
    // a page the block is still released.
    LayoutRestoreRuntimeState(nullptr, p, 0);
    LayoutRestoreRuntimeState(LayoutSaveRuntimeState(p), nullptr, 0);  // only frees

    EXPECT_EQ(LayoutCheckIntegrity(p), 1);
    p->fileCode = 0xADE0;
    EXPECT_EQ(LayoutCheckIntegrity(p), 0);
    p->fileCode = 0xADE1;
    // A list head past the used cells must fail the check, while -1 is accepted as an empty list.
    p->TEFirst[9] = int16_t(p->TXXFree + 1);
    EXPECT_EQ(LayoutCheckIntegrity(p), 0);
    p->TEFirst[9] = -1;
    EXPECT_EQ(LayoutCheckIntegrity(p), 1);
    LayoutSetFrameImage(p, nullptr);
    LayoutSetAniBlock(p, nullptr);
}

// A released handle must not find the object that later takes over its slot. Handle 0 is what a
// null pointer gets, so it can stand for no object.
TEST(RuntimeHandles, StaleHandlesResolveToNothing) {
    int a = 0, b = 0;
    uint32_t h = RtHandleRegister(&a);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(RtHandleGet(h), &a);
    RtHandleRelease(h);
    EXPECT_EQ(RtHandleGet(h), nullptr);
    uint32_t h2 = RtHandleRegister(&b);
    EXPECT_NE(h2, h);  // the slot is reused under a new generation
    EXPECT_EQ(RtHandleGet(h), nullptr);
    EXPECT_EQ(RtHandleGet(0x7FFFFFFu), nullptr);
    RtHandleRelease(h2);
    EXPECT_EQ(RtHandleRegister(nullptr), 0u);
}

TEST_F(DefaultPage, DamagedListsDoNotHoldTheLoadedPageSteps) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    // A character list, a graphic list, a point list and a run chain that loop.
    LayoutSetCurTE(p, LayoutGetCurrentTE(p));
    typeText(p, "ab");
    TX_CHAR* b = LayoutGetTXCharPtr(p, 1);
    // The second character points back to the first, so a walk that waits for the end mark would
    // go round forever. The lists below are closed the same way, and a step without a limit would
    // show up as a hanging test, not as a failed check.
    b->txCNext = pg.idx(LayoutGetTXCharPtr(p, 0));
    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    ge->gSize[0] = ge->gSize[1] = 8;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    GE_POINT* last = LayoutGetGEPoint(p, ge, 3, nullptr);
    last->gePNext = ge->gPolypoints;
    // The graphic is its own successor. A walk limited only by a step count would scale it again
    // on each pass, which is why its position is checked below: 240 * 1920 / 720 = 640, one
    // scaling.
    ge->gGENext = pg.idx(ge);
    p->xLayer = 1;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    LayoutSetCurTE(p, te);
    typeText(p, "xyz");
    ASSERT_EQ(LayoutSplitAttrRun(p, 1), 1);
    // Splitting the run creates a second record reached through txTEExt; linking that record to
    // itself closes the run chain.
    LayoutRec<TE_RECORD>(p, te->txTEExt)->txTENext = te->txTEExt;
    p->xLayer = 0;
    p->flags |= LF_DBCS;
    p->flags &= uint16_t(~LF_VALIDID);
    CgSettings().pageWidth = 1920;
    CgSettings().pageHeight = 1080;
    CgFontHooks().lookupIndex = [](LAYOUT_REC*, const char*, int16_t) { return -1; };
    CgFontHooks().entryName = [](int) -> const char* { return "Only Font"; };
    // Every step of fitting a loaded page ends.
    LayoutScaleToDisplay(p, 720, 486, 1.0, 0);
    LayoutConvertSymbolCodes(p);
    EXPECT_EQ(LayoutRevealLayerHasText(p), 0);
    CgFontHooks() = EngineFontHooks{};
    EXPECT_EQ(p->pXPIXELS, 1920);
    EXPECT_EQ(ge->gCrsr[0], int(240 * 1920.0 / 720));  // scaled once
    EXPECT_LE(LayoutGetUsedBytes(p), LAYOUT_REC_BYTES);
}

TEST_F(DefaultPage, DefaultStyleSlotsAndColours) {
    // The style and colour tables have to be filled even when the page is made without layer
    // lists.
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    // Row i holds the expected values of draw style slot i, in the order primitive, code, bevel,
    // bevel type.
    struct Draw {
        uint8_t prim, code;
        int8_t bevel, bevelType;
    } draw[8] = {{0x01, 9, 4, 1},  {0x81, 10, 8, 0}, {0x81, 11, 10, 1}, {0x06, 12, 13, 0},
                 {0x08, 13, 10, 1}, {0x08, 14, 8, 1}, {0x08, 15, 8, 1},  {0x08, 16, 8, 1}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const GE_RECORD& g = p->drawStyle[i];
        EXPECT_EQ(g.gPrimitive, draw[i].prim);
        EXPECT_EQ(g.gCode, draw[i].code);
        EXPECT_EQ(g.gBevl, draw[i].bevel);
        EXPECT_EQ(g.gBevlType, draw[i].bevelType);
        EXPECT_EQ(g.gShdwDir, 7);
    }
    struct Text {
        int16_t font, height;
        int8_t leading, shadow, shadowType;
        uint8_t edgeByte;
    } text[8] = {{3, 50, 8, 4, 0, 8},  {52, 90, 8, 5, 0, 0}, {182, 65, 8, 4, 1, 0}, {192, 60, 8, 2, 0, 0},
                 {92, 60, 8, 9, 14, 0}, {120, 55, 8, 0, 0, 0}, {200, 65, 8, 0, 0, 0}, {3, 58, 8, 4, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TE_RECORD& t = p->textStyle[i];
        EXPECT_EQ(t.txFont, text[i].font);
        EXPECT_EQ(t.txHeight, text[i].height);
        EXPECT_EQ(t.txLeading, text[i].leading);
        EXPECT_EQ(t.txShadow, text[i].shadow);
        EXPECT_EQ(t.txShdwType, text[i].shadowType);
        EXPECT_EQ(t.txEdgeType, text[i].edgeByte);
        EXPECT_EQ(t.txShdwDir, 7);
        EXPECT_EQ(TxCGroup(&t), 8 + i);
        // The width is the height times the aspect factor, cut to a whole number: slot 0 has
        // height 50, and 50 * 1.111 = 55.55 gives 55.
        EXPECT_EQ(t.txWidth, int16_t(t.txHeight * p->pixelAspect));
    }
    // Slots 16 and up repeat the first default with their own numbers.
    EXPECT_EQ(p->drawStyle[23].gCode, 32);
    EXPECT_EQ(p->drawStyle[23].gBevl, 4);
    EXPECT_EQ(p->textStyle[23].txHeight, 50);
    EXPECT_EQ(TxCGroup(&p->textStyle[23]), 31);
    // Colour spot values: {row, part, slot, r, g, b, xpar}.
    struct Colour {
        int row, part, slot;
        uint8_t r, g, b, x;
    };
    // Samples from the three rows and three parts of the text table. A swapped index or a shifted
    // row changes at least some of them without needing the whole table here.
    const Colour te[] = {{0, 0, 1, 0xDD, 0xB0, 0x0A, 0}, {1, 0, 15, 0x17, 0x53, 0x61, 0}, {0, 1, 9, 0x0A, 0x0A, 0x0A, 0},
                         {1, 1, 9, 0x36, 0xD0, 0x8F, 0}, {2, 1, 14, 0xFF, 0x1C, 0x7F, 0}, {1, 1, 15, 0x2B, 0x2B, 0x03, 0},
                         {0, 2, 4, 0xD9, 0xF0, 0xFE, 0}, {1, 2, 12, 0, 0, 0, 120}, {0, 2, 20, 0x20, 0x20, 0x20, 0},
                         {2, 0, 13, 0xB7, 0xCA, 0xA3, 0}};
    for (const Colour& c : te) {
        SCOPED_TRACE(testing::Message() << "text " << c.row << "," << c.part << "," << c.slot);
        const RGBX& v = p->TEColor[c.row][c.part][c.slot];
        EXPECT_EQ(v.r, c.r);
        EXPECT_EQ(v.g, c.g);
        EXPECT_EQ(v.b, c.b);
        EXPECT_EQ(v.x, c.x);
    }
    const Colour ge[] = {{0, 0, 0, 0x85, 0x85, 0x85, 0}, {0, 1, 8, 0xB2, 0x61, 0x9B, 0}, {1, 0, 8, 0x4E, 0xC5, 0x9B, 0},
                         {1, 0, 10, 0xEC, 0x24, 0x23, 0}, {0, 0, 11, 0x1E, 0x28, 0x32, 73}, {0, 2, 3, 0x20, 0x20, 0x20, 0},
                         {1, 1, 15, 0x95, 0x6D, 0x35, 0}, {0, 1, 16, 0x40, 0x5E, 0x5E, 0}};
    for (const Colour& c : ge) {
        SCOPED_TRACE(testing::Message() << "draw " << c.row << "," << c.part << "," << c.slot);
        const RGBX& v = p->GEColor[c.row][c.part][c.slot];
        EXPECT_EQ(v.r, c.r);
        EXPECT_EQ(v.g, c.g);
        EXPECT_EQ(v.b, c.b);
        EXPECT_EQ(v.x, c.x);
    }
    EXPECT_EQ(p->hookWord, 0);
    EXPECT_EQ(p->pTYPE, 0);
    EXPECT_EQ(p->backDropPat, 0);
    EXPECT_EQ(p->pWINDOW[0], 0);
    EXPECT_EQ(p->pWINDOW[1], 0);
    EXPECT_EQ(p->bkDropColor[0].r, 0);
    EXPECT_EQ(p->bkDropColor[0].x, 255);
}
