// The engine font table, its message boxes and string loading over the real
// font library and toolkit. The message boxes, strings and the library binding
// are inner parts of the engine DLL without exports of their own, so the test
// builds their sources in beside the core (which holds the table); the strings
// come from the built pagecore.dll.
#include "../../outside/win32/font_glw32.cpp"
#include "../../window/engine/report.cpp"
#include "../../window/engine/strings.cpp"

#include "engine_settings.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"

#include "row_store.h"
#include "td_testsupport.h"
#include "tundra32.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace {

// Only the sign of the result counts: below 0 proves strict name order between neighbours, 0
// proves names equal but for case.
int compareNoCase(const char* a, const char* b) { return _stricmp(a, b); }

// A page with a work block and an empty cell pool.
struct TestPage {
    // The page and its work block are two separate allocations joined by LayoutSetWorkBlock. The
    // block has its own page pool, to which the raster test hands its row store back.
    TestPage() : page(static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)))) {
        page->fileCode = LAYOUT_FILE_CODE;
        LayoutInitCellPool(page);
        block = static_cast<LayoutWorkBlock*>(CgMemAlloc(sizeof(LayoutWorkBlock)));
        block->pagePool = PagePoolCreate(2048000);
        LayoutSetWorkBlock(page, block);
    }
    // The order matters: the font selection is released and the pool destroyed while the block
    // still exists, and the page lets go of the block before the block is freed.
    ~TestPage() {
        FontReleaseSelection(block);
        PagePoolDestroy(block->pagePool);
        LayoutSetWorkBlock(page, nullptr);
        CgMemFree(block);
        CgMemFree(page);
    }
    // LayoutAllocCells answers with a cell number, expected here to be 0 or more, and LayoutRec
    // turns that number into the record's address in the page.
    TE_RECORD* newTE() {
        int c = LayoutAllocCells(page, sizeof(TE_RECORD));
        EXPECT_GE(c, 0);
        return LayoutRec<TE_RECORD>(page, c);
    }
    LAYOUT_REC* page;
    LayoutWorkBlock* block;
};

// Message boxes answered at once and logged.
struct Boxes {
    // Clearing the log makes count() start at 0 for this object, so create it before the first
    // call whose messages are to be counted. The destructor switches the scripted answer off again
    // for later tests.
    Boxes() {
        TundraScriptMessageBox(1);
        TundraClearMessageLog();
    }
    ~Boxes() { TundraScriptMessageBox(0); }
    // Index -1 asks for the number of logged boxes; text() and title() pass a real index and leave
    // out the buffer they do not need.
    int count() const { return TundraMessageLog(-1, nullptr, 0, nullptr, 0); }
    std::string text(int i) const {
        char t[600] = {};
        TundraMessageLog(i, nullptr, 0, t, sizeof t);
        return t;
    }
    std::string title(int i) const {
        char t[100] = {};
        TundraMessageLog(i, t, sizeof t, nullptr, 0);
        return t;
    }
};

class FontTable : public ::testing::Test {
protected:
    // Runs once for the suite, so the DLL's handle is installed before the first test that needs
    // an engine string.
    static void SetUpTestSuite() {
        dll_ = new td_test::Module("pagecore.dll");
        CgSetModuleInstanceOnce(dll_->handle());
    }
    // Settings, start mode and message windows are globals shared by the tests, so each test
    // begins from the same values. A -1 in the first slot makes a font list empty. The bound
    // functions are remembered in real_, from which the tests copy their fakes.
    void SetUp() override {
        real_ = FontLibraryBound();
        ASSERT_TRUE(real_);
        FontTableStartMode() = 1;
        CgSettings().useOnlyGLWFonts = 0;
        CgSettings().glyphProcessing = 0;
        CgSettingsState().rightToLeftFonts[0] = -1;
        CgSettingsState().arabicFonts[0] = -1;
        CgSetMessageWindows(nullptr, nullptr);
    }
    // The fakes are locals of the test bodies and are gone by now, so the real functions are bound
    // again before the library is closed and the table freed.
    void TearDown() override {
        FontLibraryBind(real_);
        FontLibraryClose();
        FontTableFree();
        CgSetMessageWindows(nullptr, nullptr);
    }
    // The match is exact, case included. The result is a position in the present table and may no
    // longer fit after a rebuild, which sorts the entries anew.
    int indexOf(const char* name) {
        for (int i = 0; i < CgFontTableCount(); ++i)
            if (std::strcmp(CgFontTable()[i].name, name) == 0) return i;
        return -1;
    }
    static td_test::Module* dll_;
    const FontLibraryOps* real_ = nullptr;
};
td_test::Module* FontTable::dll_ = nullptr;

TEST_F(FontTable, BuildsFromTheFontFolderWithLibraryFontsFirstInNameOrder) {
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    ASSERT_TRUE(CgFontTableValid());
    int n = CgFontTableCount();
    ASSERT_GT(n, 10);
    EXPECT_EQ(CgSwitches().fontCount, n);
    const FontTableEntry* t = CgFontTable();
    bool other = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(t[i].position, i);
        // Once a font of the other kind is seen, the flag stays set and a library font after it
        // fails. The order among the other fonts themselves is not checked.
        if (t[i].kind == FONT_KIND_OTHER) {
            other = true;
            EXPECT_EQ(t[i].code, FONT_CODE_NONE) << t[i].name;
            continue;
        }
        EXPECT_FALSE(other) << t[i].name << " sorted after a kind-5 font";
        EXPECT_NE(t[i].code, FONT_CODE_NONE);
        if (i > 0) EXPECT_LT(compareNoCase(t[i - 1].name, t[i].name), 0) << t[i].name;
    }
    int sans = indexOf("DejaVu Sans");
    ASSERT_GE(sans, 0);
    // The two metrics of a freshly built entry add up to 2048. Selecting a font changes them: the
    // selection test finds the selected ascent in metric1.
    EXPECT_EQ(t[sans].metric1 + t[sans].metric2, 2048);
    // With a null name the lookup goes by code; the next ones pass a name and code 0 and go by
    // name.
    EXPECT_EQ(FontLookupIndex(nullptr, nullptr, int16_t(t[sans].code)), sans);
    EXPECT_EQ(FontLookupIndex(nullptr, "DejaVu Sans", 0), sans);
    EXPECT_EQ(FontLookupIndex(nullptr, "DejaVuSans", 0), sans);  // blanks do not count
    EXPECT_EQ(FontLookupIndex(nullptr, "dejavu sans", 0), -1);   // the first letters must be equal
    EXPECT_EQ(FontLookupIndex(nullptr, nullptr, 0x7000), -1);
    EXPECT_EQ(FontIndexToCode(nullptr, sans), int16_t(t[sans].code));
    EXPECT_EQ(FontIndexToCode(nullptr, -5), int16_t(t[0].code));  // clamped

    // Without kind-5 fonts when only the library's are wanted.
    CgSettings().useOnlyGLWFonts = 1;
    // FontTableBuild answers 0 for success, the opposite of FontLibraryOpen with its 1. The
    // library stays open and the table is built again under the changed setting, so n from the
    // first build is the upper bound below.
    EXPECT_EQ(FontTableBuild(nullptr), 0);
    for (int i = 0; i < CgFontTableCount(); ++i) EXPECT_NE(CgFontTable()[i].kind, FONT_KIND_OTHER);
    EXPECT_LE(CgFontTableCount(), n);
}

TEST_F(FontTable, DisplayNamesCarryTheIndexForLibraryFontsOnly) {
    char buf[128];
    EXPECT_STREQ(FontGetDisplayName(3, 1, buf), "");  // before the library is open
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    std::string three = std::string(CgFontTable()[3].name) + " (3)";
    // The second argument asks for the index behind the name, so entry 3 reads as its name
    // followed by (3); with 0 the bare name comes back.
    EXPECT_EQ(FontGetDisplayName(3, 1, buf), three);
    EXPECT_STREQ(FontGetDisplayName(3, 0, buf), CgFontTable()[3].name);
    int last = CgFontTableCount() - 1;
    // An index past the end is answered with the last entry, so 100000 gives the same name as the
    // last position.
    EXPECT_STREQ(FontGetDisplayName(100000, 0, buf), CgFontTable()[last].name);
    if (CgFontTable()[last].kind == FONT_KIND_OTHER)
        EXPECT_STREQ(FontGetDisplayName(last, 1, buf), CgFontTable()[last].name);
}

TEST_F(FontTable, KindFiveLastAndNamesEqualButForCaseCompareEqual) {
    // The list is static because the fake below is a lambda without captures, which is what
    // converts to a plain function pointer; it can reach static data but no locals.
    static std::vector<FontDescriptor> list;
    list.assign(4, FontDescriptor{});
    // The input is out of order on purpose. Aardvark must come last in spite of its A, because it
    // is of kind 5, and ALPHA and alpha may come out in either order.
    struct { const char* name; uint16_t code, kind; } fonts[] = {
        {"beta", 1, 1}, {"Aardvark", 2, 5}, {"ALPHA", 3, 1}, {"alpha", 4, 1}};
    for (int i = 0; i < 4; ++i) {
        std::strcpy(list[i].name, fonts[i].name);
        list[i].code = fonts[i].code;
        list[i].kind = fonts[i].kind;
    }
    // Starting from a copy of the real functions keeps the entries that are not replaced usable.
    FontLibraryOps fake = *real_;
    // The handle 77 only has to differ from 0, which FontLibraryOpen takes as a failed open.
    fake.openLibrary = [](void*, const char*, int32_t, int32_t) { return 77u; };
    fake.closeLibrary = [](uint32_t) { return 0; };
    // The list function has two uses: a null pointer asks for the count alone, otherwise the
    // descriptors are copied as well. The buffer must have room for the 4 fonts here.
    fake.getFontList = [](FontDescriptor* out) {
        if (out) std::memcpy(out, list.data(), list.size() * sizeof(FontDescriptor));
        return int32_t(list.size());
    };
    fake.getDisplayName = [](const char* name, int32_t, char* b) { return std::strcpy(b, name); };
    FontLibraryBind(&fake);
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    ASSERT_EQ(CgFontTableCount(), 4);
    const FontTableEntry* t = CgFontTable();
    EXPECT_EQ(compareNoCase(t[0].name, "alpha"), 0);
    EXPECT_EQ(compareNoCase(t[1].name, "alpha"), 0);
    EXPECT_STREQ(t[2].name, "beta");
    EXPECT_STREQ(t[3].name, "Aardvark");
    EXPECT_EQ(t[3].code, FONT_CODE_NONE);
    // Glyph processing only for kind 5, and only with the setting.
    EXPECT_EQ(FontUsesGlyphProcessing(nullptr, 3, 1), 0);
    CgSettings().glyphProcessing = 1;
    // The lists hold table positions and end with -1. After the sort 2 is beta and 3 is Aardvark,
    // so beta is in both lists and Aardvark only in the Arabic one. The table is built again
    // before the flags are checked.
    int32_t rtl[] = {2, -1}, arabic[] = {2, 3, -1};
    std::memcpy(CgSettingsState().rightToLeftFonts, rtl, sizeof rtl);
    std::memcpy(CgSettingsState().arabicFonts, arabic, sizeof arabic);
    ASSERT_EQ(FontTableBuild(nullptr), 0);
    // The 3 here is a table position, Aardvark's, whereas the queries below take a font code: beta
    // has code 1 but stands at position 2.
    EXPECT_EQ(FontUsesGlyphProcessing(nullptr, 3, 1), 1);
    EXPECT_EQ(FontUsesGlyphProcessing(nullptr, 0, 1), 0);
    EXPECT_EQ(FontIsRightToLeft(nullptr, 1), 1);   // "beta", position 2
    EXPECT_EQ(FontIsArabic(nullptr, 1), 1);
    EXPECT_EQ(CgFontTable()[3].arabic, 0);         // in the Arabic list, not right to left
    EXPECT_EQ(FontIsRightToLeft(nullptr, 0x5555), CgFontTable()[0].rightToLeft);  // unknown: entry 0
}

TEST_F(FontTable, SelectionOpensTheSizeCodeOfTheElementAndKeepsItsMetrics) {
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    int sans = indexOf("DejaVu Sans");
    ASSERT_GE(sans, 0);
    int16_t code = int16_t(CgFontTable()[sans].code);
    TestPage p;
    TE_RECORD* te = p.newTE();
    // Without TX_NEWSTYLE the size opened follows the height: 1 gives 256, 40 gives 512 and 300
    // gives 2048. With the flag, height 40 gives 2048 instead of 512.
    struct Case { int height; bool newStyle; int size; } cases[] = {
        {40, false, 512}, {300, false, 2048}, {1, false, 256}, {40, true, 2048}};
    for (auto& c : cases) {
        te->txHeight = int16_t(c.height);
        te->txSCaps = c.newStyle ? TX_NEWSTYLE : 0;
        ASSERT_EQ(FontSelectForElement(p.page, code, te), 1) << c.height;
        EXPECT_EQ(FontSelectedSize(p.block), c.size) << c.height;
        // Ascent and descent share out the opened size, so they add up to 512 for the first case.
        // The table entry takes over the ascent of the latest selection.
        EXPECT_EQ(p.block->fontAscent + p.block->fontDescent, c.size) << c.height;
        EXPECT_EQ(CgFontTable()[sans].metric1, p.block->fontAscent);
    }
    ASSERT_EQ(FontSelectForElement(p.page, code, nullptr), 1);
    // Without an element there is no height to derive a size from, and 100 is used.
    EXPECT_EQ(FontSelectedSize(p.block), 100);
    // The same request keeps the open font; another style opens a new one.
    void* h = p.block->fontHandle;
    ASSERT_TRUE(h);
    ASSERT_EQ(FontSelectForElement(p.page, code, nullptr), 1);
    EXPECT_EQ(p.block->fontHandle, h);
    te->txHeight = 40;
    te->txSCaps = 0;
    // Italic and bold together give style 3. The math font further down keeps 1 from the same
    // flags, so italic is worth 1 and bold 2.
    te->txFlags = TX_ITALIC | TX_HQBOLD;
    ASSERT_EQ(FontSelectForElement(p.page, code, te), 1);
    EXPECT_EQ(FontSelectedStyle(p.block), 3);
    FontInfoBlock info;
    ASSERT_EQ(FontLibGetFontInfo(FontHandleFromSlot(p.block->fontHandle), &info), 1);
    EXPECT_EQ(info.value136(), 2048);
    // Bold is dropped for a family without a bold face.
    int math = indexOf("DejaVu Math TeX Gyre");
    ASSERT_GE(math, 0);
    ASSERT_EQ(FontSelectForElement(p.page, int16_t(CgFontTable()[math].code), te), 1);
    EXPECT_EQ(FontSelectedStyle(p.block), 1);
    // An unknown code reads entry 0; a NULL page selects nothing.
    ASSERT_EQ(FontSelectForElement(p.page, 0x7123, te), 1);
    EXPECT_EQ(FontSelectForElement(nullptr, code, te), 0);
}

TEST_F(FontTable, SelectedFontsGlyphRasterBuildsARowStore) {
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    int sans = indexOf("DejaVu Sans");
    ASSERT_GE(sans, 0);
    TestPage p;
    TE_RECORD* te = p.newTE();
    te->txHeight = 40;
    ASSERT_EQ(FontSelectForElement(p.page, int16_t(CgFontTable()[sans].code), te), 1);
    // The block keeps the font handle in a pointer field; FontHandleFromSlot turns it back into
    // the 32-bit number that the library calls take.
    uint32_t font = FontHandleFromSlot(p.block->fontHandle);
    const FontGlyphMetrics* g = FontLibGetGlyph(font, 'H', nullptr);
    ASSERT_TRUE(g && g->runs);
    ASSERT_EQ(g->flags & 1, 1);
    // The cell is ascent + descent font units for txHeight pixels.
    int scale = 40 * 4096 / (p.block->fontAscent + p.block->fontDescent + 1);
    // The scale is fixed point with 4096 for 1.0. With 512 font units for 40 pixels it is 163840 /
    // 513 = 319, and the whole cell comes to 512 x 319 / 4096, a little under 40 rows. The same
    // scale is passed for both directions.
    RowStore* rs = RowStoreBuild(p.page, g->runs, 1, g->width, g->lower, g->upper - 1, 0, 0, 0, 0, 0, scale,
                                 scale, 0);
    ASSERT_TRUE(rs);
    // Adding 4095 before the division rounds up, so a partly covered last column still counts. At
    // scale 319 a glyph 100 units wide needs 31900 / 4096 = 7.8, hence 8 columns.
    EXPECT_EQ(rs->width, (g->width * scale + 4095) / 4096);
    // An 'H' of a 40-pixel line: DejaVu's cap height (0.73 em of a 1.16 em
    // cell) gives about 25 rows of ink standing on the baseline (row 0 is the
    // top of the cell, the baseline lies at ascent x scale).
    int baseline = p.block->fontAscent * scale / 4096;
    EXPECT_NEAR(rs->lastRow, baseline, 1);
    // Both firstRow and lastRow hold ink, so the number of rows is their difference plus 1.
    EXPECT_NEAR(rs->lastRow - rs->firstRow + 1, 25, 2);
    // Every row's runs add up to the width, and the stems are fully covered.
    const int16_t* w = rs->runs();
    // Runs are pairs of coverage and length, with 255 for full coverage. The pointer is not reset
    // between rows: the runs of the next row follow directly, starting with firstRow. A row whose
    // lengths do not meet the width exactly would shift the reading of the rows after it.
    int full = 0;
    for (int y = rs->firstRow; y <= rs->lastRow; ++y) {
        int x = 0;
        while (x < rs->width) {
            full += w[0] == 255 ? w[1] : 0;
            x += w[1];
            w += 2;
        }
        EXPECT_EQ(x, rs->width) << y;
    }
    // Two stems with at least one fully covered column each give two pixels a row. For 25 rows the
    // sum must be above 48, a loose bound that still fails if the stems are only partly covered.
    EXPECT_GT(full, 2 * (rs->lastRow - rs->firstRow));
    // The row store goes back to the block's pool while the pool still exists; the destructor of p
    // destroys it at the end of the test.
    PagePoolFree(p.block->pagePool, rs);
}

TEST_F(FontTable, FontThatCannotBeOpenedMarksTheElementDirty) {
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    TestPage p;
    TE_RECORD* te = p.newTE();
    te->txHeight = 40;
    // The same element is both the current one and the argument of the calls below, so this test
    // does not tell through which of the two the dirty mark arrives.
    LayoutSetCurTE(p.page, te);
    ASSERT_EQ(FontSelectForElement(p.page, int16_t(CgFontTable()[0].code), te), 1);
    EXPECT_TRUE(p.block->fontHandle);
    FontLibraryOps fake = *real_;
    // A handle of 0 is how the library reports a font that could not be opened.
    fake.openFont = [](uint32_t, const char*, int32_t, int32_t) { return 0u; };
    FontLibraryBind(&fake);
    // The height has to change: the same request would keep the open font and not reach the
    // failing openFont. Clearing the flags makes sure that a dirty mark found afterwards was set
    // by this call.
    te->txHeight = 80;
    te->txFlags = 0;
    EXPECT_EQ(FontSelectForElement(p.page, int16_t(CgFontTable()[0].code), te), 0);
    EXPECT_TRUE(te->txFlags & TX_DIRTY);
    EXPECT_FALSE(p.block->fontHandle);  // the previous font is released
}

TEST_F(FontTable, PageLocalFontsResolveThroughTheirNameRecord) {
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    int serif = indexOf("Liberation Serif");
    ASSERT_GE(serif, 0);
    TestPage p;
    // Fonts that a page knows by name get negative ids, which sets them apart from the library's
    // codes. The lookup goes from the id to the stored name and from there to the table position.
    int16_t local = LayoutFontIdByName(p.page, "Liberation Serif");
    ASSERT_LT(local, 0);
    EXPECT_EQ(FontLookupIndex(p.page, nullptr, local), serif);
    Boxes boxes;
    // As a 16-bit number 0x8001 is -32767, a negative id for which this page has no name record.
    EXPECT_EQ(FontLookupIndex(p.page, nullptr, int16_t(0x8001)), -1);
    EXPECT_EQ(boxes.count(), 0);  // no host window: silent
    int dummy;
    // For the reports only a non-null host window matters here, so the address of a local will do.
    CgSetMessageWindows(&dummy, nullptr);
    EXPECT_EQ(FontLookupIndex(p.page, nullptr, int16_t(0x8001)), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.text(0), "Font Mapping Error - Font name not found.");
    EXPECT_EQ(boxes.title(0), "Pagecore.dll");
}

TEST_F(FontTable, LibraryFailuresAreReportedAndLeaveNoTable) {
    Boxes boxes;
    int dummy;
    CgSetMessageWindows(&dummy, nullptr);
    FontLibraryOps fake = *real_;
    fake.openLibrary = [](void*, const char*, int32_t, int32_t) { return 0u; };
    FontLibraryBind(&fake);
    EXPECT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 0);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.text(0), "Error loading GLW file");

    // Each fault of the list: version, no fonts, a changing count.
    struct Case {
        // A null version function keeps the real one, so that the case gets as far as its list
        // fault. The list function is called with null for the count and with a buffer for the
        // fonts; the last case answers 2 and then 1.
        int32_t (*version)(int32_t, int32_t, int32_t, void*);
        int32_t (*list)(FontDescriptor*);
        const char* text;
        const char* title;
        int result;
    } cases[] = {
        {[](int32_t, int32_t, int32_t, void*) { return 0; }, [](FontDescriptor*) { return 0; },
         "ERROR - Out of date GLWCHDLL.DLL, Please update this DLL from your release disks!",
         "Warning in pagecore.dll", 1},
        {nullptr, [](FontDescriptor*) { return 0; }, "Font library initialization Error - Cannot find Fonts!",
         "Error in pagecore.dll", 1},
        {nullptr, [](FontDescriptor* d) { return d ? 1 : 2; },
         "Font library initialization Error - Incorrect font count!", "Error in pagecore.dll", 1},
    };
    for (auto& c : cases) {
        FontLibraryOps f = *real_;
        f.openLibrary = [](void*, const char*, int32_t, int32_t) { return 5u; };
        f.closeLibrary = [](uint32_t) { return 0; };
        if (c.version) f.getVersion = c.version;
        f.getFontList = c.list;
        FontLibraryBind(&f);
        TundraClearMessageLog();
        // With 0 as the last argument the open succeeds in spite of the bad list, and the direct
        // build below returns the fault. The log may hold more than one box, so only the first is
        // compared.
        EXPECT_EQ(FontLibraryOpen(nullptr, nullptr, 0), 1);
        EXPECT_EQ(FontTableBuild(nullptr), c.result);
        ASSERT_GE(boxes.count(), 1) << c.text;
        EXPECT_EQ(boxes.text(0), c.text);
        EXPECT_EQ(boxes.title(0), c.title);
        EXPECT_EQ(CgFontTableCount(), 0);
        // With no table every query answers without reading an entry.
        TestPage p;
        EXPECT_EQ(FontSelectForElement(p.page, 1, nullptr), 0);
        EXPECT_EQ(FontLookupIndex(p.page, nullptr, 1), -1);
        EXPECT_EQ(FontIsRightToLeft(p.page, 1), 0);
        EXPECT_EQ(FontUsesGlyphProcessing(p.page, 0, 1), 0);
        char buf[128];
        EXPECT_STREQ(FontGetDisplayName(0, 1, buf), "");
    }
    // Without fonts and with bit 0 of the start mode clear nothing is shown.
    FontLibraryOps none = *real_;
    none.getFontList = [](FontDescriptor*) { return 0; };
    FontLibraryBind(&none);
    // Only the message is held back: the build still fails with 1. SetUp sets the mode to 1 again
    // for the next test.
    FontTableStartMode() = 0;
    TundraClearMessageLog();
    EXPECT_EQ(FontTableBuild(nullptr), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST(EngineText, WideAndByteConversions) {
    CgSwitches().dbcsMode = 0;
    // The low byte of 0x141 is 0x41, the letter A, while 0xE812 is not cut down to its low byte
    // but comes out as X.
    uint16_t picture[] = {'a', 0xE812, 0x141, 0};
    EXPECT_STREQ(TextFromWideChars(picture), "aXA");  // 0x141 keeps its low byte
    // The byte 0xE9 must widen to 0x00E9 without its sign being carried into the upper half. The
    // new text belongs to the caller and is released with CgMemFree.
    uint16_t* w = TextToWideChars("\xE9z");
    ASSERT_TRUE(w);
    EXPECT_EQ(w[0], 0xE9);
    EXPECT_EQ(w[1], 'z');
    EXPECT_EQ(w[2], 0);
    CgMemFree(w);
    CgSwitches().dbcsMode = 1;
    // In this mode one wide character can become two bytes, high byte first: 0x82A0 gives 0x82 and
    // 0xA0, which moves the b to index 2.
    uint16_t dbcs[] = {0x82A0, 'b', 0};
    char* b = TextFromWideChars(dbcs);
    EXPECT_EQ(uint8_t(b[0]), 0x82);
    EXPECT_EQ(uint8_t(b[1]), 0xA0);
    EXPECT_EQ(b[2], 'b');
    EXPECT_EQ(b[3], 0);
    CgSwitches().dbcsMode = 0;
    const uint16_t digits[] = {'1', '2', '3', 'a', 0};
    const uint16_t* end = nullptr;
    EXPECT_EQ(TextParseDecimal16(digits, &end), 123u);
    // Parsing stops at the first character that is no digit, and end points to it, here the a at
    // index 3.
    EXPECT_EQ(end, digits + 3);
    const uint16_t empty[] = {0};
    EXPECT_EQ(TextParseDecimal16(empty, &end), 0u);
    // An end equal to the start is what tells no digits at all from a number that is 0.
    EXPECT_EQ(end, empty);
    char s[] = " De ja Vu ";
    // Source and target may be the same buffer, since dropping blanks never makes the text longer.
    EXPECT_STREQ(TextStripSpaces(s, s), "DejaVu");
}

TEST(EngineMessages, ReportAndStrings) {
    td_test::Module dll("pagecore.dll");
    ASSERT_TRUE(dll);
    char buf[CG_STRING_BYTES];
    EXPECT_STREQ(CgLoadString(dll.handle(), 2763, buf), "FONT LOAD ERROR");
    // An id without a string gives a fixed text instead of null or an empty buffer, so the result
    // can be shown as it is.
    EXPECT_STREQ(CgLoadString(dll.handle(), 65000, buf), "<Load Error>");
    char* shared = CgLoadString(dll.handle(), 2781, nullptr);
    EXPECT_STREQ(shared, "Memory Allocation Error");
    // The second load has overwritten the text that the first one returned, so a caller passing
    // null must use or copy the string before the next such load.
    EXPECT_EQ(CgLoadString(dll.handle(), 2758, nullptr), shared);  // one shared buffer
    Boxes boxes;
    CgReportMessage(nullptr);
    EXPECT_EQ(boxes.count(), 0);
    // This test sets no host window and the box still appears, unlike the font mapping error
    // above, which stays silent without one.
    CgReportMessage("Disk full");
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.text(0), "Disk full");
    EXPECT_EQ(boxes.title(0), "Pagecore.dll");
}

}  // namespace
