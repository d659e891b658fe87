// The arithmetic of pen tablet input, apart from the platform: the scale between
// screen pixels and high-resolution units, client positions, pen pressure and
// the eraser table.
#pragma once
#include <stdint.h>

#include <vector>

// The factor between screen pixels and high-resolution units: the smallest power
// of two (at least 2) not below the smaller of the tablet's two ratios of axis
// maximum to screen size, 1 when that ratio is 1 or less; halved while the larger
// screen side times it would reach 2^30.
int32_t TabletScaleFor(int32_t xRatio, int32_t yRatio, int32_t screenWidth, int32_t screenHeight);

// A position in high-resolution screen units as a client coordinate: the pixel
// centre, (position - scale x origin - scale x 0.5) / scale.
double TabletClientPosition(int32_t position, int32_t scale, int32_t clientOrigin);

// The pen pressure 0..1 from the state of the pen: mouse input (no context, the
// tablet not active) paints at full pressure; an active pen with no button down
// at none; a device without a pressure axis (maximum 0 or less) counts as a mouse.
double TabletPressureOf(bool mouseInput, int32_t buttonsDown, uint32_t lastPressure, int32_t pressureMaximum);

// Cursor types of a tablet: at most this many are looked at; names longer than
// this many characters are not read.
enum { kTabletMaxCursorTypes = 256, kTabletMaxCursorName = 255 };

// 1 when a cursor's name marks the eraser end of a pen ("Eraser", case-sensitive).
uint8_t TabletNameIsEraser(const char* name);

// The flag of a cursor number in the eraser table (which ends with an extra 0);
// 0 for a number outside it.
uint8_t TabletEraserFlag(const std::vector<uint8_t>& table, uint32_t cursor);
