// Tube-edged characters: the glyph described to the 3D renderer, rendered and
// composited into the frame image at the glyph's position, clipped.
#include <algorithm>
#include <climits>

#include "api/font_call.h"
#include "colour_access.h"
#include "engine_util.h"
#include "layout_runtime.h"
#include "outside/solid_renderer.h"
#include "text/text_chars.h"
#include "text_glyphs.h"
#include "text_model.h"
#include "wrenmix.h"

// Draws one character as a solid glyph: an external renderer produces an image, which is blended
// into the frame image where the clip allows. TERender3DGlyph turns the edge type into a mode,
// fetches the bound renderer and calls render under the engine lock. render then sets font, glyph,
// colours and lights before asking for pixels, because the renderer keeps these settings between
// calls. Positions arrive in page pixels and are moved by the work block's render origin.
int TESolidModeValue(int edgeType, int* vOut) {
    const int p = (edgeType >> 4) & 7;
    int m = p, v = 0;
    if (edgeType & 0x80) {
        // With bit 0x80 set, v stays 0 and the lower bits are ignored: 0xA0 gives 2 + 5 = 7.
        m += 5;
    } else {
        if (edgeType & 0x04) v = 1;
        // Tested second, so a clear 0x08 overrides the 1 set by 0x04. 0x2C gives v 1 and mode 66,
        // 0x20 gives v 2 and mode 66, 0x28 gives v 0 and mode 2.
        if (!(edgeType & 0x08)) v = 2;
        if (v) m += 64;
    }
    if (vOut) *vOut = v;
    return m;
}

// Directions wrap at 8, and opposite ones have negated angles: 1 gives -45, -45 and 5 gives 45,
// 45.
void TESolidLightAngles(int direction, int* a, int* b) {
    static const int8_t kA[8] = {0, -45, -55, -45, 0, 45, 55, 45};
    static const int8_t kB[8] = {-55, -45, 0, 45, 55, 45, 0, -45};
    if (a) *a = kA[direction & 7];
    if (b) *b = kB[direction & 7];
}

namespace {

struct Frame {
    WrenImage* view = nullptr;     // of the frame image
    WrenImage* wrapped = nullptr;  // the renderer's pixels
    WrenImage* cropped = nullptr;  // the part of them inside the clip
    // Runs on each early return of render. The cropped view goes before the wrapped image it looks
    // into.
    ~Frame() {
        if (cropped) WrenImageFree(cropped);
        if (view) WrenImageFree(view);
        if (wrapped) WrenImageFree(wrapped);
    }
};

void colourOf(LAYOUT_REC* page, TE_RECORD* run, uint32_t kind, int rgb[3]) {
    int32_t r = 0, g = 0, b = 0;
    LayoutGetColorEntry(page, run, kind, 0, &r, &g, &b, 0);
    rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

void render(const SolidRendererOps* ops, LAYOUT_REC* page, TE_RECORD* run, StorePosition pos, const EngineRect* clip,
            const RowStore* store, uint32_t code, int m, int v) {
    // 4. Font, its information, reference and case mapping; the vertical form.
    TESelectFont(page, run);
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    if (!w) return;
    GlyphOutlineContext context{FontHandleFromSlot(w->fontHandle), textwalk::verticalLayer(page) ? 1 : 0};
    FontInfoBlock info{};
    FontLibGetFontInfo(context.font, &info);
    const uint32_t reference = FontLibFontReference(FontLibraryHandle(), context.font);
    // Asked before the vertical form may replace the code, so the answer is about the character as
    // passed in.
    const int caseMapping = FontLibHasCaseMapping(context.font, code);
    if (context.vertical) code = FontLibVerticalForm(context.font, code);
    // 5. Small caps.
    int width = run->txWidth, height = run->txHeight;
    const int caps = run->txSCaps & 0x7F;
    if (caps && caseMapping && CgTextHooks().upperCase) {
        const uint16_t upper = CgTextHooks().upperCase(uint16_t(code));
        if (upper != code) {
            code = upper;
            // Small caps shrink a character only if upper-casing changes it. At 80 percent a 40 by
            // 50 character becomes 32 by 40, while one that is already a capital keeps its full
            // size.
            width = run->txWidth * caps / 100;
            height = run->txHeight * caps / 100;
        }
    }
    // 6-8. Request, colours and lights.
    ops->setGlyph(&context, int(reference), info.value136(), PageApiFontCall51, int(code), run->txEdge, height, width,
                  double(run->txSlant), m);
    int face[3], side[3];
    colourOf(page, run, 0, face);
    // v 1 paints the sides in the face colour; otherwise they get colour entry 1.
    if (v == 1) std::copy(face, face + 3, side);
    else colourOf(page, run, 1, side);
    ops->setSideColour(side[0], side[1], side[2]);
    ops->setFaceColour(face[0], face[1], face[2]);
    int a, b;
    TESolidLightAngles(run->txShdwDir & 7, &a, &b);
    ops->setLight1(1, -a, -b);
    ops->setLight0(55, a, b);
    // 9. Render and wrap the bottom-up image.
    Frame f;
    f.view = WrenViewCreate(static_cast<WrenImage*>(LayoutGetFrameImage(page)));
    if (!f.view) return;
    void* pixels = ops->render();
    const int iw = ops->getWidth(), ih = ops->getHeight();
    const int ox = ops->getOffsetX(), oy = ops->getOffsetY();
    // The width limit keeps the row size of 4 * iw bytes within an int.
    if (!pixels || iw <= 0 || ih <= 0 || iw > INT32_MAX / 4) return;
    f.wrapped = WrenImageWrap(pixels, iw, ih, 4 * iw);
    if (!f.wrapped) return;
    WrenImageFlipVertical(f.wrapped);
    // 10. Where it lands in the frame image.
    const int x = pos.x - w->renderOrigin[0] + ox;
    const int y = pos.y - w->renderOrigin[1] + oy + store->yOrigin + store->firstRow;
    // 11. The part inside the clip and the frame (a clip in page pixels).
    const WrenImage* frameImage = f.view->parent ? f.view->parent : f.view;
    // Edges here are inclusive, hence the - 1, and are held in 64 bits so that sums with the image
    // size can't overflow.
    long long left = 0, top = 0, right = frameImage->width - 1LL, bottom = frameImage->height - 1LL;
    if (clip) {
        left = std::max<long long>(left, clip->left - (long long)w->renderOrigin[0]);
        top = std::max<long long>(top, clip->top - (long long)w->renderOrigin[1]);
        right = std::min<long long>(right, clip->right - (long long)w->renderOrigin[0]);
        bottom = std::min<long long>(bottom, clip->bottom - (long long)w->renderOrigin[1]);
    }
    const long long l = std::max<long long>(x, left), t = std::max<long long>(y, top);
    const long long r = std::min<long long>(x + (long long)iw - 1, right);
    const long long bt = std::min<long long>(y + (long long)ih - 1, bottom);
    if (l > r || t > bt) return;
    const WrenImage* source = f.wrapped;
    // Crops only when an edge was cut off. A 20 pixel wide image at x = -5 gives l = 0 and r = 14,
    // so columns 5 to 19 of it are used.
    if (l > x || t > y || r < x + iw - 1 || bt < y + ih - 1) {
        f.cropped = WrenViewCreate(f.wrapped);
        const int32_t part[4] = {int32_t(l - x), int32_t(t - y), int32_t(r - x), int32_t(bt - y)};
        if (!f.cropped || !WrenViewRestrictRect(f.cropped, part)) return;
        source = f.cropped;
    }
    // Takes a width and height, unlike the crop above, which takes last pixels. Both describe the
    // same area, so source and target match in size.
    if (!WrenViewRestrict(f.view, int32_t(l), int32_t(t), int32_t(r - l + 1), int32_t(bt - t + 1))) return;
    // 12. Blended by its alpha.
    WrenImageDrawOver(source, f.view);
}

}  // namespace

void TERender3DGlyph(LAYOUT_REC* page, TE_RECORD* run, StorePosition pos, const EngineRect* clip,
                     const RowStore* store, uint32_t code) {
    if (!page || !run || !store) return;
    if (code == 0 && (run->txFlags & TX_UNDERLINE)) return;
    int v = 0;
    const int m = TESolidModeValue(run->txEdgeType, &v);
    const SolidRendererOps* ops = SolidRendererBound();
    // Leaves before the lock is taken. The returns inside render all come back to this function,
    // so the leave call below still runs.
    if (!ops) return;
    RowStoreEngineLockEnter();
    render(ops, page, run, pos, clip, store, code, m, v);
    RowStoreEngineLockLeave();
}
