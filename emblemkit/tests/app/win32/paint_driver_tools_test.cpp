// The paint tools on a driver with its window: the edit guard of the document
// edits, tool commands, cursors and hints, the effective tool, selections,
// strokes, fills, lines, clone and the colour picker.
#include "paint_tools_test_support.h"

#include "free_transform.h"
#include "paint_fills.h"
#include "tundra32_menus.h"

using namespace paint_tools_test;

namespace {

// Kept as a plain aggregate so a test can write an expected rectangle in braces and compare all
// four edges at once. ToolRig has a Bounds type of its own, which the rig tests use instead.
struct Bounds {
    int32_t l, t, r, b;
    bool operator==(const Bounds& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

// Reads the bounds through the layer manager's BeginPaint and EndPaint, which must stay paired,
// and not through the driver's BeginEdit. The array starts at zero, so no edge is ever read
// uninitialised.
Bounds selectionBounds(PaintDriver* d) {
    int32_t r[4] = {};
    PaintEngine* e = d->GetLayerManager()->BeginPaint();
    PaintEngineGetSelectionBounds(e, r);
    d->GetLayerManager()->EndPaint(e, 0);
    return {r[0], r[1], r[2], r[3]};
}

// Changes the selection straight on the engine, inside the driver's BeginEdit and EndEdit pair. It
// does not ask PassEditGuard first, so call it with no stroke or transformation open.
void selectRect(PaintDriver* d, int32_t l, int32_t t, int32_t r, int32_t b) {
    PaintEngine* e = d->BeginEdit();
    PaintEngineSelectRectangle(e, 0, l, t, r, b);
    d->EndEdit(e, true);
}

}  // namespace

// The guard commits a shown transformation before the edit and stops the edit
// while a stroke is open; a selection covering everything does not move.
TEST(PaintDriverEditGuard, CommitsATransformationAndStopsDuringAStroke) {
    DriverFixture f;
    TestPaintContext context;
    PaintDriverTessel* d = f.hosted(64, 48, &context);
    selectRect(d, 10, 10, 20, 20);
    // The start is read back from the engine, and the later expectations are offsets from it.
    const Bounds start = selectionBounds(d);

    EXPECT_TRUE(d->PassEditGuard());
    d->OffsetSelection(5, 3);
    EXPECT_EQ(selectionBounds(d), (Bounds{start.l + 5, start.t + 3, start.r + 5, start.b + 3}));

    d->BeginStroke(30, 30, 255);
    ASSERT_TRUE(d->StrokeOpen());
    EXPECT_FALSE(d->PassEditGuard());
    // This move is refused because the stroke is open. The bounds read after EndStroke therefore
    // still show start.l + 5; a move that got through would give start.l + 10.
    d->OffsetSelection(5, 0);
    d->EndStroke(false);
    EXPECT_EQ(selectionBounds(d).l, start.l + 5);

    d->BeginTransform(false);
    ASSERT_TRUE(d->TransformShown());
    // The guard has a side effect as well as an answer: it returns true, and the transformation is
    // no longer shown afterwards. The next move, (-5, -3), cancels the earlier (5, 3), so the
    // bounds must equal the start exactly.
    EXPECT_TRUE(d->PassEditGuard());
    EXPECT_FALSE(d->TransformShown());
    d->OffsetSelection(-5, -3);
    EXPECT_EQ(selectionBounds(d), start);

    PaintEngine* e = d->BeginEdit();
    PaintEngineSelectNone(e);  // nothing selected: the whole document
    d->EndEdit(e, true);
    // The edits above set the modified flag, so it is cleared here, after EndEdit. Modified()
    // staying false below then says something about OffsetSelection alone.
    d->MarkSaved();
    const Bounds all = selectionBounds(d);
    d->OffsetSelection(4, 4);
    EXPECT_EQ(selectionBounds(d), all);
    EXPECT_FALSE(d->Modified());
    // The driver was given a pointer to the local context, so it is deleted here, before the
    // context goes out of scope.
    f.remove(d);
}

TEST(PaintToolCommands, CommandsCursorsAndHints) {
    ToolRig rig;
    ToolContext& c = rig.context;
    rig.command(30921);
    EXPECT_EQ(c.tool, 11);
    rig.command(30903);
    EXPECT_EQ(c.tool, 30);
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30605));
    EXPECT_STREQ(rig.d->GetToolHint(30), "Brush tool - Alt uses the background color.");

    // Each row gives a tool, the keys held, the cursor expected and the end of the hint. Since the
    // end alone is compared, a row may leave out the words before it, as the first two rows do.
    const struct {
        int32_t tool;
        std::initializer_list<int> keys;
        int cursor, hint;
        const char* hintEnd;
    } cases[] = {
        {11, {VK_SHIFT, VK_MENU}, 30651, 1123, "Shift+Alt intersects with the current selection."},
        {11, {VK_SHIFT}, 30649, 1121, "Shift adds to the current selection"},
        {1, {VK_CONTROL}, 30602, 1000, "Zoom tool - Alt zooms out."},
        {61, {VK_MENU}, 30603, 1031, "Move tool - Alt pastes copies while transforming."},
        {61, {VK_CONTROL}, 30603, 1032, "Move tool - Ctrl pastes a copy when mouse button is pressed."},
        {70, {VK_MENU}, 30647, 1360, "Clone tool - set clone source. Shift clones a copy of the current selection."},
        {41, {}, 30617, 1300, "Fill tool - Alt uses the background color."},
    };
    for (const auto& k : cases) {
        c.tool = k.tool;
        holdKeys(k.keys);
        EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(k.cursor)) << k.tool;
        // The hint is looked up for the effective tool, not for the one set in the context. With
        // tool 70 and Alt the effective tool is 71, and the row expects the text of 71.
        const char* hint = rig.d->GetToolHint(rig.d->GetEffectiveTool());
        // Stops the test before a null hint would be used to build the std::string below.
        ASSERT_NE(hint, nullptr) << k.tool;
        const std::string text = hint;
        EXPECT_EQ(text.substr(text.size() - std::strlen(k.hintEnd)), k.hintEnd) << k.tool;
    }
    releaseKeys();
    c.tool = 5;  // no entry: the cursor is hidden
    EXPECT_EQ(rig.d->GetCursor(0, 0), nullptr);
    EXPECT_EQ(rig.d->GetToolHint(5), nullptr);
    c.tool = 30;
    c.smallCrosshair = true;  // the tool's cursor only with Caps Lock on
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30623));
    holdKeys({VK_CAPITAL});
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30605));
    // Caps Lock inverts the setting; it does not force one cursor. Setting on with Caps Lock off
    // gives 30623, both on give 30605, and setting off with Caps Lock on gives 30623 again. With
    // both off the brush had 30605 at the top of the test.
    c.smallCrosshair = false;
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30623));
    releaseKeys();

    // Every cursor of the tables is in the plug-in.
    for (const auto& key : PaintCursorKeys())
        if (key.second > 0) EXPECT_NE(rig.cursor(key.second), nullptr) << key.second;
}

TEST(PaintToolCommands, SpacePansAndTheRightClickMenuChoosesATool) {
    ToolRig rig;
    rig.context.tool = 41;
    holdKeys({VK_SPACE});
    rig.key(VK_SPACE, true);
    // Space changes the effective tool while it is held. The test sets 41 once, so the return to
    // 41 below shows that the chosen tool was kept.
    EXPECT_EQ(rig.d->GetEffectiveTool(), 2);
    // The Win32 GetCursor gives the cursor really set on the system, where the driver's own
    // GetCursor gives the one it would choose.
    EXPECT_EQ(GetCursor(), rig.cursor(30602));
    releaseKeys();
    rig.key(VK_SPACE, false);
    EXPECT_EQ(rig.d->GetEffectiveTool(), 41);
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30617));

    // Cleared so that entry 0, read at the end of the test, is the menu of the first right click.
    TundraClearMessageLog();
    TundraScriptPopupMenu(30907);
    rig.send(WM_RBUTTONUP, 0, 20, 20);
    EXPECT_EQ(rig.context.tool, 44) << "the Line tool chosen from the menu";
    TundraScriptPopupMenu(0);
    rig.send(WM_RBUTTONUP, 0, 20, 20);
    EXPECT_EQ(rig.context.tool, 44) << "a dismissed menu changes nothing";
    TundraScriptPopupMenu(-1);
    char title[64] = {};
    // Index -1 asks for the number of entries. Both right clicks must have opened a menu, the
    // dismissed one included.
    ASSERT_GE(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 2);
    TundraMessageLog(0, title, sizeof title, nullptr, 0);
    EXPECT_STREQ(title, "Menu IDR_PAINT_TOOLS");
}

TEST(PaintToolEffective, SelectionMoveEraserPenAndCloneSteps) {
    ToolRig rig;
    ToolContext& c = rig.context;
    // Selection mode 4 turns tool 11 into 20 but leaves tool 16 as it is, so the mode applies to
    // some selection tools and not to others.
    c.selectionMode = 4;
    c.tool = 11;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 20);
    c.tool = 16;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 16);
    c.selectionMode = 0;

    // The clone state is shared by all drivers and outlives a test. The image is freed before the
    // struct is reset, because the reset drops the pointer to it.
    PaintCloneState& clone = PaintClone();
    WrenImageFree(clone.source);
    clone = PaintCloneState{};
    c.tool = 70;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 71) << "no source: set the source";
    EXPECT_EQ(rig.d->GetCursor(0, 0), rig.cursor(30647));
    EXPECT_STREQ(rig.d->GetToolHint(71),
                 "Clone tool - set clone source. Shift clones a copy of the current selection.");
    rig.stroke({{30, 30}});  // the source is set
    ASSERT_NE(clone.source, nullptr);
    EXPECT_EQ(clone.window, rig.window());
    EXPECT_EQ(rig.d->GetEffectiveTool(), 70);
    // With a source set, the answer depends on the aligned setting, the destination and the keys.
    // Aligned without a destination gives 72, and Alt does not change that; not aligned, Alt gives
    // 71 and Alt with Ctrl gives 72.
    c.aligned = true;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 72) << "aligned without a destination";
    holdKeys({VK_MENU});
    rig.d->RefreshModifiers();
    EXPECT_EQ(rig.d->GetEffectiveTool(), 72);
    // The setting is read at the time of the call: the answer changes from 72 to 71 with no
    // further RefreshModifiers.
    c.aligned = false;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 71);
    holdKeys({VK_MENU, VK_CONTROL});
    rig.d->RefreshModifiers();
    EXPECT_EQ(rig.d->GetEffectiveTool(), 72);
    releaseKeys();
    rig.d->RefreshModifiers();
}

TEST(PaintToolSelections, RectanglesCombineAndCollapsedShapesClear) {
    ToolRig rig;
    ToolContext& c = rig.context;
    c.tool = 11;
    // The rectangle runs from the first point to the last; the middle point leaves no trace in the
    // result. Right and bottom are exclusive.
    rig.stroke({{10, 10}, {20, 15}, {40, 30}});
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{10, 10, 40, 30}));
    EXPECT_TRUE(rig.d->Modified());
    holdKeys({VK_SHIFT});  // adds
    rig.stroke({{50, 50}, {60, 70}});
    // These are the bounds of two separate rectangles, (10, 10)-(40, 30) and (50, 50)-(60, 70), so
    // they also span the gap between them.
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{10, 10, 60, 70}));
    // A holdKeys call replaces the keys held before. Were Shift still down, this stroke would
    // intersect and leave (45, 45)-(60, 70) in place of the first rectangle.
    holdKeys({VK_MENU});  // subtracts
    rig.stroke({{45, 45}, {70, 80}});
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{10, 10, 40, 30}));
    holdKeys({VK_SHIFT, VK_MENU});  // intersects
    rig.stroke({{30, 20}, {80, 80}});
    // The overlap of (10, 10)-(40, 30) with (30, 20)-(80, 80).
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{30, 20, 40, 30}));
    releaseKeys();
    holdKeys({VK_SHIFT});
    rig.stroke({{5, 5}, {5, 50}});  // the start column: no selection, and not in replace mode
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{30, 20, 40, 30}));
    releaseKeys();
    rig.stroke({{5, 5}, {5, 50}});  // replace mode: cleared
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{0, 0, 0, 0}));

    c.tool = 13;  // a lasso of two points clears
    rig.stroke({{10, 10}, {30, 40}, {50, 10}});
    EXPECT_EQ(rig.selection().t, 10);
    rig.stroke({{10, 10}});
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{0, 0, 0, 0}));

    c.tool = 18;
    rig.stroke({{5, 33}, {5, 35}});
    // Tool 18 selects one row over the full width of 160, at the release (y 35) and not at the
    // press (y 33). Tool 17 below does the same for a column: x 12 to 13 over the full height of
    // 120.
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{0, 35, 160, 36}));
    c.tool = 17;
    rig.stroke({{12, 5}});
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{12, 0, 13, 120}));
}

TEST(PaintToolSelections, LinearLassoStaysOpenUntilCtrlOrADoubleClick) {
    ToolRig rig;
    rig.context.tool = 14;
    // Every press and release adds a corner to the same open outline, so three strokes make three
    // corners and no selection yet.
    rig.stroke({{10, 10}});
    rig.stroke({{60, 10}});
    rig.stroke({{60, 50}});
    EXPECT_EQ(rig.selection(), (ToolRig::Bounds{0, 0, 0, 0})) << "still open";
    holdKeys({VK_CONTROL});
    // Ctrl has to be down for this click, which both adds the corner (10, 50) and closes the
    // outline.
    rig.press(10, 50);
    rig.release(10, 50);
    releaseKeys();
    const ToolRig::Bounds closed = rig.selection();
    EXPECT_EQ(closed.l, 10);
    EXPECT_EQ(closed.t, 10);
    // The right and bottom edges are allowed to fall one pixel short of the corners at 60 and 50.
    EXPECT_GE(closed.r, 59);
    EXPECT_GE(closed.b, 49);

    // Starts the second half from an empty selection, so that the bounds checked at the end come
    // from the double click.
    rig.d->SelectNone();
    rig.stroke({{20, 20}});
    rig.stroke({{70, 20}});
    rig.stroke({{70, 60}});
    rig.press(20, 60);
    rig.release(20, 60);
    // Windows sends a double click as down, up, double click, up; the messages here keep that
    // order.
    rig.send(WM_LBUTTONDBLCLK, MK_LBUTTON, 20, 60);
    rig.release(20, 60);
    EXPECT_EQ(rig.selection().l, 20) << "the double click closes the outline";
    EXPECT_EQ(rig.selection().t, 20);
}

namespace {
// Compares the colour bytes and ignores the top byte, so alpha does not affect the answer.
bool isWhite(uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }
bool isBlack(uint32_t p) { return (p & 0xFFFFFF) == 0; }
}  // namespace

// Samples come on the timer: the first tick after the press paints from the
// press to half way to its point, each later one on along the curve; the last
// half-interval up to the release stays unpainted.
TEST(PaintToolStrokes, TicksPaintAlongThePathAndStopBeforeItsEnd) {
    ToolRig rig;
    rig.press(20, 60);
    EXPECT_TRUE(rig.d->StrokeOpen());
    rig.drag(60, 60);
    // The first tick paints from 20 to half way to 60, which is 40. The probe at 30 is therefore
    // white.
    rig.tick();
    EXPECT_TRUE(isWhite(WrenImagePixel(CorvaneViewImage(rig.d->View()), 30, 60))) << "the view shows the stroke";
    {
        // ... and the window too, without waiting for a paint message.
        int32_t wx = 30, wy = 60;
        // Converts the position in place from image to window coordinates. The capture is indexed
        // by row times client width plus column.
        ImagePointToWindow(rig.window(), &wx, &wy);
        RECT client{};
        GetClientRect(rig.window(), &client);
        const std::vector<uint32_t> shown = windowPixels(rig.window());
        EXPECT_EQ(shown[size_t(wy) * size_t(client.right) + size_t(wx)], 0xFFFFFFu);
        EXPECT_EQ(shown[size_t(wy) * size_t(client.right) + size_t(wx) + 60], 0u) << "ahead of the stroke";
    }
    rig.drag(100, 60);
    // The path now reaches the middle of 60 and 100, which is 80; the tick at 140 takes it on to
    // 120.
    rig.tick();
    rig.drag(140, 60);
    rig.tick();
    rig.release(140, 60);
    EXPECT_FALSE(rig.d->StrokeOpen());
    EXPECT_TRUE(rig.d->Modified());
    for (int x : {20, 40, 80, 100, 115}) EXPECT_TRUE(isWhite(rig.pixel(x, 60))) << x;
    EXPECT_TRUE(isBlack(rig.pixel(60, 50))) << "a 9-pixel brush";
    // The release acts as one more sample. It falls on the last tick's own point, so half way
    // between the two is 140 itself, and the paint runs on from 120 to there.
    EXPECT_TRUE(isWhite(rig.pixel(140, 60))) << "the release at the last tick's point ends there";
    EXPECT_TRUE(isBlack(rig.pixel(150, 60)));

    // A release without a tick paints half way from the press.
    rig.press(20, 100);
    rig.release(120, 100);
    // Half way from 20 to 120 is 70, and the 9-pixel brush reaches 4 further, to 74. So 60 is
    // white and 80 is black.
    EXPECT_TRUE(isWhite(rig.pixel(60, 100)));
    EXPECT_TRUE(isBlack(rig.pixel(80, 100)));
    rig.d->Undo();
    EXPECT_TRUE(isBlack(rig.pixel(60, 100)));
    // One Undo takes back the second stroke and leaves the first.
    EXPECT_TRUE(isWhite(rig.pixel(40, 60)));
}

TEST(PaintToolFills, AlphaValuesColoursAndTheLineBand) {
    ToolRig rig(160, 120, 0xFF202020);
    ToolContext& c = rig.context;
    c.tool = 49;  // Alpha Fill at full opacity: alpha 0, with Alt 255
    rig.stroke({{5, 5}});
    // The top byte of a pixel is its alpha.
    EXPECT_EQ(rig.pixel(50, 50) >> 24, 0u);
    holdKeys({VK_MENU});
    rig.stroke({{5, 5}});
    releaseKeys();
    EXPECT_EQ(rig.pixel(50, 50) >> 24, 255u);

    c.tool = 47;  // alpha gradient at opacity 255: 255 to 0, swapped with Alt
    rig.stroke({{0, 10}, {159, 10}});
    // The limits leave room for the ramp: two pixels in from either end of 0 to 159 the alpha has
    // moved by about 3, to roughly 252 and 3.
    EXPECT_GT(rig.pixel(2, 50) >> 24, 240u);
    EXPECT_LT(rig.pixel(157, 50) >> 24, 15u);
    holdKeys({VK_MENU});
    rig.stroke({{0, 10}, {159, 10}});
    releaseKeys();
    EXPECT_LT(rig.pixel(2, 50) >> 24, 15u);
    EXPECT_GT(rig.pixel(157, 50) >> 24, 240u);

    c.tool = 41;  // the fill takes the foreground, with Alt the background
    rig.stroke({{5, 5}});
    EXPECT_EQ(rig.pixel(70, 70) & 0xFFFFFF, 0xFFFFFFu);
    // This fill also leaves the document black, which the line checks below rely on.
    holdKeys({VK_MENU});
    rig.stroke({{5, 5}});
    releaseKeys();
    EXPECT_EQ(rig.pixel(70, 70) & 0xFFFFFF, 0u);

    c.tool = 44;  // a line of width 3 from (10, 10) to (50, 10): the band rows 8 to 11
    c.lineWidth = 3;
    rig.stroke({{10, 10}, {30, 10}, {50, 10}});
    for (int y : {9, 10, 11}) EXPECT_TRUE(isWhite(rig.pixel(30, y))) << y;
    // Rows 13 and 6 lie two rows outside the band, and x 53 lies beyond the line's end at 50.
    EXPECT_TRUE(isBlack(rig.pixel(30, 13)));
    EXPECT_TRUE(isBlack(rig.pixel(30, 6)));
    EXPECT_TRUE(isBlack(rig.pixel(53, 10)));
}

// Clone source in one view, that view closed, cloning in another: the source
// image lives on, the crosshair calls of the closed view are gone.
TEST(PaintToolClone, ASourceOutlivesItsViewWithoutItsCrosshair) {
    // A source left by an earlier test would make the first stroke clone when it should set the
    // source, so the shared state is emptied first.
    PaintCloneState& clone = PaintClone();
    WrenImageFree(clone.source);
    clone = PaintCloneState{};
    // Held by pointer so that this driver and its window can be closed in the middle of the test.
    auto source = std::make_unique<ToolRig>(160, 120, 0xFFFFFFFF);
    source->context.tool = 70;
    source->stroke({{40, 40}});  // no source yet: sets it at (40, 40)
    ASSERT_NE(clone.source, nullptr);
    ASSERT_NE(clone.drawCrosshair, nullptr);
    source.reset();
    // Closing the view clears the window and both crosshair calls, which belonged to it, and
    // leaves the image in place.
    EXPECT_EQ(clone.window, nullptr);
    EXPECT_EQ(clone.drawCrosshair, nullptr);
    EXPECT_EQ(clone.eraseCrosshair, nullptr);

    // This document is black, so any white pixel found later must have come from the kept source.
    ToolRig rig(160, 120, 0xFF000000);
    rig.context.tool = 70;
    EXPECT_EQ(rig.d->GetEffectiveTool(), 70);
    rig.press(80, 60);
    rig.drag(100, 60);
    rig.tick();
    rig.drag(120, 60);
    rig.tick();
    rig.release(120, 60);
    EXPECT_TRUE(isWhite(rig.pixel(85, 60))) << "cloned from the kept white source";
    // Frees the image and empties the shared state, so that no later test starts with this source.
    WrenImageFree(clone.source);
    clone = PaintCloneState{};
}

TEST(PaintToolPicker, DragsTakeThePixelInsideTheImageOnly) {
    ToolRig rig(160, 120, 0xFF336699);
    ToolContext& c = rig.context;
    c.tool = 4;
    rig.press(10, 10);
    // Both drags fall outside the 160 x 120 image, the second in x alone. The list is still empty
    // after them, so the press at (10, 10) added nothing to it either.
    rig.drag(-5, -5);
    rig.drag(170, 3);
    EXPECT_TRUE(c.quietColours.empty()) << "outside the image the colour stays";
    rig.drag(20, 20);
    ASSERT_EQ(c.quietColours.size(), 1u);
    EXPECT_EQ(c.quietColours[0] & 0xFFFFFF, 0x336699u);
    rig.release(30, 30);
    // Colours met while dragging go to quietColours, and the release reports once to colours. One
    // entry here shows that the drags did not report to both.
    ASSERT_EQ(c.colours.size(), 1u);
    EXPECT_EQ(c.colours[0] & 0xFFFFFF, 0x336699u);
}

// The brush preview takes pointer positions as 16.16 held inside 32 bits, so a
// pointer far outside a zoomed-out view gives an edge position, not a wrapped one.
TEST(PaintToolPreview, AFarPointerGivesAClampedPosition) {
    ToolRig rig(160, 120, 0xFF000000);
    rig.context.brushPreview = true;
    rig.d->SetZoom(0.125f, true);
    // At zoom 0.125 a window pixel covers eight image pixels. Taken as a signed 16-bit value 60000
    // is -5536, or about -44288 image pixels, which is past the -32768 that 16.16 can hold in 32
    // bits; taken as unsigned it is further out still.
    SendMessageA(rig.window(), WM_MOUSEMOVE, 0, MAKELPARAM(60000, 10));
    WrenImage* shown = CorvaneViewImage(rig.d->View());
    for (int x : {0, 1, 2, 158, 159}) EXPECT_TRUE(isBlack(WrenImagePixel(shown, x, 10))) << x;
    rig.d->SetZoom(1.0f, true);
    // The view's image is asked for again after the zoom change; the earlier pointer is not
    // reused.
    shown = CorvaneViewImage(rig.d->View());
    rig.move(80, 60);  // over the image the preview shows
    EXPECT_TRUE(isWhite(WrenImagePixel(shown, 80, 60)));
    EXPECT_TRUE(isBlack(rig.pixel(80, 60))) << "the document is untouched";
    SendMessageA(rig.window(), WM_MOUSEMOVE, 0, MAKELPARAM(60000, 10));
}

namespace {

// A black document with a white square at (20, 20)-(40, 40), selected.
struct TransformRig : ToolRig {
    TransformRig() : ToolRig(200, 120, 0xFF000000) {
        context.background = 0xFF000000;
        PaintEngine* e = d->BeginEdit();
        const PaintChannelFlags all{1, 1, 1, 1};
        // Selecting first confines the fill to the square, and the selection stays in place for
        // the transform tools to lift.
        PaintEngineSelectRectangle(e, 0, 20, 20, 40, 40);
        PaintEngineFill(e, all.red, all.green, all.blue, all.alpha, 0xFFFFFFFF, 255, 0);
        d->EndEdit(e, true);
    }
    // Both arrays need room for four corners. Index 2 is the bottom-right one, (40, 40) before any
    // change. Call it while a transformation is shown.
    void corners(double* x, double* y) {
        PaintEngineGetCornerPositions(d->GetTransform(), &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3], &y[3]);
    }
};

// The listener is a plain function, so it counts in a global. It counts calls whose layers
// argument is null, and a test must reset it before use.
int gPreviews = 0;
void countPreview(void* layers, void*) {
    if (!layers) ++gPreviews;
}

}  // namespace

TEST(PaintToolTransform, CtrlStampsACopyAtThePress) {
    TransformRig rig;
    rig.context.tool = 61;
    rig.stroke({{30, 30}, {45, 30}, {60, 30}});  // lifted and moved 30 to the right
    ASSERT_TRUE(rig.d->TransformShown());
    holdKeys({VK_CONTROL});
    rig.press(60, 30);  // a copy stays at (50, 20)-(70, 40)
    // Ctrl is let go before the drag, so one copy is left at the press and the drag is a plain
    // move. The 40 further to the right bring the square from (50, 20)-(70, 40) to (90, 20)-(110,
    // 40).
    releaseKeys();
    rig.d->RefreshModifiers();
    rig.drag(100, 30);
    rig.release(100, 30);
    rig.d->FinishToolAction();
    EXPECT_FALSE(rig.d->TransformShown());
    EXPECT_TRUE(isWhite(rig.pixel(60, 30))) << "the copy left by Ctrl";
    EXPECT_TRUE(isWhite(rig.pixel(100, 30))) << "committed where it ended";
    EXPECT_TRUE(isBlack(rig.pixel(80, 50)));
}

// A move with Alt held stamps at every step.
TEST(PaintToolTransform, AltLeavesATrail) {
    TransformRig trail;
    trail.context.tool = 61;
    trail.press(30, 30);
    holdKeys({VK_MENU});
    trail.d->RefreshModifiers();
    // The steps end 20, 45, 70, 95 and 120 to the right of the press. The 20-pixel square is
    // therefore stamped with its left edge at 20, 40, 65, 90 and 115, and is committed at 140 to
    // 160. The black probe at 170 lies past all of them.
    for (int x = 50; x <= 150; x += 25) trail.drag(x, 30);
    releaseKeys();
    trail.d->RefreshModifiers();
    trail.release(150, 30);
    trail.d->FinishToolAction();
    // Stamped before each step at 0, 20, 45, 70 and 95 to the right; committed at 120.
    for (int x : {50, 75, 100, 125, 150}) EXPECT_TRUE(isWhite(trail.pixel(x, 30))) << x;
    EXPECT_TRUE(isBlack(trail.pixel(170, 30)));
}

TEST(PaintToolTransform, ScaleNeedsAHandleAndShiftTakesTheNearest) {
    TransformRig rig;
    rig.context.tool = 62;
    // The press shows a transformation, but with no handle taken the drag leaves the corners where
    // they were.
    rig.stroke({{30, 30}, {35, 35}, {50, 50}});  // from inside: no handle
    ASSERT_TRUE(rig.d->TransformShown());
    double x[4], y[4];
    rig.corners(x, y);
    EXPECT_DOUBLE_EQ(x[0], 20);
    EXPECT_DOUBLE_EQ(x[2], 40);
    EXPECT_DOUBLE_EQ(y[2], 40);
    holdKeys({VK_SHIFT});  // the nearest handle: the bottom-right corner
    rig.d->RefreshModifiers();
    rig.stroke({{36, 36}, {50, 50}, {60, 60}});
    releaseKeys();
    rig.d->RefreshModifiers();
    rig.corners(x, y);
    // The corner goes to the pointer and does not move by the pointer's distance: the drag covers
    // 24 pixels, which would take the corner from 40 to 64.
    EXPECT_NEAR(x[2], 60, 1);
    EXPECT_NEAR(y[2], 60, 1);
    EXPECT_DOUBLE_EQ(x[0], 20) << "the opposite corner stays";
}

TEST(PaintToolTransform, ShiftHoldsThePreviewBackAndABrushCommitsFirst) {
    TransformRig rig;
    rig.context.tool = 64;
    gPreviews = 0;
    rig.d->AddDisplayListener(countPreview, nullptr);
    rig.press(30, 30);
    ASSERT_TRUE(rig.d->TransformShown());
    // The press may show more than one preview, so the later checks count from here.
    const int atStart = gPreviews;
    EXPECT_GE(atStart, 1) << "the new transformation is shown at once";
    holdKeys({VK_SHIFT});
    rig.key(VK_SHIFT, true);
    rig.drag(40, 10);
    // The drag has changed the transformation, so these ticks have something to show and must hold
    // it back.
    for (int i = 0; i < 3; ++i) rig.tick(kPaintTransformTimer);
    EXPECT_EQ(gPreviews, atStart) << "no preview while Shift is held";
    releaseKeys();
    rig.key(VK_SHIFT, false);
    rig.tick(kPaintTransformTimer);
    // The change held back is shown once, on the first tick after Shift is up.
    EXPECT_EQ(gPreviews, atStart + 1);
    rig.tick(kPaintTransformTimer);
    EXPECT_EQ(gPreviews, atStart + 1) << "nothing changed since";
    rig.release(40, 10);
    // Removed with the same function and data pointer it was added with.
    rig.d->RemoveDisplayListener(countPreview, nullptr);

    rig.context.tool = 30;  // the brush commits the transformation before its stroke
    rig.press(150, 100);
    EXPECT_FALSE(rig.d->TransformShown());
    EXPECT_TRUE(rig.d->StrokeOpen());
    rig.release(150, 100);
}

TEST(PaintToolZoom, CtrlPansOnTheDragAndAltZoomsOut) {
    ToolRig rig(600, 400);
    rig.context.tool = 1;
    rig.stroke({{100, 100}});
    EXPECT_GT(rig.context.zoom, 1.0);
    const double in = rig.context.zoom;
    holdKeys({VK_MENU});
    rig.stroke({{100, 100}});
    EXPECT_LT(rig.context.zoom, in);
    const double out = rig.context.zoom;
    holdKeys({VK_CONTROL});
    // Taken after both zoom steps, since zooming may move the image too. The difference found
    // below then comes from the drag.
    const RECT before = imageRect(rig.d);
    rig.press(100, 100);
    // Sent directly and not through the rig's drag, because the 30 to the left are window pixels
    // whatever the zoom.
    SendMessageA(rig.window(), WM_MOUSEMOVE, MK_LBUTTON, rig.at(100, 100) + MAKELPARAM(-30, 0));
    rig.send(WM_LBUTTONUP, 0, 100, 100);
    releaseKeys();
    EXPECT_EQ(rig.context.zoom, out) << "Ctrl does not zoom";
    EXPECT_NE(imageRect(rig.d).left, before.left) << "the drag panned";
}

// The tools' part of the series' end to end: a white 9-pixel brush across a
// black 320 x 240 document, then undone.
TEST(PaintToolEndToEnd, ABrushStrokeAcrossTheDocumentAndItsUndo) {
    ToolRig rig(320, 240, 0xFF000000, 9);
    rig.command(30903);
    ASSERT_EQ(rig.context.tool, 30);
    rig.press(20, 120);
    for (int x = 40; x <= 300; x += 20) {
        rig.drag(x, 120);
        rig.tick();
    }
    // The loop's last tick reaches the middle of 280 and 300, which is 290. A second tick at 300
    // carries the paint to 300 itself.
    rig.drag(300, 120);
    rig.tick();
    rig.release(300, 120);
    int white = 0;
    for (int x = 20; x <= 300; ++x) white += isWhite(rig.pixel(x, 120));
    // Both ends count: 300 - 20 + 1 = 281, so a single gap between two ticks would fail the test.
    EXPECT_EQ(white, 281) << "white along y = 120 from 20 to 300";
    for (int x = 20; x <= 300; x += 10) EXPECT_TRUE(isBlack(rig.pixel(x, 110))) << x;
    EXPECT_TRUE(rig.d->CanUndo());
    // The stroke was painted over 15 ticks, yet one Undo takes all of it back.
    rig.d->Undo();
    for (int x = 20; x <= 300; x += 5) EXPECT_TRUE(isBlack(rig.pixel(x, 120))) << x;
}
