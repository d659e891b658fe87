/*
 * Lets a test read back what the views sent to the page engine and the effects bridge without
 * either one running. While a RecordedEntries object lives, calls through the two entry tables
 * land in the functions here, which note them in the global g_rec and give fixed or preset
 * answers. FakeFrame supplies the windows those calls refer to and points g_pMainFrame at its
 * frame. Build RecordedEntries first and the frame second, so that messages sent while the frame
 * goes down still meet the recorders.
 */
#include "views_fixture.h"

Recorded g_rec;

namespace {

Delivery Make(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The mode is read now because it may be switched only for the length of the call. The five
    // integers behind 884 are copied for the same reason: the pointer need not outlive the call.
    // With a zero lParam geometry stays zero.
    Delivery d{w, m, wp, lp, theAppState.m_nMode, {}};
    if (m == WM_COMMAND && wp == 884 && lp)
        std::memcpy(d.geometry, reinterpret_cast<const void*>(lp), sizeof d.geometry);
    return d;
}

intptr_t Engine(void* w, uint32_t m, uintptr_t wp, intptr_t lp)
{
    g_rec.engine.push_back(Make(static_cast<HWND>(w), m, wp, lp));
    // A value the tests can tell apart from the 0 or 1 that the views answer themselves.
    return 7;
}
intptr_t Specs(void* w, uint32_t m, uintptr_t wp, intptr_t lp)
{
    g_rec.specs.push_back(Make(static_cast<HWND>(w), m, wp, lp));
    return 0;
}
void* Initialize(void* instance, void* parent, void* main, void* menu, void* tool, void* status, uint32_t mask)
{
    // Stored before the failure check, so the arguments can be read even when failStart makes the
    // start return null.
    g_rec.initArgs = {uintptr_t(instance), uintptr_t(parent), uintptr_t(main), uintptr_t(menu),
                      uintptr_t(tool),     uintptr_t(status), uintptr_t(mask)};
    if (g_rec.failStart)
        return nullptr;
    g_rec.engineView = CreateWindowExA(0, "STATIC", "engine", WS_CHILD, 0, 0, 10, 10, static_cast<HWND>(parent),
                                       nullptr, nullptr, nullptr);
    return g_rec.engineView;
}
int32_t SetHostCallbacks(void*, intptr_t, void*, void*, void*, void*, void*, void*, void* library, void* copy, intptr_t)
{
    g_rec.order.push_back("CgSetHostCallbacks");
    // Kept so that a test can call these two slots itself.
    g_rec.libraryRequest = library;
    g_rec.copyString = copy;
    return 1;
}
int32_t Release()
{
    g_rec.order.push_back("CgReleaseCustomControls");
    return 1;
}
void SetType(void* page, int32_t type)
{
    g_rec.setType.push_back(Delivery{static_cast<HWND>(page), 0, WPARAM(type), 0, 0, {}});
}
int32_t GetType(void*) { return g_rec.currentType; }
int InitDve(HWND, HINSTANCE, void*, void*, void*, void*, void*, void*, void*, uint32_t flags)
{
    g_rec.order.push_back("Init_DVE_DllEx");
    g_rec.dveFlags = flags;
    return 1;
}
int InitFx(HWND, HINSTANCE, void*, void*, void*, void*, void*, void*, void*, uint32_t flags)
{
    g_rec.order.push_back("Init_FX_DllEx");
    g_rec.fxFlags = flags;
    return 1;
}
void CloseDve() { g_rec.order.push_back("Close_DVE_Dll"); }
void CloseFx() { g_rec.order.push_back("Close_FX_Dll"); }
LRESULT Fx(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    g_rec.fx.push_back(Make(w, m, wp, lp));
    return 1;
}
LRESULT Dve(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    g_rec.dve.push_back(Make(w, m, wp, lp));
    return 2;
}

HWND Child(HWND parent, int id, const char* cls = "STATIC")
{
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

}  // namespace

// The initialisers save both tables before the body overwrites them. The bridge's list starts with
// the three FX entries, then the DVE ones.
RecordedEntries::RecordedEntries() : m_engine(EngineEntries()), m_bridge(BridgeEntryTable())
{
    g_rec = Recorded();
    EngineEntries() = PageEngineEntries{Engine, Initialize, SetHostCallbacks, Release, Specs, SetType, GetType};
    BridgeEntryTable() = BridgeEntries{InitFx, CloseFx, Fx, InitDve, CloseDve, Dve};
}

RecordedEntries::~RecordedEntries()
{
    EngineEntries() = m_engine;
    BridgeEntryTable() = m_bridge;
}

FakeFrame::FakeFrame()
{
    window = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                             nullptr);
    frame.Attach(window);
    menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 100, "&New");
    SetMenu(window, menu);
    panel.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 300, window, reinterpret_cast<HMENU>(506));
    cgBar.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 300, 300, 100, window, reinterpret_cast<HMENU>(501));
    frame.m_listControlBars.AddTail(&panel);
    frame.m_listControlBars.AddTail(&cgBar);
    m_toolBar = Child(window, 21026);
    m_statusBar = Child(window, 0xE801);
    frame.m_wndCgEditToolBar.Attach(m_toolBar);
    frame.m_wndStatusBar.Attach(m_statusBar);
    frame.TitleTypeList().Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 120), &frame, 1209);
    // The position in the list is the event type: Still is 0, Roll 1, Clock 5.
    for (const char* t : {"Still", "Roll", "Crawl", "Reveal", "Animation", "Clock"})
        frame.TitleTypeList().SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    g_pMainFrame = &frame;
}

FakeFrame::~FakeFrame()
{
    // The host dialog goes first, while the frame, panel and bars still exist.
    delete frame.m_pPageEngineHostDlg;
    frame.m_pPageEngineHostDlg = nullptr;
    // The list holds the addresses of two members, so it is emptied before their windows go.
    frame.m_listControlBars.RemoveAll();
    frame.TitleTypeList().DestroyWindow();
    frame.m_wndCgEditToolBar.Detach();
    frame.m_wndStatusBar.Detach();
    panel.DestroyWindow();
    cgBar.DestroyWindow();
    frame.Detach();
    DestroyWindow(window);
    if (g_pMainFrame == &frame)
        g_pMainFrame = nullptr;
}

std::vector<WPARAM> PostedCommands(HWND window)
{
    std::vector<WPARAM> ids;
    MSG m;
    // Empties the window's queue: messages other than WM_COMMAND are removed and dropped, so peek
    // for those first.
    while (PeekMessageA(&m, window, 0, 0, PM_REMOVE))
        if (m.message == WM_COMMAND)
            ids.push_back(m.wParam);
    return ids;
}
