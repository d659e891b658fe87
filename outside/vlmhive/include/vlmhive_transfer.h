// The library transfer between the registry's dialogs and their owner: message
// 0x520 with the transfer code as wParam and a LibraryTransferRecord as lParam,
// sent on the owner's thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REG_TRANSFER_MESSAGE 0x520

enum {
    REG_TRANSFER_GIVE = 1,       // the owner gives the data to store (data kind, size, data)
    REG_TRANSFER_TAKE = 2,       // the owner takes a stored item (data, size, item number)
    REG_TRANSFER_REFRESH = 3,    // after a take: the owner refreshes its lists
    REG_TRANSFER_NUMBER = 4,     // the owner reports its item number
    REG_TRANSFER_THUMBNAIL = 5,  // the owner stores a thumbnail of the item number
    REG_TRANSFER_TIP = 6,
};

enum {
    REG_DATA_PAGE = 0,    // data: a page in memory (a datakeep block when the registry gives it)
    REG_DATA_GLOBAL = 6,  // data: a movable global memory block
};

// Data: a hostkit handle (never an address) of the page's address or of the
// global block. Ownership: on code 2 the data becomes the owner's (a page block is
// freed with datakeep 36, a global block with GlobalFree); on code 1 a global
// block becomes the registry's, a page stays the owner's. The handle itself lives
// only for the message.
typedef struct LibraryTransferRecord {
    uint32_t reserved0;
    uint32_t dataKind;
    uint16_t reserved8;
    uint16_t itemNumber;  // page layout number, news-edit index, thumbnail index
    uint32_t size;        // bytes of data
    uint32_t data;
} LibraryTransferRecord;

#ifdef __cplusplus
static_assert(sizeof(LibraryTransferRecord) == 20, "transfer record");
static_assert(offsetof(LibraryTransferRecord, dataKind) == 4, "data kind");
static_assert(offsetof(LibraryTransferRecord, itemNumber) == 10, "item number");
static_assert(offsetof(LibraryTransferRecord, size) == 12, "size");
static_assert(offsetof(LibraryTransferRecord, data) == 16, "data");
}
#endif
