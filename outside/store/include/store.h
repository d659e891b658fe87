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
    uint8_t reserved3[36];   // 1444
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
                  offsetof(StoreRecord, addBlock) == 1480 && offsetof(StoreRecord, compressedSize) == 1488,
              "store record sizes");
static_assert(offsetof(StoreRecord, effectVariant) == 1500 && offsetof(StoreRecord, effect) == 1504 &&
                  offsetof(StoreRecord, frames) == 1508 && offsetof(StoreRecord, speed) == 1512 &&
                  offsetof(StoreRecord, direction) == 1520 && offsetof(StoreRecord, reserved7) == 1528,
              "store record effect");
#endif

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

// Test support: stamps queued and not yet made.
int StoreTestPendingStamps(void);

#ifdef __cplusplus
}
#endif
