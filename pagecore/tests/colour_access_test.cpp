/*
 * Checks how a colour is addressed by element, kind and part, and whether the answer comes from
 * the element's own colour record or from the page's slot tables. Text elements use kinds 0 to 2
 * and graphics 3 to 5, text takes graphic-style colours from 6 to 8, 65535 is the backdrop, and
 * 10000 to 10002 address a record by its id. A lookup may create the record, filled from the
 * tables, so the tests first delete it and then compare returned pointers with the expected place.
 * The last tests cover the style record's extended colours and addresses that must leave the page
 * unchanged.
 */
#include "colour_access.h"

#include <vector>

#include "page_fixture.h"

using namespace pagetest;

class ColourAccess : public PageTest {};

namespace {

// The page's default text element with its colour record removed, in slot s.
TE_RECORD* plainText(LAYOUT_REC* p, int slot) {
    // The record is deleted so that the test decides when one comes into being. The slot then
    // picks the column that this element reads in the page tables.
    TE_RECORD* te = LayoutGetTEByIndex(p, 0);
    LayoutDeleteColorRecord(p, te->txID);
    TxSetCGroup(te, slot);
    return te;
}
GE_RECORD* plainGraphic(LAYOUT_REC* p, int gCode) {
    GE_RECORD* ge = LayoutGetGEByIndex(p, 0);
    LayoutDeleteColorRecord(p, ge->gID);
    // gCode counts from 1: code 5 reads column 4 of the tables, and 0 names no slot.
    ge->gCode = uint8_t(gCode);
    return ge;
}
// Compares the fourth byte too. Callers interested only in red, green and blue put the actual x
// into the expected value.
bool same(const RGBX& a, const RGBX& b) { return std::memcmp(&a, &b, 4) == 0; }

}  // namespace

TEST_F(ColourAccess, TablesOnlyBitReadsTheSlotTableThoughARecordExists) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 4);
    p->TEColor[0][1][4] = RGBX{10, 20, 30, 0};
    // Creates the record, which from here on hides the table entry from ordinary lookups. It gets
    // other values than the table so that the two sources can be told apart.
    COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
    ASSERT_NE(cr, nullptr);
    cr->CRColor[0][1] = RGBX{1, 2, 3, 4};
    int32_t r = -1, g = -1, b = -1;
    // Without the tables-only bit the same kind and part give the record's colour instead. Tables
    // are indexed by part, kind and slot, records by part and kind.
    EXPECT_EQ(LayoutGetColorEntry(p, te, 1u | COLOUR_KIND_TABLES_ONLY, 0, &r, &g, &b, 0), &p->TEColor[0][1][4]);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(LayoutGetColorEntry(p, te, 1, 0, &r, nullptr, nullptr, 0), &cr->CRColor[0][1]);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(LayoutGetColorEntry(p, te, 1, 3, nullptr, nullptr, nullptr, 0), &cr->CRColor[1][1]);  // part & 1
    EXPECT_EQ(LayoutGetColorEntry(p, nullptr, 65535, 1, nullptr, nullptr, nullptr, 0), &p->bkDropColor[1]);
}

TEST_F(ColourAccess, WhereIsStoredBiasedAndTheEndFollowsTheStart) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 2);
    // Stored values are start - 192 and end - 64. When a start is given, an element's end takes
    // the same value and the 150 is dropped: 100 - 192 = -92 and 100 - 64 = 36. To set a different
    // end, call again with -1 as the start.
    LayoutSetColorWhere(p, te, 0, 100, 150);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->CRWhere[0][0], -92);
    EXPECT_EQ(cr->CRWhere[1][0], 36);
    int s = 0, e = 0;
    ASSERT_EQ(LayoutGetColorWhere(p, te, 0, &s, &e), 1);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(e, 100);
    LayoutSetColorWhere(p, te, 0, -1, 200);  // a negative value leaves its position
    LayoutGetColorWhere(p, te, 0, &s, &e);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(e, 200);
    // The backdrop uses the same biases.
    LayoutSetColorWhere(p, nullptr, 65535, 10, 5);
    EXPECT_EQ(p->bkDropWhere[0], 10 - 192);
    // For the backdrop both values are kept as given, so here the end does not follow the start.
    EXPECT_EQ(p->bkDropWhere[1], 5 - 64);
    // A missing colour record by id writes nothing.
    s = e = 7;
    EXPECT_EQ(LayoutGetColorWhere(p, ColourRecordIdArg(31000), 10000, &s, &e), 0);
    // On failure the outputs keep what the caller put there, so the return value must be checked
    // before they are used.
    EXPECT_EQ(s, 7);
}

TEST_F(ColourAccess, AngleFillKindAndCycleShareOneWord) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = plainGraphic(p, 5);
    // The kind and cycle are set before the angle, so the checks show that writing the angle
    // leaves both in place.
    LayoutSetColorKind(p, ge, 4, 1);
    LayoutSetColorCycle(p, ge, 4, 9);
    LayoutSetColorAngle(p, ge, 4, 45);
    EXPECT_EQ(LayoutGetColorAngle(p, ge, 4), 45);
    // The fill kind is the lowest bit of the angle, so with kind 1 an even angle reads one higher:
    // 44 becomes 45 and -90 becomes -89. Clearing the kind brings back -90.
    LayoutSetColorAngle(p, ge, 4, 44);
    EXPECT_EQ(LayoutGetColorAngle(p, ge, 4), 45);
    EXPECT_EQ(LayoutGetColorKind(p, ge, 4), 1);
    EXPECT_EQ(LayoutGetColorCycle(p, ge, 4), 9);
    LayoutSetColorAngle(p, ge, 4, -90);  // 9-bit signed
    EXPECT_EQ(LayoutGetColorAngle(p, ge, 4), -89);
    LayoutSetColorKind(p, ge, 4, 0);
    EXPECT_EQ(LayoutGetColorAngle(p, ge, 4), -90);

    // Copying the angle copies all three.
    LayoutSetColorKind(p, ge, 4, 1);
    LayoutCopyColorAngle(p, ge, 4, 3);
    EXPECT_EQ(LayoutGetColorAngle(p, ge, 3), -89);
    EXPECT_EQ(LayoutGetColorKind(p, ge, 3), 1);
    EXPECT_EQ(LayoutGetColorCycle(p, ge, 3), 9);
    // Kind 1 belongs to text and 4 to graphics, and a copy works only within one family. A
    // negative kind is ignored as well.
    LayoutCopyColorAngle(p, ge, 4, 1);  // across families: nothing
    LayoutCopyColorAngle(p, ge, -1, 3);

    // The backdrop keeps its angle whole and the kind and cycle apart.
    LayoutSetColorAngle(p, nullptr, 65535, 301);
    LayoutSetColorKind(p, nullptr, 65535, 1);
    LayoutSetColorCycle(p, nullptr, 65535, 200);
    // 301 lies outside the -256 to 255 that nine signed bits hold, so it survives only because the
    // backdrop has a full word for its angle.
    EXPECT_EQ(p->bkDropColorAngle, 301);
    EXPECT_EQ(LayoutGetColorAngle(p, nullptr, 65535), 301);
    EXPECT_EQ(LayoutGetColorKind(p, nullptr, 65535), 1);
    EXPECT_EQ(LayoutGetColorCycle(p, nullptr, 65535), 200);
    EXPECT_EQ(LayoutGetColorTexture(p, nullptr, 65535), 0);
}

TEST_F(ColourAccess, ColourRecordsById) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->flags |= LF_READONLY;
    // The id travels in the element argument, and the kind minus 10000 picks the record's column.
    void* id = ColourRecordIdArg(23456);
    EXPECT_EQ(LayoutGetColorEntry(p, id, 10001, 0, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(LayoutGetColorXpar(p, id, 10001, 0), 0);
    EXPECT_EQ(LayoutGetColorAngle(p, id, 10001), 0);
    EXPECT_EQ(LayoutGetColorTexture(p, id, 10001), 0);
    // On a read-only page this setter cannot create the record, and the value is dropped without
    // an error.
    LayoutSetColorAngle(p, id, 10001, 20);
    EXPECT_EQ(LayoutFindColorRecord(p, 23456), nullptr);

    // An NQL page that is not read-only gets the record by id.
    p->flags = uint16_t((p->flags & ~LF_READONLY) | LF_NQL);
    // This lookup creates the record, and LayoutFindColorRecord, which creates none, then proves
    // it. Kind 10002 with part 1 is CRColor[1][2].
    RGBX* c = LayoutGetColorEntry(p, id, 10002, 1, nullptr, nullptr, nullptr, 0);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, 23456);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(c, &cr->CRColor[1][2]);
    LayoutSetColorTexture(p, id, 10002, 17);
    EXPECT_EQ(cr->CRTMapIndex[2], 17);
    // An id has no slot, so the tables offer nothing here although the record now exists.
    EXPECT_EQ(LayoutGetColorEntry(p, id, 10000u | COLOUR_KIND_TABLES_ONLY, 0, nullptr, nullptr, nullptr, 0), nullptr);
}

TEST_F(ColourAccess, SettersOfBothPartsAndTransparency) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = plainGraphic(p, 2);
    // Part 2 writes both parts at once. Kind 5 is the third graphic kind and lands in column 2 of
    // the record.
    LayoutSetColorRGB(p, ge, 5, 2, 11, 22, 33);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, ge->gID);
    ASSERT_NE(cr, nullptr);
    EXPECT_TRUE(same(cr->CRColor[0][2], RGBX{11, 22, 33, cr->CRColor[0][2].x}));
    EXPECT_TRUE(same(cr->CRColor[1][2], RGBX{11, 22, 33, cr->CRColor[1][2].x}));
    LayoutSetColorXpar(p, ge, 5, 1, 200);
    EXPECT_EQ(LayoutGetColorXpar(p, ge, 5, 1), 200);
    EXPECT_NE(LayoutGetColorXpar(p, ge, 5, 0), 200);
    LayoutSetColorXpar(p, ge, 5, 2, 9);
    EXPECT_EQ(LayoutGetColorXpar(p, ge, 5, 0), 9);
    // Copies both parts from column 2 to column 0, the transparency byte included.
    LayoutCopyColorValues(p, ge, 5, 3);
    EXPECT_TRUE(same(cr->CRColor[1][0], cr->CRColor[1][2]));
    LayoutSetColorTexture(p, ge, 4, 12);
    LayoutCopyColorTexture(p, ge, 4, 3);
    EXPECT_EQ(LayoutGetColorTexture(p, ge, 3), 12);
    LayoutSetColorWhere(p, ge, 4, 30, -1);
    LayoutCopyColorWhere(p, ge, 4, 5);
    int s = 0, e = 0;
    LayoutGetColorWhere(p, ge, 5, &s, &e);
    EXPECT_EQ(s, 30);
}

TEST_F(ColourAccess, MarkedLookupsOnAPickedPageSetTheLocalMark) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 1);
    p->flags |= LF_PICKSELECT;
    TxSetLocalMod(te, false);
    // The last argument asks for the mark. A lookup without it only reads, even on a page with
    // LF_PICKSELECT.
    LayoutGetColorEntry(p, te, 0, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(TxLocalMod(te));
    LayoutGetColorEntry(p, te, 0u | COLOUR_KIND_TABLES_ONLY, 0, nullptr, nullptr, nullptr, 1);
    EXPECT_FALSE(TxLocalMod(te));  // the table, not the record
    LayoutGetColorEntry(p, te, 0, 0, nullptr, nullptr, nullptr, 1);
    EXPECT_TRUE(TxLocalMod(te));
    TxSetLocalMod(te, false);
    // Setters mark the element without being asked, as long as the page has LF_PICKSELECT.
    LayoutSetColorAngle(p, te, 2, 10);
    EXPECT_TRUE(TxLocalMod(te));
    TxSetLocalMod(te, false);
    p->flags &= uint16_t(~LF_PICKSELECT);
    LayoutSetColorRGB(p, te, 0, 0, 1, 2, 3);
    EXPECT_FALSE(TxLocalMod(te));
}

TEST_F(ColourAccess, GraphicStyleColoursOfTextAndLazyRecords) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 3);
    p->GEColor[1][1][2] = RGBX{7, 8, 9, 10};  // draw slot 3 (gCode 3), kind 7 part 1
    p->GETMapIndex[2][3] = 44;                 // the table row of kind 8 at txCGroup
    EXPECT_EQ(LayoutGetColorTexture(p, te, 8), 44);  // no record yet: the table
    // The texture lookup above created no record, but this colour lookup does, filling it from the
    // graphic tables. Kinds 6 to 8 share columns 0 to 2 with the other families, so kind 7 is
    // column 1.
    RGBX* c = LayoutGetColorEntry(p, te, 7, 1, nullptr, nullptr, nullptr, 0);
    COLOR_RECORD* cr = LayoutFindColorRecord(p, te->txID);
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(c, &cr->CRColor[1][1]);
    EXPECT_TRUE(same(*c, RGBX{7, 8, 9, 10}));

    // NQL and read-only pages get no records: the tables serve.
    for (uint16_t flag : {uint16_t(LF_NQL), uint16_t(LF_READONLY)}) {
        Page q;
        TE_RECORD* t = plainText(q.p, 5);
        q.p->flags |= flag;
        EXPECT_EQ(LayoutGetColorEntry(q.p, t, 0, 1, nullptr, nullptr, nullptr, 1), &q.p->TEColor[1][0][5]);
        // Read straight from the table, kind 6 uses the element's slot 5 itself, not the column
        // one below it from which a new record is filled.
        EXPECT_EQ(LayoutGetColorEntry(q.p, t, 6, 0, nullptr, nullptr, nullptr, 1), &q.p->GEColor[0][0][5]);
        LayoutSetColorTexture(q.p, t, 1, 3);
        EXPECT_EQ(q.p->TEWhere[2][1][5], 3);  // the text texture plane at byte 3990
        EXPECT_EQ(LayoutFindColorRecord(q.p, t->txID), nullptr);
    }
    // A plane is 96 words in rows of 32 slots, so plane 2, row 1, slot 5 is word 229 of the table
    // and byte 3990 + 74 = 4064 of the page.
    EXPECT_EQ(offsetof(LAYOUT_REC, TEWhere) + sizeof(int16_t) * (2 * 96 + 32 * 1 + 5), size_t(3990 + 2 * (32 + 5)));
}

TEST_F(ColourAccess, NewseditIndexFromTheRecordOrTheSlot) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 6);
    // Without a record the index goes to the slot table. Once a record exists its own value wins:
    // the getter returns 8 while the table still holds 5.
    LayoutSetNewseditIndex(p, te, 5);
    EXPECT_EQ(p->newseditTable[6], 5);
    COLOR_RECORD* cr = LayoutGetTEColorRecord(p, te);
    ASSERT_NE(cr, nullptr);
    cr->CRNewseditIndex = 8;
    EXPECT_EQ(LayoutGetNewseditIndex(p, te), 8);
    EXPECT_EQ(ElementStyleSlot(te, 2), 6);
    EXPECT_EQ(ElementStyleSlot(nullptr, 65535), 0);
}

TEST_F(ColourAccess, ExtendedStylePositions) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 1);
    // The extended RGB and transparency setters take no element and work on the current one, so it
    // must be set before they are called.
    LayoutSetCurTE(p, te);
    te->txIndex = 0;
    uint8_t* st = LayoutGetStyleRec(p, te, nullptr);
    ASSERT_NE(st, nullptr);
    struct Case {
        uint32_t word;
        int part;
        int offset;
    };
    const Case cases[] = {
        {0x0001, 3, 22},   // kind 1 part 3: (3k + p) x 4 - 2
        {0x0000, 2, 6},    {0x0002, 4, 38},
        {0x0000, 11, 42},  // part 11
        {0x0B00, 0, 98},   // high byte 11
        {0x0003, 1, 60},   // kind 3: (5k + p) x 4 - 4
        {0x0401, 0, 22},   // high byte 4: part 3 of kind 1
        {0x0800, 0, 30},   // high byte 8: part 2 of kind 2
    };
    for (const Case& c : cases) {
        // Red is the low byte of the colour, so 0x030201 is stored as 1, 2, 3, and the
        // transparency follows as the fourth byte.
        LayoutSetColorRGBExt(p, c.word, c.part, 0x030201u);
        LayoutSetColorXparExt(p, c.word, c.part, 0x44);
        EXPECT_EQ(st[c.offset], 1) << c.offset;
        EXPECT_EQ(st[c.offset + 1], 2) << c.offset;
        EXPECT_EQ(st[c.offset + 2], 3) << c.offset;
        EXPECT_EQ(st[c.offset + 3], 0x44) << c.offset;
        int32_t x = 0;
        EXPECT_EQ(LayoutGetColorRGBExt(p, te, c.word, c.part, &x), 0x030201u) << c.offset;
        EXPECT_EQ(x, 0x44);
        EXPECT_EQ(LayoutGetColorXparExt(p, te, c.word, c.part), 0x44);
        // Two cases share offset 22, kind 1 part 3 and high byte 4, so the bytes are cleared to
        // keep the second from passing on the first one's values.
        std::memset(st + c.offset, 0, 4);
    }
    // Setting RGB keeps the transparency byte.
    st[25] = 0x99;
    // This colour begins at byte 22, so byte 25 is its transparency.
    LayoutSetColorRGBExt(p, 0x0001, 3, 0x0A0B0C);
    EXPECT_EQ(st[25], 0x99);

    // Parts 0 and 1 of kinds 0-2 are the ordinary colours.
    LayoutSetColorRGBExt(p, 0x0002, 1, 0x332211u);
    RGBX* c = LayoutGetColorEntry(p, te, 2, 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(same(*c, RGBX{0x11, 0x22, 0x33, c->x}));
    EXPECT_EQ(LayoutGetColorRGBExt(p, te, 0x0002, 1, nullptr), 0x332211u);

    // Angles: high byte h at 77 + h (halved), kinds 3 and up at 135 + k.
    LayoutSetColorAngleExt(p, te, 0x0201, 90);
    // Halving lets a signed byte hold angles beyond 127: 90 is stored as 45 at 77 + 2 and doubled
    // again on reading. Kind 4, below, stores -20 whole at 135 + 4.
    EXPECT_EQ(int8_t(st[79]), 45);
    EXPECT_EQ(LayoutGetColorAngleExt(p, te, 0x0201), 90);
    LayoutSetColorAngleExt(p, te, 4, -20);
    EXPECT_EQ(int8_t(st[139]), -20);
    EXPECT_EQ(LayoutGetColorAngleExt(p, te, 4), -20);
    // Kinds 0 to 2 without a high byte go to the ordinary angle, so the plain getter sees the
    // value.
    LayoutSetColorAngleExt(p, te, 1, 30);
    EXPECT_EQ(LayoutGetColorAngle(p, te, 1), 30);

    // Where of kinds 3 and up: start at 141 + k, end signed at 138 + k, no bias.
    st[141] = uint8_t(-5);
    LayoutSetColorWhereExt(p, te, 3, 120, 99);  // only the start is written
    // Kind 3 keeps its start at 141 + 3 and its end at 138 + 3. The end given as 99 is ignored, so
    // the -5 placed there by hand is read back.
    EXPECT_EQ(st[144], 120);
    int s = 0, e = 0;
    ASSERT_EQ(LayoutGetColorWhereExt(p, te, 3, &s, &e), 1);
    EXPECT_EQ(s, 120);
    EXPECT_EQ(e, -5);
    LayoutSetColorWhereExt(p, te, 0, 50, -1);
    LayoutGetColorWhereExt(p, te, 0, &s, &e);
    EXPECT_EQ(s, 50);
}

// Slot indices from page bytes and callers that lie outside the tables or the
// records address no colour: lookups give NULL, getters 0, setters write nothing.
TEST_F(ColourAccess, OutOfBoundsAddressesNoColour) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    TE_RECORD* te = plainText(p, 1);
    ASSERT_NE(LayoutGetStyleRec(p, te, nullptr), nullptr);  // made before the snapshot
    LayoutSetCurTE(p, te);
    GE_RECORD* ge = plainGraphic(p, 1);
    // Made now for the same reason as the style record: one created later by a lookup would change
    // the page and fail the byte comparison.
    ASSERT_NE(LayoutGetGEColorRecord(p, ge), nullptr);

    const uint32_t T = COLOUR_KIND_TABLES_ONLY;
    struct Case {
        const char* what;
        void* element;
        uint32_t kind;
        int part;
        bool lookups = true;  // kinds 6-8 look up text elements' colours
    };
    // These elements are local copies that the page does not hold, and an id of 0 gives them no
    // record, so only their slot could lead to a colour.
    GE_RECORD pending = *ge;
    pending.gCode = '?';  // slot 62
    pending.gID = 0;
    GE_RECORD noSlot = pending;
    noSlot.gCode = 0;      // slot -1
    const Case plain[] = {
        {"gCode 0 tables", &noSlot, 3 | T, 0},
        {"pending element", &pending, 4 | T, 1},
        {"graphic kind 6 on a record", ge, 6, 0, false},
        {"graphic kind 9 on a record", ge, 9, 1},
        {"graphic kind 9999 on a record", ge, 9999, 1},
        {"graphic kind 9999 tables", ge, 9999 | T, 0},
        {"kind 10003", ColourRecordIdArg(5), 10003, 0},
        {"kind 70000", ge, 70000, 0},
    };
    // A copy of the whole page, compared after each case, catches a stray write anywhere and not
    // only near the expected place.
    std::vector<uint8_t> before(sizeof(LAYOUT_REC));
    std::memcpy(before.data(), p, before.size());
    for (const Case& c : plain) {
        SCOPED_TRACE(c.what);
        // Kind 6 is skipped here because its colour lookup succeeds on this graphic; only its
        // where, angle, kind, cycle and texture must be refused.
        if (c.lookups) {
            EXPECT_EQ(LayoutGetColorEntry(p, c.element, c.kind, c.part, nullptr, nullptr, nullptr, 1), nullptr);
            EXPECT_EQ(LayoutGetColorXpar(p, c.element, c.kind, c.part), 0);
            EXPECT_EQ(LayoutGetColorTexture(p, c.element, c.kind), 0);
            LayoutSetColorRGB(p, c.element, c.kind, 2, 1, 2, 3);
            LayoutSetColorXpar(p, c.element, c.kind, 2, 9);
        }
        int s = 7, e = 7;
        EXPECT_EQ(LayoutGetColorWhere(p, c.element, c.kind, &s, &e), 0);
        EXPECT_EQ(s, 7);
        EXPECT_EQ(LayoutGetColorAngle(p, c.element, c.kind), 0);
        EXPECT_EQ(LayoutGetColorKind(p, c.element, c.kind), 0);
        EXPECT_EQ(LayoutGetColorCycle(p, c.element, c.kind), 0);
        LayoutSetColorWhere(p, c.element, c.kind, 10, 20);
        LayoutSetColorAngle(p, c.element, c.kind, 40);
        LayoutSetColorKind(p, c.element, c.kind, 1);
        LayoutSetColorCycle(p, c.element, c.kind, 3);
        LayoutSetColorTexture(p, c.element, c.kind, 4);
        EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0);
    }

    // Extended kind words and parts whose style-record offsets lie outside its 152 bytes.
    const Case ext[] = {
        {"low byte 40", te, 40, 0},            // byte 796
        {"part 40 of kind 2", te, 2, 40},      // byte 182
        {"kind 37 part 4", te, 37, 4},         // byte 196
        {"high byte 12", te, 0x0C00, 0},
        {"high byte 200", te, 0xC801, 0},
        {"tables only", te, 0x0003 | T, 0},
    };
    for (const Case& c : ext) {
        SCOPED_TRACE(c.what);
        // Unlike the where getters, which leave their outputs alone, this one sets x to 0 on
        // failure.
        int32_t x = 5;
        EXPECT_EQ(LayoutGetColorRGBExt(p, c.element, c.kind, c.part, &x), 0u);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(LayoutGetColorXparExt(p, c.element, c.kind, c.part), 0);
        LayoutSetColorRGBExt(p, c.kind, c.part, 0xFFFFFF);
        LayoutSetColorXparExt(p, c.kind, c.part, 255);
        EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0);
    }
    // Angle and where bytes past the record.
    for (uint32_t word : {20u, 0x4B01u, 0xFF00u, 11u}) {
        // The record has 152 bytes. Word 20 puts the angle at 135 + 20 = 155, 0x4B01 at 77 + 75 =
        // 152, the first byte past the end, and 0xFF00 at 332. Word 11 puts only its start
        // outside, at 141 + 11 = 152; its angle at 146 is inside, so the angle checks skip it.
        SCOPED_TRACE(word);
        if (word != 11) {
            EXPECT_EQ(LayoutGetColorAngleExt(p, te, word), 0);
            LayoutSetColorAngleExt(p, te, word, 90);
        }
        if (word == 11 || word == 20) {
            int s = 7, e = 7;
            EXPECT_EQ(LayoutGetColorWhereExt(p, te, word, &s, &e), 0);
            LayoutSetColorWhereExt(p, te, word, 10, 10);
        }
        EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0);
    }
}
