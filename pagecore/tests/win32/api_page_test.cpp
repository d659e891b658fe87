// Engine start and the life of pages through the page interface's exports.
#include "layout_ops.h"
#include "layout_rec.h"
#include "td_testsupport.h"
#include "tundra32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The page interface by ordinal.
struct PageApi {
    td_test::Module dll{"pagecore.dll"};
    LAYOUT_REC* (*initialize)(void*, uint32_t, int32_t) = dll.ordinal<decltype(initialize)>(90);
    int32_t (*shutdown)(LAYOUT_REC*) = dll.ordinal<decltype(shutdown)>(91);
    LAYOUT_REC* (*clone)(LAYOUT_REC*, int32_t) = dll.ordinal<decltype(clone)>(92);
    LAYOUT_REC* (*create)(int32_t) = dll.ordinal<decltype(create)>(93);
    LAYOUT_REC* (*duplicate)(LAYOUT_REC*) = dll.ordinal<decltype(duplicate)>(94);
    LAYOUT_REC* (*copy)(LAYOUT_REC*, LAYOUT_REC*) = dll.ordinal<decltype(copy)>(183);
    void (*free)(LAYOUT_REC*) = dll.ordinal<decltype(free)>(184);
    double (*video)(int) = dll.ordinal<decltype(video)>(180);
    bool complete() const { return initialize && shutdown && clone && create && duplicate && copy && free && video; }
};

struct ScriptedBoxes {
    ScriptedBoxes() {
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    ~ScriptedBoxes() { TundraScriptMessageBox(0); }
    bool shown(const char* text) const {
        int n = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        for (int i = 0; i < n; ++i) {
            char t[600] = {};
            TundraMessageLog(i, nullptr, 0, t, sizeof t);
            if (std::strcmp(t, text) == 0) return true;
        }
        return false;
    }
};

TEST(PageApiExports, ByNameAndOrdinal) {
    PageApi api;
    ASSERT_TRUE(api.dll);
    ASSERT_TRUE(api.complete());
    struct { unsigned ord; const char* name; } names[] = {
        {90, "PageApiInitialize"}, {91, "PageApiShutdown"}, {92, "PageApiCloneLayout"},
        {93, "PageApiCreateLayout"}, {94, "PageApiDuplicateLayout"}, {183, "PageApiCopyLayout"},
        {184, "PageApiFreeLayout"}};
    for (auto& n : names) EXPECT_EQ(api.dll.ordinal<void*>(n.ord), api.dll.named<void*>(n.name)) << n.name;
}

// One process, one engine: the start, second start, stop and restart in order.
TEST(PageApiEngine, StartsOnceStopsAndStartsAgain) {
    PageApi api;
    ASSERT_TRUE(api.complete());
    ScriptedBoxes boxes;
    EXPECT_EQ(api.video(0), -1.0);
    LAYOUT_REC* page = api.initialize(GetModuleHandleA(nullptr), 0, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fileCode, LAYOUT_FILE_CODE);
    EXPECT_NE(page->pInfo, 0u);
    EXPECT_GT(api.video(6), 10.0);  // the font table holds the folder's fonts
    EXPECT_GT(api.video(0), 0.0);
    EXPECT_FALSE(boxes.shown("FONT LOAD ERROR"));
    EXPECT_FALSE(boxes.shown("Error loading GLW file"));
    // A second start gives nothing and keeps the engine.
    EXPECT_EQ(api.initialize(GetModuleHandleA(nullptr), 0, 1), nullptr);
    EXPECT_GT(api.video(6), 10.0);
    // With the host's style link on, a new default page keeps its slots.
    LAYOUT_REC* linked = api.create(1);
    ASSERT_TRUE(linked);
    EXPECT_NE(linked->_freeStylesGE, 0xFFFFFFFFu);
    api.free(linked);

    EXPECT_EQ(api.shutdown(page), 0);
    EXPECT_EQ(api.video(0), -1.0);  // no settings any more
    LAYOUT_REC* again = api.initialize(GetModuleHandleA(nullptr), 0, 1);
    ASSERT_TRUE(again);
    EXPECT_GT(api.video(6), 10.0);
    EXPECT_EQ(api.shutdown(again), 0);
    // Without a default page the start gives NULL but starts the engine.
    EXPECT_EQ(api.initialize(nullptr, 0, 0), nullptr);
    EXPECT_GT(api.video(6), 10.0);
    EXPECT_EQ(api.shutdown(nullptr), 0);
}

class PageLife : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api.complete());
        page = api.create(1);
        ASSERT_TRUE(page);
    }
    void TearDown() override { api.free(page); }
    PageApi api;
    LAYOUT_REC* page = nullptr;
};

TEST_F(PageLife, CloneWithoutExtraElementsHasItsSpareCellsChained) {
    int used = LayoutGetUsedBytes(page);
    int16_t first = page->TXXFree;
    LAYOUT_REC* c = api.clone(page, 0);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->flags & LF_READONLY);
    EXPECT_NE(c->pInfo, 0u);
    EXPECT_NE(c->pInfo, page->pInfo);
    EXPECT_EQ(c->frameImage, page->frameImage);
    EXPECT_EQ(std::memcmp(c->cells, page->cells, size_t(used - LAYOUT_HEADER_BYTES)), 0);
    // Every allocation hands out a fresh cell behind the copied ones, 23 of
    // them, then the pool is empty and has no tail.
    std::set<int> got;
    for (int i = 0; i < 23; ++i) {
        int cell = LayoutAllocCells(c, 8);
        ASSERT_GE(cell, first) << i;
        ASSERT_LT(cell, first + 23) << i;
        EXPECT_TRUE(got.insert(cell).second) << i;
    }
    EXPECT_EQ(LayoutAllocCells(c, 8), -1);
    EXPECT_EQ(c->TXXFree, -1);
    EXPECT_EQ(c->TXXFreeEnd, -1);
    EXPECT_EQ(page->TXXFree, first);  // the source is untouched
    api.free(c);
}

TEST_F(PageLife, CloneRoomAndSizeLimit) {
    LAYOUT_REC* c = api.clone(page, 3);
    ASSERT_TRUE(c);
    int n = 0;
    while (LayoutAllocCells(c, 8) >= 0) ++n;
    EXPECT_EQ(n, 3 * 5 + 23);
    api.free(c);
    // A nearly full page: 31,000 used cells leave room for 195 more elements, not 196.
    int16_t saved = page->TXXFree;
    page->TXXFree = 31000;
    EXPECT_EQ(api.clone(page, 196), nullptr);
    LAYOUT_REC* big = api.clone(page, 195);
    EXPECT_TRUE(big);
    api.free(big);
    EXPECT_EQ(api.clone(page, -1), nullptr);
    EXPECT_EQ(api.clone(nullptr, 0), nullptr);
    page->TXXFree = saved;
}

TEST_F(PageLife, CopyOfACloneRechainsTheWholePool) {
    LAYOUT_REC* c = api.clone(page, 2);
    ASSERT_TRUE(c);
    LAYOUT_REC* full = api.create(0);
    ASSERT_TRUE(full);
    uint32_t info = full->pInfo;
    ASSERT_EQ(api.copy(full, c), full);
    EXPECT_EQ(full->pInfo, info);  // keeps its own work block
    EXPECT_EQ(full->TXXFree, page->TXXFree);
    EXPECT_EQ(LayoutCountFreeCells(full), LAYOUT_CELLS - page->TXXFree);
    EXPECT_EQ(full->TXXFreeEnd, LAYOUT_CELLS - 1);
    // A clone cannot take a page larger than its block.
    int16_t saved = page->TXXFree;
    page->TXXFree = 20000;
    EXPECT_EQ(api.copy(c, page), nullptr);
    page->TXXFree = saved;
    EXPECT_EQ(api.copy(nullptr, page), nullptr);
    EXPECT_EQ(api.copy(full, nullptr), nullptr);
    api.free(c);
    api.free(full);
    api.free(nullptr);
}

TEST_F(PageLife, DuplicateIsAnEqualFullPageWithItsOwnRunTimeFields) {
    LAYOUT_REC* d = api.duplicate(page);
    ASSERT_TRUE(d);
    EXPECT_NE(d->pInfo, 0u);
    EXPECT_NE(d->pInfo, page->pInfo);
    int used = LayoutGetUsedBytes(page);
    EXPECT_EQ(std::memcmp(d->cells, page->cells, size_t(used - LAYOUT_HEADER_BYTES)), 0);
    EXPECT_EQ(d->TEFirst[0], page->TEFirst[0]);
    EXPECT_EQ(d->pXPIXELS, page->pXPIXELS);
    EXPECT_EQ(api.duplicate(nullptr), nullptr);
    api.free(d);
}

}  // namespace
