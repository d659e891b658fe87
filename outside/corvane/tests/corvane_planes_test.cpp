// Plane views, copies, fills, tests and locks, also over planes that run bottom up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "corvane_plane.h"

namespace {

// A plane over caller bytes whose rows run bottom up (negative pitch), as a
// locked device bitmap gives them.
struct BottomUp {
    // Owns the memory that plane.rows points into, so it has to outlive the plane and any view of
    // it.
    std::vector<uint8_t> bytes;
    CorvanePlane plane;
    BottomUp(int w, int h) : bytes(size_t(w) * h) {
        // Byte (x, y) holds y * 16 + x, so a value tells where it came from as long as x stays
        // below 16: 35 is column 3 of row 2.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bytes[size_t(h - 1 - y) * w + x] = uint8_t(y * 16 + x);
        // rows points at the last row in memory, which is row 0 of the picture. With 8 x 6 that is
        // byte 40, and row 2 starts at 40 - 2 * 8 = 24.
        plane = {bytes.data() + size_t(h - 1) * w, w, h, -w};
    }
};

// The row is widened before the multiplication, so a negative pitch gives a proper negative offset
// from rows.
uint8_t at(const CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

// Planes come from the library, so the smart pointer has to give them back through
// CorvanePlaneFree instead of delete.
struct PlaneFree {
    void operator()(CorvanePlane* p) const { CorvanePlaneFree(p); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneFree>;

}  // namespace

TEST(CorvanePlanes, ViewsOfBottomUpPlanes) {
    BottomUp src(8, 6);
    Plane view(CorvanePlaneView(&src.plane));
    ASSERT_TRUE(view);
    EXPECT_EQ(at(view.get(), 3, 2), 2 * 16 + 3);
    // The numbers are left, top, right and bottom, the last two exclusive. Bottom 100 is cut to 6,
    // which leaves 6 - 2 = 4 columns and 6 - 1 = 5 rows, while the pitch stays that of the whole
    // plane.
    ASSERT_EQ(CorvanePlaneRestrict(view.get(), 2, 1, 6, 100), 1) << "clipped to the view";
    EXPECT_EQ(view->width, 4);
    EXPECT_EQ(view->height, 5);
    EXPECT_EQ(view->pitch, -8);
    EXPECT_EQ(at(view.get(), 0, 0), 1 * 16 + 2);
    EXPECT_EQ(at(view.get(), 3, 4), 5 * 16 + 5);
    // A second restriction is in the view's own coordinates.
    ASSERT_EQ(CorvanePlaneRestrict(view.get(), 1, 1, 2, 2), 1);
    EXPECT_EQ(at(view.get(), 0, 0), 2 * 16 + 3);
    // The view is 1 x 1 by now, so nothing of this rectangle lies inside it.
    EXPECT_EQ(CorvanePlaneRestrict(view.get(), 5, 5, 9, 9), 0);
    EXPECT_EQ(view->width, 1) << "an empty restriction leaves the view";
    // Freeing the view leaves the plane's bytes alone (the sanitizer would see otherwise).
    view.reset();
    EXPECT_EQ(at(&src.plane, 0, 0), 0);
}

TEST(CorvanePlanes, CopyAtOffsets) {
    BottomUp src(4, 4);
    // Destination byte (x, y) comes from source byte (x - dx, y - dy). With offset (2, 1), (5, 4)
    // reads (3, 3), which is 51; with (-3, -2), (0, 0) reads (3, 2), which is 35, and (1, 0) would
    // need column 4, which a source 4 wide lacks.
    struct Case {
        int dx, dy;
        int x, y;     // a destination byte
        int want;     // its value (-1: untouched, still 9)
    } cases[] = {
        {0, 0, 3, 3, 3 * 16 + 3}, {2, 1, 2, 1, 0},     {2, 1, 5, 4, 3 * 16 + 3}, {2, 1, 1, 1, -1},
        {-3, -2, 0, 0, 2 * 16 + 3}, {-3, -2, 1, 0, -1}, {6, 0, 0, 0, -1},         {0, -4, 0, 0, -1},
        {INT32_MIN, INT32_MAX, 0, 0, -1},
    };
    for (const Case& c : cases) {
        Plane dst(CorvanePlaneCreate(6, 5));
        CorvanePlaneFill(dst.get(), 9);
        // Answers 1 even if the planes don't meet. The offsets at the ends of the int32_t range
        // check that the clipping arithmetic doesn't wrap into a false overlap.
        EXPECT_EQ(CorvanePlaneCopyOffset(dst.get(), &src.plane, c.dx, c.dy), 1);
        EXPECT_EQ(at(dst.get(), c.x, c.y), c.want < 0 ? 9 : c.want) << c.dx << "," << c.dy;
    }
    // A smaller destination takes the top left part, so (1, 1) is 16 + 1 = 17.
    Plane dst(CorvanePlaneCreate(2, 2));
    ASSERT_EQ(CorvanePlaneCopy(dst.get(), &src.plane), 1);
    EXPECT_EQ(at(dst.get(), 1, 1), 17);
    EXPECT_EQ(CorvanePlaneCopy(nullptr, &src.plane), 0);
}

TEST(CorvanePlanes, UniformEqualAndBounds) {
    Plane one(CorvanePlaneCreate(1, 1));
    // Starts at a value no byte can have, so the 0 read below must have been written by the call.
    int32_t v = -1;
    EXPECT_EQ(CorvanePlaneIsUniform(one.get(), &v), 1);
    EXPECT_EQ(v, 0);
    // 0x1FF is more than a byte holds and ends as 255.
    CorvanePlaneFill(one.get(), 0x1FF);
    EXPECT_EQ(CorvanePlaneIsUniform(one.get(), &v), 1);
    EXPECT_EQ(v, 255);
    EXPECT_EQ(CorvanePlaneIsUniform(nullptr, &v), 0);

    Plane a(CorvanePlaneCreate(10, 8)), b(CorvanePlaneCreate(10, 8)), c(CorvanePlaneCreate(8, 10));
    EXPECT_EQ(CorvanePlanesEqual(a.get(), b.get()), 1);
    EXPECT_EQ(CorvanePlanesEqual(a.get(), c.get()), 0) << "another size";
    // The very last byte, so a comparison that stops a row or column early would miss it.
    a->rows[7 * 10 + 9] = 1;
    EXPECT_EQ(CorvanePlanesEqual(a.get(), b.get()), 0);
    EXPECT_EQ(CorvanePlaneIsUniform(a.get(), nullptr), 0);

    int32_t r[4];
    EXPECT_EQ(CorvanePlaneBounds(b.get(), 0, r), 0);
    EXPECT_LT(r[2], r[0]) << "none: right below left";
    // With threshold 0 both set bytes count, (3, 2) and (9, 7), giving {3, 2, 10, 8} with right
    // and bottom exclusive. With threshold 100 only the 200 is left, and the box shrinks to that
    // one pixel.
    a->rows[2 * 10 + 3] = 200;
    EXPECT_EQ(CorvanePlaneBounds(a.get(), 0, r), 1);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{3, 2, 10, 8}));
    EXPECT_EQ(CorvanePlaneBounds(a.get(), 100, r), 1) << "only bytes above the threshold";
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{3, 2, 4, 3}));
}

TEST(CorvanePlanes, LockClipsTheRectangle) {
    BottomUp src(8, 6);
    CorvanePlane locked{};
    // The rectangle is read and written: the call replaces it with the part inside the plane. Here
    // -2 becomes 0 and 9 becomes 6, so the lock is 3 x 2, and its byte (2, 1) is byte (2, 5) of
    // the plane.
    int32_t rect[4] = {-2, 4, 3, 9};
    ASSERT_EQ(CorvanePlaneLock(&src.plane, rect, &locked), 1);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{0, 4, 3, 6}));
    EXPECT_EQ(locked.width, 3);
    EXPECT_EQ(locked.height, 2);
    EXPECT_EQ(at(&locked, 2, 1), 5 * 16 + 2);
    CorvanePlaneUnlock(&locked);
    EXPECT_EQ(locked.rows, nullptr);
    // Left 8 equals the width, so the rectangle only touches the plane and nothing is left to
    // lock. A null rectangle, below, means the whole plane.
    int32_t outside[4] = {8, 0, 12, 6};
    EXPECT_EQ(CorvanePlaneLock(&src.plane, outside, &locked), 0);
    ASSERT_EQ(CorvanePlaneLock(&src.plane, nullptr, &locked), 1);
    EXPECT_EQ(locked.width, 8);
}

TEST(CorvanePlanes, PlanesOfImages) {
    std::vector<uint32_t> px(6 * 4, 0x7F123456u);
    // Alpha 1 with all colour bytes zero, so a plane filled from another channel would read 0
    // here.
    px[5] = 0x01000000u;
    WrenImage* im = WrenImageWrap(px.data(), 6, 4, 24);
    Plane like(CorvanePlaneCreateLike(im));
    ASSERT_TRUE(like);
    EXPECT_EQ(like->width, 6);
    EXPECT_EQ(like->height, 4);
    EXPECT_EQ(at(like.get(), 5, 3), 0);
    Plane alpha(CorvanePlaneFromAlpha(im));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(at(alpha.get(), 0, 0), 0x7F);
    EXPECT_EQ(at(alpha.get(), 5, 0), 1);
    EXPECT_EQ(CorvanePlaneFromAlpha(nullptr), nullptr);
    WrenImageFree(im);
}

TEST(CorvanePlanes, ShapesByPixelCentres) {
    Plane p(CorvanePlaneCreate(20, 20));
    const int32_t rect[4] = {-5, 2, 4, 6};
    CorvanePlaneFillRect(p.get(), rect, 0x1FF);
    EXPECT_EQ(at(p.get(), 0, 2), 255) << "clipped at the left edge";
    EXPECT_EQ(at(p.get(), 3, 5), 255);
    EXPECT_EQ(at(p.get(), 4, 5), 0) << "right and bottom exclusive";
    EXPECT_EQ(at(p.get(), 3, 6), 0);

    Plane e(CorvanePlaneCreate(20, 20));
    const int32_t box[4] = {0, 0, 20, 20};
    // The centre is (10, 10) and the radius 10. Pixel (0, 10) has its centre 9.5 across and 0.5
    // down from there, 90.5 squared against 100, so it is inside; the corner (0, 0) gives 180.5
    // and is outside.
    CorvanePlaneFillEllipse(e.get(), box, 9);
    EXPECT_EQ(at(e.get(), 10, 10), 9);
    EXPECT_EQ(at(e.get(), 0, 10), 9) << "touches the left side";
    EXPECT_EQ(at(e.get(), 0, 0), 0) << "not the corner";
    EXPECT_EQ(at(e.get(), 19, 19), 0);

    // A square: its pixels, nothing outside.
    Plane g(CorvanePlaneCreate(20, 20));
    // x and y in turn. The count passed is that of points, half the length of the array.
    const int32_t square[] = {2, 2, 12, 2, 12, 12, 2, 12};
    CorvanePlaneFillPolygon(g.get(), square, 4, 7);
    EXPECT_EQ(at(g.get(), 2, 2), 7);
    EXPECT_EQ(at(g.get(), 11, 11), 7);
    EXPECT_EQ(at(g.get(), 12, 11), 0);
    EXPECT_EQ(at(g.get(), 1, 5), 0);
    // Two overlapping squares as one path: the overlap is outside by the even-odd rule.
    Plane h(CorvanePlaneCreate(20, 20));
    // From (12, 12) a ray to the right crosses one edge, x = 15, so the pixel is inside. From the
    // overlap, such as (7, 7), it crosses x = 10 and x = 15, an even number.
    const int32_t twice[] = {0, 0, 10, 0, 10, 10, 5, 10, 5, 5, 15, 5, 15, 15, 5, 15, 5, 10, 0, 10};
    CorvanePlaneFillPolygon(h.get(), twice, 10, 1);
    EXPECT_EQ(at(h.get(), 2, 2), 1);
    EXPECT_EQ(at(h.get(), 12, 12), 1);
    CorvanePlaneFillPolygon(h.get(), twice, 2, 9);  // too few points: nothing
    EXPECT_EQ(at(h.get(), 2, 2), 1);
}

TEST(CorvanePlanes, InvertUnionIntersectScale) {
    Plane a(CorvanePlaneCreate(4, 4)), b(CorvanePlaneCreate(2, 2));
    CorvanePlaneFill(a.get(), 100);
    CorvanePlaneFill(b.get(), 200);
    // Union keeps the larger byte and Intersect the smaller: 100 and 200 give 200, then 200 and 50
    // give 50. Bytes beyond the 2 x 2 plane keep their 100.
    ASSERT_EQ(CorvanePlaneUnion(a.get(), b.get()), 1);
    EXPECT_EQ(at(a.get(), 1, 1), 200);
    EXPECT_EQ(at(a.get(), 2, 2), 100) << "only the common area";
    ASSERT_EQ(CorvanePlaneIntersect(a.get(), b.get()), 1);
    EXPECT_EQ(at(a.get(), 0, 0), 200);
    CorvanePlaneFill(b.get(), 50);
    CorvanePlaneIntersect(a.get(), b.get());
    EXPECT_EQ(at(a.get(), 0, 0), 50);
    // 255 minus the byte: 50 becomes 205, and the untouched 100 becomes 155.
    CorvanePlaneInvert(a.get());
    EXPECT_EQ(at(a.get(), 0, 0), 205);
    EXPECT_EQ(at(a.get(), 3, 3), 155);
    CorvanePlaneScale(a.get(), 128);
    // Adding 127 before dividing by 255 rounds to the nearest value: 26367 / 255 gives 103.
    EXPECT_EQ(at(a.get(), 0, 0), (205 * 128 + 127) / 255);
    EXPECT_EQ(CorvanePlaneUnion(nullptr, b.get()), 0);
}

namespace {

TEST(CorvanePlanes, ScaleRectSamplesPixelCentres) {
    // Source 4 x 2 with byte x + 10 y; its rectangle (1, 0, 3, 2) doubled into 4 x 4.
    Plane source(CorvanePlaneCreate(4, 2)), target(CorvanePlaneCreate(6, 5));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source->rows[y * source->pitch + x] = uint8_t(x + 10 * y);
    CorvanePlaneFill(target.get(), 99);
    const int32_t from[4] = {1, 0, 3, 2}, to[4] = {1, 1, 5, 5};
    ASSERT_EQ(CorvanePlaneScaleRect(target.get(), to, source.get(), from), 1);
    // Target column i samples source column (i + 0.5) * 2 / 4 of the rectangle: 0.25, 0.75, 1.25
    // and 1.75 fall in columns 0, 0, 1, 1, which hold 1, 1, 2, 2. Rows follow the same rule.
    const uint8_t want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {11, 11, 12, 12}, {11, 11, 12, 12}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(target.get(), x + 1, y + 1), want[y][x]) << x << "," << y;
    EXPECT_EQ(at(target.get(), 0, 0), 99);  // outside the destination rectangle
    EXPECT_EQ(at(target.get(), 5, 0), 99);

    // Shrinking by three takes each block's centre byte.
    Plane big(CorvanePlaneCreate(6, 3)), small(CorvanePlaneCreate(2, 1));
    // Only the middle row is filled, so sampling another row would give 0. The columns are 0.5 * 3
    // = 1.5 and 1.5 * 3 = 4.5, hence bytes 1 and 4.
    for (int x = 0; x < 6; ++x) big->rows[big->pitch + x] = uint8_t(x);
    const int32_t all[4] = {0, 0, 6, 3}, one[4] = {0, 0, 2, 1};
    ASSERT_EQ(CorvanePlaneScaleRect(small.get(), one, big.get(), all), 1);
    EXPECT_EQ(at(small.get(), 0, 0), 1);
    EXPECT_EQ(at(small.get(), 1, 0), 4);

    // Rectangles that are empty or leave their plane are refused, nothing written.
    const int32_t bad[][4] = {{0, 0, 0, 1}, {-1, 0, 2, 1}, {0, 0, 7, 1}, {0, 0, 2, 4}};
    for (const auto& r : bad) {
        EXPECT_EQ(CorvanePlaneScaleRect(small.get(), r, big.get(), all), 0);
        EXPECT_EQ(CorvanePlaneScaleRect(big.get(), all, small.get(), r), 0);
    }
    EXPECT_EQ(CorvanePlaneScaleRect(nullptr, one, big.get(), all), 0);
}

}  // namespace
