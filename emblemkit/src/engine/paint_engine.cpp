// The engine context: life cycle, display, commit and cancel.
#include "paint_engine.h"

#include <algorithm>
#include <cstdlib>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "view_rect.h"

using namespace emblemkit;

namespace emblemkit {

// Creates the tracker on first need. Commit calls this before it changes the document, because
// Cancel later restores tiles from the tracker.
bool EnsureUndoTracker(PaintEngine* e) {
    if (!e->undoTracker && e->document) e->undoTracker = CreateSavedDirtyRectangleLayer(e->document, kTileSize, kTileSize);
    return e->undoTracker != nullptr;
}

// The plane is made on first use and kept until the stroke state is released. It can be null when
// the allocation fails, so callers test it.
CorvanePlane* EnsureCoverage(PaintEngine* e) {
    if (!e->coverage) e->coverage = CorvanePlaneCreate(e->width, e->height);
    return e->coverage;
}

// Clips a tip placed at left, top to the document and marks the rest for display and commit. A 20
// wide tip at -5 marks columns 0 to 15. It returns false, with nothing marked, when the tip lies
// wholly outside.
bool MarkTipRect(PaintEngine* e, const CorvanePlane* tip, int64_t left, int64_t top, int32_t* rect) {
    // The sums are 64-bit and clamped before the cast, so a far-off position cannot wrap around
    // into the document.
    rect[0] = int32_t(std::clamp<int64_t>(left, 0, e->width));
    rect[1] = int32_t(std::clamp<int64_t>(top, 0, e->height));
    rect[2] = int32_t(std::clamp<int64_t>(left + tip->width, 0, e->width));
    rect[3] = int32_t(std::clamp<int64_t>(top + tip->height, 0, e->height));
    if (rect[0] >= rect[2] || rect[1] >= rect[3]) return false;
    if (e->displayTracker) e->displayTracker->MarkRect(rect);
    if (e->documentTracker) e->documentTracker->MarkRect(rect);
    return true;
}

void ClearPlaneRect(CorvanePlane* plane, const int32_t* rect) {
    CorvanePlane part{};
    int32_t r[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (!CorvanePlaneLock(plane, r, &part)) return;
    CorvanePlaneFill(&part, 0);
    CorvanePlaneUnlock(&part);
}

void TouchAlphaPlane(PaintEngine* e) {
    if (!e->alphaPlane) return;
    // Only the first touch takes a snapshot; later ones keep it, so Cancel goes back to the alpha
    // before the whole run of changes.
    if (!e->alphaSnapshot) e->alphaSnapshot = DuplicatePlane(e->alphaPlane);
    e->alphaChanged = 1;
}

}  // namespace emblemkit

namespace {

void dropImage(WrenImage** slot) {
    WrenImageFree(*slot);
    *slot = nullptr;
}

// The document is borrowed: no reference is taken here and Destroy releases none, so the caller
// must keep it alive as long as the engine.
PaintEngine* createEngine(WrenImage* document, const CorvanePlane* alpha, bool withSources) {
    if (!document || document->width <= 0 || document->height <= 0 || !document->pixels) return nullptr;
    // Zeroed memory makes every pointer null and every flag 0, which lets Destroy clean up an
    // engine that was only partly built.
    auto* e = static_cast<PaintEngine*>(std::calloc(1, sizeof(PaintEngine)));
    if (!e) return nullptr;
    e->document = document;
    e->width = document->width;
    e->height = document->height;
    e->documentTracker = CreateDirtyRectangleLayer(document, kTileSize, kTileSize);
    e->documentView = WrenViewCreate(document);
    // The alpha plane always has the document's size: every compositor reads it
    // at document coordinates. A given plane of another size covers only the
    // common area; the image's own alpha fills the rest.
    e->alphaPlane = CorvanePlaneFromAlpha(document);
    if (e->alphaPlane && alpha) CorvanePlaneCopy(e->alphaPlane, alpha);
    PaintSettings& s = e->settings;
    s.opacity = s.secondOpacity = 255;
    s.redEnabled = s.greenEnabled = s.blueEnabled = s.alphaEnabled = 1;
    // With nothing pending, a display update simply copies the document.
    s.current.compositor = RefreshDocumentRegion;
    if (withSources) {
        e->source = WrenImageAddRef(document);
        e->smearSource = WrenImageAddRef(document);
    }
    if (!e->documentView || !e->alphaPlane || !e->documentTracker->GetImage() || !EnsureUndoTracker(e) ||
        !e->undoTracker->GetImage()) {
        PaintEngineDestroy(&e);
        return nullptr;
    }
    return e;
}

}  // namespace

PaintEngine* PaintEngineCreate(WrenImage* document) { return createEngine(document, nullptr, true); }

PaintEngine* PaintEngineCreateWithAlphaPlane(WrenImage* document, const CorvanePlane* alpha) {
    return alpha ? createEngine(document, alpha, false) : nullptr;
}

// The other engine's alpha is copied into a plane of this engine's own, so later changes on one
// side do not reach the other.
PaintEngine* PaintEngineCreateSharingAlpha(PaintEngine* other, WrenImage* document) {
    return other && other->alphaPlane ? createEngine(document, other->alphaPlane, false) : nullptr;
}

// Returns null and also clears the caller's pointer, so a second call does nothing.
PaintEngine* PaintEngineDestroy(PaintEngine** holder) {
    if (!holder || !*holder) return nullptr;
    PaintEngine* e = *holder;
    // The display goes first: its hook points at this engine and hangs on the document, and must
    // not outlive the engine.
    PaintEngineAttachDisplay(e, nullptr);
    PaintEngineReleaseStrokeState(e);
    PaintEngineDropSelection(e);
    delete e->documentTracker;
    WrenImageFree(e->documentView);
    CorvanePlaneFree(e->alphaPlane);
    std::free(e->lastStamp);
    std::free(e);
    *holder = nullptr;
    return nullptr;
}

void PaintEngineReleaseStrokeState(PaintEngine* e) {
    if (!e) return;
    // Must run before the undo tracker is deleted, because the display update inside calls
    // EnsureUndoTracker and would create it again.
    PaintEngineHideBrushPreview(e);
    CorvanePlaneFree(e->coverage);
    // Pointers are cleared because the engine lives on after this call, and the Ensure functions
    // rebuild what they find null.
    e->coverage = nullptr;
    for (CorvanePlane*& tip : e->tips) {
        CorvanePlaneFree(tip);
        tip = nullptr;
    }
    delete e->undoTracker;
    e->undoTracker = nullptr;
    CorvanePlaneFree(e->alphaSnapshot);
    e->alphaSnapshot = nullptr;
    dropImage(&e->source);
    dropImage(&e->savedSource);
    e->savedSourceSet = 0;
    dropImage(&e->smearSource);
}

// Holds one display at a time. Null detaches and returns 0 if there was none; attaching the
// present display again changes nothing and returns 1.
int32_t PaintEngineAttachDisplay(PaintEngine* e, WrenImage* display) {
    if (!e) return 0;
    if (!display) {
        if (!e->display) return 0;
        // The document's hook is freed only when it is this engine's.
        WrenChangeHook* hook = e->document->changeHook;
        if (hook && hook->callback == DisplayChangeHook && hook->user == e) WrenImageSetChangeHook(e->document, nullptr);
        dropImage(&e->displayView);
        dropImage(&e->display);
        delete e->displayTracker;
        e->displayTracker = nullptr;
        return 1;
    }
    if (display == e->display) return 1;
    // The old display is let go before the hook is allocated, so after a failure the engine has no
    // display.
    PaintEngineAttachDisplay(e, nullptr);
    auto* hook = static_cast<WrenChangeHook*>(WrenAlloc(sizeof(WrenChangeHook)));
    if (!hook) return 0;
    hook->callback = DisplayChangeHook;
    hook->user = e;
    WrenImageSetChangeHook(e->document, hook);
    e->display = WrenImageAddRef(display);
    e->displayView = WrenViewCreate(display);
    e->displayTracker = CreateDirtyRectangleLayer(display, kTileSize, kTileSize);
    return 1;
}

// Runs when a changed part of the document view is flushed, and draws that part on the display
// with the current compositor. Pending dabs thus appear on screen while the document's own pixels
// stay unchanged.
void DisplayChangeHook(WrenImage* region, WrenChangeHook* hook) {
    auto* e = hook ? static_cast<PaintEngine*>(hook->user) : nullptr;
    if (!region || !e || !e->display || !e->displayView || !e->settings.current.compositor) return;
    int32_t changed[4], area[4];
    // The display can be smaller than the document, so the change is clipped to it.
    const int32_t whole[4] = {0, 0, e->display->width, e->display->height};
    if (!WrenViewGetRect(region, changed) || !IntersectRect(area, whole, changed)) return;
    if (!MarkViewRect(e->displayView, area)) return;
    e->settings.current.compositor(e, e->displayView);
    WrenViewFlush(e->displayView);
}

WrenImage* PaintEngineGetImage(PaintEngine* e) { return e ? e->document : nullptr; }
int32_t PaintEngineGetWidth(PaintEngine* e) { return e ? e->width : 0; }
int32_t PaintEngineGetHeight(PaintEngine* e) { return e ? e->height : 0; }

void PaintEngineUpdateDisplay(PaintEngine* e) {
    if (!e || !e->displayTracker || !e->documentView) return;
    EnsureUndoTracker(e);
    // Flushing the document view is what calls DisplayChangeHook; this loop draws nothing itself.
    for (DirtyRectangleIterator it(e->displayTracker); const int32_t* r = it.Current(); it.Next())
        if (MarkViewRect(e->documentView, r)) WrenViewFlush(e->documentView);
    e->displayTracker->ClearAll();
}

// Writes the pending work into the document through the compositor that previewed it. It returns
// at once when nothing is uncommitted, so setters can call it freely.
void PaintEngineCommit(PaintEngine* e) {
    if (!e || !e->uncommitted || !e->documentTracker) return;
    e->firstDab = 0;
    e->uncommitted = 0;
    EnsureUndoTracker(e);
    CorvanePlane* coverage = EnsureCoverage(e);
    PaintRegionCompositor compose = e->settings.current.compositor;
    DirtyRegionIterator regions(e->documentTracker);
    for (WrenImage* region; (region = regions.Current()); regions.Next()) {
        if (compose) compose(e, region);
        // Dabs reach the coverage only inside the tiles they mark: clearing
        // those clears the plane.
        int32_t r[4];
        if (coverage && WrenViewGetRect(region, r)) ClearPlaneRect(coverage, r);
    }
    // The tiles must reach the undo tracker before the document tracker is cleared, or Cancel
    // would not know they changed.
    if (e->undoTracker) e->undoTracker->MergeFrom(e->documentTracker);
    e->documentTracker->ClearAll();
    // Has to precede the display update below: the old compositor would lay its work a second time
    // over pixels that already contain it.
    e->settings.current.compositor = RefreshDocumentRegion;
    PaintEngineRestoreSource(e);
    PaintEngineUpdateDisplay(e);
}

// Goes back beyond the last commit, to the state the undo tracker, the alpha snapshot and the
// selection's saved planes hold. It only marks the display; PaintEngineCancelAndUpdate also
// redraws it.
void PaintEngineCancel(PaintEngine* e) {
    if (!e || !e->alphaPlane || !e->documentTracker) return;
    e->firstDab = 0;
    e->uncommitted = 0;
    if (!EnsureUndoTracker(e)) return;
    if (e->displayTracker) {
        // Both sets of tiles are handed to the display before they are cleared: committed tiles
        // are about to be restored, and pending ones still show the preview.
        e->displayTracker->MergeFrom(e->undoTracker);
        e->displayTracker->MergeFrom(e->documentTracker);
    }
    e->undoTracker->RestoreDirtyTiles();
    e->documentTracker->ClearAll();
    e->undoTracker->ClearAll();
    // Without a snapshot the present alpha becomes the state to return to. A used snapshot is
    // dropped, so the next touch takes a new one.
    if (!e->alphaSnapshot) {
        e->alphaSnapshot = DuplicatePlane(e->alphaPlane);
        e->alphaChanged = 0;
    } else if (e->alphaChanged) {
        CorvanePlaneCopy(e->alphaPlane, e->alphaSnapshot);
        CorvanePlaneFree(e->alphaSnapshot);
        e->alphaSnapshot = nullptr;
        e->alphaChanged = 0;
    }
    if (PaintSelection* s = e->selection) {
        if (!s->savedMask) {
            SelectionSnapshotMask(s);
        } else if (s->maskChanged) {
            CorvanePlaneCopy(s->mask, s->savedMask);
            s->offsetX = s->savedOffsetX;
            s->offsetY = s->savedOffsetY;
            // Offset and coversAll belong to the mask and return with it, while the cached bounds
            // must be worked out again.
            s->coversAll = uint32_t(s->savedCoversAll);
            CorvanePlaneFree(s->savedMask);
            s->savedMask = nullptr;
            s->maskChanged = 0;
            s->boundsValid = 0;
        }
        if (!s->savedTexture) {
            SelectionSnapshotTexture(s);
        } else if (s->textureChanged) {
            CorvanePlaneCopy(s->texture, s->savedTexture);
            CorvanePlaneFree(s->savedTexture);
            s->savedTexture = nullptr;
            s->textureChanged = 0;
        }
    }
    // The tile marks are gone by now, so the whole plane is cleared instead of single tiles.
    if (e->coverage) CorvanePlaneFill(e->coverage, 0);
    PaintEngineRestoreSource(e);
    e->settings.current.compositor = RefreshDocumentRegion;
}

void PaintEngineCancelAndUpdate(PaintEngine* e) {
    PaintEngineCancel(e);
    PaintEngineUpdateDisplay(e);
}

void PaintEngineRefreshAll(PaintEngine* e) {
    if (!e || !e->displayTracker) return;
    e->displayTracker->MarkAll();
    PaintEngineUpdateDisplay(e);
}

namespace {

// Shows the pixels of image (through its view) in region, over their common rectangle.
void refreshRegionFrom(WrenImage* image, WrenImage* view, WrenImage* region) {
    if (!image || !view || !region) return;
    int32_t r[4], area[4];
    const int32_t whole[4] = {0, 0, image->width, image->height};
    // The view is set to the same rectangle as the region's common part, so that pixels keep their
    // place in the copy.
    if (!WrenViewGetRect(region, r) || !IntersectRect(area, whole, r) || !MarkViewRect(view, area)) return;
    CopyViewPixels(region, view);
}

}  // namespace

// The compositor for the idle state, when the document itself is what should be seen.
void RefreshDocumentRegion(PaintEngine* e, WrenImage* region) {
    if (e) refreshRegionFrom(e->document, e->documentView, region);
}

void RefreshDisplayRegion(PaintEngine* e, WrenImage* region) {
    if (e) refreshRegionFrom(e->display, e->displayView, region);
}

void PaintEngineHideBrushPreview(PaintEngine* e) {
    if (!e) return;
    // The stamp's rectangle is marked before it is freed, so the update below covers the spot
    // where the preview was drawn.
    if (e->displayTracker && e->lastStamp) e->displayTracker->MarkRect(e->lastStamp);
    std::free(e->lastStamp);
    e->lastStamp = nullptr;
    e->settings.current.compositor = RefreshDocumentRegion;
    PaintEngineUpdateDisplay(e);
}
