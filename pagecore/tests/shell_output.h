// Runs a shell command and gives its standard output (host tests that check
// files with outside tools); "\n<failed>" is added when the command failed.
#pragma once
#if !defined(_WIN32)
#include <cstdio>
#include <string>

namespace pagetest {

inline std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return "\n<failed>";
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
    if (pclose(f) != 0) out += "\n<failed>";
    return out;
}

inline bool toolInstalled(const std::string& name) {
    return shellOutput("command -v " + name + " >/dev/null 2>&1 && echo yes").find("yes") == 0;
}

}  // namespace pagetest
#endif
