// Container windows: edge placement, position keeping, background brushes,
// closing, forwarding, adopting a window; and thread-modal dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge_families.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// Drives container windows with real Win32 calls and reads the results back from window state, a
// settings file and pixels. The fixture registers the window class, makes the parent and supplies
// a component instance that containers keep by pointer, so it has to outlive them. A test creates
// a container with make, commands it through code and measures it with place. The provider and the
// window procedures further down record what they receive in globals, which tests clear before the
// step they measure. The thread-modal and registration tests do without the fixture and balance
// their own begin/end and register/unregister calls.
struct ContainerFixture : ::testing::Test {
    td_test::TempDir work;
    HWND parent = nullptr;
    ComponentInstance inst{};

    void SetUp() override {
        // A fatal failure here skips the test body but not TearDown, which then meets a null
        // parent.
        ASSERT_TRUE(BridgeContainerRegister(GetModuleHandleA(nullptr)));
        // A borderless parent: its client area is 800 x 600.
        parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        inst.id = 77;
        std::strcpy(inst.name, "Probe box");
    }
    void TearDown() override {
        // The parent goes first and takes its child containers with it: Windows refuses to
        // unregister a class that still has windows.
        DestroyWindow(parent);
        BridgeContainerUnregister();
    }
    // The rectangle holds edges in the parent's coordinates, so the default is 300 x 200 at 20,
    // 30. The null title makes the container take the instance's name.
    HWND make(uint32_t flags, RECT r = {20, 30, 320, 230}) {
        return BridgeContainerCreate(&inst, nullptr, parent, &r, WS_VISIBLE, flags);
    }
    // The command travels in wParam and its operand in lParam. SendMessageA returns after the
    // container has handled it, so results can be checked at once.
    LRESULT code(HWND w, WPARAM c, const void* data = nullptr) {
        return SendMessageA(w, BridgeContainerMessage(), c, reinterpret_cast<LPARAM>(data));
    }
    static RECT place(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
        // parent coordinates.
        MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    std::vector<int> saved(const std::string& file, const char* section) {
        std::vector<int> v;
        // A key that is not in the file reads as -999, which no test expects, so an unwritten
        // value cannot pass for a saved one.
        for (const char* k : {"x", "y", "cx", "cy"}) v.push_back(int(GetPrivateProfileIntA(section, k, -999, file.c_str())));
        return v;
    }
};

}  // namespace

TEST_F(ContainerFixture, CreationStyleIdTitleAndData) {
    HWND w = make(CONTAINER_SIZEABLE);
    ASSERT_TRUE(w);
    LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    // make passes WS_VISIBLE and the container flips that bit, so it starts hidden; container a
    // below passes 0 and comes out visible.
    EXPECT_FALSE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_ID), 77);
    char title[64];
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Probe box");
    ContainerWindowData* d = BridgeContainerData(w);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->instance, &inst);
    EXPECT_EQ(d->flags, uint32_t(CONTAINER_SIZEABLE));
    EXPECT_EQ(SendMessageA(w, BridgeContainerMessageAlias(), CONTAINER_MSG_OVERRIDE, 0), 0);  // both names work

    // Without a rectangle: 400, 200, 400 x 300, or 100, 100, 600 x 300 with bit 1.
    HWND a = BridgeContainerCreate(&inst, "Titled", parent, nullptr, 0, 0);
    HWND b = BridgeContainerCreate(&inst, nullptr, parent, nullptr, 0, CONTAINER_DEFAULT_RECT);
    RECT ra = place(a), rb = place(b);
    EXPECT_EQ(std::vector<long>({ra.left, ra.top, ra.right - ra.left, ra.bottom - ra.top}),
              std::vector<long>({400, 200, 400, 300}));
    EXPECT_EQ(std::vector<long>({rb.left, rb.top, rb.right - rb.left, rb.bottom - rb.top}),
              std::vector<long>({100, 100, 600, 300}));
    EXPECT_TRUE(GetWindowLongPtrA(a, GWL_STYLE) & WS_VISIBLE);  // style 0 XOR WS_VISIBLE
    GetWindowTextA(a, title, sizeof title);
    EXPECT_STREQ(title, "Titled");
}

// The start position touches no edge, so both coordinates have to change. The box is 200 high in a
// 600 high parent, which gives top = 600 - 200 = 400; the width stays 300.
TEST_F(ContainerFixture, EdgePlacement) {
    HWND w = make(CONTAINER_BOTTOM | CONTAINER_LEFT, {33, 44, 333, 244});
    code(w, CONTAINER_MSG_PLACE);
    RECT r = place(w);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 400);
    EXPECT_EQ(r.right - r.left, 300);
}

TEST_F(ContainerFixture, PositionIsKeptInTheSettingsFile) {
    std::string file = work.file("places.ini");
    ContainerPositionFile spec{file.c_str(), "Box", GetModuleHandleA(nullptr)};
    HWND w = make(CONTAINER_TOP | CONTAINER_RIGHT);
    code(w, CONTAINER_MSG_POSITION, &spec);
    EXPECT_EQ(saved(file, "Box"), std::vector<int>({20, 30, 300, 200}));  // nothing saved yet: written now
    EXPECT_FALSE(BridgeContainerData(w)->placementRestored);
    // SWP_NOSIZE makes Windows ignore the two zeros, so the size stays 300 x 200.
    SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Windows sends this message when the user finishes a drag, not after SetWindowPos, so the
    // test has to send it before the file can show the new place.
    SendMessageA(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(saved(file, "Box"), std::vector<int>({50, 60, 300, 200}));

    // This container is created at 20, 30 by make, so finding it at 50, 60 afterwards shows that
    // the place came from the file.
    HWND again = make(CONTAINER_TOP | CONTAINER_RIGHT);
    code(again, CONTAINER_MSG_POSITION, &spec);
    RECT r = place(again);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_TRUE(BridgeContainerData(again)->placementRestored);
    code(again, CONTAINER_MSG_PLACE);  // a restored place stays
    r = place(again);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
}

TEST_F(ContainerFixture, SavedSizeOnlyForSizeableContainers) {
    std::string file = work.file("sizes.ini");
    // The saved numbers differ from make's 20, 30, 300 x 200 in all four values, so each assertion
    // can tell a restored value from an original one.
    for (const char* k : {"x", "y"}) WritePrivateProfileStringA("Box", k, "5", file.c_str());
    WritePrivateProfileStringA("Box", "cx", "111", file.c_str());
    WritePrivateProfileStringA("Box", "cy", "99", file.c_str());
    ContainerPositionFile spec{file.c_str(), "Box", GetModuleHandleA(nullptr)};
    // The saved position applies in both cases. The saved 111 x 99 applies with
    // CONTAINER_SIZEABLE; without it the container keeps the 300 x 200 it was created with.
    struct Case {
        uint32_t flags;
        long cx, cy;
    } cases[] = {{0, 300, 200}, {CONTAINER_SIZEABLE, 111, 99}};
    for (const auto& c : cases) {
        HWND w = make(c.flags);
        code(w, CONTAINER_MSG_POSITION, &spec);
        RECT r = place(w);
        EXPECT_EQ(r.left, 5) << c.flags;
        EXPECT_EQ(r.right - r.left, c.cx) << c.flags;
        EXPECT_EQ(r.bottom - r.top, c.cy) << c.flags;
    }
    // Without a module nothing is read back.
    ContainerPositionFile bare{file.c_str(), "Box", nullptr};
    HWND w = make(0);
    code(w, CONTAINER_MSG_POSITION, &bare);
    // The left edge is still make's 20 although the file holds x = 5.
    EXPECT_EQ(place(w).left, 20);
}

namespace {

// The brush the provider hands out. The test creates and deletes it; the container merely borrows
// it.
HBRUSH g_brush = nullptr;
// Requests are stored by value, so a test can read them after the notification has returned.
std::vector<ComponentBrushRequest> g_requests;
intptr_t brushProvider(ComponentInstance*, ComponentInstance*, uint32_t code, uint32_t, void* data) {
    // Other codes get 0 and leave no entry, so the size of g_requests counts brush requests alone.
    if (code != CN_BACKGROUND_BRUSH) return 0;
    g_requests.push_back(*static_cast<ComponentBrushRequest*>(data));
    return reinterpret_cast<intptr_t>(g_brush);
}

// The colour at (x, y) after the container erased a 64 x 64 surface.
struct Surface {
    HDC dc;
    HBITMAP bmp, old;
    // Points into the pixels of bmp and is valid until the bitmap is deleted.
    uint32_t* px = nullptr;
    Surface() {
        BITMAPINFO bi{};
        // The negative height makes the rows run top-down, and 32-bit pixels need no row padding;
        // the index y * 64 + x in at depends on both.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB};
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&px), nullptr, 0);
        old = static_cast<HBITMAP>(SelectObject(dc, bmp));
        // A known filler colour, so a pixel the container did not paint can be recognised.
        for (int i = 0; i < 64 * 64; ++i) px[i] = 0x00123456;
    }
    ~Surface() {
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before
    // comparing.
    uint32_t at(int x, int y) const { return px[y * 64 + x] & 0xFFFFFF; }
};

}  // namespace

TEST_F(ContainerFixture, BackgroundAndControlColoursFromTheProvider) {
    HWND w = make(0, {0, 0, 40, 30});
    {
        Surface s;
        EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc), 0), 1);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        // A COLORREF keeps red in its low byte while the bitmap keeps blue there, so the two swap.
        // RGB(255, 0, 0) is the COLORREF 0x0000FF and reads as 0xFF0000 from the surface.
        uint32_t faceBgr = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
        EXPECT_EQ(s.at(0, 0), faceBgr);
        // Without a provider the answer is the system colour index plus one, the form in which a
        // window class names a system colour as its background.
        EXPECT_EQ(SendMessageA(w, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(parent)), COLOR_BTNFACE + 1);
    }
    ComponentInstance provider{};
    provider.notify = brushProvider;
    g_brush = CreateSolidBrush(RGB(255, 0, 0));
    g_requests.clear();
    code(w, CONTAINER_MSG_BACKGROUND, &provider);
    Surface s;
    SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc), 0);
    // The client area ends at pixel 39, 29. The fill still covers 40, 30, and 41, 31 keeps the
    // filler colour.
    EXPECT_EQ(s.at(0, 0), 0xFF0000u);
    EXPECT_EQ(s.at(40, 30), 0xFF0000u);  // one pixel wider and higher than the client area
    EXPECT_EQ(s.at(41, 31), 0x123456u);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].size, 16u);
    EXPECT_EQ(g_requests[0].window, w);
    EXPECT_EQ(g_requests[0].dc, s.dc);
    HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, w, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessageA(w, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(control)),
              reinterpret_cast<LRESULT>(g_brush));
    EXPECT_EQ(g_requests.back().window, control);
    EXPECT_EQ(g_requests.back().dc, nullptr);
    // The container is destroyed while its provider, a local of this test, and the brush still
    // exist; TearDown would come after both are gone.
    DestroyWindow(w);
    DeleteObject(g_brush);
}

namespace {

LRESULT g_closeAnswer = 0;
std::vector<UINT> g_overridden;
// Answers 42 to everything but WM_CLOSE, a value that shows the reply came from here. The answer
// to WM_CLOSE decides whether the container stays.
LRESULT CALLBACK overrideProc(HWND, UINT m, WPARAM, LPARAM) {
    g_overridden.push_back(m);
    return m == WM_CLOSE ? g_closeAnswer : 42;
}

std::vector<UINT> g_childGot;
LRESULT CALLBACK childProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Records just the two messages the test sends, so the traffic of creating and sizing the
    // child stays out of the list.
    if (m == WM_COMMAND || m == WM_USER + 1) g_childGot.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

TEST_F(ContainerFixture, ForwardingAndClosing) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = childProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ContainerTestChild";
    RegisterClassA(&wc);
    HWND w = make(0, {0, 0, 200, 100});
    HWND child = CreateWindowExA(0, "ContainerTestChild", "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    // The size words in lParam are 0, yet the child ends up 200 wide, so the width is not taken
    // from the message.
    SendMessageA(w, WM_SIZE, 0, 0);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 200);  // the child fills the container
    g_childGot.clear();
    SendMessageA(w, WM_COMMAND, 5, 0);
    SendMessageA(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_childGot, std::vector<UINT>({WM_COMMAND, WM_USER + 1}));

    code(w, CONTAINER_MSG_OVERRIDE, reinterpret_cast<const void*>(overrideProc));
    // Cleared after the override is installed, so the exact list at the end begins with the
    // WM_COMMAND below.
    g_overridden.clear();
    EXPECT_EQ(SendMessageA(w, WM_COMMAND, 5, 0), 42);
    g_closeAnswer = 1;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));  // a nonzero answer keeps the container
    g_closeAnswer = 0;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    // The list is exact: WM_DESTROY reaches the override, but WM_NCDESTROY, which Windows also
    // sends while destroying a window, does not.
    EXPECT_EQ(g_overridden, std::vector<UINT>({WM_COMMAND, WM_CLOSE, WM_CLOSE, WM_DESTROY}));
    // The child was destroyed along with its container, so its class has no windows left and can
    // go.
    UnregisterClassA("ContainerTestChild", GetModuleHandleA(nullptr));
}

TEST_F(ContainerFixture, CentredWhenItsFirstChildIsCreated) {
    HWND w = make(CONTAINER_CENTRE);
    CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    EXPECT_TRUE(BridgeContainerData(w)->centred);
    // Emptying the queue removes what was posted for the first child, so a container message found
    // after the second child would have come from that one.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, w, BridgeContainerMessage(), BridgeContainerMessage(), PM_NOREMOVE));  // once only
}

TEST_F(ContainerFixture, AnExistingWindowBecomesAContainer) {
    HWND w = CreateWindowExA(0, "STATIC", "old title", WS_CHILD, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
    // With CONTAINER_ADOPT the parent argument is the window to convert, and the same handle comes
    // back. The empty title gives the instance's name, as a null one does.
    EXPECT_EQ(BridgeContainerCreate(&inst, "", w, nullptr, WS_VISIBLE, CONTAINER_ADOPT | CONTAINER_CENTRE), w);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)), TslTainerProc);
    ContainerWindowData* d = BridgeContainerData(w);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->instance, &inst);
    EXPECT_EQ(d->flags, uint32_t(CONTAINER_ADOPT | CONTAINER_CENTRE));
    char title[64];
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Probe box");
    DestroyWindow(w);
}

TEST(ThreadModal, NestedDialogsReEnableOnlyAtTheOutermostEnd) {
    HWND enabled = CreateWindowExA(0, "STATIC", "a", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    // This window is disabled beforehand, so the test can tell restoring earlier states from
    // enabling everything.
    HWND disabled = CreateWindowExA(0, "STATIC", "b", WS_POPUP | WS_DISABLED, 0, 0, 5, 5, nullptr, nullptr, nullptr,
                                    nullptr);
    BridgeThreadModalBegin();
    EXPECT_FALSE(IsWindowEnabled(enabled));
    // The outer dialog, enabled while it runs, is disabled by the inner one.
    HWND outer = CreateWindowExA(0, "STATIC", "outer", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    BridgeThreadModalBegin();
    EXPECT_FALSE(IsWindowEnabled(outer));
    // A third level with nothing new to disable. After the two ends that follow, outer is enabled
    // again while the first level's window still waits for the last end.
    BridgeThreadModalBegin();
    BridgeThreadModalEnd();
    BridgeThreadModalEnd();
    EXPECT_TRUE(IsWindowEnabled(outer));
    EXPECT_FALSE(IsWindowEnabled(enabled));
    EXPECT_FALSE(IsWindowEnabled(disabled));
    BridgeThreadModalEnd();
    EXPECT_TRUE(IsWindowEnabled(enabled));
    EXPECT_FALSE(IsWindowEnabled(disabled));
    for (HWND w : {enabled, disabled, outer}) {
        // The property marks windows during a modal run, and none may keep it after the last end.
        EXPECT_FALSE(GetPropA(w, BRIDGE_PROP_TASK_MODAL));
        DestroyWindow(w);
    }
}

// The class cannot be registered for the system's window library (the platform
// refuses classes of user32), and none of that name exists for it: the bridge
// says so in a box and goes on; the count stays balanced, so a later start
// registers the class for its own module.
TEST(ContainerRegistration, FailureShowsTheBoxAndGoesOn) {
    // The box's answer is set before the call that raises the box.
    TundraScriptMessageBox(TUNDRA_ID_OK);
    TundraClearMessageLog();
    EXPECT_EQ(BridgeContainerRegister(GetModuleHandleA("user32.dll")), 0);
    // Index -1 asks for the number of logged boxes; an index from 0 reads one entry.
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64] = {}, text[128] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "BrightfjordFX");
    EXPECT_STREQ(text, "Unable To Register Window Class \"Tessel:Container\"");
    EXPECT_NE(BridgeContainerMessage(), 0u) << "the messages are registered all the same";
    BridgeContainerUnregister();

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(BridgeContainerRegister(GetModuleHandleA(nullptr)));
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "Tessel:Container", &wc));
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1) << "no second box";
    BridgeContainerUnregister();
    // One unregister is enough to remove the class, which shows that the failed attempt left no
    // extra count behind.
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), "Tessel:Container", &wc));
    // The scripted answer and the log are shared by the whole process, so they are reset for later
    // tests.
    TundraScriptMessageBox(0);
    TundraClearMessageLog();
}
