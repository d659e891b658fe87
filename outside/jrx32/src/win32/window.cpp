// The output window: program and preview of channel 1, the programs of channels 2
// to 4 as tiles and a state line, on a thread of its own, repainted whenever the
// processor reports a change.
#include <windows.h>

#include <string>
#include <vector>

#include "processor.h"

namespace {

// Shows what the processor renders in a window that belongs to a thread of its own. Calls from
// other threads don't draw: refresh, raise and closeWindow post messages, and the thread's loop
// turns them into a repaint, a raise or its own end. A repaint samples the frames into small tiles
// under the display lock and draws them after the unlock. The window handle and the pending flag
// are atomic because both sides use them.
constexpr UINT kRefresh = WM_APP + 1;
constexpr UINT kRaise = WM_APP + 2;
const char kClass[] = "Jrx32OutputWindow";

class WinPlatform : public jrx::Platform {
public:
    std::string programFolder() override {
        char exe[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
        // A length of MAX_PATH means the path was cut, so it gives the empty string just as a
        // failure does; C:\App\main.exe gives C:\App.
        if (n == 0 || n >= MAX_PATH) return std::string();
        std::string s(exe, n);
        size_t slash = s.find_last_of("\\/");
        return slash == std::string::npos ? std::string() : s.substr(0, slash);
    }

    void openWindow(jrx::Processor& p) override {
        if (thread_) return;
        processor_ = &p;
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, &WinPlatform::threadMain, this, 0, nullptr);
        if (!thread_) {
            CloseHandle(ready_);
            ready_ = nullptr;
            return;
        }
        // The thread handle is waited for too, so this returns even if the thread ends before it
        // signals. By then window_ is set, or stays null when the window could not be made.
        HANDLE both[2] = {ready_, thread_};
        WaitForMultipleObjects(2, both, FALSE, INFINITE);
        CloseHandle(ready_);
        ready_ = nullptr;
    }

    void refresh() override {
        HWND w = window_;
        // Only the call that turns the flag from false to true posts, so a burst of changes puts
        // one message in the queue until the window's thread handles it.
        if (w && !pending_.exchange(true)) PostMessageA(w, kRefresh, 0, 0);
    }

    void raise() override {
        if (HWND w = window_) PostMessageA(w, kRaise, 0, 0);
    }

    void closeWindow() override {
        if (!thread_) return;
        HWND w = window_;
        if (w) PostMessageA(w, WM_CLOSE, 0, 0);
        // WM_CLOSE leads through DestroyWindow and WM_DESTROY to the quit message that ends run.
        // On the window's own thread, or with the display lock held while a paint waits for it,
        // this wait would not end.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        thread_ = nullptr;
        window_ = nullptr;
    }

    intptr_t window() override { return reinterpret_cast<intptr_t>(static_cast<HWND>(window_)); }

private:
    static DWORD WINAPI threadMain(void* self) {
        static_cast<WinPlatform*>(self)->run();
        return 0;
    }

    void layout(int& pw, int& ph, int& cw, int& ch) const {
        int w = processor_->openWidth(), h = processor_->openHeight();
        // A 720x486 frame gives tiles of 360x243 and a client area of 728x388; 1920x1080 is
        // quartered to 480x270 and gives 968x429. The height adds the row of half-size tiles, a
        // gap of 4 and 20 for the state line.
        int div = w > 1024 ? 4 : 2;
        pw = w / div;
        ph = h / div;
        cw = 2 * pw + 8;
        ch = ph + ph / 2 + 4 + 20;
    }

    void run() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WinPlatform::proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
        int pw, ph, cw, chh;
        layout(pw, ph, cw, chh);
        RECT r{0, 0, cw, chh};
        DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_MINIMIZEBOX;
        AdjustWindowRect(&r, style, FALSE);
        HWND w = CreateWindowExA(WS_EX_NOACTIVATE, kClass, "Video output", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, this);
        // Stored before the event is set, so window() answers as soon as openWindow returns.
        window_ = w;
        if (w) ShowWindow(w, SW_SHOWNOACTIVATE);
        SetEvent(ready_);
        if (!w) return;
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    // A shown tile: the frame sampled down to the tile's size (nearest pixel), so
    // that the display lock is held for the tile's pixels only, not a whole scaled blit.
    struct Tile {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        bool shown = false;
    };

    static void sample(const WrenImage* im, int w, int h, Tile& t) {
        t.shown = im && im->pixels && im->width > 0 && im->height > 0 && w > 0 && h > 0;
        if (!t.shown) return;
        t.w = w;
        t.h = h;
        t.pixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            // Scaling by y * height / h keeps the index below the height: with 486 rows shown in
            // 243, row 242 reads row 484. The product is taken in 64 bits, and stride counts
            // bytes.
            const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(im->pixels) +
                                                                ptrdiff_t(int64_t(y) * im->height / h) * im->stride);
            uint32_t* out = &t.pixels[size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x) out[x] = row[int64_t(x) * im->width / w];
        }
    }

    static void blit(HDC dc, const Tile& t, int x, int y) {
        if (!t.shown) return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = t.w;
        // A negative height tells GDI that the first row is the top one, which is how sample
        // stores them.
        bi.bmiHeader.biHeight = -t.h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, x, y, DWORD(t.w), DWORD(t.h), 0, 0, 0, UINT(t.h), t.pixels.data(), &bi, DIB_RGB_COLORS);
    }

    void paint(HDC dc) {
        int pw, ph, cw, chh;
        layout(pw, ph, cw, chh);
        std::string state = processor_->stateLine();  // before the display lock
        RECT all{0, 0, cw, chh};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
        Tile* t = tiles_;
        WrenDisplayLock();
        // Read under the lock and kept, so the blits after the unlock use what this pass sampled;
        // while closed, only the grey ground and the state line appear.
        const bool open = processor_->isOpen();
        if (open) {
            sample(processor_->program(0), pw, ph, t[0]);
            sample(processor_->preview(0), pw, ph, t[1]);
            // Channel index c goes to tile 1 + c, behind the program and preview of channel 1, so
            // the last index used is kChannels.
            for (int c = 1; c < jrx::kChannels; ++c) sample(processor_->program(c), pw / 2, ph / 2, t[1 + c]);
        }
        WrenDisplayUnlock();
        if (open) {
            blit(dc, t[0], 0, 0);
            blit(dc, t[1], pw + 8, 0);
            for (int c = 1; c < jrx::kChannels; ++c) blit(dc, t[1 + c], (c - 1) * (pw / 2 + 4), ph + 4);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 4, chh - 18, state.c_str(), int(state.size()));
    }

    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        // Null for messages that arrive before WM_NCCREATE has stored the pointer, hence the
        // checks below.
        auto* self = reinterpret_cast<WinPlatform*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrA(w, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
            break;
        case kRefresh:
            // Cleared before the repaint, so a change that comes while painting posts a new
            // message instead of being lost.
            if (self) self->pending_ = false;
            InvalidateRect(w, nullptr, FALSE);
            return 0;
        case kRaise:
            SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT rc;
            GetClientRect(w, &rc);
            HDC mem = CreateCompatibleDC(dc);
            HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
            HGDIOBJ old = SelectObject(mem, bmp);
            if (self) self->paint(mem);
            BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(bmp);
            DeleteDC(mem);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            if (self) self->paint(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_CLOSE:
            DestroyWindow(w);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    jrx::Processor* processor_ = nullptr;
    Tile tiles_[1 + jrx::kChannels];  // painted on the window's thread only
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> pending_{false};
};

WinPlatform g_platform;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // The loader lock is held here, so only the pointer is stored; the window's thread starts
    // later, in openWindow.
    if (reason == DLL_PROCESS_ATTACH) jrx::SetPlatform(&g_platform);
    return TRUE;
}
