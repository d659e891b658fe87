/*
 * Keeps one heap copy of the display name; loading or freeing releases the old copy, so a pointer
 * handed out earlier must not be kept past either.
 */
#include "plugin_entry_state.h"

#include <cstdlib>
#include <cstring>

#include "emblemkit_resources.h"

namespace {
char* gDisplayName = nullptr;
}

void LoadPluginStrings(HINSTANCE module) {
    FreePluginStrings();
    char text[COMPONENT_DISPLAY_NAME_LIMIT] = {};
    const int n = LoadStringA(module, IDS_DISPLAY_NAME, text, sizeof text);
    // A load that finds nothing (n = 0) still stores a terminated empty string.
    gDisplayName = static_cast<char*>(std::malloc(size_t(n > 0 ? n : 0) + 1));
    if (gDisplayName) {
        std::memcpy(gDisplayName, text, size_t(n > 0 ? n : 0));
        gDisplayName[n > 0 ? n : 0] = 0;
    }
}

void FreePluginStrings() {
    std::free(gDisplayName);
    gDisplayName = nullptr;
}

const char* PluginDisplayName() { return gDisplayName ? gDisplayName : ""; }
