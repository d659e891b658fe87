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

// The frame image pages are drawn into and their opaque one-colour backdrop,
// as a program holds them from page to page: a page taken to air is drawn into
// the image the page before it was shown in.
struct Output {
    WrenImage* frame = nullptr;
    WrenImage* backdrop = nullptr;
    Output(int width, int height, const Rgb& colour) {
        frame = WrenImageCreate(width, height, 1);
        backdrop = WrenImageCreate(width, height, 1);
        WrenImageFillPixel(backdrop, 0xFF000000u | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | uint32_t(colour.b));
    }
    ~Output() {
        WrenImageFree(frame);
        WrenImageFree(backdrop);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

// A page with its work block and memory pool, drawn into an output: its own
// (made for it, of its size) or one it is lent.
struct PageFrame {
    std::unique_ptr<LAYOUT_REC> page = std::make_unique<LAYOUT_REC>();
    std::unique_ptr<LayoutWorkBlock> work = std::make_unique<LayoutWorkBlock>();
    PagePool* pool = nullptr;
    std::unique_ptr<Output> own;
    WrenImage* frame = nullptr;
    WrenImage* backdrop = nullptr;
    PageFrame(int width, int height, const Rgb& colour) : own(std::make_unique<Output>(width, height, colour)) {
        Start(*own);
    }
    explicit PageFrame(Output& lent) { Start(lent); }
    ~PageFrame() {
        LayoutSetFrameImage(p(), nullptr);
        work->backdropImage = nullptr;
        FontReleaseSelection(work.get());
        LayoutSetWorkBlock(p(), nullptr);
        PagePoolDestroy(pool);
    }
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;
    LAYOUT_REC* p() { return page.get(); }

private:
    void Start(Output& out) {
        frame = out.frame;
        backdrop = out.backdrop;
        LAYOUT_REC* pg = p();
        LayoutSetWorkBlock(pg, work.get());
        LayoutResetToDefault(pg, 0, 1);
        pg->pXPIXELS = uint16_t(frame->width);
        pg->pYLINES = uint16_t(frame->height);
        pg->pixelAspect = 1.0f;
        pool = PagePoolCreate(16 * 1024 * 1024);
        work->pagePool = pool;
        work->backdropImage = backdrop;
        LayoutSetFrameImage(pg, frame);
    }
};

class EnginePage {
public:
    // The page of frame size z in its own output.
    EnginePage(const Size& z, int fontCode, bool extended) : z_(z), f_(z.width, z.height, kBackdrop) {
        Make(fontCode, extended);
    }
    // The page laid out as for frame size z, drawn into an output lent to it.
    EnginePage(const Size& z, int fontCode, bool extended, Output& out) : z_(z), f_(out) { Make(fontCode, extended); }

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
    void Make(int fontCode, bool extended) {
        LAYOUT_REC* pg = f_.p();
        const double em = z_.em();
        const int th = z_.textHeight();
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
            te->txBase = int16_t(z_.baseline(k));
            te->txTLXPos = int16_t(z_.left());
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
            penShift_[k] = z_.left() - pen;
            setLeft(k, z_.left());
        }
    }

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
