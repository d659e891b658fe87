// A window of another process for the eyedropper's tests: a topmost popup at the
// screen rectangle given, painted in one colour. It also answers the colour
// query message, with another colour, and counts the queries it gets. It sets
// the event "<name>-ready" once shown and ends when "<name>-end" is set.
// Usage: colour_window x y width height colour(hex COLORREF) name
// Exit code: the number of queries received (100 and up: bad use or failure).
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

UINT g_query = 0;
int g_queries = 0;

struct ColourQuery {
    int32_t x, y;
    uint32_t colour, answered;
};

LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (g_query && m == g_query) {
        ++g_queries;
        if (auto* q = reinterpret_cast<ColourQuery*>(lp)) {
            q->colour = RGB(1, 2, 3);
            q->answered = 1;
        }
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) return 100;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const COLORREF colour = COLORREF(std::strtoul(argv[5], nullptr, 16));
    const std::string name = argv[6];
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str());
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, (name + "-end").c_str());
    if (!ready || !end) return 101;
    g_query = RegisterWindowMessageA("huechooser Message");
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(colour);
    wc.lpszClassName = "TdColourWindow";
    if (!RegisterClassA(&wc)) return 102;
    HWND win = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "TdColourWindow", "", WS_POPUP | WS_VISIBLE, x, y, w,
                               h, nullptr, nullptr, wc.hInstance, nullptr);
    if (!win) return 103;
    UpdateWindow(win);
    SetEvent(ready);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &end, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        if (r == WAIT_FAILED) return 104;
    }
    DestroyWindow(win);
    return g_queries;
}
