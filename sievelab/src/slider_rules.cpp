// The tone sliders' conversions and thumb rules.
#include "slider_rules.h"

#include <algorithm>
#include <cmath>

namespace {
// Both are divisors: a zero-width placeholder or a span of 0 counts as 1.
int64_t AtLeastOne(int32_t v) { return std::max<int64_t>(v, 1); }
}  // namespace

// Adding half the span rounds to the nearest pixel, and limiting the offset first keeps the result
// in 0..pixelSpan. With minimum 0, span 255 and 100 pixels, value 50 gives (5000 + 127) / 255 =
// 20.
int32_t SliderValueToPixel(int32_t value, int32_t minimum, int32_t span, int32_t pixelSpan) {
    const int64_t sp = AtLeastOne(span), px = AtLeastOne(pixelSpan);
    const int64_t d = std::clamp<int64_t>(int64_t(value) - minimum, 0, sp);
    return int32_t((d * px + sp / 2) / sp);
}

// The pixel is not limited here. On the same scale pixel 20 gives (5100 + 50) / 100 = 51, so value
// 50 does not survive the round trip.
int32_t SliderPixelToValue(int32_t pixel, int32_t minimum, int32_t span, int32_t pixelSpan) {
    const int64_t sp = AtLeastOne(span), px = AtLeastOne(pixelSpan);
    return int32_t((int64_t(pixel) * sp + px / 2) / px + minimum);
}

int32_t NearestSliderThumb(const int32_t* pixels, int32_t count, int32_t x, int32_t clientWidth) {
    int32_t best = 0;
    // A thumb has to be closer than clientWidth to win; if none is, the answer is index 0.
    int64_t bestDistance = clientWidth;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t d = std::llabs(int64_t(x) - pixels[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void InitBiSliderState(BiSliderState* s, int32_t w) {
    *s = BiSliderState{};
    s->value[0] = 0;
    s->value[1] = w;
    s->minimum = 0;
    s->span = w;
    s->pixelSpan = w;
}

int32_t BiSliderPixel(const BiSliderState* s, int32_t thumb) {
    return SliderValueToPixel(s->value[thumb], s->minimum, s->span, s->pixelSpan);
}

void PlaceBiSliderThumb(BiSliderState* s, int32_t thumb, int32_t value) {
    const int64_t px = AtLeastOne(s->pixelSpan);
    // This division truncates where SliderValueToPixel rounds: value 50 over span 255 and 100
    // pixels lands on pixel 19 and is stored as 48.
    const int64_t p = std::clamp<int64_t>((int64_t(value) - s->minimum) * px / AtLeastOne(s->span), 0, px);
    s->value[thumb] = SliderPixelToValue(int32_t(p), s->minimum, s->span, s->pixelSpan);
}

void DragBiSliderThumb(BiSliderState* s, int32_t thumb, int32_t x, int32_t clientWidth) {
    s->value[thumb] = SliderPixelToValue(std::clamp(x, 0, std::max(clientWidth, 0)), s->minimum, s->span,
                                         s->pixelSpan);
}

void SetBiSliderSpan(BiSliderState* s, int32_t span) {
    s->span = span;
    // Values are cut, not rescaled: 0 and 300 under a new span of 255 become 0 and 255.
    for (int32_t& v : s->value) v = std::min(v, span);
}

void InitTriSliderState(TriSliderState* s, int32_t w) {
    *s = TriSliderState{};
    s->value[0] = 0;
    s->value[1] = w / 2;
    s->value[2] = w;
    s->ratio = 0.5f;
    s->span = w;
    s->pixelSpan = w;
}

int32_t TriSliderPixel(const TriSliderState* s, int32_t thumb) {
    return SliderValueToPixel(s->value[thumb], s->minimum, s->span, s->pixelSpan);
}

// Works in pixels. Moving an outer thumb keeps the ratio and carries the middle along; moving the
// middle sets the ratio. From 0, 50, 100, the left thumb at 40 puts the middle at 70; the middle
// at 55 then makes the ratio 15 / 60 = 0.25.
void MoveTriSliderThumb(TriSliderState* s, int32_t thumb, int32_t q, int32_t clientRight) {
    int32_t L = TriSliderPixel(s, 0), M = TriSliderPixel(s, 1), R = TriSliderPixel(s, 2);
    if (thumb == 0) {
        q = q < 0 ? 0 : q >= R ? R - 2 : q;
        L = q;
        M = L + int32_t(float(R - L) * s->ratio);
        if (M <= L) M = L + 1;
    } else if (thumb == 1) {
        q = q <= L ? L + 1 : q >= R ? R - 1 : q;
        M = q;
        if (R != L) s->ratio = float(M - L) / float(R - L);
    } else {
        q = q >= clientRight ? clientRight : q <= L ? L + 2 : q;
        R = q;
        M = L + int32_t(float(R - L) * s->ratio);
        if (M >= R) M = R - 1;
    }
    // All three values are rewritten, so a thumb that did not move is also re-quantised to the
    // pixel grid.
    s->value[0] = SliderPixelToValue(L, s->minimum, s->span, s->pixelSpan);
    s->value[1] = SliderPixelToValue(M, s->minimum, s->span, s->pixelSpan);
    s->value[2] = SliderPixelToValue(R, s->minimum, s->span, s->pixelSpan);
}

void PlaceTriSliderThumb(TriSliderState* s, int32_t thumb, int32_t value, int32_t clientRight) {
    MoveTriSliderThumb(s, thumb, SliderValueToPixel(value, s->minimum, s->span, s->pixelSpan), clientRight);
}

void SetTriSliderSpan(TriSliderState* s, int32_t span) {
    s->span = span;
    for (int32_t& v : s->value) v = std::min(v, span);
    // 200, 225, 250 cut to a span of 150 all meet at 150; the left then drops to 148 and a ratio
    // of 0.5 puts the middle at 149.
    if (s->value[2] <= s->value[0]) s->value[0] = s->value[2] - 2;
    s->value[1] = s->value[0] + int32_t(float(s->value[2] - s->value[0]) * s->ratio);
}

void SetTriSliderRatio(TriSliderState* s, float ratio) {
    // Outside 0..1 the middle lands on a neighbour anyway; limited, no product overflows.
    s->ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.5f;
    // Only the value is nudged off a neighbour, not the ratio: between 0 and 100 a ratio of 0
    // stays 0 while the middle becomes 1.
    int32_t m = s->value[0] + int32_t(float(s->value[2] - s->value[0]) * s->ratio);
    if (m <= s->value[0]) m = s->value[0] + 1;
    if (m >= s->value[2]) m = s->value[2] - 1;
    s->value[1] = m;
}
