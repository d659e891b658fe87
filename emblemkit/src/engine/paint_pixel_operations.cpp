// Pixel operations and the combiners that do their mode's work themselves.
#include <cmath>

#include "paint_blend_tables.h"
#include "paint_colour_models.h"
#include "paint_operations.h"

namespace {

constexpr double k = 0.00392156862745098;  // the double closest to 1/255

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }
inline uint32_t withAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | a << 24; }
// Clamps before the conversion, because turning an out-of-range double into a byte is undefined,
// and truncates rather than rounds: 63.9 becomes 63.
inline uint8_t byteOf(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v); }

// opacity * c / 255, integer division, as a lookup.
inline uint32_t scaled(const PaintEngine* e, uint32_t value) {
    // The row is picked by the complement of the opacity, so the opacity must stay within 0 to
    // 255.
    return RemainingAlphaTable[255 - e->settings.opacity][value & 255];
}

// Returns 0 without touching *out when there is nothing to paint, a convention the other
// operations with a zero check share. A fully transparent pixel takes the paint colour outright
// with alpha c, so its leftover colour bits never mix in.
int32_t paintColour(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    const uint32_t s = e->settings.colour & 0x00FFFFFFu;
    *out = alphaOf(in) == 0 || c == 255 ? s | c << 24 : PaintOver(s, c, in);
    return 1;
}

// Screens the transparency with c, which amounts to alpha * (255 - c) / 255. With alpha 200 and c
// 128, screening 55 with 128 gives about 155, leaving an alpha near 100. The colour bits stay.
int32_t alphaErase(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    *out = withAlpha(in, 255u - ScreenTable[255 - alphaOf(in)][c]);
    return 1;
}

int32_t alphaAdd(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    *out = withAlpha(in, ScreenTable[alphaOf(in)][c]);
    return 1;
}

// Runs f on blue, green and red in turn and copies alpha. The result of f is or-ed in unmasked, so
// f must return 0 to 255 or it would spill into the next channel.
template <class F>
uint32_t eachColour(uint32_t in, F f) {
    uint32_t out = in & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) out |= uint32_t(f((in >> sh) & 255)) << sh;
    return out;
}

// Raises each channel, taken as 0 to 1, to a power that falls from 1 to 0 as c grows. With v 64
// and c 128 the power is about 0.498 and the result 128. At c 255 the power is 0, so even black
// becomes 255.
int32_t dodge(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    const double power = 1 - c * k;
    *out = eachColour(in, [&](uint32_t v) { return byteOf(255 * std::pow(v * k, power)); });
    return 1;
}

int32_t burn(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    // The power below would divide by zero here, so its limit is written directly: only a channel
    // already at 255 survives.
    if (c == 255) {
        *out = eachColour(in, [](uint32_t v) { return v < 255 ? 0u : 255u; });
        return 1;
    }
    // The power grows from 1 upwards, darkening everything between 0 and 255: v 128 with c 128
    // gives a power of about 2.008 and the result 63.
    const double power = 1 / (1 - c * k);
    *out = eachColour(in, [&](uint32_t v) { return byteOf(255 * std::pow(v * k, power)); });
    return 1;
}

// l and s run from 0 to 100, which the operations below rely on when they move towards either end.
struct Hls {
    double h = 0, l = 0, s = 0;
};

Hls hlsOf(uint32_t p) {
    Hls x;
    PaintRgbToHls(&x.h, &x.l, &x.s, (p >> 16) & 255, (p >> 8) & 255, p & 255);
    return x;
}

uint32_t fromHls(uint32_t in, const Hls& x) {
    double r, g, b;
    PaintHlsToRgb(&r, &g, &b, x.h, x.l, x.s);
    return (in & 0xFF000000u) | uint32_t(byteOf(r)) << 16 | uint32_t(byteOf(g)) << 8 | byteOf(b);
}

// Covers c/255 of the distance left to 100, so it cannot overshoot: l 40 with c 51 becomes 40 + 60
// * 0.2 = 52.
int32_t lightnessUp(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    Hls x = hlsOf(in);
    x.l += (100 - x.l) * c * k;
    *out = fromHls(in, x);
    return 1;
}

// Takes away c/255 of the present lightness: l 40 with c 51 becomes 32, and c 255 reaches 0.
int32_t lightnessDown(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    Hls x = hlsOf(in);
    x.l -= x.l * c * k;
    *out = fromHls(in, x);
    return 1;
}

int32_t saturationUp(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    Hls x = hlsOf(in);
    bool raise = true;
    if (x.s == 0) {
        // A grey pixel takes the paint colour's hue; a grey paint colour leaves it grey.
        const Hls paint = hlsOf(e->settings.colour);
        x.h = paint.h;
        raise = paint.s != 0;
    }
    // Closes c/255 of the gap to 100: s 50 with c 51 becomes 60.
    if (raise) x.s += (100 - x.s) * c * k;
    *out = fromHls(in, x);
    return 1;
}

int32_t saturationDown(PaintEngine*, uint32_t* out, uint32_t in, uint32_t c) {
    if (c == 0) return 0;
    Hls x = hlsOf(in);
    x.s -= x.s * c * k;
    *out = fromHls(in, x);
    return 1;
}

}  // namespace

// Makes two entry points from one worker: the plain one uses the low byte of value as it is, the
// Scaled one first reduces it by the opacity. The null check comes first because the scaling reads
// the engine's settings, and the byte limit keeps the table indexes in range.
#define PAINT_PIXEL_FORMS(name, work)                                                        \
    int32_t name(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t value) {               \
        return e && out ? work(e, out, in, value & 255) : 0;                                 \
    }                                                                                        \
    int32_t name##Scaled(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t value) {       \
        return e && out ? work(e, out, in, scaled(e, value)) : 0;                            \
    }
PAINT_PIXEL_FORMS(PixelPaintColour, paintColour)
PAINT_PIXEL_FORMS(PixelAlphaErase, alphaErase)
PAINT_PIXEL_FORMS(PixelAlphaAdd, alphaAdd)
PAINT_PIXEL_FORMS(PixelDodge, dodge)
PAINT_PIXEL_FORMS(PixelBurn, burn)
PAINT_PIXEL_FORMS(PixelLightnessUp, lightnessUp)
PAINT_PIXEL_FORMS(PixelLightnessDown, lightnessDown)
PAINT_PIXEL_FORMS(PixelSaturationUp, saturationUp)
PAINT_PIXEL_FORMS(PixelSaturationDown, saturationDown)
#undef PAINT_PIXEL_FORMS

int32_t PixelAlphaToCoverage(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t value) {
    if (!e || !out) return 0;
    // Here the opacity is the weight and c the target: alpha 200, c 100 and opacity 51 give (200 *
    // 204 + 100 * 51) / 255 = 180. A c of 0 still writes, pulling alpha towards 0.
    const uint32_t o = e->settings.opacity, c = value & 255;
    *out = withAlpha(in, (alphaOf(in) * (255 - o) + c * o) / 255);
    return 1;
}

int32_t PixelAlphaToOpacity(PaintEngine* e, uint32_t* out, uint32_t in, uint32_t value) {
    if (!e || !out) return 0;
    // The roles are swapped: the opacity is the target and c the weight, so c 0 writes the pixel
    // unchanged and still returns 1.
    const uint32_t o = e->settings.opacity, c = value & 255;
    *out = withAlpha(in, (alphaOf(in) * (255 - c) + o * c) / 255);
    return 1;
}

namespace {

void alphaRestore(PaintEngine* e, uint32_t* dst, uint32_t src, const uint8_t* alphaPixel, uint32_t coverage,
                  uint32_t mask, bool scaledForm) {
    *dst = src;
    if (!e || coverage == 0 || !e->settings.alphaEnabled || !alphaPixel) return;
    // w is the share of the alpha taken from *alphaPixel, the rest staying with src: w 0 keeps the
    // alpha of src and w 255 replaces it. The colour bits come from src in either case.
    uint32_t w = MultiplyTable[coverage][mask];
    if (scaledForm) w = MultiplyTable[w][e->settings.opacity];
    *dst = withAlpha(src, uint32_t(MultiplyTable[255 - w][alphaOf(src)]) + MultiplyTable[w][*alphaPixel]);
}

// Restores the disabled colour channels of *dst from src.
inline void keepDisabledColours(const PaintEngine* e, uint32_t* dst, uint32_t src) {
    const PaintSettings& s = e->settings;
    if (!s.redEnabled) *dst = (*dst & ~0x00FF0000u) | (src & 0x00FF0000u);
    if (!s.greenEnabled) *dst = (*dst & ~0x0000FF00u) | (src & 0x0000FF00u);
    if (!s.blueEnabled) *dst = (*dst & ~0x000000FFu) | (src & 0x000000FFu);
}

void lightnessByTexture(PaintEngine* e, uint32_t* dst, uint32_t src, uint32_t coverage, uint32_t mask,
                        uint32_t texture, uint32_t strength, bool scaledForm) {
    *dst = src;
    if (!e || coverage == 0) return;
    // Turns the texture byte into a signed amount around 127: 0 gives -254, 127 gives 0 and 254
    // gives 254. 255 is pinned because the formula would give 256.
    const int32_t s = texture == 255 ? 255 : 2 * int32_t(texture) - 254;
    const uint32_t w = scaledForm ? MultiplyTable[mask][MultiplyTable[coverage][e->settings.opacity]]
                                  : MultiplyTable[coverage][mask];
    // Evaluated left to right with each division truncating towards zero: s 100, strength 128 and
    // w 255 give 50, then 50. The sign of g picks darkening or lightening below.
    const int32_t g = s * int32_t(strength) / 255 * int32_t(w) / 255;
    int32_t written;
    if (g < 0)
        written = scaledForm ? PixelLightnessDownScaled(e, dst, src, uint32_t(-g)) : PixelLightnessDown(e, dst, src, uint32_t(-g));
    else
        written = scaledForm ? PixelLightnessUpScaled(e, dst, src, uint32_t(g)) : PixelLightnessUp(e, dst, src, uint32_t(g));
    // The operation reports 0 when its amount is 0, for instance at texture 127, and the pixel
    // then stays as src.
    if (!written) {
        *dst = src;
        return;
    }
    // Must follow the operation, since a change of lightness can alter all three colour channels.
    keepDisabledColours(e, dst, src);
}

}  // namespace

void CombinerAlphaRestore(PaintEngine* e, uint32_t* dst, uint32_t src, uint8_t* alphaPixel, uint32_t coverage,
                          uint32_t, uint32_t, uint32_t, int32_t) {
    // A repeating brush's dabs carry the selection themselves: the mask counts as 255.
    if (dst) alphaRestore(e, dst, src, alphaPixel, coverage, 255, false);
}

void CombinerAlphaRestoreScaled(PaintEngine* e, uint32_t* dst, uint32_t src, uint8_t* alphaPixel, uint32_t coverage,
                                uint32_t selection, uint32_t, uint32_t, int32_t) {
    // Unlike the form above, the selection weighs in as the mask, and the opacity as well.
    if (dst) alphaRestore(e, dst, src, alphaPixel, coverage, selection, true);
}

void CombinerLightnessByTexture(PaintEngine* e, uint32_t* dst, uint32_t src, uint8_t*, uint32_t coverage, uint32_t,
                                uint32_t texture, uint32_t strength, int32_t) {
    if (dst) lightnessByTexture(e, dst, src, coverage, 255, texture, strength, false);
}

void CombinerLightnessByTextureScaled(PaintEngine* e, uint32_t* dst, uint32_t src, uint8_t*, uint32_t coverage,
                                      uint32_t selection, uint32_t texture, uint32_t strength, int32_t) {
    // The selection takes the place of the fixed 255 used by the plain form.
    if (dst) lightnessByTexture(e, dst, src, coverage, selection, texture, strength, true);
}
