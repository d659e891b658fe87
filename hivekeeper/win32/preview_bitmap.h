// Preview bitmaps of layouts (from their companions) and styles.
#pragma once
#include <windows.h>

#include "database_file.h"

namespace hivekeeper {

// A bitmap of the record's preview image at its own size, the caller's to delete;
// null for records of other categories or without a sound preview.
HBITMAP MakePreviewBitmap(DatabaseFile& database, uint32_t key);

}  // namespace hivekeeper
