/*
 * Checks the store's text helpers on fixed strings, with no store open: wildcard comparison, the
 * list of disc roots with the lookup of a path's root, and the tab-separated keyword list. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "names.h"

TEST(StoreNames, WildcardsIgnoreCase) {
    struct Case {
        const char *a, *b;
        bool match;
    } cases[] = {
        {"a*", "abc", true},      {"a*", "ABC", true},         {"a*", "bac", false},
        {"?", "x", true},         {"?", "xy", false},          {"a?c", "AbC", true},
        {"*.bmp", "pics\\a.BMP", true}, {"\"news-at-9*\"", "\"News-at-9-late\"", true},
        {"\"old-news\"", "\"news*\"", false}, {"", "", true}, {"*", "", true}, {"a*b*c", "aXbYbZc", true},
    };
    for (const Case& c : cases) EXPECT_EQ(stc::ComplexKeyCompare(c.a, c.b), c.match) << c.a << " / " << c.b;
    EXPECT_FALSE(stc::ComplexKeyCompare(nullptr, "a"));
}

TEST(StoreNames, DiscRoots) {
    // Blanks around a root are trimmed, slashes become backslashes, each root ends in one
    // backslash, and the empty items between the closing semicolons drop out.
    auto roots = stc::ParseDiscRoots(" C:\\cd1 ; D:/photo\\;;");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], "C:\\cd1\\");
    EXPECT_EQ(roots[1], "D:\\photo\\");
    // The match ignores case, but the result has the spelling of the list.
    EXPECT_EQ(stc::DiscRootOf(roots, "c:\\CD1\\pics\\a.bmp"), "C:\\cd1\\");
    EXPECT_EQ(stc::DiscRootOf(roots, "C:\\cd10\\a.bmp"), "");  // another folder
    EXPECT_EQ(stc::DiscRootOf(roots, "C:\\cd1\\"), "");        // the root alone names no file
    EXPECT_TRUE(stc::ParseDiscRoots("").empty());
}

TEST(StoreNames, KeywordListLines) {
    int skipped = -1;
    const auto entries = stc::ParseKeywordList(
        "; keywords of the news pictures\r\n"
        "\\clip.bmp\tsky, sea\r\n"
        "  \\logo.tga \t  station , logo  \n"
        "\n"
        "no tab on this line\n"
        "\tkeywords without a name\n"
        "\\empty.bmp\t\n"
        "\\last.bmp\tlast line without an end",
        &skipped);
    const std::pair<const char*, const char*> expected[] = {
        {"\\clip.bmp", "sky, sea"}, {"\\logo.tga", "station , logo"}, {"\\empty.bmp", ""},
        {"\\last.bmp", "last line without an end"}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first) << i;
        EXPECT_EQ(entries[i].keywords, expected[i].second) << i;
    }
    // The line without a tab and the one without a name count; the comment and the empty line do
    // not.
    EXPECT_EQ(skipped, 2);
    EXPECT_TRUE(stc::ParseKeywordList("", &skipped).empty());
    EXPECT_EQ(skipped, 0);
}
