// Renders the glyphs "A", "g", "&" and "O" of a TrueType font (outlines from GDI in
// the native layout) through the renderer's exports, at pixel heights 48, 96 and
// 200 with extrusion, and prints milliseconds per cache miss and per cache hit.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "solidtype.h"

namespace {

HDC g_dc = nullptr;

int Outline(void*, unsigned code, GLYPHMETRICS* metrics, unsigned size, void* buffer, const MAT2* matrix) {
    const DWORD r = GetGlyphOutlineW(g_dc, code, GGO_NATIVE, metrics, size, buffer, matrix);
    return r == GDI_ERROR ? -1 : int(r);
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const char* face = argc > 1 ? argv[1] : "Arial";
    g_dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -2048;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    HFONT probe = CreateFontIndirectA(&lf);
    SelectObject(g_dc, probe);
    OUTLINETEXTMETRICA otm{};
    otm.otmSize = sizeof otm;
    if (!GetOutlineTextMetricsA(g_dc, sizeof otm, &otm)) {
        std::printf("solidtype_bench: no TrueType font \"%s\"\n", face);
        return 1;
    }
    const int em = int(otm.otmEMSquare);
    lf.lfHeight = -em;  // outline coordinates in font units
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(g_dc, font);
    DeleteObject(probe);
    char name[LF_FACESIZE] = {0};
    GetTextFaceA(g_dc, sizeof name, name);

    std::printf("solidtype_bench: font \"%s\" (em %d), extrusion 40, raised, 2 lights\n", name, em);
    std::printf("%-6s %6s %10s %10s %10s %12s\n", "glyph", "pixels", "image", "miss ms", "hit ms", "misses/hits");
    const wchar_t glyphs[] = {L'A', L'g', L'&', L'O'};
    const int heights[] = {48, 96, 200};
    const int kMisses = 20, kHits = 200;
    int serial = 0;
    for (int h : heights) {
        for (wchar_t g : glyphs) {
            auto request = [&](int fontIdentity) {
                SolidSetGlyph(nullptr, fontIdentity, em, &Outline, g, 40, h, h, 0.0, 1);
                SolidSetSideColour(200, 160, 40);
                SolidSetFaceColour(250, 230, 120);
                SolidSetLight1(1, -30, -30);
                SolidSetLight0(55, 30, 30);
            };
            // Misses: a fresh font identity each time, so nothing is found.
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kMisses; ++i) {
                request(++serial);
                if (!SolidRender()) return 1;
            }
            const double miss = Ms(std::chrono::steady_clock::now() - t0) / kMisses;
            const int w = SolidGetWidth(), ih = SolidGetHeight();
            // Hits: the last request again (cached when under 90,000 bytes).
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kHits; ++i) {
                request(serial);
                if (!SolidRender()) return 1;
            }
            const double hit = Ms(std::chrono::steady_clock::now() - t0) / kHits;
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", w, ih);
            const bool cached = std::size_t(w) * ih * 4 < 90000;
            std::printf("%-6c %6d %10s %10.3f %10.3f %12s\n", char(g), h, size, miss, hit,
                        cached ? "cached" : "too large");
        }
    }
    DeleteObject(font);
    DeleteDC(g_dc);
    return 0;
}
