// The layer manager's only implementation.
#pragma once
#include <stdint.h>

#include <vector>

#include "corvane_compositor.h"
#include "layer_manager.h"
#include "undo_buffer.h"

// One layer: its pixels (null while nothing is drawn), its paint engine once it
// was painted on or has a mask (the engine's channel 8 is the mask), opacity,
// visibility and name.
struct LayerRecord {
    // The struct has no destructor, so deleting a record frees neither its pixels nor its engine;
    // the manager has to release both.
    WrenImage* pixels;
    PaintEngine* engine;
    // Runs from 0 to 255. LoadDocument clamps what it reads, so a stored 300 becomes 255 and -5
    // becomes 0; a layer at 0 is left out of the saved flat picture.
    int32_t opacity;
    uint8_t visible;
    // Holds at most 1,023 bytes and a final zero. The length of 1,024 is also built into the
    // stored layer header and the snapshot head, each checked by a static_assert, so it cannot
    // change here alone.
    char name[1024];
};
LayerRecord* NewLayerRecord();

// Layers are numbered from 1 to the size of layers_, and all share the document's one width and
// height. Most operations that take an index use this numbering, so a loop over layers starts at
// 1, as the save and the load do.
class PrivateLayerManager : public LayerManager {
public:
    PrivateLayerManager(int32_t width, int32_t height, bool undoFile, const char* basePath, int32_t layers);
    ~PrivateLayerManager() override;

    int32_t GetLayerCount() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SetPixelAspect(double aspect) override;
    double GetPixelAspect() override;
    int32_t GetActiveLayer() override;
    // The result matters to SaveDocument: when the layer that was active at the start cannot be
    // made active again, the save reports failure even if each record was written.
    bool SetActiveLayer(int32_t index) override;
    int32_t GetLayerOpacity(int32_t index) override;
    bool SetLayerOpacity(int32_t index, int32_t value) override;
    int32_t IsLayerVisible(int32_t index) override;
    bool SetLayerVisible(int32_t index, int32_t flag) override;
    bool GetLayerName(int32_t index, char* buffer) override;
    bool SetLayerName(int32_t index, const char* text) override;
    void CopyLayerToTarget(WrenImage* target, int32_t index) override;
    void ResetFromImage(WrenImage* image) override;
    void ReplaceActiveLayerImage(WrenImage* image) override;
    void ReplaceLayerImage(WrenImage* image, int32_t index) override;
    void InsertLayerFromImage(WrenImage* image, int32_t position) override;
    void SetSelectionMask(CorvanePlane* plane) override;
    void SetSecondSelectionMask(CorvanePlane* plane) override;
    bool LoadDocument(int32_t database) override;
    void ReservedOperation(int32_t value) override;
    WrenImage* CopySelectionImage() override;
    // The caller gets a plane to free with CorvanePlaneFree, as SaveDocument does, and must allow
    // for null.
    CorvanePlane* GetSelectionMask() override;
    WrenImage* FlattenImage() override;
    WrenImage* CopyActiveLayerImage() override;
    WrenImage* CopyLayerImage(int32_t index) override;
    // Not const, because the work may move the active layer; the one active on entry is put back
    // before returning.
    bool SaveDocument(int32_t database) override;
    void SetBackgroundImage(WrenImage* image) override;
    void SetBackdropImage(WrenImage* image) override;
    void AddLayerChangeListener(LayerChangeCallback callback, void* user) override;
    void RemoveLayerChangeListener(LayerChangeCallback callback, void* user) override;
    void AddDocumentResetListener(LayerDocumentCallback callback, void* user) override;
    void RemoveDocumentResetListener(LayerDocumentCallback callback, void* user) override;
    void AddDocumentLoadedListener(LayerDocumentCallback callback, void* user) override;
    void RemoveDocumentLoadedListener(LayerDocumentCallback callback, void* user) override;
    void AddFloatingCreatedListener(LayerDocumentCallback callback, void* user) override;
    void RemoveFloatingCreatedListener(LayerDocumentCallback callback, void* user) override;
    void AddFloatingChangedListener(LayerDocumentCallback callback, void* user) override;
    void RemoveFloatingChangedListener(LayerDocumentCallback callback, void* user) override;
    void AddFloatingEndedListener(LayerDocumentCallback callback, void* user) override;
    void RemoveFloatingEndedListener(LayerDocumentCallback callback, void* user) override;
    bool NewLayerAboveActive() override;
    bool NewLayerOnTop() override;
    bool NewLayerAtBottom() override;
    bool InsertLayerAboveActive() override;
    bool NewLayerBelowActive() override;
    bool NewLayer(int32_t position) override;
    bool DuplicateActiveLayer() override;
    bool DuplicateLayer(int32_t index) override;
    bool MoveLayer(int32_t from, int32_t to) override;
    bool DeleteActiveLayer() override;
    bool DeleteLayer(int32_t index) override;
    void DeleteAllLayers() override;
    bool MergeActiveWithLayerAbove() override;
    bool MergeActiveWithLayerBelow() override;
    bool MergeWithLayerAbove(int32_t index) override;
    bool MergeWithLayerBelow(int32_t index) override;
    bool MergeAllLayers() override;
    bool MergeVisibleLayers() override;
    bool MergeLayers(const int32_t* indices, int32_t count, int32_t target) override;
    bool ClearActiveLayer() override;
    bool ClearLayer(int32_t index) override;
    bool CropToSelection() override;
    bool ResizeCanvas(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t scale) override;
    bool SetCanvasSize(int32_t width, int32_t height, int32_t scale, int32_t anchor) override;
    PaintEngine* BeginPaint() override;
    void EndPaint(PaintEngine* engine, int32_t commit) override;
    // SaveDocument asks this before fetching the mask, so an empty selection is stored as a byte
    // count of 0 with no blob and does not count as a failure.
    bool IsSelectionEmpty() override;
    bool HasFloatingSelection() override;
    bool FloatSelection(int32_t cut, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                        int32_t opacity) override;
    bool PasteAsFloating(WrenImage* image, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                         int32_t opacity) override;
    FreeTransform* GetFloatingSelection() override;
    void FloatingSelectionChanged(FreeTransform* floating, int32_t record) override;
    void UpdateFloatingSelection(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t opacity) override;
    bool CommitFloatingSelection() override;
    bool DropFloatingSelection() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void Undo() override;
    void Redo() override;

    // The implementation's own operations (slots 82-104).
    virtual void RefreshActiveLayer(int32_t index);                                  // 82
    // The slot numbers at the line ends follow the order of declaration. A virtual method added,
    // removed or moved among these or in the base class shifts the ones after it.
    virtual void DetachEngine(int32_t index);                                        // 83
    virtual void SetCompositeSplit(int32_t index);                                   // 84
    virtual WrenImage* Compose();                                                    // 85
    virtual void RebuildBelowComposite();                                            // 86
    virtual void RebuildAboveComposite();                                            // 87
    virtual void RebuildComposites();                                                // 88
    virtual void UpdateLayerComposite(int32_t index, int32_t force);                 // 89
    virtual bool HasBackground();                                                    // 90
    virtual bool IsPaintLocked();                                                    // 91
    // LoadDocument passes index 0 after replacing the whole document. Layers count from 1, so 0 is
    // not the number of any layer, and a listener must not use it to look one up.
    virtual void NotifyLayerChanged(int32_t index, int32_t flag);                    // 92
    virtual void BlendLayersInto(const int32_t* indices, int32_t count, WrenImage* image);   // 93
    virtual bool MergeLayersUnrecorded(const int32_t* indices, int32_t count, int32_t target);  // 94
    virtual bool MergeLayersAndActivate(const int32_t* indices, int32_t count, int32_t target);  // 95
    virtual void SetLayerPixels(WrenImage* image, int32_t index);                    // 96
    virtual void DuplicateLayerUnrecorded(int32_t index);                            // 97
    virtual void MoveLayerUnrecorded(int32_t from, int32_t to);                      // 98
    virtual void FinishPaint(PaintEngine* engine);                                   // 99
    virtual bool CreateFloatingSelection(WrenImage* image, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                         int32_t opacity, int32_t applyMask);         // 100
    virtual void ApplyMaskToImage(WrenImage* image, CorvanePlane* plane);            // 101
    virtual void SetFloatingImage(WrenImage* image, int32_t applyMask);              // 102
    virtual void RestoreSavedSelection();                                            // 103
    virtual void TransformMaskWithFloating(FreeTransform* floating, CorvanePlane* plane, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom);           // 104

    // Layer snapshots (the state of one layer in an undo step): the bytes one
    // takes, one written into a buffer (0 when it is too small or the index
    // unknown), and one written back into the layer at index (its own when 0);
    // false, nothing changed, for a snapshot that does not fit its length or the document.
    int64_t LayerSnapshotSize(int32_t index);
    // Sizes are 64-bit because a snapshot can outgrow 32 bits even when its pixels do not: 20,000
    // x 25,000 takes 2,000,000,000 bytes of pixels and 500,000,000 of mask, past the limit of
    // 2,147,483,647.
    int64_t WriteLayerSnapshot(int32_t index, uint8_t* buffer, int64_t size);
    bool RestoreLayerSnapshot(const uint8_t* snapshot, int64_t size, int32_t index);

    // For tests and the benchmark: the layer records, the shared selection and
    // the undo buffer as they stand.
    LayerRecord* Layer(int32_t index) const;
    // Hands out the manager's own pointer. LoadDocument releases this selection and creates
    // another, so a pointer kept across a load is stale.
    PaintSelection* SharedSelection() const { return selection_; }
    UndoBuffer& Steps() { return undo_; }
    PaintEngine* BoundEngine() const { return engine_; }

private:
    // Returns the new layer's index, which LoadDocument passes straight to Layer to fill in the
    // record.
    int32_t insert(int32_t position);
    void remove(int32_t index);
    // Works on the active layer, so that has to be chosen first. engine_ can still be null
    // afterwards, and LoadDocument tests it before use.
    void prepareEngine();
    void rebuildCompositor();
    void ensureSpare();
    void destroyLayer(LayerRecord* layer);
    // Null means the layer has no engine to take a mask from; SaveDocument then leaves the mask's
    // byte count at 0.
    PaintEngine* engineOn(LayerRecord* layer) const;
    void recordStep(int32_t kind, std::initializer_list<int32_t> words);
    void recordPaint(PaintEngine* engine);
    void recordDelete(int32_t index);
    void recordReplace(int32_t index, const WrenImage* image);
    void recordCanvas(const int32_t* oldBounds, const int32_t* canvas, int32_t scale, std::vector<uint8_t>* head);
    void recordMerge(const int32_t* indices, int32_t count, int32_t target, std::vector<uint8_t>* head);
    bool appendSnapshot(std::vector<uint8_t>& step, int32_t index);
    void push(std::vector<uint8_t>& step, bool owned);
    // Undo and redo share this path, and the redo flag passed down tells the direction. A change
    // to how one kind of step is replayed has to hold for both.
    void replay(bool redo);
    bool replayKind(int32_t kind, bool redo);
    void dispatch(int32_t kind, const uint8_t* payload, int64_t length, bool redo);
    void stepOverGroup(int32_t memberKind, int32_t headKind, bool redo);
    void canvasGroup(const uint8_t* payload, int64_t length, bool redo);
    void mergeGroup(const uint8_t* payload, int64_t length, bool redo);
    void canvasMember(const uint8_t* payload, int64_t length, bool redo);
    void fitLayersToDocument();
    void resizeCompositing();
    void recordFloating(int32_t kind);
    void floatingStep(int32_t kind, const uint8_t* payload, int64_t length, bool redo);
    void floatingBack(const uint8_t* payload, int64_t length, bool dropped);
    void floatingAway(const uint8_t* payload, int64_t length, bool dropped);
    void clearDocument();
    // Static, so it has no manager of its own: what it needs must come from the view and the hook
    // it is given.
    static void workChanged(WrenImage* view, WrenChangeHook* hook);

    // Order is stacking order: the flat picture blends from the first entry to the last, so later
    // layers cover earlier ones. Holding pointers keeps a record's address unchanged when the
    // vector grows.
    std::vector<LayerRecord*> layers_;
    int32_t nameCounter_ = 0;
    // LoadDocument sets both before it creates the selection or reads a blob, since those are
    // sized from them. A stored layer header with another size is treated as missing.
    int32_t width_ = 0, height_ = 0;
    double aspect_ = 1.0;
    // Starts at 0, which is no layer's number.
    int32_t active_ = 0;
    PaintEngine* engine_ = nullptr;
    FreeTransform* floating_ = nullptr;
    CorvanePlane* savedMask_ = nullptr;
    int32_t savedRect_[4] = {};
    WrenImage* above_ = nullptr;
    WrenImage* below_ = nullptr;
    WrenImage* work_ = nullptr;
    WrenImage* background_ = nullptr;
    WrenImage* backdrop_ = nullptr;
    WrenImage* preparedBackdrop_ = nullptr;
    WrenImage* spare_ = nullptr;
    CorvaneCompositor* compositor_ = nullptr;
    int32_t split_ = 0;
    uint8_t paintLock_ = 0;
    // One selection serves the whole document, not one per layer. It is made at the document's
    // size, so a load that changes the size has to replace it.
    PaintSelection* selection_ = nullptr;
    ClassNotifier<LayerChangeInfo> layerChanged_;
    // LoadDocument notifies this list first, then layerChanged_, then documentLoaded_, and
    // rebuilds the composites only after all three. A listener therefore runs while the composites
    // are not yet rebuilt.
    CallbackList documentReset_;
    CallbackList documentLoaded_;
    CallbackList floatingCreated_;
    CallbackList floatingEnded_;
    CallbackList floatingChanged_;
    // Members are destroyed in reverse order, so the undo buffer goes before the callback lists
    // and layers_ declared above it.
    ThreadedUndoBuffer undo_;
    // While a canvas group replays: the document size its snapshots were taken at.
    int32_t groupWidth_ = 0, groupHeight_ = 0;
};

// Byte offsets of a layer snapshot, then the mask (w x h) and the pixels (w x h x 4).
namespace layer_snapshot {
// Seven 4-byte words fill bytes 0 to 27 and the name runs from 28 to 1,051. A 100 x 50 layer with
// both mask and pixels has its mask at 1,052, its pixels at 6,052 and a total of 26,052 bytes.
constexpr int64_t kIndex = 0, kWidth = 4, kHeight = 8, kOpacity = 12, kVisible = 16, kHasMask = 20, kHasPixels = 24,
                  kName = 28, kSize = 1052;
}
// Stops the build when the name's offset or the head's size is changed without the other; the mask
// and pixels start right at kSize.
static_assert(layer_snapshot::kName + 1024 == layer_snapshot::kSize, "a snapshot's head is 1,052 bytes");

// Step kinds of the layer manager's undo steps.
namespace layer_steps {
// Each kind needs a value of its own, because dispatch is told what a payload holds by this
// number. Canvas and merge steps come as a head kind with a separate kind for single layers, 40
// with 41 and 50 with 51.
constexpr int32_t kPaint = 10, kFloatingChanged = 20, kFloatingCreated = 21, kFloatingDropped = 22,
                  kFloatingImage = 23, kNewLayer = 30, kDeleteLayer = 31, kDuplicateLayer = 32, kMoveLayer = 33,
                  kCanvas = 40, kCanvasLayer = 41, kMerge = 50, kMergeLayer = 51, kReplaceImage = 60;
}
