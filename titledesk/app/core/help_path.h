// Where the help file of a request lies.
#pragma once
#include <string>

// "JRX.HLP" in the program file's folder, one folder up for host type 1; a program
// path without a backslash gives the bare name.
std::string HelpFilePath(const std::string& programFile, int hostType);
