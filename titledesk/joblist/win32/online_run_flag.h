// Set by the main frame for the duration of an on-line run started from the strip
// (its subtitle mode); the strip's add rule reads it: an event it adds because the
// current one is full then triggers as a subtitle.
#pragma once
#include <cstdint>

extern int32_t g_bOnlineRunFromStrip;
