// The engine's file dialogs over the toolkit's open and save dialogs, their two
// hooks (the page-script options button, the text placement choice), the
// page-script options dialog, and what they leave for the file commands.
#pragma once
#include <stdint.h>

// The caller's block: the dialog title, a zero byte, then the filter pairs in
// the double-zero-terminated form (a string-table text split by CgFilterTextSplit).
// The chosen path is left in path (size bytes, emptied first). 1 when chosen.
int CgFileOpenDialog(void* instance, void* owner, const char* block, char* path, int size);
// The same, leaving the text placement choice (CgTextPlacementChoice).
int CgTextOpenDialog(void* instance, void* owner, const char* block, char* path, int size);
// A save dialog; a default extension of "kwm" (any case) adds the page-script
// options button. Leaves the chosen filter index (CgSaveFilterIndex).
int CgFileSaveDialog(void* instance, void* owner, const char* block, const char* defaultExtension, char* path,
                     int size);

// Text placement choice: 0 "Subtitle Format", 1 "Text Formatted", 2 "Text Plain".
enum : uint8_t { TEXT_CHOICE_SUBTITLE = 0, TEXT_CHOICE_FORMATTED = 1, TEXT_CHOICE_PLAIN = 2 };
uint8_t& CgTextPlacementChoice();
// The filter index of the last successful save dialog.
uint16_t& CgSaveFilterIndex();
// The common-dialog extended error of the last failed dialog.
uint32_t& CgFileDialogLastError();

// Every ";" of text replaced by a zero byte; text itself.
char* CgFilterTextSplit(char* text);

// Template and control ids.
enum : int {
    FILE_DIALOG_PLACEHOLDER = 1119,
    FILE_DIALOG_FIRST_CHOICE = 1200,  // 1200-1202 the placement radios; 1200 the "KWM Options..." button
    KWM_OPTIONS_BITS = 14,
};

extern "C" {
// Export 150: the save dialog's hook: 1200 runs the page-script options dialog.
intptr_t CgKwmExportHookProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Export 151: the text dialog's hook: the placement choice.
intptr_t CgFileDialogChoiceHookProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}
// "Q_KWMOPTIONS": the check boxes 1000 + 2^i for the bits i below the dialog's
// parameter; OK stores them into the KwmOptions setting; every other command is
// ignored, so OK is the only way out.
intptr_t DlgKwmOptionsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
