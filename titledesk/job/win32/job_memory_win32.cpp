// The playback buffers' memory calls on the platform: memory status, the process
// working set, committed pages locked in memory; and the device bitmap of an image.
#include <windows.h>
#include "job/win32/job_host_win32.h"

namespace {

// Passes each call on to Windows and reports failure as false, or as null from Commit. The two
// query methods leave the caller's values untouched when they fail.
class Win32Memory : public JobMemory {
public:
    bool Status(uint64_t* freePhysical, uint64_t* totalPhysical) override
    {
        MEMORYSTATUSEX status{};
        // Windows rejects the call unless the structure's size is set first.
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status))
            return false;
        *freePhysical = status.ullAvailPhys;
        *totalPhysical = status.ullTotalPhys;
        return true;
    }
    bool GetWorkingSet(uint64_t* minimum, uint64_t* maximum) override
    {
        SIZE_T lo = 0, hi = 0;
        if (!GetProcessWorkingSetSize(GetCurrentProcess(), &lo, &hi))
            return false;
        *minimum = lo;
        *maximum = hi;
        return true;
    }
    bool SetWorkingSet(uint64_t minimum, uint64_t maximum) override
    {
        // The minimum working set bounds how many pages VirtualLock can hold, so it has to be
        // large enough before big buffers are locked.
        return SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(minimum), SIZE_T(maximum)) != 0;
    }
    void* Commit(size_t size) override { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }
    bool Lock(void* address, size_t size) override { return VirtualLock(address, size) != 0; }
    bool Unlock(void* address, size_t size) override { return VirtualUnlock(address, size) != 0; }
    // MEM_RELEASE requires size 0 and the address that Commit returned; it gives back the whole
    // region.
    bool Release(void* address) override { return VirtualFree(address, 0, MEM_RELEASE) != 0; }
};

}  // namespace

JobMemory* JobWin32Memory()
{
    static Win32Memory memory;
    return &memory;
}

void* JobWin32BitmapFromGlobalImage(JobBlock image)
{
    const BYTE* base = image ? static_cast<const BYTE*>(GlobalLock(image)) : nullptr;
    if (!base)
        return nullptr;
    const BYTE* bytes = base;
    SIZE_T rest = GlobalSize(image);
    // A bitmap file's header is skipped; the rest is checked against the block.
    if (rest >= sizeof(BITMAPFILEHEADER) && bytes[0] == 'B' && bytes[1] == 'M') {
        bytes += sizeof(BITMAPFILEHEADER);
        rest -= sizeof(BITMAPFILEHEADER);
    }
    HBITMAP bitmap = nullptr;
    BITMAPINFOHEADER info{};
    if (rest >= sizeof info)
        memcpy(&info, bytes, sizeof info);
    // Keeping biSize within the remaining bytes stops the subtraction below from wrapping. The
    // width and height limits keep the stride arithmetic and the negation in range.
    if (rest >= sizeof info && info.biSize >= sizeof info && info.biSize <= rest &&
        (info.biBitCount == 24 || info.biBitCount == 32) && info.biCompression == BI_RGB && info.biWidth > 0 &&
        info.biWidth < 65536 && info.biHeight != 0 && info.biHeight > -65536 && info.biHeight < 65536) {
        const LONG height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
        const SIZE_T stride = SIZE_T(((info.biWidth * info.biBitCount + 31) / 32) * 4);
        // The pixel rows must all fit behind the header: 640 by 480 at 24 bits has a stride of
        // 1920 and needs 921,600 bytes.
        if ((rest - info.biSize) / stride >= SIZE_T(height)) {
            HDC screen = GetDC(nullptr);
            // CBM_INIT copies the pixels into the new bitmap, so the block can be unlocked
            // afterwards. The caller owns the bitmap and releases it with DeleteObject.
            bitmap = CreateDIBitmap(screen, &info, CBM_INIT, bytes + info.biSize,
                                    reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS);
            ReleaseDC(nullptr, screen);
        }
    }
    GlobalUnlock(image);
    return bitmap;
}
