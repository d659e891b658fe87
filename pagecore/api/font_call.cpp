// The outline callback the page engine hands to the 3D renderer: the font and
// the vertical flag travel in the context the engine keeps for the request.
#include "api/font_call.h"

#include "outside/font_library.h"

extern "C" int32_t PageApiFontCall51(void* context, uint32_t code, void* metrics, uint32_t bufferSize, void* buffer,
                                     const void* matrix) {
    if (!context) return -1;
    const auto* c = static_cast<const GlyphOutlineContext*>(context);
    return FontLibGlyphOutline(FontLibraryHandle(), c->font, code, c->vertical, metrics, bufferSize, buffer, matrix);
}
