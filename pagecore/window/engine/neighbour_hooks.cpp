/*
 * Holds the single hook table, built on first use with the attribute copy already set.
 */
#include "window/engine/neighbour_hooks.h"

#include "edit/attribute_copy.h"

EngineNeighbourHooks& CgNeighbourHooks() {
    static EngineNeighbourHooks hooks = [] {
        EngineNeighbourHooks h{};
        h.applyAttributesFrom = LayoutApplyAttributesFrom;
        return h;
    }();
    return hooks;
}
