// A paint context of the tests and benchmarks (no test framework needed).
#pragma once
#include <string>
#include <vector>

#include "paint_context_stub.h"

namespace paint_driver_test {

// A paint context of the tests: a zoom list stepped as the panel's would be and
// a log of the options re-sent to the driver.
class TestPaintContext final : public PaintContextStub {
public:
    std::vector<std::string> log;
    int32_t tool = 0;
    PaintChannelFlags channels{1, 1, 1, 1};

    uint32_t GetCurrentColour() override { return 0x0000FF; }
    uint32_t GetForegroundColour() override { return 0x0000FF; }
    uint32_t GetBackgroundColour() override { return 0xFF0000; }
    PaintChannelFlags* GetChannelFlags(PaintChannelFlags* out) override {
        if (out) *out = channels;
        return out;
    }
    int32_t GetTool() override { return tool; }
    void SetTool(int32_t t) override { tool = t; }
    int32_t GetTextureOpacity() override { return 255; }
    void ApplyGrid() override { log.push_back("grid"); }
    void ApplySafeTitleArea() override { log.push_back("safe title"); }
    void ApplyAlphaView() override { log.push_back("alpha"); }
    void ShowSelectionPreview(CorvanePlane*) override { log.push_back("preview"); }
    void RefreshAbsoluteCorners() override { log.push_back("corners"); }
    void RefreshCornerOffsets() override { log.push_back("offsets"); }
    void RefreshTransform2D() override { log.push_back("2d"); }
    void Destroy(uint32_t flags) override {
        if (flags & 1)
            delete this;
        else
            this->~TestPaintContext();
    }
};

}  // namespace paint_driver_test
