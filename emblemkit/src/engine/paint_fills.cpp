// Fills, gradients, image compositing, the clone fill and the offset tool.
#include "paint_fills.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane.h"
#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_blend_tables.h"
#include "paint_operations.h"
#include "row_readers.h"
#include "view_rect.h"
#include "wrenmix_relief.h"
#include "wrenmix_view.h"

using namespace emblemkit;

namespace {

// Channel switches as callers pass them: any nonzero value enables, and setEnables stores 0 or 1.
struct Enables {
    int32_t r, g, b, a;
};

bool usable(const PaintEngine* e) { return e && e->documentTracker && e->document; }

// The area of every operation: the selection's cached bounds, the document without a selection.
void areaOf(PaintEngine* e, int32_t* r) {
    // A false result means there are no selection bounds to use, so the operation covers the whole
    // document.
    if (!PaintEngineUpdateSelectionBounds(e, r)) {
        r[0] = r[1] = 0;
        r[2] = e->width;
        r[3] = e->height;
    }
}

// The document mark decides what Commit composites and clears, the display mark what is redrawn.
// The display tracker exists only while a display is attached.
void markArea(PaintEngine* e, const int32_t* r) {
    if (e->displayTracker) e->displayTracker->MarkRect(r);
    e->documentTracker->MarkRect(r);
}

// The coverage plane over the area (outside it stays 0: only marked tiles are
// cleared at the commit).
void coverArea(PaintEngine* e, const int32_t* r, uint8_t value) {
    CorvanePlane* coverage = EnsureCoverage(e);
    CorvanePlane part{};
    // A copy, because the lock takes a rectangle it may change, while the caller goes on using its
    // own.
    int32_t rect[4] = {r[0], r[1], r[2], r[3]};
    if (coverage && CorvanePlaneLock(coverage, rect, &part)) CorvanePlaneFill(&part, value);
}

// Unlike PaintEngineSetChannelMask this does not commit first, so pending work would be composited
// with the new switches.
void setEnables(PaintEngine* e, const Enables& en) {
    PaintSettings& s = e->settings;
    s.redEnabled = en.r ? 1 : 0;
    s.greenEnabled = en.g ? 1 : 0;
    s.blueEnabled = en.b ? 1 : 0;
    s.alphaEnabled = en.a ? 1 : 0;
}

// Must follow the commit of older work, which resets the compositor. The last argument says
// whether the compositor also updates the alpha plane.
void install(PaintEngine* e, PaintRegionCompositor c, PaintCombiner combiner, PaintPixelOperation op, int32_t writeAlpha) {
    e->settings.current = {c, combiner, op};
    e->settings.writeAlphaPlane = writeAlpha;
}

// The area fill: the coverage value over the area, composited at once.
int32_t areaFill(PaintEngine* e, const Enables& en, uint32_t colour, uint8_t coverage, uint8_t strength,
                 PaintFunctionSet set, int32_t writeAlpha) {
    // Finishes older work under its own settings before they are overwritten. The new colour,
    // switches, opacity and strength stay in the settings after the fill.
    PaintEngineCommit(e);
    e->settings.colour = colour;
    setEnables(e, en);
    e->settings.opacity = 255;
    e->settings.textureStrength = strength;
    install(e, set.compositor, set.combiner, set.operation, writeAlpha);
    int32_t area[4];
    areaOf(e, area);
    coverArea(e, area, coverage);
    markArea(e, area);
    // Commit returns early without this flag, so the fill would not be drawn.
    e->uncommitted = 1;
    PaintEngineCommit(e);
    return 1;
}

// Sets the user's clone source aside for a temporary one, until PaintEngineRestoreSource. An
// earlier saved source must be restored first, or its reference would be overwritten here.
void saveSource(PaintEngine* e) {
    e->savedSourceSet = 1;
    e->savedSource = e->source;  // the reference moves
    e->source = nullptr;
    e->savedSourceOffsetX = e->sourceOffsetX;
    e->savedSourceOffsetY = e->sourceOffsetY;
    e->savedSourceOriginX = e->sourceOriginX;
    e->savedSourceOriginY = e->sourceOriginY;
    e->savedSourceTile = e->sourceTile;
}

// The caller owns the copy, whose pixel (0, 0) is the area's top left corner.
WrenImage* copyOfArea(PaintEngine* e, const int32_t* r) {
    WrenImage* copy = WrenImageCreate(r[2] - r[0], r[3] - r[1], 1);
    if (copy && MarkViewRect(e->documentView, r)) CopyViewPixels(copy, e->documentView);
    return copy;
}

// Floods the coverage plane from (x, y) and commits it at once. With en it paints the colour; with
// null it runs the alpha operation instead and leaves the channel switches as they were.
int32_t floodFill(PaintEngine* e, const Enables* en, uint32_t colour, int32_t x, int32_t y, int32_t tolerance,
                  uint8_t opacity, bool luminance) {
    if (!usable(e)) return 0;
    PaintEngineCommit(e);
    if (en) {
        e->settings.colour = colour;
        install(e, CompositeSelectedTextured, CombineWeighted, PixelPaintColour, 1);
        setEnables(e, *en);
    } else {
        install(e, CompositeSelectedTextured, CombineMixedMulAlpha, PixelAlphaToOpacity, 0);
    }
    e->settings.opacity = opacity;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage) return 0;
    // The alpha combiner visits all pixels of the area, including those the flood misses, so these
    // must carry 0.
    if (!en) CorvanePlaneFill(coverage, 0);
    WrenImage* image = e->document;
    WrenImage* lum = nullptr;
    if (luminance) {
        lum = WrenImageCreate(e->width, e->height, 1);
        if (!lum) return 0;
        // The grey copy only decides which pixels are alike; the paint still goes to the document.
        WrenLuminanceCopy(lum, e->document);
        image = lum;
    }
    // Tolerance is given in percent: 25 becomes 0.25.
    FloodPlane(image, coverage, x, y, float(tolerance) * 0.01f);
    WrenImageFree(lum);
    int32_t area[4];
    // What gets marked is the selection's bounds, not the extent of the flood, which limits the
    // commit to that area.
    areaOf(e, area);
    markArea(e, area);
    e->uncommitted = 1;
    PaintEngineCommit(e);
    // The flood may reach beyond the marked area.
    CorvanePlaneFill(coverage, 0);
    return 1;
}

// The step the gradients, the image composite and the transformation share.
void compositeSource(PaintEngine* e, const Enables& en, double x, double y, uint8_t coverage) {
    // Leaves the result uncommitted, so the source floats over the document on the display until
    // Commit writes it or Cancel drops it.
    int32_t area[4];
    areaOf(e, area);
    coverArea(e, area, coverage);
    markArea(e, area);
    // The source's first pixel lands on this document pixel. Fractions are cut towards zero, so
    // 10.7 becomes 10.
    e->sourceOriginX = int32_t(x);
    e->sourceOriginY = int32_t(y);
    e->sourceOffsetX = e->sourceOffsetY = 0;
    e->settings.opacity = 255;
    // Without a source there is nothing to lay down, and the display just shows the document.
    e->settings.current = {e->source ? SourceCompositorNormal : RefreshDocumentRegion, nullptr, nullptr};
    setEnables(e, en);
    e->uncommitted = 1;
    PaintEngineUpdateDisplay(e);
}

// A source that shares the document's pixels, while the region does too, is
// replaced by a private copy: writing the region must not disturb the reading.
void privateSource(PaintEngine* e, WrenImage* region) {
    if (!e->source || !WrenImagesOverlap(e->document, region, nullptr) ||
        !WrenImagesOverlap(e->document, e->source, nullptr))
        return;
    WrenImage* copy = WrenImageCreate(e->source->width, e->source->height, 1);
    if (!copy) return;
    CopyViewPixels(copy, e->source);
    // The slot takes a reference of its own, so the local one is released right after. If the copy
    // could not be created, the source stays as it was.
    PaintEngineSetCloneImage(e, copy);
    WrenImageFree(copy);
}

// The source pixel for document pixel (x, y), or false outside a source that does not repeat.
inline bool sourcePixel(const PaintEngine* e, int32_t x, int32_t y, uint32_t* out) {
    const WrenImage* s = e->source;
    // Computed in 64 bits, so large offsets and origins cannot overflow the sum.
    int64_t sx = int64_t(x) + e->sourceOffsetX - e->sourceOriginX, sy = int64_t(y) + e->sourceOffsetY - e->sourceOriginY;
    if (e->sourceTile) {
        sx %= s->width;
        sy %= s->height;
        // The remainder keeps the sign of a negative position: -5 in a source 100 wide stays -5,
        // and adding the width gives column 95.
        if (sx < 0) sx += s->width;
        if (sy < 0) sy += s->height;
    } else if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) {
        return false;
    }
    *out = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(s->pixels) + ptrdiff_t(sy) * s->stride)[sx];
    return true;
}

// Restores only the colour channels; each caller settles the alpha itself, because their rules for
// it differ.
inline uint32_t keepDisabled(const PaintSettings& s, uint32_t out, uint32_t d) {
    if (!s.redEnabled) out = (out & ~0x00FF0000u) | (d & 0x00FF0000u);
    if (!s.greenEnabled) out = (out & ~0x0000FF00u) | (d & 0x0000FF00u);
    if (!s.blueEnabled) out = (out & ~0x000000FFu) | (d & 0x000000FFu);
    return out;
}

// The common frame of the two source compositors: per pixel work(x, y, D,
// coverage, mask, texture) -> result, written into the region.
template <class Work>
void overRegion(PaintEngine* e, WrenImage* region, bool useSelection, bool useTexture, bool* alphaWriting, Work work) {
    PaintSelection* sel = e->selection;
    useSelection = useSelection && sel && sel->mask;
    useTexture = useTexture && sel && sel->texture;
    // Done before anything is locked or read, since it can replace e->source.
    privateSource(e, region);
    if (!e->source || !e->source->pixels) return;
    // True when the region is part of the document, as at a commit. A preview into the display
    // therefore leaves the alpha plane untouched.
    const bool shares = WrenImagesOverlap(e->document, region, nullptr) != 0;
    *alphaWriting = e->settings.writeAlphaPlane && shares;
    if (*alphaWriting) TouchAlphaPlane(e);
    int32_t rr[4], area[4];
    const int32_t whole[4] = {0, 0, e->width, e->height};
    // The view over the document is set to the area, so that doc[i] in the loop is the pixel
    // beneath dst[i].
    if (!WrenViewGetRect(region, rr) || !IntersectRect(area, whole, rr) || !MarkViewRect(e->documentView, area)) return;
    CorvanePlane* coverage = EnsureCoverage(e);
    WrenLockInfo li{};
    if (!coverage || !WrenImageLock(&li, region, e->documentView)) return;
    MaskRowReader masks(useSelection ? sel->mask : nullptr, area[0], area[1], area[2], area[3], useSelection ? 0 : 255,
                        sel ? sel->offsetX : 0, sel ? sel->offsetY : 0);
    PlaneRowReader textures(useTexture ? sel->texture : nullptr, area[0], area[1], area[2], area[3], 255);
    const int32_t w = std::min(li.width, area[2] - area[0]), h = std::min(li.height, area[3] - area[1]);
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y = area[1] + j;
        uint32_t* dst = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(j) * li.stride);
        const uint32_t* doc = reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(j) * li.secondStride);
        // Coverage and alpha are addressed by document coordinates, which is why both planes must
        // have the document's size.
        const uint8_t* k = coverage->rows + ptrdiff_t(y) * coverage->pitch + area[0];
        uint8_t* alpha = e->alphaPlane->rows + ptrdiff_t(y) * e->alphaPlane->pitch + area[0];
        const uint8_t* m = masks.Row();
        const uint8_t* t = textures.Row();
        // The work gets document coordinates, from which sourcePixel finds its place in the
        // source. Its result is stored for each pixel, so it must return the document pixel where
        // nothing is laid down.
        for (int32_t i = 0; i < w; ++i) dst[i] = work(area[0] + i, y, doc[i], k[i], m[i], t[i], &alpha[i]);
    }
    WrenImageUnlock(&li);
}

}  // namespace

// Lays the clone source over the document. Its alpha is scaled by coverage and by those of mask,
// texture and opacity that the flags admit. The texture counts in full here; textureStrength is
// not consulted.
void SourceImageCompositor(PaintEngine* e, WrenImage* region, int32_t useOpacity, int32_t useSelection,
                           int32_t useTexture) {
    if (!e || !region || !e->document || !e->documentView || !e->alphaPlane) return;
    const PaintSettings& s = e->settings;
    bool writing = false;
    overRegion(e, region, useSelection, useTexture, &writing,
               [&](int32_t x, int32_t y, uint32_t d, uint32_t c, uint32_t m, uint32_t t, uint8_t* alphaPixel) {
                   uint32_t wt = MultiplyTable[m][t];
                   if (useOpacity) wt = MultiplyTable[wt][s.opacity];
                   uint32_t f;
                   if (wt == 0 || c == 0 || !sourcePixel(e, x, y, &f)) return d;  // a would be 0
                   // With mask and texture at 255, opacity 128, full coverage and an opaque source
                   // pixel, a is 128. A source pixel of alpha 0 leaves the document as it is.
                   const uint32_t a = MultiplyTable[wt][MultiplyTable[c][f >> 24]];
                   if (a == 0) return d;
                   // Over a transparent pixel, or at full strength, the source colour is taken
                   // unmixed; otherwise it is blended over the document's.
                   uint32_t out = (d >> 24) == 0 || a == 255 ? (f & 0x00FFFFFFu) | a << 24 : PaintOver(f, a, d);
                   out = keepDisabled(s, out, d);
                   if (!s.alphaEnabled)
                       out = (out & 0x00FFFFFFu) | (d & 0xFF000000u);
                   else if (writing && c)
                       *alphaPixel = uint8_t(out >> 24);
                   return out;
               });
}

// The four variants differ only in the factors they admit: opacity, selection and texture, in this
// order. Whether the source repeats is decided by sourceTile, not by the variant.
void SourceCompositorPreview(PaintEngine* e, WrenImage* region) { SourceImageCompositor(e, region, 1, 1, 1); }
void SourceCompositorNormal(PaintEngine* e, WrenImage* region) { SourceImageCompositor(e, region, 1, 1, 0); }
void SourceCompositorRepeating(PaintEngine* e, WrenImage* region) { SourceImageCompositor(e, region, 0, 0, 0); }
void SourceCompositorFill(PaintEngine* e, WrenImage* region) { SourceImageCompositor(e, region, 0, 1, 1); }

// Fades from the document's pixel to the source's, weighted by selection and opacity. Coverage is
// ignored, so the whole marked area takes part, and transparent source pixels can erase.
void OffsetCompositor(PaintEngine* e, WrenImage* region, int32_t useSelection) {
    if (!e || !region || !e->document || !e->documentView || !e->alphaPlane) return;
    const PaintSettings& s = e->settings;
    bool writing = false;
    overRegion(e, region, useSelection, false, &writing,
               [&](int32_t x, int32_t y, uint32_t d, uint32_t, uint32_t m, uint32_t, uint8_t* alphaPixel) {
                   uint32_t f;
                   if (!sourcePixel(e, x, y, &f)) return d;
                   const uint32_t wt = MultiplyTable[m][s.opacity];
                   // The shares of source and document: with opacity 128, a full mask and two
                   // opaque pixels, l is 128 and j is 127, so the colours mix about equally and
                   // alpha stays 255. At weight 255 j is 0 and the source replaces the pixel.
                   const uint32_t l = MultiplyTable[wt][f >> 24], j = MultiplyTable[d >> 24][255 - wt];
                   const uint32_t alpha = std::min<uint32_t>(255, l + j);
                   // Stays 0 when both pixels are transparent, which also avoids dividing by zero.
                   uint32_t out = 0;
                   for (int sh = 0; sh < 24; sh += 8)
                       if (l + j) out |= (((d >> sh) & 255) * j + ((f >> sh) & 255) * l) / (l + j) << sh;
                   out = keepDisabled(s, out, d) | alpha << 24;
                   if (!s.alphaEnabled) {
                       // In the document a disabled alpha is kept as it is; in a preview it is
                       // multiplied by the mixed alpha.
                       const uint32_t kept = writing ? d >> 24 : MultiplyTable[d >> 24][alpha];
                       out = (out & 0x00FFFFFFu) | kept << 24;
                   } else if (writing) {
                       *alphaPixel = uint8_t(alpha);
                   }
                   return out;
               });
}

void OffsetCompositorSelected(PaintEngine* e, WrenImage* region) { OffsetCompositor(e, region, 1); }

// Paints the colour over the selection's bounds, weighted by coverage, mask and texture, and
// commits it.
int32_t PaintEngineFill(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t colour, uint8_t coverage,
                        uint8_t strength) {
    if (!usable(e)) return 0;
    return areaFill(e, {r, g, b, a}, colour, coverage, strength, {CompositeSelectedTextured, CombineWeighted, PixelPaintColour}, 1);
}

// Runs the same area fill with the erasing operation. The colour 0 it passes also becomes the
// engine's current colour.
int32_t PaintEngineClear(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint8_t coverage, uint8_t strength) {
    if (!usable(e)) return 0;
    return areaFill(e, {r, g, b, a}, 0, coverage, strength, {CompositeSelectedTextured, CombineWeighted, PixelAlphaErase}, 1);
}

// The value travels in the coverage plane, and the operation turns it into alpha. The mixing
// combiner lets mask and texture decide how much of the change each pixel gets, and the alpha
// plane is not written.
int32_t PaintEngineAlphaFill(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint8_t value, uint8_t strength) {
    if (!usable(e)) return 0;
    return areaFill(e, {r, g, b, a}, 0, value, strength,
                    {CompositeSelectedTextured, CombineMixedMulAlpha, PixelAlphaToCoverage}, 0);
}

// This and the next three calls differ in two choices for floodFill: paint or alpha operation, and
// comparing by colour or by luminance.
int32_t PaintEngineToleranceFill(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t colour, int32_t x,
                                 int32_t y, int32_t tolerance, uint8_t opacity) {
    const Enables en{r, g, b, a};
    return floodFill(e, &en, colour, x, y, tolerance, opacity, false);
}

int32_t PaintEngineLuminanceFill(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t colour, int32_t x,
                                 int32_t y, int32_t tolerance, uint8_t opacity) {
    const Enables en{r, g, b, a};
    return floodFill(e, &en, colour, x, y, tolerance, opacity, true);
}

// A null set of switches selects the alpha operation, so the colour 0 goes unused.
int32_t PaintEngineAlphaToleranceFill(PaintEngine* e, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity) {
    return floodFill(e, nullptr, 0, x, y, tolerance, opacity, false);
}

int32_t PaintEngineAlphaLuminanceFill(PaintEngine* e, int32_t x, int32_t y, int32_t tolerance, uint8_t opacity) {
    return floodFill(e, nullptr, 0, x, y, tolerance, opacity, true);
}

int32_t PaintEngineFillPolygon(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t colour, int32_t count,
                               const int32_t* points, uint8_t opacity, uint8_t strength) {
    // The points are x, y pairs, and fewer than three enclose no area.
    if (!usable(e) || !points || count < 3) return 0;
    PaintEngineCommit(e);
    int32_t area[4], box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, part[4];
    areaOf(e, area);
    for (int32_t i = 0; i < count; ++i) {
        box[0] = std::min(box[0], points[2 * i]);
        box[1] = std::min(box[1], points[2 * i + 1]);
        box[2] = std::max(box[2], points[2 * i]);
        box[3] = std::max(box[3], points[2 * i + 1]);
    }
    // A polygon outside the selection's bounds changes nothing and returns 0, though older work
    // has been committed by then.
    if (!IntersectRect(part, area, box)) return 0;
    markArea(e, part);
    CorvanePlane* coverage = EnsureCoverage(e);
    CorvanePlane inside{};
    int32_t lock[4] = {part[0], part[1], part[2], part[3]};
    if (!coverage || !CorvanePlaneLock(coverage, lock, &inside)) return 0;
    // The polygon in the coordinates of the locked part.
    std::vector<int32_t> moved(points, points + 2 * size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // With the lock's left edge at 100, a point at 130 becomes 30. The caller's array is left
        // alone because only the copy is shifted.
        moved[2 * i] -= lock[0];
        moved[2 * i + 1] -= lock[1];
    }
    // Inner pixels get full coverage; the opacity comes in later through PixelPaintColourScaled,
    // which reads it from the settings.
    CorvanePlaneFillPolygon(&inside, moved.data(), count, 255);
    e->settings.colour = colour;
    install(e, CompositeSelectedTextured, CombineWeighted, PixelPaintColourScaled, 1);
    setEnables(e, {r, g, b, a});
    e->settings.opacity = opacity;
    e->settings.textureStrength = strength;
    e->uncommitted = 1;
    PaintEngineUpdateDisplay(e);
    PaintEngineCommit(e);
    return 1;
}

namespace {

// Draws the gradient into an image of the document's size, composites that as a temporary source
// at the origin and commits, so colour and alpha vary together.
int32_t colourGradient(PaintEngine* e, const Enables& en, uint32_t c1, uint32_t c2, uint8_t a1, uint8_t a2,
                       uint8_t strength, bool radial, double x0, double y0, double x1, double y1) {
    if (!usable(e)) return 0;
    PaintEngineCommit(e);
    WrenImage* image = WrenImageCreate(e->width, e->height, 1);
    if (!image) return 0;
    const double stops[2] = {0.0, 1.0};
    // Each stop's opacity is packed into the top byte above its colour.
    const uint32_t colours[2] = {(c1 & 0x00FFFFFFu) | uint32_t(a1) << 24, (c2 & 0x00FFFFFFu) | uint32_t(a2) << 24};
    if (radial)
        CorvaneRadialGradient(image, x0, y0, x1, y1, stops, colours, 2, 80.0);
    else
        CorvaneLinearGradient(image, x0, y0, x1, y1, stops, colours, 2, 50.0);
    e->settings.textureStrength = strength;
    PaintEngineCompositeImage(e, en.r, en.g, en.b, en.a, image, 0.0, 0.0, 255);
    PaintEngineCommit(e);
    // The engine took its own reference and gave it up when the commit restored the old source, so
    // this releases the last one.
    WrenImageFree(image);
    return 1;
}

// Writes a ramp from start to end into the coverage plane, which PixelAlphaToCoverage then takes
// as alpha. The callable t gives the position along the ramp for a document pixel.
template <class Fraction>
int32_t alphaRamp(PaintEngine* e, const Enables& en, uint8_t start, uint8_t end, uint8_t strength, double denominator,
                  Fraction t) {
    if (!usable(e)) return 0;
    // Start and end points that coincide leave no direction, and t would divide by zero, so the
    // area gets the end value throughout.
    if (denominator == 0) return PaintEngineAlphaFill(e, en.r, en.g, en.b, en.a, end, strength);
    PaintEngineCommit(e);
    install(e, CompositeSelectedTextured, CombineMixedMulAlpha, PixelAlphaToCoverage, 0);
    setEnables(e, en);
    e->settings.textureStrength = strength;
    e->settings.opacity = 255;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage) return 0;
    int32_t area[4];
    areaOf(e, area);
    markArea(e, area);
    for (int32_t y = area[1]; y < area[3]; ++y) {
        uint8_t* row = coverage->rows + ptrdiff_t(y) * coverage->pitch;
        // Beyond the two ends the clamp holds the end values. From 200 to 100 at t = 0.25 the
        // result is 175. Only marked pixels are written, so the commit clears them again.
        for (int32_t x = area[0]; x < area[2]; ++x)
            row[x] = uint8_t(start + (double(end) - start) * std::clamp(t(x, y), 0.0, 1.0));
    }
    e->uncommitted = 1;
    PaintEngineCommit(e);
    return 1;
}

}  // namespace

int32_t PaintEngineLinearGradient(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint32_t c1, int32_t x0,
                                  int32_t y0, uint32_t c2, int32_t x1, int32_t y1, uint8_t a1, uint8_t a2,
                                  uint8_t strength) {
    return colourGradient(e, {r, g, b, a}, c1, c2, a1, a2, strength, false, x0, y0, x1, y1);
}

// The unnamed factor has no effect, and the points are cut to whole pixels before use.
int32_t PaintEngineRadialGradient(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, double, uint32_t c1,
                                  double x0, double y0, uint32_t c2, double x1, double y1, uint8_t a1, uint8_t a2,
                                  uint8_t strength) {
    return colourGradient(e, {r, g, b, a}, c1, c2, a1, a2, strength, true, int32_t(x0), int32_t(y0), int32_t(x1),
                          int32_t(y1));
}

int32_t PaintEngineAlphaLinearGradient(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, uint8_t start,
                                       int32_t x0, int32_t y0, uint8_t end, int32_t x1, int32_t y1, uint8_t strength) {
    // Projects the pixel onto the line between the points, as a fraction of its length: from (0,
    // 0) to (100, 0), column 25 gives 2500 / 10000 = 0.25.
    const double dx = double(x1) - x0, dy = double(y1) - y0, d = dx * dx + dy * dy;
    return alphaRamp(e, {r, g, b, a}, start, end, strength, d,
                     [&](int32_t x, int32_t y) { return ((x - x0) * dx + (y - y0) * dy) / d; });
}

int32_t PaintEngineAlphaRadialGradient(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, double k,
                                       uint8_t start, double x0, double y0, uint8_t end, double x1, double y1,
                                       uint8_t strength) {
    // Compares squared distances, with k weighting the vertical part. For k = 1, a pixel halfway
    // to the end point is therefore at 0.25 of the ramp, not at 0.5.
    const double d = (x1 - x0) * (x1 - x0) + k * (y1 - y0) * (y1 - y0);
    return alphaRamp(e, {r, g, b, a}, start, end, strength, d,
                     [&](int32_t x, int32_t y) { return ((x - x0) * (x - x0) + k * (y - y0) * (y - y0)) / d; });
}

// Shows the image at (x, y) as a floating source and leaves it uncommitted. The engine takes its
// own reference, so the caller keeps the one it has.
int32_t PaintEngineCompositeImage(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, WrenImage* image, double x,
                                  double y, uint8_t coverage) {
    if (!usable(e)) return 0;
    // Ends an earlier floating image first, so that saveSource puts aside the user's source and
    // not that image.
    PaintEngineRestoreSource(e);
    saveSource(e);
    e->settings.writeAlphaPlane = 1;
    e->source = WrenImageAddRef(image);
    e->sourceTile = 0;
    compositeSource(e, {r, g, b, a}, x, y, coverage);
    return 1;
}

// Fills the area from an image, either scaled to fit the selection's bounds or repeated from a
// given origin, and commits the result.
int32_t PaintEngineCloneFill(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, WrenImage* image,
                             int32_t offsetX, int32_t offsetY, int32_t tile, int32_t originAtBounds, int32_t originX,
                             int32_t originY, uint8_t coverage, uint8_t strength) {
    if (!usable(e) || !image) return 0;
    // Also needed for the order of steps: areaFill begins with a commit of its own, and with work
    // still pending that would restore the old source before the new one is used.
    PaintEngineCommit(e);
    PaintEngineRestoreSource(e);
    int32_t area[4];
    areaOf(e, area);
    if (area[2] <= area[0] || area[3] <= area[1]) return 0;
    saveSource(e);
    if (!tile) {
        WrenImage* scaled = WrenImageCreate(area[2] - area[0], area[3] - area[1], 1);
        if (scaled) WrenImageScale(scaled, image);
        // The engine takes over the only reference, which PaintEngineRestoreSource releases after
        // the fill. If the allocation failed the source is null and the compositor draws nothing.
        e->source = scaled;
        e->sourceTile = 0;
        e->sourceOffsetX = e->sourceOffsetY = 0;
        // The scaled image has exactly the area's size, so anchoring it at the corner maps it one
        // to one.
        e->sourceOriginX = area[0];
        e->sourceOriginY = area[1];
    } else {
        e->source = WrenImageAddRef(image);
        e->sourceTile = 1;
        e->sourceOffsetX = offsetX;
        e->sourceOffsetY = offsetY;
        // Anchoring at the bounds makes the pattern start at the selection's corner; otherwise it
        // keeps the given document position.
        e->sourceOriginX = originAtBounds ? area[0] : originX;
        e->sourceOriginY = originAtBounds ? area[1] : originY;
    }
    return areaFill(e, {r, g, b, a}, 0, coverage, strength, {SourceCompositorFill, nullptr, nullptr}, 1);
}

// Moves the picture with wrap-around and shows it uncommitted, so it can be called for each step
// of a drag. The document keeps its original pixels until Commit, which also brings the user's
// source back.
int32_t PaintEngineOffsetImage(PaintEngine* e, int32_t r, int32_t g, int32_t b, int32_t a, int32_t selection, int32_t x,
                               int32_t y, uint8_t opacity) {
    if (!usable(e) || !e->documentView) return 0;
    int32_t area[4];
    areaOf(e, area);
    e->settings.writeAlphaPlane = 1;
    if (e->savedSourceSet) {
        // The offset is being dragged: keep the source, follow the pointer.
        if (selection && e->source == e->document) {
            // The selection option was switched on during the drag, so the whole document is
            // exchanged for a copy of the area; the branch below does the reverse.
            WrenImage* copy = copyOfArea(e, area);
            WrenImageFree(e->source);
            e->source = copy;
        } else if (!selection && e->source != e->document) {
            WrenImageFree(e->source);
            e->source = WrenImageAddRef(e->document);
        }
    } else {
        saveSource(e);
        e->source = selection ? copyOfArea(e, area) : WrenImageAddRef(e->document);
        // Repeating makes what leaves one side return on the other: with a document 100 wide and x
        // = 10, column 0 samples -10, which wraps to 90.
        e->sourceTile = 1;
        e->sourceOffsetX = e->sourceOffsetY = 0;
    }
    e->sourceOriginX = x;
    e->sourceOriginY = y;
    markArea(e, area);
    e->settings.opacity = opacity;
    // No combiner is needed, since OffsetCompositor mixes source and document itself.
    e->settings.current = {OffsetCompositorSelected, nullptr, e->settings.current.operation};
    setEnables(e, {r, g, b, a});
    e->uncommitted = 1;
    PaintEngineUpdateDisplay(e);
    return 1;
}
