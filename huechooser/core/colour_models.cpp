/*
 * Keeps one picked colour consistent across HSV, RGB and HLS, and tests or repairs colours for
 * broadcast video. A change enters through SetModelValues, which stores the edited channels,
 * converts by way of RGB to the other models, packs the caller's colour and rebuilds the images
 * that depend on it. PickerState holds a channel twice, as a floating-point display value and as
 * an integer position; conversions start from the display values. The video part reads shared
 * tables, so BuildLegalTables has to run before its two other functions.
 */
#include "colour_models.h"

#include "field_images.h"

#include <cmath>

namespace huechooser {

// The order is relied on by index arithmetic: 0-2 are HSV, 3-5 RGB and 6-8 HLS. Hue has 384
// positions, so a 60-degree sector covers exactly 64 of them.
const ChannelInfo kChannels[9] = {
    {'H', kModelHSV, 1, 2, 384, 360, 384}, {'S', kModelHSV, 0, 2, 255, 100, 256},
    {'V', kModelHSV, 0, 1, 255, 100, 256}, {'R', kModelRGB, 4, 5, 255, 255, 256},
    {'G', kModelRGB, 3, 5, 255, 255, 256}, {'B', kModelRGB, 3, 4, 255, 255, 256},
    {'H', kModelHLS, 8, 7, 384, 360, 384}, {'L', kModelHLS, 6, 8, 255, 100, 256},
    {'S', kModelHLS, 6, 7, 255, 100, 256},
};

// Scaled channels round to nearest, so a saturation of 50 gives 50 * 255 / 100 + 0.5 = 128. RGB
// channels have equal scales and are truncated, so 254.9 gives 254.
int DisplayToInteger(int channel, double display) {
    const ChannelInfo& c = kChannels[channel];
    if (c.range == c.displayMax) return int(display);
    return int(display * c.range / c.displayMax + 0.5);
}

double IntegerToDisplay(int channel, int value) {
    const ChannelInfo& c = kChannels[channel];
    if (c.range == c.displayMax) return value;
    return double(value) * c.displayMax / c.range;
}

// Hue 360 gives i = 6 and f = 0, which the default case turns into the colour of hue 0. Hue 90 at
// full S and V gives i = 1, q = 0.5 and so 127.5, 255, 0.
void RgbFromHsv(double h, double s, double v, double rgb[3]) {
    double sp = s / 100, vp = v / 100;
    int i = int(h / 60);
    double f = h / 60 - i;
    double p = vp * (1 - sp), q = vp * (1 - sp * f), t = vp * (1 - sp * (1 - f));
    double r, g, b;
    switch (i) {
    case 1: r = q, g = vp, b = p; break;
    case 2: r = p, g = vp, b = t; break;
    case 3: r = p, g = q, b = vp; break;
    case 4: r = t, g = p, b = vp; break;
    case 5: r = vp, g = p, b = q; break;
    default: r = vp, g = t, b = p; break;
    }
    rgb[0] = r * 255, rgb[1] = g * 255, rgb[2] = b * 255;
}

namespace {

// x is a hue shifted by at most 120 degrees either way, so a single correction by 360 is enough
// for hues from 0 to 360.
double HlsValue(double m1, double m2, double x) {
    if (x > 360) x -= 360;
    if (x < 0) x += 360;
    if (x < 60) return m1 + (m2 - m1) * x / 60;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

constexpr double kTiny = 0.0005;
constexpr double kTinyDifference = 0.0005000000237;   // 0.0005 in single precision

// The hue of an RGB colour in degrees (d = max - min above the threshold).
double Hue(double r, double g, double b, double mx, double d) {
    double h;
    if (r == mx) h = 60 * ((g - b) / d);
    else if (g == mx) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
    if (h < 0) h += 360;
    if (h > 359.5) h = 0;
    return h;
}

}  // namespace

void RgbFromHls(double h, double l, double s, double rgb[3]) {
    double lp = l / 100, sp = s / 100;
    double m2 = lp >= 0.5 ? lp + sp - lp * sp : lp * (1 + sp);
    double m1 = 2 * lp - m2;
    rgb[0] = HlsValue(m1, m2, h + 120) * 255;
    rgb[1] = HlsValue(m1, m2, h) * 255;
    rgb[2] = HlsValue(m1, m2, h - 120) * 255;
}

void HsvFromRgb(const double rgb[3], double hsv[3]) {
    double r = rgb[0] * (1.0 / 255), g = rgb[1] * (1.0 / 255), b = rgb[2] * (1.0 / 255);
    double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    double d = mx - mn;
    double h = 0, s = 0;
    // Near-black and near-grey colours keep hue and saturation 0, which also prevents a division
    // by a zero mx or d.
    if (!(mx < kTiny || d < kTinyDifference)) {
        s = d / mx;
        h = Hue(r, g, b, mx, d);
    }
    hsv[0] = h, hsv[1] = s * 100, hsv[2] = mx * 100;
}

void HlsFromRgb(const double rgb[3], double hls[3]) {
    double r = rgb[0] / 255, g = rgb[1] / 255, b = rgb[2] / 255;
    double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    double d = mx - mn;
    double l = (mx + mn) / 2, h = 0, s = 0;
    if (!(d < kTinyDifference)) {
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        h = Hue(r, g, b, mx, d);
    }
    hls[0] = h, hls[1] = l * 100, hls[2] = s * 100;
}

namespace {

void StoreDisplay(PickerState& st, int channel, double d) {
    st.display[channel] = d;
    st.values[channel] = DisplayToInteger(channel, d);
}

// Reads the RGB display values, so those must be stored before this is called.
void RgbToOthers(PickerState& st, bool hsv, bool hls) {
    double rgb[3] = {st.display[3], st.display[4], st.display[5]};
    double out[3];
    if (hsv) {
        HsvFromRgb(rgb, out);
        for (int k = 0; k < 3; ++k) StoreDisplay(st, k, out[k]);
    }
    if (hls) {
        HlsFromRgb(rgb, out);
        for (int k = 0; k < 3; ++k) StoreDisplay(st, 6 + k, out[k]);
    }
}

void StoreRgb(PickerState& st, const double rgb[3]) {
    for (int k = 0; k < 3; ++k) StoreDisplay(st, 3 + k, rgb[k]);
}

}  // namespace

int SetModelValues(PickerState& st, int code, double first, double second, double third) {
    int model = code & 0xF0;
    int baseChannel = model == kModelHSV ? 0 : model == kModelRGB ? 3 : model == kModelHLS ? 6 : -1;
    if (baseChannel < 0) return 0;
    const double given[3] = {first, second, third};
    bool changed[9] = {};
    for (int k = 0; k < 3; ++k) {
        if (given[k] == -1) continue;
        int ch = baseChannel + k;
        changed[ch] = true;
        if (code & kDisplayValues) {
            double d = given[k];
            if (!st.absolute) d += st.base[ch];
            StoreDisplay(st, ch, d);
        } else {
            int v = int(given[k]);
            st.values[ch] = v;
            st.display[ch] = IntegerToDisplay(ch, v);
        }
    }
    double rgb[3];
    // The edited model's own channels stay as given and are not converted back from RGB. With
    // saturation 0 the HSV hue therefore survives, while HLS, derived from a grey, gets hue 0.
    if (model == kModelHSV) {
        RgbFromHsv(st.display[0], st.display[1], st.display[2], rgb);
        StoreRgb(st, rgb);
        RgbToOthers(st, false, true);
    } else if (model == kModelRGB) {
        RgbToOthers(st, true, true);
    } else {
        RgbFromHls(st.display[6], st.display[7], st.display[8], rgb);
        StoreRgb(st, rgb);
        RgbToOthers(st, true, false);
    }
    int current = st.currentChannel < 9 ? st.currentChannel : 0;
    const ChannelInfo& ci = kChannels[current];
    int bits = 0;
    // The field depends on the current channel and the slider on the two axis channels. With H
    // current, changing only S gives 4, a slider rebuild; an edit in another model can move all
    // three, so it gives 6.
    if (ci.model != model) {
        bits = 6;
    } else {
        if (changed[current]) bits |= 2;
        if (changed[ci.axis1] || changed[ci.axis2]) bits |= 4;
    }
    if (bits) {
        if (st.colour)
            *st.colour = ColourRef(st.values[3] & 0xFF) | ColourRef(st.values[4] & 0xFF) << 8 |
                         ColourRef(st.values[5] & 0xFF) << 16;
        if (bits & 2) BuildFieldImage(st);
        if (bits & 4) BuildSliderImage(st);
    }
    return bits;
}

// ---- video-legal colours ----

namespace {
int16_t g_legal[9][256];
int32_t g_chromaSquared = 19607184;
int32_t g_peak = 9078;
}  // namespace

void BuildLegalTables(const uint16_t* record) {
    int standard = record ? record[0] : 0;
    static const double kNtsc[9] = {0.2989, 0.5866, 0.1144, 0.5959, -0.2741, -0.3218, 0.2113, -0.5227, 0.3113};
    static const double kPal[9] = {0.2989, 0.5866, 0.1144, -0.1473, -0.2891, 0.4364, 0.6149, -0.5145, -0.1004};
    const double* c = standard == 1 ? kPal : kNtsc;
    double exponent = standard == 1 ? 1 / 2.8 : 1 / 2.2;
    for (int i = 0; i < 256; ++i) {
        double x = std::pow(i * (1.0 / 255), exponent);
        for (int k = 0; k < 9; ++k) g_legal[k][i] = int16_t(int(c[k] * 8192 * x + 0.5));
    }
    if (standard == 1) {
        g_chromaSquared = 16777216;
        g_peak = 9011;
    } else {
        g_chromaSquared = 19607184;
        g_peak = 9078;
    }
}

// Illegal when the chroma amplitude passes its limit, or when brightness plus amplitude passes the
// peak; squares are compared to avoid a root. Squaring the headroom is valid because y stays below
// either peak. For NTSC pure red, c1 = 4882 and c2 = 1731, whose squares sum to 26830285, above
// 19607184.
int IsIllegalVideoColour(const uint8_t* bgr) {
    uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
    int16_t y = int16_t(g_legal[0][r] + g_legal[1][g] + g_legal[2][b]);
    int16_t c1 = int16_t(g_legal[3][r] + g_legal[4][g] + g_legal[5][b]);
    int16_t c2 = int16_t(g_legal[6][r] + g_legal[7][g] + g_legal[8][b]);
    int32_t chroma = int32_t(c1) * c1 + int32_t(c2) * c2;
    int32_t headroom = g_peak - y;
    return chroma > g_chromaSquared || chroma > headroom * headroom ? 1 : 0;
}

ColourRef NearestLegalColour(ColourRef c, int* rounds) {
    double rgb[3] = {double(c & 0xFF), double(c >> 8 & 0xFF), double(c >> 16 & 0xFF)};
    double hls[3];
    HlsFromRgb(rgb, hls);
    double d = 1, step = 0;
    // The search ends within a few rounds over the whole cube; the bound only
    // guards against tables that were never built.
    for (int n = 1; n <= 1000; ++n) {
        // Round n takes n points off the saturation and moves the lightness 0.35 * (n - 1) away
        // from 50, counted from the starting colour. Round 1 already alters the colour, so a legal
        // one should not be passed in.
        double l = hls[1], s = hls[2] - d;
        l = l > 50 ? l + step : l - step;
        double out[3];
        RgbFromHls(hls[0], l, s, out);
        uint8_t bgr[3] = {uint8_t(int(out[2])), uint8_t(int(out[1])), uint8_t(int(out[0]))};
        d += 1;
        step += 0.35;
        if (!IsIllegalVideoColour(bgr)) {
            if (rounds) *rounds = n;
            return ColourRef(bgr[2]) | ColourRef(bgr[1]) << 8 | ColourRef(bgr[0]) << 16;
        }
    }
    if (rounds) *rounds = -1;
    return 0;
}

}  // namespace huechooser
