// The filters without parameters: rise time, the field filters, monochrome and
// the two inversions.
#include <algorithm>

#include "sievelab_internal.h"
#include "wrenmix.h"

namespace {

// Each filter here tests this before it copies or locks anything, so a missing image gives the
// answer 0 with nothing written.
bool UsableImages(const FilterImage* image) { return image && image->source && image->target; }

// Asked once the pixels are done: a stop request turns the answer into 0 but undoes nothing in the
// target.
int32_t DoneUnlessStopped(FilterProgress* progress) { return FilterShouldContinue(progress) ? FILTER_DONE : 0; }

// Walks every pixel of one locked image, row by row, left to right.
struct PixelCursor {
    WrenImage* imageHandle = nullptr;
    uint32_t rowIndex = 0;
    uint32_t columnIndex = 0;
    uint8_t isLocked = 0;
    // While this is set, currentPixel must not be read or written: an empty image has no pixel,
    // and after a full walk the pointer still stands on the last one.
    uint8_t atEnd = 0;
    WrenLockInfo lockInfo{};
    uint8_t* rowStart = nullptr;
    uint32_t* currentPixel = nullptr;

    // Takes a reference and a lock that last until destroy. The reset forgets whatever the cursor
    // held, so a cursor in use must be destroyed before it is created again. On failure the handle
    // ends up null, which is what isValid tests, and destroy then does nothing.
    void create(WrenImage* image) {
        *this = PixelCursor{};
        imageHandle = image;
        if (!image) return;
        WrenImageAddRef(image);
        if (!WrenImageLock(&lockInfo, image, nullptr)) {
            WrenImageFree(image);
            imageHandle = nullptr;
            return;
        }
        isLocked = 1;
        rowStart = lockInfo.base;
        currentPixel = reinterpret_cast<uint32_t*>(rowStart);
        atEnd = lockInfo.width <= 0 || lockInfo.height <= 0;
    }
    bool isValid() const { return imageHandle != nullptr; }
    // Narrows the walk to the top-left width x height pixels.
    void limitTo(int32_t width, int32_t height) {
        // Only the counts shrink; the stride stays, so advance still finds the start of the next
        // row. Call this before the first advance, as the indices must not already lie beyond the
        // new counts.
        lockInfo.width = std::min(lockInfo.width, width);
        lockInfo.height = std::min(lockInfo.height, height);
        if (lockInfo.width <= 0 || lockInfo.height <= 0) atEnd = 1;
    }
    // In a 3 x 2 area the first two calls move along row 0, the third goes to the start of row 1,
    // and the sixth sets atEnd without moving the pointer.
    void advance() {
        if (atEnd) return;
        if (++columnIndex < uint32_t(lockInfo.width)) {
            ++currentPixel;
            return;
        }
        if (++rowIndex < uint32_t(lockInfo.height)) {
            rowStart += lockInfo.stride;
            columnIndex = 0;
            currentPixel = reinterpret_cast<uint32_t*>(rowStart);
            return;
        }
        atEnd = 1;
    }
    void destroy() {
        if (!imageHandle) return;
        // The lock is given back while the reference is still held.
        if (isLocked) WrenImageUnlock(&lockInfo);
        WrenImageFree(imageHandle);
        imageHandle = nullptr;
        isLocked = 0;
    }
};

// Every pixel of the area the two images share: target = source XOR mask.
int32_t InvertApply(FilterImage* image, FilterProgress* progress, uint32_t mask) {
    if (!UsableImages(image)) return 0;
    PixelCursor target, source;
    target.create(image->target);
    source.create(image->source);
    int32_t result = 0;
    if (target.isValid() && source.isValid()) {
        // Rows aligned from the top-left corner; neither walk leaves its image.
        const int32_t w = std::min(target.lockInfo.width, source.lockInfo.width);
        const int32_t h = std::min(target.lockInfo.height, source.lockInfo.height);
        target.limitTo(w, h);
        source.limitTo(w, h);
        // Both walks have the same size and move in step, so the target's end is the source's too.
        // Target pixels outside the shared area keep their values.
        while (!target.atEnd) {
            *target.currentPixel = *source.currentPixel ^ mask;
            target.advance();
            source.advance();
        }
        result = DoneUnlessStopped(progress);
    }
    source.destroy();
    target.destroy();
    return result;
}

int32_t InvertColorApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    // Flips the three low bytes and keeps the top one: 0x80102030 becomes 0x80EFDFCF.
    return InvertApply(image, progress, 0x00FFFFFFu);
}

int32_t InvertKeyApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    // Flips the top byte alone: 0x80102030 becomes 0x7F102030.
    return InvertApply(image, progress, 0xFF000000u);
}

// Copy of the source, then one field operation on the target.
template <void (*Operation)(WrenImage*, int32_t), int32_t Field>
int32_t FieldApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    if (!UsableImages(image)) return 0;
    // The operation is handed only the target, so the source's pixels must be there before it
    // runs.
    if (!WrenImageCopy(image->target, image->source)) return 0;
    Operation(image->target, Field);
    return DoneUnlessStopped(progress);
}

int32_t HorizontalRisetimeApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    if (!UsableImages(image)) return 0;
    if (!WrenImageCopy(image->target, image->source)) return 0;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image->target, nullptr)) return 0;
    // Rows from extentHeight down stay plain copies of the source; an extent of 0 or less filters
    // none.
    const int32_t rows = std::min(image->extentHeight, li.height);
    // One filter, made for the locked width, serves all rows and is freed after the loop. If it
    // cannot be made the answer is 0, though the target already holds the copy.
    void* filter = WrenRowFilterCreate(li.width, 5, 10, 1, 2);
    if (!filter) {
        WrenImageUnlock(&li);
        return 0;
    }
    for (int32_t y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        WrenRowFilterApply(row, row, filter);
    }
    WrenFree(filter);
    WrenImageUnlock(&li);
    return DoneUnlessStopped(progress);
}

// An end-exclusive rectangle set on a view, whose rectangles are inclusive.
bool SetViewRect(WrenImage* view, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // 0, 10, 720, 20 becomes {0, 10, 719, 19}. An empty rectangle is refused before the view is
    // touched.
    const int32_t inclusive[4] = {left, top, right - 1, bottom - 1};
    return right > left && bottom > top && WrenViewRestrictRect(view, inclusive) != 0;
}

int32_t MonochromeApply(FilterImage* image, KUV*, FilterProgress* progress, FilterHeader*) {
    if (!UsableImages(image)) return 0;
    constexpr int32_t kBand = 10;
    const int32_t height = std::max(image->areaHeight, 0);
    // Rounds up: a height of 25 gives 3 bands, rows 0-9, 10-19 and 20-24, the last one cut short
    // by the limit on bottom. A height of 0 gives no bands, and the run still counts as done
    // unless stopped.
    const int32_t bands = height / kBand + (height % kBand ? 1 : 0);
    int32_t top = 0, bottom = std::min(height, kBand);
    WrenImage* source = WrenViewCreate(image->source);
    WrenImage* target = WrenViewCreate(image->target);
    int32_t result = 0;
    if (source && target) {
        // A stop is looked for before each band, and the bands already converted stay in the
        // target.
        for (int32_t band = 1; band <= bands && FilterShouldContinue(progress); ++band) {
            // A band that lies outside either image is left alone.
            if (SetViewRect(source, 0, top, image->areaWidth, bottom) &&
                SetViewRect(target, 0, top, image->areaWidth, bottom))
                WrenMonochrome(target, source);
            top += kBand;
            bottom = std::min(bottom + kBand, height);
            ReportFilterProgress(band, bands, progress);
        }
        result = DoneUnlessStopped(progress);
    }
    WrenImageFree(target);
    WrenImageFree(source);
    return result;
}

}  // namespace

int RegisterHorizontalRisetime(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Horizontal Risetime", nullptr, nullptr, HorizontalRisetimeApply);
}
// The argument is not the number in the name: in all four pairs of field filters, Field 1 passes 1
// and Field 2 passes 0.
int RegisterRepeatField1(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Repeat Field 1", nullptr, nullptr, FieldApply<WrenFieldRepeat, 1>);
}
int RegisterRepeatField2(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Repeat Field 2", nullptr, nullptr, FieldApply<WrenFieldRepeat, 0>);
}
int RegisterInterpolateField1(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Interpolate Field 1", nullptr, nullptr,
                             FieldApply<WrenFieldInterpolate, 1>);
}
int RegisterInterpolateField2(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Interpolate Field 2", nullptr, nullptr,
                             FieldApply<WrenFieldInterpolate, 0>);
}
int RegisterAdaptiveField1(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Adaptive Field 1", nullptr, nullptr, FieldApply<WrenFieldAdaptive, 1>);
}
int RegisterAdaptiveField2(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Adaptive Field 2", nullptr, nullptr, FieldApply<WrenFieldAdaptive, 0>);
}
int RegisterAverageField1(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Average Field 1", nullptr, nullptr, FieldApply<WrenFieldAverage, 1>);
}
int RegisterAverageField2(FilterHeader* h) {
    return FillBuiltinHeader(h, "VideoCleanup", "Average Field 2", nullptr, nullptr, FieldApply<WrenFieldAverage, 0>);
}
int RegisterMonochrome(FilterHeader* h) {
    return FillBuiltinHeader(h, "Color Adjustment", "Monochrome", nullptr, nullptr, MonochromeApply);
}
int RegisterInvertColor(FilterHeader* h) {
    return FillBuiltinHeader(h, "Color Adjustment", "Invert Color", nullptr, nullptr, InvertColorApply);
}
int RegisterInvertKey(FilterHeader* h) {
    return FillBuiltinHeader(h, "Alpha Adjustment", "Invert Key", nullptr, nullptr, InvertKeyApply);
}
