// Microseconds of one clock tick (ClockRefreshText of a changed hundredths
// digit and the copy of the clock into the output view) beside the 10 ms tick
// period of a pattern with hundredths.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "window/clock.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"

namespace {

double tickMicroseconds(int width, int height, int ticks, bool report) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = CLOCK_MODE_COUNT_UP;
    r.separator = ':';
    r.decimal = '.';
    std::strcpy(r.pattern, "hh:mm:ss.tn");
    static ClockContext c;
    std::memset(&c, 0, sizeof c);
    ClockLoadSettings(reinterpret_cast<const uint8_t*>(&r), &c.s);
    c.height = 60;
    c.elementX = width / 4;
    c.elementY = height * 85 / 100 - 30;
    ClockPrepareImages(&c, nullptr);
    WrenImage* output = WrenImageCreate(width, height, 32);
    c.outputView = WrenViewCreate(output);
    WrenViewRestrict(c.outputView, c.elementX, c.elementY, c.width, c.height);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    uint32_t value = 3600000;
    int drawn = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < ticks; ++i) {
        value += 10;
        WrenDisplayLock();
        drawn += ClockRefreshText(&c, value);
        WrenImageCopy(c.outputView, c.canvas);
        WrenDisplayUnlock();
    }
    QueryPerformanceCounter(&t1);
    if (drawn != ticks) std::printf("  (only %d of %d ticks drew)\n", drawn, ticks);
    if (report) std::printf("  clock %d x %d px over %d x %d:", c.width, c.height, width, height);
    WrenImageFree(c.outputView);
    c.outputView = nullptr;
    WrenImageFree(output);
    WrenImage** all[] = {&c.canvasView, &c.canvas, &c.amFill, &c.amKey, &c.pmFill, &c.pmKey, &c.baseFill, &c.baseKey};
    for (WrenImage** i : all) WrenImageFree(*i);
    for (int d = 0; d < 10; ++d) WrenImageFree(c.keyDigits[d]), WrenImageFree(c.fillDigits[d]);
    return double(t1.QuadPart - t0.QuadPart) * 1e6 / double(f.QuadPart) / ticks;
}

}  // namespace

int main() {
    std::printf("clock tick, pattern hh:mm:ss.tn (tick period 10 ms = 10000 us)\n");
    const int sizes[2][2] = {{1920, 1080}, {720, 486}};
    for (const auto& s : sizes) {
        tickMicroseconds(s[0], s[1], 200, false);  // warm up
        const double us = tickMicroseconds(s[0], s[1], 5000, true);
        std::printf(" %.1f us a tick (%.2f %% of the period)\n", us, us / 100.0);
    }
    return 0;
}
