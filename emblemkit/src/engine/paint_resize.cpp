// Resize of the document image and of the selection, and their undo records
// holding the whole old state as plain bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dirty_rectangle_layer.h"
#include "engine_internal.h"
#include "paint_undo.h"
#include "undo_bytes.h"
#include "wrenmix_view.h"

using namespace emblemkit;
namespace rec = paint_resize_record;

namespace {

// sizeof counts the closing zero of a label, so this one takes 24 bytes and the next 19. The
// checks below depend on that count.
constexpr char kImageHeader[] = "PaintEngine Resize Undo";
constexpr char kSelectionHeader[] = "Shared Resize Undo";

// The fixed layout of the image record follows from its labels and fields.
static_assert(sizeof(kImageHeader) == rec::kOldBounds, "the old bounds follow the label");
// With the 24-byte label, the old bounds start at 24, the canvas at 40, the scale flag at 56 and
// the pixels label at 60.
static_assert(rec::kOldBounds + 16 == rec::kCanvas && rec::kCanvas + 16 == rec::kScale, "two rectangles");
static_assert(rec::kScale + 4 == rec::kTilesLabel, "the scale flag is one word");
static_assert(rec::kTilesLabel + sizeof(kUndoTilesLabel) == rec::kSize, "the size follows the pixels label");
static_assert(rec::kSize + 8 == rec::kPixels, "width and height precede the pixels");
// 36 is two rectangles of 16 bytes and the scale word; SelectionResizeUndoSize starts from the
// resulting 55.
static_assert(sizeof(kSelectionHeader) + 36 == 55, "the selection record's fixed part");

// Two sides at this limit give 2^32 pixels, which is why byte counts here are computed in 64 bits.
constexpr int32_t kMaxSide = 65536;

// Both factors are widened before the product, which could overflow 32 bits.
uint64_t planeBytes(const CorvanePlane* p) { return uint64_t(p->width) * uint64_t(p->height); }

// The canvas's size, or false when it is empty or larger than an image may be.
bool canvasSize(const int32_t* canvas, int32_t* width, int32_t* height) {
    // The edges are ordered left, top, right, bottom, with right and bottom exclusive: {-10, -5,
    // 90, 45} is 100 x 50. The subtraction is done in 64 bits so that far-apart edges cannot
    // overflow.
    const int64_t w = int64_t(canvas[2]) - canvas[0], h = int64_t(canvas[3]) - canvas[1];
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

// a ∩ b in 64 bits; false when empty.
bool intersect(const int32_t* a, const int32_t* b, int64_t* out) {
    out[0] = std::max<int64_t>(a[0], b[0]);
    out[1] = std::max<int64_t>(a[1], b[1]);
    out[2] = std::min<int64_t>(a[2], b[2]);
    out[3] = std::min<int64_t>(a[3], b[3]);
    return out[0] < out[2] && out[1] < out[3];
}

// The stride counts bytes, so the row is found through a byte pointer before going back to pixels.
uint32_t* pixelRow(WrenImage* im, int64_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(im->pixels) + ptrdiff_t(y) * im->stride);
}

// The part of a ∩ b inside an old image of width x height; false when empty.
bool copiedArea(const int32_t* a, const int32_t* b, int32_t width, int32_t height, int64_t* r) {
    const int32_t whole[4] = {0, 0, width, height};
    int64_t i[4];
    if (!intersect(a, b, i)) return false;
    // Narrowing loses nothing, as each edge of the intersection is one of the 32-bit inputs.
    const int32_t i32[4] = {int32_t(i[0]), int32_t(i[1]), int32_t(i[2]), int32_t(i[3])};
    return intersect(i32, whole, r);
}

// Copies old pixels of rectangle a ∩ b to their place minus b's corner.
void copyImageArea(WrenImage* to, WrenImage* from, const int32_t* a, const int32_t* b) {
    int64_t r[4];
    // The area lies inside the old image and inside b, and the new image has the size of b, so
    // neither side of the copy leaves its rows. With b starting at (-10, -5), old pixel (0, 0)
    // lands at (10, 5). New pixels without an old counterpart are not written.
    if (!copiedArea(a, b, from->width, from->height, r)) return;
    for (int64_t y = r[1]; y < r[3]; ++y)
        std::memcpy(pixelRow(to, y - b[1]) + (r[0] - b[0]), pixelRow(from, y) + r[0], size_t(r[2] - r[0]) * 4);
}

void copyPlaneArea(CorvanePlane* to, const CorvanePlane* from, const int32_t* a, const int32_t* b) {
    int64_t r[4];
    if (!copiedArea(a, b, from->width, from->height, r)) return;
    // Same shift as for the image, but a plane has one byte per pixel, so the row length is not
    // multiplied by 4.
    for (int64_t y = r[1]; y < r[3]; ++y)
        std::memcpy(to->rows + ptrdiff_t(y - b[1]) * to->pitch + (r[0] - b[0]),
                    from->rows + ptrdiff_t(y) * from->pitch + r[0], size_t(r[2] - r[0]));
}

// Rectangle a of the old plane (clipped to it) scaled into the whole new plane.
void scalePlaneArea(CorvanePlane* to, const CorvanePlane* from, const int32_t* a) {
    const int32_t whole[4] = {0, 0, from->width, from->height};
    int64_t r[4];
    // With nothing of a inside the old plane, the new plane keeps the content it was created with.
    if (!intersect(a, whole, r)) return;
    const int32_t src[4] = {int32_t(r[0]), int32_t(r[1]), int32_t(r[2]), int32_t(r[3])};
    const int32_t dst[4] = {0, 0, to->width, to->height};
    CorvanePlaneScaleRect(to, dst, from, src);
}

bool scaleImageArea(WrenImage* to, WrenImage* from, const int32_t* a) {
    const int32_t whole[4] = {0, 0, from->width, from->height};
    int64_t r[4];
    // An area wholly outside the old image counts as success, not failure: the resize goes on with
    // the new image as created.
    if (!intersect(a, whole, r)) return true;
    // WrenImageScale takes no source rectangle, so a view narrowed to the clipped area stands in
    // for one. The view is freed whether or not the scaling worked.
    WrenImage* view = WrenViewCreate(from);
    if (!view) return false;
    const bool ok = WrenViewRestrict(view, int32_t(r[0]), int32_t(r[1]), int32_t(r[2] - r[0]), int32_t(r[3] - r[1])) &&
                    WrenImageScale(to, view);
    WrenImageFree(view);
    return ok;
}

// What a new document image brings with it, made before anything changes.
struct NewDocument {
    // These belong to this struct until install hands them to the engine or discard releases them;
    // there is no destructor, so one of the two has to be called.
    WrenImage* image = nullptr;
    CorvanePlane* alpha = nullptr;
    DirtyRectangleLayer* tracker = nullptr;
    SavedDirtyRectangleLayer* undo = nullptr;
    WrenImage* view = nullptr;

    // Stores both arguments before any check, so that discard can release them after a failure.
    // Without a given plane, alpha is derived from the image as it is at this moment, so the
    // pixels should be in place or the plane refilled later.
    bool complete(WrenImage* made, CorvanePlane* plane) {
        image = made;
        alpha = plane;
        if (!image) return false;
        if (!alpha) alpha = CorvanePlaneFromAlpha(image);
        tracker = CreateDirtyRectangleLayer(image, kTileSize, kTileSize);
        undo = CreateSavedDirtyRectangleLayer(image, kTileSize, kTileSize);
        view = WrenViewCreate(image);
        return alpha && tracker->GetImage() && undo->GetImage() && view;
    }
    // Also runs on a partly filled document, where some members are still null. The image goes
    // last, after the objects made from it.
    void discard() {
        delete tracker;
        delete undo;
        WrenImageFree(view);
        CorvanePlaneFree(alpha);
        WrenImageFree(image);
    }
};

// Puts the new document into the engine and the holder; the old one is released.
void install(PaintEngine* e, WrenImage** holder, NewDocument& d) {
    // The extra reference keeps the display alive while it is detached; it is given back after the
    // display is attached again.
    WrenImage* display = e->display ? WrenImageAddRef(e->display) : nullptr;
    PaintEngineAttachDisplay(e, nullptr);
    // Stroke state and dab counters refer to the old document, so they are cleared before it is
    // replaced.
    PaintEngineReleaseStrokeState(e);
    e->firstDab = 0;
    e->uncommitted = 0;
    e->lastDabX = e->lastDabY = 0;
    delete e->documentTracker;
    WrenImageFree(e->documentView);
    std::free(e->lastStamp);
    e->lastStamp = nullptr;
    CorvanePlaneFree(e->alphaPlane);
    e->alphaChanged = 0;
    // ownsDocument has established that the holder and the engine point to the same image, so it
    // is freed once and both pointers are then set to the new one.
    WrenImageFree(*holder);
    *holder = d.image;
    e->document = d.image;
    e->width = d.image->width;
    e->height = d.image->height;
    e->documentTracker = d.tracker;
    e->undoTracker = d.undo;
    e->documentView = d.view;
    e->alphaPlane = d.alpha;
    PaintEngineSetCloneImage(e, nullptr);
    PaintEngineSetSourceImage(e, nullptr, 0, 0);
    // The display comes back only now, when the document, size and trackers are all the new ones,
    // and is then redrawn in full.
    if (display) {
        PaintEngineAttachDisplay(e, display);
        WrenImageFree(display);
        PaintEngineRefreshAll(e);
    }
}

// The holder must contain the very image the engine works on; otherwise install would free one
// image and leave the engine's own behind.
bool ownsDocument(PaintEngine* e, WrenImage** holder) { return e && holder && *holder && *holder == e->document; }

// A record that ends early gives false and may leave the rectangle partly filled, so callers drop
// the values on failure.
bool readRect(ByteReader& r, int32_t* rect) {
    for (int i = 0; i < 4; ++i)
        if (!r.i32(rect + i)) return false;
    return true;
}

// Header, old bounds, canvas and scale flag of either resize record.
bool readResizeHead(ByteReader& r, const char* label, int32_t* a, int32_t* b, int32_t* scale) {
    // The order of these reads is the record's layout and must match writeResizeHead.
    return r.label(label) && readRect(r, a) && readRect(r, b) && r.i32(scale);
}

void writeResizeHead(ByteWriter& w, const char* label, const int32_t* a, const int32_t* b, int32_t scale) {
    w.label(label);
    for (int i = 0; i < 4; ++i) w.i32(a[i]);
    for (int i = 0; i < 4; ++i) w.i32(b[i]);
    // Any nonzero flag is stored as 1.
    w.i32(scale ? 1 : 0);
}

// A stored plane of a size that may be any; null when it does not fit the record.
const uint8_t* readPlane(ByteReader& r, int32_t* width, int32_t* height) {
    // The sides are limited before they are multiplied, so a damaged record cannot ask for more
    // than 2^32 bytes.
    if (!r.i32(width) || !r.i32(height) || *width <= 0 || *height <= 0 || *width > kMaxSide || *height > kMaxSide)
        return nullptr;
    return r.take(uint64_t(*width) * uint64_t(*height));
}

CorvanePlane* planeFrom(const uint8_t* bytes, int32_t width, int32_t height) {
    CorvanePlane* p = CorvanePlaneCreate(width, height);
    if (p) RawToPlane(p, bytes);
    return p;
}

// Width and height come first because readPlane needs them to know how many bytes follow.
void writePlane(ByteWriter& w, const CorvanePlane* p) {
    w.i32(p->width);
    w.i32(p->height);
    PlaneToRaw(w.take(planeBytes(p)), p);
}

}  // namespace

// a is the part of the old image that is used and b the new canvas, both in old image coordinates.
// With scale, a is stretched over the whole canvas; without it, the part of a inside b keeps its
// size and moves by b's corner. The engine is altered only by install, so a return of 0 leaves the
// document as it was.
int32_t PaintEngineResize(PaintEngine* e, WrenImage** holder, const int32_t* a, const int32_t* b, int32_t scale) {
    int32_t w = 0, h = 0;
    if (!ownsDocument(e, holder) || !a || !b || !canvasSize(b, &w, &h)) return 0;
    NewDocument d;
    WrenImage* image = WrenImageCreate(w, h, 1);
    CorvanePlane* alpha = e->alphaPlane ? CorvanePlaneCreate(w, h) : nullptr;
    if ((e->alphaPlane && !alpha) || !d.complete(image, alpha)) {
        d.discard();
        return 0;
    }
    if (scale) {
        if (!scaleImageArea(d.image, e->document, a)) {
            d.discard();
            return 0;
        }
    } else {
        copyImageArea(d.image, e->document, a, b);
    }
    // Without a plane in the engine, complete derived one before the old pixels were brought over,
    // so the other branch refills it from channel 3.
    if (e->alphaPlane) {
        if (scale) scalePlaneArea(d.alpha, e->alphaPlane, a);
        else copyPlaneArea(d.alpha, e->alphaPlane, a, b);
    } else {
        // Made from the new image, as at engine creation.
        CorvaneChannelToPlane(d.alpha, d.image, 3);
    }
    install(e, holder, d);
    return 1;
}

// Must agree with what PaintEngineWriteResizeUndo writes, which refuses smaller buffers. A 100 x
// 50 image takes kPixels + 20000 bytes, and a plane of the same size adds 5027, where 27 is its
// label and two size words.
uint64_t PaintEngineResizeUndoSize(PaintEngine* e) {
    if (!e || !e->document) return 0;
    uint64_t size = rec::kPixels + 4 * uint64_t(e->document->width) * uint64_t(e->document->height);
    if (e->alphaPlane) size += 27 + planeBytes(e->alphaPlane);
    return size;
}

uint64_t PaintEngineWriteResizeUndo(PaintEngine* e, const int32_t* a, const int32_t* b, int32_t scale,
                                    uint8_t* buffer, uint64_t size) {
    // Has to run before the resize, because it stores the document as it is now; a and b are only
    // recorded for the redo.
    if (!e || !e->document || !a || !b || !buffer || size < PaintEngineResizeUndoSize(e)) return 0;
    ByteWriter w(buffer, size);
    writeResizeHead(w, kImageHeader, a, b, scale);
    w.label(kUndoTilesLabel);
    w.i32(e->document->width);
    w.i32(e->document->height);
    ImageToRaw(w.take(4 * uint64_t(e->document->width) * uint64_t(e->document->height)), e->document);
    if (e->alphaPlane) {
        w.label(kUndoAlphaLabel);
        writePlane(w, e->alphaPlane);
    }
    return w.written();
}

uint64_t PaintEngineUndoResize(PaintEngine* e, WrenImage** holder, const uint8_t* record, uint64_t length) {
    if (!ownsDocument(e, holder) || !record || !length) return 0;
    ByteReader r(record, length);
    int32_t a[4], b[4], scale = 0, w = 0, h = 0;
    // The rectangles and flag are read just to get past them: the old size comes from the words
    // after the pixels label.
    if (!readResizeHead(r, kImageHeader, a, b, &scale) || !r.label(kUndoTilesLabel) || !r.i32(&w) || !r.i32(&h) || w <= 0 ||
        h <= 0 || w > kMaxSide || h > kMaxSide)
        return 0;
    const uint8_t* pixels = r.take(4 * uint64_t(w) * uint64_t(h));
    if (!pixels) return 0;
    // The alpha plane from its section when it fits the image, else from the image.
    CorvanePlane* alpha = nullptr;
    // The plane section is optional. If it is absent or of another size, alpha stays null and
    // complete derives the plane from the image; only a failed allocation ends the undo.
    if (r.label(kUndoAlphaLabel)) {
        int32_t pw = 0, ph = 0;
        const uint8_t* bytes = readPlane(r, &pw, &ph);
        if (bytes && pw == w && ph == h) {
            alpha = planeFrom(bytes, w, h);
            if (!alpha) return 0;
        } else {
            r.stop();
        }
    }
    WrenImage* image = WrenImageCreate(w, h, 1);
    // The pixels must be in before complete runs, since it may derive the alpha plane from them. A
    // null image is passed on too, so that discard still releases alpha.
    if (image) RawToImage(image, pixels);
    NewDocument d;
    if (!d.complete(image, alpha)) {
        d.discard();
        return 0;
    }
    install(e, holder, d);
    // Nonzero tells the caller of success and how much of the record was read.
    return r.consumed();
}

uint64_t PaintEngineRedoResize(PaintEngine* e, WrenImage** holder, const uint8_t* record, uint64_t length) {
    if (!record || !length) return 0;
    ByteReader r(record, length);
    int32_t a[4], b[4], scale = 0;
    if (!readResizeHead(r, kImageHeader, a, b, &scale)) return 0;
    // Redo repeats the resize on the current document from the head alone; the stored pixels are
    // not read.
    return PaintEngineResize(e, holder, a, b, scale) ? r.consumed() : 0;
}

int32_t SelectionResize(PaintSelection* s, const int32_t* a, const int32_t* b, int32_t scale) {
    int32_t w = 0, h = 0;
    if (!s || !a || !b || !canvasSize(b, &w, &h)) return 0;
    // A plane the selection lacks is not created. Both new planes exist before the old ones are
    // touched, so running out of memory changes nothing.
    CorvanePlane* mask = s->mask ? CorvanePlaneCreate(w, h) : nullptr;
    CorvanePlane* texture = s->texture ? CorvanePlaneCreate(w, h) : nullptr;
    if ((s->mask && !mask) || (s->texture && !texture)) {
        CorvanePlaneFree(mask);
        CorvanePlaneFree(texture);
        return 0;
    }
    if (mask) {
        // A selection covering everything is filled anew, so that areas added by a larger canvas
        // are selected too; a copy would leave them unwritten.
        if (s->coversAll) CorvanePlaneFill(mask, 255);
        else if (scale) scalePlaneArea(mask, s->mask, a);
        else copyPlaneArea(mask, s->mask, a, b);
    }
    // The texture only moves by the canvas corner, even when the mask is scaled.
    if (texture) CorvanePlaneCopyOffset(texture, s->texture, -b[0], -b[1]);
    // The saved planes have the old size and cannot serve the new canvas, so they go together with
    // their change flags.
    CorvanePlaneFree(s->savedMask);
    CorvanePlaneFree(s->savedTexture);
    s->savedMask = s->savedTexture = nullptr;
    s->maskChanged = s->textureChanged = 0;
    if (mask) {
        CorvanePlaneFree(s->mask);
        s->mask = mask;
    }
    if (texture) {
        CorvanePlaneFree(s->texture);
        s->texture = texture;
    }
    // The new planes are laid out from the canvas corner, so no offset remains, and the bounds of
    // the old mask no longer hold.
    s->offsetX = s->offsetY = 0;
    s->boundsValid = 0;
    return 1;
}

uint64_t SelectionResizeUndoSize(PaintSelection* s) {
    if (!s) return 0;
    uint64_t size = 55;
    // 35 is the label, three words for coversAll and the offsets, and two for the size; the
    // texture's 21 has only label and size. A selection with just a 100 x 50 mask needs 55 + 35 +
    // 5000 = 5090 bytes.
    if (s->mask) size += 35 + planeBytes(s->mask);
    if (s->texture) size += 21 + planeBytes(s->texture);
    return size;
}

uint64_t SelectionWriteResizeUndo(PaintSelection* s, const int32_t* a, const int32_t* b, int32_t scale,
                                  uint8_t* buffer, uint64_t size) {
    if (!s || !a || !b || !buffer || size < SelectionResizeUndoSize(s)) return 0;
    ByteWriter w(buffer, size);
    writeResizeHead(w, kSelectionHeader, a, b, scale);
    // Each section appears only if its plane exists, and the mask precedes the texture;
    // SelectionUndoResize tests for the labels in this order.
    if (s->mask) {
        w.label(kUndoSelectionLabel);
        w.i32(int32_t(s->coversAll));
        w.i32(s->offsetX);
        w.i32(s->offsetY);
        writePlane(w, s->mask);
    }
    if (s->texture) {
        w.label(kUndoTextureLabel);
        writePlane(w, s->texture);
    }
    return w.written();
}

uint64_t SelectionUndoResize(PaintSelection* s, const uint8_t* record, uint64_t length) {
    if (!s || !record || !length) return 0;
    ByteReader r(record, length);
    int32_t a[4], b[4], scale = 0;
    if (!readResizeHead(r, kSelectionHeader, a, b, &scale)) return 0;
    // Both sections are read first: a section that does not fit changes nothing.
    int32_t coversAll = 0, ox = 0, oy = 0, mw = 0, mh = 0, tw = 0, th = 0;
    const uint8_t *maskBytes = nullptr, *textureBytes = nullptr;
    const bool hasMask = r.label(kUndoSelectionLabel);
    if (hasMask && !(r.i32(&coversAll) && r.i32(&ox) && r.i32(&oy) && (maskBytes = readPlane(r, &mw, &mh))))
        return 0;
    const bool hasTexture = r.label(kUndoTextureLabel);
    if (hasTexture && !(textureBytes = readPlane(r, &tw, &th))) return 0;
    // Built before the old planes are freed, so a failed allocation still leaves the selection
    // intact.
    CorvanePlane* mask = hasMask ? planeFrom(maskBytes, mw, mh) : nullptr;
    CorvanePlane* texture = hasTexture ? planeFrom(textureBytes, tw, th) : nullptr;
    if ((hasMask && !mask) || (hasTexture && !texture)) {
        CorvanePlaneFree(mask);
        CorvanePlaneFree(texture);
        return 0;
    }
    CorvanePlaneFree(s->savedMask);
    CorvanePlaneFree(s->savedTexture);
    s->savedMask = s->savedTexture = nullptr;
    s->maskChanged = s->textureChanged = 0;
    // Both planes are replaced even if the record lacks a section: a missing section means the old
    // state had no such plane, and the pointer becomes null.
    CorvanePlaneFree(s->mask);
    CorvanePlaneFree(s->texture);
    s->mask = mask;
    s->texture = texture;
    if (hasMask) {
        s->coversAll = uint32_t(coversAll ? 1 : 0);
        s->offsetX = ox;
        s->offsetY = oy;
    }
    s->boundsValid = 0;
    return r.consumed();
}

uint64_t SelectionRedoResize(PaintSelection* s, const uint8_t* record, uint64_t length) {
    if (!record || !length) return 0;
    ByteReader r(record, length);
    int32_t a[4], b[4], scale = 0;
    if (!readResizeHead(r, kSelectionHeader, a, b, &scale)) return 0;
    // Only the head is needed, as the resize is run again on the current planes; a null selection
    // is turned away by SelectionResize.
    return SelectionResize(s, a, b, scale) ? r.consumed() : 0;
}
