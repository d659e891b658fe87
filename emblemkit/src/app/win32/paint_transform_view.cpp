// Free transformation in the paint view: the handles over the image, the
// transformation tools' press, drag and release, and the delayed preview.
#include <cstring>

#include "free_transform.h"
#include "paint_driver.h"
#include "paint_window.h"
#include "transform_handles_draw.h"

namespace {

// Keeps eight handles in step with the floating selection while a transformation is active, and
// turns pointer input into engine calls on that selection. A press stores the handle it picks in
// handleHit_, and each drag maps that code to a corner or edge index and changes the selection.
// OnTransformChanged then moves the handles, redraws their old and new boxes and restarts the
// preview timer. The window reaches the handles through handlePainter_, which is registered as an
// adornment listener, so the listener has to go before the handles are freed; both begin and end
// leave that to ReleaseTransformHandles.
constexpr UINT kTransformPreviewDelay = 100;

void toWindow(int32_t* x, int32_t* y, void* window) { ImagePointToWindow(static_cast<HWND>(window), x, y); }

// The handles drawn over the view: all eight, or those whose box meets the
// rectangle, which grows by each box drawn so later adornments cover it too.
void drawHandles(void* window, HDC dc, RECT* rect, void* user) {
    void** painter = static_cast<void**>(user);
    // Slot 0 holds the layers and slot 1 the handles, as OnTransformBegin fills them; with either
    // one null nothing is drawn.
    if (!painter || !painter[0] || !painter[1]) return;
    const auto* handles = static_cast<const TransformHandles*>(painter[1]);
    if (!rect) {
        TransformHandlesDraw(handles, dc, toWindow, window);
        return;
    }
    for (int32_t code : kTransformHandleDrawOrder) {
        TransformHandleRect box{};
        TransformHandlesGetBox(&box, handles, code, toWindow, window);
        const RECT r{box.left, box.top, box.right, box.bottom};
        RECT meet;
        if (!IntersectRect(&meet, &r, rect)) continue;
        TransformHandlesDrawHandle(handles, dc, code, toWindow, window);
        // The grown rectangle also serves the handles still to come in this loop, so one that
        // misses the original region is drawn if it meets a box drawn before it.
        UnionRect(rect, rect, &r);
    }
}

// Engine corner and edge indexes of the handle codes; -1 for none.
int32_t cornerOf(int32_t handle) {
    // The order matches the codes array in OnTransformChanged: code 8 is index 2 here and takes
    // x[2], y[2] there, so the two must stay in step.
    switch (handle) {
    case 1: return 0;
    case 2: return 1;
    case 8: return 2;
    case 4: return 3;
    default: return -1;
    }
}
int32_t edgeOf(int32_t handle) {
    // No code here is also a corner code, so at most one of cornerOf and edgeOf gives an index for
    // a handle.
    switch (handle) {
    case 3: return 0;
    case 10: return 1;
    case 12: return 2;
    case 5: return 3;
    default: return -1;
    }
}

}  // namespace

void ReleaseTransformHandles(HWND window, TransformHandles** handles, void** painter) {
    // The listener is named by the same callback and painter pair it was added with, and goes
    // first so that no redraw reaches freed handles.
    if (window) RemoveAdornmentListener(window, drawHandles, painter);
    FreeAndNull(handles);
    painter[0] = painter[1] = nullptr;
}

void PaintDriverTessel::OnTransformBegin() {
    PaintDriver::OnTransformBegin();
    // Drops what an earlier transformation may have left, so its listener and handles are not kept
    // beside the new ones.
    ReleaseTransformHandles(window_, &handles_, handlePainter_);
    handles_ = TransformHandlesNew();
    handlePainter_[0] = layers_;
    handlePainter_[1] = handles_;
    // An all-zero box is empty and UnionRect ignores empty rectangles, so the first
    // OnTransformChanged redraws just the new boxes.
    std::memset(handleBoxes_, 0, sizeof handleBoxes_);
    if (window_) AddAdornmentListener(window_, drawHandles, handlePainter_);
    OnTransformChanged();
    RenderTransformPreview();
    if (window_) RedrawViewImage(window_, nullptr);
}

void PaintDriverTessel::OnTransformChanged() {
    PaintDriver::OnTransformChanged();
    FreeTransform* t = layers_ ? layers_->GetFloatingSelection() : nullptr;
    if (transformActive_ && handles_ && t) {
        double x[4] = {}, y[4] = {};
        PaintEngineGetCornerPositions(t, &x[0], &y[0], &x[1], &y[1], &x[2], &y[2], &x[3], &y[3]);
        const int32_t codes[4] = {1, 2, 8, 4};
        for (int i = 0; i < 4; ++i) TransformHandlesSetCorner(handles_, int32_t(x[i]), int32_t(y[i]), codes[i]);
        if (window_) {
            for (int i = 0; i < 8; ++i) {
                TransformHandleRect box{};
                TransformHandlesGetBox(&box, handles_, kTransformHandleDrawOrder[i], toWindow, window_);
                const RECT now{box.left, box.top, box.right, box.bottom};
                RECT both;
                // Covers the old place as well as the new one, so the handle is wiped where it
                // was: a box going from 10..16 to 30..36 across redraws 10..36.
                UnionRect(&both, &handleBoxes_[i], &now);
                RedrawViewImage(window_, &both);
                handleBoxes_[i] = now;
            }
        }
        layers_->FloatingSelectionChanged(t, 0);
    }
    // Setting a timer that is already running under this id starts it afresh, so during a steady
    // drag the preview waits for a pause of 100 ms.
    if (window_) SetTimer(window_, kPaintTransformTimer, kTransformPreviewDelay, nullptr);
}

// Held Shift keeps the preview back (the timer goes on) until it is released.
void PaintDriverTessel::RenderTransformPreview() {
    if (!transformActive_ || !transformDirty_ || (modifiers_ & kPaintShift)) return;
    PaintDriver::RenderTransformPreview();
    if (window_)
        for (const RECT& box : handleBoxes_) RedrawViewImage(window_, &box);
}

void PaintDriverTessel::OnTransformEnd() {
    // A window timer repeats until it is killed, so the one set by OnTransformChanged has to be
    // stopped here.
    if (window_) KillTimer(window_, kPaintTransformTimer);
    ReleaseTransformHandles(window_, &handles_, handlePainter_);
    PaintDriver::OnTransformEnd();
    // DrawSelectionOutline draws nothing while transformActive_ is set, so the refresh comes after
    // the base class has ended the transformation.
    RefreshSelectionOutline();
    if (window_) RedrawViewImage(window_, nullptr);
}

void PaintDriverTessel::pressTransform(int32_t tool, double x, double y) {
    const bool wasShown = transformActive_;
    if (!wasShown) BeginTransform(!(modifiers_ & kPaintCtrl));
    if (!transformActive_) {
        EndToolAction();
        return;
    }
    // wasShown keeps the press that begins a transformation from stamping too; there Ctrl only
    // changes the flag given to BeginTransform.
    if (wasShown && (modifiers_ & kPaintCtrl)) StampTransform();
    if (tool == kToolScale || tool == kToolSkew || tool == kToolFreeform) {
        int32_t wx = int32_t(x), wy = int32_t(y);
        if (window_) ImagePointToWindow(window_, &wx, &wy);
        // The handle chosen here holds for the whole drag, as dragTransform reads handleHit_ and
        // does not test again.
        handleHit_ = (modifiers_ & kPaintShift) ? TransformHandlesNearest(handles_, wx, wy, toWindow, window_)
                                                : TransformHandlesHitTest(handles_, wx, wy, toWindow, window_);
    } else if (tool == kToolRotate) {
        if (FreeTransform* t = layers_->GetFloatingSelection()) PaintEngineTransformBeginRotate(t, x, y);
    }
}

void PaintDriverTessel::dragTransform(int32_t tool, double x, double y) {
    if (!transformActive_ || !layers_) return;
    // Runs for each drag sample while Alt is held, before the change, so StampTransform meets the
    // selection as the last sample left it.
    if (modifiers_ & kPaintAlt) StampTransform();
    FreeTransform* t = layers_->GetFloatingSelection();
    if (!t) return;
    const int32_t corner = cornerOf(handleHit_), edge = edgeOf(handleHit_);
    const int32_t proportional = (modifiers_ & kPaintShift) ? 1 : 0;
    bool changed = true;
    switch (tool) {
    // Moving works by the step since the last point, so lastX_ and lastY_ must still hold the
    // previous sample: from 100 to 104 moves by 4. The other tools pass the pointer's position
    // itself.
    case kToolMove: PaintEngineTransformMoveBy(t, x - lastX_, y - lastY_); break;
    case kToolRotate: PaintEngineTransformRotateTo(t, x, y); break;
    case kToolScale:
        // A code that is neither corner nor edge changes nothing, so the handles and the preview
        // timer are left alone.
        if (corner >= 0)
            PaintEngineScaleByCorner(t, x, y, corner, proportional, 0);
        else if (edge >= 0)
            PaintEngineScaleByEdge(t, x, y, edge, proportional, 0);
        else
            changed = false;
        break;
    case kToolSkew:
        if (corner >= 0)
            PaintEngineSkewByCorner(t, x, y, corner, proportional, 0);
        else if (edge >= 0)
            PaintEngineSkewByEdge(t, x, y, edge, proportional, 0);
        else
            changed = false;
        break;
    case kToolFreeform:
        if (corner >= 0)
            PaintEngineMoveCornerTo(t, x, y, corner);
        else if (edge >= 0)
            PaintEngineMoveEdgeTo(t, x, y, edge);
        else
            changed = false;
        break;
    default: changed = false; break;
    }
    layers_->FloatingSelectionChanged(t, 0);
    if (changed) OnTransformChanged();
}

// The release records the transformation's state; whether a preview is still
// owed stays as it was.
void PaintDriverTessel::releaseTransform() {
    FreeTransform* t = transformActive_ && layers_ ? layers_->GetFloatingSelection() : nullptr;
    if (t) {
        const uint8_t dirty = transformDirty_;
        layers_->FloatingSelectionChanged(t, 1);
        transformDirty_ = dirty;
    }
}
