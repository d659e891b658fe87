/*
 * Wraps the Windows calls for global blocks, GDI objects and the clock so that null handles are
 * ignored or answered with null or 0. A movable block's handle must be locked to get an address.
 */
#include "job/win32/job_host_win32.h"
#include <windows.h>
#include <time.h>

JobBlock JobWin32BlockAlloc(size_t size)
{
    return size ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size) : nullptr;
}

void* JobWin32BlockLock(JobBlock block)
{
    return block ? GlobalLock(static_cast<HGLOBAL>(block)) : nullptr;
}

void JobWin32BlockUnlock(JobBlock block)
{
    if (block)
        GlobalUnlock(static_cast<HGLOBAL>(block));
}

size_t JobWin32BlockSize(JobBlock block)
{
    return block ? GlobalSize(static_cast<HGLOBAL>(block)) : 0;
}

void JobWin32BlockFree(JobBlock block)
{
    if (block)
        GlobalFree(static_cast<HGLOBAL>(block));
}

void JobWin32DeleteGdiObject(void* handle)
{
    if (handle)
        DeleteObject(static_cast<HGDIOBJ>(handle));
}

uint32_t JobWin32Now()
{
    // Seconds since 1970, cut to 32 bits.
    return uint32_t(time(nullptr));
}
