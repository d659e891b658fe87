/*
 * Keeps one brush and bitmap pair for kind 0: setting replaces both handles, other kinds are
 * ignored or read as null, and the getter's result depends on the brush alone.
 */
#include "tundra32_background.h"

#include <windows.h>

namespace {
// Read and written on the user-interface thread only.
void* g_brush = nullptr;
void* g_bitmap = nullptr;
}  // namespace

extern "C" void TundraSetBackground(int32_t kind, void* brush, void* bitmap) {
    if (kind != 0) return;
    g_brush = brush;
    g_bitmap = bitmap;
}

extern "C" int32_t TundraGetBackground(int32_t kind, void** brush, void** bitmap) {
    void* b = kind == 0 ? g_brush : nullptr;
    void* m = kind == 0 ? g_bitmap : nullptr;
    if (brush) *brush = b;
    if (bitmap) *bitmap = m;
    return b != nullptr;
}
