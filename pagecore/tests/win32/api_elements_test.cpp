// The page interface's element operations as an outside program calls them:
// by ordinal, with the engine started and the font folder's fonts.
#include "layout_ops.h"
#include "layout_rec.h"
#include "td_testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 1)
// Calls the engine the way a separate program would, through function pointers looked up by
// ordinal in the loaded library, and then checks the page memory directly with the layout helpers.
// Api resolves the pointers once, and PageApiOrdinals starts the engine once and shares its page
// among the tests. Changes made by one test therefore remain for the next, so tests set the
// element fields they depend on. The two packed records must match the byte layout that the
// library reads and writes.
struct TagInfo {  // the exchanged record, as a client declares it
    int32_t tagId;
    char tagName[256];
    int32_t kind, textForm;
    uint8_t text[512];
    uint8_t element[32];
    int32_t fillFlags;
};
struct Placement {
    int32_t font;
    double width, height;
    int32_t rest[16];
};
#pragma pack(pop)
// Packing matters for Placement: with default alignment the first double would move from offset 4
// to 8 and the record would grow from 84 to 88 bytes, shifting every field after the font.
static_assert(sizeof(TagInfo) == 816 && sizeof(Placement) == 84);

struct Api {
    // Members are initialised in the order they are declared, so the module must stay first: the
    // pointers below are looked up in it.
    td_test::Module dll{"pagecore.dll"};
    template <class F> F at(unsigned n) const { return dll.ordinal<F>(n); }
    // Each pointer takes its signature from its own declaration through decltype, so the type is
    // written once. Nothing checks it against the library, and a wrong parameter list would only
    // show up when called.
    LAYOUT_REC* (*initialize)(void*, uint32_t, int32_t) = at<decltype(initialize)>(90);
    int32_t (*shutdown)(LAYOUT_REC*) = at<decltype(shutdown)>(91);
    int32_t (*fontId)(LAYOUT_REC*, int32_t) = at<decltype(fontId)>(103);
    int32_t (*fontName)(int32_t, char*) = at<decltype(fontName)>(104);
    int32_t (*fontIndex)(LAYOUT_REC*, int32_t) = at<decltype(fontIndex)>(105);
    int32_t (*setGEPrimitive)(LAYOUT_REC*, int32_t, int32_t*) = at<decltype(setGEPrimitive)>(108);
    int32_t (*setGEPoint)(LAYOUT_REC*, double, double, int32_t, int32_t*) = at<decltype(setGEPoint)>(109);
    int32_t (*fill)(LAYOUT_REC*, TagInfo*) = at<decltype(fill)>(116);
    int32_t (*read)(LAYOUT_REC*, TagInfo*) = at<decltype(read)>(117);
    int32_t (*measure)(LAYOUT_REC*, const uint16_t*, const char*, TE_RECORD*, int32_t*, int32_t*) =
        at<decltype(measure)>(118);
    int32_t (*setText)(LAYOUT_REC*, const uint16_t*, const char*, int32_t, int32_t*, int32_t*) = at<decltype(setText)>(122);
    int32_t (*setTextEx)(LAYOUT_REC*, const uint16_t*, const char*, int32_t, int32_t*, int32_t*, int32_t) =
        at<decltype(setTextEx)>(123);
    int32_t (*insertText)(LAYOUT_REC*, const uint16_t*, const char*, TE_RECORD*, int32_t*, int32_t*) =
        at<decltype(insertText)>(127);
    int32_t (*setAngle)(LAYOUT_REC*, void*, uint32_t, int32_t) = at<decltype(setAngle)>(133);
    int32_t (*getAngle)(LAYOUT_REC*, void*, uint32_t) = at<decltype(getAngle)>(138);
    int32_t (*setTag)(LAYOUT_REC*, const char*, TE_RECORD*, GE_RECORD*) = at<decltype(setTag)>(145);
    int32_t (*place)(LAYOUT_REC*, TE_RECORD*, double, double, const Placement*) = at<decltype(place)>(146);
    int32_t (*metrics)(int32_t, int32_t, int32_t, int32_t, void*) = at<decltype(metrics)>(148);
};

class PageApiOrdinals : public ::testing::Test {
protected:
    // The engine is started once for the suite because a second start while it is running returns
    // null. The last argument asks for a default page, which the tests then share.
    static void SetUpTestSuite() {
        api = new Api;
        page = api->initialize(GetModuleHandleA(nullptr), 0, 1);
    }
    static void TearDownTestSuite() {
        // Shutdown is called through a pointer held in api, so it has to run before api is
        // deleted.
        if (page) api->shutdown(page);
        delete api;
        api = nullptr;
        page = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(api->dll);
        ASSERT_NE(page, nullptr);
    }
    TE_RECORD* current() { return LayoutGetTEByIndex(page, 0); }
    static Api* api;
    static LAYOUT_REC* page;
};
Api* PageApiOrdinals::api = nullptr;
LAYOUT_REC* PageApiOrdinals::page = nullptr;

TEST_F(PageApiOrdinals, EveryOperationByNameAndOrdinal) {
    // Ordinals are listed one by one because they have gaps, for example at 112 and 147. Programs
    // that link by number depend on each pairing staying as it is.
    struct { unsigned ord; const char* name; } names[] = {
        {97, "PageApiMergeLayoutRecords"}, {102, "PageApiGetTextExtent"}, {103, "PageApiFontIdFromIndex"},
        {104, "PageApiGetFontName"}, {105, "PageApiFontIndexFromId"}, {106, "PageApiFindSERecord"},
        {107, "PageApiRemoveEmptyElements"}, {108, "PageApiSetGEPrimitive"}, {109, "PageApiSetGEPoint"},
        {110, "PageApiResetGEPrimitive"}, {111, "PageApiOffsetGEPoints"}, {113, "PageApiNewSEIterator"},
        {114, "PageApiNextSE"}, {115, "PageApiFree"}, {116, "PageApiFillTaggedElements"},
        {117, "PageApiReadTaggedElement"}, {118, "PageApiMeasureString"}, {119, "PageApiEnumerateTaggedElements"},
        {120, "PageApiGetTaggedElementBounds"}, {121, "PageApiGetTEScaledMetrics"}, {122, "PageApiSetText"},
        {123, "PageApiSetTextEx"}, {124, "PageApiNewLine"}, {125, "PageApiNextGE"}, {126, "PageApiInsertTextEx"},
        {127, "PageApiInsertText"}, {128, "PageApiApplyDrawStyle"}, {129, "PageApiSetColorTexture"},
        {130, "PageApiSetColorRGB"}, {131, "PageApiSetColorXpar"}, {132, "PageApiSetColorWhere"},
        {133, "PageApiSetColorAngle"}, {134, "PageApiGetColorTexture"}, {135, "PageApiGetColorEntry"},
        {136, "PageApiGetColorXpar"}, {137, "PageApiGetColorWhere"}, {138, "PageApiGetColorAngle"},
        {139, "PageApiNoOp"}, {140, "PageApiSetRenderOrigin"}, {141, "PageApiCrawlScroll"},
        {142, "PageApiRollScroll"}, {143, "PageApiSetFrameOffset"}, {144, "PageApiSetTEFont"},
        {145, "PageApiSetElementTag"}, {146, "PageApiPlaceTextAt"}, {148, "PageApiQueryFontMetrics"},
        {149, "PageApiGetPlainText"}, {181, "PageApiGetFrameOffset"}, {182, "PageApiFontCall51"},
        {185, "PageApiSetDefaultTextStyle"}};
    for (auto& n : names) {
        void* byOrdinal = api->dll.ordinal<void*>(n.ord);
        // Checked first because two failed lookups would both be null and would pass the equality
        // test below.
        EXPECT_NE(byOrdinal, nullptr) << n.name;
        EXPECT_EQ(byOrdinal, api->dll.named<void*>(n.name)) << n.name;
    }
}

TEST_F(PageApiOrdinals, FontQueriesStayInsideTheTable) {
    // A null buffer is allowed and still yields the number of fonts, which gives the tests below
    // their upper limit.
    const int count = api->fontName(0, nullptr);
    ASSERT_GT(count, 0);
    char name[128] = {};
    EXPECT_EQ(api->fontName(0, name), count);
    EXPECT_NE(name[0], 0);
    uint8_t metrics[148] = {};
    // The last valid index is count - 1, and count itself is refused. Negative indices are not
    // refused, unlike those past the end.
    EXPECT_EQ(api->metrics(count - 1, 40, 1, 0, metrics), 1);
    EXPECT_EQ(api->metrics(count, 40, 0, 0, metrics), 0);
    EXPECT_EQ(api->metrics(-3, 40, 0, 1, metrics), 1);  // counts as the first font
    int16_t ascent;
    // The ascent is a 16-bit value at byte 132 of the 148-byte block. Copying it out avoids
    // reading a byte array through a pointer of another type.
    std::memcpy(&ascent, metrics + 132, 2);
    EXPECT_GT(ascent, 0);
    // A reference and its index agree; an index past the end is the last font.
    const int32_t ref = api->fontId(page, 0);
    EXPECT_EQ(api->fontIndex(page, ref), 0);
    EXPECT_EQ(api->fontId(page, count + 10), api->fontId(page, count - 1));
}

TEST_F(PageApiOrdinals, MeasuringEightBitTextTakesBytesAsCodes) {
    TE_RECORD* te = current();
    te->txHeight = 40;
    te->txWidth = 40;
    int32_t narrow = 0, wide = 0, height = 0;
    const uint16_t e9[] = {0xE9, 0};
    // The byte 0xE9 has its top bit set, so widening it as a signed char would give 0xFFE9,
    // another character. Equal widths for both forms show that it stays 0xE9.
    EXPECT_EQ(api->measure(page, nullptr, "\xE9", te, &narrow, &height), 1);
    api->measure(page, e9, nullptr, te, &wide, nullptr);
    // Rules out the case where both widths agree only because nothing was measured.
    EXPECT_GT(narrow, 1);
    EXPECT_EQ(narrow, wide);
    // The shadow counts once and the edge twice, for top and bottom: height 40 with shadow 4 and
    // edge 3 would give 50.
    EXPECT_EQ(height, 40 + te->txShadow + 2 * te->txEdge);
}

TEST_F(PageApiOrdinals, PreviewLeavesThePageAsItWas) {
    TE_RECORD* te = current();
    te->txHeight = 40;
    te->txWidth = 40;
    te->txBase = 120;
    // Copies the whole record, cells included, so a change to any element or to the free list
    // would be noticed, not just one to the header.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
    int32_t caret = -1, base = -1;
    // The final 1 selects the preview. It still reports the caret and the base line, here the 120
    // set above, although no byte of the page may change.
    ASSERT_EQ(api->setTextEx(page, nullptr, "Preview", 0, &caret, &base, 1), 1);
    EXPECT_GT(caret, 0);
    EXPECT_EQ(base, 120);
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
    EXPECT_TRUE(before == after);
    // Empty and null texts both return 0, and the output pointers may be null in the second case.
    EXPECT_EQ(api->setText(page, nullptr, "", 0, &caret, &base), 0);
    EXPECT_EQ(api->setText(page, nullptr, nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(PageApiOrdinals, EnteredTextReadsBackByTagAndDoublesArriveAsDoubles) {
    TE_RECORD* te = current();
    // The insertion below passes no element and so works on the current one, which has to be te
    // for the tag to find the text again.
    LayoutSetCurTE(page, te);
    Placement a{};
    a.font = 0;
    // Sizes are rounded to the nearest whole number: 39.6 becomes 40, where cutting off would give
    // 39, and 40.2 becomes 40, where rounding up would give 41.
    a.width = 39.6;
    a.height = 40.2;
    EXPECT_EQ(api->place(page, te, 25.0, 150.0, &a), api->fontId(page, 0));
    EXPECT_EQ(te->txWidth, 40);
    EXPECT_EQ(te->txHeight, 40);
    EXPECT_EQ(te->txBase, 150);
    int32_t caret = 0, height = 0;
    EXPECT_EQ(api->insertText(page, nullptr, "Tagged", nullptr, &caret, &height), 1);
    EXPECT_GT(caret, 0);
    ASSERT_EQ(api->setTag(page, "Headline", te, nullptr), 1);
    TagInfo info{};
    // The lookup ignores case, and the read replaces the name in the record with the stored
    // spelling.
    std::strcpy(info.tagName, "headline");
    info.textForm = 1;
    ASSERT_EQ(api->read(page, &info), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(info.text), "Tagged");
    EXPECT_STREQ(info.tagName, "Headline");
    // The angle unit and the point's doubles.
    api->setAngle(page, te, 0, 45);
    EXPECT_EQ(api->getAngle(page, te, 0), 45);
    // The primitive and its points go to the current graphic element, so one must be selected
    // first.
    LayoutSetCurGE(page, LayoutGetGEByIndex(page, 0));
    int32_t rect[4];
    ASSERT_EQ(api->setGEPrimitive(page, 10, rect), 1);
    // The bounds start inside out, with the minimum at 100 and the maximum at 0, so that the first
    // point sets them: the left edge drops from 100 to 10.
    rect[0] = rect[1] = 100;
    rect[2] = rect[3] = 0;
    EXPECT_EQ(api->setGEPoint(page, 10.03, 20.0, 0, rect), 1);
    // Coordinates are stored in sixteenths: 10.03 * 16 is 160.48, kept as 160.
    EXPECT_EQ(LayoutRec<GE_POINT>(page, LayoutCurGE(page)->gPolypoints)->geX, 160);
    EXPECT_EQ(rect[0], 10);
    // NaN has no integer form, so the point is refused with 0.
    EXPECT_EQ(api->setGEPoint(page, std::nan(""), 20.0, 0, rect), 0);
}

}  // namespace
