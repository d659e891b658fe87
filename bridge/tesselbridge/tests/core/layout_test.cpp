// The Import/Export menu plan, the merge's insertion point and edge placement.
#include "bridge_layout.h"
#include "test_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bridge;

namespace {

// Supplies fixed names so the expected menus can be written out. Formats above 5 and string ids
// other than 77 give an empty string, which is how the tests reach the nameless cases.
ExchangeMenuNames testNames() {
    ExchangeMenuNames n;
    n.importWord = "Import";
    n.exportWord = "Export";
    n.formatName = [](uint32_t f) {
        static const char* t[] = {"", "Image", "Text", "Logo", "Texture", "Background"};
        // The bound keeps large private format numbers from indexing past the six names.
        return std::string(f <= 5 ? t[f] : "");
    };
    n.componentString = [](uint32_t id) { return id == 77 ? std::string("Seventy-seven") : std::string(); };
    return n;
}

// The medium is fixed, as these tests vary only format, direction words, options and name. A zero
// direction word means the format is not offered that way.
ExchangeFormatDescriptor desc(uint32_t format, uint32_t imp, uint32_t exp, uint32_t options = 0,
                              uintptr_t name = 0) {
    return TestDescriptor(format, EXCHANGE_MEDIUM_MEMORY, imp, exp, options, name);
}

// Flattens a plan into one line so that order, ids, greying and separators are compared together:
// "-" is a separator, and "~" after the id marks a greyed item.
std::string describe(const std::vector<ExchangeMenuItem>& items) {
    std::string s;
    for (const auto& it : items) {
        if (!s.empty()) s += "|";
        if (it.separator)
            s += "-";
        else
            s += std::to_string(it.id) + (it.greyed ? "~" : "") + ":" + it.text;
    }
    return s;
}

}  // namespace

// Ids follow a descriptor's place in the list, not the item's place in the menu: imports get 3000
// + index, exports 3000 + count + index. In the second row, the import at index 1 gets 3001 and
// the export at index 0 gets 3000 + 2 + 0 = 3002. Skipped descriptors therefore leave gaps, and a
// later descriptor of the same format adds no second item.
TEST(ExchangeMenuPlan, ItemsByDescriptor) {
    // The two words differ only in bit 0x40000000, which greys the item.
    const uint32_t grey = 0x40000071u, on = 0x71u;
    // The descriptor carries just the address of this text, so the array must stay alive while the
    // menu is planned.
    static const char privateName[] = "Private thing";
    struct Case {
        const char* what;
        std::vector<ExchangeFormatDescriptor> list;
        const char* items;
    } cases[] = {
        {"imports, a separator, then exports",
         {desc(1, on, on), desc(2, on, 0)},
         "3000:Import Image...|3001:Import Text...|-|3002:Export Image..."},
        {"an export-only list before an import still puts the imports first",
         {desc(2, 0, on), desc(1, on, 0)},
         "3001:Import Image...|-|3002:Export Text..."},
        {"a greyed first image and an enabled second: one enabled item with the first's id",
         {desc(1, grey, 0), desc(1, on, 0)},
         "3000:Import Image..."},
        {"an enabled first keeps a later greyed one out",
         {desc(1, on, 0), desc(1, grey, 0)},
         "3000:Import Image..."},
        {"greyed export", {desc(3, 0, grey)}, "3001~:Export Logo..."},
        {"hidden descriptors make no item but still count as earlier",
         {desc(1, on, 0, EXCHANGE_OPTION_HIDDEN), desc(1, on, 0)},
         ""},
        {"an unknown small format gets no item, image-like ones are images",
         {desc(9, on, 0), desc(10, on, 0, EXCHANGE_OPTION_IMAGE_LIKE)},
         "3001:Import Image..."},
        {"private formats: by string id, by text, image-like without a name, none",
         {desc(0x2C800005u, on, 0, 0, 77), desc(0x2C800006u, on, 0, 0, reinterpret_cast<uintptr_t>(privateName)),
          desc(0x2C800007u, on, 0, EXCHANGE_OPTION_IMAGE_LIKE), desc(0x2C800008u, on, 0)},
         "3000:Import Seventy-seven...|3001:Import Private thing...|3002:Import Image..."},
        {"nothing to show", {desc(1, 0, 0)}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(PlanExchangeMenu(c.list.data(), uint32_t(c.list.size()), testNames())), c.items) << c.what;
}

// With more than 22 descriptors the export ids would pass 3044: such items are
// never made, so every id the menu holds can be served.
TEST(ExchangeMenuPlan, NoIdPastTheLastExchangeId) {
    std::vector<ExchangeFormatDescriptor> list;
    // Distinct formats keep the entries from merging, and the image-like option gives each one a
    // name, so the id limit is all that can drop an item.
    for (uint32_t j = 0; j < 30; ++j) list.push_back(desc(0x2C800100u + j, 0x71, 0x71, EXCHANGE_OPTION_IMAGE_LIKE));
    auto items = PlanExchangeMenu(list.data(), 30, testNames());
    int imports = 0, exports = 0;
    for (const auto& it : items) {
        if (it.separator) continue;
        EXPECT_GE(it.id, kExchangeFirstId);
        // With 22 descriptors the last export id is 3000 + 22 + 21 = 3043; with 23 it would be
        // 3045, one past the limit.
        EXPECT_LE(it.id, kExchangeLastId);
        (it.id < 3030 ? imports : exports)++;
    }
    EXPECT_EQ(imports, 30);
    EXPECT_EQ(exports, 15);  // 3030 to 3044
    EXPECT_FALSE(items.front().separator);
}

// A component's string may be any length; the entry name keeps its first 64 characters. The lambda
// refers to longName, which must outlive the call.
TEST(ExchangeMenuPlan, LongNamesAreCut) {
    std::string longName(100, 'n');
    ExchangeMenuNames n = testNames();
    n.componentString = [&](uint32_t) { return longName; };
    auto d = desc(0x2C800005u, 0x71, 0, 0, 5);
    EXPECT_EQ(ExchangeEntryName(d, n), std::string(64, 'n'));
}

// The point is just after the first popup holding an id from 3000 to 3044, so a match at index 1
// gives 2. The search ends at a plain item: without that rule the third row would give 3. With no
// match, or an empty menu, the answer is 1.
TEST(MenuMerge, InsertionPoint) {
    HostMenuEntry plain;
    HostMenuEntry filePopup{true, {3000}};
    HostMenuEntry other{true, {0, 40001}};
    HostMenuEntry late{true, {3044}};
    HostMenuEntry tooHigh{true, {3045}};
    struct Case {
        std::vector<HostMenuEntry> menu;
        int point;
    } cases[] = {
        {{filePopup, other}, 1},
        {{other, late, other}, 2},
        {{other, plain, filePopup}, 1},  // a plain item comes first
        {{other, tooHigh}, 1},
        {{}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(MergeInsertionPoint(c.menu), c.point);
}

// A container of 300 by 200 in an area of 800 by 600: bottom gives y = 600 - 200 = 400 and right
// gives x = 800 - 300 = 500. An axis without a flag keeps the position passed in, 33 or 44, and
// right wins when left is set too.
TEST(ContainerPlacement, Edges) {
    struct Case {
        uint32_t flags;
        int x, y;
    } cases[] = {
        {kContainerBottom | kContainerLeft, 0, 400},
        {kContainerTop | kContainerRight, 500, 0},
        {0, 33, 44},
        {kContainerLeft | kContainerRight, 500, 44},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an output left unwritten fails the comparison.
        int x = -1, y = -1;
        ContainerEdgePosition(c.flags, 33, 44, 300, 200, 800, 600, &x, &y);
        EXPECT_EQ(x, c.x) << c.flags;
        EXPECT_EQ(y, c.y) << c.flags;
    }
}
