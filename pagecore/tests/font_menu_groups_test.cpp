// The font menu's families, labels, column breaks and check marks, and the
// number lists of the attribute menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/font_menu_groups.h"

namespace {

std::vector<FontMenuFont> fonts(std::initializer_list<const char*> names) {
    std::vector<FontMenuFont> v;
    for (const char* n : names) v.push_back({n, 1});
    return v;
}

TEST(FontMenuGrouping, FamilyGathersUnderOnePopup) {
    auto menu = FontMenuGroup(fonts({"Helvetica", "Helvetica Bold", "Helvetica Narrow", "Times"}), 1, 35, "Regular");
    ASSERT_EQ(menu.size(), 2u);
    const FontMenuEntry& f = menu[0];
    EXPECT_EQ(f.kind, FontMenuEntry::Family);
    EXPECT_EQ(f.label, "Helvetica");
    EXPECT_TRUE(f.checked);  // holds the current font
    ASSERT_EQ(f.members.size(), 3u);
    const char* labels[] = {"Regular", "Bold", "Narrow"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.members[size_t(i)].label, labels[i]);
        EXPECT_EQ(FONT_MENU_FIRST_COMMAND + f.members[size_t(i)].font, 9500 + i);
        EXPECT_EQ(f.members[size_t(i)].checked, i == 1);
    }
    EXPECT_EQ(menu[1].kind, FontMenuEntry::Item);
    EXPECT_EQ(menu[1].label, "Times");
    EXPECT_FALSE(menu[1].checked);
}

TEST(FontMenuGrouping, WhoJoinsAFamily) {
    struct Case {
        std::vector<const char*> names;
        std::vector<const char*> topLabels;
    } cases[] = {
        {{"Arial", "Arialbd"}, {"Arial", "Arialbd"}},                    // lower-case letter after the prefix
        {{"Arial", "ArialMT"}, {"Arial"}},                               // capital: joins
        {{"Gill-Sans", "Gill-Sans Light"}, {"Gill"}},                   // prefix ends at the hyphen
        {{"Courier New", "Courier New Bold"}, {"Courier"}},
        {{"Futura", "Optima", "Futura Bold"}, {"Futura", "Optima", "Futura Bold"}},  // only the current family
        {{" Odd", "Odd"}, {" Odd", "Odd"}},                              // no prefix: no family
    };
    for (const Case& c : cases) {
        std::vector<FontMenuFont> in;
        for (const char* n : c.names) in.push_back({n, 1});
        auto menu = FontMenuGroup(in, -1, 35, "Regular");
        std::vector<std::string> got, want(c.topLabels.begin(), c.topLabels.end());
        for (auto& e : menu) got.push_back(e.label);
        EXPECT_EQ(got, want) << c.names[0] << " / " << c.names[1];
    }
    // The founder's label is the rest of its name when it is more than the prefix.
    auto menu = FontMenuGroup({{"Gill-Sans", 1}, {"Gill-Sans Light", 1}}, -1, 35, "Regular");
    ASSERT_EQ(menu[0].members.size(), 2u);
    EXPECT_EQ(menu[0].members[0].label, "Sans");
    EXPECT_EQ(menu[0].members[1].label, "Sans Light");
}

TEST(FontMenuGrouping, SeparatorBeforeTheOtherKindEndsTheFamily) {
    // The Helvetica fonts after the separator do not join the first Helvetica:
    // they found a family of their own.
    std::vector<FontMenuFont> in = {{"Helvetica", 1}, {"Optima", 1}, {"Helvetica Bold", 5}, {"Helvetica Light", 5}};
    auto menu = FontMenuGroup(in, 3, 35, "Regular");
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].kind, FontMenuEntry::Item);
    EXPECT_EQ(menu[2].kind, FontMenuEntry::Separator);
    ASSERT_EQ(menu[3].kind, FontMenuEntry::Family);
    EXPECT_EQ(menu[3].label, "Helvetica");
    ASSERT_EQ(menu[3].members.size(), 2u);
    EXPECT_EQ(menu[3].members[0].label, "Bold");
    EXPECT_TRUE(menu[3].members[1].checked);
    EXPECT_TRUE(menu[3].checked);
    EXPECT_FALSE(menu[0].checked);
    // A first font of the other kind gets no separator in front.
    menu = FontMenuGroup({{"Optima", 5}, {"Times", 5}}, -1, 35, "Regular");
    EXPECT_EQ(menu[0].kind, FontMenuEntry::Item);
    EXPECT_EQ(menu.size(), 2u);
}

TEST(FontMenuGrouping, ColumnsBreakByTopLevelItems) {
    std::vector<FontMenuFont> in;
    for (int i = 0; i < 80; ++i) in.push_back({"F" + std::to_string(i), 1});
    for (int perColumn : {35, 39, 25}) {
        auto menu = FontMenuGroup(in, -1, perColumn, "Regular");
        for (size_t i = 0; i < menu.size(); ++i)
            EXPECT_EQ(menu[i].columnBreak, i > 0 && i % size_t(perColumn) == 0) << perColumn << " item " << i;
    }
    EXPECT_EQ(FontMenuItemsPerColumn(false, false), 35);
    EXPECT_EQ(FontMenuItemsPerColumn(true, false), 39);
    EXPECT_EQ(FontMenuItemsPerColumn(true, true), 25);
    // Family members do not count: the 36th family is the break.
    in.clear();
    for (int i = 0; i < 40; ++i) {
        in.push_back({"Fam" + std::string(1, char('A' + i % 26)) + std::to_string(i), 1});
        in.push_back({in.back().name + " Bold", 1});
    }
    auto menu = FontMenuGroup(in, -1, 35, "Regular");
    ASSERT_EQ(menu.size(), 40u);
    EXPECT_FALSE(menu[34].columnBreak);
    EXPECT_TRUE(menu[35].columnBreak);
}

TEST(FontMenuGrouping, NumberListsStopAtTheEndMarkOrSixteen) {
    const int32_t ended[16] = {10, 12, 14, -1, 99};
    const int32_t full[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    EXPECT_EQ(MenuNumberCount(ended), 3);
    EXPECT_EQ(MenuNumberCount(full), 16);  // no end mark: the table's size
    EXPECT_EQ(MenuNumberCount(nullptr), 0);
    const int32_t first[1] = {-5};
    EXPECT_EQ(MenuNumberCount(first), 0);
    int breaks = 0;
    for (int i = 0; i < 40; ++i) breaks += MenuNumberBreaks(i, 35);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(MenuNumberBreaks(35, 35), 1);
    EXPECT_EQ(MenuNumberBreaks(0, 35), 0);
}

}  // namespace
