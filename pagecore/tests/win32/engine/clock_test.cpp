// The running clock: its thread's life, the duration, count-downs and the
// cell composition of its text.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/page_fixture.h"
#include "window/playout/clock.h"
#include "window/playout/clock_playout.h"
#include "wrenmix_surface.h"

namespace {

// Drives real clocks against short wall-clock waits and checks their text, events and end
// messages. A test fills a format record, lays it on a page, then creates and starts a clock for
// that page; ClockGo sets it counting on its own thread. The test thread watches through the stop,
// done and thread handles, through end messages posted to a message-only window, and through
// lastText, which both threads share under the display lock. The playout tests reach the same
// clock through setup, take and stop calls instead of holding it themselves.
ClockFormatRecord clockRecord(uint8_t type, const char* pattern, uint16_t flags, uint8_t startSeconds,
                              uint8_t stopSeconds = 0) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = type;
    r.separator = ':';
    r.decimal = '.';
    r.positionIndex = 1;
    r.flags = flags;
    r.start[2] = startSeconds;
    r.stop[2] = stopSeconds;
    std::strncpy(r.pattern, pattern, sizeof r.pattern);
    return r;
}

// A window of the test's thread that counts the clock's end messages.
struct EndCounter {
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~EndCounter() { DestroyWindow(window); }
    // Removes the messages it counts, so a second call reports only later ones. PeekMessage sees
    // only the calling thread's windows, so this must run on the thread that made the counter.
    int take() {
        int n = 0;
        MSG m;
        while (PeekMessageA(&m, window, CLOCK_MESSAGE_END, CLOCK_MESSAGE_END, PM_REMOVE)) ++n;
        return n;
    }
};

struct RunningClock {
    pagetest::Page page;
    ClockContext* clock = ClockCreate(0);
    EndCounter ends;
    RunningClock(const ClockFormatRecord& r, int32_t frames = 0) {
        LayoutSetClockFormat(page.p, reinterpret_cast<const uint8_t*>(&r));
        CgTakeRequest request;
        std::memset(&request, 0, sizeof request);
        // A duration in frames at 25 per second: 25 is one second, 10 is 0.4 s.
        request.frames = frames;
        request.kind = CG_REQUEST_OWN_PAGE;
        EXPECT_NE(clock, nullptr);
        clock->viewWindow = ends.window;
        EXPECT_EQ(ClockStart(clock, page.p, &request), 1);
    }
    // The body runs before the members are destroyed, so the clock goes while its page and message
    // window still exist. A test that destroys the clock itself must null the pointer to prevent a
    // second destroy here.
    ~RunningClock() {
        if (clock) ClockDestroy(clock);
    }
    std::string last() {
        // Copies the text while the lock is held, because the clock's thread may be rewriting it.
        WrenDisplayLock();
        std::string s = clock->lastText;
        WrenDisplayUnlock();
        return s;
    }
};

}  // namespace

TEST(Clock, DestroyReturnsAtOnceAndTheDurationNeverSignalsLater) {
    DWORD took;
    {
        RunningClock rc(clockRecord(CLOCK_MODE_COUNT_UP, "hh:mm:ss", 0, 0), 25);  // one second
        ClockGo(rc.clock);
        const DWORD t0 = GetTickCount();
        ClockDestroy(rc.clock);
        rc.clock = nullptr;
        took = GetTickCount() - t0;
    }
    // The bound is half the one-second duration, so a destroy that waited the duration out would
    // fail.
    EXPECT_LT(took, 500u);
    // Handles freed by the clock are reused: none of them is signalled late.
    HANDLE fresh[6];
    for (HANDLE& e : fresh) e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Outlasts the one-second duration, giving a late signal time to hit a reused handle value.
    Sleep(1300);
    for (HANDLE e : fresh) {
        EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_TIMEOUT));
        CloseHandle(e);
    }
}

TEST(Clock, TheDurationEndsTheClock) {
    RunningClock rc(clockRecord(CLOCK_MODE_COUNT_UP, "hh:mm:ss", 0, 0), 10);  // 0.4 s
    ClockGo(rc.clock);
    // A thread handle is signalled when its thread exits, so this proves the thread ended, not
    // just the counting.
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(rc.clock->thread), 3000), DWORD(WAIT_OBJECT_0));
}

TEST(Clock, CountDownsHoldZeroOrTheirLimit) {
    // Without stop-at-limit the count-down passes zero and stays there.
    RunningClock free(clockRecord(CLOCK_MODE_COUNT_DOWN, "hh:mm:ss", CLOCK_FLAG_LEADING_ZEROS, 2));
    // With it the limit ends the clock once.
    RunningClock limited(clockRecord(CLOCK_MODE_COUNT_DOWN, "hh:mm:ss", CLOCK_FLAG_LEADING_ZEROS | CLOCK_FLAG_STOP_AT_LIMIT,
                                     2, 1));
    ClockGo(free.clock);
    ClockGo(limited.clock);
    // Until the first tick lastText still holds the pattern itself; the wait is capped at about
    // 500 ms.
    for (int i = 0; i < 50 && free.last() == "hh:mm:ss"; ++i) Sleep(10);  // the first tick
    // The last digit is left out because it depends on how far the count from 2 has got.
    EXPECT_EQ(free.last().substr(0, 7), "00:00:0");
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(limited.clock->done), 3000), DWORD(WAIT_OBJECT_0));
    // Longer than the two-second count, so the free clock has passed zero by the next check.
    Sleep(2200);
    EXPECT_EQ(free.last(), "00:00:00");
    EXPECT_EQ(limited.last(), "00:00:01");
    EXPECT_EQ(limited.ends.take(), 1);
    EXPECT_EQ(free.ends.take(), 0);
}

TEST(Clock, StopAndGoAgain) {
    RunningClock rc(clockRecord(CLOCK_MODE_COUNT_UP, "ss.t", 0, 0));
    EXPECT_EQ(rc.clock->tickPeriod, 100);
    ClockGo(rc.clock);
    Sleep(550);
    SetEvent(static_cast<HANDLE>(rc.clock->stop));
    EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(rc.clock->done), 2000), DWORD(WAIT_OBJECT_0));
    const std::string stopped = rc.last();
    Sleep(300);
    EXPECT_EQ(rc.last(), stopped);  // no tick while stopped
    ClockGo(rc.clock);  // counts from the start again
    Sleep(250);
    // About 0.2 s after the restart against about 0.5 s at the stop; a clock that resumed or stood
    // still would not show this.
    EXPECT_NE(rc.last(), stopped);
}

TEST(Clock, RefreshDrawsOnlyChangesAndStaysInsideItsCells) {
    RunningClock rc(clockRecord(CLOCK_MODE_24H, "hh:mm", 0, 0));
    ClockContext* c = rc.clock;
    ASSERT_EQ(c->cellCount, 5);
    // Each cell starts where the one before it ends, with no gap or overlap.
    for (int i = 1; i < c->cellCount; ++i) EXPECT_EQ(c->cellX[i], c->cellX[i - 1] + c->cellWidth[i - 1]);
    EXPECT_EQ(c->cellWidth[0], c->cellWidth[1]);  // digits share one width
    EXPECT_EQ(c->cellWidth[0], c->cellWidth[3]);
    struct Step {
        uint32_t value;
        int drawn;
        const char* text;
    } steps[] = {
        {13u * 3600000, 1, "13:00"},
        {13u * 3600000 + 1000, 0, "13:00"},   // same text: nothing drawn
        {123u * 3600000, 1, "123:00"},        // one character more than the cells
        {1u * 3600000, 1, " 1:00"},
    };
    // The order matters: each expected result depends on the text the previous step left. 13:00:01
    // still reads "13:00" under hh:mm, so that step draws nothing.
    for (const Step& s : steps) {
        WrenDisplayLock();
        EXPECT_EQ(ClockRefreshText(c, s.value), s.drawn) << s.text;
        WrenDisplayUnlock();
        EXPECT_EQ(rc.last(), s.text);
    }
}

TEST(Clock, FormatTextOfThePage) {
    pagetest::Page page;
    ClockFormatRecord r = clockRecord(CLOCK_MODE_COUNT_DOWN, "mm:ss", CLOCK_FLAG_LEADING_ZEROS, 5);
    // Index 1 holds the minutes and index 2 the seconds, so 3 and 5 give "03:05".
    r.start[1] = 3;
    LayoutSetClockFormat(page.p, reinterpret_cast<const uint8_t*>(&r));
    ClockContext* c = ClockCreate(1);
    ASSERT_NE(c, nullptr);
    char text[32];
    EXPECT_STREQ(ClockFormatText(c, page.p, text, sizeof text), "03:05");
    ClockDestroy(c);
}

namespace {
// The poll callbacks take no arguments, so the window and the call count reach them through
// globals.
HWND g_endWindow = nullptr;
int g_polls = 0;
// The abort poll as the playout reads it: 7 on the clock's end message.
int32_t endPoll() {
    ++g_polls;
    MSG m;
    return PeekMessageA(&m, g_endWindow, CLOCK_MESSAGE_END, CLOCK_MESSAGE_END, PM_REMOVE) ? 7 : 0;
}
// Answers 0 four times and 1 on the fifth call, so the count must be reset before each take.
int32_t escapePoll() { return ++g_polls >= 5 ? 1 : 0; }
}  // namespace

TEST(ClockPlayout, TheTakeRunsUntilThePollEndsItAndLeavesNoClock) {
    pagetest::Page page;
    EndCounter ends;
    ClockFormatRecord r = clockRecord(CLOCK_MODE_COUNT_DOWN, "ss.t", CLOCK_FLAG_STOP_AT_LIMIT, 1);
    LayoutSetClockFormat(page.p, reinterpret_cast<const uint8_t*>(&r));
    struct Case {
        JrxPoll poll;
        int32_t answer;
        // The one-second count-down gets 100 ms of slack; the fifth-poll case needs 40 ms, so the
        // take must pause between polls.
        DWORD atLeastMs;
    } cases[] = {{endPoll, 7, 900}, {escapePoll, 1, 40}};
    for (const Case& c : cases) {
        ASSERT_EQ(ClockPlayoutSetup(page.p, nullptr), 1);
        ASSERT_NE(CgRunningClock(), nullptr);
        CgRunningClock()->viewWindow = ends.window;
        g_endWindow = ends.window;
        g_polls = 0;
        // Starts at a value the call should not leave, so the 0 below proves it was written.
        int done = -1;
        EXPECT_EQ(ClockIsDoneIfRunning(&done), 1);
        EXPECT_EQ(done, 0);
        const DWORD t0 = GetTickCount();
        EXPECT_EQ(ClockPlayoutTake(nullptr, c.poll), c.answer);
        EXPECT_GE(GetTickCount() - t0, c.atLeastMs);
        EXPECT_EQ(CgRunningClock(), nullptr);
        EXPECT_EQ(ClockIsDoneIfRunning(&done), 0);
        EXPECT_EQ(ClockStopIfRunning(), 0);
    }
    // A clock that was set up and not taken is ended by a stop.
    ASSERT_EQ(ClockPlayoutSetup(page.p, nullptr), 1);
    EXPECT_EQ(CgRunningClock()->ntsc, page.p->pYLINES < 500 ? 1u : 0u);
    EXPECT_EQ(CgRunningClock()->requestKind, CG_REQUEST_OWN_PAGE);
    EXPECT_EQ(ClockStopIfRunning(), 1);
    EXPECT_EQ(CgRunningClock(), nullptr);
}
