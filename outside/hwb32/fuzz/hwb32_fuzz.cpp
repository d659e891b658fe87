// Fuzz target: book entries and temporary files as they come from the folder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sb_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sb::Frame f;
    for (uint32_t magic : {sb::kEntryMagic, sb::kTmpMagic}) {
        if (sb::DecodeFrame(data, size, magic, f)) {
            // What decodes must encode back to the same bytes.
            if (sb::EncodeFrame(f) != std::vector<uint8_t>(data, data + size)) __builtin_trap();
        }
    }
    return 0;
}
