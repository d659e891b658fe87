// A font library of the tests' own behind the engine's font library table: one
// family, "Boxes", every letter a solid box with its raster and its outline.
// Host programs without installed fonts (the tests, the page fuzz target) bind it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../solidtype/tests/outline_builder.h"
#include "outside/font_library.h"
#include "solidtype.h"

namespace rendertest {

// ---- the box font: cell 2048 units (ascent 1600, descent 447), outlines em 2048 ----
// Letters: ink columns 100..1100 and rows 448..1600 from the cell top (the
// baseline at 1600), advance 1200. A space has no ink and advance 600.
constexpr int kInkTop = 448, kInkRows = 1152, kInkLeft = 100, kInkWidth = 1000;

struct FontLog {
    int rasters = 0;     // glyphs fetched with their raster
    int outlines = 0;    // native outlines served
    std::vector<uint32_t> outlineCodes;
};
inline FontLog& fontLog() {
    static FontLog l;
    return l;
}

inline const std::vector<uint16_t>& boxRuns() {
    static const std::vector<uint16_t> runs = [] {
        std::vector<uint16_t> r;
        for (int y = 0; y < kInkRows; ++y) r.push_back(0), r.push_back(uint16_t(kInkWidth));
        return r;
    }();
    return runs;
}

inline FontGlyphMetrics boxGlyph(uint32_t code, bool withRaster) {
    FontGlyphMetrics g{};
    g.code = code;
    if (code == ' ' || code == 9) {
        g.advance = int16_t(600 * 96 / 25);
        return g;
    }
    g.lower = kInkTop;
    g.upper = kInkTop + kInkRows;
    g.width = kInkWidth;
    g.leftBearing = kInkLeft;
    g.advance = int16_t(1200 * 96 / 25);
    g.flags = 1;
    if (withRaster) {
        g.runCount = uint32_t(boxRuns().size());
        g.runs = boxRuns().data();
    }
    return g;
}

inline int32_t boxOutline(uint32_t, uint32_t, uint32_t code, int32_t, void* metrics, uint32_t size, void* buffer,
                          const void*) {
    ++fontLog().outlines;
    fontLog().outlineCodes.push_back(code);
    solidtype_test::OutlineBuilder b;
    if (code != ' ') b.rect(kInkLeft, 0, kInkLeft + kInkWidth, kInkRows);
    const std::vector<uint8_t> bytes = b.bytes();
    SolidGlyphMetrics m{};
    m.gmBlackBoxX = code == ' ' ? 0 : kInkWidth;
    m.gmBlackBoxY = code == ' ' ? 0 : kInkRows;
    m.gmptGlyphOrigin.x = kInkLeft;
    m.gmptGlyphOrigin.y = kInkRows;
    m.gmCellIncX = 1200;
    if (metrics) std::memcpy(metrics, &m, sizeof m);
    if (!buffer) return int32_t(bytes.size());
    if (bytes.size() > size) return -1;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return int32_t(bytes.size());
}

inline const FontLibraryOps& boxFont() {
    static const FontLibraryOps o = [] {
        FontLibraryOps f{};
        f.openFont = [](uint32_t, const char*, int32_t, int32_t) { return 7u; };
        f.closeFont = [](uint32_t, uint32_t) { return 0; };
        f.getVersion = [](int32_t, int32_t, int32_t, void*) { return 1; };
        f.getFontInfo = [](uint32_t, FontInfoBlock* out) {
            std::memset(out, 0, sizeof *out);
            const int16_t ascent = 1600, descent = 447;
            const int32_t em = 2048;
            std::memcpy(out->bytes + FONT_INFO_ASCENT, &ascent, 2);
            std::memcpy(out->bytes + FONT_INFO_DESCENT, &descent, 2);
            std::memcpy(out->bytes + FONT_INFO_CELL, &em, 4);
            return 1;
        };
        f.getFontList = [](FontDescriptor* out) {
            if (out) {
                std::memset(out, 0, sizeof *out);
                std::strcpy(out->name, "Boxes");
                out->code = 1;
                out->kind = 1;
                out->metric1 = 1600;
                out->metric2 = 447;
            }
            return 1;
        };
        f.getGlyph = [](uint32_t, uint32_t code, const FontGlyphMetrics** out) -> const FontGlyphMetrics* {
            static thread_local FontGlyphMetrics g;
            ++fontLog().rasters;
            g = boxGlyph(code, true);
            if (out) *out = &g;
            return &g;
        };
        f.getGlyphMetrics = [](uint32_t, uint32_t code, FontGlyphMetrics* out) {
            *out = boxGlyph(code, false);
            return 1;
        };
        f.glyphOutline = boxOutline;
        f.fontReference = [](uint32_t, uint32_t font) { return 9000 + font; };
        f.hasCaseMapping = [](uint32_t, uint32_t code) { return code >= 'a' && code <= 'z' ? 1 : 0; };
        f.verticalForm = [](uint32_t, uint32_t code) { return code; };
        return f;
    }();
    return o;
}

}  // namespace rendertest
