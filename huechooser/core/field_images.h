// The colour field and slider images of the current channel, and the step tables
// that fit them to a window smaller than the channel's positions.
#pragma once
#include "picker_state.h"

namespace huechooser {

// m pixels for n positions (m below n): one byte per pixel.
void BuildStepTable(int positions, int pixels, uint8_t* table);

// The picker's four step tables from the field window's client size; without the
// 1280-byte buffer every table is the table of ones and the sizes become 384.
void BuildStepTables(PickerState& state, int clientWidth, int clientHeight);

// The constant table of 384 ones, and the identity transfer table.
extern const uint8_t kOnes[384];
extern const uint8_t kIdentity[256];

void BuildFieldImage(PickerState& state);
// The grid step installed by the last build (1 or 16); the field windows snap to it.
int CurrentGridStep();
void InstallGridStep(int step);
void BuildSliderImage(PickerState& state);

// Field image of the current channel, exposed for tests and benchmarks: w x h pixels
// into rows of the given stride, bottom row first.
void FieldRoutine(int channel, uint8_t* pixels, int stride, int value, int w, int h,
                  const uint8_t* xSteps, const uint8_t* ySteps);

}  // namespace huechooser
