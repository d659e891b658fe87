// Takes a roll file of three screens at 1920 x 1080 (PAL) and 720 x 486 (NTSC)
// with real time off and prints the milliseconds per output frame beside the
// frame period. The roll moves one row a frame, so every frame is a new picture.
// Beside it, what a program rolling a tall picture over its output does per
// frame: the frame's window of the same picture copied into a frame buffer by
// an outside library, BitBlt from a memory bitmap under Windows and pixman's
// SRC composite elsewhere (when present), with the ratio of ours to it.
#ifdef _WIN32
#include <windows.h>
#elif defined(HAVE_PIXMAN)
#include <pixman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jrx32.h"
#include "jrx_fixtures.h"
#include "td_testsupport.h"

namespace {

void setWorkDir(const std::string& path) {
#ifdef _WIN32
    _putenv_s("TD_WORK_DIR", path.c_str());
#else
    setenv("TD_WORK_DIR", path.c_str(), 1);
#endif
}

// The reference: frames copies of the moving h-row window of the w x rows
// picture into a w x h frame; ms per frame, or -1 when there is none.
double referenceMsPerFrame(const std::vector<uint32_t>& px, int w, int rows, int h, int frames, const char** name) {
    if (frames <= 0) return -1;
#ifdef _WIN32
    *name = "BitBlt";
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -rows;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC rollDc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP roll = CreateDIBSection(rollDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memcpy(bits, px.data(), px.size() * 4);
    HGDIOBJ oldRoll = SelectObject(rollDc, roll);
    bi.bmiHeader.biHeight = -h;
    HDC frameDc = CreateCompatibleDC(nullptr);
    HBITMAP frame = CreateDIBSection(frameDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldFrame = SelectObject(frameDc, frame);
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        BitBlt(frameDc, 0, 0, w, h, rollDc, 0, std::min(f, rows - h), SRCCOPY);
        GdiFlush();
    }
    auto t1 = std::chrono::steady_clock::now();
    SelectObject(frameDc, oldFrame);
    DeleteObject(frame);
    DeleteDC(frameDc);
    SelectObject(rollDc, oldRoll);
    DeleteObject(roll);
    DeleteDC(rollDc);
#elif defined(HAVE_PIXMAN)
    *name = "pixman SRC";
    pixman_image_t* roll = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, rows, const_cast<uint32_t*>(px.data()), w * 4);
    pixman_image_t* frame = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, w * 4);
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        pixman_image_composite32(PIXMAN_OP_SRC, roll, nullptr, frame, 0, std::min(f, rows - h), 0, 0, 0, 0, w, h);
    auto t1 = std::chrono::steady_clock::now();
    pixman_image_unref(frame);
    pixman_image_unref(roll);
#else
    *name = "none";
    (void)px, (void)w, (void)rows, (void)h;
    return -1;
#endif
#if defined(_WIN32) || defined(HAVE_PIXMAN)
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
#endif
}

void run(const td_test::TempDir& dir, int w, int h, const char* scan) {
    JRX(-1, 0, 0);
    std::ofstream(dir.file("velmor.ini")) << "[Configuration]\nHorzResolution=" << w << "\nVertResolution=" << h
                                          << "\nScanMode=" << scan << "\n";
    JrxTestSetRealTime(0);
    int rows = 3 * h;
    // Text-like content: dark background with bright strokes every few rows.
    std::vector<uint32_t> px(size_t(w) * size_t(rows), 0x40101010u);
    for (int y = 0; y < rows; ++y)
        if (y % 40 < 24)
            for (int x = 0; x < w; ++x)
                if ((x / 6 + y / 3) % 5 < 2) px[size_t(y) * size_t(w) + size_t(x)] = 0xFFF0F0F0u;
    jrx_fixture::PageImageLayout s;
    s.type = 201;
    s.width = w;
    s.rows = rows;
    std::string path = dir.file("roll.krf");
    jrx_fixture::WriteFile(path, jrx_fixture::PageImageFile(s, px));
    auto t0 = std::chrono::steady_clock::now();
    int32_t item = JRX(3, 0, reinterpret_cast<intptr_t>(path.c_str()));
    auto t1 = std::chrono::steady_clock::now();
    JrxMotion m{1};
    JRX(1, 24, reinterpret_cast<intptr_t>(&m));
    JRX(1, 15, 1);
    JRX(10, 0, 0);
    auto t2 = std::chrono::steady_clock::now();
    JRX(12, 0, 0);
    auto t3 = std::chrono::steady_clock::now();
    int frames = JrxTestTakeFrames(nullptr, 0);
    double load = std::chrono::duration<double, std::milli>(t1 - t0).count();
    double take = std::chrono::duration<double, std::milli>(t3 - t2).count();
    std::printf("%4d x %4d roll of %d rows (%s, period %.1f ms): load %s %.1f ms, %d frames in %.0f ms = %.3f ms per frame\n",
                w, h, rows, scan, JrxTestFramePeriod() / 1000.0, item ? "ok" : "FAILED", load, frames, take,
                frames ? take / frames : 0.0);
    const char* name = "";
    const double reference = referenceMsPerFrame(px, w, rows, h, frames, &name);
    if (reference > 0)
        std::printf("%4d x %4d: %s of the frame's window of the same picture %.3f ms per frame, ratio ours / %s %.2f\n",
                    w, h, name, reference, name, take / frames / reference);
    else
        std::printf("%4d x %4d: no outside reference in this build\n", w, h);
    JRX(-1, 0, 0);
}

}  // namespace

int main() {
    td_test::TempDir dir;
    setWorkDir(dir.path().string());
    run(dir, 1920, 1080, "PAL");
    run(dir, 720, 486, "NTSC");
    return 0;
}
