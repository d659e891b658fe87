// The CG host view's and the frame services' rules: accelerator merging, masks and
// flags by host type, the button's property words, the event-type rewrite of a
// stored page, the title rule, help contexts, export choices and chooser answers.
#include <gtest/gtest.h>

#include <string.h>

#include "views/host_view_rules.h"

namespace {

// Feeds each rule function fixed inputs and compares the plain value it returns; no window, host
// object or fixture is involved. Most cases sit in small tables of input and expected result,
// walked by a loop that streams the failing input into the message. Functions with an output
// argument are checked by what they leave there: the merged list, the page bytes, or the width and
// height that AspectFitSize overwrites. The tests share no mutable state, so they can run in any
// order.
constexpr uint8_t kVirtCtrl = 0x01 | 0x08;   // FVIRTKEY | FCONTROL
constexpr uint8_t kVirtShift = 0x01 | 0x04;  // FVIRTKEY | FSHIFT

TEST(MergeAccelerators, ComponentWinsClashesAndFrameEntriesWithOtherFlagsStay)
{
    // A clash means equal flags and equal key. Ctrl+S (103) clashes with the component's 9001 and
    // drops out; Shift+S has the same key but other flags and stays, so 3 + 2 - 1 = 4 entries.
    const AcceleratorEntry frame[] = {{kVirtCtrl, 'S', 103}, {kVirtShift, 'S', 500}, {kVirtCtrl, 'O', 108}};
    const AcceleratorEntry component[] = {{kVirtCtrl, 'S', 9001}, {kVirtCtrl, 'B', 9002}};
    std::vector<AcceleratorEntry> merged;
    ASSERT_TRUE(MergeAcceleratorEntries(frame, 3, component, 2, &merged));
    ASSERT_EQ(merged.size(), 4u);
    const uint16_t commands[] = {9001, 9002, 500, 108};  // component first, then the frame's in order
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(merged[i].command, commands[i]) << i;
}

TEST(MergeAccelerators, MissingOrEmptyTablesGiveNone)
{
    const AcceleratorEntry one[] = {{kVirtCtrl, 'S', 103}};
    std::vector<AcceleratorEntry> merged;
    EXPECT_FALSE(MergeAcceleratorEntries(nullptr, 0, one, 1, &merged));
    EXPECT_FALSE(MergeAcceleratorEntries(one, 1, nullptr, 0, &merged));
    EXPECT_FALSE(MergeAcceleratorEntries(one, 0, one, 0, &merged));
    // One table empty, the other not: the other's entries.
    ASSERT_TRUE(MergeAcceleratorEntries(one, 1, one, 0, &merged));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].command, 103);
}

TEST(HostTypeValues, FeatureMaskAndBridgeFlags)
{
    // Mask and flags vary separately: hosts 6, 19 and 22 gain 0x40000000 in the mask only, while 5
    // and 8 gain it in both and also 0x00040000 in the mask.
    const struct {
        int host;
        uint32_t mask, flags;
    } cases[] = {
        {0, 0x0F4001A3u, 0x0F000001u}, {5, 0x4F4401A3u, 0x4F000001u}, {8, 0x4F4401A3u, 0x4F000001u},
        {6, 0x4F4001A3u, 0x0F000001u}, {19, 0x4F4001A3u, 0x0F000001u}, {22, 0x4F4001A3u, 0x0F000001u},
        {7, 0x0F4001A3u, 0x0F000001u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineFeatureMask(c.host), c.mask) << c.host;
        EXPECT_EQ(BridgeFlags(c.host), c.flags) << c.host;
    }
}

TEST(HostTypeValues, SaveAsFileRenamesTheOnlineFolderForItsHostTypes)
{
    // The sweep also proves the refusals, such as 1, 5 and 21, and not just the listed hosts.
    for (int host = 0; host <= 30; ++host) {
        const bool listed = host == 0 || host == 2 || host == 3 || host == 4 || host == 7 || host == 13 ||
                            host == 16 || host == 17 || host == 20 || host > 21;
        EXPECT_EQ(SaveAsFileRenamesOnlineFolder(host), listed) << host;
    }
}

TEST(ButtonPropertyWord, StateBitsAndCutFlagWords)
{
    // The words are joined by OR, not added: 0x1102 | 0x2345 is 0x3347, where a sum would give
    // 0x3447. The fourth row uses all three inputs: 0x1102 | 0x10 | 0x20 | 0x4000 = 0x5132.
    const struct {
        uint32_t a, b, c, word;
    } cases[] = {
        {0x70, 0, 0, 0x1172},
        {0x10, 0, 0, 0x1112},
        {0x12345, 0, 0, 0x1102 | 0x2345},  // cut to its low 16 bits
        {0x10, 0x20, 0x4000, 0x5132},
        {0xFFFF0000u, 0, 0, 0x1102},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonPropertyWord(kButtonImageWord, c.a, c.b, c.c), c.word) << std::hex << c.a;
}

TEST(PageEventTypeRewrite, WritesTypeAndCountsTheChangeWrapping)
{
    uint8_t page[64];
    memset(page, 0xAB, sizeof page);
    // The largest 16-bit count, so adding one must wrap to 0 without a carry into byte 6.
    const uint16_t hook = 65535;
    memcpy(page + 4, &hook, 2);
    ASSERT_TRUE(RewritePageEventType(page, sizeof page, 1));
    uint16_t type, after;
    memcpy(&type, page + 10, 2);
    memcpy(&after, page + 4, 2);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(after, 0);
    // The bytes around the two fields stay.
    EXPECT_EQ(page[3], 0xAB);
    EXPECT_EQ(page[6], 0xAB);
    EXPECT_EQ(page[12], 0xAB);
}

TEST(PageEventTypeRewrite, NoPageOrTooShortWritesNothing)
{
    // One byte short: the two-byte type at offset 10 needs a page of at least 12 bytes.
    uint8_t page[11];
    memset(page, 0x11, sizeof page);
    EXPECT_FALSE(RewritePageEventType(nullptr, 100, 2));
    EXPECT_FALSE(RewritePageEventType(page, sizeof page, 2));
    for (uint8_t b : page)
        EXPECT_EQ(b, 0x11);
}

TEST(FrameServices, TitleRuleHelpContextsExportChoicesAndChooserAnswers)
{
    const struct {
        const char* text;
        bool accepted;
    } titles[] = {{nullptr, false}, {"", false}, {" x", false}, {"Velmora", true}, {"x ", true}};
    for (const auto& t : titles)
        EXPECT_EQ(FrameTitleAccepted(t.text), t.accepted) << (t.text ? t.text : "(none)");

    const uint32_t contexts[] = {128, 128, 132, 0, 0, 0, 135, 0};  // modes 0..7
    for (int mode = 0; mode < 8; ++mode)
        EXPECT_EQ(HelpContextForMode(mode), contexts[mode]) << mode;

    // The fifth name has index 4, so it is within reach of a count of 5 but not of 4.
    EXPECT_EQ(ExportTypeChoices(21038), 4);
    EXPECT_EQ(ExportTypeChoices(21037), 5);
    EXPECT_STREQ(kExportTypeNames[4], "QCG");

    // Only answer 1 together with a non-empty path gives 1; a path alone does not turn another
    // answer into success.
    const struct {
        int answer;
        const char* path;
        int result;
    } answers[] = {{0, "C:\\OUT", 0}, {-1, "C:\\OUT", 0}, {1, "C:\\OUT", 1}, {1, "", 0}, {5, nullptr, 0}};
    for (const auto& a : answers)
        EXPECT_EQ(DirectoryChooserResult(a.answer, a.path), a.result) << a.answer;
}

}  // namespace

#include "views/aspect_fit.h"

namespace {

TEST(AspectFit, RequestsAreShapedToTheRatioWithinTheBoxAndTheAvailableArea)
{
    // The ratio is height over width: 800 * 0.6 = 480 in the first row. In the third, the width is
    // first held to 640 and the height becomes 640 * 0.75 = 480. In the last, the height leads and
    // 400 / 0.75 gives 533.
    const struct {
        double ratio;
        int box, boxH, availW, availH, w, h, fitW, fitH;
    } cases[] = {
        {0.6, 2000, 2000, 2000, 2000, 800, 800, 800, 480},   // ample rectangles: the height follows
        {0.75, 1000, 1000, 1000, 1000, 800, 600, 800, 600},  // already at the ratio
        {0.75, 640, 480, 640, 480, 800, 800, 640, 480},      // wider than available: the box limits
        {0.75, 2000, 2000, 1000, 300, 400, 400, 533, 400},   // taller than available: the width follows
    };
    for (const auto& c : cases) {
        // The sizes are passed in and overwritten with the result, so the constant table row is
        // copied first.
        int w = c.w, h = c.h;
        AspectFitSize(c.ratio, c.box, c.boxH, c.availW, c.availH, &w, &h);
        EXPECT_EQ(w, c.fitW) << c.ratio << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fitH) << c.ratio << " " << c.w << "x" << c.h;
    }
}

}  // namespace
