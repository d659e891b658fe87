// The quick edit dialog ("Q_QUICKEDIT") and the engine's page in the host's
// settings dialog (template 8002).
#pragma once
#include <stdint.h>

enum : int { QUICK_EDIT_EFFECT_RECORD = 152, QUICK_EDIT_DICTIONARIES = 585 };

// The quick edit window while it exists.
void*& CgQuickEditWindow();
// 1 when a registry template of size bytes may be copied over a page: at least
// the page header, at most the page record.
int QuickEditTemplateFits(int32_t size);
intptr_t DlgQuickEditProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Edit 1420 filled with the current layer's text and the frame image shown on
// button 210, while the quick edit window exists.
void QuickEditFillText();
// The image as a bitmap of the control's client size, given to the button.
void QuickEditShowImage(void* dialog, int control, void* image);
// Export 4: keeps the host's instance for the dialog's own page start, creates the
// modeless quick edit dialog under parent and returns its window (NULL on failure).
extern "C" void* CgCreateQuickEditDialog(void* instance, void* parent);
intptr_t PageEngineSettingsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The spelling library's dictionaries dialog over the page (button 585); NULL: nothing.
struct QuickEditHooks {
    void (*openDictionaries)(void* owner);
};
QuickEditHooks& CgQuickEditHooks();
