/*
 * Draws a striped selection outline over a device context and lets it move by switching between
 * four brushes. Each outline keeps its own scaled bitmaps, rebuilt only when the destination or
 * source rectangle changes, so advancing the phase costs no new scaling. The brushes are shared by
 * the process and made by NewSelectionOutline, which therefore comes before drawing. Advancing,
 * enabling or suspending only changes state; the caller has to draw again to make it visible.
 */
#include "selection_outline.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "outline_builder.h"

namespace {

constexpr DWORD kNotPatternOrSource = 0x000300AA;  // NOT (pattern OR source)
constexpr DWORD kSourceOrNotPattern = 0x00CF0224;  // source OR NOT pattern

HBRUSH gPatterns[4];
std::atomic<int32_t> gBuilds{0};

// Four 8 x 8 stripe brushes for the process, made pixel by pixel in a one-bit
// bitmap (white = 1: drawn in a context's background colour).
void makePatterns() {
    if (gPatterns[0]) return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    for (int k = 0; k < 4; ++k) {
        HBITMAP bits = CreateBitmap(8, 8, 1, 1, nullptr);
        if (!bits) continue;
        HGDIOBJ old = SelectObject(dc, bits);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                SetPixel(dc, x, y, OutlinePatternWhite(k, x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // The bitmap must leave the device context before it is made into a brush. The brush keeps
        // its own copy of the pattern, so the bitmap can then be deleted.
        SelectObject(dc, old);
        gPatterns[k] = CreatePatternBrush(bits);
        DeleteObject(bits);
    }
    DeleteDC(dc);
}

// Lets the public functions accept a null holder and do nothing.
SelectionOutline* of(SelectionOutlineHolder* h) { return h ? h->outline : nullptr; }

void clearCache(SelectionOutline* o) {
    if (o->outline) DeleteObject(o->outline);
    if (o->scratch) DeleteObject(o->scratch);
    o->outline = o->scratch = nullptr;
    CorvanePlaneFree(o->mask);
    o->mask = nullptr;
    // Zeroing the remembered destination makes the next draw to another rectangle rebuild from the
    // new mask.
    std::memset(o->lastDestination, 0, sizeof o->lastDestination);
}

// Unlike clearCache this keeps the mask, which the rebuild that follows still needs.
void dropBitmaps(SelectionOutline* o) {
    if (o->outline) DeleteObject(o->outline);
    if (o->scratch) DeleteObject(o->scratch);
    o->outline = o->scratch = nullptr;
}

// The outline of the source rectangle of the mask scaled to width x height, as a
// device bitmap: black on the outline, white elsewhere; a second bitmap of the
// same size is made as the drawing's scratch.
void build(SelectionOutline* o, HDC dc, int32_t width, int32_t height, const int32_t* source) {
    if (!o->mask) return;
    CorvanePlane* scaled = CorvanePlaneCreate(width, height);
    if (!scaled) return;
    const int32_t whole[4] = {0, 0, width, height};
    if (!CorvanePlaneScaleRect(scaled, whole, o->mask, source)) {
        CorvanePlaneFree(scaled);
        return;
    }
    // Tells the builder which sides of the source lie on the border of the mask; a zoomed-in part
    // has sides that are mere cuts.
    const OutlineEdges edges{source[0] == 0, source[1] == 0, source[2] == o->mask->width,
                             source[3] == o->mask->height};
    const std::vector<uint8_t> on = BuildOutlinePixels(scaled->rows, width, height, scaled->pitch, edges);
    CorvanePlaneFree(scaled);
    // Counts computed outlines, even if creating the bitmaps fails afterwards.
    ++gBuilds;

    HBITMAP outline = CreateCompatibleBitmap(dc, width, height);
    HBITMAP scratch = outline ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!scratch) {
        if (outline) DeleteObject(outline);
        return;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFFu);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (on[i]) pixels[i] = 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height means top row first, the order in which the pixels are laid out. At 32
    // bits per pixel the rows need no padding.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (!SetDIBits(dc, outline, 0, UINT(height), pixels.data(), &bi, DIB_RGB_COLORS)) {
        DeleteObject(outline);
        DeleteObject(scratch);
        return;
    }
    o->outline = outline;
    o->scratch = scratch;
}

}  // namespace

SelectionOutlineHolder* NewSelectionOutline(const CorvanePlane* mask) {
    makePatterns();
    auto* h = new SelectionOutlineHolder{new SelectionOutline{}};
    h->outline->enabled = 1;
    if (mask) SetOutlineMask(h, mask);
    return h;
}

// The outline works on a plane of its own, so the caller keeps ownership of the mask. A null mask
// leaves nothing to build, and drawing then shows nothing.
void SetOutlineMask(SelectionOutlineHolder* holder, const CorvanePlane* mask) {
    SelectionOutline* o = of(holder);
    if (!o) return;
    clearCache(o);
    if (!mask) return;
    o->mask = CorvanePlaneCreate(mask->width, mask->height);
    if (o->mask) CorvanePlaneCopy(o->mask, mask);
}

void DeleteSelectionOutline(SelectionOutlineHolder* holder) {
    if (!holder) return;
    if (SelectionOutline* o = holder->outline) {
        clearCache(o);
        delete o;
    }
    delete holder;
}

void DrawSelectionOutline(SelectionOutlineHolder* holder, HDC dc, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t sourceLeft, int32_t sourceTop, int32_t sourceRight,
                          int32_t sourceBottom) {
    SelectionOutline* o = of(holder);
    if (!o || !dc || !o->enabled || o->suspended) return;
    // The destination includes its right and bottom pixels, so 10 to 19 is 10 wide. The source
    // rectangle excludes them: its right equals the mask width when it reaches the edge.
    const int32_t width = right - left + 1, height = bottom - top + 1;
    if (width <= 0 || height <= 0) return;
    const int32_t destination[4] = {left, top, right, bottom};
    const int32_t source[4] = {sourceLeft, sourceTop, sourceRight, sourceBottom};
    if (std::memcmp(destination, o->lastDestination, sizeof destination) ||
        std::memcmp(source, o->lastSource, sizeof source)) {
        std::memcpy(o->lastDestination, destination, sizeof destination);
        std::memcpy(o->lastSource, source, sizeof source);
        dropBitmaps(o);
        build(o, dc, width, height, source);
    }
    HBRUSH pattern = OutlinePatternBrush(o);
    if (!o->outline || !pattern) return;
    // The outline lands one pixel up and left of the destination, but not below 0: left 10 gives
    // 9, left 1 gives 0.
    const int32_t x = left < 2 ? 0 : left - 1, y = top < 2 ? 0 : top - 1;
    HDC outlineDc = CreateCompatibleDC(dc);
    HDC scratchDc = outlineDc ? CreateCompatibleDC(dc) : nullptr;
    if (scratchDc) {
        HGDIOBJ oldOutline = SelectObject(outlineDc, o->outline);
        HGDIOBJ oldScratch = SelectObject(scratchDc, o->scratch);
        HGDIOBJ oldBrush = SelectObject(scratchDc, pattern);
        // A one-bit brush takes its colours from the device context: 0 bits use the text colour
        // and 1 bits the background colour.
        SetTextColor(scratchDc, RGB(0, 0, 0));
        SetBkColor(scratchDc, RGB(255, 255, 255));
        // Two passes paint only outline pixels. Here the scratch is white where the outline meets
        // a black stripe and black elsewhere, so SRCPAINT turns those pixels white and leaves the
        // others. The second scratch is black only where the outline meets a white stripe, so
        // SRCAND turns those black.
        BitBlt(scratchDc, 0, 0, width, height, outlineDc, 0, 0, kNotPatternOrSource);
        BitBlt(dc, x, y, width, height, scratchDc, 0, 0, SRCPAINT);
        BitBlt(scratchDc, 0, 0, width, height, outlineDc, 0, 0, kSourceOrNotPattern);
        BitBlt(dc, x, y, width, height, scratchDc, 0, 0, SRCAND);
        SelectObject(scratchDc, oldBrush);
        SelectObject(scratchDc, oldScratch);
        SelectObject(outlineDc, oldOutline);
        DeleteDC(scratchDc);
    }
    if (outlineDc) DeleteDC(outlineDc);
}

void AdvanceOutlinePhase(SelectionOutlineHolder* holder) {
    // Runs 0, 1, 2, 3 and back to 0, matching the four brushes.
    if (SelectionOutline* o = of(holder)) o->phase = (o->phase + 1) % 4;
}
void EnableOutline(SelectionOutlineHolder* holder) {
    if (SelectionOutline* o = of(holder)) o->enabled = 1;
}
void DisableOutline(SelectionOutlineHolder* holder) {
    if (SelectionOutline* o = of(holder)) o->enabled = 0;
}
// Independent of the enabled flag: resuming a disabled outline does not make it draw.
void SuspendOutline(SelectionOutlineHolder* holder) {
    if (SelectionOutline* o = of(holder)) o->suspended = 1;
}
void ResumeOutline(SelectionOutlineHolder* holder) {
    if (SelectionOutline* o = of(holder)) o->suspended = 0;
}

HBRUSH OutlinePatternBrush(const SelectionOutline* o) {
    if (!o || o->phase < 0 || o->phase > 3) return nullptr;
    return gPatterns[o->phase];
}

int32_t SelectionOutlineBuildCount() { return gBuilds.load(); }
