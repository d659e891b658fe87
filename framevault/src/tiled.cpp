/*
 * Builds canvases of a requested size from a named source image, renders just a needed range of
 * rows, and caches the canvases by name, size and section. A cache call finds or makes the
 * variant, which reserves pool memory, widens its rendered range, borrows the source and draws
 * into a view of the canvas. What a caller receives must come back through Return, because holds_
 * is what keeps a canvas from being unloaded or evicted. Tiled and scaled variants differ only in
 * RenderRows. Methods enter lock_ again while holding it, so the lock must be re-entrant.
 */
#include "tiled.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "corvane.h"
#include "framevault.h"
#include "platform.h"
#include "pool.h"
#include "wrenmix_scale.h"

namespace VLX {

namespace {
// Rows in order and within [0, height].
void ClampRows(int& first, int& end, int height) {
    if (first > end) std::swap(first, end);
    first = std::clamp(first, 0, height);
    end = std::clamp(end, 0, height);
}
}  // namespace

// Nothing is allocated yet: the canvas is made at the first request. The name is stored as kind 0,
// like the keys of the caches, so that FreeIdle finds the entry again through GetName.
TiledImage::TiledImage(const Name& name, int left, int top, int right, int bottom, int width, int height)
    : name_(name.AsKind(0)), sectionRect_{left, top, right, bottom}, width_(width), height_(height) {}

TiledImage::~TiledImage() {
    WriterSection w(lock_);
    // Views are made over the canvas, so they are freed before its memory is released.
    for (WrenImage* v : views_) WrenImageFree(v);
    views_.clear();
    holds_ = 0;
    PoolReleaseImage(image_);
    image_ = nullptr;
    firstRow_ = kNoFirst;
    endRow_ = -1;
}

// Renders the rows from r.top to r.bottom and hands out a new view of that rectangle. Each view
// counts as one hold until it is returned; if the rows or the view cannot be had, the hold is
// taken back and the result is null.
WrenImage* TiledImage::GetSection(Rect r) {
    WriterSection w(lock_);
    EnsureCreated();
    if (!image_) return nullptr;
    // Corners in order, as for a whole image's sections.
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left > r.right) std::swap(r.left, r.right);
    ++holds_;
    WrenImage* view = MakeRowsResident(r.top, r.bottom) ? WrenViewCreate(image_) : nullptr;
    if (view && !WrenViewRestrict(view, r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        WrenImageFree(view);
        view = nullptr;
    }
    if (view) {
        views_.push_back(view);
        WrenLockInfo info{};
        if (WrenImageLock(&info, view, 0)) WrenImageUnlock(&info);
    } else {
        holds_ = std::max(holds_ - 1, 0);
    }
    lastUsed_ = platform::TickCount();
    return view;
}

// Every caller gets the same image pointer, and each successful call adds a hold that needs its
// own Return.
WrenImage* TiledImage::Get() {
    WriterSection w(lock_);
    EnsureCreated();
    if (!image_) return nullptr;
    ++holds_;
    if (!MakeRowsResident(0, height_)) {
        // A canvas whose source failed is not served.
        holds_ = std::max(holds_ - 1, 0);
        return nullptr;
    }
    lastUsed_ = platform::TickCount();
    return image_;
}

bool TiledImage::Owns(const WrenImage* image) {
    ReaderSection r(lock_);
    if (!image) return false;
    return image == image_ || std::find(views_.begin(), views_.end(), image) != views_.end();
}

void TiledImage::Return(WrenImage* image) {
    WriterSection w(lock_);
    if (!image) return;
    // The shared canvas only loses a hold and stays cached, while a view was made for one caller
    // and is freed. A pointer that is neither is ignored.
    if (image == image_) {
        holds_ = std::max(holds_ - 1, 0);
        return;
    }
    auto it = std::find(views_.begin(), views_.end(), image);
    if (it != views_.end()) {
        holds_ = std::max(holds_ - 1, 0);
        views_.erase(it);
        WrenImageFree(image);
    }
}

int TiledImage::Width() {
    ReaderSection r(lock_);
    return width_;
}
int TiledImage::Height() {
    ReaderSection r(lock_);
    return height_;
}
Rect TiledImage::SectionRect() {
    ReaderSection r(lock_);
    return sectionRect_;
}
bool TiledImage::IsLocked() {
    ReaderSection r(lock_);
    return holds_ > 0;
}

void TiledImage::Unload() {
    ReaderSection r(lock_);
    if (holds_ > 0) return;
    WriterSection w(lock_);
    // Tested again inside the write section, so the release rests on a count that no other thread
    // can be changing.
    if (holds_ > 0) return;
    PoolReleaseImage(image_);
    image_ = nullptr;
    firstRow_ = kNoFirst;
    endRow_ = -1;
}

uint32_t TiledImage::Size() {
    ReaderSection r(lock_);
    // This is the size of the whole canvas in KB, even if few rows are rendered. The product needs
    // 64 bits: 40000 x 40000 pixels are 6,400,000,000 bytes, or 6,250,000 KB.
    return image_ ? uint32_t((uint64_t(height_) * uint64_t(width_) * 4) >> 10) : 0;
}

uint32_t TiledImage::ResidentSize() {
    ReaderSection r(lock_);
    if (!image_ || endRow_ <= firstRow_) return 0;
    // Counts the rendered range alone: a canvas 1024 wide with rows 100 to 356 rendered gives 256
    // rows of 4 KB, so 1024.
    return uint32_t((uint64_t(width_) * uint64_t(endRow_ - firstRow_) * 4) >> 10);
}

Name TiledImage::GetName() {
    ReaderSection r(lock_);
    return name_;
}
uint32_t TiledImage::LastUsed() {
    ReaderSection r(lock_);
    return lastUsed_;
}

// A canvas in use is redrawn in place, because holders keep pointers and views into it. An idle
// one is dropped and rendered from the new source when next asked for.
void TiledImage::Reload() {
    WriterSection w(lock_);
    if (holds_ > 0 && image_) {
        if (endRow_ > firstRow_ && !RenderRows(firstRow_, endRow_)) {
            firstRow_ = kNoFirst;  // made again at the next Get
            endRow_ = -1;
        }
    } else if (holds_ <= 0) {
        Unload();
    }
}

WrenImage* TiledImage::Image() {
    ReaderSection r(lock_);
    return image_;
}
int TiledImage::FirstRow() {
    ReaderSection r(lock_);
    return firstRow_;
}
int TiledImage::EndRow() {
    ReaderSection r(lock_);
    return endRow_;
}

void TiledImage::SourceFileSize(int& w, int& h) {
    ImageFile probe(name_);  // never entered in a cache: only asks the size
    w = probe.Width();
    h = probe.Height();
}

void TiledImage::EnsureCreated() {
    WriterSection w(lock_);
    if (image_ || width_ <= 0 || height_ <= 0) return;
    int sw = 0, sh = 0;
    SourceFileSize(sw, sh);
    // A source without a size leaves image_ null, and the next request tries again. The pool only
    // reserves here; RenderRows commits the rows it is about to draw.
    if (sw != 0 && sh != 0) image_ = PoolCreateImage(width_, height_);
}

// Keeps one unbroken range [firstRow_, endRow_) of rendered rows, so a request outside it also
// fills the gap. With 100 to 200 rendered, asking for 250 to 300 renders 100 to 300, and asking
// for 50 to 80 renders 50 to 200. A request inside the range, or one empty after clamping, renders
// nothing.
bool TiledImage::MakeRowsResident(int first, int end) {
    WriterSection w(lock_);
    ClampRows(first, end, height_);
    if (first >= end) return true;
    bool ok = true;
    if (end > endRow_) {
        // While nothing is rendered firstRow_ is kNoFirst, a huge value, so the minimum is the
        // requested row.
        const int newFirst = std::min(firstRow_, first);
        endRow_ = end;
        firstRow_ = newFirst;
        ok = RenderRows(newFirst, end);
    } else if (first < firstRow_) {
        firstRow_ = first;
        ok = RenderRows(first, endRow_);
    }
    // A failed render may have left any of the rows half drawn, so the whole range is forgotten,
    // including rows that were good before.
    if (!ok) {
        firstRow_ = kNoFirst;
        endRow_ = -1;
    }
    return ok;
}

// An empty rectangle stands for the whole source. A non-null result must go back through
// IMReturnImage.
WrenImage* TiledImage::BorrowSource() {
    if (RectEmpty(sectionRect_)) return IMGetImage(name_.Text());
    return IMGetImageSection(name_.Text(), sectionRect_.left, sectionRect_.top, sectionRect_.right,
                             sectionRect_.bottom);
}

bool TiledImage::RenderRows(int first, int end) {
    WriterSection w(lock_);
    EnsureCreated();
    if (!image_) return false;
    ClampRows(first, end, height_);
    if (end <= first) return true;
    // Pool rows have no memory until committed, so this must precede any drawing into them.
    if (!PoolCommitRows(image_, first, end)) return false;
    WrenLockInfo canvas{};
    if (!PoolLockImage(canvas, image_)) {
        PoolUnlockImage(canvas);
        return false;
    }
    WrenImage* source = BorrowSource();
    if (source) {
        int srcW = 0, srcH = 0;
        SourceFileSize(srcW, srcH);
        const int dstW = CorvaneImageWidth(image_), dstH = CorvaneImageHeight(image_);
        if (srcW && srcH && dstW && dstH) {
            // Centres one copy of the source on the canvas: a width of 100 and a source of 30 give
            // x = 35, and a source of 140 gives x = -20.
            const int x = (dstW - srcW) / 2, y = (dstH - srcH) / 2;
            if (WrenImage* view = WrenViewCreate(image_)) {
                // The view's row 0 is canvas row first, so the origin moves up by that much: y =
                // 30 with first = 50 becomes -20. This keeps the pattern aligned however the
                // canvas is split into row ranges.
                if (WrenViewRestrict(view, 0, first, dstW, end - first)) CorvaneTileFill(view, source, x, y - first);
                WrenImageFree(view);
            }
        }
        IMReturnImage(source);
    }
    PoolUnlockImage(canvas);
    return source != nullptr;
}

bool ScaledImage::RenderRows(int first, int end) {
    WriterSection w(lock_);
    EnsureCreated();
    if (!image_) return false;
    ClampRows(first, end, height_);
    if (end <= first) return true;
    if (!PoolCommitRows(image_, first, end)) return false;
    WrenLockInfo canvas{};
    if (!PoolLockImage(canvas, image_)) {
        PoolUnlockImage(canvas);
        return false;
    }
    WrenImage* source = BorrowSource();
    if (source) {
        int srcW = 0, srcH = 0;
        SourceFileSize(srcW, srcH);
        const int dstW = CorvaneImageWidth(image_), dstH = CorvaneImageHeight(image_);
        if (srcW && srcH && dstW && dstH) {
            if (WrenImage* view = WrenViewCreate(image_)) {
                if (WrenViewRestrict(view, 0, first, dstW, end - first)) {
                    WrenLockInfo once{};
                    if (WrenImageLock(&once, view, 0)) WrenImageUnlock(&once);
                    // The full canvas size and the starting row are passed, not the size of the
                    // strip, so each strip is a part of one scaling of the whole source and strips
                    // meet without a change of scale.
                    ScaleRowsInto(view, dstW, dstH, source, 0, first);
                }
                WrenImageFree(view);
            }
        }
        IMReturnImage(source);
    }
    PoolUnlockImage(canvas);
    return source != nullptr;
}

void ScaleRowsInto(WrenImage* view, int targetWidth, int targetHeight, WrenImage* source, int x0, int y0) {
    if (!view || !source) return;
    const int sw = CorvaneImageWidth(source), sh = CorvaneImageHeight(source);
    const int vw = CorvaneImageWidth(view), vh = CorvaneImageHeight(view);
    WrenScaler* scaler = WrenScalerCreate(sw, sh, targetWidth, targetHeight);
    if (!scaler) return;
    int32_t rect[4] = {x0, y0, x0 + vw, y0 + vh};
    // The call replaces the target rectangle in rect with the source rectangle needed for it. That
    // is then clamped to the source, so the copies below stay within its pixels.
    WrenScalerSourceRect(scaler, rect);
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], sw);
    rect[3] = std::min(rect[3], sh);
    // Kept from going negative, because the conversion to size_t in the memcpy would turn that
    // into a huge length.
    const int span = std::max(rect[2] - rect[0], 0);
    WrenScalerStart(scaler, x0, y0, vw);
    WrenLockInfo src{}, dst{};
    bool srcLocked = WrenImageLock(&src, source, 0) != 0;
    bool dstLocked = srcLocked && WrenImageLock(&dst, view, 0) != 0;
    // With no source rows in range there would be no last row to repeat, so the view is left as it
    // is.
    if (srcLocked && dstLocked && rect[3] > rect[1]) {
        const uint8_t* sourceRow = src.base + ptrdiff_t(rect[1]) * src.stride + ptrdiff_t(rect[0]) * 4;
        const uint8_t* sourceEnd = src.base + ptrdiff_t(rect[3]) * src.stride;
        uint8_t* targetRow = dst.base;
        int remaining = vh;
        while (remaining > 0) {
            uint32_t* buffer = WrenScalerInput(scaler);
            // Never read past the source rectangle's last row.
            const uint8_t* row = sourceRow < sourceEnd ? sourceRow : sourceEnd - src.stride;
            std::memcpy(buffer, row, size_t(span) * 4);
            WrenScalerStep(reinterpret_cast<uint32_t*>(targetRow), 0, scaler);
            // The scaler decides when to move on. Enlarging can produce several target rows from
            // one source row, and shrinking can consume several before one is produced, so the
            // loop counts produced rows only.
            if (scaler->consumed) sourceRow += src.stride;
            if (scaler->produced) {
                targetRow += dst.stride;
                --remaining;
            }
        }
    }
    if (dstLocked) WrenImageUnlock(&dst);
    if (srcLocked) WrenImageUnlock(&src);
    WrenScalerFree(scaler);
}

// ---- the caches ----

TiledImageCache::~TiledImageCache() {
    WriterSection w(lock_);
    variants_.clear();
}

std::unique_ptr<TiledImage> TiledImageCache::Make(const VariantKey& k) {
    return std::make_unique<TiledImage>(k.name, k.rect.left, k.rect.top, k.rect.right, k.rect.bottom, k.width,
                                        k.height);
}

// This override is all that makes the cache a scaling one; lookup, holds and eviction are
// inherited.
std::unique_ptr<TiledImage> ScaledImageCache::Make(const VariantKey& k) {
    return std::make_unique<ScaledImage>(k.name, k.rect.left, k.rect.top, k.rect.right, k.rect.bottom, k.width,
                                         k.height);
}

// One name can have many variants, so size and section are compared as well. Two empty rectangles
// match whatever their coordinates, as both mean the whole source. The cache keeps ownership, so
// the pointer is good only until the entry is erased.
TiledImage* TiledImageCache::Find(const VariantKey& key) {
    ReaderSection r(lock_);
    auto range = variants_.equal_range(key.name);
    for (auto it = range.first; it != range.second; ++it) {
        TiledImage* t = it->second.get();
        if (t->Width() != key.width || t->Height() != key.height) continue;
        Rect s = t->SectionRect();
        bool sEmpty = RectEmpty(s), kEmpty = RectEmpty(key.rect);
        if (sEmpty && kEmpty) return t;
        if (!sEmpty && !kEmpty && s.left == key.rect.left && s.top == key.rect.top && s.right == key.rect.right &&
            s.bottom == key.rect.bottom)
            return t;
    }
    return nullptr;
}

void TiledImageCache::Create(const VariantKey& key) {
    WriterSection w(lock_);
    if (!Find(key)) variants_.emplace(key.name, Make(key));
}

void TiledImageCache::Ensure(const VariantKey& key) {
    WriterSection w(lock_);
    if (!Find(key)) Create(key);
}

WrenImage* TiledImageCache::Get(const Name& name, int width, int height) {
    // Held from the lookup until the variant has counted its hold, so FreeIdle on another thread
    // cannot erase it in between.
    WriterSection w(lock_);
    VariantKey key{name.AsKind(0), width, height, {0, 0, 0, 0}};
    Ensure(key);
    TiledImage* t = Find(key);
    return t ? t->Get() : nullptr;
}

WrenImage* TiledImageCache::GetSection(const Name& name, int width, int height, Rect r) {
    WriterSection w(lock_);
    // The rectangle is part of the key, so different non-empty sections of one image get canvases
    // of their own.
    VariantKey key{name.AsKind(0), width, height, r};
    Ensure(key);
    TiledImage* t = Find(key);
    return t ? t->GetSection(r) : nullptr;
}

bool TiledImageCache::Return(WrenImage* image) {
    {
        // An image from elsewhere is turned away under the shared section alone. That section ends
        // before the write section starts, so the owner is looked up afresh below.
        ReaderSection r(lock_);
        bool found = false;
        for (auto& v : variants_)
            if (v.second->Owns(image)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    WriterSection w(lock_);
    for (auto& v : variants_)
        if (v.second->Owns(image)) {
            v.second->Return(image);
            return true;
        }
    return false;
}

void TiledImageCache::Refresh(const Name& name) {
    WriterSection w(lock_);
    auto range = variants_.equal_range(name.AsKind(0));
    for (auto it = range.first; it != range.second; ++it) it->second->Reload();
}

uint32_t TiledImageCache::InUseSize() {
    ReaderSection r(lock_);
    uint32_t kb = 0;
    for (auto& v : variants_)
        if (v.second->IsLocked()) kb += v.second->Size();
    return kb;
}

uint32_t TiledImageCache::IdleSize() {
    ReaderSection r(lock_);
    uint32_t kb = 0;
    for (auto& v : variants_)
        if (!v.second->IsLocked()) kb += v.second->Size();
    return kb;
}

// Evicts the least recently used idle variants until the request is met, and may overshoot because
// variants go whole. With idle sizes of 300, 500 and 200 KB from oldest to newest, a request for
// 400 frees the first two and returns 800.
uint32_t TiledImageCache::FreeIdle(uint32_t request) {
    WriterSection w(lock_);
    uint32_t freed = 0;
    request = std::min(request, IdleSize());
    std::vector<std::pair<TiledImage*, uint32_t>> idle;
    for (auto& v : variants_)
        if (!v.second->IsLocked()) idle.emplace_back(v.second.get(), v.second->LastUsed());
    std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (auto& p : idle) {
        if (freed >= request) break;
        freed += p.first->Size();
        // A copy of the name is needed to find the map entry, since only a pointer was kept for
        // sorting. Erasing destroys the variant, so its size is read before.
        Name n = p.first->GetName();
        auto range = variants_.equal_range(n);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.get() == p.first) {
                variants_.erase(it);
                break;
            }
    }
    return freed;
}

void TiledImageCache::FlushIdle() {
    WriterSection w(lock_);
    for (auto it = variants_.begin(); it != variants_.end();) {
        // erase returns the next entry; the erased iterator must not be advanced.
        if (!it->second->IsLocked()) it = variants_.erase(it);
        else ++it;
    }
}

size_t TiledImageCache::VariantCount() {
    ReaderSection r(lock_);
    return variants_.size();
}

}  // namespace VLX
