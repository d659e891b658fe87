// The run clock's conversions, time sources and the wait callback.
#include "playout_fixture.h"

using RunTime = PlayoutTest;

// The rate is a global that the conversions read, so it is set before each group. At 25 frames a
// second 90061 frames are 3602 full seconds and 11 frames, hence 01:00:02:11.
TEST_F(RunTime, ConversionsAtBothRates)
{
    TimecodeSetFrameRate(25);
    const Timecode t = TimecodeFromFrames(90061);
    char text[kTimecodeTextChars];
    EXPECT_STREQ(TimecodeFormat(text, t, 0), "01:00:02:11");
    EXPECT_EQ(TimecodeToFrames(t), 90061);

    // Part frames are dropped, not rounded: 999 ms are 29.97 frames at 30 and give 29, so the
    // frame field stays below the rate. TimecodeSeconds is the seconds field, not a total: 3661040
    // ms is 1 h, 1 min, 1 s and 40 ms, which is one frame at 25.
    struct Case { int rate; int32_t ms; int seconds, frames; } cases[] = {
        {30, 1999, 1, 29}, {25, 1999, 1, 24}, {30, 0, 0, 0}, {25, 3600000 + 61040, 1, 1},
    };
    for (const Case& c : cases) {
        TimecodeSetFrameRate(c.rate);
        const Timecode m = MsToTimecode(c.ms);
        EXPECT_EQ(TimecodeSeconds(m), c.seconds) << c.ms << " at " << c.rate;
        EXPECT_EQ(TimecodeFrames(m), c.frames) << c.ms << " at " << c.rate;
        EXPECT_LT(TimecodeFrames(m), c.rate);
    }
    TimecodeSetFrameRate(25);
    EXPECT_EQ(TimecodeToMs(MsToTimecode(3661040)), 3661040);
    EXPECT_EQ(TimecodeToMs(TimecodeParse("00:00:01:24")), 1960);
}

TEST_F(RunTime, ReaderClockAndTickClock)
{
    // With a reader: its frames, its preset, and its wait in frames.
    p.reader = 7;
    p.frames = 90061;
    TimecodeSetFrameRate(25);
    {
        CReaderTimeSource clock;
        EXPECT_EQ(clock.m_reader, 7);
        EXPECT_EQ(clock.Now(), TimecodeFromFrames(90061));
        clock.SetTime(TimecodeParse("00:00:10:00"));
        EXPECT_EQ(p.presetFrames, 250);
        clock.Wait(kWaitKeys | kWaitDuration, TimecodeParse("00:00:02:05"), RunWaitCallback, 3);
        ASSERT_EQ(p.waits.size(), 1u);
        EXPECT_EQ(p.waits[0].reader, 7);
        // 2 s and 5 frames at 25 make 55.
        EXPECT_EQ(p.waits[0].frames, 55);
        EXPECT_EQ(p.waits[0].target, 3);
    }
    // The end of the inner block destroys the clock, and its destructor closes the reader once.
    EXPECT_EQ(p.closes, 1);

    // Without: the tick count since the start, moved by SetTime; the wait still goes
    // to the timer layer with reader 0; nothing to close.
    p.reader = 0;
    p.tick = 5000;
    {
        // The clock counts from its construction at tick 5000, so tick 7040 makes 2040 ms, which
        // is 2 s and one frame. After SetTime it reads the new time at once and runs on from
        // there.
        CReaderTimeSource clock;
        p.tick = 7040;
        EXPECT_EQ(clock.Now(), MsToTimecode(2040));
        clock.SetTime(TimecodeParse("00:01:00:00"));
        EXPECT_EQ(clock.Now(), TimecodeParse("00:01:00:00"));
        p.tick += 1000;
        EXPECT_EQ(clock.Now(), TimecodeParse("00:01:01:00"));
        clock.Wait(kWaitKeys, 0, RunWaitCallback, 0);
        EXPECT_EQ(p.waits.back().reader, 0);
    }
    EXPECT_EQ(p.closes, 1);
    // The base clock never waits.
    CTimeSource base;
    EXPECT_EQ(base.Wait(kWaitKeys, 10, RunWaitCallback, 0), 0);
}

TEST_F(RunTime, WaitCallbackAnswers)
{
    FakePanel panel;
    // The result steers the timer layer: 0 waits on, 1 stops, 2 releases. The columns stop and
    // running are set before the call; jrxStop and jrxRelease count the requests it must send. A
    // GPI input releases without a release request, unlike the space bar.
    struct Case {
        const char* what;
        int trigger;
        int32_t event, value;
        int stop, running;
        int32_t result;
        int jrxStop, jrxRelease, stopAfter;
    } cases[] = {
        {"space in a Manual wait releases", kTriggerManual, kWaitKeys, 0x20, 0, 0, 2, 0, 1, 0},
        {"space in a GPI wait releases", kTriggerGpi, kWaitKeys, 0x20, 0, 0, 2, 0, 1, 0},
        {"space in a Timed wait is ignored", kTriggerTimed, kWaitKeys, 0x20, 0, 0, 0, 0, 0, 0},
        {"another key is ignored", kTriggerManual, kWaitKeys, 'A', 0, 0, 0, 0, 0, 0},
        {"Esc stops", kTriggerTimed, kWaitKeys, 0x1B, 0, 0, 1, 1, 0, 1},
        {"Esc during Run Job stops without the request", kTriggerManual, kWaitKeys, 0x1B, 0, 1, 1, 0, 0, 1},
        {"a set stop flag stops at the next tick", kTriggerManual, kWaitTick, 5, 1, 0, 1, 1, 0, 1},
        {"GPI input releases", kTriggerTimed, kWaitGpi, 0, 0, 0, 2, 0, 0, 0},
        {"a tick goes on", kTriggerManual, kWaitTick, 5, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        p.jrx.clear();
        panel.currentTrigger = c.trigger;
        panel.running = c.running;
        g_runStop = c.stop;
        EXPECT_EQ(RunWaitCallback(c.event, c.value, 0), c.result) << c.what;
        EXPECT_EQ(p.JrxCount(1, 100, 1), c.jrxStop) << c.what;
        EXPECT_EQ(p.JrxCount(1, 100, 0), c.jrxRelease) << c.what;
        EXPECT_EQ(g_runStop, c.stop || c.stopAfter) << c.what;
    }
}

TEST_F(RunTime, WaitOfAPanelThatHasGoneEnds)
{
    FakePanel* panel = new FakePanel;
    panel->currentTrigger = kTriggerGpi;
    RunWaitSetPanel(panel);
    EXPECT_EQ(RunWaitCallback(kWaitTick, 1, 0), 0);
    delete panel;
    // Deleting the panel has cleared g_jobRunPanel, and the callback now answers 1. Even the space
    // bar gives 1 and not 2, and no release request goes out.
    EXPECT_EQ(RunWaitCallback(kWaitTick, 2, 0), 1);
    EXPECT_EQ(RunWaitCallback(kWaitKeys, 0x20, 0), 1);
    EXPECT_TRUE(p.jrx.empty());
    // Drops the pointer to the deleted panel, which SetUp does not reset.
    RunWaitSetPanel(nullptr);
    EXPECT_EQ(RunWaitCallback(kWaitTick, 3, 0), 0);
}

TEST_F(RunTime, TicksShowTheTimeFields)
{
    FakePanel panel;
    TimecodeSetFrameRate(25);
    panel.startTimecode = TimecodeParse("00:00:01:00");
    p.offset = TimecodeParse("00:00:05:00");
    // The tick is frame 75, 3 s at 25, and the start is at 1 s, so 2 s have elapsed. Time left
    // comes from the target of 4 s: plus the offset of 5 less 3 gives 6, without the offset 1, and
    // in reverse 4 less 5 is held at 0. Timed leaves the offset out on the first line; Time Code
    // does not.
    struct Case {
        const char* what;
        int trigger, direction, firstLine;
        const char* left;
    } cases[] = {
        {"Timed, forward, after the first line: target plus offset", kTriggerTimed, 0, 0, "00:00:06:00"},
        {"Timed, forward, first line: target as it is", kTriggerTimed, 0, 1, "00:00:01:00"},
        {"Time Code, forward", kTriggerTimeCode, 0, 1, "00:00:06:00"},
        {"Timed, reverse", kTriggerTimed, 1, 0, "00:00:00:00"},
        {"PC Clock, reverse: not moved", kTriggerPcClock, 1, 0, "00:00:01:00"},
    };
    const Timecode target = TimecodeParse("00:00:04:00");
    for (const Case& c : cases) {
        panel.fields.clear();
        panel.currentTrigger = c.trigger;
        p.direction = c.direction;
        panel.firstLine = c.firstLine;
        EXPECT_EQ(RunWaitCallback(kWaitTick, 75, target), 0);
        EXPECT_EQ(panel.fields[kPanelTimecode], "00:00:03:00") << c.what;
        EXPECT_EQ(panel.fields[kPanelElapsed], "00:00:02:00") << c.what;
        EXPECT_EQ(panel.fields[kPanelTimeLeft], c.left) << c.what;
    }
    // Manual shows no time left; without Live Update nothing is shown.
    panel.fields.clear();
    panel.currentTrigger = kTriggerManual;
    RunWaitCallback(kWaitTick, 75, target);
    EXPECT_EQ(panel.fields.count(kPanelTimeLeft), 0u);
    panel.fields.clear();
    panel.liveUpdate = 0;
    RunWaitCallback(kWaitTick, 100, target);
    EXPECT_TRUE(panel.fields.empty());
    // The current time is kept up even when no field is shown: 100 frames are 4 s.
    EXPECT_EQ(panel.current, TimecodeFromFrames(100));
}

TEST_F(RunTime, TimedTriggerSteps)
{
    TimecodeSetFrameRate(25);
    auto T = [](const char* s) { return TimecodeParse(s); };
    // Forward, a target still ahead moves back by the offset and elapsed is the full gap: 8 less 5
    // is 3, and 8 less 2 is 6. A target already passed becomes current plus offset, 3 plus 5 is 8,
    // with no wait. In reverse a target ahead moves up, 5 plus 5 is 10, and a passed one takes
    // current down instead, 3 less 5 being held at 0.
    struct Case {
        const char* what;
        const char *target, *current, *offset;
        int direction;
        bool waits;
        const char *newTarget, *newCurrent, *elapsed;
    } cases[] = {
        {"first step at the start waits the offset", "00:00:00:00", "00:00:00:00", "00:00:05:00", 0, true,
         "00:00:05:00", "00:00:00:00", "00:00:05:00"},
        {"target ahead: waits up to it, the target moved back", "00:00:08:00", "00:00:02:00", "00:00:05:00", 0,
         true, "00:00:03:00", "00:00:02:00", "00:00:06:00"},
        {"target ahead by less than the offset: no target left", "00:00:05:00", "00:00:02:00", "00:00:05:00", 0,
         false, "00:00:00:00", "00:00:02:00", "00:00:03:00"},
        {"target ahead, reverse", "00:00:05:00", "00:00:02:00", "00:00:05:00", 1, true, "00:00:10:00",
         "00:00:02:00", "00:00:03:00"},
        {"target passed: next target, no wait", "00:00:01:00", "00:00:03:00", "00:00:05:00", 0, false,
         "00:00:08:00", "00:00:03:00", "00:00:00:00"},
        {"reverse below the offset: current to 0", "00:00:01:00", "00:00:03:00", "00:00:05:00", 1, false,
         "00:00:01:00", "00:00:00:00", "00:00:00:00"},
        {"no offset: no wait", "00:00:00:00", "00:00:00:00", "00:00:00:00", 0, false, "00:00:00:00",
         "00:00:00:00", "00:00:00:00"},
    };
    for (const Case& c : cases) {
        // TimedTriggerStep changes the step in place, so each case starts from a fresh one with
        // elapsed at 0.
        TimedStep s{T(c.target), T(c.current), 0};
        EXPECT_EQ(TimedTriggerStep(&s, T(c.offset), c.direction), c.waits) << c.what;
        EXPECT_EQ(s.target, T(c.newTarget)) << c.what;
        EXPECT_EQ(s.current, T(c.newCurrent)) << c.what;
        EXPECT_EQ(s.elapsed, T(c.elapsed)) << c.what;
    }
}
