// The paint window with the mouse alone (no tablet library): listeners in image
// coordinates, the current-app rule, repeat suppression, keys, commands, timers,
// the eyedropper, the workspace background, property keys and the class's end.
#include <gtest/gtest.h>


#include "huechooser.h"
#include "paint_test_window.h"

using namespace paint_test;

namespace {

LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace

TEST(PaintWindowNoTablet, PointerIsTheMouseAtPixelCentresWithFullPressure) {
    PaintWindowFixture f(200, 100, 0, 0);
    const TabletModuleInfo info = TabletInfo();
    EXPECT_FALSE(info.library);
    EXPECT_EQ(info.scale, 1);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, at(10, 20));
    EXPECT_DOUBLE_EQ(TabletGetX(f.paint), 9.5);
    EXPECT_DOUBLE_EQ(TabletGetY(f.paint), 19.5);
    EXPECT_EQ(TabletGetPressure(f.paint), 1.0);
    EXPECT_EQ(TabletIsEraser(f.paint), 0);
}

// End to end with the mouse: press, three drags and release reach the listener
// as image points (the 320 x 240 image centred in a 340 x 260 window starts at
// (10, 10)) with full pressure.
TEST(PaintWindowNoTablet, MouseStrokeReachesListenersAsImagePoints) {
    PaintWindowFixture f(340, 260, 320, 240);
    f.setCurrentApp(true);
    Log log;
    f.listen(log, {kMouseAt, kMouseLeftDown, kMouseLeftDrag, kMouseLeftUp});
    const POINT inside = f.screen(100, 100);
    pointerTo(inside);
    log.events.clear();
    PostMessageA(f.paint, WM_LBUTTONDOWN, MK_LBUTTON, at(20, 30));
    PostMessageA(f.paint, WM_MOUSEMOVE, MK_LBUTTON, at(21, 30));
    PostMessageA(f.paint, WM_MOUSEMOVE, MK_LBUTTON, at(25, 34));
    PostMessageA(f.paint, WM_MOUSEMOVE, MK_LBUTTON, at(40, 50));
    PostMessageA(f.paint, WM_LBUTTONUP, 0, at(40, 50));
    pump();
    // The press moves the pointer first (31 and, the button held, 2), then 1 (its
    // 31 repeats the position: suppressed); each move 31 and 2; the release 3.
    EXPECT_EQ(log.codes(), (std::vector<int32_t>{31, 2, 1, 31, 2, 31, 2, 31, 2, 3}));
    ASSERT_EQ(log.events.size(), 10u);
    const Event& down = log.events[2];
    EXPECT_DOUBLE_EQ(down.point.x, 9.5);
    EXPECT_DOUBLE_EQ(down.point.y, 19.5);
    EXPECT_EQ(down.point.pressure, 255);
    const Event& lastDrag = log.events[8];
    EXPECT_DOUBLE_EQ(lastDrag.point.x, 29.5);
    EXPECT_DOUBLE_EQ(lastDrag.point.y, 39.5);
    EXPECT_EQ(log.events[9].point.x, 29.5);
    EXPECT_EQ(GetCapture(), nullptr);  // released with the last button
}

TEST(PaintWindowNoTablet, PressesWaitForTheCurrentAppReleasesDoNot) {
    PaintWindowFixture f(200, 100, 0, 0);
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, f.host, nullptr, nullptr, nullptr);
    Log log;
    f.listen(log, {kMouseAt, kMouseLeftDown, kMouseLeftDouble, kMouseLeftUp});
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, at(5, 5));  // the pointer is there before the press
    log.events.clear();
    SetFocus(other);
    SendMessageA(f.paint, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
    SendMessageA(f.paint, WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 5));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(GetFocus(), f.paint);  // the press still takes the focus
    SendMessageA(f.paint, WM_LBUTTONUP, 0, at(5, 5));
    EXPECT_EQ(log.codes(), (std::vector<int32_t>{3}));  // (its 31 repeats the position)
    f.setCurrentApp(true);
    log.events.clear();
    SendMessageA(f.paint, WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 5));
    EXPECT_EQ(log.codes(), (std::vector<int32_t>{4}));
    DestroyWindow(other);
}

TEST(PaintWindowNoTablet, BothButtonsHeldGiveAtThenLeftThenRightDrag) {
    PaintWindowFixture f(200, 100, 0, 0);
    Log log;
    f.listen(log, {kMouseAt, kMouseLeftDrag, kMouseRightDrag, kMouseMiddleDrag});
    SendMessageA(f.paint, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, at(30, 40));
    EXPECT_EQ(log.codes(), (std::vector<int32_t>{31, 2, 12}));
    // The same position again reaches nobody.
    SendMessageA(f.paint, kPointerMovedMessage, MK_LBUTTON | MK_RBUTTON, at(30, 40));
    EXPECT_EQ(log.events.size(), 3u);
}

namespace {
struct Keys {
    std::vector<unsigned long> down, up, commands;
    std::vector<_point_id_pair> timers;
};
void keyDown(void*, unsigned long k, void* u) { static_cast<Keys*>(u)->down.push_back(k); }
void keyUp(void*, unsigned long k, void* u) { static_cast<Keys*>(u)->up.push_back(k); }
void command(void* w, unsigned long wp, void* u) {
    static_cast<Keys*>(u)->commands.push_back(wp);
    EXPECT_TRUE(IsWindow(static_cast<HWND>(w)));  // the listener runs before the default procedure
}
void timer(void*, _point_id_pair p, void* u) { static_cast<Keys*>(u)->timers.push_back(p); }
}  // namespace

TEST(PaintWindowNoTablet, KeysIgnoreAutoRepeatAndReportThePointer) {
    PaintWindowFixture f(200, 100, 0, 0);
    Keys k;
    Log log;
    f.listen(log, {kMouseAt});
    AddKeyDownListener(f.paint, keyDown, &k);
    AddKeyUpListener(f.paint, keyUp, &k);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, at(12, 8));
    log.events.clear();
    SendMessageA(f.paint, WM_KEYDOWN, VK_SHIFT, 1);
    SendMessageA(f.paint, WM_KEYDOWN, VK_SHIFT, 1 | (1 << 30));  // auto-repeat
    SendMessageA(f.paint, WM_KEYUP, VK_SHIFT, 1 | (3u << 30));
    EXPECT_EQ(k.down, (std::vector<unsigned long>{VK_SHIFT}));
    EXPECT_EQ(k.up, (std::vector<unsigned long>{VK_SHIFT}));
    EXPECT_TRUE(log.events.empty());  // the pointer did not move: suppressed
    RemoveKeyDownListener(f.paint, keyDown, &k);
    SendMessageA(f.paint, WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(k.down.size(), 1u);
}

// A command is looked up by its low word as a signed 16-bit id and then goes on
// to the default procedure: SC_CLOSE (0xF060, id -4000) closes the window.
TEST(PaintWindowNoTablet, CommandsReachTheirListenerThenTheDefaultProcedure) {
    PaintWindowFixture f(200, 100, 0, 0);
    Keys k;
    AddCommandListener(f.paint, 30470, command, &k);
    AddCommandListener(f.paint, int16_t(0xF060), command, &k);
    SendMessageA(f.paint, WM_COMMAND, MAKEWPARAM(30470, 1), 0);
    SendMessageA(f.paint, WM_COMMAND, MAKEWPARAM(30471, 0), 0);
    EXPECT_EQ(k.commands, (std::vector<unsigned long>{MAKEWPARAM(30470, 1)}));
    SendMessageA(f.paint, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(k.commands.size(), 2u);
    EXPECT_FALSE(IsWindow(f.paint));
}

TEST(PaintWindowNoTablet, TimersReachTheirListenerWithThePointer) {
    PaintWindowFixture f(340, 260, 320, 240);
    Keys k;
    AddTimerListener(f.paint, 77, timer, &k);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, at(110, 60));
    SendMessageA(f.paint, WM_TIMER, 77, 0);
    SendMessageA(f.paint, WM_TIMER, 78, 0);
    ASSERT_EQ(k.timers.size(), 1u);
    EXPECT_EQ(k.timers[0].id, 77u);
    EXPECT_DOUBLE_EQ(k.timers[0].point.x, 99.5);
    EXPECT_DOUBLE_EQ(k.timers[0].point.y, 49.5);
    EXPECT_EQ(k.timers[0].point.pressure, 255);
}

TEST(PaintWindowNoTablet, ReleasingOutsidePostsPointerLeftAndEndsTheCapture) {
    PaintWindowFixture f(200, 100, 0, 0);
    Log log;
    f.listen(log, {kMouseLeft});
    const POINT inside = f.screen(50, 50);
    pointerTo(inside);
    SendMessageA(f.paint, WM_LBUTTONDOWN, MK_LBUTTON, at(50, 50));
    EXPECT_EQ(GetCapture(), f.paint);
    SendMessageA(f.paint, WM_LBUTTONUP, 0, at(50, 50));
    pump();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(GetCapture(), nullptr);

    SendMessageA(f.paint, WM_LBUTTONDOWN, MK_LBUTTON, at(50, 50));
    holdKeys({VK_LBUTTON});  // dragged out with the button held: the window's timer keeps quiet
    const POINT outside = f.screen(500, 400);
    pointerTo(outside);
    holdKeys({});
    SendMessageA(f.paint, WM_LBUTTONUP, 0, at(500, 400));
    EXPECT_EQ(GetCapture(), nullptr);
    pump();
    ASSERT_EQ(log.codes(), (std::vector<int32_t>{33}));
    EXPECT_EQ(log.events[0].point.x, -100000.0);
    EXPECT_EQ(log.events[0].point.pressure, 0);
}

// The colour picker's request: answered from the window's own thread, never
// through an address sent from another thread.
TEST(PaintWindowNoTablet, EyedropperAnswersOnlyFromItsOwnThread) {
    PaintWindowFixture f(340, 260, 320, 240, 0xFF102030u);
    WrenLockInfo li;
    ASSERT_TRUE(WrenImageLock(&li, f.image, nullptr));
    reinterpret_cast<uint32_t*>(li.base + 5 * li.stride)[7] = 0xFFA0B0C0u;
    WrenImageUnlock(&li);
    const UINT message = RegisterWindowMessageA("huechooser Message");

    ColourQuery q{17, 15, 0, 0};  // image pixel (7, 5)
    EXPECT_EQ(SendMessageA(f.paint, message, 0, reinterpret_cast<LPARAM>(&q)), 0);
    EXPECT_EQ(q.answered, 1);
    EXPECT_EQ(q.colour, RGB(0xA0, 0xB0, 0xC0));

    ColourQuery outside{3, 3, 0x123456, 7};
    SendMessageA(f.paint, message, 0, reinterpret_cast<LPARAM>(&outside));
    EXPECT_EQ(outside.answered, 0);

    ColourQuery kept{17, 15, 0x123456, 7};
    SendMessageA(f.paint, message, 1, reinterpret_cast<LPARAM>(&kept));  // wParam not 0
    EXPECT_EQ(kept.colour, 0x123456u);
    EXPECT_EQ(kept.answered, 7);

    struct Foreign {
        HWND window;
        UINT message;
        ColourQuery query;
        LRESULT answer;
    } foreign{f.paint, message, {17, 15, 0x654321, 9}, -1};
    HANDLE sender = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<Foreign*>(p);
            s->answer = SendMessageA(s->window, s->message, 0, reinterpret_cast<LPARAM>(&s->query));
            return 0;
        },
        &foreign, 0, nullptr);
    ASSERT_NE(sender, nullptr);
    while (MsgWaitForMultipleObjects(1, &sender, FALSE, 5000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) pump();
    CloseHandle(sender);
    EXPECT_EQ(foreign.answer, 0);
    EXPECT_EQ(foreign.query.x, 17);
    EXPECT_EQ(foreign.query.y, 15);
    EXPECT_EQ(foreign.query.colour, 0x654321u);
    EXPECT_EQ(foreign.query.answered, 9);
}

namespace {
// What PrintWindow shows of the window.
std::vector<uint32_t> printed(HWND w, int, int) { return capture(w, true); }
uint32_t bgr(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }
}  // namespace

TEST(PaintWindowNoTablet, WorkspaceColourShowsOnlyAroundTheImage) {
    PaintWindowFixture f(340, 260, 320, 240, 0xFFC02010u);
    const auto px = printed(f.paint, 340, 260);
    const uint32_t workspace = bgr(GetSysColor(COLOR_APPWORKSPACE));
    auto pixel = [&](int x, int y) { return px[size_t(y) * 340 + x] & 0xFFFFFF; };
    for (POINT p : {POINT{0, 0}, POINT{9, 100}, POINT{100, 9}, POINT{330, 100}, POINT{100, 250}, POINT{339, 259}})
        EXPECT_EQ(pixel(p.x, p.y), workspace) << p.x << "," << p.y;
    for (POINT p : {POINT{10, 10}, POINT{329, 249}, POINT{170, 130}})
        EXPECT_EQ(pixel(p.x, p.y), 0xC02010u) << p.x << "," << p.y;
    // Without a view the workspace fills it all.
    SetPaintWindowView(f.paint, nullptr);
    EXPECT_EQ(printed(f.paint, 340, 260)[130 * 340 + 170] & 0xFFFFFF, workspace);
}

TEST(PaintWindowNoTablet, PropertiesSetByPlainTextAreFoundThroughTheirKeys) {
    PaintWindowFixture f(100, 100, 0, 0);
    EXPECT_NE(PaintWindowKey(kKeyView).atom, 0);
    EXPECT_STREQ(PaintWindowKey(kKeyView).name, "associated vaneview");
    int marker = 0;
    SetPropA(f.paint, "Associated VANEVIEW", &marker);
    EXPECT_EQ(GetKeyedProp(f.paint, PaintWindowKey(kKeyView)), &marker);
    RemovePropA(f.paint, "associated vaneview");
    EXPECT_EQ(GetPaintWindowView(f.paint), nullptr);
}

// The plug-in's last end unregisters its classes: a plug-in loaded again gets
// its own procedure, not the one of a module that is gone.
TEST(PaintWindowNoTablet, LastEndUnregistersTheWindowClass) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    ASSERT_EQ(PaintApplicationStart(), 1);
    EXPECT_EQ(PaintApplicationStart(), 2);
    RegisterPaintWindowClass(self);
    WNDCLASSEXA other{sizeof other};
    other.lpfnWndProc = DefWindowProcA;
    other.hInstance = self;
    other.lpszClassName = "PaintTestPanelClass";  // another class of the plug-in
    ASSERT_NE(RegisterPluginClass(other), 0);
    WNDCLASSEXA wc{sizeof wc};
    ASSERT_TRUE(GetClassInfoExA(self, "PNTWindow", &wc));
    EXPECT_EQ(wc.style, UINT(CS_GLOBALCLASS | CS_DBLCLKS));
    EXPECT_EQ(PaintApplicationEnd(), 1);
    EXPECT_TRUE(GetClassInfoExA(self, "PNTWindow", &wc));  // not yet the last
    EXPECT_EQ(PaintApplicationEnd(), 0);
    EXPECT_FALSE(GetClassInfoExA(self, "PNTWindow", &wc));
    EXPECT_FALSE(GetClassInfoExA(self, "PaintTestPanelClass", &wc));
    EXPECT_EQ(PaintWindowKey(kKeyView).atom, 0);  // the keys' atoms are gone too
    PaintApplicationStart();
    RegisterPaintWindowClass(self);
    EXPECT_TRUE(GetClassInfoExA(self, "PNTWindow", &wc));
    PaintApplicationEnd();
}

TEST(PaintWindowNoTablet, ScrollMessagesMoveTheViewAndResizingReattachesIt) {
    PaintWindowFixture f(340, 260, 320, 240);
    const double x = f.view->offsetX;
    SendMessageA(f.paint, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_DOUBLE_EQ(f.view->offsetX, x - 16);
    SetWindowPos(f.paint, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(f.view->clientWidth, 200);
    EXPECT_EQ(f.view->clientHeight, 100);
}
