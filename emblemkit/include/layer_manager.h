// The layer manager: a paint document as a stack of layers of one size, the
// active layer painted through a paint engine, compositing over a background,
// the document's selection and undo steps, and the notifications that keep
// views up to date. Layers are 1-based from the bottom; 0 means no layer.
#pragma once
#include <stdint.h>

#include "class_notifier.h"
#include "corvane_plane.h"
#include "free_transform.h"
#include "paint_engine.h"
#include "wrenmix.h"

// The manager arrives as void* and the pixels as an integer, so a listener has to cast both back.
// It is a plain function pointer and cannot carry state of its own; whatever it needs must be
// reached through the user pointer given at registration.
typedef void (*LayerChangeCallback)(void* manager, int32_t layer, uintptr_t pixels, void* user);
// Five events share this signature: document reset, document loaded, and floating created, changed
// and ended. The call does not say which one fired, so a function registered for several can only
// tell them apart by a different user pointer for each.
typedef void (*LayerDocumentCallback)(void* manager, void* user);

// The trailing numbers give the declaration order, which also fixes the order of the virtual
// table. A method inserted in the middle shifts those after it, so callers and implementations
// must then be rebuilt together.
class LayerManager {
public:
    // Although pure, the destructor still needs a body in some source file, because the destructor
    // of a derived class calls it; without one the program does not link.
    virtual ~LayerManager() = 0;                                       // 0
    // As layers count from 1, the answer is also the index of the top layer: with 3 layers the
    // valid indexes are 1, 2 and 3.
    virtual int32_t GetLayerCount() = 0;                               // 1
    virtual int32_t GetWidth() = 0;                                    // 2
    virtual int32_t GetHeight() = 0;                                   // 3
    virtual void SetPixelAspect(double aspect) = 0;                    // 4
    virtual double GetPixelAspect() = 0;                               // 5
    virtual int32_t GetActiveLayer() = 0;                              // 6
    virtual bool SetActiveLayer(int32_t index) = 0;                    // 7
    virtual int32_t GetLayerOpacity(int32_t index) = 0;                // 8
    virtual bool SetLayerOpacity(int32_t index, int32_t value) = 0;    // 9
    virtual int32_t IsLayerVisible(int32_t index) = 0;                 // 10
    virtual bool SetLayerVisible(int32_t index, int32_t flag) = 0;     // 11
    // No length is passed, so the caller must bring the full 1,024 bytes. That is also the room
    // for the name in a stored layer header, from offset 8 up to 1032.
    virtual bool GetLayerName(int32_t index, char* buffer) = 0;        // 12: 1,024 bytes
    virtual bool SetLayerName(int32_t index, const char* text) = 0;    // 13
    virtual void CopyLayerToTarget(WrenImage* target, int32_t index) = 0;  // 14
    virtual void ResetFromImage(WrenImage* image) = 0;                 // 15
    virtual void ReplaceActiveLayerImage(WrenImage* image) = 0;        // 16
    virtual void ReplaceLayerImage(WrenImage* image, int32_t index) = 0;      // 17
    virtual void InsertLayerFromImage(WrenImage* image, int32_t position) = 0;  // 18
    virtual void SetSelectionMask(CorvanePlane* plane) = 0;            // 19
    virtual void SetSecondSelectionMask(CorvanePlane* plane) = 0;      // 20
    virtual bool LoadDocument(int32_t database) = 0;                   // 21
    virtual void ReservedOperation(int32_t value) = 0;                 // 22
    virtual WrenImage* CopySelectionImage() = 0;                       // 23
    virtual CorvanePlane* GetSelectionMask() = 0;                      // 24
    virtual WrenImage* FlattenImage() = 0;                             // 25
    virtual WrenImage* CopyActiveLayerImage() = 0;                     // 26
    virtual WrenImage* CopyLayerImage(int32_t index) = 0;              // 27
    virtual bool SaveDocument(int32_t database) = 0;                   // 28
    virtual void SetBackgroundImage(WrenImage* image) = 0;             // 29
    virtual void SetBackdropImage(WrenImage* image) = 0;               // 30
    virtual void AddLayerChangeListener(LayerChangeCallback callback, void* user) = 0;        // 31
    // Registration hands back no token, so a listener is identified by callback and user together;
    // keep both values for the removal.
    virtual void RemoveLayerChangeListener(LayerChangeCallback callback, void* user) = 0;     // 32
    virtual void AddDocumentResetListener(LayerDocumentCallback callback, void* user) = 0;    // 33
    virtual void RemoveDocumentResetListener(LayerDocumentCallback callback, void* user) = 0;  // 34
    virtual void AddDocumentLoadedListener(LayerDocumentCallback callback, void* user) = 0;   // 35
    virtual void RemoveDocumentLoadedListener(LayerDocumentCallback callback, void* user) = 0;  // 36
    virtual void AddFloatingCreatedListener(LayerDocumentCallback callback, void* user) = 0;  // 37
    virtual void RemoveFloatingCreatedListener(LayerDocumentCallback callback, void* user) = 0;  // 38
    virtual void AddFloatingChangedListener(LayerDocumentCallback callback, void* user) = 0;  // 39
    virtual void RemoveFloatingChangedListener(LayerDocumentCallback callback, void* user) = 0;  // 40
    virtual void AddFloatingEndedListener(LayerDocumentCallback callback, void* user) = 0;    // 41
    virtual void RemoveFloatingEndedListener(LayerDocumentCallback callback, void* user) = 0;  // 42
    virtual bool NewLayerAboveActive() = 0;                            // 43
    virtual bool NewLayerOnTop() = 0;                                  // 44
    virtual bool NewLayerAtBottom() = 0;                               // 45
    virtual bool InsertLayerAboveActive() = 0;                         // 46
    virtual bool NewLayerBelowActive() = 0;                            // 47
    virtual bool NewLayer(int32_t position) = 0;                       // 48
    virtual bool DuplicateActiveLayer() = 0;                           // 49
    virtual bool DuplicateLayer(int32_t index) = 0;                    // 50
    virtual bool MoveLayer(int32_t from, int32_t to) = 0;              // 51
    virtual bool DeleteActiveLayer() = 0;                              // 52
    // Indexes are positions, not lasting identities. Deleting layer 2 of 4 turns the old 3 and 4
    // into 2 and 3, so a loop over several indexes should run from the highest down.
    virtual bool DeleteLayer(int32_t index) = 0;                       // 53
    virtual void DeleteAllLayers() = 0;                                // 54
    virtual bool MergeActiveWithLayerAbove() = 0;                      // 55
    virtual bool MergeActiveWithLayerBelow() = 0;                      // 56
    virtual bool MergeWithLayerAbove(int32_t index) = 0;               // 57
    virtual bool MergeWithLayerBelow(int32_t index) = 0;               // 58
    virtual bool MergeAllLayers() = 0;                                 // 59
    virtual bool MergeVisibleLayers() = 0;                             // 60
    // The array carries no length of its own, so count must not exceed the entries it really
    // holds.
    virtual bool MergeLayers(const int32_t* indices, int32_t count, int32_t target) = 0;  // 61
    virtual bool ClearActiveLayer() = 0;                               // 62
    virtual bool ClearLayer(int32_t index) = 0;                        // 63
    virtual bool CropToSelection() = 0;                                // 64
    // Describes the new canvas by its four edges, where SetCanvasSize takes a width and height
    // with an anchor.
    virtual bool ResizeCanvas(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t scale) = 0;  // 65
    virtual bool SetCanvasSize(int32_t width, int32_t height, int32_t scale, int32_t anchor) = 0;         // 66
    // Keep the engine answered here, since EndPaint takes it back. Stroke segments laid through it
    // show in its display first and reach its document image at the engine's next commit.
    virtual PaintEngine* BeginPaint() = 0;                             // 67
    virtual void EndPaint(PaintEngine* engine, int32_t commit) = 0;    // 68
    virtual bool IsSelectionEmpty() = 0;                               // 69
    virtual bool HasFloatingSelection() = 0;                           // 70
    // The four colour names are channel switches, not a colour, like the enables FreeTransform
    // stores when it is rendered: 1, 1, 1, 0 leaves alpha alone.
    virtual bool FloatSelection(int32_t cut, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                int32_t opacity) = 0;                  // 71
    virtual bool PasteAsFloating(WrenImage* image, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                 int32_t opacity) = 0;                 // 72
    // The editing functions of free_transform.h take only this state and know nothing of the
    // manager, so a caller that changes it must report that through FloatingSelectionChanged.
    virtual FreeTransform* GetFloatingSelection() = 0;                 // 73
    // The state keeps a copy from before its first edit since the last record. A drag can
    // therefore report its steps with record 0 and only the last with 1, which makes one undo step
    // back to where the drag began.
    virtual void FloatingSelectionChanged(FreeTransform* floating, int32_t record) = 0;  // 74
    virtual void UpdateFloatingSelection(int32_t red, int32_t green, int32_t blue, int32_t alpha,
                                         int32_t opacity) = 0;         // 75
    virtual bool CommitFloatingSelection() = 0;                        // 76
    virtual bool DropFloatingSelection() = 0;                          // 77
    virtual bool CanUndo() = 0;                                        // 78
    virtual bool CanRedo() = 0;                                        // 79
    // Answers nothing, so ask CanUndo beforehand to learn whether there is a step to take back.
    virtual void Undo() = 0;                                           // 80
    virtual void Redo() = 0;                                           // 81
};

// New managers with one layer: without an undo file (no step is kept), or with
// steps kept in "<base path>.undo". DeleteLayerManager destroys the manager in
// the holder and nulls it; 0 for a null holder or content.
LayerManager* NewLayerManager(int32_t width, int32_t height);
// The suffix is appended to the path: "work/logo" gives "work/logo.undo". Managers alive at the
// same time need different base paths, or they would name the same file.
LayerManager* NewLayerManagerWithUndoFile(int32_t width, int32_t height, const char* basePath);
// Only the pointer in the holder is nulled; other copies of it dangle afterwards.
int32_t DeleteLayerManager(LayerManager** holder);

// The texts layer names are made of: string 2000 "Layer" and 2010 "Copy of".
// The plug-in loads them from its module; a program without the module's
// resources (the host build) installs the seam.
typedef const char* (*LayerTextSource)(int32_t id);
// Takes no manager, so one source serves them all. Where it is needed, install it before creating
// the first manager, and let it answer text that outlives the call.
void SetLayerTextSource(LayerTextSource source);
const char* LayerText(int32_t id);
