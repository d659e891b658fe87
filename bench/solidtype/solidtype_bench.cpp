// Renders the glyphs "A", "g", "&" and "O" of a TrueType font through the
// renderer's exports, at pixel heights 48, 96 and 200 with extrusion, and prints
// milliseconds per cache miss and per cache hit. The outlines come in the native
// polygon layout: from GDI under Windows, elsewhere from FreeType's outline
// decomposition written out in that layout.
//
// Beside each glyph, what a program without a 3D renderer does with the same
// glyph through the font library it has (GDI under Windows, FreeType elsewhere):
// the outline fetched in font units and decomposed (GetGlyphOutline GGO_NATIVE;
// FT_Load_Glyph unscaled and FT_Outline_Decompose), and the glyph rasterised at
// the same pixel height (GGO_GRAY8_BITMAP; FT_Load_Glyph with FT_LOAD_RENDER),
// with the ratio of a miss to each.
//   solidtype_bench [face name (Windows) | font file]
#ifdef _WIN32
#include <windows.h>
#else
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "solidtype.h"

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

#ifdef _WIN32
HDC g_dc = nullptr;
HDC g_pixelDc = nullptr;  // the font at the pixel height of the row

int Outline(void*, unsigned code, GLYPHMETRICS* metrics, unsigned size, void* buffer, const MAT2* matrix) {
    const DWORD r = GetGlyphOutlineW(g_dc, code, GGO_NATIVE, metrics, size, buffer, matrix);
    return r == GDI_ERROR ? -1 : int(r);
}

class FontLibrary {
public:
    explicit FontLibrary(const char* face) {
        g_dc = CreateCompatibleDC(nullptr);
        g_pixelDc = CreateCompatibleDC(nullptr);
        lf_.lfHeight = -2048;
        lf_.lfCharSet = DEFAULT_CHARSET;
        lf_.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        lstrcpynA(lf_.lfFaceName, face, LF_FACESIZE);
        HFONT probe = CreateFontIndirectA(&lf_);
        SelectObject(g_dc, probe);
        OUTLINETEXTMETRICA otm{};
        otm.otmSize = sizeof otm;
        if (GetOutlineTextMetricsA(g_dc, sizeof otm, &otm)) {
            em_ = int(otm.otmEMSquare);
            lf_.lfHeight = -em_;  // outline coordinates in font units
            font_ = CreateFontIndirectA(&lf_);
            SelectObject(g_dc, font_);
            GetTextFaceA(g_dc, sizeof name_, name_);
        }
        DeleteObject(probe);
    }
    ~FontLibrary() {
        DeleteDC(g_pixelDc);
        DeleteDC(g_dc);
        if (pixelFont_) DeleteObject(pixelFont_);
        if (font_) DeleteObject(font_);
    }
    bool ok() const { return em_ > 0; }
    int em() const { return em_; }
    const char* name() const { return name_; }
    const char* library() const { return "GDI"; }
    SolidOutlineCallback callback() const { return &Outline; }
    void setPixelHeight(int h) {
        LOGFONTA lf = lf_;
        lf.lfHeight = -h;
        lf.lfQuality = ANTIALIASED_QUALITY;
        HFONT f = CreateFontIndirectA(&lf);
        SelectObject(g_pixelDc, f);
        if (pixelFont_) DeleteObject(pixelFont_);
        pixelFont_ = f;
    }
    // The outline in font units, as the renderer asks for it; its size in bytes.
    int decompose(wchar_t g) {
        GLYPHMETRICS m;
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        const DWORD r = GetGlyphOutlineW(g_dc, g, GGO_NATIVE, &m, DWORD(buffer_.size()), buffer_.data(), &identity);
        return r == GDI_ERROR ? -1 : int(r);
    }
    // The glyph's 65-level coverage at the pixel height; its size in bytes.
    int raster(wchar_t g) {
        GLYPHMETRICS m;
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        const DWORD r =
            GetGlyphOutlineW(g_pixelDc, g, GGO_GRAY8_BITMAP, &m, DWORD(buffer_.size()), buffer_.data(), &identity);
        return r == GDI_ERROR ? -1 : int(r);
    }

private:
    LOGFONTA lf_{};
    HFONT font_ = nullptr, pixelFont_ = nullptr;
    int em_ = 0;
    char name_[LF_FACESIZE] = "";
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(131072);
};
#else
// FreeType's decomposition of a glyph written in the native polygon layout:
// per contour a header (bytes, type 24, start point) and line, quadratic and
// cubic records of 16.16 points, y up, in font units.
class NativeWriter {
public:
    NativeWriter(uint8_t* out, unsigned size) : out_(out), size_(size) {}
    static int MoveTo(const FT_Vector* to, void* self) { return static_cast<NativeWriter*>(self)->start(*to); }
    static int LineTo(const FT_Vector* to, void* self) { return static_cast<NativeWriter*>(self)->record(1, {*to}); }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* self) {
        return static_cast<NativeWriter*>(self)->record(2, {*c, *to});
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
        return static_cast<NativeWriter*>(self)->record(3, {*c1, *c2, *to});
    }
    int finish() {
        close();
        return failed_ ? -1 : int(used_);
    }

private:
    int start(const FT_Vector& p) {
        close();
        header_ = used_;
        put32(0);
        put32(24);
        point(p);
        return 0;
    }
    int record(uint16_t type, std::initializer_list<FT_Vector> pts) {
        put16(type);
        put16(uint16_t(pts.size()));
        for (const FT_Vector& p : pts) point(p);
        return 0;
    }
    void close() {
        if (header_ == kNone || failed_) return;
        const uint32_t cb = uint32_t(used_ - header_);
        std::memcpy(out_ + header_, &cb, 4);
        header_ = kNone;
    }
    void point(const FT_Vector& p) {
        put32(uint32_t(int32_t(p.x) * 65536));
        put32(uint32_t(int32_t(p.y) * 65536));
    }
    void put16(uint16_t v) {
        if (used_ + 2 > size_) {
            failed_ = true;
            return;
        }
        std::memcpy(out_ + used_, &v, 2);
        used_ += 2;
    }
    void put32(uint32_t v) {
        put16(uint16_t(v));
        put16(uint16_t(v >> 16));
    }
    static constexpr size_t kNone = size_t(-1);
    uint8_t* out_;
    size_t size_, used_ = 0, header_ = kNone;
    bool failed_ = false;
};

FT_Face g_face = nullptr;

// The glyph's outline and metrics, unscaled; bytes written or -1.
int Decompose(unsigned code, SolidGlyphMetrics* metrics, unsigned size, void* buffer) {
    if (FT_Load_Glyph(g_face, FT_Get_Char_Index(g_face, code), FT_LOAD_NO_SCALE) != 0) return -1;
    FT_Outline& outline = g_face->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    if (metrics) {
        metrics->gmBlackBoxX = uint32_t(box.xMax - box.xMin);
        metrics->gmBlackBoxY = uint32_t(box.yMax - box.yMin);
        metrics->gmptGlyphOrigin.x = int32_t(box.xMin);
        metrics->gmptGlyphOrigin.y = int32_t(box.yMax);
        metrics->gmCellIncX = int16_t(g_face->glyph->advance.x);
        metrics->gmCellIncY = 0;
    }
    NativeWriter w(static_cast<uint8_t*>(buffer), size);
    const FT_Outline_Funcs funcs{&NativeWriter::MoveTo, &NativeWriter::LineTo, &NativeWriter::ConicTo,
                                 &NativeWriter::CubicTo, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &w) != 0) return -1;
    return w.finish();
}

int Outline(void*, unsigned code, SolidGlyphMetrics* metrics, unsigned size, void* buffer, const SolidMat2*) {
    return Decompose(code, metrics, size, buffer);
}

class FontLibrary {
public:
    explicit FontLibrary(const char* file) {
        if (FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, file, 0, &g_face) == 0) {
            em_ = g_face->units_per_EM;
            std::snprintf(name_, sizeof name_, "%s %s", g_face->family_name, g_face->style_name);
        }
    }
    ~FontLibrary() {
        if (g_face) FT_Done_Face(g_face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    bool ok() const { return em_ > 0; }
    int em() const { return em_; }
    const char* name() const { return name_; }
    const char* library() const { return "FreeType"; }
    SolidOutlineCallback callback() const { return &Outline; }
    void setPixelHeight(int h) { FT_Set_Pixel_Sizes(g_face, 0, FT_UInt(h)); }
    int decompose(wchar_t g) { return Decompose(unsigned(g), nullptr, unsigned(buffer_.size()), buffer_.data()); }
    int raster(wchar_t g) {
        if (FT_Load_Glyph(g_face, FT_Get_Char_Index(g_face, FT_ULong(g)), FT_LOAD_RENDER) != 0) return -1;
        return int(g_face->glyph->bitmap.rows * unsigned(g_face->glyph->bitmap.pitch));
    }

private:
    FT_Library lib_ = nullptr;
    int em_ = 0;
    char name_[128] = "";
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(131072);
};
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    const char* face = argc > 1 ? argv[1] : "Arial";
#else
    // The face Windows' "Arial" is given under Wine here, for the same glyphs in both builds.
    const char* face = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
#endif
    FontLibrary fonts(face);
    if (!fonts.ok()) {
        std::printf("solidtype_bench: no TrueType font \"%s\"\n", face);
        return 1;
    }
    const int em = fonts.em();
    const char* lib = fonts.library();
    std::printf("solidtype_bench: font \"%s\" (em %d), extrusion 40, raised, 2 lights; beside %s\n", fonts.name(), em,
                lib);
    std::printf("%-6s %6s %10s %10s %10s %12s %12s %12s %11s %11s\n", "glyph", "pixels", "image", "miss ms", "hit ms",
                "misses/hits", "outline ms", "raster ms", "/ outline", "/ raster");
    const wchar_t glyphs[] = {L'A', L'g', L'&', L'O'};
    const int heights[] = {48, 96, 200};
    const int kMisses = 20, kHits = 200, kReference = 200;
    int serial = 0;
    double sumMiss = 0, sumOutline = 0, sumRaster = 0;
    for (int h : heights) {
        fonts.setPixelHeight(h);
        for (wchar_t g : glyphs) {
            auto request = [&](int fontIdentity) {
                SolidSetGlyph(nullptr, fontIdentity, em, fonts.callback(), g, 40, h, h, 0.0, 1);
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
            // The font library alone on the same glyph.
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kReference; ++i)
                if (fonts.decompose(g) < 0) return 1;
            const double outline = Ms(std::chrono::steady_clock::now() - t0) / kReference;
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kReference; ++i)
                if (fonts.raster(g) < 0) return 1;
            const double raster = Ms(std::chrono::steady_clock::now() - t0) / kReference;
            sumMiss += miss;
            sumOutline += outline;
            sumRaster += raster;
            char size[32];
            std::snprintf(size, sizeof size, "%dx%d", w, ih);
            const bool cached = std::size_t(w) * ih * 4 < 90000;
            std::printf("%-6c %6d %10s %10.3f %10.3f %12s %12.4f %12.4f %11.0f %11.1f\n", char(g), h, size, miss, hit,
                        cached ? "cached" : "too large", outline, raster, miss / outline, miss / raster);
        }
    }
    std::printf("all twelve: miss %.3f ms, %s outline %.4f ms, %s raster %.4f ms; ratio of a miss to %s's outline "
                "%.0f, to its raster %.1f\n",
                sumMiss, lib, sumOutline, lib, sumRaster, lib, sumMiss / sumOutline, sumMiss / sumRaster);
    return 0;
}
