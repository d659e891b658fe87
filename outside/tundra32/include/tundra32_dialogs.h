// tundra32: the main program's message box, the image open dialog, fonts, dialog
// pages, radio groups and settings file sections. Handles are void* (HWND, HFONT,
// HINSTANCE on Windows). Every box and dialog here is logged and scripted like the
// message box of ordinal 1 (TundraMessageLog, TundraScriptMessageBox).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 30: a modal box (owner, text, caption, style: 0x30, 0x24, 0x33 and the
// system's other encodings) → the button pressed.
int TundraAskBox(void* owner, const char* text, const char* caption, uint32_t style);

// Ordinal 39: the image open dialog over a koval32 ImageSourceRecord (444 bytes)
// whose path field (260 bytes at byte 8) holds the proposed
// file; on a choice the chosen path stands there with the file's width and height
// (332 and 334, through kvConvert's header read; 0 when it is no image) and the
// result is non-zero. A path
// that does not fit the 260-byte field answers 0 and leaves the request as it was.
// The last folder is kept in settingsFile (a name in the program's folder, or the
// folder TD_WORK_DIR names). second, callback and context may be 0.
// With a callback it is the library browser instead: the sixth argument names
// the library (not a settings file); for every item the operator chooses (the
// scripted answers queued up to a cancel, or the open dialog's files) the
// item's name goes into the path field, the 32-bit word at 420 becomes 0 and
// callback(request, transfer) is called once, transfer being a movable memory
// block (HGLOBAL) holding a library transfer (corvane_transfer.h) that the
// callback frees. Unreadable items are skipped; the result is the number of
// items handed over.
int TundraImageOpenDialog(void* owner, void* request, void* second, void* callback, void* context,
                          const char* settingsFile, int32_t reserved);
// Ordinal 40: the image save dialog over the image library's two records
// (koval32 ImageSourceRecord and ImageTargetRecord). The proposed file is the
// target's path field (264 bytes at byte 20); the chosen path goes there and
// kvConvert(source, target) writes the file. Returns kvConvert's result, or
// TUNDRA_SAVE_CANCELLED with nothing written when the dialog is cancelled or
// the choice does not fit the field. The folder is kept as for ordinal 39;
// answers are scripted with ordinal 903 like the open dialog's.
enum { TUNDRA_SAVE_CANCELLED = -1 };
int TundraImageSaveDialog(void* owner, void* source, void* target, void* reserved, const char* settingsFile,
                          int32_t reserved2);
// Ordinal 903: the next answer of the image open or save dialog or the file open or
// save dialog (36, 37): a path, or NULL for cancel.
// Answers queue up; while one is queued the dialog is not shown. The first dialog
// of a process also queues the answers of the environment variable
// TD_TUNDRA_FILES (paths apart by "|", an empty one a cancel), read only then.
void TundraScriptImageDialog(const char* pathOrCancel);

// Ordinal 45: font by number: 8 is an 8-point sans serif made once; others NULL.
void* TundraFont(int32_t number, int32_t reserved);
// Ordinal 46: a modeless child dialog page from the template of the module; its
// WM_INITDIALOG gets value. NULL when it cannot be made.
void* TundraCreatePage(void* instance, const char* templateName, void* parent, void* procedure, intptr_t value);
// Ordinal 177: the index of the checked button among count consecutive ids from
// firstId, -1 when none is checked.
int TundraCheckedRadio(void* window, int32_t firstId, int32_t count);

// Ordinals 158, 151, 156, 157: a section of a settings file (a name in the program's
// folder or TD_WORK_DIR, or a full path; NULL for the toolkit's own tundra32.ini). A NULL section in a read or write means
// the one opened. 151 gives the default for a missing key; 156 writes "%d".
intptr_t TundraSettingsOpen(const char* fileName, const char* section);
int32_t TundraSettingsGetInt(intptr_t handle, const char* section, const char* key, int32_t defaultValue);
int32_t TundraSettingsPutInt(intptr_t handle, const char* section, const char* key, int32_t value);
void TundraSettingsClose(intptr_t handle);
// The text of a key into buffer (size bytes with its terminating zero, at most
// 1,025: texts of up to 1,024 characters), the default when the key is missing or
// the handle unknown (NULL default: empty). Returns the length copied.
int32_t TundraSettingsGetString(intptr_t handle, const char* section, const char* key, const char* defaultValue,
                                char* buffer, int32_t size);
// Writes the text under the key; nonzero when it was written.
int32_t TundraSettingsPutString(intptr_t handle, const char* section, const char* key, const char* text);
// The busy indication, counted: 1 adds a level (the first shows the wait cursor),
// 0 removes one (the last restores the arrow). Returns the levels left.
int32_t TundraBusy(int32_t on);

#ifdef __cplusplus
}
#endif
