#include "page_fixture.h"

using namespace pagetest;

class Records : public PageTest {};

static VLSHeader* makeVls(LAYOUT_REC* p, int cls, int16_t code, int cells) {
    // A record of an exact cell count: data size 8 * cells - 14 gives that count.
    return LayoutFindVLSRecord(p, cls, code, 1, 8 * cells - 14);
}

TEST_F(Records, ColourRecordsComeFromTheSlotOnce) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    TxSetCGroup(te, 4);
    COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->CRID, te->txID);
    EXPECT_EQ(std::memcmp(&cr->CRColor[1][0], &p->TEColor[1][0][4], 4), 0);
    EXPECT_EQ(LayoutGetTEColorRecord(p, te), cr);
    EXPECT_EQ(LayoutFindColorRecord(p, 0), nullptr);
    p->flags |= LF_READONLY;
    TE_RECORD* other = LayoutGetTEByIndex(p, 0);
    other->txID = 30000;
    EXPECT_EQ(LayoutGetTEColorRecord(p, other), nullptr);  // read-only pages get no new records
}

TEST_F(Records, ExtensionRecordSizes) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    VLSHeader* v = makeVls(p, VLS_STYLE, 77, 12);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 12);
    v = LayoutFindVLSRecord(p, VLS_STYLE, 77, 1, STYLE_REC_BYTES);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 20);  // replaced by one of the asked size
    int n = 0;
    for (VLSHeader* r = LayoutNextVLS(p, nullptr); r; r = LayoutNextVLS(p, r)) n += r->vCode == 77;
    EXPECT_EQ(n, 1);

    // Read-only: a larger record serves, a smaller one does not, none is made.
    ASSERT_NE(makeVls(p, VLS_STYLE, 78, 24), nullptr);
    ASSERT_NE(makeVls(p, VLS_STYLE, 79, 12), nullptr);
    p->flags |= LF_READONLY;
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 78, 1, STYLE_REC_BYTES)->size, 24);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 79, 1, STYLE_REC_BYTES), nullptr);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 80, 1, STYLE_REC_BYTES), nullptr);
    p->flags &= uint16_t(~LF_READONLY);

    // A record of size 0 is passed over, not replaced.
    VLSHeader* zero = makeVls(p, 32, 5, 2);
    zero->size = 0;
    VLSHeader* made = LayoutFindVLSRecord(p, 32, 5, 1, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, zero);
    EXPECT_EQ(zero->vCode, 5);
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 5, 0, 0), made);
    LayoutFindVLSRecord(p, 32, 5, 2, 0);
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 5, 0, 0), nullptr);
}

TEST_F(Records, ExtensionRecordInCellZeroIsFound) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    VLSHeader* v = LayoutFindVLSRecord(p, 0, 0, 1, 6);
    ASSERT_NE(v, nullptr);
    std::memcpy(v->data, "back", 5);
    LayoutCompact(p);
    EXPECT_EQ(p->VLSFirst, 0);
    VLSHeader* f = LayoutFindVLSRecord(p, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(f->data), "back");
    char names[64];
    EXPECT_EQ(LayoutListVLSNames(p, names, sizeof names), 6);
    EXPECT_STREQ(names, "back");
}

TEST_F(Records, StringRecordsAndLongStrings) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    SE_RECORD* a = LayoutFindSERecord(p, 5, 9, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LayoutFindSERecord(p, 5, 9, 1), a);
    std::strcpy(a->seString, "first ");
    SE_RECORD* b = LayoutFindSERecord(p, 21, 9, 1);  // continuation, made at the head
    std::strcpy(b->seString, "second");
    // Continuations follow in list order: move a in front of b.
    LayoutFindSERecord(p, 5, 9, 2);
    a = LayoutFindSERecord(p, 5, 9, 1);
    std::strcpy(a->seString, "first ");
    char out[200];
    EXPECT_STREQ(LayoutGetLongSEString(p, a, out, sizeof out), "first second");
    EXPECT_EQ(LayoutFindSERecord(p, 5, 9, 3), nullptr);
}

TEST_F(Records, PageLocalFontsAndRemapping) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    CgSwitches().fontCount = 4;  // codes -1 .. -3
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    int16_t code = LayoutFontIdByName(p, "DejaVu Sans");
    EXPECT_LT(code, 0);
    te->txFont = code;
    EXPECT_EQ(LayoutFontIdByName(p, "DejaVu Sans"), code);
    p->xLayer = 1;
    LayoutGetTEByIndex(p, 0)->txFont = LayoutFontIdByName(p, "Liberation Serif");
    p->xLayer = 2;
    LayoutGetTEByIndex(p, 0)->txFont = LayoutFontIdByName(p, "Liberation Mono");
    p->xLayer = 0;
    EXPECT_EQ(LayoutFontIdByName(p, "Yet Another"), 1);  // every code in use
    EXPECT_EQ(LayoutFontIdByName(p, nullptr), 1);

    // A code without its name record is repaired to font 1 at compaction, once.
    p->xLayer = 3;
    LayoutGetTEByIndex(p, 0)->txFont = -5;
    p->xLayer = 4;
    LayoutGetTEByIndex(p, 0)->txFont = -6;
    LayoutCompact(p);
    p->xLayer = 3;
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txFont, 1);
    EXPECT_EQ(countOf(2833), 1);
    p->xLayer = 0;
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txFont, code);  // named fonts stay
}

TEST_F(Records, ClockFormatDefault) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    uint8_t f[CLOCK_FORMAT_BYTES];
    LayoutGetClockFormat(p, f);
    EXPECT_EQ(f[3], ':');
    EXPECT_EQ(f[4], 5);
    EXPECT_STREQ(reinterpret_cast<char*>(f + 46), "hh:mm:ss");
    EXPECT_STREQ(reinterpret_cast<char*>(f + 30), "AM");
    ASSERT_NE(LayoutFindSERecord(p, SE_CLOCKFORMAT, 0, 0), nullptr);
    f[4] = 9;
    LayoutSetClockFormat(p, f);
    uint8_t g[CLOCK_FORMAT_BYTES];
    LayoutGetClockFormat(p, g);
    EXPECT_EQ(g[4], 9);
}

TEST_F(Records, TextStyleLoadParts) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    TxSetCGroup(te, 10);
    TE_RECORD& t = p->textStyle[10 - 8];
    t.txBase = 222;
    t.txTLXPos = 33;
    p->TEColor[0][0][10] = RGBX{1, 2, 3, 0};
    p->TEColor[0][1][10] = RGBX{4, 5, 6, 0};
    LayoutLoadTextStyle(p, te, 0, 23);
    EXPECT_EQ(te->txHeight, t.txHeight);
    EXPECT_EQ(te->txFont, t.txFont);
    EXPECT_EQ(te->txBase, 222);
    EXPECT_EQ(te->txTLXPos, 33);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->CRColor[0][1].r, 4);

    // parts 1: only colour kind 0 is refreshed.
    p->TEColor[0][0][10] = RGBX{9, 9, 9, 0};
    p->TEColor[0][1][10] = RGBX{8, 8, 8, 0};
    te->txHeight = 17;
    LayoutLoadTextStyle(p, te, 0, 1);
    EXPECT_EQ(cr->CRColor[0][0].r, 9);
    EXPECT_EQ(cr->CRColor[0][1].r, 4);
    EXPECT_EQ(te->txHeight, 17);

    // A locally changed element is left alone unless forced.
    TxSetLocalMod(te, true);
    LayoutLoadTextStyle(p, te, 0, 7);
    EXPECT_EQ(te->txHeight, 17);
    LayoutLoadTextStyle(p, te, 1, 7);
    EXPECT_EQ(te->txHeight, t.txHeight);
    EXPECT_FALSE(TxLocalMod(te));

    // Storing writes the element back into its slot.
    te->txHeight = 71;
    LayoutStoreTextStyle(p, te, 0);
    EXPECT_EQ(t.txHeight, 71);
    EXPECT_EQ(t.txID, 0);
}

TEST_F(Records, MissingStyleRecIsReportedAndMade) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    uint8_t* d = LayoutGetStyleRec(p, te, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(countOf(2836), 1);
    EXPECT_EQ(LayoutGetStyleRec(p, te, nullptr), d);
    EXPECT_EQ(countOf(2836), 1);
    LayoutCopyStyleRec(p, te, nullptr, 0, reinterpret_cast<void*>(intptr_t{5}));
    EXPECT_EQ(LayoutCheckStyleRec(p, te, nullptr), 5);
    // An element with id 0 falls back to its slot's record.
    TE_RECORD probe = *te;
    probe.txID = 0;
    TxSetCGroup(&probe, 9);
    uint8_t tmpl[STYLE_REC_BYTES] = {3};
    LayoutCopyStyleRec(p, &probe, nullptr, 1, tmpl);
    EXPECT_NE(LayoutFindVLSRecord(p, VLS_STYLE, -10, 0, 0), nullptr);
}

TEST_F(Records, OrphanSweepRemovesUnownedRecords) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    LayoutGetTEColorRecord(p, te);
    LayoutNewColorRecord(p, 12345);
    LayoutFindSERecord(p, SE_TAGNAME, 12346, 1);
    LayoutFindSERecord(p, SE_TAGNAME, te->txID, 1);
    LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, 12347, 1, 4);
    LayoutFindVLSRecord(p, VLS_STYLE, te->txID, 1, STYLE_REC_BYTES);  // element has no txNewStyle
    LayoutPurgeOrphanRecords(p);
    EXPECT_EQ(LayoutFindColorRecord(p, 12345), nullptr);
    EXPECT_NE(LayoutFindColorRecord(p, te->txID), nullptr);
    EXPECT_EQ(LayoutFindSERecord(p, SE_TAGNAME, 12346, 0), nullptr);
    EXPECT_NE(LayoutFindSERecord(p, SE_TAGNAME, te->txID, 0), nullptr);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, 12347, 0, 0), nullptr);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, te->txID, 0, 0), nullptr);
    EXPECT_EQ(sumAllCells(p), 32000);
}

TEST_F(Records, OrphansOfSizeZeroAreSweptAndTheSweepEnds) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, 12348, 1, 4)->size = 0;
    LayoutFindVLSRecord(p, VLS_STYLE, 12349, 1, 4)->size = 0;
    LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, 12350, 1, 4);
    LayoutPurgeOrphanRecords(p);
    EXPECT_EQ(p->VLSFirst, -1);
    // Compaction sweeps as well and takes back the cells the emptied records held.
    LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, 12351, 1, 4)->size = 0;
    LayoutCompact(p);
    EXPECT_EQ(p->VLSFirst, -1);
    EXPECT_EQ(sumAllCells(p), 32000);
}
