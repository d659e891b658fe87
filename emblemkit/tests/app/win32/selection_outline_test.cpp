// The selection outline drawn into a device context: stripes only on outline
// pixels, in the phase's pattern, built once per mask and rectangles.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outline_builder.h"
#include "selection_outline.h"

namespace {

constexpr uint32_t kGrey = 0x808080u;

// A 32-bit canvas in a memory device context.
struct Canvas {
    int w, h;
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    uint32_t* px = nullptr;
    Canvas(int w, int h) : w(w), h(h), dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bm);
        px = static_cast<uint32_t*>(bits);
        std::fill_n(px, size_t(w) * h, kGrey);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    uint32_t at(int x, int y) {
        GdiFlush();
        return px[size_t(y) * w + x] & 0xFFFFFF;
    }
    std::vector<uint32_t> pixels() {
        GdiFlush();
        std::vector<uint32_t> v(px, px + size_t(w) * h);
        for (uint32_t& p : v) p &= 0xFFFFFF;
        return v;
    }
};

struct Plane {
    CorvanePlane* p;
    Plane(std::vector<std::string> rows) : p(CorvanePlaneCreate(int32_t(rows[0].size()), int32_t(rows.size()))) {
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) p->rows[y * p->pitch + x] = rows[size_t(y)][size_t(x)] == '#' ? 255 : 0;
    }
    ~Plane() { CorvanePlaneFree(p); }
};

// Draws the whole mask at zoom 1 with its top-left pixel at (left, top).
void drawWhole(SelectionOutlineHolder* h, Canvas& c, const CorvanePlane* m, int left, int top) {
    DrawSelectionOutline(h, c.dc, left, top, left + m->width - 1, top + m->height - 1, 0, 0, m->width, m->height);
}

// Where each outline pixel of the mask shows: the stripe pattern turned over
// (white where the pattern is black) at the drawing's offset; grey elsewhere.
std::vector<uint32_t> expected(const CorvanePlane* m, OutlineEdges edges, int phase, int w, int h, int at) {
    std::vector<uint32_t> v(size_t(w) * h, kGrey);
    const auto on = BuildOutlinePixels(m->rows, m->width, m->height, m->pitch, edges);
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x)
            if (on[size_t(y * m->width + x)])
                v[size_t(y + at) * w + (x + at)] = OutlinePatternWhite(phase, x, y) ? 0x000000u : 0xFFFFFFu;
    return v;
}

const OutlineEdges kAllEdges{true, true, true, true};

}  // namespace

TEST(SelectionOutline, AnEmptySelectionDrawsNothing) {
    Plane m({"........", "........", "........"});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(20, 20);
    drawWhole(h, c, m.p, 5, 5);
    EXPECT_EQ(c.pixels(), std::vector<uint32_t>(400, kGrey));
    DeleteSelectionOutline(h);
}

// On grey only outline pixels change, to the turned-over stripes; the outline is
// drawn one pixel up and left of the destination.
TEST(SelectionOutline, OneInteriorPixelGivesARingOfStripedPixels) {
    Plane m({".....", ".....", "..#..", ".....", "....."});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(16, 16);
    drawWhole(h, c, m.p, 5, 5);  // drawn at (4, 4)
    const auto want = expected(m.p, kAllEdges, 0, 16, 16, 4);
    EXPECT_EQ(c.pixels(), want);
    int changed = 0;
    for (uint32_t p : want) changed += p != kGrey;
    EXPECT_EQ(changed, 8);
    DeleteSelectionOutline(h);
}

TEST(SelectionOutline, AFullSelectionOutlinesTheImageBorder) {
    std::vector<std::string> rows(12, std::string(20, '#'));
    Plane m(rows);
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(30, 20);
    drawWhole(h, c, m.p, 3, 3);
    EXPECT_EQ(c.pixels(), expected(m.p, kAllEdges, 0, 30, 20, 2));
    EXPECT_NE(c.at(2, 2), kGrey);
    EXPECT_NE(c.at(21, 13), kGrey);
    EXPECT_EQ(c.at(10, 8), kGrey);  // the interior stays
    DeleteSelectionOutline(h);
}

TEST(SelectionOutline, PhaseStepsMoveTheStripesAndFourReturn) {
    std::vector<std::string> rows(16, std::string(24, '#'));
    Plane m(rows);
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas first(30, 20), second(30, 20), fifth(30, 20);
    drawWhole(h, first, m.p, 2, 2);
    AdvanceOutlinePhase(h);
    drawWhole(h, second, m.p, 2, 2);
    EXPECT_EQ(second.pixels(), expected(m.p, kAllEdges, 1, 30, 20, 1));
    EXPECT_NE(second.pixels(), first.pixels());
    for (int i = 0; i < 3; ++i) AdvanceOutlinePhase(h);
    drawWhole(h, fifth, m.p, 2, 2);
    EXPECT_EQ(fifth.pixels(), first.pixels());
    DeleteSelectionOutline(h);
}

TEST(SelectionOutline, SameRectanglesBuildOnceAndANewMaskRebuilds) {
    Plane m({"......", "..##..", "......"});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(20, 20);
    const int32_t before = SelectionOutlineBuildCount();
    drawWhole(h, c, m.p, 4, 4);
    drawWhole(h, c, m.p, 4, 4);
    AdvanceOutlinePhase(h);
    drawWhole(h, c, m.p, 4, 4);
    EXPECT_EQ(SelectionOutlineBuildCount(), before + 1);
    drawWhole(h, c, m.p, 5, 4);  // moved: built again
    EXPECT_EQ(SelectionOutlineBuildCount(), before + 2);
    SetOutlineMask(h, m.p);
    drawWhole(h, c, m.p, 5, 4);
    EXPECT_EQ(SelectionOutlineBuildCount(), before + 3);
    DeleteSelectionOutline(h);
}

TEST(SelectionOutline, LeftOrTopOfZeroOrOneDrawsAtZero) {
    Plane m({"....", ".#..", "...."});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas at0(10, 10), at1(10, 10);
    drawWhole(h, at0, m.p, 0, 0);
    drawWhole(h, at1, m.p, 1, 1);
    EXPECT_EQ(at0.pixels(), expected(m.p, kAllEdges, 0, 10, 10, 0));
    EXPECT_EQ(at1.pixels(), at0.pixels());
    DeleteSelectionOutline(h);
}

// Zoomed: the mask's rectangle scaled into the destination before the outline is found.
TEST(SelectionOutline, ScaledSourceRectangleAndItsEdges) {
    Plane m({"....", ".##.", ".##.", "...."});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(20, 20);
    // The middle two columns and rows at zoom 3: all selected, no image border
    // touched, so no pixel is outline.
    DrawSelectionOutline(h, c.dc, 5, 5, 10, 10, 1, 1, 3, 3);
    EXPECT_EQ(c.pixels(), std::vector<uint32_t>(400, kGrey));
    // The whole mask at zoom 2: the ring around the 4 x 4 selected block.
    DrawSelectionOutline(h, c.dc, 5, 5, 12, 12, 0, 0, 4, 4);
    int changed = 0;
    for (uint32_t p : c.pixels()) changed += p != kGrey;
    EXPECT_EQ(changed, 6 * 6 - 4 * 4);
    DeleteSelectionOutline(h);
}

TEST(SelectionOutline, DisabledSuspendedAndNullHoldersDrawNothing) {
    Plane m({"....", ".#..", "...."});
    SelectionOutlineHolder* h = NewSelectionOutline(m.p);
    Canvas c(10, 10);
    DisableOutline(h);
    drawWhole(h, c, m.p, 3, 3);
    EnableOutline(h);
    SuspendOutline(h);
    drawWhole(h, c, m.p, 3, 3);
    EXPECT_EQ(c.pixels(), std::vector<uint32_t>(100, kGrey));
    ResumeOutline(h);
    drawWhole(h, c, m.p, 3, 3);
    EXPECT_NE(c.pixels(), std::vector<uint32_t>(100, kGrey));
    SetOutlineMask(h, nullptr);  // no mask: no outline
    Canvas d(10, 10);
    drawWhole(h, d, m.p, 3, 3);
    EXPECT_EQ(d.pixels(), std::vector<uint32_t>(100, kGrey));
    DeleteSelectionOutline(h);
    SelectionOutlineHolder empty{nullptr};
    AdvanceOutlinePhase(&empty);
    DrawSelectionOutline(nullptr, c.dc, 0, 0, 3, 3, 0, 0, 4, 3);
    EXPECT_EQ(OutlinePatternBrush(nullptr), nullptr);
}
