// The two-thumb and three-thumb sliders and the grey ramp: window procedures
// over the states of slider_rules, reached through the window's property.
#include "win32/sliders.h"

#include <cstdlib>

namespace {

// Turns child windows into sliders and a grey ramp that draw themselves. A slider's state is one
// heap block hung on its window as a property: the Init functions attach it, the window procedure
// looks it up for each message, and WM_DESTROY detaches and frees it. A window without the
// property falls through to DefWindowProcA, which covers the messages sent during creation. The
// parent reads and sets values through messages from 0x401 up and hears of mouse changes through
// WM_COMMAND. Registering a class must come before creating its windows.
HINSTANCE gBiInstance = nullptr, gTriInstance = nullptr;
const char kBiClass[] = "bislider class";
const char kTriClass[] = "trislider";

int32_t ClientWidth(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r.right;
}

// Posted, not sent, so the parent handles the change after the current mouse message and can then
// read the values back. The low word carries the control id, the high word 0.
void Notify(HWND w) {
    if (HWND parent = GetParent(w))
        PostMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), LPARAM(w));
}

void Repaint(HWND w) { InvalidateRect(w, nullptr, TRUE); }

// The slot owns its brush: the old one is deleted here, the new one by WM_DESTROY. The returned
// handle is therefore good only until the next colour change, and the caller must not delete it.
HBRUSH NewThumbBrush(void** slot, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    if (*slot) DeleteObject(HGDIOBJ(*slot));  // stock brushes ignore this
    *slot = b;
    return b;
}

// Thumbs as triangles through (p - h/2, h), (p, 0), (p + h/2, h) over the background.
void PaintThumbs(HWND w, HBRUSH background, const int32_t* pixels, void* const* brushes, int count, HDC given) {
    PAINTSTRUCT ps{};
    HDC dc = given ? given : BeginPaint(w, &ps);
    RECT client{};
    GetClientRect(w, &client);
    const RECT fill = given ? client : ps.rcPaint;
    // Selecting a stock brush fetches the DC's previous one, which goes back in at the end. A
    // thumb brush left selected could not be deleted later.
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    FillRect(dc, &fill, background);
    const int32_t h = client.bottom;
    for (int i = 0; i < count; ++i) {
        SelectObject(dc, HGDIOBJ(brushes[i]));
        // With a client height of 20 and a thumb at 50 the corners are (40, 20), (50, 0) and (60,
        // 20). Where thumbs overlap, the later one is drawn on top.
        POINT tri[3] = {{pixels[i] - h / 2, h}, {pixels[i], 0}, {pixels[i] + h / 2, h}};
        Polygon(dc, tri, 3);
    }
    SelectObject(dc, old);
    if (!given) EndPaint(w, &ps);
}

HBRUSH BackgroundBrush(HBRUSH* slot) {
    if (!*slot) *slot = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
    return *slot;
}

void FreeBrushes(void** brushes, int count) {
    for (int i = 0; i < count; ++i)
        if (brushes[i]) DeleteObject(HGDIOBJ(brushes[i]));  // stock objects are left alone by GDI
}

template <class State>
State* StateOf(HWND w, const char* property) {
    return static_cast<State*>(GetPropA(w, property));
}

// calloc pairs with the std::free in WM_DESTROY. The property is set last, after positions and
// brushes, because the window procedure uses whatever state it finds there.
bool InitBiSlider(HWND w) {
    auto* s = static_cast<BiSliderState*>(std::calloc(1, sizeof(BiSliderState)));
    if (!s) return false;
    InitBiSliderState(s, ClientWidth(w));
    s->brush[0] = GetStockObject(BLACK_BRUSH);
    s->brush[1] = GetStockObject(WHITE_BRUSH);
    SetPropA(w, kBiSliderProperty, s);
    ShowWindow(w, SW_SHOW);
    return true;
}

bool InitTriSlider(HWND w) {
    auto* s = static_cast<TriSliderState*>(std::calloc(1, sizeof(TriSliderState)));
    if (!s) return false;
    InitTriSliderState(s, ClientWidth(w));
    s->brush[0] = GetStockObject(BLACK_BRUSH);
    s->brush[1] = GetStockObject(GRAY_BRUSH);
    s->brush[2] = GetStockObject(WHITE_BRUSH);
    SetPropA(w, kTriSliderProperty, s);
    ShowWindow(w, SW_SHOW);
    return true;
}

bool RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

extern "C" {

LRESULT CALLBACK BiSliderWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    static HBRUSH background = nullptr;
    BackgroundBrush(&background);
    auto* s = StateOf<BiSliderState>(w, kBiSliderProperty);
    if (!s) return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case 0x401: return s->value[0];
    case 0x402: return s->value[1];
    case 0x403: return s->minimum;
    case 0x404: return s->span;
    case 0x405: return wp <= 1 ? LRESULT(NewThumbBrush(&s->brush[wp], COLORREF(lp))) : 0;
    case 0x406:
    case 0x407:
        // 0x406 gives thumb 0 and 0x407 thumb 1. The parent gets no WM_COMMAND for a value set by
        // message, only for mouse changes.
        PlaceBiSliderThumb(s, int32_t(m - 0x406), int32_t(lp));
        Repaint(w);
        return 1;
    case 0x408: s->minimum = int32_t(lp); return 1;
    case 0x409: SetBiSliderSpan(s, int32_t(lp)); return 1;
    case WM_LBUTTONDOWN: {
        SetCapture(w);
        const int32_t pixels[2] = {BiSliderPixel(s, 0), BiSliderPixel(s, 1)};
        // Stored plus one, so that 0 can mean no drag: grabbing the first thumb stores 1, and the
        // mouse-move case takes the one off again.
        s->dragThumb = NearestSliderThumb(pixels, 2, int32_t(LOWORD(lp)), ClientWidth(w)) + 1;
        break;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == w && s->dragThumb) {
            // While captured, the mouse can be left of the window, where x is negative: the word
            // 0xFFFB has to be read as -5, not 65531, hence the cast through int16_t.
            DragBiSliderThumb(s, s->dragThumb - 1, int32_t(int16_t(LOWORD(lp))), ClientWidth(w));
            Repaint(w);
            Notify(w);
        }
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == w) {
            ReleaseCapture();
            s->dragThumb = 0;
        }
        Notify(w);
        break;
    // Another window can take the capture without a button-up arriving here, so the drag has to
    // end on this message too.
    case WM_CAPTURECHANGED: s->dragThumb = 0; break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        const int32_t pixels[2] = {BiSliderPixel(s, 0), BiSliderPixel(s, 1)};
        PaintThumbs(w, background, pixels, s->brush, 2, m == WM_PAINT ? nullptr : HDC(wp));
        return 0;
    }
    case WM_DESTROY:
        // The property goes before the memory does, so messages that follow, such as WM_NCDESTROY,
        // find no state and take the default path.
        RemovePropA(w, kBiSliderProperty);
        FreeBrushes(s->brush, 2);
        std::free(s);
        break;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK TriSliderWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    static HBRUSH background = nullptr;
    BackgroundBrush(&background);
    auto* s = StateOf<TriSliderState>(w, kTriSliderProperty);
    if (!s) return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case 0x401:
    case 0x402:
    case 0x403: return s->value[m - 0x401];
    case 0x404: return s->minimum;
    case 0x405: return s->span;
    case 0x406: return wp <= 2 ? LRESULT(NewThumbBrush(&s->brush[wp], COLORREF(lp))) : 0;
    case 0x407:
    case 0x408:
    case 0x409:
        PlaceTriSliderThumb(s, int32_t(m - 0x407), int32_t(lp), ClientWidth(w));
        Repaint(w);
        return 1;
    case 0x40A: s->minimum = int32_t(lp); return 1;
    case 0x40B: SetTriSliderSpan(s, int32_t(lp)); return 1;
    case 0x40C:
        // The ratio travels through a pointer because lp and the result are integers and would
        // lose its fraction. A null pointer is ignored.
        if (lp) *reinterpret_cast<float*>(lp) = s->ratio;
        return 1;
    case 0x40D:
        if (lp) SetTriSliderRatio(s, *reinterpret_cast<const float*>(lp));
        Repaint(w);
        return 1;
    case WM_LBUTTONDOWN: {
        SetCapture(w);
        const int32_t pixels[3] = {TriSliderPixel(s, 0), TriSliderPixel(s, 1), TriSliderPixel(s, 2)};
        s->dragThumb = NearestSliderThumb(pixels, 3, int32_t(LOWORD(lp)), ClientWidth(w)) + 1;
        break;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == w && s->dragThumb) {
            MoveTriSliderThumb(s, s->dragThumb - 1, int32_t(int16_t(LOWORD(lp))), ClientWidth(w));
            Repaint(w);
            Notify(w);
        }
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == w) {
            ReleaseCapture();
            s->dragThumb = 0;
        }
        Notify(w);
        break;
    case WM_CAPTURECHANGED: s->dragThumb = 0; break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        const int32_t pixels[3] = {TriSliderPixel(s, 0), TriSliderPixel(s, 1), TriSliderPixel(s, 2)};
        PaintThumbs(w, background, pixels, s->brush, 3, m == WM_PAINT ? nullptr : HDC(wp));
        return 0;
    }
    case WM_DESTROY:
        RemovePropA(w, kTriSliderProperty);
        FreeBrushes(s->brush, 3);
        std::free(s);
        break;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK GreyRampWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT && m != WM_PRINTCLIENT) return DefWindowProcA(w, m, wp, lp);
    PAINTSTRUCT ps{};
    HDC dc = m == WM_PAINT ? BeginPaint(w, &ps) : HDC(wp);
    RECT r{};
    GetClientRect(w, &r);
    HPEN first = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, first);
    for (int32_t x = 0; x < r.right; ++x) {
        // Over 100 columns, x = 50 gives 50 * 255 / 100 = 127 and the last column, x = 99, gives
        // 252. With a width of 0 the loop body never runs, so nothing is divided by zero.
        const int g = x * 255 / r.right;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(g, g, g));
        SelectObject(dc, pen);
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, r.bottom);
        SelectObject(dc, first);
        DeleteObject(pen);
    }
    SelectObject(dc, old);
    DeleteObject(first);
    if (m == WM_PAINT) EndPaint(w, &ps);
    return m == WM_PAINT ? 1 : 0;
}

int32_t SubclassBiSlider(HWND w) {
    // The state is attached first: if that fails the result is 1 and the window keeps the
    // procedure it had.
    if (!w || !InitBiSlider(w)) return 1;
    SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(BiSliderWndProc));
    return 0;
}

int32_t SubclassTriSlider(HWND w) {
    if (!w || !InitTriSlider(w)) return 1;
    SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(TriSliderWndProc));
    return 0;
}

// The ramp depends on the client size alone, so there is no state to attach or free.
void SubclassGreyRamp(HWND w) {
    if (w) SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(GreyRampWndProc));
}

int32_t RegisterBiSliderClass(HINSTANCE instance) {
    static bool done = false;
    // Only a successful registration sets the flag, so a failed one is tried again at the next
    // call.
    if (!done) done = RegisterClassOnce(instance, kBiClass, BiSliderWndProc);
    gBiInstance = instance;
    return 0;
}

int32_t RegisterTriSliderClass(HINSTANCE instance) {
    static bool done = false;
    if (!done) done = RegisterClassOnce(instance, kTriClass, TriSliderWndProc);
    gTriInstance = instance;
    return 0;
}

HWND CreateBiSlider(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent) {
    HWND w = CreateWindowA(kBiClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, gBiInstance,
                           nullptr);
    if (w) InitBiSlider(w);
    return w;
}

HWND CreateTriSlider(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent) {
    HWND w = CreateWindowA(kTriClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, gTriInstance,
                           nullptr);
    if (w) InitTriSlider(w);
    return w;
}

}  // extern "C"
