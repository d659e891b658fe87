// The toolkit's shared inner helpers: the log of boxes and dialogs (read through
// TundraMessageLog) and the settings folder.
#pragma once
#include <string>

namespace tundra {
void LogBox(const std::string& title, const std::string& text);
// A settings file name without a folder lives in the program's folder, or in the
// folder TD_WORK_DIR names; a path is kept as it is.
std::string SettingsPath(const char* name);
}  // namespace tundra
