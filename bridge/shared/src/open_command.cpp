// The install folder named by the shell's open command of the program's file type.
#include <cstring>
#include <string>

#include "component_records.h"

extern "C" int ComponentFolderOfOpenCommand(const char* command, char* folder, size_t size, int cutAtPercent) {
    if (!folder || size == 0) return 0;
    folder[0] = 0;
    if (!command) return 0;
    // The program path: between the first pair of quotes, else the old unquoted form.
    std::string program = command;
    if (!program.empty() && program[0] == '"') {
        program.erase(0, 1);
        const size_t close = program.find('"');
        if (close != std::string::npos) program.resize(close);
    } else if (cutAtPercent) {
        const size_t pct = program.find(" %1");
        if (pct != std::string::npos) program.resize(pct);
    }
    const size_t sep = program.find_last_of("\\/");
    if (sep == std::string::npos) return 0;
    const size_t n = sep + 1;
    if (n >= size) return 0;
    std::memcpy(folder, program.data(), n);
    folder[n] = 0;
    return 1;
}
