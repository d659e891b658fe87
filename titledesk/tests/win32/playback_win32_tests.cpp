// Playback buffers in real page-locked memory, and thumbnails as device bitmaps.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "fake_job_host.h"
#include "job/job_thumbnail.h"
#include "job/win32/job_host_win32.h"

// Copies a million-byte frame into a buffer from the installed Win32 memory functions, then checks
// the copy, the running total of locked bytes and the state of the pages. The checks after the
// release show that the total, the working set limits and the pages all go back.
TEST(PlaybackWin32, OneMegabyteBufferIsLockedAndFreed)
{
    JobInstallMemory(JobWin32Memory());
    std::vector<uint8_t> frame(1000000);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 13);
    void* buffer = LockPlaybackBuffer(frame.data(), frame.size());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(memcmp(buffer, frame.data(), frame.size()), 0);
    // The total counts 256 bytes more than the 1000000 asked for.
    EXPECT_EQ(JobLockedTotal(), 1000256u);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(VirtualQuery(buffer, &info, sizeof info), 0u);
    EXPECT_EQ(info.State, DWORD(MEM_COMMIT));
    EXPECT_EQ(info.Protect, DWORD(PAGE_READWRITE));

    FreeLockedBlock(buffer, frame.size());
    EXPECT_EQ(JobLockedTotal(), 0u);
    uint64_t lo, hi;
    EXPECT_FALSE(JobSavedWorkingSet(&lo, &hi));   // the limits were set back
    // VirtualQuery takes the pointer as a mere address and does not read through it, so it can be
    // asked after the release.
    ASSERT_NE(VirtualQuery(buffer, &info, sizeof info), 0u);
    EXPECT_EQ(info.State, DWORD(MEM_FREE));
    JobInstallMemory(nullptr);
}

TEST(PlaybackWin32, ThumbnailBecomesADeviceBitmap)
{
    // A 320 x 240 32-bit top-down image, reduced to 136 x 102.
    const int32_t w = 320, h = 240;
    std::vector<uint8_t> dib(40 + size_t(w) * h * 4);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    // A negative height marks the rows as top-down, so y = 0 in the loop below is the top of the
    // picture.
    bi.biHeight = -h;
    bi.biPlanes = 1;
    bi.biBitCount = 32;
    memcpy(dib.data(), &bi, 40);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &dib[40 + (size_t(y) * w + x) * 4];
            p[0] = uint8_t(x);           // blue across
            p[2] = y < h / 2 ? 200 : 0;  // red in the top half
        }
    std::vector<uint8_t> small(JobReducedImageSize(136, 102));
    ASSERT_TRUE(JobReduceDib(dib.data(), dib.size(), 136, 102, small.data()));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, small.size());
    memcpy(GlobalLock(block), small.data(), small.size());
    GlobalUnlock(block);

    HBITMAP bitmap = static_cast<HBITMAP>(JobWin32BitmapFromGlobalImage(block));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 136);
    EXPECT_EQ(info.bmHeight, 102);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // One reduced row stands for 240 / 102, about 2.35 source rows: row 5 falls near source row
    // 12, in the red half, and row 100 near 235, below the edge at 120.
    EXPECT_EQ(GetRValue(GetPixel(dc, 10, 5)), 200);    // top stays on top
    EXPECT_EQ(GetRValue(GetPixel(dc, 10, 100)), 0);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    // A block too short for its header gives none.
    HGLOBAL shortBlock = GlobalAlloc(GMEM_MOVEABLE, 60);
    memcpy(GlobalLock(shortBlock), small.data(), 60);
    GlobalUnlock(shortBlock);
    EXPECT_EQ(JobWin32BitmapFromGlobalImage(shortBlock), nullptr);
    GlobalFree(shortBlock);
    GlobalFree(block);
}
