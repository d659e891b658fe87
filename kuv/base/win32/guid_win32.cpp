// Windows build: the system's GUID generator.
#include "../guid_seam.h"
#include <objbase.h>
#include <cstring>

bool kuvCreateGuid(uint8_t out[16]) {
    GUID g;
    if (FAILED(CoCreateGuid(&g))) return false;
    static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
    std::memcpy(out, &g, 16);
    return true;
}
