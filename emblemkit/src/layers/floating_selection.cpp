// The floating selection: a picture lifted from the selection or pasted,
// floating over the active layer as a free transformation until it is
// committed or dropped; the selection mask saved meanwhile; masks applied to
// pictures; and the undo steps of these changes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "corvane_mask.h"
#include "layer_images.h"
#include "paint_fills.h"
#include "paint_selection.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "wrenmix_view.h"

using namespace emblemkit::layer_images;

namespace {


// A view of the plane limited to the rectangle, or null when nothing of it is inside.
CorvanePlane* viewOf(CorvanePlane* plane, const int32_t* r) {
    CorvanePlane* view = CorvanePlaneView(plane);
    // A failed restriction means there is no usable area, and callers skip their mask step on
    // null. A view that is returned belongs to the caller, who frees it with CorvanePlaneFree.
    if (view && !CorvanePlaneRestrict(view, r[0], r[1], r[2], r[3])) {
        CorvanePlaneFree(view);
        return nullptr;
    }
    return view;
}

// The bounds of the selected bytes as the engine takes its selection's area
// (the copy of the selected pixels has this size); false with none.
bool selectedBounds(const CorvanePlane* mask, int32_t* r) { return CorvanePlaneBounds(mask, 0, r) != 0; }

// The selection saved or restored around a floating selection is the engine's
// new checkpoint: the floating preview's cancels and later strokes' undo steps
// keep it (the floating steps themselves take it back).
void clearSelectionKept(PaintEngine* e) {
    PaintEngineSelectNone(e);
    PaintEngineCommitStep(e);
}

void setSelectionKept(PaintEngine* e, const CorvanePlane* mask) {
    PaintEngineSetChannel(e, 7, mask);
    PaintEngineCommitStep(e);
}

}  // namespace

// True means that no selection limits the work: there is no engine, no mask, or a mask flagged as
// covering all. The mask's bytes are not looked at, which is why CreateFloatingSelection also asks
// for the bounds.
bool PrivateLayerManager::IsSelectionEmpty() {
    prepareEngine();
    if (!engine_) return true;
    const PaintSelection* s = engine_->selection;
    return !s || !s->mask || s->coversAll;
}

// While a picture floats, the engine's own selection has been cleared, so the copy is rendered
// from the floating picture instead. The image belongs to the caller; FloatSelection hands it on
// to CreateFloatingSelection.
WrenImage* PrivateLayerManager::CopySelectionImage() {
    prepareEngine();
    if (!engine_) return nullptr;
    if (floating_) return FreeTransformRender(floating_, 1);
    return PaintEngineCopySelection(engine_);
}

// Returns a new plane that the caller frees. During a float the mask is rebuilt from savedMask_
// and the current transformation, so it follows the picture as it moves; without a saved mask the
// whole plane counts as selected.
CorvanePlane* PrivateLayerManager::GetSelectionMask() {
    if (floating_) {
        CorvanePlane* plane = CorvanePlaneCreate(width_, height_);
        if (!plane) return nullptr;
        if (savedMask_) {
            // TransformMaskWithFloating overwrites its argument, so it works on a copy.
            // Transforming savedMask_ itself would add the movement again on every call.
            CorvanePlaneCopy(plane, savedMask_);
            TransformMaskWithFloating(floating_, plane, savedRect_[0], savedRect_[1], savedRect_[2], savedRect_[3]);
        } else {
            CorvanePlaneFill(plane, 255);
        }
        return plane;
    }
    if (engine_) return PaintEngineCopyChannel(engine_, 7);
    if (selection_) return PaintSelectionCopyMask(selection_, 7);
    return CorvanePlaneCreate(width_, height_);
}

void PrivateLayerManager::SetSelectionMask(CorvanePlane* plane) {
    if (!plane) return;
    // The floating selection is dropped first because dropping puts the saved selection back into
    // the engine, which would otherwise overwrite the mask being set here.
    DropFloatingSelection();
    prepareEngine();
    if (!engine_) return;
    PaintEngineSetChannel(engine_, 7, plane);
    recordPaint(engine_);
}

// Unlike SetSelectionMask this leaves a floating selection in place; it writes channel 9 and
// records the change as a paint step.
void PrivateLayerManager::SetSecondSelectionMask(CorvanePlane* plane) {
    if (!plane) return;
    prepareEngine();
    if (!engine_) return;
    PaintEngineSetChannel(engine_, 9, plane);
    recordPaint(engine_);
}

// Masks the picture in place, scaling the plane where the sizes differ. Take a 100x50 image and a
// 40x80 plane: the plane is taller, so the picture is scaled to 100x80, masked there with the
// plane scaled to the same size, and scaled back to 100x50. A 40x30 plane would just be scaled up
// to 100x50.
void PrivateLayerManager::ApplyMaskToImage(WrenImage* image, CorvanePlane* plane) {
    if (!image || !plane || image->width <= 0 || image->height <= 0) return;
    const int32_t iw = image->width, ih = image->height, pw = plane->width, ph = plane->height;
    // The plane scaled to a size, applied to an image of that size.
    auto applyScaled = [&](WrenImage* target) {
        if (target->width == pw && target->height == ph) {
            CorvaneMaskIntoAlpha(target, plane, 3);
            return;
        }
        CorvanePlane* scaled = CorvanePlaneCreate(target->width, target->height);
        if (!scaled) return;
        const int32_t from[4] = {0, 0, pw, ph}, to[4] = {0, 0, target->width, target->height};
        // The mask is applied only if the scaling worked; otherwise the picture stays as it was.
        if (CorvanePlaneScaleRect(scaled, to, plane, from)) CorvaneMaskIntoAlpha(target, scaled, 3);
        CorvanePlaneFree(scaled);
    };
    if ((pw == iw && ph == ih) || (pw <= iw && ph <= ih)) {
        applyScaled(image);
        return;
    }
    // The plane larger in one direction or both: the picture goes to the larger
    // size, is masked there and comes back.
    WrenImage* big = newImage(std::max(iw, pw), std::max(ih, ph));
    // Without the larger image the picture is left unmasked rather than half processed.
    if (!big) return;
    WrenImageScale(big, image);
    applyScaled(big);
    WrenImageScale(image, big);
    WrenImageFree(big);
}

// Moves the mask inside the rectangle along with the floating picture and replaces the plane's
// content with the result. The plane is written only when every step has succeeded, so a failure
// leaves the old mask.
void PrivateLayerManager::TransformMaskWithFloating(FreeTransform* floating, CorvanePlane* plane, int32_t left,
                                                    int32_t top, int32_t right, int32_t bottom) {
    if (!floating || !plane) return;
    const int32_t r[4] = {left, top, right, bottom};
    CorvanePlane* view = viewOf(plane, r);
    // The result goes to a second plane because the source is a view of the first. It has the
    // plane's full size since it is copied over the whole plane.
    CorvanePlane* out = CorvanePlaneCreate(plane->width, plane->height);
    if (view && out && FreeTransformApplyToPlane(out, floating, view)) CorvanePlaneCopy(plane, out);
    CorvanePlaneFree(view);
    CorvanePlaneFree(out);
}

// Takes over the image, so callers must not use or free it afterwards. The picture is placed on
// the selection's bounds, or centred in the document when nothing is selected. The selection
// itself moves to savedMask_ until the float ends.
bool PrivateLayerManager::CreateFloatingSelection(WrenImage* image, int32_t red, int32_t green, int32_t blue,
                                                  int32_t alpha, int32_t opacity, int32_t applyMask) {
    if (!image) return false;
    // There is one floating selection at a time. A second picture replaces the first one's pixels
    // and keeps its placement, and it is masked whatever applyMask says.
    if (floating_) {
        SetFloatingImage(image, 1);
        UpdateFloatingSelection(red, green, blue, alpha, opacity);
        return true;
    }
    prepareEngine();
    if (!engine_) {
        WrenImageFree(image);  // the image was handed over
        return false;
    }
    int32_t rect[4];
    CorvanePlane* mask = IsSelectionEmpty() ? nullptr : PaintEngineCopyChannel(engine_, 7);
    if (!mask || !selectedBounds(mask, rect)) {
        CorvanePlaneFree(mask);
        mask = nullptr;
        // A 40x30 picture in a 100x80 document gets (30, 25, 70, 55). A picture wider than the
        // document starts left of it: 120 in 100 gives -10 to 110.
        rect[0] = (width_ - image->width) / 2;
        rect[1] = (height_ - image->height) / 2;
        rect[2] = rect[0] + image->width;
        rect[3] = rect[1] + image->height;
    } else {
        // Ownership of the copied mask passes to savedMask_, so it is not freed here. It must be
        // kept before the engine's selection is cleared, since RestoreSavedSelection later puts it
        // back from there.
        CorvanePlaneFree(savedMask_);
        savedMask_ = mask;
        std::copy(rect, rect + 4, savedRect_);
        clearSelectionKept(engine_);
        // Only pasted pictures need masking; a lifted copy comes from the selected pixels already,
        // and FloatSelection passes 0.
        if (applyMask)
            if (CorvanePlane* view = viewOf(savedMask_, savedRect_)) {
                ApplyMaskToImage(image, view);
                CorvanePlaneFree(view);
            }
    }
    floating_ = FreeTransformCreate(rect[0], rect[1], rect[2], rect[3], image, aspect_);
    if (!floating_) return false;
    // The step is recorded last because recordFloating stores both savedMask_ and the state of
    // floating_.
    UpdateFloatingSelection(red, green, blue, alpha, opacity);
    floatingCreated_.Notify(this);
    recordFloating(layer_steps::kFloatingCreated);
    return true;
}

bool PrivateLayerManager::FloatSelection(int32_t cut, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                         int32_t opacity) {
    prepareEngine();
    if (!engine_) return false;
    // The copy is taken before the cut, which paints over the very pixels being lifted.
    WrenImage* copy = CopySelectionImage();
    if (!copy) return false;
    if (cut) {
        // The lifted area takes the engine's paint colour at full opacity.
        PaintEngineFill(engine_, red, green, blue, alpha, engine_->settings.colour, 255, 0);
        // The cut is committed and recorded by itself, ahead of the creation step that
        // CreateFloatingSelection adds.
        PaintEngineCommit(engine_);
        recordPaint(engine_);
    }
    return CreateFloatingSelection(copy, red, green, blue, alpha, opacity, 0);
}

bool PrivateLayerManager::PasteAsFloating(WrenImage* image, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                          int32_t opacity) {
    return CreateFloatingSelection(image, red, green, blue, alpha, opacity, 1);
}

FreeTransform* PrivateLayerManager::GetFloatingSelection() { return floating_; }
bool PrivateLayerManager::HasFloatingSelection() { return floating_ != nullptr; }

// Swaps the floating picture's pixels while its size and placement stay. Any image passed in is
// freed on every path, even when nothing floats, so the caller has given it away.
void PrivateLayerManager::SetFloatingImage(WrenImage* image, int32_t applyMask) {
    if (!image) return;
    if (!floating_) {
        WrenImageFree(image);
        return;
    }
    // The new picture is scaled to the size of the present one. Without a source picture the size
    // comes from the floating rectangle, and newImage refuses a size that is not positive.
    const int32_t w = floating_->source ? floating_->source->width : floating_->right - floating_->left;
    const int32_t h = floating_->source ? floating_->source->height : floating_->bottom - floating_->top;
    WrenImage* fresh = newImage(w, h);
    if (fresh) WrenImageScale(fresh, image);
    WrenImageFree(image);
    if (!fresh) return;
    if (savedMask_ && applyMask)
        if (CorvanePlane* view = viewOf(savedMask_, savedRect_)) {
            ApplyMaskToImage(fresh, view);
            CorvanePlaneFree(view);
        }
    if (!floating_->source) floating_->source = newImage(w, h);
    if (floating_->source) {
        // Kind 23: the picture before and after.
        std::vector<uint8_t> step;
        appendWord(step, layer_steps::kFloatingImage);
        // A step too large for a 32-bit length is not recorded, though the picture still changes.
        // At 16384x16384 one picture takes 1073741824 bytes and two exceed INT32_MAX.
        const int64_t bytes = int64_t(w) * h * 4;
        if (16 + 2 * bytes <= INT32_MAX) {
            // The old picture is written first: floatingStep takes the undo pixels from the first
            // block and the redo pixels from the second.
            for (const WrenImage* im : {static_cast<const WrenImage*>(floating_->source), static_cast<const WrenImage*>(fresh)}) {
                appendWord(step, w);
                appendWord(step, h);
                const size_t at = step.size();
                step.resize(at + size_t(bytes));
                ImageToRaw(step.data() + at, im);
            }
            push(step, true);
        }
        // The source is overwritten only now, because the step above had to read its old pixels.
        WrenImageCopy(floating_->source, fresh);
    }
    WrenImageFree(fresh);
    prepareEngine();
    FreeTransformRerender(engine_, floating_);
}

void PrivateLayerManager::UpdateFloatingSelection(int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                                  int32_t opacity) {
    prepareEngine();
    if (!floating_ || !engine_) return;
    // The opacity is clamped before it is narrowed: 300 becomes 255, where the bare cast would
    // give 44.
    FreeTransformRenderIntoEngine(engine_, floating_, uint32_t(red), uint32_t(green), uint32_t(blue), uint32_t(alpha),
                                  uint8_t(std::clamp(opacity, 0, 255)));
}

void PrivateLayerManager::FloatingSelectionChanged(FreeTransform* floating, int32_t record) {
    // Changes of any other transformation are ignored. With record at 0 neither a step nor a
    // notification follows.
    if (!floating_ || floating != floating_ || !record) return;
    const int32_t n = FreeTransformChangeRecordSize(floating_);
    std::vector<uint8_t> step;
    appendWord(step, layer_steps::kFloatingChanged);
    appendWord(step, active_);
    const size_t at = step.size();
    // Room is made for the announced size but for no less than 22 bytes, and the step is then cut
    // to what was really written. If 10 are announced, 22 are reserved and the rest is trimmed.
    step.resize(at + size_t(std::max(n, 22)));
    const int64_t written = FreeTransformWriteChangeRecord(floating_, step.data() + at, int64_t(step.size() - at));
    step.resize(at + size_t(written));
    push(step, true);
    floatingChanged_.Notify(this);
}

// Commits the preview to the active layer but keeps floating_ alive, so the same picture can be
// moved and committed again. DropFloatingSelection ends it.
bool PrivateLayerManager::CommitFloatingSelection() {
    prepareEngine();
    if (!floating_ || !engine_) return false;
    LayerRecord* l = Layer(active_);
    // A layer without pixels is painted through spare_. On its first commit that image becomes the
    // layer's own, and spare_ is nulled so that the two never share one image.
    if (l && !l->pixels && spare_ && engine_->document == spare_) {
        l->pixels = spare_;
        spare_ = nullptr;
        if (!l->engine) l->engine = engine_;
    }
    PaintEngineCommit(engine_);
    recordPaint(engine_);
    NotifyLayerChanged(active_, 1);
    // The spare may just have been given to the layer, so another is made for the next empty one.
    ensureSpare();
    return true;
}

// The order matters: the step needs savedMask_ and floating_ as they are, the cancel takes the
// preview off the layer, and restoring the selection still needs the transformation. Only then is
// it destroyed and the listeners told.
bool PrivateLayerManager::DropFloatingSelection() {
    if (!floating_) return false;
    recordFloating(layer_steps::kFloatingDropped);
    if (engine_) PaintEngineCancelAndUpdate(engine_);
    RestoreSavedSelection();
    FreeTransformDestroy(&floating_);
    floatingEnded_.Notify(this);
    return true;
}

// The selection comes back where the picture now lies, not where it was lifted. Without a saved
// mask nothing is restored and the engine's selection stays as it is.
void PrivateLayerManager::RestoreSavedSelection() {
    if (!floating_ || !savedMask_) return;
    TransformMaskWithFloating(floating_, savedMask_, savedRect_[0], savedRect_[1], savedRect_[2], savedRect_[3]);
    prepareEngine();
    if (engine_) setSelectionKept(engine_, savedMask_);
    CorvanePlaneFree(savedMask_);
    savedMask_ = nullptr;
}

// Kinds 21 and 22: active index, has-saved-mask, its width, height and bytes,
// then the floating selection's begin (lift) or end (drop) record.
void PrivateLayerManager::recordFloating(int32_t kind) {
    std::vector<uint8_t> step;
    appendWord(step, kind);
    appendWord(step, active_);
    appendWord(step, savedMask_ ? 1 : 0);
    if (savedMask_) {
        // The size goes in front of the bytes so that readFloating can find the life record behind
        // the mask and reject a mask that does not fit the document.
        appendWord(step, savedMask_->width);
        appendWord(step, savedMask_->height);
        const size_t at = step.size();
        step.resize(at + size_t(savedMask_->width) * size_t(savedMask_->height));
        PlaneToRaw(step.data() + at, savedMask_);
    }
    const int32_t began = kind == layer_steps::kFloatingCreated ? 1 : 0;
    const int64_t n = FreeTransformLifeRecordSize(floating_, began);
    // With no life record, or a step beyond the 32-bit length, no step is pushed at all. A short
    // write below is treated the same way, so the history gets no partial record.
    if (n <= 0 || int64_t(step.size()) + n > INT32_MAX) return;
    const size_t at = step.size();
    step.resize(at + size_t(n));
    if (FreeTransformWriteLifeRecord(floating_, began, step.data() + at, n) != n) return;
    push(step, true);
}

// The saved mask and the life record of a kind 21 or 22 step, checked.
namespace {
// Both pointers lead into the step's own bytes and are valid only as long as that buffer. The
// width and height are set only when there is a mask.
struct FloatingEntry {
    int32_t index;
    const uint8_t* mask;  // null without a saved mask
    int32_t width, height;
    const uint8_t* record;
    int64_t recordLength;
};

// Reads the layout written by recordFloating, starting after the kind word. In a 100x50 document
// the mask's 5000 bytes start at offset 16 and the life record at 5016; without a mask it starts
// at 8. An empty life record is refused.
bool readFloating(const uint8_t* p, int64_t length, int32_t docW, int32_t docH, FloatingEntry* e) {
    if (length < 8) return false;
    e->index = getWord(p);
    e->mask = nullptr;
    int64_t at = 8;
    if (getWord(p + 4)) {
        if (length < 16) return false;
        e->width = getWord(p + 8);
        e->height = getWord(p + 12);
        // The mask must have the document's present size, because its bytes are unpacked into a
        // plane of these dimensions.
        if (e->width != docW || e->height != docH) return false;
        // The product is formed in 64 bits and compared with the bytes that are left before the
        // pointer is moved past the mask.
        const int64_t bytes = int64_t(e->width) * e->height;
        if (bytes > length - 16) return false;
        e->mask = p + 16;
        at = 16 + bytes;
    }
    e->record = p + at;
    e->recordLength = length - at;
    return e->recordLength > 0;
}
}  // namespace

// The floating selection comes back (redo of 21, undo of 22).
void PrivateLayerManager::floatingBack(const uint8_t* p, int64_t length, bool dropped) {
    FloatingEntry f;
    // Everything that can fail comes before the state is touched, so an unreadable step leaves
    // layers, selection and saved mask alone.
    if (floating_ || !readFloating(p, length, width_, height_, &f)) return;
    CorvanePlane* mask = nullptr;
    if (f.mask) {
        mask = CorvanePlaneCreate(f.width, f.height);
        if (!mask) return;
        RawToPlane(mask, f.mask);
    }
    FreeTransform* back = nullptr;
    // A drop record is undone and a creation record is redone; both build a new transformation in
    // back.
    const int64_t used = dropped ? FreeTransformUndoRecord(&back, f.record, f.recordLength)
                                 : FreeTransformRedoRecord(&back, f.record, f.recordLength);
    if (!used || !back) {
        CorvanePlaneFree(mask);
        FreeTransformDestroy(&back);
        return;
    }
    // The recorded layer becomes active while floating_ is still null, so SetActiveLayer does not
    // try to draw the preview yet. If that layer no longer exists, layer 1 is used.
    SetActiveLayer(Layer(f.index) ? f.index : 1);
    prepareEngine();
    CorvanePlaneFree(savedMask_);
    savedMask_ = mask;
    // The rectangle is not part of the step and is worked out again from the mask. A mask with
    // nothing selected gets an empty one.
    if (savedMask_ && !selectedBounds(savedMask_, savedRect_)) std::fill(savedRect_, savedRect_ + 4, 0);
    // The selection now lives in savedMask_, so the engine's is cleared just as it is at creation.
    if (engine_) clearSelectionKept(engine_);
    floating_ = back;
    floatingCreated_.Notify(this);
    FreeTransformRerender(engine_, floating_);
    NotifyLayerChanged(active_, 1);
}

// The floating selection goes (undo of 21, redo of 22).
void PrivateLayerManager::floatingAway(const uint8_t* p, int64_t length, bool dropped) {
    FloatingEntry f;
    if (!floating_ || !readFloating(p, length, width_, height_, &f)) return;
    prepareEngine();
    // The preview is cancelled before the layer changes, while the engine it was drawn on is still
    // bound.
    if (engine_) PaintEngineCancelAndUpdate(engine_);
    SetActiveLayer(Layer(f.index) ? f.index : 1);
    prepareEngine();
    // Redoing a drop moves the mask with the picture, as DropFloatingSelection did. Undoing a
    // creation puts it back unmoved, since the picture was only just lifted.
    if (dropped) {
        RestoreSavedSelection();
    } else if (savedMask_) {
        if (engine_) setSelectionKept(engine_, savedMask_);
        CorvanePlaneFree(savedMask_);
        savedMask_ = nullptr;
    }
    FreeTransformDestroy(&floating_);
    floatingEnded_.Notify(this);
    NotifyLayerChanged(active_, 1);
}

// Replays one step; p points just after the kind word. Steps that do not match the present state,
// such as a change when nothing floats, are ignored.
void PrivateLayerManager::floatingStep(int32_t kind, const uint8_t* p, int64_t length, bool redo) {
    namespace k = layer_steps;
    switch (kind) {
        case k::kFloatingChanged: {
            if (!floating_ || length < 4) return;
            const int32_t index = getWord(p);
            if (Layer(index)) SetActiveLayer(index);
            // If the record cannot be replayed, neither the preview nor the listeners are touched.
            if (!(redo ? FreeTransformRedoRecord(&floating_, p + 4, length - 4)
                       : FreeTransformUndoRecord(&floating_, p + 4, length - 4)))
                return;
            prepareEngine();
            if (floating_) {
                FreeTransformRerender(engine_, floating_);
                floatingChanged_.Notify(this);
            }
            NotifyLayerChanged(active_, 1);
            return;
        }
        // Creation and drop mirror each other: redoing one and undoing the other both bring the
        // picture back, and the last argument tells which record is being read.
        case k::kFloatingCreated:
            if (redo)
                floatingBack(p, length, false);
            else
                floatingAway(p, length, false);
            return;
        case k::kFloatingDropped:
            if (redo)
                floatingAway(p, length, true);
            else
                floatingBack(p, length, true);
            return;
        case k::kFloatingImage: {
            // old width, height, pixels; new width, height, pixels: each the floating picture's size
            if (!floating_ || !floating_->source || length < 8) return;
            const int64_t w = getWord(p), h = getWord(p + 4);
            const WrenImage* src = floating_->source;
            // The size is compared with the source first, so the byte count below is that of an
            // existing picture.
            if (w != src->width || h != src->height) return;
            const int64_t bytes = w * h * 4;
            // The length is tested before the second size is read. For a 10x10 picture a block has
            // 400 bytes: the second width is at 408, its height at 412, its pixels at 416, and the
            // step needs 816 bytes.
            if (length < 16 + 2 * bytes || getWord(p + 8 + bytes) != w || getWord(p + 12 + bytes) != h) return;
            RawToImage(floating_->source, redo ? p + 16 + bytes : p + 8);
            prepareEngine();
            FreeTransformRerender(engine_, floating_);
            return;
        }
        default:
            return;
    }
}
