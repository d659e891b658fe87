// A plane laid over an image as a colour, and planes convolved with kernel images.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane_mask.h"

namespace {

struct PlaneFree {
    void operator()(CorvanePlane* p) const { CorvanePlaneFree(p); }
};
using Plane = std::unique_ptr<CorvanePlane, PlaneFree>;

uint8_t& at(CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

}  // namespace

TEST(CorvaneMask, PlaneIntoImageMovesTowardsTheColour) {
    WrenImage* image = WrenImageCreate(3, 1, 1);
    WrenImageFillPixel(image, 0x80FFFFFFu);
    Plane plane(CorvanePlaneCreate(2, 1));  // the third pixel lies outside the plane
    at(plane.get(), 0, 0) = 255;
    at(plane.get(), 1, 0) = 128;
    ASSERT_EQ(CorvaneMaskIntoImage(image, plane.get(), 0x000000FF), 1);  // red
    EXPECT_EQ(WrenImagePixel(image, 0, 0), 0x80FF0000u) << "full: the colour, alpha kept";
    EXPECT_EQ(WrenImagePixel(image, 1, 0), 0x80FF7F7Fu);
    EXPECT_EQ(WrenImagePixel(image, 2, 0), 0x80FFFFFFu);
    EXPECT_EQ(CorvaneMaskIntoImage(nullptr, plane.get(), 0), 0);
    EXPECT_EQ(CorvaneMaskIntoImage(image, nullptr, 0), 0);
    WrenImageFree(image);
}

TEST(CorvaneMask, ConvolveWithKernelImages) {
    // A single 255 byte spread by a 3-wide row kernel of weights 1, 2, 1.
    Plane plane(CorvanePlaneCreate(5, 3));
    at(plane.get(), 2, 1) = 255;
    uint8_t weights[3] = {1, 2, 1};
    CorvanePlane row{weights, 3, 1, 3}, column{weights, 1, 3, 1};
    ASSERT_EQ(CorvanePlaneConvolve(plane.get(), &row), 1);
    EXPECT_EQ(at(plane.get(), 1, 1), 64);
    EXPECT_EQ(at(plane.get(), 2, 1), 128);
    EXPECT_EQ(at(plane.get(), 3, 1), 64);
    EXPECT_EQ(at(plane.get(), 2, 0), 0) << "a row kernel leaves the columns alone";
    ASSERT_EQ(CorvanePlaneConvolve(plane.get(), &column), 1);
    EXPECT_EQ(at(plane.get(), 2, 0), 32);
    EXPECT_EQ(at(plane.get(), 2, 1), 64);
    // A full plane stays full inside, and its edge loses what lies beyond it.
    Plane full(CorvanePlaneCreate(4, 4));
    CorvanePlaneFill(full.get(), 255);
    std::vector<uint8_t> box(9, 1);
    CorvanePlane square{box.data(), 3, 3, 3};
    ASSERT_EQ(CorvanePlaneConvolve(full.get(), &square), 1);
    EXPECT_EQ(at(full.get(), 1, 1), 255);
    EXPECT_EQ(at(full.get(), 0, 0), 113);  // 4 of 9
    uint8_t none[3] = {};
    CorvanePlane empty{none, 3, 1, 3};
    EXPECT_EQ(CorvanePlaneConvolve(full.get(), &empty), 0);
    EXPECT_EQ(CorvanePlaneConvolve(nullptr, &row), 0);
}
