// The page interface's outline callback for the 3D renderer.
#pragma once
#include <stdint.h>

// What the engine keeps on its stack for one 3D glyph request.
struct GlyphOutlineContext {
    uint32_t font;     // the work block's font handle
    int32_t vertical;  // 1 on a vertical-text layer
};

extern "C" {
// Ordinal 182: the glyph outline of code from the context's font (font library
// ordinal 51 with the engine's library handle); bytes written or < 0.
int32_t PageApiFontCall51(void* context, uint32_t code, void* metrics, uint32_t bufferSize, void* buffer,
                          const void* matrix);
}
