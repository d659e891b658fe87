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
#include "engine_page.h"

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

// The engine set up as the page benchmarks draw (engine_page.h). Answers the
// font table's index of DejaVu Sans, or -1 after saying what is missing.
inline int StartEngineWithFonts(const char*, const td_test::InstalledFonts& fonts) {
    return reference::StartEngine(fonts);
}

// ---- ours ----
struct OurPage : reference::PageFrame {
    // extended: style kind 0 (OutlineOut edge, OutlineOutShadow, the face a
    // two-colour ramp) with its lengths from txEdge and txShadow.
    OurPage(const Size& z, int fontCode, bool extended, int lines = kLines)
        : PageFrame(z.width, z.height, reference::Rgb{kBackground.r, kBackground.g, kBackground.b}) {
        LAYOUT_REC* pg = p();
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
    void render() { LayoutRenderToImage(p(), 0, 3, nullptr, nullptr, 1); }
};

}  // namespace
