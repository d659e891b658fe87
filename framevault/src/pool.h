// The image buffer pool: images whose pixel memory is reserved whole and
// committed row range by row range just before rows are loaded or rendered.
#pragma once
#include <cstddef>
#include <cstdint>

#include "wrenmix.h"

namespace VLX {

// A wrenmix image over reserved memory, no row usable yet; null on failure.
WrenImage* PoolCreateImage(int width, int height);
// Commits rows [first, end) (the range is put in order and clamped to the
// image); committed rows stay until release, new rows read as zero. Images that
// are not the pool's are left alone. False when the system refused memory for
// some of the rows: those rows must not be written.
bool PoolCommitRows(WrenImage* image, int first, int end);
// Frees the image object; pool memory goes back to the system as well.
void PoolReleaseImage(WrenImage* image);
// True when the image's memory belongs to the pool.
bool PoolOwnsImage(const WrenImage* image);
// Bytes of the image that are committed now (0 for other images).
size_t PoolCommittedBytes(const WrenImage* image);

bool PoolLockImage(WrenLockInfo& info, WrenImage* image);
void PoolUnlockImage(WrenLockInfo& info);

}  // namespace VLX
