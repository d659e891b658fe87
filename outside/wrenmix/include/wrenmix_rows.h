// wrenmix: pixel row conversions.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 351: one row of 32-bit pixels as 24-bit blue, green, red bytes (count pixels).
void WrenRow32To24(uint8_t* destination, const uint32_t* source, int32_t count);

#ifdef __cplusplus
}
#endif
