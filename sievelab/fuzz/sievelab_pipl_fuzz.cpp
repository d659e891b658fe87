// Fuzz target of the plug-in description readers: the input is split into a
// category resource and its name companion at its first byte; the whole input
// is also read as one description resource.
#include <cstring>
#include <vector>

#include "plugin_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-sized copies, so any read past a block is caught by the sanitizer.
    std::vector<uint8_t> whole(data, data + size);
    PluginEntry entry;
    ParsePiplResource(whole.data(), whole.size(), entry);
    if (size > 0) {
        const size_t cut = data[0] < size ? data[0] : size;
        std::vector<uint8_t> first(data, data + cut), second(data + cut, data + size);
        ParsePimiResources(first.data(), first.size(), second.data(), second.size(), 1, entry);
    }
    return 0;
}
