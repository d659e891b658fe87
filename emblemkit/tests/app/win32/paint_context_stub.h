// A test-only base of paint contexts: every slot the program's context must
// implement answers a plain default here, so a fake overrides only what it
// sets. Tests and benchmarks derive from it.
#pragma once
#include "paint_context.h"
#include "paint_view_settings.h"

// Answers context queries with fixed values and turns commands into no-ops, so a driver can run
// against it without any tool pages behind it. Zoom is the only state kept here: ShowZoom stores
// it, GetZoom reads it, and ZoomIn and ZoomOut work out the next step from it and pass that to the
// inherited SetZoom. A fake that overrides one getter may change another, because the current
// colour is read through the virtual foreground getter.
class PaintContextStub : public PaintContext {
public:
    // Value-initialises the whole struct, so a caller that reuses one sees no settings left from
    // an earlier call. The pointer is written without a check and must not be null.
    void GetBrushStroke(BrushStrokeParams* out) override { *out = BrushStrokeParams{}; }
    uint32_t GetCurrentColour() override { return GetForegroundColour(); }
    uint32_t GetForegroundColour() override { return 0xFFFFFFFF; }
    uint32_t GetBackgroundColour() override { return 0xFF000000; }
    void SetCurrentColour(uint32_t) override {}
    void SetCurrentColourQuiet(uint32_t) override {}
    void ResetChannelFlags() override {}
    int32_t GetTool() override { return 0; }
    void SetTool(int32_t) override {}
    // Both temporary-tool calls answer false: no switch took place, so there is nothing to
    // restore.
    bool SetToolTemporarily(int32_t) override { return false; }
    bool RestoreTool() override { return false; }
    int32_t GetToolClass() override { return 0; }
    void ReservedNotice(int32_t) override {}
    int32_t GetSelectionMode() override { return 0; }
    int32_t GetWandTolerance() override { return 0; }
    int32_t GetBrushTolerance() override { return 0; }
    int32_t GetBrushOpacity() override { return 255; }
    int32_t GetTextureOpacity() override { return 0; }
    int32_t GetLineWidth() override { return 1; }
    bool IsTileOn() override { return false; }
    bool IsCloneAligned() override { return false; }
    bool UseEdgePixels() override { return false; }
    bool IsFingerPaint() override { return false; }
    // Stays null even after SetColourChips, which drops the list it is given.
    PaintChipList* GetColourChips() override { return nullptr; }
    void SetColourChips(const PaintChipList*) override {}
    bool QueryReservedFlag() override { return false; }
    bool IsLargeCrosshair() override { return false; }
    bool IsSmallCrosshair() override { return false; }
    bool IsBrushPreviewCursor() override { return false; }
    void ApplyGrid() override {}
    void ApplySafeTitleArea() override {}
    void SetAlphaView(bool) override {}
    void ApplyAlphaView() override {}
    void SetSelectionHidden(bool) override {}
    void ShowZoom(float z) override { zoom = z; }
    double GetZoom() override { return zoom; }
    // Goes through SetZoom instead of writing the field, so a fake that overrides SetZoom sees
    // zoom steps too.
    void ZoomIn() override { SetZoom(PaintZoomStep(float(zoom), 1)); }
    void ZoomOut() override { SetZoom(PaintZoomStep(float(zoom), -1)); }
    void UpdateToolPages() override {}
    void ShowSelectionPreview(CorvanePlane*) override {}
    void ContractSelection() override {}
    void ExpandSelection() override {}
    void FeatherSelection() override {}
    void SelectSimilar() override {}
    void GrowSelection() override {}
    void SmoothSelection() override {}
    void BorderSelection() override {}
    int32_t ApplyFilter() override { return 0; }
    void RefreshAbsoluteCorners() override {}
    void RefreshCornerOffsets() override {}
    void RefreshTransform2D() override {}
    void ApplyTransformPage() override {}
    void CommitTransformPage() override {}
    void Destroy(uint32_t) override {}  // the tests own their contexts

    double zoom = 1.0;
};
