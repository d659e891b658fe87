// A hosted paint driver on a test frame as the operator sees it: the document
// at its video size in the paint window, zoomed, saved into a flat database and
// loaded into a second driver; and the selection outline of a large zoomed
// document.
#include "paint_driver_test_support.h"

#include <set>

#include "datakeep.h"
#include "tundra32_dialogs.h"

using namespace paint_driver_test;

namespace {

// Handle 0 means "no database" to the plug-in: the tests keep it taken.
void holdHandleZero() {
    static td_test::TempDir dir;
    static const int held = DkOpenNumbered(nullptr, dir.file("hold").c_str(), 0, 0, 1);
    (void)held;
}

// Left half red, right half blue, a green row at the top.
WrenImage* pattern(int32_t width, int32_t height) {
    WrenImage* image = WrenImageCreate(width, height, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->pixels[size_t(y) * (image->stride / 4) + x] =
                y == 0 ? 0xFF00FF00u : x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    return image;
}

uint32_t at(const std::vector<uint32_t>& px, HWND w, int x, int y) {
    RECT r{};
    GetClientRect(w, &r);
    return px[size_t(y) * r.right + x];
}

// The document's pixels as the window shows them at zoom 1.
std::vector<uint32_t> documentPixels(PaintDriverTessel* d) {
    const RECT r = imageRect(d);
    const auto px = printedPixels(d->Window());
    std::vector<uint32_t> out;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) out.push_back(at(px, d->Window(), x, y));
    return out;
}

}  // namespace

TEST(PaintDriverDocument, ShownAtItsVideoSizeZoomedSavedAndLoaded) {
    holdHandleZero();
    DriverFixture f(700, 520);
    f.host.settings = f.work.settings("[Configuration]\nHorzResolution=320\nVertResolution=240\n");
    PaintDriverTessel* d = f.hosted();
    ASSERT_EQ(d->GetLayerManager()->GetWidth(), 320);
    ASSERT_EQ(d->GetLayerManager()->GetHeight(), 240);
    RECT r = imageRect(d);
    EXPECT_EQ(r.right - r.left, 320);  // 320 x 240 at 4:3: square pixels
    EXPECT_EQ(r.bottom - r.top, 240);
    // A new document is transparent: the view's checkerboard shows through it,
    // two colours and nothing of the workspace around the image.
    std::set<uint32_t> colours;
    for (uint32_t p : documentPixels(d)) colours.insert(p);
    EXPECT_EQ(colours.size(), 2u);
    const COLORREF ws = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(colours.count(uint32_t(GetRValue(ws)) << 16 | uint32_t(GetGValue(ws)) << 8 | GetBValue(ws)), 0u);

    WrenImage* image = pattern(320, 240);
    d->ReplaceCurrentLayerImage(image);
    WrenImageFree(image);
    const auto shown = documentPixels(d);
    r = imageRect(d);
    EXPECT_EQ(shown[0], 0x00FF00u);
    EXPECT_EQ(shown[size_t(10) * 320 + 5], 0xFF0000u);
    EXPECT_EQ(shown[size_t(10) * 320 + 300], 0x0000FFu);

    // Twice the size at zoom 2, each document pixel a 2 x 2 block.
    EXPECT_EQ(d->SetZoom(2.0f, true), 2.0f);
    const RECT z = imageRect(d);
    EXPECT_EQ(z.right - z.left, 640);
    EXPECT_EQ(z.bottom - z.top, 480);
    const auto big = printedPixels(d->Window());
    for (int y : {0, 1, 50, 239})
        for (int x : {0, 100, 159, 160, 319})
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(at(big, d->Window(), z.left + 2 * x + k % 2, z.top + 2 * y + k / 2),
                          shown[size_t(y) * 320 + x])
                    << x << "," << y;
    d->SetZoom(1.0f, true);

    // Saved into a fresh database file and loaded into a second driver.
    const std::string path = f.work.dir.file("logo.dk");
    int db = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
    ASSERT_GT(db, 0);
    EXPECT_TRUE(d->Modified());
    EXPECT_FALSE(PaintDriverSaveDocument(d, db + 1000));  // no such database: still changed
    EXPECT_TRUE(d->Modified());
    EXPECT_TRUE(PaintDriverSaveDocument(d, db));
    EXPECT_FALSE(d->Modified());
    DkClose(db);
    f.remove(d);

    db = DkOpenNumbered(nullptr, path.c_str(), 0, 0, 1);
    ASSERT_GT(db, 0);
    PaintDriverTessel* second = f.hosted(64, 48);
    f.host.calls.clear();
    EXPECT_TRUE(PaintDriverLoadDocument(second, db));
    DkClose(db);
    EXPECT_FALSE(second->Modified());
    EXPECT_EQ(TundraBusy(1), 1);  // the busy indication was taken off again
    TundraBusy(0);
    EXPECT_EQ(second->GetLayerManager()->GetWidth(), 320);
    ASSERT_FALSE(f.host.of(CN_SIZE_FRAME).empty());  // the frame follows the loaded size
    EXPECT_EQ(f.host.of(CN_SIZE_FRAME).back().size[1], 240);
    EXPECT_EQ(documentPixels(second), shown);
    f.remove(second);
}

// At zoom 5 a 2,000-pixel document is 10,000 window pixels wide: the outline is
// made for the part inside the window only, and its stripes show along the edge.
TEST(PaintDriverDocument, SelectionOutlineOfALargeZoomedDocumentAlongItsEdge) {
    DriverFixture f(400, 300);
    f.host.settings = f.work.settings("[Preferences]\nOneToOneAspectRatio=1\n");
    PaintDriverTessel* d = f.hosted(2000, 2000);
    ASSERT_EQ(d->SetZoom(5.0f, true), 5.0f);
    CorvaneView* v = d->View();
    const double target = 400 - 30 - 10000.0;  // the image's right edge 30 pixels inside the window
    CorvaneViewScrollImage(v, int32_t((v->offsetX - target) / 5), 0);
    RedrawWindow(d->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const RECT r = imageRect(d);
    ASSERT_GT(r.right, 300);
    ASSERT_LT(r.right, 400);
    const auto before = windowPixels(d->Window());

    CorvanePlane* all = CorvanePlaneCreate(2000, 2000);
    CorvanePlaneFill(all, 255);
    d->SetSelectionMask(all);
    CorvanePlaneFree(all);
    ASSERT_TRUE(d->OutlineTimerRunning());
    d->DrawSelectionOutline();
    const SelectionOutline* o = d->Outline()->outline;
    ASSERT_NE(o->outline, nullptr);  // its bitmaps could be made
    EXPECT_LE(o->lastDestination[2] - o->lastDestination[0] + 1, 400 + 5);
    EXPECT_LE(o->lastDestination[3] - o->lastDestination[1] + 1, 300 + 5);

    const auto after = windowPixels(d->Window());
    int edge = 0, inside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            if (after[size_t(y) * 400 + x] == before[size_t(y) * 400 + x]) continue;
            if (x >= r.right - 3 && x <= r.right + 1)
                ++edge;
            else
                ++inside;
        }
    EXPECT_GT(edge, 200);  // stripes down the whole height of the edge
    EXPECT_EQ(inside, 0);
    f.remove(d);
}
