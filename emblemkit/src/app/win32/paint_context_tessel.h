// The paint context bound to the component host: its tool-options panel (a tab
// container of the UI toolkit under the host's panel parent) with the option
// pages, the settings read through the host, and every panel operation of the
// base implemented over the pages' controls and the tool palette.
#pragma once
#include <windows.h>

#include "component.h"
#include "free_transform.h"
#include "paint_context.h"

// The View page's values.
struct PaintViewState {
    double zoom;               // 1.0
    uint8_t alphaView;         // 0 RGB, 1 alpha
    uint8_t gridShown;
    uint8_t brushPreviewCursor;  // 1
    uint8_t smallCrosshair;
    uint8_t largeCrosshair;
    uint8_t safeTitleArea;
    uint8_t pad[2];
    uint32_t gridColour;       // 0xAARRGGBB
    int32_t gridLineType;      // 0 solid, 1 dotted, 2 dashed; 1
    int32_t gridSpacing;       // 50
    int32_t reserved;
};
static_assert(sizeof(PaintViewState) == 32, "the view state is 32 bytes");

// The Select page's values.
struct PaintSelectionOptions {
    int32_t tool;       // 11
    int32_t mode;       // 0 single, 1 add, 2 subtract, 3 intersect, 4 move
    int32_t hidden;
    int32_t expand, contract, feather, border, grow, similar, smooth;  // 1 each
    int32_t wandTolerance;
};
static_assert(sizeof(PaintSelectionOptions) == 44, "the selection options are 44 bytes");

// The panel's pages, in the order they are added; -1 for a page not there.
enum PaintPanelPage {
    kViewPage, kSelectPage, kTransformPage, kBrushPage, kReservedPage, kFilterPage, kColourPage, kLayersPage,
    kPanelPages
};

class PaintContextTessel final : public PaintContext {
public:
    PaintContextTessel(ComponentInstance* host, ComponentInstance* app, HWND panelParent);

    void SetDriver(PaintDriverTessel* driver) override;
    void GetBrushStroke(BrushStrokeParams* out) override;
    uint32_t GetCurrentColour() override;
    uint32_t GetForegroundColour() override;
    uint32_t GetBackgroundColour() override;
    void SetCurrentColour(uint32_t colour) override;
    void SetCurrentColourQuiet(uint32_t colour) override;
    void ResetChannelFlags() override;
    int32_t GetTool() override;
    void SetTool(int32_t tool) override;
    bool SetToolTemporarily(int32_t tool) override;
    bool RestoreTool() override;
    int32_t GetToolClass() override;
    void ReservedNotice(int32_t value) override;
    int32_t GetSelectionMode() override;
    int32_t GetWandTolerance() override;
    int32_t GetBrushTolerance() override;
    int32_t GetBrushOpacity() override;
    int32_t GetTextureOpacity() override;
    int32_t GetLineWidth() override;
    bool IsTileOn() override;
    bool IsCloneAligned() override;
    bool UseEdgePixels() override;
    bool IsFingerPaint() override;
    PaintChipList* GetColourChips() override;
    void SetColourChips(const PaintChipList* chips) override;
    bool QueryReservedFlag() override;
    bool IsLargeCrosshair() override;
    bool IsSmallCrosshair() override;
    bool IsBrushPreviewCursor() override;
    void ApplyGrid() override;
    void ApplySafeTitleArea() override;
    void SetAlphaView(bool alpha) override;
    void ApplyAlphaView() override;
    void SetSelectionHidden(bool hidden) override;
    double GetPixelAspect() override;
    bool IsPalVideo() override;
    bool IsNtscVideo() override;
    void ShowZoom(float zoom) override;
    double GetZoom() override;
    void ZoomIn() override;
    void ZoomOut() override;
    void UpdateToolPages() override;
    void ShowSelectionPreview(CorvanePlane* mask) override;
    void ContractSelection() override;
    void ExpandSelection() override;
    void FeatherSelection() override;
    void SelectSimilar() override;
    void GrowSelection() override;
    void SmoothSelection() override;
    void BorderSelection() override;
    int32_t ApplyFilter() override;
    void RefreshAbsoluteCorners() override;
    void RefreshCornerOffsets() override;
    void RefreshTransform2D() override;
    void ApplyTransformPage() override;
    void CommitTransformPage() override;
    void Destroy(uint32_t flags) override;
    virtual void ReadCursorOptions();                       // 81
    virtual void ReadGridOptions();                         // 82
    virtual void WriteTransformPage(FreeTransform* t);      // 83
    virtual void WriteAbsoluteCorners(FreeTransform* t);    // 84
    virtual void WriteCornerOffsets(FreeTransform* t);      // 85
    virtual void WriteTransform2D(FreeTransform* t);        // 86
    virtual bool ReadTransformPage(FreeTransform* t);       // 87
    virtual bool ReadAbsoluteCorners(FreeTransform* t);     // 88
    virtual bool ReadCornerOffsets(FreeTransform* t);       // 89
    virtual bool ReadTransform2D(FreeTransform* t);         // 90
    virtual void ReadSelectionPage();                       // 91
    virtual void RelinkLayerListener();                     // 92

    HWND Palette() const { return palette_; }
    void AttachPalette(HWND palette);
    void* Panel() const { return panel_; }
    HWND PanelWindow() const;
    int32_t PageIndex(PaintPanelPage page) const { return pages_[page]; }
    int32_t CurrentPage() const { return currentPage_; }
    HWND BrushPage() const { return brushPage_; }
    void SetBrushPage(HWND page) { brushPage_ = page; }
    void SetColorPage(HWND page) { colorPage_ = page; }
    HWND ColourPage() const { return colorPage_; }
    void SetLayerList(HWND list);
    HWND LayerList() const { return layerList_; }
    PaintViewState* ViewState() { return &view_; }
    PaintSelectionOptions* SelectionOptions() { return &selection_; }
    HINSTANCE Module() const { return module_; }
    // The page window of a panel page, null when it is not there.
    HWND Page(PaintPanelPage page) const;

private:
    ~PaintContextTessel();
    void pageEntered();
    static LRESULT CALLBACK panelWatch(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    const char* settingsPath();
    // The layer list's change listener moves with the driver's layer manager.
    void linkLayerList(PaintDriverTessel* driver);
    void unlinkLayerList(PaintDriverTessel* driver);
    // The transformation fields of the Transform page: read into (or written
    // from) values, answering whether any differed.
    bool readFields(const int* ids, double* values, int count);
    void writeFields(const int* ids, const double* values, int count);

    ComponentInstance* host_;
    ComponentInstance* app_;
    HWND panelParent_;
    HWND palette_ = nullptr;
    int32_t currentPage_ = 0;
    void* panel_ = nullptr;
    HINSTANCE module_ = nullptr;
    HWND brushPage_ = nullptr, colorPage_ = nullptr, layerList_ = nullptr;
    int32_t pages_[kPanelPages] = {-1, -1, -1, -1, -1, -1, -1};
    PaintViewState view_{1.0, 0, 0, 1, 0, 0, 0, {0, 0}, 0, 1, 50, 0};
    PaintSelectionOptions selection_{11, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
};

extern "C" {
// A context with its panel under panelParent; without host it has no settings
// access (and then app and parent are null too).
PaintContext* NewPaintContext(ComponentInstance* host, ComponentInstance* app, HWND panelParent);
// Stores the palette and selects tool 39 on it; 0 for a context without panel.
int32_t AttachToolPalette(PaintContext* c, HWND palette);
PaintViewState* PaintContextViewState(PaintContext* c);
PaintSelectionOptions* PaintContextSelectionOptions(PaintContext* c);
void PaintContextSetBrushPage(PaintContext* c, HWND page);
void PaintContextSetColorPage(PaintContext* c, HWND page);
void PaintContextRefreshTransformPage(PaintContext* c);
void PaintContextSetLayerList(PaintContext* c, HWND list);
void PaintContextReadCursorOptions(PaintContext* c);
void PaintContextReadGridOptions(PaintContext* c);
void PaintContextReadSelectionPage(PaintContext* c);
void PaintContextRelinkLayerListener(PaintContext* c);
void PaintContextResetChannelFlags(PaintContext* c);
}
