// The recursive Gaussian's two passes along many independent lines of pixels
// at once: the rows of a band of rows, or the columns of a strip of columns.
// One entry (blue, green, red, alpha as colour x alpha and alpha, in doubles)
// is one vector of four lanes or two of two; every sum is formed in the same
// order as the plain recurrence, with no fused multiply-add, so every
// instruction set gives the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "blur_filters.h"

// Lines of pixels: pixel (line j, position t) lies at base + j x lineStep +
// t x positionStep bytes. At most kMaxBlurLines lines at once.
constexpr int32_t kMaxBlurLines = 32;
struct BlurLines {
    uint8_t* base;
    ptrdiff_t lineStep, positionStep;
    int32_t lines, length;
};

// Asked before each position of each pass (forward: the causal pass); true
// stops the run.
using BlurLineCheck = bool (*)(void* context, int32_t position, bool forward);

struct GaussianLineKernels {
    // Both passes along each line; the causal result is kept in `causal`
    // (length x lines x 4 doubles) and the pixels are written in place.
    void (*rows)(const BlurLines& lines, const RecursiveGaussian& g, bool extend, double* causal);
    // The same with the causal result kept in floats (length x lines x 4);
    // false when `check` stopped it.
    bool (*columns)(const BlurLines& lines, const RecursiveGaussian& g, bool extend, float* causal,
                    BlurLineCheck check, void* context);
};

// Two doubles a vector: every x86-64 processor.
extern const GaussianLineKernels kGaussianLinesBaseline;
// Four doubles a vector, or NULL when this processor or build cannot run them.
const GaussianLineKernels* WideGaussianLines();
// Off: the baseline form even where the wide one could run (to compare them).
void AllowWideGaussianLines(bool allowed);
