// The path of the engine's settings file in use (velmor.ini beside the engine,
// or in the folder TD_WORK_DIR names).
#pragma once
#include <string>

std::string ConfigSettingsFileInUse();
