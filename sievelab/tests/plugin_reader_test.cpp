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

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A property with an explicit length field (for lengths that lie) and data.
Bytes Prop(uint32_t key, const Bytes& data, int32_t length, bool pad = true) {
    Bytes b = {'8', 'B', 'I', 'M'};
    Put32(b, key);
    Put32(b, 0);
    Put32(b, uint32_t(length));
    b.insert(b.end(), data.begin(), data.end());
    if (pad)
        while (b.size() % 4) b.push_back(0);
    return b;
}
Bytes Prop(uint32_t key, const Bytes& data) { return Prop(key, data, int32_t(data.size())); }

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

bool WellFormed(const PluginEntry& e) {
    return strnlen(e.name, sizeof e.name) < sizeof e.name && strnlen(e.category, sizeof e.category) < sizeof e.category &&
           e.function.size() <= 255;
}

TEST(PluginDescription, EffectGivesItsTexts) {
    PluginEntry e;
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

TEST(PluginDescription, LongTextsAreCut) {
    Bytes longEntry = Text(std::string(400, 'e'));
    std::string name(255, 'n');
    PluginEntry e;
    ASSERT_TRUE(Parse(Pipl({Prop(kName, Counted(name)), Prop(kKind, Word(kEffect)), Prop(kEntry, longEntry)}), e));
    EXPECT_EQ(std::string(e.name), name);
    EXPECT_EQ(e.function, std::string(255, 'e'));
}

TEST(PluginDescription, MalformedBlocksStayInside) {
    const Bytes effect = Prop(kKind, Word(kEffect));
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
    Bytes tiny = {1, 0};
    EXPECT_FALSE(ParsePimiResources(tiny.data(), tiny.size(), names.data(), names.size(), 1, e));
    EXPECT_FALSE(e.complete);
}

}  // namespace
