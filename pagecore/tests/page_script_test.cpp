// Page-script export: the file's sections and literals, the text and graphics
// programs, the page left as it was, and the file replaced only when whole.
#include "page_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_util.h"
#include "file_seam.h"
#include "page_fixture.h"
#include "shell_output.h"
#include "td_testsupport.h"

using pagetest::Page;

namespace {

// The fields come out as year, month, day, hour, minute and second: this value is what makes the
// header read 03/07/26 09:05:02, so two exports of the same page can be compared byte for byte.
void fixedClock(KwmClock* t) { *t = KwmClock{2026, 3, 7, 9, 5, 2}; }

// Fixture for the export tests. It puts a fixed clock and a one-font table behind the hooks and
// fixes the page at 720 by 486, the numbers from which the expected coordinates follow. The
// helpers add elements straight to the layout record, run() exports it to a string, and section()
// cuts out the part a test compares.
struct Script : pagetest::PageTest {
    // Must stay declared before p: members are initialised in declaration order, and p takes its
    // value from pg.p.
    Page pg{false};
    LAYOUT_REC* p = pg.p;
    void SetUp() override {
        pagetest::PageTest::SetUp();
        KwmHooks() = KwmScriptHooks{};
        KwmHooks().now = fixedClock;
        // Font code 1 resolves to entry 0 and other codes to -1, which lets FontLines reach the
        // Helvetica fallback with code 9. The entry's name, "Times Roman", is written without its
        // space as /TimesRoman.
        CgFontHooks().lookupIndex = [](LAYOUT_REC*, const char*, int16_t code) { return code == 1 ? 0 : -1; };
        CgFontHooks().entryName = [](int i) -> const char* { return i == 0 ? "Times Roman" : nullptr; };
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        // Stops lie 40 apart from 0 to 600. The script numbers them from 1, so tabPos[1] = 40 is
        // written as "40 2 settabpos".
        for (int k = 0; k < 16; ++k) p->tabPos[k] = int16_t(k == 0 ? 0 : 40 * k), p->tabJust[k] = 0;
    }
    // The hooks are reached through functions that return references, so what a test installs
    // there outlives the fixture object. Both sets go back to their defaults before the base class
    // tears down.
    void TearDown() override {
        KwmHooks() = KwmScriptHooks{};
        CgFontHooks() = EngineFontHooks{};
        pagetest::PageTest::TearDown();
    }
    // A text element at the end of a layer's list.
    TE_RECORD* text(int layer, const std::u16string& chars, int slot = 0, int x = 0, int base = 120) {
        // Records are addressed by cell index; LayoutRec turns an index into a pointer. The lists
        // store the index, which is why c is kept for the link below.
        int c = LayoutAllocCells(p, 32);
        auto* te = LayoutRec<TE_RECORD>(p, c);
        LayoutInitDefaultTE(p, te);
        te->txTEExt = -1;
        te->txTENext = -1;
        LayoutInitTEChars(p, te);
        // link points at the slot that holds the next index, first the layer's head and then each
        // element's txTENext. An empty layer (-1 in the head) therefore needs no case of its own.
        int16_t* link = &p->TEFirst[layer];
        while (*link != -1) link = &LayoutRec<TE_RECORD>(p, *link)->txTENext;
        *link = int16_t(c);
        // The calls that select the element and insert characters take no layer argument, so
        // xLayer names the target layer while they run and is put back afterwards.
        const int16_t keep = p->xLayer;
        p->xLayer = int16_t(layer);
        LayoutSetCurTE(p, te);
        for (size_t i = 0; i < chars.size(); ++i) LayoutInsertChar(p, int(i), chars[i], 10, 0, 0);
        p->xLayer = keep;
        // Set after the characters are in, so these values are the ones exported whatever
        // insertion did to the record.
        te->txWidth = 40;
        te->txShdwDir = 0;
        TxSetCGroup(te, slot);
        te->txTLXPos = int16_t(x);
        // The script counts y upwards from the bottom, so a base of 400 on the 486-line page is
        // expected as 485 - 400 = 85 in "100 85 moveto".
        te->txBase = int16_t(base);
        return te;
    }
    // Appends a graphic to a layer through the current-layer calls, with xLayer switched for their
    // duration. Script y is measured from the bottom: a rectangle at y 20 with height 50 is
    // expected at 486 - 20 - 50 - 2 = 414, while arcs and wedges start one line higher, at 415.
    GE_RECORD* graphic(int layer, int primitive, int code, int x, int y, int w, int h) {
        const int16_t keep = p->xLayer;
        p->xLayer = int16_t(layer);
        const int last = LayoutLastGEIndex(p);
        EXPECT_EQ(LayoutAllocGEAfter(p, last), 1);
        GE_RECORD* g = LayoutGetGEByIndex(p, last + 1);
        p->xLayer = keep;
        // Clears the first 30 bytes of the new element. The two -1 indexes must be assigned after
        // this, or the clear could turn them into 0, which is an index and not the end mark.
        std::memset(g, 0, 30);
        g->gPolypoints = -1;
        g->TEFirst = -1;
        g->gPrimitive = uint8_t(primitive);
        g->gCode = uint8_t(code);
        g->gCrsr[0] = int16_t(x), g->gCrsr[1] = int16_t(y);
        g->gSize[0] = int16_t(w), g->gSize[1] = int16_t(h);
        return g;
    }
    // Stores a name record. Going by the tests, class 0 holds the background name, class 1 logos
    // and class 2 textures, and logo or texture code n is written as number n + 1. The size
    // includes the terminating NUL.
    void name(int vClass, int code, const std::string& s) {
        VLSHeader* v = LayoutFindVLSRecord(p, vClass, int16_t(code), 1, int(s.size() + 1));
        // ASSERT leaves this helper alone, not the calling test; it keeps the copy below from
        // writing through a null record. It also requires the helper to return void.
        ASSERT_NE(v, nullptr);
        std::memcpy(v->data, s.c_str(), s.size() + 1);
    }
    std::string run(uint32_t options) {
        std::string out;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. After a failure the caller still gets whatever text was produced.
        EXPECT_EQ(KwmWriteScript(options, p, out), 1);
        return out;
    }
    // The lines of a section: from below its title to the next section or the file's last line.
    static std::string section(const std::string& s, const std::string& title) {
        size_t a = s.find(title + "\n%%\n");
        // A missing section yields a marker string instead of an empty one, so a comparison fails
        // with the title in its message.
        if (a == std::string::npos) return "<missing " + title + ">";
        // The 4 is the length of "\n%%\n", the rest of the heading after the title.
        a += title.size() + 4;
        // npos is the largest size_t, so min picks the end marker that exists when the other is
        // absent. The blank line before the next heading belongs to the marker and is not part of
        // the result.
        const size_t b = std::min(s.find("\n%%\n%%", a), s.find("\n%%  Conversion complete.", a));
        return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
};

bool has(const std::string& s, const std::string& piece) { return s.find(piece) != std::string::npos; }

std::string readFile(const std::string& path) {
    // Binary mode keeps line ends and high bytes as they are on disk, which the comparison with
    // the in-memory script needs. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t countOf(const std::string& s, const std::string& piece) {
    size_t n = 0;
    // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

// A page with one text and one rectangle and fixed colours.
struct SmallPage : Script {
    void SetUp() override {
        Script::SetUp();
        p->backDrop = 0;
        // k = 0 is the start colour and k = 1 the end colour. Giving both the same value yields a
        // single palette entry, 20 for text slot 2 and 1020 for graphics, instead of a pair ending
        // in 1 and 2.
        for (int k = 0; k < 2; ++k) {
            p->TEColor[k][0][2] = RGBX{255, 0, 0, 0};
            p->GEColor[k][0][2] = RGBX{0, 0, 255, 0};
        }
        text(0, u"Hi", 2, 100, 400);
        graphic(0, 1, 3, 10, 20, 100, 50);
    }
};

// Options 0: every section in the file's order, with the clock fixed.
TEST_F(SmallPage, OptionsZeroGivesTheWholeFileInOrder) {
    // The rectangle is expected before the text although SetUp adds the text first: within the
    // layer, graphics are written ahead of text. Elements select extended palettes here, numbered
    // (id + 1000) x 10, so 10030 and 10010 are ids 3 and 1.
    const std::string expected =
        "%%\n"
        "%%  Velmora Layout to KWM Conversion (XKWM) - Version 3.30\n"
        "%%  Created: 03/07/26  09:05:02\n"
        "%%\n"
        "\n%%currentframebuffer size layer setlayer\n\n"
        "\n%%\n%%  Scaling Parameters.\n%%\n"
        "/Scalex resolution pop 720 div def\n\n"
        "/Scaley resolution exch pop 486 div def\n"
        "\nlayout (still) setlayouttype layoutbegin\n"
        "\n%%\n%%\tDisplay background.\n%%\n"
        "() setbackground\n"
        "\n%%\n%%  Tab positions.\n%%\n"
        "0 1 settabpos (left) 1 settabjust\n"
        "40 2 settabpos (left) 2 settabjust\n"
        "80 3 settabpos (left) 3 settabjust\n"
        "120 4 settabpos (left) 4 settabjust\n"
        "160 5 settabpos (left) 5 settabjust\n"
        "200 6 settabpos (left) 6 settabjust\n"
        "240 7 settabpos (left) 7 settabjust\n"
        "280 8 settabpos (left) 8 settabjust\n"
        "320 9 settabpos (left) 9 settabjust\n"
        "360 10 settabpos (left) 10 settabjust\n"
        "400 11 settabpos (left) 11 settabjust\n"
        "440 12 settabpos (left) 12 settabjust\n"
        "480 13 settabpos (left) 13 settabjust\n"
        "520 14 settabpos (left) 14 settabjust\n"
        "560 15 settabpos (left) 15 settabjust\n"
        "600 16 settabpos (left) 16 settabjust\n"
        "\n%%\n%%  Text styles palette.\n%%\n"
        "1.000 0.000 0.000 20 setrgbpalette\n"
        "0.000 20 setxparpalette\n"
        "\n%%\n%%  Graphics styles palette.\n%%\n"
        "0.000 0.000 1.000 1020 setrgbpalette\n"
        "0.000 1020 setxparpalette\n"
        "\n"
        "\n%%\n%%  Extended color styles.\n%%\n"
        "\n%%\n%%  Text & Graphics for all layers\n%%\n"
        "10030 selectpalette\n"
        "0 setlinewidth\n"
        "0 setshadow\n"
        "fillgraphic\n"
        "10 414 moveto 100 50 rect\n\n"
        "\n"
        "/TimesRoman findfont 40 scalefont 90 fontwidth\n"
        " setfont\n"
        "10010 selectpalette\n"
        "100 85 moveto (Hi) show\n"
        "\ncurrentlayout showlayout\nlayoutend\n"
        "\n%%(snap) effect showeffect\n\n"
        "\n%%  Conversion complete.\n";
    // Compares the complete output, so any added, dropped or reordered line fails here even where
    // the other tests look at a single section.
    EXPECT_EQ(run(0), expected);
}

// Option switches: lines that must be there and lines that must not.
TEST_F(SmallPage, OptionLinesAndSections) {
    struct Case {
        uint32_t options;
        std::vector<std::string> present, absent;
    };
    // Each row runs on the same unchanged page. The compatible row expects palette 20, the style
    // slot itself, in place of the extended 10010. With both macro options set, definition by name
    // wins and no TEXT0 names appear.
    const Case cases[] = {
        {KWM_OPT_FIXED_RESOLUTION, {"%%  >Fixed Resolution (720H by 486V)\n%%\n"}, {"Scaling Parameters", "/Scalex"}},
        {KWM_OPT_RESET, {"%%  >Reset\n", "\n%%\n%%  Reset NQL parameters.\n%%\nreset\n"}, {"setxparpalette"}},
        {KWM_OPT_OPTIMIZE | KWM_OPT_LIST_DRIVES, {"%%  >Optimize\n%%  >ListDrives\n%%\n"}, {">Reset"}},
        {KWM_OPT_COMPATIBLE,
         {"\n20 selectpalette\n0 setlinewidth\n", "20 selectpalette\n100 85 moveto (Hi) show\n"},
         {"currentframebuffer", "layoutbegin", "layoutend", "showeffect", "Extended color styles", "10010"}},
        {KWM_OPT_MACRO_BY_NAME, {"%%  >TitleDefs\n", "/Hi (Hi) def\n", "\n%% Hi display\n", "moveto Hi show\n"},
         {">IdDefs"}},
        {KWM_OPT_MACRO_BY_NAME | KWM_OPT_MACRO_BY_ID, {"%%  >TitleDefs\n", "/Hi (Hi) def\n"}, {">IdDefs", "TEXT0"}},
        {KWM_OPT_MACRO_BY_ID, {"%%  >IdDefs\n", "/TEXT0 (Hi) def\n", "\n%% TEXT0 display\n", "moveto TEXT0 show\n"},
         {">TitleDefs"}},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.options);
        for (const std::string& s : c.present) EXPECT_TRUE(has(out, s)) << c.options << ": " << s << "\n" << out;
        for (const std::string& s : c.absent) EXPECT_FALSE(has(out, s)) << c.options << ": " << s;
    }
}

// Palette index 20 is slot 2 times 10 plus part 0. When start and end agree, one entry is written
// at 20; when they differ, the start goes to 21 and the end to 22. Colour and transparency are
// judged separately, so one may be split while the other is not. Channels are divided by 255: 10
// gives 0.039 and 200 gives 0.784.
TEST_F(Script, StylePartColoursPositionsAndTextures) {
    text(0, u"A", 2);
    struct Case {
        RGBX start, end;
        int whereStart, whereEnd, texture;
        std::string palette;
    };
    // The positions fit whole per cents, cut off and not rounded: (start + 192) x 100 / 255 and
    // (end + 64) x 100 / 255. A start of -187 gives 500 / 255 = 1, written 0.01; an end of 0 gives
    // 6400 / 255 = 25, written 0.25. When both are 0 no position line is expected.
    const Case cases[] = {
        // Red differs: start and end entries, one transparency.
        {{10, 20, 30, 5}, {200, 20, 30, 5}, 0, 0, 0,
         "0.039 0.078 0.118 21 setrgbpalette\n0.784 0.078 0.118 22 setrgbpalette\n0.020 20 setxparpalette\n"},
        // Transparency differs alone.
        {{0, 0, 0, 0}, {0, 0, 0, 255}, 0, 0, 0,
         "0.000 0.000 0.000 20 setrgbpalette\n0.000 21 setxparpalette\n1.000 22 setxparpalette\n"},
        // Both positions at their tops print 1.00.
        {{1, 1, 1, 0}, {1, 1, 1, 0}, 63, 191, 0,
         "0.004 0.004 0.004 20 setrgbpalette\n0.000 20 setxparpalette\n1.00 21 setpospalette 1.00 22 setpospalette\n"},
        // -187 gives one per cent.
        {{1, 1, 1, 0}, {1, 1, 1, 0}, -187, 0, 0,
         "0.004 0.004 0.004 20 setrgbpalette\n0.000 20 setxparpalette\n0.01 21 setpospalette 0.25 22 setpospalette\n"},
        // A texture on the face part (index 20, a multiple of 10).
        {{1, 1, 1, 0}, {1, 1, 1, 0}, 0, 0, 7,
         "0.004 0.004 0.004 20 setrgbpalette\n0.000 20 setxparpalette\n7 20 settxtrpalette\n"},
    };
    for (const Case& c : cases) {
        p->TEColor[0][0][2] = c.start;
        p->TEColor[1][0][2] = c.end;
        p->TEWhere[0][0][2] = int16_t(c.whereStart);
        p->TEWhere[1][0][2] = int16_t(c.whereEnd);
        // The third TEWhere plane holds the texture number. Every row assigns all five inputs, so
        // nothing carries over from the row before.
        p->TEWhere[2][0][2] = int16_t(c.texture);
        EXPECT_EQ(section(run(0), "Text styles palette."), c.palette);
    }
}

TEST_F(Script, BackgroundPatternsAndNames) {
    struct Case {
        int backDrop, pattern;
        const char* name;
        uint32_t options;
        std::string line;
    };
    // For a pattern backdrop the tens of the value choose the name and the units plus one the
    // number after it: 23 gives entry 2 and 4, 19 gives entry 1 and 10, and 255 gives entry 25 and
    // 6.
    const Case cases[] = {
        {3, 23, nullptr, 0, "(*vertical-lines-2 4) setbackground\n"},
        {3, 0, nullptr, 0, "(*none 1) setbackground\n"},
        {3, 19, nullptr, 0, "(*vertical-lines-1 10) setbackground\n"},
        {3, 255, nullptr, 0, "(*none 6) setbackground\n"},  // index 25 is past the table
        {0, 0, "C:\\BG\\B.TGA", 0, "(C:\\\\BG\\\\B.TGA) setbackground\n"},
        {0, 0, "\\\\srv\\a", 0, "(\\\\srv\\\\a) setbackground\n"},
        {0, 0, nullptr, 0, "() setbackground\n"},  // no name record
        {0, 0, "C:\\A)B", 0, "(C:\\\\A\\)B) setbackground\n"},  // an unbalanced parenthesis stays inside
    };
    for (const Case& c : cases) {
        p->backDrop = uint8_t(c.backDrop);
        p->backDropPat = uint8_t(c.pattern);
        // Drops the name left by the previous row; without this the row with no name would still
        // find the old one and not print "()".
        LayoutFindVLSRecord(p, 0, 0, 2, 0);
        if (c.name) name(0, 0, c.name);
        EXPECT_TRUE(has(section(run(c.options), "\tDisplay background."), c.line)) << c.line;
    }
}

TEST_F(Script, BackdropPaletteOfTwoColours) {
    p->backDrop = 3;
    p->bkDropColor[0] = RGBX{255, 0, 0, 0};
    p->bkDropColor[1] = RGBX{0, 0, 255, 0};
    p->bkDropWhere[0] = 63;
    p->bkDropWhere[1] = 0;
    // The shift binds tighter than the |, so this stores 90 + 1536 = 1626, with the cycle above
    // the low nine bits that hold the angle.
    p->bkDropColorAngle = 90 | 3 << 9;  // angle 90, cycle 3
    const std::string out = section(run(0), "\tDisplay background.");
    // The backdrop uses negative indexes: -1 for the start, -2 for the end and -3 for what both
    // share. The colours differ and so take two entries, while the equal transparency takes one.
    EXPECT_TRUE(has(out, "1.000 0.000 0.000 -1 setrgbpalette\n0.000 0.000 1.000 -2 setrgbpalette\n"
                         "0.000 -3 setxparpalette\n1.00 -1 setpospalette 0.25 -2 setpospalette\n"))
        << out;
    EXPECT_TRUE(has(out, "45 -3 setanglepalette\n(*none 1) setbackground\n"));
}

// Logo and texture names lose their drive letter unless KWM_OPT_LIST_DRIVES is set. Backslashes
// and parentheses are escaped even when the parentheses balance.
TEST_F(Script, LogoAndTextureNames) {
    name(1, 0, "C:\\LOGOS\\A.TGA");
    name(1, 4, "B");
    name(2, 99, "D:\\T\\x(1).TGA");
    std::string out = run(0);
    EXPECT_TRUE(has(out, "\n%%\n%%  Logo definitions.\n%%\n(\\\\LOGOS\\\\A.TGA) 1 setlogo\n(B) 5 setlogo\n")) << out;
    EXPECT_TRUE(has(out, "\n%%\n%%  Texture definitions.\n%%\n(\\\\T\\\\x\\(1\\).TGA) 100 settexture\n")) << out;
    out = run(KWM_OPT_LIST_DRIVES);
    EXPECT_TRUE(has(out, "(C:\\\\LOGOS\\\\A.TGA) 1 setlogo\n"));
    EXPECT_TRUE(has(out, "(D:\\\\T\\\\x\\(1\\).TGA) 100 settexture\n"));
    // A name longer than any formatting buffer is written whole, every byte escaped.
    std::string longName;
    // Each round adds two bytes, a backslash and 0xE9, which escape to six characters: a doubled
    // backslash and octal \351. The 240-byte name therefore becomes 720 characters.
    for (int k = 0; k < 120; ++k) longName += "\\\xE9";
    name(1, 0, longName);
    std::string expected = "(";
    for (int k = 0; k < 120; ++k) expected += "\\\\\\351";
    EXPECT_TRUE(has(run(0), expected + ") 1 setlogo\n"));
}

TEST_F(Script, CompatibleTextKeepsItsSlotAndEscapes) {
    // Slot 3 must come out as palette 30, since the compatible mode writes no extended colour
    // entries that could replace it.
    text(0, u"AB(C)", 3, 100, 400);
    const std::string out = section(run(KWM_OPT_COMPATIBLE), "Text & Graphics for all layers");
    EXPECT_EQ(out, "\n/TimesRoman findfont 40 scalefont 90 fontwidth\n setfont\n30 selectpalette\n"
                   "100 85 moveto (AB\\(C\\)) show\n");
}

TEST_F(Script, ColourRecordsLiveOnlyWhileExporting) {
    TE_RECORD* te = text(0, u"AB", 3, 100, 400);
    graphic(1, 2, 4, 0, 0, 10, 10);
    te->txID = 0;
    // The snapshot is taken after the last change to the page and covers the whole record as raw
    // bytes, so a change the exporter made anywhere inside it would show up in the memcmp.
    std::vector<uint8_t> before(sizeof(LAYOUT_REC));
    std::memcpy(before.data(), p, before.size());
    const std::string out = run(0);
    // The search text starts at the final 0 of the palette number, so it checks that a palette is
    // selected directly before the text, not which one.
    EXPECT_TRUE(has(out, "0 selectpalette\n100 85 moveto (AB) show\n"));  // (id + 1000) x 10
    EXPECT_EQ(std::memcmp(before.data(), p, before.size()), 0);
    EXPECT_EQ(LayoutFindColorRecord(p, 0), nullptr);
}

TEST_F(Script, TextDisplays) {
    struct Case {
        std::u16string text;
        uint32_t options;
        std::vector<std::string> present, absent;
    };
    // Characters from 0xE800 stand for logos, numbered from 1: 0xE805 is 0xE805 - 0xE800 + 1 = 6.
    // A logo inside text splits the string around it. In macro mode leading tabs stay outside the
    // definition and are shown as a string of their own. A wide character is cut to its low byte,
    // so 0x4E01 becomes \001. The literal is split before "B" because B would otherwise be read as
    // another hex digit.
    const Case cases[] = {
        {u"\xE805", 0, {"moveto 6 showlogo\n"}, {"moveto ("}},
        {u"A\xE800" "B", 0, {"moveto (A) show\n1 showlogo\n(B) show\n"}, {}},
        {u"Hello", KWM_OPT_MACRO_BY_NAME, {"/He (Hello) def\n", "\n%% He display\n", "moveto He show\n"}, {}},
        {u"\t\tHello", KWM_OPT_MACRO_BY_NAME, {"/He (Hello) def\n", "moveto (\\t\\t) show He show\n"}, {}},
        {u"\xE805" "x", KWM_OPT_MACRO_BY_NAME, {"/LOGO0 () def\n", "\n%% LOGO5 display\n", "moveto 6 showlogo\n"}, {}},
        {u"<a [b] %c", KWM_OPT_MACRO_BY_NAME, {"/a  (<a [b] %c) def\n", "moveto a  show\n"}, {}},
        {u"a[b]\t\xE9", 0, {"(a\\[b\\]\\t\\351) show\n"}, {}},
        {u"\xE9t\x4E01", KWM_OPT_MACRO_BY_NAME, {"/\\351t\\001 (\\351t\\001) def\n"}, {}},
    };
    for (const Case& c : cases) {
        // Empties the layer so that each row exports its own text and not those of earlier rows as
        // well.
        p->TEFirst[0] = -1;
        text(0, c.text, 0, 10, 400);
        const std::string out = run(c.options);
        for (const std::string& s : c.present) EXPECT_TRUE(has(out, s)) << s << "\n" << out;
        for (const std::string& s : c.absent) EXPECT_FALSE(has(out, s)) << s;
    }
}

// With KWM_OPT_MACRO_LOGOS the file name moves into a /LOGO0 definition and setlogo refers to that
// name. The definition keeps the drive letter, unlike the direct form without KWM_OPT_LIST_DRIVES.
TEST_F(Script, LogoDefinitionsByMacro) {
    name(1, 0, "C:\\L\\A.TGA");
    text(0, u"\xE800", 0, 10, 400);
    const std::string out = run(KWM_OPT_MACRO_BY_NAME | KWM_OPT_MACRO_LOGOS);
    EXPECT_TRUE(has(out, "/LOGO0 (C:\\\\L\\\\A.TGA) def\n")) << out;
    EXPECT_TRUE(has(out, "\n%%\n%%  Logo definitions.\n%%\nLOGO0 1 setlogo\n")) << out;
}

TEST_F(Script, FontLines) {
    TE_RECORD* a = text(0, u"A", 0, 10, 400);
    TE_RECORD* b = text(0, u"B", 0, 10, 300);
    b->txWidth = 80;
    // Optimisation: a width change alone writes no font line, a height change does.
    EXPECT_EQ(countOf(run(KWM_OPT_OPTIMIZE), "findfont"), 1u);
    EXPECT_EQ(countOf(run(0), "findfont"), 2u);
    b->txHeight = 50;
    EXPECT_EQ(countOf(run(KWM_OPT_OPTIMIZE), "findfont"), 2u);
    // Every attribute, and a height of 0 that leaves no width to divide by.
    p->TEFirst[0] = -1;
    a = text(0, u"A", 0, 10, 400);
    a->txFont = 9;  // not in the font table
    a->txHeight = 0;
    a->txShadow = 3, a->txShdwType = 2, a->txShdwDir = 2;
    a->txEdge = 4, a->txEdgeType = 1;
    // The angle is a signed nine-bit number in the top bits of the 16-bit flags: 500 - 512 = -12.
    // The style bits share the low seven.
    a->txFlags = uint16_t((500u << 7) | TX_HQBOLD | TX_ITALIC);  // angle -12
    // The top bit of txSCaps is set apart from the size below it; 70 is the number expected before
    // smallcapsfont.
    a->txSlant = -5, a->txSCaps = 0x80 | 70, a->txKern = 2;
    // The shading type sits in the top three bits of the group byte.
    a->txGroupByte = uint8_t(2 << 5);
    // With a height of 0 the width ratio cannot be computed, and 100 is expected in its place.
    EXPECT_TRUE(has(run(0), "\n%%\tCan't resolve font reference (9) - using \"Helvetica\"\n"
                            "/Helvetica findfont 0 scalefont 100 fontwidth\n 3 shadowfont 2 shadowtype 90 shadowangle"
                            " 4 edgefont 1 edgetype -12 rotatefont -5 slantfont 70 smallcapsfont 2 kernfont boldfont"
                            " italicfont 2 shadingtype setfont\n"));
}

TEST_F(Script, GraphicKindsAndStyles) {
    struct Case {
        int primitive, code;
        std::vector<std::string> present, absent;
    };
    // The low four bits of the primitive choose the shape; the high bits modify it. 0x80 turns a
    // filled shape into an outline and a wedge into a plain line. 0x40 and 0x20 mirror it by
    // starting from the opposite side with a negative extent: x 10 + 100 = 110 with width -100,
    // and y 485 - 20 = 465 with height -50. Codes 0, 33 and 63 expect no selectpalette line.
    const Case cases[] = {
        {1, 3, {"10 414 moveto 100 50 rect\n\n"}, {}},
        {2, 0, {"10 414 moveto 100 50 oval\n\n"}, {"selectpalette", "setlinewidth", "1020 setrgbpalette"}},
        {2, 33, {"100 50 oval\n\n"}, {"selectpalette", "setlinewidth"}},
        {1 | 0x80, 3, {"outlinegraphic\n"}, {"fillgraphic"}},
        {3, 3, {"10 415 moveto 100 50 arc\n"}, {}},
        {3 | 0x40 | 0x20, 3, {"110 465 moveto -100 -50 arc\n"}, {}},
        {4, 3, {"10 415 moveto 100 50 wedge\n"}, {}},
        {4 | 0x80, 3, {"10 465 moveto 100 -50 rlineto\n"}, {}},
        {4 | 0x80 | 0x20, 3, {"10 415 moveto 100 50 rlineto\n"}, {}},
        {12, 3, {"10 414 moveto 101 Scalex mul 51 Scaley mul 1 logorect\n"}, {}},
        {0x3F & 0x0F, 0x3F, {}, {"selectpalette"}},
    };
    for (const Case& c : cases) {
        p->GEFirst[0] = -1;
        graphic(0, c.primitive, c.code, 10, 20, 100, 50);
        const std::string out = section(run(0), "Text & Graphics for all layers");
        for (const std::string& s : c.present) EXPECT_TRUE(has(out, s)) << c.primitive << ": " << s << "\n" << out;
        // Absent pieces are searched for in the whole file and not just this section, because
        // "1020 setrgbpalette" would appear among the palettes further up.
        for (const std::string& s : c.absent) EXPECT_FALSE(has(run(0), s)) << c.primitive << ": " << s;
    }
}

TEST_F(Script, GraphicStyleLinesFollowThePreviousElement) {
    GE_RECORD* a = graphic(0, 1, 3, 10, 20, 100, 50);
    GE_RECORD* b = graphic(0, 1, 3, 10, 200, 100, 50);
    // Both elements share every style value except the shadow direction, so the second one is
    // expected to repeat only its palette and fill lines and add the new angle. Bevel type 9 has
    // no name and prints as none.
    a->gBevl = 2, a->gBevlType = 9, a->gShdw = 1, a->gShdwType = 2, a->gShdwDir = 3;
    b->gBevl = 2, b->gBevlType = 9, b->gShdw = 1, b->gShdwType = 2, b->gShdwDir = 5;
    const std::string out = section(run(KWM_OPT_COMPATIBLE), "Text & Graphics for all layers");
    EXPECT_EQ(out, "\n20 selectpalette\n2 setlinewidth\n(none) setbevel\n1 setshadow\n2 setshadowtype\n"
                   "3 setshadowangle\nfillgraphic\n10 414 moveto 100 50 rect\n\n"
                   "\n20 selectpalette\n5 setshadowangle\nfillgraphic\n10 234 moveto 100 50 rect\n\n");
}

TEST_F(Script, PolygonPoints) {
    GE_RECORD* g = graphic(0, 1, 0, 10, 20, 40, 20);
    // The graphic is made the current element of layer 0 before its primitive changes; the layer,
    // its element index and the current record have to agree.
    p->xLayer = 0;
    p->GEIndex[0] = 0;
    LayoutSetCurGE(p, g);
    ASSERT_EQ(GESetPrimitive(p, GE_POLYGON, nullptr, g, 1), 1);
    g = LayoutGetGEByIndex(p, 0);
    std::string out = section(run(0), "Text & Graphics for all layers");
    // Checks the framing of the point list, not the coordinates: the first point is a moveto ahead
    // of polygonstart, and the last lineto comes just before polygonend.
    EXPECT_TRUE(has(out, "moveto\npolygonstart\n")) << out;
    EXPECT_TRUE(has(out, "lineto\npolygonend\n")) << out;
}

TEST_F(Script, NameTablesOutsideTheirRanges) {
    // Justification values outside the table, above it or negative, fall back to left instead of
    // indexing past it; 2 is a valid entry, right.
    p->tabJust[0] = 7;
    p->tabJust[1] = -1;
    p->tabJust[2] = 2;
    const std::string out = run(0);
    EXPECT_TRUE(has(out, "0 1 settabpos (left) 1 settabjust\n40 2 settabpos (left) 2 settabjust\n"
                         "80 3 settabpos (right) 3 settabjust\n"));
    EXPECT_STREQ(KwmFillPatternName(24), "none");
    EXPECT_STREQ(KwmBevelName(-1), "none");
    EXPECT_STREQ(KwmBevelName(3), "round");
}

TEST_F(Script, BoundingBoxParameters) {
    text(0, u"\t\tAlpha", 0, 10, 400);
    text(0, u"\t\tBeta", 0, 10, 300);
    graphic(0, 1, 3, 5, 20, 100, 50);
    const std::string out = run(KWM_OPT_MACRO_BY_ID | KWM_OPT_BOUNDING);
    EXPECT_TRUE(has(out, "/TEXT0 (Alpha) def\n/TEXT1 (Beta) def\n")) << out;
    EXPECT_TRUE(has(out, "\n%%\n%%  Text definitions for box calculations.\n%%\n/STDTEXT0 (Alpha) def\n"
                         "/STDTEXT1 (Beta) def\n"));
    // The numbers come from the page: 86 is 486 - 400 and 186 is 486 - 300 for the two text bases,
    // 415 is 486 - 20 - 50 - 1 for the rectangle, and 5 is its x. The script works out the widths
    // itself with stringwidth, so the rectangle's width becomes LENGTH while its height stays 50.
    EXPECT_TRUE(has(out, "\n%%\n%%  Bounding box parameters.\n%%\n"
                         "/MAXX TEXT0 stringwidth pop TEXT1 stringwidth pop max def\n"
                         "/WIDTH resolution pop def\n/STDSTART WIDTH STDTEXT0 stringwidth pop sub 2 div def\n"
                         "/XROOM STDSTART 5 sub def\n/LENGTH XROOM 2 mul MAXX add def\n"
                         "/SPACE WIDTH LENGTH sub 2 div def\n/YROOM 86 415 sub def\n/MAXY 186 def\n"
                         "/MAXY MAXY TEXT1 stringwidth pop 1 mul 86 mul max def\n"))
        << out;
    EXPECT_TRUE(has(out, "SPACE MAXY YROOM sub moveto LENGTH 50 rect\n\n")) << out;
    EXPECT_TRUE(has(out, "moveto (\\t\\t) show TEXT1 show\n"));
    // Without graphics the bounding-box mode is off.
    p->GEFirst[0] = -1;
    EXPECT_FALSE(has(run(KWM_OPT_MACRO_BY_ID | KWM_OPT_BOUNDING), "Bounding box parameters"));
}

// ---- the file ----
struct ScriptFile : Script {
    td_test::TempDir dir;
    // Depends on dir being constructed first, so the order of these two members matters.
    std::string path = dir.file("PAGE.KWM");
    void TearDown() override {
        // The write limit is set through a global switch, so it is lifted here too in case a test
        // leaves early with it still in force.
        CgFileFailWritesAfter(-1);
        Script::TearDown();
    }
};

TEST_F(ScriptFile, WritesTheWholeFileOrLeavesThePreviousOne) {
    text(0, u"Hi", 2, 100, 400);
    // The string writer supplies the expected bytes; the fixed clock keeps the header equal
    // between the two runs.
    std::string expected;
    ASSERT_EQ(KwmWriteScript(0, p, expected), 1);
    ASSERT_EQ(KwmExportLayout(0, p, path.c_str()), 1);
    EXPECT_EQ(readFile(path), expected);
    // A write that fails part-way, and a page copy that cannot be made.
    text(0, u"changed", 2, 100, 300);
    CgFileFailWritesAfter(100);
    EXPECT_EQ(KwmExportLayout(0, p, path.c_str()), 0);
    CgFileFailWritesAfter(-1);
    // Makes allocations of at least the size of a whole page fail while smaller ones still
    // succeed, which singles out the page copy. Passing 0 lifts the limit.
    CgMemFailAtLeast(sizeof(LAYOUT_REC));
    EXPECT_EQ(KwmExportLayout(0, p, path.c_str()), 0);
    CgMemFailAtLeast(0);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    // A null path, an empty path and a folder that does not exist are all reported by a return of
    // 0.
    EXPECT_EQ(KwmExportLayout(0, p, nullptr), 0);
    EXPECT_EQ(KwmExportLayout(0, p, ""), 0);
    EXPECT_EQ(KwmExportLayout(0, p, dir.file("no/such/folder/X.KWM").c_str()), 0);
}

TEST_F(ScriptFile, HoldsTheLockForTheWholeExport) {
    // The hook lambdas capture nothing, so the counters they share have to be static. Statics
    // survive a repeated run of the test, hence the reset on the next line.
    static int depth, maxDepth, writesInside;
    depth = maxDepth = writesInside = 0;
    KwmHooks().lock = [] { maxDepth = ++depth; };
    KwmHooks().unlock = [] { --depth; };
    KwmHooks().now = [](KwmClock* t) {
        // Adds the lock depth at the moment the clock is read. The final 1 means one read with the
        // lock held; a read outside it would add 0.
        writesInside += depth;
        fixedClock(t);
    };
    EXPECT_EQ(KwmExportLayout(0, p, path.c_str()), 1);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(writesInside, 1);
}

#if !defined(_WIN32)
// The script language's own scanner reads every exported file, and string
// tokens come back as the bytes they stand for.
std::string hex(const std::string& bytes) {
    std::string h;
    char b[3];
    // The unsigned char matters: a negative char would widen to ffffffe9, and the three-byte
    // buffer would keep just "ff".
    for (unsigned char c : bytes) std::snprintf(b, sizeof b, "%02x", c), h += b;
    return h;
}

TEST_F(ScriptFile, ScannerReadsExportedFiles) {
    if (!pagetest::toolInstalled("gs")) GTEST_SKIP() << "gs is not installed (tools/setup installs it)";
    // Holds unbalanced parentheses, a backslash, control characters and high bytes, but no drive
    // letter, so the exporter should give back the same bytes in every option set.
    const std::string odd = "a(b)c\\d\te\nf\xE9\x80\xFF)";
    name(1, 0, odd);
    name(2, 0, odd);
    name(0, 0, "C:\\BG\\B.TGA");
    text(0, u"\t\tHello (world) \xE9 \xE805!", 2, 10, 400);
    text(1, u"{x}/[y]", 2, 10, 300);
    graphic(0, 1, 3, 10, 20, 100, 50);
    graphic(0, 12, 4, 0, 20, 700, 50);
    const uint32_t optionSets[] = {0,
                                   KWM_OPT_COMPATIBLE | KWM_OPT_RESET | KWM_OPT_OPTIMIZE,
                                   KWM_OPT_MACRO_BY_NAME | KWM_OPT_MACRO_LOGOS,
                                   KWM_OPT_MACRO_BY_ID | KWM_OPT_BOUNDING | KWM_OPT_FIXED_RESOLUTION,
                                   KWM_OPT_LIST_DRIVES};
    for (uint32_t options : optionSets) {
        for (int backDrop : {0, 3}) {
            p->backDrop = uint8_t(backDrop);
            ASSERT_EQ(KwmExportLayout(options, p, path.c_str()), 1);
            // Reads the file token by token without executing it. Each string token is printed as
            // two hex digits a byte, with a leading 0 added below 16, and one line per string;
            // other tokens are dropped, and the loop ends when no token is left.
            const std::string program =
                "/f (" + path + ") (r) file def { f token { dup type /stringtype eq { { dup 16 lt { (0) print } if "
                "16 2 string cvrs print } forall (\\n) print } { pop } ifelse } { exit } ifelse } loop";
            // The -dNOSAFER switch lets the program open the exported file, and 2>&1 puts error
            // messages into the captured text so that the checks below can see them.
            const std::string out =
                pagetest::shellOutput("gs -q -dNODISPLAY -dNOSAFER -dBATCH -dNOPAUSE -c '" + program + "' 2>&1");
            EXPECT_FALSE(has(out, "<failed>")) << options << "\n" << out << "\n" << readFile(path);
            EXPECT_FALSE(has(out, "Error")) << out;
            std::string lower = out;
            // The hex digits from cvrs are upper case while hex() writes lower case. The cast
            // keeps tolower from getting a negative value.
            for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
            // The texture name is a string in every mode (the logo name too unless logos are macros).
            EXPECT_GE(countOf(lower, hex(odd) + "\n"), options & KWM_OPT_MACRO_LOGOS ? 1u : 2u) << options << lower;
            // With backDrop 3 a pattern is written instead of the background's file name, so the
            // name is required for backDrop 0 alone.
            EXPECT_TRUE(has(lower, hex("C:\\BG\\B.TGA") + "\n") || backDrop == 3) << lower;
        }
    }
}
#endif

}  // namespace
