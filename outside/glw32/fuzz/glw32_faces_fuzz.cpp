// Fuzz target of the font library's face reader: any bytes as a font file found in
// the font folder (a TrueType file or a collection), and as a glyph raster turned
// into run-length rows. Nothing is read outside the bytes.
#include <cstdint>
#include <vector>

#include "glw_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool ok = false;
    auto faces = glw::ReadFaces(data, size, &ok);
    if (!ok && !faces.empty()) __builtin_trap();
    for (const auto& f : faces) (void)glw::NameEqualsNoCase(f.family, "Arial");

    // A raster whose first bytes give its width and rows, the rest its bits.
    if (size >= 2) {
        const int width = data[0] + 1, rows = data[1] % 64;
        std::vector<uint16_t> runs;
        if (glw::BitmapToRuns(data + 2, size - 2, width, rows, runs)) {
            uint64_t sum = 0;
            for (uint16_t r : runs) sum += r;
            if (sum != uint64_t(width) * rows) __builtin_trap();
        }
    }
    return 0;
}
