// contourworks over glw32's real outlines, through the exports only.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "contourworks.h"
#include "glw32.h"

namespace {

// Builds the outline of a bold B through the callback and checks its parts, triangle indices and
// metrics against what glw32 reports for the same glyph, then creates and releases an empty
// outline by export ordinal. FontPair carries both handles through the callback's untyped
// reference, so it must stay alive while the callback can run.
struct FontPair {
    uint32_t library, font;
};

// The outline callback as the page engine hands it on: the font reference names
// the font, the rest goes to glw32's outline service.
int32_t OutlineFromGlw(void* ref, uint32_t code, void* metrics, uint32_t size, void* buffer, const void* matrix) {
    auto* p = static_cast<FontPair*>(ref);
    return GlwGlyphOutline(p->library, p->font, code, 0, metrics, size, buffer, matrix);
}

TEST(ContourOutlineFromFont, BoldBIsOnePartWithTwoHolesInsideItsBlackBox) {
    const uint32_t lib = GlwOpenLibrary(GetModuleHandleA(nullptr), nullptr, 0, 0);
    ASSERT_NE(lib, 0u);
    const uint32_t font = GlwOpenFont(lib, "DejaVu Sans", 512, GLW_STYLE_BOLD);
    ASSERT_NE(font, 0u);
    GlwFontInfo info{};
    ASSERT_EQ(GlwGetFontInfo(font, &info), 1);
    FontPair pair{lib, font};
    GLYPHMETRICS gm{};
    const MAT2 id = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // Passes no buffer, so this checks for a positive result and fills gm, the yardstick for the
    // metrics below.
    ASSERT_GT(GlwGlyphOutline(lib, font, 'B', 0, &gm, 0, nullptr, &id), 0);

    ContourOutline* o = ContourCreate();
    o->BuildFromCallback(&pair, int32_t(GlwGetFontReference(lib, font)), info.outlineCell, &OutlineFromGlw, 'B', 8);
    ASSERT_EQ(o->status(), CONTOUR_OK);
    EXPECT_DOUBLE_EQ(o->unitsPerEm(), info.outlineCell);
    ASSERT_EQ(o->partCount(), 1);
    const OutlinePart* p = o->part(0);
    EXPECT_EQ(p->holeCount, 2);
    EXPECT_GT(o->indexCount(0), 0);
    // Indices come in threes, one triple per triangle; zero would pass here too, hence the check
    // above.
    EXPECT_EQ(o->indexCount(0) % 3, 0);
    for (int k = 0; k < o->indexCount(0); ++k) EXPECT_LT(o->indices(0)[k], uint32_t(p->vertexCount));
    const OutlineMetrics* m = o->metrics();
    EXPECT_NEAR(m->xMin, gm.gmptGlyphOrigin.x, 1.0);
    EXPECT_NEAR(m->yMax, gm.gmptGlyphOrigin.y, 1.0);
    // Each edge may be off by 1, so the extent may be off by 2.
    EXPECT_NEAR(m->xMax - m->xMin, double(gm.gmBlackBoxX), 2.0);
    EXPECT_NEAR(m->yMax - m->yMin, double(gm.gmBlackBoxY), 2.0);
    EXPECT_EQ(m->refX, std::lround(m->xMin));
    EXPECT_EQ(m->refY, std::lround(m->yMax));
    EXPECT_EQ(m->advanceX, gm.gmCellIncX);
    // The holes are counter-clockwise, the outer contour clockwise (y up).
    auto area = [](const OutlineVertex* v, int n) {
        double a = 0;
        // Shoelace sum, twice the signed area; % n closes the contour. (0,0), (1,0), (1,1) gives 0
        // + 1 + 0 = 1, positive for counter-clockwise.
        for (int i = 0; i < n; ++i) a += v[i].x * v[(i + 1) % n].y - v[(i + 1) % n].x * v[i].y;
        return a;
    };
    EXPECT_LT(area(o->vertices(0), p->outerCount), 0);
    for (int j = 0; j < p->holeCount; ++j) EXPECT_GT(area(o->holePoints(0, j), OutlinePartHole(p, j)->pointCount), 0);
    ContourRelease(o);
    GlwCloseFont(lib, font);
    GlwCloseLibrary(lib);
}

TEST(ContourOutlineFromFont, ExportsCreateAndReleaseByOrdinal) {
    HMODULE m = LoadLibraryA("contourworks.dll");
    ASSERT_NE(m, nullptr);
    // MAKEINTRESOURCEA makes GetProcAddress look up by number, so renumbering the exports breaks
    // this test.
    auto create = reinterpret_cast<ContourOutline* (*)()>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(2))));
    auto release = reinterpret_cast<void (*)(ContourOutline*)>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(3))));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(release, nullptr);
    ContourOutline* o = create();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->partCount(), 0);
    // Must precede FreeLibrary, since release points into the module.
    release(o);
    FreeLibrary(m);
}

}  // namespace
