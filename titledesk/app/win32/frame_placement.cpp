/*
 * Keeps each child frame's place in the settings file, under keys built from the view's name. One
 * save writes either the geometry or the show state, depending on whether a placement is passed.
 * The file holds a corner and a size while callers use edges, so saving subtracts and loading
 * adds.
 */
#include "app/win32/frame_placement.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"

namespace {

const char kPrefs[] = "Preferences";

void writeValue(const std::string& key, long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    ::WritePrivateProfileStringA(kPrefs, key.c_str(), text, SettingsFilePath());
}

long readValue(const std::string& key) {
    return long(::GetPrivateProfileIntA(kPrefs, key.c_str(), 0, SettingsFilePath()));
}

bool s_inMaximizedSave = false;  // the nested save of "LayoutView" writes once

}  // namespace

void SaveFramePlacement(const char* viewKey, HWND frame, const RECT* placement) {
    if (!viewKey || !*viewKey) return;
    const std::string k = viewKey;
    if (placement) {
        const long x = placement->left, y = placement->top;
        const long dx = placement->right - placement->left, dy = placement->bottom - placement->top;
        if (dx == 0 || dy == 0) {
            if (frame) return;
            for (const char* part : {"x", "y", "dx", "dy"}) writeValue(k + part, 0);
            return;
        }
        // Only the corner is clamped, after the size was taken: left -8 and right 792 are stored
        // as x 0 and dx 800, and load as 0 to 800.
        writeValue(k + "x", x < 0 ? 0 : x);
        writeValue(k + "y", y < 0 ? 0 : y);
        writeValue(k + "dx", dx);
        writeValue(k + "dy", dy);
        return;
    }
    const int32_t state = theAppState.m_nChildShowCommand;
    // A state of 0 writes nothing, so the value stored earlier stays.
    if (!state) return;
    writeValue(k + "maximized", state);
    if (!s_inMaximizedSave && k != "LayoutView") {
        s_inMaximizedSave = true;
        SaveFramePlacement("LayoutView", frame, nullptr);
        s_inMaximizedSave = false;
    }
}

RECT LoadFramePlacement(const char* viewKey) {
    RECT r{};
    if (!viewKey || !*viewKey) return r;
    const std::string k = viewKey;
    r.left = readValue(k + "x");
    r.top = readValue(k + "y");
    r.right = r.left + readValue(k + "dx");
    r.bottom = r.top + readValue(k + "dy");
    return r;
}
