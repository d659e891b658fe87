#pragma once
#include "../model/glyph_model.h"

namespace solidtype {

// The walls as GL quads with the rim shading of the model (normals only in RGBA mode).
void DrawWalls(const GlyphModel& model);
// The faces in the plane z = 0, holes cut out, through the GLU tessellator.
void DrawFaces(const GlyphModel& model);

}  // namespace solidtype
