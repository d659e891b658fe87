// tundra32: the file open and save dialogs over the system's open-file record, and
// the size of an open file. Logged and scripted like the image dialogs
// (TundraMessageLog, TundraScriptImageDialog).
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The request of ordinals 36 and 37: the system's record, then the settings file
// (a name in the program's folder or TD_WORK_DIR, or a full path) and the section
// in which the dialog keeps the folder last used (either may be NULL), and two
// zero words. The record's size field holds either the system record's size or
// the whole request's; the system is always handed its record with its own size.
typedef struct TundraFileRequest {
    OPENFILENAMEA ofn;
    const char* settingsFile;
    const char* section;
    uint32_t reserved[2];
} TundraFileRequest;

// Ordinals 36 and 37: the open and save dialogs. The proposed name is the record's
// file buffer; on a choice the chosen path stands there (with its name and
// extension offsets) and the result is non-zero. A scripted path that does not fit
// the buffer counts as cancelled.
int TundraOpenFileDialog(TundraFileRequest* request);
int TundraSaveFileDialog(TundraFileRequest* request);
// Ordinal 905: the common-dialog extended error of the calling thread's last
// open or save dialog (0 after a choice or a plain cancel).
uint32_t TundraFileDialogError(void);
// Ordinal 904 (test support): the next open or save dialog is cancelled with the
// extended error given (0: a plain cancel), before any scripted path is taken.
void TundraScriptFileDialogFailure(uint32_t error);
// Ordinal 47: the folder chooser, built on the system's Explorer-style open dialog
// (so that its file-type label 0x441, its file-type list 0x470 and
// CDM_SETCONTROLTEXT are there for the caller's hook). path: 260 bytes, the folder
// to start in, and the chosen folder on a choice. settingsFile and section (either
// may be NULL) keep the folder last chosen, under "LastFolder" of the section, or
// under the key of a section given as "section\\key". hook: an LPOFNHOOKPROC or NULL; it gets
// the dialog's messages (the dialog is its window's parent) and WM_COMMAND IDOK
// when the operator confirms. Above 0 when a folder was chosen, 0 when cancelled.
// Scripted like the file dialogs (TundraScriptImageDialog: a folder, or NULL for
// cancel); a scripted answer runs no hook.
int TundraDirectoryDialog(void* owner, const char* title, char* path, const char* settingsFile, const char* section,
                          void* hook, int32_t reserved);
// Ordinal 190: the size in bytes of an open file (a system file handle); 0 for a
// handle that names no file, 0xFFFFFFFF for a size that does not fit 32 bits.
uint32_t TundraFileSize(void* file);

#ifdef __cplusplus
}
#endif
