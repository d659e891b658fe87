// The layer manager: layers, the active engine, compositing over a background.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirty_rectangle_layer.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "wrenmix_blend.h"
#include "wrenmix_view.h"
#include "layer_images.h"

using namespace emblemkit::layer_images;

namespace {
// Text too long for the field is cut and still ends in a zero; null gives an empty name.
void setName(LayerRecord* l, const char* text) { std::snprintf(l->name, sizeof l->name, "%s", text ? text : ""); }
}  // namespace

// The braces zero the record, so a new layer has neither pixels nor an engine and starts out
// opaque and visible.
LayerRecord* NewLayerRecord() {
    auto* l = new LayerRecord{};
    l->opacity = 255;
    l->visible = 1;
    return l;
}

LayerManager::~LayerManager() = default;

PrivateLayerManager::PrivateLayerManager(int32_t width, int32_t height, bool undoFile, const char* basePath,
                                         int32_t layers)
    : width_(width), height_(height), undo_(undoFile ? basePath : nullptr) {
    // A zero size leaves the manager without layers or selection; ResetFromImage can give it a
    // document later.
    if (!width || !height) return;
    selection_ = width > 0 && height > 0 ? PaintSelectionCreate(width, height) : nullptr;
    // insert does not activate what it adds, so the bottom layer is made active afterwards.
    for (int32_t i = 1; i <= layers; ++i) insert(i);
    if (!layers_.empty()) active_ = 1;
}

PrivateLayerManager::~PrivateLayerManager() {
    clearDocument();
    // clearDocument keeps the prepared backdrop for the next document, so it is released here. The
    // images given as background and backdrop are not freed, as they belong to the caller.
    release(preparedBackdrop_);
}

// Layers count from 1 at the bottom, and 0 stands for none. Any other index gives null, which the
// callers use as their validity test.
LayerRecord* PrivateLayerManager::Layer(int32_t index) const {
    return index >= 1 && index <= int32_t(layers_.size()) ? layers_[size_t(index) - 1] : nullptr;
}

int32_t PrivateLayerManager::GetLayerCount() { return int32_t(layers_.size()); }
int32_t PrivateLayerManager::GetWidth() { return width_; }
int32_t PrivateLayerManager::GetHeight() { return height_; }
void PrivateLayerManager::SetPixelAspect(double aspect) {
    if (aspect != 0) aspect_ = aspect;
}
double PrivateLayerManager::GetPixelAspect() { return aspect_; }
int32_t PrivateLayerManager::GetActiveLayer() { return active_; }

// One spare image of document size stands in for the pixels of an empty layer while it is being
// painted, so layers without content need no image of their own.
void PrivateLayerManager::ensureSpare() {
    if (!spare_) spare_ = newImage(width_, height_);
}

void PrivateLayerManager::destroyLayer(LayerRecord* l) {
    if (!l) return;
    // engine_ may point to the engine this record owns; it is cleared first so that it does not
    // outlive the object.
    if (l->engine == engine_) engine_ = nullptr;
    PaintEngineDestroy(&l->engine);
    release(l->pixels);
    delete l;
}

// The engine painting on the layer's pixels: the bound one for the active
// layer, else the layer's own.
PaintEngine* PrivateLayerManager::engineOn(LayerRecord* l) const {
    if (!l) return nullptr;
    // The bound engine may not be stored in the record yet, as DetachEngine does that, so looking
    // at l->engine alone could miss it.
    if (engine_ && l == Layer(active_) && engine_->document == l->pixels) return engine_;
    return l->engine;
}

// Adds an empty layer and returns the position really used, which can differ from the one asked
// for because it is clamped. Recording, notifying and recompositing are left to the callers.
int32_t PrivateLayerManager::insert(int32_t position) {
    ensureSpare();
    LayerRecord* l = NewLayerRecord();
    const int32_t count = int32_t(layers_.size());
    position = std::clamp(position, 1, count + 1);
    ++nameCounter_;
    // The counter goes up with every insertion and is reset only by clearDocument, so deleting a
    // layer does not free its number.
    std::snprintf(l->name, sizeof l->name, "%s %d", LayerText(2000), nameCounter_);
    // With layer 3 active, an insertion at 2 makes it 4 and one at 4 leaves it at 3. With no
    // active layer the index stays 0.
    const int32_t remembered = active_;
    active_ = 0;
    layers_.insert(layers_.begin() + (position - 1), l);
    // The same layer stays active: it moved up when the new one went in at or below it.
    active_ = remembered && remembered >= position ? remembered + 1 : remembered;
    return position;
}

// Takes a layer out without recording it; DeleteLayer records first. The active index is
// remembered because DetachEngine can reset it to 0.
void PrivateLayerManager::remove(int32_t index) {
    const int32_t old = active_;
    DetachEngine(active_);
    LayerRecord* l = Layer(index);
    if (!l) {
        active_ = old;
        return;
    }
    layers_.erase(layers_.begin() + (index - 1));
    destroyLayer(l);
    const int32_t count = int32_t(layers_.size());
    // Removing active layer 3 makes 2 active. Removing active layer 1 keeps index 1, now the
    // former second layer, or gives 0 when none is left.
    if (old == index) {
        // The one below, or the new bottom; never beyond what is left.
        active_ = std::min(index == 1 ? 1 : index - 1, count);
        // An empty active layer is painted through the spare, so whatever it left there is wiped
        // before another layer uses it.
        if (spare_) WrenImageClear(spare_);
    } else {
        // With layer 4 active, removing layer 2 moves it to 3, while removing layer 5 changes
        // nothing.
        active_ = old > index ? old - 1 : old;
    }
}

// Binds engine_ to the active layer and connects selection and display; it is called before the
// engine is used. engine_ can still be null afterwards, with no layers for instance, so callers
// have to test it.
void PrivateLayerManager::prepareEngine() {
    LayerRecord* l = Layer(active_);
    if (engine_ && l && l->pixels && engine_->document != l->pixels) {
        // An engine bound to other pixels is let go, but destroyed only if the layer's record does
        // not own it.
        if (engine_ != l->engine) PaintEngineDestroy(&engine_);
        engine_ = nullptr;
    }
    // With layers present but none active, the bottom one becomes active, so calling this can
    // change active_.
    if (!active_ && !layers_.empty()) active_ = 1;
    l = Layer(active_);
    if (!engine_ && l) {
        if (l->engine) {
            engine_ = l->engine;
        } else {
            // An empty layer gets an engine on the spare image. The image is handed to the layer
            // only when something is committed, so looking at an empty layer gives it no pixels.
            if (!l->pixels) ensureSpare();
            engine_ = PaintEngineCreate(l->pixels ? l->pixels : spare_);
        }
    }
    if (!engine_) return;
    if (!selection_) selection_ = PaintSelectionCreate(width_, height_);
    // All engines share the manager's one selection, so it survives a change of layer.
    if (engine_->selection != selection_) PaintEngineSetSelection(engine_, selection_);
    // Over a background the engine displays into work_. The hook set on that image makes each
    // displayed change run workChanged, and it is installed only once per image.
    if (HasBackground()) {
        if (!work_) work_ = newImage(width_, height_);
        if (work_ && !work_->changeHook) {
            auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)));
            if (hook) {
                hook->callback = workChanged;
                hook->user = this;
                WrenImageSetChangeHook(work_, hook);
            }
        }
        if (engine_->display != work_) PaintEngineAttachDisplay(engine_, work_);
    }
}

// What the engine shows in the work image is composed into the background at
// once, so a stroke in progress reaches the view rectangle by rectangle.
void PrivateLayerManager::workChanged(WrenImage* view, WrenChangeHook* hook) {
    auto* m = static_cast<PrivateLayerManager*>(hook->user);
    int32_t r[4];
    // There may be no compositor yet when the image changes; then nothing is composed, and a later
    // rebuild picks the content up.
    if (!m->compositor_ || !WrenViewGetRect(view, r)) return;
    CorvaneCompositorMark(m->compositor_, r);
    m->Compose();
}

// Unbinds the engine from the active layer. When it does so, active_ becomes 0, so callers save
// the index beforehand; for any other index, or without a bound engine, nothing changes.
void PrivateLayerManager::DetachEngine(int32_t index) {
    if (index != active_ || !engine_) return;
    // The selection is shared and is released separately, so the engine gives it up before it is
    // stored or destroyed.
    PaintEngineDropSelection(engine_);
    if (engine_->display) PaintEngineAttachDisplay(engine_, nullptr);
    // The layer the engine paints on keeps it; an engine of no layer's pixels goes.
    LayerRecord* l = nullptr;
    for (LayerRecord* candidate : layers_)
        if (candidate->engine == engine_ || (candidate->pixels && candidate->pixels == engine_->document)) l = candidate;
    // An engine on the layer's own pixels is stored in its record and reused next time. One that
    // paints on the spare image for no layer is destroyed.
    if (l && l->pixels && engine_->document == l->pixels) {
        PaintEngineReleaseStrokeState(engine_);
        l->engine = engine_;
    } else if (!l || engine_ != l->engine) {
        PaintEngineDestroy(&engine_);
    }
    engine_ = nullptr;
    active_ = 0;
}

void PrivateLayerManager::RefreshActiveLayer(int32_t index) {
    if (!index) return;
    // SetCompositeSplit returns early for an unchanged index. Going through 0 clears the
    // composites and makes the second call rebuild them.
    SetCompositeSplit(0);
    prepareEngine();
    SetCompositeSplit(index);
}

// The index is clamped, so 9 of 3 layers selects 3, and 0 selects none. While a stroke is running
// the change is refused with false, unless the layer is active already.
bool PrivateLayerManager::SetActiveLayer(int32_t index) {
    index = std::clamp(index, 0, int32_t(layers_.size()));
    if (index == active_) return true;
    if (paintLock_) return false;
    const int32_t old = active_;
    // The old layer takes its engine back before the index moves on; DetachEngine acts only on the
    // layer that is still active.
    DetachEngine(old);
    if (old) NotifyLayerChanged(old, 0);
    active_ = index;
    RefreshActiveLayer(index);
    if (index) NotifyLayerChanged(index, 0);
    // The floating preview belongs to whichever layer is active, so it is drawn again with the new
    // layer's engine.
    if (floating_ && index) {
        prepareEngine();
        FreeTransformRerender(engine_, floating_);
    }
    return true;
}

int32_t PrivateLayerManager::GetLayerOpacity(int32_t index) {
    LayerRecord* l = Layer(index);
    return l ? l->opacity : 0;
}

bool PrivateLayerManager::SetLayerOpacity(int32_t index, int32_t value) {
    LayerRecord* l = Layer(index);
    // While a stroke is running only the layer at the split may change its look.
    if (!l || (paintLock_ && index != split_)) return false;
    value = std::clamp(value, 0, 255);
    if (value != l->opacity) {
        l->opacity = value;
        NotifyLayerChanged(index, 0);
        // For a visible layer the update is forced, because an opacity that has just become 0 must
        // still be taken out of the composite. A hidden layer does not show, so nothing need be
        // redrawn.
        UpdateLayerComposite(index, l->visible);
    }
    return true;
}

int32_t PrivateLayerManager::IsLayerVisible(int32_t index) {
    LayerRecord* l = Layer(index);
    return l ? l->visible : 0;
}

bool PrivateLayerManager::SetLayerVisible(int32_t index, int32_t flag) {
    LayerRecord* l = Layer(index);
    if (!l || (paintLock_ && index != split_)) return false;
    const uint8_t v = flag ? 1 : 0;
    if (v != l->visible) {
        l->visible = v;
        NotifyLayerChanged(index, 0);
        // A layer that was just hidden would be skipped by UpdateLayerComposite, so the update is
        // forced whenever its opacity makes the change visible.
        UpdateLayerComposite(index, l->opacity != 0);
    }
    return true;
}

// The whole name field is copied, not just the text, so the buffer must have the size of
// LayerRecord's name.
bool PrivateLayerManager::GetLayerName(int32_t index, char* buffer) {
    LayerRecord* l = Layer(index);
    if (!l || !buffer) return false;
    std::memcpy(buffer, l->name, sizeof l->name);
    return true;
}

bool PrivateLayerManager::SetLayerName(int32_t index, const char* text) {
    LayerRecord* l = Layer(index);
    if (!l) return false;
    setName(l, text);
    NotifyLayerChanged(index, 0);
    return true;
}

void PrivateLayerManager::CopyLayerToTarget(WrenImage* target, int32_t index) {
    LayerRecord* l = Layer(index);
    if (!l || !target) return;
    const WrenImage* pixels = index == active_ && engine_ ? engine_->document : l->pixels;
    // An empty layer whose engine still paints on the spare image counts as blank, so the target
    // is cleared instead of receiving uncommitted content.
    if (pixels && (pixels != spare_ || l->pixels))
        WrenImageCopy(target, pixels);
    else
        WrenImageClear(target);
}

WrenImage* PrivateLayerManager::CopyLayerImage(int32_t index) {
    LayerRecord* l = Layer(index);
    if (!l) return nullptr;
    if (l->pixels) return copyOf(l->pixels);
    // An empty layer yields a new image of document size, so null means a bad index or a failed
    // creation. The caller owns the result.
    return newImage(width_, height_);
}

WrenImage* PrivateLayerManager::CopyActiveLayerImage() { return CopyLayerImage(active_); }

// The floating selection goes first, while the layer and engine it is drawn on still exist. The
// background, the backdrop and its prepared copy stay for the next document.
void PrivateLayerManager::clearDocument() {
    DropFloatingSelection();
    CorvaneCompositorFree(compositor_);
    compositor_ = nullptr;
    release(above_);
    release(below_);
    release(work_);
    DetachEngine(active_);
    // Every layer goes; the history is emptied right after, so no step is kept for them.
    while (!layers_.empty()) remove(1);
    undo_.Clear();
    release(spare_);
    PaintSelectionRelease(selection_);
    selection_ = nullptr;
    nameCounter_ = 0;
}

void PrivateLayerManager::ResetFromImage(WrenImage* image) {
    // A reset during a stroke would destroy the engine the caller is painting with, so it is
    // ignored.
    if (!image || paintLock_) return;
    clearDocument();
    active_ = 0;
    split_ = 0;
    width_ = image->width;
    height_ = image->height;
    release(spare_);
    selection_ = PaintSelectionCreate(width_, height_);
    release(preparedBackdrop_);
    // The prepared backdrop is made for one document size and has to be made again from the
    // original.
    if (backdrop_) preparedBackdrop_ = CorvanePrepareBackdrop(backdrop_, width_, height_);
    // The size is set before this call because insert also creates the spare image with it.
    const int32_t index = insert(1);
    if (LayerRecord* l = Layer(index)) l->pixels = copyOf(image);
    // SetActiveLayer returns early for the layer already active; starting from 0 makes it do the
    // full switch.
    active_ = 0;
    SetActiveLayer(1);
    RebuildComposites();
    documentReset_.Notify(this);
}

// Puts the image, scaled to the document, into a layer without recording it; ReplaceLayerImage
// adds the undo step. The image stays the caller's.
void PrivateLayerManager::SetLayerPixels(WrenImage* image, int32_t index) {
    LayerRecord* l = Layer(index);
    if (!l || !image) return;
    const bool wasActive = index == active_;
    // Detaching stores a matching engine in the record, so the next line destroys it too. The
    // engine was made for the old content, and a new one is made on demand.
    if (wasActive) DetachEngine(index);
    PaintEngineDestroy(&l->engine);
    if (!l->pixels) l->pixels = newImage(width_, height_);
    if (l->pixels) WrenImageScale(l->pixels, image);
    // Detaching may have reset the active index, so it is set again before the engine and the
    // composites are refreshed.
    if (wasActive) {
        active_ = index;
        RefreshActiveLayer(index);
    }
    NotifyLayerChanged(index, 1);
    UpdateLayerComposite(index, 1);
}

void PrivateLayerManager::ReplaceLayerImage(WrenImage* image, int32_t index) {
    if (!Layer(index) || !image) return;
    // The step is recorded while the layer still has its old pixels.
    recordReplace(index, image);
    SetLayerPixels(image, index);
}

void PrivateLayerManager::ReplaceActiveLayerImage(WrenImage* image) { ReplaceLayerImage(image, active_); }

void PrivateLayerManager::InsertLayerFromImage(WrenImage* image, int32_t position) {
    ReplaceLayerImage(image, insert(position));
}

void PrivateLayerManager::ReservedOperation(int32_t) {}

WrenImage* PrivateLayerManager::FlattenImage() {
    WrenImage* out = newImage(width_, height_);
    if (!out) return nullptr;
    WrenImageClear(out);
    // With a background image the result is that image scaled to the document, and the layers are
    // not blended here. Otherwise they are blended from the bottom up.
    if (background_) {
        WrenImageScale(out, background_);
        return out;
    }
    for (LayerRecord* l : layers_)
        if (l->pixels && l->visible && l->opacity > 0) WrenImageBlendOver(l->pixels, out, l->opacity);
    return out;
}

// The order of the list is the order of blending, each layer over the ones before it. Empty and
// hidden layers and bad indices are skipped, and an index given twice is blended twice.
void PrivateLayerManager::BlendLayersInto(const int32_t* indices, int32_t count, WrenImage* image) {
    if (!indices || !image) return;
    for (int32_t i = 0; i < count; ++i) {
        LayerRecord* l = Layer(indices[i]);
        if (l && l->pixels && l->visible) WrenImageBlendOver(l->pixels, image, l->opacity);
    }
}

// Index 0 is used when the list of layers changed as a whole, for example after a move or a merge.
// The flag is reduced to 0 or 1.
void PrivateLayerManager::NotifyLayerChanged(int32_t index, int32_t flag) {
    layerChanged_.Notify(LayerChangeInfo{index, uint8_t(flag ? 1 : 0)}, this);
}

void PrivateLayerManager::AddLayerChangeListener(LayerChangeCallback callback, void* user) {
    if (!callback) return;
    layerChanged_.AddListener(callback, user);
    // A new listener is called at once with index 0 and flag 1, as for a change of the whole list,
    // so it can read the present state without a separate first call.
    callback(this, 0, 1, user);
}
void PrivateLayerManager::RemoveLayerChangeListener(LayerChangeCallback callback, void* user) {
    layerChanged_.RemoveListener(callback, user);
}
void PrivateLayerManager::AddDocumentResetListener(LayerDocumentCallback callback, void* user) {
    if (!callback) return;
    documentReset_.AddListener(callback, user);
    callback(this, user);
}
void PrivateLayerManager::RemoveDocumentResetListener(LayerDocumentCallback callback, void* user) {
    documentReset_.RemoveListener(callback, user);
}
void PrivateLayerManager::AddDocumentLoadedListener(LayerDocumentCallback callback, void* user) {
    if (!callback) return;
    documentLoaded_.AddListener(callback, user);
    callback(this, user);
}
void PrivateLayerManager::RemoveDocumentLoadedListener(LayerDocumentCallback callback, void* user) {
    documentLoaded_.RemoveListener(callback, user);
}
void PrivateLayerManager::AddFloatingCreatedListener(LayerDocumentCallback callback, void* user) {
    // Unlike the document listeners this one is not called on registration, since it reports an
    // event and not a state.
    if (callback) floatingCreated_.AddListener(callback, user);
}
void PrivateLayerManager::RemoveFloatingCreatedListener(LayerDocumentCallback callback, void* user) {
    floatingCreated_.RemoveListener(callback, user);
}
void PrivateLayerManager::AddFloatingChangedListener(LayerDocumentCallback callback, void* user) {
    if (callback) floatingChanged_.AddListener(callback, user);
}
void PrivateLayerManager::RemoveFloatingChangedListener(LayerDocumentCallback callback, void* user) {
    floatingChanged_.RemoveListener(callback, user);
}
void PrivateLayerManager::AddFloatingEndedListener(LayerDocumentCallback callback, void* user) {
    if (callback) floatingEnded_.AddListener(callback, user);
}
void PrivateLayerManager::RemoveFloatingEndedListener(LayerDocumentCallback callback, void* user) {
    floatingEnded_.RemoveListener(callback, user);
}

bool PrivateLayerManager::NewLayerAboveActive() { return NewLayer(active_ + 1); }
bool PrivateLayerManager::NewLayerOnTop() { return NewLayer(int32_t(layers_.size()) + 1); }
bool PrivateLayerManager::NewLayerAtBottom() { return NewLayer(1); }
bool PrivateLayerManager::InsertLayerAboveActive() { return NewLayerAboveActive(); }
// The new layer takes the active one's index and pushes it up by one, which puts it directly
// below.
bool PrivateLayerManager::NewLayerBelowActive() { return NewLayer(active_); }

bool PrivateLayerManager::NewLayer(int32_t position) {
    // The position is clamped before it is recorded, so the step holds the place really used:
    // asking for 9 with 3 layers records 4.
    position = std::clamp(position, 1, int32_t(layers_.size()) + 1);
    recordStep(layer_steps::kNewLayer, {position});
    const int32_t index = insert(position);
    SetActiveLayer(index);
    NotifyLayerChanged(0, 1);
    RebuildComposites();
    return true;
}

bool PrivateLayerManager::DuplicateActiveLayer() { return DuplicateLayer(active_); }

bool PrivateLayerManager::DuplicateLayer(int32_t index) {
    if (!Layer(index)) return false;
    // The step needs only the source index, as the copy can be made again from that layer.
    recordStep(layer_steps::kDuplicateLayer, {index});
    DuplicateLayerUnrecorded(index);
    return true;
}

void PrivateLayerManager::DuplicateLayerUnrecorded(int32_t index) {
    LayerRecord* source = Layer(index);
    if (!source) return;
    PaintEngine* sourceEngine = engineOn(source);
    // layers_ holds pointers, so source stays valid although the insertion shifts the entries.
    LayerRecord* copy = Layer(insert(index + 1));
    if (source->pixels) copy->pixels = copyOf(source->pixels);
    if (sourceEngine && copy->pixels) {
        // Channel 8 of the source's engine is passed on to an engine for the copy. A layer without
        // an engine has no such plane, and its copy gets only the pixels.
        CorvanePlane* mask = PaintEngineCopyChannel(sourceEngine, 8);
        copy->engine = PaintEngineCreateWithAlphaPlane(copy->pixels, mask);
        CorvanePlaneFree(mask);
    }
    copy->opacity = source->opacity;
    copy->visible = source->visible;
    // This replaces the numbered name given by insert, for instance with "Copy of Layer 1", cut to
    // the field's size.
    std::snprintf(copy->name, sizeof copy->name, "%s %s", LayerText(2010), source->name);
    NotifyLayerChanged(0, 1);
    RebuildComposites();
}

bool PrivateLayerManager::MoveLayer(int32_t from, int32_t to) {
    if (from == to || !Layer(from)) return false;
    recordStep(layer_steps::kMoveLayer, {from, to});
    MoveLayerUnrecorded(from, to);
    return true;
}

void PrivateLayerManager::MoveLayerUnrecorded(int32_t from, int32_t to) {
    LayerRecord* l = Layer(from);
    if (!l) return;
    to = std::clamp(to, 1, int32_t(layers_.size()));
    // The target counts after the layer has been taken out, so the layer ends up exactly at index
    // to.
    layers_.erase(layers_.begin() + (from - 1));
    layers_.insert(layers_.begin() + (to - 1), l);
    // The same layer stays active. With 3 active, moving 1 to 4 makes it 2 and moving 5 to 2 makes
    // it 4; a move entirely on one side of it changes nothing.
    if (active_ == from)
        active_ = to;
    else if (active_ > from && to >= active_)
        --active_;
    else if (active_ < from && to <= active_)
        ++active_;
    NotifyLayerChanged(0, 1);
    RebuildComposites();
}

bool PrivateLayerManager::DeleteActiveLayer() { return DeleteLayer(active_); }

bool PrivateLayerManager::DeleteLayer(int32_t index) {
    if (!Layer(index)) return false;
    // The step is recorded before the layer and its pixels are destroyed.
    recordDelete(index);
    remove(index);
    NotifyLayerChanged(0, 1);
    RebuildComposites();
    return true;
}

// The bottom layer is deleted until none is left. Each deletion is recorded as a step of its own.
void PrivateLayerManager::DeleteAllLayers() {
    while (!layers_.empty()) DeleteLayer(1);
}

bool PrivateLayerManager::MergeActiveWithLayerAbove() { return MergeWithLayerAbove(active_); }
bool PrivateLayerManager::MergeActiveWithLayerBelow() { return MergeWithLayerBelow(active_); }

bool PrivateLayerManager::MergeWithLayerAbove(int32_t index) {
    // The top layer has none above it and is refused. The merged layer takes the lower one's
    // place.
    if (index < 1 || index >= int32_t(layers_.size())) return false;
    const int32_t list[2] = {index, index + 1};
    return MergeLayers(list, 2, index);
}

bool PrivateLayerManager::MergeWithLayerBelow(int32_t index) {
    if (index < 2 || index > int32_t(layers_.size())) return false;
    const int32_t list[2] = {index - 1, index};
    return MergeLayers(list, 2, index - 1);
}

bool PrivateLayerManager::MergeAllLayers() {
    const int32_t n = int32_t(layers_.size());
    if (n < 2) return false;
    std::vector<int32_t> list;
    for (int32_t i = 1; i <= n; ++i) list.push_back(i);
    return MergeLayers(list.data(), n, 1);
}

bool PrivateLayerManager::MergeVisibleLayers() {
    if (layers_.size() < 2) return false;
    std::vector<int32_t> list;
    for (int32_t i = 1; i <= int32_t(layers_.size()); ++i)
        if (Layer(i)->visible) list.push_back(i);
    if (list.empty()) return false;
    // The list runs from the bottom up, so the first entry is the lowest visible layer. Only
    // hidden layers lie below it, so its position still holds after the others are removed.
    return MergeLayers(list.data(), int32_t(list.size()), list[0]);
}

// Merges as one undo step. The active engine is detached first, so that the layer's record holds
// it and the merge does not work around a bound engine.
bool PrivateLayerManager::MergeLayers(const int32_t* indices, int32_t count, int32_t target) {
    if (!indices || count <= 0) return false;
    DetachEngine(active_);
    // The merged pixels exist before anything is recorded or removed.
    WrenImage* probe = newImage(width_, height_);
    if (!probe) return false;
    WrenImageFree(probe);
    std::vector<uint8_t> head;
    // The step is filled while the layers still exist and pushed once the merge has run.
    recordMerge(indices, count, target, &head);
    const bool merged = MergeLayersAndActivate(indices, count, target);
    push(head, true);
    return merged;
}

bool PrivateLayerManager::MergeLayersAndActivate(const int32_t* indices, int32_t count, int32_t target) {
    DetachEngine(active_);
    const bool merged = MergeLayersUnrecorded(indices, count, target);
    if (merged) {
        // The target may carry the number that was active before; resetting to 0 makes
        // SetActiveLayer bind the new layer.
        active_ = 0;
        SetActiveLayer(std::clamp(target, 1, int32_t(layers_.size())));
    }
    NotifyLayerChanged(0, 1);
    RebuildComposites();
    return merged;
}

bool PrivateLayerManager::MergeLayersUnrecorded(const int32_t* indices, int32_t count, int32_t target) {
    if (!indices || count <= 0) return false;
    WrenImage* blended = newImage(width_, height_);
    if (!blended) return false;
    WrenImageClear(blended);
    // The blend is made before any layer is removed, since it reads their pixels through the old
    // indices.
    BlendLayersInto(indices, count, blended);
    std::vector<int32_t> gone;
    for (int32_t i = 0; i < count; ++i)
        if (Layer(indices[i])) gone.push_back(indices[i]);
    // Duplicates are dropped and the removal goes from the top down, so the remaining indices stay
    // right. With 2 and 4, removing 2 first would turn 4 into 3.
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) remove(*it);
    // The new layer keeps the default full opacity, as the opacities of its sources are already in
    // the blended pixels.
    LayerRecord* l = Layer(insert(target));
    l->pixels = blended;
    return true;
}

bool PrivateLayerManager::ClearActiveLayer() { return ClearLayer(active_); }

bool PrivateLayerManager::ClearLayer(int32_t index) {
    LayerRecord* l = Layer(index);
    // A layer without pixels is already clear and gives false.
    if (!l || !l->pixels) return false;
    if (engineOn(l) || l->engine) {
        // An engine paints on these pixels (and holds the mask): they are cleared in place.
        WrenImageClear(l->pixels);
    } else if (!spare_) {
        WrenImageClear(l->pixels);
        // With no spare present the cleared image becomes the spare instead of being freed. Either
        // way the layer is back in its empty state without pixels.
        spare_ = l->pixels;
        l->pixels = nullptr;
    } else {
        release(l->pixels);
    }
    NotifyLayerChanged(index, 0);
    UpdateLayerComposite(index, 1);
    return true;
}

bool PrivateLayerManager::CropToSelection() {
    // Dropping the floating selection puts its saved mask back, so the crop uses the selection the
    // user sees.
    DropFloatingSelection();
    PaintSelection* s = selection_;
    if (!s || !s->mask || s->coversAll) return false;
    int32_t b[4];
    if (!CorvanePlaneBounds(s->mask, 0, b)) return false;  // nothing selected: nothing to crop to
    // The bounds include their last column and row while ResizeCanvas takes exclusive edges, hence
    // the 1. With offset 0, selected columns 10 to 19 give left 10 and right 20, a width of 10.
    // The offsets turn mask positions into document positions.
    return ResizeCanvas(b[0] + s->offsetX, b[1] + s->offsetY, b[2] + 1 + s->offsetX, b[3] + 1 + s->offsetY, 0);
}

// The rectangle is given in the old document's coordinates; a negative left or top adds room on
// that side. Nothing has changed when it returns false.
bool PrivateLayerManager::ResizeCanvas(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t scale) {
    // The size is computed in 64 bits: from -1 to INT32_MAX is 2147483648, which is then refused
    // instead of wrapping.
    const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    if (left == 0 && top == 0 && w == width_ && h == height_) return false;
    // Every new image first: when one cannot be had nothing changes.
    std::vector<WrenImage*> made(layers_.size(), nullptr);
    bool ok = true;
    for (size_t i = 0; i < layers_.size() && ok; ++i) {
        LayerRecord* l = layers_[i];
        if (!l->pixels) continue;
        WrenImage* image = newImage(int32_t(w), int32_t(h));
        CorvanePlane* plane = engineOn(l) ? CorvanePlaneCreate(int32_t(w), int32_t(h)) : nullptr;
        // A layer with an engine also needs a plane of the new size, so that is tried out too.
        ok = image && (!engineOn(l) || plane);
        CorvanePlaneFree(plane);
        if (engineOn(l)) {
            WrenImageFree(image);  // the engine makes its own; this only proved it can be had
        } else {
            made[i] = image;
        }
    }
    if (ok && selection_) {
        CorvanePlane* plane = CorvanePlaneCreate(int32_t(w), int32_t(h));
        ok = plane != nullptr;
        CorvanePlaneFree(plane);
    }
    if (!ok) {
        for (WrenImage* image : made) WrenImageFree(image);
        return false;
    }
    const int32_t remembered = active_;
    // From here the active layer's engine is in its record. The loop below relies on that: layers
    // with an engine have no entry in made.
    DetachEngine(active_);
    const int32_t oldBounds[4] = {0, 0, width_, height_};
    const int32_t canvas[4] = {left, top, right, bottom};
    std::vector<uint8_t> head;
    // The step is filled before the size and the pixels change, and pushed after everything has
    // succeeded.
    recordCanvas(oldBounds, canvas, scale, &head);
    width_ = int32_t(w);
    height_ = int32_t(h);
    // The spare still has the old size; ensureSpare makes one of the new size when it is needed.
    release(spare_);
    for (size_t i = 0; i < layers_.size(); ++i) {
        LayerRecord* l = layers_[i];
        if (!l->pixels) continue;
        if (l->engine) {
            // The engine gets the address of the layer's pixel pointer because it replaces the
            // image itself.
            PaintEngineResize(l->engine, &l->pixels, oldBounds, canvas, scale);
            continue;
        }
        WrenImage* image = made[i];
        WrenImageClear(image);
        // Scaling stretches the old picture over the new canvas. Otherwise it keeps its size and
        // is shifted, and uncovered areas stay cleared.
        if (scale)
            WrenImageScale(image, l->pixels);
        else
            copyShifted(image, l->pixels, left, top);
        WrenImageFree(l->pixels);
        l->pixels = image;
    }
    if (selection_) SelectionResize(selection_, oldBounds, canvas, scale);
    resizeCompositing();
    // The same index is to be active again, and without the reset SetActiveLayer could return
    // before binding an engine.
    active_ = 0;
    SetActiveLayer(remembered);
    RebuildComposites();
    documentReset_.Notify(this);
    NotifyLayerChanged(0, 1);
    push(head, true);
    return true;
}

// After the document's size changed: the composites go and the backdrop is
// prepared again for the new size.
void PrivateLayerManager::resizeCompositing() {
    CorvaneCompositorFree(compositor_);
    compositor_ = nullptr;
    release(above_);
    release(below_);
    release(work_);
    release(preparedBackdrop_);
    if (backdrop_) preparedBackdrop_ = CorvanePrepareBackdrop(backdrop_, width_, height_);
    // With the split at 0 the next SetCompositeSplit for a layer cannot match it and rebuilds
    // everything.
    split_ = 0;
}

// Anchors run in rows from 1 at the top left to 9 at the bottom right, and unknown values act as
// 1. Shrinking a width of 100 to 60 with anchor 5 gives left 20 and right 80; growing it to 140
// gives -20 and 120, so 20 new columns on each side.
bool PrivateLayerManager::SetCanvasSize(int32_t width, int32_t height, int32_t scale, int32_t anchor) {
    const int32_t dw = width_ - width, dh = height_ - height;
    int32_t left = 0, top = 0;
    switch (anchor) {
        case 2: left = dw / 2; break;
        case 3: left = dw; break;
        case 4: top = dh / 2; break;
        case 5: left = dw / 2, top = dh / 2; break;
        case 6: left = dw, top = dh / 2; break;
        case 7: top = dh; break;
        case 8: left = dw / 2, top = dh; break;
        case 9: left = dw, top = dh; break;
        default: break;
    }
    return ResizeCanvas(left, top, int32_t(int64_t(left) + width), int32_t(int64_t(top) + height), scale);
}

// Starts a stroke and locks out others until EndPaint or FinishPaint. Null means a stroke is
// already running or no engine could be had. The engine stays the manager's.
PaintEngine* PrivateLayerManager::BeginPaint() {
    prepareEngine();
    SetCompositeSplit(active_);
    if (engine_ && !paintLock_) {
        paintLock_ = 1;
        return engine_;
    }
    return nullptr;
}

// Every successful BeginPaint needs this call, or the lock stays on and layer changes are refused.
// A commit is recorded before FinishPaint notifies; a cancel leaves no step.
void PrivateLayerManager::EndPaint(PaintEngine* engine, int32_t commit) {
    if (!engine || !engine_) return;
    if (commit) {
        PaintEngineCommit(engine);
        recordPaint(engine);
        FinishPaint(engine);
    } else {
        paintLock_ = 0;
        PaintEngineCancelAndUpdate(engine);
    }
    ensureSpare();
}

void PrivateLayerManager::FinishPaint(PaintEngine* engine) {
    paintLock_ = 0;
    LayerRecord* l = Layer(active_);
    // The first stroke on an empty layer was painted on the spare image, which now becomes the
    // layer's pixels. EndPaint then makes a new spare.
    if (l && engine && spare_ && engine->document == spare_ && !l->pixels) {
        l->pixels = spare_;
        spare_ = nullptr;
        if (!l->engine) l->engine = engine;
    }
    NotifyLayerChanged(active_, 1);
}

// Compositing over a background.

bool PrivateLayerManager::HasBackground() { return background_ || backdrop_; }
bool PrivateLayerManager::IsPaintLocked() { return paintLock_ != 0; }

// The compositor is made anew on each call, because it takes its images and the split layer's
// opacity and visibility at creation.
void PrivateLayerManager::rebuildCompositor() {
    CorvaneCompositorFree(compositor_);
    compositor_ = nullptr;
    if (!HasBackground()) return;
    const int32_t count = int32_t(layers_.size());
    // Nothing lies above a split at the top or below one at the bottom. With a single layer at the
    // split neither image is needed, so both are released.
    const bool needAbove = count && split_ != count, needBelow = count && split_ != 1;
    if (!needAbove && !needBelow) {
        release(above_);
        release(below_);
    } else {
        if (!above_) above_ = newImage(width_, height_);
        if (!below_) below_ = newImage(width_, height_);
    }
    if (!work_) work_ = newImage(width_, height_);
    // With no layer at the split the work image takes part as hidden.
    LayerRecord* l = Layer(split_);
    compositor_ = CorvaneCompositorCreate(above_, work_, below_, background_, preparedBackdrop_, l ? l->opacity : 255,
                                          l ? l->visible : 0);
}

void PrivateLayerManager::SetCompositeSplit(int32_t index) {
    if (index == split_) return;
    if (index) {
        split_ = index;
        RebuildComposites();
        return;
    }
    // Split 0 means that no layer is singled out. The three images are kept but cleared, so
    // nothing of the old layer shows through.
    split_ = 0;
    for (WrenImage* image : {work_, above_, below_})
        if (image) WrenImageClear(image);
}

void PrivateLayerManager::RebuildComposites() {
    // While a layer is active the split follows it, so the layer being painted is the one shown
    // through work_.
    if (active_ && split_ != active_) split_ = active_;
    // The compositor comes first, as this call creates the images the next two fill and mark.
    rebuildCompositor();
    RebuildBelowComposite();
    RebuildAboveComposite();
    UpdateLayerComposite(split_, 1);
}

void PrivateLayerManager::RebuildBelowComposite() {
    if (!HasBackground() || !below_) return;
    WrenImageClear(below_);
    // Blends layers 1 to split_ - 1 from the bottom up; with the split at 3 these are 1 and 2.
    // While layer 3 is painted this image can be reused unchanged.
    for (int32_t i = 1; i < split_ && i <= int32_t(layers_.size()); ++i) {
        LayerRecord* l = Layer(i);
        if (l->pixels && l->visible) WrenImageBlendOver(l->pixels, below_, l->opacity);
    }
    CorvaneCompositorMark(compositor_, nullptr);
}

void PrivateLayerManager::RebuildAboveComposite() {
    if (!HasBackground() || !above_) return;
    WrenImageClear(above_);
    // The layers over the split are gathered in the same way, from the next one up to the top.
    for (int32_t i = split_ + 1; i <= int32_t(layers_.size()); ++i) {
        LayerRecord* l = Layer(i);
        if (l->pixels && l->visible) WrenImageBlendOver(l->pixels, above_, l->opacity);
    }
    CorvaneCompositorMark(compositor_, nullptr);
}

// Brings the composite up to date after a change to one layer, redoing only the part it belongs
// to: the work image at the split, else the image below or above it.
void PrivateLayerManager::UpdateLayerComposite(int32_t index, int32_t force) {
    rebuildCompositor();
    if (!HasBackground()) return;
    LayerRecord* l = Layer(index);
    if (!l) {
        if (index == split_) {
            if (work_) WrenImageClear(work_);
            Compose();
        }
        return;
    }
    // A layer that does not show is skipped, unless force says that it may have shown until just
    // now and must be taken out.
    if ((!l->pixels || !l->visible || l->opacity == 0) && !force) return;
    if (index == split_) {
        CorvaneCompositorSetLook(compositor_, l->opacity, l->visible);
        // prepareEngine connects the engine to work_, and must run before the preview is drawn
        // again below.
        if (index == active_) prepareEngine();
        if (work_) {
            if (l->pixels)
                WrenImageCopy(work_, l->pixels);
            else
                WrenImageClear(work_);
        }
        // Copying the layer's pixels into work_ has wiped the floating preview, so it is drawn
        // over them again.
        if (index == active_ && floating_) FreeTransformRerender(engine_, floating_);
    } else if (index < split_) {
        RebuildBelowComposite();
    } else {
        RebuildAboveComposite();
    }
    Compose();
}

WrenImage* PrivateLayerManager::Compose() {
    // A backdrop alone satisfies HasBackground but is not composed here; there has to be a
    // background image.
    if (!compositor_ || !background_) return nullptr;
    return CorvaneCompositorCompose(compositor_);
}

void PrivateLayerManager::SetBackgroundImage(WrenImage* image) {
    // The pointer is kept, not a copy, so the image must stay alive until it is replaced or the
    // manager is gone.
    background_ = image;
    // prepareEngine only attaches a display. When the last background goes, the engine has to be
    // detached from work_ here.
    if (engine_ && !HasBackground() && engine_->display) PaintEngineAttachDisplay(engine_, nullptr);
    prepareEngine();
    RebuildComposites();
}

void PrivateLayerManager::SetBackdropImage(WrenImage* image) {
    release(preparedBackdrop_);
    if (image) preparedBackdrop_ = CorvanePrepareBackdrop(image, width_, height_);
    // The original is kept besides the prepared copy because a new document size needs another
    // preparation. It stays the caller's and must live on.
    backdrop_ = image;
    if (engine_ && !HasBackground() && engine_->display) PaintEngineAttachDisplay(engine_, nullptr);
    rebuildCompositor();
    // Resetting the split makes the SetCompositeSplit call below rebuild even when the active
    // layer is unchanged.
    split_ = 0;
    prepareEngine();
    SetCompositeSplit(active_);
    Compose();
}


// The manager starts with one empty layer and is freed with DeleteLayerManager.
LayerManager* NewLayerManager(int32_t width, int32_t height) {
    return new PrivateLayerManager(width, height, false, nullptr, 1);
}

LayerManager* NewLayerManagerWithUndoFile(int32_t width, int32_t height, const char* basePath) {
    return new PrivateLayerManager(width, height, true, basePath, 1);
}

// The holder is nulled after the deletion, so a second call with it finds nothing and returns 0.
int32_t DeleteLayerManager(LayerManager** holder) {
    if (!holder || !*holder) return 0;
    delete *holder;
    *holder = nullptr;
    return 1;
}

namespace {
// One text source serves all managers of the process.
LayerTextSource gTextSource = nullptr;
}

void SetLayerTextSource(LayerTextSource source) { gTextSource = source; }

// The program's source is asked first, and a null answer falls back to the built-in text. Unknown
// numbers give an empty string, so the result is never null and can go straight into a format.
const char* LayerText(int32_t id) {
    if (gTextSource)
        if (const char* text = gTextSource(id)) return text;
    // The module's string table, for a program without it.
    switch (id) {
        case 2000: return "Layer";
        case 2010: return "Copy of";
        default: return "";
    }
}
