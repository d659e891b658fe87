// The texture or picture of a fill: prepared into the work block's own image
// (kept from fill to fill while name, mapping and size allow), and locked for
// the compositor.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine_util.h"
#include "glyph_paint.h"
#include "image_sources.h"
#include "layout_ops.h"
#include "layout_runtime.h"

namespace {

// Prepares the texture or picture named by a fill code and locks it in the FillContext for
// compositing. Loading decodes the code, sets origin and size, redraws the context's own image
// only if the held one does not serve, and then locks the image chosen. The lock lasts until
// RowStoreReleaseImage or the next load, and FillContextRelease also frees the image. The held
// painter and the small edge decoders at the end are separate helpers for the glyph passes.
bool sameNameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::tolower(uint8_t(*a)), cb = std::tolower(uint8_t(*b));
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

// The image name at the start of an extension record's data, within the record.
void recordName(const VLSHeader* v, char* out) {
    out[0] = 0;
    if (!v) return;
    // The record size counts cells and includes the header, so the header is taken off before the
    // name is measured.
    const size_t room = size_t(v->size) * LAYOUT_CELL_BYTES;
    if (room <= VLS_HEADER_BYTES) return;
    const char* data = reinterpret_cast<const char*>(v->data);
    // The length is capped by the record and by one less than the buffer, so an unterminated name
    // stops at the record's end and the closing zero still fits.
    const size_t n = strnlen(data, std::min(room - VLS_HEADER_BYTES, size_t(FILL_NAME_BYTES - 1)));
    std::memcpy(out, data, n);
    out[n] = 0;
}

bool lockImage(FillContext* fc, WrenImage* image) {
    if (!image) return false;
    // A lock without a base pointer counts as failed; it is undone and the lock info cleared, so
    // no stale pointer stays in the context.
    if (WrenImageLock(&fc->texture, image, 0) && fc->texture.base) return true;
    WrenImageUnlock(&fc->texture);
    fc->texture = WrenLockInfo{};
    return false;
}

}  // namespace

int FillLoadTextureImage(LAYOUT_REC* page, FillContext* fc, int kind, int code, int width, int height,
                         const EngineRect* rect) {
    if (!page || !fc) return 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    const bool picture = kind == FILL_KIND_PICTURE;
    // 1. Index, mapping and mode word of the code.
    const int index = picture ? (code & 0xFF) : (code & 0x3F);
    int mapping = code & 0xF000;
    // Either of the top two bits brings 0x2000 with it: 0x4000 becomes 0x6000, while 0x1000 stays
    // as it is.
    if (mapping >= 0x4000) mapping |= 0x2000;
    fc->textureIndex = index;
    fc->mapping = mapping;
    // The mode bits move up four places, so for a texture code bit 0x40 becomes 0x400, the bit
    // that sets cut below.
    fc->mode = picture ? (code & 0xF00) * 16 : (code & 0xFC0) * 16;
    fc->kind = kind;
    fc->cut = !picture && (fc->mode & 0x400) ? 1 : 0;
    fc->backgroundImage = w ? w->backdropImage : nullptr;
    // 2. Origin and size.
    const int originY = w ? w->renderOrigin[1] : 0;
    const int m = mapping & 0x3000;
    // These mappings start at the render origin and use the full page height, replacing the height
    // passed in; the others start at the top of the given rectangle when there is one.
    if (m == 0x1000 || m == 0x3000) {
        fc->originY = originY;
        height = page->pYLINES;
    } else {
        fc->originY = rect ? rect->top : originY;
    }
    // The own image is created at page size, so the prepared area is held within it.
    width = std::min<int>(width, page->pXPIXELS);
    height = std::min<int>(height, page->pYLINES);
    // 3-5. Prepare the named image unless the one held serves.
    const bool special = !picture && (index == FILL_TEXTURE_CUT || index == FILL_TEXTURE_BACKGROUND);
    if ((picture || index != 0) && !special) {
        VLSHeader* v = LayoutFindVLSRecord(page, picture ? 1 : 2, int16_t(index - 1), 0, 0);
        char name[FILL_NAME_BYTES];
        recordName(v, name);
        // With either top bit set the prepared size must match exactly; otherwise a larger one
        // serves. After 100 by 40, a request for 80 by 40 reuses the image only without those
        // bits.
        const bool exact = (mapping & 0xC000) != 0;
        const bool reuse = sameNameNoCase(name, fc->preparedName) && mapping == fc->preparedMapping &&
                           width <= fc->preparedWidth && height <= fc->preparedHeight &&
                           (!exact || (width == fc->preparedWidth && height == fc->preparedHeight));
        if (!reuse) {
            // The image is created once and kept for later fills, so a change of name or size only
            // redraws it.
            if (!fc->ownImage) fc->ownImage = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
            if (fc->ownImage) {
                LayoutFillImageFromRecord(page, fc->ownImage, v, width, height, mapping, picture ? 1 : 0);
                std::memcpy(fc->preparedName, name, sizeof name);
                fc->preparedWidth = width;
                fc->preparedHeight = height;
                fc->preparedMapping = mapping;
            }
        }
    }
    // 6. Lock the image of the fill.
    if (fc->locked) RowStoreReleaseImage(fc);
    // Index 0 locks nothing and leaves the flag at 0.
    bool locked = false;
    if (!picture && index == FILL_TEXTURE_BACKGROUND) locked = lockImage(fc, fc->backgroundImage);
    else if (index != 0) locked = lockImage(fc, fc->ownImage);
    fc->locked = locked ? 1 : 0;
    return index;
}

void RowStoreReleaseImage(FillContext* fc) {
    if (!fc) return;
    if (fc->locked) WrenImageUnlock(&fc->texture);
    fc->texture = WrenLockInfo{};
    fc->locked = 0;
}

void FillContextRelease(LayoutWorkBlock* w) {
    if (!w) return;
    FillContext& fc = w->fill;
    RowStoreReleaseImage(&fc);
    if (fc.ownImage) WrenImageFree(fc.ownImage);
    fc.ownImage = nullptr;
    fc.preparedName[0] = 0;
    // Zero sizes make the next load of a positive size fail the reuse test and prepare the image
    // again.
    fc.preparedWidth = fc.preparedHeight = fc.preparedMapping = 0;
}

// ---- held painters and style codes ----

namespace {
// The row asked for is ignored and the held row goes to the inner painter. The cast needs base to
// sit at the start of FillHeldPainter.
void heldPaintRow(FillPainter* painter, uint32_t* out, int column, int, int width) {
    auto* h = reinterpret_cast<FillHeldPainter*>(painter);
    if (h->inner) h->inner->paintRow(h->inner, out, column, h->row, width);
}
}  // namespace

// The inner painter is borrowed: its creator destroys it, and it must outlive the holder's use.
void FillHeldPainterInit(FillHeldPainter* h, FillPainter* inner, int row) {
    h->base.paintRow = heldPaintRow;
    h->base.state = h;
    h->inner = inner;
    h->row = row;
}
void FillHeldPainterStep(FillHeldPainter* h) { ++h->row; }

int DecodeEdgeTypeCode(int code, int* kind, int* extra) {
    const int k = code & 3;
    if (kind) *kind = k;
    if (extra) *extra = 0;
    return k;
}

int TEHasSpecialEdge(const TE_RECORD* te) {
    if (!te || te->txEdge == 0) return 0;
    return (te->txEdgeType & 3) == EDGE_TUBE && (te->txEdgeType & 0x88) ? 1 : 0;
}
