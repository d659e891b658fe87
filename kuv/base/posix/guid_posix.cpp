// Host build: 128 random bits from the system's random source, drawn a few
// kilobytes at a time so that making an object costs no system call.
#include "../guid_seam.h"
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace {
bool fill(uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += size_t(r);
    }
    return true;
}
}  // namespace

bool kuvCreateGuid(uint8_t out[16]) {
    // One pool per thread: the library itself starts no thread, its callers may.
    thread_local uint8_t pool[4096];
    thread_local size_t used = sizeof pool;
    if (used + 16 > sizeof pool) {
        if (!fill(pool, sizeof pool)) return false;
        used = 0;
    }
    std::memcpy(out, pool + used, 16);
    std::memset(pool + used, 0, 16);   // handed out once
    used += 16;
    return true;
}
