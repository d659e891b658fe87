// The platform half of the job model's host: movable global memory blocks, GDI
// object release and the clock, as the program's JobHost implements them.
#pragma once
#include "job/job_host.h"
#include "job/job_playback.h"

JobBlock JobWin32BlockAlloc(size_t size);   // GMEM_MOVEABLE | GMEM_ZEROINIT
void* JobWin32BlockLock(JobBlock block);
void JobWin32BlockUnlock(JobBlock block);
size_t JobWin32BlockSize(JobBlock block);
void JobWin32BlockFree(JobBlock block);
void JobWin32DeleteGdiObject(void* handle);
uint32_t JobWin32Now();
// The playback buffers' memory calls (the program installs it with JobInstallMemory).
JobMemory* JobWin32Memory();
// A device bitmap of a packed 24- or 32-bit image block, null when it cannot be made.
void* JobWin32BitmapFromGlobalImage(JobBlock image);
