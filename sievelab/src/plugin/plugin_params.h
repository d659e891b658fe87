// Translation between a plug-in's parameter definitions and a property-value
// parameter object.
#pragma once
#include <string>

#include "KUV.h"
#include "sievelab_plugin.h"

// The definition's variable name: its name field (read within its 32 bytes),
// or for a check box with an empty name its label.
std::string PluginParamName(const PluginParamDef& def);
// A new parameter object (one reference for the caller) described by the
// definitions; NULL when the object library fails.
MetaKuv* BuildPluginParams(PluginParamDef* const* defs, int count);
// Writes the values of params (a struct or parameter object) into the definitions.
void StorePluginParams(KUV* params, PluginParamDef* const* defs, int count);
