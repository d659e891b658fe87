// The running clock: context, clock thread, duration thread and the cell
// composition of its text onto the video processor's clock surface.
#include "window/playout/clock.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "engine_util.h"
#include "jrx32.h"
#include "layout_runtime.h"
#include "line_layout.h"
#include "wrenmix.h"
#include "wrenmix_surface.h"
#include "window/playout/clock_element_edit.h"
#include "window/engine_state.h"
#include "window/view/view_update.h"

namespace {

void trace(const char* text) {
    char line[96];
    std::snprintf(line, sizeof line, "%s\n", text);
    OutputDebugStringA(line);
}

HANDLE h(void* p) { return static_cast<HANDLE>(p); }

// The pointer is cleared after closing, so a second call on the same field does nothing.
void closeHandle(void*& p) {
    if (p) CloseHandle(h(p));
    p = nullptr;
}

void freeImage(WrenImage*& image) {
    if (image) WrenImageFree(image);
    image = nullptr;
}

// The message is posted, not sent, so the clock thread doesn't wait for the view window to handle
// it.
void postEnd(ClockContext* c) {
    if (c->viewWindow) PostMessageA(static_cast<HWND>(c->viewWindow), CLOCK_MESSAGE_END, 0, 0);
}

// Waits for go (1) or quit (0).
int waitGoOrQuit(ClockContext* c) {
    HANDLE both[2] = {h(c->go), h(c->quit)};
    // A result other than go, a failed wait included, counts as quit. If both events are set, go
    // has the lower index and wins.
    return WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0 ? 1 : 0;
}

// One tick's value and the end mark.
uint32_t tickValue(ClockContext* c, int* atEnd) { return ClockValueAt(&c->s, ClockLocalTimeMs(), c->goTime, atEnd); }

// Text refresh and copy happen under one display lock, so the output view gets a whole tick. The
// surface change is announced only for periods of 100 ms or more.
void showTick(ClockContext* c, uint32_t value) {
    WrenDisplayLock();
    ClockRefreshText(c, value);
    if (c->outputView && c->canvas) {
        WrenImageCopy(c->outputView, c->canvas);
        if (c->tickPeriod >= 100) WrenSurfaceChanged(&c->outputRecord);
    }
    WrenDisplayUnlock();
}

// Makes its timer, signals ready and sleeps until go. After that each pass draws the current value
// and then waits for the next tick, a stop or a quit. The value is computed from the time of day
// and goTime rather than by counting ticks, so a late tick doesn't add up to an error.
DWORD WINAPI clockThread(void* arg) {
    auto* c = static_cast<ClockContext*>(arg);
    PeriodicTimer timer{};
    PeriodicTimerCreate(&timer);
    // Leaving before ready is set is what tells ClockStart of the failure: it also waits on the
    // thread handle, which becomes signalled when the thread ends.
    if (!timer.handle) {
        trace("Clock thread exit");
        return 0;
    }
    timer.period = c->tickPeriod > 0 ? c->tickPeriod : 1000;
    PeriodicTimerStart(&timer);
    SetEvent(h(c->ready));
    MSG m;
    // Earlier key presses dropped (a quit that comes instead is kept for the wait).
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            break;
        }
    }
    bool running = waitGoOrQuit(c);
    if (!running) trace("Clock quit");
    else trace("Clock go");
    GetAsyncKeyState(VK_ESCAPE);  // forget presses from before the go
    while (running) {
        int atEnd = 0;
        const uint32_t value = tickValue(c, &atEnd);
        showTick(c, value);
        // At the end value the thread stays alive and parks here. A new go resumes the loop with
        // the goTime that ClockGo has just stored.
        if (atEnd) {
            postEnd(c);
            SetEvent(h(c->done));
            if (!waitGoOrQuit(c)) break;
            continue;
        }
        // The low bit reports a press since the previous call, so a short press between two ticks
        // is still noticed. Pages of the engine's own kind ignore the key.
        if (c->requestKind != CG_REQUEST_OWN_PAGE && (GetAsyncKeyState(VK_ESCAPE) & 1)) {
            while (GetAsyncKeyState(VK_ESCAPE) & 0x8000) Sleep(10);
            trace("Clock online excape");
            postEnd(c);
            break;
        }
        HANDLE waits[3] = {h(timer.handle), h(c->stop), h(c->quit)};
        const DWORD w = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        // A tick loops to draw again, a stop parks the thread until go or quit, and quit or a
        // failed wait falls through to the break.
        if (w == WAIT_OBJECT_0) continue;
        if (w == WAIT_OBJECT_0 + 1) {
            SetEvent(h(c->done));
            trace("Clock stop");
            if (waitGoOrQuit(c)) continue;
        }
        break;
    }
    trace("Clock thread exit");
    PeriodicTimerCancel(&timer);
    return 0;
}

// Carries copies of the handles, so the duration thread never touches the ClockContext. The thread
// deletes it when it ends.
struct DurationRun {
    HANDLE cancel, quit;
    DWORD ms;
};

// Signals quit when the duration passes, unless cancelled first: the events
// it signals are never closed while it runs (ClockDestroy joins it first).
DWORD WINAPI durationThread(void* arg) {
    auto* r = static_cast<DurationRun*>(arg);
    if (WaitForSingleObject(r->cancel, r->ms) == WAIT_TIMEOUT) SetEvent(r->quit);
    delete r;
    return 0;
}

// The cancel is signalled before the join; otherwise the join would last for the rest of the
// duration. Must not be called from the duration thread itself.
void stopDurationThread(ClockContext* c) {
    if (!c->durationThread) return;
    SetEvent(h(c->durationCancel));
    WaitForSingleObject(h(c->durationThread), INFINITE);
    closeHandle(c->durationThread);
}

}  // namespace

// Milliseconds since local midnight: 13:05:07.250 gives ((13 * 60 + 5) * 60 + 7) * 1000 + 250 =
// 47107250. The value starts again from 0 at midnight.
uint32_t ClockLocalTimeMs() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return ((uint32_t(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
}

ClockContext*& CgRunningClock() {
    static ClockContext* running = nullptr;
    return running;
}

void CgDestroyRunningClock() {
    // A reference to the shared pointer, so clearing it below also clears it for the other users
    // of CgRunningClock.
    ClockContext*& c = CgRunningClock();
    if (c) ClockDestroy(c);
    c = nullptr;
}

ClockContext* ClockCreate(int ntsc) {
    auto* c = static_cast<ClockContext*>(CgMemAlloc(sizeof(ClockContext)));
    if (!c) return nullptr;
    // ClockDestroy relies on this zeroing: it frees what isn't null, so it can also take a context
    // whose events were only partly created.
    std::memset(c, 0, sizeof *c);
    c->ntsc = ntsc ? 1 : 0;
    c->viewWindow = CgEngine().viewWindow;
    // The events are auto-reset: one signal releases one wait and is then used up.
    void** events[6] = {&c->go, &c->ready, &c->stop, &c->quit, &c->done, &c->durationCancel};
    for (void** e : events) {
        *e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!*e) {
            ClockDestroy(c);
            return nullptr;
        }
    }
    return c;
}

char* ClockFormatText(ClockContext* c, LAYOUT_REC* page, char* out, int size) {
    if (!out || size <= 0) return out;
    ClockLoadSettingsFromPage(page, &c->s);
    // Modes up to CLOCK_MODE_24H show the time of day, the others their start value.
    const uint32_t value = c->s.mode <= CLOCK_MODE_24H ? ClockLocalTimeMs() : c->s.startValue;
    return ClockComposeText(&c->s, value, out, size_t(size));
}

int ClockStart(ClockContext* c, LAYOUT_REC* page, const CgTakeRequest* request) {
    if (!c || !page) return 0;
    const uint32_t bits = request ? request->channels : 0;
    // The lowest set channel bit wins: bits 6 (2 and 4) give mode 2, and no known bit gives mode
    // 1.
    const int mode = (bits & 1) ? 1 : (bits & 2) ? 2 : (bits & 4) ? 3 : 1;
    JRX(29, mode, intptr_t(&c->outputRecord));
    ClockLoadSettingsFromPage(page, &c->s);
    c->pageCopy = static_cast<LAYOUT_REC*>(CgMemAlloc(sizeof(LAYOUT_REC)));
    if (!c->pageCopy) {
        ClockDestroy(c);
        return 0;
    }
    std::memcpy(c->pageCopy, page, sizeof(LAYOUT_REC));
    LayoutClearRuntimeState(c->pageCopy);
    c->duration = request ? request->frames : 0;
    c->requestKind = request ? request->kind : 0;
    // The images are rendered with the live page's run (the copy has no work
    // block); the copy loses the clock's characters so that it renders without.
    TE_RECORD* text = nullptr;
    if (GE_RECORD* ge = ClockFindElement(page, nullptr, nullptr)) {
        c->elementX = ge->gCrsr[0];
        c->elementY = ge->gCrsr[1];
        // An index outside the page's cells leaves text null, and the images are then prepared
        // without a text run.
        if (ge->TEFirst >= 0 && ge->TEFirst < LAYOUT_CELLS) text = LayoutRec<TE_RECORD>(page, ge->TEFirst);
        if (text) {
            c->marginX = c->marginY = TEGetExtShadowOffset(page, text);
            // The shadow margin is added above and below: a text height of 40 with a margin of 3
            // gives 46.
            c->height = text->txHeight + 2 * c->marginY;
        }
    }
    ClockTakeElement(c->pageCopy);
    std::snprintf(c->lastText, sizeof c->lastText, "%s", c->s.working);
    ClockPrepareImagesOnPage(c, page, text);
    c->tickPeriod = ClockTickPeriod(c->s.working, (c->s.flags & CLOCK_FLAG_LEADING_ZEROS) != 0);
    DWORD id = 0;
    c->thread = CreateThread(nullptr, 4096, clockThread, c, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (!c->thread) {
        ClockDestroy(c);
        return 0;
    }
    c->threadId = id;
    SetThreadPriority(h(c->thread), THREAD_PRIORITY_HIGHEST);
    // The ready event, or the end of a thread that could not make its timer.
    HANDLE waits[2] = {h(c->ready), h(c->thread)};
    // Ready has the lower index, so it is the answer whenever the thread got as far as signalling
    // it.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) return 1;
    ClockDestroy(c);  // the thread ended without its timer
    return 0;
}

void ClockGo(ClockContext* c) {
    if (!c) return;
    // Stored before the event is set, because the clock thread reads it as soon as it wakes.
    c->goTime = ClockLocalTimeMs();
    SetEvent(h(c->go));
    if (c->threadId) AttachThreadInput(c->threadId, GetCurrentThreadId(), TRUE);
    if (!c->duration) return;
    // A duration still running from an earlier go would otherwise signal quit in the middle of
    // this run.
    stopDurationThread(c);
    // If the earlier thread ended by timeout, nobody consumed the cancel signal, and it would end
    // the new duration at once.
    ResetEvent(h(c->durationCancel));
    // The sign is dropped. 250 frames last 10000 ms at 25 frames a second; 300 frames last 10010
    // ms at 29.97.
    const int frames = c->duration < 0 ? -c->duration : c->duration;
    auto* r = new DurationRun{h(c->durationCancel), h(c->quit),
                              DWORD(double(frames) * 1000.0 / (c->ntsc ? 29.97 : 25.0))};
    c->durationThread = CreateThread(nullptr, 4096, durationThread, r, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // With no thread to take ownership of the record, it is freed here.
    if (!c->durationThread) delete r;
}

// The order matters: the duration thread goes first because it signals quit, then the clock
// thread, and only then the events, images and page copy that thread uses. The caller's pointer is
// invalid afterwards.
void ClockDestroy(ClockContext* c) {
    if (!c) return;
    stopDurationThread(c);
    if (c->thread) {
        SetEvent(h(c->quit));
        // A tick's work is bounded: keep waiting, nothing may be freed under it.
        while (WaitForSingleObject(h(c->thread), 10000) == WAIT_TIMEOUT) trace("Clock thread slow to end");
        closeHandle(c->thread);
    }
    freeImage(c->outputView);
    void** events[6] = {&c->go, &c->ready, &c->stop, &c->quit, &c->done, &c->durationCancel};
    for (void** e : events) closeHandle(*e);
    freeImage(c->canvasView);
    freeImage(c->canvas);
    WrenImage** backs[6] = {&c->amFill, &c->amKey, &c->pmFill, &c->pmKey, &c->baseFill, &c->baseKey};
    for (WrenImage** b : backs) freeImage(*b);
    for (int i = 0; i < 10; ++i) {
        freeImage(c->keyDigits[i]);
        freeImage(c->fillDigits[i]);
    }
    if (c->pageCopy) CgMemFree(c->pageCopy);
    CgMemFree(c);
}
