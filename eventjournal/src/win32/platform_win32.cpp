/*
 * Gives the journal library its Windows answers: the executable's path, refused when empty or cut
 * short, and the backslash separator.
 */
#include "platform.h"
#include <windows.h>

namespace journal {

bool executablePath(char* path, size_t size) {
    if (size == 0) return false;
    DWORD n = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
    if (n == 0 || n >= size) return false;
    path[n] = '\0';
    return true;
}

char pathSeparator() { return '\\'; }

}  // namespace journal
