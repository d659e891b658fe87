// Tiled and scaled images: canvases of a caller's size filled from a named
// source image, rendered lazily row range by row range, and their caches.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "cache.h"
#include "image_file.h"

namespace VLX {

struct VariantKey {
    Name name;
    int width, height;
    Rect rect;  // all 0 for a whole canvas
};

inline bool RectEmpty(const Rect& r) { return r.right == r.left || r.bottom == r.top; }

class TiledImage {
public:
    static constexpr int kNoFirst = 0x7DFFFFFF;
    TiledImage(const Name& name, int left, int top, int right, int bottom, int width, int height);
    virtual ~TiledImage();
    TiledImage(const TiledImage&) = delete;
    TiledImage& operator=(const TiledImage&) = delete;

    virtual WrenImage* GetSection(Rect r);
    virtual WrenImage* Get();
    virtual bool Owns(const WrenImage* image);
    virtual void Return(WrenImage* image);
    virtual int Width();
    virtual int Height();
    virtual Rect SectionRect();
    virtual bool IsLocked();
    virtual void Unload();
    virtual uint32_t Size();
    virtual uint32_t ResidentSize();
    virtual Name GetName();
    virtual uint32_t LastUsed();
    virtual void Reload();

    WrenImage* Image();  // for tests
    int FirstRow();
    int EndRow();

protected:
    virtual void EnsureCreated();
    // Renders missing rows; false when the source could not be had (the rows
    // then count as not rendered).
    virtual bool MakeRowsResident(int first, int end);
    virtual bool RenderRows(int first, int end);
    // The source borrowed for one render (whole or the section), or null.
    WrenImage* BorrowSource();
    void SourceFileSize(int& w, int& h);

    SectionLock lock_;
    Name name_;
    Rect sectionRect_;
    int width_, height_;
    WrenImage* image_ = nullptr;
    std::list<WrenImage*> views_;
    int32_t holds_ = 0;
    uint32_t lastUsed_ = 0;
    int firstRow_ = kNoFirst;
    int endRow_ = -1;
};

class ScaledImage : public TiledImage {
public:
    using TiledImage::TiledImage;
    ~ScaledImage() override = default;

protected:
    bool RenderRows(int first, int end) override;
};

// Resamples source into the view, whose row 0 is target row y0 of a target of
// targetWidth x targetHeight, through the wrenmix line scaler.
void ScaleRowsInto(WrenImage* view, int targetWidth, int targetHeight, WrenImage* source, int x0, int y0);

class TiledImageCache : public Cache {
public:
    TiledImageCache() = default;
    uint32_t InUseSize() override;
    uint32_t IdleSize() override;
    uint32_t FreeIdle(uint32_t kb) override;
    void FlushIdle() override;
    virtual ~TiledImageCache();

    virtual WrenImage* Get(const Name& name, int width, int height);
    virtual WrenImage* GetSection(const Name& name, int width, int height, Rect r);
    virtual bool Return(WrenImage* image);
    virtual void Refresh(const Name& name);
    virtual TiledImage* Find(const VariantKey& key);
    virtual void Create(const VariantKey& key);
    virtual void Ensure(const VariantKey& key);

    size_t VariantCount();

protected:
    virtual std::unique_ptr<TiledImage> Make(const VariantKey& key);

    SectionLock lock_;
    std::multimap<Name, std::unique_ptr<TiledImage>, NameLess> variants_;
};

class ScaledImageCache : public TiledImageCache {
public:
    ~ScaledImageCache() override = default;

protected:
    std::unique_ptr<TiledImage> Make(const VariantKey& key) override;
};

}  // namespace VLX
