// The clock's share of the playout of page events and of the stop and done
// exports: the engine keeps at most one running clock.
#pragma once
#include <stdint.h>

#include "jrx32.h"
#include "layout_rec.h"
#include "take_request.h"

// Set-up of a Clock page after its frame is loaded and cued: ends a running
// clock, creates one (29.97 frames a second below 500 lines, else 25) and
// starts it for the engine's own page (duration 0, kind 0x8000). 1 when the
// clock waits for its take.
int ClockPlayoutSetup(LAYOUT_REC* page, const CgTakeRequest* request);
// The take of the engine's own Clock page: takes the cued still (operation 12,
// 1), lets the clock go and calls the poll every 10 ms until it answers 1 (Esc)
// or 7 (the end message), then ends the clock. The poll's last answer.
int32_t ClockPlayoutTake(const CgTakeRequest* request, JrxPoll poll);
// The take of a host page: takes the cued still and lets the clock go.
void ClockPlayoutAppTake();
// 1 when a clock was running and has been ended (CgStopEvent tests this first).
int ClockStopIfRunning();
// 1 when a clock is running, with *done = its done event was signalled (tested
// without waiting); 0 without a clock (CgIsEventDone asks the processor then).
int ClockIsDoneIfRunning(int* done);
