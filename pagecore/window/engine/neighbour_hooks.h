// What the host page exchange, the event type setting and the swatches need of
// engine parts that are not here yet: each hook is filled by the part that
// owns it. A NULL hook takes the least form given beside it.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct EngineNeighbourHooks {
    // The page editor's attribute copy: the parts of the mask of source into
    // page. NULL: nothing is copied.
    void (*applyAttributesFrom)(const LAYOUT_REC* source, uint32_t partMask, LAYOUT_REC* page);
    // The spell check of all layers of a page; 0 when the walk is to stop.
    // NULL: 0 (the walk stops at once).
    int (*spellCheckLayout)(void* window, LAYOUT_REC* page, uint32_t* state);
    // Repaints the style buttons of the slots in mask. NULL: every style button.
    void (*refreshStyleButtons)(uint32_t slotMask, int flag);
    // The text style sample of a style slot (or a graphic style number) as the
    // control's picture. NULL: nothing.
    void (*renderSampleText)(void* control, int style);
    // The texture image named by a page's texture record as the control's
    // picture; 1 when shown. NULL: 0.
    int (*showTextureImage)(void* control, LAYOUT_REC* page, const char* name);
};
EngineNeighbourHooks& CgNeighbourHooks();
