// The general region compositor and the weighting combiners.
#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_blend_tables.h"
#include "paint_operations.h"
#include "row_readers.h"
#include "view_rect.h"

using namespace emblemkit;

namespace {

// Puts back what the engine's channel enables keep: the disabled colour
// channels of o; a disabled alpha as alpha(o) (or through mulAlpha); an enabled
// one goes to the alpha plane when it is written.
inline void finishChannels(const PaintEngine* e, uint32_t* dst, uint32_t o, uint8_t* alphaPixel, int32_t writeAlpha,
                           bool mulAlpha) {
    const PaintSettings& s = e->settings;
    uint32_t p = *dst;
    // The operation has written all four bytes, so a disabled channel is put back from o, the
    // pixel before painting.
    if (!s.redEnabled) p = (p & ~0x00FF0000u) | (o & 0x00FF0000u);
    if (!s.greenEnabled) p = (p & ~0x0000FF00u) | (o & 0x0000FF00u);
    if (!s.blueEnabled) p = (p & ~0x000000FFu) | (o & 0x000000FFu);
    if (!s.alphaEnabled) {
        // With mulAlpha a disabled alpha is still scaled by the result's alpha, so an old alpha of
        // 200 under a result of 0 becomes 0 instead of staying 200.
        const uint32_t a = mulAlpha ? MultiplyTable[o >> 24][p >> 24] : o >> 24;
        p = (p & 0x00FFFFFFu) | a << 24;
    } else if (writeAlpha && alphaPixel) {
        *alphaPixel = uint8_t(p >> 24);
    }
    *dst = p;
}

// Multiplies coverage k, selection x and a texture factor. Strength g decides how far texture
// value u counts: g = 0 gives the factor 255, which ignores the texture, and g = 255 gives u
// itself.
inline uint32_t weightOf(uint32_t k, uint32_t x, uint32_t u, uint32_t g) {
    return MultiplyTable[k][MultiplyTable[255 - MultiplyTable[g][255 - u]][x]];
}

void combineWeighted(PaintEngine* e, uint32_t* dst, uint32_t o, uint8_t* alphaPixel, uint32_t k, uint32_t x,
                     uint32_t u, uint32_t g, int32_t writeAlpha, bool mulAlpha) {
    // An operation that returns false has declined the pixel: the original goes back and the alpha
    // plane is not written.
    PaintPixelOperation op = e->settings.current.operation;
    if (!op || !op(e, dst, o, weightOf(k & 255, x & 255, u & 255, g & 255))) {
        *dst = o;
        return;
    }
    finishChannels(e, dst, o, alphaPixel, writeAlpha, mulAlpha);
}

// Pixel operations that leave a pixel of weight 0 as it was: over them the
// compositor may skip the pixels that no dab reached.
bool leavesZeroWeight(PaintPixelOperation op) {
    // An operation absent from this list still works through the slower combiner path. One listed
    // here must really keep a pixel of weight 0, because CompositeCoverage then leaves it out
    // without calling it.
    const PaintPixelOperation ops[] = {
        PixelPaintColour,         PixelPaintColourScaled,   PixelAlphaErase,         PixelAlphaEraseScaled,
        PixelAlphaAdd,            PixelAlphaAddScaled,      PixelDodge,              PixelDodgeScaled,
        PixelBurn,                PixelBurnScaled,          PixelLightnessUp,        PixelLightnessUpScaled,
        PixelLightnessDown,       PixelLightnessDownScaled, PixelSaturationUp,       PixelSaturationUpScaled,
        PixelSaturationDown,      PixelSaturationDownScaled,
    };
    for (PaintPixelOperation o : ops)
        if (o == op) return true;
    return false;
}

}  // namespace

void CombineWeighted(PaintEngine* e, uint32_t* dst, uint32_t o, uint8_t* alphaPixel, uint32_t k, uint32_t x,
                     uint32_t u, uint32_t g, int32_t writeAlpha) {
    if (e && dst) combineWeighted(e, dst, o, alphaPixel, k, x, u, g, writeAlpha, false);
}

// Differs from CombineWeighted only while alpha is disabled, when the kept alpha is multiplied by
// the result's.
void CombineWeightedMulAlpha(PaintEngine* e, uint32_t* dst, uint32_t o, uint8_t* alphaPixel, uint32_t k, uint32_t x,
                             uint32_t u, uint32_t g, int32_t writeAlpha) {
    if (e && dst) combineWeighted(e, dst, o, alphaPixel, k, x, u, g, writeAlpha, true);
}

// Hands the operation the bare coverage and applies selection and texture afterwards, as a mix of
// result and original. This suits operations that take the coverage as a value to set, where
// weighting it beforehand would change that value instead of its effect.
void CombineMixedMulAlpha(PaintEngine* e, uint32_t* dst, uint32_t o, uint8_t* alphaPixel, uint32_t k, uint32_t x,
                          uint32_t u, uint32_t g, int32_t writeAlpha) {
    if (!e || !dst) return;
    PaintPixelOperation op = e->settings.current.operation;
    if (!op || !op(e, dst, o, k & 255)) {
        *dst = o;
        return;
    }
    const uint32_t v = MultiplyTable[255 - MultiplyTable[g & 255][255 - (u & 255)]][x & 255];
    const uint8_t* mv = MultiplyTable[v];
    const uint8_t* mr = MultiplyTable[255 - v];
    uint32_t mixed = 0;
    // Mixes the four bytes, alpha included, with complementary weights: v = 255 keeps the
    // operation's result and v = 0 gives o back.
    for (int sh = 0; sh < 32; sh += 8) mixed |= uint32_t(mv[(*dst >> sh) & 255] + mr[(o >> sh) & 255]) << sh;
    *dst = mixed;
    finishChannels(e, dst, o, alphaPixel, writeAlpha, true);
}

// Composites the pending coverage over the document's pixels into region, which can be part of the
// document at a commit or of the display for a preview. The unnamed opacity argument is not used;
// operations read the opacity from the settings.
void CompositeCoverage(PaintEngine* e, WrenImage* region, uint8_t, uint8_t strength, int32_t useSelection) {
    if (!e || !region || !e->settings.current.combiner || !e->document || !e->documentView || !e->alphaPlane) return;
    CorvanePlane* coverage = EnsureCoverage(e);
    if (!coverage) return;
    PaintSelection* sel = e->selection;
    const bool selected = useSelection && sel && sel->mask && !sel->coversAll;
    const bool textured = sel && sel->texture && strength != 0;

    int32_t regionRect[4], area[4];
    const int32_t whole[4] = {0, 0, e->width, e->height};
    if (!WrenViewGetRect(region, regionRect) || !IntersectRect(area, whole, regionRect)) return;
    int32_t writeAlpha = 0;
    // Only a region that shares the document's pixels may change the alpha plane, so a preview on
    // the display leaves it alone. The touch must come before the first write, to snapshot the old
    // alpha.
    if (e->settings.writeAlphaPlane && WrenImagesOverlap(e->document, region, nullptr)) {
        TouchAlphaPlane(e);
        writeAlpha = 1;
    }
    // Places the document view over the same rectangle, so that the lock below pairs each region
    // pixel with its document pixel.
    if (!MarkViewRect(e->documentView, area)) return;
    // The region's pixels (destination) beside the document's (source).
    WrenLockInfo li{};
    if (!WrenImageLock(&li, region, e->documentView)) return;
    int32_t lockRect[4] = {area[0], area[1], area[2], area[3]};
    CorvanePlane cov{}, alpha{};
    if (!CorvanePlaneLock(coverage, lockRect, &cov) || !CorvanePlaneLock(e->alphaPlane, lockRect, &alpha)) {
        WrenImageUnlock(&li);
        return;
    }
    const int32_t w = std::min({li.width, cov.width, alpha.width}), h = std::min({li.height, cov.height, alpha.height});
    // Without a selection the reader delivers 255, the neutral weight; with one, pixels outside
    // the mask count as 0. Both readers step down by themselves, so Row() must be called once for
    // each row, in order.
    MaskRowReader selRows(selected ? sel->mask : nullptr, area[0], area[1], area[2], area[3], selected ? 0 : 255,
                          sel ? sel->offsetX : 0, sel ? sel->offsetY : 0);
    PlaneRowReader texRows(textured ? sel->texture : nullptr, area[0], area[1], area[2], area[3], 255);
    PaintCombiner combine = e->settings.current.combiner;
    PaintPixelOperation op = e->settings.current.operation;
    // The weighting combiners over an operation that leaves weight 0 alone run
    // inline: the pixels no dab reached stay the source's, the paint colour is
    // laid without a call, and without selection or texture the weight is the
    // coverage itself. Any other pair goes through the combiner.
    const bool weighted = (combine == CombineWeighted || combine == CombineWeightedMulAlpha) && leavesZeroWeight(op);
    const bool mulAlpha = combine == CombineWeightedMulAlpha;
    const bool plain = !selected && !textured;
    const bool paintColour = op == PixelPaintColour || op == PixelPaintColourScaled;
    // One table row turns a weight into the paint's alpha. Only PixelPaintColourScaled brings in
    // the opacity; other operations use 255 here, hence row 0.
    const uint8_t* scale = RemainingAlphaTable[255 - (op == PixelPaintColourScaled ? e->settings.opacity : 255)];
    const uint32_t colour = e->settings.colour & 0x00FFFFFFu;
    const PaintSettings& set = e->settings;
    const bool allChannels = set.redEnabled && set.greenEnabled && set.blueEnabled && set.alphaEnabled;
    const bool keepAll = allChannels && !writeAlpha;
    const bool alphaOnly = allChannels && writeAlpha;  // only the alpha plane to write
    // When region and document view are the same memory, untouched pixels already hold their
    // result and need no copy.
    const bool inPlace = li.base == li.secondBase && li.stride == li.secondStride;
    const uint32_t g = strength;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(li.secondBase + ptrdiff_t(y) * li.secondStride);
        const uint8_t* k = cov.rows + ptrdiff_t(y) * cov.pitch;
        uint8_t* a = alpha.rows + ptrdiff_t(y) * alpha.pitch;
        const uint8_t* s = selRows.Row();
        const uint8_t* t = texRows.Row();
        if (!weighted) {
            // Runs for coverage 0 too, since such an operation may change a pixel that no dab
            // reached.
            for (int32_t x = 0; x < w; ++x) combine(e, &dst[x], src[x], &a[x], k[x], s[x], t[x], g, writeAlpha);
            continue;
        }
        for (int32_t x = 0; x < w;) {
            if (k[x] == 0) {
                // Outside the in-place case each skipped pixel must still be copied, which is why
                // the eight-byte jump below is limited to that case. Its bound x + 8 <= w keeps
                // the read within the row.
                if (!inPlace) dst[x] = src[x];
                ++x;
                // Runs that no dab reached: eight bytes at a time.
                uint64_t eight;
                while (inPlace && x + 8 <= w && (memcpy(&eight, k + x, 8), eight == 0)) x += 8;
                continue;
            }
            // Read before dst is written, because in place both are the same pixel.
            const uint32_t o = src[x];
            const uint32_t weight = plain ? k[x] : weightOf(k[x], s[x], t[x], g);
            uint32_t out;
            if (paintColour) {
                const uint32_t c = scale[weight];
                if (c == 0) {
                    dst[x++] = o;
                    continue;
                }
                // A fully transparent pixel takes the paint colour unmixed, so its hidden colour
                // does not bleed in: c = 128 over alpha 0 gives the pure colour at alpha 128.
                out = (o >> 24) == 0 || c == 255 ? colour | c << 24 : PaintOver(colour, c, o);
            } else if (weight == 0 || !op(e, &out, o, weight)) {
                // The weight can be 0 here although coverage is not, for example where the mask is
                // 0.
                dst[x++] = o;
                continue;
            }
            dst[x] = out;
            if (alphaOnly)
                a[x] = uint8_t(out >> 24);
            else if (!keepAll)
                finishChannels(e, &dst[x], o, &a[x], writeAlpha, mulAlpha);
            ++x;
        }
    }
    CorvanePlaneUnlock(&cov);
    CorvanePlaneUnlock(&alpha);
    WrenImageUnlock(&li);
}

void CompositeSelectedTextured(PaintEngine* e, WrenImage* region) {
    if (e) CompositeCoverage(e, region, e->settings.opacity, e->settings.textureStrength, 1);
}

// Strength 0 switches the texture off, so only the selection limits the dabs.
void CompositeSelected(PaintEngine* e, WrenImage* region) {
    if (e) CompositeCoverage(e, region, e->settings.opacity, 0, 1);
}

void CompositeUnselected(PaintEngine* e, WrenImage* region) {
    if (e) CompositeCoverage(e, region, e->settings.opacity, 0, 0);
}
