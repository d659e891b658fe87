// The paint plug-in's module: its start-up hook and the instance it recorded.
#pragma once
#include <stdint.h>

// On process attach (reason 1) records the module instance and answers 1;
// any other reason answers 0.
int32_t PaintModuleAttach(void* instance, uint32_t reason, void* reserved);
// The recorded instance (strings, cursors and dialogs are loaded from it).
void* GetPaintModuleInstance();
