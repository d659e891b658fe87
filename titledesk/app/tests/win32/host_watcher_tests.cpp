// The host watcher thread over windows of this process standing in for the main
// frame and the editing host: what it ends, what it leaves alone, and how fast the
// shutdown stops it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "hostlink/core/host_protocol.h"

namespace {

std::atomic<int> g_closeRequests{0};

LRESULT CALLBACK frameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The test for a nonzero message matters: while g_uHostMessage is 0 it would otherwise equal
    // WM_NULL.
    if (m == g_uHostMessage && m && wp == EditorNotifyProtocol::HNX_CLOSE_QCG && lp == 1) ++g_closeRequests;
    return DefWindowProcA(w, m, wp, lp);
}

HWND makeWindow(const char* title, bool frame) {
    // A static local is set up once, so the class is registered a single time however many windows
    // the tests make.
    static const ATOM cls = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = frameProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "td_watched_frame";
        return RegisterClassA(&c);
    }();
    (void)cls;
    return CreateWindowA(frame ? "td_watched_frame" : "STATIC", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Publishes a hidden frame for the watcher and puts the shared globals back afterwards. A test
// sets the host type and host window first and then starts the watcher, which reads them from its
// own thread.
class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_hostWatcherTiming;
        g_hostWatcherTiming = HostWatcherTiming{0, 0, 5};
        g_bHostGone = 0;
        g_closeRequests = 0;
        frame = makeWindow("watched frame", true);
        g_watchedFrame.frame = frame;
        g_watchedFrame.editorBar = true;
    }
    void TearDown() override {
        // The thread is stopped first, while the frame it looks at still exists; then the frame is
        // withdrawn and only then destroyed.
        StopHostWatcher();
        ClearWatchedFrame();
        if (frame) DestroyWindow(frame);
        g_hostWatcherTiming = saved;
        g_bHostGone = 0;
        theAppState.m_nHostType = 0;
    }
    // The type and its message are set together, because frameProc recognises a close request by
    // g_uHostMessage.
    void host(int type) {
        theAppState.m_nHostType = type;
        g_uHostMessage = HostMessageFor(type);
    }
    // Pumps this thread's messages for about ms milliseconds, or until done says so.
    template <class Done>
    bool pumpUntil(int ms, Done done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (done()) return true;
            // Wakes for a message or after 5 ms, so the condition is asked again even when no
            // message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        // Asked once more, so that a condition met during the last wait still counts.
        return done();
    }
    HostWatcherTiming saved;
    HWND frame = nullptr;
};

}  // namespace

TEST_F(Watcher, AHiddenFrameWhoseHostWindowWentEndsTheHostLinkOnce) {
    host(1);
    HWND gone = makeWindow("host", false);
    // Leaves a handle that once named a window and no longer does, which is how a vanished host
    // looks to the watcher.
    DestroyWindow(gone);
    g_watchedFrame.hostWindow = gone;
    StartHostWatcher();
    // The frame belongs to this thread, so the watcher's request is counted only while messages
    // are pumped here.
    EXPECT_TRUE(pumpUntil(3000, [] { return g_closeRequests.load() > 0; }));
    EXPECT_EQ(g_bHostGone.load(), 1);
    EXPECT_TRUE(pumpUntil(1000, [this] { return IsWindowVisible(frame) != FALSE; }));
    EXPECT_TRUE(pumpUntil(1000, [] { return !HostWatcherRunning(); }));  // it stops itself
    // The watcher has ended by now; the extra 50 ms would bring out a second request still in the
    // queue.
    pumpUntil(50, [] { return false; });
    EXPECT_EQ(g_closeRequests.load(), 1);
}

TEST_F(Watcher, LeavesTheHostAloneWhenItsChecksSayItLives) {
    struct Case {
        const char* what;
        int host;
        bool visible;
        bool parentKnown;
        const char* otherWindow;  // a top-level window that keeps the host alive
    };
    const Case cases[] = {
        {"visible frame", 1, true, false, nullptr},
        {"11 with a Ravelle window", 11, false, false, "RAVELLE Studio"},
        {"9 without a parent", 9, false, false, nullptr},
        {"12 without a parent", 12, false, false, nullptr},
        {"14 without a parent", 14, false, false, nullptr},
        {"stand-alone", 0, false, true, nullptr},
    };
    HWND gone = makeWindow("host", false);
    DestroyWindow(gone);
    for (const Case& c : cases) {
        host(c.host);
        g_closeRequests = 0;
        g_bHostGone = 0;
        ShowWindow(frame, c.visible ? SW_SHOWNA : SW_HIDE);
        HWND other = c.otherWindow ? makeWindow(c.otherWindow, false) : nullptr;
        g_watchedFrame.hostWindow = gone;
        // A dead handle means the parent was known and is gone, while null means none was ever
        // known. The stand-alone row shows that even a gone parent ends nothing there.
        g_watchedFrame.hostParent = c.parentKnown ? gone : nullptr;
        StartHostWatcher();
        // Expected to run its full time; it returns early only when a request has already spoilt
        // the row.
        pumpUntil(150, [] { return g_closeRequests.load() > 0; });  // some thirty passes
        EXPECT_EQ(g_closeRequests.load(), 0) << c.what;
        EXPECT_EQ(g_bHostGone.load(), 0) << c.what;
        // The watcher must have ended before the next row changes the facts it reads.
        EXPECT_TRUE(StopHostWatcher(1000)) << c.what;
        if (other) DestroyWindow(other);
    }
}

// A stop is answered inside the watcher's waits: well under its 500 ms settle
// wait, with room for a loaded machine.
TEST_F(Watcher, StopsWithoutWaitingOutTheSettleWhileTheHostWindowGoes) {
    host(1);
    g_hostWatcherTiming = HostWatcherTiming{20, 500, 1000};  // the program's own waits
    long long worst = 0;
    for (int i = 0; i < 200; ++i) {
        HWND hostWindow = makeWindow("host", false);
        g_watchedFrame.hostWindow = hostWindow;
        StartHostWatcher();
        // Every other round gives up the processor first, so the window's end and the stop meet
        // the watcher at varying points.
        if (i % 2) std::this_thread::yield();
        DestroyWindow(hostWindow);
        // Timed from after the window is gone, so only the stop itself is measured.
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(StopHostWatcher()) << i;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        worst = ms > worst ? ms : worst;
        EXPECT_FALSE(HostWatcherRunning()) << i;
    }
    // The limit lies below the 500 ms settle, so a single stop that sat it out would fail the
    // test.
    EXPECT_LT(worst, 400);
    // The short waits: the watcher is inside its passes when it is stopped.
    g_hostWatcherTiming = HostWatcherTiming{0, 0, 1};
    ShowWindow(frame, SW_SHOWNA);  // visible: the passes run but end nothing
    for (int i = 0; i < 200; ++i) {
        HWND hostWindow = makeWindow("host", false);
        g_watchedFrame.hostWindow = hostWindow;
        StartHostWatcher();
        // Waits of 0, 1 and 2 ms in turn spread the stops over different points of a pass.
        Sleep(i % 3);
        DestroyWindow(hostWindow);
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(StopHostWatcher()) << i;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        worst = ms > worst ? ms : worst;
    }
    EXPECT_LT(worst, 400);
}

TEST_F(Watcher, EndsWhenTheFrameIsNoLongerPublished) {
    host(1);
    // The frame doubles as its own living host window, so withdrawing it is the one reason left
    // for the watcher to end.
    g_watchedFrame.hostWindow = frame;  // alive: nothing to end
    ShowWindow(frame, SW_HIDE);
    StartHostWatcher();
    ClearWatchedFrame();
    EXPECT_TRUE(pumpUntil(1000, [] { return !HostWatcherRunning(); }));
    EXPECT_EQ(g_closeRequests.load(), 0);
}
