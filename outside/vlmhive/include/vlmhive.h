// vlmhive: the title-template registry over the library database. The database is
// a dual-key datakeep file: kind k, number n is the record (k << 16) | n, named by
// one category byte and a description of at most 62 characters. Its path is
// [Preferences] "velmor.reg" of velmor.ini (default "velmor.reg"), relative to the
// program's folder (or the folder TD_WORK_DIR names). Every call opens and closes
// the file, except between RegBeginBlock and RegEndBlock. Handles are void* (HWND).
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REG_DESCRIPTION_MAX 62

// The choice of the template browser (ordinal 14).
typedef struct RegChoice {
    int32_t number;
    int32_t size;
    void* data;      // freed with datakeep 36 or RegFreeMem
    char name[260];  // the description
} RegChoice;

// The thumbnail request of the browser of ordinal 15: six 32-bit words.
typedef struct RegThumbnailRequest {
    uint32_t kind, number, reserved;
    uint32_t cellWidth, cellHeight;
    uint32_t bitmap;  // the cell's bitmap, its GDI handle value
} RegThumbnailRequest;

// The largest page the add-item dialog stores.
#define REG_PAGE_MAX 261378

typedef int32_t (*RegThumbnailCallback)(int32_t kind, int32_t number, RegThumbnailRequest* request);
typedef int32_t (*RegSelectCallback)(int32_t kind, int32_t number, void* data, int32_t size);

// Ordinal 3: the record's data as a block (freed with datakeep 36 or RegFreeMem)
// and its size; NULL when the file or the record is missing or empty. A name buffer
// gets the description: at most 62 characters and the zero.
void* RegGetRecord(int32_t kind, int32_t number, char* name, int32_t* size);
void RegFreeMem(void* block);
// Ordinal 2: the number of records of the kind.
int32_t RegCountRecords(int32_t kind);
// Ordinal 4: writes a record of the kind (size bytes, 0 or more) named by name (a
// description, cut to 62 characters). A record of the kind with that name is
// replaced where it stands; else the record goes under number, or the next free
// number of the kind when another name holds it. The database is made when
// missing. Nonzero when written.
int32_t RegPutRecord(int32_t kind, int32_t number, const char* name, const void* data, int32_t size);
// The number a write went under, or -1 (RegPutRecord's work, not an ordinal).
int32_t RegPutRecordAt(int32_t kind, int32_t number, const char* name, const void* data, int32_t size);
// Ordinal 6: the add-item dialog over a 152-byte record holding the kind as a 16-bit
// word at byte 8. It asks a name, then sends the owner the library transfer
// (vlmhive_transfer.h) code 4 for the item number and code 1 for the data, writes
// the record as RegPutRecord does and sends code 5 with the number written. A page
// of 0 or more than REG_PAGE_MAX bytes is refused; a global block gives at most its
// own size. Nonzero when stored.
int32_t RegAddItem(void* owner, int32_t reserved, const void* record, uint32_t option);
// Ordinal 7: fills the list box or combo box again with the kind's lines as
// ordinal 13 does, selecting again the line of the number that was selected;
// the number of lines.
int32_t RegRefreshList(int32_t kind, void* control);
// Ordinal 13: fills a list box or combo box with one line "%05d %s" per record of
// the kind, in number order; the number of lines (one and zero are 1 and 0).
int32_t RegFillList(void* control, int32_t kind, int32_t one, int32_t zero);
// Ordinal 14: the template browser (code 463); 1 when a template was chosen.
int32_t RegChooseTemplate(void* owner, int32_t kind, int32_t code, RegChoice* choice);
// Ordinal 15: the browser with thumbnails: one thumbnail request per record. A
// choice calls select with the chosen record's data when one is given; else the
// owner gets the library transfer code 2 with the record (kind 1: a page block,
// other kinds: a global block; the item number is the record's) and then code 3.
// 1 when one was chosen.
int32_t RegBrowse(void* owner, int32_t kind, int32_t flags, RegThumbnailCallback thumbnail, RegSelectCallback select);
// Keeps the file open between the two calls; 1 when open.
int32_t RegBeginBlock(void);
int32_t RegEndBlock(void);

// The lines of ordinal 13 (platform-free), written into buffer as one line after
// another, each ending in a zero; the number of lines.
int32_t RegListLines(int32_t kind, char* buffer, int32_t size);

// Test support: record blocks of RegGetRecord not yet given back through RegFreeMem.
int32_t RegTestBlocksOut(void);
// Test support: the database path (NULL: from the settings again).
void RegSetDatabasePath(const char* path);
// Ordinal 900: the next browser answers: a record number, or -1 for cancel.
void RegScriptBrowser(int32_t numberOrCancel);
// Ordinal 901: the next names the add-item dialog is given: a name, or NULL (or
// "") for cancel. While one is queued the dialog is not shown.
void RegScriptName(const char* nameOrCancel);

#ifdef __cplusplus
}
#endif
