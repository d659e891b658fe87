// The filter plug-in host: runs a filter of a plug-in file over a run request
// (the layer's pixels and the run's options) and applies its result, or shows
// the plug-in's about box. One run at a time on the user-interface thread.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "filter_plugin.h"

struct FilterImage;

// 1 when the plug-in ran to the end without error or abort and its result was
// applied to the request's destination; else 0 (also at once while a run is
// in progress: the host state belongs to that run).
int32_t RunFilterPlugin(FilterImage* request, PluginMetadata* entry);
void ShowPluginAbout(HWND owner, PluginMetadata* entry);

// The progress window of the filter run in progress (a tundra32 progress
// window), shared with the Filter page, which closes a left-over one before it
// starts a filter. Null while none is open.
void*& FilterProgressWindow();
