// The View, Select and Transform pages of the tool-options panel over a hosted
// driver: the pages open on the context's values and their commands reach the
// driver through the context, which reads the values back from the controls.
#include "paint_panel_test_support.h"

#include <cstring>
#include <string>

#include "corvane_view.h"
#include "free_transform.h"
#include "paint_selection.h"
#include "panel_pages.h"
#include "wrenmix_view.h"

using namespace paint_panel_test;

namespace {

// Plays the user on a page. Setting a check box or a combo selection from code raises no
// WM_COMMAND by itself, so the helpers change the control first and then send the notification
// that a real click or choice would cause.
struct PagesFixture : PanelFixture {
    HWND pageOf(PaintPanelPage p) const { return tessel ? tessel->Page(p) : nullptr; }
    // Sent, not posted: the page has finished handling the command when this returns, so the next
    // line of a test can check the outcome. The control's handle goes in lParam, as in a real
    // control notification.
    void command(HWND p, int id, int code) { SendMessageA(p, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(p, id))); }
    // Looks the entry up by its whole text, searching from the top (-1). A missing entry fails the
    // test, but the assertion leaves this helper alone: the calling test runs on with the old
    // selection and no notification sent.
    void choose(HWND p, int combo, const char* text) {
        const LRESULT i = SendDlgItemMessageA(p, combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
        ASSERT_GE(i, 0) << text;
        SendDlgItemMessageA(p, combo, CB_SETCURSEL, WPARAM(i), 0);
        command(p, combo, CBN_SELCHANGE);
    }
    // The new state is set before BN_CLICKED goes out, so a handler that reads the box finds it as
    // it is after the click.
    void tick(HWND p, int id, bool on) {
        CheckDlgButton(p, id, on ? BST_CHECKED : BST_UNCHECKED);
        command(p, id, BN_CLICKED);
    }
    // With no selection CB_GETCURSEL gives -1 and the result is an empty string, which matches
    // none of the expected entries. CB_GETLBTEXT takes no buffer size, so entry texts must stay
    // below 64 characters.
    static std::string selected(HWND p, int combo) {
        char text[64] = {};
        const LRESULT i = SendDlgItemMessageA(p, combo, CB_GETCURSEL, 0, 0);
        if (i >= 0) SendDlgItemMessageA(p, combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        return text;
    }
    // Reads the control's own style bit and not IsWindowVisible, which would also require its
    // parents to be visible. That makes the answer independent of which page is in front. An id
    // the page does not have counts as not visible.
    static bool visible(HWND p, int id) { return (GetWindowLongA(GetDlgItem(p, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    // Finds the grid among the view's overlays by the id the driver holds, or gives null when
    // there is no view or no match. The pointer leads into the view's own array, so the tests
    // fetch it again after each command instead of keeping it.
    const CorvaneOverlay* grid() const {
        CorvaneView* v = driver->View();
        for (int32_t i = 0; v && i < v->overlayCount; ++i)
            if (v->overlays[i].id == driver->GridOverlay()) return &v->overlays[i];
        return nullptr;
    }
    LayerManager* layers() const { return PaintDriverGetLayerManager(driver); }
};

}  // namespace

TEST(PanelPages, TheViewPageOpensOnTheStoredViewState) {
    PagesFixture f;
    HWND view = f.pageOf(kViewPage);
    ASSERT_TRUE(view);
    EXPECT_EQ(SendDlgItemMessageA(view, kViewZoom, CB_GETCOUNT, 0, 0), 10) << "600% and beyond are not offered";
    EXPECT_EQ(f.selected(view, kViewZoom), "100%");
    EXPECT_EQ(f.selected(view, kViewLineColour), "Black");
    EXPECT_EQ(f.selected(view, kViewLineType), "Dotted");
    EXPECT_EQ(IsDlgButtonChecked(view, kViewRgb), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(view, kViewBrushPreview), BST_CHECKED);
    EXPECT_EQ(PositionerWhole(view, kViewSpacing), 50);
    // The page answers 1 to the message that it has been entered.
    EXPECT_EQ(SendMessageA(view, kPageEntered, 0, 0), 1);

    // The state a page is opened on and the three combo texts it has to show. Colours are alpha,
    // red, green, blue from the top byte down, so 0xFFFF0000 is opaque red. Line types 0, 1 and 2
    // read Solid, Dotted and Dashed.
    struct Case {
        double zoom;
        uint32_t colour;
        int32_t type;
        const char *zoomText, *colourText, *typeText;
    } cases[] = {
        {0.4, 0, 2, "100%", "Black", "Dashed"},  // neither zoom nor colour is one of the entries
        {2.0, 0xFFFF0000u, 0, "200%", "Red", "Solid"},
        {0.125, 0xFF0000FFu, 1, "12.5%", "Blue", "Dotted"},
    };
    // The flags and the spacing are set to the opposite of what the fixture's page opened with,
    // such as alpha for RGB and 20 for 50. A control left at its first setting would therefore
    // fail the checks.
    for (const Case& c : cases) {
        PaintViewState* v = PaintContextViewState(f.context);
        v->zoom = c.zoom;
        v->gridColour = c.colour;
        v->gridLineType = c.type;
        v->alphaView = 1;
        v->gridShown = 1;
        v->largeCrosshair = 1;
        v->brushPreviewCursor = 0;
        v->gridSpacing = 20;
        // A new page is created after the state is written, because the check is about what a page
        // reads while it opens. The context reaches the dialog procedure as the creation
        // parameter.
        HWND second = CreateDialogParamA(f.base.plugin.handle(), MAKEINTRESOURCEA(30102), f.panelParent, ViewPageProc,
                                         reinterpret_cast<LPARAM>(f.context));
        ASSERT_TRUE(second);
        EXPECT_EQ(f.selected(second, kViewZoom), c.zoomText) << c.zoom;
        EXPECT_EQ(f.selected(second, kViewLineColour), c.colourText) << c.colour;
        EXPECT_EQ(f.selected(second, kViewLineType), c.typeText);
        EXPECT_EQ(IsDlgButtonChecked(second, kViewAlpha), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(second, kViewRgb), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(second, kViewGrid), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(second, kViewLargeCrosshair), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(second, kViewBrushPreview), BST_UNCHECKED);
        EXPECT_EQ(PositionerWhole(second, kViewSpacing), 20);
        DestroyWindow(second);
    }
}

TEST(PanelPages, TheViewPagesCommandsReachTheDriver) {
    PagesFixture f;
    HWND view = f.pageOf(kViewPage);
    ASSERT_TRUE(view && f.driver->View());
    // The command goes out without checking the button first, so the page itself has to clear the
    // other one of the pair. The second command, for RGB, proves the same in the other direction.
    f.command(view, kViewAlpha, BN_CLICKED);
    EXPECT_EQ(f.driver->View()->showAlpha, 1);
    EXPECT_EQ(IsDlgButtonChecked(view, kViewRgb), BST_UNCHECKED);
    EXPECT_EQ(PaintContextViewState(f.context)->alphaView, 1);
    f.command(view, kViewRgb, BN_CLICKED);
    EXPECT_EQ(f.driver->View()->showAlpha, 0);
    EXPECT_EQ(IsDlgButtonChecked(view, kViewAlpha), BST_UNCHECKED);

    // The grid: shown, then the spacing positioner's notifications 4 and 8, colour and type.
    f.tick(view, kViewGrid, true);
    // An assertion, because the lines after it dereference the pointer.
    ASSERT_TRUE(f.grid()) << "the grid is shown";
    // Spacing 50 and style 1 (Dotted) are the values the page opened with; ticking the box alone
    // is enough to hand them to the grid.
    EXPECT_EQ(f.grid()->spacing, 50);
    EXPECT_EQ(f.grid()->style, 1);
    // Each code gets its own value, 14 for code 4 and 18 for code 8, so a notification that was
    // ignored would leave the previous number behind.
    for (int code : {4, 8}) {
        SetPositionerWhole(view, kViewSpacing, 10 + code);
        f.command(view, kViewSpacing, code);
        ASSERT_TRUE(f.grid());
        EXPECT_EQ(f.grid()->spacing, 10 + code) << code;
    }
    // The positioner now says 33, but the grid keeps the 18 that code 8 gave it in the loop's last
    // round.
    SetPositionerWhole(view, kViewSpacing, 33);
    f.command(view, kViewSpacing, 5);
    EXPECT_EQ(f.grid()->spacing, 18) << "notification 5 is not the spacing's";
    f.choose(view, kViewLineColour, "Red");
    EXPECT_EQ(f.grid()->colour, 0xFFFF0000u);
    f.choose(view, kViewLineType, "Solid");
    EXPECT_EQ(f.grid()->style, 0);
    // The stored state has 33 although notification 5 left the grid at 18: the value is picked up
    // from the control without a spacing notification of its own.
    EXPECT_EQ(PaintContextViewState(f.context)->gridSpacing, 33);
    f.tick(view, kViewGrid, false);
    // Hiding the grid takes its overlay out of the view's list, so the lookup comes back empty.
    EXPECT_FALSE(f.grid());

    f.tick(view, kViewSafeTitle, true);
    // An overlay id of 0 stands for no overlay.
    EXPECT_NE(f.driver->SafeTitleOverlay(), 0);
    f.tick(view, kViewSafeTitle, false);
    EXPECT_EQ(f.driver->SafeTitleOverlay(), 0);

    f.tick(view, kViewLargeCrosshair, true);
    EXPECT_EQ(PaintContextViewState(f.context)->largeCrosshair, 1);
    EXPECT_TRUE(PaintContextIsLargeCrosshair(f.context));

    // Zoom from the combo, and the context's steps shown on it.
    f.choose(view, kViewZoom, "200%");
    EXPECT_EQ(PaintContextGetZoom(f.context), 2.0);
    // One step up from 200% lands on 300%, and the combo has to follow although the change did not
    // come from the page.
    PaintContextZoomIn(f.context);
    EXPECT_EQ(f.selected(view, kViewZoom), "300%");
    // 0.4 matches none of the entries, so the combo falls back to 100%, just as it does when a
    // page opens on such a zoom.
    PaintContextSetZoom(f.context, 0.4f);
    EXPECT_EQ(f.selected(view, kViewZoom), "100%") << "a zoom between the levels";
}

TEST(PanelPages, TheSelectPageShowsTheToleranceForTheWandsOnly) {
    PagesFixture f;
    HWND select = f.pageOf(kSelectPage);
    ASSERT_TRUE(select);
    ASSERT_EQ(AttachToolPalette(f.context, f.palette), 1);
    // Ten entries, one for each row of the table below.
    EXPECT_EQ(SendDlgItemMessageA(select, kSelectTool, CB_GETCOUNT, 0, 0), 10);
    EXPECT_FALSE(f.visible(select, kSelectTolerance));
    // Pairs each entry with its tool code. The codes are not in the order of this table: Row is 18
    // while Column is 17, and the wands, 15 and 16, come after both.
    const struct {
        const char* text;
        int32_t tool;
    } tools[] = {{"Rectangle", 11}, {"Ellipse", 12}, {"Lasso", 13}, {"Polygon", 14}, {"Row", 18},
                 {"Column", 17}, {"Magic Wand", 15}, {"Luminance Wand", 16}, {"Select Brush", 19},
                 {"Move Selection", 20}};
    // The wands stand in the middle of the table, so the walk covers hidden to shown (Column to
    // Magic Wand), shown to shown (between the wands) and shown to hidden (Luminance Wand to
    // Select Brush).
    for (const auto& t : tools) {
        f.choose(select, kSelectTool, t.text);
        const bool wand = t.tool == 15 || t.tool == 16;
        EXPECT_EQ(f.visible(select, kSelectTolerance), wand) << t.text;
        EXPECT_EQ(f.visible(select, kSelectToleranceLabel), wand) << t.text;
        EXPECT_EQ(PaintContextGetTool(f.context), t.tool) << t.text;
    }
    // A tool chosen elsewhere shows on the page.
    PaintContextSetTool(f.context, 15);
    EXPECT_EQ(f.selected(select, kSelectTool), "Magic Wand");
    EXPECT_TRUE(f.visible(select, kSelectTolerance));
    // From a wand back to the ellipse: the tolerance must be hidden again when the tool changes
    // outside the page, too.
    PaintContextSetTool(f.context, 12);
    EXPECT_EQ(f.selected(select, kSelectTool), "Ellipse");
    EXPECT_FALSE(f.visible(select, kSelectTolerance));
}

TEST(PanelPages, TheSelectPagesCommandsAndOptions) {
    PagesFixture f;
    HWND select = f.pageOf(kSelectPage);
    ASSERT_TRUE(select);
    LayerManager* m = f.layers();
    ASSERT_TRUE(m);
    f.command(select, 31124, BN_CLICKED);  // Select All
    EXPECT_FALSE(m->IsSelectionEmpty());
    f.command(select, 31122, BN_CLICKED);  // Invert
    EXPECT_TRUE(m->IsSelectionEmpty()) << "all inverted is nothing";
    // Selects everything again first; after the inversion the selection is already empty, and
    // Select None would pass without doing anything.
    f.command(select, 31124, BN_CLICKED);
    f.command(select, 31125, BN_CLICKED);  // Select None
    EXPECT_TRUE(m->IsSelectionEmpty());

    // Leaving the page (1148) reads it into the options.
    SetPositionerWhole(select, kSelectExpand, 7);
    // Each positioner gets a number of its own, so two options read from each other's control
    // would show up in the checks below.
    SetPositionerWhole(select, kSelectContract, 3);
    SetPositionerWhole(select, kSelectFeather, 9);
    SetPositionerWhole(select, kSelectBorder, 4);
    SetPositionerWhole(select, kSelectGrow, 11);
    SetPositionerWhole(select, kSelectSimilar, 12);
    SetPositionerWhole(select, kSelectSmooth, 5);
    SetPositionerWhole(select, kSelectTolerance, 40);
    // Single is released by hand before Subtract is pressed, leaving one mode button down when the
    // page is read.
    PressPageButton(select, kSelectModeSingle, false);
    PressPageButton(select, kSelectModeSubtract, true);
    CheckDlgButton(select, kSelectHide, BST_CHECKED);
    f.choose(select, kSelectTool, "Lasso");
    SendMessageA(select, kPageLeft, 0, 0);
    // Looked at after the page was left, since that message is what fills the options. Subtract is
    // stored as mode 2 and Lasso as tool 13.
    const PaintSelectionOptions* o = PaintContextSelectionOptions(f.context);
    EXPECT_EQ(o->tool, 13);
    EXPECT_EQ(o->mode, 2);
    EXPECT_EQ(o->hidden, 1);
    EXPECT_EQ(o->expand, 7);
    EXPECT_EQ(o->contract, 3);
    EXPECT_EQ(o->feather, 9);
    EXPECT_EQ(o->border, 4);
    EXPECT_EQ(o->grow, 11);
    EXPECT_EQ(o->similar, 12);
    EXPECT_EQ(o->smooth, 5);
    EXPECT_EQ(o->wandTolerance, 40);
    // The context's getters have to agree with the options just read from the page.
    EXPECT_EQ(PaintContextGetSelectionMode(f.context), 2);
    EXPECT_EQ(PaintContextGetWandTolerance(f.context), 40);

    // A mask operation with the page's value: a contracted square loses its edge.
    PressPageButton(select, kSelectModeSubtract, false);
    PressPageButton(select, kSelectModeSingle, true);
    // The square is drawn inside an edit of the driver, which is ended before the mask is counted.
    PaintEngine* e = f.driver->BeginEdit();
    PaintEngineSelectRectangle(e, 0, 10, 10, 60, 60);
    f.driver->EndEdit(e, true);
    // Counts the pixels that are fully selected, 255, so a partly selected edge does not add to
    // the number. Rows are pitch bytes apart, which may be more than the width. The mask belongs
    // to the caller and is freed on each call; with no mask the count is 0.
    auto selected = [&] {
        CorvanePlane* mask = m->GetSelectionMask();
        int64_t n = 0;
        for (int32_t y = 0; mask && y < mask->height; ++y)
            for (int32_t x = 0; x < mask->width; ++x) n += mask->rows[ptrdiff_t(y) * mask->pitch + x] == 255;
        CorvanePlaneFree(mask);
        return n;
    };
    // Must be above 0, or the comparison after the contraction could not hold.
    const int64_t before = selected();
    ASSERT_GT(before, 0);
    // The contract positioner still holds the 3 set earlier. The checks ask for fewer pixels than
    // before but not none, without fixing an exact count.
    f.command(select, 31817, BN_CLICKED);  // Contract by 3
    const int64_t after = selected();
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before) << "the edge left the selection";
}

TEST(PanelPages, TheSelectionPreviewIsTheMaskInGrey) {
    PagesFixture f;
    HWND select = f.pageOf(kSelectPage);
    ASSERT_TRUE(select);
    // The page and its preview control carry the same view under this window property; the image
    // behind it is where the test reads its pixels.
    auto* view = static_cast<WrenWindowView*>(GetPropA(select, "Associated Vaneview"));
    ASSERT_TRUE(view);
    EXPECT_EQ(GetPropA(GetDlgItem(select, kSelectPreview), "Associated Vaneview"), view);
    WrenImage* image = WrenWindowViewImage(view);
    // The samples are taken at x = 1 and x = w - 2. More than 4 pixels of width keeps them in
    // different halves: at width 5 they are 1 and 3, on either side of the middle at 2.5.
    ASSERT_TRUE(image && image->width > 4 && image->height > 4);
    const int32_t w = image->width, h = image->height;
    // A mask selected half at 128 on its left half: grey there, background elsewhere.
    CorvanePlane* mask = CorvanePlaneCreate(100, 60);
    ASSERT_TRUE(mask);
    // Left, top, right and bottom: 50 of the 100 columns over the full height of 60.
    const int32_t left[4] = {0, 0, 50, 60};
    CorvanePlaneFillRect(mask, left, 128);
    DrawSelectionPreview(select, mask);
    // The mask value 128 is 0x80, repeated in red, green and blue under full alpha.
    EXPECT_EQ(WrenImagePixel(image, 1, h / 2), 0xFF808080u);
    EXPECT_EQ(WrenImagePixel(image, w - 2, h / 2), CorvaneBackgroundColour());
    // Without a mask the preview goes back to plain background, so the grey of the previous
    // drawing must not remain.
    DrawSelectionPreview(select, nullptr);
    EXPECT_EQ(WrenImagePixel(image, 1, h / 2), CorvaneBackgroundColour());
    // Drawing the preview did not take the mask over; the test made it and frees it.
    CorvanePlaneFree(mask);
    // The driver's display notices bring the document's selection: its left half.
    LayerManager* m = f.layers();
    f.driver->SelectRectangle(0, 0, m->GetWidth() / 2, m->GetHeight());
    // Messages are run first so that the notice has reached the page before its pixels are read.
    paint_test::pump();
    // Fully selected is 255 in the mask and therefore white.
    EXPECT_EQ(WrenImagePixel(image, 1, h / 2), 0xFFFFFFFFu);
    EXPECT_EQ(WrenImagePixel(image, w - 2, h / 2), CorvaneBackgroundColour());
    // A nonzero answer tells Windows that the background is taken care of, so it is not erased
    // over the preview.
    EXPECT_EQ(SendMessageA(GetDlgItem(select, kSelectPreview), WM_ERASEBKGND, 0, 0), 1);
}

TEST(PanelPages, TheTransformPagesModesAndReset) {
    PagesFixture f;
    HWND page = f.pageOf(kTransformPage);
    ASSERT_TRUE(page);
    ASSERT_EQ(AttachToolPalette(f.context, f.palette), 1);
    paint_test::pump();  // the page's posted refresh
    for (int id : {31135, 31276, 31359, 31362, 31386, 31841, 31842}) EXPECT_FALSE(f.visible(page, id)) << id;
    EXPECT_EQ(f.selected(page, kTransformMode), "relative 2D transform");
    EXPECT_EQ(f.context->TransformMode(), 0);
    // The 2D fields with the Move button and the corner fields with the Free Form button take
    // turns: one set is hidden exactly when the other shows. Mode 0 is the relative set, modes 1
    // and 2 share the corner set.
    auto shownGroups = [&](bool relative) {
        for (int id : kTransform2DFields) EXPECT_EQ(f.visible(page, id), relative) << id;
        for (int id : kTransformCornerFields) EXPECT_EQ(f.visible(page, id), !relative) << id;
        EXPECT_EQ(f.visible(page, kTransformMove), relative);
        EXPECT_EQ(f.visible(page, kTransformFreeForm), !relative);
    };
    shownGroups(true);
    f.choose(page, kTransformMode, "relative corner offsets");
    EXPECT_EQ(f.context->TransformMode(), 1);
    shownGroups(false);
    f.choose(page, kTransformMode, "absolute corner position");
    EXPECT_EQ(f.context->TransformMode(), 2);
    shownGroups(false);

    const struct {
        int id;
        int32_t tool;
    } tools[] = {{kTransformMove, 61}, {kTransformScale, 62}, {kTransformSkew, 63}, {kTransformRotate, 64}};
    // The page is still in mode 2, where the Move button is hidden; its command selects the tool
    // all the same.
    for (const auto& t : tools) {
        f.command(page, t.id, BN_CLICKED);
        EXPECT_EQ(PaintContextGetTool(f.context), t.tool);
        EXPECT_TRUE(PageButtonPressed(page, t.id)) << "the tool's button shows it";
    }

    // Unlike the grid spacing, the opacity also listens to notification 5. Percent becomes 0 to
    // 255 by whole-number division: 44% gives 11220 / 100 = 112, 45% gives 114 and 48% gives 122.
    for (int code : {4, 5, 8}) {
        SetPositionerWhole(page, kTransformOpacity, 40 + code);
        f.command(page, kTransformOpacity, code);
        EXPECT_EQ(PaintContextGetTransformOpacity(f.context), (40 + code) * 255 / 100) << code;
    }
    // Reset brings the control and the context back together: 100% in the positioner, 255 in the
    // context.
    f.command(page, kTransformReset, BN_CLICKED);
    EXPECT_EQ(PositionerWhole(page, kTransformOpacity), 100);
    EXPECT_EQ(PaintContextGetTransformOpacity(f.context), 255);
}

TEST(PanelPages, TransformFieldsApplyAndCommit) {
    PagesFixture f;
    HWND page = f.pageOf(kTransformPage);
    ASSERT_TRUE(page);
    // A document with an undo file, linked to the context.
    const std::string undoBase = f.base.work.dir.file("document");
    // A second driver, which takes the place of the fixture's own in the context. The end of the
    // test has to undo that link.
    PaintDriverTessel* d = NewHostedPaintDriver(0, 0, f.context, &f.base.host, &f.base.record, f.base.hostWindow,
                                                undoBase.c_str());
    ASSERT_TRUE(d && PaintContextIsDriver(f.context, d));
    paint_test::pump();
    // Left 10, top 20, right 50, bottom 60: the transform's corner 0 starts at (10, 20) and corner
    // 1 at x = 50.
    d->SelectRectangle(10, 20, 50, 60);
    FreeTransform* t = d->GetOrBeginTransform();
    ASSERT_TRUE(t);
    paint_test::pump();
    // Notification 5 applies the field at once.
    SetPositionerDouble(page, kTransform2DFields[0], 5.0);
    f.command(page, kTransform2DFields[0], 5);
    // The transform is asked for again after each command instead of relying on the earlier
    // pointer.
    t = d->GetTransform();
    ASSERT_TRUE(t);
    double x[4] = {}, y[4] = {};
    PaintEngineGetCornerPositions(t, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3], &y[3]);
    // The field is an offset in this mode: 10 + 5 = 15.
    EXPECT_DOUBLE_EQ(x[0], 15.0);

    // The corner modes show the same fields with their own values.
    f.choose(page, kTransformMode, "relative corner offsets");
    // The same corner seen two ways: moved by 15 - 10 = 5 as an offset, at x = 15 and y = 20 as a
    // position.
    EXPECT_DOUBLE_EQ(PositionerDouble(page, kTransformCornerFields[0]), 5.0);
    f.choose(page, kTransformMode, "absolute corner position");
    EXPECT_DOUBLE_EQ(PositionerDouble(page, kTransformCornerFields[0]), 15.0);
    EXPECT_DOUBLE_EQ(PositionerDouble(page, kTransformCornerFields[1]), 20.0);

    // Notification 4 commits it.
    SetPositionerDouble(page, kTransformCornerFields[0], 12.0);
    f.command(page, kTransformCornerFields[0], 4);
    t = d->GetTransform();
    ASSERT_TRUE(t);
    PaintEngineGetCornerPositions(t, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3], &y[3]);
    EXPECT_DOUBLE_EQ(x[0], 12.0);
    // Corner 1 keeps the 55 it got when the whole shape moved by 5; the corner field moves its own
    // corner alone.
    EXPECT_DOUBLE_EQ(x[1], 50.0 + 5.0) << "the other corners stay";
    // One step back undoes the commit and the applied value with it: the
    // notification 5 before it recorded no step of its own.
    ASSERT_TRUE(d->CanUndo());
    d->Undo();
    paint_test::pump();
    t = d->GetTransform();
    ASSERT_TRUE(t);
    PaintEngineGetCornerPositions(t, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3], &y[3]);
    // Back at the rectangle's own left edge, 10, and not at the 15 that was applied before the
    // commit.
    EXPECT_DOUBLE_EQ(x[0], 10.0);
    // The order matters: the driver is unlinked, the context gets the fixture's driver back, and
    // then the second driver is removed, so the context is not left pointing at it.
    PaintDriverSetContext(d, nullptr);
    PaintContextSetDriver(f.context, f.driver);
    f.base.remove(d);
}
