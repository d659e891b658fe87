// List filling from string resources and the pointer-tracking loop.
#include "tundra32_tracking.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Fills list controls from string resources and runs two modal pointer loops, one for picking a
// point and one for dragging. Each loop captures the mouse, pumps the thread's messages, reports
// positions through a callback and ends on a button event, on Escape or when the capture is lost.
// A script stored by SetScript replaces the next run of its loop: the points are replayed without
// real input and the script is spent. Thread-local state lets TundraDragPosition answer while a
// drag runs.
std::mutex g_scriptMutex;
// Kept apart from the points because an empty script still counts: with count 0 the next call
// visits nothing and returns its ending at once.
bool g_scripted = false;
std::vector<POINT> g_points;
int g_endsWithClick = 1;
bool g_dragScripted = false;
std::vector<POINT> g_dragPoints;
int g_dragEndsWithRelease = 1;

void Visit(TundraTrackingRecord* r, POINT p) {
    // Stored before the callback runs, so it can read the new point from the record.
    r->x = p.x;
    r->y = p.y;
    if (r->move) r->move(WindowFromPoint(p), nullptr, r);
}

LRESULT CALLBACK SinkProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

}  // namespace

// Both ends of the id range count, so 100 to 102 adds three rows. The result counts the ids tried,
// not the strings found.
extern "C" int TundraFillListFromStrings(void* window, uint32_t first, uint32_t last, int selection) {
    HWND w = static_cast<HWND>(window);
    if (!w || last < first) return 0;
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    bool combo = _stricmp(cls, "ComboBox") == 0;
    UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
    UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
    UINT select = combo ? CB_SETCURSEL : LB_SETCURSEL;
    // The strings are looked up in the instance the window was created with.
    HINSTANCE owner = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
    SendMessageA(w, reset, 0, 0);
    int added = 0;
    for (uint32_t id = first; id <= last; ++id) {
        // Zeroed for each id, so a missing string becomes an empty row and, in an unsorted list,
        // row number and id stay in step.
        char text[256] = {};
        LoadStringA(owner, id, text, sizeof text);
        SendMessageA(w, add, 0, LPARAM(text));
        ++added;
    }
    SendMessageA(w, select, WPARAM(selection), 0);
    return added;
}

// Returns 1 when a left click ended the loop, and 0 on Escape, lost capture or a missing window. A
// script gives its own ending instead.
extern "C" int TundraTrackPointer(TundraTrackingRecord* r) {
    if (!r) return 0;
    {
        std::lock_guard<std::mutex> lock(g_scriptMutex);
        if (g_scripted) {
            std::vector<POINT> points = g_points;
            int ends = g_endsWithClick;
            g_scripted = false;
            g_points.clear();
            for (POINT p : points) Visit(r, p);
            return ends ? 1 : 0;
        }
    }
    // A hidden window of our own holds the capture while the user moves the pointer.
    static ATOM cls = 0;
    HINSTANCE self = GetModuleHandleA("tundra32.dll");
    if (!cls) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = SinkProc;
        wc.hInstance = self;
        wc.lpszClassName = "TundraTrackingSink";
        cls = RegisterClassA(&wc);
    }
    HWND sink = CreateWindowExA(WS_EX_TOOLWINDOW, "TundraTrackingSink", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                self, nullptr);
    if (!sink) return 0;
    SetCapture(sink);
    HCURSOR before = SetCursor(static_cast<HCURSOR>(r->cursor));
    // No real pointer position equals this, so the first move is reported wherever it is.
    POINT last = {INT32_MIN, INT32_MIN};
    int result = 0;
    MSG msg;
    bool running = true;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (running && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            POINT p;
            GetCursorPos(&p);
            if (p.x != last.x || p.y != last.y) {
                last = p;
                Visit(r, p);
            }
            // Read from the record again, so a cursor the callback put there shows at once.
            SetCursor(static_cast<HCURSOR>(r->cursor));
            break;
        }
        case WM_LBUTTONDOWN:
            result = 1;
            running = false;
            break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) running = false;
            break;
        case WM_CAPTURECHANGED:
            running = false;
            break;
        default:
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Asked after each message, so the loop also ends when another window took the capture
        // without a message arriving here.
        if (GetCapture() != sink) running = false;
    }
    ReleaseCapture();
    SetCursor(before);
    DestroyWindow(sink);
    return result;
}

// A script of points and its ending; count < 0 clears it.
static void SetScript(std::vector<POINT>& to, bool& scripted, int& ending, const int32_t* points, int count, int ends) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    to.clear();
    scripted = count >= 0;
    // Numbers come in x, y pairs: count 2 with 10, 20, 30, 40 gives (10, 20) and (30, 40).
    for (int i = 0; i < count; ++i) to.push_back(POINT{points[2 * i], points[2 * i + 1]});
    ending = ends;
}

extern "C" void TundraScriptTracking(const int32_t* points, int count, int endsWithClick) {
    SetScript(g_points, g_scripted, g_endsWithClick, points, count, endsWithClick);
}

namespace {

// One drag's callback and its latest answer. DragRelease relies on what the last DragVisit stored
// here.
struct DragState {
    TundraDragCallback callback;
    void* user;
    HWND over = nullptr;   // the window under the pointer at the last move
    bool allowed = false;  // whether it took the drag there
};

// The drag running on this thread and the point it is at.
thread_local DragState* t_drag = nullptr;
thread_local POINT t_dragPoint{};

void DragVisit(DragState& d, POINT p) {
    // Set before the callback, so TundraDragPosition gives the current point from inside it.
    t_dragPoint = p;
    d.over = WindowFromPoint(p);
    // Any answer but TUNDRA_DRAG_REFUSE allows a drop here; without a callback nothing is allowed.
    d.allowed = d.callback && d.callback(TUNDRA_DRAG_MOVE, d.over, d.user) != TUNDRA_DRAG_REFUSE;
}

// Offers the drop only to a window that took the last move, and returns it only when the callback
// answers nonzero.
void* DragRelease(DragState& d) {
    if (!d.over || !d.allowed || !d.callback) return nullptr;
    return d.callback(TUNDRA_DRAG_RELEASE, d.over, d.user) ? d.over : nullptr;
}

// Handles what is already queued and does not wait, so windows can react between scripted points.
void PumpWaiting() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

// Marks the drag as running on this thread for its lifetime.
struct DragScope {
    DragState* outer;
    // Keeps the outer drag, so one started inside a callback hands t_drag back on whichever return
    // path it ends.
    explicit DragScope(DragState* d) : outer(t_drag) { t_drag = d; }
    ~DragScope() { t_drag = outer; }
};

extern "C" void* TundraDragLoop(void* source, void* cursor, uint32_t, TundraDragCallback callback, void* user) {
    DragState d{callback, user};
    DragScope scope(&d);
    {
        std::unique_lock<std::mutex> lock(g_scriptMutex);
        if (g_dragScripted) {
            std::vector<POINT> points = g_dragPoints;
            const int ends = g_dragEndsWithRelease;
            g_dragScripted = false;
            g_dragPoints.clear();
            // Unlocked before the callbacks run, so they can store a new script or start another
            // drag without blocking on this mutex.
            lock.unlock();
            for (POINT p : points) {
                DragVisit(d, p);
                PumpWaiting();
            }
            return ends ? DragRelease(d) : nullptr;
        }
    }
    HWND owner = static_cast<HWND>(source);
    // Only the real loop needs a source window to hold the capture; a scripted drag has returned
    // by now.
    if (!owner || !IsWindow(owner)) return nullptr;
    SetCapture(owner);
    HCURSOR no = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_NO));
    HCURSOR before = SetCursor(static_cast<HCURSOR>(cursor));
    void* result = nullptr;
    MSG msg;
    bool running = true;
    while (running && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            POINT p;
            GetCursorPos(&p);
            DragVisit(d, p);
            SetCursor(d.allowed ? static_cast<HCURSOR>(cursor) : no);
            break;
        }
        case WM_LBUTTONUP: {
            POINT p;
            GetCursorPos(&p);
            // Visited once more because the pointer may have moved since the last move message,
            // and the drop needs an answer for this point.
            DragVisit(d, p);
            result = DragRelease(d);
            running = false;
            break;
        }
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) running = false;
            break;
        default:
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (GetCapture() != owner) running = false;
    }
    // Released only while still held, so a capture another window has taken is left alone.
    if (GetCapture() == owner) ReleaseCapture();
    SetCursor(before);
    return result;
}

// Returns 0 and writes nothing when no drag runs on the calling thread. Either pointer may be
// null.
extern "C" int TundraDragPosition(int32_t* x, int32_t* y) {
    if (!t_drag) return 0;
    if (x) *x = t_dragPoint.x;
    if (y) *y = t_dragPoint.y;
    return 1;
}

extern "C" void TundraScriptDrag(const int32_t* points, int count, int endsWithRelease) {
    SetScript(g_dragPoints, g_dragScripted, g_dragEndsWithRelease, points, count, endsWithRelease);
}
