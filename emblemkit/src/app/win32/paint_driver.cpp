// The paint driver's base: the document, strokes, selection outline,
// transformation and listener operations that need only the layer manager and
// the paint context.
#include "paint_driver.h"

#include <cstdlib>

#include "paint_selection.h"

namespace {
// Turns tool, menu and transformation calls into operations on one layer manager, and takes
// colours, opacity and channel flags from the paint context. Painting runs between BeginStroke and
// EndStroke, or BeginEdit and EndEdit, and a committed end marks the document modified. A
// transformation is tracked through callbacks: the layer manager reports that a floating selection
// was created, changed or ended, and the handlers set the flags that the other methods test. The
// layer manager may be missing, so methods that use it check for null first.
constexpr int32_t kLinearLassoTool = 14;
}

PaintDriver::PaintDriver(PaintContext* context, int32_t width, int32_t height, bool isDocument,
                         const char* documentData)
    : context_(context), isDocument_(isDocument ? 1 : 0) {
    if (isDocument && documentData)
        layers_ = NewLayerManagerWithUndoFile(width, height, documentData);
    else
        layers_ = NewLayerManager(width, height);
    // Without a layer manager no callbacks are registered and the driver stays usable as an empty
    // shell. The driver itself is the user value, so the same pairs must be removed before it goes
    // away.
    if (layers_) {
        layers_->AddFloatingCreatedListener(onFloatingCreated, this);
        layers_->AddFloatingChangedListener(onFloatingChanged, this);
        layers_->AddFloatingEndedListener(onFloatingEnded, this);
    }
}

// The order matters: an open stroke is closed uncommitted while the layer manager still exists,
// and the callbacks are removed before the manager is deleted, so that it cannot call into a
// half-destroyed driver.
PaintDriver::~PaintDriver() {
    if (layers_) {
        layers_->SetBackgroundImage(nullptr);
        if (strokeContext_) layers_->EndPaint(strokeContext_, 0);
        layers_->RemoveFloatingCreatedListener(onFloatingCreated, this);
        layers_->RemoveFloatingChangedListener(onFloatingChanged, this);
        layers_->RemoveFloatingEndedListener(onFloatingEnded, this);
    }
    strokeContext_ = nullptr;
    FreeStrokeCurve(strokePath_);
    strokePath_ = nullptr;
    DeleteLayerManager(&layers_);
    DeleteSelectionOutline(selectionOutline_);
    selectionOutline_ = nullptr;
    std::free(points_);
    points_ = nullptr;
}

// These three adapt the manager's plain function callbacks to the virtual handlers, so a
// subclass's override runs when a floating selection changes state.
void PaintDriver::onFloatingCreated(void*, void* d) { static_cast<PaintDriver*>(d)->OnTransformBegin(); }
void PaintDriver::onFloatingChanged(void*, void* d) { static_cast<PaintDriver*>(d)->OnTransformChanged(); }
void PaintDriver::onFloatingEnded(void*, void* d) { static_cast<PaintDriver*>(d)->OnTransformEnd(); }

void PaintDriver::notifyDisplay(LayerManager* layers) { displayListeners_.Notify(layers); }

void PaintDriver::MarkSaved() { modified_ = 0; }

bool PaintDriver::QuerySave(bool) {
    if (modified_ && isDocument_) MarkSaved();
    return true;
}

// An open stroke is committed first, so at most one stroke context exists. The first sample is
// copied into all three history places, since there are no earlier samples yet: x 10, y 20,
// pressure 0.5 gives 10,10,10, 20,20,20, 0.5,0.5,0.5, while sampleCount_ still says 1.
int32_t PaintDriver::BeginStroke(double x, double y, double pressure) {
    if (strokeContext_) EndStroke(true);
    if (!layers_) return 0;
    strokeContext_ = layers_->BeginPaint();
    FreeStrokeCurve(strokePath_);
    strokePath_ = NewStrokeCurve();
    for (int i = 0; i < 3; ++i) {
        history_[i] = x;
        history_[3 + i] = y;
        history_[6 + i] = pressure;
    }
    sampleCount_ = 1;
    return AddStrokeSegment(strokePath_, 0, history_, 0);
}

// Does nothing when no stroke is open, which lets callers use it unconditionally. The stroke curve
// is kept; the next BeginStroke, EndToolAction or the destructor frees it.
void PaintDriver::EndStroke(bool commit) {
    if (!strokeContext_ || !layers_) return;
    if (commit) modified_ = 1;
    layers_->EndPaint(strokeContext_, commit ? 1 : 0);
    strokeContext_ = nullptr;
}

bool PaintDriver::QueryControlMode() {
    return PaintContextQueryReservedFlag(context_) || strokeTool_ == kLinearLassoTool;
}

PaintEngine* PaintDriver::BeginEdit() { return layers_ ? layers_->BeginPaint() : nullptr; }

// An uncommitted end leaves both the modified flag and the selection outline as they were.
void PaintDriver::EndEdit(PaintEngine* engine, bool commit) {
    if (!layers_) return;
    layers_->EndPaint(engine, commit ? 1 : 0);
    if (commit) {
        modified_ = 1;
        RefreshSelectionOutline();
    }
}

bool PaintDriver::PassEditGuard() {
    if (transformActive_) {
        CommitTransform();
        // CommitTransform does not clear the flag itself; OnTransformEnd does, when the manager
        // reports the end. Reading it again shows whether the transformation really went away.
        if (transformActive_) return false;
    }
    return strokeContext_ == nullptr;
}

// A selection that covers everything has nowhere to move; the step is kept
// only when the selection moved.
void PaintDriver::OffsetSelection(int32_t dx, int32_t dy) {
    if (!PassEditGuard()) return;
    PaintEngine* engine = BeginEdit();
    if (!engine) return;
    const bool moves = !PaintEngineSelectionIsAll(engine);
    if (moves) PaintEngineOffsetSelection(engine, dx, dy);
    // The engine from BeginEdit has to be ended on both paths; with moves false it is closed
    // without a commit.
    EndEdit(engine, moves);
}

int32_t PaintDriver::GetSelectionMode() { return PaintContextGetSelectionMode(context_); }
bool PaintDriver::IsCloneAligned() { return PaintContextIsCloneAligned(context_); }
bool PaintDriver::IsTiled() { return PaintContextIsTileOn(context_); }
bool PaintDriver::UsesEdgePixels() { return PaintContextUseEdgePixels(context_); }
bool PaintDriver::IsFingerPaint() { return PaintContextIsFingerPaint(context_); }
uint32_t PaintDriver::GetPaintColour() { return PaintContextGetForegroundColour(context_); }

// The answer is whichever of the two context colours is not being painted with. With this class's
// GetPaintColour that is the background; an override that paints with another colour gets the
// foreground instead.
uint32_t PaintDriver::GetOtherColour() {
    const uint32_t paint = GetPaintColour();
    const uint32_t fore = PaintContextGetForegroundColour(context_);
    return paint == fore ? PaintContextGetBackgroundColour(context_) : fore;
}

int32_t PaintDriver::GetOpacity() { return PaintContextGetBrushOpacity(context_); }
int32_t PaintDriver::GetTransformOpacity() { return PaintContextGetTransformOpacity(context_); }
int32_t PaintDriver::GetTextureAmount() { return PaintContextGetTextureOpacity(context_); }

// The outline is created on the first call and only gets a new mask afterwards. The hidden state
// is applied again each time, so a new mask does not bring back an outline the user has hidden.
void PaintDriver::SetSelectionOutline(CorvanePlane* mask, bool) {
    if (!selectionOutline_) {
        selectionOutline_ = NewSelectionOutline(mask);
    } else {
        SetOutlineMask(selectionOutline_, mask);
    }
    if (outlineHidden_)
        DisableOutline(selectionOutline_);
    else
        EnableOutline(selectionOutline_);
}

void PaintDriver::RefreshSelectionOutline() {
    if (!layers_) return;
    CorvanePlane* mask = layers_->GetSelectionMask();
    const bool empty = layers_->IsSelectionEmpty();
    SetSelectionOutline(mask, empty);
    // The mask from the layer manager belongs to the caller and is released here once the outline
    // has been set.
    CorvanePlaneFree(mask);
}

// Feedback needs a window: nothing in the base.
void PaintDriver::DrawRubberRect(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::EraseRubberRect(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::DrawRubberEllipse(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::EraseRubberEllipse(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::DrawRubberLine(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::EraseRubberLine(int32_t, int32_t, int32_t, int32_t) {}
void PaintDriver::DrawRubberPolyline(const PaintPoint*, int32_t, bool) {}
void PaintDriver::EraseRubberPolyline(const PaintPoint*, int32_t, bool) {}

void PaintDriver::SetContext(PaintContext* context) { context_ = context; }

WrenImage* PaintDriver::GetCompositeImage() {
    OnMouseLeave();
    return layers_ ? layers_->FlattenImage() : nullptr;
}

void PaintDriver::SetBackdropImage(WrenImage* image) {
    if (layers_) layers_->SetBackdropImage(image);
}

WrenImage* PaintDriver::GetCurrentLayerImage() {
    OnMouseLeave();
    return layers_ ? layers_->CopyActiveLayerImage() : nullptr;
}

void PaintDriver::ReplaceCurrentLayerImage(WrenImage* image) {
    if (!layers_) return;
    layers_->ReplaceActiveLayerImage(image);
    modified_ = 1;
}

// A save that did not write the whole document leaves it marked changed, so
// it is still asked for before it is dropped.
bool PaintDriver::SaveDocument(int32_t database) {
    if (!layers_) return false;
    OnMouseLeave();
    const bool written = layers_->SaveDocument(database);
    if (written) modified_ = 0;
    return written;
}

CorvanePlane* PaintDriver::GetSelectionMask() { return layers_ ? layers_->GetSelectionMask() : nullptr; }

void PaintDriver::SetSelectionMask(CorvanePlane* mask) {
    if (!layers_) return;
    layers_->SetSelectionMask(mask);
    modified_ = 1;
    RefreshSelectionOutline();
}

void PaintDriver::SetSecondaryMask(CorvanePlane* mask) {
    if (layers_) layers_->SetSecondSelectionMask(mask);
}

void PaintDriver::FixEffectiveTool(int32_t* out) {
    if (out) *out = GetEffectiveTool();
}

bool PaintDriver::IsEraserPen() { return false; }

// Choosing the current tool again returns early, so it does not cancel a running action. For a
// different tool the old action is ended before the context changes.
void PaintDriver::SetTool(int32_t code) {
    if (code == PaintContextGetTool(context_)) return;
    EndToolAction();
    PaintContextSetTool(context_, code);
}

// Abandons the action: an open stroke is closed without a commit. Clearing strokeTool_ also ends
// the lasso case of QueryControlMode, and the point count is zeroed together with the freed array.
void PaintDriver::EndToolAction() {
    strokeTool_ = -1;
    if (strokeContext_) {
        EndStroke(false);
        RefreshSelectionOutline();
    }
    FreeStrokeCurve(strokePath_);
    strokePath_ = nullptr;
    std::free(points_);
    points_ = nullptr;
    pointCount_ = 0;
}

void PaintDriver::AddDisplayListener(PaintListener callback, void* user) {
    if (!callback) return;
    displayListeners_.AddListener(callback, user);
    // A new listener is called at once with the current layer manager, so it need not wait for the
    // next change. The argument can be null, here and from RenderTransformPreview.
    callback(layers_, user);
}

void PaintDriver::RemoveDisplayListener(PaintListener callback, void* user) {
    displayListeners_.RemoveListener(callback, user);
}

void PaintDriver::RebuildView() {
    EndStroke(false);
    RefreshSelectionOutline();
}

void PaintDriver::OnTransformBegin() {
    // Set before the listeners run, so that GetTransform already answers inside them;
    // OnTransformEnd likewise clears it first, and there GetTransform gives null.
    transformActive_ = 1;
    transformBeganListeners_.Notify(this);
}

void PaintDriver::OnTransformEnd() {
    transformActive_ = 0;
    transformEndedListeners_.Notify(this);
}

void PaintDriver::OnTransformChanged() {
    modified_ = 1;
    transformChangedListeners_.Notify(this);
    // Marked after the notification, so a preview rendered by a listener meanwhile does not remove
    // the need for the next one.
    transformDirty_ = 1;
}

// Asks the manager to float the selection; transformActive_ is raised by OnTransformBegin, not
// here.
void PaintDriver::BeginTransform(bool cut) {
    if (transformActive_ || !layers_) return;
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    layers_->FloatSelection(cut ? 1 : 0, c.red, c.green, c.blue, c.alpha, GetTransformOpacity());
}

void PaintDriver::RenderTransformPreview() {
    if (!transformActive_ || !transformDirty_ || !layers_) return;
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    layers_->UpdateFloatingSelection(c.red, c.green, c.blue, c.alpha, GetTransformOpacity());
    // Cleared before the display is notified, so a listener that asks for the preview again
    // returns at the first test instead of repeating the work.
    transformDirty_ = 0;
    notifyDisplay(nullptr);
}

// Puts the floating selection into the document but does not drop it, so the transformation can go
// on and be stamped again. A pending preview is rendered first, and the closing change call marks
// the preview stale again.
void PaintDriver::StampTransform() {
    if (!transformActive_ || !layers_) return;
    RenderTransformPreview();
    layers_->CommitFloatingSelection();
    OnTransformChanged();
}

void PaintDriver::CommitTransform() {
    StampTransform();
    // Tested again because the callbacks run during the stamp may already have ended the
    // transformation.
    if (transformActive_ && layers_) {
        layers_->DropFloatingSelection();
        modified_ = 1;
    }
}

FreeTransform* PaintDriver::GetTransform() {
    return transformActive_ && layers_ ? layers_->GetFloatingSelection() : nullptr;
}

FreeTransform* PaintDriver::GetOrBeginTransform() {
    if (!transformActive_) {
        RefreshModifiers();
        // Ctrl held down when the transformation starts floats a copy; without it the selection is
        // cut out.
        BeginTransform(!(GetModifiers() & kPaintCtrl));
        transformCopyPending_ = 0;
    }
    return layers_ ? layers_->GetFloatingSelection() : nullptr;
}

void PaintDriver::UpdateTransform(FreeTransform* transform) {
    if (layers_) layers_->FloatingSelectionChanged(transform, 0);
}

void PaintDriver::SetTransform(FreeTransform* transform) {
    if (!layers_ || !transform) return;
    RefreshModifiers();
    // Only the first call after ApplyTransform finds the flag set. If Ctrl is down then, a copy is
    // stamped before the manager is told of the new transformation. The flag is cleared either
    // way, so further calls of the same drag stamp nothing, even if Ctrl is pressed later.
    if (transformCopyPending_) {
        if (GetModifiers() & kPaintCtrl) StampTransform();
        transformCopyPending_ = 0;
    }
    layers_->FloatingSelectionChanged(transform, 0);
    OnTransformChanged();
}

void PaintDriver::ApplyTransform(FreeTransform* transform) {
    if (layers_ && transform) {
        layers_->FloatingSelectionChanged(transform, 1);
        modified_ = 1;
    }
    // Arms the copy test of the next SetTransform.
    transformCopyPending_ = 1;
}

void PaintDriver::AddTransformBeganListener(PaintListener cb, void* user) { transformBeganListeners_.AddListener(cb, user); }
void PaintDriver::RemoveTransformBeganListener(PaintListener cb, void* user) {
    transformBeganListeners_.RemoveListener(cb, user);
}
void PaintDriver::AddTransformEndedListener(PaintListener cb, void* user) { transformEndedListeners_.AddListener(cb, user); }
void PaintDriver::RemoveTransformEndedListener(PaintListener cb, void* user) {
    transformEndedListeners_.RemoveListener(cb, user);
}
void PaintDriver::AddTransformChangedListener(PaintListener cb, void* user) {
    transformChangedListeners_.AddListener(cb, user);
}
void PaintDriver::RemoveTransformChangedListener(PaintListener cb, void* user) {
    transformChangedListeners_.RemoveListener(cb, user);
}

bool PaintDriver::ApplyFilterHere(const FilterHeader* filter, int32_t opacity) {
    return ApplyFilter(filter, opacity, nullptr);
}

bool PaintDriver::CanUndo() { return layers_ && layers_->CanUndo(); }
bool PaintDriver::CanRedo() { return layers_ && layers_->CanRedo(); }

void PaintDriver::Undo() {
    // The open stroke is committed and closed first, so the history never moves under an open
    // stroke context; Redo does the same.
    EndStroke(true);
    if (!layers_) return;
    layers_->Undo();
    RefreshSelectionOutline();
}

void PaintDriver::Redo() {
    EndStroke(true);
    if (!layers_) return;
    layers_->Redo();
    RefreshSelectionOutline();
}

void PaintDriver::ToolOptionsChanged() {
    PaintContextUpdateToolPages(context_);
    if (transformActive_) {
        // Opacity or channel flags may have changed although the transformation did not, and
        // without this mark RenderTransformPreview would return without drawing.
        transformDirty_ = 1;
        RenderTransformPreview();
    }
}

// Unlike EndToolAction alone, this keeps a shown transformation by committing it; an open stroke
// is still discarded.
void PaintDriver::FinishToolAction() {
    if (transformActive_) CommitTransform();
    EndToolAction();
}

WrenImage* PaintDriver::CutSelection() {
    WrenImage* image = CopySelection();
    // The area is cleared only once the copy exists, so a failed copy loses no pixels.
    if (image) {
        ClearSelectionArea();
        modified_ = 1;
    }
    return image;
}

WrenImage* PaintDriver::CopySelection() {
    OnMouseLeave();
    return layers_ ? layers_->CopySelectionImage() : nullptr;
}

// The image is handed over: the floating selection keeps it or releases it.
void PaintDriver::PasteImage(WrenImage* image) {
    if (!image) return;
    if (!layers_) {
        // The caller has already given the image up, so it must be freed here when there is no
        // document to take it.
        WrenImageFree(image);
        return;
    }
    const PaintChannelFlags c = PaintContextGetChannelFlags(context_);
    layers_->PasteAsFloating(image, c.red, c.green, c.blue, c.alpha, GetTransformOpacity());
}

LayerManager* PaintDriver::GetLayerManager() { return layers_; }
