// A live page with its work block, engine settings at their defaults, and the
// engine's messages collected instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "default_page.h"
#include "engine_settings.h"
#include "glyph_paint.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_pool.h"
#include "row_store.h"

namespace pagetest {

// One list shared by the whole test program. Ids stay in the order they arrived until
// PageTest::SetUp clears them.
inline std::vector<int>& messages() {
    static std::vector<int> m;
    return m;
}
inline void collect(int id, const char*, const char*, int) { messages().push_back(id); }
inline int countOf(int id) {
    int n = 0;
    for (int m : messages()) n += m == id;
    return n;
}

struct Page {
    std::unique_ptr<LAYOUT_REC> rec{new LAYOUT_REC()};
    std::unique_ptr<LayoutWorkBlock> work{new LayoutWorkBlock()};
    // Members are initialised in declaration order, so this has to stay below rec.
    LAYOUT_REC* p = rec.get();
    explicit Page(bool withLists = true) {
        // The work block is attached first, so the reset already runs on a page that has one.
        LayoutSetWorkBlock(p, work.get());
        LayoutResetToDefault(p, 0, withLists ? 1 : 0);
    }
    ~Page() {
        // Fill contexts are released while the work block is still alive and attached; the owning
        // pointers free both objects after this body.
        FillContextRelease(work.get());
        LayoutSetWorkBlock(p, nullptr);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    int16_t idx(const void* r) const { return int16_t(LayoutCellIndexOf(p, r)); }
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings, switches and the message handler are global, so each test sets them again and
        // inherits nothing from the one before.
        ConfigSetDefaults(1);
        ConfigBuildBlendTables(1);
        CgSwitches() = EngineSwitches{0, 1, 0, 40};
        CgSetMessageHandler(collect);
        messages().clear();
    }
    void TearDown() override {
        CgSetMessageHandler(nullptr);
        CgMemFailAtLeast(0);
    }
};

// A page with its memory pool and a frame image of the page's size.
class FrameTest : public PageTest {
protected:
    FrameTest(int width, int height) : frameWidth(width), frameHeight(height) {}
    void SetUp() override {
        // The base set-up runs first, so the tint table and page are built on default settings.
        PageTest::SetUp();
        BuildTintTable();
        pg = std::make_unique<Page>();
        pool = PagePoolCreate(2048000);
        pg->work->pagePool = pool;
        frame = WrenImageCreate(frameWidth, frameHeight, 1);
        LayoutSetFrameImage(pg->p, frame);
        pg->p->pXPIXELS = uint16_t(frameWidth);
        pg->p->pYLINES = uint16_t(frameHeight);
    }
    void TearDown() override {
        // The page lets go of the frame before it is freed.
        LayoutSetFrameImage(pg->p, nullptr);
        WrenImageFree(frame);
        PagePoolDestroy(pool);
        pg.reset();
        PageTest::TearDown();
    }
    const int frameWidth, frameHeight;
    std::unique_ptr<Page> pg;
    PagePool* pool = nullptr;
    WrenImage* frame = nullptr;
};

// Text of an element as a string (stops at the end-of-text cell).
inline std::string textOf(LAYOUT_REC* p, TE_RECORD* te) {
    std::string s;
    for (TX_CHAR* c = TENextTXChar(p, te, nullptr); c && c->txChar; c = TENextTXChar(p, te, c)) s += char(c->txChar);
    return s;
}

// Appends after the existing text: n starts at the current count and grows with each character.
// The cast keeps bytes above 127 from turning negative.
inline void typeText(LAYOUT_REC* p, const char* text) {
    int n = LayoutCountChars(p);
    for (const char* c = text; *c; ++c) LayoutInsertChar(p, n++, uint8_t(*c), 10, 0, 0);
}

// Adds the free cells to those of kinds 1 to 5, so a cell that belongs to none of these groups
// lowers the total.
inline int sumAllCells(LAYOUT_REC* p) {
    int sum = LayoutCountFreeCells(p);
    for (int k = 1; k <= 5; ++k) sum += LayoutCountCellsByKind(p, k);
    return sum;
}

}  // namespace pagetest
