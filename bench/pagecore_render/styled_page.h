// The styled text page of the page benchmarks: lines of 40 characters in
// DejaVu Sans Bold with a vertical two-colour face gradient, an edge and a
// hard offset shadow over an opaque one-colour background, made through the
// element operations, and the engine set up to draw it.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colour_access.h"
#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "outside/glyph_painter.h"
#include "page_pool.h"
#include "page_render.h"
#include "raster/coverage_memo.h"
#include "row_store.h"
#include "td_fonts.h"
#include "text_model.h"
#include "wrenmix.h"

namespace {

constexpr int kLines = 10, kChars = 40;
// Mixed case and digits; line k starts k characters in.
const char kText[] = "The 7 quick Brown foxes jump 42 lazy DOGS";
const char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground{16, 32, 64}, kFaceTop{255, 255, 255}, kFaceBottom{255, 200, 0}, kEdge{0, 0, 0},
    kShadow{40, 40, 40};

struct Size {
    int width, height, text, step;
};

std::string lineText(int k) {
    std::string s;
    for (int i = 0; i < kChars; ++i) s += kText[(i + k) % kChars];
    return s;
}
int edgeOf(int s) { return int(std::lround(0.08 * s)); }
int firstBase(const Size& z) { return z.text + z.text / 4; }

// The engine set up as the page benchmarks draw: default settings and tables, each
// line's own colours (not its style slot's), the painter bound, the font library
// over the installed fonts. Answers the font table's index of DejaVu Sans, or -1
// after saying what is missing.
int StartEngineWithFonts(const char* bench, const td_test::InstalledFonts& fonts) {
    ConfigSetDefaults(1);
    ConfigBuildBlendTables(1);
    BuildTintTable();
    CgSwitches().styleLink = 0;
    GlyphPainterBind(&GlyphworksPainterOps());
    if (!fonts || FontLibraryOpen(nullptr, nullptr, 1) != 1) {
        std::printf("%s: no font library\n", bench);
        return -1;
    }
    for (int i = 0; i < CgFontTableCount(); ++i)
        if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) return i;
    std::printf("%s: DejaVu Sans is not installed\n", bench);
    return -1;
}

// ---- ours ----
struct OurPage {
    std::unique_ptr<LAYOUT_REC> page = std::make_unique<LAYOUT_REC>();
    std::unique_ptr<LayoutWorkBlock> work = std::make_unique<LayoutWorkBlock>();
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
    WrenImage* background = nullptr;
    LAYOUT_REC* p() { return page.get(); }

    // extended: style kind 0 (OutlineOut edge, OutlineOutShadow, the face a
    // two-colour ramp) with its lengths from txEdge and txShadow.
    OurPage(const Size& z, int fontCode, bool extended, int lines = kLines) {
        LAYOUT_REC* pg = p();
        LayoutSetWorkBlock(pg, work.get());
        LayoutResetToDefault(pg, 0, 1);
        pg->pXPIXELS = uint16_t(z.width);
        pg->pYLINES = uint16_t(z.height);
        pg->pixelAspect = 1.0f;
        pool = PagePoolCreate(16 * 1024 * 1024);
        work->pagePool = pool;
        frame = WrenImageCreate(z.width, z.height, 1);
        background = WrenImageCreate(z.width, z.height, 1);
        WrenImageFillPixel(background, 0xFF000000u | uint32_t(kBackground.r) << 16 | uint32_t(kBackground.g) << 8 |
                                           uint32_t(kBackground.b));
        work->backdropImage = background;
        LayoutSetFrameImage(pg, frame);
        const int e = edgeOf(z.text);
        TE_RECORD* te = LayoutGetCurrentTE(pg);
        for (int k = 0; k < lines; ++k) {
            if (k) {
                te = LayoutNewTEAfter(pg, te, -1);
                LayoutInitTEChars(pg, te);
            }
            LayoutSetCurTE(pg, te);
            te->txFont = int16_t(fontCode);
            te->txHeight = te->txWidth = int16_t(z.text);
            te->txFlags |= TX_HQBOLD;
            te->txBase = int16_t(firstBase(z) + z.step * k);
            te->txTLXPos = int16_t(z.text / 2);
            // Normal edge of e pixels, a hard offset shadow toward the lower right.
            te->txEdge = int8_t(e);
            te->txEdgeType = 0;
            te->txShadow = int8_t(e);
            te->txShdwType = 1;
            te->txShdwDir = 7;
            if (extended) {
                // Edge width txEdge x s / 640 and shadow distance txShadow x s / 320
                // (at 45 degrees down to the right: 0.08 s each way).
                te->txEdge = int8_t(std::lround(0.08 * 640));
                te->txShadow = int8_t(std::lround(0.08 * 320 * std::sqrt(2.0)));
                te->txSCaps |= TX_NEWSTYLE;
                uint8_t style[STYLE_REC_BYTES] = {};
                const int16_t angle = -45;
                std::memcpy(style + 0x32, &angle, 2);
                LayoutCopyStyleRec(pg, te, nullptr, 1, style);
            }
            LayoutSetColorRGB(pg, te, 0, 0, kFaceTop.r, kFaceTop.g, kFaceTop.b);
            LayoutSetColorRGB(pg, te, 0, 1, kFaceBottom.r, kFaceBottom.g, kFaceBottom.b);
            LayoutSetColorAngle(pg, te, 0, 90);
            LayoutSetColorRGB(pg, te, 1, 2, kEdge.r, kEdge.g, kEdge.b);
            LayoutSetColorRGB(pg, te, 2, 2, kShadow.r, kShadow.g, kShadow.b);
            const std::string s = lineText(k);
            for (int i = 0; i < kChars; ++i) LayoutInsertChar(pg, i, uint8_t(s[size_t(i)]), 0, 0, 0);
            te->txFlags |= TX_DIRTY;
            LayoutUpdateCharWidths(pg);
        }
    }
    ~OurPage() {
        LayoutSetFrameImage(p(), nullptr);
        work->backdropImage = nullptr;
        FontReleaseSelection(work.get());
        LayoutSetWorkBlock(p(), nullptr);
        WrenImageFree(frame);
        WrenImageFree(background);
        PagePoolDestroy(pool);
    }
    void render() { LayoutRenderToImage(p(), 0, 3, nullptr, nullptr, 1); }
};

}  // namespace
