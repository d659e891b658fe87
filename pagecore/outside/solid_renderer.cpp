/*
 * Holds the bound 3D renderer table in one atomic pointer; a lookup yields it only when every
 * entry is set.
 */
#include "outside/solid_renderer.h"

#include <atomic>

namespace {
std::atomic<const SolidRendererOps*> g_ops{nullptr};
}  // namespace

// Stores only the pointer, so a table must outlive its binding.
const SolidRendererOps* SolidRendererBind(const SolidRendererOps* ops) { return g_ops.exchange(ops); }

const SolidRendererOps* SolidRendererBound() {
    const SolidRendererOps* o = g_ops.load(std::memory_order_acquire);
    if (!o || !o->setGlyph || !o->render || !o->setSideColour || !o->setFaceColour || !o->getWidth ||
        !o->getHeight || !o->getOffsetX || !o->getOffsetY || !o->setLight0 || !o->setLight1)
        return nullptr;
    return o;
}
