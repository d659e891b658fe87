// Binds the engine's 2D character painter table to glyphworks when the engine
// DLL loads (the painter's exports are imported by ordinal).
#include "outside/glyph_painter.h"

namespace {

const bool g_bound = (GlyphPainterBind(&GlyphworksPainterOps()), true);

}  // namespace
