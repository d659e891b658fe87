/*
 * Holds the bound painter table in one atomic pointer, which binding swaps and lookup reads.
 */
#include "outside/glyph_painter.h"

#include <atomic>

namespace {
std::atomic<const GlyphPainterOps*> g_ops{nullptr};
}  // namespace

const GlyphPainterOps* GlyphPainterBind(const GlyphPainterOps* ops) { return g_ops.exchange(ops); }

const GlyphPainterOps* GlyphPainterBound() {
    const GlyphPainterOps* o = g_ops.load(std::memory_order_acquire);
    // One missing entry rejects the whole table, so callers can use any entry without testing it.
    if (!o || !o->createSurface || !o->closeSurface || !o->newCh || !o->setFace || !o->setFragment || !o->finishCharacter ||
        !o->newChCbk || !o->setNullColor || !o->setColor || !o->setRamp || !o->setBevel || !o->setSoftShadowColor ||
        !o->setBevelTexture || !o->setRampTexture || !o->takeLastWarning)
        return nullptr;
    return o;
}
