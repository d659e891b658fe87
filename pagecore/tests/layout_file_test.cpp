/*
 * Checks that layout pages survive saving and loading, that older file versions are upgraded, and
 * that damaged input ends in a refusal or a default page. Most tests build a page in memory, save
 * it or write altered bytes to a temporary folder, load that into a second page and compare
 * fields, text, messages and cell totals. A load result of 1 means the target was left as it was;
 * 0 means its contents were replaced, possibly by the default page with message 2754. The
 * write-failure and block-size hooks outlive the calls that set them, so the fixture clears both
 * after each test.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "file_seam.h"
#include "layout_samples.h"
#include "record/layout_internal.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

class LayoutFile : public PageTest {
protected:
    // Both hooks are reset here and not only in the tests, because a failed ASSERT leaves a test
    // early and the next one would inherit a failing writer or a shortened block.
    void TearDown() override {
        CgFileFailWritesAfter(-1);
        LayoutSetBlockSizeHook(nullptr);
        PageTest::TearDown();
    }
    td_test::TempDir dir;
};

// Reads the low byte first: bytes E1 AD give 0xADE1. The caller must keep at + 1 inside the
// vector.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Writes the low 16 bits of v, low byte first, so 8000 (0x1F40) is stored as 40 1F and a negative
// link such as -1 as FF FF.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Counts direct entries only, without descending into subfolders; each comparison adds 0 or 1.
int tempFilesIn(const std::filesystem::path& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".tmp";
    return n;
}

// The page record without its run-time slots, for comparing loaded pages.
std::vector<uint8_t> storedBytes(LAYOUT_REC* p) {
    // Only the used part is copied, since cells past it carry no page content and may differ
    // between equal pages.
    std::vector<uint8_t> b(reinterpret_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(p) + LayoutGetUsedBytes(p));
    // These four-byte slots belong to the running page and not to its content, so two equal pages
    // may differ in them. The stamped-save test expects zeros at the same offsets in the file.
    for (size_t at : {14, 5314, 5318, 5322, 5352, 5366, 5370}) std::fill_n(b.begin() + long(at), 4, 0);
    return b;
}

// Tests for the state a refused load leaves behind: one text element and one graphic in every
// layer, no string or extension records and no characters. Callers rely on it to tell a full reset
// from a partly repaired page.
bool isDefaultPage(LAYOUT_REC* p) {
    for (int L = 0; L < LAYOUT_LAYERS; ++L) {
        if (lay::count(p, p->TEFirst[L], 4) != 1 || lay::count(p, p->GEFirst[L], 4) != 1) return false;
    }
    return p->SEFirst == -1 && p->VLSFirst == -1 && LayoutCountChars(p) == 0;
}

}  // namespace

// Makes the round trip twice: page a to file to page b, then b to a second file. Comparing the two
// files byte by byte catches anything the load changes or drops, even in fields that no single
// check names.
TEST_F(LayoutFile, StampedSaveLoadsBackTheSamePage) {
    Page a;
    buildRichPage(a.p);
    const std::string path = dir.file("page.sly");
    a.p->hookWord = 77;
    a.p->pInputMode = 1;  // what a load would make of an unset mode
    const int used = LayoutSaveRaw(a.p, path.c_str(), 1);
    ASSERT_GT(used, LAYOUT_HEADER_BYTES);
    std::vector<uint8_t> file = readFile(path);
    ASSERT_EQ(int(file.size()), used);
    // A cell takes 8 bytes and TXXFree is the first unused one, so the file ends right after the
    // last used cell and not at the full record size.
    EXPECT_EQ(int(file.size()), LAYOUT_HEADER_BYTES + 8 * a.p->TXXFree);
    EXPECT_EQ(u16(file, 0), 0xADE1);
    EXPECT_EQ(u16(file, 2), 5);
    EXPECT_EQ(u16(file, 4), 0);
    // The OR of the four bytes is 0 only if each of them is 0.
    for (size_t at : {14, 5314, 5318, 5322, 5352, 5366, 5370})
        EXPECT_EQ(file[at] | file[at + 1] | file[at + 2] | file[at + 3], 0) << "run-time slot at " << at;

    Page b;
    // Taken before the load, because pInfo and the work block belong to the receiving page and
    // must not be replaced by what the file holds.
    const uint32_t info = b.p->pInfo;
    ASSERT_EQ(LayoutLoadRaw(b.p, path.c_str(), 0), 0);
    EXPECT_EQ(messages().size(), 0u);
    EXPECT_EQ(uint32_t(b.p->pInfo), info);
    EXPECT_EQ(LayoutGetWorkBlock(b.p), b.work.get());
    EXPECT_EQ(textOf(b.p, LayoutGetTEByIndex(b.p, 0)), "Hello");
    EXPECT_EQ(textOf(b.p, LayoutGetTEByIndex(b.p, 1)), "AB");
    // Every cell of the pool has to be accounted for after a load; a smaller or larger sum would
    // mean cells lost or counted twice.
    EXPECT_EQ(sumAllCells(b.p), LAYOUT_CELLS);
    // Saved again, the loaded page gives the same file.
    const std::string again = dir.file("again.sly");
    ASSERT_EQ(LayoutSaveRaw(b.p, again.c_str(), 1), used);
    std::vector<uint8_t> second = readFile(again);
    ASSERT_EQ(second.size(), file.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(second[i], file[i]) << "offset " << i;
    // Compared through storedBytes, as the run-time slots of a and b rightly differ.
    EXPECT_EQ(storedBytes(a.p), storedBytes(b.p));
}

TEST_F(LayoutFile, FileCodesAndVersions) {
    Page a;
    buildRichPage(a.p);
    const std::string path = dir.file("page.sly");
    ASSERT_GT(LayoutSaveRaw(a.p, path.c_str(), 1), 0);
    const std::vector<uint8_t> good = readFile(path);
    // The low byte of the version decides and the high byte is a sub-version: 0x0105 has low byte
    // 5 and loads, while 0x0106 has low byte 6 and is refused. Several file codes are accepted,
    // but 0x1234 is not.
    struct Case {
        int code, version, result;
    } cases[] = {{0xADE0, 5, 0}, {0xADEF, 5, 0}, {0xADE1, 0x0105, 0}, {0x1234, 5, 1}, {0xADE1, 2, 1},
                 {0xADE1, 6, 1}, {0xADE1, 0x0106, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        put16(b, 0, c.code);
        put16(b, 2, c.version);
        writeFile(path, b);
        Page t;
        typeText(t.p, "untouched");
        // A snapshot of the whole record, unused cells included, so that a refused load is shown
        // to have written nothing at all.
        std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(t.p), reinterpret_cast<uint8_t*>(t.p) + LAYOUT_REC_BYTES);
        EXPECT_EQ(LayoutLoadRaw(t.p, path.c_str(), 0), c.result) << std::hex << c.code << " " << c.version;
        if (c.result == 1)
            EXPECT_TRUE(std::equal(before.begin(), before.end(), reinterpret_cast<uint8_t*>(t.p)));
        else {
            // Whichever accepted code or sub-version the file had, the page in memory carries the
            // current pair afterwards.
            EXPECT_EQ(t.p->fileCode, 0xADE1);
            EXPECT_EQ(t.p->slyVersion, 5);
            EXPECT_EQ(textOf(t.p, LayoutGetTEByIndex(t.p, 0)), "Hello");
        }
    }
    // The temporary Page lives until the end of the full expression, so its record is still there
    // while the load runs.
    EXPECT_EQ(LayoutLoadRaw(Page().p, dir.file("missing.sly").c_str(), 0), 1);
}

TEST_F(LayoutFile, FileSizesAreCheckedBeforeUse) {
    Page a;
    buildRichPage(a.p);
    const std::string path = dir.file("page.sly");
    ASSERT_GT(LayoutSaveRaw(a.p, path.c_str(), 1), 0);
    const std::vector<uint8_t> good = readFile(path);

    // Below a header or above a whole record: nothing read.
    for (size_t size : {size_t(0), size_t(6), size_t(LAYOUT_HEADER_BYTES - 1), size_t(LAYOUT_REC_BYTES + 1)}) {
        std::vector<uint8_t> b = good;
        // Shrinks the good file or pads it with zeros. At 6 bytes the file code and version are
        // still intact, so it is the size that causes the refusal.
        b.resize(size, 0);
        writeFile(path, b);
        Page t;
        typeText(t.p, "kept");
        EXPECT_EQ(LayoutLoadRaw(t.p, path.c_str(), 0), 1) << size;
        EXPECT_EQ(textOf(t.p, LayoutGetTEByIndex(t.p, 0)), "kept");
        EXPECT_EQ(messages().size(), 0u);
    }
    // Cut inside the cells that TXXFree counts: the default page and 2754.
    std::vector<uint8_t> cut = good;
    // Drops exactly one 8-byte cell while TXXFree in the header still counts it. The header is
    // complete, so the load goes ahead, finds the cells short and returns 0 with a default page;
    // "lost" is gone, unlike "kept" above.
    cut.resize(good.size() - 8);
    writeFile(path, cut);
    Page t;
    typeText(t.p, "lost");
    EXPECT_EQ(LayoutLoadRaw(t.p, path.c_str(), 0), 0);
    EXPECT_EQ(countOf(2754), 1);
    EXPECT_TRUE(isDefaultPage(t.p));
    EXPECT_EQ(sumAllCells(t.p), LAYOUT_CELLS);
}

// Saves pages marked as version 4 and checks what the load fills in. With sub-version 0 the aspect
// is derived from the page size, 15/16 for 720x576 and 10/9 for 720x486, and LF_BIT10 is cleared.
// With sub-version 1 the stored aspect 0.5 and the flag are both kept.
TEST_F(LayoutFile, VersionFourUpgrades) {
    CgSettings().noLayoutScale = 1;  // keep the page's own size and aspect
    struct Case {
        int width, height, sub;
        float aspect;
    } cases[] = {{720, 576, 0, 15.0f / 16.0f}, {720, 486, 0, 10.0f / 9.0f}, {720, 486, 1, 0.5f}};
    for (const Case& c : cases) {
        Page a;
        a.p->pXPIXELS = uint16_t(c.width);
        a.p->pYLINES = uint16_t(c.height);
        a.p->pixelAspect = 0.5f;
        a.p->flags |= LF_BIT10;
        a.p->tabPos[7] = 0;
        a.p->tabPos[15] = 0;
        a.p->tabPos[4] = 0;
        a.p->fileCode = 0xADE0;
        // The sub-version goes into the high byte: sub 1 gives 0x0104.
        a.p->slyVersion = uint16_t(4 | c.sub << 8);
        // Three placeholders in layer 0: the middle one goes, first and last stay.
        ASSERT_TRUE(LayoutInsertGE(a.p, 0, 0));
        ASSERT_TRUE(LayoutInsertGE(a.p, 1, 0));
        LayoutGetGEByIndex(a.p, 1)->gCode = '?';
        LayoutGetGEByIndex(a.p, 2)->gCode = '?';
        // Marks the middle graphic. After the load index 1 must be the last one and must not have
        // size 33, which shows that the middle graphic was removed and not the last.
        LayoutGetGEByIndex(a.p, 1)->gSize[0] = 33;
        const std::string path = dir.file("v4.sly");
        // The last argument is 0 here so that the code and version set by hand reach the file; the
        // stamped saves elsewhere pass 1 and yield 0xADE1 and 5.
        ASSERT_GT(LayoutSaveRaw(a.p, path.c_str(), 0), 0);
        Page t;
        ASSERT_EQ(LayoutLoadRaw(t.p, path.c_str(), 0), 0);
        EXPECT_FLOAT_EQ(t.p->pixelAspect, c.aspect) << c.height << " " << c.sub;
        EXPECT_EQ(t.p->slyVersion, 5);
        EXPECT_EQ(t.p->fileCode, 0xADE1);
        EXPECT_EQ(bool(t.p->flags & LF_BIT10), c.sub == 1);
        // An empty stop 7 or 15 moves to the page width, and stop 7 also gets justification 2.
        EXPECT_EQ(t.p->tabPos[7], c.width);
        EXPECT_EQ(t.p->tabJust[7], 2);
        EXPECT_EQ(t.p->tabPos[15], c.width);
        EXPECT_EQ(t.p->tabPos[4], 0);  // only stops 5-15
        // The index lookups take no layer argument and work on the page's current layer, so it is
        // set before they are used.
        t.p->xLayer = 0;
        EXPECT_EQ(LayoutLastGEIndex(t.p), 1);
        EXPECT_NE(LayoutGetGEByIndex(t.p, 1)->gSize[0], 33);
    }
}

// A null path makes the load work on the page already in memory. The 360x243 page doubles to
// 720x486, and the text height doubles with it from 100 to 200.
TEST_F(LayoutFile, NoPathRevalidatesAndRescales) {
    Page a;
    typeText(a.p, "Scale");
    TE_RECORD* te = LayoutGetTEByIndex(a.p, 0);
    te->txHeight = 100;
    a.p->pXPIXELS = 360;
    a.p->pYLINES = 243;
    ASSERT_EQ(LayoutLoadRaw(a.p, nullptr, 0), 0);
    EXPECT_EQ(a.p->pXPIXELS, 720);
    EXPECT_EQ(a.p->pYLINES, 486);
    // The element is looked up again instead of going through te, so the check does not depend on
    // it keeping its cell during the load.
    EXPECT_EQ(LayoutGetTEByIndex(a.p, 0)->txHeight, 200);
    EXPECT_EQ(textOf(a.p, LayoutGetTEByIndex(a.p, 0)), "Scale");
    EXPECT_EQ(messages().size(), 0u);
}

namespace {

// A copy of page g changed by change, loaded again through memory or, written as
// it stands (the whole record), through a file.
void loadChangedCopy(Page& t, LAYOUT_REC* g, const std::function<void(LAYOUT_REC*)>& change, bool viaFile) {
    // Copies the run-time fields of g as well. The next three lines replace them, otherwise t
    // would go on using the work block that belongs to g.
    std::memcpy(t.p, g, size_t(LAYOUT_REC_BYTES));
    LayoutSetWorkBlock(t.p, nullptr);
    t.p->pInfo = 0;
    LayoutSetWorkBlock(t.p, t.work.get());
    change(t.p);
    // Cleared right before the load, so that callers can count the messages of this load alone.
    messages().clear();
    if (viaFile) {
        // The folder lasts until the end of this block, which covers both the write and the load.
        td_test::TempDir dir;
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(t.p), reinterpret_cast<uint8_t*>(t.p) + LAYOUT_REC_BYTES);
        writeFile(dir.file("copy.sly"), bytes);
        // ASSERT_EQ returns from this helper only. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that a failure here ends their test too.
        ASSERT_EQ(LayoutLoadRaw(t.p, dir.file("copy.sly").c_str(), 0), 0);
    } else {
        ASSERT_EQ(LayoutLoadRaw(t.p, nullptr, 0), 0);
    }
}

}  // namespace

// One good page and copies of it each damaged in one place. Each one loads as
// the default page with message 2754, through memory and through a file.
TEST_F(LayoutFile, DamagedPagesBecomeTheDefaultPage) {
    Page good;
    buildRichPage(good.p);
    LAYOUT_REC* g = good.p;
    // The starting page has to pass first; otherwise a default page further down would say nothing
    // about the damage.
    ASSERT_EQ(LayoutCheckStructure(g), 1);
    g->xLayer = 0;
    // Positions are kept as cell numbers and not pointers. Each case damages a byte copy of g,
    // where the same numbers lead to the matching records.
    const int te0 = g->TEFirst[0], te1 = LayoutCellIndexOf(g, LayoutGetTEByIndex(g, 1));
    const int c0 = LayoutRec<TE_RECORD>(g, te0)->txFirst;
    GE_RECORD* poly = LayoutGetGEByIndex(g, 1);
    GE_RECORD* box = LayoutGetGEByIndex(g, 2);
    const int polyCell = LayoutCellIndexOf(g, poly), boxText = box->TEFirst;
    // Makes sure the first line really has an attribute run, because the "run past the pool" case
    // writes through txTEExt.
    ASSERT_TRUE(LayoutRec<TE_RECORD>(g, te0)->txFlags & TX_XLINK);
    const int run = LayoutRec<TE_RECORD>(g, te0)->txTEExt;
    const int free = g->TXXFree;

    // Each entry breaks one rule: a value out of range, a link outside the used cells, a link into
    // the middle of a record, or a list that returns to itself. For example, te0 + 1 is the second
    // cell of a text element, and a graphic starting at free - 2 begins in the used part but ends
    // beyond it.
    struct Case {
        const char* what;
        std::function<void(LAYOUT_REC*)> damage;
    } cases[] = {
        {"TXXFree past the pool", [&](LAYOUT_REC* p) { p->TXXFree = 32001; }},
        {"TXXFree below 0", [&](LAYOUT_REC* p) { p->TXXFree = -2; }},
        {"width 0", [&](LAYOUT_REC* p) { p->pXPIXELS = 0; }},
        {"width 4097", [&](LAYOUT_REC* p) { p->pXPIXELS = 4097; }},
        {"height 0", [&](LAYOUT_REC* p) { p->pYLINES = 0; }},
        {"layer 10", [&](LAYOUT_REC* p) { p->xLayer = 10; }},
        {"layer -1", [&](LAYOUT_REC* p) { p->xLayer = -1; }},
        {"text head -2", [&](LAYOUT_REC* p) { p->TEFirst[4] = -2; }},
        {"text head inside a record", [&](LAYOUT_REC* p) { p->TEFirst[1] = int16_t(te0 + 1); }},
        {"graphic head at TXXFree", [&](LAYOUT_REC* p) { p->GEFirst[2] = int16_t(free); }},
        {"record running past TXXFree", [&](LAYOUT_REC* p) { p->GEFirst[2] = int16_t(free - 2); }},
        {"character cycle", [&](LAYOUT_REC* p) { LayoutRec<TX_CHAR>(p, c0 + 0)->txCNext = int16_t(c0); }},
        {"character inside a text element", [&](LAYOUT_REC* p) { LayoutRec<TX_CHAR>(p, c0)->txCNext = int16_t(te1 + 1); }},
        {"text list cycle", [&](LAYOUT_REC* p) { LayoutRec<TE_RECORD>(p, te1)->txTENext = int16_t(te0); }},
        {"run past the pool", [&](LAYOUT_REC* p) { LayoutRec<TE_RECORD>(p, run)->txTENext = 31999; }},
        {"point into a graphic", [&](LAYOUT_REC* p) { LayoutRec<GE_RECORD>(p, polyCell)->gPolypoints = int16_t(polyCell); }},
        {"attached text cycle", [&](LAYOUT_REC* p) { LayoutRec<TE_RECORD>(p, boxText)->txTENext = int16_t(boxText); }},
        {"colour record loops", [&](LAYOUT_REC* p) { LayoutRec<COLOR_RECORD>(p, p->CRFirst)->CRNext = p->CRFirst; }},
        {"string link into a record", [&](LAYOUT_REC* p) { LayoutRec<SE_RECORD>(p, p->SEFirst)->seLink = int16_t(p->SEFirst + 3); }},
        {"extension past TXXFree", [&](LAYOUT_REC* p) { LayoutRec<VLSHeader>(p, p->VLSFirst)->size = 2000; }},
        {"extension link bad", [&](LAYOUT_REC* p) { LayoutRec<VLSHeader>(p, p->VLSFirst)->next = -7; }},
        {"two lists share a tail of different kinds",
         [&](LAYOUT_REC* p) { LayoutRec<GE_RECORD>(p, polyCell)->gPolypoints = int16_t(c0); }},
    };
    for (const Case& c : cases) {
        // Both routes matter: in memory the damage meets the checks directly, while through a file
        // it must also pass the reading step.
        for (int viaFile = 0; viaFile < 2; ++viaFile) {
            Page t;
            ASSERT_NO_FATAL_FAILURE(loadChangedCopy(t, g, c.damage, viaFile != 0)) << c.what;
            EXPECT_EQ(countOf(2754), 1) << c.what << (viaFile ? " (file)" : "");
            EXPECT_TRUE(isDefaultPage(t.p)) << c.what;
            EXPECT_EQ(sumAllCells(t.p), LAYOUT_CELLS) << c.what;
            // Resetting to the default page must not drop the caller's work block.
            EXPECT_EQ(LayoutGetWorkBlock(t.p), t.work.get());
        }
    }
    // A shallow copy (two polygons on one point list) is accepted.
    Page t;
    std::memcpy(t.p, g, size_t(LAYOUT_REC_BYTES));
    t.p->pInfo = 0;
    LayoutSetWorkBlock(t.p, t.work.get());
    // The cell number is found in g and then applied to t, since the copy has the same
    // arrangement.
    GE_RECORD* last = LayoutRec<GE_RECORD>(t.p, LayoutCellIndexOf(g, LayoutGetGEByIndex(g, 3)));
    last->gPrimitive = GE_POLYGON;
    // Sharing is allowed between lists of the same kind. The last damage case above differs in
    // that its point list runs into character cells.
    last->gPolypoints = poly->gPolypoints;
    EXPECT_EQ(LayoutCheckStructure(t.p), 1);
    messages().clear();
    ASSERT_EQ(LayoutLoadRaw(t.p, nullptr, 0), 0);
    EXPECT_EQ(countOf(2754), 0);
    EXPECT_EQ(textOf(t.p, LayoutGetTEByIndex(t.p, 0)), "Hello");
}

// What a load accepts comes back whole: a shallow copy (two text lines on one
// character list, as a line copy leaves them) becomes two lists, and a character
// list that lost its end-of-text cell gets one again, so the counts hold.
TEST_F(LayoutFile, ShallowCopiesAndListsWithoutAnEndCellComeBackWhole) {
    Page good;
    buildRichPage(good.p);
    LAYOUT_REC* g = good.p;
    g->xLayer = 0;
    ASSERT_EQ(LayoutCompact(g), LayoutGetUsedBytes(g));
    struct Case {
        const char* what;
        std::function<void(LAYOUT_REC*)> damage;
        const char* second;  // the second line's text after the load
    } cases[] = {
        {"two lines share a character list",
         [](LAYOUT_REC* p) { LayoutGetTEByIndex(p, 1)->txFirst = LayoutGetTEByIndex(p, 0)->txFirst; }, "Hello"},
        {"a list without its end cell",
         [](LAYOUT_REC* p) {
             TE_RECORD* te = LayoutGetTEByIndex(p, 0);
             // A null previous character asks for the first one. The walk stops at the character
             // whose successor is the end cell, the 'o' of "Hello", and cutting the link there
             // leaves the end cell unreachable.
             TX_CHAR* c = TENextTXChar(p, te, nullptr);
             while (c->txCNext != -1 && LayoutRec<TX_CHAR>(p, c->txCNext)->txChar != 0) c = TENextTXChar(p, te, c);
             c->txCNext = -1;  // the end cell is no longer reached
         },
         "AB"},
    };
    for (const Case& c : cases) {
        for (int viaFile = 0; viaFile < 2; ++viaFile) {
            Page t;
            ASSERT_NO_FATAL_FAILURE(loadChangedCopy(t, g, c.damage, viaFile != 0)) << c.what;
            EXPECT_EQ(countOf(2754), 0) << c.what;
            t.p->xLayer = 0;
            TE_RECORD* first = LayoutGetTEByIndex(t.p, 0);
            TE_RECORD* second = LayoutGetTEByIndex(t.p, 1);
            EXPECT_EQ(textOf(t.p, first), "Hello") << c.what;
            EXPECT_EQ(textOf(t.p, second), c.second) << c.what;
            // Equal text alone would also hold for a list that is still shared, so the heads must
            // differ as well.
            EXPECT_NE(first->txFirst, second->txFirst) << c.what;
            EXPECT_EQ(LayoutVerifyCellCount(t.p), 0) << c.what;
            EXPECT_EQ(sumAllCells(t.p), LAYOUT_CELLS) << c.what;
            // Typing at the end of the first line adds to it alone and at its end.
            LayoutSetCurTE(t.p, first);
            // Position 99 lies far beyond the five characters, so the insertion has to land at the
            // end, before the end-of-text cell. On a list still shared, the second line would
            // change too.
            EXPECT_GE(LayoutInsertChar(t.p, 99, '!', 10, 0, 0), 0) << c.what;
            EXPECT_EQ(textOf(t.p, first), "Hello!") << c.what;
            EXPECT_EQ(textOf(t.p, second), c.second) << c.what;
            EXPECT_EQ(LayoutVerifyCellCount(t.p), 0) << c.what;
        }
    }
}

TEST_F(LayoutFile, RandomDamageNeverEscapesThePage) {
    Page good;
    buildRichPage(good.p);
    const std::string path = dir.file("page.sly");
    ASSERT_GT(LayoutSaveRaw(good.p, path.c_str(), 1), 0);
    const std::vector<uint8_t> file = readFile(path);
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(29);
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> b = file;
        int hits = 1 + int(rng() % 6);
        for (int k = 0; k < hits; ++k) {
            size_t at = rng() % b.size();
            // Every third round aims past the header, so that links and records are hit and not
            // just header fields.
            if (round % 3 == 0) at = LAYOUT_HEADER_BYTES + rng() % (b.size() - LAYOUT_HEADER_BYTES);
            b[at] = uint8_t(rng());
        }
        // Every tenth round also cuts 0 to 63 bytes off the end, which can leave a part of a cell.
        if (round % 10 == 0) b.resize(b.size() - rng() % 64);
        writeFile(path, b);
        Page t;
        int r = LayoutLoadRaw(t.p, path.c_str(), 0);
        // Either result is acceptable for random bytes. What must hold is that a page reported as
        // loaded has a sound structure, both at once and after compaction has moved its records.
        if (r == 0) {
            EXPECT_EQ(LayoutCheckStructure(t.p), 1);
            LayoutCompact(t.p);
            EXPECT_EQ(LayoutCheckStructure(t.p), 1);
        }
    }
}

TEST_F(LayoutFile, AFailedSaveLeavesTheEarlierFile) {
    Page a;
    buildRichPage(a.p);
    const std::string path = dir.file("keep.sly");
    ASSERT_GT(LayoutSaveRaw(a.p, path.c_str(), 1), 0);
    const std::vector<uint8_t> before = readFile(path);

    // Changes the page, so that a save that did get through would produce a different file and be
    // noticed.
    typeText(a.p, " more text");
    CgFileFailWritesAfter(3000);
    EXPECT_EQ(LayoutSaveRaw(a.p, path.c_str(), 1), 0);
    // Lets writes through again before the good save at the end of the test.
    CgFileFailWritesAfter(-1);
    EXPECT_EQ(countOf(553), 1);
    // The old file must be unchanged byte for byte, and no .tmp file may remain from the broken
    // attempt.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(tempFilesIn(dir.path()), 0);

    messages().clear();
    EXPECT_EQ(LayoutSaveRaw(a.p, dir.file("no/such/folder/x.sly").c_str(), 1), 0);
    EXPECT_EQ(countOf(552), 1);

    // Without a path nothing is written and the used size comes back.
    EXPECT_EQ(LayoutSaveRaw(a.p, nullptr, 1), LayoutGetUsedBytes(a.p));
    // A good save replaces the file.
    EXPECT_GT(LayoutSaveRaw(a.p, path.c_str(), 1), 0);
    // Differs because of the text added above, which proves that the file was really replaced.
    EXPECT_NE(readFile(path), before);
    EXPECT_EQ(tempFilesIn(dir.path()), 0);
}

TEST_F(LayoutFile, CopyInKeepsRunTimeFieldsAndStaysInsideTheBlock) {
    Page src, dst;
    typeText(src.p, "Copied");
    // Both values belong to the destination and must survive the copy, although the source record
    // has its own in the same places.
    const uint32_t info = dst.p->pInfo, cte = dst.p->curTE;
    const int used = LayoutGetUsedBytes(src.p);
    ASSERT_EQ(LayoutCopyInPreservingRuntime(dst.p, src.p, used), 1);
    EXPECT_EQ(uint32_t(dst.p->pInfo), info);
    EXPECT_EQ(uint32_t(dst.p->curTE), cte);
    EXPECT_EQ(textOf(dst.p, LayoutGetTEByIndex(dst.p, 0)), "Copied");

    // Static because the hook is a lambda without captures, which could not reach an ordinary
    // local variable.
    static int blockSize;
    // One cell less than the copy needs. The copy must be refused as a whole, leaving "Other" in
    // place, and not cut to fit.
    blockSize = used - 8;
    LayoutSetBlockSizeHook([](const LAYOUT_REC*) { return blockSize; });
    Page other;
    typeText(other.p, "Other");
    EXPECT_EQ(LayoutCopyInPreservingRuntime(other.p, src.p, used), 0);
    EXPECT_EQ(textOf(other.p, LayoutGetTEByIndex(other.p, 0)), "Other");
    EXPECT_EQ(LayoutCopyInPreservingRuntime(other.p, src.p, -1), 0);
    EXPECT_EQ(LayoutCopyInPreservingRuntime(nullptr, src.p, 10), 0);
}

namespace {

// A version-3 file: two text elements (the second without characters), three
// graphics with the old locked codes and one string record.
std::vector<uint8_t> versionThreeFile() {
    // Fields not set below stay 0. Since 0 is also a valid cell number, the end of each list has
    // to be written as -1.
    std::vector<uint8_t> b(LAYOUT_V3_FILE_BYTES, 0);
    auto* f = reinterpret_cast<LayoutV3File*>(b.data());
    f->fileCode = 0xADE1;
    f->slyVersion = 3;
    f->backDrop = 2;
    f->bkXVideo = 1;
    f->bkDropColor[1] = RGBX{10, 20, 30, 0};
    f->GEColor[1][5] = RGBX{1, 2, 3, 4};
    f->GETMapIndex[3] = 9;
    f->TEColor[2][1][11] = RGBX{7, 7, 7, 7};
    f->tabPos[2] = 300;
    f->tabJust[2] = 1;
    f->textStyle[1].txHeight = 61;
    f->drawStyle[2].gCode = 15;
    f->drawStyle[2].gBevl = 5;
    // Gives the start of an 8-byte cell; a record laid over it runs on into the following cells.
    auto cell = [&](int i) { return f->cells[i]; };
    // text elements at old cells 100 and 200; characters "Hi" at 50, 40
    auto* t1 = reinterpret_cast<TE_RECORD*>(cell(100));
    t1->txHeight = 40;
    t1->txFirst = 50;
    t1->txTENext = 200;
    auto* t2 = reinterpret_cast<TE_RECORD*>(cell(200));
    t2->txFirst = -1;
    t2->txTENext = -1;
    t2->txTEExt = -1;
    t1->txTEExt = -1;
    // The characters are linked 50, 40, 60, out of cell order, so a converter that read
    // neighbouring cells instead of following the links would lose the text.
    auto* c1 = reinterpret_cast<TX_CHAR*>(cell(50));
    c1->txChar = 'H';
    c1->txCNext = 40;
    auto* c2 = reinterpret_cast<TX_CHAR*>(cell(40));
    c2->txChar = 'i';
    c2->txCNext = 60;
    reinterpret_cast<TX_CHAR*>(cell(60))->txCNext = -1;  // the end-of-text cell
    f->TEFirst = 100;
    // graphics at 300, 310, 320 with codes 15, 14, 13
    const int at[3] = {300, 310, 320};
    const uint8_t codes[3] = {15, 14, 13};
    for (int k = 0; k < 3; ++k) {
        auto* g = reinterpret_cast<LayoutV3Graphic*>(cell(at[k]));
        g->gPrimitive = 1;
        g->gCode = codes[k];
        // Gives the graphics the positions 0, 10 and 20, so the order after conversion can be
        // checked.
        g->gCrsr[0] = int16_t(10 * k);
        g->gSize[1] = 44;
        g->next = int16_t(k < 2 ? at[k + 1] : -1);
    }
    f->GEFirst = 300;
    auto* se = reinterpret_cast<SE_RECORD*>(cell(400));
    std::strcpy(se->seString, "OLDNAME");
    se->seClass = 1;
    se->seLink = -1;
    f->SEFirst = 400;
    return b;
}

}  // namespace

TEST_F(LayoutFile, VersionThreeConvertsItsLayer) {
    const std::string path = dir.file("v3.sly");
    writeFile(path, versionThreeFile());
    Page t;
    ASSERT_EQ(LayoutLoadRaw(t.p, path.c_str(), 0), 0);
    EXPECT_EQ(countOf(2754), 0);
    // A successful conversion is reported once with 2753, and without the 2754 of a refused page.
    EXPECT_EQ(countOf(2753), 1);
    LAYOUT_REC* p = t.p;
    EXPECT_EQ(p->fileCode, 0xADE1);
    EXPECT_EQ(p->backDrop, 2);
    EXPECT_EQ(p->bkDropColor[1].g, 20);
    // The old table has one index fewer; its entry [1][5] is found under both middle indexes, 0
    // and 1, of the new one.
    EXPECT_EQ(p->GEColor[1][0][5].b, 3);
    EXPECT_EQ(p->GEColor[1][1][5].x, 4);
    EXPECT_EQ(p->GETMapIndex[1][3], 9);
    EXPECT_EQ(p->TEColor[2][1][11].r, 7);
    EXPECT_EQ(p->tabPos[2], 300);
    EXPECT_EQ(p->textStyle[1].txHeight, 61);
    EXPECT_EQ(p->drawStyle[2].gBevl, 5);
    p->xLayer = 0;
    // Characters from cell 0 on, then the elements.
    TE_RECORD* first = LayoutGetTEByIndex(p, 0);
    EXPECT_EQ(textOf(p, first), "Hi");
    EXPECT_EQ(LayoutLastTEIndex(p), 1);
    ASSERT_EQ(LayoutLastGEIndex(p), 2);
    // The old codes move up by 48 into the character range: 15 becomes 63 ('?'), 14 becomes '>'
    // and 13 becomes '='.
    EXPECT_EQ(LayoutGetGEByIndex(p, 0)->gCode, '?');
    EXPECT_EQ(LayoutGetGEByIndex(p, 1)->gCode, '>');
    EXPECT_EQ(LayoutGetGEByIndex(p, 2)->gCode, '=');
    EXPECT_EQ(LayoutGetGEByIndex(p, 1)->gCrsr[0], 10);
    EXPECT_EQ(LayoutGetGEByIndex(p, 2)->gSize[1], 44);
    SE_RECORD* se = LayoutFindSERecord(p, 1, 0, 0);
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->seString, "OLDNAME");
    // The old format holds a single layer, so the others must come out with one default text
    // element and one default graphic each.
    for (int L = 1; L < LAYOUT_LAYERS; ++L) {
        EXPECT_EQ(lay::count(p, p->TEFirst[L], 4), 1) << L;
        EXPECT_EQ(lay::count(p, p->GEFirst[L], 4), 1) << L;
    }
    EXPECT_EQ(sumAllCells(p), LAYOUT_CELLS);
}

TEST_F(LayoutFile, DamagedVersionThreeFilesAreRefused) {
    // Offsets are those of the old file: the text head is at byte 306 and the cells start at 1172.
    // The character cycle writes to 1172 + 40 * 8 + 6 = 1498, the link of the 'i' in cell 40, and
    // points it back to the 'H' in cell 50.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"text head past the old pool", [](std::vector<uint8_t>& b) { put16(b, 306, 7998); }},
        {"character cycle", [](std::vector<uint8_t>& b) { put16(b, 1172 + 40 * 8 + 6, 50); }},
        {"graphic cycle", [](std::vector<uint8_t>& b) { put16(b, 1172 + 320 * 8 + 14, 300); }},
        {"string link past the pool", [](std::vector<uint8_t>& b) { put16(b, 1172 + 400 * 8 + 78, 8000); }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that damage does not add up.
        std::vector<uint8_t> b = versionThreeFile();
        c.damage(b);
        writeFile(dir.file("v3.sly"), b);
        Page t;
        messages().clear();
        // A wrong length also gives 0 and the default page here, unlike the size checks on current
        // files, which return 1 and keep the page.
        ASSERT_EQ(LayoutLoadRaw(t.p, dir.file("v3.sly").c_str(), 0), 0) << c.what;
        EXPECT_EQ(countOf(2754), 1) << c.what;
        // The conversion message may or may not appear before the refusal, but not twice.
        EXPECT_LE(countOf(2753), 1);
        EXPECT_TRUE(isDefaultPage(t.p)) << c.what;
    }
}
