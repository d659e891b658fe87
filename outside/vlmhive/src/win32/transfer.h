// The library transfer with the owner of the registry's dialogs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "vlmhive_transfer.h"

namespace vlmhive {

// Sends the owner the record with a transfer code; the record as the owner left it.
LibraryTransferRecord SendTransfer(HWND owner, int code, LibraryTransferRecord record);
// The bytes an owner gave in answer to code 1: a page of 1 to REG_PAGE_MAX bytes,
// or at most the global block's own size (the block is then freed). False when
// there is nothing to store.
bool TakeOwnerData(const LibraryTransferRecord& given, std::vector<uint8_t>& bytes);
// Hands a record read from the database (a datakeep block, now the owner's or
// freed here) to the owner with code 2, then sends code 3. True when sent.
bool HandOver(HWND owner, int32_t kind, int32_t number, void* data, int32_t size);

}  // namespace vlmhive
