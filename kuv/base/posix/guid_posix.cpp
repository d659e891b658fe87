// Host build: 128 random bits from the system's random source.
#include "../guid_seam.h"
#include <cerrno>
#include <sys/random.h>

bool kuvCreateGuid(uint8_t out[16]) {
    size_t got = 0;
    while (got < 16) {
        ssize_t n = getrandom(out + got, 16 - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += size_t(n);
    }
    return true;
}
