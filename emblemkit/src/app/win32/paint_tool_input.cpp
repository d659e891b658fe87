// The paint tools on the paint window: tool commands, cursors and hints, and
// what a pointer move, leave, right click, press, drag, release and double
// click do for each tool, with the clone source and its crosshair.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "paint_brush.h"
#include "paint_driver.h"
#include "paint_fills.h"
#include "paint_selection.h"
#include "paint_window.h"
#include "tundra32_menus.h"

namespace {

PaintDriverTessel* of(void* user) { return static_cast<PaintDriverTessel*>(user); }

// The hint strings, loaded once per process; the cursors, loaded once each.
std::map<int32_t, std::string> gHintTexts;
bool gHintsLoaded = false;
std::map<int32_t, HCURSOR> gCursors;

// Drops the fraction towards zero, so 3.7 gives 3 and -3.7 gives -3. The limits come before the
// cast because converting a double outside the int32_t range is undefined.
int32_t truncated(double v) { return int32_t(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v)))); }
int32_t rounded(double v) { return truncated(v + 0.5); }

// ---------------------------------------------------------------- the clone source's crosshair

// The crosshair is drawn in the window that holds the clone source, which may
// be another paint window than the one cloned into.
void sourceCrosshairDraw(int32_t x, int32_t y) {
    HWND w = PaintClone().window;
    // The source window may have been closed since the source was taken, so it is tested each time
    // before use.
    if (!w || !IsWindow(w) || !GetPaintWindowView(w)) return;
    ImagePointToWindow(w, &x, &y);
    HDC dc = GetDC(w);
    if (!dc) return;
    const int old = SetROP2(dc, R2_NOT);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // LineTo leaves out its end point, so each arm runs from 5 before the centre to 5 after it, 11
    // pixels. The centre is inverted twice and keeps its own colour.
    MoveToEx(dc, x - 5, y, nullptr);
    LineTo(dc, x + 6, y);
    MoveToEx(dc, x, y - 5, nullptr);
    LineTo(dc, x, y + 6);
    SelectObject(dc, brush);
    SetROP2(dc, old);
    ReleaseDC(w, dc);
}

void sourceCrosshairErase(int32_t x, int32_t y) {
    HWND w = PaintClone().window;
    if (!w || !IsWindow(w) || !GetPaintWindowView(w)) return;
    ImagePointToWindow(w, &x, &y);
    // Erasing repaints this part of the view instead of inverting again. The box reaches past the
    // arms on each side and is cut at the window's left and top: a centre at x = 3 gives 0 to 9.
    const RECT r{std::max(x - 6, 0), std::max(y - 6, 0), x + 6, y + 6};
    RedrawViewImage(w, &r);
}

}  // namespace

// The tool command listeners of the paint window.
void OnToolCommand(void*, unsigned long id, void* driver) {
    // The command identifier is in the low word; the driver arrives as the listener's user data.
    if (driver) of(driver)->SetTool(PaintToolForCommand(int32_t(LOWORD(id))));
}

// Adding and removing walk the same table with the same arguments, so a later call with add false,
// the same window and the same driver takes off what the first put on. Tools without a command are
// skipped.
void RegisterToolCommands(HWND window, PaintDriverTessel* driver, bool add) {
    int32_t count = 0;
    const PaintToolEntry* table = PaintToolTable(&count);
    for (int32_t i = 0; i < count; ++i) {
        if (!table[i].command) continue;
        if (add)
            AddCommandListener(window, table[i].command, OnToolCommand, driver);
        else
            RemoveCommandListener(window, table[i].command, OnToolCommand, driver);
    }
}

// Both key tables are rebuilt by each driver; the strings are read once.
void LoadToolTables(HINSTANCE module) {
    PaintBuildToolTables();
    // Without a module the flag stays false, so a later call that has one can still load the
    // strings.
    if (gHintsLoaded || !module) return;
    for (const auto& key : PaintHintKeys()) {
        char text[512] = {};
        // A string that fails to load gets no entry, and GetToolHint then answers null for it.
        if (LoadStringA(module, UINT(key.second), text, sizeof text) > 0) gHintTexts[key.second] = text;
    }
    gHintsLoaded = true;
}

// The application record's module comes first; the plug-in's own module serves when there is no
// record or it names none.
HINSTANCE PaintDriverTessel::resourceModule() const {
    return appRecord_ && appRecord_->module ? static_cast<HINSTANCE>(appRecord_->module) : PaintPluginModule();
}

HCURSOR PaintDriverTessel::GetCursor(int32_t, int32_t) {
    if (!keyJustSet_) RefreshModifiers();
    if (!context_) return nullptr;
    const bool caps = modifiers_ & kPaintCapsLock;
    // Caps Lock reverses the setting. With the small crosshair chosen, the tool's own cursor shows
    // only while Caps Lock is on; otherwise it shows only while Caps Lock is off.
    const bool toolCursor = PaintContextIsSmallCrosshair(context_) ? caps : !caps;
    const int32_t id = toolCursor ? PaintToolKeySearch(PaintCursorKeys(), GetEffectiveTool(), modifiers_, -1)
                                  : PaintToolKeySearch(PaintCursorKeys(), 0, 0, -1);
    if (id <= 0) return nullptr;
    auto found = gCursors.find(id);
    if (found != gCursors.end()) return found->second;
    HCURSOR cursor = LoadCursorA(resourceModule(), MAKEINTRESOURCEA(id));
    // Only loaded cursors are remembered, so a failed load is tried again at the next call.
    if (cursor) gCursors[id] = cursor;
    return cursor;
}

// Uses the modifiers as last read, without refreshing them. The returned text belongs to the
// process-wide table and must not be freed.
const char* PaintDriverTessel::GetToolHint(int32_t tool) {
    const int32_t id = PaintToolKeySearch(PaintHintKeys(), tool, modifiers_, -1);
    const auto found = gHintTexts.find(id);
    return found == gHintTexts.end() ? nullptr : found->second.c_str();
}

// ---------------------------------------------------------------- move, leave and right button

void PaintDriverTessel::showBrushPreview(double x, double y) {
    if (!layers_) return;
    PaintEngine* engine = layers_->BeginPaint();
    if (!engine) return;
    // The preview of the clone brush needs source and origin in this engine too. Passing false
    // keeps a mere hover from storing an origin or drawing the source crosshair.
    if (PaintContextGetTool(context_) == kToolClone) cloneSetup(engine, x, y, false);
    BrushStrokeParams brush{};
    PaintContextGetBrushStroke(context_, &brush);
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    PaintEngineShowBrushPreview(engine, c.red, c.green, c.blue, c.alpha, &brush, PaintFixedPosition(x),
                                PaintFixedPosition(y), GetPaintColour(), int32_t(GetOtherColour()),
                                PaintToolPaintMode(GetEffectiveTool()), uint8_t(std::clamp(GetOpacity(), 0, 255)),
                                uint8_t(std::clamp(GetTextureAmount(), 0, 255)));
    // OnMouseLeave looks at this flag to know that there is a preview to hide.
    brushPreviewShown_ = 1;
    // Ended with 0, since a preview is not an edit and must not be committed.
    layers_->EndPaint(engine, 0);
}

void PaintDriverTessel::OnMouseMove(double x, double y) {
    // The old crosshair goes first, before the preview changes the picture under it; the new one
    // is drawn after the preview.
    if (crosshairX_ != kPaintNoPoint) EraseCrosshair(crosshairX_, crosshairY_);
    if (!strokeContext_) {
        // A tool has a brush preview when the cursor table holds its key with the preview marker
        // set.
        const uint32_t key = uint32_t(GetEffectiveTool()) | kPaintPreviewMarker;
        if (PaintContextIsBrushPreviewCursor(context_) && PaintCursorKeys().count(key) && !transformActive_)
            showBrushPreview(x, y);
        else
            OnMouseLeave();
    }
    if (PaintContextIsLargeCrosshair(context_)) DrawCrosshair(truncated(x), truncated(y));
    // Written last, because OnMouseLeave above may just have reset the status to 0, 0. Adding a
    // half and taking the floor rounds to the nearest pixel, below zero too: -0.7 gives -1.
    UpdateStatus(int32_t(std::floor(x + 0.5)), int32_t(std::floor(y + 0.5)), GetEffectiveTool());
}

void PaintDriverTessel::OnMouseLeave() {
    // A stroke goes on when the pointer leaves the window, so nothing is taken down while one is
    // open.
    if (strokeContext_) return;
    if (brushPreviewShown_ && layers_) {
        if (PaintEngine* engine = layers_->BeginPaint()) {
            PaintEngineHideBrushPreview(engine);
            layers_->EndPaint(engine, 0);
        }
        brushPreviewShown_ = 0;
    }
    if (crosshairX_ != kPaintNoPoint) EraseCrosshair(crosshairX_, crosshairY_);
    UpdateStatus(0, 0, GetEffectiveTool());
}

void PaintDriverTessel::OnRightButtonUp(double x, double y, int32_t) {
    if (strokeContext_ || !appRecord_ || !appRecord_->module || !window_) return;
    int32_t wx = truncated(x), wy = truncated(y);
    // The menu wants screen coordinates, so the point goes from image to window and from there to
    // the screen.
    ImagePointToWindow(window_, &wx, &wy);
    POINT at{wx, wy};
    ClientToScreen(window_, &at);
    TundraPopupMenu(appRecord_->module, "IDR_PAINT_TOOLS", window_, at.x, at.y);
}

// ---------------------------------------------------------------- point lists and feedback

void PaintDriverTessel::setPoints(double x, double y, int32_t count) {
    // Replaces the list with count copies of the pressed point, so start and end exist before the
    // first drag. If the allocation fails the count is 0, which the handlers test before using the
    // points.
    std::free(points_);
    points_ = static_cast<PaintPoint*>(std::malloc(sizeof(PaintPoint) * size_t(count)));
    pointCount_ = points_ ? count : 0;
    for (int32_t i = 0; i < pointCount_; ++i) points_[i] = PaintPoint{truncated(x), truncated(y)};
}

void PaintDriverTessel::appendPoint(double x, double y) {
    // The result is stored only when it succeeded, so a failed growth keeps the old list and its
    // count. A null list is fine, as realloc then allocates.
    void* grown = std::realloc(points_, sizeof(PaintPoint) * size_t(pointCount_ + 1));
    if (!grown) return;
    points_ = static_cast<PaintPoint*>(grown);
    points_[pointCount_++] = PaintPoint{truncated(x), truncated(y)};
}

void PaintDriverTessel::lineBand(bool draw) {
    if (pointCount_ < 2) return;
    int32_t band[8];
    const int32_t width = std::max(PaintContextGetLineWidth(context_), 1);
    // The same band and minimum width as in DrawLine, so the outline shown while dragging is the
    // polygon that the release fills.
    if (!PaintLineBand(points_[0].x, points_[0].y, points_[1].x, points_[1].y, width, band)) return;
    const auto* corners = reinterpret_cast<const PaintPoint*>(band);
    if (draw)
        DrawRubberPolyline(corners, 4, true);
    else
        EraseRubberPolyline(corners, 4, true);
}

// The pixel of the view image under the pointer; outside the image the colour stays.
void PaintDriverTessel::pickColour(double x, double y, bool final) {
    WrenImage* image = view_ ? CorvaneViewImage(view_) : nullptr;
    // Negative positions are refused before truncation, which would turn -0.5 into pixel 0.
    if (!image || x < 0 || y < 0) return;
    const int32_t ix = truncated(x), iy = truncated(y);
    if (ix >= image->width || iy >= image->height) return;
    const uint32_t pixel = WrenImagePixel(image, ix, iy);
    // The drag passes false and sets the colour quietly at each move; the release passes true and
    // sets it for good.
    if (final)
        PaintContextSetCurrentColour(context_, pixel);
    else
        PaintContextSetCurrentColourQuiet(context_, pixel);
}

// The rectangle or ellipse band of dragRect, drawn or erased.
void PaintDriverTessel::dragShape(bool draw) {
    // Erasing relies on dragRect_ still holding what was last drawn, so callers erase before they
    // change it.
    const int32_t* r = dragRect_;
    if (strokeTool_ == kToolRectangle)
        draw ? DrawRubberRect(r[0], r[1], r[2], r[3]) : EraseRubberRect(r[0], r[1], r[2], r[3]);
    else
        draw ? DrawRubberEllipse(r[0], r[1], r[2], r[3]) : EraseRubberEllipse(r[0], r[1], r[2], r[3]);
}

void PaintDriverTessel::startStrokeTimer() {
    BrushStrokeParams brush{};
    PaintContextGetBrushStroke(context_, &brush);
    // The brush's speed sets the timer's period. OnMouseUp stops the timer before it adds the last
    // sample.
    if (window_) SetTimer(window_, kPaintStrokeTimer, PaintStrokeTimerPeriod(brush.speed), nullptr);
}

// ---------------------------------------------------------------- clone

void PaintDriverTessel::cloneSetup(PaintEngine* engine, double x, double y, bool atPress) {
    PaintCloneState& clone = PaintClone();
    if (!engine || !clone.source) return;
    const PaintPoint offset{clone.x, clone.y};
    PaintEngineSetCloneSource(engine, clone.source, &offset);
    PaintPoint origin{rounded(x), rounded(y)};
    // An aligned clone keeps the origin already placed, so later strokes continue the same
    // picture. Otherwise the pointer becomes the origin, and a press stores it: (40.6, 10.2) gives
    // (41, 10).
    if (IsCloneAligned() && cloneOriginX_ != kPaintNoPoint)
        origin = PaintPoint{cloneOriginX_, cloneOriginY_};
    else if (atPress)
        cloneOriginX_ = origin.x, cloneOriginY_ = origin.y;
    PaintEngineSetCloneOrigin(engine, &origin, IsTiled() ? 1 : 0);
    // The crosshair marks the source pixel being copied. With source point (100, 50), origin (20,
    // 20) and pointer (25, 22) it lands on (105, 52). At a press the origin is set by now.
    if (atPress && clone.drawCrosshair)
        clone.drawCrosshair(truncated(x) - cloneOriginX_ + clone.x, truncated(y) - cloneOriginY_ + clone.y);
}

void PaintDriverTessel::setCloneSource(double x, double y) {
    if (!layers_) return;
    PaintEngine* engine = layers_->BeginPaint();
    if (!engine) return;
    PaintCloneState& clone = PaintClone();
    // The old image is released before the state is reset, which would lose the only pointer to it
    // here.
    WrenImageFree(clone.source);
    clone = PaintCloneState{};
    if (modifiers_ & kPaintShift) {
        // With Shift the source is a copy of the selection alone, so the point is made relative to
        // its bounds: x = 45 with a left bound of 30 gives 15. The crosshair functions stay null,
        // so none is drawn for such a source.
        int32_t bounds[4] = {};
        PaintEngineGetSelectionBounds(engine, bounds);
        clone.source = PaintEngineCopySelection(engine);
        clone.x = truncated(x) - bounds[0];
        clone.y = truncated(y) - bounds[1];
    } else {
        // Shares the engine's image through a reference of its own, which the next change of
        // source releases.
        clone.source = WrenImageAddRef(PaintEngineGetImage(engine));
        clone.x = truncated(x);
        clone.y = truncated(y);
        clone.drawCrosshair = sourceCrosshairDraw;
        clone.eraseCrosshair = sourceCrosshairErase;
        clone.window = window_;
    }
    // An origin placed for the old source means nothing for the new one, so the next clone press
    // places it afresh.
    cloneOriginX_ = cloneOriginY_ = kPaintNoPoint;
    layers_->EndPaint(engine, 0);
}

void PaintDriverTessel::setCloneDestination(double x, double y) {
    if (!layers_) return;
    PaintEngine* engine = layers_->BeginPaint();
    if (!engine) return;
    const PaintPoint origin{truncated(x), truncated(y)};
    PaintEngineSetCloneOrigin(engine, &origin, IsTiled() ? 1 : 0);
    // Stored for the strokes to come: with aligned cloning, cloneSetup takes this origin instead
    // of the pointer.
    cloneOriginX_ = origin.x;
    cloneOriginY_ = origin.y;
    layers_->EndPaint(engine, 0);
}

// ---------------------------------------------------------------- press, drag, release, double click

void PaintDriverTessel::OnMouseDown(double x, double y, int32_t pressure) {
    // Comes before GetEffectiveTool, whose answer depends on the modifier keys.
    RefreshModifiers();
    const int32_t tool = strokeTool_ = GetEffectiveTool();
    // Zooming, panning, picking a colour and the transform tools leave an open transform alone.
    // Any other tool commits it first and so works on the transformed layer.
    const bool keepsTransform = tool == kToolZoom || tool == kToolPan || tool == kToolPicker || PaintToolTransforms(tool);
    if (transformActive_ && !keepsTransform) CommitTransform();
    const bool ctrl = modifiers_ & kPaintCtrl;
    const int32_t ix = truncated(x), iy = truncated(y);

    if (PaintToolStrokes(tool)) {
        startStrokeTimer();
        BeginStrokeAt(x, y, pressure);
        if (tool == kToolClone) {
            // Has to follow BeginStrokeAt, which opens the context that receives source and
            // origin; with a null context cloneSetup does nothing.
            cloneSetup(strokeContext_, x, y, true);
        } else if (tool == kToolSmear) {
            PaintEngineSetSourceImage(strokeContext_, nullptr, UsesEdgePixels() ? 1 : 0, IsFingerPaint() ? 1 : 0);
        } else if (tool == kToolSelectionBrush) {
            PaintEngineBeginSelectionBrush(strokeContext_, GetSelectionMode());
        }
    } else if (PaintToolTransforms(tool)) {
        pressTransform(tool, x, y);
    } else {
        switch (tool) {
        case kToolZoom:
            panAnchor_[0] = ix, panAnchor_[1] = iy;
            ImagePointToWindow(window_, &panAnchor_[0], &panAnchor_[1]);
            if (!ctrl) ZoomAtPoint(ix, iy);
            // The anchor is taken again because zooming can move the image point to another place
            // in the window. With Ctrl the press does not zoom and the anchor comes out the same.
            panAnchor_[0] = ix, panAnchor_[1] = iy;
            ImagePointToWindow(window_, &panAnchor_[0], &panAnchor_[1]);
            break;
        case kToolPan:
            panAnchor_[0] = ix, panAnchor_[1] = iy;
            ImagePointToWindow(window_, &panAnchor_[0], &panAnchor_[1]);
            break;
        case kToolOffset:
            setPoints(x, y, 2);
            // The offset tool keeps this context open across the whole drag; the release closes it
            // through EndStroke.
            if (layers_ && !strokeContext_) strokeContext_ = layers_->BeginPaint();
            break;
        case kToolRectangle:
        case kToolEllipse:
            // Both corners start at the press, and the empty band is drawn at once so that the
            // first drag has one to erase.
            dragRect_[0] = dragRect_[2] = ix;
            dragRect_[1] = dragRect_[3] = iy;
            if (tool == kToolRectangle)
                DrawRubberRect(ix, iy, ix, iy);
            else
                DrawRubberEllipse(ix, iy, ix, iy);
            break;
        case kToolLasso: setPoints(x, y, 1); break;
        case kToolLinearLasso:
            // A linear lasso grows over several presses. A press at A gives A, A; dragging to B
            // gives A, B; a release without Ctrl gives A, B, B; the next press at C moves the last
            // point and leaves A, B, C.
            if (points_ && pointCount_ >= 2)
                points_[pointCount_ - 1] = PaintPoint{ix, iy};
            else
                setPoints(x, y, 2);
            DrawRubberLine(points_[pointCount_ - 2].x, points_[pointCount_ - 2].y, points_[pointCount_ - 1].x,
                           points_[pointCount_ - 1].y);
            break;
        case kToolColumn: DrawRubberLine(ix, 0, ix, 65535); break;
        case kToolRow: DrawRubberLine(0, iy, 65535, iy); break;
        case kToolSelectionMove:
            setPoints(x, y, 2);
            if (layers_) {
                if (PaintEngine* engine = layers_->BeginPaint()) {
                    // dragRect_ keeps the selection's original bounds for the whole drag; the band
                    // is drawn at these plus the distance between the two points.
                    PaintEngineGetSelectionBounds(engine, dragRect_);
                    layers_->EndPaint(engine, 0);
                }
            }
            DrawRubberRect(dragRect_[0], dragRect_[1], dragRect_[2], dragRect_[3]);
            break;
        case kToolLine: setPoints(x, y, 2); break;
        case kToolLinearGradient:
        case kToolRadialGradient:
        case kToolAlphaLinearGradient:
        case kToolAlphaRadialGradient:
            setPoints(x, y, 2);
            DrawRubberLine(ix, iy, ix, iy);
            break;
        default: break;
        }
    }
    // The next drag or the release erases feedback at this position, so it must be the place where
    // feedback was last drawn.
    lastX_ = x;
    lastY_ = y;
}

void PaintDriverTessel::OnMouseDrag(double x, double y, int32_t) {
    const int32_t ix = truncated(x), iy = truncated(y);
    const int32_t lx = truncated(lastX_), ly = truncated(lastY_);
    // Goes by the tool of the press, not by the modifiers held now.
    switch (strokeTool_) {
    case kToolZoom:
    case kToolPan: PanTo(ix, iy); break;
    case kToolOffset:
        if (strokeContext_ && pointCount_ >= 2) {
            points_[1] = PaintPoint{ix, iy};
            const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
            // The distance is counted from the press and not from the last move: pressed at (10,
            // 10) and now at (25, 12), the engine gets 15 and 2.
            PaintEngineOffsetImage(strokeContext_, c.red, c.green, c.blue, c.alpha, (modifiers_ & kPaintCtrl) ? 1 : 0,
                                   points_[1].x - points_[0].x, points_[1].y - points_[0].y,
                                   uint8_t(std::clamp(GetOpacity(), 0, 255)));
        }
        break;
    case kToolPicker: pickColour(x, y, false); break;
    case kToolRectangle:
    case kToolEllipse:
        // Erase, move the free corner, draw: in another order the old outline would no longer
        // match dragRect_ and would stay on the screen.
        dragShape(false);
        dragRect_[2] = ix;
        dragRect_[3] = iy;
        dragShape(true);
        break;
    case kToolLasso:
        // Erased with the old point count, before the new point joins, so that exactly the drawn
        // line is removed.
        EraseRubberPolyline(points_, pointCount_, false);
        appendPoint(x, y);
        DrawRubberPolyline(points_, pointCount_, false);
        break;
    case kToolLinearLasso:
        if (pointCount_ < 1) break;
        EraseRubberPolyline(points_, pointCount_, false);
        points_[pointCount_ - 1] = PaintPoint{ix, iy};
        DrawRubberPolyline(points_, pointCount_, false);
        break;
    case kToolColumn:
        EraseRubberLine(lx, 0, lx, 65535);
        DrawRubberLine(ix, 0, ix, 65535);
        break;
    case kToolRow:
        EraseRubberLine(0, ly, 65535, ly);
        DrawRubberLine(0, iy, 65535, iy);
        break;
    case kToolSelectionMove:
        if (pointCount_ < 2) break;
        {
            int32_t dx = points_[1].x - points_[0].x, dy = points_[1].y - points_[0].y;
            // With bounds (10, 10)-(30, 20), a press at (50, 50) and the pointer now at (55, 48),
            // the new band is (15, 8)-(35, 18). The old one is erased by the distance still held
            // in points_[1].
            EraseRubberRect(dragRect_[0] + dx, dragRect_[1] + dy, dragRect_[2] + dx, dragRect_[3] + dy);
            points_[1] = PaintPoint{ix, iy};
            dx = ix - points_[0].x, dy = iy - points_[0].y;
            DrawRubberRect(dragRect_[0] + dx, dragRect_[1] + dy, dragRect_[2] + dx, dragRect_[3] + dy);
        }
        break;
    case kToolLine:
        if (pointCount_ < 2) break;
        lineBand(false);
        points_[1] = PaintPoint{ix, iy};
        lineBand(true);
        break;
    case kToolLinearGradient:
    case kToolRadialGradient:
    case kToolAlphaLinearGradient:
    case kToolAlphaRadialGradient:
        if (pointCount_ < 2) break;
        EraseRubberLine(points_[0].x, points_[0].y, points_[1].x, points_[1].y);
        points_[1] = PaintPoint{ix, iy};
        DrawRubberLine(points_[0].x, points_[0].y, points_[1].x, points_[1].y);
        break;
    // Only the source crosshair moves here; no stroke sample is added. The old cross is erased at
    // the last position before the new one is drawn.
    case kToolClone: {
        const PaintCloneState& clone = PaintClone();
        if (clone.eraseCrosshair && clone.drawCrosshair && cloneOriginX_ != kPaintNoPoint) {
            clone.eraseCrosshair(lx - cloneOriginX_ + clone.x, ly - cloneOriginY_ + clone.y);
            clone.drawCrosshair(ix - cloneOriginX_ + clone.x, iy - cloneOriginY_ + clone.y);
        }
        break;
    }
    default:
        if (PaintToolTransforms(strokeTool_)) dragTransform(strokeTool_, x, y);
        break;
    }
    lastX_ = x;
    lastY_ = y;
}

void PaintDriverTessel::OnMouseUp(double x, double y, int32_t pressure) {
    const int32_t tool = strokeTool_;
    const int32_t ix = truncated(x), iy = truncated(y);
    // Mode 0 replaces the selection. Only then does a gesture that encloses nothing clear it; in
    // the other modes it leaves the selection as it is.
    const bool replace = [&] { return GetSelectionMode() == 0; }();
    bool endAction = true;
    auto selectPolygonOrClear = [&] {
        // A polygon needs three points, so a plain click with a lasso counts as an empty gesture.
        if (pointCount_ > 2)
            SelectPolygon(points_, pointCount_);
        else if (replace)
            SelectNone();
    };
    switch (tool) {
    case kToolZoom:
        // The zoom tool ends its action before the last pan, so endAction is cleared to keep it
        // from being ended twice.
        EndToolAction();
        PanTo(ix, iy);
        endAction = false;
        break;
    case kToolPan: PanTo(ix, iy); break;
    case kToolOffset:
        if (strokeContext_ && pointCount_ >= 2) {
            // Runs the drag once more so that the release position is the offset that gets
            // committed.
            OnMouseDrag(x, y, pressure);
            EndStroke(true);
        } else {
            endAction = false;
        }
        break;
    case kToolPicker: pickColour(x, y, true); break;
    case kToolRectangle:
    case kToolEllipse: {
        dragShape(false);
        dragRect_[2] = ix;
        dragRect_[3] = iy;
        // Both sides must differ. A click, or a drag along a single row or column, selects nothing
        // and falls to the clearing below.
        if (ix != dragRect_[0] && iy != dragRect_[1]) {
            if (tool == kToolRectangle)
                SelectRectangle(dragRect_[0], dragRect_[1], ix, iy);
            else
                SelectEllipse(dragRect_[0], dragRect_[1], ix, iy);
        } else if (replace) {
            SelectNone();
        }
        break;
    }
    case kToolLasso:
        EraseRubberPolyline(points_, pointCount_, false);
        appendPoint(x, y);
        selectPolygonOrClear();
        break;
    case kToolLinearLasso:
        // Without Ctrl the lasso stays open and its outline stays visible; Ctrl at the release
        // closes it and makes the selection.
        if (!(modifiers_ & kPaintCtrl)) {
            appendPoint(x, y);  // the place of the next press
            endAction = false;
        } else {
            EraseRubberPolyline(points_, pointCount_, false);
            selectPolygonOrClear();
        }
        break;
    case kToolWand: SelectByColour(ix, iy, PaintContextGetWandTolerance(context_)); break;
    case kToolLuminanceWand: SelectByLuminance(ix, iy, PaintContextGetWandTolerance(context_)); break;
    case kToolColumn:
        // The line on screen stands at the last drag position, so that one is erased, while the
        // column selected is the one under the release.
        EraseRubberLine(truncated(lastX_), 0, truncated(lastX_), 65535);
        SelectColumn(ix);
        break;
    case kToolRow:
        EraseRubberLine(0, truncated(lastY_), 65535, truncated(lastY_));
        SelectRow(iy);
        break;
    case kToolSelectionBrush:
        if (window_) KillTimer(window_, kPaintStrokeTimer);
        StrokeTo(x, y, pressure);
        if (strokeContext_) {
            PaintEngineEndSelectionBrush(strokeContext_);
            PaintEngine* engine = strokeContext_;
            // Cleared before EndEdit, so the driver no longer counts as being in a stroke while
            // the edit is closed.
            strokeContext_ = nullptr;
            EndEdit(engine, true);
        }
        break;
    case kToolSelectionMove:
        if (pointCount_ >= 2) {
            const int32_t dx = points_[1].x - points_[0].x, dy = points_[1].y - points_[0].y;
            EraseRubberRect(dragRect_[0] + dx, dragRect_[1] + dy, dragRect_[2] + dx, dragRect_[3] + dy);
            points_[1] = PaintPoint{ix, iy};
            // The selection moves once, here, by the whole distance from press to release; the
            // drag moved only the outline.
            OffsetSelection(ix - points_[0].x, iy - points_[0].y);
        }
        break;
    case kToolFill: Fill(); break;
    case kToolLuminanceFill: LuminanceFill(ix, iy); break;
    case kToolToleranceFill: ToleranceFill(ix, iy); break;
    case kToolLine:
        if (pointCount_ >= 2) {
            lineBand(false);
            points_[1] = PaintPoint{ix, iy};
            DrawLine(points_[0].x, points_[0].y, ix, iy, PaintContextGetLineWidth(context_));
        }
        break;
    case kToolLinearGradient:
    case kToolRadialGradient:
    case kToolAlphaLinearGradient:
    case kToolAlphaRadialGradient:
        if (pointCount_ >= 2) {
            EraseRubberLine(points_[0].x, points_[0].y, points_[1].x, points_[1].y);
            points_[1] = PaintPoint{ix, iy};
            const PaintPoint a = points_[0];
            int32_t a1 = 0, a2 = 0;
            // Worked out for all four gradients, though only the two alpha ones use the pair.
            PaintAlphaGradientPair(GetOpacity(), modifiers_ & kPaintAlt, &a1, &a2);
            if (tool == kToolLinearGradient)
                LinearGradient(a.x, a.y, ix, iy);
            else if (tool == kToolRadialGradient)
                RadialGradient(a.x, a.y, ix, iy);
            else if (tool == kToolAlphaLinearGradient)
                AlphaLinearGradient(a.x, a.y, ix, iy, a1, a2);
            else
                AlphaRadialGradient(a.x, a.y, ix, iy, a1, a2);
        }
        break;
    case kToolAlphaFill: AlphaFill(); break;
    case kToolAlphaToleranceFill: AlphaToleranceFill(ix, iy); break;
    case kToolAlphaLuminanceFill: AlphaLuminanceFill(ix, iy); break;
    case kToolCloneSource: setCloneSource(x, y); break;
    case kToolCloneDestination: setCloneDestination(x, y); break;
    case kToolCloneFill: CloneFill(ix, iy); break;
    default:
        if (PaintToolTransforms(tool)) {
            releaseTransform();
        } else if (PaintToolStrokes(tool)) {
            if (tool == kToolClone) {
                const PaintCloneState& clone = PaintClone();
                // The crosshair is erased where the last drag left it, not at the release
                // position. It comes before EndStroke, while the stroke's origin and source still
                // match what was drawn.
                if (clone.eraseCrosshair && cloneOriginX_ != kPaintNoPoint)
                    clone.eraseCrosshair(truncated(lastX_) - cloneOriginX_ + clone.x,
                                         truncated(lastY_) - cloneOriginY_ + clone.y);
            }
            if (window_) KillTimer(window_, kPaintStrokeTimer);
            // Adds the release position as the last sample, so the stroke reaches the point where
            // the button went up.
            StrokeTo(x, y, pressure);
            EndStroke(true);
        }
        break;
    }
    // Skipped for zoom, which has ended already, for a linear lasso that awaits more corners, and
    // for an offset that had no open context or points.
    if (endAction) EndToolAction();
    lastX_ = x;
    lastY_ = y;
}

void PaintDriverTessel::OnDoubleClick(double x, double y, int32_t pressure) {
    // For the other tools the second click of a double click is simply another press.
    if (strokeTool_ != kToolLinearLasso) {
        OnMouseDown(x, y, pressure);
        return;
    }
    // The double click settles the last corner and closes the polygon without Ctrl. With two
    // points or fewer it follows the rule of the release: clear in mode 0, otherwise change
    // nothing.
    if (points_ && pointCount_ >= 1)
        points_[pointCount_ - 1] = PaintPoint{truncated(x), truncated(y)};
    else
        setPoints(x, y, 2);
    EraseRubberPolyline(points_, pointCount_, false);
    if (pointCount_ > 2)
        SelectPolygon(points_, pointCount_);
    else if (GetSelectionMode() == 0)
        SelectNone();
    EndToolAction();
}
