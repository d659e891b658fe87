// The host side of the effect plug-in interface: the records, the command
// sequence and the service tables. The state is process-wide (one plug-in at a
// time); callers hold the plug-in lock for writing around every use.
#pragma once
#include <cstdint>

#include "sievelab.h"
#include "sievelab_plugin.h"

// The host's own progress window, opened by the run when the caller reports
// progress itself; supplied by the platform layer (none on the host build).
struct PluginProgressWindowOps {
    void* (*open)(void* owner, const char* text, const char* caption);
    void (*setPosition)(void* window, int32_t percent);
    int32_t (*cancelled)(void* window);
    void (*close)(void* window);
};
void PluginHostSetProgressWindowOps(const PluginProgressWindowOps* ops);

// The run's progress record and owner window (the window word that platform
// data hands out); both cleared by PluginHostSetRun(nullptr, nullptr).
void PluginHostSetRun(FilterProgress* progress, void* ownerWindow);
// Opens / closes the host's own progress window with the display name in the text.
void PluginHostOpenProgress(void* owner);
void PluginHostCloseProgress();

// A world over an image's own pixels; false when the image cannot be locked.
bool MakePluginWorld(WrenImage* image, PluginWorld& world);

// The command sequence: global start makes the records for a width and height;
// the set-up makes parameter 0 from the image and lets the plug-in add its own;
// Send passes the parameter array and, for frame commands, the world; global
// end frees everything.
void PluginHostGlobalStart(PluginEntryFunc entry, int32_t width, int32_t height);
void PluginHostParamsSetup(WrenImage* image);
void PluginHostSend(int32_t command, PluginWorld* world);
void PluginHostGlobalEnd();

PluginParamDef** PluginHostParams(int32_t* count);
const char* PluginHostDisplayName();  // "" before global start
PluginInputRecord* PluginHostInput();

// The pixel blend of the blend service (t in 0..1).
uint32_t PluginBlendPixel(uint32_t p, uint32_t q, double t);
// Hue in degrees, lightness and saturation 0..255 of a pixel's colour bytes.
void PluginPixelToHls(uint32_t pixel, int32_t& hue, int32_t& lightness, int32_t& saturation);
