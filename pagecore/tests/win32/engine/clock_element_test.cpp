// The clock element on the engine's page and the clock's cell images: made,
// retyped and removed; digits, fixed characters and AM/PM texts rendered in the
// element's style at the font's widths.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "clock_format.h"
#include "engine_harness.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "text_model.h"
#include "window/playout/clock.h"
#include "window/playout/clock_element_edit.h"
#include "window/engine_state.h"
#include "window/playout/event_type.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"
#include "effect_values.h"

using namespace harness;

namespace {

// Checks the clock element on a page and the cell images a started clock draws from it. The format
// record is written first with setClock, ClockFindOrCreateElement then makes the text element from
// it, and start runs a ClockContext on the page, so changes to the record or the text style must
// come before start. Characters are read back by elementText through the page's linked records,
// and differing compares images or restricted views of them to show which cells changed. The
// fixture keeps the running clock and destroys it before the engine.
void setClock(LAYOUT_REC* page, uint8_t type, const char* pattern, uint16_t flags) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = type;
    r.separator = ':';
    r.decimal = '.';
    r.positionIndex = 1;
    r.flags = flags;
    std::strcpy(r.amText, "AM");
    std::strcpy(r.pmText, "PM");
    // Copies no terminator: hh:mm:ss is taken as its 8 characters, and a shorter pattern is ended
    // by the zeros from memset. The minimum stops a longer one at the field's end.
    std::memcpy(r.pattern, pattern, std::min(std::strlen(pattern), sizeof r.pattern));
    LayoutSetClockFormat(page, reinterpret_cast<const uint8_t*>(&r));
}

// The characters of the clock element's first line.
std::string elementText(LAYOUT_REC* p) {
    GE_RECORD* ge = ClockFindElement(p, nullptr, nullptr);
    // This marker means that there is no element or no text record, and differs from the empty
    // string of an element whose characters were removed.
    if (!ge || ge->TEFirst < 0) return "<none>";
    std::string s;
    TE_RECORD* te = LayoutRec<TE_RECORD>(p, ge->TEFirst);
    for (int i = te->txFirst, n = 0; i >= 0 && n < 200; ++n) {
        const TX_CHAR* ch = LayoutRec<TX_CHAR>(p, i);
        if (!ch->txChar) break;
        s += char(ch->txChar);
        i = ch->txCNext;
    }
    return s;
}

std::u16string wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Pixels of an image that differ from another of the same size.
int differing(const WrenImage* a, const WrenImage* b) {
    // Stride counts bytes and a pixel takes four, so a stride of 400 means 100 pixels to the next
    // row. Each image uses its own stride, because a view can be narrower than the rows it lies
    // in.
    int n = 0;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            n += a->pixels[y * a->stride / 4 + x] != b->pixels[y * b->stride / 4 + x];
    return n;
}

class ClockElement : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        page->pTYPE = EVENT_CLOCK;
    }
    void TearDown() override {
        if (clock) ClockDestroy(clock);
        engine.reset();
    }
    // A started clock of the page's element.
    ClockContext* start() {
        clock = ClockCreate(0);
        CgTakeRequest request{};
        request.kind = CG_REQUEST_OWN_PAGE;
        EXPECT_EQ(ClockStart(clock, page, &request), 1);
        return clock;
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    ClockContext* clock = nullptr;
};

}  // namespace

TEST_F(ClockElement, IsMadeOnceWithTheStartTextThenRetypedAndRemoved) {
    setClock(page, CLOCK_MODE_COUNT_DOWN, "mm:ss", CLOCK_FLAG_LEADING_ZEROS);
    ASSERT_EQ(ClockFindElement(page, nullptr, nullptr), nullptr);
    const int layer = page->xLayer;
    const int before = LayoutGEMaxIndex(page);
    int l = -1, index = -1;
    GE_RECORD* ge = ClockFindOrCreateElement(page, &l, &index);
    ASSERT_NE(ge, nullptr);
    EXPECT_EQ(l, layer);
    EXPECT_EQ(GePrimitive(ge), GE_TEXTBOX);
    EXPECT_TRUE(ge->gFlags & GE_CLOCK);
    // The box is a share of the page, cut to whole pixels: a width of 722 would give 180 from
    // 180.5.
    EXPECT_EQ(ge->gCrsr[0], int(page->pXPIXELS * 0.25));
    EXPECT_EQ(ge->gCrsr[1], int(page->pYLINES * 0.85));
    EXPECT_EQ(ge->gSize[0], int(page->pXPIXELS * 0.7));
    EXPECT_EQ(ge->gSize[1], int(page->pYLINES * 0.1));
    // The record's start time is all zero, so a count-down in mm:ss begins at 00:00.
    EXPECT_EQ(elementText(page), "00:00");
    // Found, not made again.
    EXPECT_EQ(ClockFindOrCreateElement(page, nullptr, nullptr), ge);
    EXPECT_EQ(page->xLayer, layer);
    const std::u16string text = wide("12:34");
    EXPECT_EQ(ClockSetElementText(page, reinterpret_cast<const uint16_t*>(text.c_str())), 1);
    EXPECT_EQ(elementText(page), "12:34");
    EXPECT_EQ(page->xLayer, layer);
    EXPECT_EQ(LayoutCheckIntegrity(page), 1) << "pool after typing";
    EXPECT_EQ(ClockRemoveElements(page), 1);
    EXPECT_EQ(ClockFindElement(page, nullptr, nullptr), nullptr);
    EXPECT_EQ(LayoutGEMaxIndex(page), before);
    EXPECT_EQ(ClockRemoveElements(page), 0);
    EXPECT_EQ(ClockSetElementText(page, reinterpret_cast<const uint16_t*>(text.c_str())), 0);
}

TEST_F(ClockElement, TheClockCopyLosesTheElementsCharactersAndThePageKeepsThem) {
    setClock(page, CLOCK_MODE_24H, "hh:mm:ss", CLOCK_FLAG_LEADING_ZEROS);
    ASSERT_NE(ClockFindOrCreateElement(page, nullptr, nullptr), nullptr);
    const std::string shown = elementText(page);
    ASSERT_EQ(shown.size(), 8u);
    start();
    // The running clock supplies the digits from its cell images, so its page copy must not draw
    // them too.
    EXPECT_EQ(elementText(clock->pageCopy), "");
    EXPECT_EQ(elementText(page), shown);
}

TEST_F(ClockElement, CellsTakeTheFontsWidthsAndEveryDigitIsRendered) {
    setClock(page, CLOCK_MODE_24H, "hh:mm", CLOCK_FLAG_LEADING_ZEROS);
    GE_RECORD* ge = ClockFindOrCreateElement(page, nullptr, nullptr);
    ASSERT_NE(ge, nullptr);
    TE_RECORD* te = LayoutRec<TE_RECORD>(page, ge->TEFirst);
    // Set before start, which measures the glyphs and renders the cells at this size; the height
    // check below relies on the 60.
    te->txHeight = te->txWidth = 60;
    start();
    ClockContext* c = clock;
    ASSERT_EQ(c->cellCount, 5);
    // The widest digit of the font, and the colon's own advance.
    int widest = 0;
    for (char d = '0'; d <= '9'; ++d) {
        TX_CHAR ch{uint16_t(d), 0, 0, 0, -1};
        TEMeasureGlyph(page, te, &ch, GLYPH_MEASURE);
        widest = std::max<int>(widest, ch.txCWidth);
    }
    TX_CHAR colon{':', 0, 0, 0, -1};
    TEMeasureGlyph(page, te, &colon, GLYPH_MEASURE);
    // Digit cells share the widest digit's width, so the time does not shift as digits change. In
    // hh:mm cell 2 is the colon, which keeps its own width.
    EXPECT_EQ(c->cellWidth[0], widest);
    EXPECT_EQ(c->cellWidth[2], colon.txCWidth);
    EXPECT_NE(colon.txCWidth, widest);
    EXPECT_EQ(c->height, 60 + 2 * c->marginY);
    for (int d = 0; d < 10; ++d) {
        EXPECT_TRUE(WrenImageHasVisiblePixel(c->fillDigits[d])) << d;
        // Compares each digit with the lower ones, 45 pairs in all, so no two digits may share an
        // image.
        for (int e = 0; e < d; ++e) EXPECT_GT(differing(c->fillDigits[d], c->fillDigits[e]), 0) << d << " " << e;
    }
    // The colon is in the fixed characters, at its cell and nowhere else.
    ASSERT_TRUE(WrenImageHasVisiblePixel(c->baseFill));
    WrenImage* view = WrenViewCreate(c->baseFill);
    WrenViewRestrict(view, c->cellX[2], 0, c->cellWidth[2], c->height);
    EXPECT_TRUE(WrenImageHasVisiblePixel(view));
    WrenViewRestrict(view, 0, 0, c->cellX[2], c->height);
    EXPECT_FALSE(WrenImageHasVisiblePixel(view));
    WrenImageFree(view);
    // A new minute changes the canvas in the minutes' cells only.
    WrenImage* before = WrenImageCreate(c->width, c->height, 32);
    // Both refreshes and the copy stay inside one lock, so nothing else that takes it can redraw
    // the canvas between them.
    WrenDisplayLock();
    ClockRefreshText(c, 13u * 3600000);
    WrenImageCopy(before, c->canvas);
    // Times are in milliseconds: adding 60000 turns 13:00 into 13:01, so the part left of cell 3,
    // hours and colon, must stay equal.
    ClockRefreshText(c, 13u * 3600000 + 60000);
    WrenDisplayUnlock();
    WrenImage* hours = WrenViewCreate(before);
    WrenImage* now = WrenViewCreate(c->canvas);
    WrenViewRestrict(hours, 0, 0, c->cellX[3], c->height);
    WrenViewRestrict(now, 0, 0, c->cellX[3], c->height);
    EXPECT_EQ(differing(hours, now), 0);
    EXPECT_GT(differing(before, c->canvas), 0);
    WrenImageFree(now);
    WrenImageFree(hours);
    WrenImageFree(before);
}

TEST_F(ClockElement, TheSuffixCellHoldsTheWiderTextAndShowsMorningOrAfternoon) {
    setClock(page, CLOCK_MODE_12H, "h:mm", CLOCK_FLAG_INDICATOR | CLOCK_FLAG_AM | CLOCK_FLAG_PM);
    ASSERT_NE(ClockFindOrCreateElement(page, nullptr, nullptr), nullptr);
    start();
    ClockContext* c = clock;
    // The count leaves the suffix out: it sits at the index one past the time cells, directly
    // right of the last one.
    const int suffix = c->cellCount;
    EXPECT_GT(c->cellWidth[suffix], 0);
    EXPECT_EQ(c->cellX[suffix], c->cellX[suffix - 1] + c->cellWidth[suffix - 1]);
    EXPECT_EQ(c->width, c->cellX[suffix] + c->cellWidth[suffix] + c->marginX);
    EXPECT_GT(differing(c->amFill, c->pmFill), 0);
    EXPECT_GT(differing(c->amFill, c->baseFill), 0);
    WrenImage* morning = WrenImageCreate(c->width, c->height, 32);
    WrenDisplayLock();
    // 1:00 in the morning and 13:01 both show hour 1 on a 12-hour clock, so the suffix cells must
    // differ while the hour's part stays equal.
    ClockRefreshText(c, 1u * 3600000);
    WrenImageCopy(morning, c->canvas);
    ClockRefreshText(c, 13u * 3600000 + 60000);  // 1:01 in the afternoon
    WrenDisplayUnlock();
    WrenImage* a = WrenViewCreate(morning);
    WrenImage* b = WrenViewCreate(c->canvas);
    WrenViewRestrict(a, c->cellX[suffix], 0, c->cellWidth[suffix], c->height);
    WrenViewRestrict(b, c->cellX[suffix], 0, c->cellWidth[suffix], c->height);
    EXPECT_GT(differing(a, b), 0);
    // The hour's cell is the same.
    WrenViewRestrict(a, 0, 0, c->cellX[2], c->height);
    WrenViewRestrict(b, 0, 0, c->cellX[2], c->height);
    EXPECT_EQ(differing(a, b), 0);
    WrenImageFree(a);
    WrenImageFree(b);
    WrenImageFree(morning);
}

TEST_F(ClockElement, ComesWithTheClockTypeAndGoesWithIt) {
    // The fixture has already set the clock type; it is cleared so that EventSetType sees a real
    // change.
    page->pTYPE = 0;
    setClock(page, CLOCK_MODE_COUNT_UP, "mm:ss", CLOCK_FLAG_LEADING_ZEROS);
    EventSetType(page, EVENT_CLOCK, 1);
    ASSERT_NE(ClockFindElement(page, nullptr, nullptr), nullptr);
    EXPECT_EQ(elementText(page), "00:00");
    EventSetType(page, EVENT_CLOCK, 1);  // the same type: still one element
    EXPECT_EQ(ClockRemoveElements(page), 1);
    // The element was removed by hand, so this switch away finds none; the next pair makes one
    // again and takes it away with the type.
    EventSetType(page, 0, 1);
    EventSetType(page, EVENT_CLOCK, 1);
    EventSetType(page, 0, 1);
    EXPECT_EQ(ClockFindElement(page, nullptr, nullptr), nullptr);
    EXPECT_EQ(page->pTYPE, 0);
}
