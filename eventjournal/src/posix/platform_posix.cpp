/*
 * Finds the running program through Linux's /proc/self/exe link, with '/' as the folder separator.
 */
#include "platform.h"
#include <unistd.h>

namespace journal {

bool executablePath(char* path, size_t size) {
    if (size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) return false;
    // readlink writes no terminator; the size - 1 above leaves room for it.
    path[n] = '\0';
    return true;
}

char pathSeparator() { return '/'; }

}  // namespace journal
