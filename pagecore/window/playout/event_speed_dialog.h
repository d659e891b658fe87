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
// The speed dialog over the host's page: the page the host gives (snapshot
// code 10) replaces the current page's bytes, keeping its run-time fields, and
// is checked; the dialog opens with its duration and the chosen speed is
// stored (as frames unless the page keeps its speed as such, bit 14). The new
// duration in frames, or -1 when the host gives no page.
int32_t EventEditSpeedDialog(void* parent);
