#include "wrenmix.h"
#include "wrenmix_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

TEST(WrenMemory, BlocksAreZeroedAndGrowZeroed) {
    auto* p = static_cast<uint8_t*>(WrenAlloc(100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    std::memset(p, 7, 100);
    p = static_cast<uint8_t*>(WrenRealloc(p, 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[99], 7);
    EXPECT_EQ(p[100], 0);
    EXPECT_EQ(p[299], 0);
    WrenFree(p);
    WrenFree(nullptr);
}

TEST(WrenMemory, FillsAndSwaps) {
    uint32_t w[4] = {};
    WrenFill32(w, 0xDEADBEEFu, 3);
    EXPECT_EQ(w[2], 0xDEADBEEFu);
    EXPECT_EQ(w[3], 0u);
    char a[4] = "abc", b[4] = "xyz";
    WrenSwap(a, b, 3);
    EXPECT_STREQ(a, "xyz");
    EXPECT_STREQ(b, "abc");
    WrenFill(a, 'q', 2);
    EXPECT_STREQ(a, "qqz");
}

TEST(WrenImage, CreateLockViewAndFlip) {
    WrenImage* im = WrenImageCreate(4, 3, 1);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(reinterpret_cast<int32_t*>(im)[1], 4);  // width and height are the 2nd and 3rd words
    EXPECT_EQ(reinterpret_cast<int32_t*>(im)[2], 3);
    WrenLockInfo li;
    ASSERT_TRUE(WrenImageLock(&li, im, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(li.base + y * li.stride)[x] = uint32_t(y * 10 + x);
    WrenImageUnlock(&li);

    EXPECT_EQ(WrenImagePixel(im, 3, 2), 23u);
    EXPECT_EQ(WrenImagePixel(im, 4, 2), 0u);  // outside reads 0
    EXPECT_EQ(WrenImagePixel(im, 0, -1), 0u);
    EXPECT_EQ(WrenImagePixel(nullptr, 0, 0), 0u);

    WrenImage* v = WrenViewCreate(im);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(WrenViewRestrict(v, 10, 10, 2, 2), 0);  // wholly outside
    ASSERT_EQ(WrenViewRestrict(v, 3, 1, 5, 5), 1);    // clipped to the image
    EXPECT_EQ(WrenImagePixel(v, 0, 1), 23u);          // a view reads from its place
    EXPECT_EQ(v->width, 1);
    EXPECT_EQ(v->height, 2);
    WrenImageFillPixel(v, 0xFF000000u);
    EXPECT_EQ(im->pixels[1 * 4 + 3], 0xFF000000u);
    EXPECT_EQ(im->pixels[1 * 4 + 2], 12u);
    int32_t r[4] = {0, 0, 1, 0};
    ASSERT_EQ(WrenViewRestrictRect(v, r), 1);
    EXPECT_EQ(v->width, 2);
    EXPECT_EQ(v->height, 1);
    WrenImageFree(v);

    WrenImageFlipHorizontal(im);
    EXPECT_EQ(im->pixels[0], 3u);
    WrenImageFlipVertical(im);
    EXPECT_EQ(im->pixels[1], 22u);  // old row 2, reversed: the filled pixel first

    WrenImage* same = WrenImageCreate(4, 3, 1);
    WrenImage* other = WrenImageCreate(3, 3, 1);
    EXPECT_EQ(WrenImageCopy(same, im), 1);
    EXPECT_EQ(same->pixels[1], 22u);
    EXPECT_EQ(WrenImageCopy(other, im), 0);
    WrenImageFree(same);
    WrenImageFree(other);
    WrenImageFree(im);
    EXPECT_EQ(WrenImageCreate(0, 5, 1), nullptr);
}

TEST(WrenImage, DrawOverBlendsByAlpha) {
    WrenImage* src = WrenImageCreate(2, 1, 1);
    WrenImage* dst = WrenImageCreate(2, 1, 1);
    src->pixels[0] = 0xFF0000FFu;  // opaque blue
    src->pixels[1] = 0x00FFFFFFu;  // fully transparent white
    WrenImageFillPixel(dst, 0xFF00FF00u);
    WrenImage* view = WrenViewCreate(dst);
    WrenImageDrawOver(src, view);
    EXPECT_EQ(dst->pixels[0], 0xFF0000FFu);
    EXPECT_EQ(dst->pixels[1], 0xFF00FF00u);
    WrenImageFree(view);
    WrenImageFree(src);
    WrenImageFree(dst);
}

TEST(WrenImage, OverBackgroundLeavesTheResultInTheImage) {
    WrenImage* page = WrenImageCreate(4, 1, 1);
    WrenImage* back = WrenImageCreate(3, 2, 1);  // narrower: the common area only
    WrenImageFillPixel(back, 0xFF00FF00u);       // opaque green
    page->pixels[0] = 0xFF0000FFu;               // opaque blue stays
    page->pixels[1] = 0x00FFFFFFu;               // transparent: the background shows
    page->pixels[2] = 0x80FF0000u;               // half red over green
    page->pixels[3] = 0x00000000u;               // beyond the background: untouched
    WrenImageOverBackground(page, back);
    EXPECT_EQ(page->pixels[0], 0xFF0000FFu);
    EXPECT_EQ(page->pixels[1], 0xFF00FF00u);
    EXPECT_EQ(page->pixels[2], 0xFF807F00u);
    EXPECT_EQ(page->pixels[3], 0u);
    EXPECT_EQ(back->pixels[0], 0xFF00FF00u);  // the background is not changed
    WrenImageOverBackground(page, nullptr);   // ignored
    WrenImageFree(page);
    WrenImageFree(back);
}

TEST(WrenImage, QuadChecksAndWarps) {
    const int32_t square[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const int32_t bow[8] = {0, 0, 4, 4, 4, 0, 0, 4};  // crossed: not usable
    const int32_t flat[8] = {0, 0, 2, 0, 4, 0, 0, 0};
    int32_t b[4];
    EXPECT_EQ(WrenQuadCheck(square, bow, b), 0);
    EXPECT_EQ(WrenQuadCheck(flat, square, b), 0);
    const int32_t moved[8] = {2, 1, 6, 1, 6, 5, 2, 5};
    ASSERT_EQ(WrenQuadCheck(square, moved, b), 1);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[3], 5);
    // A shift: the warp copies the source square to its new place.
    WrenImage* src = WrenImageCreate(4, 4, 1);
    for (int i = 0; i < 16; ++i) src->pixels[i] = 0xFF000000u | uint32_t(i);
    WrenImage* dst = WrenImageCreate(8, 8, 1);
    ASSERT_EQ(WrenQuadWarp(dst, src, square, moved), 1);
    EXPECT_EQ(dst->pixels[1 * 8 + 2], src->pixels[0]);
    EXPECT_EQ(dst->pixels[4 * 8 + 5], src->pixels[3 * 4 + 3]);
    EXPECT_EQ(dst->pixels[0], 0u);
    // A quad partly outside the destination is clipped.
    const int32_t off[8] = {-2, -2, 20, -2, 20, 20, -2, 20};
    EXPECT_EQ(WrenQuadWarp(dst, src, square, off), 1);
    WrenImageFree(src);
    WrenImageFree(dst);
}

TEST(WrenImage, OutputHook) {
    static int seen = 0;
    WrenImage* im = WrenImageCreate(2, 2, 1);
    WrenOutputImage(im);  // no hook: nothing
    int ctx = 10;
    WrenSetOutputHook([](WrenImage* i, void* c) { seen += i->width + *static_cast<int*>(c); }, &ctx);
    WrenOutputImage(im);
    EXPECT_EQ(seen, 12);
    WrenSetOutputHook(nullptr, nullptr);
    WrenImageFree(im);
}

TEST(WrenImage, FieldOperations) {
    WrenImage* im = WrenImageCreate(1, 4, 1);
    uint32_t rows[4] = {0xFF000010u, 0xFF000090u, 0xFF000030u, 0xFF0000F0u};
    auto reset = [&] { std::copy(rows, rows + 4, im->pixels); };
    reset();
    WrenFieldRepeat(im, 0);
    EXPECT_EQ(im->pixels[1], rows[0]);
    EXPECT_EQ(im->pixels[3], rows[2]);
    EXPECT_EQ(im->pixels[2], rows[2]);
    reset();
    WrenFieldInterpolate(im, 0);
    EXPECT_EQ(im->pixels[1] & 255, (0x10u + 0x30u + 1) / 2);
    reset();
    WrenFieldAverage(im, 1);
    EXPECT_EQ(im->pixels[2] & 255, (0x30u + 0x90u + 1) / 2);
    EXPECT_EQ(im->pixels[1], rows[1]);
    reset();
    WrenFieldAdaptive(im, 0);  // row 1 disagrees with its neighbours: interpolated
    EXPECT_EQ(im->pixels[1] & 255, (0x10u + 0x30u + 1) / 2);
    WrenImageFree(im);
}

TEST(WrenImage, WrapChecksTheRowSize) {
    uint32_t px[8] = {};
    EXPECT_EQ(WrenImageWrap(px, 0x40000000, 1, 16), nullptr);  // rows far wider than the stride
    EXPECT_EQ(WrenImageWrap(px, 4, 2, 12), nullptr);
    WrenImage* im = WrenImageWrap(px, 4, 2, 16);
    ASSERT_NE(im, nullptr);
    WrenImageFillPixel(im, 7);
    EXPECT_EQ(px[7], 7u);
    WrenImageFree(im);  // the caller keeps the pixels
    EXPECT_EQ(px[0], 7u);
    const int32_t huge[8] = {-2147483647, -2147483647, 2147483647, -2147483647,
                             2147483647, 2147483647, -2147483647, 2147483647};
    int32_t b[4];
    EXPECT_EQ(WrenQuadCheck(huge, huge, b), 1);  // convex, whatever the range
}

// An image is freed at its last reference; a view keeps its image's pixels alive
// after the image's owner freed it. Run under the sanitizers in the host build.
TEST(WrenImage, ReferencesAndViewsKeepPixelsAlive) {
    WrenImage* im = WrenImageCreate(2, 2, 1);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(WrenImageAddRef(im), im);
    WrenImageFree(im);               // the added reference
    im->pixels[0] = 5u;              // still alive
    WrenImage* view = WrenViewCreate(im);
    ASSERT_NE(view, nullptr);
    WrenImage* kept = WrenImageAddRef(view);  // e.g. a component keeping a shown frame
    WrenImageFree(im);               // the owner lets go
    WrenImageFree(view);             // the creator of the view lets go
    EXPECT_EQ(kept->pixels[0], 5u);  // the view and its pixels survive
    kept->pixels[3] = 9u;
    WrenImageFree(kept);             // last reference: view and image freed
    EXPECT_EQ(WrenImageAddRef(nullptr), nullptr);
}

TEST(WrenLock, TwoImagesShareTheCommonArea) {
    WrenImage* a = WrenImageCreate(5, 3, 1);
    WrenImage* b = WrenImageCreate(4, 6, 1);
    WrenLockInfo li;
    ASSERT_TRUE(WrenImageLock(&li, a, b));
    EXPECT_EQ(li.width, 4);
    EXPECT_EQ(li.height, 3);
    EXPECT_EQ(li.base, reinterpret_cast<uint8_t*>(a->pixels));
    EXPECT_EQ(li.stride, 20);
    EXPECT_EQ(li.secondBase, reinterpret_cast<uint8_t*>(b->pixels));
    EXPECT_EQ(li.secondStride, 16);
    EXPECT_EQ(li.originX, 0);
    EXPECT_EQ(li.originY, 0);
    WrenImageUnlock(&li);

    // A view's lock addresses the view's area; alone, the second fields are empty.
    WrenImage* v = WrenViewCreate(a);
    ASSERT_EQ(WrenViewRestrict(v, 1, 1, 2, 2), 1);
    ASSERT_TRUE(WrenImageLock(&li, v, nullptr));
    EXPECT_EQ(li.width, 2);
    EXPECT_EQ(li.base, reinterpret_cast<uint8_t*>(a->pixels) + 20 + 4);
    EXPECT_EQ(li.secondBase, nullptr);
    EXPECT_EQ(li.secondStride, 0);
    WrenImageUnlock(&li);
    WrenImageFree(v);
    WrenImageFree(b);
    WrenImageFree(a);
}

TEST(WrenLock, SeamFailsTheChosenLock) {
    WrenImage* a = WrenImageCreate(2, 2, 1);
    WrenLockInfo li;
    WrenTestFailNextLock(1);
    EXPECT_TRUE(WrenImageLock(&li, a, nullptr));
    EXPECT_FALSE(WrenImageLock(&li, a, nullptr));
    EXPECT_EQ(li.base, nullptr);
    EXPECT_TRUE(WrenImageLock(&li, a, nullptr));  // only one fails
    WrenTestFailNextLock(0);
    WrenTestFailNextLock(-1);  // cancelled
    EXPECT_TRUE(WrenImageLock(&li, a, nullptr));
    EXPECT_FALSE(WrenImageLock(&li, nullptr, nullptr));
    WrenImageFree(a);
}

TEST(WrenRowFilter, TapsOneTwoFourTwoOneOverTen) {
    const uint32_t o = 0xFF000000u;
    struct Case {
        std::vector<uint32_t> in, out;
    };
    const Case cases[] = {
        // An impulse in blue spreads as 10 20 40 20 10 (of 100).
        {{o, o, o, o | 100, o, o, o}, {o, o | 10, o | 20, o | 40, o | 20, o | 10, o}},
        // Ends repeat the end pixel: (4 + 2 + 1) of 10 at the left end.
        {{o | 100, o, o, o, o}, {o | 70, o | 30, o | 10, o, o}},
        // A transparent neighbour lends no colour, only its alpha.
        {{0x00FFFFFFu, 0xFF000050u, 0xFF000050u}, {0x4D000050u, 0xB3000050u, 0xE6000050u}},
        // All transparent: colours kept.
        {{0x00123456u, 0x00ABCDEFu}, {0x00123456u, 0x00ABCDEFu}},
    };
    for (const Case& c : cases) {
        void* f = WrenRowFilterCreate(int32_t(c.in.size()), 5, 10, 1, 2);
        ASSERT_NE(f, nullptr);
        std::vector<uint32_t> out(c.in.size()), inPlace = c.in;
        WrenRowFilterApply(c.in.data(), out.data(), f);
        WrenRowFilterApply(inPlace.data(), inPlace.data(), f);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(inPlace, c.out);
        WrenFree(f);
    }
    EXPECT_EQ(WrenRowFilterCreate(0, 5, 10, 1, 2), nullptr);
    EXPECT_EQ(WrenRowFilterCreate(8, 4, 10, 1, 2), nullptr);
    EXPECT_EQ(WrenRowFilterCreate(8, 5, 0, 1, 2), nullptr);
    WrenRowFilterApply(nullptr, nullptr, nullptr);
}

// Only pixels inside the view count, and only their alpha: colour without
// alpha is not visible.
TEST(WrenImage, VisiblePixelOfAView) {
    WrenImage* im = WrenImageCreate(6, 4, 1);
    ASSERT_NE(im, nullptr);
    im->pixels[1 * 6 + 4] = 0x01000000u;  // barely visible, at (4, 1)
    im->pixels[3 * 6 + 0] = 0x00FFFFFFu;  // white without alpha, at (0, 3)
    WrenImage* v = WrenViewCreate(im);
    ASSERT_NE(v, nullptr);
    const struct {
        int x, y, w, h;
        int visible;
    } cases[] = {{0, 0, 6, 4, 1}, {4, 1, 1, 1, 1}, {0, 0, 4, 4, 0}, {0, 2, 6, 2, 0}, {5, 0, 1, 4, 0}, {3, 0, 2, 2, 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(WrenViewRestrict(v, c.x, c.y, c.w, c.h), 1);
        EXPECT_EQ(WrenImageHasVisiblePixel(v), c.visible) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    EXPECT_EQ(WrenImageHasVisiblePixel(im), 1);
    EXPECT_EQ(WrenImageHasVisiblePixel(nullptr), 0);
    WrenImageFree(v);
    WrenImageFree(im);
}
