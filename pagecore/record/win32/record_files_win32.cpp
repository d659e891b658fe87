// Where record files without a folder go: TD_WORK_DIR when set (tests keep their
// work files apart), else the directory of the module that owns the window, the
// engine module for no window.
#include <windows.h>

#include <cstring>

#include "record_files.h"

namespace {

HMODULE engineModule() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&engineModule), &m);
    return m;
}

bool moduleDirectory(void* window, char* dir, size_t size) {
    char buf[MAX_PATH + 2];
    DWORD n = GetEnvironmentVariableA("TD_WORK_DIR", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        if (buf[n - 1] != '\\' && buf[n - 1] != '/') buf[n++] = '\\';
        buf[n] = 0;
    } else {
        HMODULE m = window ? reinterpret_cast<HMODULE>(GetWindowLongPtrA(static_cast<HWND>(window), GWLP_HINSTANCE))
                           : nullptr;
        if (!m) m = engineModule();
        n = GetModuleFileNameA(m, buf, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return false;
        char* slash = std::strrchr(buf, '\\');
        if (!slash) return false;
        slash[1] = 0;
        n = static_cast<DWORD>(slash + 1 - buf);
    }
    if (n + 1 > size) return false;
    std::memcpy(dir, buf, n + 1);
    return true;
}

const bool installed = (RecordFileSetDirectoryLookup(moduleDirectory), true);

}  // namespace
