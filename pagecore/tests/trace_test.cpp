#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "bitmap_trace.h"

namespace {

struct Bitmap {
    int w, h;
    std::vector<uint8_t> px;
    Bitmap(int width, int height, uint8_t grey = 0) : w(width), h(height), px(size_t(width) * height * 4, grey) {}
    void set(int x, int y, uint8_t grey) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
    }
    void rect(int x0, int y0, int x1, int y1, uint8_t grey) {  // inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, grey);
    }
    std::vector<TracePoint> trace(int maxPoints, int* count) const {
        std::vector<TracePoint> out(size_t(std::max(maxPoints, 1)) + 1, TracePoint{-7, -7});
        *count = TraceBitmapOutline(px.data(), w, h, out.data(), maxPoints);
        EXPECT_EQ(out.back().x, -7);  // nothing past maxPoints
        return out;
    }
};

int64_t len2(const TracePoint& a, const TracePoint& b) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

}  // namespace

TEST(TraceOutline, NothingToTrace) {
    int n = -1;
    Bitmap uniform(50, 40, 128);
    uniform.trace(256, &n);
    EXPECT_EQ(n, 0);
    // Sizes without interior pixels, out of range, and too few points.
    Bitmap step(100, 100);
    step.rect(50, 0, 99, 99, 255);
    for (auto [w, h] : {std::pair{2, 100}, std::pair{100, 2}, std::pair{0, 0}, std::pair{70000, 3}}) {
        std::vector<TracePoint> out(8);
        EXPECT_EQ(TraceBitmapOutline(step.px.data(), w, h, out.data(), 8), 0) << w << "x" << h;
    }
    step.trace(1, &n);
    EXPECT_EQ(n, 0);
    step.trace(0, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(TraceBitmapOutline(nullptr, 10, 10, nullptr, 8), 0);
}

TEST(TraceOutline, VerticalStepGivesOneSegment) {
    Bitmap step(100, 100);
    step.rect(50, 0, 99, 99, 255);
    for (int maxPoints : {256, 3, 2}) {
        int n = 0;
        auto p = step.trace(maxPoints, &n);
        ASSERT_EQ(n, 2) << maxPoints;
        EXPECT_EQ(p[0].x, p[1].x);
        EXPECT_EQ(p[0].x, 49000);  // the weighted mean of columns 49 and 50, truncated
        EXPECT_EQ(p[0].y, 1000);
        EXPECT_EQ(p[1].y, 98000);
    }
}

TEST(TraceOutline, KeepsTheLongestSegmentsLongestFirst) {
    // 150 bars of distinct lengths: each gives a top and a bottom edge.
    Bitmap bars(1000, 900);
    for (int i = 0; i < 150; ++i) {
        const int row = i / 5, col = i % 5;
        const int len = 20 + 3 * i;
        const int x0 = 2 + col * 199 - (len > 190 ? 0 : 0);
        bars.rect(x0 + 3, 6 + row * 29, std::min(x0 + 3 + len % 190, 996), 6 + row * 29 + 8, 255);
    }
    int all = 0, kept = 0;
    auto full = bars.trace(4000, &all);
    auto top = bars.trace(20, &kept);
    ASSERT_GE(all, 300);
    ASSERT_EQ(kept, 20);
    // Longest first, and the same ten the unbounded store ranks first.
    for (int i = 1; i < 10; ++i) EXPECT_GE(len2(top[2 * i - 2], top[2 * i - 1]), len2(top[2 * i], top[2 * i + 1])) << i;
    auto key = [](const TracePoint& a, const TracePoint& b) {
        return std::make_tuple(a.x, a.y, b.x, b.y);
    };
    std::multiset<std::tuple<int, int, int, int>> a, b;
    for (int i = 0; i < 10; ++i) {
        a.insert(key(top[2 * i], top[2 * i + 1]));
        b.insert(key(full[2 * i], full[2 * i + 1]));
    }
    EXPECT_EQ(a, b);
    EXPECT_GE(len2(full[18], full[19]), len2(full[20], full[21]));
}

TEST(TraceOutline, SegmentsLeavingTheInteriorAreDropped) {
    // A step near the left border fits inside and is kept.
    int n = 0;
    Bitmap inside(60, 60);
    inside.rect(3, 0, 59, 59, 255);
    auto p = inside.trace(16, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(p[0].x, p[1].x);
    // A shallow edge that runs out through the top: its fitted end lies above row 1.
    Bitmap slope(200, 60);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 60; ++y)
            if (y >= 12 - x / 16) slope.set(x, y, 255);
    auto q = slope.trace(64, &n);
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(q[size_t(i)].x, 100000 / 200) << i;  // every end at x >= 1
        EXPECT_GE(q[size_t(i)].y, 100000 / 60 - 1) << i;  // and y >= 1
    }
}

TEST(TraceOutline, LargeRingCompletes) {
    // One component of many thousand pixels: collected without deep recursion.
    const int size = 4000;
    Bitmap ring(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        uint8_t* row = &ring.px[size_t(y) * size * 4];
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d > 1500 && d < 1900) row[size_t(x) * 4] = row[size_t(x) * 4 + 1] = row[size_t(x) * 4 + 2] = 255;
        }
    }
    int n = 0;
    auto p = ring.trace(256, &n);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 256);
    EXPECT_EQ(n % 2, 0);
}
