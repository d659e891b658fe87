// Thumbnail records, the step time of the fourth layer and the alignment of a
// tab field to the safe area.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "text_fixture.h"
#include "timed_steps.h"

namespace {

// Builds a record of exactly `bytes` bytes from 32-bit words in the machine's byte order. The
// length is given apart from the words, so a case can claim more than it holds: words beyond the
// end are dropped and the rest stays zero.
std::vector<uint8_t> words(std::initializer_list<int64_t> w, size_t bytes) {
    std::vector<uint8_t> b(bytes, 0);
    size_t i = 0;
    for (int64_t v : w) {
        // Narrowing keeps the low 32 bits, so -4 is stored as 0xFFFFFFFC.
        uint32_t u = uint32_t(v);
        if (i + 4 <= bytes) std::memcpy(&b[i], &u, 4);
        i += 4;
    }
    return b;
}

// An element record linked at the head of a layer's list.
template <class T> T* addElement(LAYOUT_REC* p, int16_t* head) {
    int c = LayoutAllocCells(p, 32);
    EXPECT_GE(c, 0);
    T* r = LayoutRec<T>(p, c);
    std::memset(r, 0, sizeof *r);
    int16_t link = *head;
    // The old head goes into the 16-bit link at byte 30 before the head is overwritten. Reversing
    // the two would link the record to itself and lose the rest of the list.
    std::memcpy(reinterpret_cast<uint8_t*>(r) + 30, &link, 2);
    *head = int16_t(c);
    return r;
}

}  // namespace

TEST(ThumbnailRecords, HeadersAndSizesAreCheckedAgainstTheRecord) {
    const int64_t M1 = THUMB_MAGIC_1, M2 = THUMB_MAGIC_2;
    // The expected `at` is the byte where the pixels start. For the image with an offset it is 20
    // + 8 = 28, and 2 x 2 x 4 = 16 more bytes fill the record exactly. The overflowing header asks
    // for 0x10000 x 0x10000 x 4 bytes, which is 0 in 32-bit arithmetic and would seem to fit in
    // 200.
    struct Case {
        const char* what;
        int type;
        std::vector<uint8_t> bytes;
        bool ok;
        int32_t width, height, at;
    } cases[] = {
        {"page header of its own size", 12, words({M1, M2, 0, 3, 2}, 24 + 3 * 2 * 4), true, 3, 2, 24},
        {"page header 1000 x 1000 in 100 bytes", 12, words({M1, M2, 0, 1000, 1000}, 100), false, 0, 0, 0},
        {"page header with a negative width", 12, words({M1, M2, 0, -4, 2}, 200), false, 0, 0, 0},
        {"page header overflowing 32 bits", 12, words({M1, M2, 0, 0x10000, 0x10000}, 200), false, 0, 0, 0},
        {"plain pixels of the thumbnail size", 12, std::vector<uint8_t>(136 * 102 * 4), true, 136, 102, 0},
        {"plain pixels of another size", 12, std::vector<uint8_t>(68 * 51 * 4), false, 0, 0, 0},
        {"image with an offset", 14, words({0, 2, 2, 0, 8}, 20 + 8 + 16), true, 2, 2, 28},
        {"image offset past the end", 14, words({0, 2, 2, 0, 1000}, 64), false, 0, 0, 0},
        {"image offset negative", 14, words({0, 2, 2, 0, -20}, 64), false, 0, 0, 0},
        {"image without room for its header", 14, words({0, 1, 1}, 12), false, 0, 0, 0},
        {"another type", 13, std::vector<uint8_t>(136 * 102 * 4), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The -1 sizes are marks: a refused record must leave them as they were.
        ThumbnailPixels px{nullptr, -1, -1};
        EXPECT_EQ(ThumbnailRecordParse(c.type, c.bytes.data(), int64_t(c.bytes.size()), 136, 102, &px), c.ok)
            << c.what;
        if (!c.ok) {
            EXPECT_EQ(px.width, -1) << c.what;
            continue;
        }
        EXPECT_EQ(px.width, c.width) << c.what;
        EXPECT_EQ(px.height, c.height) << c.what;
        EXPECT_EQ(static_cast<const uint8_t*>(px.pixels) - c.bytes.data(), c.at) << c.what;
    }
    EXPECT_FALSE(ThumbnailRecordParse(12, nullptr, 100, 136, 102, nullptr));
}

class TimedSteps : public pagetest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        pg = std::make_unique<pagetest::Page>();
        p = pg->p;
    }
    // The page is released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        pg.reset();
        PageTest::TearDown();
    }
    std::unique_ptr<pagetest::Page> pg;
    LAYOUT_REC* p = nullptr;
};

TEST_F(TimedSteps, TheStepTimeIsConvertedOncePerPage) {
    EXPECT_EQ(PlayoutFramesPerSecond(1), 25);
    EXPECT_EQ(PlayoutFramesPerSecond(0), 30);
    p->pEFFARG = 10;
    p->pFLAGS = 0;
    // The argument becomes 10 x (30 / 3) = 100, and the period 1111 agrees with 100 x 1000 / (3 x
    // 30), truncated.
    EXPECT_EQ(PlayoutStepPeriod(p, 3, 30), 1111);
    EXPECT_EQ(p->pEFFARG, 100);
    EXPECT_TRUE(p->pFLAGS & PAGE_STEPS_CONVERTED);
    // With the flag set, a second call must not multiply again, or the argument would grow to
    // 1000.
    EXPECT_EQ(PlayoutStepPeriod(p, 3, 30), 1111);
    EXPECT_EQ(p->pEFFARG, 100);
    // More steps than frames a second: the quotient is 0, so is the period.
    p->pEFFARG = 10;
    // Clearing the flag makes the page count as unconverted, so the new argument is converted
    // afresh.
    p->pFLAGS = 0;
    EXPECT_EQ(PlayoutStepPeriod(p, 40, 30), 0);
    EXPECT_EQ(p->pEFFARG, 0);
    // The 16-bit product wraps as the stored word does.
    p->pEFFARG = 5000;
    p->pFLAGS = 0;
    PlayoutStepPeriod(p, 1, 25);
    // 5000 x 25 = 125000, which leaves 59464 in 16 bits.
    EXPECT_EQ(p->pEFFARG, uint16_t(5000 * 25));
    EXPECT_EQ(PlayoutStepPeriod(p, 0, 25), 0);
}

TEST_F(TimedSteps, TheLayerCountTakesEveryElementOfThatLayerOnly) {
    // -1 is the empty list here, and the first element added to a layer takes it over as its end
    // link.
    for (int l = 0; l < LAYOUT_LAYERS; ++l) p->GEFirst[l] = p->TEFirst[l] = -1;
    EXPECT_EQ(PlayoutCountLayerElements(p, 4), 0);
    addElement<GE_RECORD>(p, &p->GEFirst[4]);
    addElement<TE_RECORD>(p, &p->TEFirst[4]);
    addElement<TE_RECORD>(p, &p->TEFirst[4]);
    // This one is on layer 3 and must not be counted, so layer 4 gives one GE and two TE records.
    addElement<TE_RECORD>(p, &p->TEFirst[3]);
    EXPECT_EQ(PlayoutCountLayerElements(p, 4), 3);
    EXPECT_EQ(PlayoutCountLayerElements(p, 10), 0);
    EXPECT_EQ(PlayoutCountLayerElements(nullptr, 4), 0);
}

class Alignment : public pagetest::TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // Percentages of the frame: on a width of 720 the edges lie at 72 and 648.
        const int32_t safe[4] = {10, 10, 90, 90};
        std::memcpy(CgSettings().safeTitle, safe, sizeof safe);
        p->tabPos[0] = 0;
    }
};

TEST_F(Alignment, FieldsMoveToTheSafeAreaOrTheCentre) {
    line("ABCDEFGHIJKLMNOPQRST");  // 20 characters of 10 pixels: a 200-pixel field
    te->txIndex = 5;
    // Modes 0, 1 and 2 align left, centre and right. The position is relative to the origin, so 20
    // turns 72 into 52. The centre mode returns half the field's width, 100, instead of the
    // position, which is 360 - 20 - 100 = 240 in the last case.
    struct Case {
        int16_t origin;
        int mode, result, position;
    } cases[] = {
        {0, 1, 100, 260},   // 360 - 0 - 100
        {0, 0, 72, 72},     // 10 % of 720
        {0, 2, 448, 448},   // 90 % of 720 less the width
        {20, 0, 52, 52},
        {20, 1, 100, 240},
    };
    for (const Case& c : cases) {
        p->tabPos[0] = c.origin;
        EXPECT_EQ(TEAlignToSafeArea(p, te, c.mode), c.result) << c.mode << " " << c.origin;
        EXPECT_EQ(te->txTLXPos, c.position) << c.mode << " " << c.origin;
    }
}

TEST_F(Alignment, TheCaretsFieldIsMeasuredAndBadCallsChangeNothing) {
    line("AB\tCDE");
    te->txIndex = 4;  // inside "CDE"
    // Only the three characters after the tab count: 3 x 10 = 30 pixels, set against the right
    // edge at 648.
    EXPECT_EQ(TEAlignToSafeArea(p, te, 2), 648 - 30);
    // 33 is a mark that none of the calls below may change, checked at the end.
    te->txTLXPos = 33;
    EXPECT_EQ(TEAlignToSafeArea(p, nullptr, 1), 0);
    EXPECT_EQ(TEAlignToSafeArea(nullptr, te, 1), 0);
    // For both modes out of range the expected result equals the mode less 2: 3 gives 1 and -1
    // gives -3.
    EXPECT_EQ(TEAlignToSafeArea(p, te, 3), 1);
    EXPECT_EQ(TEAlignToSafeArea(p, te, -1), -3);
    te->txIndex = 99;  // past the element's text
    EXPECT_EQ(TEAlignToSafeArea(p, te, 0), 0);
    EXPECT_EQ(te->txTLXPos, 33);
}
