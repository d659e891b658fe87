/*
 * Builds the help file's path from the program's path by cutting at the last backslash, and once
 * more for host type 1.
 */
#include "app/core/help_path.h"

std::string HelpFilePath(const std::string& programFile, int hostType) {
    size_t slash = programFile.rfind('\\');
    if (slash == std::string::npos) return "JRX.HLP";
    std::string folder = programFile.substr(0, slash);
    if (hostType == 1) {
        size_t up = folder.rfind('\\');
        // A folder with no further backslash, such as "C:", has no parent to cut to and stays as
        // it is.
        if (up != std::string::npos) folder.resize(up);
    }
    return folder + "\\JRX.HLP";
}
