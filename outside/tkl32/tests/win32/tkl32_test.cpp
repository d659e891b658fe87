// The timer layer through its exports: readers, the manual clock, waits that end by
// callback, duration, keys, GPI inputs and WM_QUIT, and messages dispatched meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "tkl32.h"

namespace {

// One logged call, kept in arrival order. Proc also adds entries here, with event -1, so window
// messages and timer callbacks share one sequence.
struct Event {
    int32_t event, value, target;
};
std::vector<Event> g_events;
int32_t g_answerKey = 0, g_answerGpi = 0, g_stopAtTick = 0;

// The callback handed to each TklWait. It logs the event before choosing its answer; a non-zero
// answer ends the wait with that value, while 0 lets it go on.
int32_t Record(int32_t event, int32_t value, int32_t target)
{
    g_events.push_back({event, value, target});
    if (event == TKL_KEYS)
        return g_answerKey;
    if (event == TKL_GPI)
        return g_answerGpi;
    // Counts all logged events, not just ticks, so it equals a tick number only when the list was
    // cleared and nothing but ticks arrive. 0 switches it off.
    if (g_stopAtTick && int32_t(g_events.size()) >= g_stopAtTick)
        return 1;
    return 0;
}

class Tkl : public ::testing::Test {
protected:
    void SetUp() override
    {
        TklTestReset();
        TklTestManualClock(1);
        g_events.clear();
        g_answerKey = g_answerGpi = g_stopAtTick = 0;
        MSG m;
        // Empties the thread's queue, because a message left by an earlier test, WM_QUIT included,
        // would be met by the next wait.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    void TearDown() override { TklTestReset(); }
    int Ticks() const
    {
        int n = 0;
        for (const Event& e : g_events)
            n += e.event == TKL_TICK;
        return n;
    }
};

TEST_F(Tkl, ReaderCountsPresetsAndCloses)
{
    const int32_t r = TklOpenReader(0, "velmor.ini", 2, 0);
    ASSERT_NE(r, 0);
    EXPECT_EQ(TklReaderFrames(r), 0);
    EXPECT_EQ(TklPresetReader(r, 90061, 0), 1);
    EXPECT_EQ(TklReaderFrames(r), 90061);
    // The manual clock moves one frame per turn of a wait.
    EXPECT_EQ(TklWait(r, TKL_DURATION, 5, Record, 7), 2);
    EXPECT_EQ(TklReaderFrames(r), 90066);
    ASSERT_EQ(Ticks(), 5);
    EXPECT_EQ(g_events.front().value, 90062);
    // Five ticks after the preset: 90061 + 5 = 90066. The first tick already reports 90062, so the
    // clock moves before the callback runs.
    EXPECT_EQ(g_events.back().value, 90066);
    EXPECT_EQ(g_events.back().target, 7);
    TklCloseReader(r);
    EXPECT_EQ(TklReaderFrames(r), 0);
    EXPECT_EQ(TklPresetReader(r, 1, 0), 0);

    TklTestNoReader(1);
    EXPECT_EQ(TklOpenReader(0, "velmor.ini", 1, 0), 0);
}

TEST_F(Tkl, RealClockFollowsThePerformanceCounter)
{
    TklTestManualClock(0);
    const int32_t r = TklOpenReader(0, "velmor.ini", 1, 0);
    Sleep(300);
    const int32_t n = TklReaderFrames(r);
    EXPECT_GE(n, 8);   // 9 frames at 30 per second
    // The range tolerates a late wake-up: 20 frames at 30 per second is about 667 ms.
    EXPECT_LE(n, 20);
    // A real wait of 3 frames ends with 2 after about 100 ms.
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(TklWait(r, TKL_DURATION, 3, Record, 0), 2);
    EXPECT_LT(GetTickCount() - t0, 1000u);
    TklCloseReader(r);
}

TEST_F(Tkl, WaitEndsWithTheFirstNonZeroAnswer)
{
    const int32_t r = TklOpenReader(0, "velmor.ini", 1, 0);
    struct Case {
        const char* what;
        int32_t mask;
        // The tick at which the input is injected; 0 injects none.
        int keyTick, gpiTick;
        int32_t answerKey, answerGpi;
        // A key or GPI answer of 2 looks the same as the end by duration, so ticks and lastEvent
        // tell the two apart.
        int32_t result;
        int ticks;
        int32_t lastEvent;
    } cases[] = {
        {"key given and released", TKL_KEYS, 3, 0, 2, 0, 2, 3, TKL_KEYS},
        {"key given, answer 0 goes on to the duration", TKL_KEYS | TKL_DURATION, 2, 0, 0, 0, 2, 6, TKL_TICK},
        {"key without the mask is dispatched", TKL_DURATION, 2, 0, 2, 0, 2, 6, TKL_TICK},
        {"GPI input", TKL_KEYS | TKL_GPI, 0, 4, 0, 2, 2, 4, TKL_GPI},
        {"GPI without the mask", TKL_KEYS | TKL_DURATION, 0, 2, 0, 2, 2, 6, TKL_TICK},
        {"stop from a key", TKL_KEYS | TKL_GPI, 1, 0, 1, 0, 1, 1, TKL_KEYS},
    };
    for (const Case& c : cases) {
        g_events.clear();
        g_answerKey = c.answerKey;
        g_answerGpi = c.answerGpi;
        if (c.keyTick)
            TklTestKeyAt(c.keyTick, VK_SPACE);
        if (c.gpiTick)
            TklTestGpiAt(c.gpiTick);
        // The duration is 6 in every case but counts only with TKL_DURATION in the mask; the other
        // cases must end through their input.
        EXPECT_EQ(TklWait(r, c.mask, 6, Record, 0), c.result) << c.what;
        EXPECT_EQ(Ticks(), c.ticks) << c.what;
        // back() on an empty vector is undefined, so the test stops here if nothing was logged.
        ASSERT_FALSE(g_events.empty());
        EXPECT_EQ(g_events.back().event, c.lastEvent) << c.what;
        if (c.lastEvent == TKL_KEYS) {
            EXPECT_EQ(g_events.back().value, VK_SPACE) << c.what;
        }
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // A tick answer ends the wait with that answer; no duration bit waits on.
    g_events.clear();
    g_stopAtTick = 40;
    // The duration argument of 0 is no limit here, so the 40th tick's answer of 1 is what ends the
    // wait.
    EXPECT_EQ(TklWait(r, TKL_KEYS, 0, Record, 0), 1);
    EXPECT_EQ(Ticks(), 40);
    TklCloseReader(r);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP + 5)
        g_events.push_back({-1, int32_t(wp), 0});
    // Destroying the window from inside the dispatch lets the test prove delivery through
    // IsWindow.
    if (m == WM_APP + 6)
        DestroyWindow(w);
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(Tkl, OtherMessagesAreDispatchedDuringTheWaitAndQuitEndsIt)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TklTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("TklTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    // Without a reader the wait ticks from the tick count (manual here).
    TklTestPostAt(2, w, WM_APP + 5, 42, 0);
    // Must come after the tick 2 message, which needs a living window; both fall within the 4-tick
    // wait.
    TklTestPostAt(3, w, WM_APP + 6, 0, 0);
    EXPECT_EQ(TklWait(0, TKL_KEYS | TKL_DURATION, 4, Record, 0), 2);
    bool seen = false;
    for (const Event& e : g_events)
        seen = seen || (e.event == -1 && e.value == 42);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(IsWindow(w));

    PostQuitMessage(3);
    // Record answers 0 and there is no duration bit, so only the pending WM_QUIT can end this
    // wait.
    EXPECT_EQ(TklWait(0, TKL_KEYS, 0, Record, 0), 1);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));   // posted again
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Tkl, CallsAreLogged)
{
    const int32_t r = TklOpenReader(0, "velmor.ini", 2, 0);
    TklPresetReader(r, 12, 0);
    TklWait(r, TKL_DURATION, 1, Record, 99);
    TklCloseReader(r);
    // Open, preset, wait and close. The clock call made in SetUp after the reset is not counted.
    ASSERT_EQ(TklTestCallCount(), 4);
    TklCallRecord c;
    ASSERT_EQ(TklTestCall(0, &c), 1);
    EXPECT_EQ(c.ordinal, 2);
    EXPECT_EQ(c.args[2], 2);
    EXPECT_EQ(c.result, r);
    TklTestCall(1, &c);
    EXPECT_EQ(c.ordinal, 6);
    EXPECT_EQ(c.args[1], 12);
    TklTestCall(2, &c);
    EXPECT_EQ(c.ordinal, 1);
    EXPECT_EQ(c.args[1], TKL_DURATION);
    // The target is the fifth parameter but stands at index 3, since the callback is not among the
    // logged arguments.
    EXPECT_EQ(c.args[3], 99);
    EXPECT_EQ(c.result, 2);
    // Valid indexes are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(TklTestCall(4, &c), 0);
}

}  // namespace
