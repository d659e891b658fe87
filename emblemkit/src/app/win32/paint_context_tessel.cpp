#include "paint_context_tessel.h"

#include <commctrl.h>

#include "brush_page.h"
#include "colour_page.h"
#include "filters_panel.h"
#include "paint_filter_run.h"
#include "plugin_container.h"
#include "paint_driver.h"
#include "paint_settings_file.h"
#include "paint_tool_tables.h"
#include "tool_palette.h"
#include "tundra32.h"
#include "tundra32_tabs.h"

namespace {

bool checked(HWND page, int id) { return page && IsDlgButtonChecked(page, id) == BST_CHECKED; }

struct PanelPage {
    PaintPanelPage slot;
    int32_t title, templateId;
    DLGPROC procedure;
    uint32_t flags;
};

// The pages in the panel's order; each page comes with the change that brings it.
const PanelPage kPanelPageTable[] = {
    {kBrushPage, 8510, 30103, BrushPageProc, 4096},
    {kFilterPage, 8560, 30104, FiltersPanelProc, 2048},
    {kColourPage, 8520, 30105, ColourPageProc, 2048},  // after the five pages
};

}  // namespace

PaintContextTessel::PaintContextTessel(ComponentInstance* host, ComponentInstance* app, HWND panelParent)
    : host_(host), app_(app), panelParent_(panelParent) {
    module_ = app ? static_cast<HINSTANCE>(app->module) : nullptr;
    RegisterBrushWindowClass(module_);
    RegisterColourMixerClass(module_);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};  // the Filter page's tree
    InitCommonControlsEx(&icc);
    // The panel is embedded in the host's window: a container without OK and Cancel.
    panel_ = panelParent ? TundraTabCreate(panelParent, module_, nullptr, 0, 0, 0, 0, 0) : nullptr;
    if (!panel_) return;
    int32_t added = 0;
    for (const PanelPage& p : kPanelPageTable) {
        char title[64] = {};
        TundraLoadString(module_, p.title, title, sizeof title);
        if (TundraTabAddPageValue(panel_, title, module_, MAKEINTRESOURCEA(p.templateId),
                                  reinterpret_cast<void*>(p.procedure), reinterpret_cast<intptr_t>(this), p.flags))
            pages_[p.slot] = added++;
    }
    if (pages_[kBrushPage] >= 0) TundraTabSelect(panel_, pages_[kBrushPage]);
    currentPage_ = TundraTabCurrentPage(panel_);
    if (currentPage_ < 0) currentPage_ = 0;
    HWND window = PanelWindow();
    if (window) SetWindowSubclass(window, panelWatch, 1, reinterpret_cast<DWORD_PTR>(this));
    if (app_) app_->dialogWindow = window;
}

PaintContextTessel::~PaintContextTessel() {
    HWND window = PanelWindow();
    if (window) RemoveWindowSubclass(window, panelWatch, 1);
    if (app_ && app_->dialogWindow == window) app_->dialogWindow = nullptr;
    TundraTabDestroy(panel_);
    panel_ = nullptr;
}

void PaintContextTessel::Destroy(uint32_t flags) {
    if (flags & 1)
        delete this;
    else
        this->~PaintContextTessel();
}

HWND PaintContextTessel::PanelWindow() const { return panel_ ? static_cast<HWND>(TundraTabWindow(panel_)) : nullptr; }

HWND PaintContextTessel::Page(PaintPanelPage page) const {
    const int32_t index = pages_[page];
    return index >= 0 && panel_ ? static_cast<HWND>(TundraTabPage(panel_, index)) : nullptr;
}

// A tab chosen on the panel: the context keeps the current page's index.
LRESULT CALLBACK PaintContextTessel::panelWatch(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    const LRESULT answer = DefSubclassProc(w, msg, wp, lp);
    if (msg == WM_NOTIFY || msg == TUNDRA_TAB_SELECT) reinterpret_cast<PaintContextTessel*>(data)->pageEntered();
    return answer;
}

void PaintContextTessel::pageEntered() {
    const int32_t index = TundraTabCurrentPage(panel_);
    if (index >= 0) currentPage_ = index;
}

void PaintContextTessel::AttachPalette(HWND palette) {
    palette_ = palette;
    SelectPaletteTool(palette, 39);
}

void PaintContextTessel::SetLayerList(HWND list) { layerList_ = list; }

const char* PaintContextTessel::settingsPath() {
    if (!host_ || !host_->notify) return nullptr;
    return reinterpret_cast<const char*>(host_->notify(host_, app_, CN_HOST_PATH, 0, nullptr));
}

void PaintContextTessel::SetDriver(PaintDriverTessel* driver) { PaintContext::SetDriver(driver); }

// The stroke's brush: the tip the page shows and its 8-bit copy, full brush 255.
void PaintContextTessel::GetBrushStroke(BrushStrokeParams* out) {
    *out = BrushStrokeParams{};
    HWND page = brushPage_;
    WrenImage* tip = BrushPageTipImage(page);
    out->tip = tip;
    if (tip) {
        if (CorvanePlane* copy = tipCopy(tip->width, tip->height)) {
            CorvaneChannelToPlane(copy, tip, 0);
            CorvanePlaneInvert(copy);
            out->tipCopy = copy;
        }
        out->halfWidth = tip->width / 2;
        out->halfHeight = tip->height / 2;
    }
    out->opacity = GetBrushOpacity();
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

void PaintContextTessel::SetTool(int32_t tool) {
    if (palette_) SelectPaletteTool(palette_, tool);
    UpdateToolPages();
}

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

int32_t PaintContextTessel::GetSelectionMode() {
    ReadSelectionPage();
    return selection_.mode;
}

int32_t PaintContextTessel::GetWandTolerance() {
    ReadSelectionPage();
    return selection_.wandTolerance;
}

int32_t PaintContextTessel::GetBrushTolerance() { return PositionerWhole(brushPage_, kBrushTolerance); }
int32_t PaintContextTessel::GetBrushOpacity() { return PositionerWhole(brushPage_, kBrushOpacity) * 255 / 100; }
int32_t PaintContextTessel::GetTextureOpacity() { return PositionerWhole(brushPage_, kBrushTexture) * 255 / 100; }

int32_t PaintContextTessel::GetLineWidth() {
    const int32_t w = PositionerWhole(brushPage_, kBrushWidth);
    return w < 1 ? 1 : w;
}

bool PaintContextTessel::IsTileOn() { return checked(brushPage_, kBrushTile); }
bool PaintContextTessel::IsCloneAligned() { return checked(brushPage_, kBrushAlign); }
bool PaintContextTessel::UseEdgePixels() { return checked(brushPage_, kBrushEdgePixels); }
bool PaintContextTessel::IsFingerPaint() { return checked(brushPage_, kBrushFingerPaint); }
bool PaintContextTessel::QueryReservedFlag() { return false; }

// The View page comes with a later change: without it the view options are
// their no-page values and the commands that read it do nothing.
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
void PaintContextTessel::ApplyGrid() {}
void PaintContextTessel::ApplySafeTitleArea() {}
void PaintContextTessel::SetAlphaView(bool) {}
void PaintContextTessel::ApplyAlphaView() {}
void PaintContextTessel::ReadCursorOptions() {}
void PaintContextTessel::ReadGridOptions() {}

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

void PaintContextTessel::ShowZoom(float zoom) { view_.zoom = zoom; }
double PaintContextTessel::GetZoom() { return view_.zoom; }
void PaintContextTessel::ZoomIn() { SetZoom(PaintZoomStep(float(view_.zoom), 1)); }
void PaintContextTessel::ZoomOut() { SetZoom(PaintZoomStep(float(view_.zoom), -1)); }

void PaintContextTessel::UpdateToolPages() {
    if (palette_) BrushPageToolUpdate(brushPage_, GetTool());
    ResetChannelFlags();
}

// The Select, Transform and Filter pages come with later changes: without them
// their commands do nothing and their queries answer the stored values.
void PaintContextTessel::ShowSelectionPreview(CorvanePlane*) {}
void PaintContextTessel::ContractSelection() {}
void PaintContextTessel::ExpandSelection() {}
void PaintContextTessel::FeatherSelection() {}
void PaintContextTessel::SelectSimilar() {}
void PaintContextTessel::GrowSelection() {}
void PaintContextTessel::SmoothSelection() {}
void PaintContextTessel::BorderSelection() {}
// The filter selected on the Filter page, over the current layer.
int32_t PaintContextTessel::ApplyFilter() {
    HWND page = Page(kFilterPage);
    auto* c = page ? static_cast<PluginContainer*>(GetPropA(page, kFilterPageContainerProperty)) : nullptr;
    return c ? PaintContextApplyPageFilter(this, page, PluginContainerGetSelected(c)) : 0;
}
void PaintContextTessel::RefreshAbsoluteCorners() {}
void PaintContextTessel::RefreshCornerOffsets() {}
void PaintContextTessel::RefreshTransform2D() {}
void PaintContextTessel::ApplyTransformPage() {}
void PaintContextTessel::CommitTransformPage() {}
void PaintContextTessel::WriteTransformPage(FreeTransform*) {}
void PaintContextTessel::WriteAbsoluteCorners(FreeTransform*) {}
void PaintContextTessel::WriteCornerOffsets(FreeTransform*) {}
void PaintContextTessel::WriteTransform2D(FreeTransform*) {}
bool PaintContextTessel::ReadTransformPage(FreeTransform*) { return false; }
bool PaintContextTessel::ReadAbsoluteCorners(FreeTransform*) { return false; }
bool PaintContextTessel::ReadCornerOffsets(FreeTransform*) { return false; }
bool PaintContextTessel::ReadTransform2D(FreeTransform*) { return false; }
void PaintContextTessel::ReadSelectionPage() {}

void PaintContextTessel::RelinkLayerListener() { relinkDisplayListener(); }

// ---------------------------------------------------------------- C functions

namespace {
PaintContextTessel* tessel(PaintContext* c) { return dynamic_cast<PaintContextTessel*>(c); }
}  // namespace

extern "C" {

PaintContext* NewPaintContext(ComponentInstance* host, ComponentInstance* app, HWND panelParent) {
    if (!host) return new PaintContextTessel(nullptr, nullptr, nullptr);
    return new PaintContextTessel(host, app, panelParent);
}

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
void PaintContextReadGridOptions(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->ReadGridOptions();
}
void PaintContextReadSelectionPage(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->ReadSelectionPage();
}
void PaintContextRelinkLayerListener(PaintContext* c) {
    if (PaintContextTessel* t = tessel(c)) t->RelinkLayerListener();
}
void PaintContextResetChannelFlags(PaintContext* c) {
    if (c) c->ResetChannelFlags();
}

}  // extern "C"
