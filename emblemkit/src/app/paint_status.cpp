/*
 * Decides when the paint view's status line is worth sending and builds its text. The countdown
 * and the last passed values live in the caller's state, so each view needs its own.
 */
#include "paint_status.h"

#include <cstdio>
#include <cstring>

bool PaintStatusPasses(PaintStatusState& s, bool strokeOpen, int32_t x, int32_t y, int32_t tool, float zoom) {
    if (strokeOpen) {
        if (s.countdown != 0) {
            --s.countdown;
            return false;
        }
        // Reloaded before the test for changes, so an unchanged update whose turn has come still
        // uses it up, and the next five are skipped as well.
        s.countdown = 5;
    }
    if (x == s.x && y == s.y && tool == s.tool && zoom == s.zoom) return false;
    s.x = x;
    s.y = y;
    s.tool = tool;
    s.zoom = zoom;
    return true;
}

std::string PaintStatusText(int32_t width, int32_t height, int32_t x, int32_t y, bool hasView, float zoom,
                            const char* hint) {
    char size[32], point[48], zoomText[48] = "";
    std::snprintf(size, sizeof size, "%d x %d", int(width), int(height));
    std::snprintf(point, sizeof point, "(x: %4d, y: %4d)", int(x), int(y));
    if (hasView) {
        if (zoom == 0)
            std::snprintf(zoomText, sizeof zoomText, "Size To Fit");
        else
            std::snprintf(zoomText, sizeof zoomText, "Zoom: %.1f%%", double(zoom) * 100);
    }
    std::string h = hint ? std::string(hint, strnlen(hint, 512)) : std::string();
    return std::string(size) + "  " + point + "  " + zoomText + "  " + h;
}
