// The one platform call of the base library: a new GUID's 16 bytes in memory order.
#pragma once
#include <cstdint>

// False when no GUID can be had.
bool kuvCreateGuid(uint8_t out[16]);
