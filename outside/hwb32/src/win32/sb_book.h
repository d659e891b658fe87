// The one open scrap book of the process: its entries, temporary files and window.
// Every call comes on the user-interface thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "hwb32.h"
#include "sb_store.h"
#include "sb_tmp.h"

namespace sb {

struct Book {
    EntryStore store;
    TmpStore tmp;
    HWND window = nullptr;
    HMODULE parentModule = nullptr;
    int curType = -1;
    int current = -1;   // the current entry, -1 when empty
    int dropping = -1;  // the entry whose drop notice is being answered
};
Book& TheBook();

// Global blocks behind the item's hostkit handles.
uint32_t NewBlock(const std::vector<uint8_t>& bytes);  // 0 for no bytes or no memory
HGLOBAL BlockOf(uint32_t handle);
bool BlockBytes(uint32_t handle, std::vector<uint8_t>& out);
void FreeBlock(uint32_t& handle);

// The blocks to store for an item: the data (a page blob, or the lent page wrapped
// as a one-part blob), the image, and the preview (made from the image or the lent
// bitmap when the item has none).
Blocks BlocksOfItem(const ScrapbookItem& item);
// Puts copies of the entry into the item: kind, variant, name and new blocks.
void FillItem(ScrapbookItem& item, const Entry& e);

// The window.
HWND CreateBookWindow(HWND parent, const RECT& rect);
void DestroyBookWindow();
// Shows the current entry after the entries changed.
void RefreshBookWindow();

}  // namespace sb
