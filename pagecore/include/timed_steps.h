// The platform-free parts of the template thumbnails, the timed step run of a
// page's fourth layer and the alignment of a tab field to the safe area.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

// ---- template thumbnails ----
// Registry record types of the thumbnails: a page thumbnail (with or without
// its size header) and an image.
enum : int { THUMB_RECORD_PAGE = 12, THUMB_RECORD_IMAGE = 14 };
enum : uint32_t { THUMB_MAGIC_1 = 0x11223344u, THUMB_MAGIC_2 = 0x55667788u };

// The 32-bit pixels of a record: row after row, width x 4 bytes a row.
struct ThumbnailPixels {
    const void* pixels;
    int32_t width, height;
};
// Finds the pixels of a record of the given type and size in bytes. A page
// thumbnail without its header must be exactly thumbWidth x thumbHeight x 4
// bytes. Sizes must be positive and every pixel must lie inside the record;
// false (out untouched) otherwise.
bool ThumbnailRecordParse(int recordType, const void* data, int64_t size, int32_t thumbWidth, int32_t thumbHeight,
                          ThumbnailPixels* out);

// ---- the timed step run ----
enum : uint16_t { PAGE_STEPS_CONVERTED = 0x400 };
enum : int { STEP_LAYER = 4 };
// 25 frames a second for PAL (scan mode 1), else 30.
int PlayoutFramesPerSecond(int scanMode);
// The number of elements (graphic and text) of a layer that the run puts out.
int PlayoutCountLayerElements(LAYOUT_REC* page, int layer);
// Converts the page's step time to per-step units once (pFLAGS bit 0x400) and
// returns the timer period in milliseconds; 0 for no steps.
int32_t PlayoutStepPeriod(LAYOUT_REC* page, int steps, int fps);

// ---- alignment ----
// Moves the text element so that the tab field holding its caret lies at the
// safe area's left edge (mode 0), the page's centre (1) or the safe area's right
// edge (2); returns the new position (the half width for the centre). Other
// modes change nothing and return mode - 2; a NULL page or element, or a caret
// outside the element's text, change nothing and return 0.
int TEAlignToSafeArea(LAYOUT_REC* page, TE_RECORD* te, int mode);
