// The description resources of a plug-in file, read with the file loaded as
// data: none of its code runs.
#pragma once
#include <vector>

#include "plugin/plugin_entries.h"

// The file's entries: its "PiPL" resources, or when none is kept, its "PiMI"
// resources with their "_8BFM" companions; at most kPluginEntriesMax. filters
// keeps the entries of the filter kind, else those of the effect kind. The
// entries' paths are left empty; none for a file that cannot be read.
std::vector<PluginEntry> ReadPluginDescriptions(const char* path, bool filters);
