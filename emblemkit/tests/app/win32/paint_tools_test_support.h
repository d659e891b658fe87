// The paint tools under test: a paint context whose slots a test sets (tool,
// colours, brush record, options), a driver over a filled document in a frame
// with the plug-in's resources, and pointer, key and timer messages sent to its
// paint window at image points.
#pragma once
#include "paint_driver_test_support.h"

#include <cmath>

#include "paint_context_stub.h"
#include "paint_selection.h"

namespace paint_tools_test {

using namespace paint_driver_test;

class ToolContext final : public PaintContextStub {
public:
    int32_t tool = 30, previousTool = -1;
    uint32_t foreground = 0xFFFFFFFF, background = 0xFF000000;
    std::vector<uint32_t> colours, quietColours;  // SetCurrentColour, SetCurrentColourQuiet
    BrushStrokeParams brush{};
    int32_t selectionMode = 0, opacity = 255, lineWidth = 3, tolerance = 10;
    bool smallCrosshair = false, brushPreview = false, largeCrosshair = false, aligned = false;
    CorvanePlane* tip = nullptr;

    explicit ToolContext(int32_t size = 9) {
        tip = CorvanePlaneCreate(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                tip->rows[y * tip->pitch + x] =
                    std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) <= size / 2.0 ? 255 : 0;
        brush.tipCopy = tip;
        brush.opacity = 255;
        brush.spacing = 25;
        brush.speed = 65;
        brush.halfWidth = brush.halfHeight = size / 2;
    }
    ~ToolContext() { CorvanePlaneFree(tip); }

    void GetBrushStroke(BrushStrokeParams* out) override { *out = brush; }
    uint32_t GetForegroundColour() override { return foreground; }
    uint32_t GetBackgroundColour() override { return background; }
    void SetCurrentColour(uint32_t c) override { colours.push_back(c); }
    void SetCurrentColourQuiet(uint32_t c) override { quietColours.push_back(c); }
    int32_t GetTool() override { return tool; }
    void SetTool(int32_t t) override { tool = t; }
    bool SetToolTemporarily(int32_t t) override {
        previousTool = tool;
        tool = t;
        return true;
    }
    bool RestoreTool() override {
        if (previousTool < 0) return false;
        tool = previousTool;
        previousTool = -1;
        return true;
    }
    int32_t GetSelectionMode() override { return selectionMode; }
    int32_t GetWandTolerance() override { return tolerance; }
    int32_t GetBrushTolerance() override { return tolerance; }
    int32_t GetBrushOpacity() override { return opacity; }
    int32_t GetLineWidth() override { return lineWidth; }
    bool IsCloneAligned() override { return aligned; }
    bool IsLargeCrosshair() override { return largeCrosshair; }
    bool IsSmallCrosshair() override { return smallCrosshair; }
    bool IsBrushPreviewCursor() override { return brushPreview; }
};

// The keys held for GetKeyState (and the driver's RefreshModifiers).
inline void holdKeys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (int k : keys) state[k] = k == VK_CAPITAL ? 0x01 : 0x80;
    SetKeyboardState(state);
}
inline void releaseKeys() { holdKeys({}); }

// A driver on a width x height document filled with one pixel, its paint
// window taking presses, driven by messages at image points.
struct ToolRig {
    DriverFixture fixture;
    ToolContext context;
    PaintDriverTessel* d = nullptr;
    std::string undoFile;

    explicit ToolRig(int32_t width = 160, int32_t height = 120, uint32_t fill = 0xFF000000, int32_t tip = 9)
        : fixture(std::max(width + 40, 200), std::max(height + 40, 160)), context(tip) {
        releaseKeys();
        // Square pixels: an image pixel is a window pixel.
        fixture.host.settings = fixture.work.settings("[Configuration]\nHorzResolution=640\nVertResolution=480\n");
        // A document driver with an undo file of its own.
        undoFile = fixture.work.dir.file("undo");
        d = NewHostedPaintDriver(width, height, &context, &fixture.host, &fixture.record, fixture.hostWindow,
                                 undoFile.c_str());
        fixture.host.driver = d;
        paint_test::pump();
        WrenImage* image = WrenImageCreate(width, height, 1);
        WrenImageFillPixel(image, fill);
        d->LoadImage(image);
        WrenImageFree(image);
        d->MarkSaved();
        SetPropA(d->Window(), kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
    }
    ~ToolRig() {
        releaseKeys();
        if (d) fixture.remove(d);
    }
    HWND window() const { return d->Window(); }
    // The client point whose pixel centre is the image point (x + 0.5, y + 0.5).
    LPARAM at(int32_t x, int32_t y) const {
        int32_t wx = x, wy = y;
        ImagePointToWindow(window(), &wx, &wy);
        return MAKELPARAM(wx + 1, wy + 1);
    }
    void send(UINT message, WPARAM w, int32_t x, int32_t y) { SendMessageA(window(), message, w, at(x, y)); }
    void press(int32_t x, int32_t y) { send(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
    void drag(int32_t x, int32_t y) { send(WM_MOUSEMOVE, MK_LBUTTON, x, y); }
    void release(int32_t x, int32_t y) { send(WM_LBUTTONUP, 0, x, y); }
    void move(int32_t x, int32_t y) { send(WM_MOUSEMOVE, 0, x, y); }
    void tick(UINT timer = kPaintStrokeTimer) { SendMessageA(window(), WM_TIMER, timer, 0); }
    void command(int32_t id) { SendMessageA(window(), WM_COMMAND, WPARAM(id), 0); }
    void key(int vk, bool down) { SendMessageA(window(), down ? WM_KEYDOWN : WM_KEYUP, WPARAM(vk), down ? 1 : 0xC0000001); }
    // A press-drag-release in one go.
    void stroke(std::initializer_list<POINT> points) {
        const POINT* p = points.begin();
        press(p->x, p->y);
        for (const POINT* q = p + 1; q != points.end(); ++q) drag(q->x, q->y);
        release(points.end()[-1].x, points.end()[-1].y);
    }
    uint32_t pixel(int32_t x, int32_t y) {
        WrenImage* layer = d->GetCurrentLayerImage();
        const uint32_t v = WrenImagePixel(layer, x, y);
        WrenImageFree(layer);
        return v;
    }
    struct Bounds {
        int32_t l, t, r, b;
        bool operator==(const Bounds& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
    };
    Bounds selection() {
        int32_t r[4] = {};
        PaintEngine* e = d->GetLayerManager()->BeginPaint();
        PaintEngineGetSelectionBounds(e, r);
        const bool all = PaintEngineSelectionIsAll(e);
        d->GetLayerManager()->EndPaint(e, 0);
        return all ? Bounds{0, 0, 0, 0} : Bounds{r[0], r[1], r[2], r[3]};
    }
    HCURSOR cursor(int id) const { return LoadCursorA(fixture.plugin.handle(), MAKEINTRESOURCEA(id)); }
};

}  // namespace paint_tools_test
