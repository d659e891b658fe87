// A paint context of the tests and benchmarks (no test framework needed).
#pragma once
#include <string>
#include <vector>

#include "paint_context.h"
#include "paint_view_settings.h"

namespace paint_driver_test {

// A paint context of the tests: a zoom list stepped as the panel's would be and
// a log of the options re-sent to the driver.
class TestPaintContext final : public PaintContext {
public:
    double zoom = 1.0;
    std::vector<std::string> log;
    int32_t tool = 0;
    PaintChannelFlags channels{1, 1, 1, 1};

    void GetBrushStroke(BrushStrokeParams* out) override { *out = BrushStrokeParams{}; }
    uint32_t GetCurrentColour() override { return 0x0000FF; }
    uint32_t GetForegroundColour() override { return 0x0000FF; }
    uint32_t GetBackgroundColour() override { return 0xFF0000; }
    void SetCurrentColour(uint32_t) override {}
    void SetCurrentColourQuiet(uint32_t) override {}
    PaintChannelFlags* GetChannelFlags(PaintChannelFlags* out) override {
        if (out) *out = channels;
        return out;
    }
    void ResetChannelFlags() override {}
    int32_t GetTool() override { return tool; }
    void SetTool(int32_t t) override { tool = t; }
    bool SetToolTemporarily(int32_t) override { return false; }
    bool RestoreTool() override { return false; }
    int32_t GetToolClass() override { return 0; }
    void ReservedNotice(int32_t) override {}
    int32_t GetSelectionMode() override { return 0; }
    int32_t GetWandTolerance() override { return 0; }
    int32_t GetBrushTolerance() override { return 0; }
    int32_t GetBrushOpacity() override { return 255; }
    int32_t GetTextureOpacity() override { return 255; }
    int32_t GetLineWidth() override { return 1; }
    bool IsTileOn() override { return false; }
    bool IsCloneAligned() override { return false; }
    bool UseEdgePixels() override { return false; }
    bool IsFingerPaint() override { return false; }
    PaintChipList* GetColourChips() override { return nullptr; }
    void SetColourChips(const PaintChipList*) override {}
    bool QueryReservedFlag() override { return false; }
    bool IsLargeCrosshair() override { return false; }
    bool IsSmallCrosshair() override { return false; }
    bool IsBrushPreviewCursor() override { return false; }
    void ApplyGrid() override { log.push_back("grid"); }
    void ApplySafeTitleArea() override { log.push_back("safe title"); }
    void SetAlphaView(bool) override {}
    void ApplyAlphaView() override { log.push_back("alpha"); }
    void SetSelectionHidden(bool) override {}
    void ShowZoom(float z) override { zoom = z; }
    double GetZoom() override { return zoom; }
    void ZoomIn() override { SetZoom(PaintZoomStep(float(zoom), 1)); }
    void ZoomOut() override { SetZoom(PaintZoomStep(float(zoom), -1)); }
    void UpdateToolPages() override {}
    void ShowSelectionPreview(CorvanePlane*) override { log.push_back("preview"); }
    void ContractSelection() override {}
    void ExpandSelection() override {}
    void FeatherSelection() override {}
    void SelectSimilar() override {}
    void GrowSelection() override {}
    void SmoothSelection() override {}
    void BorderSelection() override {}
    int32_t ApplyFilter() override { return 0; }
    void RefreshAbsoluteCorners() override { log.push_back("corners"); }
    void RefreshCornerOffsets() override { log.push_back("offsets"); }
    void RefreshTransform2D() override { log.push_back("2d"); }
    void ApplyTransformPage() override {}
    void CommitTransformPage() override {}
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
        else
            this->~TestPaintContext();
    }
};

}  // namespace paint_driver_test
