// Overlays and zoom as the window shows them: composed over the view's image,
// never written into it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wrenmix_overlay.h"
#include "wrenmix_view.h"

namespace {

// Owns a window view whose image starts in one colour, and frees the view at the end of the test.
struct View {
    WrenWindowView* v;
    View(int w, int h, uint32_t fill) : v(WrenWindowViewCreate(w, h, 0)) { WrenImageFillPixel(v->image, fill); }
    ~View() { WrenWindowViewFree(v); }
    // Composes the whole window into a tightly packed buffer; the last argument is the row pitch
    // in bytes. A failed compose is reported without leaving the function, since it has to return
    // a value.
    std::vector<uint32_t> window() const {
        std::vector<uint32_t> px(size_t(v->width) * size_t(v->height));
        EXPECT_EQ(WrenWindowViewCompose(v, 0, 0, v->width, v->height, px.data(), v->width * 4), 1);
        return px;
    }
    // Composes the window anew on each call, so it shows the overlays, zoom and channel as they
    // are at that moment.
    uint32_t shown(int x, int y) const { return window()[size_t(y) * size_t(v->width) + size_t(x)]; }
};

constexpr uint32_t kGrey = 0x80102030u;

}  // namespace

TEST(WrenOverlay, ShownFramesAreDrawnOverTheImageOnly) {
    View view(40, 30, kGrey);
    // Left, top, right and bottom are all inclusive: the pixel at (12, 9) belongs to the frame and
    // (13, 9) does not.
    const int32_t box[4] = {5, 4, 12, 9};
    const int32_t h = WrenOverlayCreate(view.v, box, 0x0080F080u, 0x50);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(view.shown(5, 4), kGrey) << "a new overlay is hidden";
    struct Case { int32_t code; bool shown; int32_t result; } cases[] = {
        {0x51, true, 1}, {0x53, true, 0}, {0x52, false, 1}, {0x41, false, 0}, {0x51, true, 1}};
    // The rows build on each other, as each starts from the state the last one left. For this
    // overlay of kind 0x50, code 0x51 shows and 0x52 hides. 0x53 and 0x41 return 0 and change
    // nothing. The final row leaves the frame shown for the pixel checks below.
    for (const Case& c : cases) {
        EXPECT_EQ(WrenOverlayShow(view.v, h, c.code), c.result) << c.code;
        EXPECT_EQ(WrenOverlayIsShown(view.v, h), c.shown ? 1 : 0) << c.code;
    }
    const uint32_t green = 0xFF80F080u;  // 0x00BBGGRR 0x80F080 as a pixel
    // Corners and edges carry the colour, while (8, 6) lies inside the frame and still shows the
    // image, because this kind is not filled.
    struct Px { int x, y; uint32_t want; } px[] = {
        {5, 4, green}, {12, 9, green}, {8, 4, green}, {5, 7, green}, {8, 6, kGrey}, {13, 9, kGrey}, {4, 4, kGrey}};
    for (const Px& p : px) EXPECT_EQ(view.shown(p.x, p.y), p.want) << p.x << "," << p.y;
    EXPECT_EQ(view.v->image->pixels[4 * 40 + 5], kGrey) << "the page image stays untouched";
    // A zero-width rectangle is a line; a filled kind covers its inside.
    const int32_t line[4] = {20, 0, 20, 29};
    // The colour has blue in its high byte, so 0x00F0B0B0 appears as the pixel 0xFFB0B0F0, with
    // red and blue exchanged.
    const int32_t l = WrenOverlayCreate(view.v, line, 0x00F0B0B0u, 0x40);
    WrenOverlayShow(view.v, l, 0x41);
    EXPECT_EQ(view.shown(20, 15), 0xFFB0B0F0u);
    EXPECT_EQ(view.shown(21, 15), kGrey);
    const int32_t corner[4] = {30, 20, 33, 23};
    const int32_t c = WrenOverlayCreate(view.v, corner, 0x00F0F0F0u, 0xC0);
    WrenOverlayShow(view.v, c, 0xC1);
    EXPECT_EQ(view.shown(31, 21), 0xFFF0F0F0u);
    // Moving keeps the handle.
    const int32_t moved[4] = {0, 0, 2, 2};
    // The overlay stays shown when it moves: the old corner shows the image again and the new one
    // is green without another show call.
    EXPECT_EQ(WrenOverlayMove(view.v, h, moved), 1);
    EXPECT_EQ(view.shown(5, 4), kGrey);
    EXPECT_EQ(view.shown(2, 2), green);
    EXPECT_EQ(WrenOverlayCount(view.v), 3);
    // Handle 7 was never given out, so the move is refused.
    EXPECT_EQ(WrenOverlayMove(view.v, 7, moved), 0);
    EXPECT_EQ(WrenOverlayShow(view.v, -1, 0x51), 0);
}

TEST(WrenOverlay, RefusedWithoutViewOrRectangleAndWhenFull) {
    const int32_t r[4] = {0, 0, 1, 1};
    EXPECT_EQ(WrenOverlayCreate(nullptr, r, 0, 0x40), -1);
    View view(8, 8, 0);
    EXPECT_EQ(WrenOverlayCreate(view.v, nullptr, 0, 0x40), -1);
    // Handles are given out in order from 0. Once the view holds its full number, the next create
    // returns -1.
    for (int i = 0; i < WREN_OVERLAYS_PER_VIEW; ++i) ASSERT_EQ(WrenOverlayCreate(view.v, r, 0, 0x40), i);
    EXPECT_EQ(WrenOverlayCreate(view.v, r, 0, 0x40), -1);
}

TEST(WrenZoom, MagnifiesAroundTheCentreAndConvertsCoordinates) {
    View view(40, 20, kGrey);
    view.v->image->pixels[10 * 40 + 20] = 0xFF0000FFu;  // one blue pixel at (20, 10)
    // The call returns the level actually set, here 12 limited to 8.
    EXPECT_EQ(WrenWindowViewSetZoom(view.v, 12), 8) << "levels stop at 8";
    EXPECT_EQ(WrenWindowViewSetZoom(view.v, 1), 1);  // twice the size
    WrenWindowViewSetZoomCentre(view.v, 20, 10);
    // The shown part is 20 x 10 from (10, 5): page (20, 10) covers window (20..21, 10..11).
    for (auto [x, y] : {std::pair{20, 10}, {21, 11}}) EXPECT_EQ(view.shown(x, y), 0xFF0000FFu) << x;
    EXPECT_EQ(view.shown(22, 10), kGrey);
    int32_t x = 20, y = 10;
    WrenWindowViewPointToWindow(view.v, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 10);
    int32_t w = 5, h = 3;
    // Sizes are only multiplied by the scale, without the origin that points need: 5 x 3 becomes
    // 10 x 6.
    WrenWindowViewSizeToWindow(view.v, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 6);
    // A centre at the edge keeps the magnified part inside the image.
    WrenWindowViewSetZoomCentre(view.v, 0, 0);
    x = 0, y = 0;
    WrenWindowViewPointToWindow(view.v, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The alpha channel as grey.
    WrenWindowViewSetChannel(view.v, 1);
    // The fill's alpha 0x80 is repeated in all three colour bytes and shown opaque.
    EXPECT_EQ(view.shown(0, 0), 0xFF808080u);
    WrenWindowViewSetChannel(view.v, 0);
    WrenWindowViewSetZoom(view.v, 0);
    EXPECT_EQ(view.shown(20, 10), 0xFF0000FFu);
    EXPECT_EQ(view.shown(21, 10), kGrey);
}

// Without zoom or a keyed backdrop the window shows the image's pixels at its scroll
// origin, empty where the window reaches past the image: every part checked
// against the pixel it must show.
TEST(WrenOverlay, UnzoomedWindowPartsShowTheImageAtTheOrigin) {
    View view(40, 30, 0);
    // Each pixel carries its own position, so a shifted result cannot pass: (3, 2) holds
    // 0xFF000203.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) view.v->image->pixels[size_t(y) * 40 + size_t(x)] = 0xFF000000u | uint32_t(y << 8 | x);
    struct Case {
        int32_t originX, originY, x, y, w, h;
    } cases[] = {
        {0, 0, 0, 0, 40, 30},  {0, 0, 5, 3, 10, 4},    {7, 4, 0, 0, 40, 30},  {0, 0, -6, -2, 52, 35},
        {35, 0, 0, 0, 12, 5},  {0, 28, 0, 0, 40, 6},   {50, 0, 0, 0, 8, 3},   {-4, -3, 0, 0, 9, 9},
    };
    for (const Case& c : cases) {
        // The origin is written straight into the view, so that starts beyond the image such as 50
        // or -4 can be tried.
        view.v->originX = c.originX;
        view.v->originY = c.originY;
        // The buffer starts with a marker value, so a pixel that compose fails to write is
        // noticed. Places outside the image must be written as 0, not skipped.
        std::vector<uint32_t> out(size_t(c.w) * size_t(c.h), 0xDEADBEEFu);
        ASSERT_EQ(WrenWindowViewCompose(view.v, c.x, c.y, c.w, c.h, out.data(), c.w * 4), 1);
        for (int r = 0; r < c.h; ++r)
            for (int k = 0; k < c.w; ++k) {
                // Image position is the origin plus the part's offset plus the index. With a part
                // at (-6, -2) and origin 0, output (6, 2) is the image's pixel (0, 0) and
                // everything before it is empty.
                const int px = c.originX + c.x + k, py = c.originY + c.y + r;
                const bool in = px >= 0 && px < 40 && py >= 0 && py < 30;
                ASSERT_EQ(out[size_t(r) * size_t(c.w) + size_t(k)], in ? 0xFF000000u | uint32_t(py << 8 | px) : 0u)
                    << c.originX << "," << c.originY << " " << c.x << "," << c.y << " at " << k << "," << r;
            }
    }
}
