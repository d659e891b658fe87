// Template thumbnail records, the step time of a page's fourth layer and the
// alignment of a tab field.
#include "timed_steps.h"

#include <cstring>

#include "engine_settings.h"
#include "record/layout_internal.h"
#include "text_model.h"

namespace {

// Finds the pixels inside a thumbnail record, works out a page's step period and aligns a tab
// field; the three jobs share no state. The parser reads header words by copying, so the data need
// not be aligned, and checks the pixel range against the record size before it reports success.
// The step period and the alignment both write to the page or element they are given, so calling
// them is not a mere query.
uint32_t word(const void* data, int index) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * index, 4);
    return v;
}

// Width x height pixels starting at byte `at` lie inside size bytes.
bool pixelsFit(int64_t at, int64_t width, int64_t height, int64_t size) {
    return width > 0 && height > 0 && at >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
           at + width * height * 4 <= size;
}

}  // namespace

// The result points into data and copies nothing, so data must outlive it. On false, out is left
// as it was.
bool ThumbnailRecordParse(int recordType, const void* data, int64_t size, int32_t thumbWidth, int32_t thumbHeight,
                          ThumbnailPixels* out) {
    if (!data || size <= 0 || !out) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int64_t at = 0, width = 0, height = 0;
    if (recordType == THUMB_RECORD_PAGE) {
        if (size >= 24 && word(data, 0) == THUMB_MAGIC_1 && word(data, 1) == THUMB_MAGIC_2) {
            // Read as signed, so a size with the top bit set turns negative and pixelsFit refuses
            // it.
            width = int32_t(word(data, 3));
            height = int32_t(word(data, 4));
            at = 24;
        } else {
            // Without the two magic words the record is bare pixels, and only an exact size is
            // accepted: 160 x 120 needs 76800 bytes.
            if (size != int64_t(thumbWidth) * thumbHeight * 4) return false;
            width = thumbWidth;
            height = thumbHeight;
        }
    } else if (recordType == THUMB_RECORD_IMAGE) {
        if (size < 20) return false;
        width = int32_t(word(data, 1));
        height = int32_t(word(data, 2));
        // The stored offset counts from the end of the 20-byte header: 12 puts the pixels at byte
        // 32. A negative one would point back into the header and is refused.
        at = 20 + int64_t(int32_t(word(data, 4)));
        if (at < 20) return false;
    } else {
        return false;
    }
    if (!pixelsFit(at, width, height, size)) return false;
    *out = ThumbnailPixels{bytes + at, int32_t(width), int32_t(height)};
    return true;
}

int PlayoutFramesPerSecond(int scanMode) { return (scanMode & 1) ? 25 : 30; }

int PlayoutCountLayerElements(LAYOUT_REC* page, int layer) {
    if (!page || layer < 0 || layer >= LAYOUT_LAYERS) return 0;
    return lay::count(page, page->GEFirst[layer], 4) + lay::count(page, page->TEFirst[layer], 4);
}

int32_t PlayoutStepPeriod(LAYOUT_REC* page, int steps, int fps) {
    if (!page || steps <= 0 || fps <= 0) return 0;
    if (!(page->pFLAGS & PAGE_STEPS_CONVERTED)) {
        // Rewrites the page's own value, once only, guarded by the flag. With pEFFARG 2, fps 30
        // and steps 3 it becomes 20, and the period is 20 * 1000 / 90 = 222. A later call starts
        // from the stored 20.
        page->pEFFARG = uint16_t(page->pEFFARG * (fps / steps));
        page->pFLAGS |= PAGE_STEPS_CONVERTED;
    }
    return int32_t(int64_t(page->pEFFARG) * 1000 / (int64_t(fps) * steps));
}

int TEAlignToSafeArea(LAYOUT_REC* page, TE_RECORD* te, int mode) {
    // Unknown modes return mode - 2, so -1 gives -3 and 3 gives 1, and nothing is moved.
    if (mode < 0 || mode > 2) return mode - 2;
    if (!page || !te) return 0;
    int chars = 0;
    TECountChars(page, te, nullptr, &chars);
    // A caret index outside the text has no field to measure, so the element stays where it is.
    if (te->txIndex < 0 || te->txIndex > chars) return 0;
    int first = 0, last = 0;
    TEFindTabField(page, te, te->txIndex, &first, &last);
    const int16_t width = int16_t(TEMeasureCharRange(page, te, first, last, nullptr));
    EngineRect safe{};
    CgGetSafeTitleArea(page, &safe);
    const int16_t origin = page->tabPos[0];
    switch (mode) {
    case 0:
        te->txTLXPos = int16_t(int16_t(safe.left) - origin);
        return te->txTLXPos;
    case 1:
        // Positions are stored relative to the first tab position. For a page 720 wide, origin 40
        // and field width 100, this gives 360 - 40 - 50 = 270. This mode returns half the width,
        // here 50, while the other two return the new position.
        te->txTLXPos = int16_t(int16_t(page->pXPIXELS / 2) - origin - int16_t(width / 2));
        return int16_t(width / 2);
    default:
        te->txTLXPos = int16_t(int16_t(safe.right) - origin - width);
        return te->txTLXPos;
    }
}
