/*
 * Finds the automation module beside the program by cutting its path at the last separator, and
 * picks the splash time.
 */
#include "core/startup_rules.h"

std::string AutomationModulePath(const char* programFile) {
    const std::string path = programFile ? programFile : "";
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return "remote.exe";
    return path.substr(0, cut) + "\\remote.exe";
}

unsigned SplashMilliseconds(bool recoveryStart) { return recoveryStart ? 3000u : 1000u; }
