// The manager's category pairing, label compaction, stored settings and window clamp.
#include <gtest/gtest.h>

#include <map>

#include "library_records.h"
#include "manager_settings.h"

using namespace hivekeeper;

namespace {
// Settings held in a table; a string value is kept as its raw bytes and type.
class TableStore : public SettingsStore {
public:
    // bytes holds the terminator only if the value was stored with one, so tests can also set up
    // unterminated and non-string values.
    struct Raw {
        std::string bytes;
        bool isString = true;
    };
    // Both tables are keyed by the joined text that Name makes, such as "Categories\Styles".
    std::map<std::string, uint32_t> dwords;
    std::map<std::string, Raw> strings;
    // The text of what was written through the store, kept apart from values a test planted, so a
    // test can tell what a save wrote.
    std::map<std::string, std::string> written;

    static std::string Name(const char* key, const std::string& name) { return std::string(key) + "\\" + name; }
    // A missing value is nullopt and not 0, since the start-up check treats the two differently.
    std::optional<uint32_t> ReadDword(const char* key, const std::string& name) override {
        auto it = dwords.find(Name(key, name));
        if (it == dwords.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> ReadPath(const char* key, const std::string& name) override {
        auto it = strings.find(Name(key, name));
        if (it == strings.end()) return std::nullopt;
        // As a registry read into a buffer of kMaxPath + 1 bytes would see it.
        const std::string& b = it->second.bytes;
        // A value too long for the buffer is passed on with size 0 and fitted false, so none of
        // its bytes count.
        bool fitted = b.size() <= static_cast<size_t>(kMaxPath) + 1;
        return StoredPath(b.data(), fitted ? b.size() : 0, it->second.isString, fitted);
    }
    void WriteDword(const char* key, const std::string& name, uint32_t value) override {
        dwords[Name(key, name)] = value;
        written[Name(key, name)] = std::to_string(value);
    }
    void WriteString(const char* key, const std::string& name, const std::string& value) override {
        // The terminator is added here so that a saved string reads back in the form ReadPath
        // expects from a registry.
        strings[Name(key, name)] = Raw{value + '\0', true};
        written[Name(key, name)] = value;
    }
    void SetCategories(uint32_t value) {
        for (const LibraryCategory& row : kLibraryCategories) dwords[Name("Categories", row.name)] = value;
    }
};
}  // namespace

TEST(CategoryBoxes, OnlyCgAnimationAndDigitalVideoEffectsFaceEachOther) {
    struct Case {
        int changedTo, other;
        bool follows;
    } cases[] = {
        {11, 2, false}, {2, 11, false}, {2, 2, false}, {11, 11, false},
        {6, 2, true},   {2, 6, true},   {14, 11, true}, {1, 1, true},
    };
    // The other side stays put only when both categories come from the pair 2 and 11, equal ones
    // included. One outside category is enough to make it follow, as in 14 and 11.
    for (const Case& c : cases) EXPECT_EQ(OtherSideFollows(c.changedTo, c.other), c.follows) << c.changedTo << "/" << c.other;
}

TEST(FileLabel, PathsAreCompactedAroundTheirLastPart) {
    // At 10 pixels a character, a width of 140 holds 14 characters: the tail "\a.reg" takes 6 and
    // the dots 3, which leaves 5 for the head "C:\li".
    auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    struct Case {
        std::string path;
        int width;
        std::string shown;
    } cases[] = {
        {"C:\\lib\\a.reg", 120, "C:\\lib\\a.reg"},                 // fits whole
        {"C:\\library\\files\\a.reg", 140, "C:\\li...\\a.reg"},    // longest head beside the tail
        {"C:/library/files/a.reg", 140, "C:/li.../a.reg"},          // '/' is a separator too
        {"C:\\x\\averyveryverylongname.reg", 100, "...\\ave..."},  // the tail alone is too wide
        {"C:\\library\\abc.reg", 110, "...\\abc.reg"},             // no room for any head
        {"plainfilename.reg", 80, "plain..."},                      // no separator at all
    };
    for (const Case& c : cases) {
        std::string shown = CompactPathLabel(c.path, c.width, measure);
        EXPECT_EQ(shown, c.shown) << c.path;
        // Checks the width apart from the exact text, so a wrong expected string in the table
        // cannot hide a label that is too wide.
        EXPECT_LE(measure(shown), c.width) << c.path;
    }
}

TEST(FileDialogs, InitialDirectoryIsTheTextBeforeTheLastSeparator) {
    EXPECT_EQ(InitialDirectoryOf("C:\\lib\\a.reg"), "C:\\lib");
    // A drive colon also ends the directory, but unlike a backslash it is kept in the result.
    EXPECT_EQ(InitialDirectoryOf("C:a.reg"), "C:");
    EXPECT_EQ(InitialDirectoryOf("a.reg"), "");
}

TEST(WindowPosition, StoredOriginIsBroughtOnScreen) {
    // On a 1024 x 768 screen the origin may reach 1014 and 758, ten pixels short of the edges, and
    // negative values become 0. The last row sits on the limit and stays as it is.
    struct Case {
        int left, top, wantLeft, wantTop;
    } cases[] = {{5000, -300, 1014, 0}, {-5, 2000, 0, 758}, {100, 200, 100, 200}, {1014, 758, 1014, 758}};
    for (const Case& c : cases) {
        int left = c.left, top = c.top;
        ClampWindowOrigin(&left, &top, 1024, 768);
        EXPECT_EQ(left, c.wantLeft);
        EXPECT_EQ(top, c.wantTop);
    }
}

TEST(StoredPaths, OnlyTerminatedStringsThatFitAndKeepThePathRules) {
    const char unterminated[] = {'C', ':', '\\', 'a'};
    // The array has no terminator, so the length has to come from the size argument. value_or
    // turns a refused path into readable text in the failure message.
    EXPECT_EQ(StoredPath(unterminated, sizeof unterminated, true, true).value_or("none"), "C:\\a");
    EXPECT_FALSE(StoredPath(unterminated, sizeof unterminated, false, true));   // not a string value
    // The text itself would pass; only the last argument makes it fail.
    EXPECT_FALSE(StoredPath("C:\\a", 5, true, false));                           // did not fit the buffer
    std::string long260(260, 'a');
    EXPECT_FALSE(StoredPath(long260.data(), long260.size(), true, true));
    std::string long259(259, 'a');
    EXPECT_TRUE(StoredPath(long259.data(), long259.size(), true, true));
    EXPECT_FALSE(StoredPath("C:\\a|b", 7, true, true));
    // The text ends at the first null, and the four bytes after it are ignored although the size
    // of 9 covers them.
    EXPECT_EQ(StoredPath("C:\\a\0junk", 9, true, true).value_or("none"), "C:\\a");
}

TEST(Settings, StartUpCheckFailsOnlyWhenEveryCategoryIsPresentAndZero) {
    TableStore store;
    EXPECT_FALSE(CategoriesAllHidden(store));   // no key: missing values count as shown
    store.SetCategories(0);
    EXPECT_TRUE(CategoriesAllHidden(store));
    // One missing category is enough to count as shown, even with the others at 0.
    store.dwords.erase(TableStore::Name("Categories", "Styles"));
    EXPECT_FALSE(CategoriesAllHidden(store));
    // 2 is not zero, so here it counts as shown, while LoadManagerSettings below takes nothing but
    // 1 as shown.
    store.SetCategories(2);
    EXPECT_FALSE(CategoriesAllHidden(store));
}

TEST(Settings, ValuesOutsideTheirRangesReadAsZero) {
    TableStore store;
    // With an empty store the loaded boxes are off, although CategoriesAllHidden reports false for
    // the same store.
    ManagerSettings none = LoadManagerSettings(store);
    for (bool shown : none.categoryShown) EXPECT_FALSE(shown);   // no key: empty category boxes
    EXPECT_FALSE(none.hasWindow);

    // categoryShown is indexed by its own positions: Styles turns on 11, Paint Brushes 5, and
    // Brush Icons would be 8.
    store.dwords["Categories\\Styles"] = 1;
    store.dwords["Categories\\Paint Brushes"] = 1;
    store.dwords["Categories\\Brush Icons"] = 2;   // any value but 1 hides
    store.dwords["Categories\\Left Index"] = 1;
    store.dwords["Categories\\Right Index"] = 2;   // two rows: 0 and 1
    store.dwords["Copy Options\\Renumber"] = 3;
    store.dwords["Copy Options\\Prompt"] = 2;
    // One window value is enough to set hasWindow. The negative top is stored as an unsigned
    // number and must come back as -300.
    store.dwords["Windows\\Main Window pos 0"] = static_cast<uint32_t>(-300);
    ManagerSettings s = LoadManagerSettings(store);
    EXPECT_TRUE(s.categoryShown[11]);
    EXPECT_TRUE(s.categoryShown[5]);
    EXPECT_FALSE(s.categoryShown[8]);
    EXPECT_EQ(s.categoryIndex[0], 1);
    EXPECT_EQ(s.categoryIndex[1], 0);
    EXPECT_EQ(s.conflictMode, 3);
    EXPECT_EQ(s.automatic, 0);
    EXPECT_TRUE(s.hasWindow);
    EXPECT_EQ(s.top, -300);
    // 3 is the highest conflict mode accepted; 4 is replaced by 0, not lowered to 3.
    store.dwords["Copy Options\\Renumber"] = 4;
    EXPECT_EQ(LoadManagerSettings(store).conflictMode, 0);
}

TEST(Settings, RecentFilesStopAtTheFirstBadValueAndFiveAreWritten) {
    TableStore store;
    // 1,001 bytes do not fit the read buffer. Reading of the left list ends there, so the good
    // path in Left 1 is not loaded either.
    store.strings["MRU Files\\Left 0"] = {std::string(1000, 'a') + '\0', true};
    store.strings["MRU Files\\Left 1"] = {"C:\\b.reg", true};
    store.strings["MRU Files\\Right 0"] = {"C:\\r0.reg", true};
    store.strings["MRU Files\\Right 1"] = {"C:\\r1.reg", false};   // binary, unterminated
    store.strings["MRU Files\\Right 2"] = {"C:\\r2.reg", true};
    // A quotation mark breaks the path rules, so the directory loads as empty text.
    store.strings["File Open\\Initial Directory"] = {"C:\\a\"b", true};
    ManagerSettings s = LoadManagerSettings(store);
    EXPECT_TRUE(s.recent[0].empty());
    EXPECT_EQ(s.recent[1], std::vector<std::string>{"C:\\r0.reg"});
    EXPECT_EQ(s.initialDirectory, "");

    // Seven entries go in, and the save is to write just the first five, numbered 0 to 4.
    for (int n = 0; n < 7; ++n) s.recent[0].push_back("C:\\f" + std::to_string(n) + ".reg");
    s.initialDirectory = "C:\\lib";
    s.top = 10; s.left = 20; s.bottom = 30; s.right = 40;
    store.written.clear();
    SaveManagerSettings(store, s);
    EXPECT_EQ(store.written["MRU Files\\Left 4"], "C:\\f4.reg");
    EXPECT_EQ(store.written.count("MRU Files\\Left 5"), 0u);
    EXPECT_EQ(store.written["MRU Files\\Right 0"], "C:\\r0.reg");
    EXPECT_EQ(store.written.count("MRU Files\\Right 1"), 0u);
    EXPECT_EQ(store.written["File Open\\Initial Directory"], "C:\\lib");
    // The positions are numbered top, left, bottom, right, so 0 holds 10 and 3 holds 40.
    EXPECT_EQ(store.written["Windows\\Main Window pos 0"], "10");
    EXPECT_EQ(store.written["Windows\\Main Window pos 3"], "40");
    // The save replaced the oversized Left 0, so the left list now loads in full.
    ManagerSettings back = LoadManagerSettings(store);
    EXPECT_EQ(back.recent[0].size(), 5u);
    EXPECT_EQ(back.left, 20);
}
