/*
 * Ties the paint context to a Windows tab panel and a separate tool palette. The constructor
 * builds the panel from a table of dialog pages; later calls read the controls, keep the values in
 * view_ and selection_, and pass them to the current driver. Zoom, tool and transform values
 * travel the other way, from context to pages. Tool changes go through the palette and then
 * UpdateToolPages, which brings the pages into line. A context can exist without host, panel or
 * palette, so many getters carry a fallback value. The C functions at the end forward to the same
 * methods.
 */
#include "paint_context_tessel.h"

#include <commctrl.h>

#include "brush_page.h"
#include "colour_page.h"
#include "filters_panel.h"
#include "layer_page.h"
#include "panel_pages.h"
#include "paint_filter_run.h"
#include "plugin_container.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "paint_tool_tables.h"
#include "tool_palette.h"
#include "tundra32.h"
#include "tundra32_tabs.h"

namespace {

// False without a page, and also for a three-state box in its indeterminate state, because the
// comparison is with BST_CHECKED alone.
bool checked(HWND page, int id) { return page && IsDlgButtonChecked(page, id) == BST_CHECKED; }

// One row per page: slot is the index into pages_, title a string resource, templateId a dialog
// template, and flags goes unchanged to the tab control.
struct PanelPage {
    PaintPanelPage slot;
    int32_t title, templateId;
    DLGPROC procedure;
    uint32_t flags;
};

// The pages in the panel's order; each page comes with the change that brings it.
const PanelPage kPanelPageTable[] = {
    {kViewPage, 8500, 30102, ViewPageProc, 2048},
    {kBrushPage, 8510, 30103, BrushPageProc, 4096},
    {kSelectPage, 8540, 30101, SelectPageProc, 2048},
    {kTransformPage, 8530, 30106, TransformPageProc, 2048},
    {kFilterPage, 8560, 30104, FiltersPanelProc, 2048},
    {kColourPage, 8520, 30105, ColourPageProc, 2048},  // after the five pages
    {kLayersPage, 8550, 30117, LayerPageProc, 2048},
};

// A combo box's selected item data; fallback without a selection.
LRESULT selectedData(HWND page, int id, LRESULT fallback) {
    // A missing page is turned into CB_ERR, so it takes the same path as a combo box without a
    // selection. The test is on the index, not on the item data, so item data that is negative as
    // an LRESULT still reaches the caller.
    const LRESULT i = page ? SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0) : CB_ERR;
    return i < 0 ? fallback : SendDlgItemMessageA(page, id, CB_GETITEMDATA, WPARAM(i), 0);
}

}  // namespace

// Without a parent window, or when the tab control can't be created, the constructor stops early:
// no page is added, no subclass is installed and app->dialogWindow keeps its value.
PaintContextTessel::PaintContextTessel(ComponentInstance* host, ComponentInstance* app, HWND panelParent)
    : host_(host), app_(app), panelParent_(panelParent) {
    module_ = app ? static_cast<HINSTANCE>(app->module) : nullptr;
    // Window classes have to be registered before a dialog template that names them can be
    // instantiated, so these registrations and the common controls come before any page is added.
    RegisterBrushWindowClass(module_);
    RegisterColourMixerClass(module_);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};  // the Filter page's tree
    InitCommonControlsEx(&icc);
    // The panel is embedded in the host's window: a container without OK and Cancel.
    panel_ = panelParent ? TundraTabCreate(panelParent, module_, nullptr, 0, 0, 0, 0, 0) : nullptr;
    if (!panel_) return;
    // Counts the pages that were really added, which is the tab control's own numbering. If the
    // Select page failed, Transform would get index 2 instead of 3, so a table position can't
    // stand in for pages_[slot].
    int32_t added = 0;
    for (const PanelPage& p : kPanelPageTable) {
        char title[64] = {};
        TundraLoadString(module_, p.title, title, sizeof title);
        // The context hands itself to the page as its parameter while its own constructor is still
        // running, and the slot in pages_ is filled after this call returns. A page procedure that
        // runs during the call can't yet rely on Page() for its own slot.
        if (TundraTabAddPageValue(panel_, title, module_, MAKEINTRESOURCEA(p.templateId),
                                  reinterpret_cast<void*>(p.procedure), reinterpret_cast<intptr_t>(this), p.flags))
            pages_[p.slot] = added++;
    }
    if (pages_[kBrushPage] >= 0) TundraTabSelect(panel_, pages_[kBrushPage]);
    // Asks the panel which page is shown instead of assuming that the Brush page was selected; a
    // negative answer becomes index 0.
    currentPage_ = TundraTabCurrentPage(panel_);
    if (currentPage_ < 0) currentPage_ = 0;
    HWND window = PanelWindow();
    // The procedure and the id 1 together identify this subclass, and the destructor must pass the
    // same pair to remove it.
    if (window) SetWindowSubclass(window, panelWatch, 1, reinterpret_cast<DWORD_PTR>(this));
    if (app_) app_->dialogWindow = window;
}

// The subclass goes before the panel is destroyed, so messages sent during the teardown no longer
// reach pageEntered. The application's dialogWindow is cleared only if it still names this panel,
// which leaves a window set by someone else alone.
PaintContextTessel::~PaintContextTessel() {
    HWND window = PanelWindow();
    if (window) RemoveWindowSubclass(window, panelWatch, 1);
    if (app_ && app_->dialogWindow == window) app_->dialogWindow = nullptr;
    TundraTabDestroy(panel_);
    panel_ = nullptr;
}

// Bit 0 decides who releases the memory: flags 1 or 3 destroy and free the object, flags 0 or 2
// run the destructor and leave the storage to the caller. The object must not be used after
// either.
void PaintContextTessel::Destroy(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~PaintContextTessel();
}

HWND PaintContextTessel::PanelWindow() const { return panel_ ? static_cast<HWND>(TundraTabWindow(panel_)) : nullptr; }

// A negative index marks a page that was not added, and the answer is then null. Callers test for
// that before they read or write controls.
HWND PaintContextTessel::Page(PaintPanelPage page) const {
    const int32_t index = pages_[page];
    return index >= 0 && panel_ ? static_cast<HWND>(TundraTabPage(panel_, index)) : nullptr;
}

// A tab chosen on the panel: the context keeps the current page's index.
LRESULT CALLBACK PaintContextTessel::panelWatch(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    // The default handling runs first, so the tab control has already switched when pageEntered
    // asks for the current page. Read before it, the index would be that of the page being left.
    const LRESULT answer = DefSubclassProc(w, msg, wp, lp);
    // WM_NOTIFY also brings notifications that have nothing to do with tabs; for those pageEntered
    // just stores the same index again.
    if (msg == WM_NOTIFY || msg == TUNDRA_TAB_SELECT) reinterpret_cast<PaintContextTessel*>(data)->pageEntered();
    return answer;
}

// A negative index from the panel is ignored, so currentPage_ keeps the last valid page.
void PaintContextTessel::pageEntered() {
    const int32_t index = TundraTabCurrentPage(panel_);
    if (index >= 0) currentPage_ = index;
}

// Starts the palette on tool 39, the same number GetTool answers when there is no palette.
void PaintContextTessel::AttachPalette(HWND palette) {
    palette_ = palette;
    SelectPaletteTool(palette, 39);
}

// The early return keeps the same list from being registered twice. The old list must be unlinked
// before layerList_ changes, because unlinkLayerList works on that member; a null list therefore
// just detaches the old one.
void PaintContextTessel::SetLayerList(HWND list) {
    if (list == layerList_) return;
    unlinkLayerList(Driver());
    layerList_ = list;
    linkLayerList(Driver());
}

// Registers the list window as the callback's data. Without a list or a layer manager nothing is
// registered, so SetLayerList and SetDriver can be called in either order and the later one makes
// the link.
void PaintContextTessel::linkLayerList(PaintDriverTessel* driver) {
    if (LayerManager* m = layerList_ ? PaintDriverGetLayerManager(driver) : nullptr)
        m->AddLayerChangeListener(LayerPageChanged, layerList_);
}

void PaintContextTessel::unlinkLayerList(PaintDriverTessel* driver) {
    if (layerList_) LayerPageDetach(layerList_, PaintDriverGetLayerManager(driver));
}

// The host is asked anew on each call through its notify callback; null means there is no host or
// it has no callback.
const char* PaintContextTessel::settingsPath() {
    if (!host_ || !host_->notify) return nullptr;
    return reinterpret_cast<const char*>(host_->notify(host_, app_, CN_HOST_PATH, 0, nullptr));
}

// The old driver's layer manager goes with it: the layer list leaves it first.
void PaintContextTessel::SetDriver(PaintDriverTessel* driver) {
    // Setting the driver already in place does nothing, which also keeps the layer list from being
    // added a second time to the same manager.
    PaintDriverTessel* old = Driver();
    if (driver == old) return;
    unlinkLayerList(old);
    PaintContext::SetDriver(driver);
    linkLayerList(driver);
}

// The stroke's brush: the tip the page shows and its 8-bit copy, full brush 255.
void PaintContextTessel::GetBrushStroke(BrushStrokeParams* out) {
    *out = BrushStrokeParams{};
    HWND page = brushPage_;
    WrenImage* tip = BrushPageTipImage(page);
    out->tip = tip;
    if (tip) {
        // The copy is made from channel 0 and inverted, so a tip pixel of 0 becomes 255, full
        // brush. If no plane is available, the tip and half sizes are still filled in and tipCopy
        // keeps its default.
        if (CorvanePlane* copy = tipCopy(tip->width, tip->height)) {
            CorvaneChannelToPlane(copy, tip, 0);
            CorvanePlaneInvert(copy);
            out->tipCopy = copy;
        }
        // Whole-number halves: a tip 15 pixels wide gives halfWidth 7.
        out->halfWidth = tip->width / 2;
        out->halfHeight = tip->height / 2;
    }
    out->opacity = GetBrushOpacity();
    // One combo index feeds two fields: index 0 gives edgeMode 1 without softFlag, index 1 gives
    // edgeMode 1 with softFlag, and index 2 gives edgeMode 2 with softFlag.
    const LRESULT edge = page ? SendDlgItemMessageA(page, kBrushEdgeCombo, CB_GETCURSEL, 0, 0) : 0;
    out->edgeMode = edge == 2 ? 2 : 1;
    out->spacing = PositionerDouble(page, kBrushSpacing);
    out->speed = PositionerWhole(page, kBrushSpeed);
    out->softFlag = edge != 0;
}

// The colours and chips are the Color page's; its swatches keep red and blue
// exchanged. Without the page: the no-page values.
uint32_t PaintContextTessel::GetCurrentColour() {
    return colorPage_ ? ExchangeRedBlue(GetSelectedSwatchColour(colorPage_)) : 0;
}
uint32_t PaintContextTessel::GetForegroundColour() {
    return colorPage_ ? ExchangeRedBlue(GetForegroundSwatch(colorPage_)) : 0x00FFFFFF;
}
uint32_t PaintContextTessel::GetBackgroundColour() {
    return colorPage_ ? ExchangeRedBlue(GetBackgroundSwatch(colorPage_)) : 0;
}
// The same exchange serves for reading and writing because swapping red and blue twice restores
// the value: 0x00112233 becomes 0x00332211 and back. This setter and the quiet one differ only in
// the last argument.
void PaintContextTessel::SetCurrentColour(uint32_t colour) {
    SetSelectedSwatchColour(colorPage_, ExchangeRedBlue(colour), true);
}
void PaintContextTessel::SetCurrentColourQuiet(uint32_t colour) {
    SetSelectedSwatchColour(colorPage_, ExchangeRedBlue(colour), false);
}
PaintChipList* PaintContextTessel::GetColourChips() { return GetChipList(colorPage_); }
void PaintContextTessel::SetColourChips(const PaintChipList* chips) { SetChipList(colorPage_, chips); }

void PaintContextTessel::ResetChannelFlags() { SetDefaultChannelFlags(nullptr, &channelFlags()); }

// Without a palette no button is pressed: the default tool.
int32_t PaintContextTessel::GetTool() { return palette_ ? GetCachedPaletteTool(palette_) : 39; }

// Without a palette the tool number is not kept anywhere; UpdateToolPages then does no more than
// reset the channel flags.
void PaintContextTessel::SetTool(int32_t tool) {
    if (palette_) SelectPaletteTool(palette_, tool);
    UpdateToolPages();
}

// False means the palette is missing or refused the change, and the pages are then left as they
// are. RestoreTool is the counterpart and follows the same rule.
bool PaintContextTessel::SetToolTemporarily(int32_t tool) {
    if (!palette_ || !SetPaletteToolTemporarily(palette_, tool)) return false;
    UpdateToolPages();
    return true;
}

bool PaintContextTessel::RestoreTool() {
    if (!palette_ || !RestorePaletteTool(palette_)) return false;
    UpdateToolPages();
    return true;
}

int32_t PaintContextTessel::GetToolClass() { return palette_ ? GetPaletteToolClass(palette_) : PaintToolClass(39); }
void PaintContextTessel::ReservedNotice(int32_t) {}

// Reads the whole Select page again before answering, so the mode is current and all of selection_
// is refreshed as a side effect. Without the page the last stored mode is returned.
int32_t PaintContextTessel::GetSelectionMode() {
    ReadSelectionPage();
    return selection_.mode;
}

int32_t PaintContextTessel::GetWandTolerance() {
    ReadSelectionPage();
    return selection_.wandTolerance;
}

int32_t PaintContextTessel::GetBrushTolerance() { return PositionerWhole(brushPage_, kBrushTolerance); }
// Turns percent into 0 to 255 in whole numbers: 100 gives 255 and 50 gives 127. The multiplication
// has to come first, since 50 / 100 would already be 0.
int32_t PaintContextTessel::GetBrushOpacity() { return PositionerWhole(brushPage_, kBrushOpacity) * 255 / 100; }
int32_t PaintContextTessel::GetTextureOpacity() { return PositionerWhole(brushPage_, kBrushTexture) * 255 / 100; }

// Never less than 1, so an empty or zero field can't produce a line without width.
int32_t PaintContextTessel::GetLineWidth() {
    const int32_t w = PositionerWhole(brushPage_, kBrushWidth);
    return w < 1 ? 1 : w;
}

bool PaintContextTessel::IsTileOn() { return checked(brushPage_, kBrushTile); }
bool PaintContextTessel::IsCloneAligned() { return checked(brushPage_, kBrushAlign); }
bool PaintContextTessel::UseEdgePixels() { return checked(brushPage_, kBrushEdgePixels); }
bool PaintContextTessel::IsFingerPaint() { return checked(brushPage_, kBrushFingerPaint); }
bool PaintContextTessel::QueryReservedFlag() { return false; }

// ReadCursorOptions leaves view_ untouched when the View page is missing, so the extra Page test
// is what makes the answer false instead of an old value. The next two methods work the same way.
bool PaintContextTessel::IsLargeCrosshair() {
    ReadCursorOptions();
    return Page(kViewPage) && view_.largeCrosshair;
}
bool PaintContextTessel::IsSmallCrosshair() {
    ReadCursorOptions();
    return Page(kViewPage) && view_.smallCrosshair;
}
bool PaintContextTessel::IsBrushPreviewCursor() {
    ReadCursorOptions();
    return Page(kViewPage) && view_.brushPreviewCursor;
}

// Without the View page the driver is not called and keeps the grid it had.
void PaintContextTessel::ApplyGrid() {
    HWND page = Page(kViewPage);
    if (!page) return;
    ReadGridOptions();
    PaintDriverSetGrid(Driver(), view_.gridColour, view_.gridSpacing, view_.gridLineType, view_.gridShown != 0);
}

void PaintContextTessel::ApplySafeTitleArea() {
    HWND page = Page(kViewPage);
    if (!page) return;
    view_.safeTitleArea = checked(page, kViewSafeTitle);
    PaintDriverSetSafeTitleArea(Driver(), 0xFF00FF00u, view_.safeTitleArea != 0);
}

// The driver is given the argument, while view_.alphaView is taken from the checkbox. The two
// agree when the call comes from ApplyAlphaView, which passes the checkbox's own state.
void PaintContextTessel::SetAlphaView(bool alpha) {
    HWND page = Page(kViewPage);
    if (!page) return;
    view_.alphaView = checked(page, kViewAlpha);
    PaintDriverShowAlphaChannel(Driver(), alpha);
}

void PaintContextTessel::ApplyAlphaView() {
    HWND page = Page(kViewPage);
    if (!page) return;
    view_.alphaView = checked(page, kViewAlpha);
    SetAlphaView(view_.alphaView != 0);
}

void PaintContextTessel::ReadCursorOptions() {
    HWND page = Page(kViewPage);
    if (!page) return;
    view_.largeCrosshair = checked(page, kViewLargeCrosshair);
    view_.smallCrosshair = checked(page, kViewSmallCrosshair);
    view_.brushPreviewCursor = checked(page, kViewBrushPreview);
}

void PaintContextTessel::ReadGridOptions() {
    HWND page = Page(kViewPage);
    if (!page) return;
    view_.gridSpacing = PositionerWhole(page, kViewSpacing);
    // The stored value serves as fallback, so a combo box without a selection keeps the last
    // colour. Where LRESULT has 32 bits, a colour with its top bit set passes through as a
    // negative number, and the cast back to uint32_t restores it.
    view_.gridColour = uint32_t(selectedData(page, kViewLineColour, LRESULT(view_.gridColour)));
    view_.gridLineType = int32_t(selectedData(page, kViewLineType, view_.gridLineType));
    view_.gridShown = checked(page, kViewGrid);
}

void PaintContextTessel::SetSelectionHidden(bool hidden) { PaintDriverHideSelectionOutline(Driver(), hidden); }

double PaintContextTessel::GetPixelAspect() {
    const char* path = host_ ? settingsPath() : nullptr;
    return PaintPixelAspect(PaintLoadVideoSettings(path));
}

bool PaintContextTessel::IsPalVideo() {
    settingsPath();
    return IsPalScanMode(GetPaintSettingsPath());
}

bool PaintContextTessel::IsNtscVideo() { return IsNtscScanMode(); }

// Records and displays a zoom without setting it. ZoomIn and ZoomOut step from the recorded value,
// so a zoom changed elsewhere has to be reported here or the next step starts from the old one.
void PaintContextTessel::ShowZoom(float zoom) {
    view_.zoom = zoom;
    ViewPageShowZoom(Page(kViewPage), zoom);
}
double PaintContextTessel::GetZoom() { return view_.zoom; }
void PaintContextTessel::ZoomIn() { SetZoom(PaintZoomStep(float(view_.zoom), 1)); }
void PaintContextTessel::ZoomOut() { SetZoom(PaintZoomStep(float(view_.zoom), -1)); }

// Brings the Brush, Select and Transform pages into line with the palette's tool. The Select page
// first gets the tool and then the kPageToolShown message, which is sent synchronously and so is
// handled before the Transform page changes.
void PaintContextTessel::UpdateToolPages() {
    if (palette_) {
        const int32_t tool = GetTool();
        BrushPageToolUpdate(brushPage_, tool);
        if (HWND select = Page(kSelectPage)) {
            SelectPageShowTool(select, tool);
            SendMessageA(select, kPageToolShown, 0, 0);
        }
        // Tools 61 to 64 each have a button of their own; any other tool presses the free-form
        // one. Tool 63 presses kTransformSkew, tool 39 presses kTransformFreeForm.
        const int button = tool == 61 ? kTransformMove : tool == 62 ? kTransformScale : tool == 63 ? kTransformSkew
                           : tool == 64 ? kTransformRotate : kTransformFreeForm;
        if (HWND transform = Page(kTransformPage)) PressPageButton(transform, button, true);
    }
    // Runs with or without a palette, so channel flags set earlier fall back to their defaults on
    // each tool change made through this context.
    ResetChannelFlags();
}

void PaintContextTessel::ShowSelectionPreview(CorvanePlane* mask) { DrawSelectionPreview(Page(kSelectPage), mask); }

// The mask operations with the Select page's values.
void PaintContextTessel::ContractSelection() {
    // The page is read first so that the driver gets the value now in the field. Without the page
    // the operation is skipped, not run with an old value; the methods below keep the same order
    // and tests.
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->ContractSelection(selection_.contract);
}
void PaintContextTessel::ExpandSelection() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->ExpandSelection(selection_.expand);
}
void PaintContextTessel::FeatherSelection() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->FeatherSelection(double(selection_.feather));
}
// Takes the wand tolerance as its measure, as GrowSelection does.
void PaintContextTessel::SelectSimilar() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->SelectSimilar(selection_.wandTolerance);
}
void PaintContextTessel::GrowSelection() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->GrowSelection(selection_.wandTolerance);
}
void PaintContextTessel::SmoothSelection() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->SmoothSelection(selection_.smooth);
}
void PaintContextTessel::BorderSelection() {
    ReadSelectionPage();
    if (Page(kSelectPage) && Driver()) Driver()->BorderSelection(selection_.border);
}

// The filter selected on the Filter page, over the current layer.
int32_t PaintContextTessel::ApplyFilter() {
    // The filter container hangs on the page window as a window property. Without the page or the
    // property the answer is 0 and no filter runs.
    HWND page = Page(kFilterPage);
    auto* c = page ? static_cast<PluginContainer*>(GetPropA(page, kFilterPageContainerProperty)) : nullptr;
    return c ? PaintContextApplyPageFilter(this, page, PluginContainerGetSelected(c)) : 0;
}

// The three refresh methods do the same thing: the current transform mode, not the method called,
// decides which values are written. GetTransform is used here, so a refresh doesn't begin a
// transform; with none active the fields show zeros.
void PaintContextTessel::RefreshAbsoluteCorners() { WriteTransformPage(Driver() ? Driver()->GetTransform() : nullptr); }
void PaintContextTessel::RefreshCornerOffsets() { WriteTransformPage(Driver() ? Driver()->GetTransform() : nullptr); }
void PaintContextTessel::RefreshTransform2D() { WriteTransformPage(Driver() ? Driver()->GetTransform() : nullptr); }

// Begins a transform if none is active. Changed fields have already been written into it when
// SetTransform is called; if the page matches the transform, UpdateTransform is called instead.
void PaintContextTessel::ApplyTransformPage() {
    FreeTransform* t = Driver() ? Driver()->GetOrBeginTransform() : nullptr;
    if (!t) return;
    if (ReadTransformPage(t))
        Driver()->SetTransform(t);
    else
        Driver()->UpdateTransform(t);
}

// Whether a field changed doesn't matter here: the transform is applied in both cases, after the
// latest field values have been taken over.
void PaintContextTessel::CommitTransformPage() {
    FreeTransform* t = Driver() ? Driver()->GetOrBeginTransform() : nullptr;
    if (!t) return;
    ReadTransformPage(t);
    Driver()->ApplyTransform(t);
}

void PaintContextTessel::writeFields(const int* ids, const double* values, int count) {
    HWND page = Page(kTransformPage);
    for (int i = 0; page && i < count; ++i) SetPositionerDouble(page, ids[i], values[i]);
}

// On entry values holds the transform's current numbers, on return those of the page. With values
// 0 and 100 and fields 0 and 120, the second becomes 120 and the answer is true. The comparison is
// exact, so a field that returns a rounded number counts as changed.
bool PaintContextTessel::readFields(const int* ids, double* values, int count) {
    HWND page = Page(kTransformPage);
    bool changed = false;
    for (int i = 0; page && i < count; ++i) {
        const double v = PositionerDouble(page, ids[i]);
        if (v != values[i]) {
            values[i] = v;
            changed = true;
        }
    }
    return changed;
}

// The mode picks the meaning of the fields: 2 for corner positions, 1 for corner offsets, 0 for
// the 2D values. Any other mode leaves the page as it is. ReadTransformPage must use the same
// mapping.
void PaintContextTessel::WriteTransformPage(FreeTransform* t) {
    switch (TransformMode()) {
    case 2: WriteAbsoluteCorners(t); break;
    case 1: WriteCornerOffsets(t); break;
    case 0: WriteTransform2D(t); break;
    default: break;
    }
}

// The eight values are pairs, two per corner, in the order of kTransformCornerFields.
// WriteCornerOffsets fills the same fields, so a change of mode needs a new write before the page
// is read back, or offsets would be taken for positions.
void PaintContextTessel::WriteAbsoluteCorners(FreeTransform* t) {
    double v[8] = {};
    if (t) PaintEngineGetCornerPositions(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    writeFields(kTransformCornerFields, v, 8);
}

void PaintContextTessel::WriteCornerOffsets(FreeTransform* t) {
    double v[8] = {};
    if (t) PaintEngineGetCornerOffsets(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    writeFields(kTransformCornerFields, v, 8);
}

void PaintContextTessel::WriteTransform2D(FreeTransform* t) {
    double v[9] = {};
    if (t) PaintEngineGetTransform2D(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    writeFields(kTransform2DFields, v, 9);
}

bool PaintContextTessel::ReadTransformPage(FreeTransform* t) {
    switch (TransformMode()) {
    case 2: return ReadAbsoluteCorners(t);
    case 1: return ReadCornerOffsets(t);
    case 0: return ReadTransform2D(t);
    default: return false;
    }
}

// Starts from the transform's own corners so that readFields can tell what was edited. One edited
// field sets all four corners again, the others with the values they had.
bool PaintContextTessel::ReadAbsoluteCorners(FreeTransform* t) {
    double v[8] = {};
    if (t) PaintEngineGetCornerPositions(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    const bool changed = readFields(kTransformCornerFields, v, 8);
    if (changed && t)
        for (int32_t i = 0; i < 4; ++i) PaintEngineSetCorner(t, v[2 * i], v[2 * i + 1], i, 1);
    return changed;
}

bool PaintContextTessel::ReadCornerOffsets(FreeTransform* t) {
    double v[8] = {};
    if (t) PaintEngineGetCornerOffsets(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    const bool changed = readFields(kTransformCornerFields, v, 8);
    if (changed && t)
        for (int32_t i = 0; i < 4; ++i) PaintEngineSetCorner(t, v[2 * i], v[2 * i + 1], i, 0);
    return changed;
}

// All nine values go back together, edited or not, and an unedited page leaves the transform
// untouched. The order of v must match both kTransform2DFields and the engine's parameters.
bool PaintContextTessel::ReadTransform2D(FreeTransform* t) {
    double v[9] = {};
    if (t) PaintEngineGetTransform2D(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    const bool changed = readFields(kTransform2DFields, v, 9);
    if (changed && t) PaintEngineSetTransform2D(t, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    return changed;
}

// The Select page's tool, mode, hide flag and values.
void PaintContextTessel::ReadSelectionPage() {
    HWND page = Page(kSelectPage);
    if (!page) return;
    const LRESULT tool = selectedData(page, kSelectTool, selection_.tool);
    // A result of -1 can also be CB_ERR from reading the item data, so it doesn't replace the
    // stored tool.
    if (tool != -1) selection_.tool = int32_t(tool);
    // The first pressed button gives the mode, 0 to 4. If none is pressed, the previous mode
    // stays.
    for (int32_t mode = 0; mode < 5; ++mode)
        if (PageButtonPressed(page, kSelectModeButtons[mode])) {
            selection_.mode = mode;
            break;
        }
    selection_.hidden = checked(page, kSelectHide) ? 1 : 0;
    selection_.expand = PositionerWhole(page, kSelectExpand);
    selection_.contract = PositionerWhole(page, kSelectContract);
    selection_.feather = PositionerWhole(page, kSelectFeather);
    selection_.border = PositionerWhole(page, kSelectBorder);
    selection_.grow = PositionerWhole(page, kSelectGrow);
    selection_.similar = PositionerWhole(page, kSelectSimilar);
    selection_.smooth = PositionerWhole(page, kSelectSmooth);
    selection_.wandTolerance = PositionerWhole(page, kSelectTolerance);
}

void PaintContextTessel::RelinkLayerListener() { relinkDisplayListener(); }

// ---------------------------------------------------------------- C functions

namespace {
// The cast gives null for a null pointer and for a context of another class, so one test in each C
// function covers both cases.
PaintContextTessel* tessel(PaintContext* c) { return dynamic_cast<PaintContextTessel*>(c); }
}  // namespace

extern "C" {

// Without a host the other two arguments are dropped as well: the context has no panel and no
// pages, and its getters give their fallback values. The caller owns the result; Destroy with bit
// 0 set frees it.
PaintContext* NewPaintContext(ComponentInstance* host, ComponentInstance* app, HWND panelParent) {
    if (!host) return new PaintContextTessel(nullptr, nullptr, nullptr);
    return new PaintContextTessel(host, app, panelParent);
}

// Answers 1 when the palette was attached and 0 when the context is null or of another class.
int32_t AttachToolPalette(PaintContext* c, HWND palette) {
    PaintContextTessel* t = tessel(c);
    if (!t) return 0;
    t->AttachPalette(palette);
    return 1;
}

PaintViewState* PaintContextViewState(PaintContext* c) {
    PaintContextTessel* t = tessel(c);
    return t ? t->ViewState() : nullptr;
}

PaintSelectionOptions* PaintContextSelectionOptions(PaintContext* c) {
    PaintContextTessel* t = tessel(c);
    return t ? t->SelectionOptions() : nullptr;
}

void PaintContextSetBrushPage(PaintContext* c, HWND page) {
    if (PaintContextTessel* t = tessel(c)) t->SetBrushPage(page);
}
void PaintContextSetColorPage(PaintContext* c, HWND page) {
    if (PaintContextTessel* t = tessel(c)) t->SetColorPage(page);
}
void PaintContextRefreshTransformPage(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->RefreshTransformPage();
}
void PaintContextSetLayerList(PaintContext* c, HWND list) {
    if (PaintContextTessel* t = tessel(c)) t->SetLayerList(list);
}
void PaintContextReadCursorOptions(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->ReadCursorOptions();
}
// Refreshes the stored grid values without passing them to the driver; ApplyGrid does both.
void PaintContextReadGridOptions(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->ReadGridOptions();
}
void PaintContextReadSelectionPage(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->ReadSelectionPage();
}
void PaintContextRelinkLayerListener(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->RelinkLayerListener();
}
// Goes through the base class without a cast, so unlike the functions above it works for any kind
// of context.
void PaintContextResetChannelFlags(PaintContext* c) {
    if (c) c->ResetChannelFlags();
}

}  // extern "C"
