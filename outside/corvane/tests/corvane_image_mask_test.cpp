// An image made into a mask plane: grey level by alpha, over the common area or
// scaled over the whole plane.
#include <gtest/gtest.h>

#include "corvane_mask.h"

namespace {

uint8_t at(const CorvanePlane* p, int x, int y) { return p->rows[ptrdiff_t(y) * p->pitch + x]; }

void setPixel(WrenImage* image, int x, int y, uint32_t pixel) {
    reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride)[x] = pixel;
}

}  // namespace

TEST(CorvaneImageToMask, GreyLevelWeightedByAlphaOverTheCommonArea) {
    WrenImage* image = WrenImageCreate(3, 1, 1);
    setPixel(image, 0, 0, 0xFFFFFFFFu);  // opaque white
    setPixel(image, 1, 0, 0xFF0000FFu);  // opaque blue: 0.114 of full
    setPixel(image, 2, 0, 0x80FFFFFFu);  // half transparent white
    CorvanePlane* plane = CorvanePlaneCreate(4, 2);
    CorvanePlaneFill(plane, 9);
    ASSERT_EQ(CorvaneImageToMask(plane, image, nullptr, CORVANE_MASK_FROM_LUMINANCE, 0, 0), 1);
    EXPECT_EQ(at(plane, 0, 0), 255);
    EXPECT_EQ(at(plane, 1, 0), 29);
    EXPECT_EQ(at(plane, 2, 0), 128);
    EXPECT_EQ(at(plane, 3, 0), 9) << "beyond the image the plane stays";
    EXPECT_EQ(at(plane, 0, 1), 9);
    // Another mode, no image or no plane: nothing written.
    EXPECT_EQ(CorvaneImageToMask(plane, image, nullptr, 3, 0, 0), 0);
    EXPECT_EQ(CorvaneImageToMask(plane, nullptr, nullptr, CORVANE_MASK_FROM_LUMINANCE, 0, 0), 0);
    EXPECT_EQ(CorvaneImageToMask(nullptr, image, nullptr, CORVANE_MASK_FROM_LUMINANCE, 0, 0), 0);
    EXPECT_EQ(at(plane, 3, 0), 9);
    CorvanePlaneFree(plane);
    WrenImageFree(image);
}

TEST(CorvaneImageToMask, ScaledOverTheWholePlane) {
    WrenImage* image = WrenImageCreate(2, 1, 1);
    setPixel(image, 0, 0, 0xFF000000u);
    setPixel(image, 1, 0, 0xFFFFFFFFu);
    CorvanePlane* plane = CorvanePlaneCreate(4, 3);
    ASSERT_EQ(CorvaneImageToMask(plane, image, nullptr, CORVANE_MASK_FROM_LUMINANCE, 0, CORVANE_MASK_SCALED), 1);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(at(plane, 0, y), 0);
        EXPECT_EQ(at(plane, 1, y), 0);
        EXPECT_EQ(at(plane, 2, y), 255);
        EXPECT_EQ(at(plane, 3, y), 255);
    }
    CorvanePlaneFree(plane);
    WrenImageFree(image);
}
