// tundra32: the program's background brush and bitmap, kept for the toolkit's own
// windows. Handles are void* (HBRUSH and HBITMAP on Windows); the caller owns them.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 50. Keeps the brush and bitmap for the toolkit's windows of the given kind
// (0: the program's main background); other kinds are ignored. Null handles forget
// what was kept. No result.
void TundraSetBackground(int32_t kind, void* brush, void* bitmap);
// What ordinal 50 keeps for the kind (null while nothing is kept); either out may be
// null. Non-zero when a brush is kept.
int32_t TundraGetBackground(int32_t kind, void** brush, void** bitmap);

#ifdef __cplusplus
}
#endif
