/*
 * The pool reserves an image first and commits memory for its rows on request, which these tests
 * follow through PoolCommittedBytes. They cover page rounding, odd row ranges, images that wrap a
 * caller's memory, and a refused commit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform.h"
#include "pool.h"

using namespace VLX;

TEST(Pool, CommitsOnlyTheRowsAskedFor) {
    WrenImage* im = PoolCreateImage(4000, 4000);
    ASSERT_NE(im, nullptr);
    EXPECT_TRUE(PoolOwnsImage(im));
    EXPECT_EQ(PoolCommittedBytes(im), 0u);
    PoolCommitRows(im, 0, 10);
    const size_t page = platform::PageSize();
    EXPECT_GE(PoolCommittedBytes(im), 160000u);
    // 10 rows x 4000 pixels x 4 bytes is 160,000 bytes; commits come in whole pages, so with 4 KB
    // pages that makes 40 pages, or 163,840 bytes.
    EXPECT_LT(PoolCommittedBytes(im), 160000u + page);
    PoolCommitRows(im, 0, 10);  // again: harmless
    EXPECT_LT(PoolCommittedBytes(im), 160000u + page);
    WrenLockInfo li{};
    ASSERT_TRUE(PoolLockImage(li, im));
    auto* row9 = reinterpret_cast<uint32_t*>(li.base + 9 * li.stride);
    EXPECT_EQ(row9[3999], 0u);  // new rows read as zero
    row9[3999] = 7;
    PoolUnlockImage(li);
    PoolReleaseImage(im);
}

TEST(Pool, BadRowRangesAreOrderedAndClamped) {
    struct Case { int first, end; size_t rows; };
    const size_t page = platform::PageSize();
    // 1024 pixels a row: one page a row on 4 KB pages.
    for (Case c : {Case{5, 5, 0}, Case{-50, 3, 3}, Case{8, 2, 6}, Case{90, 1000000, 10}, Case{-9, -1, 0},
                   Case{200, 300, 0}}) {
        WrenImage* im = PoolCreateImage(1024, 100);
        ASSERT_NE(im, nullptr);
        PoolCommitRows(im, c.first, c.end);
        // For example, {8, 2} is put in order as rows 2 to 8, 6 x 4096 = 24,576 bytes, and {90,
        // 1000000} stops at row 100, leaving 10 rows. The extra page allowed above covers
        // rounding.
        size_t want = c.rows * 4096;
        EXPECT_LE(PoolCommittedBytes(im), want + page) << c.first << "," << c.end;
        EXPECT_GE(PoolCommittedBytes(im), want) << c.first << "," << c.end;
        PoolReleaseImage(im);
    }
}

TEST(Pool, ReleasingAnotherImageOnlyFreesTheObject) {
    std::vector<uint32_t> px(16 * 16, 0x12345678u);
    WrenImage* im = WrenImageWrap(px.data(), 16, 16, 64);
    ASSERT_NE(im, nullptr);
    EXPECT_FALSE(PoolOwnsImage(im));
    PoolCommitRows(im, 0, 16);  // not pool memory: nothing happens
    EXPECT_EQ(PoolCommittedBytes(im), 0u);
    PoolReleaseImage(im);
    EXPECT_EQ(px[255], 0x12345678u);  // the caller's memory is untouched
    PoolReleaseImage(nullptr);
    EXPECT_EQ(PoolCreateImage(0, 10), nullptr);
    EXPECT_EQ(PoolCreateImage(10, -1), nullptr);
}

TEST(Pool, ACommitTheSystemRefusesIsReported) {
    WrenImage* im = PoolCreateImage(1024, 16);
    ASSERT_NE(im, nullptr);
    // Switched on only after the image exists, so the commit alone fails, and off again before the
    // retry on the same image.
    platform::SetCommitFailureForTest(true);
    EXPECT_FALSE(PoolCommitRows(im, 0, 4));
    platform::SetCommitFailureForTest(false);
    EXPECT_EQ(PoolCommittedBytes(im), 0u);  // nothing counts as usable
    EXPECT_TRUE(PoolCommitRows(im, 0, 4));
    EXPECT_TRUE(PoolCommitRows(im, 3, 3));  // an empty range needs nothing
    EXPECT_GE(PoolCommittedBytes(im), 4u * 4096);
    PoolReleaseImage(im);
}
