// The paint view's video settings read from the settings file through the UI
// toolkit's profile reader, and the scan mode.
#pragma once
#include "paint_view_settings.h"

// path: the full path the host gives (host code 2231 kind 0), or NULL without a
// host: then "velmor.ini" (the toolkit finds it in the work folder).
PaintVideoSettings PaintLoadVideoSettings(const char* path);
bool IsPalScanMode(const char* path);

// The settings path the plug-in was given at attach (NULL: none, no host).
void SetPaintSettingsPath(const char* path);
const char* GetPaintSettingsPath();
bool IsNtscScanMode();

// The program directory the host gave at attach (NULL: none); the chips file lives there.
void SetPaintProgramDirectory(const char* dir);
const char* GetPaintProgramDirectory();
