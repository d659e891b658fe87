/*
 * Converts a colour in place between four plug-in colour spaces, always by way of RGB. Hue is in
 * whole degrees, while the other components run from 0 to 255 and are turned into percentages for
 * the colour model functions. Input is clamped before use, and unused components are set to 0.
 */
#include "plugin_colours.h"

#include <algorithm>
#include <cmath>

#include "filter_plugin.h"
#include "paint_colour_models.h"

namespace {

int16_t byteOf(double v) { return int16_t(std::clamp(std::lround(v), 0L, 255L)); }
// 50 percent is 127.5 and rounds to 128.
int16_t scaled(double percent) { return byteOf(percent * 255.0 / 100.0); }
double percent(int16_t v) { return std::clamp<int>(v, 0, 255) * 100.0 / 255.0; }
// The remainder comes after rounding: 359.6 becomes 360 and then 0.
int16_t degrees(double hue) { return int16_t(std::lround(hue) % 360); }

bool known(int32_t space) {
    return space == PLUGIN_SPACE_RGB || space == PLUGIN_SPACE_HSB || space == PLUGIN_SPACE_GREY ||
           space == PLUGIN_SPACE_HSL;
}

void toRgb(int16_t c[4], int32_t from) {
    double r = 0, g = 0, b = 0;
    switch (from) {
    case PLUGIN_SPACE_HSB:
        PaintHsvToRgb(&r, &g, &b, std::clamp<int>(c[0], 0, 359), percent(c[1]), percent(c[2]));
        break;
    case PLUGIN_SPACE_HSL:
        // The HLS function takes lightness before saturation, hence c[2] ahead of c[1].
        PaintHlsToRgb(&r, &g, &b, std::clamp<int>(c[0], 0, 359), percent(c[2]), percent(c[1]));
        break;
    case PLUGIN_SPACE_GREY:
        r = g = b = std::clamp<int>(c[0], 0, 255);
        break;
    default:
        return;
    }
    c[0] = byteOf(r), c[1] = byteOf(g), c[2] = byteOf(b), c[3] = 0;
}

void fromRgb(int16_t c[4], int32_t to) {
    const int r = std::clamp<int>(c[0], 0, 255), g = std::clamp<int>(c[1], 0, 255), b = std::clamp<int>(c[2], 0, 255);
    double hue = 0, x = 0, y = 0;
    switch (to) {
    case PLUGIN_SPACE_HSB:
        PaintRgbToHsv(&hue, &x, &y, r, g, b);
        c[0] = degrees(hue), c[1] = scaled(x), c[2] = scaled(y), c[3] = 0;
        break;
    case PLUGIN_SPACE_HSL:
        PaintRgbToHls(&hue, &y, &x, r, g, b);  // lightness into y, saturation into x
        c[0] = degrees(hue), c[1] = scaled(x), c[2] = scaled(y), c[3] = 0;
        break;
    case PLUGIN_SPACE_GREY:
        // Midway between the largest and smallest component: 200, 100, 30 gives 115.
        c[0] = int16_t((std::max({r, g, b}) + std::min({r, g, b})) / 2), c[1] = c[2] = c[3] = 0;
        break;
    default:
        break;
    }
}

}  // namespace

bool ConvertPluginColour(int16_t components[4], int32_t from, int32_t to) {
    if (!known(from) || !known(to)) return false;
    // Components are left exactly as they were, without clamping.
    if (from == to) return true;
    toRgb(components, from);
    fromRgb(components, to);
    return true;
}
