// Fuzz target of the loader's readers of registry values and names: a flag's value
// buffer, a registered path buffer, the flag and registered entry records as a
// read gave them (status, type, bytes and buffer size from the input), and library
// names and paths.
#include <cstdint>
#include <algorithm>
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
    // The records: the first two bytes pick each read's status, type and buffer size.
    if (size >= 2) {
        auto as = [&](uint8_t pick, const char* bytes, size_t count) {
            const auto status = modloader::DefaultValueRead::Status(pick % 3);
            const size_t capacity = 1 + (pick >> 2) % 64;
            return modloader::DefaultValueRead{status, uint32_t(1 + (pick >> 6) % 3), bytes,
                                               std::min(count, capacity), capacity};
        };
        const char* rest = buffer.data() + 2;
        const size_t half = (size - 2) / 2;
        (void)modloader::FlagRecordEnables(as(data[0], rest, size - 2));
        std::string path;
        const int found = modloader::RegisteredPathOfEntry(as(data[0], rest, half), as(data[1], rest + half, size - 2 - half), path);
        if (found != 1 && !path.empty()) __builtin_trap();
        if (found == 1 && path.size() >= size) __builtin_trap();
    }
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
