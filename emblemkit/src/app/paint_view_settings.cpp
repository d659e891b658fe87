/*
 * Turns the raw strings of the settings file into usable numbers, and does the view's zoom and
 * aspect arithmetic. PaintReadVideoSettings settles the scan mode first, because the default
 * height depends on it, then scans each text with scanInt and scanLiteral, which advance one
 * shared pointer as a C scanner would. Text that fails to parse leaves the default already in
 * place. The remaining functions are pure arithmetic on the result and clamp where a quotient
 * could leave the int range.
 */
#include "paint_view_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A missing text counts as NTSC, so two absent keys select NTSC.
bool isNtsc(const char* text) {
    const char* n = "NTSC";
    if (!text) return true;
    for (; *n; ++n, ++text)
        if (std::toupper(static_cast<unsigned char>(*text)) != *n) return false;
    // The text must end here as well; "NTSC2" is not a match.
    return *text == 0;
}

// One "%d" of the C scanner: blanks, a sign and digits; false (value unchanged)
// when no digit follows. Values beyond an int are held at its ends.
bool scanInt(const char*& p, int32_t& value) {
    if (!p) return false;
    char* end = nullptr;
    errno = 0;
    // Where long has 32 bits, strtol itself saturates, so the clamp below gives the same ends on
    // each platform.
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    p = end;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int32_t(v);
    return true;
}

// A literal of the format: a blank in it matches any run of blanks.
bool scanLiteral(const char*& p, const char* literal) {
    for (; *literal; ++literal) {
        if (*literal == ' ') {
            while (std::isspace(static_cast<unsigned char>(*p))) ++p;
            continue;
        }
        if (*p != *literal) return false;
        ++p;
    }
    return true;
}

int32_t resolution(const char* text, int32_t fallback) {
    int32_t v = 0;
    const char* p = text;
    // Text after the digits is ignored: "720x" gives 720, while "0" and "40000" take the fallback.
    if (!scanInt(p, v) || v < 1 || v > 32767) return fallback;
    return v;
}

}  // namespace

bool PaintScanModeIsPal(const char* configuration, const char* preferences) {
    return !(isNtsc(configuration) && isNtsc(preferences));
}

PaintVideoSettings PaintReadVideoSettings(const PaintSettingsTexts& t) {
    PaintVideoSettings s{};
    s.ntsc = !PaintScanModeIsPal(t.configurationScanMode, t.preferencesScanMode);
    s.width = resolution(t.horzResolution ? t.horzResolution : "720", 720);
    const int32_t height = s.ntsc ? 486 : 576;
    s.height = resolution(t.vertResolution ? t.vertResolution : (s.ntsc ? "486" : "576"), height);

    int32_t ax = 4, ay = 3;
    const char* p = t.aspect ? t.aspect : "4:3";
    // Scanning stops at the first mismatch and keeps what it has: "16:9" gives 16 and 9, "5" alone
    // gives 5:3.
    if (scanInt(p, ax) && scanLiteral(p, ":")) scanInt(p, ay);
    if (ax <= 0 || ay <= 0) ax = 4, ay = 3;
    s.aspectX = ax;
    s.aspectY = ay;

    s.squarePixels = t.oneToOne && t.oneToOne[0] == '1' && t.oneToOne[1] == 0;

    int32_t* area = s.safeTitle;
    area[0] = 10, area[1] = 10, area[2] = 90, area[3] = 90;
    p = t.safeTitleArea ? t.safeTitleArea : "10, 10, 90, 90";
    // A short list keeps the defaults for its tail: "5, 5" gives 5, 5, 90, 90.
    for (int i = 0; i < 4; ++i)
        if (!scanInt(p, area[i]) || (i < 3 && !scanLiteral(p, ", "))) break;
    return s;
}

double PaintPixelAspect(const PaintVideoSettings& s) {
    const double aspect = double(s.aspectX) / s.aspectY;
    // For 720 x 486 at 4:3 this is 1.4815 / 1.3333, about 1.111.
    return (double(s.width) / s.height) / aspect;
}

int32_t PaintDisplayWidth(int32_t documentWidth, double pixelAspect) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(pixelAspect > 0)) return documentWidth;
    const double w = std::trunc(documentWidth / pixelAspect);
    return w >= INT32_MAX ? INT32_MAX : w <= INT32_MIN ? INT32_MIN : int32_t(w);
}

void PaintSafeTitleRect(const PaintVideoSettings& s, int32_t* rect) {
    if (!rect) return;
    const int64_t size[4] = {s.width, s.height, s.width, s.height};
    // The product is taken in 64 bits before dividing; 90 percent of 486 gives 437.
    for (int i = 0; i < 4; ++i) rect[i] = int32_t(int64_t(s.safeTitle[i]) * size[i] / 100);
}

int32_t PaintZoomScroll(int32_t from, int32_t to, float zoom) {
    if (zoom == 0 || !std::isfinite(zoom)) return 0;
    const double d = std::trunc((double(to) - double(from)) / zoom);
    return d >= INT32_MAX ? INT32_MAX : d <= INT32_MIN ? INT32_MIN : int32_t(d);
}

const float kPaintZoomLevel[kPaintZoomLevels] = {0.125f, 0.25f, 0.333f, 0.5f, 0.667f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

float PaintZoomStep(float zoom, int32_t direction) {
    // Index 5 is the 1.0 level, kept when no entry equals the zoom exactly.
    int32_t at = 5;
    for (int32_t i = 0; i < kPaintZoomLevels; ++i)
        if (kPaintZoomLevel[i] == zoom) at = i;
    at += direction > 0 ? 1 : direction < 0 ? -1 : 0;
    at = at < 0 ? 0 : at >= kPaintZoomLevels ? kPaintZoomLevels - 1 : at;
    return kPaintZoomLevel[at];
}
