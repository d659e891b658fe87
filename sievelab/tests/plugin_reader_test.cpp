// The readers of plug-in description resources: well-formed blocks give their
// texts, malformed ones give no entry or a well-formed one and never a read
// outside the block (every block is an exact-sized heap copy, so ASan sees it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_entries.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first: 0x6E616D65 goes in as 65 6D 61 6E. The shift spells this out, so the
// blocks are the same on a machine of either byte order.
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A property with an explicit length field (for lengths that lie) and data.
Bytes Prop(uint32_t key, const Bytes& data, int32_t length, bool pad = true) {
    // A 16-byte head (signature, key, a zero word, length) comes before the data. As 16 divides by
    // 4, padding the whole property also pads the data to a multiple of 4.
    Bytes b = {'8', 'B', 'I', 'M'};
    Put32(b, key);
    Put32(b, 0);
    Put32(b, uint32_t(length));
    // The real data goes in whatever the length field says, so Counted("ab") with length 4000
    // still adds 3 bytes.
    b.insert(b.end(), data.begin(), data.end());
    if (pad)
        while (b.size() % 4) b.push_back(0);
    return b;
}
Bytes Prop(uint32_t key, const Bytes& data) { return Prop(key, data, int32_t(data.size())); }

// A text with its length in the first byte, so s may hold at most 255 characters; a longer one
// would wrap the count.
Bytes Counted(const std::string& s) {
    Bytes b = {uint8_t(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
Bytes Word(uint32_t v) {
    Bytes b;
    Put32(b, v);
    return b;
}

constexpr uint32_t kName = 0x6E616D65, kCatg = 0x63617467, kKind = 0x6B696E64, kEntry = 0x77783836;
constexpr uint32_t kEffect = 0x65464B54;

// The head is 10 bytes: two zeros, a zero word and the count. The count is passed apart from the
// properties so that a test can make the two disagree.
Bytes Pipl(const std::vector<Bytes>& props, int32_t count) {
    Bytes b = {0, 0};
    Put32(b, 0);
    Put32(b, uint32_t(count));
    for (const Bytes& p : props) b.insert(b.end(), p.begin(), p.end());
    return b;
}
Bytes Pipl(const std::vector<Bytes>& props) { return Pipl(props, int32_t(props.size())); }

bool Parse(const Bytes& block, PluginEntry& e) {
    Bytes copy(block);  // exact size on the heap
    return ParsePiplResource(copy.data(), copy.size(), e);
}

// strnlen returns the full field size when it finds no NUL, so a smaller result proves that the
// text ends inside its field.
bool WellFormed(const PluginEntry& e) {
    return strnlen(e.name, sizeof e.name) < sizeof e.name && strnlen(e.category, sizeof e.category) < sizeof e.category &&
           e.function.size() <= 255;
}

TEST(PluginDescription, EffectGivesItsTexts) {
    PluginEntry e;
    // Category and name come before the kind, so the reader must keep texts it meets before it
    // knows the block is an effect. The unknown key 0x1234 must be stepped over without upsetting
    // the properties after it.
    ASSERT_TRUE(Parse(Pipl({Prop(kCatg, Counted("Distort")), Prop(kName, Counted("Twirl")), Prop(0x1234, Word(7)),
                            Prop(kKind, Word(kEffect)), Prop(kEntry, Text("TwirlMain"))}),
                      e));
    EXPECT_TRUE(e.complete);
    EXPECT_STREQ(e.category, "Distort");
    EXPECT_STREQ(e.name, "Twirl");
    EXPECT_EQ(e.function, "TwirlMain");
}

TEST(PluginDescription, OtherKindIsNoEffect) {
    PluginEntry e;
    EXPECT_FALSE(Parse(Pipl({Prop(kName, Counted("Lens")), Prop(kKind, Word(0x38424D46))}), e));
    EXPECT_FALSE(e.complete);
}

// A name of 255 characters fits whole, with its NUL after it. The entry name of 400 is cut to 255.
TEST(PluginDescription, LongTextsAreCut) {
    Bytes longEntry = Text(std::string(400, 'e'));
    std::string name(255, 'n');
    PluginEntry e;
    ASSERT_TRUE(Parse(Pipl({Prop(kName, Counted(name)), Prop(kKind, Word(kEffect)), Prop(kEntry, longEntry)}), e));
    EXPECT_EQ(std::string(e.name), name);
    EXPECT_EQ(e.function, std::string(255, 'e'));
}

TEST(PluginDescription, MalformedBlocksStayInside) {
    // Where a row expects true, this property comes before the damage, so the reader has already
    // learned the kind. In the "length -4" row it comes after, and is not reached.
    const Bytes effect = Prop(kKind, Word(kEffect));
    // A huge count must end at the end of the block, and a negative one reads nothing even though
    // a property is there. In the 10-byte property the text claims 255 characters where 9 follow,
    // so no name is taken.
    struct Case {
        const char* what;
        Bytes block;
        bool effect;  // what the reader may still report
    } cases[] = {
        {"count 0x7FFFFFFF", Pipl({effect}, 0x7FFFFFFF), true},
        {"negative count", Pipl({effect}, -1), false},
        {"length past the end", Pipl({effect, Prop(kName, Counted("ab"), 4000)}), true},
        {"length -4", Pipl({Prop(kName, Counted("ab"), -4), effect}), false},
        {"length byte 255 in a 10-byte property", Pipl({effect, Prop(kName, Bytes{255, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})}), true},
        {"entry name without NUL", Pipl({effect, Prop(kEntry, Bytes{'M', 'a', 'i', 'n'})}), true},
        {"truncated property head", [&] { Bytes b = Pipl({effect}, 2); b.insert(b.end(), {'8', 'B', 'I'}); return b; }(), true},
        {"header only", Bytes{0, 0, 0, 0}, false},
        {"empty", Bytes{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginEntry e;
        const bool got = Parse(c.block, e);
        EXPECT_EQ(got, c.effect);
        EXPECT_TRUE(WellFormed(e));
        EXPECT_EQ(e.name[0], 0);   // no text taken from a property that does not fit
        EXPECT_TRUE(e.function.empty());
    }
}

TEST(PluginDescription, CategoryPairsNameTheirEntryFunction) {
    // Both blocks hold two bytes, then a zero-terminated text: the category in the first, the name
    // in the second. The number passed with them becomes the end of the entry function's name.
    Bytes pimi = {1, 0, 'B', 'l', 'u', 'r', 0}, names = {1, 0, 'S', 'o', 'f', 't', 0};
    PluginEntry e;
    ASSERT_TRUE(ParsePimiResources(pimi.data(), pimi.size(), names.data(), names.size(), 1, e));
    EXPECT_STREQ(e.category, "Blur");
    EXPECT_STREQ(e.name, "Soft");
    EXPECT_EQ(e.function, "ENTRYPOINT1");
    ASSERT_TRUE(ParsePimiResources(pimi.data(), pimi.size(), names.data(), names.size(), 12, e));
    EXPECT_EQ(e.function, "ENTRYPOINT12");

    Bytes open = {1, 0, 'B', 'l', 'u', 'r'};  // no terminator inside the block
    EXPECT_FALSE(ParsePimiResources(open.data(), open.size(), names.data(), names.size(), 1, e));
    EXPECT_FALSE(ParsePimiResources(pimi.data(), pimi.size(), open.data(), open.size(), 1, e));
    // The two leading bytes with no text after them are refused as well.
    Bytes tiny = {1, 0};
    EXPECT_FALSE(ParsePimiResources(tiny.data(), tiny.size(), names.data(), names.size(), 1, e));
    // The entry was filled by the successful calls above, so a failed parse must also take back
    // the complete mark.
    EXPECT_FALSE(e.complete);
}

constexpr uint32_t kFilter = 0x3842464D, kMode = 0x6D6F6465, kVers = 0x76657273, kFici = 0x66696369;

TEST(FilterDescription, FilterGivesItsFields) {
    Bytes fici;
    // Seven words, 1 to 7, so that caseInfo[0] and caseInfo[6] show both ends of the array in the
    // right order.
    for (uint32_t w = 1; w <= 7; ++w) Put32(fici, w);
    PluginEntry e;
    // The return value speaks for effects alone. A filter is reported through e.filter, so false
    // here goes together with a filled entry.
    EXPECT_FALSE(Parse(Pipl({Prop(kCatg, Counted("Tests")), Prop(kName, Counted("Invert")), Prop(kKind, Word(kFilter)),
                             Prop(kMode, Word(0x88)), Prop(kVers, Word(3)), Prop(kEntry, Text("FilterMain")),
                             Prop(kFici, fici)}),
                       e));  // no effect
    EXPECT_TRUE(e.filter);
    EXPECT_STREQ(e.name, "Invert");
    EXPECT_STREQ(e.category, "Tests");
    EXPECT_EQ(e.function, "FilterMain");
    EXPECT_EQ(e.version, 3);
    EXPECT_EQ(e.mode, 0x88u);
    EXPECT_EQ(e.caseInfo[0], 1);
    EXPECT_EQ(e.caseInfo[6], 7);
    // The effect kind is no filter.
    Parse(Pipl({Prop(kName, Counted("Twirl")), Prop(kKind, Word(kEffect))}), e);
    // The entry is still marked as a filter from the parse before, so this also shows that the
    // mark is cleared.
    EXPECT_FALSE(e.filter);
}

// Malformed filter descriptions: the entry is whole or no filter, and an entry
// reused for the next block starts clean.
TEST(FilterDescription, MalformedPropertiesEndTheEntryAsNoFilter) {
    const Bytes kind = Prop(kKind, Word(kFilter)), name = Prop(kName, Counted("Sharpen"));
    // The rows differ by the sort of damage. A text that does not fit is left out and the filter
    // stands, but a kind, mode, version or fici of the wrong size ends the entry as no filter,
    // even when a good kind came first.
    struct Case {
        const char* what;
        Bytes block;
        bool filter;
    } cases[] = {
        {"count 0x7FFFFFFF", Pipl({kind, name}, 0x7FFFFFFF), true},
        {"length past the end", Pipl({kind, Prop(kName, Counted("ab"), 4000)}), true},
        {"length -4", Pipl({Prop(kName, Counted("ab"), -4), kind}), false},
        {"length byte 255 in a 10-byte property", Pipl({kind, Prop(kName, Bytes{255, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})}), true},
        {"a 2-byte kind", Pipl({Prop(kKind, Bytes{'8', 'B'}), name}), false},
        {"a 2-byte mode", Pipl({kind, Prop(kMode, Bytes{8, 0}), name}), false},
        {"a 3-byte version", Pipl({kind, Prop(kVers, Bytes{1, 0, 0}), name}), false},
        {"an 8-byte fici", Pipl({kind, Prop(kFici, Bytes(8, 1)), name}), false},
        {"wx86 without zero", Pipl({kind, Prop(kEntry, Bytes{'M', 'a', 'i', 'n'})}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginEntry e;
        // Fills the entry with the leavings of an earlier block; neither the name nor, for a
        // filter, the version may survive the parse.
        std::strcpy(e.name, "left over");
        e.version = 99;
        // The result is ignored because it reports effects, and these blocks describe filters.
        Parse(c.block, e);
        EXPECT_EQ(e.filter, c.filter);
        EXPECT_TRUE(WellFormed(e));
        EXPECT_TRUE(e.function.empty());
        EXPECT_NE(std::string(e.name), "left over");
        if (!c.filter) continue;
        EXPECT_NE(e.version, 99);
    }
}

TEST(FilterDescription, CategoryPairsGiveVersionAndMode) {
    // The version starts right after the category's zero, with 5 as its low byte. The mode's 0x88
    // comes ten bytes after that 5.
    Bytes pimi = {1, 0, 'B', 'l', 'u', 'r', 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88};
    Bytes names = {1, 0, 'S', 'o', 'f', 't', 0};
    PluginEntry e;
    ASSERT_TRUE(ParsePimiResources(pimi.data(), pimi.size(), names.data(), names.size(), 2, e));
    EXPECT_TRUE(e.filter);
    EXPECT_EQ(e.version, 5);
    EXPECT_EQ(e.mode, 0x88u);
    EXPECT_EQ(e.function, "ENTRYPOINT2");
    // A category without the bytes after it keeps 0 for both.
    Bytes shortPimi = {1, 0, 'B', 0, 7, 0};
    ASSERT_TRUE(ParsePimiResources(shortPimi.data(), shortPimi.size(), names.data(), names.size(), 1, e));
    EXPECT_EQ(e.version, 0);
    EXPECT_EQ(e.mode, 0u);
    Bytes open = {1, 0, 'B', 'l', 'u', 'r'};
    EXPECT_FALSE(ParsePimiResources(open.data(), open.size(), names.data(), names.size(), 1, e));
    EXPECT_FALSE(e.filter);
}

}  // namespace
