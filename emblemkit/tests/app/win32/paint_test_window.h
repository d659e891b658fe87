// A paint window for the tests: a visible pop-up host at a known screen place
// with a PNTWindow child over a view of an image, listeners that log what they
// receive, and the clock the tablet module reads message times from.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane_view.h"
#include "paint_window.h"
#include "plugin_lifetime.h"
#include "tablet_input.h"
#include "wrenmix.h"

namespace paint_test {

inline DWORD gNow = 1000;
inline DWORD testClock() { return gNow; }

struct Event {
    int32_t code;
    CursorPoint point;
};

struct Log {
    std::vector<Event> events;
    std::vector<int32_t> codes() const {
        std::vector<int32_t> c;
        for (const Event& e : events) c.push_back(e.code);
        return c;
    }
};

// The user value of a mouse listener is a {log, code} pair.
struct Listen {
    Log* log;
    int32_t code;
};
inline void logMouse(void* window, CursorPoint p, void* user) {
    (void)window;
    auto* l = static_cast<Listen*>(user);
    l->log->events.push_back({l->code, p});
}

inline void pump() {
    MSG m;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

inline LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

inline HWND makeHost(int x, int y, int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PaintTestHost";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "PaintTestHost", "paint test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                           height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The plug-in started, a host at (hostX, hostY) with a client-filling paint
// window and, when imageWidth > 0, a view of an opaque image of that size
// (checkerboard off) centred in it.
struct PaintWindowFixture {
    HWND host = nullptr;
    HWND paint = nullptr;
    WrenImage* image = nullptr;
    CorvaneView* view = nullptr;
    std::vector<Listen*> listens;

    PaintWindowFixture(int clientWidth, int clientHeight, int imageWidth, int imageHeight, uint32_t fill = 0xFF2050A0u,
                       int hostX = 100, int hostY = 120) {
        gNow = 1000;
        TabletSetClock(testClock);
        PaintApplicationStart();
        RegisterPaintWindowClass(GetModuleHandleA(nullptr));
        host = makeHost(hostX, hostY, clientWidth, clientHeight);
        paint = CreateWindowExA(0, "PNTWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, clientWidth, clientHeight, host,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        if (imageWidth > 0) {
            image = WrenImageCreate(imageWidth, imageHeight, 1);
            WrenImageFillPixel(image, fill);
            view = CorvaneViewCreate(image);
            CorvaneViewSetCheckerboard(view, 0);
            SetPaintWindowView(paint, view);
            CorvaneViewSetZoom(view, 1);
        }
        pump();
    }
    ~PaintWindowFixture() {
        if (IsWindow(paint)) DestroyWindow(paint);
        DestroyWindow(host);
        CorvaneViewDestroy(view);
        WrenImageFree(image);
        for (Listen* l : listens) delete l;
        PaintApplicationEnd();
        TabletSetClock(nullptr);
        BYTE keys[256] = {};
        SetKeyboardState(keys);
        pump();
    }
    void listen(Log& log, std::initializer_list<int32_t> codes) {
        for (int32_t c : codes) {
            listens.push_back(new Listen{&log, c});
            AddMouseListener(paint, c, logMouse, listens.back());
        }
    }
    void setCurrentApp(bool on) {
        if (on)
            SetPropA(paint, kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
        else
            RemovePropA(paint, kCurrentAppProperty);
    }
    // The screen point of a client point of the paint window.
    POINT screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(paint, &p);
        return p;
    }
};

// The window's client pixels: as drawn into its device context, or as
// PrintWindow shows them.
inline std::vector<uint32_t> capture(HWND w, bool print) {
    RECT r{};
    GetClientRect(w, &r);
    const int width = r.right, height = r.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bm);
    std::fill_n(static_cast<uint32_t*>(bits), size_t(width) * height, 0x00FF00FFu);
    if (print) {
        PrintWindow(w, memory, PW_CLIENTONLY);
    } else {
        HDC dc = GetDC(w);
        BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        ReleaseDC(w, dc);
    }
    GdiFlush();
    std::vector<uint32_t> px(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(width) * height);
    for (uint32_t& p : px) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bm);
    DeleteDC(memory);
    return px;
}
// Moves the screen pointer and lets the move it makes arrive before the test goes on.
inline void pointerTo(POINT p) {
    SetCursorPos(p.x, p.y);
    pump();
    Sleep(20);
    pump();
}

// Holds mouse buttons down (or up) in this thread's key state, as the tablet
// module reads them.
inline void holdKeys(std::initializer_list<int> vks) {
    BYTE keys[256] = {};
    for (int vk : vks) keys[vk] = 0x80;
    SetKeyboardState(keys);
}

}  // namespace paint_test
