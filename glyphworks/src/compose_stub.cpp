// Painters' maps and compositing: not yet built; a finished surface is freed
// without touching its layer image.
#include "paint_hooks.h"

namespace glyphworks {

uint8_t SoftShadowIndex(Painter*) { return 0; }
void BuildPainterMaps(CharacterGeometry&) {}
void CompositeAssembly(GlyphSurface*) {}
void ReleaseAssemblyLists(GlyphSurface*) {}

}  // namespace glyphworks
