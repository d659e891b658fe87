// The record behind a plug-in filter header: its entries and default
// parameters. Beside the registry, which frees it with the header.
#include "plugin/plugin_entries.h"

void ReleasePluginFilterData(void* data) { delete static_cast<PluginFilterData*>(data); }
