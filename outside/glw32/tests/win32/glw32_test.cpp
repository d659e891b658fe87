#include "glw32.h"
#include "td_testsupport.h"
#include "win32/font_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The library over the installed font folder, opened once for the suite.
class GlwLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = GlwOpenLibrary(GetModuleHandleA(nullptr), nullptr, 0, 0);
        int n = GlwGetFontList(nullptr);
        list_.resize(size_t(n > 0 ? n : 0));
        if (n > 0) GlwGetFontList(list_.data());
    }
    static void TearDownTestSuite() {
        if (lib_) GlwCloseLibrary(lib_);
        lib_ = 0;
    }
    void SetUp() override {
        ASSERT_NE(lib_, 0u);
        ASSERT_FALSE(list_.empty());
        ASSERT_EQ(GlwGetFontList(nullptr), int(list_.size()));
    }
    static const GlwFontDescriptor* find(const char* name) {
        for (auto& d : list_)
            if (std::strcmp(d.name, name) == 0) return &d;
        return nullptr;
    }
    // Rows of a raster back to text, checking that every row adds up to the width.
    static std::vector<std::string> rows(const GlwGlyph& g) {
        std::vector<std::string> out;
        uint32_t i = 0;
        for (int y = g.rowTop; y < g.rowEnd; ++y) {
            std::string r;
            bool fg = false;
            while (int(r.size()) < g.width && i < g.runCount) {
                r.append(g.runs[i++], fg ? '#' : '.');
                fg = !fg;
            }
            EXPECT_EQ(int(r.size()), g.width) << "row " << y;
            out.push_back(r);
        }
        EXPECT_EQ(i, g.runCount);
        return out;
    }
    static uint32_t lib_;
    static std::vector<GlwFontDescriptor> list_;
};
uint32_t GlwLibrary::lib_ = 0;
std::vector<GlwFontDescriptor> GlwLibrary::list_;

TEST_F(GlwLibrary, ListsTheFolderFamiliesByNameWithCodesAndStyles) {
    const GlwFontDescriptor* sans = find("DejaVu Sans");
    const GlwFontDescriptor* lib = find("Liberation Sans");
    ASSERT_TRUE(sans && lib);
    EXPECT_EQ(sans->kind, GLW_KIND_LIBRARY);
    EXPECT_EQ(sans->styles, GLW_STYLE_BOLD | GLW_STYLE_ITALIC);
    EXPECT_EQ(sans->ascent + sans->descent, 2048);
    EXPECT_GT(sans->ascent, sans->descent);
    // Library fonts come first, coded 1, 2, ...: the first plain sans-serif family
    // (code 1, a new page's font; the math, monospaced and condensed faces that sort
    // before it are no plain text faces), then the others in name order; system
    // fonts after them, uncoded.
    EXPECT_STREQ(list_[0].name, "DejaVu Sans");
    bool system = false;
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].kind == GLW_KIND_SYSTEM) {
            system = true;
            EXPECT_EQ(list_[i].code, 0);
            continue;
        }
        EXPECT_FALSE(system) << list_[i].name << " after a system font";
        EXPECT_EQ(list_[i].code, i + 1);
        if (i > 1 && list_[i - 1].kind == GLW_KIND_LIBRARY) {
            EXPECT_LT(_stricmp(list_[i - 1].name, list_[i].name), 0);
        }
    }
    EXPECT_EQ(GlwGetFontStyles("dejavu sans"), GLW_STYLE_BOLD | GLW_STYLE_ITALIC);
    EXPECT_EQ(GlwGetFontStyles("No Such Font"), 0);
    char buf[128];
    EXPECT_STREQ(GlwGetDisplayName("liberation SANS", 0, buf), "Liberation Sans");
    EXPECT_STREQ(GlwGetDisplayName("No Such Font", 1, buf), "No Such Font");
    GlwVersion v{};
    EXPECT_GE(GlwGetVersion(0, 0, 9, &v), 1);
    EXPECT_EQ(v.major, 2);
}

// A font held by a list: registered users release it one by one; closing its
// system objects keeps the handle, which works again afterwards.
TEST_F(GlwLibrary, FontUsersAndClosedSystemObjects) {
    uint16_t fonts = 0, open = 0;
    ASSERT_EQ(GlwGetCurrentValues(&fonts, &open), 1);
    EXPECT_EQ(fonts, list_.size());
    uint32_t f = GlwOpenFont(lib_, "DejaVu Sans", 256, 0);
    ASSERT_NE(f, 0u);
    uint16_t openNow = 0;
    GlwGetCurrentValues(nullptr, &openNow);
    EXPECT_EQ(openNow, open + 1);
    GlwGlyph before{}, after{};
    ASSERT_EQ(GlwGetGlyphMetrics(f, 'W', &before), 1);
    EXPECT_EQ(GlwRegisterFont(f), 1);
    EXPECT_GE(GlwCloseFontObjects(0, 1), 1);  // all fonts
    EXPECT_EQ(GlwGetGlyphMetrics(f, 'W', &after), 1);
    EXPECT_EQ(after.advance, before.advance);
    EXPECT_EQ(GlwCloseFontObjects(f, 0), 1);
    EXPECT_EQ(GlwOpenFontObjects(f), 1);
    EXPECT_EQ(GlwReleaseFont(f), 1);  // the opener is left
    EXPECT_EQ(GlwReleaseFont(f), 0);  // closed
    EXPECT_EQ(GlwReleaseFont(f), -1);
    EXPECT_EQ(GlwRegisterFont(f), 0);
    EXPECT_EQ(GlwOpenFontObjects(f), 0);

    // The opener closing a font a list still holds leaves it to the list.
    uint32_t g = GlwOpenFont(lib_, "DejaVu Sans", 256, 0);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(GlwRegisterFont(g), 1);
    EXPECT_EQ(GlwCloseFont(lib_, g), 0);
    EXPECT_EQ(GlwGetGlyphMetrics(g, 'W', &after), 1);
    EXPECT_EQ(GlwReleaseFont(g), 0);  // the list's release closes it
    EXPECT_EQ(GlwCloseFont(lib_, g), -1);
}

TEST_F(GlwLibrary, FontsOpenAtTheirSizeCodeWithTheirMetrics) {
    struct Case { int size; int style; } cases[] = {{512, 0}, {100, GLW_STYLE_BOLD}, {2048, GLW_STYLE_ITALIC}, {5000, 0}};
    for (auto& c : cases) {
        uint32_t f = GlwOpenFont(lib_, "DejaVu Sans", c.size, c.style);
        ASSERT_NE(f, 0u) << c.size;
        GlwFontInfo info;
        ASSERT_EQ(GlwGetFontInfo(f, &info), 1);
        int size = c.size > 2048 ? 2048 : c.size;
        EXPECT_EQ(info.sizeCode, size);
        EXPECT_EQ(info.ascent + info.descent, size);
        EXPECT_EQ(info.cellHeight, size);
        EXPECT_EQ(info.outlineCell, 1901 + 483);  // the cell in design units (Windows ascent + descent)
        EXPECT_EQ(info.weight >= 700, (c.style & GLW_STYLE_BOLD) != 0);
        uint8_t raw[148];
        std::memcpy(raw, &info, sizeof raw);
        int16_t asc;
        int32_t em;
        std::memcpy(&asc, raw + 132, 2);
        std::memcpy(&em, raw + 136, 4);
        EXPECT_EQ(asc, info.ascent);
        EXPECT_EQ(em, 1901 + 483);
        EXPECT_EQ(GlwCloseFont(lib_, f), 0);
        EXPECT_EQ(GlwCloseFont(lib_, f), -1);
    }
    EXPECT_EQ(GlwOpenFont(lib_, "No Such Font", 512, 0), 0u);
    EXPECT_EQ(GlwOpenFont(lib_, "DejaVu Sans", 0, 0), 0u);
    EXPECT_EQ(GlwOpenFont(lib_ + 1, "DejaVu Sans", 512, 0), 0u);
    uint32_t a = GlwOpenFont(lib_, "DejaVu Sans", 512, 0), b = GlwOpenFont(lib_, "DejaVu Sans", 1024, 0),
             c = GlwOpenFont(lib_, "DejaVu Sans", 512, GLW_STYLE_BOLD);
    EXPECT_EQ(GlwGetFontReference(lib_, a), GlwGetFontReference(lib_, b));
    EXPECT_NE(GlwGetFontReference(lib_, a), GlwGetFontReference(lib_, c));
    EXPECT_EQ(GlwGetFontReference(lib_, 0), 0u);
    for (uint32_t h : {a, b, c}) GlwCloseFont(lib_, h);
}

TEST_F(GlwLibrary, GlyphRasterLiesInTheCellAndAddsUpPerRow) {
    uint32_t f = GlwOpenFont(lib_, "DejaVu Sans", 512, 0);
    ASSERT_NE(f, 0u);
    GlwFontInfo info;
    ASSERT_EQ(GlwGetFontInfo(f, &info), 1);
    const GlwGlyph* out = nullptr;
    const GlwGlyph* a = GlwGetGlyph(f, 'A', &out);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, out);
    EXPECT_EQ(a->flags & 1, 1);
    EXPECT_GT(a->rowTop, 0);
    EXPECT_LE(a->rowEnd, info.ascent + 1);  // stands on the baseline
    EXPECT_GT(a->width, 100);
    auto pic = rows(*a);
    ASSERT_EQ(int(pic.size()), a->rowEnd - a->rowTop);
    // The apex is narrow, the feet are wide.
    EXPECT_LT(std::count(pic.front().begin(), pic.front().end(), '#'),
              std::count(pic.back().begin(), pic.back().end(), '#'));
    const GlwGlyph* g = GlwGetGlyph(f, 'g', nullptr);
    ASSERT_TRUE(g);
    EXPECT_GT(g->rowEnd, info.ascent + 20);  // descends below the baseline
    rows(*g);
    // Cached: the same record again, and metrics alone agree with it.
    EXPECT_EQ(GlwGetGlyph(f, 'A', nullptr), a);
    GlwGlyph m;
    ASSERT_EQ(GlwGetGlyphMetrics(f, 'A', &m), 1);
    EXPECT_EQ(m.advance, a->advance);
    EXPECT_EQ(m.runs, nullptr);
    // A space has an advance and no ink.
    const GlwGlyph* sp = GlwGetGlyph(f, ' ', nullptr);
    ASSERT_TRUE(sp);
    EXPECT_GE(sp->rowTop, sp->rowEnd);
    EXPECT_EQ(sp->runs, nullptr);
    EXPECT_GT(sp->advance, 0);
    // The advance is in 25/96 of a font unit.
    GLYPHMETRICS gm;
    EXPECT_EQ(GlwGetGlyphMetrics(0, 'A', &m), 0);
    EXPECT_EQ(GlwGetGlyph(0, 'A', nullptr), nullptr);
    // A font opened again with the same request is served the kept raster;
    // another size is drawn anew.
    std::vector<uint16_t> runsA(a->runs, a->runs + a->runCount);
    GlwCloseFont(lib_, f);
    f = GlwOpenFont(lib_, "DejaVu Sans", 512, 0);
    const GlwGlyph* again = GlwGetGlyph(f, 'A', nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::vector<uint16_t>(again->runs, again->runs + again->runCount), runsA);
    uint32_t other = GlwOpenFont(lib_, "DejaVu Sans", 256, 0);
    const GlwGlyph* small = GlwGetGlyph(other, 'A', nullptr);
    ASSERT_TRUE(small);
    EXPECT_LT(small->rowEnd - small->rowTop, again->rowEnd - again->rowTop);
    GlwCloseFont(lib_, other);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT h = CreateFontA(512, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, h);
    MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    ASSERT_NE(GetGlyphOutlineA(dc, 'A', GGO_METRICS, &gm, 0, nullptr, &id), GDI_ERROR);
    EXPECT_NEAR(a->advance, gm.gmCellIncX * 96 / 25.0, 1.0);
    SelectObject(dc, old);
    DeleteObject(h);
    DeleteDC(dc);
    GlwCloseFont(lib_, f);
}

TEST_F(GlwLibrary, OutlineComesInTheNativeLayout) {
    uint32_t f = GlwOpenFont(lib_, "DejaVu Sans", 512, 0);
    ASSERT_NE(f, 0u);
    GLYPHMETRICS gm{};
    MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    int32_t need = GlwGlyphOutline(lib_, f, 'O', 0, &gm, 0, nullptr, &id);
    ASSERT_GT(need, 0);
    std::vector<uint8_t> buf(131072);
    int32_t n = GlwGlyphOutline(lib_, f, 'O', 0, &gm, uint32_t(buf.size()), buf.data(), &id);
    ASSERT_EQ(n, need);
    // 'O' has two polygons (outer and inner), each of curves of type 1 or 2.
    int polygons = 0, splines = 0;
    int32_t off = 0;
    while (off < n) {
        ASSERT_LE(off + int32_t(sizeof(TTPOLYGONHEADER)), n);
        TTPOLYGONHEADER hdr;
        std::memcpy(&hdr, buf.data() + off, sizeof hdr);
        EXPECT_EQ(hdr.dwType, 24u);
        ASSERT_GT(hdr.cb, sizeof hdr);
        ASSERT_LE(off + int32_t(hdr.cb), n);
        int32_t c = off + int32_t(sizeof hdr);
        while (c < off + int32_t(hdr.cb)) {
            TTPOLYCURVE pc;
            std::memcpy(&pc, buf.data() + c, 4);
            EXPECT_TRUE(pc.wType == 1 || pc.wType == 2);
            splines += pc.wType == 2;
            c += 4 + pc.cpfx * int32_t(sizeof(POINTFX));
        }
        EXPECT_EQ(c, off + int32_t(hdr.cb));
        off += int32_t(hdr.cb);
        ++polygons;
    }
    EXPECT_EQ(polygons, 2);
    EXPECT_GT(splines, 0);
    // In design units: an 'O' of DejaVu Sans is about 0.7 em tall at em 2048.
    EXPECT_GT(int(gm.gmBlackBoxY), 1300);
    EXPECT_LT(int(gm.gmBlackBoxY), 1700);
    EXPECT_EQ(GlwGlyphOutline(lib_, f, 'O', 0, &gm, 16, buf.data(), &id), -1);  // too small
    EXPECT_EQ(GlwGlyphOutline(lib_, 0, 'O', 0, &gm, 16, buf.data(), &id), -1);
    GlwCloseFont(lib_, f);
}

// Outlines asked for again (as the engine does each time it draws a
// character) come as the system gave them the first time, for each font,
// code and matrix apart, also through a font opened anew.
TEST_F(GlwLibrary, OutlinesAskedForAgainAreTheSystemsOwn) {
    const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}}, wide = {{0, 2}, {0, 0}, {0, 0}, {0, 1}};
    struct Ask {
        const char* family;
        int32_t style;
        uint32_t code;
        const MAT2* matrix;
    } asks[] = {{"DejaVu Sans", 0, 'O', &id}, {"DejaVu Sans", 0, 'g', &id}, {"DejaVu Sans", 0, 'O', &wide},
                {"Liberation Sans", 0, 'O', &id}, {"DejaVu Sans", 1, 'O', &id}};
    struct Got {
        GLYPHMETRICS gm;
        std::vector<uint8_t> bytes;
    };
    auto ask = [&](const Ask& a) {
        uint32_t f = GlwOpenFont(lib_, a.family, 512, a.style);
        Got g{};
        if (!f) return g;
        const int32_t need = GlwGlyphOutline(lib_, f, a.code, 0, &g.gm, 0, nullptr, a.matrix);
        if (need > 0) {
            g.bytes.assign(size_t(need), 0);
            GLYPHMETRICS again{};
            if (GlwGlyphOutline(lib_, f, a.code, 0, &again, uint32_t(need), g.bytes.data(), a.matrix) != need) g.bytes.clear();
            if (std::memcmp(&again, &g.gm, sizeof again) != 0) g.bytes.clear();
        }
        GlwCloseFont(lib_, f);
        return g;
    };
    std::vector<Got> first;
    for (const Ask& a : asks) {
        first.push_back(ask(a));
        ASSERT_FALSE(first.back().bytes.empty()) << a.family << " " << char(a.code);
    }
    for (size_t i = 0; i < std::size(asks); ++i) {
        for (size_t j = 0; j < i; ++j) EXPECT_NE(first[i].bytes, first[j].bytes) << i << " and " << j;
        const Got again = ask(asks[i]);
        EXPECT_EQ(again.bytes, first[i].bytes) << i;
        EXPECT_EQ(std::memcmp(&again.gm, &first[i].gm, sizeof again.gm), 0) << i;
    }
}

// Metrics, font information and case mappings asked for again, through this
// font or another of the same request, are what the system gave the first
// time; asks that differ in family, size, style or code get their own.
TEST_F(GlwLibrary, MetricsAskedForAgainAreTheSystemsOwn) {
    struct Ask {
        const char* family;
        int size;
        int32_t style;
        uint32_t code;
    } asks[] = {{"DejaVu Sans", 512, 0, 'W'}, {"DejaVu Sans", 512, 0, 'i'},           {"DejaVu Sans", 256, 0, 'W'},
                {"DejaVu Sans", 512, GLW_STYLE_BOLD, 'W'}, {"Liberation Sans", 512, 0, 'W'}, {"DejaVu Sans", 512, 0, 0xE9}};
    struct Got {
        int32_t ok = 0, cased = 0, infoOk = 0;
        GlwGlyph metrics{};
        GlwFontInfo info{};
    };
    auto ask = [&](const Ask& a) {
        Got g;
        const uint32_t f = GlwOpenFont(lib_, a.family, a.size, a.style);
        if (!f) return g;
        g.ok = GlwGetGlyphMetrics(f, a.code, &g.metrics);
        g.cased = GlwHasCaseMapping(f, a.code);
        g.infoOk = GlwGetFontInfo(f, &g.info);
        // The same font asked again, and after its system objects were closed.
        GlwGlyph again{};
        GlwFontInfo infoAgain{};
        GlwCloseFontObjects(f, 0);
        if (GlwGetGlyphMetrics(f, a.code, &again) != g.ok || std::memcmp(&again, &g.metrics, sizeof again) != 0 ||
            GlwGetFontInfo(f, &infoAgain) != g.infoOk || std::memcmp(&infoAgain, &g.info, sizeof infoAgain) != 0 ||
            GlwHasCaseMapping(f, a.code) != g.cased)
            g.ok = -1;
        GlwCloseFont(lib_, f);
        return g;
    };
    auto same = [](const Got& a, const Got& b) {
        return a.ok == b.ok && a.cased == b.cased && std::memcmp(&a.metrics, &b.metrics, sizeof a.metrics) == 0;
    };
    std::vector<Got> first;
    for (const Ask& a : asks) {
        first.push_back(ask(a));
        ASSERT_EQ(first.back().ok, 1) << a.family << " " << a.size << " " << char(a.code);
        ASSERT_EQ(first.back().infoOk, 1) << a.family << " " << a.size;
    }
    EXPECT_EQ(first[0].cased, 0);  // 'W'
    EXPECT_EQ(first[1].cased, 1);  // 'i'
    EXPECT_EQ(first[5].cased, 1);  // e acute, byte of the code page
    EXPECT_GT(first[0].metrics.advance, first[2].metrics.advance);  // twice the size
    EXPECT_NE(first[0].info.sizeCode, first[2].info.sizeCode);
    EXPECT_NE(first[0].info.weight, first[3].info.weight);
    for (size_t i = 0; i < std::size(asks); ++i) {
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(same(first[i], first[j])) << i << " and " << j;
        const Got again = ask(asks[i]);
        EXPECT_TRUE(same(again, first[i])) << i;
        EXPECT_EQ(std::memcmp(&again.info, &first[i].info, sizeof again.info), 0) << i;
    }
    GlwGlyph none{};
    EXPECT_EQ(GlwGetGlyphMetrics(0, 'W', &none), 0);
    EXPECT_EQ(GlwHasCaseMapping(0, 'a'), 0);
}

TEST_F(GlwLibrary, KerningCaseMappingVerticalFormsAndShaping) {
    uint32_t f = GlwOpenFont(lib_, "Liberation Sans", 512, 0);
    ASSERT_NE(f, 0u);
    EXPECT_LT(GlwGetKerning(f, 'A', 'V'), 0);
    EXPECT_EQ(GlwGetKerning(f, 'o', 'o'), 0);
    EXPECT_EQ(GlwGetKerning(0, 'A', 'V'), 0);
    EXPECT_EQ(GlwHasCaseMapping(f, 'a'), 1);
    EXPECT_EQ(GlwHasCaseMapping(f, 0xE9), 1);  // e acute, byte of the code page
    EXPECT_EQ(GlwHasCaseMapping(f, 'A'), 0);
    EXPECT_EQ(GlwHasCaseMapping(f, '1'), 0);
    EXPECT_EQ(GlwVerticalForm(f, 'A'), uint32_t('A'));
    EXPECT_EQ(GlwIsBreakAnywhere(f, 0x4E00), 1);
    EXPECT_EQ(GlwIsBreakAnywhere(f, 'x'), 0);

    GlwRunBuffer run{};
    run.glyphCount = 128;
    int32_t w = GlwShapeRun(f, "AVA", 3, &run);
    EXPECT_GT(w, 0);
    EXPECT_EQ(run.glyphCount, 3);
    EXPECT_EQ(run.carets[0], 0);
    EXPECT_EQ(run.carets[3], w);
    EXPECT_EQ(run.clusters[2], 2);
    EXPECT_EQ(run.flags & 2, 0);
    EXPECT_EQ(run.advances[0] + run.advances[1] + run.advances[2], w);
    GlwRunBuffer none{};
    EXPECT_EQ(GlwShapeRun(f, "A", 1, &none), 0);  // no capacity
    none.glyphCount = 128;
    EXPECT_EQ(GlwShapeRun(f, "A", 0, &none), 0);
    GlwCloseFont(lib_, f);
}

TEST(GlwLibraryLife, OpensOnceClosesLastAndRefusesBadFolders) {
    EXPECT_EQ(GlwOpenLibrary(nullptr, "Z:\\no\\such\\folder", 0, 0), 0u);
    td_test::TempDir empty;
    EXPECT_EQ(GlwOpenLibrary(nullptr, empty.path().string().c_str(), 0, 0), 0u);
    EXPECT_EQ(GlwGetFontList(nullptr), 0);
    // One font file as the folder: one family.
    uint32_t a = GlwOpenLibrary(nullptr, "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf", 0, 0);
    ASSERT_NE(a, 0u);
    GlwFontDescriptor d[64];
    int n = GlwGetFontList(d);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(d[0].name, "DejaVu Sans Mono");
    EXPECT_EQ(d[0].styles, 0);
    EXPECT_EQ(d[0].code, 1);
    for (int i = 1; i < n; ++i) EXPECT_EQ(d[i].kind, GLW_KIND_SYSTEM);
    uint32_t b = GlwOpenLibrary(nullptr, nullptr, 0, 0);
    EXPECT_EQ(a, b);
    uint32_t f = GlwOpenFont(a, "DejaVu Sans Mono", 256, 0);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(GlwCloseLibrary(a), 0);
    EXPECT_EQ(GlwGetFontList(nullptr), n);  // still open once
    EXPECT_EQ(GlwCloseLibrary(b), 0);
    EXPECT_EQ(GlwGetFontList(nullptr), 0);
    GlwFontInfo info;
    EXPECT_EQ(GlwGetFontInfo(f, &info), 0);  // closed with the library
    EXPECT_EQ(GlwCloseLibrary(a), -1);
}

// Another program adding a font to its own list holds the file against every
// other open for a moment; the library reads it once it is let go instead of
// leaving the font out.
TEST(GlwLibraryLife, AFontFileHeldForAMomentIsReadOnceLetGo) {
    ASSERT_EQ(GlwGetFontList(nullptr), 0);  // no library open: this one reads the file
    td_test::TempDir dir;
    const std::string path = dir.file("held.ttf");
    std::vector<uint8_t> font;
    ASSERT_TRUE(glw::ReadFontFile("Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf", font));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
        ASSERT_TRUE(out.good());
    }
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    ASSERT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    std::thread holder([held] {
        Sleep(200);
        CloseHandle(held);
    });
    uint32_t lib = GlwOpenLibrary(nullptr, path.c_str(), 0, 0);
    holder.join();
    ASSERT_NE(lib, 0u);
    GlwFontDescriptor d[64];
    ASSERT_GE(GlwGetFontList(d), 1);
    EXPECT_STREQ(d[0].name, "DejaVu Sans Mono");
    EXPECT_EQ(GlwCloseLibrary(lib), 0);
}

TEST(GlwLibraryDll, ExportsByOrdinal) {
    td_test::Module m("glw32.dll");
    ASSERT_TRUE(m);
    struct { unsigned ord; const char* name; } exports[] = {
        {3, "GlwOpenLibrary"}, {4, "GlwCloseLibrary"}, {5, "GlwGetVersion"}, {6, "GlwOpenFont"},
        {7, "GlwCloseFont"}, {8, "GlwGetGlyph"}, {9, "GlwGetFontInfo"}, {10, "GlwGetGlyphMetrics"},
        {11, "GlwGetFontList"}, {12, "GlwShapeRun"}, {14, "GlwGetFontStyles"}, {17, "GlwGetDisplayName"},
        {27, "GlwGetKerning"}, {51, "GlwGlyphOutline"}, {52, "GlwGetFontReference"},
        {53, "GlwIsBreakAnywhere"}, {61, "GlwVerticalForm"}, {62, "GlwHasCaseMapping"},
        {28, "GlwGetCurrentValues"}, {54, "GlwRegisterFont"}, {56, "GlwOpenFontObjects"},
        {57, "GlwCloseFontObjects"}, {60, "GlwReleaseFont"},
    };
    for (auto& e : exports) {
        void* byOrd = m.ordinal<void*>(e.ord);
        EXPECT_TRUE(byOrd) << e.ord;
        EXPECT_EQ(byOrd, m.named<void*>(e.name)) << e.name;
    }
    auto open = m.ordinal<uint32_t (*)(void*, const char*, int32_t, int32_t)>(3);
    auto count = m.ordinal<int32_t (*)(GlwFontDescriptor*)>(11);
    auto close = m.ordinal<int32_t (*)(uint32_t)>(4);
    uint32_t l = open(nullptr, nullptr, 0, 0);
    ASSERT_NE(l, 0u);
    EXPECT_GT(count(nullptr), 30 / 10);
    EXPECT_EQ(close(l), 0);
}

}  // namespace
