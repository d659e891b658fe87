// The frame's platform-free rules: the host toolbar by host type, the window title,
// the mode rows and the store's start values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/core/frame_rules.h"

namespace {

int indexOf(const HostToolbarLayout& l, uint32_t id) {
    for (size_t i = 0; i < l.buttons.size(); ++i)
        if (l.buttons[i].id == id && l.buttons[i].style != 1) return int(i);
    return -1;
}

}  // namespace

TEST(HostToolbar, ButtonsAndCountFollowTheHostTypesMask) {
    struct Case {
        int host;
        int count;
        uint32_t save;     // 0: no save button
        int saveImage;
        bool has222, hasExit;
    };
    const Case cases[] = {
        {0, 12, 103, 2, false, false},  // 0x2A9 | 0x40
        {1, 14, 103, 2, false, false},  // 0x2B9: take to video too
        {6, 18, 103, 2, false, true},   // 0x6BF: new, open, cut/copy/paste, exit
        {10, 12, 103, 22, false, false},
        {20, 14, 223, 24, true, false}, // 0x3E9
    };
    for (const Case& c : cases) {
        HostToolbarLayout l = HostToolbarFor(c.host);
        EXPECT_TRUE(l.mask & 0x40) << c.host;
        EXPECT_EQ(l.count, c.count) << c.host;
        // Every counted slot gets its button, but bit 0x100 counts two slots for its one
        // button: that last slot stays a separator.
        EXPECT_EQ(int(l.buttons.size()), l.count - ((l.mask & 0x100) ? 1 : 0)) << c.host;
        int save = indexOf(l, c.save);
        ASSERT_GE(save, 0) << c.host;
        EXPECT_EQ(l.buttons[size_t(save)].image, c.saveImage) << c.host;
        EXPECT_EQ(l.index222 >= 0, c.has222) << c.host;
        EXPECT_EQ(indexOf(l, 0xE141) >= 0, c.hasExit) << c.host;
        EXPECT_EQ(l.index132, indexOf(l, 132)) << c.host;
        EXPECT_EQ(l.buttons[size_t(l.index132)].style, 2) << c.host;  // a check box
        EXPECT_EQ(l.buttons.back().style, 1) << c.host;               // a final separator
    }
}

TEST(HostToolbar, ModeButtonIndicesAreKeptOnlyForTheirBits) {
    HostToolbarLayout plain = HostToolbarFor(0);  // 0x2E9: 128 (0x20), 132 (0x40), 135 (0x80)
    EXPECT_EQ(plain.buttons[size_t(plain.index128)].id, 128u);
    EXPECT_EQ(plain.buttons[size_t(plain.index135)].id, 135u);
    EXPECT_EQ(plain.index222, -1);
    // Host type 6: new, open, save, separator, cut, copy, paste, separator, take,
    // separator, then 128 at index 10 (the exit command clears that one).
    EXPECT_EQ(HostToolbarFor(6).index128, 10);
}

TEST(FrameTitle, ByHostType) {
    struct Case {
        int host;
        const char* job;
        const char* hostPath;
        const char* lineText;  // null: no take line
        const char* lineName;
        const char* want;
    };
    const Case cases[] = {
        {0, "c:\\jobs\\news.vlm", "", nullptr, nullptr, "P 1 - C:\\JOBS\\NEWS.VLM"},
        {0, "c:\\untitled.vlq", "", nullptr, nullptr, "P 1 - [UNTITLED].VLM"},
        {2, "&1 c:\\a.vlm", "", nullptr, nullptr, "P 1 - C:\\A.VLM"},  // the menu prefix is skipped
        {1, "", "", nullptr, nullptr, "P 1 -  [Untitled]"},
        {1, "", "", "", "x", "P 1 -  [Untitled]"},
        {1, "", "", "Headline", "x", "Titler Headline"},
        {5, "x", "", nullptr, nullptr, "P 1 "},
        {20, "", "", nullptr, nullptr, "P 1 - [UNTITLED].QCG"},
        {20, "", "&1 d:\\t.qcg", nullptr, nullptr, "P 1 - d:\\t.qcg"},
        {22, "", "", "t", "", "P 1 - [UNTITLED].QCG"},
        {22, "", "", "t", "Name", "P 1 - Name"},
        {22, "c:\\b.vlm", "", nullptr, nullptr, "P 1 - C:\\B.VLM"},  // no take line: as stand-alone
    };
    for (const Case& c : cases) {
        char job[600] = {};
        std::strncpy(job, c.job, sizeof job - 1);
        TitleInputs in;
        in.hostType = c.host;
        in.product = "P 1";
        in.jobPath = job;
        in.hostTitlePath = c.hostPath;
        in.takeLineText = c.lineText;
        in.takeLineName = c.lineName;
        EXPECT_EQ(FrameTitle(in), c.want) << c.host << " " << c.job;
    }
}

TEST(FrameTitle, StandAloneCapitalisesTheStoredJobPathAndCutsLongTitles) {
    char job[600] = "c:\\small\\letters.vlm";
    TitleInputs in;
    in.hostType = 0;
    in.product = "P";
    in.jobPath = job;
    FrameTitle(in);
    EXPECT_STREQ(job, "C:\\SMALL\\LETTERS.VLM");
    std::string longPath(400, 'A');
    std::strncpy(job, longPath.c_str(), sizeof job - 1);
    std::string title = FrameTitle(in);
    EXPECT_EQ(title.size(), size_t(kFrameTitleMax));
    EXPECT_EQ(title.substr(0, 4), "P - ");
}

TEST(ModeRows, OnlyModesZeroToNineHaveARow) {
    for (int m : {0, 4, 6, 9}) EXPECT_EQ(ModeRow(m), m);
    for (int m : {-1, 10, 30000}) EXPECT_EQ(ModeRow(m), -1) << m;
    EXPECT_EQ(ModeTemplate(30000), 0u);
    EXPECT_EQ(ModeTemplate(4), 0u);
    EXPECT_EQ(ModeTemplate(3), 131u);
    EXPECT_EQ(kStartModeBars[0][0], 506u);
    EXPECT_EQ(kStartModeBars[6][1], 11041u);
}

TEST(StoreStart, RecoveryProgramCodeAndHostsWithoutStore) {
    EXPECT_EQ(StoreRecoveryFlag(false, 3), 1);
    EXPECT_EQ(StoreRecoveryFlag(false, 2), 0);
    EXPECT_EQ(StoreRecoveryFlag(true, 3), 0);
    for (int h : {15, 18}) EXPECT_FALSE(HostHasStore(h));
    EXPECT_TRUE(HostHasStore(0));
    EXPECT_EQ(StoreProgramCode(1), 1);
    EXPECT_NE(StoreProgramCode(0), 1);
}

TEST(CreationRules, ChannelBarAndStripByHostType) {
    for (int h : {2, 3, 4, 7, 13, 17, 23}) EXPECT_TRUE(ChannelBarBeforeCgBar(h)) << h;
    for (int h : {0, 1, 6, 22}) EXPECT_FALSE(ChannelBarBeforeCgBar(h)) << h;
    EXPECT_FALSE(HidesJobListStrip(2));
    EXPECT_TRUE(HidesChannelBar(2));
    EXPECT_TRUE(HidesJobListStrip(20));
    EXPECT_FALSE(HidesChannelBar(0));
}
