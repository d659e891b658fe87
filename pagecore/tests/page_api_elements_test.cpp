// The page interface's element operations without a font library: colours,
// graphic points, tags, string records, clearing and scrolling, placing text,
// the plain text of a layer and the merge of page-wide records.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "api/page_elements.h"
#include "edit/text_entry_input.h"
#include "edit/text_get_element_chars.h"
#include "colour_access.h"
#include "font_table.h"
#include "text_fixture.h"

using namespace pagetest;

namespace {

// The tests drive the page interface on a page held in memory and check both the returned results
// and the records left behind. The helpers build what the tests need, a further graphic element, a
// further line or a text box with its own line, by moving the current element or the swap state
// and putting it back, except where the new element is meant to stay current. Many tests end with
// LayoutVerifyCellCount, where 0 means the cell accounting still agrees after the allocations and
// frees of the operation.
class PageApiElements : public TextTest {
protected:
    GE_RECORD* graphic(int index) { return LayoutGetGEByIndex(p, index); }
    // A second graphic element after the first, current.
    GE_RECORD* addGraphic() {
        // PageApiNextGE makes the element it adds current, so the current element read afterwards
        // is the new one.
        EXPECT_EQ(PageApiNextGE(p), 1);
        return LayoutCurGE(p);
    }
    // Appends a line after the last one and fills it without changing which line is current.
    // Passing an empty string gives a line that is initialised but has no characters.
    TE_RECORD* addLine(const char* text) {
        TE_RECORD* line = LayoutNewTEAfter(p, LayoutGetTEByIndex(p, LayoutLastTEIndex(p)), -1);
        EXPECT_NE(line, nullptr);
        LayoutInitTEChars(p, line);
        TE_RECORD* keep = LayoutCurTE(p);
        // typeText enters into the current line, so the new line has to be current while it runs;
        // the previous one comes back afterwards.
        LayoutSetCurTE(p, line);
        typeText(p, text);
        LayoutSetCurTE(p, keep);
        return line;
    }
    // Box text: a text box on the layer whose one attached line holds text.
    GE_RECORD* textBox(const char* text, TE_RECORD** boxLine) {
        // The box reuses graphic element 0, so a test that calls this can't use that element for
        // anything else.
        GE_RECORD* box = graphic(0);
        box->gPrimitive = GE_TEXTBOX;
        box->gCrsr[0] = 100;
        box->gSize[0] = 300;
        box->gSize[1] = 50;
        LayoutSetCurGE(p, box);
        // The line record is allocated straight from the cell pool instead of being linked into
        // the layer, because only the box may refer to it.
        const int c = LayoutAllocCells(p, 32);
        auto* line = LayoutRec<TE_RECORD>(p, c);
        *line = *te;
        // The record was copied from te, link included. Without the -1 the box's list would run on
        // into whatever line follows te.
        line->txTENext = -1;
        line->txFlags |= TX_GOTEXT;
        // The copy also carries the character chain of te; this call gives the line a chain of its
        // own, so that typing doesn't touch the layer's text.
        LayoutInitTEChars(p, line);
        box->TEFirst = int16_t(c);
        box->TEIndex = 0;
        // Swapping in makes the box's line the current text, which is where typeText writes. The
        // second swap restores the layer, so the caller finds its own line current.
        LayoutSwapGEText(p, 1);
        typeText(p, text);
        LayoutSwapGEText(p, 0);
        *boxLine = line;
        return box;
    }
    // The structure starts zeroed, so tagId is 0 and the lookup goes by name. Copying one byte
    // less than the field keeps a terminating zero even for a name that fills it.
    TaggedElementInfo info(const char* name, int kind) {
        TaggedElementInfo i{};
        std::strncpy(i.tagName, name, sizeof i.tagName - 1);
        i.kind = kind;
        return i;
    }
    // Collects 16-bit codes up to the first zero, or all 256 if there is none, so a field without
    // a terminator shows up as a length of 256. The codes are copied out with memcpy because the
    // field is addressed in bytes.
    static std::u16string wide(const TaggedElementInfo& i) {
        std::u16string s;
        for (int k = 0; k < 256; ++k) {
            uint16_t c;
            std::memcpy(&c, i.text + 2 * k, 2);
            if (!c) break;
            s += char16_t(c);
        }
        return s;
    }
};

// Ending a text box edit keeps the held lines that have text: only the empty
// ones go, and the first line always stays.
TEST_F(PageApiElements, EmptyLinesGoAndLinesWithTextStay) {
    typeText(p, "one");
    addLine("");
    addLine("two");
    addLine("");
    ASSERT_EQ(LayoutLastTEIndex(p), 3);
    p->TEIndex[p->xLayer] = 2;  // "two" current
    const int freeBefore = LayoutCountFreeCells(p);
    PageApiRemoveEmptyLines(p);
    // Of the lines "one", "", "two", "" the two empty ones are removed, so the last index falls
    // from 3 to 1.
    ASSERT_EQ(LayoutLastTEIndex(p), 1);
    EXPECT_EQ(textOf(p, LayoutGetTEByIndex(p, 0)), "one");
    EXPECT_EQ(textOf(p, LayoutGetTEByIndex(p, 1)), "two");
    EXPECT_EQ(LayoutCurTE(p), LayoutGetTEByIndex(p, 1)) << "the current line stays current";
    // Removed lines must return their cells to the pool, not just drop out of the list.
    EXPECT_GT(LayoutCountFreeCells(p), freeBefore);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    // An empty first line stays too.
    PageApiRemoveEmptyElements(p, 0);
    PageApiRemoveEmptyLines(p);
    EXPECT_EQ(LayoutLastTEIndex(p), 0);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(PageApiElements, ColourAnglesAreTwiceTheStoredUnit) {
    // An angle of 45 goes in, 90 is stored, and reading halves it back to 45.
    PageApiSetColorAngle(p, te, 0, 45);
    EXPECT_EQ(LayoutGetColorAngle(p, te, 0), 90);
    EXPECT_EQ(PageApiGetColorAngle(p, te, 0), 45);
    // A stored odd angle reads back halved toward zero.
    TxSetCGroup(te, 4);
    // The stored field is nine bits wide: -3 & 0x1FF is 509, which must be read as -3 again.
    // Halving toward zero then gives -1, where an arithmetic shift would give -2.
    p->TECAngle[0][4] = int16_t(-3 & 0x1FF);
    EXPECT_EQ(PageApiGetColorAngle(p, te, 0u | COLOUR_KIND_TABLES_ONLY), -1);
    p->TECAngle[0][4] = 3;
    EXPECT_EQ(PageApiGetColorAngle(p, te, 0u | COLOUR_KIND_TABLES_ONLY), 1);
    // The other colour operations pass through.
    PageApiSetColorRGB(p, te, 1, 0, 10, 20, 30);
    int32_t r = 0, g = 0, b = 0;
    ASSERT_NE(PageApiGetColorEntry(p, te, 1, 0, &r, &g, &b, 0), nullptr);
    // Packs the three components into one number, 10 * 10000 + 20 * 100 + 30 = 102030, so one
    // comparison covers all of them and their order.
    EXPECT_EQ(r * 10000 + g * 100 + b, 102030);
    int32_t start = -5, end = -5;
    EXPECT_EQ(PageApiGetColorWhere(p, nullptr, 1, &start, &end), 0);  // no colour: outputs untouched
    EXPECT_EQ(start, -5);
}

TEST_F(PageApiElements, GraphicPointsInSixteenthsWidenTheBounds) {
    LayoutSetCurGE(p, graphic(0));
    // Starts with ones to show that the call overwrites the bounds. It leaves minima at the
    // largest value and maxima at the smallest, an empty rectangle that the first point added will
    // replace on both sides.
    int32_t rect[4] = {1, 1, 1, 1};
    ASSERT_EQ(PageApiSetGEPrimitive(p, GE_POLYGON, rect), 1);
    EXPECT_EQ(rect[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(rect[2], std::numeric_limits<int32_t>::min());
    GE_RECORD* ge = LayoutCurGE(p);

    // Each row gives a point, the bounds before and after as minimum x, minimum y, maximum x,
    // maximum y, and the stored sixteenths. In the first row 10.03 * 16 = 160.48 is stored as 160,
    // while the bounds round outward to 10 and 11. The rows run on the same element, so a refused
    // row expects the values stored by an earlier one.
    struct Case {
        double x, y;
        int index;
        int32_t before[4];
        int result;
        int16_t storedX, storedY;
        int32_t after[4];
    } cases[] = {
        {10.03, 5.5, 0, {20, 20, 0, 0}, 1, 160, 88, {10, 5, 11, 6}},        // below min, above max
        {10.03, 5.5, 0, {5, 5, 100, 100}, 1, 160, 88, {5, 5, 100, 100}},    // inside: unchanged
        {-2.5, 1.0, 1, {0, 0, 0, 0}, 1, -40, 16, {-3, 0, 0, 1}},            // a new second point
        {std::nan(""), 1.0, 0, {0, 0, 0, 0}, 0, 160, 88, {0, 0, 0, 0}},    // refused, nothing changed
        {1.0, std::numeric_limits<double>::infinity(), 0, {0, 0, 0, 0}, 0, 160, 88, {0, 0, 0, 0}},
        {1e12, 0.0, 0, {0, 0, 0, 0}, 1, -1, 0, {0, 0, INT32_MAX, 0}},      // limited, then cut
        {0.0, 0.0, 9, {0, 0, 0, 0}, 0, -1, 0, {0, 0, 0, 0}},               // no point 8 to follow
    };
    for (const Case& c : cases) {
        int32_t b[4];
        std::memcpy(b, c.before, sizeof b);
        EXPECT_EQ(PageApiSetGEPoint(p, c.x, c.y, c.index, b), c.result) << c.x;
        // The point is looked up again in each round from the element's head link; index 1 is
        // reached through the link of the first point.
        GE_POINT* pt = LayoutRec<GE_POINT>(p, ge->gPolypoints);
        if (c.index == 1) pt = LayoutRec<GE_POINT>(p, pt->gePNext);
        // A refused call with index 9 has no stored point to compare, so only index 0 and
        // successful rows are checked here.
        if (c.result || c.index == 0) {
            EXPECT_EQ(pt->geX, c.storedX) << c.x;
            EXPECT_EQ(pt->geY, c.storedY) << c.x;
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(b[k], c.after[k]) << c.x << " " << k;
    }
    // Offsetting moves every point by sixteen per pixel.
    int32_t delta[2] = {1, -2};
    // The call hands back the pointer it was given. The delta is subtracted: the last successful
    // row left the first point at (-1, 0), so 1 and -2 pixels give -1 - 16 = -17 and 0 + 32 = 32.
    // The second point goes from y 16 to 48.
    EXPECT_EQ(PageApiOffsetGEPoints(p, delta), delta);
    GE_POINT* first = LayoutRec<GE_POINT>(p, ge->gPolypoints);
    EXPECT_EQ(first->geX, -17);
    EXPECT_EQ(first->geY, 32);
    EXPECT_EQ(LayoutRec<GE_POINT>(p, first->gePNext)->geY, 48);
    // Other primitives take no point list.
    EXPECT_EQ(PageApiSetGEPrimitive(p, 0x21, rect), 0);
    EXPECT_EQ(LayoutCurGE(p)->gPrimitive, 0x21);
}

TEST_F(PageApiElements, AFullPoolLeavesTheGraphicElementAsItWas) {
    GE_RECORD* ge = graphic(0);
    LayoutSetCurGE(p, ge);
    // A full copy of the record, so that a failed call that had already changed the primitive or a
    // link would be noticed.
    const GE_RECORD before = *ge;
    // Takes small cells until the allocator returns a negative index, which leaves nothing for the
    // point a curve needs or for another graphic element.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    int32_t rect[4];
    EXPECT_EQ(PageApiSetGEPrimitive(p, GE_CURVE, rect), 0);
    EXPECT_EQ(std::memcmp(ge, &before, sizeof before), 0);
    EXPECT_EQ(PageApiNextGE(p), 0);
    // When no element can be added, the current one must stay current and not become null.
    EXPECT_EQ(LayoutCurGE(p), ge);
}

TEST_F(PageApiElements, TagNamesNameOneElementAndAreFoundWithoutRegardToCase) {
    GE_RECORD* ge = graphic(0);
    ge->gPrimitive = 1;
    // Setting a tag compares names with regard to case, while reading looks them up without it.
    // That is why "TITLE" is accepted beside "Title" below, yet "logobox" finds "LogoBox".
    ASSERT_EQ(PageApiSetElementTag(p, "Title", te, nullptr), 1);
    EXPECT_EQ(PageApiSetElementTag(p, "Title", nullptr, ge), 0);   // taken
    EXPECT_EQ(PageApiSetElementTag(p, "TITLE", nullptr, ge), 1);   // another case is another name
    EXPECT_EQ(PageApiSetElementTag(p, "x", nullptr, nullptr), 0);
    // The last argument 0 asks for an existing record only; with 1, as other tests use it, the
    // record is created when absent.
    SE_RECORD* own = LayoutFindSERecord(p, SE_TAGNAME, te->txID, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->seString, "Title");
    // The graphic's name, given by id 0 in another case again: found as a graphic.
    ASSERT_EQ(PageApiSetElementTag(p, "LogoBox", nullptr, ge), 1);
    // Kind -1 accepts text and graphics alike. The call then fills in the kind it found, the
    // element's id and the name in its stored spelling.
    TaggedElementInfo i = info("logobox", -1);
    ASSERT_EQ(PageApiReadTaggedElement(p, &i), 1);
    EXPECT_EQ(i.kind, 1);
    EXPECT_EQ(i.tagId, ge->gID);
    EXPECT_STREQ(i.tagName, "LogoBox");
    EXPECT_EQ(std::memcmp(i.element, ge, 32), 0);
    TaggedElementInfo t = info("logobox", 0);
    EXPECT_EQ(PageApiReadTaggedElement(p, &t), 0);                  // no text carries it
    TaggedElementInfo missing = info("nothing", -1);
    EXPECT_EQ(PageApiReadTaggedElement(p, &missing), 0);
    // The name "Title" exists, so this failure comes from the kind alone.
    TaggedElementInfo badKind = info("Title", 2);
    EXPECT_EQ(PageApiReadTaggedElement(p, &badKind), 0);
    // Names longer than a record are compared as they would be stored.
    const std::string longName(100, 'n');
    TE_RECORD* second = addLine("two");
    EXPECT_EQ(PageApiSetElementTag(p, longName.c_str(), second, nullptr), 1);
    // Both names share their first 74 characters, which is all a record keeps. The added x lies
    // beyond that, so the name counts as taken.
    EXPECT_EQ(PageApiSetElementTag(p, (longName + "x").c_str(), te, nullptr), 0);
    EXPECT_STREQ(LayoutFindSERecord(p, SE_TAGNAME, second->txID, 0)->seString, longName.substr(0, 74).c_str());
}

TEST_F(PageApiElements, ReadingATextElementKeepsItsTextInsideTheField) {
    line("Hello");
    PageApiSetElementTag(p, "greeting", te, nullptr);
    TaggedElementInfo i = info("GREETING", 0);
    // Fills the field with nonzero bytes, so the text ends correctly only if the call writes its
    // own terminator.
    std::memset(i.text, 0x55, sizeof i.text);
    ASSERT_EQ(PageApiReadTaggedElement(p, &i), 1);
    EXPECT_EQ(wide(i), u"Hello");
    // Form 1 asks for 8-bit text in the same field; form 0, used above, gives 16-bit codes.
    i.textForm = 1;
    ASSERT_EQ(PageApiReadTaggedElement(p, &i), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(i.text), "Hello");
    // 300 characters: at most 255 and a zero, nothing past the field.
    line(std::string(300, 'z').c_str());
    // The second array element lies directly behind the first and serves as a guard: a write past
    // the end of the first would change its filler bytes.
    TaggedElementInfo big[2] = {info("greeting", 0), {}};
    std::memset(&big[1], 0x77, sizeof big[1]);
    ASSERT_EQ(PageApiReadTaggedElement(p, &big[0]), 1);
    EXPECT_EQ(wide(big[0]).size(), 255u);
    EXPECT_EQ(big[1].tagId, 0x77777777);
}

TEST_F(PageApiElements, StringRecordIteratorHonoursTheCallersSize) {
    std::memcpy(LayoutFindSERecord(p, SE_TAGNAME, 7, 1)->seString, "abc", 4);
    std::memcpy(LayoutFindSERecord(p, SE_PARAMBLOCK, 0, 1)->seString, "pp", 3);
    // The size counts the terminating zero: 10 gives "abc", 2 gives "a" and 1 gives an empty
    // string. With 0 or a negative size nothing is written, but the record still counts as found
    // and the result is 1.
    struct Case {
        int filter, size;
        const char* want;  // NULL: nothing written
        int result;
    } cases[] = {
        {SE_TAGNAME, 10, "abc", 1}, {SE_TAGNAME, 2, "a", 1}, {SE_TAGNAME, 1, "", 1},
        {SE_TAGNAME, 0, nullptr, 1}, {SE_TAGNAME, -4, nullptr, 1}, {SE_PARAMBLOCK, 10, "pp", 1},
        {SE_FILTER_ALL, 10, "abc", 1}, {99, 10, nullptr, 0},
    };
    for (const Case& c : cases) {
        SEIterator* it = PageApiNewSEIterator(p, c.filter);
        ASSERT_NE(it, nullptr);
        char out[12];
        // The filler tells an empty string, which writes a zero to out[0], from no write at all,
        // which leaves the '#'.
        std::memset(out, '#', sizeof out);
        int32_t cls = -1, code = -1;
        EXPECT_EQ(PageApiNextSE(it, out, c.size, &cls, &code), c.result) << c.filter << " " << c.size;
        if (c.want) EXPECT_STREQ(out, c.want) << c.size;
        else EXPECT_EQ(out[0], '#') << c.size;
        // The iterator belongs to the caller and is released through PageApiFree, also when no
        // record matched.
        PageApiFree(it);
    }
    // Every class but 6, each record once.
    SEIterator* it = PageApiNewSEIterator(p, SE_FILTER_ALL);
    int n = 0, cls = 0;
    // Records can be walked for their class alone, with no text buffer and no code output.
    while (PageApiNextSE(it, nullptr, 0, &cls, nullptr)) {
        EXPECT_NE(cls, SE_PARAMBLOCK);
        ++n;
    }
    PageApiFree(it);
    EXPECT_GE(n, 1);
}

TEST_F(PageApiElements, ACrawlKeepsALayersOnlyLineAndARollItsLastElements) {
    line("abc");
    EXPECT_EQ(countOf(0), 0);
    p->pXPIXELS = 100;
    PageApiSetRenderOrigin(p, 0, 0);
    // Puts the line far left of the 100 pixel width, so that the crawl finds its characters
    // already gone past the edge.
    te->txTLXPos = -2000;
    // Every character lies out at the left: the only line stays, empty.
    PageApiCrawlScroll(p, 10);
    TE_RECORD* only = LayoutGetTEByIndex(p, 0);
    ASSERT_EQ(only, LayoutCurTE(p));
    EXPECT_EQ(LayoutLastTEIndex(p), 0);
    // An emptied line keeps one character cell holding the zero, so it can be typed into again; a
    // txFirst of -1 would mean no chain at all.
    ASSERT_GE(only->txFirst, 0);
    EXPECT_EQ(LayoutRec<TX_CHAR>(p, only->txFirst)->txChar, 0);
    // The caret must go back to 0, since the characters it stood behind no longer exist.
    EXPECT_EQ(only->txIndex, 0);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);

    // A roll far past the top removes all but the last text and graphic element.
    addLine("b");
    addLine("c");
    GE_RECORD* ge = addGraphic();
    ge->gPrimitive = 1;
    ge->gSize[1] = 10;
    // Three lines and two graphic elements are past the top by now. One of each must remain, and
    // both current pointers must still lead to an element.
    PageApiRollScroll(p, 30000);
    EXPECT_EQ(LayoutLastTEIndex(p), 0);
    EXPECT_EQ(LayoutLastGEIndex(p), 0);
    EXPECT_NE(LayoutCurTE(p), nullptr);
    EXPECT_NE(LayoutCurGE(p), nullptr);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(PageApiElements, ClearingElementsByMode) {
    line("one");
    addLine("two");
    addLine("three");
    addGraphic();
    int32_t rect[4];
    // Turns the added current element into a polygon, so that clearing also has the cells of a
    // point to release.
    PageApiSetGEPrimitive(p, GE_POLYGON, rect);
    addGraphic()->gPrimitive = 1;
    // Element 0 survives the clearing, so it gets a nonzero position to show that it is reset and
    // not merely kept.
    graphic(0)->gCrsr[0] = 7;
    const int freeBefore = LayoutCountFreeCells(p);

    // Mode 1 clears the graphic elements, mode 0 the text, leaving one line with its terminating
    // zero. Mode 2 goes further and leaves the first line with no character chain, txFirst -1.
    PageApiRemoveEmptyElements(p, 1);
    EXPECT_EQ(LayoutLastGEIndex(p), 0);
    EXPECT_EQ(graphic(0)->gPrimitive, 0);
    EXPECT_EQ(graphic(0)->gCrsr[0], 0);
    EXPECT_EQ(LayoutLastTEIndex(p), 2);  // text untouched
    PageApiRemoveEmptyElements(p, 0);
    EXPECT_EQ(LayoutLastTEIndex(p), 0);
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    EXPECT_EQ(LayoutCurTE(p), first);
    EXPECT_EQ(textOf(p, first), "");
    ASSERT_GE(first->txFirst, 0);
    EXPECT_GT(LayoutCountFreeCells(p), freeBefore);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
    PageApiRemoveEmptyElements(p, 2);
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txFirst, -1);
    PageApiRemoveEmptyElements(p, 7);  // other modes: nothing
    EXPECT_EQ(LayoutGetTEByIndex(p, 0)->txFirst, -1);
}

TEST_F(PageApiElements, PlacingTextLimitsItsSizesAndReadsTheGroupCode) {
    TextPlacement a{};
    a.width = 40;
    a.height = 40;
    a.angle = 3;
    a.bold2 = 1;
    a.shadowDirection = 0xF;
    // Widths are held to 2 through 5000 and heights to 5 through 999; NaN ends at the lower limit.
    // Group code 125 selects colour group 12 and leaves the id alone, while 10030 gives id 3 with
    // group 0.
    struct Case {
        double width, height;
        int group;
        int wantWidth, wantHeight, wantGroup, wantId;
    } cases[] = {
        {40, 1000, 125, 40, 999, 12, -1},     {40, 2, 125, 40, 5, 12, -1},
        {6000, 40, 0, 5000, 40, 0, -1},       {0.2, 40, 0, 2, 40, 0, -1},
        {40, std::nan(""), 0, 40, 5, 0, -1},  {1e300, -1e300, 10030, 5000, 5, 0, 3},
    };
    for (const Case& c : cases) {
        a.width = c.width;
        a.height = c.height;
        a.groupCode = c.group;
        // Resets the id for each row, so that an id set by one group code can't pass for the
        // result of the next.
        te->txID = -1;
        PageApiPlaceTextAt(p, te, 30.0, 70.0, &a);
        EXPECT_EQ(te->txWidth, c.wantWidth) << c.width;
        EXPECT_EQ(te->txHeight, c.wantHeight) << c.height;
        EXPECT_EQ(TxCGroup(te), c.wantGroup) << c.group;
        EXPECT_EQ(te->txID, c.wantId) << c.group;
    }
    EXPECT_EQ(te->txBase, 70);
    // The x position is stored relative to the first tab position, so that tabPos[0] is taken off
    // 30; y goes into txBase as it is.
    EXPECT_EQ(te->txTLXPos, 30 - p->tabPos[0]);
    EXPECT_EQ(TxAngle(te), 3);
    EXPECT_TRUE(te->txFlags & TX_HQBOLD);
    EXPECT_TRUE(te->txFlags & TX_TABLESS);
    // The direction passed in was 0xF, and only its low three bits are compared.
    EXPECT_EQ(te->txShdwDir & 7, 7);
    // Coordinates beyond the integer range are limited before the cut; NaN is refused.
    PageApiPlaceTextAt(p, te, 1e12, -1e12, &a);
    // -1e12 is first limited to INT32_MIN, whose low 16 bits are zero, so the stored baseline is
    // 0.
    EXPECT_EQ(te->txBase, int16_t(uint16_t(uint32_t(INT32_MIN))));
    const TE_RECORD before = *te;
    EXPECT_EQ(PageApiPlaceTextAt(p, te, std::nan(""), 0, &a), 0);
    EXPECT_EQ(std::memcmp(te, &before, sizeof before), 0);
}

TEST_F(PageApiElements, PlainTextSkipsEmptyLinesAndFallsBackToThePageName) {
    char out[260];
    EXPECT_STREQ(PageApiGetPlainText(p, out), "");
    // The string record of class 0 and id 0 holds the page name. It is returned here because no
    // line has text yet.
    std::memcpy(LayoutFindSERecord(p, 0, 0, 1)->seString, "Page one", 9);
    EXPECT_STREQ(PageApiGetPlainText(p, out), "Page one");
    // The literal is split after \x01 because C is a hexadecimal digit: written together, the
    // escape would become the single code 0x1C. The first line is still empty and is skipped, so
    // this second line supplies the text.
    addLine("\t\tAB\x01" "C");
    char* s = PageApiGetPlainText(p, out);
    EXPECT_STREQ(s, "AB C");
    // Leading tabs are passed over by returning a pointer into the buffer, here two characters in.
    // Callers have to use the returned pointer and not the start of their buffer.
    EXPECT_EQ(s, out + 2);
}

TEST_F(PageApiElements, FontsWithoutATableGiveTheFailureResults) {
    // The font table is shared by the whole process, so its absence can't be assumed; with a table
    // these calls may succeed.
    if (CgFontTable()) GTEST_SKIP() << "a font table is built in this process";
    EXPECT_EQ(PageApiFontIdFromIndex(p, 0), -1);
    EXPECT_EQ(PageApiFontIdFromIndex(p, -5), -1);
    EXPECT_EQ(PageApiSetTEFont(p, 0), 0);
    uint8_t metrics[148] = {};
    EXPECT_EQ(PageApiQueryFontMetrics(0, 40, 0, 0, metrics), 0);
    EXPECT_EQ(PageApiQueryFontMetrics(-1, 40, 0, 0, metrics), 0);
    // Starts with a nonempty name to show that a failed call still clears the output.
    char name[128] = "x";
    EXPECT_EQ(PageApiGetFontName(0, name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(PageApiElements, EnumerationEndsWithANullCallAndReturnsItsResult) {
    line("first");
    PageApiSetElementTag(p, "a", te, nullptr);
    addLine("second");
    graphic(0)->gPrimitive = 1;
    PageApiSetElementTag(p, "g", nullptr, graphic(0));
    struct Seen {
        std::vector<std::string> names;
        std::vector<int> kinds;
        std::vector<std::u16string> texts;
        int nulls = 0;
    } seen;
    // A lambda without captures can be passed as a plain function pointer, so the collected data
    // travels through the context argument. The null element marks the end, and the value returned
    // for it becomes the result of the whole enumeration.
    auto cb = [](void* c, TaggedElementInfo* i) -> int32_t {
        auto* s = static_cast<Seen*>(c);
        if (!i) {
            ++s->nulls;
            return 42;
        }
        s->names.push_back(i->tagName);
        s->kinds.push_back(i->kind);
        s->texts.push_back(wide(*i));
        return 1;
    };
    EXPECT_EQ(PageApiEnumerateTaggedElements(p, cb, &seen), 42);
    EXPECT_EQ(seen.nulls, 1);
    // Text elements come before graphics, and a line without a tag is reported too, with an empty
    // name. The graphic element has no text, so its field reads as empty.
    EXPECT_EQ(seen.names, (std::vector<std::string>{"a", "", "g"}));
    EXPECT_EQ(seen.kinds, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(seen.texts, (std::vector<std::u16string>{u"first", u"second", u""}));
}

TEST_F(PageApiElements, FillingTextByTagReplacesItAndRestoresTheLayer) {
    line("old");
    PageApiSetElementTag(p, "news", te, nullptr);
    // Makes another layer current than the one te is on. The search has to reach beyond the
    // current layer and then set xLayer back to 3.
    p->xLayer = 3;
    TaggedElementInfo i = info("NEWS", 0);
    i.textForm = 1;
    std::strcpy(reinterpret_cast<char*>(i.text), "fresh");
    ASSERT_EQ(PageApiFillTaggedElements(p, &i), 1);
    EXPECT_EQ(p->xLayer, 3);
    EXPECT_EQ(textOf(p, te), "fresh");
    // 16-bit text that fills the whole field: read only within it.
    for (int k = 0; k < 256; ++k) {
        const uint16_t c = 'q';
        std::memcpy(i.text + 2 * k, &c, 2);
    }
    i.textForm = 0;
    ASSERT_EQ(PageApiFillTaggedElements(p, &i), 1);
    // With no zero in the field, all 256 codes are text, and reading stops at the end of the
    // field.
    EXPECT_EQ(textOf(p, te), std::string(256, 'q'));
    // Attributes and position instead of text.
    TE_RECORD look = *te;
    look.txHeight = 77;
    look.txBase = 222;
    look.txID = 0;
    std::memcpy(i.element, &look, 32);
    i.textForm = 2;
    ASSERT_EQ(PageApiFillTaggedElements(p, &i), 1);
    EXPECT_EQ(te->txHeight, 77);
    EXPECT_EQ(te->txBase, 222);
    // A name nobody carries fails; an id nobody carries succeeds.
    TaggedElementInfo none = info("nobody", 0);
    EXPECT_EQ(PageApiFillTaggedElements(p, &none), 0);
    // A nonzero id is used in place of the name, which is why the same unknown name no longer
    // fails.
    none.tagId = 31000;
    EXPECT_EQ(PageApiFillTaggedElements(p, &none), 1);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(PageApiElements, FillingBoxTextRestoresTheSwapState) {
    line("layer text");
    TE_RECORD* boxLine = nullptr;
    GE_RECORD* box = textBox("box", &boxLine);
    // The fit mode sits in bits 3 to 5: the mask 0x38 clears them and 2 << 3 sets the mode to 2,
    // leaving the other flags alone.
    box->gFlags = uint8_t((box->gFlags & ~0x38) | (2 << 3));  // fit by width
    PageApiSetElementTag(p, "boxed", nullptr, box);
    // The first round fills while the layer's text is swapped in, the second while the box's text
    // already is. A fill that simply swapped in and out again would leave the wrong state in one
    // of the two.
    for (bool inBefore : {false, true}) {
        if (inBefore) LayoutSwapGEText(p, 1);
        TE_RECORD* before = LayoutCurTE(p);
        // Swapping exchanges the first-line link of the layer, so comparing it afterwards shows
        // whether the swap state was restored.
        const int16_t layerFirst = p->TEFirst[0];
        TaggedElementInfo i = info("boxed", 1);
        i.textForm = 1;
        std::strcpy(reinterpret_cast<char*>(i.text), inBefore ? "second" : "first");
        ASSERT_EQ(PageApiFillTaggedElements(p, &i), 1);
        EXPECT_EQ(LayoutCurTE(p), before) << inBefore;
        EXPECT_EQ(p->TEFirst[0], layerFirst) << inBefore;
        EXPECT_EQ(LayoutCurGE(p), box);
        EXPECT_EQ(textOf(p, boxLine), inBefore ? "second" : "first");
        EXPECT_EQ(textOf(p, te), "layer text");
        TaggedElementInfo r = info("boxed", -1);
        ASSERT_EQ(PageApiReadTaggedElement(p, &r), 1);
        EXPECT_EQ(r.kind, 1);
        EXPECT_EQ(wide(r), inBefore ? u"second" : u"first");
        // Reading box text needs the same care as filling it: the current line must be the one
        // from before the call.
        EXPECT_EQ(LayoutCurTE(p), before);
    }
}

TEST_F(PageApiElements, FillingGraphicsScalesPointsOnlyWithASize) {
    GE_RECORD* ge = graphic(0);
    LayoutSetCurGE(p, ge);
    // Needs no starting value, since PageApiSetGEPrimitive writes the empty bounds that the point
    // calls then widen.
    int32_t rect[4];
    PageApiSetGEPrimitive(p, GE_POLYGON, rect);
    PageApiSetGEPoint(p, 0.0, 0.0, 0, rect);
    PageApiSetGEPoint(p, 2.0, 2.0, 1, rect);
    PageApiSetElementTag(p, "shape", nullptr, ge);
    // Follows the links anew at each use, so it gives the second point as the list stands after a
    // fill.
    auto second = [&] { return LayoutRec<GE_POINT>(p, LayoutRec<GE_POINT>(p, ge->gPolypoints)->gePNext); };
    // A copy of the element, so the fill changes only position and size and keeps the primitive
    // and the link to the points.
    GE_RECORD want = *ge;
    want.gCrsr[0] = 50;
    want.gCrsr[1] = 60;
    want.gSize[0] = 20;
    want.gSize[1] = 40;
    struct Case {
        int16_t width, height;
        int16_t wantPointX;
    } cases[] = {{0, 10, 32}, {10, 20, 64}};  // zero width: the points keep their size; 10 x 20: twice
    // Each round puts size and points back, since the previous fill changed them. From 10 x 20 to
    // 20 x 40 the factor is 2 and the point at 32 moves to 64; a width of 0 gives no factor to
    // scale by, so 32 stays.
    for (const Case& c : cases) {
        ge->gSize[0] = c.width;
        ge->gSize[1] = c.height;
        *LayoutRec<GE_POINT>(p, ge->gPolypoints) = GE_POINT{0, 0, 0, LayoutRec<GE_POINT>(p, ge->gPolypoints)->gePNext};
        second()->geX = 32;
        second()->geY = 32;
        TaggedElementInfo i = info("shape", 1);
        std::memcpy(i.element, &want, 32);
        ASSERT_EQ(PageApiFillTaggedElements(p, &i), 1);
        EXPECT_EQ(second()->geX, c.wantPointX) << c.width;
        // The position follows the new rectangle, bottom aligned.
        EXPECT_EQ(ge->gCrsr[0], 50);
        // The wanted rectangle ends at 60 + 40 = 100, and the element's own height is measured up
        // from there. If its height became 40, its top is at 60.
        EXPECT_EQ(ge->gCrsr[1], 60 + 40 - ge->gSize[1]) << c.width;
    }
}

TEST_F(PageApiElements, PictureNamesAreReplacedOnlyWhenTheyExist) {
    TaggedElementInfo i = info("", 4);
    i.tagId = 3;
    std::strcpy(reinterpret_cast<char*>(i.text), "logo2.tga");
    // Filling a picture name doesn't create a record: without one for id 3 the call fails.
    EXPECT_EQ(PageApiFillTaggedElements(p, &i), 0);
    // Room for 8 bytes holds "old.tga" with its zero, but the new name needs 10, so the
    // replacement can't simply be written over the old data.
    VLSHeader* v = LayoutFindVLSRecord(p, 1, 3, 1, 8);
    ASSERT_NE(v, nullptr);
    std::memcpy(v->data, "old.tga", 8);
    EXPECT_EQ(PageApiFillTaggedElements(p, &i), 1);
    // The record is looked up again because replacing it with a longer one may have moved it,
    // which would leave the earlier pointer stale.
    v = LayoutFindVLSRecord(p, 1, 3, 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(v->data), "logo2.tga");
}

TEST_F(PageApiElements, MergingCopiesExactlyTheGroupOfItsMode) {
    Page other;
    LAYOUT_REC* s = other.p;
    s->backDrop = 9;
    s->bkDropColor[1] = RGBX{1, 2, 3, 4};
    s->TEColor[0][0][12] = RGBX{5, 6, 7, 0};
    s->textStyle[4].txHeight = 123;
    s->textStyle[4].txID = 55;
    s->GECAngle[1][3] = 17;
    s->drawStyle[2].gPrimitive = GE_CURVE;
    s->drawStyle[2].gID = 66;
    // Records of class 1 carry picture names and those of class 2 texture names; modes 2 and 3
    // copy them separately.
    std::memcpy(LayoutFindVLSRecord(s, 1, 5, 1, 6)->data, "a.tga", 6);
    std::memcpy(LayoutFindVLSRecord(s, 2, 6, 1, 6)->data, "b.tex", 6);
    std::memcpy(LayoutFindVLSRecord(p, 2, 7, 1, 6)->data, "c.tex", 6);  // no such texture in the source

    // Compares only the fixed header of the page, where the colours, angles and styles merged
    // below are kept.
    auto snapshot = [&] { return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + LAYOUT_HEADER_BYTES); };
    const std::vector<uint8_t> start = snapshot();
    // An unknown mode must change nothing at all in the header.
    PageApiMergeLayoutRecords(p, s, 9);
    EXPECT_EQ(snapshot(), start);

    PageApiMergeLayoutRecords(p, s, 4);
    EXPECT_EQ(p->backDrop, 9);
    EXPECT_EQ(p->bkDropColor[1].x, 4);
    EXPECT_NE(p->textStyle[4].txHeight, 123);

    PageApiMergeLayoutRecords(p, s, 0);
    EXPECT_EQ(p->TEColor[0][0][12].g, 6);
    EXPECT_EQ(p->textStyle[4].txHeight, 123);
    // A style is copied without the source's id 55. It takes the colour group that belongs to its
    // slot, 4 + 8 = 12.
    EXPECT_EQ(p->textStyle[4].txID, 0);
    EXPECT_EQ(TxCGroup(&p->textStyle[4]), 12);
    EXPECT_NE(p->GECAngle[1][3], 17);

    PageApiMergeLayoutRecords(p, s, 1);
    EXPECT_EQ(p->GECAngle[1][3], 17);
    // The source style was a curve. Its copy becomes primitive 1, as a style has no point list of
    // its own to bring along, and its id is cleared as well.
    EXPECT_EQ(GePrimitive(&p->drawStyle[2]), 1);
    EXPECT_EQ(p->drawStyle[2].gCode, 11);
    EXPECT_EQ(p->drawStyle[2].gID, 0);

    EXPECT_EQ(LayoutFindVLSRecord(p, 1, 5, 0, 0), nullptr);
    PageApiMergeLayoutRecords(p, s, 2);
    ASSERT_NE(LayoutFindVLSRecord(p, 1, 5, 0, 0), nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(LayoutFindVLSRecord(p, 1, 5, 0, 0)->data), "a.tga");
    // Mode 2 must leave the textures alone; they arrive only with mode 3 below.
    EXPECT_EQ(LayoutFindVLSRecord(p, 2, 6, 0, 0), nullptr);
    PageApiMergeLayoutRecords(p, s, 3);
    EXPECT_STREQ(reinterpret_cast<char*>(LayoutFindVLSRecord(p, 2, 6, 0, 0)->data), "b.tex");
    // Mode 3 makes the textures match the source, so the page's own texture 7, which the source
    // doesn't have, is removed.
    EXPECT_EQ(LayoutFindVLSRecord(p, 2, 7, 0, 0), nullptr);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(PageApiElements, EnteredTextGoesInAtTheCaretAndLineBreaksMakeLines) {
    line("ac");
    // Puts the caret between a and c. The inserted b lands there and moves the caret on to 2.
    te->txIndex = 1;
    int32_t caret = -1, height = -1;
    const uint16_t b[] = {'b', 0};
    EXPECT_EQ(PageApiInsertText(p, b, nullptr, nullptr, &caret, &height), 1);
    EXPECT_EQ(textOf(p, te), "abc");
    EXPECT_EQ(te->txIndex, 2);
    // The reported height is more than the letter height: the shadow counts once and the edge
    // twice, for top and bottom.
    EXPECT_EQ(height, te->txHeight + te->txShadow + 2 * te->txEdge);
    // 8-bit text with CR LF and LF CR: one line each.
    EXPECT_EQ(PageApiInsertText(p, nullptr, "x\r\ny\n\rz", nullptr, nullptr, nullptr), 1);
    // Each two-character break counts once, so the two breaks add two lines and the last index is
    // 2. Counting CR and LF separately would give 4.
    EXPECT_EQ(LayoutLastTEIndex(p), 2);
    EXPECT_EQ(textOf(p, LayoutGetTEByIndex(p, 2)), "z");
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

class TextEntry : public TextTest {};

TEST_F(TextEntry, CopiedCharactersRespectTheMaximumAndTheFlags) {
    line("a\tbc");
    // The line now holds a, tab, b, a stored zero and c. Reading has to go on past that zero, and
    // only CHARS_KEEP_ZEROS makes it visible, as a newline.
    LayoutInsertChar(p, 3, 0, -1, 0, 0);  // a stored zero ending a line, before the c
    // The maximum includes the terminating zero: 3 leaves room for two characters and 1 for none,
    // yet the zero is still written.
    struct Case {
        int max, flags;
        std::u16string want;
    } cases[] = {
        {20, 0, u"a\tbc"}, {20, CHARS_SKIP_TABS, u"abc"}, {20, CHARS_KEEP_ZEROS, u"a\tb\nc"},
        {3, 0, u"a\t"},    {1, 0, u""},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out(22, 0x5555);
        const int n = TextGetElementChars(p, te, out.data(), nullptr, c.max, c.flags);
        EXPECT_EQ(n, int(c.want.size())) << c.max << " " << c.flags;
        EXPECT_EQ(std::u16string(out.begin(), out.begin() + n), c.want) << c.max << " " << c.flags;
        EXPECT_EQ(out[n], 0);
        EXPECT_EQ(out[n + 1], 0x5555);  // nothing past the terminating zero
    }
    // Records go with the codes: the code, the governing attributes, the colour record.
    std::vector<uint8_t> records(5 * CHAR_TRANSFER_BYTES);
    uint16_t codes[8];
    ASSERT_EQ(TextGetElementChars(p, te, codes, records.data(), 8, CHARS_SKIP_TABS), 3);
    uint16_t second;
    // Each transfer record starts with its 16-bit code, followed by 32 bytes of attributes. With
    // the tab skipped, the second record belongs to b.
    std::memcpy(&second, records.data() + CHAR_TRANSFER_BYTES, 2);
    EXPECT_EQ(second, 'b');
    EXPECT_EQ(std::memcmp(records.data() + 2, te, 32), 0);
}

TEST_F(TextEntry, ReplacingKeepsTabFieldsAndLineBreaksFollowTheMode) {
    line("\told");
    const uint16_t text[] = {'n', 'e', 'w', 0};
    const uint16_t* s = text;
    ASSERT_EQ(TextEntryInput(p, &s, nullptr, ENTRY_REPLACE, nullptr), 1);
    EXPECT_EQ(textOf(p, te), "\tnew");
    // The call moves the caller's pointer to where reading stopped, here the terminating zero. It
    // must therefore be set back before each further call.
    EXPECT_EQ(*s, 0);
    s = text;
    TextEntryInput(p, &s, nullptr, ENTRY_REPLACE | ENTRY_NO_TABS, nullptr);
    EXPECT_EQ(textOf(p, te), "new");
    // Mode 3 enters a line break as a space; mode 1 moves on to the next line.
    const uint16_t two[] = {'a', 13, 10, 'b', 0};
    s = two;
    // The low bits of the flags select how a line break is treated. CR and LF together count as
    // one break, so a single space is entered.
    TextEntryInput(p, &s, nullptr, ENTRY_REPLACE | 3, nullptr);
    EXPECT_EQ(textOf(p, te), "a b");
    // Mode 1 moves to a line that already exists, which is why one is added first; the last index
    // of 1 below shows that no further line was made.
    TE_RECORD* next = LayoutNewTEAfter(p, te, -1);
    LayoutInitTEChars(p, next);
    s = two;
    TextEntryInput(p, &s, nullptr, ENTRY_REPLACE | 1, nullptr);
    EXPECT_EQ(textOf(p, te), "a");
    EXPECT_EQ(textOf(p, next), "b");
    EXPECT_EQ(LayoutCurTE(p), next);
    EXPECT_EQ(LayoutLastTEIndex(p), 1);
    // Tabs beyond the limit and other control codes are not entered.
    std::u16string tabs(20, u'\t');
    tabs += u"\x01x";
    std::vector<uint16_t> many(tabs.begin(), tabs.end());
    many.push_back(0);
    s = many.data();
    TextEntryInput(p, &s, nullptr, ENTRY_REPLACE, nullptr);
    // Of the 20 tabs 16 are entered. The excess tabs and the code 1 are passed over without
    // stopping, so the x behind them still arrives.
    EXPECT_EQ(textOf(p, LayoutCurTE(p)), std::string(16, '\t') + "x");
}

TEST_F(TextEntry, TheTemplateGoesWithTheEnteredCharacters) {
    TE_RECORD look = *te;
    look.txHeight = 90;
    look.txFlags |= TX_ITALIC;
    // An element without text takes the template's attributes itself.
    const uint16_t ab[] = {'a', 'b', 0};
    const uint16_t* s = ab;
    ASSERT_EQ(TextEntryInput(p, &s, &look, 0, nullptr), 1);
    EXPECT_EQ(te->txHeight, 90);
    // Since the element itself took the template's attributes, its characters need no separate
    // run.
    EXPECT_FALSE(te->txFlags & TX_XLINK);
    // With text, the entered characters get a run of their own.
    te->txHeight = 40;
    te->txFlags &= uint16_t(~TX_ITALIC);
    te->txIndex = 1;
    const uint16_t xy[] = {'x', 'y', 0};
    ASSERT_EQ(PageApiInsertText(p, xy, nullptr, &look, nullptr, nullptr), 1);
    EXPECT_EQ(textOf(p, te), "axyb");
    const int heights[] = {40, 90, 90, 40};
    // Reads the governing attributes character by character: x and y have the template's height
    // 90, while a and b on either side keep the element's 40.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(LayoutGetCharAttrRun(p, te, i, 0)->txHeight, heights[i]) << i;
    EXPECT_TRUE(LayoutGetCharAttrRun(p, te, 1, 0)->txFlags & TX_ITALIC);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextEntry, EscapesActOnlyWhenAskedAndDoubled) {
    // Doubled // and %% end the entered text, while a single # or ^ is ordinary text. ##5 enters
    // the code 0xE804; ^^5 and &&3 are consumed without entering a character. ENTRY_RAW switches
    // escapes off even when ENTRY_ESCAPES is set.
    struct Case {
        const char16_t* text;
        uint32_t flags;
        std::u16string want;
    } cases[] = {
        {u"word //comment", ENTRY_ESCAPES, u"word "},
        {u"a %%b", ENTRY_ESCAPES, u"a "},
        {u"#5 ##5x", ENTRY_ESCAPES, u"#5 \xE804x"},
        {u"$$5Hi", ENTRY_ESCAPES, u"$Hi"},
        {u"^5 ^^5y &&3z", ENTRY_ESCAPES, u"^5 y z"},
        {u"//kept", 0, u"//kept"},
        {u"//kept", ENTRY_ESCAPES | ENTRY_RAW, u"//kept"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        std::vector<uint16_t> codes(text.begin(), text.end());
        codes.push_back(0);
        const uint16_t* s = codes.data();
        ASSERT_EQ(TextEntryInput(p, &s, nullptr, c.flags | ENTRY_REPLACE, nullptr), 1);
        std::u16string got;
        // Gathers the stored 16-bit codes directly, so that a code such as 0xE804 is compared in
        // full.
        for (TX_CHAR* ch = TENextTXChar(p, te, nullptr); ch && ch->txChar; ch = TENextTXChar(p, te, ch))
            got += char16_t(ch->txChar);
        EXPECT_EQ(got, c.want) << std::string(text.begin(), text.end());
    }
    // A comment ends with its line; the next line is entered.
    TE_RECORD* next = LayoutNewTEAfter(p, te, -1);
    LayoutInitTEChars(p, next);
    const uint16_t two[] = {'a', '/', '/', 'x', 10, 'b', 0};
    const uint16_t* s = two;
    TextEntryInput(p, &s, nullptr, ENTRY_ESCAPES | ENTRY_REPLACE | 1, nullptr);
    EXPECT_EQ(textOf(p, te), "a");
    EXPECT_EQ(textOf(p, next), "b");
    // The first style escape of a line restyles the element, a later one the characters after it.
    LayoutSetCurTE(p, te);
    // The current line and its index are set together, so that both refer to the first line before
    // the next entry.
    p->TEIndex[0] = 0;
    p->textStyle[12 - 8].txHeight = 66;
    p->textStyle[13 - 8].txHeight = 77;
    // Style numbers in the text count from one: 13 selects colour group 12, whose style is in slot
    // 12 - 8 = 4, and 14 selects group 13. The first comes before any character and applies to the
    // element; the second gives b a run of its own.
    const uint16_t styled[] = {'@', '@', '1', '3', 'a', '@', '@', '1', '4', 'b', 0};
    s = styled;
    TextEntryInput(p, &s, nullptr, ENTRY_ESCAPES | ENTRY_REPLACE, nullptr);
    EXPECT_EQ(textOf(p, te), "ab");
    EXPECT_EQ(TxCGroup(te), 12);
    EXPECT_EQ(TxCGroup(LayoutGetCharAttrRun(p, te, 1, 0)), 13);
    EXPECT_EQ(LayoutVerifyCellCount(p), 0);
}

TEST_F(TextEntry, AFullPoolStopsAtTheRefusedCharacter) {
    const uint16_t text[] = {'a', 'b', 'c', 0};
    const uint16_t* s = text;
    // Uses up the pool, so that not even the first character can get a cell.
    while (LayoutAllocCells(p, 8) >= 0) {
    }
    EXPECT_EQ(TextEntryInput(p, &s, nullptr, 0, nullptr), 0);
    // The pointer has already moved past the refused a, so it shows how far reading got, not the
    // character to try again.
    EXPECT_EQ(s, text + 1);
    EXPECT_EQ(textOf(p, te), "");
}

}  // namespace
