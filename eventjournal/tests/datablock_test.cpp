// Data blocks: reads and writes cut to the block, who frees the bytes and when.
#include "datablock.h"
#include "journal_test_util.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

using namespace journal_test;

namespace {

// Both are written by trackRelease and read by the tests, so a test can tell how often a block let
// go and of which pointer.
int g_releases = 0;
void* g_releasedData = nullptr;
void trackRelease(void* p) {
    ++g_releases;
    g_releasedData = p;
    std::free(p);
}

struct DataBlockTest : ::testing::Test {
    // Google Test builds a new fixture for each test, so the counts of an earlier test never leak
    // into the next.
    DataBlockTest() {
        g_releases = 0;
        g_releasedData = nullptr;
    }
};

}  // namespace

TEST_F(DataBlockTest, ReadsAndWritesStopAtTheEnd) {
    Ref<DataBlockWriteInterface> b(CreateDataBlock_Size(10));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), 10u);
    unsigned char in[20], out[20];
    for (int i = 0; i < 20; ++i) in[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(b->writeData(in, 20), 10u);  // never grows
    struct Case { uint32_t offset, length, copied; };
    // The last two rows guard against wraparound. In 32 bits 0xFFFFFFFF + 5 is 4 and 3 +
    // 0xFFFFFFFF is 2, so a bounds check on the sum would accept both. The block has to compare
    // the length with what is left: nothing in the first case, 10 - 3 = 7 in the second.
    const Case cases[] = {{0, 5, 5}, {8, 5, 2}, {9, 1, 1}, {10, 5, 0}, {0xFFFFFFFFu, 5, 0},
                          {3, 0xFFFFFFFFu, 7}};
    for (const Case& c : cases) {
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(b->readDataAt(c.offset, out, c.length), c.copied) << c.offset;
        for (uint32_t i = 0; i < c.copied; ++i) EXPECT_EQ(out[i], in[c.offset + i]);
    }
    DataBlockInterface* reader = b.get();
    EXPECT_EQ(reader->readData(out, 4), 4u);
    // Only offsets 8 and 9 remain, so in[0] and in[1], the values 1 and 2, land there and are read
    // back below.
    EXPECT_EQ(b->writeDataAt(8, in, 5), 2u);
    EXPECT_EQ(b->writeDataAt(10, in, 5), 0u);
    EXPECT_EQ(b->readDataAt(8, out, 2), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
}

TEST_F(DataBlockTest, ReleaseFunctionCalledOnceAtTheFinalRelease) {
    void* data = std::malloc(16);
    DataBlockWriteInterface* b = CreateDataBlock_DataSizeFree(data, 16, trackRelease);
    EXPECT_EQ(b->size(), 16u);
    EXPECT_EQ(b->lockData(), data);  // an open access does not delay the end
    b->addRef();
    // The count is 2 here, so this release leaves one holder and answers true; the next one
    // answers false and must run trackRelease.
    EXPECT_TRUE(b->release());
    EXPECT_EQ(g_releases, 0);
    EXPECT_FALSE(b->release());
    EXPECT_EQ(g_releases, 1);
    EXPECT_EQ(g_releasedData, data);
}

TEST_F(DataBlockTest, MissingDataOrReleaseFunctionGivesAnEmptyBlock) {
    // Stack memory, so a block that freed it would corrupt the process; without a release function
    // the block has to refuse the bytes.
    char local[16];
    Ref<DataBlockWriteInterface> noRelease(CreateDataBlock_DataSizeFree(local, 16, nullptr));
    Ref<DataBlockWriteInterface> noData(CreateDataBlock_DataSizeFree(nullptr, 16, trackRelease));
    for (DataBlockWriteInterface* b : {noRelease.get(), noData.get()}) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), 0u);
        EXPECT_EQ(b->writeData("x", 1), 0u);
        EXPECT_EQ(b->lockData(), nullptr);
    }
    // take() empties the Ref first, so its destructor does not release a second time. The blocks
    // must be gone before the count is checked, or a late call of trackRelease would go unseen.
    noRelease.take()->release();
    noData.take()->release();
    EXPECT_EQ(g_releases, 0);  // local stays the caller's
}

TEST_F(DataBlockTest, CopyIsIndependentTakeOverIsFreed) {
    char* data = static_cast<char*>(std::malloc(16));
    std::memcpy(data, "0123456789abcdef", 16);
    // A last argument of 1 copies the bytes, so the 'X' written next must not show; 0 hands the
    // caller's malloc memory to the block.
    Ref<DataBlockWriteInterface> copy(CreateDataBlock_DataSizeCopy(data, 16, 1));
    data[0] = 'X';
    char out[16];
    EXPECT_EQ(copy->readData(out, 16), 16u);
    EXPECT_EQ(std::memcmp(out, "0123456789abcdef", 16), 0);
    // Taken over: the block's bytes are the caller's own, freed by the block
    // (the sanitizers report a leak or a double free otherwise).
    DataBlockWriteInterface* owned = CreateDataBlock_DataSizeCopy(data, 16, 0);
    EXPECT_EQ(owned->lockData(), data);
    owned->unlockData(data);
    EXPECT_FALSE(owned->release());
    // With no source, the copying form still makes a block of the size asked for, while the
    // take-over form has nothing to own and reports 0.
    Ref<DataBlockWriteInterface> fresh(CreateDataBlock_DataSizeCopy(nullptr, 8, 1));
    EXPECT_EQ(fresh->size(), 8u);
    Ref<DataBlockWriteInterface> empty(CreateDataBlock_DataSizeCopy(nullptr, 8, 0));
    EXPECT_EQ(empty->size(), 0u);
}

TEST_F(DataBlockTest, AccessCount) {
    auto* b = new journal::DataBlock(std::malloc(4), 4, std::free);
    void* p = b->lockData();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b->accessCount(), 1);
    char foreign;
    // A pointer that is not the block's own data must not end the open access, so the count stays
    // at 1.
    b->unlockData(&foreign);
    EXPECT_EQ(b->accessCount(), 1);
    b->unlockData(p);
    EXPECT_EQ(b->accessCount(), 0);
    static_cast<JournalObject*>(b)->release();

    auto* e = new journal::DataBlock(nullptr, 4, nullptr);
    // A lock that yields null opens no access, so there is nothing to unlock afterwards.
    EXPECT_EQ(e->lockData(), nullptr);
    EXPECT_EQ(e->accessCount(), 0);
    static_cast<JournalObject*>(e)->release();
}
