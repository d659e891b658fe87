// Two-stop gradients over a whole image: linear along a segment, radial from a
// centre with the second point giving the radius.
#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane.h"

namespace {

// The colour at fraction u (0..1) of the way between the stops; mid is where,
// in percent of the way, the colour is halfway (50 even, 80 holds the first longer).
uint32_t colourAt(double u, const double* stops, const uint32_t* colours, double mid) {
    const double span = stops[1] - stops[0];
    u = span > 0 ? (u - stops[0]) / span : (u < stops[0] ? 0.0 : 1.0);
    u = std::clamp(u, 0.0, 1.0);
    const double m = std::clamp(mid / 100, 0.001, 0.999);
    const double f = u <= m ? 0.5 * u / m : 0.5 + 0.5 * (u - m) / (1 - m);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const double a = (colours[0] >> sh) & 255, b = (colours[1] >> sh) & 255;
        out |= uint32_t(std::lround(a + (b - a) * f)) << sh;
    }
    return out;
}

// The colours of the way in steps of 1/4096, looked up per pixel.
constexpr int kSteps = 4096;

template <class Fraction>
int32_t paint(WrenImage* image, const double* stops, const uint32_t* colours, int32_t count, double mid, Fraction t) {
    if (!image || !image->pixels || !stops || !colours || count != 2) return 0;
    std::vector<uint32_t> ramp(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) ramp[size_t(i)] = colourAt(double(i) / kSteps, stops, colours, mid);
    for (int32_t y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->stride);
        for (int32_t x = 0; x < image->width; ++x) {
            const double u = t(x + 0.5, y + 0.5);
            row[x] = ramp[size_t(u <= 0 ? 0 : u >= 1 ? kSteps : int(u * kSteps + 0.5))];
        }
    }
    return 1;
}

}  // namespace

extern "C" {

int32_t CorvaneLinearGradient(WrenImage* image, double x0, double y0, double x1, double y1, const double* stops,
                              const uint32_t* colours, int32_t count, double mid) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    return paint(image, stops, colours, count, mid, [&](double x, double y) {
        return len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
    });
}

int32_t CorvaneRadialGradient(WrenImage* image, double x0, double y0, double x1, double y1, const double* stops,
                              const uint32_t* colours, int32_t count, double mid) {
    const double radius = std::hypot(x1 - x0, y1 - y0);
    return paint(image, stops, colours, count, mid, [&](double x, double y) {
        return radius > 0 ? std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0)) / radius : 0.0;
    });
}

}  // extern "C"
