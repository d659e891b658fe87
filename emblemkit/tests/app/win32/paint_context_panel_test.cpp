// The paint context with its panel under a host's window and the Brush page:
// the pages and the record's dialog word, zoom steps, the Brush page's values,
// the pixel aspect from the settings, tools through the palette and the tool
// pages, the driver's listeners moving, and the page's slots, tip window, shapes
// and options list.
#include "paint_panel_test_support.h"

#include <commctrl.h>

#include "brush_page.h"
#include "paint_context_tessel.h"
#include "paint_tool_tables.h"
#include "tundra32_tabs.h"

using namespace paint_panel_test;
using paint_driver_test::TestPaintContext;

namespace {

// With Shift held for the thread while f runs.
template <class F>
void withShift(F f) {
    // SetKeyboardState changes the calling thread's own key table, so code that f runs on this
    // thread sees Shift through GetKeyState, with no real key pressed. f has to finish its work
    // before it returns; a message it only posted would be handled with Shift already up.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit of an entry marks the key as down; the low bit is only its toggle state.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    f();
    // Shift is left up whatever it was before. The other keys go back to what was read at the
    // start, so a change f made to them is lost.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

}  // namespace

// The context is destroyed partway through this test, so checks that need it or its panel belong
// above that point. What follows uses only the fixture's base and palette and a second context.
TEST(PaintContextPanel, PanelPagesAndTheRecordsDialogWord) {
    PanelFixture f;
    ASSERT_TRUE(f.tessel);
    ASSERT_TRUE(f.page) << "the Brush page registered itself";
    // Kept in a local because the handle is tested again with IsWindow after the context that owns
    // the panel is gone.
    HWND panel = f.tessel->PanelWindow();
    ASSERT_TRUE(panel);
    EXPECT_EQ(f.base.record.dialogWindow, panel) << "the host's dialog hook moves this window into its dialog";
    EXPECT_EQ(GetParent(panel), f.panelParent);
    // The five in their order, then the Color and Layers pages.
    EXPECT_EQ(f.tessel->PageIndex(kViewPage), 0);
    EXPECT_EQ(f.tessel->PageIndex(kBrushPage), 1);
    EXPECT_EQ(f.tessel->PageIndex(kSelectPage), 2);
    EXPECT_EQ(f.tessel->PageIndex(kTransformPage), 3);
    EXPECT_EQ(f.tessel->PageIndex(kFilterPage), 4);
    EXPECT_EQ(f.tessel->PageIndex(kColourPage), 5) << "after the five pages";
    EXPECT_EQ(f.tessel->PageIndex(kLayersPage), 6);
    // A page that is not in the panel gives -1, so an index has to be checked before it is used
    // with the tab container.
    EXPECT_EQ(f.tessel->PageIndex(kReservedPage), -1);
    EXPECT_EQ(TundraTabPage(f.tessel->Panel(), 1), f.page);
    EXPECT_EQ(TundraTabCurrentPage(f.tessel->Panel()), 1) << "the Brush page is selected";
    EXPECT_EQ(f.tessel->LayerList(), TundraTabPage(f.tessel->Panel(), 6)) << "the Layers page registered itself";
    // A tab click: the context's index and the container's agree.
    HWND tabs = FindWindowExA(panel, nullptr, "SysTabControl32", nullptr);
    ASSERT_TRUE(tabs);
    // TabCtrl_SetCurSel moves the selection without sending TCN_SELCHANGE, so the test sends that
    // notification to the panel itself, as the tab control would after a click. Without it the
    // panel would never hear of the change.
    TabCtrl_SetCurSel(tabs, 0);
    NMHDR n{tabs, UINT_PTR(GetDlgCtrlID(tabs)), UINT(TCN_SELCHANGE)};
    SendMessageA(panel, WM_NOTIFY, n.idFrom, LPARAM(&n));
    EXPECT_EQ(f.tessel->CurrentPage(), TundraTabCurrentPage(f.tessel->Panel()));
    EXPECT_EQ(f.tessel->CurrentPage(), 0);
    // The pages' values as they open.
    EXPECT_FALSE(PaintContextIsLargeCrosshair(f.context));
    EXPECT_FALSE(PaintContextIsSmallCrosshair(f.context));
    EXPECT_TRUE(PaintContextIsBrushPreviewCursor(f.context));
    EXPECT_EQ(PaintContextGetSelectionMode(f.context), 0);
    EXPECT_EQ(PaintContextGetWandTolerance(f.context), 0);
    EXPECT_EQ(PaintContextApplyFilter(f.context), 0);
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0x000000u) << "the Color page's foreground";
    // An assertion rather than an expectation, because the next line reads through the pointer.
    ASSERT_NE(PaintContextViewState(f.context), nullptr);
    EXPECT_EQ(PaintContextViewState(f.context)->gridSpacing, 50);
    EXPECT_EQ(PaintContextSelectionOptions(f.context)->tool, 11);
    // Destroyed: the panel goes and the record's word is cleared.
    PaintDriverSetContext(f.driver, nullptr);
    DeletePaintContext(&f.context);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_EQ(f.base.record.dialogWindow, nullptr);
    // A context of another kind has no panel to take a palette.
    TestPaintContext* other = new TestPaintContext;
    // The result tells the two outcomes apart: 0 here, where nothing is attached, and 1 for a
    // context that has a panel.
    EXPECT_EQ(AttachToolPalette(other, f.palette), 0);
    EXPECT_EQ(PaintContextViewState(other), nullptr);
    // Deleting takes the address of a PaintContext pointer, and the address of a pointer to the
    // derived type does not convert to that, hence this second variable.
    PaintContext* held = other;
    DeletePaintContext(&held);
}

TEST(PaintContextPanel, ZoomStepsStopAtTheEnds) {
    PanelFixture f;
    ASSERT_TRUE(f.tessel);
    // The first two cases start at the ends, 5 and 0.125, and must stay there. Zooming in from 0.4
    // gives 2, the same as from 1, so a step is not simply a fixed factor applied to the current
    // zoom.
    struct {
        float from;
        bool in;
        double expected;
    } cases[] = {{5.0f, true, 5.0}, {0.125f, false, 0.125}, {0.4f, true, 2.0}, {1.0f, true, 2.0}, {1.0f, false, 0.667f}};
    for (const auto& c : cases) {
        PaintContextShowZoom(f.context, c.from);
        if (c.in)
            PaintContextZoomIn(f.context);
        else
            PaintContextZoomOut(f.context);
        // Both sides are compared as float: 0.667f widened to double is not exactly 0.667, and the
        // expected values were written as floats.
        EXPECT_FLOAT_EQ(float(PaintContextGetZoom(f.context)), float(c.expected)) << c.from << (c.in ? " in" : " out");
    }
}

TEST(PaintContextPanel, BrushPageValues) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    EXPECT_EQ(PaintContextGetBrushOpacity(f.context), 255) << "opacity 100 at start";
    // The field is a percentage and the getter a byte: 50 * 255 / 100 is 127.5, cut to 127.
    f.setField(kBrushOpacity, 50);
    EXPECT_EQ(PaintContextGetBrushOpacity(f.context), 127);
    // A width of 0 reads back as 1, so a line is at least one pixel wide.
    f.setField(kBrushWidth, 0);
    EXPECT_EQ(PaintContextGetLineWidth(f.context), 1);
    f.setField(kBrushWidth, 7);
    EXPECT_EQ(PaintContextGetLineWidth(f.context), 7);
    f.setField(kBrushTolerance, 12);
    EXPECT_EQ(PaintContextGetBrushTolerance(f.context), 12);
    EXPECT_TRUE(PaintContextUseEdgePixels(f.context)) << "checked when the page opens";
    EXPECT_FALSE(PaintContextIsTileOn(f.context));
    // CheckDlgButton sets the check without a click notification, so the getter has to take its
    // answer from the button itself.
    CheckDlgButton(f.page, kBrushTile, BST_CHECKED);
    EXPECT_TRUE(PaintContextIsTileOn(f.context));
    // The brush opacity field still holds 50 here, so 255 shows that the transformation's opacity
    // is a value apart from the brush's. It is set and read in 0 to 255, not in percent: 100 comes
    // back as 100 below.
    EXPECT_EQ(PaintContextGetTransformOpacity(f.context), 255);
    PaintContextSetTransformOpacity(f.context, 255);
    EXPECT_EQ(PaintContextGetTransformOpacity(f.context), 255);
    PaintContextSetTransformOpacity(f.context, 100);
    EXPECT_EQ(PaintContextGetTransformOpacity(f.context), 100);
}

TEST(PaintContextPanel, PixelAspectFromTheSettings) {
    // The pixel aspect is the frame's width over its height, divided by the picture's aspect. 720
    // / 576 is 1.25, and 1.25 / (16 / 9) is 0.703125. An aspect of 0:9 cannot be used and counts
    // as 4:3, giving 1.25 / (4 / 3) = 0.9375. With only the scan mode given, NTSC stands for 720 x
    // 486 at 4:3.
    const struct {
        const char* settings;
        double expected;
    } cases[] = {
        {"[Configuration]\nHorzResolution=720\nVertResolution=576\nAspect=16:9\n", 0.703125},
        {"[Configuration]\nHorzResolution=720\nVertResolution=576\nAspect=0:9\n", 0.9375},
        {"[Configuration]\nScanMode=NTSC\n", 720.0 / 486 / (4.0 / 3)},
    };
    for (const auto& c : cases) {
        PanelFixture f;
        // Assigned after the fixture has built its context, so the aspect must come from the
        // settings as they are when it is asked for, not from those at creation.
        f.base.host.settings = f.base.work.settings(c.settings);
        EXPECT_NEAR(PaintContextGetPixelAspect(f.context), c.expected, 1e-9) << c.settings;
    }
}

TEST(PaintContextPanel, ToolsThroughThePaletteAndTheToolPages) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    EXPECT_EQ(PaintContextGetTool(f.context), 39) << "no palette yet: nothing pressed";
    ASSERT_EQ(AttachToolPalette(f.context, f.palette), 1);
    EXPECT_TRUE(buttonPressed(f.button(30902))) << "attaching selects tool 39";
    PaintContextSetTool(f.context, 70);
    EXPECT_EQ(PaintContextGetTool(f.context), 70);
    EXPECT_EQ(PaintContextGetToolClass(f.context), 10);
    EXPECT_TRUE(buttonPressed(f.button(30910)));
    EXPECT_EQ(f.option(), "Clone") << "the Brush page shows the tool's options entry";
    // With flags of 0 or 1, a sum of 4 means that all four channels are on.
    const PaintChannelFlags flags = PaintContextGetChannelFlags(f.context);
    EXPECT_EQ(flags.red + flags.green + flags.blue + flags.alpha, 4);
    // A temporary tool is taken once and given back once: asking for the same tool again while it
    // is held returns false, and so does a second restore. The options list follows both ways,
    // from Clone to Offset and back.
    EXPECT_TRUE(PaintContextSetToolTemporarily(f.context, 3));
    EXPECT_EQ(f.option(), "Offset");
    EXPECT_FALSE(PaintContextSetToolTemporarily(f.context, 3));
    EXPECT_TRUE(PaintContextRestoreTool(f.context));
    EXPECT_EQ(f.option(), "Clone");
    EXPECT_FALSE(PaintContextRestoreTool(f.context));
    // A tool without an options entry leaves the list where it is.
    PaintContextSetTool(f.context, 19);
    EXPECT_EQ(f.option(), "Clone");
    // The options list's choice selects its tool.
    f.choose(kBrushOptionsCombo, 13);
    // Here the control runs the other way: the list's choice sets the tool, and the palette's
    // button follows it.
    EXPECT_EQ(PaintContextGetTool(f.context), 33);
    EXPECT_TRUE(buttonPressed(f.button(30945)));
}

TEST(PaintContextPanel, ANewDriverTakesAllFourListeners) {
    PanelFixture f;
    PaintDriverTessel* other = f.base.hosted();
    // Counts are compared with those taken beforehand, since a driver may already have listeners
    // of its own.
    int32_t before[4], was[4];
    for (int i = 0; i < 4; ++i) {
        before[i] = other->ListenerCount(i);
        was[i] = f.driver->ListenerCount(i);
    }
    PaintContextSetDriver(f.context, other);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(other->ListenerCount(i), before[i] + 1) << i;
        EXPECT_EQ(f.driver->ListenerCount(i), was[i] - 1) << i;
    }
    EXPECT_TRUE(PaintContextIsDriver(f.context, other));
    // Setting the driver it already has must not register the listeners twice, or each event would
    // be reported twice.
    PaintContextSetDriver(f.context, other);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(other->ListenerCount(i), before[i] + 1) << "the same driver again: " << i;
    // Relinking replaces the layer listener, index 3, rather than adding one, so the count stays
    // the same.
    PaintContextRelinkLayerListener(f.context);
    EXPECT_EQ(other->ListenerCount(3), before[3] + 1);
    // The context returns to the first driver before the other is removed; otherwise its listeners
    // would still be registered with a driver that is going away.
    PaintContextSetDriver(f.context, f.driver);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(other->ListenerCount(i), before[i]) << i;
    f.base.remove(other);
}

TEST(PaintContextPanel, TipWindowDragAndTheRequestsLimits) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    HWND tip = GetDlgItem(f.page, kBrushTipWindow);
    ASSERT_TRUE(tip);
    const double start = f.spec()->size;
    SendMessageA(tip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Three pixels to the right of the press add 3 to the size.
    SendMessageA(tip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(13, 10));
    EXPECT_DOUBLE_EQ(f.spec()->size, start + 3);
    SendMessageA(tip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 10));
    EXPECT_DOUBLE_EQ(f.spec()->size, 64) << "past 64";
    // The low word holds 65336, which is -200 as a signed 16-bit value. The drag must read it
    // signed, as happens when the mouse is captured and leaves the window to the left; read
    // unsigned it would end at 64 instead of 1.
    SendMessageA(tip, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(uint16_t(-200), 10));
    EXPECT_DOUBLE_EQ(f.spec()->size, 1) << "below 1";
    SendMessageA(tip, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    SendMessageA(tip, WM_MOUSEMOVE, 0, MAKELPARAM(40, 10));
    EXPECT_DOUBLE_EQ(f.spec()->size, 1) << "no drag after the release";
    // Angles wrap into one turn, while size and aspect stop at their limits: -10 + 360 is 350, 725
    // - 720 is 5, and an aspect of 400 becomes 100. The values travel as pointers to doubles,
    // which works because SendMessage returns only after the page has read them.
    double angle = -10;
    SendMessageA(f.page, kBrushSetAngle, 0, LPARAM(&angle));
    EXPECT_DOUBLE_EQ(f.spec()->angle, 350);
    angle = 725;
    SendMessageA(f.page, kBrushSetAngle, 0, LPARAM(&angle));
    EXPECT_DOUBLE_EQ(f.spec()->angle, 5);
    double aspect = 400;
    SendMessageA(f.page, kBrushSetAspect, 0, LPARAM(&aspect));
    EXPECT_DOUBLE_EQ(f.spec()->aspect, 100);
    double size = 20;
    SendMessageA(f.page, kBrushSetSize, 0, LPARAM(&size));
    double back = 0;
    SendMessageA(f.page, kBrushGetSize, 0, LPARAM(&back));
    EXPECT_DOUBLE_EQ(back, 20);
    SendMessageA(f.page, kBrushSetSize, 0, 0);  // the stored value again
    EXPECT_DOUBLE_EQ(f.spec()->size, 20);
}

TEST(PaintContextPanel, ShapeButtonsAndReset) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    f.click(kBrushRectangular);
    EXPECT_EQ(f.spec()->shape, -1);
    withShift([&] { f.click(kBrushRectangular); });
    EXPECT_EQ(f.spec()->shape, 1) << "Shift: a diamond";
    f.click(kBrushElliptical);
    EXPECT_EQ(f.spec()->shape, 2);
    // The Pixel button sets several values at once: the rectangular shape, size 1 and angle 0.
    // Slot 0 is left with these, which the reset checks below rely on.
    f.click(kBrushPixel);
    EXPECT_EQ(f.spec()->shape, -1);
    EXPECT_EQ(f.spec()->size, 1);
    EXPECT_EQ(f.spec()->angle, 0);
    // Slot 0 changed, then slot 3 changed; Reset restores slot 3 only, Shift+Reset all.
    BrushSpec* first = f.spec();
    // From here f.spec() gives slot 3, while the pointer taken before still refers to slot 0. Both
    // resets are checked through that old pointer, so a slot's record has to be changed in place
    // and not replaced.
    f.click(kBrushFirstSlot + 3);
    EXPECT_EQ(BrushPageCurrentSlot(f.page), 3);
    double size = 12;
    SendMessageA(f.page, kBrushSetSize, 0, LPARAM(&size));
    EXPECT_EQ(f.spec()->size, 12);
    f.click(kBrushReset);
    EXPECT_EQ(f.spec()->size, 40);
    EXPECT_EQ(first->size, 1) << "the other slot keeps its change";
    withShift([&] { f.click(kBrushReset); });
    // Each slot has its own starting values: size 5 for slot 0, against 40 for slot 3.
    EXPECT_EQ(first->size, 5);
    EXPECT_EQ(first->shape, 2);
}

TEST(PaintContextPanel, OptionsListShowsTheToolsControls) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    ASSERT_EQ(AttachToolPalette(f.context, f.palette), 1);
    f.choose(kBrushOptionsCombo, 10);  // "Offset"
    EXPECT_EQ(f.option(), "Offset");
    EXPECT_EQ(PaintContextGetTool(f.context), 3) << "the choice selects the tool";
    EXPECT_TRUE(f.shown(kBrushOpacity));
    for (int id : {int(kBrushEdgeCombo), int(kBrushEdgeLabel), int(kBrushTile), int(kBrushAlign), int(kBrushEdgePixels),
                   int(kBrushTolerance), int(kBrushWidth), int(kBrushTexture), int(kBrushFingerPaint)})
        EXPECT_FALSE(f.shown(id)) << id;
    f.choose(kBrushOptionsCombo, 4);  // "Alpha Tolerance Fill"
    EXPECT_TRUE(f.shown(kBrushTolerance));
    f.choose(kBrushOptionsCombo, 8);  // "Clone": tile and align
    EXPECT_TRUE(f.shown(kBrushTile));
    EXPECT_TRUE(f.shown(kBrushAlign));
    EXPECT_TRUE(f.shown(kBrushEdgeCombo));
    // An entry's values are its own: opacity set for Smear stays with Smear.
    f.choose(kBrushOptionsCombo, 11);  // "Smear", opacity 70
    // In whole numbers 70 * 255 / 100 is 178, and the 40 set below gives 102.
    EXPECT_EQ(PaintContextGetBrushOpacity(f.context), 70 * 255 / 100);
    f.setField(kBrushOpacity, 40);
    // Sent in the control's own name, with its id in the low word and its window in lParam, while
    // Smear is still the chosen entry. The opacity must be Smear's before the list moves on.
    SendMessageA(f.page, WM_COMMAND, MAKEWPARAM(kBrushOpacity, 4), LPARAM(GetDlgItem(f.page, kBrushOpacity)));
    f.choose(kBrushOptionsCombo, 12);
    EXPECT_EQ(PaintContextGetBrushOpacity(f.context), 255);
    f.choose(kBrushOptionsCombo, 11);
    EXPECT_EQ(PaintContextGetBrushOpacity(f.context), 40 * 255 / 100);
}

TEST(PaintContextPanel, StrokeTakesTheTipAndItsCopy) {
    PanelFixture f;
    ASSERT_TRUE(f.page);
    f.choose(kBrushEdgeCombo, 0);  // "Hard Edge"
    // Size 10 with aspect 1 makes a round tip of radius 5, on which the distances below depend.
    double size = 10, aspect = 1;
    SendMessageA(f.page, kBrushSetSize, 0, LPARAM(&size));
    SendMessageA(f.page, kBrushSetAspect, 0, LPARAM(&aspect));
    BrushStrokeParams p{};
    PaintContextGetBrushStroke(f.context, &p);
    ASSERT_TRUE(p.tip);
    ASSERT_TRUE(p.tipCopy);
    EXPECT_EQ(p.tipCopy->width, p.tip->width);
    // Whole-number halves: the centre pixel, and also the half sizes the stroke is given.
    const int cx = p.tip->width / 2, cy = p.tip->height / 2;
    EXPECT_EQ(p.halfWidth, cx);
    EXPECT_EQ(p.halfHeight, cy);
    // The copy holds one byte of coverage for each pixel, in rows that are pitch bytes apart.
    auto at = [&](int x, int y) { return p.tipCopy->rows[ptrdiff_t(y) * p.tipCopy->pitch + x]; };
    EXPECT_EQ(at(cx, cy), 255) << "full brush at the centre";
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(cx + 7, cy), 0) << "outside the disc";
    // Counts the covered pixels of the middle row. A disc 10 across covers 10 or 11 of them,
    // depending on how it lies on the pixel grid, so both are accepted.
    int across = 0;
    for (int x = 0; x < p.tip->width; ++x) across += at(x, cy) > 0;
    EXPECT_GE(across, 10);
    EXPECT_LE(across, 11);
    // The two hold the same shape with opposite meanings: full brush is 255 in the copy but black
    // in the tip image.
    EXPECT_EQ(WrenImagePixel(p.tip, cx, cy) & 0xFFFFFF, 0u) << "the tip shows full brush as black";
    EXPECT_EQ(p.softFlag, 0u);
    EXPECT_EQ(p.edgeMode, 1u);
    EXPECT_EQ(p.opacity, 255);
    // Only the edge choice changes before the same structure is filled again: the hard edge gave
    // mode 1 with no soft flag, and this one gives mode 2 with the flag set.
    f.choose(kBrushEdgeCombo, 2);
    PaintContextGetBrushStroke(f.context, &p);
    EXPECT_EQ(p.edgeMode, 2u);
    EXPECT_NE(p.softFlag, 0u);
}
