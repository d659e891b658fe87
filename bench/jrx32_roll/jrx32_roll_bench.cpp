// Takes a roll file of three screens at 1920 x 1080 (PAL) and 720 x 486 (NTSC)
// with real time off and prints the milliseconds per output frame beside the
// frame period. The roll moves one row a frame, so every frame is a new picture.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
