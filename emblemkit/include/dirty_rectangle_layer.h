// Dirty flags over a 32-bit image in fixed-size tiles, merged-rectangle
// iteration and, in the saved form, a snapshot with packed tile records.
// Pixel rectangles are left, top, right, bottom; tile rectangles are column and
// row indices with right and bottom exclusive.
#pragma once
#include <stdint.h>

#include <vector>

#include "wrenmix.h"

// The packed form of one tile: this head (little-endian), then the tile's rows
// of 32-bit pixels top to bottom without padding.
struct TileRecordHead {
    int32_t column;
    int32_t row;
};
static_assert(sizeof(TileRecordHead) == 8, "a tile record starts with two 32-bit words");

class DirtyRectangleLayer {
public:
    virtual ~DirtyRectangleLayer();
    virtual void MarkTile(int32_t column, int32_t row);
    virtual void MarkTiles(const int32_t* tileRect);
    virtual void ClearTile(int32_t column, int32_t row);
    virtual void ClearTiles(const int32_t* tileRect);
    virtual void SetTileFlag(int32_t column, int32_t row, int32_t flag);
    virtual void SetTileRectFlag(const int32_t* tileRect, int32_t flag);
    virtual void MarkRect(const int32_t* pixelRect);
    virtual void ClearRect(const int32_t* pixelRect);
    virtual void SetRectFlag(const int32_t* pixelRect, int32_t flag);
    virtual void ClearAll();
    virtual void MarkAll();
    virtual void SetAllFlags(int32_t flag);
    virtual int32_t IsTileDirty(int32_t column, int32_t row);
    virtual void MergeFrom(DirtyRectangleLayer* other);
    virtual void CopyFrom(DirtyRectangleLayer* other);
    virtual void PointToTile(int32_t* column, int32_t* row, int32_t x, int32_t y);
    virtual bool GetTileRect(int32_t* rect, int32_t column, int32_t row);
    virtual int32_t GetColumns();
    virtual int32_t GetRows();
    virtual bool CopyTileTo(WrenImage* destination, int32_t column, int32_t row);
    virtual bool CopyRectTo(WrenImage* destination, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual bool SaveDirtyTiles();
    virtual bool SaveTile(int32_t column, int32_t row);
    virtual bool SaveRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual bool RestoreDirtyTiles();
    virtual bool RestoreTile(int32_t column, int32_t row);
    virtual bool RestoreRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual uint64_t GetPackedSize();
    virtual uint64_t GetTileRecordSize(int32_t column, int32_t row);
    virtual bool PackTile(uint8_t* out, uint64_t available, int32_t column, int32_t row);
    virtual bool PackDirtyTiles(uint8_t* buffer, uint64_t size);
    virtual uint64_t UnpackTile(const uint8_t* record, uint64_t available);
    virtual bool UnpackTiles(const uint8_t* buffer, uint64_t size);
    virtual uint64_t GetTilePixelBytes(int32_t column, int32_t row);
    virtual void ImageToBuffer(uint8_t* buffer, WrenImage* image);
    virtual void BufferToImage(WrenImage* image, const uint8_t* buffer);
    virtual void CopyPixels(WrenImage* destination, WrenImage* source);
    virtual WrenImage* GetImage();

protected:
    DirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight);
    friend DirtyRectangleLayer* CreateDirtyRectangleLayer(WrenImage*, int32_t, int32_t);

    // Packing and unpacking through a view: the image's, or the snapshot's.
    bool PackTileFrom(WrenImage* view, uint8_t* out, uint64_t available, int32_t column, int32_t row);
    uint64_t UnpackTileInto(WrenImage* view, const uint8_t* record, uint64_t available);

    WrenImage* image_ = nullptr;  // counted reference; null when construction failed
    WrenImage* view_ = nullptr;
    int32_t imageWidth_ = 0, imageHeight_ = 0;
    int32_t tileWidth_ = 0, tileHeight_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    std::vector<uint8_t> flags_;  // rows of columns bytes
};

class SavedDirtyRectangleLayer : public DirtyRectangleLayer {
public:
    ~SavedDirtyRectangleLayer() override;
    bool SaveRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool RestoreRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool PackTile(uint8_t* out, uint64_t available, int32_t column, int32_t row) override;
    uint64_t UnpackTile(const uint8_t* record, uint64_t available) override;
    WrenImage* GetImage() override;

protected:
    SavedDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight);
    friend SavedDirtyRectangleLayer* CreateSavedDirtyRectangleLayer(WrenImage*, int32_t, int32_t);

    WrenImage* snapshot_ = nullptr;
    WrenImage* snapshotView_ = nullptr;
};

DirtyRectangleLayer* CreateDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight);
SavedDirtyRectangleLayer* CreateSavedDirtyRectangleLayer(WrenImage* image, int32_t tileWidth, int32_t tileHeight);

// The merged dirty rectangles of one layer, over a private copy of its flags.
class DirtyRectangleIterator {
public:
    explicit DirtyRectangleIterator(DirtyRectangleLayer* layer);
    // The current pixel rectangle, or null when finished.
    const int32_t* Current() const { return finished_ ? nullptr : rect_; }
    void Next();

private:
    DirtyRectangleLayer* layer_;
    std::vector<uint8_t> grid_;
    int32_t columns_ = 0, rows_ = 0;
    int32_t column_ = 0, row_ = 0;  // where the next scan starts
    bool finished_ = true;
    int32_t rect_[4] = {0, 0, 0, 0};
};

// The same rectangles as views of the layer's image.
class DirtyRegionIterator {
public:
    explicit DirtyRegionIterator(DirtyRectangleLayer* layer);
    ~DirtyRegionIterator();
    DirtyRegionIterator(const DirtyRegionIterator&) = delete;
    DirtyRegionIterator& operator=(const DirtyRegionIterator&) = delete;
    // The view set to the current rectangle, or null when finished.
    WrenImage* Current();
    void Next();

private:
    DirtyRectangleIterator rects_;
    WrenImage* view_ = nullptr;
};
