// Colour models of the picker: nine channels over HSV, RGB and HLS, their
// conversions, and the video-legal colour check for NTSC and PAL.
#pragma once
#include "picker_state.h"

namespace huechooser {

constexpr int kModelHSV = 0x10, kModelRGB = 0x20, kModelHLS = 0x30;
constexpr int kDisplayValues = 0x100;

struct ChannelInfo {
    char name;
    int model;          // 0x10, 0x20 or 0x30
    int axis1, axis2;   // the field's horizontal and vertical channels
    int range;          // integer scale
    int displayMax;     // largest value shown
    int positions;      // image length along the channel
};
extern const ChannelInfo kChannels[9];

int DisplayToInteger(int channel, double display);
double IntegerToDisplay(int channel, int value);

// Stores the given values of one model (-1 leaves a channel unchanged), recomputes
// the others, writes the caller's colour and rebuilds the images the change bits name
// (2 field, 4 slider). Returns the change bits.
int SetModelValues(PickerState& state, int code, double first, double second, double third);

// Conversions on display values: hue in degrees, S, V and L in percent, R, G, B 0-255.
void RgbFromHsv(double h, double s, double v, double rgb[3]);
void RgbFromHls(double h, double l, double s, double rgb[3]);
void HsvFromRgb(const double rgb[3], double hsv[3]);
void HlsFromRgb(const double rgb[3], double hls[3]);

// Legal-colour tables for standard 0 (NTSC) or 1 (PAL); one set per process.
void BuildLegalTables(const uint16_t* record);
// bgr points at blue, green, red. 1 when the colour is illegal.
int IsIllegalVideoColour(const uint8_t* bgr);
// The nearest legal colour of an illegal colour by the desaturating search; rounds
// counts the rounds taken when not null.
ColourRef NearestLegalColour(ColourRef illegal, int* rounds = nullptr);

}  // namespace huechooser
