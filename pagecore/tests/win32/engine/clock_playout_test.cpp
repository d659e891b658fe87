// A Clock page through the engine's playout: cued and taken by the panel's
// commands it runs its clock until the clock ends, and whatever ends an event
// (the stop export, another page's cue, the settings' Take, shutdown) leaves
// no clock and no clock thread behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>

#include "clock_format.h"
#include "engine_harness.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "window/playout/clock.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/playout/playout.h"

using namespace harness;

namespace {

// Counts down from one second and stops there, which posts the end message.
void setOneSecondCountDown(LAYOUT_REC* page) {
    ClockFormatRecord r;
    std::memset(&r, 0, sizeof r);
    r.clockType = CLOCK_MODE_COUNT_DOWN;
    r.separator = ':';
    r.decimal = '.';
    r.positionIndex = 1;
    r.flags = CLOCK_FLAG_STOP_AT_LIMIT;
    r.start[2] = 1;
    std::strncpy(r.pattern, "ss.t", sizeof r.pattern);
    LayoutSetClockFormat(page, reinterpret_cast<const uint8_t*>(&r));
}

int stopsSent() {
    int n = 0;
    for (int i = 0, count = JrxTestCallCount(); i < count; ++i) {
        JrxCallRecord c{};
        JrxTestCall(i, &c);
        n += c.operation == 1 && c.argument == 100;
    }
    return n;
}

// The running clock's thread, kept open so that its end can be seen after the
// clock has closed its own handle.
HANDLE runningClockThread() {
    ClockContext* c = CgRunningClock();
    if (!c || !c->thread) return nullptr;
    HANDLE h = nullptr;
    DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(c->thread), GetCurrentProcess(), &h, SYNCHRONIZE, FALSE,
                    0);
    return h;
}

class ClockPlayoutEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        page->backDrop = 0;
        page->pFLAGS = 0;
        page->pTYPE = EVENT_CLOCK;
        setOneSecondCountDown(page);
        JrxTestSetRealTime(0);
        JrxTestClearLog();
    }
    void TearDown() override {
        engine.reset();
        EXPECT_EQ(CgRunningClock(), nullptr);
    }
    intptr_t command(uintptr_t id, void* lParam = nullptr) {
        return CgMessageProc(panel, WM_COMMAND, id, reinterpret_cast<intptr_t>(lParam));
    }
    CgTakeRequest ownRequest(uint32_t key) {
        CgTakeRequest r{};
        r.kind = CG_REQUEST_OWN_PAGE;
        r.lineKey = key;
        r.frames = 50;  // a clock's set-up clears the duration
        return r;
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

TEST_F(ClockPlayoutEngine, TheCuedClockRunsFromItsTakeUntilItsEnd) {
    CgTakeRequest r = ownRequest(3);
    command(993, &r);
    ASSERT_NE(CgRunningClock(), nullptr);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(CgRunningClock()->duration, 0);
    EXPECT_EQ(CgRunningClock()->requestKind, CG_REQUEST_OWN_PAGE);
    EXPECT_EQ(CgRunningClock()->viewWindow, CgEngine().viewWindow);
    // Waiting for its take the clock is not done, whatever the processor says.
    EXPECT_EQ(CgIsEventDone(), 0);
    HANDLE thread = runningClockThread();
    ASSERT_NE(thread, nullptr);

    // The take returns at the clock's end message, about a second later.
    const DWORD t0 = GetTickCount();
    command(992, &r);
    EXPECT_GE(GetTickCount() - t0, 900u);
    EXPECT_EQ(CgRunningClock(), nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    // With no clock the processor answers again.
    EXPECT_EQ(CgIsEventDone(), 1);
}

TEST_F(ClockPlayoutEngine, WhateverEndsAnEventEndsTheClockAndItsThread) {
    enum Ender { STOP, STILL_CUE, SETTINGS_STILL_TAKE, SHUTDOWN };
    struct Case {
        const char* name;
        bool cueBySettings;  // the settings' Take hook in place of command 993
        Ender ender;
    } cases[] = {
        {"stop export", false, STOP},
        {"a still's cue", false, STILL_CUE},
        {"settings cue, then a still's take there", true, SETTINGS_STILL_TAKE},
        {"settings cue, then stop", true, STOP},
        {"shutdown", false, SHUTDOWN},
    };
    // Without a clock the stop goes to the processor.
    CgStopEvent(9);
    EXPECT_EQ(stopsSent(), 1);
    const EffectTakeHooks& hooks = EffectTakeHooksGet();
    ASSERT_NE(hooks.setupEvent, nullptr);
    ASSERT_NE(hooks.takeEvent, nullptr);
    ASSERT_NE(hooks.destroyClock, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->pTYPE = EVENT_CLOCK;
        CgTakeRequest r = ownRequest(4);
        if (c.cueBySettings) hooks.setupEvent(page, &r, panel);
        else command(993, &r);
        ASSERT_NE(CgRunningClock(), nullptr);
        HANDLE thread = runningClockThread();
        ASSERT_NE(thread, nullptr);
        JrxTestClearLog();
        switch (c.ender) {
        case STOP:
            CgStopEvent(9);
            // The clock was the event: the processor is not told to stop.
            EXPECT_EQ(stopsSent(), 0);
            break;
        case STILL_CUE: {
            page->pTYPE = EVENT_STILL;
            CgTakeRequest still = ownRequest(5);
            command(993, &still);
            break;
        }
        case SETTINGS_STILL_TAKE: {
            page->pTYPE = EVENT_STILL;
            CgTakeRequest still = ownRequest(5);
            hooks.takeEvent(page, &still);
            break;
        }
        case SHUTDOWN: engine->shutdown(); break;
        }
        EXPECT_EQ(CgRunningClock(), nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        CloseHandle(thread);
        if (c.ender == SHUTDOWN) break;  // the table's last case
    }
}

}  // namespace
