/*
 * Draws brush tips as 8-bit coverage and lays them in black over a filled picture. A spec is first
 * turned into an effective diameter, aspect and blur width; pixels are then tested against the
 * outline, and a soft tip is blurred last. RenderBrushTip keeps the latest coverage in a file-wide
 * cache that RenderSlotPicture also goes through, so a picture with another spec or size replaces
 * it. The cache owns its plane until a new tip replaces it or BrushTipCacheClear frees it.
 */
#include "brush_tip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane_mask.h"
#include "wrenmix_view.h"

namespace {

// One row serves four slots, which share shape and softness. Slot 6 is row 1, column 2: ellipse,
// softness 100, size 20, spacing 20.
struct SlotRow {
    double shape, softness;
    double sizes[4];
    int32_t spacing[4];
};

const SlotRow kSlotRows[4] = {
    {2, 15, {5, 10, 20, 40}, {2, 2, 2, 2}},
    {2, 100, {5, 10, 20, 40}, {20, 20, 20, 20}},
    {-1, 15, {1, 10, 20, 40}, {1, 2, 2, 2}},
    {1, 15, {5, 10, 20, 40}, {2, 2, 2, 2}},
};
const int32_t kSlotSpeeds[4] = {75, 75, 80, 100};

// The outline function: inside where it is at most 1.
struct Outline {
    double shape;
    int kind;  // 1 diamond, 2 ellipse, 3 power curve, 4 rectangle
    // Exponents 1 and 2 get direct formulas that equal the power curve there without calling pow.
    explicit Outline(double s) : shape(s), kind(s < 0 ? 4 : s == 1 ? 1 : s == 2 ? 2 : 3) {}
    double operator()(double u, double v) const {
        switch (kind) {
        case 1: return std::fabs(u) + std::fabs(v);
        case 2: return u * u + v * v;
        case 4: return std::max(std::fabs(u), std::fabs(v));
        default: return std::pow(std::fabs(u), shape) + std::pow(std::fabs(v), shape);
        }
    }
};

// Pixel offsets to tip coordinates: rotated by the angle, x over the aspect,
// both scaled by 2 / d.
struct Mapping {
    double cu, su, cv, sv;  // u = cu x + su y, v = cv x + sv y
    Mapping(const BrushTipGeometry& g, double angle) {
        const double r = angle * 3.14159265358979323846 / 180.0, c = std::cos(r), s = std::sin(r), k = 2.0 / g.d;
        // With d 20, aspect 1 and angle 0, a point 10 pixels right of the centre gives u = 1, just
        // on the edge.
        cu = c / g.aspect * k;
        su = s / g.aspect * k;
        cv = -s * k;
        sv = c * k;
    }
};

uint8_t samplePixel(const Outline& f, const Mapping& m, double x, double y) {
    int inside = 0;
    for (int j = 0; j < 16; ++j) {
        // The 16 offsets run from -15/32 to 15/32, symmetric about the pixel's centre.
        const double sy = y - 15.0 / 32 + j / 16.0;
        const double bu = m.su * sy, bv = m.sv * sy;
        for (int i = 0; i < 16; ++i) {
            const double sx = x - 15.0 / 32 + i / 16.0;
            inside += f(m.cu * sx + bu, m.cv * sx + bv) <= 1.0;
        }
    }
    return uint8_t(255 * inside / 256);
}

// The c x c box with edges feathered by t, as a row and a column pass.
void featheredBlur(CorvanePlane* plane, int32_t c, double t) {
    std::vector<uint8_t> weights(size_t(c), 255);
    // The ends carry only the fraction 1 - t: b 1.5 gives c 3, t 0.75 and weights 64, 255, 64.
    weights.front() = weights.back() = uint8_t(std::lround(255 * (1 - t)));
    if (weights.front() == 0) weights.front() = weights.back() = 1;
    CorvanePlane row{weights.data(), c, 1, c}, column{weights.data(), 1, c, 1};
    CorvanePlaneConvolve(plane, &row);
    CorvanePlaneConvolve(plane, &column);
}

struct TipCache {
    CorvanePlane* coverage = nullptr;
    int32_t width = 0, height = 0;
    double shape = 0, size = 0, softness = 0, angle = 0, aspect = 0;
};
TipCache gCache;
int32_t gRendered = 0;

}  // namespace

BrushSpec BrushSlotDefault(int32_t slot, double pixelAspect) {
    const int32_t s = std::clamp(slot, 0, kBrushSlotCount - 1), r = s / 4, i = s % 4;
    BrushSpec spec{};
    spec.shape = kSlotRows[r].shape;
    spec.size = kSlotRows[r].sizes[i];
    spec.softness = kSlotRows[r].softness;
    spec.angle = 0;
    spec.spacing = kSlotRows[r].spacing[i];
    spec.aspect = pixelAspect;  // the defaults' -1
    spec.speed = kSlotSpeeds[i];
    return spec;
}

BrushTipGeometry BrushTipGeometryOf(const BrushSpec& spec, bool soft) {
    BrushTipGeometry g{};
    if (soft) {
        // Size 20, softness 100 and aspect 1 give b 10, c 11 and t 0.5, so d = 1 + 20 - 11 = 10.
        g.b = spec.aspect * spec.softness * spec.size * 0.005;
        // The inner max keeps the upper bound from going below 0 for sizes under 1; clamp needs
        // its bounds in order.
        g.b = std::clamp(g.b, 0.0, std::max(0.0, spec.size - 1));
        g.c = int32_t(std::ceil(g.b));
        // An odd width gives the box a centre pixel, so the blur does not shift the tip.
        if (g.c % 2 == 0) ++g.c;
        g.t = (g.c - g.b) / 2;
    }
    g.d = 2 * g.t + spec.size - g.c;
    g.aspect = g.d > 0 ? (2 * g.t + spec.aspect * spec.size - g.c) / g.d : 1;
    // The negated test also catches NaN.
    if (!(g.aspect > 0)) g.aspect = 1;
    if (!(g.d > 0)) g.d = 1;
    return g;
}

void BrushTipCoverage(CorvanePlane* coverage, const BrushSpec& spec, bool soft, bool cornerShortcut) {
    if (!coverage || !coverage->rows) return;
    const BrushTipGeometry g = BrushTipGeometryOf(spec, soft);
    const Outline f(spec.shape);
    const Mapping m(g, spec.angle);
    const int32_t cx = coverage->width / 2, cy = coverage->height / 2;
    constexpr double e = 15.0 / 32;
    for (int32_t y = 0; y < coverage->height; ++y) {
        uint8_t* out = coverage->rows + ptrdiff_t(y) * coverage->pitch;
        const double py = y - cy;
        for (int32_t x = 0; x < coverage->width; ++x) {
            const double px = x - cx;
            // Four corner samples that agree settle the pixel without the 256 samples. This is not
            // done where the pixel spans u = 0 or v = 0: a tip 0.8 wide lies wholly between the
            // corners of the centre pixel, which would all read outside.
            if (cornerShortcut) {
                double u[4], v[4];
                int in = 0;
                for (int k = 0; k < 4; ++k) {
                    const double sx = px + (k & 1 ? e : -e), sy = py + (k & 2 ? e : -e);
                    u[k] = m.cu * sx + m.su * sy;
                    v[k] = m.cv * sx + m.sv * sy;
                    in += f(u[k], v[k]) <= 1.0;
                }
                const double u0 = std::min({u[0], u[1], u[2], u[3]}), u1 = std::max({u[0], u[1], u[2], u[3]});
                const double v0 = std::min({v[0], v[1], v[2], v[3]}), v1 = std::max({v[0], v[1], v[2], v[3]});
                const bool straddles = (u0 <= 0 && u1 >= 0) || (v0 <= 0 && v1 >= 0);
                if ((in == 0 || in == 4) && !straddles) {
                    out[x] = in ? 255 : 0;
                    continue;
                }
            }
            out[x] = samplePixel(f, m, px, py);
        }
    }
    if (g.c > 1) featheredBlur(coverage, g.c, g.t);
}

void RenderBrushTip(WrenImage* target, const BrushSpec* spec, uint32_t background, bool soft) {
    if (!target || !spec || target->width < 1 || target->height < 1) return;
    // Red and blue change places and alpha is set to opaque: 0x0000FF (red) becomes 0xFFFF0000.
    const uint32_t fill = 0xFF000000u | (background & 255) << 16 | (background & 0xFF00) | ((background >> 16) & 255);
    WrenImageFillPixel(target, fill);
    // A hard tip is keyed as softness 0, so specs that differ only in softness share one entry. A
    // soft tip of softness 0 has the same d and no blur, so it can share it too.
    const double softness = soft ? spec->softness : 0;
    TipCache& k = gCache;
    // Spacing and speed are not compared, as they do not affect the coverage.
    const bool hit = k.coverage && k.width == target->width && k.height == target->height && k.shape == spec->shape &&
                     k.size == spec->size && k.softness == softness && k.angle == spec->angle &&
                     k.aspect == spec->aspect;
    if (!hit) {
        // The new plane is made before the old one is freed: if that fails, the target keeps its
        // plain fill and the cache stays valid.
        CorvanePlane* made = CorvanePlaneCreate(target->width, target->height);
        if (!made) return;
        BrushSpec used = *spec;
        used.softness = softness;
        BrushTipCoverage(made, used, soft);
        ++gRendered;
        CorvanePlaneFree(k.coverage);
        k = TipCache{made, target->width, target->height, spec->shape, spec->size, softness, spec->angle, spec->aspect};
    }
    CorvaneMaskIntoImage(target, k.coverage, 0);
}

void BrushTipCacheClear() {
    CorvanePlaneFree(gCache.coverage);
    gCache = TipCache{};
}

int32_t BrushTipRenderCount() { return gRendered; }

int32_t SlotPictureScale(double size) { return size <= 22 ? 1 : size <= 44 ? 2 : 3; }

bool RenderSlotPicture(WrenImage* out, const BrushSpec& spec, bool selected, double pixelAspect, const uint8_t* marker2,
                       const uint8_t* marker3) {
    if (!out || spec.size <= 1) return false;
    const uint32_t background = selected ? 0xE0E0E0 : 0xFFFFFF;
    const int32_t k = SlotPictureScale(spec.size);
    // A 24 x 24 button with a size 40 brush and pixel aspect 1 is drawn at 48 x 48, then scaled by
    // half.
    const int32_t w = std::max(1, int32_t(out->width * k * pixelAspect)), h = std::max(1, out->height * k);
    if (w == out->width && h == out->height) {
        RenderBrushTip(out, &spec, background, true);
    } else {
        WrenImage* big = WrenImageCreate(w, h, 1);
        if (!big) return false;
        RenderBrushTip(big, &spec, background, true);
        WrenImageScale(out, big);
        WrenImageFree(big);
    }
    if (const uint8_t* marker = k == 1 ? nullptr : k == 2 ? marker2 : marker3) {
        // The 5 x 7 marker ends one pixel short of the right and bottom edges; on a smaller button
        // the part that falls outside is skipped.
        const int32_t left = out->width - 6, top = out->height - 8;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                if (left + x < 0 || top + y < 0 || !marker[y * 5 + x]) continue;
                reinterpret_cast<uint8_t*>(out->pixels)[ptrdiff_t(top + y) * out->stride + (left + x) * 4 + 3] = 0;
            }
    }
    return true;
}
