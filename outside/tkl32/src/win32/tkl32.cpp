// The timer layer: time code readers over the performance counter, and the wait that
// runs the calling thread's messages and calls back once per frame.
#include "tkl32.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace {

// The count is not stored but worked out from these fields when asked for, by FramesOf. A preset
// has to set base, preset and manual together.
struct Reader {
    int32_t handle = 0;
    int32_t rate = 30;
    int64_t base = 0;      // performance counter at the last preset
    int32_t preset = 0;    // frame count at the last preset
    int32_t manual = 0;    // frames the manual clock has advanced since then
};

// Guards the readers, the schedule and the log. It is not recursive and Log takes it too, so the
// entries below close their locked block before they call Log.
std::mutex s_lock;
std::vector<Reader> s_readers;
// Counts up from 0x100, so 0 stays free to mean no reader. TklTestReset leaves it alone, so an old
// handle does not come to name a new reader.
int32_t s_nextHandle = 0x100;
// Rate of the last reader opened. Waits without a reader run at it, even after that reader is
// closed.
int32_t s_lastRate = 30;
bool s_noReader = false;
bool s_manual = false;
int32_t s_manualTicks = 0;  // the manual clock of waits without a reader

struct Scheduled {
    int32_t tick;
    int kind;  // 0 key, 1 GPI, 2 posted message
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Scheduled> s_scheduled;
std::vector<TklCallRecord> s_log;

// Takes s_lock itself. After 65536 entries further calls are dropped and the earliest are kept.
void Log(int32_t ordinal, int32_t a, int32_t b, int32_t c, int32_t d, int32_t result)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (s_log.size() < 65536)
        s_log.push_back({ordinal, {a, b, c, d}, result});
}

int64_t Counter()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

// Used as a divisor, so it is held at 1 or more.
int64_t Frequency()
{
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart > 0 ? v.QuadPart : 1;
}

// The caller must hold s_lock and drop the pointer with it, since opening or closing a reader can
// move the elements.
Reader* Find(int32_t handle)
{
    for (Reader& r : s_readers)
        if (r.handle == handle)
            return &r;
    return nullptr;
}

// Needs s_lock held. Multiplying before dividing keeps part seconds: with preset 100, rate 25 and
// 1.5 seconds gone, 37.5 is cut to 37 and the count is 137.
int32_t FramesOf(const Reader& r)
{
    if (s_manual)
        return r.preset + r.manual;
    const int64_t elapsed = Counter() - r.base;
    return r.preset + int32_t(elapsed * r.rate / Frequency());
}

// The frame count a wait reads: its reader's, or the tick count's without one.
bool WaitFrames(int32_t reader, int32_t* frames, int32_t* rate)
{
    std::lock_guard<std::mutex> g(s_lock);
    // Without a reader 1500 ms at rate 30 give 45 frames. The product is taken in 64 bits because
    // it would soon pass 32.
    if (reader) {
        Reader* r = Find(reader);
        if (!r)
            return false;
        *frames = FramesOf(*r);
        *rate = r->rate;
        return true;
    }
    *rate = s_lastRate;
    *frames = s_manual ? s_manualTicks : int32_t(uint64_t(GetTickCount()) * uint64_t(s_lastRate) / 1000u);
    return true;
}

void AdvanceManualClock()
{
    std::lock_guard<std::mutex> g(s_lock);
    for (Reader& r : s_readers)
        ++r.manual;
    ++s_manualTicks;
}

// Delivers what the tests scheduled for this tick; whether a GPI input came.
bool DeliverScheduled(int32_t tick)
{
    // Due entries are moved out under the lock and posted after it is released. Each fires once,
    // in whichever wait first reaches its tick.
    std::vector<Scheduled> due;
    {
        std::lock_guard<std::mutex> g(s_lock);
        for (auto it = s_scheduled.begin(); it != s_scheduled.end();) {
            if (it->tick == tick) {
                due.push_back(*it);
                it = s_scheduled.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool gpi = false;
    for (const Scheduled& s : due) {
        if (s.kind == 0)
            PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, s.wParam, 1);
        else if (s.kind == 1)
            gpi = true;
        else
            PostMessageA(s.window, s.message, s.wParam, s.lParam);
    }
    return gpi;
}

// Each turn runs in a fixed order: tick, messages, GPI, duration. It returns 1 for a missing
// reader or WM_QUIT, 2 when the time is up, else the callback's own value. s_lock is not held
// during callbacks, so they may call the other entries.
int32_t RunWait(int32_t reader, int32_t mask, int32_t frames, TklCallback callback, int32_t target)
{
    int32_t start = 0, rate = 30;
    if (!WaitFrames(reader, &start, &rate))
        return 1;
    // ticks counts callbacks, not frames: if the thread is late and the count jumps by 3, there is
    // one tick with the new count.
    int32_t last = start, ticks = 0;
    bool gpi = false;
    for (;;) {
        if (s_manual) {
            AdvanceManualClock();
        } else {
            // Sleep until the next frame or the next message, whichever comes first.
            const DWORD period = DWORD(1000 / (rate > 0 ? rate : 30));
            // The period is 33 ms at rate 30 and 40 ms at 25. A message ends the sleep early; the
            // count may then be unchanged and no tick is given.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, period ? period : 1, QS_ALLINPUT);
        }
        int32_t now = 0;
        if (!WaitFrames(reader, &now, &rate))
            return 1;  // the reader was closed during the wait
        // Tests for a change, not a rise, so presetting the reader backwards still gives a tick.
        if (now != last) {
            last = now;
            ++ticks;
            // The call stands first so that a waiting GPI input cannot short-circuit it.
            gpi = DeliverScheduled(ticks) || gpi;
            if (const int32_t r = callback(TKL_TICK, now, target))
                return r;
        }
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the caller's own message loop also sees the quit.
                PostQuitMessage(int(m.wParam));
                return 1;
            }
            if (m.message == WM_KEYDOWN && (mask & TKL_KEYS)) {
                if (const int32_t r = callback(TKL_KEYS, int32_t(m.wParam), target))
                    return r;
                continue;
            }
            DispatchMessageA(&m);
        }
        // Cleared even when the mask does not ask for GPI, so such an input is lost and not kept
        // for later.
        if (gpi) {
            gpi = false;
            if (mask & TKL_GPI)
                if (const int32_t r = callback(TKL_GPI, 0, target))
                    return r;
        }
        // Checked last, so the final frame still gets its tick. From 100 with 30 frames, the wait
        // ends once the count is 130 or more.
        if ((mask & TKL_DURATION) && now - start >= frames)
            return 2;
    }
}

}  // namespace

extern "C" {

int32_t TklWait(int32_t reader, int32_t mask, int32_t frames, TklCallback callback, int32_t target)
{
    // Logged after the wait, so calls made inside the callback come earlier in the log.
    const int32_t r = callback ? RunWait(reader, mask, frames, callback, target) : 0;
    Log(1, reader, mask, frames, target, r);
    return r;
}

int32_t TklOpenReader(int32_t reserved, const char* settingsFile, int32_t rate, int32_t reserved2)
{
    (void)settingsFile;
    int32_t handle = 0;
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (!s_noReader) {
            Reader r;
            r.handle = handle = s_nextHandle++;
            r.rate = rate == 2 ? 25 : 30;
            // The count starts at 0 from this moment.
            r.base = Counter();
            s_lastRate = r.rate;
            s_readers.push_back(r);
        }
    }
    Log(2, reserved, 0, rate, reserved2, handle);
    return handle;
}

int32_t TklReaderFrames(int32_t reader)
{
    int32_t frames = 0;
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (Reader* r = Find(reader))
            frames = FramesOf(*r);
    }
    Log(3, reader, 0, 0, 0, frames);
    return frames;
}

// A wait running on this reader ends with 1 at its next turn. An unknown handle is just logged.
void TklCloseReader(int32_t reader)
{
    {
        std::lock_guard<std::mutex> g(s_lock);
        for (auto it = s_readers.begin(); it != s_readers.end(); ++it)
            if (it->handle == reader) {
                s_readers.erase(it);
                break;
            }
    }
    Log(4, reader, 0, 0, 0, 0);
}

int32_t TklPresetReader(int32_t reader, int32_t frames, int32_t reserved)
{
    int32_t ok = 0;
    {
        std::lock_guard<std::mutex> g(s_lock);
        if (Reader* r = Find(reader)) {
            // Moving base to now drops the time already counted; otherwise it would be added on
            // top of the new preset.
            r->preset = frames;
            r->base = Counter();
            r->manual = 0;
            ok = 1;
        }
    }
    Log(6, reader, frames, reserved, 0, ok);
    return ok;
}

void TklTestNoReader(int32_t on) { s_noReader = on != 0; }
void TklTestManualClock(int32_t on) { s_manual = on != 0; }

void TklTestKeyAt(int32_t tick, int32_t virtualKey)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_scheduled.push_back({tick, 0, nullptr, 0, WPARAM(virtualKey), 0});
}

void TklTestGpiAt(int32_t tick)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_scheduled.push_back({tick, 1, nullptr, 0, 0, 0});
}

void TklTestPostAt(int32_t tick, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_scheduled.push_back({tick, 2, static_cast<HWND>(window), message, wParam, lParam});
}

int32_t TklTestCallCount(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    return int32_t(s_log.size());
}

int32_t TklTestCall(int32_t index, TklCallRecord* out)
{
    std::lock_guard<std::mutex> g(s_lock);
    if (index < 0 || size_t(index) >= s_log.size() || !out)
        return 0;
    *out = s_log[size_t(index)];
    return 1;
}

void TklTestReset(void)
{
    std::lock_guard<std::mutex> g(s_lock);
    s_log.clear();
    s_scheduled.clear();
    s_readers.clear();
    s_noReader = s_manual = false;
    s_manualTicks = 0;
    s_lastRate = 30;
}

}  // extern "C"
