// The page interface: engine start and stop, and the life of a page (create,
// clone, copy, duplicate, free) with its run-time work block.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int {
    PAGE_POOL_RESERVE = 2048000,  // bytes reserved for each page's memory pool
    CLONE_ELEMENT_BYTES = 40,     // five cells for each extra element of a clone
    CLONE_SPARE_BYTES = 184,      // 23 spare cells of every clone
};

extern "C" {
// Ordinal 90: starts the engine once per process; the new default page, or NULL
// (also for a second start, and without createDefaultLayout).
LAYOUT_REC* PageApiInitialize(void* instance, uint32_t hostOptions, int32_t createDefaultLayout);
// Ordinal 91: stops the engine, frees the page when given; the font library's close status.
int32_t PageApiShutdown(LAYOUT_REC* page);
// Ordinal 92: a short read-only working copy with room for extraElements more elements.
LAYOUT_REC* PageApiCloneLayout(LAYOUT_REC* page, int32_t extraElements);
// Ordinal 93: a new full page, reset to the default page when asked.
LAYOUT_REC* PageApiCreateLayout(int32_t resetToDefault);
// Ordinal 94: a new full-size copy of page.
LAYOUT_REC* PageApiDuplicateLayout(LAYOUT_REC* page);
// Ordinal 183: copies source over destination, keeping the destination's run-time fields.
LAYOUT_REC* PageApiCopyLayout(LAYOUT_REC* destination, LAYOUT_REC* source);
// Ordinal 184: releases the page and everything it owns; NULL is ignored.
void PageApiFreeLayout(LAYOUT_REC* page);
}

// The page's work block with its memory pool: 1, or 0 (pInfo then NULL).
int LayoutAllocWorkBlock(LAYOUT_REC* page);
void LayoutFreeWorkBlock(LAYOUT_REC* page);
void LayoutResetEditState(LAYOUT_REC* page);

// Switches of the host option word, kept by the engine start for the engine window.
struct HostSwitches {
    uint32_t options;          // the last nonzero option word
    int reducedInterface;      // bit 0 clear
    int backgroundClipMode;    // bit 14
    int pageTypes;             // bit per page type 0-5 offered (Clock, 5, without noClock)
};
const HostSwitches& CgHostSwitches();

// The engine lock: one recursive critical section, made by the first
// PageApiInitialize of the process and never destroyed. Before that, entering
// and leaving do nothing.
void CgEngineLockEnter();
void CgEngineLockLeave();
int CgEngineLockExists();
