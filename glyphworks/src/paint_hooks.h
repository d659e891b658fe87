// What the surface needs of the painters and the compositors.
#pragma once
#include <cstdint>

#include "model.h"

namespace glyphworks {

// The colour index given to SetSoftShadowColor (0 for any other painter).
uint8_t SoftShadowIndex(Painter* painter);
// Makes the maps of the painters that need one, once the fragments are drawn.
void BuildPainterMaps(CharacterGeometry& geometry);
// Rasterises the surface's finished characters whose samples are still to be
// drawn, and keeps every drawing in the memo in the order the characters were
// finished (CloseSurface does it; so must whoever reads a record's samples
// before then).
void DrawPendingCharacters(GlyphSurface* surface);
// Rasterises one pending character (the same as DrawPendingCharacters does
// for it); the caller marks it rasterised.
void RasterisePending(GlyphSurface* surface, PendingDrawing& pending);
// True when the compositing rasterises the surface's new characters itself,
// each in the item that makes its finished form (worth it for several); with
// fewer, CloseSurface draws them before it composites.
inline bool RasterisedByCompositing(const GlyphSurface& surface) { return surface.pending.size() >= 2; }
// Composites every record from 1 on into the layer image.
void CompositeAssembly(GlyphSurface* surface);
// Frees the compositor's lists.
void ReleaseAssemblyLists(GlyphSurface* surface);

}  // namespace glyphworks
