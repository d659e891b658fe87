// The preview window of the layout list: a small child of the host window
// showing one page thumbnail; its clicks and moves go to the parent.
#include <windows.h>

#include "window/engine_state.h"
#include "window/engine/report.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

// Keeps one child window on the host window and paints into it a scaled copy of the last page
// image it was given. Showing creates the window on demand and asks for a repaint; handing over an
// image only moves the window and refreshes the kept picture. Both work on one shared record,
// whose window handle is checked before use because the host can take the child down with it.
// Background and mouse messages are passed to the parent, which also decides their result.
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TRANSPARENT;                   // 0x21
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER;         // 0x52800000
static_assert(kExStyle == 0x21 && kStyle == 0x52800000u);

struct Preview {
    HWND window = nullptr;
    WrenImage* image = nullptr;  // made on the first image, kept for the process
    POINT position{};            // in the host window's client coordinates
};
Preview g_preview;

// The window, forgotten once its host window took it down.
HWND liveWindow() {
    // Destroying the host destroys its children, so the kept handle can go stale. Clearing it here
    // lets the next show create a new window.
    if (g_preview.window && !IsWindow(g_preview.window)) g_preview.window = nullptr;
    return g_preview.window;
}

void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    WrenImage* image = g_preview.image;
    if (dc && image) {
        const EngineWindowState& e = CgEngine();
        if (HBITMAP bitmap = static_cast<HBITMAP>(WrenImageBitmapAt(image, e.thumbnailWidth, e.thumbnailHeight))) {
            if (HDC memory = CreateCompatibleDC(dc)) {
                HGDIOBJ old = SelectObject(memory, bitmap);
                BitBlt(dc, 0, 0, image->width, image->height, memory, 0, 0, SRCCOPY);
                // A bitmap still selected into a device context cannot be deleted, so the old
                // object goes back before the context and the bitmap are released. Both are made
                // anew for each paint.
                SelectObject(memory, old);
                DeleteDC(memory);
            }
            DeleteObject(bitmap);
        }
    }
    // Reached without an image too, because every BeginPaint needs its EndPaint.
    EndPaint(w, &ps);
}

}  // namespace

extern "C" intptr_t CgCCWndProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_PAINT:
        paint(w);
        return 0;
    case WM_ERASEBKGND:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return SendMessageA(GetParent(w), message, wParam, lParam);
    default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
}

void PreviewWindowCreate() {
    HWND host = static_cast<HWND>(CgHostWindow());
    if (liveWindow() || !host) return;
    const EngineWindowState& e = CgEngine();
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(host, GWLP_HINSTANCE));
    HWND w = CreateWindowExA(kExStyle, "CCWnd", "", kStyle, g_preview.position.x, g_preview.position.y,
                             e.thumbnailWidth, e.thumbnailHeight, host, nullptr, instance, nullptr);
    if (!w) return;
    // The procedure is replaced only after creation, so the creation messages still reach the one
    // registered with the class.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CgCCWndProc));
    g_preview.window = w;
}

void PreviewWindowShow() {
    if (!liveWindow()) PreviewWindowCreate();
    if (!g_preview.window) return;
    ShowWindow(g_preview.window, SW_SHOW);
    InvalidateRect(g_preview.window, nullptr, FALSE);
}

void PreviewWindowHide() {
    if (liveWindow()) ShowWindow(g_preview.window, SW_HIDE);
}

void PreviewWindowSetImage(WrenImage* image, const int32_t* point) {
    if (!point) return;
    POINT p{point[0], point[1]};
    if (HWND host = static_cast<HWND>(CgHostWindow())) ScreenToClient(host, &p);
    // A live window moves at once; otherwise the point is stored for the next creation to use.
    if (liveWindow())
        SetWindowPos(g_preview.window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        g_preview.position = p;
    // A null image is allowed and means a move only.
    if (!image) return;
    WrenLockInfo lock;
    if (!WrenImageLock(&lock, image, nullptr)) return;
    // The first image fixes the size of the kept one; later images are scaled to that size.
    if (!g_preview.image) g_preview.image = WrenImageCreate(lock.width, lock.height, 1);
    // Scaled into the preview image, so that a thumbnail of another size is shown too.
    if (g_preview.image) WrenImageScale(g_preview.image, image);
    WrenImageUnlock(&lock);
}

void* PreviewWindowHandle() { return liveWindow(); }
WrenImage* PreviewWindowImage() { return g_preview.image; }
