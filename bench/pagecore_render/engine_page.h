// The reference page made in the page engine through its element operations,
// in the classic style (face, edge and shadow of the text element) or the
// extended style (style kind 0: outer outline, its shadow and the face, the
// face a ramp of four corners), and the engine set up to draw it.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "colour_access.h"
#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "../page_engine.h"
#include "outside/glyph_painter.h"
#include "page_pool.h"
#include "page_render.h"
#include "reference_page.h"
#include "td_fonts.h"
#include "text_model.h"
#include "wrenmix.h"

namespace reference {

// Default settings and tables, each line's own colours (not its style slot's),
// the painter bound, the font library over the installed fonts. Answers the
// font table's index of DejaVu Sans, or -1 after saying what is missing.
inline int StartEngine(const td_test::InstalledFonts& fonts) { return bench::StartPageEngine("pagecore_render", fonts); }

inline void StopEngine() {
    FontLibraryClose();
    FontTableFree();
}

// A page of a size with its work block, memory pool, frame image (the page's)
// and an opaque one-colour backdrop image.
struct PageFrame {
    std::unique_ptr<LAYOUT_REC> page = std::make_unique<LAYOUT_REC>();
    std::unique_ptr<LayoutWorkBlock> work = std::make_unique<LayoutWorkBlock>();
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
    WrenImage* backdrop = nullptr;
    PageFrame(int width, int height, const Rgb& colour) {
        LAYOUT_REC* pg = p();
        LayoutSetWorkBlock(pg, work.get());
        LayoutResetToDefault(pg, 0, 1);
        pg->pXPIXELS = uint16_t(width);
        pg->pYLINES = uint16_t(height);
        pg->pixelAspect = 1.0f;
        pool = PagePoolCreate(16 * 1024 * 1024);
        work->pagePool = pool;
        frame = WrenImageCreate(width, height, 1);
        backdrop = WrenImageCreate(width, height, 1);
        WrenImageFillPixel(backdrop, 0xFF000000u | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | uint32_t(colour.b));
        work->backdropImage = backdrop;
        LayoutSetFrameImage(pg, frame);
    }
    ~PageFrame() {
        LayoutSetFrameImage(p(), nullptr);
        work->backdropImage = nullptr;
        FontReleaseSelection(work.get());
        LayoutSetWorkBlock(p(), nullptr);
        WrenImageFree(frame);
        WrenImageFree(backdrop);
        PagePoolDestroy(pool);
    }
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;
    LAYOUT_REC* p() { return page.get(); }
};

class EnginePage {
public:
    EnginePage(const Size& z, int fontCode, bool extended) : z_(z), f_(z.width, z.height, kBackdrop) {
        LAYOUT_REC* pg = f_.p();
        const double em = z.em();
        const int th = z.textHeight();
        TE_RECORD* te = LayoutGetCurrentTE(pg);
        for (int k = 0; k < kLines; ++k) {
            if (k) {
                te = LayoutNewTEAfter(pg, te, -1);
                LayoutInitTEChars(pg, te);
            }
            lines_[k] = te;
            LayoutSetCurTE(pg, te);
            te->txFont = int16_t(fontCode);
            te->txHeight = te->txWidth = int16_t(th);
            te->txFlags |= TX_HQBOLD | TX_TABLESS;  // placed by txTLXPos, not by the tab stops
            te->txBase = int16_t(z.baseline(k));
            te->txTLXPos = int16_t(z.left());
            // An edge of whole pixels outward; the shadow toward the lower right
            // by the same distance across and down.
            te->txEdge = int8_t(std::max(1L, std::lround(kEdgeEm * em)));
            te->txEdgeType = 0;
            te->txShadow = int8_t(std::lround(kShadowEm * em));
            te->txShdwType = 1;
            te->txShdwDir = 7;
            LayoutSetColorRGB(pg, te, 0, 0, kFaceTop.r, kFaceTop.g, kFaceTop.b);
            LayoutSetColorRGB(pg, te, 0, 1, kFaceBottom.r, kFaceBottom.g, kFaceBottom.b);
            LayoutSetColorAngle(pg, te, 0, 90);
            LayoutSetColorRGB(pg, te, 1, 2, kEdge.r, kEdge.g, kEdge.b);
            LayoutSetColorRGB(pg, te, 2, 2, kShadow.r, kShadow.g, kShadow.b);
            LayoutSetColorXpar(pg, te, 2, 2, int(std::lround(255 * (1 - kShadowAlpha))));
            if (extended) makeExtended(te, em, th);
            setText(k, LineText(Mode::Static, k, 0));
            // The pen of the first character where Cairo's stands (the element's
            // left edge is not its pen position).
            int pen = 0;
            TEGetCharPosition(pg, te, 0, &pen, nullptr);
            penShift_[k] = z.left() - pen;
            setLeft(k, z.left());
        }
    }

    // The line's text as s, changing only the characters that differ.
    void setText(int k, const std::string& s) {
        LAYOUT_REC* pg = f_.p();
        TE_RECORD* te = lines_[k];
        LayoutSetCurTE(pg, te);
        const int had = LayoutCountChars(pg), want = int(s.size());
        for (int i = had; i > want; --i) LayoutDeleteChar(pg, i - 1);
        for (int i = 0; i < want; ++i) {
            const uint16_t c = uint8_t(s[size_t(i)]);
            if (i >= had) LayoutInsertChar(pg, i, c, 0, 0, 0);
            else if (TEGetCharAt(pg, te, i) != c) LayoutSetCharCode(pg, i, c);
        }
        te->txFlags |= TX_DIRTY;
        LayoutUpdateCharWidths(pg);
    }
    void setLeft(int k, int x) { lines_[k]->txTLXPos = int16_t(x + penShift_[k]); }
    void render() { LayoutRenderToImage(f_.p(), 0, 3, nullptr, nullptr, 1); }
    const WrenImage* frame() const { return f_.frame; }

private:
    // Style kind 0: edge width txEdge x s / 640 and shadow distance txShadow x
    // s / 320 (s the text height) at 45 degrees down to the right. The ramp's
    // corners are colours 0 and 1 of the face at the top, 2 and 3 (colours of
    // the style record) at the bottom; no band.
    void makeExtended(TE_RECORD* te, double em, int th) {
        LAYOUT_REC* pg = f_.p();
        te->txEdge = int8_t(std::lround(kEdgeEm * em * 640 / th));
        te->txShadow = int8_t(std::lround(kShadowEm * em * std::sqrt(2.0) * 320 / th));
        te->txSCaps |= TX_NEWSTYLE;
        uint8_t style[STYLE_REC_BYTES] = {};
        const int16_t angle = -45;
        std::memcpy(style + 0x32, &angle, 2);
        LayoutCopyStyleRec(pg, te, nullptr, 1, style);
        auto packed = [](const Rgb& c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; };
        LayoutSetColorRGB(pg, te, 0, 1, kFaceTop.r, kFaceTop.g, kFaceTop.b);
        for (int part : {2, 3}) {
            LayoutSetColorRGBExt(pg, 0, part, packed(kFaceBottom));
            LayoutSetColorRGBExt(pg, 1, part, packed(kEdge));
            LayoutSetColorRGBExt(pg, 2, part, packed(kShadow));
            LayoutSetColorXparExt(pg, 2, part, int(std::lround(255 * (1 - kShadowAlpha))));
        }
        for (int kind = 0; kind < 3; ++kind) {
            LayoutSetColorWhereExtExact(pg, te, uint32_t(kind), 192, 64, 1);
            LayoutSetColorWhereExtExact(pg, te, uint32_t(kind), 192, 64, 2);
        }
    }

    Size z_;
    PageFrame f_;
    TE_RECORD* lines_[kLines] = {};
    int penShift_[kLines] = {};
};

}  // namespace reference
