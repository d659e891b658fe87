// The document's channels, the paint-setting setters and the clone and smear sources.
#include "engine_internal.h"
#include "paint_engine.h"
#include "view_rect.h"

using namespace emblemkit;

// Returns a new image of the engine's size that the caller owns, or null without a document or
// when the allocation fails. Uncommitted dabs are missing from it, since they still live in the
// coverage plane.
WrenImage* PaintEngineDuplicateImage(PaintEngine* e) {
    if (!e || !e->document) return nullptr;
    WrenImage* copy = WrenImageCreate(e->width, e->height, 1);
    if (copy) CopyViewPixels(copy, e->document);
    return copy;
}

void PaintEngineLoadImage(PaintEngine* e, WrenImage* source) {
    if (!e || !source || !e->document) return;
    CopyViewPixels(e->document, source);
    // The alpha plane is a separate copy that the compositors keep up to date, so it must be
    // rebuilt from the new pixels.
    if (e->alphaPlane) CorvaneChannelToPlane(e->alphaPlane, e->document, 3);
}

// A result that is not null is a fresh plane for the caller to free. Kinds 0 to 3 pick a channel
// of the document, 7 the selection mask, 8 the alpha plane and 9 the texture; another kind gives
// null.
CorvanePlane* PaintEngineCopyChannel(PaintEngine* e, int32_t kind) {
    if (!e || !e->document) return nullptr;
    PaintSelection* s = e->selection;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: {
        CorvanePlane* p = CorvanePlaneCreateLike(e->document);
        if (p && !CorvaneChannelToPlane(p, e->document, kind)) {
            CorvanePlaneFree(p);
            return nullptr;
        }
        return p;
    }
    case 7: {
        if (!s || !s->mask) return nullptr;
        CorvanePlane* p = CorvanePlaneCreate(e->width, e->height);
        if (!p) return nullptr;
        // The mask at its offset, inside the selection bounds only.
        int32_t b[4];
        PaintEngineUpdateSelectionBounds(e, b);
        if (CorvanePlane* inside = CorvanePlaneView(p)) {
            // Coordinates in the restricted view start at the corner of the bounds, so the mask
            // offset is made relative to it: offset 10 with a left bound of 30 is passed as -20.
            if (CorvanePlaneRestrict(inside, b[0], b[1], b[2], b[3]))
                CorvanePlaneCopyOffset(inside, s->mask, s->offsetX - b[0], s->offsetY - b[1]);
            CorvanePlaneFree(inside);
        }
        return p;
    }
    case 8:
        return DuplicatePlane(e->alphaPlane);
    case 9:
        return s ? DuplicatePlane(s->texture) : nullptr;
    default:
        return nullptr;
    }
}

void PaintEngineSetTexture(PaintEngine* e, const CorvanePlane* plane) {
    PaintSelection* s = e ? e->selection : nullptr;
    if (!s || !s->texture || !plane) return;
    // Comes before the write: Cancel brings the texture back from savedTexture, which must hold
    // the old pixels.
    SelectionTouchTexture(s);
    // A plane of another size changes only the common area.
    CorvanePlaneCopy(s->texture, plane);
}

int32_t PaintEngineSetChannel(PaintEngine* e, int32_t kind, const CorvanePlane* plane) {
    if (!e || !plane || !e->document) return 0;
    // Tested before the commit, so an unknown kind leaves pending dabs pending.
    if (!(kind >= 0 && kind <= 3) && kind != 7 && kind != 8 && kind != 9) return 0;
    // Pending dabs are composited through the mask, the texture and the alpha plane, so they must
    // land before one of these is replaced.
    PaintEngineCommit(e);
    PaintSelection* s = e->selection;
    switch (kind) {
    case 7: {
        if (!s || !s->mask) return 0;
        SelectionTouchMask(s);
        s->offsetX = s->offsetY = 0;
        int32_t value = -1;
        if (CorvanePlaneIsUniform(plane, &value) && value == 0) {
            // Select none: the record then covers all.
            CorvanePlaneFill(s->mask, 0);
            SelectionNormalise(s);
            return 1;
        }
        // The mask keeps the document's size; outside the plane nothing is selected.
        CorvanePlaneFill(s->mask, 0);
        CorvanePlaneCopy(s->mask, plane);
        // CompositeCoverage skips the mask while coversAll is set, and the cached bounds still
        // describe the old mask.
        s->coversAll = 0;
        s->boundsValid = 0;
        return 1;
    }
    case 8:
        if (!e->alphaPlane) return 0;
        TouchAlphaPlane(e);
        CorvanePlaneCopy(e->alphaPlane, plane);
        return 1;
    case 9:
        if (!s || !s->texture) return 0;
        PaintEngineSetTexture(e, plane);
        return 1;
    default:
        return CorvanePlaneToChannel(e->document, plane, kind);
    }
}

// Pending dabs read the setting only when they are composited, so this setter and those after it
// commit first, and dabs already made keep the old value. An equal value returns early and leaves
// the pending work open.
void PaintEngineSetOpacity(PaintEngine* e, uint8_t v) {
    if (!e || e->settings.opacity == v) return;
    PaintEngineCommit(e);
    e->settings.opacity = v;
}

void PaintEngineSetSecondOpacity(PaintEngine* e, uint8_t v) {
    if (!e || e->settings.secondOpacity == v) return;
    PaintEngineCommit(e);
    e->settings.secondOpacity = v;
}

void PaintEngineSetTextureStrength(PaintEngine* e, uint8_t v) {
    if (!e || e->settings.textureStrength == v) return;
    PaintEngineCommit(e);
    e->settings.textureStrength = v;
}

void PaintEngineSetColour(PaintEngine* e, uint32_t v) {
    if (!e || e->settings.colour == v) return;
    PaintEngineCommit(e);
    e->settings.colour = v;
}

void PaintEngineSetSecondColour(PaintEngine* e, uint32_t v) {
    if (!e || e->settings.secondColour == v) return;
    PaintEngineCommit(e);
    e->settings.secondColour = v;
}

void PaintEngineSetChannelMask(PaintEngine* e, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    if (!e) return;
    PaintSettings& s = e->settings;
    // Flags become 0 or 1 before the comparison, so passing 5 for an enabled channel does not
    // force a commit.
    const int32_t r = red ? 1 : 0, g = green ? 1 : 0, b = blue ? 1 : 0, a = alpha ? 1 : 0;
    if (s.redEnabled == r && s.greenEnabled == g && s.blueEnabled == b && s.alphaEnabled == a) return;
    PaintEngineCommit(e);
    s.redEnabled = r;
    s.greenEnabled = g;
    s.blueEnabled = b;
    s.alphaEnabled = a;
}

namespace {

void holdSource(WrenImage** slot, WrenImage* image) {
    if (*slot == image) return;
    // The new reference is taken before the old one is released, so the count of the new image
    // cannot drop to zero in between.
    WrenImageAddRef(image);
    WrenImageFree(*slot);
    *slot = image;
}

}  // namespace

void PaintEngineSetCloneImage(PaintEngine* e, WrenImage* image) {
    if (e) holdSource(&e->source, image ? image : e->document);
}

// The compositors sample column x + offset - origin: at x 50 with offset 10 and origin 20 that is
// 40. A null offset changes nothing.
void PaintEngineSetCloneOffset(PaintEngine* e, const PaintPoint* offset) {
    if (!e || !offset) return;
    e->sourceOffsetX = offset->x;
    e->sourceOffsetY = offset->y;
}

void PaintEngineSetCloneOriginPoint(PaintEngine* e, const PaintPoint* origin) {
    if (!e || !origin) return;
    e->sourceOriginX = origin->x;
    e->sourceOriginY = origin->y;
}

void PaintEngineSetCloneTile(PaintEngine* e, int32_t tile) {
    if (e) e->sourceTile = tile ? 1 : 0;
}

// A null image selects the document, while a null offset keeps the earlier one.
void PaintEngineSetCloneSource(PaintEngine* e, WrenImage* image, const PaintPoint* offset) {
    PaintEngineSetCloneImage(e, image);
    PaintEngineSetCloneOffset(e, offset);
}

PaintEngine* PaintEngineSetCloneOrigin(PaintEngine* e, const PaintPoint* origin, int32_t tile) {
    if (!e) return nullptr;
    PaintEngineSetCloneOriginPoint(e, origin);
    PaintEngineSetCloneTile(e, tile);
    return e;
}

// Ends a temporary source by releasing it and moving the saved reference back. Without a saved
// source it does nothing, so Commit and Cancel can call it unconditionally.
void PaintEngineRestoreSource(PaintEngine* e) {
    if (!e || !e->savedSourceSet) return;
    e->savedSourceSet = 0;
    WrenImageFree(e->source);
    e->source = e->savedSource;
    e->savedSource = nullptr;
    e->sourceOffsetX = e->savedSourceOffsetX;
    e->sourceOffsetY = e->savedSourceOffsetY;
    e->sourceOriginX = e->savedSourceOriginX;
    e->sourceOriginY = e->savedSourceOriginY;
    e->sourceTile = e->savedSourceTile;
}

int32_t PaintEngineSetSourceImage(PaintEngine* e, WrenImage* image, int32_t first, int32_t second) {
    if (!e) return 0;
    holdSource(&e->smearSource, image ? image : e->document);
    e->smearFlags[0] = first ? 1 : 0;
    e->smearFlags[1] = second ? 1 : 0;
    return e->smearFlags[1];
}
