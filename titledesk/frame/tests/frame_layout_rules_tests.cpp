// The frame's layout rules: bar records read right to left, the free client area,
// the drag rectangles' clamp and drop nudge, and the host link's text services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/core/frame_layout_rules.h"

TEST(BarRecord, TheVisibleFlagIsTheLastFieldAndARecordWithoutCommasChangesNothing) {
    const struct {
        const char* record;
        int visible;
    } cases[] = {
        {"1,2,3,4,0,0", 0},  {"1,2,3,4,0,1", 1}, {"10,20,30,40,1,0", 0}, {"17", -1},
        {"", -1},            {nullptr, -1},      {",,,,,0", 0},          {"-5,-6,7,8,1,1", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(BarRecordVisibleFlag(c.record), c.visible) << (c.record ? c.record : "null");
}

TEST(BarRecord, FieldsAreReadFromTheRightSoAShortRecordKeepsItsLastFields) {
    BarRecord r;
    EXPECT_EQ(ReadBarRecord("-3,4,500,60,1,0", &r), 5);
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(r.floating, 1);
    EXPECT_EQ(r.visible, 0);
    // Two fields: the last is the visible flag, the first the left edge.
    EXPECT_EQ(ReadBarRecord("9,1", &r), 1);
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.floating, 0);
}

TEST(FreeClient, DockBarsAndStatusAreTakenOffAndTheBottomNeverGoesNegative) {
    FreeClientInputs in{};
    in.client = {0, 0, 800, 600};
    in.leftDockWidth = 100;
    in.rightDockWidth = 50;
    in.topDockHeight = 30;
    in.bottomDockHeight = 120;
    in.statusHeight = 20;
    in.sizingFrameHeight = 4;
    in.borderHeight = 1;
    LayoutRect r = FreeClientRect(in);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 650);
    EXPECT_EQ(r.bottom, 600 - 30 - 120 - 20 - 4 - 1);
    in.client = {0, 0, 40, 60};  // a tiny frame
    EXPECT_EQ(FreeClientRect(in).bottom, 0);
}

TEST(DragRects, ClampMovesTheRectangleSoThePointLiesInsideOrOnTheEdge) {
    const struct {
        int x, y;
        LayoutRect want;
    } cases[] = {
        {15, 15, {10, 10, 20, 20}},  // inside: unchanged
        {5, 15, {5, 10, 15, 20}},    // left of it
        {30, 25, {20, 15, 30, 25}},  // right and below
        {20, 10, {10, 10, 20, 20}},  // on the edge
        {12, -4, {10, -4, 20, 6}},   // above
    };
    for (const auto& c : cases) {
        LayoutRect r{10, 10, 20, 20};
        ClampOffsetRect(&r, c.x, c.y);
        EXPECT_EQ(r.left, c.want.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.want.top) << c.x << "," << c.y;
        EXPECT_EQ(r.right, c.want.right) << c.x << "," << c.y;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.x << "," << c.y;
    }
}

TEST(DragRects, ADropIsNudgedByHalfTheDockBarPlusTwoTowardsItsMiddle) {
    const LayoutRect dock{0, 500, 800, 560};  // half 30, middle 530
    const struct {
        int top, bottom;
        int wantTop;
    } cases[] = {
        {480, 520, 512},  // lower edge in the upper half: down by 32
        {470, 530, 502},  // lower edge on the middle: still down
        {470, 500, 502},  // lower edge on the dock bar's top
        {530, 570, 498},  // upper edge on the middle: up by 32
        {540, 590, 508},  // upper edge below the middle
        {520, 550, 520},  // across the middle: stays
        {400, 450, 400},  // above the dock bar: stays
    };
    for (const auto& c : cases) {
        LayoutRect d{10, c.top, 200, c.bottom};
        NudgeDropRect(&d, dock);
        EXPECT_EQ(d.top, c.wantTop) << c.top << "-" << c.bottom;
        EXPECT_EQ(d.bottom - d.top, c.bottom - c.top);
        EXPECT_EQ(d.left, 10);
    }
}

TEST(HostLinkText, DirectoryPartTempNameAndColour) {
    const struct {
        const char* path;
        bool has;
        const char* dir;
    } dirs[] = {
        {"C:\\a\\b.txt", true, "\\a\\"}, {"b.txt", false, ""}, {"C:b.txt", false, ""},
        {"\\x\\y\\z.qcg", true, "\\x\\y\\"}, {"C:\\file", true, "\\"},
    };
    for (const auto& c : dirs) {
        char out[260];
        EXPECT_EQ(PathDirectoryPart(c.path, out, sizeof out), c.has) << c.path;
        EXPECT_STREQ(out, c.dir) << c.path;
    }
    char name[260];
    TempImageName("C:\\Program\\titledesk.exe", name, sizeof name);
    EXPECT_STREQ(name, "C:\\Program\\TMP.KSF");
    TempImageName("titledesk.exe", name, sizeof name);
    EXPECT_STREQ(name, "TMP.KSF");
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(ColorToArgb(rgb), 0xFF030201u);
}

TEST(HostLinkText, TheNameListIsNeverReadPastItsBlock) {
    // "one", "two", then the empty name that ends the list.
    const char list[] = "one\0two\0\0";
    const size_t size = sizeof list;
    EXPECT_STREQ(NameListEntry(list, size, 0), "one");
    EXPECT_STREQ(NameListEntry(list, size, 1), "two");
    EXPECT_EQ(NameListEntry(list, size, 2), nullptr);
    EXPECT_EQ(NameListEntry(list, size, 9), nullptr);
    EXPECT_EQ(NameListEntry(list, size, -1), nullptr);
    // A block whose last name runs to its end without a zero byte: that name is not
    // handed out and nothing past the block is read (the sanitizers watch the heap
    // block's end).
    std::vector<char> full = {'a', 0, 'b', 'c', 'd'};
    EXPECT_STREQ(NameListEntry(full.data(), full.size(), 0), "a");
    EXPECT_EQ(NameListEntry(full.data(), full.size(), 1), nullptr);
    EXPECT_EQ(NameListEntry(full.data(), full.size(), 2), nullptr);
    // A name that fills the block exactly, its zero byte the block's last.
    std::vector<char> exact = {'x', 'y', 0};
    EXPECT_STREQ(NameListEntry(exact.data(), exact.size(), 0), "xy");
    EXPECT_EQ(NameListEntry(exact.data(), exact.size(), 1), nullptr);
    EXPECT_EQ(NameListEntry(nullptr, 0, 0), nullptr);
}

TEST(HostLinkText, HostDoublesAreClampedAndANaNSendsNothing) {
    const struct {
        double value;
        bool sent;
        int32_t want;
    } cases[] = {
        {1e12, true, 2147483647},  {-1e12, true, -2147483647 - 1}, {12.9, true, 12},
        {-3.7, true, -3},          {2147483647.0, true, 2147483647},
        {std::numeric_limits<double>::infinity(), true, 2147483647},
        {std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(HostDoubleToInt32(c.value, &v), c.sent) << c.value;
        if (c.sent) {
            EXPECT_EQ(v, c.want) << c.value;
        }
    }
}
