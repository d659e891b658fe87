/*
 * Holds one zero-initialised hook table, created on first use and shared by reference.
 */
#include "window/neighbour_hooks.h"

EngineNeighbourHooks& CgNeighbourHooks() {
    static EngineNeighbourHooks hooks{};
    return hooks;
}
