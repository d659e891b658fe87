// Composite video legality of pixels, in double precision.
#include "video_legal.h"

#include <algorithm>
#include <cmath>

namespace {

struct SignalScale {
    double black, span, perSpan;  // black level, white minus black, 1 / span
};
constexpr SignalScale kNtsc{7.5, 92.5, 1 / 92.5};
constexpr SignalScale kPal{300.0, 700.0, 1 / 700.0};

// Luma 0..1 and the colour differences of a pixel, with the chroma and luma on
// the standard's scale. The weighted sums are taken in integer thousandths and
// scaled once, so white has a luma of exactly 1. The U weights leave a grey a
// little chroma (0.001 of its level): white peaks at 100.0925 IRE, 1000.7 mV.
struct Signal {
    double y, u, v;
    double luma, chroma;  // scaled
    double peak() const { return luma + chroma; }
    double trough() const { return luma - chroma; }
};

Signal SignalOf(uint32_t pixel, const SignalScale& s) {
    const int r = int(pixel >> 16 & 255), g = int(pixel >> 8 & 255), b = int(pixel & 255);
    Signal o;
    o.y = (299 * r + 587 * g + 114 * b) / 255000.0;
    o.u = (437 * b - 289 * g - 147 * r) / 255000.0;
    o.v = (615 * r - 515 * g - 100 * b) / 255000.0;
    o.luma = s.black + s.span * o.y;
    o.chroma = s.span * std::sqrt(o.u * o.u + o.v * o.v);
    return o;
}

// What is left of the chroma after `cut` of it is removed: 0..1. A pixel
// without chroma has none to lose, and a cut beyond the chroma leaves none
// rather than turning the hue round.
double ChromaScale(double chroma, double cut) {
    if (!(chroma > 0)) return 0;
    const double s = (chroma - cut) / chroma;
    return std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0;
}

// Back to bytes: truncated toward zero, a component from 0 up to below the
// mean of the three one lower; then limited to 0..255.
uint32_t PixelOf(double y, double u, double v, uint32_t original) {
    const double c[3] = {(y + 1.1398 * v) * 255, (y - 0.3938 * u - 0.5805 * v) * 255, (y + 2.0279 * u) * 255};
    double mean = (c[0] + c[1] + c[2]) / 3;
    mean = std::isfinite(mean) ? std::clamp(mean, 0.0, 255.0) : 0.0;
    uint32_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        double t = c[i];
        if (!std::isfinite(t)) t = 0;
        t = std::trunc(t >= 0 && t < mean ? t - 1 : t);
        bytes[i] = uint32_t(std::clamp(t, 0.0, 255.0));
    }
    return (original & 0xFF000000u) | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
}

void Excursion(uint32_t pixel, double* peak, double* trough, const SignalScale& s) {
    const Signal o = SignalOf(pixel, s);
    if (peak) *peak = o.peak();
    if (trough) *trough = o.trough();
}

int IsLegal(uint32_t pixel, double maximum, double minimum, const SignalScale& s) {
    const Signal o = SignalOf(pixel, s);
    return o.peak() <= maximum && o.trough() >= minimum ? 1 : 0;
}

uint32_t Split(uint32_t pixel, double maximum, double minimum, const SignalScale& s) {
    const Signal o = SignalOf(pixel, s);
    // The luma's share of the overshoot: 0.75 without green, 0 at full green.
    const double k = (255 - int(pixel >> 8 & 255)) * (1.0 / 340);
    double e, y;
    if (o.peak() > maximum) {
        e = o.peak() - maximum;
        y = o.y - e * k * s.perSpan;
    } else if (o.trough() < minimum) {
        e = minimum - o.trough();
        y = o.y + e * k * s.perSpan;
    } else {
        return pixel;
    }
    const double scale = ChromaScale(o.chroma, e * (1 - k));
    return PixelOf(y, o.u * scale, o.v * scale, pixel);
}

uint32_t Centred(uint32_t pixel, double maximum, double minimum, const SignalScale& s) {
    const Signal o = SignalOf(pixel, s);
    const bool over = o.peak() > maximum, under = o.trough() < minimum;
    if (!over && !under) return pixel;
    const double hi = over ? maximum : o.peak(), lo = under ? minimum : o.trough();
    const double d = std::max(o.peak() - maximum, minimum - o.trough());
    const double scale = ChromaScale(o.chroma, d);
    const double y = o.y + ((lo + hi) * 0.5 - o.luma) * s.perSpan;
    return PixelOf(y, o.u * scale, o.v * scale, pixel);
}

}  // namespace

extern "C" {

void NtscExcursion(uint32_t pixel, double* peak, double* trough) { Excursion(pixel, peak, trough, kNtsc); }
void PalExcursion(uint32_t pixel, double* peak, double* trough) { Excursion(pixel, peak, trough, kPal); }
int IsNtscLegal(uint32_t pixel, double maximum, double minimum) { return IsLegal(pixel, maximum, minimum, kNtsc); }
int IsPalLegal(uint32_t pixel, double maximum, double minimum) { return IsLegal(pixel, maximum, minimum, kPal); }
uint32_t LegalizeNtscSplit(uint32_t pixel, double maximum, double minimum) {
    return Split(pixel, maximum, minimum, kNtsc);
}
uint32_t LegalizePalSplit(uint32_t pixel, double maximum, double minimum) {
    return Split(pixel, maximum, minimum, kPal);
}
uint32_t LegalizeNtscCentred(uint32_t pixel, double maximum, double minimum) {
    return Centred(pixel, maximum, minimum, kNtsc);
}
uint32_t LegalizePalCentred(uint32_t pixel, double maximum, double minimum) {
    return Centred(pixel, maximum, minimum, kPal);
}
uint32_t MakeNtscLegal(uint32_t pixel) { return LegalizeNtscSplit(pixel, NtscLegalMax(), NtscLegalMin()); }
uint32_t MakePalLegal(uint32_t pixel) { return LegalizePalSplit(pixel, PalLegalMax(), PalLegalMin()); }
double NtscLegalMax() { return 100.0; }
double NtscLegalMin() { return -10.0; }
double PalLegalMax() { return 1000.0; }
double PalLegalMin() { return 230.0; }

}  // extern "C"
