// The plug-in's display name, loaded from its string table when the module loads
// and freed when it unloads, and the frame grab of the exchange formats. (The
// format names stay string ids of the module: the bridge loads them.)
#pragma once
#include <windows.h>

#include <stdint.h>

struct WrenImage;

enum { COMPONENT_DISPLAY_NAME_LIMIT = 64 };

void LoadPluginStrings(HINSTANCE module);
void FreePluginStrings();
// "Velmora Emblemkit" (string 7010); empty before the module loaded it.
const char* PluginDisplayName();

// A frame from the frame-grab source; null while no source is open.
WrenImage* GrabFrameImage();
