// Pen input over the scripted tablet layer (built into testlayers/, put first on
// the DLL search path; Wine's own library is switched off for this program).
// Every test first checks that the library loaded is that layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../win32/paint_test_window.h"
#include "../win32/paint_tools_test_support.h"
#include "wintab32.h"

using namespace paint_test;

namespace {

// The test layer's folder: testlayers/ beside the folder of this program.
std::string layerFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.find_last_of("\\/"));  // bin
    p = p.substr(0, p.find_last_of("\\/"));  // the build folder
    return p + "\\testlayers";
}

class ScriptedTablet : public ::testing::Test {
protected:
    HMODULE layer = nullptr;
    TabletTestQueueFn queue = nullptr;
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);

    void SetUp() override {
        ASSERT_TRUE(SetDllDirectoryA(layerFolder().c_str()));
        layer = LoadLibraryA("wintab32.dll");
        ASSERT_NE(layer, nullptr) << "the test layer is not in " << layerFolder();
        auto describe =
            reinterpret_cast<TabletTestDescribeFn>(GetProcAddress(layer, MAKEINTRESOURCEA(TAB_TEST_DESCRIBE)));
        ASSERT_NE(describe, nullptr) << "a tablet library that is not the test layer";
        ASSERT_EQ(describe(nullptr), UINT(TAB_TEST_MARK));
        reinterpret_cast<TabletTestResetFn>(GetProcAddress(layer, MAKEINTRESOURCEA(TAB_TEST_RESET)))();
        queue = reinterpret_cast<TabletTestQueueFn>(GetProcAddress(layer, MAKEINTRESOURCEA(TAB_TEST_QUEUE)));
    }
    void TearDown() override {
        if (layer) FreeLibrary(layer);
        SetDllDirectoryA(nullptr);
    }
    // Describes the device before the plug-in starts (a fixture starts it).
    void device(LONG xMax, LONG yMax, LONG pressureMax, std::initializer_list<const char*> cursors = {}) {
        TabletTestDevice d{};
        d.xMaximum = xMax;
        d.yMaximum = yMax;
        d.pressureMaximum = pressureMax;
        for (const char* c : cursors) std::strcpy(d.cursorNames[d.cursorTypes++], c);
        reinterpret_cast<TabletTestDescribeFn>(GetProcAddress(layer, MAKEINTRESOURCEA(TAB_TEST_DESCRIBE)))(&d);
    }
    // The window's tablet context: the one the layer handed out (the first).
    HCTX context() const { return reinterpret_cast<HCTX>(uintptr_t(1)); }
    // A packet at a client point of the window (in high-resolution units) at time t.
    UINT pen(const PaintWindowFixture& f, double x, double y, UINT pressure, DWORD t, UINT cursor = 0) {
        const int32_t s = TabletInfo().scale;
        POINT o{0, 0};
        ClientToScreen(f.paint, &o);
        TabletPacket p{cursor, 0, LONG((o.x + x + 0.5) * s), LONG((o.y + y + 0.5) * s), pressure};
        gNow = t;
        const UINT serial = queue(context(), &p);
        pump();
        return serial;
    }
};

}  // namespace

TEST_F(ScriptedTablet, ScaleComesFromTheSmallerAxisRatio) {
    device(screenW * 3, screenH * 5, 1024);
    {
        PaintWindowFixture f(100, 100, 0, 0);
        const TabletModuleInfo info = TabletInfo();
        EXPECT_TRUE(info.library);
        EXPECT_EQ(info.scale, 4);
        EXPECT_EQ(info.pressureMaximum, 1024);
    }
    device(screenW, 0, 1024);
    PaintWindowFixture f(100, 100, 0, 0);
    EXPECT_EQ(TabletInfo().scale, 1);
}

TEST_F(ScriptedTablet, PenPressureWithAndWithoutAButtonAndAnAxis) {
    device(screenW * 4, screenH * 4, 1024);
    PaintWindowFixture f(200, 200, 0, 0);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    ASSERT_NE(pen(f, 60, 60, 1024, 1010), 0u);
    EXPECT_EQ(TabletGetPressure(f.paint), 0.0);  // active, no button down
    holdKeys({VK_LBUTTON});
    EXPECT_EQ(TabletGetPressure(f.paint), 1023.0 / 1024);
    EXPECT_DOUBLE_EQ(TabletGetX(f.paint), 60);
    EXPECT_DOUBLE_EQ(TabletGetY(f.paint), 60);
}

// A device without a pressure axis: a pressed pen paints as a mouse would.
TEST_F(ScriptedTablet, NoPressureAxisPaintsAtFullPressure) {
    device(screenW * 2, screenH * 2, 0);
    PaintWindowFixture f(200, 200, 0, 0);
    f.setCurrentApp(true);
    Log log;
    f.listen(log, {kMouseAt, kMouseLeftDrag});
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    holdKeys({VK_LBUTTON});
    pen(f, 70, 80, 300, 1300);
    EXPECT_EQ(TabletGetPressure(f.paint), 1.0);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.codes().back(), kMouseLeftDrag);
    EXPECT_EQ(log.events.back().point.pressure, 255);
    EXPECT_DOUBLE_EQ(log.events.back().point.x, 70);
}

TEST_F(ScriptedTablet, EraserComesFromTheCursorName) {
    device(screenW, screenH, 1024, {"Puck", "Pressure Stylus", "Eraser"});
    PaintWindowFixture f(200, 200, 0, 0);
    EXPECT_EQ(TabletInfo().cursorTypes, 3);
    EXPECT_EQ(TabletIsEraser(f.paint), 0);  // no packet yet
    pen(f, 10, 10, 0, 1000, 2);
    EXPECT_EQ(TabletIsEraser(f.paint), 1);
    pen(f, 11, 10, 0, 1010, 1);
    EXPECT_EQ(TabletIsEraser(f.paint), 0);
    pen(f, 12, 10, 0, 1020, 9);  // past the table
    EXPECT_EQ(TabletIsEraser(f.paint), 0);
}

// The mouse takes over again once it moves more than 100 ms after the last packet.
TEST_F(ScriptedTablet, MouseAfterThePenTakesOverAfter100Ms) {
    device(screenW * 2, screenH * 2, 1024);
    PaintWindowFixture f(200, 200, 0, 0);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    pen(f, 40.5, 40, 500, 2000);
    gNow = 2050;
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(90, 90));
    EXPECT_DOUBLE_EQ(TabletGetX(f.paint), 40.5);  // still the pen
    gNow = 2200;
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(90, 90));
    EXPECT_DOUBLE_EQ(TabletGetX(f.paint), 89.5);
    EXPECT_EQ(TabletGetPressure(f.paint), 1.0);
}

// A moving pen alone sends at most one pointer-moved message per 250 ms.
TEST_F(ScriptedTablet, PacketsAreThrottledTo250Ms) {
    device(screenW * 2, screenH * 2, 1024);
    PaintWindowFixture f(200, 200, 0, 0);
    gNow = 700;
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Log log;
    f.listen(log, {kMouseAt});
    for (int i = 0; i <= 10; ++i) pen(f, 10 + i, 20, 100, DWORD(1000 + 100 * i));
    // Sent at 1000, 1300, 1600 and 1900.
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_DOUBLE_EQ(log.events[0].point.x, 10);
    EXPECT_DOUBLE_EQ(log.events[1].point.x, 13);
    EXPECT_DOUBLE_EQ(log.events[3].point.x, 19);
}

// The last-point records start at zero: a first pointer event at exactly (0, 0)
// with no pressure is taken for a repeat.
TEST_F(ScriptedTablet, AFirstPointAtTheOriginWithoutPressureIsSuppressed) {
    device(screenW * 2, screenH * 2, 1024);
    PaintWindowFixture f(200, 200, 0, 0);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));  // before anyone listens
    Log log;
    f.listen(log, {kMouseAt});
    pen(f, 0, 0, 0, 1300);
    EXPECT_TRUE(log.events.empty());
    pen(f, 1, 0, 0, 1600);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_DOUBLE_EQ(log.events[0].point.x, 1);
}

// A pen stroke over a 320 x 240 view: the press, drags and release reach the
// listener as image points with the pen's pressure, 512 of 1024 giving 127.
TEST_F(ScriptedTablet, PenStrokeReachesListenersWithItsPressure) {
    device(screenW * 2, screenH * 2, 1024);
    PaintWindowFixture f(340, 260, 320, 240);
    f.setCurrentApp(true);
    Log log;
    f.listen(log, {kMouseLeftDown, kMouseLeftDrag, kMouseLeftUp});
    const POINT inside = f.screen(100, 100);
    pointerTo(inside);
    SendMessageA(f.paint, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    holdKeys({VK_LBUTTON});
    pen(f, 25, 35, 512, 1250);  // the pressure a packet brings is read from the next one on
    pen(f, 30, 40, 512, 1300);
    gNow = 1350;
    PostMessageA(f.paint, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
    pump();
    EXPECT_EQ(GetCapture(), f.paint);
    pen(f, 35, 45, 512, 1400);  // within 250 ms of the last send: position only
    pen(f, 40, 50, 512, 1700);
    pen(f, 50, 60, 512, 2000);
    holdKeys({});
    gNow = 2010;
    PostMessageA(f.paint, WM_LBUTTONUP, 0, MAKELPARAM(50, 60));
    pump();
    EXPECT_EQ(log.codes(), (std::vector<int32_t>{2, 1, 2, 2, 3}));
    ASSERT_EQ(log.events.size(), 5u);
    for (const Event& e : log.events)
        EXPECT_EQ(e.point.pressure, e.code == 3 ? 0 : 127) << e.code << " at " << e.point.x << ", " << e.point.y;
    EXPECT_DOUBLE_EQ(log.events[1].point.x, 20);  // client 30 less the image's place at 10
    EXPECT_DOUBLE_EQ(log.events[1].point.y, 30);
    EXPECT_DOUBLE_EQ(log.events[3].point.x, 40);
    EXPECT_DOUBLE_EQ(log.events[4].point.x, 40);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The pen's eraser end switches the palette to the eraser while it is in use,
// and the tool before comes back with the tip.
TEST_F(ScriptedTablet, TheEraserEndPicksTheEraserTool) {
    device(screenW, screenH, 1024, {"Puck", "Pressure Stylus", "Eraser"});
    paint_tools_test::ToolRig rig;
    rig.context.tool = 30;
    const HWND w = rig.window();
    auto packet = [&](int x, int y, UINT cursor, DWORD t) {
        POINT o{0, 0};
        ClientToScreen(w, &o);
        const int32_t s = TabletInfo().scale;
        TabletPacket p{cursor, 0, LONG((o.x + x + 0.5) * s), LONG((o.y + y + 0.5) * s), 0};
        gNow = t;
        queue(context(), &p);
        pump();
    };
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(40, 40));
    packet(41, 40, 2, 2000);
    ASSERT_EQ(TabletIsEraser(w), 1);
    EXPECT_EQ(rig.d->GetEffectiveTool(), 37);
    EXPECT_EQ(rig.context.tool, 37);
    packet(42, 40, 1, 2010);
    EXPECT_EQ(rig.d->GetEffectiveTool(), 30);
    EXPECT_EQ(rig.context.tool, 30);
}
