// Installs the platform's virtual memory under the page pool when the engine loads.
#include "pool_vm_win32.h"

namespace {
const int g_installed = (PagePoolSetSystem(poolvm::system()), 0);
}
