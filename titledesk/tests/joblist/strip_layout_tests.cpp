// The strip's grid, scroll, label, thumbnail and drop-zone rules.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "joblist/core/strip_layout.h"

using namespace joblist;

namespace {
constexpr int kScroll = 17;  // a scroll bar's width or height

TEST(StripLayout, DockedAndFloatingGrids)
{
    Layout docked = DockedLayout(300, 600, false, kScroll);
    EXPECT_EQ(docked.grid, (Grid{5, 1}));
    EXPECT_EQ(docked.size.cx, 142 + kScroll + 2);
    EXPECT_EQ(docked.size.cy, 5 * 114);

    Layout across = DockedLayout(800, 130, true, kScroll);
    EXPECT_EQ(across.grid, (Grid{1, 5}));
    EXPECT_EQ(across.size.cx, 5 * 142 + kScroll + 2);
    EXPECT_EQ(across.size.cy, 114);

    // Too little room gives no rows rather than a negative size.
    EXPECT_EQ(DockedLayout(100, 10, false, kScroll).size.cy, 0);

    Layout snapped = FloatingSnap(500, 200, Size{1, 1}, kScroll);
    EXPECT_EQ(snapped.grid, (Grid{1, 3}));
    EXPECT_EQ(snapped.size.cx, 426 + kScroll + 2);
    EXPECT_EQ(snapped.size.cy, 118);
    // Taller than wide gives one column; a zero side keeps the last floating one.
    EXPECT_EQ(FloatingSnap(300, 400, Size{}, kScroll).grid, (Grid{3, 1}));
    Layout keep = FloatingSnap(0, 0, Size{321, 432}, kScroll);
    EXPECT_EQ(keep.size.cx, 321);
    EXPECT_EQ(keep.size.cy, 432);
    EXPECT_EQ(keep.grid, (Grid{1, 1}));

    Size f = FloatingSizeOf(Grid{1, 3}, kScroll);
    EXPECT_EQ(f.cx, 3 * 142 + kScroll + 2);
    EXPECT_EQ(f.cy, 118);
    // The size handler reads the same grid back from the size it produced.
    EXPECT_EQ(GridForClient(f.cx, f.cy), (Grid{1, 3}));
    EXPECT_EQ(GridForClient(10, 10), (Grid{1, 1}));
}

TEST(StripLayout, CellsDockedAreCentredBesideTheScrollBar)
{
    const int cx = 142 + kScroll + 2, cy = 5 * 114 + 7;
    CellPlan plan = PlanCells(cx, cy);
    EXPECT_EQ(plan.rows, 5);
    EXPECT_EQ(plan.columns, 1);
    Rect first = CellRect(0, 0, cx, cy, false, kScroll);
    EXPECT_EQ(first.left, (cx - 140 - kScroll) / 2);
    EXPECT_EQ(first.top, 3);
    EXPECT_EQ(first.right - first.left, 140);
    EXPECT_EQ(first.bottom - first.top, 110);
    EXPECT_EQ(CellRect(2, 0, cx, cy, false, kScroll).top, 2 * 114 + 3);

    Rect floating = CellRect(1, 2, 500, 118, true, kScroll);
    EXPECT_EQ(floating.left, 2 * 142 + 2);
    EXPECT_EQ(floating.top, 114 + 4);
    EXPECT_EQ(PlanCells(3 * 142 + kScroll + 2, 118).columns, 3);
    // Never more than the strip's 128 slots.
    EXPECT_EQ(PlanCells(1000000, 200).columns, kSlotCount);
}

TEST(StripScroll, RangeAndScrollBarActions)
{
    // As many lines as slots can still scroll by one line.
    EXPECT_EQ(ScrollRangeMax(5, 5), 1);
    EXPECT_EQ(ScrollRangeMax(20, 5), 16);
    EXPECT_EQ(ScrollRangeMax(0, 5), 0);

    const Grid g{5, 1};
    struct Case { int top, code, thumb, lines, wantTop; bool moved; } cases[] = {
        {0, kLineUp, 0, 20, 0, false},
        {3, kLineUp, 0, 20, 2, true},
        {3, kPageUp, 0, 20, 2, true},
        {0, kLineDown, 0, 20, 1, true},
        {16, kLineDown, 0, 20, 16, false},   // the last slot already shows the empty line
        {0, kLineDown, 0, 5, 1, true},       // a full strip scrolls once
        {1, kPageDown, 0, 5, 1, false},
        {0, kThumbTrack, 99, 20, 16, true},
        {0, kThumbPosition, 7, 20, 7, true},
        {9, kTop, 0, 20, 0, true},
        {0, kBottom, 0, 20, 16, true},
        {0, kBottom, 0, 2, 0, true},         // slot moves to the last row
    };
    for (const Case& c : cases) {
        Position p;
        p.topLine = c.top;
        bool moved = ApplyScroll(p, g, c.lines, c.code, c.thumb);
        EXPECT_EQ(p.topLine, c.wantTop) << "code " << c.code << " top " << c.top;
        EXPECT_EQ(moved, c.moved) << "code " << c.code << " top " << c.top;
    }
    // One row of several columns scrolls by a row's worth.
    Position p;
    ApplyScroll(p, Grid{1, 3}, 10, kLineDown, 0);
    EXPECT_EQ(p.topLine, 3);
}

TEST(StripScroll, FitToCountMovesTheHighlightBeforeScrolling)
{
    Position p{4, 14, 10};
    FitScrollToCount(p, 12);
    EXPECT_EQ(p.currentSlot, 2);
    EXPECT_EQ(p.topLine, 10);
    EXPECT_EQ(p.currentLine, 12);
    FitScrollToCount(p, 3);
    EXPECT_EQ(p.currentSlot, 1);
    EXPECT_EQ(p.topLine, 2);
    FitScrollToCount(p, 0);
    EXPECT_EQ(p.currentSlot, 1);
    EXPECT_EQ(p.topLine, 0);
    EXPECT_EQ(p.currentLine, 1);
}

TEST(StripScroll, EnsureVisibleCases)
{
    struct Case { Grid g; int top, a, b, wantSlot, wantTop; bool topMoved; } cases[] = {
        {{5, 1}, 10, 4, 0, 4, 0, true},      // above, near the start: window at line 1
        {{5, 1}, 10, 8, 0, 5, 3, true},      // above: becomes the last visible item
        {{5, 1}, 10, 11, 0, 5, 6, true},     // the first slot: also the last visible item
        {{5, 1}, 10, 13, 0, 3, 10, false},   // inside: only the highlight moves
        {{5, 1}, 10, 15, 0, 5, 10, false},   // the last slot
        {{5, 1}, 10, 30, 0, 5, 25, true},    // below: the last visible item
        {{5, 1}, 10, 3, 10, 3, 10, false},   // hinted form inside
        {{5, 1}, 10, 1, 10, 1, 10, false},   // hinted form on the first slot
        {{5, 1}, 10, -4, 10, 5, 1, true},    // hinted form above: placed like line 6
        {{1, 4}, 10, 12, 0, 2, 10, false},   // one row alike
        {{1, 4}, 10, 11, 0, 4, 7, true},
        {{1, 4}, 10, 20, 0, 4, 16, true},
        {{1, 4}, 0, 2, 0, 2, 0, false},
    };
    for (const Case& c : cases) {
        Position p{1, 1, c.top};
        p.currentLine = p.topLine + 1;
        bool moved = ScrollLineIntoView(p, c.g, c.a, c.b);
        EXPECT_EQ(p.currentSlot, c.wantSlot) << c.a << "+" << c.b << " top " << c.top;
        EXPECT_EQ(p.topLine, c.wantTop) << c.a << "+" << c.b << " top " << c.top;
        EXPECT_EQ(p.currentLine, c.a + c.b) << c.a << "+" << c.b;
        EXPECT_EQ(moved, c.topMoved) << c.a << "+" << c.b;
        EXPECT_GE(p.currentSlot, 1);
    }
}

TEST(StripScroll, ClicksAndCommandWords)
{
    Position p{1, 1, 7};
    ClickItem(p, kFirstItemId + 2, 20);
    EXPECT_EQ(p.currentLine, 7 + 2 + 1);
    EXPECT_TRUE(SlotIsCurrent(p, 2));
    EXPECT_FALSE(SlotIsCurrent(p, 1));
    // A click past the job's end lands on the empty line after it.
    Position q{1, 1, 0};
    ClickItem(q, kFirstItemId + 4, 2);
    EXPECT_EQ(q.currentLine, 3);

    uint32_t word = (5u << 16) | 18101u;
    EXPECT_EQ(CommandItemId(word), 18101);
    EXPECT_EQ(CommandCode(word), 5);
    EXPECT_TRUE(IsItemId(18127));
    EXPECT_FALSE(IsItemId(18128));
    EXPECT_GT(18101, kLastTakeItemId);
}

TEST(StripScroll, AddedLineMovesTheHighlightThenScrolls)
{
    struct Case { Grid g; int slot, top, wantSlot, wantTop; } cases[] = {
        {{5, 1}, 1, 0, 2, 0},
        {{5, 1}, 4, 0, 5, 0},
        {{5, 1}, 5, 0, 5, 1},    // from the fifth slot on the strip scrolls
        {{5, 1}, 2, 10, 3, 10},  // far down the job the highlight still moves
        {{8, 1}, 5, 3, 5, 4},
        {{3, 1}, 3, 0, 3, 1},    // never below the last visible slot
    };
    for (const Case& c : cases) {
        Position p{c.slot, c.slot + c.top, c.top};
        StepAfterAddedLine(p, c.g);
        EXPECT_EQ(p.currentSlot, c.wantSlot) << c.slot << "/" << c.top;
        EXPECT_EQ(p.topLine, c.wantTop) << c.slot << "/" << c.top;
        EXPECT_EQ(p.currentLine, c.wantSlot + c.wantTop);
    }
}

TEST(StripLabels, NumberAndFileLabels)
{
    EXPECT_EQ(NumberLabel(3, 1), "02000  ");
    EXPECT_EQ(NumberLabel(1, 2), "00001  ");
    EXPECT_EQ(NumberLabel(120, 999), "119998  ");
    EXPECT_EQ(OnlineFileLabel("C:\\TD\\online\\12.ksf"), "12.KSF ");
    EXPECT_EQ(OnlineFileLabel("plain.ksf"), "PLAIN.KSF ");
    EXPECT_EQ(OnlineFileLabel(nullptr), " ");
    EXPECT_STREQ(EmptyLabel(), " ");
}

std::vector<uint8_t> Dib(int32_t w, int32_t h, uint16_t bits, uint32_t used, size_t blockSize,
                         uint32_t compression = 0, uint32_t header = 40)
{
    std::vector<uint8_t> b(blockSize, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    put32(0, header);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    b[12] = 1;
    b[14] = uint8_t(bits);
    put32(16, compression);
    put32(32, used);
    return b;
}

TEST(StripThumbnail, PackedDibChecks)
{
    DibLayout l;
    // 16 colours of 4 bytes after the header, not a fixed 1,024-byte table.
    auto four = Dib(8, 8, 4, 16, 40 + 64 + 4 * 8);
    ASSERT_TRUE(CheckPackedDib(four.data(), four.size(), &l));
    EXPECT_EQ(l.tableBytes, 64u);
    EXPECT_EQ(l.bitsOffset, 104u);
    EXPECT_EQ(l.rowsBytes, 32u);
    // A header claiming 4,000 x 4,000 in a 2 KB block.
    auto huge = Dib(4000, 4000, 24, 0, 2048);
    EXPECT_FALSE(CheckPackedDib(huge.data(), huge.size(), &l));

    struct Case { const char* what; std::vector<uint8_t> block; bool ok; size_t bitsOffset; } cases[] = {
        {"8 bits, full table", Dib(4, 2, 8, 0, 40 + 1024 + 8), true, 1064},
        {"8 bits, table one byte short of rows", Dib(4, 2, 8, 0, 40 + 1024 + 7), false, 0},
        {"24 bits, no table", Dib(3, 2, 24, 0, 40 + 24), true, 40},
        {"top-down rows", Dib(3, -2, 24, 0, 40 + 24), true, 40},
        {"bit fields carry masks", Dib(2, 2, 32, 0, 40 + 12 + 16, 3), true, 52},
        {"bit fields in a longer header", Dib(2, 2, 32, 0, 108 + 16, 3, 108), true, 108},
        {"more colours than bits allow", Dib(2, 2, 4, 17, 4096), false, 0},
        {"width 0", Dib(0, 2, 24, 0, 4096), false, 0},
        {"width above 4,096", Dib(4097, 1, 1, 0, 1 << 20), false, 0},
        {"height most negative", Dib(2, INT32_MIN, 24, 0, 4096), false, 0},
        {"run-length compressed", Dib(2, 2, 8, 0, 4096, 1), false, 0},
        {"header longer than the block", Dib(2, 2, 24, 0, 60, 0, 100), false, 0},
        {"header too short", Dib(2, 2, 24, 0, 4096, 0, 12), false, 0},
    };
    for (const Case& c : cases) {
        DibLayout got;
        bool ok = CheckPackedDib(c.block.data(), c.block.size(), &got);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok && c.ok) {
            EXPECT_EQ(got.bitsOffset, c.bitsOffset) << c.what;
        }
    }
    EXPECT_FALSE(CheckPackedDib(nullptr, 100, &l));
    EXPECT_FALSE(CheckPackedDib(four.data(), 39, &l));
    const char bm[] = "BMxx";
    EXPECT_TRUE(IsBmpFileImage(bm, 4));
    EXPECT_FALSE(IsBmpFileImage(four.data(), four.size()));
}

TEST(StripDrop, ZonesOverItemsAtTheirEdges)
{
    const Rect item{10, 100, 150, 210};
    struct Case { int columns, x, y, zone; } cases[] = {
        {1, 50, 204, kZoneAfter},   // exactly 6 pixels above the bottom
        {1, 50, 203, kZoneOn},
        {1, 50, 106, kZoneBefore},  // exactly 6 pixels below the top
        {1, 50, 107, kZoneOn},
        {1, 50, 150, kZoneOn},
        {3, 144, 150, kZoneRight},
        {3, 143, 150, kZoneOn},
        {3, 16, 150, kZoneLeft},
        {3, 17, 150, kZoneOn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneOverItem(item, c.columns, c.x, c.y), c.zone) << c.columns << " " << c.x << "," << c.y;
}

TEST(StripDrop, ZonesBetweenItems)
{
    // One column: items 114 apart with a 4-pixel gap.
    const Rect column[] = {{10, 3, 150, 113}, {10, 117, 150, 227}, {10, 231, 150, 341}};
    const Rect strip{0, 0, 170, 400};
    struct Case { int x, y, zone; } cases[] = {
        {50, 1, kZoneBefore},     // above the first item
        {50, 115, kZoneBefore},   // 2 pixels above the second: before it
        {50, 114, kZoneAfter},    // further: after the first
        {50, 342, kZoneBefore},   // just below the last
        {50, 343, kZoneAfter},    // 2 or more below the last
        {200, 115, kZoneOn},      // outside the strip's width
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneBetweenItems(column, 3, 1, 2, strip, c.x, c.y), c.zone) << c.x << "," << c.y;

    const Rect row[] = {{2, 4, 142, 114}, {144, 4, 284, 114}};
    const Rect wide{0, 0, 300, 118};
    EXPECT_EQ(ZoneBetweenItems(row, 2, 2, 0, wide, 143, 50), kZoneRight);
    EXPECT_EQ(ZoneBetweenItems(row, 2, 2, 0, wide, 0, 50), kZoneLeft);
    EXPECT_EQ(ZoneBetweenItems(row, 2, 2, 0, wide, 290, 50), kZoneOn);
    EXPECT_EQ(ZoneBetweenItems(row, 0, 2, 0, wide, 10, 10), kZoneOn);
}

TEST(StripDrop, AutoScrollPeriodAndSteps)
{
    EXPECT_EQ(AutoScrollPeriod(8), 333);
    EXPECT_EQ(AutoScrollPeriod(40), 90);
    EXPECT_EQ(AutoScrollPeriod(0), 1000);
    EXPECT_EQ(AutoScrollPeriod(3), 1000);

    const Grid g{5, 1};
    Position p{1, 1, 4};
    AutoScrollStep(p, g, 20, true);
    EXPECT_EQ(p.topLine, 3);
    AutoScrollStep(p, g, 20, false);
    EXPECT_EQ(p.topLine, 5);      // a step down moves two lines
    p.topLine = 15;
    AutoScrollStep(p, g, 20, false);
    EXPECT_EQ(p.topLine, 16);     // held at the job's end
    p.topLine = 0;
    AutoScrollStep(p, g, 20, true);
    EXPECT_EQ(p.topLine, 0);
}
}  // namespace
