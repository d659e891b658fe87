// The host watcher's decision by host type and window facts, and where help is
// looked for.
#include <gtest/gtest.h>

#include <string>

#include "app/core/help_path.h"
#include "app/core/watcher_rules.h"

TEST(HostWatcherRules, TheHostCountsAsGoneByHostType) {
    struct Case {
        const char* what;
        int host;
        WatcherFacts facts;
        bool gone;
        bool traced;
    };
    // These facts alone end host types 1, 18, 19 and 11, so a row states just what differs from
    // them.
    WatcherFacts hidden;  // frame hidden, host window gone, editor bar there
    hidden.editorBarExists = true;
    // Changes a copy, so one row's facts do not carry over into the next.
    auto with = [&](auto change) {
        WatcherFacts f = hidden;
        change(f);
        return f;
    };
    // For types 9, 12 and 14 a dead host window is not enough: a parent must have been known and
    // have gone. Type 14 stays while parentKnown is unset and goes once it is set with parentAlive
    // still false. A corvinaWindow keeps type 10, and a clipwrightWindow type 15, even with the
    // parent gone.
    const Case cases[] = {
        {"visible frame", 1, with([](WatcherFacts& f) { f.frameVisible = true; }), false, false},
        {"live host window", 1, with([](WatcherFacts& f) { f.hostWindowAlive = true; }), false, false},
        {"no editor bar", 1, with([](WatcherFacts& f) { f.editorBarExists = false; }), false, false},
        {"1", 1, hidden, true, true},
        {"19", 19, hidden, true, true},
        {"18", 18, hidden, true, true},
        {"11 Ravelle window", 11, with([](WatcherFacts& f) { f.ravelleWindow = true; }), false, false},
        {"11 none", 11, hidden, true, false},
        {"9 no parent ever", 9, hidden, false, false},
        {"12 no parent ever", 12, hidden, false, false},
        {"14 no parent ever", 14, hidden, false, false},
        {"14 parent gone", 14, with([](WatcherFacts& f) { f.parentKnown = true; }), true, false},
        {"12 parent alive", 12, with([](WatcherFacts& f) { f.parentKnown = f.parentAlive = true; }), false, false},
        {"10 parent gone, stagehand", 10,
         with([](WatcherFacts& f) { f.parentKnown = true; f.corvinaWindow = true; }), false, false},
        {"10 parent gone", 10, with([](WatcherFacts& f) { f.parentKnown = true; }), true, false},
        {"15 parent gone, Clipwright", 15,
         with([](WatcherFacts& f) { f.parentKnown = true; f.clipwrightWindow = true; }), false, false},
        {"15 parent gone", 15, with([](WatcherFacts& f) { f.parentKnown = true; }), true, false},
        {"stand-alone", 0, hidden, false, false},
    };
    for (const Case& c : cases) {
        WatcherVerdict v = WatcherHostGone(c.host, c.facts);
        EXPECT_EQ(v.gone, c.gone) << c.what;
        // The trace is null when there is nothing to print. A gone verdict does not imply one:
        // type 11 ends without it, type 1 with it.
        EXPECT_EQ(v.trace != nullptr, c.traced) << c.what;
        if (v.trace) {
            EXPECT_STREQ(v.trace, "P HNX_CLOSE_QCG\n");
        }
    }
    EXPECT_TRUE(WatcherWatchesHostType(21));
    EXPECT_FALSE(WatcherWatchesHostType(22));
    EXPECT_FALSE(WatcherWatchesHostType(2));
}

TEST(HelpFile, BesideTheProgramOrOneFolderUpForHostTypeOne) {
    EXPECT_EQ(HelpFilePath("C:\\Velmora\\bin\\titledesk.exe", 0), "C:\\Velmora\\bin\\JRX.HLP");
    // Host type 1 drops the program's name and then bin as well.
    EXPECT_EQ(HelpFilePath("C:\\Velmora\\bin\\titledesk.exe", 1), "C:\\Velmora\\JRX.HLP");
    // With no folder to go up to, a bare name stays bare and a drive's root stays the root.
    EXPECT_EQ(HelpFilePath("titledesk.exe", 1), "JRX.HLP");
    EXPECT_EQ(HelpFilePath("C:\\titledesk.exe", 1), "C:\\JRX.HLP");
}
