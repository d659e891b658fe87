// Colour spaces of the plug-in colour services. Components are 16-bit: RGB
// red, green, blue 0..255; HSB hue, saturation, brightness and HSL hue,
// saturation, lightness with the hue in degrees 0..359 and the other two
// 0..255; grey one component, the mean of the largest and smallest of red,
// green and blue. Conversions go through RGB.
#pragma once
#include <stdint.h>

// Converts components in place from one space to another (PLUGIN_SPACE_*);
// false, the components left, for a space it does not know.
bool ConvertPluginColour(int16_t components[4], int32_t from, int32_t to);
