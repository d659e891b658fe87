// The speed dialog of rolls and crawls ("Set Duration from Speed").
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { SPEED_DIALOG_POSITIONER = 1410 };

// Dialog procedure of Q_EDITSPEED on the current page: run modally with lParam
// = the duration in frames; ends with the chosen speed x 100 (Cancel: the
// speed it opened with).
intptr_t DlgEditSpeedProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Runs the dialog over a parent for a duration; the dialog's result.
intptr_t EventRunSpeedDialog(void* parent, int32_t frames);
