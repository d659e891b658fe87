/*
 * Links a paint context to one paint driver and carries notices and commands between them.
 * SetDriver puts four listeners on the driver; the transformation notices lead to
 * RefreshTransformPage and the display notice to ShowSelectionPreview. In the other direction,
 * selection, crop and transformation commands go to the linked driver and do nothing while there
 * is none. The transformation mode and opacity are kept here, apart from the driver. The C
 * functions at the end wrap the virtual operations so that a caller may hold a null context.
 */
#include "paint_context.h"

#include "paint_driver.h"

PaintContext::PaintContext() = default;

// The listeners come off first, because the driver holds this object's address as their user value
// and would otherwise call into a destroyed context.
PaintContext::~PaintContext() {
    unlink();
    CorvanePlaneFree(tipCache_);
}

// Hands out the cached plane, which the context keeps owning. A second request for 16 by 16
// returns the same plane with whatever it last held; a request for 24 by 16 frees it, and pointers
// handed out earlier are then dead.
CorvanePlane* PaintContext::tipCopy(int32_t width, int32_t height) {
    if (!tipCache_ || tipWidth_ != width || tipHeight_ != height) {
        CorvanePlaneFree(tipCache_);
        tipCache_ = CorvanePlaneCreate(width, height);
        // After a failed creation the size is recorded as 0 by 0 and null is returned. The next
        // request finds no plane and tries again.
        tipWidth_ = tipCache_ ? width : 0;
        tipHeight_ = tipCache_ ? height : 0;
    }
    return tipCache_;
}

// The three transformation notices and the display listener ride on the
// linked driver; linking another driver moves all four.
void PaintContext::unlink() {
    // Each removal names the same function and user value that SetDriver added. The link is
    // cleared last, so a second call returns here at once.
    if (!driver_) return;
    driver_->RemoveTransformBeganListener(onTransformBegan, this);
    driver_->RemoveTransformEndedListener(onTransformEnded, this);
    driver_->RemoveTransformChangedListener(onTransformChanged, this);
    driver_->RemoveDisplayListener(onDisplay, this);
    driver_ = nullptr;
}

void PaintContext::SetDriver(PaintDriverTessel* driver) {
    // Linking the same driver again returns early, so its listeners are not added twice.
    if (driver == driver_) return;
    // Must come before the new link is stored, since unlink finds the old driver through the same
    // field.
    unlink();
    driver_ = driver;
    // A null driver is a plain unlink.
    if (!driver_) return;
    driver_->AddTransformBeganListener(onTransformBegan, this);
    driver_->AddTransformEndedListener(onTransformEnded, this);
    driver_->AddTransformChangedListener(onTransformChanged, this);
    driver_->AddDisplayListener(onDisplay, this);
}

void PaintContext::relinkDisplayListener() {
    // Only the display listener is moved; the three transformation listeners stay as they are.
    // Removing it before adding it keeps it from being registered twice.
    if (!driver_) return;
    driver_->RemoveDisplayListener(onDisplay, this);
    driver_->AddDisplayListener(onDisplay, this);
}

// The user value is the context. The letters do not follow the order of events: began goes to A,
// changed to B and ended to C.
void PaintContext::onTransformBegan(void*, void* c) { static_cast<PaintContext*>(c)->TransformNoticeA(); }
void PaintContext::onTransformEnded(void*, void* c) { static_cast<PaintContext*>(c)->TransformNoticeC(); }
void PaintContext::onTransformChanged(void*, void* c) { static_cast<PaintContext*>(c)->TransformNoticeB(); }

// The display changed: the Select page's preview shows the selection mask.
void PaintContext::onDisplay(void* layers, void* c) {
    // For this notice the first argument is the layer manager, not the driver. A null one leads to
    // a preview call with a null mask.
    auto* manager = static_cast<LayerManager*>(layers);
    // The mask belongs to this function and is freed as soon as the preview call returns, so
    // ShowSelectionPreview must copy what it wants to keep.
    CorvanePlane* mask = manager ? manager->GetSelectionMask() : nullptr;
    static_cast<PaintContext*>(c)->ShowSelectionPreview(mask);
    CorvanePlaneFree(mask);
}

// Plain pointer comparison: a null driver matches while nothing is linked.
bool PaintContext::IsDriver(const PaintDriverTessel* driver) { return driver == driver_; }

// Copies the flags into the caller's structure and returns that same pointer; null is returned for
// null.
PaintChannelFlags* PaintContext::GetChannelFlags(PaintChannelFlags* out) {
    if (out) *out = channels_;
    return out;
}

// Fixed answers of the base class: square pixels, and NTSC rather than PAL. A derived class may
// override them.
double PaintContext::GetPixelAspect() { return 1.0; }
bool PaintContext::IsPalVideo() { return false; }
bool PaintContext::IsNtscVideo() { return true; }

float PaintContext::SetZoom(float zoom) {
    // The zoom shown and returned is the one the driver function answers with, which need not be
    // the one asked for.
    const float taken = PaintDriverSetZoomAndRedraw(driver_, zoom);
    ShowZoom(taken);
    return taken;
}

// The base has nowhere to show a zoom; SetZoom still calls this, so an override sees each zoom
// taken.
void PaintContext::ShowZoom(float) {}

void PaintContext::SelectAll() {
    if (driver_) driver_->SelectAll();
}
void PaintContext::SelectNone() {
    if (driver_) driver_->SelectNone();
}
void PaintContext::InvertSelection() {
    if (driver_) driver_->InvertSelection();
}
void PaintContext::SelectVisible() {
    if (driver_) driver_->SelectVisible();
}
void PaintContext::SelectInvisible() {
    if (driver_) driver_->SelectInvisible();
}
// The driver's operation has another name here, as it has for the two "as selection" commands
// below.
void PaintContext::SelectFully() {
    if (driver_) driver_->SelectPixelsFully();
}
void PaintContext::CropToSelection() {
    if (driver_) driver_->CropToSelection();
}
void PaintContext::ImageAsSelection() {
    if (driver_) driver_->UseCompositeAsSelection();
}
void PaintContext::LayerAsSelection() {
    if (driver_) driver_->UseLayerAsSelection();
}

// Began and ended both pass through TransformNoticeB, so overriding that one operation is enough
// to catch all three notices.
void PaintContext::TransformNoticeA() { TransformNoticeB(); }
void PaintContext::TransformNoticeB() { RefreshTransformPage(); }
void PaintContext::TransformNoticeC() { TransformNoticeB(); }

void PaintContext::RefreshTransformPage() {
    // One refresh runs for the current mode. A value outside 0 to 2 refreshes nothing.
    switch (transformMode_) {
    case 2: RefreshAbsoluteCorners(); break;
    case 1: RefreshCornerOffsets(); break;
    case 0: RefreshTransform2D(); break;
    default: break;
    }
}

void PaintContext::SetTransformMode(int32_t mode) {
    // The mode is stored without a range check and before the refresh, which reads it. Setting the
    // mode already in force refreshes again.
    transformMode_ = mode;
    RefreshTransformPage();
}

int32_t PaintContext::GetTransformOpacity() { return transformOpacity_; }

void PaintContext::SetTransformOpacity(int32_t opacity) {
    // An unchanged opacity must stop here, because the next step can begin a transformation.
    if (opacity == transformOpacity_) return;
    if (driver_)
        if (FreeTransform* t = driver_->GetOrBeginTransform()) driver_->UpdateTransform(t);
    // Stored between the two driver calls. Going from 255 to 128, GetTransformOpacity still
    // answers 255 during UpdateTransform and answers 128 by the time ToolOptionsChanged runs.
    transformOpacity_ = opacity;
    if (driver_) driver_->ToolOptionsChanged();
}

void PaintContext::ApplyTransformation() {
    // This is the driver's StampTransform; its ApplyTransform is a different call, used below to
    // hand a changed transformation back.
    if (driver_) driver_->StampTransform();
}

void PaintContext::ResetTransformation() {
    // Reset acts only on a transformation that already exists. Without this test
    // GetOrBeginTransform would begin one merely to reset it.
    if (!driver_ || !driver_->GetTransform()) return;
    FreeTransform* t = driver_->GetOrBeginTransform();
    PaintEngineTransformReset(t);
    driver_->ApplyTransform(t);
}

void PaintContext::FlipHorizontal() {
    if (!driver_) return;
    // Unlike a reset, a flip begins a transformation when none is active. The engine changes it in
    // place and ApplyTransform then hands it to the driver.
    FreeTransform* t = driver_->GetOrBeginTransform();
    PaintEngineTransformFlipHorizontal(t);
    driver_->ApplyTransform(t);
}

void PaintContext::FlipVertical() {
    if (!driver_) return;
    // Same three steps as the horizontal flip, in the same order.
    FreeTransform* t = driver_->GetOrBeginTransform();
    PaintEngineTransformFlipVertical(t);
    driver_->ApplyTransform(t);
}

// ---------------------------------------------------------------- C functions

#define PAINT_CONTEXT_DO(name, call) \
    void PaintContext##name(PaintContext* c) {  \
        if (c) c->call;                        \
    }
// The method must bear the same name as the function's ending, as name is used for both. The macro
// above takes the call separately, which lets ShowAlphaView and ShowRgbView both reach
// SetAlphaView with different arguments.
#define PAINT_CONTEXT_ASK(type, name, fallback) \
    type PaintContext##name(PaintContext* c) { return c ? c->name() : (fallback); }

extern "C" {

void PaintContextSetDriver(PaintContext* c, PaintDriverTessel* driver) {
    if (c) c->SetDriver(driver);
}
bool PaintContextIsDriver(PaintContext* c, const PaintDriverTessel* driver) { return c && c->IsDriver(driver); }
// When either pointer is null the caller's structure is left untouched.
void PaintContextGetBrushStroke(PaintContext* c, BrushStrokeParams* out) {
    if (c && out) c->GetBrushStroke(out);
}
// Expands to PaintContextGetCurrentColour, which returns c->GetCurrentColour(), or 0 for a null
// context.
PAINT_CONTEXT_ASK(uint32_t, GetCurrentColour, 0)
PAINT_CONTEXT_ASK(uint32_t, GetForegroundColour, 0)
PAINT_CONTEXT_ASK(uint32_t, GetBackgroundColour, 0)
void PaintContextSetCurrentColour(PaintContext* c, uint32_t colour) {
    if (c) c->SetCurrentColour(colour);
}
void PaintContextSetCurrentColourQuiet(PaintContext* c, uint32_t colour) {
    if (c) c->SetCurrentColourQuiet(colour);
}
PaintChannelFlags PaintContextGetChannelFlags(PaintContext* c) {
    // Zeroed first, so a null context reports all four channels as disabled, while a new context
    // starts with all four enabled.
    PaintChannelFlags f{};
    if (c) c->GetChannelFlags(&f);
    return f;
}
PAINT_CONTEXT_ASK(int32_t, GetTool, -1)
void PaintContextSetTool(PaintContext* c, int32_t tool) {
    if (c) c->SetTool(tool);
}
bool PaintContextSetToolTemporarily(PaintContext* c, int32_t tool) { return c && c->SetToolTemporarily(tool); }
PAINT_CONTEXT_ASK(bool, RestoreTool, false)
PAINT_CONTEXT_ASK(int32_t, GetToolClass, 0)
PAINT_CONTEXT_ASK(int32_t, GetSelectionMode, 0)
PAINT_CONTEXT_ASK(int32_t, GetWandTolerance, 0)
PAINT_CONTEXT_ASK(int32_t, GetBrushTolerance, 0)
PAINT_CONTEXT_ASK(int32_t, GetBrushOpacity, 255)
PAINT_CONTEXT_ASK(int32_t, GetTextureOpacity, 255)
PAINT_CONTEXT_ASK(int32_t, GetLineWidth, 255)
PAINT_CONTEXT_ASK(bool, IsTileOn, false)
PAINT_CONTEXT_ASK(bool, IsCloneAligned, false)
PAINT_CONTEXT_ASK(bool, UseEdgePixels, false)
PAINT_CONTEXT_ASK(bool, IsFingerPaint, false)
PAINT_CONTEXT_ASK(PaintChipList*, GetColourChips, nullptr)
void PaintContextSetColourChips(PaintContext* c, const PaintChipList* chips) {
    if (c) c->SetColourChips(chips);
}
PAINT_CONTEXT_ASK(bool, QueryReservedFlag, false)
PAINT_CONTEXT_ASK(bool, IsLargeCrosshair, false)
PAINT_CONTEXT_ASK(bool, IsSmallCrosshair, false)
PAINT_CONTEXT_ASK(bool, IsBrushPreviewCursor, false)
PAINT_CONTEXT_DO(ApplyGrid, ApplyGrid())
PAINT_CONTEXT_DO(ApplySafeTitleArea, ApplySafeTitleArea())
PAINT_CONTEXT_DO(ShowAlphaView, SetAlphaView(true))
PAINT_CONTEXT_DO(ShowRgbView, SetAlphaView(false))
PAINT_CONTEXT_DO(ApplyAlphaView, ApplyAlphaView())
PAINT_CONTEXT_DO(HideSelection, SetSelectionHidden(true))
PAINT_CONTEXT_DO(ShowSelection, SetSelectionHidden(false))
PAINT_CONTEXT_ASK(double, GetPixelAspect, 1.0)
PAINT_CONTEXT_ASK(bool, IsPalVideo, false)
PAINT_CONTEXT_ASK(bool, IsNtscVideo, true)
float PaintContextSetZoom(PaintContext* c, float zoom) { return c ? c->SetZoom(zoom) : 0.0f; }
void PaintContextShowZoom(PaintContext* c, float zoom) {
    if (c) c->ShowZoom(zoom);
}
PAINT_CONTEXT_ASK(double, GetZoom, 1.0)
PAINT_CONTEXT_DO(ZoomIn, ZoomIn())
PAINT_CONTEXT_DO(ZoomOut, ZoomOut())
PAINT_CONTEXT_DO(UpdateToolPages, UpdateToolPages())
PAINT_CONTEXT_DO(SelectAll, SelectAll())
PAINT_CONTEXT_DO(SelectNone, SelectNone())
PAINT_CONTEXT_DO(InvertSelection, InvertSelection())
PAINT_CONTEXT_DO(SelectVisible, SelectVisible())
PAINT_CONTEXT_DO(SelectInvisible, SelectInvisible())
PAINT_CONTEXT_DO(SelectFully, SelectFully())
PAINT_CONTEXT_DO(ContractSelection, ContractSelection())
PAINT_CONTEXT_DO(ExpandSelection, ExpandSelection())
PAINT_CONTEXT_DO(FeatherSelection, FeatherSelection())
PAINT_CONTEXT_DO(SelectSimilar, SelectSimilar())
PAINT_CONTEXT_DO(GrowSelection, GrowSelection())
PAINT_CONTEXT_DO(SmoothSelection, SmoothSelection())
PAINT_CONTEXT_DO(BorderSelection, BorderSelection())
PAINT_CONTEXT_DO(CropToSelection, CropToSelection())
PAINT_CONTEXT_DO(ImageAsSelection, ImageAsSelection())
PAINT_CONTEXT_DO(LayerAsSelection, LayerAsSelection())
PAINT_CONTEXT_ASK(int32_t, ApplyFilter, 0)
void PaintContextSetTransformMode(PaintContext* c, int32_t mode) {
    if (c) c->SetTransformMode(mode);
}
PAINT_CONTEXT_DO(ApplyTransformPage, ApplyTransformPage())
PAINT_CONTEXT_DO(CommitTransformPage, CommitTransformPage())
PAINT_CONTEXT_ASK(int32_t, GetTransformOpacity, 255)
void PaintContextSetTransformOpacity(PaintContext* c, int32_t opacity) {
    if (c) c->SetTransformOpacity(opacity);
}
PAINT_CONTEXT_DO(ApplyTransformation, ApplyTransformation())
PAINT_CONTEXT_DO(ResetTransformation, ResetTransformation())
PAINT_CONTEXT_DO(FlipHorizontal, FlipHorizontal())
PAINT_CONTEXT_DO(FlipVertical, FlipVertical())

void DeletePaintContext(PaintContext** holder) {
    // The holder is cleared after the destruction, so a second call with the same holder returns
    // here. Destroy is used because the base destructor is protected and cannot be reached by a
    // delete from outside.
    if (!holder || !*holder) return;
    (*holder)->Destroy(1);
    *holder = nullptr;
}

}  // extern "C"
