// The property-string grammar: reader in both dialects, formatter, writer, copy list
// and value decoders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ccprops.h"

using namespace cc;

namespace {

// Pins down the property-string grammar and its decoders with worked examples. Reader cases are a
// table run through readAll, which flattens each pair into a Got so that code, value and text
// compare directly. The other tests call the formatter, the copy list, the decoders and the string
// loader and check exact bits, lengths and cursor positions. A change to the grammar shows up as a
// differing table row.
struct Got {
    uint32_t code;
    uint32_t value;
    std::string str;  // "<null>" for a numeric pair or an empty string value
};

// Drains a PairReader into copies. A null str becomes "<null>", so a numeric pair and an empty
// text look alike in that field and differ only in their code.
std::vector<Got> readAll(const char* text, Dialect d = Dialect::Button, LeadBytePredicate lead = nullptr) {
    std::vector<Got> out;
    PairReader r(text, d, lead);
    Pair p;
    while (r.Next(p)) {
        out.push_back({p.code, p.value, p.str ? std::string(p.str) : std::string("<null>")});
        // The reader gives each string away and overwrites the pointer on the next call, so it is
        // freed inside the loop.
        std::free(p.str);
    }
    return out;
}

// One row: a text, the dialect to read it in and the complete list of pairs expected, in order.
struct ReaderCase {
    const char* name;
    const char* text;
    Dialect dialect;
    std::vector<Got> want;
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, Pairs) {
    const ReaderCase& c = GetParam();
    auto got = readAll(c.text, c.dialect);
    // ASSERT rather than EXPECT, because the loop indexes want by the size of got.
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].code, c.want[i].code) << c.name << " pair " << i;
        EXPECT_EQ(got[i].value, c.want[i].value) << c.name << " pair " << i;
        EXPECT_EQ(got[i].str, c.want[i].str) << c.name << " pair " << i;
    }
}

const char* N = "<null>";

// Rows with a trailing code expect one pair fewer, because a code without a value ends the
// reading. In "empty text value" a second backtick follows the code, so that pair does count.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Reader,
    ::testing::Values(
        // The button's string code gets 0x4000 and loses 0x8000.
        ReaderCase{"version2", "0`2`171`CCBtn", Dialect::Button, {{0, 2, N}, {0x4171, 0, "CCBtn"}}},
        ReaderCase{"grid", "0`241`412`7735001D`422`7715001D", Dialect::Button,
                   {{0, 0x241, N}, {0x412, 0x7735001D, N}, {0x422, 0x7715001D, N}}},
        ReaderCase{"edit", "0`22`E0`2`171`Edit`472`5`77`400000`78`3010A2", Dialect::Button,
                   {{0, 0x22, N}, {0xE0, 2, N}, {0x4171, 0, "Edit"}, {0x472, 5, N}, {0x77, 0x400000, N},
                    {0x78, 0x3010A2, N}}},
        ReaderCase{"alone", "0`2`171`alone`24`FFFFFF`25`808080", Dialect::Button,
                   {{0, 2, N}, {0x4171, 0, "alone"}, {0x24, 0xFFFFFF, N}, {0x25, 0x808080, N}}},
        ReaderCase{"empty text value", "0`2`171``", Dialect::Button, {{0, 2, N}, {0x4171, 0, N}}},
        ReaderCase{"trailing code", "0`2`171`x`24`", Dialect::Button, {{0, 2, N}, {0x4171, 0, "x"}}},
        ReaderCase{"trailing code without backtick", "0`2`24", Dialect::Button, {{0, 2, N}}},
        ReaderCase{"template adopt flag", "0`24`4171`Frames", Dialect::Button, {{0, 0x24, N}, {0x4171, 0, "Frames"}}},
        ReaderCase{"borrow flag cleared", "8171`x`", Dialect::Button, {{0x4171, 0, "x"}}},
        ReaderCase{"no states", "0`2`E0`4`4`0", Dialect::Button, {{0, 2, N}, {0xE0, 4, N}, {4, 0, N}}},
        // Numeric reads clear 0x100, 0x1000 and 0x2000: 0x1171 and 0x3171 are not strings.
        ReaderCase{"handle bits numeric", "1171`1234`2013`5`", Dialect::Button, {{0x71, 0x1234, N}, {0x13, 5, N}}},
        // Blanks, 0x and junk after the digits are skipped by the button.
        ReaderCase{"blanks and junk", " 0x24 zz`  0xff00 junk`", Dialect::Button, {{0x24, 0xFF00, N}}},
        ReaderCase{"unparsable numbers", "q`r`", Dialect::Button, {{0, 0, N}}},
        ReaderCase{"empty numeric", "24``", Dialect::Button, {{0x24, 0, N}}},
        ReaderCase{"overflow saturates", "24`123456789`", Dialect::Button, {{0x24, 0xFFFFFFFF, N}}},
        // The positioner: a string when 0x100 is set, no flag changes, one character skipped.
        ReaderCase{"positioner", "0`221`30`D`171`Angle`150`-90`140`%.0f\xB0", Dialect::Positioner,
                   {{0, 0x221, N}, {0x30, 0xD, N}, {0x171, 0, "Angle"}, {0x150, 0, "-90"},
                    {0x140, 0, "%.0f\xB0"}}},
        ReaderCase{"positioner skips one", "30x`5`", Dialect::Positioner, {{0x30, 0, N}}},
        ReaderCase{"positioner keeps bits", "3171`x`", Dialect::Positioner, {{0x3171, 0, "x"}}}),
    [](const ::testing::TestParamInfo<ReaderCase>& i) {
        // Test names may hold only letters, digits and underscores, so blanks in a row's name
        // become underscores. Two names differing only in such characters would collide.
        std::string n;
        for (const char* p = i.param.name; *p; ++p) n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// Runs the same bytes with and without the 0x800 bit in the code: the lead-byte predicate alone
// does not switch on double-byte reading.
TEST(Reader, DoubleByteStringsKeepTrailBytesThatLookLikeBackticks) {
    auto lead = [](unsigned char c) { return c == 0x81; };
    // 0x971 = text with double-byte awareness; "\x81`" is one character.
    auto got = readAll("971`a\x81`b`24`5`", Dialect::Button, lead);
    // Two pairs prove that the backtick after 0x81 was taken as a trail byte and the one after b
    // as the end.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].str, "a\x81`b");
    EXPECT_EQ(got[1].value, 5u);
    // Without the flag the backtick ends the string.
    got = readAll("171`a\x81`24`5`", Dialect::Button, lead);
    // Here the lone 0x81 stays in the text, and the next pair still starts at 24.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].str, "a\x81");
}

// A null text has to behave like an empty one, both for the reader and for HasBacktick.
TEST(Reader, NullAndEmptyTexts) {
    EXPECT_TRUE(readAll(nullptr).empty());
    EXPECT_TRUE(readAll("").empty());
    EXPECT_FALSE(HasBacktick("plain word"));
    EXPECT_TRUE(HasBacktick("0`1"));
    EXPECT_FALSE(HasBacktick(nullptr));
}

// The used column is the number of characters the cursor moved. It is 0 for "xyz", where nothing
// is read, and 1 for "0x", where only the zero counts. Nine digits saturate but are all consumed.
TEST(ReadHex, LikeStrtoulOnThirtyTwoBits) {
    struct { const char* s; uint32_t v; size_t used; } cases[] = {
        {"1D", 0x1D, 2}, {"  0x7f`", 0x7F, 6}, {"-1", 0xFFFFFFFF, 2}, {"+a", 0xA, 2},
        {"xyz", 0, 0}, {"0x", 0, 1}, {"FFFFFFFF", 0xFFFFFFFF, 8}, {"100000000", 0xFFFFFFFF, 9},
    };
    for (auto& c : cases) {
        const char* p = c.s;
        EXPECT_EQ(ReadHex(p), c.v) << c.s;
        EXPECT_EQ(static_cast<size_t>(p - c.s), c.used) << c.s;
    }
}

TEST(Writer, PairsFitWithTheirTerminator) {
    char buf[64];
    // The length returned leaves out the NUL: three digits, a backtick, three digits and a
    // backtick make 8.
    EXPECT_EQ(FormatPair(buf, 0x171, 0xABC, sizeof buf), 8u);
    EXPECT_STREQ(buf, "171`ABC`");
    EXPECT_EQ(FormatPair(buf, 0x171, "Edit", sizeof buf), 9u);
    EXPECT_STREQ(buf, "171`Edit`");
    // "24`5`" is 5 characters: it needs 6 bytes.
    std::memset(buf, 'x', sizeof buf);
    // One byte short: the result is 0 and the x checked next shows that the buffer was not
    // touched.
    EXPECT_EQ(FormatPair(buf, 0x24, 5, 5), 0u);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(FormatPair(buf, 0x24, 5, 6), 5u);
    // The text overload follows the same rule: "171`abc`" has 8 characters and needs 9 bytes.
    EXPECT_EQ(FormatPair(buf, 0x171, "abc", 8), 0u);
    EXPECT_EQ(FormatPair(buf, 0x171, "abc", 9), 8u);
}

TEST(Writer, ButtonStringHasVersionAndBothStyleHalves) {
    char buf[64];
    size_t n = WriteButtonString(0x0042D001, buf, sizeof buf);
    // The style 0x0042D001 is split into its low half under F0 and its high half under E0.
    EXPECT_STREQ(buf, "0`241`F0`D001`E0`42`");
    EXPECT_EQ(n, std::strlen(buf));
    // Room for the first two pairs only: the third is left out, the text stays terminated.
    n = WriteButtonString(0x0042D001, buf, 16);
    // The two pairs take 14 characters, which leaves 2 of the 16 bytes, too few for "E0`42`" and
    // its NUL.
    EXPECT_STREQ(buf, "0`241`F0`D001`");
    // Not even the first pair fits into 3 bytes; the result must still be a terminated empty
    // string.
    n = WriteButtonString(0, buf, 3);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(n, 0u);
}

// A null list selects the default one. Codes without an attribute stay whole, the others are split
// by state.
TEST(CopyList, DefaultAndSplitStates) {
    auto def = ReadCopyList(nullptr);
    // 14 control-wide codes, then F3-FF each split into three states.
    ASSERT_EQ(def.size(), 14u + 13u * 3u);
    EXPECT_EQ(def[0], 0u);
    EXPECT_EQ(def[1], 0xF0u);
    // F3 is the first code with an attribute. Its entries are 13, 23 and 43: bit 0x80 is gone and
    // each keeps a single state.
    EXPECT_EQ(def[14], 0x13u);
    EXPECT_EQ(def[15], 0x23u);
    EXPECT_EQ(def[16], 0x43u);
    EXPECT_EQ(def.back(), 0x4Fu);
    auto mine = ReadCopyList("B0`51`");
    // B0 has no attribute and passes unchanged; 51 names two states and gives two entries.
    EXPECT_EQ(mine, (std::vector<uint32_t>{0xB0, 0x11, 0x41}));
}

TEST(Decoders, BitmapGridColourPositionSecondColour) {
    // From the top the digits are columns less one (7), rows less one (7), column (3) and row (5),
    // followed by the 16-bit ID.
    BitmapValue b = DecodeBitmap(0x7735001D);
    EXPECT_EQ(b.id, 0x1D);
    EXPECT_EQ(b.columns, 8);
    EXPECT_EQ(b.rows, 8);
    EXPECT_EQ(b.column, 3);
    EXPECT_EQ(b.row, 5);
    // A bare ID has zeros in the grid digits, which means one column and one row.
    b = DecodeBitmap(5);
    EXPECT_EQ(b.columns, 1);
    EXPECT_EQ(b.rows, 1);

    // The top byte 0x1A holds the white-shadow bit 0x10 and the effect 0x0A.
    ColourValue c = DecodeColour(0x1A00FF00);
    EXPECT_TRUE(c.set);
    EXPECT_EQ(c.rgb, 0x00FF00u);
    EXPECT_EQ(c.effect, 10);
    EXPECT_TRUE(c.whiteShadow);
    EXPECT_EQ(DecodeColour(0x0B000000).effect, 0);  // 11 modulo 11
    EXPECT_FALSE(DecodeColour(0x80FFFFFF).set);
    // Effect 10 is binary 1010: bits 1 and 3 move the copy by one in both directions and the main
    // drawing stays.
    EffectOffsets e = EffectShift(10);
    EXPECT_EQ(e.mainX + e.mainY, 0);
    EXPECT_EQ(e.copyX, 1);
    EXPECT_EQ(e.copyY, 1);
    // Effect 5 is binary 0101, the opposite case: the main drawing moves.
    e = EffectShift(5);
    EXPECT_EQ(e.mainX, 1);
    EXPECT_EQ(e.mainY, 1);

    // The low digit 2 gives the alignment, the next byte 0x0A is dx 10, the byte after that is dy
    // 1, and the leading 3 sets the pixels and relative bits.
    PositionValue p = DecodePosition(0x3010A2);
    EXPECT_EQ(p.horizontal, 2);
    EXPECT_EQ(p.vertical, 0);
    EXPECT_EQ(p.dx, 10);
    EXPECT_EQ(p.dy, 1);
    EXPECT_TRUE(p.pixels);
    EXPECT_TRUE(p.relative);
    EXPECT_FALSE(p.pair);
    p = DecodePosition(0x0CC00FF5);  // left/top, dx -1, dy 0, vertical text, 12 characters
    EXPECT_EQ(p.horizontal, 1);
    EXPECT_EQ(p.vertical, 1);
    EXPECT_EQ(p.dx, -1);
    EXPECT_TRUE(p.verticalText);
    EXPECT_TRUE(p.pair);
    EXPECT_EQ(p.charsPerLine, 12);
    // The same bits read in the other dialect: bit 23 now belongs to the count, so 12 becomes 12 *
    // 2 + 1 = 0x19.
    p = DecodePosition(0x0CC00FF5, Dialect::Positioner);
    EXPECT_FALSE(p.verticalText);
    EXPECT_EQ(p.charsPerLine, 0x19);

    SecondColour s = DecodeSecondColour(0x4080C080);
    EXPECT_TRUE(s.set);
    EXPECT_FALSE(s.vertical);
    EXPECT_EQ(s.amount, 64);
    EXPECT_EQ(s.rgb, 0x80C080u);
    // The top byte 0xCF is the direction bit plus 0x4F = 79. A set bit 31 alone must not make the
    // colour unset.
    s = DecodeSecondColour(0xCF000000);
    EXPECT_TRUE(s.set);
    EXPECT_TRUE(s.vertical);
    EXPECT_EQ(s.amount, 79);
    EXPECT_FALSE(DecodeSecondColour(COLOUR_NOT_SET).set);
}

TEST(Decoders, FontTexts) {
    // The leading numbers are hex: "10C" is 12 points and italic, and is invalid because it names
    // no face. In "1900008" the 0x190 above bit 16 is the weight. The last row has a face cut to
    // 31 characters.
    struct { const char* text; bool valid; int points; bool bold, italic; int weight; const char* face; } cases[] = {
        {"6 Arial", true, 6, false, false, 0, "Arial"},
        {"08 Arial", true, 8, false, false, 0, "Arial"},
        {"80B Times New Roman", true, 11, true, false, 0, "Times New Roman"},
        {"10C", false, 12, false, true, 0, ""},
        {"1900008 X", true, 8, false, false, 0x190, "X"},
        {"200A", true, 10, false, false, 0, ""},  // bit 13: the default font's face
        {"9 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", true, 9, false, false, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    for (auto& c : cases) {
        FontText f = DecodeFontText(c.text);
        EXPECT_EQ(f.valid, c.valid) << c.text;
        EXPECT_EQ(f.points, c.points) << c.text;
        EXPECT_EQ(f.bold, c.bold) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
        EXPECT_EQ(f.weight, c.weight) << c.text;
        EXPECT_STREQ(f.face, c.face) << c.text;
    }
    EXPECT_FALSE(DecodeFontText(nullptr).valid);
}

// A small in-memory string source. Its get matches the callback LoadJoinedString expects, with the
// object itself passed as ctx.
struct Strings {
    std::vector<std::pair<uint32_t, std::string>> table;
    static bool get(void* ctx, uint32_t id, std::string& out) {
        for (auto& e : static_cast<Strings*>(ctx)->table)
            if (e.first == id) { out = e.second; return true; }
        return false;
    }
};

TEST(StringLoader, JoinsAcrossBackslashesAndNamesMissingIds) {
    // IDs 17 to 19 form a chain in which each backslash asks for the next ID; the blank before the
    // first backslash must survive the join.
    Strings s{{{17, "first \\"}, {18, "second\\"}, {19, " third"}, {30, "alone"}, {40, "dangling\\"}}};
    EXPECT_EQ(LoadJoinedString(17, Strings::get, &s), "first second third");
    EXPECT_EQ(LoadJoinedString(30, Strings::get, &s), "alone");
    // ID 41 does not exist: the backslash is still removed and the text found so far is returned.
    EXPECT_EQ(LoadJoinedString(40, Strings::get, &s), "dangling");
    EXPECT_EQ(LoadJoinedString(5, Strings::get, &s), "#5");
    std::string longPiece(300, 'a');
    Strings l{{{1, longPiece}}};
    // A single piece counts for at most 255 characters, so 300 are cut.
    EXPECT_EQ(LoadJoinedString(1, Strings::get, &l).size(), 255u);
}

}  // namespace
