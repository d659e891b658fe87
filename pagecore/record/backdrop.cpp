// The page backdrop and the gradient painters over the image library.
#include <atomic>
#include <cstring>

#include "colour_access.h"
#include "corvane.h"
#include "engine_settings.h"
#include "fill_paint.h"
#include "layout_ops.h"
#include "page_pool.h"
#include "wrenmix.h"

namespace {

std::atomic<int> g_outputHook{0};
// Stays null until CgSetBackgroundLoader is called; LayoutDrawBackdrop then skips the load but
// still paints the pattern.
std::atomic<BackgroundLoader> g_backgroundLoader{nullptr};

// A gradient painter's pool block: this header, then the library's painter,
// both aligned to 8 bytes inside the block (pool blocks are aligned to 4).
struct GradientBlock {
    FillPainter base;  // first: the compositor sees a FillPainter
    PagePool* pool;
    // The address as PagePoolAlloc gave it, which may lie below this header because of the
    // rounding; PagePoolFree needs this one.
    void* poolBlock;
    void* painter;
};

void paintRowThunk(FillPainter* painter, uint32_t* out, int column, int row, int width) {
    auto* g = reinterpret_cast<GradientBlock*>(painter);
    CorvanePainterPaintRow(g->painter, out, column, row, width, 0);
}

// Rounds up to a multiple of 8, adding at most 7: 0x1004 becomes 0x1008, and 0x1008 stays.
inline uint8_t* align8(void* p) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<uint8_t*>((v + 7) & ~uintptr_t(7));
}

PagePool* poolOf(LAYOUT_REC* page) {
    LayoutWorkBlock* w = page ? LayoutGetWorkBlock(page) : nullptr;
    return w ? w->pagePool : nullptr;
}

// Builds header and library painter in a single pool block and returns the header's first member.
// Null means no page, work block or pool, no usable painter size, or no room. A painter made here
// is ended and freed by GradientPainterDestroy.
FillPainter* makePainter(LAYOUT_REC* page, WrenImage* image, const RGBX* c0, const RGBX* c1, const RGBX* c2,
                         int start, int end, int angle, int width, int height, int cycle, int kind, int dither) {
    PagePool* pool = poolOf(page);
    if (!pool) return nullptr;
    const int32_t size = CorvanePainterSize();
    if (size <= 0) return nullptr;
    // The 16 spare bytes cover both roundings, of the header and of the painter behind it, which
    // take at most 7 bytes each.
    const uint32_t bytes = uint32_t(sizeof(GradientBlock)) + uint32_t(size) + 16;
    void* block = PagePoolAlloc(pool, bytes);
    if (!block) return nullptr;
    auto* g = reinterpret_cast<GradientBlock*>(align8(block));
    g->base.paintRow = paintRowThunk;
    g->base.state = g;
    g->pool = pool;
    g->poolBlock = block;
    g->painter = align8(reinterpret_cast<uint8_t*>(g) + sizeof(GradientBlock));
    uint32_t cv[3];
    // A colour that was not given stays a null pointer for the library; converting it would give
    // 0, which is a colour value of its own.
    const uint32_t* cp[3] = {nullptr, nullptr, nullptr};
    const RGBX* in[3] = {c0, c1, c2};
    for (int i = 0; i < 3; ++i)
        if (in[i]) {
            cv[i] = ColorToCorvaneColor(in[i]);
            cp[i] = &cv[i];
        }
    CorvanePainterSetup(g->painter, image, cp[0], cp[1], cp[2], start, end, angle, width, height, cycle, kind, dither);
    return &g->base;
}

// Must run between lock and unlock, since the rows are addressed through the lock's base and
// stride.
void paintLockedRows(FillPainter* painter, const WrenLockInfo& li) {
    for (int y = 0; y < li.height; ++y) {
        uint32_t* row = li.base ? reinterpret_cast<uint32_t*>(li.base + ptrdiff_t(y) * li.stride) : nullptr;
        if (row) GradientPainterPaintRow(painter, row, 0, y, li.width, 0);
    }
}

}  // namespace

// The x field runs opposite to alpha: 0 becomes 255. Red 255, green 128, blue 0 and x 0 give
// 0xFFFF8000; a null colour gives 0.
uint32_t ColorToCorvaneColor(const RGBX* c) {
    if (!c) return 0;
    return uint32_t(c->b) | uint32_t(c->g) << 8 | uint32_t(c->r) << 16 | uint32_t(255 - c->x) << 24;
}

FillPainter* GradientPainterCreate(LAYOUT_REC* page, WrenImage* image, const RGBX* colour0, const RGBX* colour1,
                                   const RGBX* colour2, int start, int end, int angle, int width, int height,
                                   int cycle, int kind) {
    return makePainter(page, image, colour0, colour1, colour2, start, end, angle, width, height, cycle, kind,
                       CgSettings().videoDither);
}

void GradientPainterPaintRow(FillPainter* painter, uint32_t* row, int column, int rowIndex, int width, int) {
    if (painter && row) painter->paintRow(painter, row, column, rowIndex, width);
}

// The library's painter lives inside the pool block, so it is ended before the block is freed. The
// pool comes from the header, not from the page argument. Painters of other origin have no such
// header and must not be passed.
void GradientPainterDestroy(LAYOUT_REC*, FillPainter* painter) {
    if (!painter) return;
    auto* g = reinterpret_cast<GradientBlock*>(painter);
    CorvanePainterEnd(g->painter);
    PagePoolFree(g->pool, g->poolBlock);
}

void ImagePaintGradientFill(LAYOUT_REC* page, WrenImage* image, const RGBX* colour0, const RGBX* colour1, int start,
                            int end, int angle, int cycle, int kind, int16_t noDither) {
    if (!image) return;
    WrenLockInfo li{};
    if (!WrenImageLock(&li, image, 0)) {
        WrenImageUnlock(&li);
        return;
    }
    // A nonzero noDither passes -1 in place of the dither setting. If no painter can be made, the
    // image is left as it was, and the unlock and destroy below still run.
    FillPainter* painter = makePainter(page, image, colour0, colour1, nullptr, start, end, angle, image->width,
                                       image->height, cycle, kind, noDither ? -1 : CgSettings().videoDither);
    if (painter) paintLockedRows(painter, li);
    WrenImageUnlock(&li);
    GradientPainterDestroy(page, painter);
}

void LayoutPaintBackdropFill(LAYOUT_REC* page, WrenImage* image) {
    if (!page) return;
    if (!image) image = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    if (!image) return;
    int flat = 0;
    // A null result has two meanings, told apart by flat: when it is set, the image gets the
    // page's fill colour.
    FillPainter* painter = FillPainterCreateEx(page, nullptr, COLOUR_KIND_BACKDROP, image->width, image->height, 0, 1,
                                               &flat);
    if (!painter) {
        if (flat) WrenImageFillPixel(image, LayoutGetFillColor(page));
        return;  // no pool block: the image stays unpainted
    }
    WrenLockInfo li{};
    if (WrenImageLock(&li, image, 0)) paintLockedRows(painter, li);
    WrenImageUnlock(&li);
    FillPainterDestroy(page, painter);
}

void LayoutPaintBackdropPattern(LAYOUT_REC* page, WrenImage* image) {
    if (!page || !image) return;
    const int pat = page->backDropPat;
    // The pattern number carries two values in its decimal digits: 23 passes 2 and 3.
    CorvanePaintPattern(image, pat / 10, pat % 10, ColorToCorvaneColor(&page->bkDropColor[0]),
                        ColorToCorvaneColor(&page->bkDropColor[1]), double(page->pixelAspect));
}

void CgSetOutputHookOn(int on) { g_outputHook = on ? 1 : 0; }
int CgOutputHookOn() { return g_outputHook; }

void ImageNotifyOutput(LAYOUT_REC*, WrenImage* image) {
    if (image && g_outputHook) WrenOutputImage(image);
}

void CgSetBackgroundLoader(BackgroundLoader loader) { g_backgroundLoader = loader; }

// Kind 3 paints the fill and then the pattern over it; other nonzero kinds load the image named in
// a record and put the pattern over that. Kind 0 or a missing record clears the image. Each of
// these paths ends in the output notice.
void LayoutDrawBackdrop(LAYOUT_REC* page, WrenImage* image) {
    if (!page || !image) return;
    if (page->backDrop == 3) {
        LayoutPaintBackdropFill(page, image);
        LayoutPaintBackdropPattern(page, image);
    } else if (page->backDrop != 0) {
        VLSHeader* v = LayoutFindVLSRecord(page, 0, 0, 0, 0);
        if (v) {
            // The name ends at its zero or at the end of the record.
            char name[261] = {};
            const int dataBytes = int(v->size) * LAYOUT_CELL_BYTES - VLS_HEADER_BYTES;
            // At most 260 characters are taken, so the last byte of name stays zero. A record too
            // small for its header makes n negative, and the name stays empty.
            const int n = dataBytes < int(sizeof name) - 1 ? dataBytes : int(sizeof name) - 1;
            const uint8_t* data = v->data;
            for (int i = 0; i < n && data[i]; ++i) name[i] = char(data[i]);
            // With the low bit set, the loader receives -1 for width and height instead of the
            // target's size.
            const bool own = (page->bkIMapMode & 1) != 0;
            if (BackgroundLoader load = g_backgroundLoader.load())
                load(page, image, name, 0, 0, 0, own ? -1 : image->width, own ? -1 : image->height, 0);
            LayoutPaintBackdropPattern(page, image);
        } else {
            WrenImageClear(image);
        }
    } else {
        WrenImageClear(image);
    }
    ImageNotifyOutput(page, image);
}
