// The paint view's status line: document size, pointer, zoom and tool hint, and
// the rule that keeps it from being sent too often.
#pragma once
#include <stdint.h>

#include <string>

struct PaintStatusState {
    int32_t countdown = 0;  // while a stroke is open: updates to skip
    int32_t x = 0, y = 0, tool = 0;
    float zoom = 0;
};

// Whether an update goes on to the host: during a stroke one update in six
// passes; an update that changes none of position, tool and zoom is dropped.
// A passing update is remembered.
bool PaintStatusPasses(PaintStatusState& state, bool strokeOpen, int32_t x, int32_t y, int32_t tool, float zoom);

// "720 x 486  (x:   10, y:   20)  Zoom: 100.0%  hint": the zoom part is "Size To
// Fit" for zoom 0 and empty without a view; the hint is cut at 512 characters.
std::string PaintStatusText(int32_t width, int32_t height, int32_t x, int32_t y, bool hasView, float zoom,
                            const char* hint);
