// Which transition patterns the video processor can play, and the fitting of a line's
// variant into the value band of its effect.
#pragma once
#include <stdint.h>

class CJobAction;

// The 64-entry table (1: pattern offered; 0-31 first palette page, 32-63 second) of
// an effect kind on a processor version; null when the kind has none (all offered).
// Wipe has one only on 5100; on 5200 the processor's own table stands for every
// kind that has one.
const uint8_t* JobAvailabilityTable(int effectKind, int version);

// The variant fitted to its effect kind's band on a processor version.
int32_t JobFitVariantValue(int effectKind, int32_t variant, int version);
// Fits the line's variant cell (3) to the kind of its effect cell (2), at the
// program's processor version; the cell is not marked changed.
void JobFitEffectVariant(CJobAction* line);
