// Fuzz target of the loader's readers of registry values and names: a flag's value
// buffer, a registered path buffer, and library names and paths.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as a value buffer read from the registry, not always terminated.
    std::vector<char> buffer(data, data + size);
    const char* b = buffer.empty() ? "" : buffer.data();
    for (bool read : {false, true}) (void)modloader::FlagValueEnables(read, b, buffer.size());
    (void)modloader::IsAcceptedRegisteredPath(b, buffer.size());
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (modloader::RegisteredNameFromPath(text).size() > text.size()) __builtin_trap();
    (void)modloader::IsBareFileName(text);
    (void)modloader::PathBesideExecutable(text, "pushkit.dll");
    uint32_t version = 0;
    std::memcpy(&version, data, std::min<size_t>(size, 4));
    (void)modloader::VersionText(version);
    (void)modloader::LoadErrorText(version);
    return 0;
}
