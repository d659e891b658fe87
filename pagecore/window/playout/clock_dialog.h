// The clock settings of a Clock page: the clock page of the specs tabs
// window (Q_EDITCLOCK_TAB, modeless) and the dialog (CG_CLOCK_DIALOGBOX2).
#pragma once
#include <stdint.h>

enum : int {
    CLOCK_TYPE_COMBO = 29045, CLOCK_POSITION_COMBO = 29046, CLOCK_DECIMAL_COMBO = 29047,
    CLOCK_SEPARATOR_COMBO = 29048, CLOCK_FORMAT_COMBO = 29049, CLOCK_AM_COMBO = 29053, CLOCK_PM_COMBO = 29054,
    CLOCK_BLINK_CHECK = 29011, CLOCK_INDICATOR_CHECK = 29107, CLOCK_END_CHECK = 29028, CLOCK_ZEROS_CHECK = 29050,
    CLOCK_AM_CHECK = 29051, CLOCK_PM_CHECK = 29052,
};
enum : uint32_t { CLOCK_DIALOG_FILLED = 0x0400 + 2 };  // WM_USER + 2: the toolkit filled the controls

// Start-time positioners hours, minutes, seconds, fraction; then the end time.
extern const int kClockTimePositioners[8];

intptr_t DlgEditClockProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The clock page as a modeless child of parent (NULL when it cannot be made),
// and the modal dialog (its end code).
void* ClockSettingsPageCreate(void* parent);
intptr_t ClockSettingsDialogRun(void* parent);
