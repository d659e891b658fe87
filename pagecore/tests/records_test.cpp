/*
 * Tests the records a layout page keeps beside its text and drawing elements: colour, string and
 * extension records, and the fonts, styles, clock format and parameter block stored through them.
 * A test builds its own Page, fetches elements by index and checks the records handed back, the
 * list heads in the page and the counts of reported messages. The find functions for string and
 * extension records take an action after class and code: 0 looks up, 1 looks up or makes, 2
 * removes. Several tests end by summing the cells to 32000, so that a cell lost or counted twice
 * shows up.
 */
#include "page_fixture.h"

using namespace pagetest;

class Records : public PageTest {};

// 12 cells ask for 82 bytes and 2 cells for 2 bytes. cells must be at least 2, since 1 would ask
// for -6 bytes.
static VLSHeader* makeVls(LAYOUT_REC* p, int cls, int16_t code, int cells) {
    // A record of an exact cell count: data size 8 * cells - 14 gives that count.
    return LayoutFindVLSRecord(p, cls, code, 1, 8 * cells - 14);
}

TEST_F(Records, ColourRecordsComeFromTheSlotOnce) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    // Group 4 selects index 4 of the page's colour table, the slot a newly made colour record is
    // filled from.
    TxSetCGroup(te, 4);
    COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->CRID, te->txID);
    EXPECT_EQ(std::memcmp(&cr->CRColor[1][0], &p->TEColor[1][0][4], 4), 0);
    EXPECT_EQ(LayoutGetTEColorRecord(p, te), cr);
    // Id 0 matches no colour record, even now that the page holds one.
    EXPECT_EQ(LayoutFindColorRecord(p, 0), nullptr);
    p->flags |= LF_READONLY;
    TE_RECORD* other = LayoutGetTEByIndex(p, 0);
    // No record has id 30000 yet, so the call would have to make one, which the read-only flag
    // forbids.
    other->txID = 30000;
    EXPECT_EQ(LayoutGetTEColorRecord(p, other), nullptr);  // read-only pages get no new records
}

TEST_F(Records, ExtensionRecordSizes) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    VLSHeader* v = makeVls(p, VLS_STYLE, 77, 12);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 12);
    // The same class and code with a larger size: the 12 cells made above are too few for a style
    // record, which takes 20.
    v = LayoutFindVLSRecord(p, VLS_STYLE, 77, 1, STYLE_REC_BYTES);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 20);  // replaced by one of the asked size
    int n = 0;
    // Walks the whole list, because a plain lookup would not show an old record of code 77 left
    // behind the new one.
    for (VLSHeader* r = LayoutNextVLS(p, nullptr); r; r = LayoutNextVLS(p, r)) n += r->vCode == 77;
    EXPECT_EQ(n, 1);

    // Read-only: a larger record serves, a smaller one does not, none is made.
    ASSERT_NE(makeVls(p, VLS_STYLE, 78, 24), nullptr);
    // The two sizes lie on either side of the 20 cells a style record needs: 24 can serve, 12
    // cannot.
    ASSERT_NE(makeVls(p, VLS_STYLE, 79, 12), nullptr);
    p->flags |= LF_READONLY;
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 78, 1, STYLE_REC_BYTES)->size, 24);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 79, 1, STYLE_REC_BYTES), nullptr);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, 80, 1, STYLE_REC_BYTES), nullptr);
    // The flag has to go before the steps below, which make records again.
    p->flags &= uint16_t(~LF_READONLY);

    // A size beyond the pool is refused, not wrapped around.
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 6, 1, 0x7FFFFFF8), nullptr);
    // 8 * 31480 is 251840 bytes, which fits an int easily, so this is refused for want of cells.
    // The size before it, 0x7FFFFFF8, is 7 below the largest 32-bit int, where adding a header or
    // rounding up could overflow.
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 6, 1, 8 * 31480), nullptr);

    // A record of size 0 is passed over, not replaced.
    VLSHeader* zero = makeVls(p, 32, 5, 2);
    // The record was made for 2 bytes, the same size the next call asks for, so only the zeroed
    // size keeps it from being returned.
    zero->size = 0;
    VLSHeader* made = LayoutFindVLSRecord(p, 32, 5, 1, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, zero);
    EXPECT_EQ(zero->vCode, 5);
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 5, 0, 0), made);
    LayoutFindVLSRecord(p, 32, 5, 2, 0);
    // Action 2 removed the sound record. The emptied one still carries code 5, but a lookup passes
    // over it, so nothing is found.
    EXPECT_EQ(LayoutFindVLSRecord(p, 32, 5, 0, 0), nullptr);
}

// Cell index 0 is a valid place for a record and the end of a list is -1, so a lookup that took 0
// for "none" would miss it.
TEST_F(Records, ExtensionRecordInCellZeroIsFound) {
    Page pg(false);
    LAYOUT_REC* p = pg.p;
    VLSHeader* v = LayoutFindVLSRecord(p, 0, 0, 1, 6);
    ASSERT_NE(v, nullptr);
    // Five bytes are the four letters and the closing NUL, within the 6 asked for.
    std::memcpy(v->data, "back", 5);
    LayoutCompact(p);
    EXPECT_EQ(p->VLSFirst, 0);
    // Compaction may move records, so the record is looked up again instead of using v.
    VLSHeader* f = LayoutFindVLSRecord(p, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(f->data), "back");
    char names[64];
    // 5 bytes for "back" with its NUL, and one more NUL that ends the list: 6.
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
    // Class 21 is 5 + 16, with the same code 9: that is how a long string's next piece is tied to
    // its first.
    SE_RECORD* b = LayoutFindSERecord(p, 21, 9, 1);  // continuation, made at the head
    std::strcpy(b->seString, "second");
    // Continuations follow in list order: move a in front of b.
    LayoutFindSERecord(p, 5, 9, 2);
    // Making the record anew puts it at the head of the list, before b. Its text went with the old
    // record and is written again below.
    a = LayoutFindSERecord(p, 5, 9, 1);
    std::strcpy(a->seString, "first ");
    char out[200];
    EXPECT_STREQ(LayoutGetLongSEString(p, a, out, sizeof out), "first second");
    // An action other than 0, 1 or 2 gives null here, although a record of this class and code
    // exists.
    EXPECT_EQ(LayoutFindSERecord(p, 5, 9, 3), nullptr);
}

TEST_F(Records, PageLocalFontsAndRemapping) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    CgSwitches().fontCount = 4;  // codes -1 .. -3
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    int16_t code = LayoutFontIdByName(p, "DejaVu Sans");
    EXPECT_LT(code, 0);
    // A code counts as taken only while some text uses it, so it is stored in an element before
    // the next name is asked for.
    te->txFont = code;
    EXPECT_EQ(LayoutFontIdByName(p, "DejaVu Sans"), code);
    // xLayer selects the layer in which index 0 is looked up, so the three names end up in three
    // different elements.
    p->xLayer = 1;
    LayoutGetTEByIndex(p, 0)->txFont = LayoutFontIdByName(p, "Liberation Serif");
    p->xLayer = 2;
    LayoutGetTEByIndex(p, 0)->txFont = LayoutFontIdByName(p, "Liberation Mono");
    p->xLayer = 0;
    EXPECT_EQ(LayoutFontIdByName(p, "Yet Another"), 1);  // every code in use
    EXPECT_EQ(LayoutFontIdByName(p, nullptr), 1);

    // A code without its name record is repaired to font 1 at compaction, once.
    p->xLayer = 3;
    // -5 and -6 lie outside the codes -1 to -3 given out above, and no name record was made for
    // them.
    LayoutGetTEByIndex(p, 0)->txFont = -5;
    p->xLayer = 4;
    LayoutGetTEByIndex(p, 0)->txFont = -6;
    LayoutCompact(p);
    p->xLayer = 3;
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txFont, 1);
    // Two elements had a bad code, but the message is reported once for the whole compaction.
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
    // Reading the format has also stored the default in the page: a lookup that makes nothing now
    // finds the record.
    ASSERT_NE(LayoutFindSERecord(p, SE_CLOCKFORMAT, 0, 0), nullptr);
    f[4] = 9;
    LayoutSetClockFormat(p, f);
    // A second buffer shows that the 9 comes back from the page and not from f.
    uint8_t g[CLOCK_FORMAT_BYTES];
    LayoutGetClockFormat(p, g);
    EXPECT_EQ(g[4], 9);
}

TEST_F(Records, TextStyleLoadParts) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    TxSetCGroup(te, 10);
    // Text groups map to style slots by subtracting 8, so group 10 is textStyle[2]. The colours of
    // the same group are indexed by 10 itself.
    TE_RECORD& t = p->textStyle[10 - 8];
    t.txBase = 222;
    t.txTLXPos = 33;
    p->TEColor[0][0][10] = RGBX{1, 2, 3, 0};
    p->TEColor[0][1][10] = RGBX{4, 5, 6, 0};
    // Parts is a set of bits: 23 is 16 + 4 + 2 + 1. With these the height, font, position and
    // colours all come from the slot.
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
    // cr is still the element's record: the load refreshes colours in place, so the pointer taken
    // before shows the new value.
    EXPECT_EQ(cr->CRColor[0][0].r, 9);
    EXPECT_EQ(cr->CRColor[0][1].r, 4);
    EXPECT_EQ(te->txHeight, 17);

    // A locally changed element is left alone unless forced.
    TxSetLocalMod(te, true);
    LayoutLoadTextStyle(p, te, 0, 7);
    EXPECT_EQ(te->txHeight, 17);
    // The forced load also clears the local change mark, so later loads that are not forced reach
    // the element again.
    LayoutLoadTextStyle(p, te, 1, 7);
    EXPECT_EQ(te->txHeight, t.txHeight);
    EXPECT_FALSE(TxLocalMod(te));

    // Storing writes the element back into its slot.
    te->txHeight = 71;
    LayoutStoreTextStyle(p, te, 0);
    EXPECT_EQ(t.txHeight, 71);
    // The slot takes the element's values but not its id; a slot keeps id 0.
    EXPECT_EQ(t.txID, 0);
}

TEST_F(Records, MissingStyleRecIsReportedAndMade) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    uint8_t* d = LayoutGetStyleRec(p, te, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(countOf(2836), 1);
    // The first call made the record, so the second returns the same one and the message count
    // stays at 1.
    EXPECT_EQ(LayoutGetStyleRec(p, te, nullptr), d);
    EXPECT_EQ(countOf(2836), 1);
    // With 0 as the fourth argument the last one is not an address but the kind itself, carried in
    // a pointer. With 1, as further down, it points to a whole style record.
    LayoutCopyStyleRec(p, te, nullptr, 0, reinterpret_cast<void*>(intptr_t{5}));
    EXPECT_EQ(LayoutCheckStyleRec(p, te, nullptr), 5);
    // An element with id 0 falls back to its slot's record.
    TE_RECORD probe = *te;
    probe.txID = 0;
    TxSetCGroup(&probe, 9);
    uint8_t tmpl[STYLE_REC_BYTES] = {3};
    LayoutCopyStyleRec(p, &probe, nullptr, 1, tmpl);
    // The code of a slot's record is minus the group less one: group 9 gives -10.
    EXPECT_NE(LayoutFindVLSRecord(p, VLS_STYLE, -10, 0, 0), nullptr);
}

// A record is kept only if an element owns it. The ids 12345 to 12347 belong to no element, while
// te's colour and tag name records must stay.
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
    // Freeing a record of size 0 gives back no cells, so the sweep must still unlink it and move
    // on. A normal orphan is made last to mix both kinds in the list.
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

TEST_F(Records, DrawStyleStoreAndLoadCarryPointsAndColours) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    // The size is set before the polygon is made, because points are scaled against it when the
    // style is loaded elsewhere.
    ge->gSize[0] = 40;
    ge->gSize[1] = 20;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    ge->gCode = 10;  // stored slot: drawStyle[1]
    ge->gBevl = 5;
    COLOR_RECORD* cr = LayoutGetGEColorRecord(p, ge);
    ASSERT_NE(cr, nullptr);
    cr->CRColor[0][0] = RGBX{1, 2, 3, 0};
    LayoutStoreDrawStyle(p, ge, 0);
    GE_RECORD& t = p->drawStyle[1];
    EXPECT_EQ(GePrimitive(&t), GE_POLYGON);
    EXPECT_EQ(t.gBevl, 5);
    EXPECT_EQ(t.gSize[0], 40);
    ASSERT_NE(t.gPolypoints, -1);
    EXPECT_NE(t.gPolypoints, ge->gPolypoints);  // points of its own
    // Code 10 uses index 9 in the colour table and bit 9 in the free mask below, but drawStyle[1].
    EXPECT_EQ(p->GEColor[0][0][9].g, 2);
    EXPECT_EQ(sumAllCells(p), 32000);

    // A plain element of twice the size takes the slot: primitive, points scaled
    // to its size, style bytes and colours; its drawing option bits stay.
    ASSERT_EQ(LayoutAllocGEAfter(p, 0), 1);
    GE_RECORD* other = LayoutGetGEByIndex(p, 1);
    // 0x21 is the option bit 0x20 with primitive 1. The load replaces the 1 by GE_POLYGON and
    // keeps 0x20.
    other->gPrimitive = 0x21;
    other->gCode = 10;
    other->gBevl = 0;
    other->gSize[0] = 80;
    other->gSize[1] = 40;
    LayoutLoadDrawStyle(p, other, 0);
    EXPECT_EQ(other->gPrimitive, 0x20 | GE_POLYGON);
    EXPECT_EQ(other->gBevl, 5);
    // Size 80 against the slot's 40 doubles each x of the four points.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(LayoutGetGEPoint(p, other, k, nullptr)->geX, 2 * LayoutGetGEPoint(p, &t, k, nullptr)->geX) << k;
    COLOR_RECORD* oc = LayoutFindColorRecord(p, other->gID);
    ASSERT_NE(oc, nullptr);
    EXPECT_EQ(oc->CRColor[0][0].b, 3);
    EXPECT_EQ(sumAllCells(p), 32000);

    // A free slot is left alone unless forced.
    p->_freeStylesGE |= 1u << 9;
    other->gBevl = 1;
    LayoutLoadDrawStyle(p, other, 0);
    EXPECT_EQ(other->gBevl, 1);
    LayoutLoadDrawStyle(p, other, 1);
    EXPECT_EQ(other->gBevl, 5);
}

TEST_F(Records, ParameterBlockFollowsTheLanguageSetting) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    LayoutWorkBlock* w = pg.work.get();
    w->paramBlock[0] = 7;
    // Byte 67 is checked as well as byte 0, to show that the block is stored well past its start.
    w->paramBlock[67] = 9;
    LayoutStoreParamBlock(p);  // languages off: nothing stored
    EXPECT_EQ(LayoutFindSERecord(p, SE_PARAMBLOCK, 0, 0), nullptr);
    CgSettings().enableMultipleLanguages = 1;
    LayoutCompact(p);  // compaction stores the block
    SE_RECORD* se = LayoutFindSERecord(p, SE_PARAMBLOCK, 0, 0);
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(uint8_t(se->seString[67]), 9);
    // The working copy is wiped so that the 7 can only come from the stored record.
    std::memset(w->paramBlock, 0, sizeof w->paramBlock);
    LayoutLoadParamBlock(p);
    EXPECT_EQ(w->paramBlock[0], 7);
    CgSettings().enableMultipleLanguages = 0;
    LayoutLoadParamBlock(p);
    // With languages off a load clears the block; it neither reads the stored record nor leaves
    // the old 7 standing.
    EXPECT_EQ(w->paramBlock[0], 0);
}

TEST_F(Records, LegacyStringsBecomeExtensionRecords) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    std::strcpy(LayoutFindSERecord(p, 0, 0, 1)->seString, "backdrop.tga");
    std::strcpy(LayoutFindSERecord(p, 2, 3, 1)->seString, "logo");
    LayoutFindSERecord(p, SE_TAGNAME, LayoutGetTEByIndex(p, 0)->txID, 1);
    LayoutConvertLegacyStrings(p);
    EXPECT_EQ(LayoutFindSERecord(p, 0, 0, 0), nullptr);
    EXPECT_EQ(LayoutFindSERecord(p, 2, 3, 0), nullptr);
    EXPECT_NE(LayoutFindSERecord(p, SE_TAGNAME, LayoutGetTEByIndex(p, 0)->txID, 0), nullptr);
    VLSHeader* v = LayoutFindVLSRecord(p, 0, 0, 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(v->data), "backdrop.tga");
    // 12 letters and the NUL make 13 bytes.
    EXPECT_EQ(v->size, VlsCellsFor(13));
    LayoutFindVLSRecord(p, VLS_ELEMENT_DATA, LayoutGetTEByIndex(p, 0)->txID, 1, 4);  // not a name
    char names[64];
    int n = LayoutListVLSNames(p, names, sizeof names);
    ASSERT_EQ(n, 13 + 5 + 1);
    // The length 19 is given because the text holds NULs inside: 13 for the first name, 5 for the
    // second, 1 to end the list.
    EXPECT_EQ(std::string(names, size_t(n)), std::string("backdrop.tga\0logo\0\0", 19));  // list order
    EXPECT_EQ(sumAllCells(p), 32000);  // converted and compacted

    Page empty(false);
    EXPECT_EQ(LayoutListVLSNames(empty.p, names, sizeof names), 0);
}

TEST_F(Records, FreeFontCodesReuseUnusedNames) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    CgSwitches().fontCount = 4;
    LayoutGetTEByIndex(p, 0)->txFont = LayoutFontIdByName(p, "Used");  // -1
    int16_t spare = LayoutFontIdByName(p, "Dropped");                   // -2, then no text uses it
    EXPECT_EQ(spare, -2);
    // A name that no text uses leaves its code free, so -2 is offered again, and the next new name
    // overwrites "Dropped".
    EXPECT_EQ(LayoutFindFreeFontCode(p), -2);
    EXPECT_EQ(LayoutFontIdByName(p, "Another"), -2);
    EXPECT_STREQ(LayoutFindSERecord(p, SE_FONTNAME, -2, 0)->seString, "Another");
    // A code in use gives a nonzero value, here -1, and an unused one gives 0.
    EXPECT_EQ(LayoutFontCodeInUse(p, nullptr, -1), -1);
    EXPECT_EQ(LayoutFontCodeInUse(p, nullptr, -2), 0);
    // A name longer than a record keeps its first 74 characters and its end.
    std::string longName(100, 'n');
    int16_t c = LayoutFontIdByName(p, longName.c_str());
    ASSERT_LT(c, 0);
    EXPECT_EQ(std::strlen(LayoutFindSERecord(p, SE_FONTNAME, c, 0)->seString), 74u);
}

TEST_F(Records, TextStylesCarryTheirExtendedStyle) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    TxSetCGroup(te, 10);
    TE_RECORD& t = p->textStyle[10 - 8];
    t.txSCaps |= TX_NEWSTYLE;
    uint8_t style[STYLE_REC_BYTES] = {};
    style[0] = 3;
    // Byte 151 lies far into the record, so it shows that more than the leading kind byte is
    // copied.
    style[151] = 0x5C;
    // Group 10 keeps its extended style under code -11, that is -(10 + 1).
    VLSHeader* slotRec = LayoutFindVLSRecord(p, VLS_STYLE, -11, 1, STYLE_REC_BYTES);
    ASSERT_NE(slotRec, nullptr);
    std::memcpy(slotRec->data, style, sizeof style);
    LayoutLoadTextStyle(p, te, 0, 7);
    EXPECT_TRUE(TxNewStyle(te));
    VLSHeader* own = LayoutFindVLSRecord(p, VLS_STYLE, te->txID, 0, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->data[151], 0x5C);
    EXPECT_EQ(LayoutCheckStyleRec(p, te, nullptr), 3);
    // Storing copies the element's record back under the slot's code.
    own->data[151] = 0x11;
    LayoutStoreTextStyle(p, te, 0);
    EXPECT_EQ(LayoutFindVLSRecord(p, VLS_STYLE, -11, 0, 0)->data[151], 0x11);
    // Neither message appears, as each lookup found the record it needed.
    EXPECT_EQ(countOf(2836) + countOf(2835), 0);
    // The element's record survives compaction (its id is marked with 2); the
    // slot's record too, as the template has the extended style.
    const int16_t id = te->txID;
    // The id is saved first and the records are looked up anew, since compaction can move what own
    // and slotRec point to.
    LayoutCompact(p);
    EXPECT_NE(LayoutFindVLSRecord(p, VLS_STYLE, id, 0, 0), nullptr);
    EXPECT_NE(LayoutFindVLSRecord(p, VLS_STYLE, -11, 0, 0), nullptr);
}
