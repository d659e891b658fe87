/*
 * Checks the page pool as a stack of blocks with 12-byte headers, then polygon scan conversion,
 * then the curve and transform helpers that work on outlines. The pool cases share a fixture that
 * builds a new pool for each test and read its counters directly after each call. In the outline
 * cases, edges or flattened curves become crossings in one shared buffer, and the conversion turns
 * those into run lengths per row. That buffer outlives a test, so each outline has to start with a
 * begin call that resets the count.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "page_fixture.h"
#include "page_pool.h"
#include "poly_path.h"
#ifdef _WIN32
#include "raster/win32/pool_vm_win32.h"
#endif

namespace {

// Runs the pool cases over the built-in heap form and, on Windows, over the
// platform's virtual memory.
class Pool : public ::testing::TestWithParam<int> {
protected:
    // The system is chosen before the pool is created, because creation already reserves and
    // commits memory through it.
    void SetUp() override {
#ifdef _WIN32
        if (GetParam() == 1) PagePoolSetSystem(poolvm::system());
#endif
        pool = PagePoolCreate(2048000);
        ASSERT_NE(pool, nullptr);
        page = pool->pageSize;
    }
    // The pool is destroyed while the system it was created with is still installed; only then is
    // the default restored for the next test.
    void TearDown() override {
        PagePoolDestroy(pool);
        PagePoolSetSystem(nullptr);
    }
    PagePool* pool = nullptr;
    uint32_t page = 0;
};

TEST_P(Pool, CreationAndZeroByteRequests) {
    // The reservation is rounded down to pages and one is added, even for an exact multiple: with
    // 4096-byte pages, 2048000 / 4096 + 1 = 501.
    EXPECT_EQ(pool->reservedPages, 2048000 / page + 1);
    EXPECT_EQ(pool->committed, page);
    EXPECT_EQ(pool->freeCommitted, page);
    EXPECT_EQ(pool->top, pool->base);
    // A zero-byte request still yields a distinct block made of the header alone, so the top moves
    // by 12.
    void* a = PagePoolAlloc(pool, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool->top - pool->base, 12);
    auto* h = static_cast<PagePoolHeader*>(a) - 1;
    EXPECT_EQ(h->marker, PAGE_POOL_MARKER);
    EXPECT_EQ(h->size, 12u);
    EXPECT_EQ(h->previous, 0u);
    PagePoolFree(pool, a);
    EXPECT_EQ(pool->top, pool->base);
}

TEST_P(Pool, CommitThresholdIsExact) {
    // Leaves exactly one page free above the top: no commit.
    // With one page committed any request commits; make room first.
    void* big = PagePoolAlloc(pool, 3 * page);
    ASSERT_NE(big, nullptr);
    uint32_t before = pool->committed;
    // The block takes n + 12 bytes and leaves exactly one page. With 4096-byte pages, big takes
    // 12300 bytes and commits four more pages, leaving 20480 - 12300 = 8180 free, so n is 4072.
    uint32_t n = pool->freeCommitted - page - 12;
    void* a = PagePoolAlloc(pool, n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool->committed, before);
    EXPECT_EQ(pool->freeCommitted, page);
    PagePoolFree(pool, a);
    // One byte more commits floor(request / page) + 1 pages.
    uint32_t free0 = pool->freeCommitted, committed0 = pool->committed;
    // Continuing with 4096-byte pages, m is 4073. The request of 4085 bytes would leave 4095 free,
    // one short of a page, so 4085 / 4096 + 1 = 1 page is committed.
    uint32_t m = free0 - page - 12 + 1;
    void* b = PagePoolAlloc(pool, m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool->committed, committed0 + ((m + 12) / page + 1) * page);
    // Blocks are released in reverse order of allocation, so the top can fall all the way back to
    // the base.
    PagePoolFree(pool, b);
    PagePoolFree(pool, big);
    EXPECT_EQ(pool->top, pool->base);
    EXPECT_LE(pool->freeCommitted, 2 * page);
    EXPECT_GE(pool->freeCommitted, page);
}

TEST_P(Pool, FreeingKeepsOneToTwoPagesCommitted) {
    // Half a page commits one page more; freeing it leaves two pages free, which stay.
    void* half = PagePoolAlloc(pool, page / 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(pool->committed, 2 * page);
    PagePoolFree(pool, half);
    EXPECT_EQ(pool->committed, 2 * page);
    EXPECT_EQ(pool->freeCommitted, 2 * page);
    // A block of one page: freeing it frees three, and all but the first go back.
    void* one = PagePoolAlloc(pool, page - 12);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(pool->committed, 2 * page);  // exactly one page stays free above it
    // Even a bare header would cut into the one free page, so this commits another. Freeing it
    // leaves exactly two pages free, which is within the limit and gives nothing back.
    void* more = PagePoolAlloc(pool, 0);
    EXPECT_EQ(pool->committed, 3 * page);
    PagePoolFree(pool, more);
    PagePoolFree(pool, one);
    EXPECT_EQ(pool->committed, page);
    EXPECT_EQ(pool->freeCommitted, page);
    EXPECT_EQ(pool->top, pool->base);
}

TEST_P(Pool, OverReservationFailsAndPoolStaysUsable) {
    EXPECT_EQ(PagePoolAlloc(pool, 3000000), nullptr);
    EXPECT_EQ(pool->top, pool->base);
    // Adding the 12-byte header to this size wraps to 4 in 32 bits, so a check made only on the
    // sum would accept it.
    EXPECT_EQ(PagePoolAlloc(pool, 0xFFFFFFF8u), nullptr);
    void* a = PagePoolAlloc(pool, 100);
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x5A, 100);
    PagePoolFree(pool, a);
}

TEST_P(Pool, LifoBackToBaseAndResize) {
    // With its header this block takes 131054 bytes, not a multiple of 4, which puts the next
    // header at an unaligned address and is why it is copied out before being read.
    void* a = PagePoolAlloc(pool, 131042);
    void* b = PagePoolAlloc(pool, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    PagePoolHeader hb;
    std::memcpy(&hb, static_cast<PagePoolHeader*>(b) - 1, sizeof hb);  // blocks are not aligned
    // A header at offset 0 is recorded as 1, which keeps 0 free to mean that no block lies below.
    EXPECT_EQ(hb.previous, 1u);  // a's header sits at the base
    PagePoolFree(pool, b);
    EXPECT_EQ(pool->topBlock, static_cast<PagePoolHeader*>(a) - 1);
    uint8_t* topBefore = pool->top;
    EXPECT_EQ(PagePoolResize(pool, a, 131042), a);
    EXPECT_EQ(pool->top, topBefore);
    EXPECT_EQ(PagePoolResize(pool, a, 1000), a);  // shrinking gives the tail back at once
    EXPECT_EQ(pool->top, static_cast<uint8_t*>(a) + 1000);
    EXPECT_LE(pool->freeCommitted, 2 * page);
    // A failed resize must leave the block as it was: its size stays 1000 + 12, and the same
    // pointer can still be grown and freed.
    EXPECT_EQ(PagePoolResize(pool, a, 5000000), nullptr);  // growth that cannot be had
    EXPECT_EQ((static_cast<PagePoolHeader*>(a) - 1)->size, 1012u);
    EXPECT_EQ(PagePoolResize(pool, a, 200000), a);
    std::memset(a, 1, 200000);
    PagePoolFree(pool, a);
    EXPECT_EQ(pool->top, pool->base);
    EXPECT_EQ(pool->topBlock, nullptr);
}

// Each case runs once per value; 1 selects the virtual memory system in SetUp and is listed only
// where that code is compiled.
INSTANTIATE_TEST_SUITE_P(Systems, Pool,
#ifdef _WIN32
                         ::testing::Values(0, 1)
#else
                         ::testing::Values(0)
#endif
);

std::vector<PolyCrossing> g_buf(POLY_BUFFER_ENTRIES);

struct Rows {
    std::vector<uint16_t> runs;
    int w = 0, h = 0;
    bool ok = false;
    // The run lengths of each row, split where the widths add up.
    std::vector<std::vector<int>> split() const {
        std::vector<std::vector<int>> out;
        size_t i = 0;
        for (int r = 0; r < h; ++r) {
            std::vector<int> row;
            int sum = 0;
            while (sum < w) {
                row.push_back(runs[i]);
                sum += runs[i++];
            }
            EXPECT_EQ(sum, w) << "row " << r;
            out.push_back(row);
        }
        return out;
    }
};

Rows convert(PolyPath& p) {
    Rows r;
    r.runs.assign(2 * POLY_BUFFER_ENTRIES + 70000, 0);
    r.ok = PolyPathScanConvert(&p, g_buf.data(), r.runs.data(), &r.w, &r.h) == 1;
    return r;
}

// The modulo joins the last point back to the first, so callers list each corner once.
void polygon(PolyPath& p, std::initializer_list<PolyPoint> pts) {
    std::vector<PolyPoint> v(pts);
    for (size_t i = 0; i < v.size(); ++i) {
        const PolyPoint& a = v[i];
        const PolyPoint& b = v[(i + 1) % v.size()];
        PolyPathAddEdge(&p, a.x, a.y, b.x, b.y);
    }
}

}  // namespace

TEST(ScanConvert, RectangleRows) {
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 0);
    polygon(p, {{0, 0}, {9, 0}, {9, 4}, {0, 4}});
    // The two horizontal edges add nothing and each vertical edge adds one crossing for y 1 to 4.
    // An edge leaves out its upper end and includes its lower one, hence minY is 1.
    EXPECT_EQ(p.count, 8u);
    EXPECT_EQ(p.minY, 1);
    Rows r = convert(p);
    ASSERT_TRUE(r.ok);
    // Both bounding columns count as filled, so columns 0 to 9 give a width of 10.
    EXPECT_EQ(r.w, 10);
    EXPECT_EQ(r.h, 4);
    for (auto& row : r.split()) EXPECT_EQ(row, (std::vector<int>{0, 10}));
}

TEST(ScanConvert, SingleCrossingAndNarrowRuns) {
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 0);
    PolyPathAddEdge(&p, 5, 0, 5, 1);
    ASSERT_EQ(p.count, 1u);
    EXPECT_EQ(g_buf[0].x, 5);
    EXPECT_EQ(g_buf[0].y, 1);
    PolyPathAddEdge(&p, 3, 7, 3, 7);  // horizontal: nothing
    EXPECT_EQ(p.count, 1u);

    // Two crossings in one column give a run of 1; a row that ends at the right bound has no closing run.
    PolyPathBegin(&p, g_buf.data(), 0);
    PolyPathAddEdge(&p, 2, 0, 2, 1);
    PolyPathAddEdge(&p, 2, 1, 2, 0);
    PolyPathAddEdge(&p, 4, 0, 4, 1);
    PolyPathAddEdge(&p, 6, 1, 6, 0);
    Rows r = convert(p);
    ASSERT_TRUE(r.ok);
    // The crossings 2, 2, 4 and 6 are measured from the left bound 2: gap 0, column 2 alone, gap
    // of column 3, then columns 4 to 6.
    EXPECT_EQ(r.split()[0], (std::vector<int>{0, 1, 1, 3}));
}

TEST(ScanConvert, CrossingLimit) {
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 0);
    PolyPathAddEdge(&p, 0, 0, 0, 8000);
    PolyPathAddEdge(&p, 10, 8000, 10, 0);
    PolyPathAddEdge(&p, 20, 0, 20, 375);
    // 8000 + 8000 + 375 crossings are the most that fit here; one more row on the third edge
    // replaces the count with the overflow value, and conversion then fails.
    ASSERT_EQ(p.count, 16375u);
    Rows r = convert(p);
    EXPECT_TRUE(r.ok);
    PolyPathBegin(&p, g_buf.data(), 0);
    PolyPathAddEdge(&p, 0, 0, 0, 8000);
    PolyPathAddEdge(&p, 10, 8000, 10, 0);
    PolyPathAddEdge(&p, 20, 0, 20, 376);
    EXPECT_EQ(p.count, uint32_t(POLY_OVERFLOW));
    EXPECT_FALSE(convert(p).ok);
    PolyPathBegin(&p, g_buf.data(), 0);
    EXPECT_FALSE(convert(p).ok);  // empty
}

TEST(ScanConvert, NestedOutlinesInDirectionMode) {
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 1);
    polygon(p, {{0, 0}, {0, 20}, {20, 20}, {20, 0}});  // left edge runs down
    polygon(p, {{5, 5}, {5, 15}, {15, 15}, {15, 5}});  // the same way round
    Rows r = convert(p);
    ASSERT_TRUE(r.ok);
    auto rows = r.split();
    // Row 10 is y 11, crossed at 0, 5, 15 and 20. Direction mode merges both outlines into columns
    // 0 to 20.
    EXPECT_EQ(rows[10], (std::vector<int>{0, 21}));
    // Even-odd pairing leaves a hole instead.
    PolyPathBegin(&p, g_buf.data(), 0);
    polygon(p, {{0, 0}, {0, 20}, {20, 20}, {20, 0}});
    polygon(p, {{5, 5}, {5, 15}, {15, 15}, {15, 5}});
    r = convert(p);
    // Pairing 0 with 5 and 15 with 20 fills six columns each, inclusive of the crossings, and
    // leaves columns 6 to 14 open.
    EXPECT_EQ(r.split()[10], (std::vector<int>{0, 6, 9, 6}));
}

TEST(ScanConvert, RunsAreClampedToTheRowWidth) {
    // Crossings handed in directly, outside the width the caller gives.
    std::vector<uint16_t> out(64, 0xEEEE);
    g_buf[0] = {-3, 0};
    g_buf[1] = {50, 0};
    g_buf[2] = {2, 1};
    g_buf[3] = {99, 1};
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 0);
    ASSERT_EQ(PolyPathBuildRuns(&p, g_buf.data(), out.data(), 4, 0, 0, 10, 2), 1);
    // Row 0: gap 0 and a run clamped to 10. Row 1: gap 2 and a run of 8.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], 8);
    // The filler value must survive here, showing that two rows of one gap and one run write four
    // words and no closing gap.
    EXPECT_EQ(out[4], 0xEEEE);
}

TEST(ScanConvert, SortsLargeInputs) {
    std::vector<PolyCrossing> c(16000);
    // The x values repeat every 1000 entries and the y values every 300, so whole pairs recur
    // every 3000. The sort therefore meets many duplicates, and the check below accepts equal
    // neighbours.
    for (size_t i = 0; i < c.size(); ++i) c[i] = {int32_t((i * 7919) % 1000), int32_t((i * 104729) % 300)};
    ASSERT_EQ(PolyPathSortCrossings(c.data(), uint32_t(c.size())), 1);
    for (size_t i = 1; i < c.size(); ++i)
        ASSERT_TRUE(c[i - 1].y < c[i].y || (c[i - 1].y == c[i].y && c[i - 1].x <= c[i].x));
}

namespace {
struct Pieces {
    std::vector<PolyPoint> ends;
};
void collectPiece(PolyPath*, int32_t, int32_t, int32_t x2, int32_t y2, void* arg) {
    static_cast<Pieces*>(arg)->ends.push_back({x2, y2});
}
}  // namespace

TEST(Curves, FirstStepSmoothAndClose) {
    PolyPath p;
    PolyPathBegin(&p, g_buf.data(), 0);
    Pieces pieces;
    PolyPathMoveTo(&p, {0, 0}, {100, 0}, 1, collectPiece, &pieces);
    PolyPathCurveTo(&p, {100, 100});
    EXPECT_TRUE(pieces.ends.empty());  // the first step draws nothing
    // Curves run between midpoints of the control points, with the shared control point in the
    // middle. That is why the first step only sets the start at (100, 50) and this one ends at
    // (50, 100).
    PolyPathCurveTo(&p, {0, 100});
    ASSERT_EQ(pieces.ends.size(), 16u);
    EXPECT_EQ(p.segments, 16);
    // From (100, 50) with control (100, 100) to (50, 100); point 1 by the formula.
    const int p0x = 100, p0y = 50, cx = 100, cy = 100, mx = 50, my = 100;
    // Evaluates the quadratic at k / 16, scaled by 256; 128 rounds to nearest and the second
    // branch floors negative values. For y at k = 1: 12800 + 1600 - 50 + 128 = 14478, which gives
    // 56.
    auto at = [](int p0, int c, int m, int k) {
        int v = 256 * p0 + 32 * k * (c - p0) + k * k * (p0 - 2 * c + m) + 128;
        return v >= 0 ? v / 256 : -((-v + 255) / 256);
    };
    EXPECT_EQ(pieces.ends[0].x, at(p0x, cx, mx, 1));
    EXPECT_EQ(pieces.ends[0].y, at(p0y, cy, my, 1));
    EXPECT_EQ(pieces.ends[7].x, at(p0x, cx, mx, 8));
    EXPECT_EQ(pieces.ends[15].x, 50);
    EXPECT_EQ(pieces.ends[15].y, 100);
    PolyPathSmoothTo(&p, {-40, 60});
    EXPECT_EQ(pieces.ends.back().x, -40);
    EXPECT_EQ(pieces.ends.back().y, 60);
    size_t before = pieces.ends.size();
    PolyPathClose(&p, 1, 1);
    // Closing adds 48 pieces, three curves of 16.
    EXPECT_EQ(pieces.ends.size(), before + 48);
    // The closed spline as an outline scan-converts.
    PolyPathBegin(&p, g_buf.data(), 0);
    PolyPathMoveTo(&p, {0, 0}, {100, 0}, 1, [](PolyPath* path, int32_t a, int32_t b, int32_t c, int32_t d, void*) {
        PolyPathAddEdge(path, a, b, c, d);
    }, nullptr);
    PolyPathCurveTo(&p, {100, 100});
    PolyPathCurveTo(&p, {0, 100});
    PolyPathCurveTo(&p, {0, 0});
    PolyPathClose(&p, 1, 1);
    Rows r = convert(p);
    ASSERT_TRUE(r.ok);
    // The result is dropped because the width check inside split is the test here.
    r.split();
}

class TransformPoints : public pagetest::PageTest {};

TEST_F(TransformPoints, ScalesAndRefits) {
    pagetest::Page pg;
    LAYOUT_REC* p = pg.p;
    GE_RECORD* ge = LayoutGetCurrentGE(p);
    ge->gSize[0] = 10;
    ge->gSize[1] = 10;
    ge->gCrsr[0] = 50;
    ge->gCrsr[1] = 60;
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, ge, 1), 1);
    GETransformPoints(p, ge, 2.0, 0.5);
    EXPECT_EQ(ge->gCrsr[0], 50);
    EXPECT_EQ(ge->gCrsr[1], 60);
    // Ten units of 16 span offsets 0 to 159. Doubling gives 318 / 16 = 19, plus 1 is 20; halving
    // gives 79 / 16 = 4, plus 1 is 5. The cursor is the fixed point and does not move.
    EXPECT_EQ(ge->gSize[0], int((159 * 2) / 16) + 1);
    EXPECT_EQ(ge->gSize[1], int(int(159 * 0.5) / 16) + 1);
}
