// Fuzz target of the reader of the shell's open command (a registry value any
// program may write): the install folder it names, in both forms.
#include <cstdint>
#include <cstring>
#include <string>

#include "component_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string command(reinterpret_cast<const char*>(data), size);
    for (int cut : {0, 1}) {
        char folder[64];
        if (ComponentFolderOfOpenCommand(command.c_str(), folder, sizeof folder, cut)) {
            const size_t n = std::strlen(folder);
            if (n == 0 || n >= sizeof folder || (folder[n - 1] != '\\' && folder[n - 1] != '/')) __builtin_trap();
        } else if (folder[0] != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
