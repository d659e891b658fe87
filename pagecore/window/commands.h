// The engine's command handler and what it shares with the undo store, the
// keyboard commands and the support routines around it.
#pragma once
#include <stdint.h>

#include "edit/command_support.h"
#include "layout_rec.h"

// ---- undo ----
// One Undo step, or one Redo step while the redo request is set (the step clears it).
void UndoPopSnapshot(LAYOUT_REC* page);
// The redo request: set by Redo just before the step.
int16_t& CgRedoRequest();

// Brings the engine's windows and editing state into line with the page's
// input mode: 1 attribute windows, 2 editing state, 3 after a page became current.
void EditSwitchMode(int operation);

// ---- support routines (the platform-free ones in edit/command_support.h) ----
// The table stored as the registry's "Imported News Edit Table": its result.
int32_t NewsTableImportFile(const char* path);

// ---- the event-type combo (control 1209 of the control window) ----
enum : uint8_t { EVENT_TYPES_ENABLED = 0x3F };
int32_t EventComboIndexToType(void* window);
intptr_t EventTypeToComboIndex(void* window, int32_t type);

int32_t CgReloadFontLibrary(intptr_t first, intptr_t second, LAYOUT_REC* page);
void CgRunDisplayTest(LAYOUT_REC* page);

extern "C" int32_t CgGetAutoWrapFlag();
extern "C" intptr_t CgViewSubclassProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
