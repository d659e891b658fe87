// Tile trackers: grid geometry, marking, merging, save and restore, packing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dirty_rectangle_layer.h"

namespace {

struct ImageDeleter {
    void operator()(WrenImage* image) const { WrenImageFree(image); }
};
using Image = std::unique_ptr<WrenImage, ImageDeleter>;

// Gives each pixel a value that tells where it came from: x in the low 12 bits, y in the next 12
// and the salt in the top byte. Coordinates must stay below 4096 or the fields overlap.
uint32_t patternPixel(int x, int y, uint32_t salt) { return uint32_t(x) | uint32_t(y) << 12 | salt << 24; }

// Fills the pixels as rows of exactly w values. The default salt sets the top byte, so even the
// pixel at (0, 0) differs from a zeroed one.
Image patternImage(int w, int h, uint32_t salt = 0x80) {
    Image im(WrenImageCreate(w, h, 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im->pixels[y * w + x] = patternPixel(x, y, salt);
    return im;
}

// Steps by the stride in bytes instead of the width, so it also reads a view whose rows lie inside
// a larger image.
uint32_t pixelAt(WrenImage* im, int x, int y) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride + x * 4);
}

std::unique_ptr<DirtyRectangleLayer> layerOver(WrenImage* image, int tile = 32) {
    return std::unique_ptr<DirtyRectangleLayer>(CreateDirtyRectangleLayer(image, tile, tile));
}

std::unique_ptr<SavedDirtyRectangleLayer> savedOver(WrenImage* image, int tile = 32) {
    return std::unique_ptr<SavedDirtyRectangleLayer>(CreateSavedDirtyRectangleLayer(image, tile, tile));
}

// Collects the rectangles in the order the iterator yields them; a null Current ends the loop. The
// four values are copied out on each round, before Next is called.
std::vector<std::vector<int32_t>> mergedRects(DirtyRectangleLayer* layer) {
    std::vector<std::vector<int32_t>> out;
    for (DirtyRectangleIterator it(layer); const int32_t* r = it.Current(); it.Next()) out.push_back({r[0], r[1], r[2], r[3]});
    return out;
}

// Scans row by row, so expected lists must be written in row-major order to compare equal.
std::vector<std::pair<int, int>> dirtyTiles(DirtyRectangleLayer* layer) {
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < layer->GetRows(); ++r)
        for (int c = 0; c < layer->GetColumns(); ++c)
            if (layer->IsTileDirty(c, r)) out.push_back({c, r});
    return out;
}

}  // namespace

// A partly covered tile counts as a whole column or row: 100 / 32 gives 4 columns and 70 / 32
// gives 3 rows. The last tile is cut to the image at 4 x 6 pixels, so its record takes 96 bytes of
// pixels and 8 of head, 104 in all.
TEST(DirtyRectangleLayer, GridGeometry) {
    struct Case {
        int w, h, tile;
        int columns, rows;
        int column, row;
        std::vector<int32_t> rect;
        uint64_t record;
    } cases[] = {
        {100, 70, 32, 4, 3, 3, 2, {96, 64, 100, 70}, 4 * 6 * 4 + 8},
        {100, 70, 32, 4, 3, 0, 0, {0, 0, 32, 32}, 32 * 32 * 4 + 8},
        {20, 20, 32, 1, 1, 0, 0, {0, 0, 20, 20}, 20 * 20 * 4 + 8},
        {64, 64, 32, 2, 2, 1, 1, {32, 32, 64, 64}, 32 * 32 * 4 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Image im = patternImage(c.w, c.h);
        auto layer = layerOver(im.get(), c.tile);
        EXPECT_EQ(layer->GetColumns(), c.columns);
        EXPECT_EQ(layer->GetRows(), c.rows);
        int32_t r[4];
        ASSERT_TRUE(layer->GetTileRect(r, c.column, c.row));
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), c.rect);
        EXPECT_EQ(layer->GetTileRecordSize(c.column, c.row), 0u) << "a clean tile packs nothing";
        layer->MarkTile(c.column, c.row);
        EXPECT_EQ(layer->GetTileRecordSize(c.column, c.row), c.record);
        // With a single dirty tile the packed size is just that tile's record, with no header for
        // the whole.
        EXPECT_EQ(layer->GetPackedSize(), c.record);
        EXPECT_FALSE(layer->GetTileRect(r, c.columns, 0));
        EXPECT_FALSE(layer->GetTileRect(r, 0, -1));
    }
}

// A right edge of 32 already touches the tile that starts at 32, so the first rectangle marks four
// tiles, while 31 stays within one. For the third, 90 / 32 and 60 / 32 start it at column 2 and
// row 1, and the far edges are limited to the last tile.
TEST(DirtyRectangleLayer, MarkRectCountsRightAndBottomAsCovered) {
    Image im = patternImage(100, 70);
    struct Case {
        std::vector<int32_t> rect;
        std::vector<std::pair<int, int>> tiles;
    } cases[] = {
        {{0, 0, 32, 32}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {{0, 0, 31, 31}, {{0, 0}}},
        {{90, 60, 500, 500}, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},  // reaches outside the image
        {{-40, -40, -5, -5}, {}},                                // wholly above and left
        {{-10, 65, 5, 69}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        auto layer = layerOver(im.get());
        layer->MarkRect(c.rect.data());
        EXPECT_EQ(dirtyTiles(layer.get()), c.tiles) << c.rect[0] << "," << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
        // Clearing with the same rectangle must reach exactly the tiles that marking reached,
        // including the case that reaches none.
        layer->ClearRect(c.rect.data());
        EXPECT_TRUE(dirtyTiles(layer.get()).empty());
    }
}

// Dirty tiles join into runs along a row, and a run grows downwards only while the row below has a
// run of the same span. In the L the first row gives 0 to 96 and the second only 0 to 32, so two
// rectangles come out.
TEST(DirtyRectangleLayer, MergedRectangles) {
    Image im = patternImage(128, 96);  // 4 x 3 tiles
    using Rects = std::vector<std::vector<int32_t>>;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> tiles;
        Rects rects;
    } cases[] = {
        {"an L", {{0, 0}, {1, 0}, {2, 0}, {0, 1}}, {{0, 0, 96, 32}, {0, 32, 32, 64}}},
        {"a 2 x 2 block", {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, {{32, 32, 96, 96}}},
        {"a column", {{3, 0}, {3, 1}, {3, 2}}, {{96, 0, 128, 96}}},
        {"a run over a shorter one", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0, 64, 32}, {32, 32, 64, 64}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layer for each case keeps the flags of the case before out of the result.
        auto layer = layerOver(im.get());
        for (auto [col, row] : c.tiles) layer->MarkTile(col, row);
        EXPECT_EQ(mergedRects(layer.get()), c.rects);
        EXPECT_EQ(dirtyTiles(layer.get()), c.tiles) << "iterating leaves the layer's flags";
    }
    auto all = layerOver(im.get());
    all->MarkAll();
    EXPECT_EQ(mergedRects(all.get()), (Rects{{0, 0, 128, 96}}));
}

TEST(DirtyRectangleLayer, MergeAndCopyFlags) {
    Image im = patternImage(64, 64);
    auto a = layerOver(im.get()), b = layerOver(im.get());
    a->MarkTile(0, 0);
    b->MarkTile(1, 1);
    // Merging adds the other layer's flags to those already set, while the copy below replaces
    // them, so (0, 0) disappears.
    a->MergeFrom(b.get());
    EXPECT_EQ(dirtyTiles(a.get()), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    a->CopyFrom(b.get());
    EXPECT_EQ(dirtyTiles(a.get()), (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST(DirtyRectangleLayer, RegionIteratorViewsTheImage) {
    Image im = patternImage(100, 70);
    auto layer = layerOver(im.get());
    layer->MarkTile(3, 2);
    DirtyRegionIterator regions(layer.get());
    WrenImage* v = regions.Current();
    ASSERT_NE(v, nullptr);
    int32_t r[4];
    ASSERT_TRUE(WrenViewGetRect(v, r));
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{96, 64, 100, 70}));
    // The view's origin is the tile's corner, so its pixel (0, 0) is the image's pixel (96, 64).
    EXPECT_EQ(pixelAt(v, 0, 0), patternPixel(96, 64, 0x80));
    // One marked tile gives one region, after which Current is null.
    regions.Next();
    EXPECT_EQ(regions.Current(), nullptr);
}

TEST(SavedDirtyRectangleLayer, SaveRestoreAndPack) {
    Image im = patternImage(100, 70);
    auto saved = savedOver(im.get());
    // Change two tiles of the image; the snapshot keeps the old pixels.
    im->pixels[0] = 0xDEADBEEF;
    // The image's last pixel, (99, 69), which lies in the cut tile (3, 2) and so ends up as the
    // last four bytes of the packed data.
    im->pixels[69 * 100 + 99] = 0xCAFEF00D;
    saved->MarkTile(0, 0);
    saved->MarkTile(3, 2);
    const uint64_t size = saved->GetPackedSize();
    // The full tile takes 4096 + 8 bytes and the corner tile 104, together 4208.
    ASSERT_EQ(size, uint64_t(32 * 32 * 4 + 8 + 104));
    std::vector<uint8_t> before(size), after(size);
    ASSERT_TRUE(saved->PackDirtyTiles(before.data(), size));
    uint32_t first;
    // Skips the 8 bytes of the record head to reach the tile's first pixel.
    std::memcpy(&first, before.data() + 8, 4);
    EXPECT_EQ(first, patternPixel(0, 0, 0x80)) << "packing reads the snapshot";
    // The record heads: column and row, little-endian, in row-major order.
    const uint8_t head0[8] = {0, 0, 0, 0, 0, 0, 0, 0}, head1[8] = {3, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(before.data(), head0, 8), 0);
    EXPECT_EQ(std::memcmp(before.data() + 32 * 32 * 4 + 8, head1, 8), 0);

    // Saving takes the image's pixels of the dirty tiles into the snapshot and leaves the flags
    // set: the second pack still finds both tiles and fills the same size.
    ASSERT_TRUE(saved->SaveDirtyTiles());
    ASSERT_TRUE(saved->PackDirtyTiles(after.data(), size));
    std::memcpy(&first, after.data() + 8, 4);
    EXPECT_EQ(first, 0xDEADBEEFu) << "after a save packing yields the current pixels";
    uint32_t last;
    std::memcpy(&last, after.data() + size - 4, 4);
    EXPECT_EQ(last, 0xCAFEF00Du);

    // Unpacking the old records into the snapshot and restoring brings the image back.
    saved->ClearAll();
    ASSERT_TRUE(saved->UnpackTiles(before.data(), size));
    EXPECT_EQ(dirtyTiles(saved.get()), (std::vector<std::pair<int, int>>{{0, 0}, {3, 2}}));
    // Restoring copies in the other direction, from the snapshot to the image, for the tiles that
    // unpacking has just marked.
    ASSERT_TRUE(saved->RestoreDirtyTiles());
    EXPECT_EQ(pixelAt(im.get(), 0, 0), patternPixel(0, 0, 0x80));
    EXPECT_EQ(pixelAt(im.get(), 99, 69), patternPixel(99, 69, 0x80));
}

TEST(SavedDirtyRectangleLayer, ShortAndForeignBuffers) {
    Image im = patternImage(100, 70);
    auto saved = savedOver(im.get());
    saved->MarkTile(0, 0);
    saved->MarkTile(3, 2);
    const uint64_t size = saved->GetPackedSize();
    // Filled with a known byte so that a refused pack can be shown to have written nothing, not
    // even the first record, which would have fitted.
    std::vector<uint8_t> buffer(size + 16, 0xAB);
    EXPECT_FALSE(saved->PackDirtyTiles(buffer.data(), size - 1)) << "one byte short";
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; })) << "nothing written";
    ASSERT_TRUE(saved->PackDirtyTiles(buffer.data(), size));

    // A cut last record: the whole ones are read, the cut one is not.
    auto other = savedOver(im.get());
    // A cut tail is not an error: the call still returns true after reading the first record.
    EXPECT_TRUE(other->UnpackTiles(buffer.data(), size - 1));
    EXPECT_EQ(dirtyTiles(other.get()), (std::vector<std::pair<int, int>>{{0, 0}}));
    // A record naming a column beyond the grid ends the walk there.
    std::vector<uint8_t> foreign(buffer.begin(), buffer.begin() + size);
    // The lowest byte of the first head's column. The grid has columns 0 to 3, so 9 is refused,
    // and the valid record after it is not read either.
    foreign[0] = 9;
    auto third = savedOver(im.get());
    EXPECT_FALSE(third->UnpackTiles(foreign.data(), size));
    EXPECT_TRUE(dirtyTiles(third.get()).empty());
    // A head that does not fit is never read.
    EXPECT_EQ(third->UnpackTile(buffer.data(), 7), 0u);
    EXPECT_EQ(third->UnpackTile(nullptr, 100), 0u);
}

TEST(DirtyRectangleLayer, NoImageOrNoTileSizeDoesNothing) {
    Image im = patternImage(40, 40);
    // Two ways to get an empty tracker, a missing image and a tile size of 0, each for the plain
    // and the saving kind. The saving ones are held by base pointer, so each call goes through the
    // common interface.
    std::unique_ptr<DirtyRectangleLayer> layers[] = {
        layerOver(nullptr), layerOver(im.get(), 0),
        std::unique_ptr<DirtyRectangleLayer>(CreateSavedDirtyRectangleLayer(nullptr, 32, 32)),
        std::unique_ptr<DirtyRectangleLayer>(CreateSavedDirtyRectangleLayer(im.get(), 32, 0))};
    for (auto& layer : layers) {
        layer->MarkAll();
        const int32_t rect[4] = {0, 0, 10, 10};
        layer->MarkRect(rect);
        int32_t r[4];
        EXPECT_EQ(layer->GetColumns(), 0);
        EXPECT_EQ(layer->GetRows(), 0);
        EXPECT_EQ(layer->IsTileDirty(0, 0), 0);
        EXPECT_FALSE(layer->GetTileRect(r, 0, 0));
        EXPECT_EQ(layer->GetPackedSize(), 0u);
        uint8_t buffer[64] = {};
        EXPECT_FALSE(layer->PackDirtyTiles(buffer, sizeof buffer));
        EXPECT_FALSE(layer->SaveDirtyTiles());
        EXPECT_FALSE(layer->RestoreDirtyTiles());
        EXPECT_EQ(layer->UnpackTile(buffer, sizeof buffer), 0u);
        EXPECT_FALSE(layer->CopyRectTo(im.get(), 0, 0, 4, 4));
        // Null even for the layers that were given a real image but a tile size of 0.
        EXPECT_EQ(layer->GetImage(), nullptr);
        EXPECT_EQ(DirtyRectangleIterator(layer.get()).Current(), nullptr);
    }
}

TEST(DirtyRectangleLayer, CopiesTilesAndRectangles) {
    Image im = patternImage(100, 70);
    auto layer = layerOver(im.get());
    Image out(WrenImageCreate(32, 32, 1));
    ASSERT_TRUE(layer->CopyTileTo(out.get(), 3, 2));
    // Tile (3, 2) starts at (96, 64), so its last pixel (99, 69) lands at (3, 5) of the target.
    EXPECT_EQ(pixelAt(out.get(), 3, 5), patternPixel(99, 69, 0x80));
    EXPECT_EQ(pixelAt(out.get(), 4, 0), 0u) << "only the tile's 4 x 6 pixels";
    // The source corner (10, 20) lands at the target's (0, 0), over what the tile copy left there.
    ASSERT_TRUE(layer->CopyRectTo(out.get(), 10, 20, 5, 5));
    EXPECT_EQ(pixelAt(out.get(), 0, 0), patternPixel(10, 20, 0x80));
    EXPECT_FALSE(layer->CopyTileTo(out.get(), 4, 0));
    EXPECT_FALSE(layer->CopyTileTo(nullptr, 0, 0));
}
