// The transformation handles' points, boxes and hit tests.
#include <gtest/gtest.h>

#include <vector>

#include "transform_handles.h"

namespace {

// Lets unique_ptr release the handles through the library's own call. That call takes the address
// of a pointer, here the operator's by-value parameter, so the owner's copy is not what it is
// given.
struct HandlesDeleter {
    void operator()(TransformHandles* h) const { FreeAndNull(&h); }
};
using Handles = std::unique_ptr<TransformHandles, HandlesDeleter>;

Handles rect(int l, int t, int r, int b) {
    Handles h(TransformHandlesNew());
    TransformHandlesSetRect(h.get(), l, t, r, b);
    return h;
}

// Doubles the coordinates and moves them by the user value (a window at 2x zoom).
void zoom(int32_t* x, int32_t* y, void* user) {
    // The user pointer must refer to an int32_t that lives through the call, as the shift locals
    // in the tests do.
    const int32_t shift = *static_cast<int32_t*>(user);
    *x = *x * 2 + shift;
    *y = *y * 2 + shift;
}

}  // namespace

TEST(TransformHandles, PointsAndBoxes) {
    // Both sums are odd, so the edge points show the rounding: (10 + 31) / 2 gives 20 and (20 +
    // 41) / 2 gives 30.
    Handles h = rect(10, 20, 31, 41);
    EXPECT_EQ(h->shape, 2);
    EXPECT_EQ(h->halfSize, 5);
    struct Want {
        int32_t code, x, y;
    } points[] = {{1, 10, 20}, {2, 31, 20}, {4, 10, 41}, {8, 31, 41},
                  {3, 20, 20}, {5, 10, 30}, {10, 31, 30}, {12, 20, 41}};  // edges: integer averages
    for (const Want& w : points) {
        int32_t x = -1, y = -1;
        ASSERT_EQ(TransformHandlesGetPoint(h.get(), &x, &y, w.code), 1) << w.code;
        EXPECT_EQ(x, w.x) << w.code;
        EXPECT_EQ(y, w.y) << w.code;
        PaintPoint p{};
        ASSERT_EQ(TransformHandlesGetPointRecord(h.get(), &p, w.code), 1);
        EXPECT_EQ(p.x, w.x);
    }
    int32_t x = 7, y = 7;
    // An edge code is the sum of its two corners, as 3 is 1 + 2. 6 would join the opposite corners
    // 2 and 4, which is no handle: the answer is 0 and the outputs keep their values.
    EXPECT_EQ(TransformHandlesGetPoint(h.get(), &x, &y, 6), 0);
    EXPECT_EQ(x, 7);
    // Odd sums round towards zero.
    TransformHandlesSetCorner(h.get(), -3, 0, 1);
    TransformHandlesSetPoint(h.get(), 0, 0, 2);
    ASSERT_EQ(TransformHandlesGetPoint(h.get(), &x, &y, 3), 1);
    // The corners are at x -3 and 0, so the middle is -3 / 2 = -1; rounding down would give -2.
    EXPECT_EQ(x, -1);

    // A fresh set, because the corners of h were moved above.
    Handles g = rect(10, 20, 31, 41);
    TransformHandleRect boxes[8];
    TransformHandlesGetBoxes(g.get(), boxes, nullptr, nullptr);
    // The boxes come row by row from the top left. This is not the order in which the nearest
    // search settles ties, so an index here must not be used for that.
    const int32_t order[8] = {1, 3, 2, 5, 10, 4, 12, 8};
    for (int i = 0; i < 8; ++i) {
        int32_t px, py;
        TransformHandlesGetPoint(g.get(), &px, &py, order[i]);
        EXPECT_EQ(boxes[i].left, px - 5) << i;
        EXPECT_EQ(boxes[i].top, py - 5) << i;
        EXPECT_EQ(boxes[i].right, px + 5) << i;
        EXPECT_EQ(boxes[i].bottom, py + 5) << i;
    }
    int32_t shift = 100;
    TransformHandleRect mapped;
    // Corner 8 at (31, 41) maps to (162, 182), so the box runs from 157 on the left to 187 at the
    // bottom.
    ASSERT_EQ(TransformHandlesGetBox(&mapped, g.get(), 8, zoom, &shift), 1);
    EXPECT_EQ(mapped.left, 31 * 2 + 100 - 5) << "the point is mapped, the half-size is not";
    EXPECT_EQ(mapped.bottom, 41 * 2 + 100 + 5);
    TransformHandleRect bounds;
    TransformHandlesBounds(&bounds, g.get(), nullptr, nullptr);
    // The bounds enclose the boxes, not just the points: 10 - 5 = 5 on the left and 31 + 5 = 36 on
    // the right.
    EXPECT_EQ(bounds.left, 5);
    EXPECT_EQ(bounds.top, 15);
    EXPECT_EQ(bounds.right, 36);
    EXPECT_EQ(bounds.bottom, 46);
}

TEST(TransformHandles, TheNearestHandleWinsAndTiesGoByTheSearchOrder) {
    Handles h = rect(0, 0, 100, 100);
    // nearest is the closest handle at whatever distance; hit is that handle only when the pointer
    // lies within its box, otherwise 0. At (60, 50) handle 10 is nearest but 40 away, so hit is 0.
    struct Case {
        int32_t x, y, nearest, hit;
    } cases[] = {
        {2, 3, 1, 1},       {98, 1, 2, 2},     {51, 4, 3, 3},     {60, 50, 10, 0},
        {25, 0, 1, 0},      // halfway between 1 and 3: 1 comes first
        {75, 0, 3, 0},      // between 3 and 2: 3 first
        {0, 75, 5, 0},      // between 5 and 4: 5 first
        {75, 100, 8, 0},    // between 12 and 8: 8 is searched before 12
        {50, 50, 3, 0},     // the four edge points at one distance: 3 first
        {105, 105, 8, 8},   // the half-size counts inclusively
        {106, 100, 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransformHandlesNearest(h.get(), c.x, c.y, nullptr, nullptr), c.nearest) << c.x << "," << c.y;
        EXPECT_EQ(TransformHandlesHitTest(h.get(), c.x, c.y, nullptr, nullptr), c.hit) << c.x << "," << c.y;
    }
    // The map applies to the pointer in the search.
    int32_t shift = -100;
    // 100 maps to 100 * 2 - 100 = 100, which is corner 8, and 50 maps to 0, which is corner 1.
    // Without the map (50, 50) would give 3, as in the table.
    EXPECT_EQ(TransformHandlesNearest(h.get(), 100, 100, zoom, &shift), 8);
    EXPECT_EQ(TransformHandlesNearest(h.get(), 50, 50, zoom, &shift), 1);
    EXPECT_EQ(TransformHandlesNearest(nullptr, 0, 0, nullptr, nullptr), 0);
}
