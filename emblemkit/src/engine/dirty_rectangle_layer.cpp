/*
 * Keeps one dirty flag per tile of an image and uses the flags to choose which tiles to save,
 * restore or turn into byte records. Pixel moves first point a view at the wanted rectangle and
 * then hand it to CopyPixels, so that view is working state shared by the methods. The saved form
 * adds a snapshot of the image: saving fills it, restoring reads it, and packing and unpacking use
 * it in place of the live image. The iterators work on their own copy of the flags, join
 * neighbouring dirty tiles into rectangles and offer a view of each.
 */
#include "dirty_rectangle_layer.h"

#include <algorithm>
#include <cstring>

#include "view_rect.h"

using emblemkit::MarkViewRect;

namespace {

// Works byte by byte, so the stored order is little-endian on any host and the target needs no
// alignment; 258 is stored as 2, 1, 0, 0.
void putLe32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t getLe32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The pixels of a record start this many bytes after its beginning; the column and row fill the
// first eight.
constexpr uint64_t kHeadBytes = sizeof(TileRecordHead);

}  // namespace

DirtyRectangleLayer::DirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight) {
    if (!image) return;
    image_ = WrenImageAddRef(image);
    view_ = WrenViewCreate(image);
    imageWidth_ = image->width;
    imageHeight_ = image->height;
    // A layer that cannot work drops both references here and keeps no image; the copying, saving
    // and packing methods test image_ and then report failure. Clearing the pointers stops the
    // destructor from releasing them a second time.
    if (!view_ || tileWidth <= 0 || tileHeight <= 0 || imageWidth_ <= 0 || imageHeight_ <= 0 || !image->pixels) {
        WrenImageFree(view_);
        WrenImageFree(image_);
        view_ = image_ = nullptr;
        imageWidth_ = imageHeight_ = 0;
        return;
    }
    // A tile larger than the image shrinks to it, which gives a single column or row.
    tileWidth_ = std::min(tileWidth, imageWidth_);
    tileHeight_ = std::min(tileHeight, imageHeight_);
    // Rounded up so that a partial tile covers the remainder: 100 pixels with tiles of 32 give
    // (100 + 31) / 32 = 4 columns.
    columns_ = (imageWidth_ + tileWidth_ - 1) / tileWidth_;
    rows_ = (imageHeight_ + tileHeight_ - 1) / tileHeight_;
    flags_.assign(size_t(columns_) * size_t(rows_), 0);
}

DirtyRectangleLayer::~DirtyRectangleLayer() {
    WrenImageFree(view_);
    WrenImageFree(image_);
    flags_.clear();
}

void DirtyRectangleLayer::MarkTile(int32_t column, int32_t row) { SetTileFlag(column, row, 1); }
void DirtyRectangleLayer::MarkTiles(const int32_t* tileRect) { SetTileRectFlag(tileRect, 1); }
void DirtyRectangleLayer::ClearTile(int32_t column, int32_t row) { SetTileFlag(column, row, 0); }
void DirtyRectangleLayer::ClearTiles(const int32_t* tileRect) { SetTileRectFlag(tileRect, 0); }

// Single and bulk changes all end here. A tile outside the grid is ignored, and any non-zero flag
// is stored as 1.
void DirtyRectangleLayer::SetTileFlag(int32_t column, int32_t row, int32_t flag) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    flags_[size_t(row) * size_t(columns_) + size_t(column)] = flag ? 1 : 0;
}

// The right and bottom tiles are exclusive, so an empty or inverted rectangle changes nothing.
void DirtyRectangleLayer::SetTileRectFlag(const int32_t* tileRect, int32_t flag) {
    if (!tileRect) return;
    // Only the part inside the grid can change anything.
    const int32_t l = std::max(tileRect[0], 0), t = std::max(tileRect[1], 0);
    // Clamping before the loops also keeps a huge bound, such as the INT32_MAX that SetRectFlag
    // may pass, from being walked tile by tile.
    const int32_t r = std::min(tileRect[2], columns_), b = std::min(tileRect[3], rows_);
    for (int32_t row = t; row < b; ++row)
        for (int32_t column = l; column < r; ++column) SetTileFlag(column, row, flag);
}

void DirtyRectangleLayer::MarkRect(const int32_t* pixelRect) { SetRectFlag(pixelRect, 1); }
void DirtyRectangleLayer::ClearRect(const int32_t* pixelRect) { SetRectFlag(pixelRect, 0); }

// Maps both corners of the pixel rectangle to tiles and includes the tile of the second corner.
// With tiles of 32, a right value of 64 maps to column 2, so column 2 is changed too.
void DirtyRectangleLayer::SetRectFlag(const int32_t* pixelRect, int32_t flag) {
    if (!pixelRect || tileWidth_ <= 0 || tileHeight_ <= 0) return;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    PointToTile(&c0, &r0, pixelRect[0], pixelRect[1]);
    PointToTile(&c1, &r1, pixelRect[2], pixelRect[3]);
    // One is added because SetTileRectFlag excludes its right and bottom; at INT32_MAX, reachable
    // with tiles one pixel wide, the addition would overflow.
    const int32_t tiles[4] = {c0, r0, c1 == INT32_MAX ? c1 : c1 + 1, r1 == INT32_MAX ? r1 : r1 + 1};
    SetTileRectFlag(tiles, flag);
}

void DirtyRectangleLayer::ClearAll() { SetAllFlags(0); }
void DirtyRectangleLayer::MarkAll() { SetAllFlags(1); }

void DirtyRectangleLayer::SetAllFlags(int32_t flag) {
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column) SetTileFlag(column, row, flag);
}

int32_t DirtyRectangleLayer::IsTileDirty(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return 0;
    return flags_[size_t(row) * size_t(columns_) + size_t(column)];
}

// Tiles are matched by column and row, not by pixels. Where the other grid is smaller, IsTileDirty
// gives 0 and the flag here stays as it was.
void DirtyRectangleLayer::MergeFrom(DirtyRectangleLayer* other) {
    if (!other) return;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column)
            if (other->IsTileDirty(column, row)) MarkTile(column, row);
}

// Unlike MergeFrom this also clears: a tile that is clean in the other layer, or outside its grid,
// becomes clean here.
void DirtyRectangleLayer::CopyFrom(DirtyRectangleLayer* other) {
    if (!other) return;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column)
            SetTileFlag(column, row, other->IsTileDirty(column, row));
}

// Floors the division. With tiles of 32, x = -1 and x = -32 both give column -1, and x = -33 gives
// -2. The results are not limited to the grid, and without a tile size the outputs are left
// untouched.
void DirtyRectangleLayer::PointToTile(int32_t* column, int32_t* row, int32_t x, int32_t y) {
    if (tileWidth_ <= 0 || tileHeight_ <= 0) return;
    // Integer division rounds toward zero; a point left of or above the image
    // must land left of or above the grid, never in its first tile.
    auto div = [](int32_t v, int32_t d) { return v >= 0 ? v / d : -1 - (-(int64_t(v) + 1)) / d; };
    if (column) *column = int32_t(div(x, tileWidth_));
    if (row) *row = int32_t(div(y, tileHeight_));
}

// The last column and row end at the image's edge instead of a full tile: at a width of 100 with
// tiles of 32, column 3 runs from 96 to 100. The output is written only on success.
bool DirtyRectangleLayer::GetTileRect(int32_t* rect, int32_t column, int32_t row) {
    if (!image_ || !rect || column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    rect[0] = column * tileWidth_;
    rect[1] = row * tileHeight_;
    rect[2] = column == columns_ - 1 ? imageWidth_ : rect[0] + tileWidth_;
    rect[3] = row == rows_ - 1 ? imageHeight_ : rect[1] + tileHeight_;
    return true;
}

int32_t DirtyRectangleLayer::GetColumns() { return columns_; }
int32_t DirtyRectangleLayer::GetRows() { return rows_; }

// Copies whether or not the tile is dirty, and leaves its flag alone. The view must be pointed at
// the tile before the copy, since an earlier call may have left it elsewhere.
bool DirtyRectangleLayer::CopyTileTo(WrenImage* destination, int32_t column, int32_t row) {
    int32_t rect[4];
    if (!image_ || !destination || !GetTileRect(rect, column, row)) return false;
    if (!MarkViewRect(view_, rect)) return false;
    CopyPixels(destination, view_);
    return true;
}

bool DirtyRectangleLayer::CopyRectTo(WrenImage* destination, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!image_ || !destination) return false;
    if (!MarkViewRect(view_, x, y, width, height)) return false;
    CopyPixels(destination, view_);
    return true;
}

// A failed tile does not stop the loop; the rest are still tried and the result is false. The
// flags stay set, so the caller clears them, and with no dirty tile the result is true.
bool DirtyRectangleLayer::SaveDirtyTiles() {
    if (!image_) return false;
    bool all = true;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column)
            if (IsTileDirty(column, row) && !SaveTile(column, row)) all = false;
    return all;
}

bool DirtyRectangleLayer::SaveTile(int32_t column, int32_t row) {
    int32_t r[4];
    return GetTileRect(r, column, row) && SaveRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

// The plain layer holds no second copy, so there is nothing to save and this counts as success;
// the saved form has its own version.
bool DirtyRectangleLayer::SaveRect(int32_t, int32_t, int32_t, int32_t) { return true; }

// Mirrors SaveDirtyTiles, including the flags left set and the attempt at every dirty tile after a
// failure.
bool DirtyRectangleLayer::RestoreDirtyTiles() {
    if (!image_) return false;
    bool all = true;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column)
            if (IsTileDirty(column, row) && !RestoreTile(column, row)) all = false;
    return all;
}

bool DirtyRectangleLayer::RestoreTile(int32_t column, int32_t row) {
    int32_t r[4];
    return GetTileRect(r, column, row) && RestoreRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
}

bool DirtyRectangleLayer::RestoreRect(int32_t, int32_t, int32_t, int32_t) { return true; }

// The exact number of bytes PackDirtyTiles needs; it changes whenever a flag does, so the flags
// must stay as they are between the two calls.
uint64_t DirtyRectangleLayer::GetPackedSize() {
    if (!image_) return 0;
    uint64_t sum = 0;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column) sum += GetTileRecordSize(column, row);
    return sum;
}

// Zero means there is no record, which is how the packing loops skip clean tiles. A dirty 32 by 32
// tile takes 32 * 32 * 4 = 4096 bytes plus the head.
uint64_t DirtyRectangleLayer::GetTileRecordSize(int32_t column, int32_t row) {
    if (!image_ || !IsTileDirty(column, row)) return 0;
    const uint64_t pixels = GetTilePixelBytes(column, row);
    return pixels ? pixels + kHeadBytes : 0;
}

// The view is a parameter so that the saved form can pack its snapshot with the same code. The
// size and the rectangle are checked before the first byte is written.
bool DirtyRectangleLayer::PackTileFrom(WrenImage* view, uint8_t* out, uint64_t available, int32_t column,
                                       int32_t row) {
    const uint64_t size = GetTileRecordSize(column, row);
    if (!out || !view || size == 0 || size > available) return false;
    int32_t rect[4];
    if (!GetTileRect(rect, column, row) || !MarkViewRect(view, rect)) return false;
    putLe32(out, column);
    putLe32(out + 4, row);
    ImageToBuffer(out + kHeadBytes, view);
    return true;
}

bool DirtyRectangleLayer::PackTile(uint8_t* out, uint64_t available, int32_t column, int32_t row) {
    return PackTileFrom(view_, out, available, column, row);
}

// Records lie back to back in row order with no count or end mark. The whole size is checked
// first, so a buffer that is too small is left unwritten.
bool DirtyRectangleLayer::PackDirtyTiles(uint8_t* buffer, uint64_t size) {
    if (!image_ || !buffer || size < GetPackedSize()) return false;
    uint64_t at = 0;
    for (int32_t row = 0; row < rows_; ++row)
        for (int32_t column = 0; column < columns_; ++column) {
            const uint64_t n = GetTileRecordSize(column, row);
            if (!n) continue;
            if (!PackTile(buffer + at, size - at, column, row)) return false;
            at += n;
        }
    return true;
}

// Returns the bytes used by the record, or 0 when it is refused, so that a caller can step to the
// next one.
uint64_t DirtyRectangleLayer::UnpackTileInto(WrenImage* view, const uint8_t* record, uint64_t available) {
    if (!image_ || !view || !record || available < kHeadBytes) return 0;
    const int32_t column = getLe32(record), row = getLe32(record + 4);
    int32_t rect[4];
    // The tile position comes from the record, so one outside this grid is refused here before it
    // can serve as an index.
    if (!GetTileRect(rect, column, row)) return 0;
    // The length is not stored but worked out from this layer's own tile, so records must come
    // from a layer with the same image and tile sizes.
    const uint64_t size = GetTilePixelBytes(column, row) + kHeadBytes;
    if (available < size || !MarkViewRect(view, rect)) return 0;
    // The tile becomes dirty, so a later RestoreDirtyTiles or PackDirtyTiles includes it.
    MarkTile(column, row);
    BufferToImage(view, record + kHeadBytes);
    return size;
}

uint64_t DirtyRectangleLayer::UnpackTile(const uint8_t* record, uint64_t available) {
    return UnpackTileInto(view_, record, available);
}

// Stops at the first refused record, but the tiles before it stay applied. True means at least one
// record was taken, not that the whole buffer was used.
bool DirtyRectangleLayer::UnpackTiles(const uint8_t* buffer, uint64_t size) {
    bool any = false;
    uint64_t at = 0;
    while (buffer && at < size) {
        const uint64_t n = UnpackTile(buffer + at, size - at);
        if (!n) break;
        any = true;
        at += n;
    }
    return any;
}

// Four bytes per pixel; the factors are widened first so that the product is formed in 64 bits.
uint64_t DirtyRectangleLayer::GetTilePixelBytes(int32_t column, int32_t row) {
    int32_t r[4];
    if (!GetTileRect(r, column, row)) return 0;
    return uint64_t(r[2] - r[0]) * uint64_t(r[3] - r[1]) * 4;
}

// Wraps the buffer as an image with rows packed at width * 4 bytes, so the ordinary pixel copy
// also drops any padding between the view's rows.
void DirtyRectangleLayer::ImageToBuffer(uint8_t* buffer, WrenImage* image) {
    if (!buffer || !image || image->width <= 0 || image->height <= 0) return;
    WrenImage* wrapper = WrenImageWrap(buffer, image->width, image->height, image->width * 4);
    if (!wrapper) return;
    CopyPixels(wrapper, image);
    WrenImageFree(wrapper);
}

// The cast is needed because the wrapper takes a writable pointer; the buffer is used here as the
// copy's source.
void DirtyRectangleLayer::BufferToImage(WrenImage* image, const uint8_t* buffer) {
    if (!buffer || !image || image->width <= 0 || image->height <= 0) return;
    WrenImage* wrapper = WrenImageWrap(const_cast<uint8_t*>(buffer), image->width, image->height, image->width * 4);
    if (!wrapper) return;
    CopyPixels(image, wrapper);
    WrenImageFree(wrapper);
}

void DirtyRectangleLayer::CopyPixels(WrenImage* destination, WrenImage* source) {
    emblemkit::CopyViewPixels(destination, source);
}

WrenImage* DirtyRectangleLayer::GetImage() { return image_; }

// The caller owns the result. Unusable arguments still give an object, one without an image.
DirtyRectangleLayer* CreateDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight) {
    return new DirtyRectangleLayer(image, tileWidth, tileHeight);
}

// The saved form.

SavedDirtyRectangleLayer::SavedDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight)
    : DirtyRectangleLayer(image, tileWidth, tileHeight) {
    if (!image_) return;
    snapshot_ = WrenImageCreate(imageWidth_, imageHeight_, 1);
    snapshotView_ = snapshot_ ? WrenViewCreate(snapshot_) : nullptr;
    // The snapshot and its view exist together or not at all, so the other methods need to test
    // only snapshot_.
    if (!snapshotView_) {
        WrenImageFree(snapshot_);
        snapshot_ = nullptr;
        return;
    }
    // Starts equal to the image, so restoring a tile that was never saved brings back the pixels
    // from construction.
    CopyPixels(snapshot_, image_);
}

SavedDirtyRectangleLayer::~SavedDirtyRectangleLayer() {
    WrenImageFree(snapshotView_);
    WrenImageFree(snapshot_);
}

// Copies from the live image to the snapshot. The two views must cover the same rectangle, so both
// are set before the copy.
bool SavedDirtyRectangleLayer::SaveRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!image_ || !snapshot_) return false;
    // A rectangle that either view cannot take counts as success, with nothing copied.
    if (!MarkViewRect(view_, x, y, width, height) || !MarkViewRect(snapshotView_, x, y, width, height)) return true;
    CopyPixels(snapshotView_, view_);
    return true;
}

// The reverse of SaveRect: the snapshot overwrites the live image.
bool SavedDirtyRectangleLayer::RestoreRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!image_ || !snapshot_) return false;
    if (!MarkViewRect(view_, x, y, width, height) || !MarkViewRect(snapshotView_, x, y, width, height)) return true;
    CopyPixels(view_, snapshotView_);
    return true;
}

// Packs the saved pixels, not the live ones, so changes made since the last save are not in the
// record.
bool SavedDirtyRectangleLayer::PackTile(uint8_t* out, uint64_t available, int32_t column, int32_t row) {
    return snapshot_ && PackTileFrom(snapshotView_, out, available, column, row);
}

// Fills the snapshot and marks the tile; the live image changes only once the tile is restored.
uint64_t SavedDirtyRectangleLayer::UnpackTile(const uint8_t* record, uint64_t available) {
    return snapshot_ ? UnpackTileInto(snapshotView_, record, available) : 0;
}

// Gives the snapshot rather than the live image, and null when it could not be made.
WrenImage* SavedDirtyRectangleLayer::GetImage() { return snapshot_; }

SavedDirtyRectangleLayer* CreateSavedDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight) {
    return new SavedDirtyRectangleLayer(image, tileWidth, tileHeight);
}

// Merged rectangles.

DirtyRectangleIterator::DirtyRectangleIterator(DirtyRectangleLayer* layer) : layer_(layer) {
    if (!layer_) return;
    columns_ = layer_->GetColumns();
    rows_ = layer_->GetRows();
    // A private copy of the flags, because Next clears tiles as it uses them. Tiles marked in the
    // layer later are not seen, but the layer must outlive the iterator since Next still asks it
    // for tile rectangles.
    grid_.resize(size_t(columns_) * size_t(rows_));
    for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c) grid_[size_t(r) * size_t(columns_) + size_t(c)] = layer_->IsTileDirty(c, r) ? 1 : 0;
    finished_ = false;
    // Finds the first rectangle at once, or finishes when nothing is dirty.
    Next();
}

// Takes the first dirty tile in row order, runs right as far as tiles are dirty, then grows down
// by whole runs. With rows 110 and 111 the first result covers columns 0 and 1 of both rows, and
// the second is the tile left in column 2.
void DirtyRectangleIterator::Next() {
    if (!layer_ || grid_.empty()) {
        finished_ = true;
        return;
    }
    auto at = [&](int32_t c, int32_t r) -> uint8_t& { return grid_[size_t(r) * size_t(columns_) + size_t(c)]; };
    // The next seed tile from the current position.
    while (row_ < rows_ && !at(column_, row_)) {
        if (++column_ == columns_) {
            column_ = 0;
            ++row_;
        }
    }
    if (row_ >= rows_) {
        finished_ = true;
        return;
    }
    const int32_t seedColumn = column_, seedRow = row_;
    layer_->GetTileRect(rect_, seedColumn, seedRow);
    int32_t limit = columns_;
    for (int32_t r = seedRow;;) {
        int32_t c = seedColumn;
        for (; c < limit && at(c, r); ++c) {
            int32_t t[4];
            if (layer_->GetTileRect(t, c, r)) {
                rect_[0] = std::min(rect_[0], t[0]);
                rect_[1] = std::min(rect_[1], t[1]);
                rect_[2] = std::max(rect_[2], t[2]);
                rect_[3] = std::max(rect_[3], t[3]);
            }
            // Used tiles are cleared so that no later rectangle covers them again.
            at(c, r) = 0;
        }
        // The first row fixes the width of the run; the test below lets a further row in only when
        // it fills that width, so the result holds no clean tile.
        limit = std::min(limit, c);
        // Down one row only when every tile of the run has a dirty tile below it.
        if (r + 1 >= rows_) break;
        bool below = true;
        for (int32_t k = seedColumn; k < limit && below; ++k) below = at(k, r + 1) != 0;
        if (!below) break;
        ++r;
    }
    // The next scan starts after the seed tile.
    if (++column_ == columns_) {
        column_ = 0;
        ++row_;
    }
    finished_ = false;
}

DirtyRegionIterator::DirtyRegionIterator(DirtyRectangleLayer* layer) : rects_(layer) {
    // Uses a view of its own, so walking the regions does not move the layer's working view.
    WrenImage* image = layer ? layer->GetImage() : nullptr;
    view_ = image ? WrenViewCreate(image) : nullptr;
}

DirtyRegionIterator::~DirtyRegionIterator() { WrenImageFree(view_); }

// Returns the same view each time, pointed at the current rectangle. The iterator owns it, so the
// caller must not free it or keep it past the next call.
WrenImage* DirtyRegionIterator::Current() {
    const int32_t* r = rects_.Current();
    if (!r || !view_) return nullptr;
    return MarkViewRect(view_, r) ? view_ : nullptr;
}

void DirtyRegionIterator::Next() { rects_.Next(); }
