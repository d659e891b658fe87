// The command switch's platform-free rules: the saved-file notices, the id tables,
// the engine's image request record and the render file name check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/core/command_rules.h"

namespace {

// Texts of an exact length let the cases sit right on the limits.
std::string names(char c, size_t length) { return std::string(length, c); }

}  // namespace

TEST(SavedFileNotice, ListsAreCutAtCommasIntoTextsAnAtomHolds) {
    // The lengths are chosen for the sum: 100 + 1 + 100 + 1 + 53 is 255 and still one notice,
    // while 54 at the end makes 256 and moves the last name into a notice of its own.
    const std::string a100 = names('a', 100), b100 = names('b', 100), c53 = names('c', 53), d54 = names('d', 54);
    const std::string long300 = names('L', 300);
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> notices;
    };
    // The limits differ by one: names joined by commas may fill 255 characters, but a single name
    // of 255 is dropped and only 254 passes. In the last pair, 254 + 1 + 1 would be 256, so z is
    // sent separately.
    const Case cases[] = {
        {"255 characters in one notice", a100 + "," + b100 + "," + c53, {a100 + "," + b100 + "," + c53}},
        {"256 regrouped at commas", a100 + "," + b100 + "," + d54, {a100 + "," + b100, d54}},
        {"a 300-character name is skipped, the rest sent", "x.KSF," + long300 + ",y.KSF", {"x.KSF,y.KSF"}},
        {"a name of 255 alone is skipped", names('n', 255) + ",z", {"z"}},
        {"a name of 254 fits alone", names('n', 254) + ",z", {names('n', 254), "z"}},
        {"empty list", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = SplitSavedFileList(c.list.c_str());
        EXPECT_EQ(got, c.notices) << c.what;
        // Checked apart from the expected lists, so a case added with too long an expectation
        // still fails.
        for (const std::string& n : got) EXPECT_LE(n.size(), size_t(kSaveNoticeMax)) << c.what;
    }
    EXPECT_TRUE(SplitSavedFileList(nullptr).empty());
}

TEST(CommandTables, EmptyHandlerEntriesCoverTheTwoHundredTenIds) {
    int count = 0;
    // Counting over all 16-bit ids catches an id added to or lost from the table even when it is
    // not among the samples below.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) count += IsEmptyMapCommand(id) ? 1 : 0;
    EXPECT_EQ(count, 210);
    for (uint32_t id : {128u, 185u, 888u, 1215u, 2998u, 11037u, 21037u}) EXPECT_TRUE(IsEmptyMapCommand(id)) << id;
    // Ids with handlers of their own, and the neighbours of the ranges.
    for (uint32_t id : {129u, 133u, 184u, 1216u, 2982u, 11004u, 19606u, 21032u}) EXPECT_FALSE(IsEmptyMapCommand(id)) << id;
}

TEST(CommandTables, ModesKeysBarsAndRipples) {
    // Modes do not follow the id order: 131 gives 3 and 132 gives 2. Ids 129 and 133 lie inside
    // the range yet select no mode, so -1 is expected as for 100, which lies outside.
    const struct { uint32_t id; int mode; } modes[] = {{128, 0}, {129, -1}, {130, 1}, {131, 3}, {132, 2},
                                                     {133, -1}, {134, 5}, {135, 6}, {100, -1}};
    for (auto m : modes) EXPECT_EQ(ModeOfCommand(m.id), m.mode) << m.id;

    EXPECT_EQ(ModeKeyPost(11205), 128u);
    EXPECT_EQ(ModeKeyPost(11207), 135u);
    EXPECT_EQ(ModeKeyPost(11217), 132u);
    // 0 means that the key posts no command.
    EXPECT_EQ(ModeKeyPost(11200), 0u);
    EXPECT_TRUE(IsModeKey(11223));
    EXPECT_FALSE(IsModeKey(11209));  // not a key of the table: it reaches the message map
    // 11223 is the last key here that is accepted; the id right behind it must not be.
    EXPECT_FALSE(IsModeKey(11224));

    // One sample or two for each of the three answers; 501 and 502 are neighbours with different
    // ones, so the ids cannot be treated as one range.
    EXPECT_EQ(BarRedockFor(11086), kBarDockAndArrange);
    EXPECT_EQ(BarRedockFor(501), kBarDockAndArrange);
    EXPECT_EQ(BarRedockFor(509), kBarArrangeModeBars);
    EXPECT_EQ(BarRedockFor(502), kBarShowOnly);

    EXPECT_EQ(RippleChannelsNeeded(21027), 2);
    EXPECT_EQ(RippleChannelsNeeded(21029), 2);
    EXPECT_EQ(RippleChannelsNeeded(21028), 3);
    EXPECT_EQ(RippleChannelsNeeded(21030), 3);
    // 0 stands for an id that is no ripple command, here the one just behind the four tested
    // above.
    EXPECT_EQ(RippleChannelsNeeded(21031), 0);

    EXPECT_TRUE(IsAddressTakingCommand(891));
    EXPECT_FALSE(IsAddressTakingCommand(875));
}

TEST(ImageRequest, PathIsCopiedWithinTheNameTextAndEnded) {
    // Filled with 0xEE so that untouched bytes can be told from written zeros; the four extra
    // bytes show a write past the record's end.
    std::vector<uint8_t> record(kImageRequestSize + 4, 0xEE);
    FillImageRequest(record.data(), "C:\\IMAGES\\A.KSF");
    EXPECT_STREQ(reinterpret_cast<char*>(record.data() + 8), "C:\\IMAGES\\A.KSF");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record[size_t(i)], 0xEE);  // before the text: untouched
    // The last four bytes of the record must be cleared, although they lie behind the name text.
    for (int i = 420; i < 424; ++i) EXPECT_EQ(record[size_t(i)], 0);

    std::fill(record.begin(), record.end(), 0xEE);
    const std::string longPath(600, 'p');
    FillImageRequest(record.data(), longPath.c_str());
    // The text starts at byte 8 and its closing zero is at 419 at the latest, which leaves 411
    // characters of the 600.
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(record.data() + 8)), size_t(411));
    EXPECT_EQ(record[419], 0);
    for (size_t i = 424; i < record.size(); ++i) EXPECT_EQ(record[i], 0xEE) << "written past the record";

    // A null path must give an empty text, replacing the long one still in the buffer.
    FillImageRequest(record.data(), nullptr);
    EXPECT_EQ(record[8], 0);
}

// The length limit lies between 19 characters, accepted, and 20, refused. Separators, wildcards,
// quotes, angle brackets, the bar, the colon and a tab are each refused, while a blank is allowed.
TEST(RenderName, OnlyNamesAnOnlineFileCanTakeAreValid) {
    const struct { const char* name; bool valid; } cases[] = {
        {"NEWS1", true},          {"1234567890123456789", true},  {"12345678901234567890", false},
        {"", false},              {"..\\x", false},                {"a/b", false},
        {"c:x", false},           {"wh?", false},                  {"st*r", false},
        {"q\"", false},           {"<a>", false},                  {"p|q", false},
        {"tab\there", false},     {"with space", true},
    };
    for (auto c : cases) EXPECT_EQ(IsValidRenderName(c.name), c.valid) << c.name;
    // Null stays outside the table because the loop prints each name, and streaming a null char
    // pointer is undefined.
    EXPECT_FALSE(IsValidRenderName(nullptr));
}
