/*
 * Runs the View, Select and Transform pages as three dialog procedures over one paint context. The
 * context arrives as the WM_INITDIALOG parameter, is kept as a window property, and is looked up
 * again by later messages until WM_DESTROY removes it. Setup fills each combo box with labels and
 * stores the matching value as item data, so commands and display updates work from that data and
 * not from list positions. Most commands hand over only the context; zoom, tool, transform mode
 * and opacity pass a value read or chosen here. The Select page also owns a preview view, which is
 * freed when the page is destroyed.
 */
#include "panel_pages.h"

#include <cstring>
#include <string>

#include "brush_page.h"
#include "corvane_plane.h"
#include "paint_context.h"
#include "paint_context_tessel.h"
#include "paint_view_settings.h"
#include "tool_palette.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "wrenmix_view.h"

// These two lists decide both which fields applyTransformMode shows and which ids transformCommand
// accepts as field edits, so a field missing here is neither switched with the mode nor acted on.
const int kTransformCornerFields[8] = {31178, 31351, 31168, 31335, 31163, 31327, 31173, 31343};
const int kTransform2DFields[9] = {31395, 31387, 31141, 31136, 31152, 31157, 31187, 31865, 31860};
const int kSelectModeButtons[5] = {kSelectModeSingle, kSelectModeAdd, kSelectModeSubtract, kSelectModeIntersect,
                                   kSelectModeMove};

namespace {

// The view property is set on the Select page, where DrawSelectionPreview and the teardown find
// it, and on the preview control as well.
const char kContextProperty[] = "Paint Context";
const char kViewProperty[] = "Associated Vaneview";
const char kPreviewProcProperty[] = "select page: the preview's own procedure";

// Null before WM_INITDIALOG has stored the property and again after WM_DESTROY has removed it.
PaintContext* contextOf(HWND page) { return static_cast<PaintContext*>(GetPropA(page, kContextProperty)); }
HINSTANCE moduleOf(HWND w) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)); }

std::string loadText(HINSTANCE module, uint32_t id) {
    // The zeroed buffer yields an empty string if the load writes nothing.
    char text[256] = {};
    TundraLoadString(module, id, text, sizeof text);
    return text;
}

// The zoom labels (the ten offered and the seven larger ones kept), the
// grid's colour and type names and the transformation's display modes, loaded
// once for the process.
struct PageTexts {
    bool loaded = false;
    std::string zoom[17];
    std::string colours[5], types[3], modes[3];
};
PageTexts gTexts;

// The strings come from the module of whichever page asks first; later calls return the same set
// whatever module they pass. Ids step by ten, so zoom label 3 is string 6030.
const PageTexts& texts(HINSTANCE module) {
    if (!gTexts.loaded) {
        for (int i = 0; i < 17; ++i) gTexts.zoom[i] = loadText(module, 6000 + 10 * i);
        for (int i = 0; i < 5; ++i) gTexts.colours[i] = loadText(module, 6500 + 10 * i);
        // Deliberately not ascending: the index must pair with kLineTypes, so type code 1 takes
        // string 6620 and code 2 takes 6610.
        const uint32_t typeIds[3] = {6600, 6620, 6610};
        for (int i = 0; i < 3; ++i) gTexts.types[i] = loadText(module, typeIds[i]);
        for (int i = 0; i < 3; ++i) gTexts.modes[i] = loadText(module, 5000 + 10 * i);
        gTexts.loaded = true;
    }
    return gTexts;
}

// Pairs by index with the five colour labels. The value becomes the item data that findData
// compares with the grid colour of the view state.
const uint32_t kLineColours[5] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
const int32_t kLineTypes[3] = {0, 1, 2};  // Solid, Dotted, Dashed

// The data is attached at the index the combo returns, not at a counted one, because a sorted
// combo may insert the text elsewhere. A negative result means the text was not added, and no data
// is set.
LRESULT addItem(HWND combo, const std::string& text, LPARAM data) {
    const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (i >= 0) SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), data);
    return i;
}

// The entry whose item data equals data, -1 when none does.
LRESULT findData(HWND combo, LPARAM data) {
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == data) return i;
    return -1;
}

// Item data is an integer, so a zoom is stored as the bit pattern of its float: 1.0f becomes
// 0x3F800000. Lookups therefore need an exact match, and selectedZoom reverses the copy.
LPARAM floatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return LPARAM(bits);
}

float selectedZoom(HWND page) {
    HWND combo = GetDlgItem(page, kViewZoom);
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected the zoom counts as 100%.
    if (i < 0) return 1.0f;
    const uint32_t bits = uint32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
    float f = 1.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
void show(HWND page, int id, bool on) {
    // SW_SHOWNA makes the control visible without activating it; an id the page does not have is
    // skipped.
    if (HWND w = GetDlgItem(page, id)) ShowWindow(w, on ? SW_SHOWNA : SW_HIDE);
}

// A DLGPROC's answer for a message whose result the sender reads.
INT_PTR answer(HWND page, LRESULT value) {
    SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

// Forwards mouse moves and left button presses and releases, the three messages in this range, to
// the parent. The coordinates in lp are not converted, so the parent receives them relative to the
// page.
bool passMouse(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg < WM_MOUSEMOVE || msg > WM_LBUTTONUP) return false;
    if (HWND parent = GetParent(page)) SendMessageA(parent, msg, wp, lp);
    return true;
}

// ---------------------------------------------------------------- View page

void initViewPage(HWND page, PaintContext* context) {
    SetPropA(page, kContextProperty, context);
    const PageTexts& t = texts(moduleOf(page));
    HWND zoom = GetDlgItem(page, kViewZoom);
    // kPaintZoomLevels may not exceed the 17 labels held in PageTexts.
    for (int i = 0; i < kPaintZoomLevels; ++i) addItem(zoom, t.zoom[i], floatBits(kPaintZoomLevel[i]));
    ViewPageShowZoom(page, 1.0f);
    HWND colour = GetDlgItem(page, kViewLineColour);
    for (int i = 0; i < 5; ++i) addItem(colour, t.colours[i], LPARAM(kLineColours[i]));
    // Index 1 is colour 0xFF000000, and below it type code 1; both stay selected if the view state
    // holds a value that is not listed.
    SendMessageA(colour, CB_SETCURSEL, 1, 0);
    HWND type = GetDlgItem(page, kViewLineType);
    for (int i = 0; i < 3; ++i) addItem(type, t.types[i], LPARAM(kLineTypes[i]));
    SendMessageA(type, CB_SETCURSEL, 1, 0);
    check(page, kViewRgb, true);
    check(page, kViewAlpha, false);
    check(page, kViewBrushPreview, true);
    SetPositionerWhole(page, kViewSpacing, 50);
    const PaintViewState* v = PaintContextViewState(context);
    if (!v) return;
    ViewPageShowZoom(page, float(v->zoom));
    check(page, kViewRgb, !v->alphaView);
    check(page, kViewAlpha, v->alphaView);
    check(page, kViewBrushPreview, v->brushPreviewCursor);
    check(page, kViewLargeCrosshair, v->largeCrosshair);
    check(page, kViewSmallCrosshair, v->smallCrosshair);
    check(page, kViewSafeTitle, v->safeTitleArea);
    check(page, kViewGrid, v->gridShown);
    SetPositionerWhole(page, kViewSpacing, v->gridSpacing);
    // A result of -1 must not reach CB_SETCURSEL, which would clear the selection instead of
    // keeping the default.
    const LRESULT c = findData(colour, LPARAM(v->gridColour));
    if (c >= 0) SendMessageA(colour, CB_SETCURSEL, WPARAM(c), 0);
    const LRESULT k = findData(type, LPARAM(v->gridLineType));
    if (k >= 0) SendMessageA(type, CB_SETCURSEL, WPARAM(k), 0);
}

// The context functions called here mostly get no value; they read the controls themselves, so the
// controls must already show the new state when the call is made.
void viewCommand(HWND page, int id, int code) {
    PaintContext* c = contextOf(page);
    switch (id) {
    // The two view buttons exclude each other only because both are set here; each case ticks its
    // own and clears the other before the context is told.
    case kViewRgb:
        check(page, kViewRgb, true);
        check(page, kViewAlpha, false);
        PaintContextShowRgbView(c);
        break;
    case kViewAlpha:
        check(page, kViewAlpha, true);
        check(page, kViewRgb, false);
        PaintContextShowAlphaView(c);
        break;
    case kViewLargeCrosshair: case kViewSmallCrosshair: case kViewBrushPreview:
        PaintContextReadCursorOptions(c);
        break;
    case kViewGrid:
        PaintContextApplyGrid(c);
        break;
    case kViewLineColour: case kViewLineType:
        if (code == CBN_SELCHANGE) PaintContextApplyGrid(c);
        break;
    case kViewSafeTitle:
        PaintContextApplySafeTitleArea(c);
        break;
    case kViewSpacing:
        // Only notification codes 4 and 8 apply the spacing; code 5, which the Transform page also
        // handles, is ignored here.
        if (code == 4 || code == 8) PaintContextApplyGrid(c);
        break;
    case kViewZoom:
        if (code == CBN_SELCHANGE) PaintContextSetZoom(c, selectedZoom(page));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- Select page

const struct {
    uint32_t text;
    int32_t tool;
} kSelectionTools[] = {{8000, 11}, {8010, 12}, {8020, 13}, {8030, 14}, {8040, 18},
                       {8050, 17}, {8060, 15}, {8070, 16}, {8080, 19}, {8090, 20}};

// Tools 15 and 16 are the ones for which the tolerance field and its label are shown.
bool isWand(int32_t tool) { return tool == 15 || tool == 16; }

void showTolerance(HWND page, bool on) {
    show(page, kSelectTolerance, on);
    show(page, kSelectToleranceLabel, on);
}

// The tool code of the selected entry, or -1 when nothing is selected; callers test for -1 before
// setting a tool.
int32_t comboTool(HWND page) {
    HWND combo = GetDlgItem(page, kSelectTool);
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return i < 0 ? -1 : int32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
}

// The preview's subclass: the view paints the control; nothing is erased.
LRESULT CALLBACK previewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // A nonzero answer tells Windows that the background is already erased, which prevents a flash
    // before the view paints.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        PaintAssociatedView(w);
        return 0;
    }
    // The property is still unset for a moment while the subclass is being installed, because the
    // procedure is swapped before its old value can be stored. Messages in that gap go to
    // DefWindowProcA.
    auto own = reinterpret_cast<WNDPROC>(GetPropA(w, kPreviewProcProperty));
    return own ? CallWindowProcA(own, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

void initSelectPage(HWND page, PaintContext* context) {
    SetPropA(page, kContextProperty, context);
    const HINSTANCE module = moduleOf(page);
    HWND combo = GetDlgItem(page, kSelectTool);
    for (const auto& t : kSelectionTools) addItem(combo, loadText(module, t.text), LPARAM(t.tool));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    showTolerance(page, false);
    if (const PaintSelectionOptions* o = PaintContextSelectionOptions(context)) {
        SelectPageShowTool(page, o->tool);
        // A mode outside 0 to 4 leaves the buttons as they are; a valid one presses its own button
        // and releases the other four.
        if (o->mode >= 0 && o->mode < 5)
            for (int i = 0; i < 5; ++i) PressPageButton(page, kSelectModeButtons[i], i == o->mode);
        check(page, kSelectHide, o->hidden != 0);
        // The ids and the values below pair by index, so an entry must be added or moved in both
        // arrays together.
        const int ids[8] = {kSelectExpand, kSelectContract, kSelectFeather, kSelectBorder,
                            kSelectGrow, kSelectSimilar, kSelectSmooth, kSelectTolerance};
        const int32_t values[8] = {o->expand, o->contract, o->feather, o->border,
                                   o->grow, o->similar, o->smooth, o->wandTolerance};
        for (int i = 0; i < 8; ++i) SetPositionerWhole(page, ids[i], values[i]);
    }
    HWND control = GetDlgItem(page, kSelectPreview);
    // From here on only the preview is at stake: without the control or the view, the rest of the
    // page still works and DrawSelectionPreview returns early.
    if (!control) return;
    RECT r{};
    GetClientRect(control, &r);
    // An empty client area is raised to one pixel per side so that the view never gets a zero
    // size.
    WrenWindowView* view = WrenWindowViewCreate(r.right > 0 ? r.right : 1, r.bottom > 0 ? r.bottom : 1, 0);
    if (!view) return;
    WrenImageFillPixel(WrenWindowViewImage(view), CorvaneBackgroundColour());
    WrenWindowViewAttach(view, control);
    SetPropA(page, kViewProperty, view);
    SetPropA(control, kViewProperty, view);
    SetPropA(control, kPreviewProcProperty,
             reinterpret_cast<HANDLE>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previewProc))));
}

// Undoes the preview setup. WM_DESTROY reaches the page before its child windows are destroyed, so
// the control can still be found. Its property and the subclass go first and the view is freed
// last, so that no paint of the control reaches a freed view.
void destroySelectPage(HWND page) {
    auto* view = static_cast<WrenWindowView*>(RemovePropA(page, kViewProperty));
    if (HWND control = GetDlgItem(page, kSelectPreview)) {
        RemovePropA(control, kViewProperty);
        if (HANDLE own = RemovePropA(control, kPreviewProcProperty))
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    }
    WrenWindowViewFree(view);
    RemovePropA(page, kContextProperty);
}

// A mask operation: the wait cursor shows while it runs.
template <class F>
void busy(F f) {
    TundraBusy(1);
    f();
    TundraBusy(0);
}

void selectCommand(HWND page, int id, int code) {
    PaintContext* c = contextOf(page);
    // The combo is handled before the BN_CLICKED test because its CBN_SELCHANGE code would be
    // turned away there.
    if (id == kSelectTool) {
        if (code != CBN_SELCHANGE) return;
        const int32_t tool = comboTool(page);
        showTolerance(page, isWand(tool));
        if (tool != -1) PaintContextSetTool(c, tool);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
    case 31124: PaintContextSelectAll(c); break;
    case 31125: PaintContextSelectNone(c); break;
    case 31122: PaintContextInvertSelection(c); break;
    case 31121: PaintContextSelectVisible(c); break;
    case 31123: PaintContextSelectInvisible(c); break;
    case 31840: PaintContextSelectFully(c); break;
    case 30917: PaintContextCropToSelection(c); break;
    case 31894: PaintContextImageAsSelection(c); break;
    case 31895: PaintContextLayerAsSelection(c); break;
    case 31317: busy([&] { PaintContextFeatherSelection(c); }); break;
    case 31812: busy([&] { PaintContextExpandSelection(c); }); break;
    case 31817: busy([&] { PaintContextContractSelection(c); }); break;
    case 31822: busy([&] { PaintContextGrowSelection(c); }); break;
    case 31827: busy([&] { PaintContextSelectSimilar(c); }); break;
    case 31832: busy([&] { PaintContextSmoothSelection(c); }); break;
    case 31837: busy([&] { PaintContextBorderSelection(c); }); break;
    case kSelectHide:
        // The current state of the box, not a remembered toggle, picks the call: ticked hides the
        // selection, unticked shows it.
        if (IsDlgButtonChecked(page, kSelectHide) == BST_CHECKED)
            PaintContextHideSelection(c);
        else
            PaintContextShowSelection(c);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- Transform page

const int kTransformHidden[7] = {31135, 31276, 31359, 31362, 31386, 31841, 31842};
const int kTransform2DTools[4] = {kTransformMove, kTransformScale, kTransformSkew, kTransformRotate};

// Mode 0 shows the relative fields and the four tool buttons; modes 1 and 2 show the corner fields
// and the free-form control instead. The two groups are never visible together after this call.
void applyTransformMode(HWND page, int32_t mode) {
    PaintContextSetTransformMode(contextOf(page), mode);
    const bool relative = mode == 0;
    for (int id : kTransform2DFields) show(page, id, relative);
    for (int id : kTransform2DTools) show(page, id, relative);
    for (int id : kTransformCornerFields) show(page, id, !relative);
    show(page, kTransformFreeForm, !relative);
}

void initTransformPage(HWND page, PaintContext* context) {
    // Posted, not sent, so it waits in the queue until the message loop runs, when the property
    // and the combo below are ready. The handler takes the context from the property, not from
    // wParam.
    PostMessageA(page, kPageRefresh, reinterpret_cast<WPARAM>(context), 0);
    SetPropA(page, kContextProperty, context);
    for (int id : kTransformHidden) show(page, id, false);
    HWND combo = GetDlgItem(page, kTransformMode);
    const PageTexts& t = texts(moduleOf(page));
    for (int32_t mode = 0; mode < 3; ++mode) addItem(combo, t.modes[mode], LPARAM(mode));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the initial mode has to be applied by hand.
    applyTransformMode(page, 0);
}

bool isTransformField(int id) {
    for (int f : kTransformCornerFields)
        if (f == id) return true;
    for (int f : kTransform2DFields)
        if (f == id) return true;
    return false;
}

void transformCommand(HWND page, int id, int code) {
    PaintContext* c = contextOf(page);
    switch (id) {
    case kTransformMode:
        if (code == CBN_SELCHANGE) {
            HWND combo = GetDlgItem(page, kTransformMode);
            const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            if (i >= 0) applyTransformMode(page, int32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)));
        }
        return;
    case kTransformMove: PaintContextSetTool(c, 61); return;
    case kTransformScale: PaintContextSetTool(c, 62); return;
    case kTransformSkew: PaintContextSetTool(c, 63); return;
    case kTransformRotate: PaintContextSetTool(c, 64); return;
    case kTransformFlipH: PaintContextFlipHorizontal(c); return;
    case kTransformFlipV: PaintContextFlipVertical(c); return;
    case kTransformApply: PaintContextApplyTransformation(c); return;
    case kTransformReset:
        // The field shows percent while the context takes 0 to 255, so 100 here and 255 below are
        // the same full opacity.
        SetPositionerWhole(page, kTransformOpacity, 100);
        PaintContextSetTransformOpacity(c, 255);
        PaintContextResetTransformation(c);
        return;
    case kTransformOpacity:
        if (code == 4 || code == 5 || code == 8)
            PaintContextSetTransformOpacity(c, PositionerWhole(page, kTransformOpacity) * 255 / 100);
        return;
    default: break;
    }
    if (!isTransformField(id)) return;
    // Codes 4 and 8 commit the edited fields, while code 5 only applies them; other codes do
    // nothing.
    if (code == 4 || code == 8) PaintContextCommitTransformPage(c);
    if (code == 5) PaintContextApplyTransformPage(c);
}

}  // namespace

// Other state bits are masked off, and a missing control counts as not pressed.
bool PageButtonPressed(HWND page, int id) {
    HWND b = GetDlgItem(page, id);
    return b && (SendMessageA(b, kButtonStateMessage, 0, 0) & 1);
}

void PressPageButton(HWND page, int id, bool pressed) {
    if (HWND b = GetDlgItem(page, id)) SendMessageA(b, kButtonStateMessage, pressed ? kButtonPress : kButtonRelease, 1);
}

// CB_SETCURSEL does not notify the page, so showing a zoom here does not set it on the context
// again.
void ViewPageShowZoom(HWND page, float zoom) {
    HWND combo = page ? GetDlgItem(page, kViewZoom) : nullptr;
    if (!combo) return;
    LRESULT i = findData(combo, floatBits(zoom));
    if (i < 0) i = findData(combo, floatBits(1.0f));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
}

// When no entry carries the tool code, the combo keeps its former selection, but the tolerance
// controls still follow the tool passed in.
void SelectPageShowTool(HWND page, int32_t tool) {
    HWND combo = page ? GetDlgItem(page, kSelectTool) : nullptr;
    if (!combo) return;
    const LRESULT i = findData(combo, LPARAM(tool));
    if (i >= 0) SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
    showTolerance(page, isWand(tool));
}

void DrawSelectionPreview(HWND page, CorvanePlane* mask) {
    auto* view = page ? static_cast<WrenWindowView*>(GetPropA(page, kViewProperty)) : nullptr;
    WrenImage* image = view ? WrenWindowViewImage(view) : nullptr;
    if (!image) return;
    WrenImageFillPixel(image, CorvaneBackgroundColour());
    if (mask && mask->width > 0 && mask->height > 0) {
        // The mask is stretched to fill the image without keeping its proportions: a 400 x 200
        // mask in a 100 x 100 preview is halved in height but quartered in width. If the plane
        // cannot be made or scaled, the plain background remains.
        if (CorvanePlane* scaled = CorvanePlaneCreate(image->width, image->height)) {
            const int32_t to[4] = {0, 0, image->width, image->height};
            const int32_t from[4] = {0, 0, mask->width, mask->height};
            if (CorvanePlaneScaleRect(scaled, to, mask, from)) {
                // The same values in all three channels make the mask appear in shades of grey.
                CorvanePlaneToRed(image, scaled);
                CorvanePlaneToGreen(image, scaled);
                CorvanePlaneToBlue(image, scaled);
            }
            CorvanePlaneFree(scaled);
        }
    }
    WrenWindowViewRestore(view, nullptr);
}

INT_PTR CALLBACK ViewPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        initViewPage(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case kPageEntered:
        // The 1 has to travel through DWLP_MSGRESULT, since the return value of a dialog procedure
        // only says that the message was handled.
        return answer(page, 1);
    case WM_COMMAND:
        viewCommand(page, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_DESTROY:
        RemovePropA(page, kContextProperty);
        return FALSE;
    default:
        passMouse(page, msg, wp, lp);
        return FALSE;
    }
}

INT_PTR CALLBACK SelectPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        initSelectPage(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case WM_DESTROY:
        destroySelectPage(page);
        return FALSE;
    case WM_COMMAND:
        selectCommand(page, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case kPageToolShown:
        // Takes the tool from the combo, so the selection must be up to date before this message
        // is sent.
        showTolerance(page, isWand(comboTool(page)));
        return TRUE;
    case kPageEntered:
        PaintContextRelinkLayerListener(contextOf(page));
        return FALSE;
    case kPageLeft:
        PaintContextReadSelectionPage(contextOf(page));
        return TRUE;
    default:
        passMouse(page, msg, wp, lp);
        return FALSE;
    }
}

INT_PTR CALLBACK TransformPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        initTransformPage(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case kPageRefresh:
        PaintContextRefreshTransformPage(contextOf(page));
        return TRUE;
    case WM_COMMAND:
        transformCommand(page, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_DESTROY:
        RemovePropA(page, kContextProperty);
        return FALSE;
    default:
        passMouse(page, msg, wp, lp);
        return FALSE;
    }
}
