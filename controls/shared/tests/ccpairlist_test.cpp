// The style dialogs' pair lists: reading, merging, display order and writing back.
#include <gtest/gtest.h>

#include <string>

#include "ccpairlist.h"

using namespace cc;

namespace {
ListPair num(uint32_t code, uint32_t v) {
    ListPair p;
    p.code = code;
    p.value = v;
    return p;
}
ListPair str(uint32_t code, const char* s) {
    ListPair p;
    p.code = code;
    p.isString = true;
    p.str = s;
    return p;
}
}  // namespace

TEST(ButtonPairList, UnchangedTextComesBackWithTheNewVersion) {
    ButtonPairList l;
    l.Read("0`2`171`CCBtn");
    EXPECT_EQ(l.version, 2u);
    EXPECT_EQ(l.Write(), "0`241`171`CCBtn");
    l.styleHigh = 0x42;
    EXPECT_EQ(l.Write(), "0`241`E0`42`171`CCBtn");
    ButtonPairList plain;
    plain.Read("Hello");
    EXPECT_EQ(plain.Write(), "0`241`171`Hello");
    ButtonPairList withHigh;
    withHigh.Read("0`22`E0`2`171`Edit`");
    EXPECT_EQ(withHigh.styleHigh, 2u);
    EXPECT_EQ(withHigh.Write(), "0`241`E0`2`171`Edit");
}

TEST(ButtonPairList, EqualValuesMergeAndCoveredStatesGo) {
    ButtonPairList l;
    l.Read("0`2`14`FFFFFF`24`0`");
    ASSERT_EQ(l.pairs().size(), 2u);
    l.Merge(num(0x24, 0xFFFFFF));  // Sel'd white: joins the Up pair, the Sel'd black pair goes
    ASSERT_EQ(l.pairs().size(), 1u);
    EXPECT_EQ(l.pairs()[0].code, 0x34u);
    EXPECT_EQ(l.pairs()[0].value, 0xFFFFFFu);
    // A pair for all states takes the states of the others of its attribute.
    l.Merge(num(0x74, 0x123));
    ASSERT_EQ(l.pairs().size(), 1u);
    EXPECT_EQ(l.pairs()[0].code, 0x74u);
    // Strings compare as text; different kinds never merge.
    l.Merge(str(0x111, "a"));
    l.Merge(str(0x121, "a"));
    l.Merge(num(0x41, 5));
    EXPECT_EQ(l.Write(), "0`241`131`a`41`5`74`123");
}

TEST(ButtonPairList, DisplayOrder) {
    ButtonPairList l;
    l.Read("0`2`78`1`77`2`7F`3`75`4`76`5`79`6`74`7`73`8`72`9`171`t`B0`5`41`1`");
    std::string order;
    for (auto& p : l.pairs()) order += std::to_string(p.code & 0xF) + ",";
    EXPECT_EQ(order, "1,1,2,3,4,9,6,5,15,7,8,0,");
    // The Gray text took the Gray state from the text of all states; within an
    // attribute the pairs go by states.
    EXPECT_EQ(l.pairs()[0].code, 0x131u);
    EXPECT_EQ(l.pairs()[1].code, 0x41u);
}

TEST(ButtonPairList, PairsThatDoNotFitAreLeftOut) {
    ButtonPairList l;
    std::string big(230, 'x');
    l.Merge(str(0x171, big.c_str()));
    l.Merge(num(0x74, 0xFF));
    l.Merge(str(0x1D0, "a long popup text that cannot fit"));
    std::string w = l.Write();
    EXPECT_LT(w.size(), kEditorTextSize);
    EXPECT_NE(w.find(big), std::string::npos);
    EXPECT_NE(w.find("74`FF"), std::string::npos);  // a later, shorter pair still goes in
    EXPECT_EQ(w.find("popup"), std::string::npos);
}

TEST(ButtonPairList, ReadsAtMostTheEditorTextSize) {
    std::string text(300, 'y');  // no NUL inside the first 256 characters
    ButtonPairList l;
    l.Read(text.c_str());
    ASSERT_EQ(l.pairs().size(), 1u);
    EXPECT_EQ(l.pairs()[0].str.size(), kEditorTextSize);
    std::string w = l.Write();
    EXPECT_LT(w.size(), kEditorTextSize);  // a pair that does not fit is left out
}

TEST(PosPairList, DefaultsTextAndEmptyEdits) {
    PosPairList l;
    l.Defaults();
    EXPECT_EQ(l.Write(), "0`270`180`1`170`0`160`100`150`0`140`%.0f");
    l.Read("0`221`30`D`171`Angle`160`90`150`-90`");
    EXPECT_EQ(l.version, 0x221u);
    EXPECT_EQ(l.Find(0x160)->str, "90");
    EXPECT_EQ(l.Find(0x30)->value, 0xDu);
    // An empty Def edit: no 170 pair.
    l.Set(str(0x170, ""));
    l.styleHigh = 1;
    std::string w = l.Write();
    EXPECT_EQ(w.find("170`"), std::string::npos);
    EXPECT_EQ(w.rfind("0`270`E0`1`", 0), 0u);
    EXPECT_NE(w.back(), '`');
}

TEST(DialogNumbers, ControlIdsAndSendToNumbers) {
    struct Case {
        const char* text;
        bool id, number;
        uint32_t value;
    };
    const Case cases[] = {
        {"12", true, true, 12},       {"0x2F", true, true, 0x2F},   {"017", true, true, 15},
        {"65535", true, true, 65535}, {"7  ", true, true, 7},       {"65536", false, true, 65536},
        {"12a", false, false, 0},     {"", false, false, 0},        {"   ", false, false, 0},
        {"-1", false, true, 0xFFFFFFFFu}, {"IDC_OK", false, false, 0},
    };
    for (const Case& c : cases) {
        uint16_t id = 0xABCD;
        EXPECT_EQ(ParseControlId(c.text, &id), c.id) << c.text;
        if (c.id) EXPECT_EQ(id, c.value) << c.text;
        else EXPECT_EQ(id, 0xABCD) << c.text;
        uint32_t n = 0;
        EXPECT_EQ(ParseDialogNumber(c.text, &n), c.number) << c.text;
        if (c.number) EXPECT_EQ(n, c.value) << c.text;
    }
}
