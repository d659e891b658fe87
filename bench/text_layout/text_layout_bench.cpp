// Lays out a page of 10 lines of 40 characters in DejaVu Sans Bold at 72
// pixels on a 1920 x 1080 page and prints microseconds per line for:
//   cold   widths dirty: the character widths measured, then placements and bounds
//   warm   widths measured: placements and bounds only
//   raw    the font library's metrics call (ordinal 10) for the same characters
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "default_page.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "text_model.h"
#include "font_table.h"
#include "td_fonts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 10, kChars = 40, kRounds = 200;
const char kText[] = "The quick brown fox jumps over a lazy do";

double since(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

}  // namespace

int main() {
    ConfigSetDefaults(1);
    td_test::InstalledFonts fonts;
    if (!fonts) {
        std::printf("text_layout: no font library\n");
        return 1;
    }
    if (FontLibraryOpen(nullptr, nullptr, 1) != 1) {
        std::printf("text_layout: the font library could not be opened\n");
        return 1;
    }
    int sans = -1;
    for (int i = 0; i < CgFontTableCount(); ++i)
        if (std::strcmp(CgFontTable()[i].name, "DejaVu Sans") == 0) sans = i;
    if (sans < 0) {
        std::printf("text_layout: DejaVu Sans is not in the font folder\n");
        return 1;
    }
    auto page = std::make_unique<LAYOUT_REC>();
    auto work = std::make_unique<LayoutWorkBlock>();
    LAYOUT_REC* p = page.get();
    LayoutSetWorkBlock(p, work.get());
    LayoutResetToDefault(p, 0, 1);
    p->pXPIXELS = 1920;
    p->pYLINES = 1080;
    std::vector<TE_RECORD*> lines;
    TE_RECORD* te = LayoutGetCurrentTE(p);
    for (int k = 0; k < kLines; ++k) {
        if (k) {
            te = LayoutNewTEAfter(p, te, -1);
            LayoutInitTEChars(p, te);
        }
        LayoutSetCurTE(p, te);
        te->txFont = int16_t(CgFontTable()[sans].code);
        te->txHeight = te->txWidth = 72;
        te->txFlags |= TX_HQBOLD;
        te->txBase = int16_t(100 + 96 * k);
        for (int i = 0; i < kChars; ++i) LayoutInsertChar(p, i, uint8_t(kText[(i + k) % kChars]), 0, 0, 0);
        lines.push_back(te);
    }
    std::vector<GlyphPlacement> entries(GLYPH_PLACEMENT_MAX);
    auto layOut = [&](bool dirty) {
        for (TE_RECORD* line : lines) {
            LayoutSetCurTE(p, line);
            if (dirty) line->txFlags |= TX_DIRTY;
            LayoutUpdateCharWidths(p);
            TEBuildLineLayout(p, entries.data(), GLYPH_PLACEMENT_MAX, nullptr, 0);
            EngineRect r;
            LayoutGetTEBounds(p, &r, BOUNDS_EXTENTS, nullptr);
        }
    };
    auto raw = [&] {
        LayoutSetCurTE(p, lines[0]);
        TESelectFont(p, lines[0]);
        const uint32_t font = FontHandleFromSlot(work->fontHandle);
        FontGlyphMetrics g;
        int sum = 0;
        for (TE_RECORD* line : lines)
            for (int i = 0; i < kChars; ++i) {
                FontLibGetGlyphMetrics(font, TEGetCharAt(p, line, i), &g);
                sum += g.advance;
            }
        return sum;
    };
    layOut(true);  // the font opened and its glyph cache filled once
    raw();
    double cold = 0, warm = 0, metrics = 0;
    int check = 0;
    for (int r = 0; r < kRounds; ++r) {
        auto t = Clock::now();
        layOut(true);
        cold += since(t);
        t = Clock::now();
        layOut(false);
        warm += since(t);
        t = Clock::now();
        check += raw();
        metrics += since(t);
    }
    const double perLine = 1.0 / (kRounds * kLines);
    EngineRect r;
    LayoutSetCurTE(p, lines[0]);
    LayoutGetTEBounds(p, &r, 0, nullptr);
    std::printf("text_layout: %d lines of %d characters, DejaVu Sans Bold at 72 pixels, %d rounds\n", kLines, kChars,
                kRounds);
    std::printf("  first line: %d..%d x %d..%d (checksum %d)\n", r.left, r.right, r.top, r.bottom, check);
    std::printf("  cold (widths measured, placements, bounds): %8.2f us per line\n", cold * perLine);
    std::printf("  warm (placements, bounds):                  %8.2f us per line, %8.2f us per page\n",
                warm * perLine, warm * perLine * kLines);
    std::printf("  raw metrics calls (ordinal 10):             %8.2f us per line\n", metrics * perLine);
    std::printf("  cold / raw: %.2f (aim 1.5 or less); warm page under 1 ms: %s\n", cold / metrics,
                warm * perLine * kLines < 1000 ? "yes" : "no");
    FontReleaseSelection(work.get());
    LayoutSetWorkBlock(p, nullptr);
    FontLibraryClose();
    FontTableFree();
    return 0;
}
