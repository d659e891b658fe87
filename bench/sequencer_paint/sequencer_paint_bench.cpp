// The sequencer pane over a job of 2,000 events of five lines in a 1,280 x 600 pane:
// one full paint, one line-down scroll and the partial repaint of a click, each the
// median of 50 runs in milliseconds, beside one BitBlt of the pane's size.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "fake_job_host.h"
#include "pushkit.h"
#include "sequencer/roll_main_dlg.h"

namespace {

double Now()
{
    static LARGE_INTEGER f = [] { LARGE_INTEGER q; QueryPerformanceFrequency(&q); return q; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

template <class F>
double Median(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        f(i);
        ms.push_back(Now() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

class BenchHost : public FakeJobHost {
public:
    void* LoadBitmapResource(const char* name) override { return LoadBitmapA(GetModuleHandleA(nullptr), name); }
    void DeleteGdiObject(void* h) override
    {
        if (h)
            DeleteObject(static_cast<HGDIOBJ>(h));
    }
};

}  // namespace

int main()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    auto reg = pushkit ? reinterpret_cast<int(WINAPI*)(uint32_t)>(GetProcAddress(pushkit, "CCBtnRegister")) : nullptr;
    if (!reg) {
        printf("pushkit.dll not found\n");
        return 1;
    }
    reg(kPushkitVersion);
    LoadEventTypeBitmaps(GetModuleHandleA(nullptr));

    BenchHost h;
    FakeEventBar bar;
    h.bar = &bar;
    const int events = 2000, lines = 5;
    for (int i = 1; i <= events; ++i) {
        CJobEvent* e = AppendPlainEvents(h, 1);
        for (int k = 2; k < lines; ++k)
            e->InsertLine(0, 14);
    }
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 600, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    g_rollPaintHold = 0;
    CRollMainDlg* pane = new CRollMainDlg(nullptr, CWnd::FromHandle(parent));
    pane->MoveWindow(0, 0, 1280, 600);
    pane->LayoutControls(1280, 600);
    pane->ShowWindow(SW_SHOW);
    pane->UpdateWindow();
    RECT header;
    ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_HEADER), &header);

    const int runs = 50;
    const double full = Median(runs, [&](int) {
        bar.partial = false;
        pane->RepaintNow();
    });
    const HWND sb = ::GetDlgItem(pane->m_hWnd, IDD_ROLL_SCROLL);
    const double lineDown = Median(runs, [&](int) {
        pane->SetTopRow(100);
        pane->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(sb));
    });
    pane->SetTopRow(0);
    pane->RepaintNow();
    const double click = Median(runs, [&](int i) {
        const int row = 2 + i % 2;
        pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, header.bottom + (row - 1) * 20 + 10));
    });
    HDC screen = ::GetDC(pane->m_hWnd);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1280, 600);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const double blit = Median(runs, [&](int) {
        BitBlt(screen, 0, 0, 1280, 600, mem, 0, 0, SRCCOPY);
        GdiFlush();
    });
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ::ReleaseDC(pane->m_hWnd, screen);

    printf("sequencer pane, %d events x %d lines, 1280 x 600, %d visible rows, median of %d (ms)\n", events, lines,
           pane->VisibleRows(), runs);
    printf("  full paint          %8.3f\n", full);
    printf("  line-down scroll    %8.3f\n", lineDown);
    printf("  click + partial     %8.3f\n", click);
    printf("  BitBlt 1280 x 600   %8.3f\n", blit);
    printf("  aim: full paint well under 16 ms: %s\n", full < 16.0 ? "met" : "NOT met");
    delete pane;
    DestroyWindow(parent);
    DeleteJobEvents(h);
    FreeEventTypeBitmaps();
    return 0;
}
