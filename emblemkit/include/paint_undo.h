// Undo records of the paint engine: the changes of one step as a byte record
// that applies backwards (undo) or forwards (redo), and the records of a
// document resize and of a selection resize. Records are sequences of labelled
// sections, multi-byte values 32-bit little-endian; sizes are 64-bit.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "paint_engine.h"
#include "wrenmix.h"

// The step's record: bytes needed, and the record written into buffer (0 when
// the buffer is smaller than the size; then nothing changes). Writing closes the step.
uint64_t PaintEngineUndoSize(PaintEngine* engine);
uint64_t PaintEngineWriteUndo(PaintEngine* engine, uint8_t* buffer, uint64_t size);
// Apply a record; answer the bytes read, 0 for a wrong header or missing argument.
uint64_t PaintEngineUndo(PaintEngine* engine, const uint8_t* record, uint64_t length);
uint64_t PaintEngineRedo(PaintEngine* engine, const uint8_t* record, uint64_t length);
// Closes the step without a record.
void PaintEngineCommitStep(PaintEngine* engine);

// Resize of the document image. The holder owns the document image (one
// reference); it must hold the engine's image and receives the new one. Bounds
// and canvas are left, top, right, bottom; the canvas in the old document's
// coordinates. scale 1 scales the old bounds into the canvas size, 0 crops or
// extends. 1 on success; on failure nothing changes.
int32_t PaintEngineResize(PaintEngine* engine, WrenImage** holder, const int32_t* oldBounds, const int32_t* canvas,
                          int32_t scale);
uint64_t PaintEngineResizeUndoSize(PaintEngine* engine);
uint64_t PaintEngineWriteResizeUndo(PaintEngine* engine, const int32_t* oldBounds, const int32_t* canvas,
                                    int32_t scale, uint8_t* buffer, uint64_t size);
uint64_t PaintEngineUndoResize(PaintEngine* engine, WrenImage** holder, const uint8_t* record, uint64_t length);
uint64_t PaintEngineRedoResize(PaintEngine* engine, WrenImage** holder, const uint8_t* record, uint64_t length);

// The same for the selection record's mask and texture.
int32_t SelectionResize(PaintSelection* selection, const int32_t* oldBounds, const int32_t* canvas, int32_t scale);
uint64_t SelectionResizeUndoSize(PaintSelection* selection);
uint64_t SelectionWriteResizeUndo(PaintSelection* selection, const int32_t* oldBounds, const int32_t* canvas,
                                  int32_t scale, uint8_t* buffer, uint64_t size);
uint64_t SelectionUndoResize(PaintSelection* selection, const uint8_t* record, uint64_t length);
uint64_t SelectionRedoResize(PaintSelection* selection, const uint8_t* record, uint64_t length);

// Pixels as packed rows: width x 4 bytes per row for images, width bytes for planes.
void ImageToRaw(uint8_t* buffer, const WrenImage* image);
void RawToImage(WrenImage* image, const uint8_t* buffer);
void PlaneToRaw(uint8_t* buffer, const CorvanePlane* plane);
void RawToPlane(CorvanePlane* plane, const uint8_t* buffer);

// Byte offsets of the image resize record.
namespace paint_resize_record {
constexpr uint64_t kLabel = 0, kOldBounds = 24, kCanvas = 40, kScale = 56, kTilesLabel = 60, kSize = 73,
                   kPixels = 81;
}
