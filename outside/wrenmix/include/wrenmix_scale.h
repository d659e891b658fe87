// wrenmix line scaler: resamples an image of sw x sh pixels to tw x th, one
// source row in and one target row out at a time. Each target pixel is the
// area-weighted average of the source pixels it covers (exact integer weights),
// so a scale of 1 copies pixels unchanged.
//
// Use: create (50); ask which source rectangle feeds a target rectangle (37);
// start a run at target (x, y) of a given width (51); then repeatedly fill the
// input line (52) with the current source row, from the source rectangle's left
// column, and step (53). After a step, `produced` is non-zero when the target
// row was written and the scaler moved to the next target row, `consumed` when
// the scaler is done with the current source row and wants the next one.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WrenScaler {
    int32_t produced;  // first word: a target row was written by the last step
    int32_t consumed;  // second word: the last step used up its source row
    // the rest is the scaler's own
} WrenScaler;

// Ordinal 50: a scaler, NULL for a size that is not positive or memory lacking.
WrenScaler* WrenScalerCreate(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth, int32_t targetHeight);
// Ordinal 37: rewrites rect (left, top, right, bottom; right and bottom
// exclusive) from target into source coordinates: the columns and rows that feed
// those target pixels, within the source.
void WrenScalerSourceRect(WrenScaler* scaler, int32_t* rect);
// Ordinal 51: positions the scaler at target pixel (x, y) for runs of width pixels.
void WrenScalerStart(WrenScaler* scaler, int32_t x, int32_t y, int32_t width);
// Ordinal 52: the input line, room for the run's source columns (32-bit pixels).
// A row that the last step did not consume must be given again unchanged.
uint32_t* WrenScalerInput(WrenScaler* scaler);
// Ordinal 53: takes the input line as the current source row; writes the
// current target row's run at targetRow when it is complete. reserved is 0.
void WrenScalerStep(uint32_t* targetRow, int32_t reserved, WrenScaler* scaler);
// Ordinal 54: frees the scaler; NULL is ignored.
void WrenScalerFree(WrenScaler* scaler);

#ifdef __cplusplus
}
#endif
