// Colour model conversions between RGB (0..255 each) and HLS and HSV: hue in
// degrees, lightness, saturation and value in percent, all doubles, nothing
// rounded. The RGB-to-model functions take the hue in and out: a grey colour
// keeps the hue the caller passed.
#pragma once

void PaintRgbToHls(double* hue, double* lightness, double* saturation, double r, double g, double b);
void PaintHlsToRgb(double* r, double* g, double* b, double hue, double lightness, double saturation);
void PaintRgbToHsv(double* hue, double* saturation, double* value, double r, double g, double b);
void PaintHsvToRgb(double* r, double* g, double* b, double hue, double saturation, double value);
