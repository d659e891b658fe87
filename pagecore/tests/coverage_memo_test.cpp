// The coverage memo: built and grown stores come back the same as a build
// without it, for inputs that differ in one run or in one setting, and when
// the memo is too small to keep them all.
#include <cstring>
#include <vector>

#include "glyph_paint.h"
#include "page_fixture.h"
#include "raster/coverage_memo.h"
#include "row_store.h"

using namespace pagetest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const RowStore* s) {
    if (!s) return {};
    const auto* b = reinterpret_cast<const uint8_t*>(s);
    return Bytes(b, b + sizeof(RowStore) + 2 * size_t(s->wordCount));
}

struct BuildCase {
    const char* what;
    std::vector<uint16_t> rows;  // two-byte run lengths, background first
    int width, nRows, hs, vs, slant, filter;
    int encoding = 1;  // 2: flagged words, 0x4000 gives the rest of the row to the other colour
};

// Near neighbours: the same sizes with one run moved, one setting changed.
const BuildCase kBuilds[] = {
    {"plain", {2, 8, 2, 2, 8, 2, 1, 10, 1, 1, 10, 1}, 12, 4, 4096, 4096, 0, 0},
    {"one run moved", {2, 8, 2, 2, 8, 2, 1, 10, 1, 2, 9, 1}, 12, 4, 4096, 4096, 0, 0},
    {"scaled across", {2, 8, 2, 2, 8, 2, 1, 10, 1, 1, 10, 1}, 12, 4, 2048, 4096, 0, 0},
    {"scaled down", {2, 8, 2, 2, 8, 2, 1, 10, 1, 1, 10, 1}, 12, 4, 4096, 2048, 0, 0},
    {"slanted", {2, 8, 2, 2, 8, 2, 1, 10, 1, 1, 10, 1}, 12, 4, 4096, 4096, 20, 0},
    {"filtered", {2, 8, 2, 2, 8, 2, 1, 10, 1, 1, 10, 1}, 12, 4, 4096, 4096, 0, 2},
    {"one row fewer", {2, 8, 2, 2, 8, 2, 1, 10, 1}, 12, 3, 4096, 4096, 0, 0},
    {"flagged words", {2, 8, 2, 2, 8, 2, 1, 10, 1, 0x4001}, 12, 4, 4096, 4096, 0, 0, 2},
    {"flagged, last run moved", {2, 8, 2, 2, 8, 2, 1, 10, 1, 0x4003}, 12, 4, 4096, 4096, 0, 0, 2},
};

class CoverageMemo : public FrameTest {
protected:
    CoverageMemo() : FrameTest(64, 32) {}
    void TearDown() override {
        CoverageMemoReset(size_t(32) << 20);
        FrameTest::TearDown();
    }
    Bytes build(const BuildCase& c) {
        RowStore* s = RowStoreBuild(pg->p, c.rows.data(), c.encoding, c.width, 0, c.nRows - 1, 0, c.slant, c.filter ? 1 : 0,
                                    0, c.filter, c.hs, c.vs, 0);
        Bytes b = bytesOf(s);
        if (s) PagePoolFree(pool, s);
        return b;
    }
    Bytes grow(const BuildCase& c, int e, int height) {
        RowStore* s = RowStoreBuild(pg->p, c.rows.data(), 1, c.width, 0, c.nRows - 1, 0, 0, 0, 0, 0, 4096, 4096, 0);
        TE_RECORD te{};
        te.txHeight = int16_t(height);
        RowStore* g = s ? RowStoreDilate(s, e, &te, pg->work->growBuffers[0], pg->work->growBuffers[1]) : nullptr;
        Bytes b = bytesOf(g);
        if (s) PagePoolFree(pool, s);
        return b;
    }
};

}  // namespace

TEST_F(CoverageMemo, KeptStoresMatchFreshBuildsOfNearNeighbours) {
    CoverageMemoReset(0);  // every step in full
    std::vector<Bytes> fresh, grown;
    for (const BuildCase& c : kBuilds) {
        fresh.push_back(build(c));
        ASSERT_FALSE(fresh.back().empty()) << c.what;
        for (int e : {1, 3})
            for (int height : {20, 40}) grown.push_back(grow(c, e, height));
    }
    // Distinct inputs give distinct stores (else the table shows nothing).
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_NE(fresh[0], fresh[4]);
    EXPECT_NE(fresh[7], fresh[8]);  // the rows differ only in the last word
    EXPECT_NE(grown[0], grown[1]);  // additive below 32 lines

    CoverageMemoReset(size_t(32) << 20);
    for (int round = 0; round < 2; ++round) {
        size_t k = 0;
        for (size_t i = 0; i < std::size(kBuilds); ++i) {
            SCOPED_TRACE(kBuilds[i].what);
            EXPECT_EQ(build(kBuilds[i]), fresh[i]);
            for (int e : {1, 3})
                for (int height : {20, 40}) EXPECT_EQ(grow(kBuilds[i], e, height), grown[k++]) << e << " " << height;
        }
    }
    // The second round was answered from the memo.
    EXPECT_GE(CoverageMemoStats().hits, std::size(kBuilds) * 5);
}

TEST_F(CoverageMemo, AMemoTooSmallForAllStillGivesTheRightStores) {
    CoverageMemoReset(0);
    std::vector<Bytes> fresh;
    for (const BuildCase& c : kBuilds) fresh.push_back(build(c));
    const size_t budget = 600;  // a few entries
    CoverageMemoReset(budget);
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(kBuilds); ++i) {
            EXPECT_EQ(build(kBuilds[i]), fresh[i]) << kBuilds[i].what;
            EXPECT_LE(CoverageMemoStats().bytes, budget);
        }
    EXPECT_GT(CoverageMemoStats().entries, 0u);
}
