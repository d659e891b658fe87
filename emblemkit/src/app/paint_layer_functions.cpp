/*
 * Offers C callers plain functions over a LayerManager, most of them a null test and a forwarded
 * call. With a null manager, commands do nothing and queries give a fixed answer, so callers need
 * no test of their own. PaintLayersBeginPaint hands out the engine that PaintLayersEndPaint takes
 * back, along with whether anything changed.
 */
#include "paint_layer_functions.h"

extern "C" {

// A null manager measures 1 x 1, so the size read without one is not zero.
int32_t PaintLayersGetWidth(LayerManager* m) { return m ? m->GetWidth() : 1; }
int32_t PaintLayersGetHeight(LayerManager* m) { return m ? m->GetHeight() : 1; }
bool PaintLayersCanUndo(LayerManager* m) { return m && m->CanUndo(); }
bool PaintLayersCanRedo(LayerManager* m) { return m && m->CanRedo(); }
void PaintLayersUndo(LayerManager* m) {
    if (m) m->Undo();
}
void PaintLayersRedo(LayerManager* m) {
    if (m) m->Redo();
}
LayerManager* PaintLayersNew(void*, int32_t width, int32_t height) { return NewLayerManager(width, height); }
LayerManager* PaintLayersNewWithUndoFile(int32_t width, int32_t height, const char* basePath) {
    return NewLayerManagerWithUndoFile(width, height, basePath);
}
LayerManager* PaintLayersNewFromImage(WrenImage* image) {
    if (!image) return nullptr;
    // The manager takes the image's size before it is reset from it. If creation yields null, the
    // reset is skipped and null is returned.
    LayerManager* m = NewLayerManager(image->width, image->height);
    if (m) m->ResetFromImage(image);
    return m;
}
void PaintLayersSetBackgroundImage(LayerManager* m, WrenImage* image) {
    if (m) m->SetBackgroundImage(image);
}
WrenImage* PaintLayersCopyActiveLayerImage(LayerManager* m) { return m ? m->CopyActiveLayerImage() : nullptr; }
void PaintLayersReplaceActiveLayerImage(LayerManager* m, WrenImage* image) {
    if (m) m->ReplaceActiveLayerImage(image);
}
WrenImage* PaintLayersFlattenImage(LayerManager* m) { return m ? m->FlattenImage() : nullptr; }
void PaintLayersResetFromImage(LayerManager* m, WrenImage* image) {
    if (m) m->ResetFromImage(image);
}
PaintEngine* PaintLayersBeginPaint(LayerManager* m) { return m ? m->BeginPaint() : nullptr; }
void PaintLayersEndPaint(LayerManager* m, PaintEngine* engine, bool changed) {
    if (m) m->EndPaint(engine, changed ? 1 : 0);
}
// Takes the address of the caller's pointer, not the pointer itself.
void PaintLayersDelete(LayerManager** holder) { DeleteLayerManager(holder); }
void PaintLayersAddChangeListener(LayerManager* m, LayerChangeCallback callback, void* user) {
    if (m) m->AddLayerChangeListener(callback, user);
}
int32_t PaintLayersReserved(LayerManager*) { return 0; }

}  // extern "C"
