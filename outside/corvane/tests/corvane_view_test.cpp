#include "corvane_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Img {
    std::vector<uint32_t> px;
    WrenImage* im;
    Img(int w, int h, uint32_t fill = 0) : px(size_t(w) * h, fill), im(WrenImageWrap(px.data(), w, h, w * 4)) {}
    ~Img() { WrenImageFree(im); }
    uint32_t& at(int x, int y) { return px[size_t(y) * im->width + x]; }
};

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int w, int h, uint32_t fill) : w(w), h(h), px(size_t(w) * h, fill) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    void render(const CorvaneView* v, int left = 0, int top = 0) { CorvaneViewRender(v, px.data(), w, h, w * 4, left, top); }
};

std::vector<int32_t> rectOf(const CorvaneView* v) {
    std::vector<int32_t> r(4);
    CorvaneViewImageRect(v, r.data());
    return r;
}

}  // namespace

TEST(CorvaneView, ZoomCentresStepsKeepTheCentreAndPanMovesTheImage) {
    Img img(100, 100);
    CorvaneView* v = CorvaneViewCreate(img.im);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{0, 0, 100, 100}));
    CorvaneViewSetClientSize(v, 200, 100);
    CorvaneViewSetZoom(v, 0.5);
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{75, 25, 125, 75}));
    CorvaneViewZoomIn(v);  // the window's centre (100, 50) stays on the image's centre
    EXPECT_DOUBLE_EQ(v->zoom, 1.0);
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{50, 0, 150, 100}));
    CorvaneViewPan(v, 10, -5);  // dragging: the view moves right and up, the image left and down
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{40, 5, 140, 105}));
    CorvaneViewZoomOut(v);
    EXPECT_DOUBLE_EQ(v->zoom, 0.5);
    struct Case { double asked, got; };
    for (Case c : {Case{1000, 64}, Case{1e-9, 1.0 / 64}, Case{0, 1}, Case{-2, 1}, Case{NAN, 1}}) {
        CorvaneViewSetZoom(v, c.asked);
        EXPECT_DOUBLE_EQ(v->zoom, c.got) << c.asked;
    }
    for (int i = 0; i < 20; ++i) CorvaneViewZoomIn(v);
    EXPECT_DOUBLE_EQ(v->zoom, 64);
    EXPECT_EQ(CorvaneViewImageRect(v, nullptr), 0);
    CorvaneViewDestroy(v);
    EXPECT_EQ(CorvaneViewCreate(nullptr), nullptr);
    CorvaneViewDestroy(nullptr);
}

TEST(CorvaneView, ViewKeepsItsImageAlive) {
    WrenImage* im = WrenImageCreate(2, 2, 1);
    CorvaneView* v = CorvaneViewCreate(im);
    WrenImageFree(im);  // the owner lets go; the view still holds it
    WrenImageFillPixel(v->image, 0xFF112233u);
    Canvas c(2, 2, 0);
    c.render(v);
    EXPECT_EQ(c.at(1, 1), 0xFF112233u);
    CorvaneViewDestroy(v);
}

TEST(CorvaneView, RenderBlendsTheZoomedImageOverTheCanvasOnly) {
    Img img(2, 2);
    img.at(0, 0) = 0xFFFF0000u;  // opaque red
    img.at(1, 0) = 0x00123456u;  // transparent
    img.at(0, 1) = 0x800000FFu;  // half blue
    img.at(1, 1) = 0xFF00FF00u;
    CorvaneView* v = CorvaneViewCreate(img.im);
    CorvaneViewSetCheckerboard(v, 0);
    CorvaneViewSetClientSize(v, 6, 6);
    CorvaneViewSetZoom(v, 2);  // image at 1..5
    Canvas c(6, 6, 0xFF000000u);
    c.render(v);
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);  // outside the image: untouched
    EXPECT_EQ(c.at(5, 5), 0xFF000000u);
    EXPECT_EQ(c.at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(c.at(2, 2), 0xFFFF0000u);  // each image pixel covers 2 x 2
    EXPECT_EQ(c.at(3, 1), 0xFF000000u);  // transparent: the canvas shows
    EXPECT_EQ(c.at(1, 3), 0xFF000080u);  // half blue over black
    EXPECT_EQ(c.at(4, 4), 0xFF00FF00u);

    CorvaneViewSetCheckerboard(v, 1);  // a checkerboard instead of the canvas under transparency
    Canvas d(6, 6, 0xFF000000u);
    d.render(v);
    EXPECT_EQ(d.at(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(d.at(0, 0), 0xFF000000u);

    Canvas part(2, 2, 0xFF000000u);  // a canvas for the window area from (3, 3)
    CorvaneViewSetCheckerboard(v, 0);
    part.render(v, 3, 3);
    EXPECT_EQ(part.at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(part.at(0, 0), 0xFF00FF00u);
    CorvaneViewDestroy(v);
}

// Whether a draw can do without what lies under it: the checkerboard and the
// alpha view cover it whole, otherwise every image pixel shown must be opaque.
TEST(CorvaneView, CoversOpaqueOnlyWhereNothingShowsThrough) {
    Img img(4, 4, 0xFF102030u);
    img.at(3, 3) = 0x80102030u;  // one translucent pixel in the corner
    CorvaneView* v = CorvaneViewCreate(img.im);
    CorvaneViewSetClientSize(v, 8, 8);
    CorvaneViewSetZoom(v, 2);  // the image covers the whole window
    struct Case {
        int32_t checkerboard, showAlpha, area[4], covers;
    };
    const Case cases[] = {
        {1, 0, {0, 0, 8, 8}, 1},   // the checkerboard under everything
        {0, 1, {0, 0, 8, 8}, 1},   // the alpha as opaque grey
        {0, 0, {0, 0, 6, 6}, 1},   // the opaque part only
        {0, 0, {0, 0, 8, 8}, 0},   // the translucent pixel shows there
        {0, 0, {6, 6, 7, 7}, 0},   // and there alone
        {0, 0, {20, 20, 30, 30}, 1},  // beside the image: nothing drawn
    };
    for (const Case& c : cases) {
        CorvaneViewSetCheckerboard(v, c.checkerboard);
        CorvaneViewShowAlpha(v, c.showAlpha);
        EXPECT_EQ(CorvaneViewCoversOpaque(v, c.area[0], c.area[1], c.area[2], c.area[3]), c.covers)
            << c.checkerboard << c.showAlpha << " " << c.area[0] << "," << c.area[1];
    }
    CorvaneViewSetSmoothing(v, 1);
    CorvaneViewSetZoom(v, 0.5);  // zoomed out a window pixel averages 2 x 2 image pixels
    CorvaneViewShowAlpha(v, 0);
    CorvaneViewSetCheckerboard(v, 0);
    int32_t r[4];
    CorvaneViewImageRect(v, r);
    EXPECT_EQ(CorvaneViewCoversOpaque(v, r[0], r[1], r[0] + 1, r[1] + 1), 1);
    EXPECT_EQ(CorvaneViewCoversOpaque(v, r[0] + 1, r[1] + 1, r[0] + 2, r[1] + 2), 0);
    EXPECT_EQ(CorvaneViewCoversOpaque(nullptr, 0, 0, 1, 1), 1);
    CorvaneViewDestroy(v);
}

TEST(CorvaneView, SmoothingAveragesWhenZoomedOut) {
    Img img(2, 2);
    img.at(0, 0) = 0xFFFF0000u;
    img.at(1, 0) = 0xFF0000FFu;
    img.at(0, 1) = 0x00FFFFFFu;  // transparent: adds no colour
    img.at(1, 1) = 0xFF0000FFu;
    CorvaneView* v = CorvaneViewCreate(img.im);
    CorvaneViewSetCheckerboard(v, 0);
    CorvaneViewSetZoom(v, 0.5);
    v->offsetX = v->offsetY = 0;  // the whole image in the window pixel (0, 0)
    Canvas c(1, 1, 0xFF000000u);
    c.render(v);
    // Red 1/3 and blue 2/3 of the colour at alpha 3/4, over black.
    EXPECT_EQ(c.at(0, 0), 0xFF40007Fu) << std::hex << c.at(0, 0);
    CorvaneViewSetSmoothing(v, 0);
    Canvas d(1, 1, 0xFF000000u);
    d.render(v);
    EXPECT_EQ(d.at(0, 0), 0xFF0000FFu) << std::hex << d.at(0, 0);  // the pixel under the centre
    CorvaneViewDestroy(v);
}

// Points between image and window follow the zoom and the pan, scrolling moves
// the image by lines, pages and thumb positions, and the view hands out its image.
TEST(CorvaneView, ConvertsPointsScrollsAndGivesItsImage) {
    Img img(40, 30);
    CorvaneView* v = CorvaneViewCreate(img.im);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CorvaneViewImage(v), img.im);
    EXPECT_EQ(CorvaneViewImage(nullptr), nullptr);
    CorvaneViewSetClientSize(v, 100, 100);
    CorvaneViewSetZoom(v, 2.5);  // 100 x 75, centred: the image starts at (0, 12.5)
    const double ox = v->offsetX, oy = v->offsetY;
    double x = 3.5, y = 2;
    ASSERT_EQ(CorvaneViewImageToWindowF(v, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, ox + 3.5 * 2.5);
    EXPECT_DOUBLE_EQ(y, oy + 5);
    ASSERT_EQ(CorvaneViewWindowToImageF(v, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 3.5);
    EXPECT_DOUBLE_EQ(y, 2);
    int32_t ix = 7, iy = 5;
    ASSERT_EQ(CorvaneViewImageToWindow(v, &ix, &iy), 1);
    EXPECT_EQ(ix, int32_t(std::floor(ox + 17.5)));
    EXPECT_EQ(iy, int32_t(std::floor(oy + 12.5)));
    ASSERT_EQ(CorvaneViewWindowToImage(v, &ix, &iy), 1);
    EXPECT_EQ(ix, 6);  // window pixel 17 lies in image pixel 6.8: rounded down
    EXPECT_EQ(iy, 5);  // window pixel 25 is image row 5 exactly
    int32_t distant = 2000000000;
    ASSERT_EQ(CorvaneViewImageToWindow(v, &distant, nullptr), 1);  // far outside: held at the edge
    EXPECT_EQ(distant, 2147483647);
    double untouched = 1;
    EXPECT_EQ(CorvaneViewWindowToImageF(nullptr, &untouched, &untouched), 0);
    EXPECT_EQ(untouched, 1);

    CorvaneViewScroll(v, 0x114, 1);  // a line right: the image moves left by 16
    EXPECT_DOUBLE_EQ(v->offsetX, ox - 16);
    CorvaneViewScroll(v, 0x115, 2);  // a page up: the image moves down by the window's height
    EXPECT_DOUBLE_EQ(v->offsetY, oy + 100);
    CorvaneViewScroll(v, 0x114, (30u << 16) | 5);  // thumb track at 30
    EXPECT_DOUBLE_EQ(v->offsetX, -30);
    CorvaneViewScroll(v, 0x200, 1);  // not a scroll message
    EXPECT_DOUBLE_EQ(v->offsetX, -30);
    CorvaneViewDestroy(v);
}

// A view owning its display image; pixels that are not square, size to fit and
// scrolling by image pixels.
TEST(CorvaneView, DisplaySizeFitAndImageScrolling) {
    CorvaneView* v = CorvaneViewNew(720, 486);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(CorvaneViewImage(v), nullptr);
    EXPECT_EQ(CorvaneViewImage(v)->width, 720);
    EXPECT_EQ(CorvaneViewNew(0, 5), nullptr);
    CorvaneViewSetClientSize(v, 800, 600);
    CorvaneViewSetDisplaySize(v, 648, 486);  // 720 video pixels shown 648 wide
    CorvaneViewSetZoom(v, 1);
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{76, 57, 724, 543}));
    EXPECT_EQ(CorvaneViewZoomInEffect(v), 1);
    double x = 720, y = 0;
    CorvaneViewImageToWindowF(v, &x, &y);
    EXPECT_DOUBLE_EQ(x, 76 + 648);
    CorvaneViewSetZoom(v, 2);
    EXPECT_EQ(rectOf(v)[2] - rectOf(v)[0], 1296);
    CorvaneViewSetZoom(v, 0);  // size to fit: 800 / 648 or 600 / 486, the smaller
    EXPECT_EQ(CorvaneViewZoomInEffect(v), 0);
    EXPECT_DOUBLE_EQ(v->zoom, 600.0 / 486);
    CorvaneViewSetClientSize(v, 324, 800);  // stays fitted as the window changes
    EXPECT_DOUBLE_EQ(v->zoom, 0.5);
    EXPECT_EQ(rectOf(v), (std::vector<int32_t>{0, 278, 324, 522}));
    CorvaneViewZoomIn(v);
    EXPECT_EQ(CorvaneViewZoomInEffect(v), 1);  // a step leaves fitting
    CorvaneViewSquarePixels(v);
    CorvaneViewSetZoom(v, 2);
    const double ox = v->offsetX;
    CorvaneViewScrollImage(v, 10, 0);
    EXPECT_DOUBLE_EQ(v->offsetX, ox - 20);
    CorvaneViewDestroy(v);
}

TEST(CorvaneView, AlphaDisplayAndOverlays) {
    Img img(8, 8, 0x40FF0000u);  // red at alpha 64
    CorvaneView* v = CorvaneViewCreate(img.im);
    CorvaneViewSetCheckerboard(v, 0);
    Canvas c(8, 8, 0);
    CorvaneViewShowAlpha(v, 1);
    c.render(v);
    EXPECT_EQ(c.at(3, 3), 0xFF404040u);
    CorvaneViewShowAlpha(v, 0);
    img.px.assign(64, 0xFF000000u);
    const int32_t grid = CorvaneViewAddGrid(v, 4, 0xFF00FF00u, 0);
    ASSERT_NE(grid, 0);
    const int32_t area[4] = {1, 1, 7, 7};
    const int32_t safe = CorvaneViewAddRect(v, area, 0xFF0000FFu, 0);
    ASSERT_NE(safe, 0);
    EXPECT_NE(safe, grid);
    Canvas d(8, 8, 0);
    d.render(v);
    EXPECT_EQ(d.at(0, 5), 0xFF00FF00u);  // grid column 0
    EXPECT_EQ(d.at(4, 3), 0xFF00FF00u);  // grid column 4
    EXPECT_EQ(d.at(1, 3), 0xFF0000FFu);  // the rectangle's left edge
    EXPECT_EQ(d.at(3, 3), 0xFF000000u);  // inside: the image
    CorvaneViewGridSpacing(v, grid, 3);
    CorvaneViewGridColour(v, grid, 0xFFFFFFFFu);
    const int32_t moved[4] = {2, 2, 8, 8};
    CorvaneViewMoveRect(v, safe, moved);
    Canvas e(8, 8, 0);
    e.render(v);
    EXPECT_EQ(e.at(3, 5), 0xFFFFFFFFu);
    EXPECT_EQ(e.at(1, 5), 0xFF000000u);  // neither the old edge nor a grid line
    EXPECT_EQ(e.at(2, 5), 0xFF0000FFu);
    CorvaneViewRemoveGrid(v, grid);
    CorvaneViewRemoveRect(v, safe);
    CorvaneViewRemoveRect(v, safe);  // gone already: nothing happens
    Canvas g(8, 8, 0);
    g.render(v);
    for (uint32_t p : g.px) EXPECT_EQ(p, 0xFF000000u);
    CorvaneViewDestroy(v);
}
