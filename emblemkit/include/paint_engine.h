// The paint engine: plain functions over one context record that paints into
// one 32-bit document image. Every function takes the engine first (the
// creators excepted) and does nothing, answering 0 or null, when the engine or
// a required argument is null. Rectangles are left, top, right, bottom with
// right and bottom exclusive.
#pragma once
#include <stdint.h>

#include "corvane_plane.h"
#include "wrenmix.h"

class DirtyRectangleLayer;
class SavedDirtyRectangleLayer;
struct PaintEngine;
struct PaintSelection;

// A point of a stroke: 16.16 fixed point in document pixels; bits 16-23 of the
// pressure word hold the pressure 0..255 (the whole word is compared for the peak).
struct PaintStrokePoint {
    int32_t x;
    int32_t y;
    uint32_t pressure;
};
static_assert(sizeof(PaintStrokePoint) == 12, "a stroke point is three words");

// An integer point (clone offsets and origins).
struct PaintPoint {
    int32_t x;
    int32_t y;
};

// Lays dabs along a run of stroke points; answers the index reached.
typedef int32_t (*PaintSegmentPainter)(PaintEngine* engine, const PaintStrokePoint* points, int32_t count);
// Composites one rectangle, a view of the document or of the display.
typedef void (*PaintRegionCompositor)(PaintEngine* engine, WrenImage* region);
// Decides one pixel of a region: the destination pixel, the source pixel as it
// was, the alpha-plane pixel, then the coverage, selection, texture and texture
// strength bytes and whether the alpha plane is written.
typedef void (*PaintCombiner)(PaintEngine* engine, uint32_t* destination, uint32_t source, uint8_t* alphaPixel,
                              uint32_t coverage, uint32_t selection, uint32_t texture, uint32_t strength,
                              int32_t writeAlphaPlane);
// Writes the mode's result for one pixel (the low byte of value is the
// coverage) and answers nonzero, or answers 0 to leave the pixel as it was.
typedef int32_t (*PaintPixelOperation)(PaintEngine* engine, uint32_t* output, uint32_t input, uint32_t value);

// The three functions a paint mode installs for one purpose.
struct PaintFunctionSet {
    PaintRegionCompositor compositor;
    PaintCombiner combiner;
    PaintPixelOperation operation;
};

// The paint settings block, copied whole and compared field by field
// (PaintSettingsDiffer), never byte by byte over its padding.
struct PaintSettings {
    uint32_t colour;        // paint colour, a 32-bit pixel value
    uint32_t secondColour;  // second colour of the two-colour operations
    uint8_t opacity;
    uint8_t secondOpacity;
    uint8_t textureStrength;
    uint8_t spacing;        // dab spacing, percent of the brush size
    int32_t redEnabled;     // a disabled channel keeps its value in every operation
    int32_t greenEnabled;
    int32_t blueEnabled;
    int32_t alphaEnabled;
    int32_t writeAlphaPlane;  // the mode stores its resulting alpha in the alpha plane
    int32_t subPixel;         // dabs placed with eighth-pixel precision
    PaintSegmentPainter segmentPainter;
    PaintFunctionSet current;  // the functions in force
    PaintFunctionSet begin;    // installed by the brush preview
    PaintFunctionSet segment;  // installed for a stroke's segments
};

// The selection record, shared by count.
struct PaintSelection {
    int32_t references;        // starts at 1
    CorvanePlane* mask;        // 255 = fully selected
    CorvanePlane* texture;     // paper texture of the brush
    uint32_t coversAll;        // 1: everything is selected, the mask need not be read
    int32_t offsetX, offsetY;  // the mask's top-left pixel in document coordinates
    uint32_t brushMode;        // combine mode of the selection brush
    CorvanePlane* savedMask;
    int32_t savedOffsetX, savedOffsetY;
    int32_t savedCoversAll;
    int32_t maskChanged;
    CorvanePlane* savedTexture;
    int32_t textureChanged;
    int32_t bounds[4];         // cached bounds, clipped to the document
    uint32_t boundsValid;
};

struct PaintEngine {
    WrenImage* document;  // borrowed: the caller keeps it alive
    WrenImage* documentView;
    DirtyRectangleLayer* documentTracker;  // tiles painted since the last commit
    SavedDirtyRectangleLayer* undoTracker;  // tiles changed since the last checkpoint, with a snapshot
    CorvanePlane* alphaPlane;     // document-sized
    CorvanePlane* alphaSnapshot;  // taken before the first change after a checkpoint
    int32_t alphaChanged;
    int32_t width, height;
    WrenImage* display;  // referenced
    WrenImage* displayView;
    DirtyRectangleLayer* displayTracker;
    CorvanePlane* coverage;  // made on first need
    CorvanePlane* tips[64];  // the tip shifted by (dx, dy) eighths at dy * 8 + dx
    int32_t tipHotX, tipHotY;
    PaintSelection* selection;  // counted
    PaintSettings settings;
    int32_t* lastStamp;  // heap rectangle of the last dab or rendered area
    int32_t firstDab;
    int32_t uncommitted;
    int32_t lastDabX, lastDabY;  // 16.16
    uint32_t peakPressure;
    WrenImage* source;  // clone source or floating image, referenced
    int32_t sourceOffsetX, sourceOffsetY;
    int32_t sourceOriginX, sourceOriginY;
    int32_t sourceTile;
    int32_t savedSourceSet;
    WrenImage* savedSource;
    int32_t savedSourceOffsetX, savedSourceOffsetY;
    int32_t savedSourceOriginX, savedSourceOriginY;
    int32_t savedSourceTile;
    WrenImage* smearSource;  // referenced
    int32_t smearFlags[2];
};

// Life cycle.
PaintEngine* PaintEngineCreate(WrenImage* document);
// The alpha plane always has the document's size: the given plane (or the
// other engine's alpha plane) over the common area, the image's alpha elsewhere.
PaintEngine* PaintEngineCreateWithAlphaPlane(WrenImage* document, const CorvanePlane* alpha);
PaintEngine* PaintEngineCreateSharingAlpha(PaintEngine* other, WrenImage* document);
PaintEngine* PaintEngineDestroy(PaintEngine** holder);
void PaintEngineReleaseStrokeState(PaintEngine* engine);
int32_t PaintEngineAttachDisplay(PaintEngine* engine, WrenImage* display);
// The document image's change hook while a display is attached.
void DisplayChangeHook(WrenImage* region, WrenChangeHook* hook);

// Document and channels. Channel kinds: 0-3 blue, green, red, alpha of the
// document; 7 the selection mask; 8 the alpha plane; 9 the texture mask.
WrenImage* PaintEngineGetImage(PaintEngine* engine);
int32_t PaintEngineGetWidth(PaintEngine* engine);
int32_t PaintEngineGetHeight(PaintEngine* engine);
WrenImage* PaintEngineDuplicateImage(PaintEngine* engine);
void PaintEngineLoadImage(PaintEngine* engine, WrenImage* source);
CorvanePlane* PaintEngineCopyChannel(PaintEngine* engine, int32_t kind);
int32_t PaintEngineSetChannel(PaintEngine* engine, int32_t kind, const CorvanePlane* plane);
void PaintEngineSetTexture(PaintEngine* engine, const CorvanePlane* plane);

// The selection record.
PaintSelection* PaintSelectionCreate(int32_t width, int32_t height);
void PaintSelectionRelease(PaintSelection* selection);
CorvanePlane* PaintSelectionCopyMask(PaintSelection* selection, int32_t kind);
void PaintSelectionCrop(PaintSelection* selection, int32_t left, int32_t top, int32_t right, int32_t bottom);
void PaintSelectionCropBy(PaintSelection* selection, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t CropPlane(CorvanePlane** plane, int32_t left, int32_t top, int32_t right, int32_t bottom);
void PaintEngineSetSelection(PaintEngine* engine, PaintSelection* selection);
void PaintEngineDropSelection(PaintEngine* engine);
PaintSelection* PaintEngineGetSelection(PaintEngine* engine);
// Bounds of the selected mask bytes in document coordinates: the whole mask
// when everything is selected; the cached form is clipped to the document and
// answers the record.
void PaintEngineGetSelectionBounds(PaintEngine* engine, int32_t* rect);
PaintSelection* PaintEngineUpdateSelectionBounds(PaintEngine* engine, int32_t* rect);

// Paint settings: each setter commits pending dabs first when, and only when,
// its value changes.
void PaintEngineSetOpacity(PaintEngine* engine, uint8_t opacity);
void PaintEngineSetSecondOpacity(PaintEngine* engine, uint8_t opacity);
void PaintEngineSetTextureStrength(PaintEngine* engine, uint8_t strength);
void PaintEngineSetColour(PaintEngine* engine, uint32_t colour);
void PaintEngineSetSecondColour(PaintEngine* engine, uint32_t colour);
void PaintEngineSetChannelMask(PaintEngine* engine, int32_t red, int32_t green, int32_t blue, int32_t alpha);

// Clone and smear sources (null means the document image).
void PaintEngineSetCloneImage(PaintEngine* engine, WrenImage* image);
void PaintEngineSetCloneOffset(PaintEngine* engine, const PaintPoint* offset);
void PaintEngineSetCloneOriginPoint(PaintEngine* engine, const PaintPoint* origin);
void PaintEngineSetCloneTile(PaintEngine* engine, int32_t tile);
void PaintEngineSetCloneSource(PaintEngine* engine, WrenImage* image, const PaintPoint* offset);
PaintEngine* PaintEngineSetCloneOrigin(PaintEngine* engine, const PaintPoint* origin, int32_t tile);
void PaintEngineRestoreSource(PaintEngine* engine);
int32_t PaintEngineSetSourceImage(PaintEngine* engine, WrenImage* image, int32_t first, int32_t second);

// Commit, cancel and display.
void PaintEngineCommit(PaintEngine* engine);
void PaintEngineCancel(PaintEngine* engine);
void PaintEngineCancelAndUpdate(PaintEngine* engine);
void PaintEngineUpdateDisplay(PaintEngine* engine);
void PaintEngineRefreshAll(PaintEngine* engine);
void RefreshDocumentRegion(PaintEngine* engine, WrenImage* region);
void RefreshDisplayRegion(PaintEngine* engine, WrenImage* region);
// Removes the brush preview: its rectangle is refreshed in the display.
void PaintEngineHideBrushPreview(PaintEngine* engine);
