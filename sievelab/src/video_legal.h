// Composite video legality of a pixel: the highest and lowest excursion of the
// signal (luma plus and minus the chroma amplitude), in IRE for NTSC and in
// millivolts for PAL, tested against limits and corrected by one of two
// methods. Pixels are 0xAARRGGBB words; the fourth byte always passes through.
#pragma once
#include <cstdint>

extern "C" {

void NtscExcursion(uint32_t pixel, double* peak, double* trough);
void PalExcursion(uint32_t pixel, double* peak, double* trough);
// 1 when peak <= maximum and trough >= minimum (both limits inclusive).
int IsNtscLegal(uint32_t pixel, double maximum, double minimum);
int IsPalLegal(uint32_t pixel, double maximum, double minimum);
// Split method: the overshoot is taken partly from the luma (up to three
// quarters, less the more green the pixel has) and the rest from the chroma.
uint32_t LegalizeNtscSplit(uint32_t pixel, double maximum, double minimum);
uint32_t LegalizePalSplit(uint32_t pixel, double maximum, double minimum);
// Centred method: the chroma shrinks by the larger overshoot and the luma moves
// to the middle of the clipped range.
uint32_t LegalizeNtscCentred(uint32_t pixel, double maximum, double minimum);
uint32_t LegalizePalCentred(uint32_t pixel, double maximum, double minimum);
// The split method against the fixed limits.
uint32_t MakeNtscLegal(uint32_t pixel);
uint32_t MakePalLegal(uint32_t pixel);
double NtscLegalMax();
double NtscLegalMin();
double PalLegalMax();
double PalLegalMin();

}  // extern "C"

// The names under which the filters know the same routines.
inline int IsLegalNtscPixel(uint32_t p, double upper, double lower) { return IsNtscLegal(p, upper, lower); }
inline int IsLegalPalPixel(uint32_t p, double upper, double lower) { return IsPalLegal(p, upper, lower); }
inline void NtscSignalPeaks(uint32_t p, double* high, double* low) { NtscExcursion(p, high, low); }
inline void PalSignalPeaks(uint32_t p, double* high, double* low) { PalExcursion(p, high, low); }
inline uint32_t LegalizeNtscPixel(uint32_t p, double upper, double lower) { return LegalizeNtscSplit(p, upper, lower); }
inline uint32_t LegalizePalPixel(uint32_t p, double upper, double lower) { return LegalizePalSplit(p, upper, lower); }
inline uint32_t LegalizeNtscToLimits(uint32_t p, double high, double low) { return LegalizeNtscCentred(p, high, low); }
inline uint32_t LegalizePalToLimits(uint32_t p, double high, double low) { return LegalizePalCentred(p, high, low); }
