// End to end through the palette and the panel: a paint context with its Brush
// page and the plug-in's palette over a hosted driver on a black document; the
// palette's Brush button and the Color page's white chosen, a stroke at the
// page's opacity 50 lays white at half strength along its path.
#include "paint_panel_test_support.h"

#include "brush_page.h"
#include "paint_context_tessel.h"

using namespace paint_panel_test;

namespace {

struct StrokeRig {
    paint_driver_test::DriverFixture base{400, 300};
    ControlLibraries controls;
    HWND panelParent = nullptr;
    HWND palette = nullptr;
    PaintContext* context = nullptr;
    PaintDriverTessel* d = nullptr;

    StrokeRig() {
        base.host.settings = base.work.settings("[Configuration]\nHorzResolution=640\nVertResolution=480\n");
        panelParent = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 380, 320, base.frame, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        context = NewPaintContext(&base.host, &base.record, panelParent);
        d = base.hosted(200, 150, context);
        PaintDriverSetContext(d, context);
        WrenImage* black = WrenImageCreate(200, 150, 1);
        WrenImageFillPixel(black, 0xFF000000u);
        d->LoadImage(black);
        WrenImageFree(black);
        SetPropA(d->Window(), kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
        // The palette forwards its commands to the paint window, as a host's palette does.
        palette = CreateDialogParamA(base.plugin.handle(), MAKEINTRESOURCEA(30107), base.frame, ForwardingPaletteDlgProc,
                                     reinterpret_cast<LPARAM>(d->Window()));
        ToolPaletteSubclass(palette);
        AttachToolPalette(context, palette);
        paint_test::pump();
    }
    ~StrokeRig() {
        DestroyWindow(palette);
        PaintDriverSetContext(d, nullptr);
        DeletePaintContext(&context);
        base.remove(d);
    }
    LPARAM at(int32_t x, int32_t y) const {
        int32_t wx = x, wy = y;
        ImagePointToWindow(d->Window(), &wx, &wy);
        return MAKELPARAM(wx + 1, wy + 1);
    }
    void send(UINT message, WPARAM w, int32_t x, int32_t y) { SendMessageA(d->Window(), message, w, at(x, y)); }
    uint32_t pixel(int32_t x, int32_t y) {
        WrenImage* layer = d->GetCurrentLayerImage();
        const uint32_t v = WrenImagePixel(layer, x, y);
        WrenImageFree(layer);
        return v;
    }
};

}  // namespace

TEST(PaintPaletteStroke, TheBrushButtonAndTheBrushPagesOpacityPaintHalfWhite) {
    StrokeRig rig;
    ASSERT_TRUE(rig.palette);
    auto* tessel = dynamic_cast<PaintContextTessel*>(rig.context);
    ASSERT_TRUE(tessel && tessel->BrushPage());
    HWND page = tessel->BrushPage();
    EXPECT_EQ(PaintContextGetTool(rig.context), 39);
    // The Brush tool's button: its command reaches the paint window, which selects the tool.
    SendMessageA(GetDlgItem(rig.palette, 30903), BM_CLICK, 0, 0);
    paint_test::pump();
    EXPECT_EQ(PaintContextGetTool(rig.context), 30) << "the palette's choice reached the context";
    // A hard round brush of 9 at opacity 50.
    SendDlgItemMessageA(page, kBrushEdgeCombo, CB_SETCURSEL, 0, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(kBrushEdgeCombo, CBN_SELCHANGE), LPARAM(GetDlgItem(page, kBrushEdgeCombo)));
    double size = 9;
    SendMessageA(page, kBrushSetSize, 0, LPARAM(&size));
    SetPositionerWhole(page, kBrushOpacity, 50);
    ASSERT_EQ(PaintContextGetBrushOpacity(rig.context), 127);
    // A white foreground on the Color page (it starts black).
    PaintContextSetCurrentColour(rig.context, 0x00FFFFFF);

    rig.send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 70);
    rig.send(WM_MOUSEMOVE, MK_LBUTTON, 80, 70);
    SendMessageA(rig.d->Window(), WM_TIMER, kPaintStrokeTimer, 0);
    rig.send(WM_MOUSEMOVE, MK_LBUTTON, 130, 70);
    SendMessageA(rig.d->Window(), WM_TIMER, kPaintStrokeTimer, 0);
    rig.send(WM_MOUSEMOVE, MK_LBUTTON, 170, 70);
    SendMessageA(rig.d->Window(), WM_TIMER, kPaintStrokeTimer, 0);
    rig.send(WM_LBUTTONUP, 0, 170, 70);
    EXPECT_TRUE(rig.d->Modified());
    for (int x : {35, 60, 90, 120, 150}) {
        const uint32_t p = rig.pixel(x, 70);
        for (int shift : {0, 8, 16}) {
            const uint32_t c = (p >> shift) & 255;
            EXPECT_TRUE(c == 127 || c == 128) << "x " << x << ": " << std::hex << p;
        }
    }
    EXPECT_EQ(rig.pixel(90, 40) & 0xFFFFFF, 0u) << "away from the path";
}
