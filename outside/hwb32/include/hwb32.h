// hwb32: the scrap book. A window of stored pages, images and style records kept in
// a datakeep file, and the temporary files through which a dropped entry reaches the
// page engine's image import.
//
// Items cross the interface as ScrapbookItem records (364 bytes, little-endian). Their
// 4-byte slots keep the 32-bit layout: the window (8) and the bitmap (32) hold the
// handle's 32-bit value; the page address (16) and the global memory blocks (20, 24,
// 36) hold handles of hostkit's table. SB_ItemSetBlock, SB_ItemGetBlock and
// SB_ItemTakeBlock set, read and take out a slot, so no caller converts one itself.
//
// Window and module handles are passed as void* so that this header needs no platform
// header; they are HWND and HINSTANCE on Windows, and a block is an HGLOBAL.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Item kinds.
enum {
    SB_KIND_IMAGE = 1,
    SB_KIND_PAGE = 2,
    SB_KIND_IMAGE4 = 4,          // stored and dropped like an image (a page's rendered image)
    SB_KIND_PAINT = 9,
    SB_KIND_ENCODED = 10,        // an encoded image file's bytes in the data block
    SB_KIND_DRAW_STYLE = 11,     // a style transfer record (slots 8-31)
    SB_KIND_TEXT_STYLE = 12,     // a style transfer record (slots 0-7)
    SB_KIND_TEXTURE = 15,
};

// Slot offsets.
enum {
    SB_SLOT_WINDOW = 8,          // window under the cursor (32-bit handle value)
    SB_SLOT_PAGE_ADDRESS = 16,   // a job line's page, lent (hostkit handle of the address)
    SB_SLOT_DATA = 20,           // page blob or record block (global block)
    SB_SLOT_IMAGE = 24,          // image, a packed DIB (global block)
    SB_SLOT_BITMAP = 32,         // a line's cached thumbnail bitmap, lent (32-bit handle value)
    SB_SLOT_PREVIEW = 36,        // preview, a packed DIB (global block)
};

enum {
    SB_NAME_SIZE = 132,          // 131 characters and the zero
    SB_PREVIEW_WIDTH = 136,
    SB_PREVIEW_HEIGHT = 102,
    SB_TMP_NAME_SIZE = 260,
};

// The hostkit kinds under which the item's slots register their objects.
#define SB_HANDLE_KIND_BLOCK 0x4B4C4253u    // "SBLK": a global memory block
#define SB_HANDLE_KIND_ADDRESS 0x52444253u  // "SBDR": a page address lent by a job line

#pragma pack(push, 1)
typedef struct ScrapbookItem {
    uint32_t kind;             // 0
    uint32_t variant;          // 4: 0, Shift 4, Ctrl 15, Ctrl+Shift 1
    uint32_t window;           // 8
    uint32_t reserved12;       // 12
    uint32_t pageAddress;      // 16
    uint32_t data;             // 20
    uint32_t image;            // 24
    uint32_t pageSize;         // 28: bytes at the page address
    uint32_t bitmap;           // 32
    uint32_t preview;          // 36
    char name[SB_NAME_SIZE];   // 40
    uint32_t acceptA;          // 172
    uint32_t acceptB;          // 176
    uint32_t accept180;        // 180
    uint32_t acceptC;          // 184
    uint8_t reserved188[24];   // 188
    uint32_t accept212;        // 212: a style page's acceptance word
    uint8_t reserved216[12];   // 216
    uint32_t accept228;        // 228
    uint8_t reserved232[16];   // 232
    int32_t cursorX;           // 248: screen coordinates
    int32_t cursorY;           // 252
    uint8_t reserved256[8];    // 256
    uint32_t word264;          // 264
    uint32_t words268[24];     // 268
} ScrapbookItem;

// The block behind the data slot of a page item.
typedef struct ScrapbookPageBlob {
    uint32_t headerSize;       // 20
    uint32_t unused;
    uint32_t partSize[3];      // page bytes and the two data blocks of a job page entry
} ScrapbookPageBlob;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(ScrapbookItem) == 364, "scrap-book item size");
static_assert(offsetof(ScrapbookItem, kind) == 0 && offsetof(ScrapbookItem, variant) == 4 && offsetof(ScrapbookItem, window) == 8 &&
                  offsetof(ScrapbookItem, pageAddress) == 16 && offsetof(ScrapbookItem, data) == 20 &&
                  offsetof(ScrapbookItem, image) == 24 && offsetof(ScrapbookItem, pageSize) == 28 &&
                  offsetof(ScrapbookItem, bitmap) == 32 && offsetof(ScrapbookItem, preview) == 36 &&
                  offsetof(ScrapbookItem, name) == 40,
              "item slots");
static_assert(offsetof(ScrapbookItem, acceptA) == 172 && offsetof(ScrapbookItem, acceptB) == 176 &&
                  offsetof(ScrapbookItem, accept180) == 180 && offsetof(ScrapbookItem, acceptC) == 184 &&
                  offsetof(ScrapbookItem, accept212) == 212 && offsetof(ScrapbookItem, accept228) == 228,
              "acceptance words");
static_assert(offsetof(ScrapbookItem, cursorX) == 248 && offsetof(ScrapbookItem, cursorY) == 252 &&
                  offsetof(ScrapbookItem, word264) == 264 && offsetof(ScrapbookItem, words268) == 268,
              "cursor and cleared words");
static_assert(sizeof(ScrapbookPageBlob) == 20, "page blob header");
#endif

// --- The window and the entries -------------------------------------------------

// Opens the book file (a name without a folder lives in TD_WORK_DIR, else beside the
// program) and a child window of parent at rect (a RECT in the parent's client
// coordinates); the window, or null on failure or while a book is open.
void* SB_ExOpen(const char* name, void* parent, const void* rect);
// Closes the window and the file and deletes temporary files never used or saved.
void SB_Close(void);
// The module searched first for the window's cursors.
void SB_SetParentResourceHandle(void* module);
// Stores a copy of a filled item as the last entry and shows it; nonzero when added,
// 0 when the write fails or space is short (the file unchanged). The item stays the
// caller's.
int SB_Add(ScrapbookItem* item);
// Releases the global blocks at 20, 24 and 36 and clears those slots; the slots 16
// and 32, which a job line lends, are left alone (SB_ItemTakeBlock (16) ends the
// page address's handle once the item is done with).
void SB_Free(ScrapbookItem* item);
// Makes the entry current (index clamped into range) and scrolls it into view.
void SB_ShowItem(int index);
// The current entry's index; -1 when the book is empty.
int SB_GetItemIndex(void);
// Fills record with the entry's kind, variant, name and copies of its blocks (flag 1);
// nonzero when the entry exists.
int SB_GetItem(int flag, int index, ScrapbookItem* record);
// Deletes the entry at index (-1: the current one); nonzero when one was deleted.
int SB_Delete(int index, int reserved);
// Deletes every entry: ask 1 without asking, 0 after a Yes to the toolkit's question.
// Nonzero when the book was cleared.
int SB_Clear(int force);
// Sets the kind preset in add notices (2 page, -1 none); the previous preset.
int SB_CurType(int type);
// Nonzero when the book file's folder has at least bytes free.
int SB_CheckSpace(int32_t bytes);

// --- Temporary items -------------------------------------------------------------
// Files SB%08X.T%02d (id, kind) in the folder "sbtmp" beside the book file.

// Writes the path of a new id of that kind into buffer (260 bytes); nonzero on success.
int SB_GetTmpName(char* buffer, int kind);
// Writes the entry being dropped (or the current one), or item's blocks when item is
// given, into the temporary file name (a path of this book); mode 4 writes the
// entry's rendered image alone as kind 4. Nonzero on success.
int SB_AddTmp(const char* name, int kind, int mode, const ScrapbookItem* item);
// Marks the last written temporary file as used.
int SB_TagAsUsed(int reserved1, int reserved2);
// Marks every used temporary file as saved (SB_Close then deletes it).
int SB_TagAsSaved(int reserved1, int reserved2);
// Nonzero when path names an existing, valid temporary file of this book.
int SB_InScrapBook(const char* path);
// The kind of the temporary file at path; 0 when it is not one.
int SB_GetType(const char* path);
// Fills item from the temporary file: each of the slots 24 and 36 that holds 1 gets a
// new block (0 when the file has none), and the data slot 20 too when the kind is 10
// on entry; the kind becomes the file's. Nonzero when a block was delivered.
int SB_GetTmp(const char* path, ScrapbookItem* item);
// Rewrites name (260 bytes, in/out) as the path of id value and kind type; nonzero.
int SB_BuildTmpName(char* name, int type, uint32_t value);

// --- Item slots --------------------------------------------------------------------

// Puts object into the slot at offset (8 or 32: the handle's 32-bit value; 16 a page
// address; 20, 24, 36 a global block, which the item then owns). A block already in
// the slot is freed; nonzero on success.
int SB_ItemSetBlock(ScrapbookItem* item, int offset, void* object);
// The object in the slot; null when empty or unknown.
void* SB_ItemGetBlock(const ScrapbookItem* item, int offset);
// Takes the object out of the slot (the slot cleared, its handle ended); the caller
// owns a block taken out.
void* SB_ItemTakeBlock(ScrapbookItem* item, int offset);

// Test seam: passes (DK_FAULT_* mode, count) to datakeep's seam on the book file's
// handle; nonzero when the book is open. Free space is fixed through datakeep's own
// seam (DK_FAULT_FREE_SPACE), which every space check here reads.
int SB_TestStoreFault(int mode, int count);

#ifdef __cplusplus
}
#endif
