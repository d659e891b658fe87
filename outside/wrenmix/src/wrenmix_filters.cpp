// Field repair, monochrome, blur and sharpen of 32-bit images.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "wrenmix.h"

namespace {

uint32_t* rowOf(const WrenImage* im, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}
int ch(uint32_t p, int sh) { return int((p >> sh) & 255); }
uint32_t avg2(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= uint32_t((ch(a, sh) + ch(b, sh) + 1) / 2) << sh;
    return out;
}
bool otherField(int y, int field) { return (y & 1) != (field & 1); }
// The nearest rows of the kept field above and below row y (clamped to the image).
void neighbours(const WrenImage* im, int y, int field, int* up, int* down) {
    *up = y - 1 >= 0 && !otherField(y - 1, field) ? y - 1 : y + 1;
    *down = y + 1 < im->height && !otherField(y + 1, field) ? y + 1 : y - 1;
    *up = std::clamp(*up, 0, im->height - 1);
    *down = std::clamp(*down, 0, im->height - 1);
}
bool sameSize(const WrenImage* a, const WrenImage* b) {
    return a && b && a->width == b->width && a->height == b->height;
}

}  // namespace

extern "C" {

void WrenFieldRepeat(WrenImage* im, int32_t field) {
    if (!im || im->height < 2) return;
    for (int y = 0; y < im->height; ++y) {
        if (!otherField(y, field)) continue;
        int up, down;
        neighbours(im, y, field, &up, &down);
        std::copy(rowOf(im, up), rowOf(im, up) + im->width, rowOf(im, y));
    }
}

void WrenFieldInterpolate(WrenImage* im, int32_t field) {
    if (!im || im->height < 2) return;
    for (int y = 0; y < im->height; ++y) {
        if (!otherField(y, field)) continue;
        int up, down;
        neighbours(im, y, field, &up, &down);
        uint32_t *r = rowOf(im, y), *a = rowOf(im, up), *b = rowOf(im, down);
        for (int x = 0; x < im->width; ++x) r[x] = avg2(a[x], b[x]);
    }
}

void WrenFieldAverage(WrenImage* im, int32_t field) {
    if (!im || im->height < 2) return;
    for (int y = 0; y < im->height; ++y) {
        if (!otherField(y, field)) continue;
        int up, down;
        neighbours(im, y, field, &up, &down);
        uint32_t *r = rowOf(im, y), *a = rowOf(im, up);
        for (int x = 0; x < im->width; ++x) r[x] = avg2(r[x], a[x]);
    }
}

void WrenFieldAdaptive(WrenImage* im, int32_t field) {
    if (!im || im->height < 2) return;
    for (int y = 0; y < im->height; ++y) {
        if (!otherField(y, field)) continue;
        int up, down;
        neighbours(im, y, field, &up, &down);
        uint32_t *r = rowOf(im, y), *a = rowOf(im, up), *b = rowOf(im, down);
        for (int x = 0; x < im->width; ++x) {
            uint32_t mid = avg2(a[x], b[x]);
            int diff = 0;
            for (int sh = 0; sh < 24; sh += 8) diff += std::abs(ch(r[x], sh) - ch(mid, sh));
            if (diff > 48) r[x] = mid;  // the fields disagree: motion
        }
    }
}

void WrenMonochrome(WrenImage* d, const WrenImage* s) {
    if (!sameSize(d, s)) return;
    for (int y = 0; y < s->height; ++y) {
        const uint32_t* in = rowOf(s, y);
        uint32_t* out = rowOf(d, y);
        for (int x = 0; x < s->width; ++x) {
            uint32_t p = in[x];
            uint32_t l = uint32_t((ch(p, 16) * 77 + ch(p, 8) * 150 + ch(p, 0) * 29 + 128) >> 8);
            out[x] = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
        }
    }
}

static void boxBlur(WrenImage* d, const WrenImage* s, bool sharpen) {
    if (!sameSize(d, s) || d == s) return;
    const int w = s->width, h = s->height;
    for (int y = 0; y < h; ++y) {
        uint32_t* out = rowOf(d, y);
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                const uint32_t* in = rowOf(s, yy);
                for (int dx = -1; dx <= 1; ++dx) {
                    int xx = x + dx;
                    if (xx < 0 || xx >= w) continue;
                    for (int c = 0; c < 4; ++c) sum[c] += ch(in[xx], 8 * c);
                    ++n;
                }
            }
            uint32_t centre = rowOf(s, y)[x], p = 0;
            for (int c = 0; c < 4; ++c) {
                int b = (sum[c] + n / 2) / n;
                int v = sharpen && c < 3 ? std::clamp(2 * ch(centre, 8 * c) - b, 0, 255) : (c < 3 ? b : ch(centre, 24));
                p |= uint32_t(v) << (8 * c);
            }
            out[x] = p;
        }
    }
}

void WrenBlur(WrenImage* d, const WrenImage* s) { boxBlur(d, s, false); }
void WrenSharpen(WrenImage* d, const WrenImage* s) { boxBlur(d, s, true); }

}  // extern "C"

namespace {

constexpr uint32_t kRowFilterMagic = 0x52574652u;  // "RFWR"
constexpr int kMaxTaps = 31;

struct RowFilter {
    uint32_t magic;
    int32_t width, taps, divisor, step, centre;
    int32_t weight[kMaxTaps];
    uint32_t row[1];  // width pixels: the input row, so that a row may be filtered in place
};

}  // namespace

extern "C" {

void* WrenRowFilterCreate(int32_t width, int32_t taps, int32_t divisor, int32_t step, int32_t centre) {
    if (width <= 0 || width > 65536 || centre < 0 || taps != 2 * centre + 1 || taps > kMaxTaps || divisor <= 0 ||
        step <= 0)
        return nullptr;
    auto* f = static_cast<RowFilter*>(WrenAlloc(sizeof(RowFilter) + size_t(width) * 4));
    if (!f) return nullptr;
    *f = RowFilter{kRowFilterMagic, width, taps, divisor, step, centre, {}, {}};
    for (int i = 0; i < taps; ++i) f->weight[i] = 1 << (centre - std::abs(i - centre));
    return f;
}

void WrenRowFilterApply(const uint32_t* source, uint32_t* destination, void* filter) {
    auto* f = static_cast<RowFilter*>(filter);
    if (!f || f->magic != kRowFilterMagic || !source || !destination) return;
    const int w = f->width;
    std::copy(source, source + w, f->row);
    for (int x = 0; x < w; ++x) {
        // Alpha-weighted colour sums, so that transparent pixels lend no colour.
        int64_t alphaSum = 0, colour[3] = {0, 0, 0};
        for (int i = 0; i < f->taps; ++i) {
            int xx = std::clamp(x + (i - f->centre) * f->step, 0, w - 1);
            uint32_t p = f->row[xx];
            int64_t wa = int64_t(f->weight[i]) * ch(p, 24);
            alphaSum += wa;
            for (int c = 0; c < 3; ++c) colour[c] += wa * ch(p, 8 * c);
        }
        int64_t alpha = std::min<int64_t>((alphaSum + f->divisor / 2) / f->divisor, 255);
        uint32_t out = f->row[x] & 0x00FFFFFFu;  // a pixel that ends transparent keeps its colour
        if (alpha > 0) {
            out = 0;
            for (int c = 0; c < 3; ++c) out |= uint32_t((colour[c] + alphaSum / 2) / alphaSum) << (8 * c);
        }
        destination[x] = out | uint32_t(alpha) << 24;
    }
}

}  // extern "C"
