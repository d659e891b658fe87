// The DLL's parts of the page-script export and the subtitle import: the
// engine lock and the font table's display names for the writer, and the
// shared-read opener of subtitle files.
#include <windows.h>

#include "api/page_api.h"
#include "page_script.h"
#include "stl_import.h"
#include "font_table.h"

namespace {

void displayName(int index, char* buffer) { FontGetDisplayName(index, 0, buffer); }

size_t handleRead(void* h, void* buffer, size_t count) {
    DWORD got = 0;
    const DWORD want = count > (1u << 20) ? DWORD(1u << 20) : DWORD(count);
    if (!ReadFile(static_cast<HANDLE>(h), buffer, want, &got, nullptr)) return 0;
    return got;
}
void handleClose(void* h) { CloseHandle(static_cast<HANDLE>(h)); }

int openShared(const char* path, StlSource* out) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    *out = StlSource{h, handleRead, handleClose};
    return 1;
}

const bool g_installed = [] {
    KwmScriptHooks& k = KwmHooks();
    k.lock = CgEngineLockEnter;
    k.unlock = CgEngineLockLeave;
    k.displayName = displayName;
    StlSetFileOpener(openShared);
    return true;
}();

}  // namespace
