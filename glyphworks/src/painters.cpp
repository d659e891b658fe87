// What each painter answers for one pixel of its character box.
#include "painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <immintrin.h>

namespace glyphworks {

Rgba SplitColour(uint32_t w) {
    return {static_cast<float>(w & 0xFF), static_cast<float>((w >> 8) & 0xFF), static_cast<float>((w >> 16) & 0xFF),
            static_cast<float>(w >> 24)};
}

#define GW_DESTROY(Class)                 \
    void Class::Destroy(int freeObject) { \
        FreeMap();                        \
        if (freeObject) delete this;      \
    }

GW_DESTROY(ColorPainter)
GW_DESTROY(RampPainter)
GW_DESTROY(BevelPainter)
GW_DESTROY(SoftShadowPainter)
GW_DESTROY(BevelTexturePainter)
GW_DESTROY(RampTexturePainter)

// ColorPainter.
ColorPainter::ColorPainter(uint32_t word) {
    const Rgba c = SplitColour(word);
    red = c.r;
    green = c.g;
    blue = c.b;
    alpha = c.a;
}
double ColorPainter::ColorAt(uint32_t, uint32_t) { return alpha; }

// Ramps.
void RampFields::Set(const RampRecord& r) {
    corner[0] = SplitColour(r.corner1);
    corner[1] = SplitColour(r.corner2);
    corner[2] = SplitColour(r.corner3);
    corner[3] = SplitColour(r.corner4);
    band = SplitColour(r.bandColour);
    bandSize = static_cast<float>(r.size);
    bandAngle = static_cast<float>(r.angle);
    bandOffset = static_cast<float>(r.offset);
}

void RampFields::Prepare(int32_t w, int32_t h) {
    boxWidth = static_cast<float>(w);
    boxHeight = static_cast<float>(h);
    const int64_t sq = static_cast<int64_t>(w) * w + static_cast<int64_t>(h) * h;
    const float D = std::sqrt(static_cast<float>(sq));
    if (bandAngle > -0.001f && bandAngle < 0.001f) bandAngle = 0.001f;
    const float a = bandAngle;
    bandSlope = std::tan(a);
    bandIntercept = (boxHeight - bandSlope * boxWidth) * 0.5f;
    bandShiftX = std::cos(a + 1.570796325f) * bandOffset * D * 0.5f;
    bandShiftY = std::sin(a + 1.570796325f) * bandOffset * D * 0.5f;
    invDiagonal = D > 0 ? 1.0f / D : 0.0f;
}

void RampFields::Corners(float x, float y, float out[4]) const {
    const float cx[4] = {0, boxWidth, boxWidth, 0}, cy[4] = {0, 0, boxHeight, boxHeight};
    float q[4], sum = 0;
    for (int c = 0; c < 4; ++c) {
        const float dx = x - cx[c], dy = y - cy[c];
        float v = 1.0f - std::sqrt(dx * dx + dy * dy) * invDiagonal;
        v = v * v;
        q[c] = v * v;
        sum += q[c];
    }
    if (!(sum > 0)) {
        q[0] = 1;
        q[1] = q[2] = q[3] = 0;
        sum = 1;
    }
    for (int k = 0; k < 4; ++k) out[k] = 0;
    for (int c = 0; c < 4; ++c) {
        const float w = q[c] / sum;
        out[0] += w * corner[c].r;
        out[1] += w * corner[c].g;
        out[2] += w * corner[c].b;
        out[3] += w * corner[c].a;
    }
}

void RampFields::Band(float x, float y, float ch[4]) const {
    const float bx = x + bandShiftX, by = y + bandShiftY;
    const float v = std::fabs(bx * bandSlope + bandIntercept - by);
    const float u = std::fabs((by - bandIntercept) / bandSlope - bx);
    const float n = std::sqrt(u * u + v * v);
    const float d = n > 0 ? u * v / n : 0.0f;
    if (!(d < bandSize)) return;
    const float r = d / bandSize;
    float f = r < 0.1f ? 0.75f * r + 0.05f : r < 0.7f ? 1.25f * r : 0.416666f * r + 0.58333f;
    if (f > 1) f = 1;
    const float b[4] = {band.r, band.g, band.b, band.a};
    for (int k = 0; k < 4; ++k) ch[k] = b[k] * (1 - f) + ch[k] * f;
}

namespace {

// The corner weights of pixels [0, n) of row fy, eight at a time (n a
// multiple of 8): per group of eight pixels the weights of corners 0, 1, 2 and
// 3, eight lanes each. Every lane does what Corners does for its pixel,
// operation for operation (no fused multiply-add), so the results are the
// same bit for bit.
__attribute__((target("avx"))) void CornerWeightsAvx(const RampFields& f, float fy, int32_t n, float* out) {
    const float cxs[4] = {0, f.boxWidth, f.boxWidth, 0}, cys[4] = {0, 0, f.boxHeight, f.boxHeight};
    __m256 cx[4], dy2[4];
    for (int c = 0; c < 4; ++c) {
        cx[c] = _mm256_set1_ps(cxs[c]);
        const float dy = fy - cys[c];
        dy2[c] = _mm256_set1_ps(dy * dy);
    }
    const __m256 one = _mm256_set1_ps(1.0f), inv = _mm256_set1_ps(f.invDiagonal), zero = _mm256_setzero_ps();
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    for (int32_t x = 0; x < n; x += 8, out += 32) {
        const __m256 fx = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), lanes);  // exact: small integers
        __m256 q[4];
        for (int c = 0; c < 4; ++c) {
            const __m256 dx = _mm256_sub_ps(fx, cx[c]);
            __m256 v = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2[c])), inv));
            v = _mm256_mul_ps(v, v);
            q[c] = _mm256_mul_ps(v, v);
        }
        __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(q[0], q[1]), q[2]), q[3]);
        // Where the sum is not positive (or not a number) corner 0 alone, weight 1.
        const __m256 ok = _mm256_cmp_ps(sum, zero, _CMP_GT_OQ);
        q[0] = _mm256_blendv_ps(one, q[0], ok);
        for (int c = 1; c < 4; ++c) q[c] = _mm256_and_ps(q[c], ok);
        sum = _mm256_blendv_ps(one, sum, ok);
        for (int c = 0; c < 4; ++c) _mm256_storeu_ps(out + 8 * c, _mm256_div_ps(q[c], sum));
    }
}

// The channels of those groups' pixels from their weights, four floats a
// pixel, summed corner after corner as Corners sums them.
__attribute__((target("avx"))) void CornerChannelsAvx(const RampFields& f, const float* w, int32_t n, float* out) {
    __m256 ch[4][4];
    for (int c = 0; c < 4; ++c) {
        ch[c][0] = _mm256_set1_ps(f.corner[c].r);
        ch[c][1] = _mm256_set1_ps(f.corner[c].g);
        ch[c][2] = _mm256_set1_ps(f.corner[c].b);
        ch[c][3] = _mm256_set1_ps(f.corner[c].a);
    }
    for (int32_t x = 0; x < n; x += 8, w += 32, out += 32) {
        const __m256 w0 = _mm256_loadu_ps(w), w1 = _mm256_loadu_ps(w + 8), w2 = _mm256_loadu_ps(w + 16),
                     w3 = _mm256_loadu_ps(w + 24);
        __m256 k[4];
        for (int j = 0; j < 4; ++j) {
            __m256 a = _mm256_mul_ps(w0, ch[0][j]);
            a = _mm256_add_ps(a, _mm256_mul_ps(w1, ch[1][j]));
            a = _mm256_add_ps(a, _mm256_mul_ps(w2, ch[2][j]));
            k[j] = _mm256_add_ps(a, _mm256_mul_ps(w3, ch[3][j]));
        }
        // Channels of eight pixels to four floats a pixel.
        const __m256 rg0 = _mm256_unpacklo_ps(k[0], k[1]), rg1 = _mm256_unpackhi_ps(k[0], k[1]);
        const __m256 ba0 = _mm256_unpacklo_ps(k[2], k[3]), ba1 = _mm256_unpackhi_ps(k[2], k[3]);
        const __m256 p04 = _mm256_shuffle_ps(rg0, ba0, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 p15 = _mm256_shuffle_ps(rg0, ba0, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 p26 = _mm256_shuffle_ps(rg1, ba1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 p37 = _mm256_shuffle_ps(rg1, ba1, _MM_SHUFFLE(3, 2, 3, 2));
        _mm256_storeu_ps(out, _mm256_permute2f128_ps(p04, p15, 0x20));
        _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(p26, p37, 0x20));
        _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(p04, p15, 0x31));
        _mm256_storeu_ps(out + 24, _mm256_permute2f128_ps(p26, p37, 0x31));
    }
}

bool HasAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

// The pixels of a row done eight at a time (the rest one by one).
int32_t EightsOf(int32_t width) { return HasAvx() && width >= 8 ? width & ~7 : 0; }

}  // namespace

void RampFields::Weights(int32_t y, int32_t width, float* out) const {
    // Lane c holds corner c; every lane does what Corners does for its corner,
    // operation for operation, so the results are the same bit for bit.
    const float fy = static_cast<float>(y);
    const int32_t x0 = EightsOf(width);
    if (x0 > 0) CornerWeightsAvx(*this, fy, x0, out);
    out += 4 * static_cast<size_t>(x0);
    const __m128 cx = _mm_setr_ps(0, boxWidth, boxWidth, 0);
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(fy), _mm_setr_ps(0, 0, boxHeight, boxHeight));
    const __m128 dy2 = _mm_mul_ps(dy, dy), one = _mm_set1_ps(1.0f), inv = _mm_set1_ps(invDiagonal);
    for (int32_t x = x0; x < width; ++x, out += 4) {
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(static_cast<float>(x)), cx);
        __m128 v = _mm_sub_ps(one, _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2)), inv));
        v = _mm_mul_ps(v, v);
        __m128 q = _mm_mul_ps(v, v);
        // The sum in the order Corners adds: ((q0 + q1) + q2) + q3.
        __m128 sum = _mm_add_ss(q, _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
        sum = _mm_add_ss(sum, _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)));
        sum = _mm_add_ss(sum, _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)));
        if (!(_mm_cvtss_f32(sum) > 0)) {
            q = _mm_setr_ps(1, 0, 0, 0);
            sum = one;
        }
        _mm_storeu_ps(out, _mm_div_ps(q, _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(0, 0, 0, 0))));
    }
}

void RampFields::RowFromWeights(int32_t y, int32_t width, const float* w, float* out) const {
    const float fy = static_cast<float>(y);
    const int32_t x0 = EightsOf(width);
    // Off the band Band changes nothing: a distance is never below a size that is not positive.
    const bool band = bandSize > 0;
    if (x0 > 0) {
        CornerChannelsAvx(*this, w, x0, out);
        if (band)
            for (int32_t x = 0; x < x0; ++x) Band(static_cast<float>(x), fy, out + 4 * x);
    }
    w += 4 * static_cast<size_t>(x0);
    out += 4 * static_cast<size_t>(x0);
    const __m128 c0 = _mm_loadu_ps(&corner[0].r), c1 = _mm_loadu_ps(&corner[1].r), c2 = _mm_loadu_ps(&corner[2].r),
                 c3 = _mm_loadu_ps(&corner[3].r);
    for (int32_t x = x0; x < width; ++x, w += 4, out += 4) {
        __m128 c = _mm_mul_ps(_mm_set1_ps(w[0]), c0);
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(w[1]), c1));
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(w[2]), c2));
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(w[3]), c3));
        _mm_storeu_ps(out, c);
        if (band) Band(static_cast<float>(x), fy, out);
    }
}

RampPainter::RampPainter(const RampRecord& r) { ramp.Set(r); }

namespace {

// The colours of a ramp over a box, kept for the ramps and box sizes met last
// (characters of one page repeat them frame after frame).
class RampColours {
public:
    using Colours = RampPainter::Colours;
    // The tables of n ramps prepared for one box of w x h pixels into out.
    // A table asked for by two threads at once is made once: the second waits
    // for the first's. The tables this call is first to ask for are made
    // together.
    void Get(const RampFields* const* f, int n, int32_t w, int32_t h, std::shared_ptr<const Colours>* out) {
        constexpr size_t kKey = sizeof(RampFields) + 2 * sizeof(int32_t);
        // The keys' bytes on the stack: lookups that find their tables allocate nothing.
        char bytes[kPainterSlots][kKey];
        std::shared_ptr<Slot> slots[kPainterSlots];
        bool fresh[kPainterSlots] = {};
        n = std::min(n, kPainterSlots);
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (int k = 0; k < n; ++k) {
                std::memcpy(bytes[k], f[k], sizeof(RampFields));
                std::memcpy(bytes[k] + sizeof(RampFields), &w, sizeof w);
                std::memcpy(bytes[k] + sizeof(RampFields) + sizeof w, &h, sizeof h);
                const std::string_view key(bytes[k], kKey);
                auto it = index_.find(key);
                if (it != index_.end()) {
                    order_.splice(order_.begin(), order_, it->second);
                    slots[k] = it->second->second;
                } else {
                    slots[k] = std::make_shared<Slot>();
                    order_.emplace_front(std::string(key), slots[k]);
                    index_.emplace(order_.front().first, order_.begin());
                    fresh[k] = true;
                }
            }
        }
        // The fresh ones made here, together (outside the lock; a thread that
        // meanwhile finds one of them makes it on its own, and this result of
        // the same colours is dropped).
        const RampFields* made[kPainterSlots];
        int fromMade[kPainterSlots];
        int m = 0;
        for (int k = 0; k < n; ++k) {
            fromMade[k] = -1;
            if (fresh[k]) {
                fromMade[k] = m;
                made[m++] = f[k];
            }
        }
        std::shared_ptr<const Colours> tables[kPainterSlots];
        if (m > 0) MakeMany(made, m, w, h, tables);
        for (int k = 0; k < n; ++k) {
            Slot& slot = *slots[k];
            std::call_once(slot.made, [&] {
                slot.colours = fromMade[k] >= 0 ? std::move(tables[fromMade[k]]) : Make(*f[k], w, h);
            });
            out[k] = slot.colours;
        }
        if (m == 0) return;  // nothing new to count
        std::lock_guard<std::mutex> guard(lock_);
        for (int k = 0; k < n; ++k) {
            if (!fresh[k]) continue;
            auto it = index_.find(std::string_view(bytes[k], kKey));
            if (it == index_.end() || it->second->second != slots[k]) continue;  // let go meanwhile
            slots[k]->counted = SizeOf(*slots[k]->colours);
            bytes_ += slots[k]->counted;
        }
        while (bytes_ > kBudget && order_.size() > 1) {
            bytes_ -= order_.back().second->counted;
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

private:
    static size_t SizeOf(const Colours& c) {
        return (c.channels.size() + c.palette.size()) * sizeof(float) + c.entries.size();
    }

    // The palette form, made row by row, when the colours (compared bit for
    // bit) are few: a pixel's colour then takes one byte to read instead of
    // sixteen, and the table one byte a pixel instead of sixteen. Add fails
    // once there are more than 256 colours (the caller keeps the channels
    // instead).
    class PaletteMaker {
    public:
        explicit PaletteMaker(size_t pixels) : entries_(pixels) { std::fill(slot_, slot_ + kSlots, int16_t(-1)); }
        bool Add(const float* p, int32_t w) {
            // Every pixel looked up by its hash: its colour differs from its
            // neighbour's often enough, in no pattern, that trying the last
            // entry first costs more in mispredicted branches than it saves.
            for (int32_t x = 0; x < w; ++x, ++i_, p += 4) {
                // Colours compare by their bits, as two words (no library call a pixel).
                uint64_t both[2];
                std::memcpy(both, p, sizeof both);
                uint32_t bits[4];
                std::memcpy(bits, p, sizeof bits);
                uint64_t hv = (uint64_t(bits[0]) << 32 | bits[1]) * 0x9E3779B97F4A7C15ull ^
                              (uint64_t(bits[2]) << 32 | bits[3]) * 0xC2B2AE3D27D4EB4Full;
                size_t at = static_cast<size_t>(hv >> 55);  // 9 bits
                const auto differs = [&](int16_t entry) {
                    uint64_t seen[2];
                    std::memcpy(seen, &palette_[4 * static_cast<size_t>(entry)], sizeof seen);
                    return seen[0] != both[0] || seen[1] != both[1];
                };
                while (slot_[at] >= 0 && differs(slot_[at])) at = (at + 1) % kSlots;
                if (slot_[at] < 0) {
                    if (seen_ == 256) return false;  // too many: the channels alone
                    slot_[at] = static_cast<int16_t>(seen_++);
                    palette_.insert(palette_.end(), p, p + 4);
                }
                entries_[i_] = static_cast<uint8_t>(slot_[at]);
            }
            return true;
        }
        void MoveTo(Colours& c) {
            c.entries = std::move(entries_);
            c.palette = std::move(palette_);
        }

    private:
        // The colours seen, by their bits, in a table of twice the palette's
        // size (open addressing; -1: a free slot).
        static constexpr size_t kSlots = 512;
        KeptVector<uint8_t> entries_;
        KeptVector<float> palette_;
        int16_t slot_[kSlots];
        size_t seen_ = 0, i_ = 0;
    };

    // A ramp whose corners differ, over a box of more than a few thousand
    // pixels, has more colours than a palette holds: its channels are made
    // without trying (either form holds the same colours).
    static bool MayFitPalette(const RampFields& f, int32_t w, int32_t h) {
        if (static_cast<int64_t>(w) * h <= 4096) return true;
        for (int c = 1; c < 4; ++c)
            if (std::memcmp(&f.corner[c], &f.corner[0], sizeof(Rgba)) != 0) return false;
        return true;
    }

    static std::shared_ptr<const Colours> Make(const RampFields& f, int32_t w, int32_t h) {
        std::shared_ptr<const Colours> table;
        const RampFields* one = &f;
        MakeMany(&one, 1, w, h, &table);
        return table;
    }

    // The tables of n ramps prepared for one box (n at most kPainterSlots),
    // row by row: the row's corner weights worked out once, then each ramp's
    // colours from them into its palette or its channels.
    static void MakeMany(const RampFields* const* f, int n, int32_t w, int32_t h,
                         std::shared_ptr<const Colours>* out) {
        const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h), rowFloats = 4 * static_cast<size_t>(w);
        std::shared_ptr<Colours> tables[kPainterSlots];
        std::unique_ptr<PaletteMaker> palettes[kPainterSlots];
        for (int k = 0; k < n; ++k) {
            tables[k] = std::make_shared<Colours>();
            if (MayFitPalette(*f[k], w, h)) palettes[k] = std::make_unique<PaletteMaker>(pixels);
            else tables[k]->channels.resize(4 * pixels);
        }
        std::vector<float> weights(rowFloats), row(rowFloats);
        bool overflowed[kPainterSlots] = {};
        for (int32_t y = 0; y < h; ++y) {
            f[0]->Weights(y, w, weights.data());
            for (int k = 0; k < n; ++k) {
                if (overflowed[k]) continue;
                float* dst = palettes[k] ? row.data() : tables[k]->channels.data() + rowFloats * static_cast<size_t>(y);
                f[k]->RowFromWeights(y, w, weights.data(), dst);
                if (palettes[k] && !palettes[k]->Add(dst, w)) overflowed[k] = true;
            }
        }
        for (int k = 0; k < n; ++k) {
            if (overflowed[k]) {
                // Too many colours for a palette: the channels after all.
                palettes[k].reset();
                tables[k]->channels.resize(4 * pixels);
                float* dst = tables[k]->channels.data();
                for (int32_t y = 0; y < h; ++y, dst += rowFloats) {
                    f[k]->Weights(y, w, weights.data());
                    f[k]->RowFromWeights(y, w, weights.data(), dst);
                }
            } else if (palettes[k]) {
                palettes[k]->MoveTo(*tables[k]);
            }
            out[k] = std::move(tables[k]);
        }
    }

    struct Slot {
        std::once_flag made;
        std::shared_ptr<const Colours> colours;
        size_t counted = 0;  // its bytes in bytes_
    };
    static constexpr size_t kBudget = size_t(32) << 20;
    std::mutex lock_;
    std::list<std::pair<std::string, std::shared_ptr<Slot>>> order_;
    // Looked up by the key's bytes as they stand (no string made for a lookup).
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>()(k); }
    };
    std::unordered_map<std::string, decltype(order_)::iterator, KeyHash, std::equal_to<>> index_;
    size_t bytes_ = 0;
};

RampColours& SharedRampColours() {
    static RampColours* r = new RampColours();  // lives to the end of the process
    return *r;
}

}  // namespace

void PrepareRamps(RampPainter* const* painters, int n, int32_t w, int32_t h) {
    const RampFields* fields[kPainterSlots];
    RampPainter* tabled[kPainterSlots];
    int m = 0;
    for (int k = 0; k < n; ++k) {
        RampPainter& p = *painters[k];
        p.ramp.Prepare(w, h);
        p.colours.reset();
        p.coloursWidth = p.coloursHeight = 0;
        p.colourTable = nullptr;
        p.colourEntries = nullptr;
        p.colourTableWidth = p.colourTableHeight = 0;
        // A box too large for a table is painted pixel by pixel.
        if (w > 0 && h > 0 && static_cast<int64_t>(w) * h <= 1 << 20 && m < kPainterSlots) {
            fields[m] = &p.ramp;
            tabled[m++] = &p;
        }
    }
    if (m == 0) return;
    std::shared_ptr<const RampPainter::Colours> tables[kPainterSlots];
    SharedRampColours().Get(fields, m, w, h, tables);
    for (int k = 0; k < m; ++k) {
        RampPainter& p = *tabled[k];
        p.colours = std::move(tables[k]);
        p.coloursWidth = p.colourTableWidth = w;
        p.coloursHeight = p.colourTableHeight = h;
        if (p.colours->entries.empty()) {
            p.colourTable = p.colours->channels.data();
        } else {
            p.colourTable = p.colours->palette.data();
            p.colourEntries = p.colours->entries.data();
        }
    }
}

void RampPainter::Prepare(int32_t w, int32_t h, double, double) {
    RampPainter* self = this;
    PrepareRamps(&self, 1, w, h);
}
double RampPainter::ColorAt(uint32_t x, uint32_t y) {
    float ch[4];
    if (colours && x < static_cast<uint32_t>(coloursWidth) && y < static_cast<uint32_t>(coloursHeight)) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(coloursWidth) + x;
        const float* c = colours->entries.empty() ? colours->channels.data() + at * 4
                                                  : colours->palette.data() + size_t(colours->entries[at]) * 4;
        red = c[0];
        green = c[1];
        blue = c[2];
        alpha = c[3];
        return alpha;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    ramp.Corners(fx, fy, ch);
    ramp.Band(fx, fy, ch);
    red = ch[0];
    green = ch[1];
    blue = ch[2];
    alpha = ch[3];
    return alpha;
}

// Bevels.
void BevelFields::Set(const BevelRecord& b) {
    high = SplitColour(b.highColour);
    low = SplitColour(b.lowColour);
    bevelSize = b.size;
    balance = b.balance;
    kind = b.kind;
    mapKind = (b.kind == GW_FLAT_OUT || b.kind == GW_PIPE) ? 0 : 3;
}

BevelBase::BevelBase(const BevelRecord& b) {
    bevel.Set(b);
    needsMap = 1;
}

void BevelBase::Prepare(int32_t, int32_t height, double, double) {
    bevel.stride = (map && height > 0) ? static_cast<int32_t>(map->byteSize / static_cast<size_t>(height)) : 0;
    bevel.rows = bevel.stride > 0 ? static_cast<int32_t>(map->byteSize / static_cast<size_t>(bevel.stride)) : 0;
}

bool BevelBase::MapByte(uint32_t x, uint32_t y, uint8_t& v) const {
    if (!map || !map->Bits() || x >= static_cast<uint32_t>(bevel.stride) || y >= static_cast<uint32_t>(bevel.rows))
        return false;
    v = map->Bits()[static_cast<size_t>(y) * static_cast<size_t>(bevel.stride) + x];
    return true;
}

uint8_t BevelBase::CoverageAt(uint32_t x, uint32_t y) {
    uint8_t v = 0;
    return MapByte(x, y, v) ? v : 0;
}

void BevelBase::ComputeT(uint8_t v) {
    int b = v;
    if (bevel.kind == GW_PIPE && b >= 128) b = 255 - b;
    double t = b * 0.00392156862745098 - bevel.balance;
    t = std::clamp(t, 0.0, 1.0);
    bevel.t = t;
    bevel.oneMinusT = 1 - t;
}

double BevelPainter::ColorAt(uint32_t x, uint32_t y) {
    uint8_t v;
    if (!MapByte(x, y, v)) {  // no map: paints nothing
        red = green = blue = alpha = 0;
        return 0.0;
    }
    ComputeT(v);
    const double t = bevel.t, u = bevel.oneMinusT;
    red = static_cast<float>(bevel.high.r * t + bevel.low.r * u);
    green = static_cast<float>(bevel.high.g * t + bevel.low.g * u);
    blue = static_cast<float>(bevel.high.b * t + bevel.low.b * u);
    alpha = static_cast<float>(bevel.high.a * t + bevel.low.a * u);
    return alpha;
}

// Soft shadows.
SoftShadowPainter::SoftShadowPainter(uint8_t index, uint32_t word, double ox, double oy, int32_t radius) {
    const Rgba c = SplitColour(word);
    red = c.r;
    green = c.g;
    blue = c.b;
    alpha = static_cast<float>((word >> 24) * 0.00392156862745098);
    offsetX = static_cast<float>(std::floor(ox));
    offsetY = static_cast<float>(std::floor(oy));
    colourIndex = index;
    blurRadius = radius;
    needsMap = 1;
}

void SoftShadowPainter::Prepare(int32_t, int32_t height, double, double) {
    stride = (map && height > 0) ? static_cast<int32_t>(map->byteSize / static_cast<size_t>(height)) : 0;
}

uint8_t SoftShadowPainter::CoverageAt(uint32_t x, uint32_t y) {
    const int64_t cx = static_cast<int64_t>(static_cast<int32_t>(x)) + shiftX;
    const int64_t cy = static_cast<int64_t>(static_cast<int32_t>(y)) + shiftY;
    if (!map || !map->Bits() || cx < 0 || cy < 0 || cx >= mapWidth || cy >= mapHeight) return 0;
    return map->Bits()[static_cast<size_t>(cy) * static_cast<size_t>(mapWidth) + static_cast<size_t>(cx)];
}

double SoftShadowPainter::ColorAt(uint32_t x, uint32_t y) { return CoverageAt(x, y) * static_cast<double>(alpha); }

// Textures.
bool TextureFields::Set(const TextureRecord& t) {
    if (!t.texels || t.width <= 0 || t.height <= 0) return false;
    width = t.width;
    height = t.height;
    offsetX = t.offsetX;
    offsetY = t.offsetY;
    texels = static_cast<const uint8_t*>(t.texels);
    return true;
}

BevelTexturePainter::BevelTexturePainter(const BevelRecord& b, const TextureFields& t, double mix)
    : BevelBase(b), texture(t), textureWeight(1 - mix), bevelWeight(1 + mix) {}

double BevelTexturePainter::ColorAt(uint32_t x, uint32_t y) {
    uint8_t v;
    if (!MapByte(x, y, v)) {
        red = green = blue = alpha = 0;
        return 0.0;
    }
    ComputeT(v);
    const double t = bevel.t, u = bevel.oneMinusT;
    const uint8_t* tex = texture.At(x + static_cast<uint32_t>(texture.offsetX), y + static_cast<uint32_t>(texture.offsetY));
    const float hi[4] = {bevel.high.r, bevel.high.g, bevel.high.b, bevel.high.a};
    const float lo[4] = {bevel.low.r, bevel.low.g, bevel.low.b, bevel.low.a};
    double out[4];
    for (int k = 0; k < 4; ++k) {
        const double mixed = ((hi[k] * t + lo[k] * u) * bevelWeight + tex[k] * textureWeight) * 0.5;
        const double tr = std::trunc(mixed);
        out[k] = (tr < 0 || tr > 255 || !(tr == tr)) ? 255.0 : tr;
    }
    red = static_cast<float>(out[0]);
    green = static_cast<float>(out[1]);
    blue = static_cast<float>(out[2]);
    return out[3];
}

RampTexturePainter::RampTexturePainter(const RampRecord& r, const TextureFields& t, double angle, double mix)
    : texture(t), textureAngle(angle), rampWeight(1 - mix), textureWeight(1 + mix) {
    ramp.Set(r);
}

void RampTexturePainter::Prepare(int32_t w, int32_t h, double, double) {
    ramp.Prepare(w, h);
    textureSin = std::sin(textureAngle * 0.017453292519944444);
    textureCos = std::cos(textureAngle * 0.017453292519944444);
}

namespace {
// trunc, then taken as an unsigned 32-bit number.
uint32_t TruncU32(double v) {
    if (!(v == v) || v >= 9.2e18 || v <= -9.2e18) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}
}  // namespace

double RampTexturePainter::ColorAt(uint32_t x, uint32_t y) {
    float ch[4];
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    ramp.Corners(fx, fy, ch);
    const double U = static_cast<double>(x) + texture.offsetX, V = static_cast<double>(y) + texture.offsetY;
    const uint8_t* tex = texture.At(TruncU32(U * textureCos + V * textureSin), TruncU32(V * textureCos - U * textureSin));
    for (int k = 0; k < 4; ++k) ch[k] = static_cast<float>((ch[k] * rampWeight + tex[k] * textureWeight) * 0.5);
    ramp.Band(fx, fy, ch);
    red = ch[0];
    green = ch[1];
    blue = ch[2];
    alpha = ch[3];
    return alpha;
}

int32_t MapKindOf(Painter* p, double* bevelSize) {
    if (!p || !p->needsMap) return -1;
    if (auto* b = dynamic_cast<BevelBase*>(p)) {
        if (bevelSize) *bevelSize = b->bevel.bevelSize;
        return b->bevel.mapKind;
    }
    if (dynamic_cast<SoftShadowPainter*>(p)) return 2;
    return -1;
}

}  // namespace glyphworks

// The ramp preview, in double precision.
extern "C" void PaintRampSwatch(const SwatchImage* image, const RampRecord* r) {
    if (!image || !r || !image->pixels || image->width <= 0 || image->height <= 0) return;
    const int32_t w = image->width, h = image->height;
    const double W = w, H = h;
    const double D = std::sqrt(static_cast<double>(static_cast<int64_t>(w) * w + static_cast<int64_t>(h) * h));
    double a = r->angle;
    if (a > -0.001 && a < 0.001) a = 0.0010000000474974513;
    const double slope = std::tan(a), intercept = (H - slope * W) * 0.5;
    const double shiftX = std::cos(a + 1.570796325) * r->offset * D * 0.5;
    const double shiftY = std::sin(a + 1.570796325) * r->offset * D * 0.5;
    const double inv = 1.0 / D;
    const uint32_t corners[4] = {r->corner1, r->corner2, r->corner3, r->corner4};
    const double cx[4] = {0, W, W, 0}, cy[4] = {0, 0, H, H};
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = image->pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x) {
            double q[4], sum = 0;
            for (int c = 0; c < 4; ++c) {
                const double v = 1.0 - std::hypot(x - cx[c], y - cy[c]) * inv;
                q[c] = v * v * v * v;
                sum += q[c];
            }
            double ch[4] = {0, 0, 0, 0};
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k) ch[k] += q[c] / sum * ((corners[c] >> (8 * k)) & 0xFF);
            int64_t v[4];
            for (int k = 0; k < 4; ++k) v[k] = static_cast<int64_t>(std::trunc(ch[k]));
            const double bx = x + shiftX, by = y + shiftY;
            const double dv = std::fabs(bx * slope + intercept - by);
            const double du = std::fabs((by - intercept) / slope - bx);
            const double n = std::sqrt(du * du + dv * dv);
            const double d = n > 0 ? du * dv / n : 0.0;
            if (d < r->size) {
                const double rr = d / r->size;
                double f = rr < 0.1 ? 0.75 * rr + 0.05 : rr < 0.7 ? 1.25 * rr : 0.416666 * rr + 0.58333;
                if (f > 1) f = 1;
                for (int k = 0; k < 3; ++k)
                    v[k] = static_cast<int64_t>(std::trunc(v[k] * f + ((r->bandColour >> (8 * k)) & 0xFF) * (1 - f)));
            }
            uint32_t out[4];
            for (int k = 0; k < 4; ++k) out[k] = static_cast<uint32_t>(v[k]) > 255 ? 255 : static_cast<uint32_t>(v[k]);
            row[x] = (out[3] << 24) | (out[2] << 16) | (out[1] << 8) | out[0];
        }
    }
}
