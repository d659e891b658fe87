// The frame dialogs' platform-free rules: the About box's text and template, the web
// address the program opens, the help search path and the settings code that
// Preferences broadcasts.
#pragma once
#include <string>

// "Velmora Marquell 4.2.1", with " (dbcs)" while the engine works in double-byte mode.
std::string AboutVersionText(bool doubleByte);
// "Q_ABOUT_OEM" for host type 6, "Q_ABOUT" for the others.
const char* AboutTemplateName(int hostType);
// Only web addresses are opened: "http://" or "https://" in front (any case).
bool WebAddressAccepted(const char* address);
// The help file in the folder above the program's folder: the program path without
// its last two parts, a backslash and the name; the bare name when the path has
// fewer than two backslashes.
std::string HelpSearchPath(const char* programFile, const char* helpName);
// The code of command 894 after Preferences closed with OK: 3 in the CG mode, else 1.
int PreferencesChangeCode(int mode);
