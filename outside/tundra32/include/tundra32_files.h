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
// in which the dialog keeps the folder last used (either may be NULL), and a zero word.
typedef struct TundraFileRequest {
    OPENFILENAMEA ofn;
    const char* settingsFile;
    const char* section;
    uint32_t reserved;
} TundraFileRequest;

// Ordinals 36 and 37: the open and save dialogs. The proposed name is the record's
// file buffer; on a choice the chosen path stands there (with its name and
// extension offsets) and the result is non-zero. A scripted path that does not fit
// the buffer counts as cancelled.
int TundraOpenFileDialog(TundraFileRequest* request);
int TundraSaveFileDialog(TundraFileRequest* request);
// Ordinal 190: the size in bytes of an open file (a system file handle); 0 for a
// handle that names no file, 0xFFFFFFFF for a size that does not fit 32 bits.
uint32_t TundraFileSize(void* file);

#ifdef __cplusplus
}
#endif
