// The positioner's value rules: rounding to the step grid, clamping and wrapping,
// formatting and its format check, parsing typed text, scroll positions and the
// typed value access of its messages. Platform-free.
#pragma once
#include <cstdint>
#include <string>

namespace cc {

constexpr double kMinStep = 2.220446049250313e-16;  // 2^-52
constexpr int kScrollRange = 10000;

// min + step * floor((v - min) / step + 0.5)
double RoundToStep(double v, double min, double step);
// Clamped to [min, max], or with wrap: min + ((v - min) mod period), the period being
// step * (floor((max - min) / step) + 1).
double LimitValue(double v, double min, double max, double step, bool wrap);

// True for a format with at most one conversion among d i o x X (optionally with h),
// e E f g G, with flags, width and precision, and "%%".
bool FormatAllowed(const char* format);
// The value formatted (integer conversions take it truncated to 32 bits, or 16 with
// h); at most 127 characters. The format must have passed FormatAllowed.
std::string FormatValue(const char* format, double v);
// A decimal number from the first 127 characters; 0 when there is none.
double ParseValueText(const char* text);

// Scroll position 0-10,000 of a value; 5,000 when the step exceeds the range.
int ScrollPosition(double v, double min, double max, double step);
double ValueFromScroll(int pos, double min, double max);

// Typed value access: type 0/6 int32, 1/7 uint32, 2 int8, 3 uint8, 4 int16,
// 5 uint16, 8 float, 9 double. False for an unknown type.
bool IsValueType(unsigned type);
// The value converted toward zero into the type's bits (zero-extended to 64 bits;
// a float's or double's bit pattern as is).
uint64_t ValueToTyped(double v, unsigned type);
// The value of bits of a type (the low bits of the word are used).
double ValueFromTyped(uint64_t bits, unsigned type);

}  // namespace cc
