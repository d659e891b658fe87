// The platform half of the job model's host: movable global memory blocks, GDI
// object release and the clock, as the program's JobHost implements them.
#pragma once
#include "job/job_host.h"

JobBlock JobWin32BlockAlloc(size_t size);   // GMEM_MOVEABLE | GMEM_ZEROINIT
void* JobWin32BlockLock(JobBlock block);
void JobWin32BlockUnlock(JobBlock block);
size_t JobWin32BlockSize(JobBlock block);
void JobWin32BlockFree(JobBlock block);
void JobWin32DeleteGdiObject(void* handle);
uint32_t JobWin32Now();
