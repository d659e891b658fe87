// store: the digital store, a database of images in folios with postage stamps.
//
// Two stores, "Personal" and "System", live in the folders PERSONAL and SYSTEM
// under the folder given to OpenStore. Each holds STORE.DAT (a flat database by
// number: record n is image n's StoreRecord), the folder IMAGES (the files, named by
// the store from the number and the format) and STAMPS.DAT (136 x 102 8-bit
// postage stamps by number, as packed DIBs, made by a worker thread). Every image
// sits in one of twelve folios (1 to 12).
//
// Record blocks handed out (StoreGetSelected) are the caller's and go back
// through StoreFree; the page block of StoreGetArray and StoreGetNFromOffset is
// the store's and lives until the next such call. Before a successful OpenStore
// and after a failed one every entry answers 0 or null.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct StoreRecord {
    uint8_t reserved0[20];   // 0
    int32_t number;          // 20: image number, 1 and up within its store
    int32_t folio;           // 24: 1 to 12
    int32_t fileSize;        // 28: bytes of the image file
    uint8_t reserved1[4];    // 32
    char title[552];         // 36
    char keywords[320];      // 588
    char storeName[256];     // 908: the key the image is read under (never a path of the store's)
    char fileName[256];      // 1164: the image file in IMAGES (full path)
    uint16_t width;          // 1420
    uint16_t height;         // 1422
    uint8_t reserved2[16];   // 1424
    uint16_t flags;          // 1440: the top four bits are the adder's
    int16_t size;            // 1442
    int32_t inFrames;        // 1444: the transition's in and out frame counts
    int32_t outFrames;       // 1448
    uint8_t reserved3[28];   // 1452
    uint32_t addBlock;       // 1480: add request only: hostkit handle of a global block (0 when stored)
    uint8_t reserved4[4];    // 1484
    int32_t compressedSize;  // 1488
    uint8_t reserved5[8];    // 1492
    int32_t effectVariant;   // 1500
    int32_t effect;          // 1504
    int32_t frames;          // 1508
    double speed;            // 1512
    int16_t direction;       // 1520
    uint8_t reserved6[6];    // 1522
    uint32_t reserved7;      // 1528
} StoreRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(StoreRecord) == 1532, "store record size");
static_assert(offsetof(StoreRecord, number) == 20 && offsetof(StoreRecord, folio) == 24 &&
                  offsetof(StoreRecord, fileSize) == 28 && offsetof(StoreRecord, title) == 36 &&
                  offsetof(StoreRecord, keywords) == 588 && offsetof(StoreRecord, storeName) == 908 &&
                  offsetof(StoreRecord, fileName) == 1164,
              "store record texts");
static_assert(offsetof(StoreRecord, width) == 1420 && offsetof(StoreRecord, height) == 1422 &&
                  offsetof(StoreRecord, flags) == 1440 && offsetof(StoreRecord, size) == 1442 &&
                  offsetof(StoreRecord, inFrames) == 1444 && offsetof(StoreRecord, outFrames) == 1448 &&
                  offsetof(StoreRecord, addBlock) == 1480 && offsetof(StoreRecord, compressedSize) == 1488,
              "store record sizes");
static_assert(offsetof(StoreRecord, effectVariant) == 1500 && offsetof(StoreRecord, effect) == 1504 &&
                  offsetof(StoreRecord, frames) == 1508 && offsetof(StoreRecord, speed) == 1512 &&
                  offsetof(StoreRecord, direction) == 1520 && offsetof(StoreRecord, reserved7) == 1528,
              "store record effect");
#endif

// The transition of the current image, exchanged with the transition page in
// lParam of WM_COMMAND STORE_NOTE_TRANSITION (the store gives it) and
// STORE_NOTE_ASK_TRANSITION (the store asks for it; effect -1 in the answer keeps
// the record's transition). 64 bytes.
#pragma pack(push, 1)
typedef struct StoreTransitionRecord {
    uint8_t reserved0[16];  // 0
    int32_t inFrames;       // 16: StoreRecord.inFrames
    int32_t outFrames;      // 20: StoreRecord.outFrames
    int32_t effect;         // 24: StoreRecord.effect
    int32_t variant;        // 28: StoreRecord.effectVariant
    int32_t size;           // 32: StoreRecord.size
    double speed;           // 36: StoreRecord.speed
    int32_t frames;         // 44: StoreRecord.frames
    uint8_t reserved1[8];   // 48
    int32_t direction;      // 56: StoreRecord.direction
    uint8_t reserved2[4];   // 60
} StoreTransitionRecord;

// lParam of the strip notices the store's drag sends (JOBSTRIP_NOTIFY,
// PROGRAM_STRIP_NOTIFY, SHOTBOX_STRIP_NOTIFY); 28 bytes. The window is the one the
// notice is sent to; the point is in screen coordinates, except in the job list
// strip's drop codes, where it is in the strip's client coordinates. The record
// word is a hostkit handle (kind STORE_HANDLE_RECORD) of a copy of the first
// selected StoreRecord, valid until the drop has been sent.
typedef struct StripNoticeRecord {
    uint32_t window;       // 0: a window handle (HWND values fit 32 bits)
    int32_t x;             // 4
    int32_t y;             // 8
    int32_t reserved0[2];  // 12
    uint32_t record;       // 20
    int32_t reserved1;     // 24
} StripNoticeRecord;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(StoreTransitionRecord) == 64, "transition record size");
static_assert(offsetof(StoreTransitionRecord, inFrames) == 16 && offsetof(StoreTransitionRecord, outFrames) == 20 &&
                  offsetof(StoreTransitionRecord, effect) == 24 && offsetof(StoreTransitionRecord, variant) == 28 &&
                  offsetof(StoreTransitionRecord, size) == 32 && offsetof(StoreTransitionRecord, speed) == 36 &&
                  offsetof(StoreTransitionRecord, frames) == 44 && offsetof(StoreTransitionRecord, direction) == 56,
              "transition record fields");
static_assert(sizeof(StripNoticeRecord) == 28, "strip notice record size");
static_assert(offsetof(StripNoticeRecord, x) == 4 && offsetof(StripNoticeRecord, y) == 8 &&
                  offsetof(StripNoticeRecord, record) == 20,
              "strip notice record fields");
#endif

// The registered messages of the store's drag (wParam: code, lParam: a
// StripNoticeRecord or 0). Every notice is sent from the thread that runs the
// store's window, never posted.
#define STORE_JOBSTRIP_NOTIFY "JOBSTRIP_NOTIFY"
#define STORE_PROGRAM_STRIP_NOTIFY "PROGRAM_STRIP_NOTIFY"
#define STORE_SHOTBOX_STRIP_NOTIFY "SHOTBOX_STRIP_NOTIFY"

enum {
    STORE_FOLIOS = 12,
    STORE_BLOCK_RECORDS = 64,  // most records of one StoreGetSelected block
    STORE_STAMP_WIDTH = 136,
    STORE_STAMP_HEIGHT = 102,

    // Source flags of StoreReadImage (offset 4) and the raw-bytes kind (offset 338).
    STORE_READ_DIB = 0x900300,
    STORE_READ_BITMAP = 0x100300,
    STORE_READ_STAMP = 0x20000000,
    STORE_KIND_RAW = 123,

    // StoreOnCommand.
    STORE_CMD_SUSPEND = 10000,
    STORE_CMD_RESUME = 10001,
    STORE_CMD_FIND = 19007,
    STORE_CMD_ADD = 19010,
    STORE_CMD_DELETE = 19013,
    STORE_CMD_PERSONAL = 19518,
    STORE_CMD_SYSTEM = 19519,
    STORE_CMD_SELECT_ALL = 19622,
    STORE_CMD_SWITCH = 19211,       // browse bar: Personal <-> System; its caption names the current store
    STORE_CMD_PAGE_BACK = 19212,
    STORE_CMD_FOLIO_FIRST = 19213,  // 19213 to 19224: folios 1 to 12
    STORE_CMD_FOLIO_LAST = 19224,
    STORE_CMD_PAGE_FORWARD = 19227,
    STORE_CMD_IDLE = 19617,         // parameter: the idle count; answers 1 while stamps are awaited
    STORE_CMD_SHOW_TRANSITION = 19006,
    STORE_CMD_APPLY_DETAILS = 19651,

    // The browse window: the view's template controls and the stamps made from them.
    STORE_ID_STAMP_FIRST = 18301,   // Personal store: 18301 + i for stamp i of the shown page
    STORE_ID_STAMP2_FIRST = 19400,  // System store: 19400 + i
    STORE_STAMPS_MAX = 101,         // stamps of one page
    STORE_ID_SCROLL = 19245,
    STORE_GAP = 4,                  // pixels between and around the stamps

    // Detail controls on the program's pages: key info (the window given to
    // StoreSetDialogParam), memo and image info (StoreSetTabbedParam).
    STORE_ID_NUMBER = 19660,
    STORE_ID_TITLE = 19661,
    STORE_ID_STORE_NAME = 19662,
    STORE_ID_KEYWORDS = 19663,
    STORE_ID_DIMENSIONS = 19664,    // "width x height"
    STORE_ID_FILE_SIZE = 19665,
    STORE_ID_COMPRESSED_SIZE = 19666,
    STORE_ID_FILE_NAME = 19667,

    // WM_COMMAND wParam the store sends the transition page (lParam: StoreTransitionRecord).
    STORE_NOTE_TRANSITION = 19647,
    STORE_NOTE_ASK_TRANSITION = 19649,

    // Codes of the strip notices.
    STRIP_CODE_HIT = 11,      // hit test: nonzero when the window takes the drop
    STRIP_CODE_OVER = 13,     // drag over (the program channel bar)
    STRIP_CODE_DROP = 15,     // drop of the store's selection
    STRIP_CODE_DROP_BACKGROUND = 17,  // job list strip, with Shift
    STRIP_CODE_DROP_CLIP = 18,        // job list strip, with Ctrl

    // hostkit kind of the record handle in StripNoticeRecord.record.
    STORE_HANDLE_RECORD = 0x53524543,  // 'SREC'

    // StoreGetLastError.
    STORE_ERR_NONE = 0,
    STORE_ERR_NOT_OPEN = 1,
    STORE_ERR_NOT_FOUND = 2,    // no such image
    STORE_ERR_DAMAGED = 3,      // a record, image file or stamp disagrees with itself or its file
    STORE_ERR_FILE = 4,         // an image file cannot be read or written
    STORE_ERR_CONVERT = 5,      // the conversion failed
    STORE_ERR_NO_IMAGE = 6,     // an add request without an image
    STORE_ERR_DATABASE = 7,     // a record could not be written
};

// Life. OpenStore: 0; -2 when another process holds the store; -1 otherwise.
// recovery 1 checks the databases and rebuilds damaged stamps.
int OpenStore(const char* folder, void* noticeWindow, int mode, int recovery);
void CloseStore(void);
void StoreAppReady(void);  // the stamp worker starts here
// The module that holds the store's own dialog templates (the store library
// itself); the three arguments are reserved and passed as 0.
void* StoreResourceModule(int reserved1, int reserved2, int reserved3);
// [Store] CdRoots (folders standing for discs, separated by ";") and Current
// ("Personal" or "System"), read from the settings file.
void StoreReadIni(void* instance, const char* settingsPath);
void StoreSetAni(int flag);
void StoreSetProg(int letter, int reserved);
void StoreSetDoubleByte(uint32_t flags);
void StoreSetVideoParam(int width, int height, int bits);  // the default read size
void StoreSetScanMode(int flag);
void StoreSuspendThreads(void);  // counted
void StoreResumeThreads(void);

// Queries.
int StoreGetFolioNum(int reserved);
int StoreGetFolioSize(int folio, int reserved);  // -1: the current folio
StoreRecord* StoreGetSelected(int* total, int folio, int* startInCountOut);
void StoreFree(void* block);
void StoreGetParams(int* columns, int* rows, int reserved1, int reserved2);
StoreRecord* StoreGetArray(void);
StoreRecord* StoreGetNFromOffset(int delta, int count);
int StoreGetRecord(const char* fileName, const int32_t* number, StoreRecord* record);
int StoreGetLastError(void);
int StoreComplexKeyCompare(const char* a, const char* b);
int StoreIsInStore(const char* name);
int StoreFileInStore(const char* name);
int StoreIsOnCd(const char* name);
const char* StoreCdBase(const char* name);
const char* StoreBaseName(const char* name);
int StoreQuickCheckIfAvail(const char* name);
int StoreCheckIfAvail(const char* name, const char* base);
void StoreCalcSize(int* width, int* height);

// Reads: source and destination are koval32 descriptors (444 and 436 bytes).
int StoreReadImage(void* owner, void* source, void* destination, const StoreRecord* record);
intptr_t StoreOnCommand(int command, intptr_t parameter);
// Imports a keyword list file: text lines of an image's store name, a tab and
// its keywords (";" begins a comment line). The number of images given their
// keywords, or -1 with the last error (not open, the file unreadable or over
// STORE_KEYWORD_FILE_MAX bytes, a record not written).
int ImportKeywordList(const char* path);
enum { STORE_KEYWORD_FILE_MAX = 8 * 1024 * 1024 };

// The browse window. The view's controls STORE_ID_STAMP_FIRST, STORE_ID_STAMP2_FIRST
// and STORE_ID_SCROLL are taken over (hidden, and reused as the first stamps).
void StoreSetDialogParam(void* view, void* keyInfo, void* jobList, void* frame, int a, int b, int stampWidth,
                         int stampHeight, int reserved);
void StoreSetToolbarParam(void* browseBar, void* stripBar, int reserved);
void StoreSetTabbedParam(void* container, void* memoPage, void* imageInfoPage);
void StoreSetStatus(void* statusBar);  // "Folio %d: %d images, %d selected"
void StoreSetTransition(void* page);
void StoreReSize(void* view, int width, int height, int reserved);
void StoreOnVScroll(int code, int position, void* scrollBar);
void StoreUpdateDetails(int a, int b, int c);
// The store device's message: re-checks the disc folders; answers 0.
intptr_t StoreWindowCommand(void* window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Fills a popup with "Personal" and "System", the current one checked.
void StoreGetList(void* popup, void* storeMenu);

// Test support: stamps queued and not yet made.
int StoreTestPendingStamps(void);
// Test support: the selection hands out the record of this number (0: none) with the
// last byte of its store name set, as a damaged record would read: a name that fills
// its field has no terminator then. The store's own copy stays as it was.
void StoreTestUnterminatedName(int32_t number);

#ifdef __cplusplus
}
#endif
