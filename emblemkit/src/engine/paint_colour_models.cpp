/*
 * Converts RGB values on a 0 to 255 scale to hue in degrees with percentages for saturation and
 * lightness or value, and back. Both forward conversions share hueOf and treat a channel spread
 * under 0.0005 as grey: saturation becomes 0 and the caller's hue is left unwritten, so an earlier
 * hue survives a pass through grey. Output pointers may be null, and no state is kept between
 * calls.
 */
#include "paint_colour_models.h"

#include <algorithm>

namespace {

// The hue of a colour that is not grey (d = max - min > 0), in degrees 0..360.
double hueOf(double r, double g, double b, double max, double d) {
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (max != g)
        h = (r - g) / d + 4;
    else
        h = (b - r) / d + 2;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// Gives one channel as a ramp over the hue: rising to 60, level at m2 to 180, falling to 240, then
// m1. The caller shifts the hue by 120 either way, so one wrap is enough: red at hue 300 asks for
// 420, which becomes 60 and yields m2.
double hlsValue(double m1, double m2, double h) {
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    if (h < 60) return m1 + (m2 - m1) * h / 60;
    if (h < 180) return m2;
    if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

}  // namespace

void PaintRgbToHls(double* hue, double* lightness, double* saturation, double r, double g, double b) {
    const double R = r / 255, G = g / 255, B = b / 255;
    const double M = std::max({R, G, B}), m = std::min({R, G, B}), d = M - m;
    const double L = (M + m) / 2;
    double S = 0;
    if (d >= 0.0005) {
        S = L >= 0.5 ? d / (2 - M - m) : d / (M + m);
        if (hue) *hue = hueOf(R, G, B, M, d);
    }
    if (lightness) *lightness = L * 100;
    if (saturation) *saturation = S * 100;
}

void PaintHlsToRgb(double* r, double* g, double* b, double hue, double lightness, double saturation) {
    const double L = lightness / 100, S = saturation / 100;
    const double m2 = L >= 0.5 ? L + S - L * S : L * (1 + S);
    const double m1 = 2 * L - m2;
    if (r) *r = hlsValue(m1, m2, hue + 120) * 255;
    if (g) *g = hlsValue(m1, m2, hue) * 255;
    if (b) *b = hlsValue(m1, m2, hue - 120) * 255;
}

void PaintRgbToHsv(double* hue, double* saturation, double* value, double r, double g, double b) {
    constexpr double k = 0.00392156862745098;
    const double R = r * k, G = g * k, B = b * k;
    const double M = std::max({R, G, B}), m = std::min({R, G, B}), d = M - m;
    double S = 0;
    if (M >= 0.0005 && d >= 0.0005) {
        if (hue) *hue = hueOf(R, G, B, M, d);
        S = d / M * 100;
    }
    if (saturation) *saturation = S;
    if (value) *value = M * 100;
}

void PaintHsvToRgb(double* r, double* g, double* b, double hue, double saturation, double value) {
    // The sector and the position within it: hue 90 gives i = 1 and f = 0.5, so at full saturation
    // and value the result is 127.5, 255, 0. Hue 360 gives sector 6, which the default case turns
    // into the same red as hue 0.
    const int i = int(hue / 60);
    const double f = hue / 60 - i, V = value / 100, S = saturation / 100;
    const double p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
    double R, G, B;
    switch (i) {
    case 1: R = q, G = V, B = p; break;
    case 2: R = p, G = V, B = t; break;
    case 3: R = p, G = q, B = V; break;
    case 4: R = t, G = p, B = V; break;
    case 5: R = V, G = p, B = q; break;
    default: R = V, G = t, B = p; break;
    }
    if (r) *r = R * 255;
    if (g) *g = G * 255;
    if (b) *b = B * 255;
}
