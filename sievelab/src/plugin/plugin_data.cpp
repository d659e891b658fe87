// The record behind a plug-in filter header: its entries and default parameters.
#include "plugin_entries.h"

void ReleasePluginFilterData(void* data) { delete static_cast<PluginFilterData*>(data); }
