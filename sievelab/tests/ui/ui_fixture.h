// Windows, message pumps and images for the preview and dialog tests.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "KUV.h"
#include "sievelab.h"
#include "sievelab_preview.h"
#include "win32/preview_state.h"
#include "wrenmix.h"

namespace ui_test {

using Clock = std::chrono::steady_clock;

// Handles what is waiting in the calling thread's queue and returns as soon as it is empty; it
// does not wait for more.
inline void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Pumps until done() holds or the time is up; answers done().
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock and the pumping, so one that already holds succeeds
    // even with a limit of 0.
    while (!done()) {
        if (Clock::now() > end) return false;
        Pump();
        Sleep(2);
    }
    return true;
}

inline void PumpFor(int ms) {
    // The condition never holds, so the full time passes and the false answer is dropped.
    PumpUntil([] { return false; }, ms);
}

// A 32-bit image of the library's with every pixel set.
struct Image {
    WrenImage* im;
    // Owns the library image and frees it once, which is why copying is deleted below.
    Image(int w, int h, uint32_t fill = 0) : im(WrenImageCreate(w, h, 1)) { WrenImageFillPixel(im, fill); }
    ~Image() { WrenImageFree(im); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    uint32_t& at(int x, int y) {
        // The stride counts bytes, so the row is found on a byte pointer before indexing pixels.
        // Nothing checks x and y.
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride)[x];
    }
    // Pixel (1, 0) becomes 0xFF256FB9. Large products spill into the top byte, but the OR keeps
    // alpha at 0xFF.
    void pattern() {
        for (int y = 0; y < im->height; ++y)
            for (int x = 0; x < im->width; ++x) at(x, y) = 0xFF000000u | uint32_t(x * 37 + y * 11) * 0x010305u;
    }
    // Walks this image's size, so the other must be at least as large.
    bool sameAs(Image& o) {
        for (int y = 0; y < im->height; ++y)
            for (int x = 0; x < im->width; ++x)
                if (at(x, y) != o.at(x, y)) return false;
        return true;
    }
};

// Covers the whole source, all channels, at full opacity. The target may be null, the source may
// not.
inline FilterImage RunOf(WrenImage* source, WrenImage* target) {
    FilterImage r{};
    r.source = source;
    r.target = target;
    r.width = r.areaWidth = r.extentWidth = source->width;
    r.height = r.areaHeight = r.extentHeight = source->height;
    r.affectRed = r.affectGreen = r.affectBlue = r.affectAlpha = 1;
    r.opacity = 255;
    return r;
}

// Null when the window carries no preview. The pointer must not be used after the window is
// destroyed.
inline FilterPreviewState* PreviewState(HWND w) {
    return static_cast<FilterPreviewState*>(GetPropA(w, kPreviewStateProperty));
}

// The control libraries, loaded once for their window classes.
inline void LoadControls() {
    static const bool loaded = LoadLibraryA("pushkit.dll") && LoadLibraryA("ctlplacer.dll");
    ASSERT_TRUE(loaded);
}

}  // namespace ui_test
