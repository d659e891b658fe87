// The sequencer pane over a job of 2,000 events of five lines in a 1,280 x 600 pane:
// one full paint, one line-down scroll and the partial repaint of a click, each the
// median of 50 runs in milliseconds, beside one BitBlt of the pane's size and
// beside what a Windows program shows a long list in: a virtual report-view
// list view of the same 10,000 rows (five columns, the texts given on demand,
// rows of the pane's height) in a window of the same size, its full paint, a
// line-down scroll and a selection moved to another row, with the ratio of ours
// to each.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "fake_job_host.h"
#include "pushkit.h"
#include "sequencer/roll_main_dlg.h"

namespace {

// Milliseconds from the performance counter. The frequency is fixed while the system runs, so it
// is read once; at 10 MHz, 25,000 ticks come out as 2.5 ms.
double Now()
{
    static LARGE_INTEGER f = [] { LARGE_INTEGER q; QueryPerformanceFrequency(&q); return q; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Passes the run's index to the callable, so a test can alternate between two states. With an even
// count it takes the upper of the two middle values: for 50 runs, the 26th smallest. It needs at
// least one run, or there is no element to return.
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

// The list view's host: gives each row's texts when the list asks.
LRESULT CALLBACK ListHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The message is tested first because lParam points to a notification header only for
    // WM_NOTIFY.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == LVN_GETDISPINFOA) {
        LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(lp)->item;
        if (item.mask & LVIF_TEXT) {
            const int event = item.iItem / 5 + 1, line = item.iItem % 5 + 1;
            switch (item.iSubItem) {
            case 0: _snprintf(item.pszText, size_t(item.cchTextMax), "%d", event); break;
            case 1: _snprintf(item.pszText, size_t(item.cchTextMax), "%d", line); break;
            case 2: _snprintf(item.pszText, size_t(item.cchTextMax), "Page"); break;
            case 3: _snprintf(item.pszText, size_t(item.cchTextMax), "00:00:%02d.%02d", event % 60, line * 4); break;
            default: _snprintf(item.pszText, size_t(item.cchTextMax), "Line %d of event %d", line, event); break;
            }
        }
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

int main()
{
    // A console program has its own main, so MFC has to be initialised by hand before the first
    // window object is made.
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    HMODULE pushkit = LoadLibraryA("pushkit.dll");
    // Stays null both when the library does not load and when it lacks the export; either way the
    // run ends below with exit code 1.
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
        // Adds three lines (k = 2, 3, 4), so the total of five holds only if an appended event
        // already has two. The list view's row count further down relies on that same five.
        for (int k = 2; k < lines; ++k)
            e->InsertLine(0, 14);
    }
    // A popup without border or caption, so its client area is the full 1280 x 600. It is visible
    // because Windows clips away drawing to a hidden window.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 600, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    g_rollPaintHold = 0;
    CRollMainDlg* pane = new CRollMainDlg(nullptr, CWnd::FromHandle(parent));
    pane->MoveWindow(0, 0, 1280, 600);
    pane->LayoutControls(1280, 600);
    pane->ShowWindow(SW_SHOW);
    // Flushes the pending first paint here, so that it does not fall into a timed run.
    pane->UpdateWindow();
    RECT header;
    ::GetClientRect(::GetDlgItem(pane->m_hWnd, IDC_ROLL_HEADER), &header);

    const int runs = 50;
    const double full = Median(runs, [&](int) {
        bar.partial = false;
        pane->RepaintNow();
    });
    const HWND sb = ::GetDlgItem(pane->m_hWnd, IDD_ROLL_SCROLL);
    // Going back to row 100 in each run makes every scroll start from the same place; the cost of
    // that reset is part of the measured time.
    const double lineDown = Median(runs, [&](int) {
        pane->SetTopRow(100);
        pane->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(sb));
    });
    pane->SetTopRow(0);
    pane->RepaintNow();
    // Alternates between rows 2 and 3, so that each click lands on another row than the last. The
    // rows are 20 pixels high and the point is mid-row: 30 pixels below the header for row 2, 50
    // for row 3. This needs the pane scrolled to the top, as done just above.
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
        // GDI may batch calls, so the flush makes the copy count before the clock is read.
        GdiFlush();
    });
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ::ReleaseDC(pane->m_hWnd, screen);

    // The list view of the same rows.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ListHostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SequencerBenchListHost";
    RegisterClassA(&wc);
    HWND listHost = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 600, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    // With LVS_OWNERDATA the control stores no texts and asks its parent for them while painting,
    // so it has to be a child of the window whose procedure answers those requests.
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 1280,
                                600, listHost, nullptr, wc.hInstance, nullptr);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    // Rows of the pane's 20 pixels: a small-image list of that height.
    HIMAGELIST rowHeight = ImageList_Create(1, 20, ILC_COLOR32, 1, 0);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(rowHeight));
    // The first value is the mask of bits to change, the second their new state; other extended
    // styles stay as they are.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char* titles[] = {"Event", "Line", "Type", "Duration", "Text"};
    // The widths add up to 1260, which leaves 20 of the 1280 pixels for the vertical scroll bar.
    const int widths[] = {80, 60, 120, 140, 860};
    for (int c = 0; c < 5; ++c) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = widths[c];
        col.pszText = const_cast<char*>(titles[c]);
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(c), reinterpret_cast<LPARAM>(&col));
    }
    SendMessageA(list, LVM_SETITEMCOUNT, events * lines, 0);
    UpdateWindow(list);
    // Invalidating only marks the area; UpdateWindow then sends the paint message at once, so the
    // painting falls inside the timed call.
    const double listFull = Median(runs, [&](int) {
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        GdiFlush();
    });
    SendMessageA(list, LVM_ENSUREVISIBLE, 100, FALSE);
    UpdateWindow(list);
    // Unlike the pane's test, this one moves on a row with each run; 50 steps from row 100 stay
    // far from the end of the 10,000 rows.
    const double listLineDown = Median(runs, [&](int) {
        SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        UpdateWindow(list);
        GdiFlush();
    });
    SendMessageA(list, LVM_ENSUREVISIBLE, 0, FALSE);
    UpdateWindow(list);
    const double listSelect = Median(runs, [&](int i) {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, WPARAM(1 + i % 2), reinterpret_cast<LPARAM>(&state));
        UpdateWindow(list);
        GdiFlush();
    });
    // Has to be asked before the host window is destroyed, since the list goes with it.
    const int listRows = int(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    DestroyWindow(listHost);
    ImageList_Destroy(rowHeight);

    printf("sequencer pane, %d events x %d lines, 1280 x 600, %d visible rows, median of %d (ms)\n", events, lines,
           pane->VisibleRows(), runs);
    printf("  full paint          %8.3f\n", full);
    printf("  line-down scroll    %8.3f\n", lineDown);
    printf("  click + partial     %8.3f\n", click);
    printf("  BitBlt 1280 x 600   %8.3f\n", blit);
    printf("  list view of the same rows (virtual report view, %d visible rows):\n", listRows);
    // A ratio below 1 means the pane is faster: 4 ms against 8 ms prints 0.50.
    printf("  full paint          %8.3f   ratio ours / list view %.2f\n", listFull, full / listFull);
    printf("  line-down scroll    %8.3f   ratio ours / list view %.2f\n", listLineDown, lineDown / listLineDown);
    printf("  selection moved     %8.3f   ratio ours (click) / list view %.2f\n", listSelect, click / listSelect);
    printf("  aim: full paint well under 16 ms: %s\n", full < 16.0 ? "met" : "NOT met");
    // The pane goes before its parent window and before the events and bitmaps released below.
    delete pane;
    DestroyWindow(parent);
    DeleteJobEvents(h);
    FreeEventTypeBitmaps();
    // The exit code is 0 even when the aim is not met; only the printed line tells.
    return 0;
}
