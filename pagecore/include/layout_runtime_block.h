// The save and restore of a page's run-time fields into a block the caller
// holds (no allocation, so no failure can lose them).
#pragma once
#include "layout_runtime.h"

void LayoutSaveRuntimeStateInto(const LAYOUT_REC* page, RuntimeStateBlock* block);
void LayoutRestoreRuntimeStateFrom(const RuntimeStateBlock* block, LAYOUT_REC* page, int reread);
