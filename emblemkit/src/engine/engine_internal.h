// Helpers shared by the engine's source files.
#pragma once
#include <stdint.h>

#include "paint_engine.h"

namespace emblemkit {

// The engine's trackers all use tiles of this size.
constexpr int32_t kTileSize = 32;

// A new plane with the same size and bytes, or null.
CorvanePlane* DuplicatePlane(const CorvanePlane* plane);
// A new plane of width x height holding source over the common area and fill elsewhere.
CorvanePlane* PlaneOfSize(const CorvanePlane* source, int32_t width, int32_t height, uint8_t fill);

bool EnsureUndoTracker(PaintEngine* engine);
CorvanePlane* EnsureCoverage(PaintEngine* engine);
// Clears the rectangle of the plane (clipped to it).
void ClearPlaneRect(CorvanePlane* plane, const int32_t* rect);
// The rectangle of a tip whose top-left corner is (left, top), clipped to the
// document, marked in the display and document trackers; false when nothing
// of it is inside (nothing is marked then).
bool MarkTipRect(PaintEngine* engine, const CorvanePlane* tip, int64_t left, int64_t top, int32_t* rect);
// Before the alpha plane changes: its snapshot when none exists, then the changed flag.
void TouchAlphaPlane(PaintEngine* engine);

// Selection snapshots: the mask with its offsets and covers-all flag, and the
// texture. Taking one clears its changed flag; touching takes the missing one
// and sets the flag.
void SelectionSnapshotMask(PaintSelection* selection);
void SelectionSnapshotTexture(PaintSelection* selection);
void SelectionTouchMask(PaintSelection* selection);
void SelectionTouchTexture(PaintSelection* selection);
// The flood selection (8-connected, seed colour fixed) from (x, y) over the
// image into the plane with 255; bytes of 255 count as visited.
void FloodPlane(const WrenImage* image, CorvanePlane* plane, int32_t x, int32_t y, float tolerance);
// After every change of the mask or the offset: an all-zero mask selects all.
void SelectionNormalise(PaintSelection* selection);

}  // namespace emblemkit
