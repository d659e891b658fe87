// The paint application's null-safe calls on a layer manager, for the pages and
// the driver: each answers its value in brackets for a null manager.
#pragma once
#include <stdint.h>

#include "layer_manager.h"

extern "C" {
int32_t PaintLayersGetWidth(LayerManager* m);   // (1)
int32_t PaintLayersGetHeight(LayerManager* m);  // (1)
bool PaintLayersCanUndo(LayerManager* m);       // (false)
bool PaintLayersCanRedo(LayerManager* m);       // (false)
void PaintLayersUndo(LayerManager* m);
void PaintLayersRedo(LayerManager* m);
// A manager of that size; the driver argument is not used.
LayerManager* PaintLayersNew(void* driver, int32_t width, int32_t height);
LayerManager* PaintLayersNewWithUndoFile(int32_t width, int32_t height, const char* basePath);
// A manager sized like the image and reset from it; null for a null image.
LayerManager* PaintLayersNewFromImage(WrenImage* image);
void PaintLayersSetBackgroundImage(LayerManager* m, WrenImage* image);
WrenImage* PaintLayersCopyActiveLayerImage(LayerManager* m);  // (null)
void PaintLayersReplaceActiveLayerImage(LayerManager* m, WrenImage* image);
WrenImage* PaintLayersFlattenImage(LayerManager* m);  // (null)
void PaintLayersResetFromImage(LayerManager* m, WrenImage* image);
PaintEngine* PaintLayersBeginPaint(LayerManager* m);  // (null)
void PaintLayersEndPaint(LayerManager* m, PaintEngine* engine, bool changed);
void PaintLayersDelete(LayerManager** holder);
void PaintLayersAddChangeListener(LayerManager* m, LayerChangeCallback callback, void* user);
// Kept for its place in the group: always 0.
int32_t PaintLayersReserved(LayerManager* m);
}
