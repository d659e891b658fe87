// The layer manager's undo steps: recording at the operations' points and
// replaying them backwards and forwards. Every count and size a step claims is
// checked in 64 bits against the step's length and the document before use; a
// step that does not hold together is consumed without effect (a group's
// members are still stepped over).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "layer_images.h"
#include "paint_undo.h"
#include "private_layer_manager.h"
#include "undo_bytes.h"
#include "wrenmix_view.h"

using namespace emblemkit;
using namespace emblemkit::layer_images;
namespace ls = layer_snapshot;

namespace {

// With both sides held to 65536, w * h * 4 is at most 2^34: too big for 32 bits, harmless in the
// 64-bit arithmetic used for these checks.
constexpr int64_t kMaxSide = 65536;


bool sideOk(int64_t v) { return v > 0 && v <= kMaxSide; }

// A snapshot of a w x h document that fits in length bytes.
bool snapshotFits(const uint8_t* s, int64_t length, int64_t w, int64_t h) {
    // The length test has to come first, because the words compared after it are read from the
    // snapshot's header. sideOk bounds both sides before they are multiplied below.
    if (length < ls::kSize || getWord(s + ls::kWidth) != w || getWord(s + ls::kHeight) != h || !sideOk(w) || !sideOk(h))
        return false;
    const bool mask = getWord(s + ls::kHasMask) != 0, pixels = getWord(s + ls::kHasPixels) != 0;
    // The mask takes one byte per pixel and the image four. For 100 x 50 with both, 5000 + 20000
    // bytes must follow the header. Trailing bytes beyond that are accepted.
    return ls::kSize + (mask ? w * h : 0) + (pixels ? w * h * 4 : 0) <= length;
}

}  // namespace

// Snapshots.

int64_t PrivateLayerManager::LayerSnapshotSize(int32_t index) {
    LayerRecord* l = Layer(index);
    if (!l) return 0;
    const int64_t area = int64_t(width_) * height_;
    // This must agree with what WriteLayerSnapshot writes, so both ask engineOn for the mask part.
    // A layer without mask or pixels still needs its header, which lets 0 stand for "no such
    // layer".
    return ls::kSize + (engineOn(l) ? area : 0) + (l->pixels ? area * 4 : 0);
}

// Returns the number of bytes written, or 0 when the layer is missing or the buffer is null or too
// small. Callers compare the result with the size they asked for.
int64_t PrivateLayerManager::WriteLayerSnapshot(int32_t index, uint8_t* buffer, int64_t size) {
    LayerRecord* l = Layer(index);
    const int64_t need = LayerSnapshotSize(index);
    if (!l || !buffer || need == 0 || size < need) return 0;
    PaintEngine* e = engineOn(l);
    std::vector<uint8_t> head;
    // These seven words are read back through the ls offsets, so their order here and those
    // offsets have to change together.
    for (int32_t v : {index, width_, height_, l->opacity, int32_t(l->visible), e ? 1 : 0, l->pixels ? 1 : 0}) appendWord(head, v);
    std::memcpy(buffer, head.data(), head.size());
    std::memcpy(buffer + ls::kName, l->name, sizeof l->name);
    uint8_t* at = buffer + ls::kSize;
    if (e) {
        // The size already counts one mask byte per pixel, so the part is filled even when no
        // plane of the document's size can be had; 255 is used then.
        CorvanePlane* mask = PaintEngineCopyChannel(e, 8);
        if (mask && mask->width == width_ && mask->height == height_)
            PlaneToRaw(at, mask);
        else
            std::memset(at, 255, size_t(width_) * size_t(height_));
        CorvanePlaneFree(mask);
        at += int64_t(width_) * height_;
    }
    if (l->pixels) ImageToRaw(at, l->pixels);
    return need;
}

// Puts a snapshot into the layer at index, or into the layer the snapshot names when index is 0.
// The snapshot is checked in full before the layer is touched, and active_ has its old value again
// on both exits after the detach.
bool PrivateLayerManager::RestoreLayerSnapshot(const uint8_t* snapshot, int64_t size, int32_t index) {
    // While a canvas group is replayed, width_ and height_ already hold the new size but the
    // members' snapshots may hold the old one; the group size, when set, takes precedence.
    const int64_t w = groupWidth_ ? groupWidth_ : width_, h = groupHeight_ ? groupHeight_ : height_;
    if (!snapshot || !snapshotFits(snapshot, size, w, h)) return false;
    const bool hasMask = getWord(snapshot + ls::kHasMask) != 0, hasPixels = getWord(snapshot + ls::kHasPixels) != 0;
    if (!index) index = getWord(snapshot + ls::kIndex);
    const int32_t remembered = active_;
    DetachEngine(active_);
    LayerRecord* l = Layer(index);
    if (!l) {
        active_ = remembered;
        return false;
    }
    // The values come from step bytes, so opacity is forced into 0..255 and the name is terminated
    // whatever its last byte was.
    l->opacity = std::clamp(getWord(snapshot + ls::kOpacity), 0, 255);
    l->visible = getWord(snapshot + ls::kVisible) ? 1 : 0;
    std::memcpy(l->name, snapshot + ls::kName, sizeof l->name);
    l->name[sizeof l->name - 1] = 0;
    // The engine goes before the pixels it was created on are released or overwritten.
    PaintEngineDestroy(&l->engine);
    if (hasPixels) {
        // An image of the right size is kept and overwritten; one of another size is replaced.
        if (l->pixels && (l->pixels->width != w || l->pixels->height != h)) release(l->pixels);
        if (!l->pixels) l->pixels = newImage(int32_t(w), int32_t(h));
    } else {
        release(l->pixels);
    }
    const uint8_t* at = snapshot + ls::kSize;
    CorvanePlane* mask = nullptr;
    if (hasMask) {
        mask = CorvanePlaneCreate(int32_t(w), int32_t(h));
        if (mask) RawToPlane(mask, at);
        // The position moves past the mask even when no plane could be created, otherwise the
        // pixels would be read from the mask's bytes.
        at += w * h;
    }
    if (hasPixels && l->pixels) RawToImage(l->pixels, at);
    // The mask lives in the layer's engine, so it is restored by creating an engine from it. A
    // layer with pixels but no mask in its snapshot is left without an engine.
    if (l->pixels && mask) l->engine = PaintEngineCreateWithAlphaPlane(l->pixels, mask);
    CorvanePlaneFree(mask);
    active_ = remembered;
    return true;
}

// Recording.

void PrivateLayerManager::push(std::vector<uint8_t>& step, bool owned) {
    // The undo history takes 32-bit sizes, so an empty step or one above INT32_MAX bytes is
    // dropped here.
    if (step.empty() || step.size() > size_t(INT32_MAX)) return;
    if (!owned) {
        undo_.PushStep(step.data(), int32_t(step.size()));
        return;
    }
    // An owned step is copied into a malloc block that the history takes over. In both cases the
    // caller's vector stays intact.
    void* data = std::malloc(step.size());
    if (!data) return;
    std::memcpy(data, step.data(), step.size());
    undo_.PushStepOwned(data, int32_t(step.size()));
}

void PrivateLayerManager::recordStep(int32_t kind, std::initializer_list<int32_t> words) {
    std::vector<uint8_t> step;
    // The kind comes first and dispatch gets a pointer just past it. A move from 2 to 5 is
    // therefore three words, of which the handler sees 2 at p and 5 at p + 4, with length 8.
    appendWord(step, kind);
    for (int32_t w : words) appendWord(step, w);
    push(step, true);
}

void PrivateLayerManager::recordPaint(PaintEngine* engine) {
    const uint64_t size = PaintEngineUndoSize(engine);
    // The 8 bytes reserved are the head: the kind and the layer index. When the step would be too
    // large or memory runs out, the engine's step is committed and nothing is pushed.
    if (size > uint64_t(INT32_MAX) - 8) {
        PaintEngineCommitStep(engine);
        return;
    }
    auto* step = static_cast<uint8_t*>(std::malloc(size_t(size) + 8));
    if (!step) {
        PaintEngineCommitStep(engine);
        return;
    }
    const int32_t head[2] = {layer_steps::kPaint, active_};
    std::memcpy(step, head, 8);
    // If the engine writes another amount than it announced, the payload is zeroed rather than
    // left partly written, and the step is still pushed.
    if (PaintEngineWriteUndo(engine, step + 8, size) != size) std::memset(step + 8, 0, size_t(size));
    undo_.PushStepOwned(step, int32_t(size + 8));
}

// Grows the step by the layer's snapshot. On false there may be no snapshot in the step, or it may
// have grown by bytes that were not properly filled, so a caller that needs the snapshot must test
// the result.
bool PrivateLayerManager::appendSnapshot(std::vector<uint8_t>& step, int32_t index) {
    const int64_t n = LayerSnapshotSize(index);
    if (n <= 0 || int64_t(step.size()) + n > INT32_MAX) return false;
    const size_t at = step.size();
    step.resize(at + size_t(n));
    return WriteLayerSnapshot(index, step.data() + at, n) == n;
}

void PrivateLayerManager::recordDelete(int32_t index) {
    // The active layer is made inactive for the snapshot: its engine then holds the mask.
    const int32_t remembered = active_;
    if (index == active_) DetachEngine(active_);
    std::vector<uint8_t> step;
    appendWord(step, layer_steps::kDeleteLayer);
    appendWord(step, index);
    // Undo can't bring the layer back without its snapshot, so no step is recorded when that
    // fails.
    if (appendSnapshot(step, index)) push(step, true);
    active_ = remembered;
}

void PrivateLayerManager::recordReplace(int32_t index, const WrenImage* image) {
    const int32_t remembered = active_;
    DetachEngine(active_);
    // The step is written once, straight into the buffer the undo history takes
    // over: a layer's pixels are megabytes, so no growing and no second copy.
    const int64_t snapshot = LayerSnapshotSize(index);
    const int64_t pixels = int64_t(image->width) * image->height * 4;
    // Twelve bytes for kind, index and snapshot length, then the snapshot, then eight for width
    // and height, then the pixels. A 10 x 10 image with a snapshot of S bytes makes 12 + S + 8 +
    // 400.
    const int64_t size = 12 + snapshot + 8 + pixels;
    // A snapshot size of 0 means there is no such layer; that case and a step above the 32-bit
    // limit go unrecorded.
    auto* step = snapshot > 0 && size <= INT32_MAX ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
    if (step) {
        putWord(step, layer_steps::kReplaceImage);
        putWord(step + 4, index);
        putWord(step + 8, int32_t(snapshot));
        uint8_t* at = step + 12 + snapshot;
        putWord(at, image->width);
        putWord(at + 4, image->height);
        if (WriteLayerSnapshot(index, step + 12, snapshot) == snapshot) {
            if (image->pixels)
                ImageToRaw(at + 8, image);
            else
                std::memset(at + 8, 0, size_t(pixels));
            undo_.PushStepOwned(step, int32_t(size));
        } else {
            // The history has not taken the block yet, so it is still freed here.
            std::free(step);
        }
    }
    active_ = remembered;
}

// Pushes the group's head and one member per layer. It must run while the layers still have their
// old size, since the members capture them. Replay expects a second head after the members, so
// that undo and redo both meet a head first; the head's bytes are left in *head.
void PrivateLayerManager::recordCanvas(const int32_t* oldBounds, const int32_t* canvas, int32_t scale,
                                       std::vector<uint8_t>* head) {
    head->clear();
    appendWord(*head, layer_steps::kCanvas);
    // canvasGroup reads these nine words by position, with the selection's data following them.
    for (int32_t v : {int32_t(layers_.size()), oldBounds[2], oldBounds[3], selection_ ? 1 : 0, scale ? 1 : 0, canvas[0],
                      canvas[1], canvas[2], canvas[3]})
        appendWord(*head, v);
    if (selection_) {
        const uint64_t n = SelectionResizeUndoSize(selection_);
        const size_t at = head->size();
        head->resize(at + size_t(n));
        if (SelectionWriteResizeUndo(selection_, oldBounds, canvas, scale, head->data() + at, n) != n) head->resize(at);
    }
    push(*head, false);
    for (int32_t i = 1; i <= int32_t(layers_.size()); ++i) {
        LayerRecord* l = Layer(i);
        std::vector<uint8_t> member;
        appendWord(member, layer_steps::kCanvasLayer);
        appendWord(member, i);
        appendWord(member, l->engine ? 1 : 0);
        // A layer with an engine stores the engine's own resize data. One without stores the scale
        // flag, the four canvas edges and a full snapshot, which starts 28 bytes past the kind,
        // where canvasMember looks for it.
        if (l->engine) {
            const uint64_t n = PaintEngineResizeUndoSize(l->engine);
            const size_t at = member.size();
            member.resize(at + size_t(n));
            PaintEngineWriteResizeUndo(l->engine, oldBounds, canvas, scale, member.data() + at, n);
        } else {
            for (int32_t v : {scale ? 1 : 0, canvas[0], canvas[1], canvas[2], canvas[3]}) appendWord(member, v);
            appendSnapshot(member, i);
        }
        // The member is pushed even when its snapshot could not be appended: the head counts one
        // member per layer, and replay rejects the short one by its length.
        push(member, true);
    }
}

void PrivateLayerManager::recordMerge(const int32_t* indices, int32_t count, int32_t target,
                                      std::vector<uint8_t>* head) {
    std::vector<int32_t> sorted;
    for (int32_t i = 0; i < count; ++i)
        if (Layer(indices[i])) sorted.push_back(indices[i]);
    // Ascending order without duplicates is what mergeGroup checks for, and the insertion
    // positions below depend on it.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    head->clear();
    appendWord(*head, layer_steps::kMerge);
    appendWord(*head, int32_t(sorted.size()));
    appendWord(*head, target);
    for (int32_t i : sorted) appendWord(*head, i);
    push(*head, false);
    for (size_t p = 0; p < sorted.size(); ++p) {
        std::vector<uint8_t> member;
        appendWord(member, layer_steps::kMergeLayer);
        // This is where undo inserts the layer, with members replayed last to first. For layers 2,
        // 4 and 5 of A B C D E the positions are 2, 3 and 3. With the merged layer gone A C
        // remain; E goes in at 3, D at 3 before it, and B at 2, giving A B C D E again.
        appendWord(member, sorted[p] - int32_t(p));
        appendWord(member, sorted[p]);
        appendSnapshot(member, sorted[p]);
        push(member, true);
    }
}

// Replaying.

void PrivateLayerManager::replay(bool redo) {
    // Reads one step, which also moves the history's position, and then hands it to dispatch. A
    // step that dispatch refuses is therefore already consumed.
    if (redo ? !undo_.CanRedo() : !undo_.CanUndo()) return;
    const int32_t size = redo ? undo_.GetRedoSize() : undo_.GetUndoSize();
    if (size <= 0) return;
    auto* step = static_cast<uint8_t*>(std::calloc(1, size_t(size)));
    if (!step) return;
    const int32_t read = redo ? undo_.Redo(step, size) : undo_.Undo(step, size);
    // The handlers see no more bytes than were both read and allocated. The four taken off below
    // are the kind.
    const int64_t length = std::min<int64_t>(read, size);
    if (length >= 4) dispatch(getWord(step), step + 4, length - 4, redo);
    std::free(step);
}

// Replays the next step when it is of the kind (a group's member); a step of
// another kind is put back. False when none was replayed.
bool PrivateLayerManager::replayKind(int32_t kind, bool redo) {
    if (redo ? !undo_.CanRedo() : !undo_.CanUndo()) return false;
    const int32_t size = redo ? undo_.GetRedoSize() : undo_.GetUndoSize();
    // At least four zeroed bytes, so the kind can be read even from a shorter step.
    std::vector<uint8_t> step(size_t(std::max(size, 4)), 0);
    const int32_t read = redo ? undo_.Redo(step.data(), size) : undo_.Undo(step.data(), size);
    if (getWord(step.data()) != kind) {
        // The kind is known after reading, when the position has already moved; a move in the
        // opposite direction puts the step back.
        if (redo)
            undo_.Undo(step.data(), size);
        else
            undo_.Redo(step.data(), size);
        return false;
    }
    dispatch(kind, step.data() + 4, std::min<int64_t>(read, size) - 4, redo);
    return true;
}

// Steps over the members of a group and its other head, stopping at a step
// of another kind (which is put back).
void PrivateLayerManager::stepOverGroup(int32_t memberKind, int32_t headKind, bool redo) {
    // With -1 as member kind this takes at most one step: it is consumed if it has the head kind
    // and put back otherwise.
    while (redo ? undo_.CanRedo() : undo_.CanUndo()) {
        const int32_t size = redo ? undo_.GetRedoSize() : undo_.GetUndoSize();
        std::vector<uint8_t> step(size_t(std::max(size, 4)), 0);
        if (redo)
            undo_.Redo(step.data(), size);
        else
            undo_.Undo(step.data(), size);
        const int32_t kind = getWord(step.data());
        if (kind == headKind) return;
        if (kind != memberKind) {
            if (redo)
                undo_.Undo(step.data(), size);
            else
                undo_.Redo(step.data(), size);
            return;
        }
    }
}

void PrivateLayerManager::dispatch(int32_t kind, const uint8_t* p, int64_t length, bool redo) {
    namespace k = layer_steps;
    // Falls back to 0 for a short step; the cases check the length themselves before they rely on
    // it.
    const int32_t first = length >= 4 ? getWord(p) : 0;
    switch (kind) {
        case k::kPaint: {
            // BeginPaint takes no index, so the step's layer has to be the active one first.
            if (length < 4 || !Layer(first) || !SetActiveLayer(first)) return;
            PaintEngine* e = BeginPaint();
            if (!e) return;
            if (redo)
                PaintEngineRedo(e, p + 4, uint64_t(length - 4));
            else
                PaintEngineUndo(e, p + 4, uint64_t(length - 4));
            FinishPaint(e);
            UpdateLayerComposite(first, 0);
            NotifyLayerChanged(first, 1);
            return;
        }
        case k::kNewLayer:
            if (length < 4) return;
            if (!redo) {
                if (!Layer(first)) return;
                remove(first);
                // Undo gives back the number that insert took for the layer's name, so a redo
                // hands out the same number.
                --nameCounter_;
            } else {
                // One past the last layer is valid, as it appends: with three layers 4 is accepted
                // and 5 is not.
                if (first < 1 || first > GetLayerCount() + 1) return;
                SetActiveLayer(insert(first));
            }
            NotifyLayerChanged(0, 1);
            RebuildComposites();
            return;
        case k::kDeleteLayer:
            // The snapshot must hold together whichever way the step goes.
            if (length < 4 || !snapshotFits(p + 4, length - 4, width_, height_)) return;
            if (!redo) {
                if (first < 1 || first > GetLayerCount() + 1) return;
                // The layer comes back with its own name: its insertion takes no number.
                const int32_t index = insert(first);
                --nameCounter_;
                // When the restore fails, the layer just inserted is taken out again, leaving the
                // layer count as it was.
                if (!RestoreLayerSnapshot(p + 4, length - 4, index)) {
                    remove(index);
                    return;
                }
            } else {
                if (!Layer(first)) return;
                remove(first);
            }
            RebuildComposites();
            NotifyLayerChanged(0, 1);
            return;
        case k::kDuplicateLayer:
            if (length < 4 || !Layer(first)) return;
            if (!redo) {
                // The copy sits directly after its source, so undo removes first + 1.
                if (!Layer(first + 1)) return;
                remove(first + 1);
                --nameCounter_;
                RebuildComposites();
                NotifyLayerChanged(0, 1);
            } else {
                DuplicateLayerUnrecorded(first);
            }
            return;
        case k::kMoveLayer: {
            if (length < 8) return;
            const int32_t to = getWord(p + 4);
            if (!Layer(first) || !Layer(to)) return;
            if (redo)
                MoveLayerUnrecorded(first, to);
            else
                MoveLayerUnrecorded(to, first);
            return;
        }
        case k::kCanvas:
            canvasGroup(p, length, redo);
            return;
        case k::kCanvasLayer:
            canvasMember(p, length, redo);
            return;
        case k::kMerge:
            mergeGroup(p, length, redo);
            return;
        case k::kMergeLayer: {
            if (redo || length < 8 + ls::kSize) return;  // read only as a member of its group
            if (first < 1 || first > GetLayerCount() + 1) return;
            const int64_t w = getWord(p + 8 + ls::kWidth), h = getWord(p + 8 + ls::kHeight);
            // Checked before the insertion. Composites and notifications are left to mergeGroup,
            // which does them once after its members.
            if (w != width_ || h != height_) return;
            const int32_t index = insert(first);
            --nameCounter_;
            if (!RestoreLayerSnapshot(p + 8, length - 8, index)) remove(index);
            return;
        }
        case k::kReplaceImage: {
            if (length < 8 || !Layer(first)) return;
            const int64_t snapshotBytes = getWord(p + 4);
            // The snapshot's claimed length is bounded by the step before anything behind it is
            // located; the image's size words and then its pixels are checked the same way, in
            // that order.
            if (snapshotBytes < ls::kSize || snapshotBytes > length - 8 ||
                !snapshotFits(p + 8, snapshotBytes, width_, height_))
                return;
            const int64_t at = 8 + snapshotBytes;
            if (length - at < 8) return;
            const int64_t w = getWord(p + at), h = getWord(p + at + 4);
            if (!sideOk(w) || !sideOk(h) || w * h * 4 > length - at - 8) return;
            if (!redo) {
                // Undo needs the snapshot alone; the new image stored behind it serves the redo.
                if (!RestoreLayerSnapshot(p + 8, snapshotBytes, first)) return;
                NotifyLayerChanged(first, 1);
                UpdateLayerComposite(first, 1);
                return;
            }
            WrenImage* image = newImage(int32_t(w), int32_t(h));
            if (!image) return;
            RawToImage(image, p + at + 8);
            SetLayerPixels(image, first);
            WrenImageFree(image);
            return;
        }
        case k::kFloatingChanged:
        case k::kFloatingCreated:
        case k::kFloatingDropped:
        case k::kFloatingImage:
            floatingStep(kind, p, length, redo);
            return;
        default:
            return;  // kinds without a handler are consumed
    }
}

void PrivateLayerManager::canvasGroup(const uint8_t* p, int64_t length, bool redo) {
    // count, old width, old height, has-selection, scale, left, top, right, bottom
    constexpr int64_t kHead = 36;
    int32_t v[9] = {};
    bool ok = length >= kHead;
    if (ok)
        for (int i = 0; i < 9; ++i) v[i] = getWord(p + 4 * i);
    // Widened before subtracting, because two extreme 32-bit edges could overflow. Left -10 and
    // right 110 give a width of 120.
    const int64_t newW = int64_t(v[7]) - v[5], newH = int64_t(v[8]) - v[6];
    // The document must have the recorded number of layers and be at the size this direction
    // starts from: the old size for redo, the new one for undo.
    ok = ok && v[0] >= 0 && v[0] == GetLayerCount() && sideOk(v[1]) && sideOk(v[2]) && sideOk(newW) && sideOk(newH) &&
         (redo ? (width_ == v[1] && height_ == v[2]) : (width_ == newW && height_ == newH));
    if (!ok) {
        stepOverGroup(layer_steps::kCanvasLayer, layer_steps::kCanvas, redo);
        return;
    }
    // The selection's part first: when it does not hold together nothing changes.
    if (v[3] && selection_) {
        const uint64_t used = redo ? SelectionRedoResize(selection_, p + kHead, uint64_t(length - kHead))
                                   : SelectionUndoResize(selection_, p + kHead, uint64_t(length - kHead));
        if (!used) {
            stepOverGroup(layer_steps::kCanvasLayer, layer_steps::kCanvas, redo);
            return;
        }
    }
    const int32_t remembered = active_;
    DetachEngine(active_);
    width_ = redo ? int32_t(newW) : v[1];
    height_ = redo ? int32_t(newH) : v[2];
    release(spare_);
    // Snapshots of the members hold the layers at the old size.
    groupWidth_ = v[1];
    groupHeight_ = v[2];
    for (int32_t i = 0; i < v[0] && replayKind(layer_steps::kCanvasLayer, redo); ++i) {
    }
    // Must be cleared once the members are done, or later snapshots would be checked against the
    // old canvas size.
    groupWidth_ = groupHeight_ = 0;
    stepOverGroup(-1, layer_steps::kCanvas, redo);  // the other head
    fitLayersToDocument();
    resizeCompositing();
    documentReset_.Notify(this);
    active_ = 0;
    SetActiveLayer(remembered);
    RebuildComposites();
    NotifyLayerChanged(0, 1);
    documentLoaded_.Notify(this);
}

void PrivateLayerManager::canvasMember(const uint8_t* p, int64_t length, bool redo) {
    if (length < 8) return;
    LayerRecord* l = Layer(getWord(p));
    const bool hasEngine = getWord(p + 4) != 0;
    if (!l) return;
    if (hasEngine) {
        if (!l->pixels) return;
        // The resize data is applied through an engine, so a layer that has none gets one first.
        // The calls receive the address of l->pixels and can exchange the image.
        if (!l->engine) l->engine = PaintEngineCreate(l->pixels);
        if (redo)
            PaintEngineRedoResize(l->engine, &l->pixels, p + 8, uint64_t(length - 8));
        else
            PaintEngineUndoResize(l->engine, &l->pixels, p + 8, uint64_t(length - 8));
        return;
    }
    if (length < 28) return;
    int32_t r[5];
    for (int i = 0; i < 5; ++i) r[i] = getWord(p + 8 + 4 * i);
    // Both directions start from the old pixels. Undo is finished with that; redo goes on to
    // derive the resized image from them.
    if (!RestoreLayerSnapshot(p + 28, length - 28, getWord(p))) return;
    if (!redo || !l->pixels) return;
    // Crop (or scale) the restored old pixels again.
    WrenImage* image = newImage(width_, height_);
    if (!image) return;
    WrenImageClear(image);
    if (r[0])
        WrenImageScale(image, l->pixels);
    else
        copyShifted(image, l->pixels, r[1], r[2]);
    // The engine was created on the old image, so it is destroyed before that image is freed.
    PaintEngineDestroy(&l->engine);
    WrenImageFree(l->pixels);
    l->pixels = image;
}

// After a group whose members did not all apply: every layer image has the
// document's size (what did not fit is cropped or made transparent).
void PrivateLayerManager::fitLayersToDocument() {
    for (LayerRecord* l : layers_) {
        if (!l->pixels || (l->pixels->width == width_ && l->pixels->height == height_)) continue;
        WrenImage* image = newImage(width_, height_);
        if (image) {
            WrenImageClear(image);
            copyShifted(image, l->pixels, 0, 0);
        }
        PaintEngineDestroy(&l->engine);
        WrenImageFree(l->pixels);
        // If no image could be allocated, the layer ends up without pixels rather than with pixels
        // of the wrong size.
        l->pixels = image;
    }
}

void PrivateLayerManager::mergeGroup(const uint8_t* p, int64_t length, bool redo) {
    // A step too short for its count and target gets -1, which fails the test below and leads to
    // stepping over the group.
    const int64_t n = length >= 8 ? getWord(p) : -1;
    const int32_t target = length >= 8 ? getWord(p + 4) : 0;
    bool ok = n > 0 && n <= GetLayerCount() + n && 8 + 4 * n <= length;
    std::vector<int32_t> indices;
    for (int64_t i = 0; ok && i < n; ++i) {
        indices.push_back(getWord(p + 8 + 4 * i));
        // Indices must start at 1 or above and rise strictly. The last is then the largest, so the
        // redo check below can look at it alone.
        ok = indices.back() >= 1 && (i == 0 || indices.back() > indices[size_t(i) - 1]);
    }
    if (ok && !redo) ok = Layer(target) != nullptr && GetLayerCount() - 1 + n <= INT32_MAX;
    if (ok && redo) ok = indices.back() <= GetLayerCount();
    if (!ok) {
        stepOverGroup(layer_steps::kMergeLayer, layer_steps::kMerge, redo);
        return;
    }
    if (!redo) {
        DetachEngine(active_);
        // The merged layer goes first, because the members' recorded positions assume it is no
        // longer there.
        remove(target);
        --nameCounter_;  // the merged layer's number is given again by the redo
        for (int64_t i = 0; i < n && replayKind(layer_steps::kMergeLayer, false); ++i) {
        }
        stepOverGroup(-1, layer_steps::kMerge, false);
        prepareEngine();
    } else {
        // Redo performs the merge again on the present layers, so the members' snapshots are not
        // used and their steps are merely passed over.
        MergeLayersAndActivate(indices.data(), int32_t(n), target);
        // The member kind is given as the head kind here, so each call consumes one member, n in
        // total, before the closing head.
        for (int64_t i = 0; i < n; ++i) stepOverGroup(-1, layer_steps::kMergeLayer, true);
        stepOverGroup(-1, layer_steps::kMerge, true);
        SetActiveLayer(target);
    }
    RebuildComposites();
    NotifyLayerChanged(0, 1);
}

bool PrivateLayerManager::CanUndo() { return undo_.CanUndo(); }
bool PrivateLayerManager::CanRedo() { return undo_.CanRedo(); }
void PrivateLayerManager::Undo() { replay(false); }
void PrivateLayerManager::Redo() { replay(true); }
