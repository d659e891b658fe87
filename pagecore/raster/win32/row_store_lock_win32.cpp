// The high-quality notice of the row store builder is shown under the engine lock.
#include "api/page_api.h"
#include "row_store.h"

namespace {
const int g_installed = (RowStoreSetEngineLock(CgEngineLockEnter, CgEngineLockLeave), 0);
}  // namespace
