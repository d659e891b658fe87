// The curve graph window: messages in floats as bit patterns, mouse editing
// in both modes, painting; the rules live in curve_graph.
#include "win32/graph_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Draws an editable curve in a window and lets the mouse change it. Each window carries its own
// GraphState as a window property: InitGraphWindow attaches it, GraphWndProc looks it up for every
// message, and WM_DESTROY detaches and frees it. The private messages from 0x401 up read or change
// that state, while mouse edits go to the curve functions and are then redrawn and posted to the
// parent. RegisterGraphClass has to run before CreateGraphWindow; SubclassGraphWindow needs no
// class.
const char kGraphClass[] = "a graphing window";
HINSTANCE gInstance = nullptr;
HBRUSH gBackground = nullptr;

GraphState* StateOf(HWND w) { return static_cast<GraphState*>(GetPropA(w, kGraphProperty)); }

// Takes the low 32 bits of the parameter as they are, without converting a number: 1.0f travels as
// 0x3F800000.
float FloatOf(LPARAM lp) {
    const uint32_t bits = uint32_t(lp);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
LRESULT BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return LRESULT(bits);
}

RECT Client(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

// Posted, not sent, so the parent handles it after the current message is finished. The low word
// holds the control id and the notification code is 0.
void Notify(HWND w) {
    if (HWND parent = GetParent(w)) PostMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), 0), LPARAM(w));
}

void Paint(const GraphState* s, HWND w, HDC dc) {
    const RECT r = Client(w);
    HGDIOBJ oldBrush = SelectObject(dc, gBackground);
    Rectangle(dc, 0, 0, r.right, r.bottom);
    const int32_t bottom = r.bottom;
    const int32_t columns = std::min<int32_t>(r.right, s->sampleCount);
    if (s->mode) {
        // The current width may exceed the width at setup: the curve is evaluated there too.
        for (int32_t x = 0; x < r.right; ++x) {
            const float y = s->points->Evaluate(float(x));
            // The float is clamped first because converting one outside the int range is
            // undefined. The second clamp keeps the row inside the window: with bottom 200, y =
            // 250 gives yi 200 and row 0, and y = -3 gives yi 1 and row 199. The inner max keeps
            // the upper bound from falling below the lower one.
            const int32_t yi = std::clamp(int32_t(std::clamp(y, -1.0f, 32767.0f)), 1, std::max(bottom, 1));
            SetPixel(dc, x, bottom - yi, RGB(0, 0, 0));
        }
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int32_t i = 0; i < s->points->count; ++i) {
            const int32_t x = s->points->points[i].x, row = bottom - s->points->points[i].y;
            // LineTo leaves out its end pixel, so this arm covers x - 5 to x + 4.
            MoveToEx(dc, x - 5, row, nullptr);
            LineTo(dc, x + 5, row);
            MoveToEx(dc, x, row - 5, nullptr);
            LineTo(dc, x, row + 5);
        }
        SelectObject(dc, oldPen);
    } else {
        // Samples exist only up to sampleCount, so in a wider window the columns beyond them stay
        // background.
        for (int32_t x = 0; x < columns; ++x) SetPixel(dc, x, bottom - s->samples[x], RGB(0, 0, 0));
    }
    SelectObject(dc, oldBrush);
}

void Redraw(HWND w, const RECT* area = nullptr) { InvalidateRect(w, area, TRUE); }

// Returns true on failure. The property is set last, so the window procedure never meets a
// half-built state.
bool InitGraphWindow(HWND w) {
    const RECT r = Client(w);
    auto* s = static_cast<GraphState*>(std::calloc(1, sizeof(GraphState)));
    if (!s) return true;
    if (!InitGraphState(s, r.right, r.bottom)) {
        std::free(s);
        return true;
    }
    SetPropA(w, kGraphProperty, s);
    return false;
}

}  // namespace

extern "C" {

LRESULT CALLBACK GraphWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (!gBackground) gBackground = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
    GraphState* s = StateOf(w);
    // Holds for messages that arrive during creation, before the property is set, and for those
    // after WM_DESTROY.
    if (!s) return DefWindowProcA(w, m, wp, lp);
    CurvePointList& l = *s->points;
    const RECT client = Client(w);
    switch (m) {
    case 0x401: return BitsOf(s->xRange);
    case 0x402: s->xRange = FloatOf(lp); break;
    case 0x403: return BitsOf(s->yRange);
    case 0x404: s->yRange = FloatOf(lp); break;
    case 0x405: return BitsOf(GraphValueAt(s, FloatOf(lp)));
    case 0x406: return s->mode;
    case 0x407:
        SwitchGraphMode(s, lp != 0);
        Notify(w);
        Redraw(w);
        break;
    case 0x408: return BitsOf(s->xMin);
    case 0x409: s->xMin = FloatOf(lp); break;
    case 0x40A: return BitsOf(s->yMin);
    case 0x40B: s->yMin = FloatOf(lp); break;
    case 0x40C: return LRESULT(GraphSnapshotSize(s));
    case 0x40D: return LRESULT(SaveGraphSnapshot(s, reinterpret_cast<void*>(lp)));
    case 0x40E: return LRESULT(RestoreGraphSnapshot(s, reinterpret_cast<const void*>(lp)));
    case 0x40F: return l.count;
    case 0x410:
        // An index outside the points is refused.
        if (lp >= 0 && lp < l.count) l.Remove(int32_t(lp));
        return l.count;
    case 0x411:
        l.Insert(int16_t(LOWORD(lp)), int16_t(HIWORD(lp)));
        return l.count;
    case 0x412:
        if (lp < 0 || lp >= l.count) return -1;
        // x goes in the low half and y in the high half: (10, 200) gives 13107210. The casts to
        // uint16_t keep a negative x from spilling into y.
        return LRESULT(uint32_t(uint16_t(l.points[lp].x)) | uint32_t(uint16_t(l.points[lp].y)) << 16);
    case WM_LBUTTONDOWN:
        // With the capture, moves and the button release still arrive when the mouse leaves the
        // window; WM_MOUSEMOVE edits only while it is held.
        SetCapture(w);
        if (s->mode) {
            GraphPointDown(s, LOWORD(lp), HIWORD(lp), client.bottom);
            Redraw(w);
        } else {
            s->lastMouse = uint32_t(lp);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() != w) return 0;
        if (s->mode) {
            // The signed casts matter during a drag beyond the left or top edge, where -3 arrives
            // as 65533.
            GraphPointMove(s, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), client.right, client.bottom);
            Redraw(w);
        } else {
            int32_t first = 0, last = 0;
            GraphDrawMove(s, int16_t(LOWORD(lp)), int16_t(HIWORD(lp)), client.right, client.bottom, &first, &last);
            // A RECT's right edge is exclusive, hence last + 1: columns 10 to 14 need 10 and 15.
            const RECT area{first, 0, last + 1, client.bottom};
            Redraw(w, &area);
        }
        Notify(w);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == w) ReleaseCapture();
        s->pointRemoved = 0;
        Notify(w);
        return 0;
    // Claims the background as erased, since Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (dc) Paint(s, w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wp) Paint(s, w, HDC(wp));
        return 0;
    case WM_DESTROY:
        // The property goes before the memory, so that later messages such as WM_NCDESTROY find no
        // state and take the default path.
        RemovePropA(w, kGraphProperty);
        FreeGraphState(s);
        std::free(s);
        break;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// The procedure is swapped only once the state is attached. The previous procedure is not kept:
// whatever GraphWndProc doesn't answer goes to DefWindowProcA.
int32_t SubclassGraphWindow(HWND w) {
    if (!w || InitGraphWindow(w)) return 1;
    SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(GraphWndProc));
    return 0;
}

int32_t RegisterGraphClass(HINSTANCE instance) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = GraphWndProc;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
        wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_ACTIVEBORDER));
        wc.lpszClassName = kGraphClass;
        // A failed registration leaves the flag false, so the next call tries again.
        registered = RegisterClassA(&wc) != 0;
    }
    gInstance = instance;
    return 0;
}

HWND CreateGraphWindow(int32_t x, int32_t y, int32_t width, int32_t height, HWND parent) {
    HWND w = CreateWindowA(kGraphClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, gInstance,
                           nullptr);
    if (!w) return nullptr;
    ShowWindow(w, SW_SHOW);
    // The state takes its size from the client area, so the window has to exist first; without a
    // state it is destroyed again.
    if (InitGraphWindow(w)) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

}  // extern "C"
