/*
 * Defines the shared flag once, with zero as its start value.
 */
#include "joblist/win32/online_run_flag.h"

int32_t g_bOnlineRunFromStrip = 0;
