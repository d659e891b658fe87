// The toolkit's log of boxes and dialogs (read through TundraMessageLog).
#pragma once
#include <string>

namespace tundra {
void LogBox(const std::string& title, const std::string& text);
}  // namespace tundra
