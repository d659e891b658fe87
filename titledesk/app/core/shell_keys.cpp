/*
 * Builds the registry key names and the command text for opening a job from the shell, and reads
 * the program path back out of such a command. ShellCommandKeys takes the suffix rules from the
 * host type table; ProgramPathFromOpenCommand undoes ShellOpenCommand and also accepts unquoted
 * commands.
 */
#include "app/core/shell_keys.h"

#include <cstring>

#include "app/core/host_types.h"

namespace {

void addPair(std::vector<std::string>& keys, const char* suffix) {
    for (const char* stem : {"VelmorFileType", "VelmoraFileType"})
        keys.push_back(std::string(stem) + suffix + "\\Shell\\Open\\Command");
}

}  // namespace

std::vector<std::string> ShellCommandKeys(int hostType) {
    std::vector<std::string> keys;
    const HostTypeInfo* h = FindHostType(hostType);
    if (h && h->shellSuffix) {
        addPair(keys, h->shellSuffix);
        if (h->plainKeysToo) addPair(keys, "");
    } else {
        // Host types without a suffix and numbers without a table entry both get the plain pair.
        addPair(keys, "");
    }
    return keys;
}

std::string ShellOpenCommand(const char* programPath) {
    return "\"" + std::string(programPath ? programPath : "") + "\" \"%1\"";
}

std::string ProgramPathFromOpenCommand(const char* command) {
    if (!command) return {};
    if (command[0] == '"') {
        const char* close = std::strchr(command + 1, '"');
        // Without a closing quote, the rest of the text is taken as the path.
        return close ? std::string(command + 1, close) : std::string(command + 1);
    }
    const char* pct = std::strstr(command, " %1");
    return pct ? std::string(command, pct) : std::string(command);
}
