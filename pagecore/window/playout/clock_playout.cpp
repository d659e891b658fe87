// The clock's rows of the playout and of the stop and done exports.
#include "window/playout/clock_playout.h"

#include <windows.h>

#include <cstring>

#include "window/playout/clock.h"
#include "window/engine_state.h"

int ClockPlayoutSetup(LAYOUT_REC* page, const CgTakeRequest* request) {
    CgDestroyRunningClock();
    if (!page) return 0;
    CgEngineHooks().destroyClock = CgDestroyRunningClock;  // shutdown ends it too
    ClockContext* c = ClockCreate(page->pYLINES < 500);
    if (!c) return 0;  // no memory: the event goes on without a clock
    CgTakeRequest own;
    if (request) std::memcpy(&own, request, sizeof own);
    else std::memset(&own, 0, sizeof own);
    own.frames = 0;
    own.kind = CG_REQUEST_OWN_PAGE;
    if (!ClockStart(c, page, &own)) return 0;  // the clock is freed
    CgRunningClock() = c;
    return 1;
}

int32_t ClockPlayoutTake(const CgTakeRequest* request, JrxPoll poll) {
    JRX(12, 1, intptr_t(request));
    ClockContext* c = CgRunningClock();
    int32_t answer = 0;
    if (c) {
        ClockGo(c);
        while (poll) {
            Sleep(10);
            answer = poll();
            if (answer == 1 || answer == 7) break;
        }
    }
    CgDestroyRunningClock();
    return answer;
}

void ClockPlayoutAppTake() {
    JRX(12, 1, 0);
    if (ClockContext* c = CgRunningClock()) ClockGo(c);
}

int ClockStopIfRunning() {
    if (!CgRunningClock()) return 0;
    CgDestroyRunningClock();
    return 1;
}

int ClockIsDoneIfRunning(int* done) {
    ClockContext* c = CgRunningClock();
    if (!c) return 0;
    if (done) *done = WaitForSingleObject(static_cast<HANDLE>(c->done), 0) == WAIT_OBJECT_0;
    return 1;
}
