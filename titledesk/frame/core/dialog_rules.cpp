/*
 * Works out the small values the frame's dialogs need from their arguments alone, with no shared
 * state.
 */
#include "frame/core/dialog_rules.h"

#include <cctype>
#include <cstring>

std::string AboutVersionText(bool doubleByte) {
    std::string text = "Velmora Marquell 4.2.1";
    if (doubleByte) text += " (dbcs)";
    return text;
}

const char* AboutTemplateName(int hostType) { return hostType == 6 ? "Q_ABOUT_OEM" : "Q_ABOUT"; }

bool WebAddressAccepted(const char* address) {
    if (!address) return false;
    auto starts = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        // An address that is nothing but the prefix is refused, and the loop below cannot run past
        // the text.
        if (std::strlen(address) <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

std::string HelpSearchPath(const char* programFile, const char* helpName) {
    std::string path = programFile ? programFile : "";
    const std::string name = helpName ? helpName : "";
    const size_t last = path.rfind('\\');
    // With last at 0, last - 1 would wrap round and the second search would cover the whole path.
    if (last == std::string::npos || last == 0) return name;
    const size_t before = path.rfind('\\', last - 1);
    if (before == std::string::npos) return name;
    // "C:\A\B\x.exe" with "h.hlp" gives "C:\A\h.hlp".
    return path.substr(0, before) + "\\" + name;
}

int PreferencesChangeCode(int mode) { return mode == 0 ? 3 : 1; }
