// The tools' operations of the driver's base: which tool a pointer action
// uses, the clone state, the stroke samples, the fills, gradients and lines,
// and the selection edits of the selection tools.
#include <algorithm>

#include "paint_brush.h"
#include "paint_driver.h"
#include "paint_fills.h"
#include "paint_selection.h"

// The pointer action's tool is settled in steps: the space bar stands in for the pan tool, a
// running stroke overrides everything, the pen's eraser end may switch the palette, and the
// selection mode and clone state then map the result further. OnMouseDown keeps the answer in
// strokeTool_ for the drag and release.
int32_t PaintDriver::GetEffectiveTool() {
    int32_t tool = (GetModifiers() & kPaintSpace) ? kToolPan : PaintContextGetTool(context_);
    if (strokeContext_) {
        // A stroke keeps the tool it was pressed with, so keys or pen changes during it cannot
        // turn it into another tool.
        tool = strokeTool_;
    } else if (tool != kToolPan || !(GetModifiers() & kPaintSpace)) {
        // The pen's eraser end switches the palette to the eraser and back.
        if (tool != kToolEraser) {
            // The switch changes the palette's tool itself, so the tool is read back from the
            // context and not assumed. When the switch is refused, the tool read at the top stays.
            if (IsEraserPen() && PaintContextSetToolTemporarily(context_, kToolEraser))
                tool = PaintContextGetTool(context_);
        } else if (!IsEraserPen() && PaintContextRestoreTool(context_)) {
            tool = PaintContextGetTool(context_);
        }
    }
    tool = PaintToolInSelectionMode(tool, GetSelectionMode());
    // Resolved last, because a clone press can mean different things depending on the source, the
    // origin and the modifier keys held.
    if (tool == kToolClone || tool == kToolCloneFill) tool = GetCloneState();
    return tool;
}

// cloneOriginX_ alone tells whether an origin is placed: both coordinates are set together and
// both go back to kPaintNoPoint when a new source is taken.
int32_t PaintDriver::GetCloneState() {
    return PaintCloneStateOf(PaintClone().source != nullptr, PaintContextGetTool(context_), IsCloneAligned(),
                             cloneOriginX_ != kPaintNoPoint, GetModifiers());
}

// Adds one sample to the open stroke and paints the curve piece it completes. history_ holds three
// rows of three values, x, y and pressure, oldest first; x values 10, 20, 30 followed by a sample
// at 40 become 20, 30, 40.
void PaintDriver::StrokeTo(double x, double y, int32_t pressure) {
    // Without an open stroke this does nothing, so OnMouseUp can call it without checking first.
    if (!strokeContext_ || !strokePath_ || strokeTool_ < 0) return;
    // Counts the samples before this one: with 0 or 1 the history is not yet full of real samples
    // and the segment takes the first form below, from 2 on the second.
    const int32_t before = sampleCount_++;
    for (int c = 0; c < 3; ++c) {
        history_[3 * c] = history_[3 * c + 1];
        history_[3 * c + 1] = history_[3 * c + 2];
    }
    history_[2] = x;
    history_[5] = y;
    history_[8] = double(pressure);
    if (before <= 1)
        AddStrokeSegment(strokePath_, 5, history_, 0);
    else
        AddStrokeSegment(strokePath_, 6, history_, 1);
    // The segment's table is read as kStrokeCurveSteps stroke points, so its layout has to match
    // PaintStrokePoint.
    const auto* points = reinterpret_cast<const PaintStrokePoint*>(strokePath_->table);
    // Brush, opacity and texture are read again for each segment, not kept from the press.
    BrushStrokeParams brush{};
    PaintContextGetBrushStroke(context_, &brush);
    // Clamped before narrowing, since a plain cast would wrap 300 to 44.
    const uint8_t opacity = uint8_t(std::clamp(GetOpacity(), 0, 255));
    const uint8_t texture = uint8_t(std::clamp(GetTextureAmount(), 0, 255));
    // The selection brush takes no colours or channels; OnMouseDown gave the engine its selection
    // mode at the press.
    if (strokeTool_ == kToolSelectionBrush) {
        PaintEngineSelectionBrushStroke(strokeContext_, &brush, points, kStrokeCurveSteps, opacity, texture);
        return;
    }
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    PaintEngineStrokeSegment(strokeContext_, c.red, c.green, c.blue, c.alpha, &brush, points, kStrokeCurveSteps,
                             GetPaintColour(), int32_t(GetOtherColour()), PaintToolPaintMode(strokeTool_), opacity,
                             texture);
}

// ---------------------------------------------------------------- fills, gradients and lines

namespace {
uint8_t byteOf(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
}  // namespace

// Each one-shot paint runs in an engine context of its own, committed; without
// one nothing changes and the document stays as it was marked.
template <class Paint>
void PaintDriver::paintOnce(Paint paint) {
    // Refused while a stroke holds its own engine context, so a one-shot paint never runs inside a
    // stroke.
    if (!layers_ || strokeContext_) return;
    PaintEngine* engine = layers_->BeginPaint();
    if (!engine) return;
    paint(engine, PaintContextGetChannelFlags(context_));
    // The 1 commits the paint; reads and previews in the tool input code end their context with 0.
    // The document is marked modified only after this.
    layers_->EndPaint(engine, 1);
    modified_ = 1;
}

void PaintDriver::Fill() {
    paintOnce([this](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineFill(e, c.red, c.green, c.blue, c.alpha, GetPaintColour(), byteOf(GetOpacity()),
                        byteOf(GetTextureAmount()));
    });
}

void PaintDriver::ToleranceFill(int32_t x, int32_t y) {
    // Capturing by reference is sound because paintOnce calls the lambda before it returns. The
    // tolerance is the brush's, while the wand tools pass their own.
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineToleranceFill(e, c.red, c.green, c.blue, c.alpha, GetPaintColour(), x, y,
                                 PaintContextGetBrushTolerance(context_), byteOf(GetOpacity()));
    });
}

void PaintDriver::LuminanceFill(int32_t x, int32_t y) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineLuminanceFill(e, c.red, c.green, c.blue, c.alpha, GetPaintColour(), x, y,
                                 PaintContextGetBrushTolerance(context_), byteOf(GetOpacity()));
    });
}

// The three alpha fills share this value, so opacity and the Alt key act alike on all of them;
// each caller clamps it to a byte.
int32_t PaintDriver::alphaFillValue() { return PaintAlphaFillValue(GetOpacity(), GetModifiers() & kPaintAlt); }

void PaintDriver::AlphaFill() {
    paintOnce([this](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineAlphaFill(e, c.red, c.green, c.blue, c.alpha, byteOf(alphaFillValue()), byteOf(GetTextureAmount()));
    });
}

void PaintDriver::AlphaToleranceFill(int32_t x, int32_t y) {
    // The channel flags go unused, because this engine call takes none.
    paintOnce([&](PaintEngine* e, PaintChannelFlags) {
        PaintEngineAlphaToleranceFill(e, x, y, PaintContextGetBrushTolerance(context_), byteOf(alphaFillValue()));
    });
}

void PaintDriver::AlphaLuminanceFill(int32_t x, int32_t y) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags) {
        PaintEngineAlphaLuminanceFill(e, x, y, PaintContextGetBrushTolerance(context_), byteOf(alphaFillValue()));
    });
}

void PaintDriver::CloneFill(int32_t x, int32_t y) {
    const PaintCloneState& clone = PaintClone();
    // Checked before paintOnce, which would otherwise commit and mark the document modified with
    // nothing to paint from.
    if (!clone.source) return;
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineCloneFill(e, c.red, c.green, c.blue, c.alpha, clone.source, clone.x, clone.y, IsTiled() ? 1 : 0,
                             IsCloneAligned() ? 1 : 0, x, y, byteOf(GetOpacity()), byteOf(GetTextureAmount()));
    });
}

void PaintDriver::LinearGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        // One opacity serves both ends of the gradient; only the colours differ.
        const uint8_t o = byteOf(GetOpacity());
        PaintEngineLinearGradient(e, c.red, c.green, c.blue, c.alpha, GetPaintColour(), x1, y1, GetOtherColour(), x2,
                                  y2, o, o, byteOf(GetTextureAmount()));
    });
}

// The two end alphas come from the caller, which derives them from opacity and Alt, so the paint
// and other colours play no part.
void PaintDriver::AlphaLinearGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t a2) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineAlphaLinearGradient(e, c.red, c.green, c.blue, c.alpha, byteOf(a1), x1, y1, byteOf(a2), x2, y2,
                                       byteOf(GetTextureAmount()));
    });
}

void PaintDriver::RadialGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        const uint8_t o = byteOf(GetOpacity());
        PaintEngineRadialGradient(e, c.red, c.green, c.blue, c.alpha, 1.0, GetPaintColour(), x1, y1, GetOtherColour(),
                                  x2, y2, o, o, byteOf(GetTextureAmount()));
    });
}

void PaintDriver::AlphaRadialGradient(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t a2) {
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineAlphaRadialGradient(e, c.red, c.green, c.blue, c.alpha, 1, byteOf(a1), x1, y1, byteOf(a2), x2, y2,
                                       byteOf(GetTextureAmount()));
    });
}

// The points are handed on as plain int32_t pairs, so PaintPoint must stay two adjacent 32-bit
// coordinates, x first.
void PaintDriver::FillPolygon(const PaintPoint* points, int32_t count) {
    if (!points || count <= 0) return;
    paintOnce([&](PaintEngine* e, PaintChannelFlags c) {
        PaintEngineFillPolygon(e, c.red, c.green, c.blue, c.alpha, GetPaintColour(), count,
                               reinterpret_cast<const int32_t*>(points), byteOf(GetOpacity()),
                               byteOf(GetTextureAmount()));
    });
}

// A line is painted as a filled polygon of four corners. A width below 1 counts as 1, and when
// PaintLineBand gives no band nothing is painted or marked modified.
void PaintDriver::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
    int32_t band[8];
    if (!PaintLineBand(x1, y1, x2, y2, std::max(width, 1), band)) return;
    FillPolygon(reinterpret_cast<const PaintPoint*>(band), 4);
}

// ---------------------------------------------------------------- selection edits

template <class Select>
void PaintDriver::selectOnce(Select select) {
    // Selection edits use the BeginEdit and EndEdit pair instead of paintOnce, and modified_ is
    // not touched here.
    PaintEngine* engine = BeginEdit();
    if (!engine) return;
    select(engine, GetSelectionMode());
    EndEdit(engine, true);
}

void PaintDriver::SelectRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    selectOnce([&](PaintEngine* e, int32_t mode) {
        // A drag may run in any direction, so the corners are sorted: from (50, 40) to (10, 20)
        // the engine gets 10, 20, 50, 40.
        PaintEngineSelectRectangle(e, mode, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    });
}

void PaintDriver::SelectEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    selectOnce([&](PaintEngine* e, int32_t mode) {
        PaintEngineSelectEllipse(e, mode, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    });
}

void PaintDriver::SelectPolygon(const PaintPoint* points, int32_t count) {
    if (!points || count <= 0) return;
    selectOnce([&](PaintEngine* e, int32_t mode) {
        PaintEngineSelectPolygon(e, mode, reinterpret_cast<const int32_t*>(points), count);
    });
}

void PaintDriver::SelectByColour(int32_t x, int32_t y, int32_t tolerance) {
    selectOnce([&](PaintEngine* e, int32_t mode) { PaintEngineSelectByColour(e, mode, x, y, tolerance); });
}

void PaintDriver::SelectByLuminance(int32_t x, int32_t y, int32_t tolerance) {
    selectOnce([&](PaintEngine* e, int32_t mode) { PaintEngineSelectByLuminance(e, mode, x, y, tolerance); });
}

void PaintDriver::SelectRow(int32_t y) {
    if (!layers_) return;
    // A row is a rectangle one unit high: row 7 of a layer 640 wide gives (0, 7)-(640, 8). It
    // therefore follows the selection mode like any other rectangle.
    SelectRectangle(0, y, layers_->GetWidth(), y + 1);
}

void PaintDriver::SelectColumn(int32_t x) {
    if (!layers_) return;
    SelectRectangle(x, 0, x + 1, layers_->GetHeight());
}

// Clears the selection whatever the selection mode is, and asks the edit guard before opening the
// edit.
void PaintDriver::SelectNone() {
    if (!PassEditGuard()) return;
    PaintEngine* engine = BeginEdit();
    if (!engine) return;
    PaintEngineSelectNone(engine);
    EndEdit(engine, true);
}
