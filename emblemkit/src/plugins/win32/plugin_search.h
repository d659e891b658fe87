// The search for filter plug-in files in the operator's folders: a worker thread
// of idle priority reads the files of queued folders and queues what it found
// (each file's filters and each folder removal, in order) for the filter
// panel, which it tells by a posted message that carries no address. The panel
// applies the results to its container on its own thread, so the worker never
// touches the tree or a record the panel may be running.
#pragma once
#include <windows.h>

#include <stdint.h>

#include "plugin_container.h"

// Posted to the container tree's parent when results are waiting.
constexpr UINT kPluginSearchResults = 2025;

struct PluginSearch;

// A search feeding the container (its tree's parent gets the results message);
// null for a null container.
PluginSearch* NewPluginSearch(PluginContainer* container);
// Stops the worker, waits until it has ended, then frees the object and every
// result not applied. Null does nothing.
void FreePluginSearch(PluginSearch* search);
void PluginSearchAddDirectory(PluginSearch* search, const char* path, int32_t recursive);
void PluginSearchRemoveDirectory(PluginSearch* search, const char* path);
// Applies the waiting results to the container, in the order they came;
// answers how many were applied.
int32_t PluginSearchApplyResults(PluginSearch* search);
// True while the worker has queued folders it has not finished.
bool PluginSearchBusy(PluginSearch* search);
