// Span blending into the frame image: the blend rule, the four span blenders,
// erase spans and small frame-image operations.
#include <algorithm>
#include <cstring>

#include "engine_settings.h"
#include "layout_runtime.h"
#include "row_store.h"
#include "raster/blend_inline.h"

// V-shaped curve over a channel value: 160 at 0, down to 0 at 128, up again to 158 at 255. tint()
// uses it as the share of the paint colour, so mid values leave the weight with the texel.
uint8_t TintTable[256];

void BuildTintTable() {
    for (int k = 0; k < 256; ++k) {
        int d = 20480 - 160 * k;
        TintTable[k] = uint8_t((d < 0 ? -d : d) / 128);
    }
}

namespace {
// The table depends on nothing: ready before any render.
const int g_tintBuilt = (BuildTintTable(), 0);
}  // namespace

namespace {

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }

// Scales the three colour channels through one row of MultiplyTable and keeps the alpha byte, so
// callers may take alpha from the shaded or the unshaded pixel. Shade 128 selects row 255, shade
// 64 row 127; outside 1 to 128 the pixel comes back unchanged.
inline uint32_t shadePixel(uint32_t p, int shade) {
    if (shade <= 0 || shade > 128) return p;
    const uint8_t* m = MultiplyTable[2 * shade - 1];
    return (p & 0xFF000000u) | (uint32_t(m[(p >> 16) & 255]) << 16) | (uint32_t(m[(p >> 8) & 255]) << 8) | m[p & 255];
}

// Mixes texel t with paint q channel by channel and keeps t's alpha. With l = 128, tc = 200 and qc
// = 0, T is 160, the weights are 95 and 160, and the result is (95 * 200 + 127) / 256 = 74.
inline uint32_t tint(uint32_t t, uint32_t q, int l) {
    uint32_t out = t & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        int tc = int((t >> sh) & 255), qc = int((q >> sh) & 255);
        int T = TintTable[qc];
        // T is at most 160, so neither weight is negative. Above strength 128 the weights can
        // exceed 256 together, hence the clamp: l = 255 with T = 0 weighs the texel by 508.
        int c = (((255 * l - T * l) / 128) * tc + (T * l / 128) * qc + 127) / 256;
        out |= uint32_t(std::clamp(c, 0, 255)) << sh;
    }
    return out;
}

struct ImageMode {
    bool tinted, mask, ownAlpha, plain;
    uint32_t invert;
    int shift, strength;
    explicit ImageMode(int mode) {
        strength = mode & 0xFF;
        tinted = (mode & 0x800) != 0;
        mask = (mode & 0x8000) != 0;
        invert = (mode & 0x1000) ? 255u : 0u;
        // Bits 0x2000 and 0x4000 become a shift of 0, 8, 16 or 24, which picks the texel byte that
        // serves as mask.
        shift = (mode >> 10) & 24;
        int high = (mode >> 8) & 0xFF;
        // 0xE0 sets the mask bit with shift 24 and no inversion, so maskOf() then yields the
        // texel's own alpha. The painter branch of blendImage relies on that, as it tests mask
        // alone.
        ownAlpha = high == 0xE0;
        plain = high == 0;
    }
    uint32_t maskOf(uint32_t t) const { return ((t >> shift) & 255) ^ invert; }
};

// Mappings 0x1000 and 0x2000 index the texture by the painter's offset; the others, 0x3000
// included, index it by the row's column x.
inline const uint32_t* texel(const uint32_t* tex, int x, int offset, int i, int mapping) {
    int m = mapping & 0x3000;
    return tex + ((m == 0x1000 || m == 0x2000) ? offset + i : x + i);
}

template <class Level>
void blendImage(uint32_t* row, const uint32_t* painter, uint32_t colour, const uint32_t* tex, int x, int offset,
                int count, Level level, int mode, int mapping, bool allowCopy) {
    const ImageMode md(mode);
    // The shortcut takes level(0) for the whole span, so allowCopy may be true only when the level
    // is the same for every pixel.
    if (!painter && allowCopy && md.plain) {
        uint32_t base = MultiplyTable[level(0)][alphaOf(colour)];
        if (base == 0) return;
        if (base == 255 && !md.tinted) {
            std::memmove(row + x, texel(tex, x, offset, 0, mapping), size_t(count) * 4);
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t m = level(i);
        uint32_t t = *texel(tex, x, offset, i, mapping);
        uint32_t a;
        uint32_t q;
        if (painter) {
            uint32_t p = painter[offset + i];
            a = MultiplyTable[m][alphaOf(p)];
            if (md.mask) a = MultiplyTable[md.maskOf(t)][a];
            q = p;
        } else {
            uint32_t base = MultiplyTable[m][alphaOf(colour)];
            if (md.plain || md.ownAlpha) a = MultiplyTable[base][alphaOf(t)];
            else a = md.mask ? MultiplyTable[base][md.maskOf(t)] : base;
            q = colour;
        }
        // Tinting waits until the weight is known, because maskOf() may read a colour byte that
        // tint() changes.
        if (md.tinted) t = tint(t, q, md.strength);
        row[x + i] = blend(row[x + i], t, a);
    }
}

}  // namespace

// Caps the alpha of the span at 255 - level and keeps the colour bits: at level 64 an alpha of 200
// drops to 191, while 100 stays. Level 255 or more zeroes the pixels, colour included.
void SpanCut(uint32_t* row, int x, int count, int level) {
    if (count <= 0 || level <= 0) return;
    if (level >= 255) {
        std::memset(row + x, 0, size_t(count) * 4);
        return;
    }
    const uint32_t limit = 255u - uint32_t(level);
    for (int i = 0; i < count; ++i) {
        uint32_t p = row[x + i];
        if ((p >> 24) > limit) row[x + i] = (p & 0x00FFFFFFu) | (limit << 24);
    }
}

void SpanCutCoverage(uint32_t* row, int x, int count, const uint8_t* coverage) {
    for (int i = 0; i < count; ++i) {
        uint32_t p = row[x + i], limit = 255u - coverage[i];
        if ((p >> 24) > limit) row[x + i] = (p & 0x00FFFFFFu) | (limit << 24);
    }
}

void RowFillPixels(uint32_t* row, int x, int count, uint32_t pixel) {
    // The test also keeps a negative count from turning into a huge size_t.
    if (count > 0) WrenFill32(row + x, pixel, size_t(count));
}

// Weights a painter's pixels one by one, but works out a flat colour's weight once and then skips,
// fills or blends the run. The cut comes first and stands even when the weight turns out to be 0.
void SpanBlendColor(uint32_t* row, const uint32_t* painter, uint32_t colour, int x, int offset, int count, int level,
                    int shade, int cutFirst) {
    if (count <= 0) return;
    level = std::clamp(level, 0, 255);
    if (cutFirst) SpanCut(row, x, count, level);
    if (painter) {
        for (int i = 0; i < count; ++i) {
            uint32_t s = shadePixel(painter[offset + i], shade);
            row[x + i] = blend(row[x + i], s, MultiplyTable[level][alphaOf(s)]);
        }
        return;
    }
    const uint32_t s = shadePixel(colour, shade);
    const uint32_t a = MultiplyTable[level][alphaOf(colour)];
    if (a == 0) return;
    if (a == 255) {
        RowFillPixels(row, x, count, s | 0xFF000000u);
        return;
    }
    SpanBlendFlatRun(row + x, count, s, a);
}

void SpanBlendFlatRun(uint32_t* d, int count, uint32_t s, uint32_t a) { SpanBlendFlatRunInline(d, count, s, a); }

void SpanBlendColorAlpha(uint32_t* row, const uint32_t* painter, uint32_t colour, int x, int offset, int count,
                         const uint8_t* coverage, int shade, int cutFirst) {
    if (count <= 0) return;
    if (cutFirst) SpanCutCoverage(row, x, count, coverage);
    const uint32_t s0 = shadePixel(colour, shade);
    for (int i = 0; i < count; ++i) {
        uint32_t s = painter ? shadePixel(painter[offset + i], shade) : s0;
        uint32_t a = MultiplyTable[coverage[i]][alphaOf(painter ? s : colour)];
        row[x + i] = blend(row[x + i], s, a);
    }
}

void SpanBlendImage(uint32_t* row, const uint32_t* painter, uint32_t colour, const uint32_t* tex, int x, int offset,
                    int count, int level, int mode, int cutFirst, int mapping) {
    // A missing texture returns before the cut, so the row keeps its pixels.
    if (count <= 0 || !tex) return;
    level = std::clamp(level, 0, 255);
    if (cutFirst) SpanCut(row, x, count, level);
    blendImage(row, painter, colour, tex, x, offset, count, [level](int) { return uint32_t(level); }, mode, mapping,
               true);
}

void SpanBlendImageAlpha(uint32_t* row, const uint32_t* painter, uint32_t colour, const uint32_t* tex, int x,
                         int offset, int count, const uint8_t* coverage, int mode, int cutFirst, int mapping) {
    if (count <= 0 || !tex) return;
    if (cutFirst) SpanCutCoverage(row, x, count, coverage);
    // Coverage varies along the span, so the copy shortcut is switched off.
    blendImage(row, painter, colour, tex, x, offset, count, [coverage](int i) { return uint32_t(coverage[i]); }, mode,
               mapping, false);
}

uint32_t* ImagePixelAddress(const WrenLockInfo* info, int x, int y) {
    if (!info || !info->base || x < 0 || y < 0 || x >= info->width || y >= info->height) return nullptr;
    return reinterpret_cast<uint32_t*>(info->base + ptrdiff_t(y) * info->stride + 4 * ptrdiff_t(x));
}

static void renderOrigin(LAYOUT_REC* layout, int* ox, int* oy) {
    *ox = *oy = 0;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(layout)) {
        *ox = w->renderOrigin[0];
        *oy = w->renderOrigin[1];
    }
}

// Page coordinates with inclusive edges: a frame 800 wide at origin 100 spans 100 to 899. If the
// lock fails, width and height stay 0 and the right edge lies one before the left, an empty
// rectangle.
EngineRect* LayoutGetVisibleRect(LAYOUT_REC* layout, EngineRect* out) {
    int ox, oy;
    renderOrigin(layout, &ox, &oy);
    int w = 0, h = 0;
    WrenLockInfo li;
    if (WrenImageLock(&li, static_cast<WrenImage*>(LayoutGetFrameImage(layout)), 0)) {
        w = li.width;
        h = li.height;
    }
    WrenImageUnlock(&li);
    *out = EngineRect{ox, oy, ox + w - 1, oy + h - 1};
    return out;
}

bool LayoutRowVisible(LAYOUT_REC* layout, int y, const EngineRect* clip) {
    int ox, oy;
    renderOrigin(layout, &ox, &oy);
    return clip->top <= y && y <= clip->bottom && y - oy >= 0 && y - oy < layout->pYLINES;
}

// fromX and toX are the left ends of the spans for a leftward move and the right ends otherwise.
// Moving 10 to 14 with count 3 copies 10 to 14, 9 to 13 and 8 to 12, so overlapping pixels are
// read before they are overwritten.
void FrameImageShiftSpan(LAYOUT_REC* layout, int fromX, int firstRow, int toX, int rowCount, int count) {
    if (rowCount < 1 || count < 1) return;
    WrenLockInfo li;
    if (!WrenImageLock(&li, static_cast<WrenImage*>(LayoutGetFrameImage(layout)), 0)) {
        WrenImageUnlock(&li);
        return;
    }
    int ox, oy;
    renderOrigin(layout, &ox, &oy);
    const int pageW = layout->pXPIXELS;
    const int step = toX < fromX ? 1 : -1;  // leftward moves copy rightward, and the reverse
    for (int r = 0; r < rowCount; ++r) {
        int fy = firstRow + r - oy;
        if (fy < 0 || fy >= li.height) continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(fy) * li.stride);
        // Page columns; the frame image holds them from the render origin on.
        auto inFrame = [&](int c) { return c >= 0 && c < pageW && c - ox >= 0 && c - ox < li.width; };
        for (int i = 0; i < count; ++i) {
            int dst = toX + step * i, src = fromX + step * i;
            if (!inFrame(dst)) continue;
            // A source outside the page or the frame clears the target pixel instead of leaving
            // old content there.
            row[dst - ox] = inFrame(src) ? row[src - ox] : 0;
        }
    }
    WrenImageUnlock(&li);
}

uint32_t LayoutGetFillColor(LAYOUT_REC* layout) {
    LayoutWorkBlock* w = LayoutGetWorkBlock(layout);
    return w ? w->fillColor : 0;
}
void LayoutSetFillColor(LAYOUT_REC* layout, uint32_t pixel) {
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(layout)) w->fillColor = pixel;
}
