// The sequencer's shared run time source: the entered time that runs of the job
// count from. The event bar sets it from its time field; the live clock and the run
// read it.
#pragma once
#include "timecode/timecode.h"

struct RollTimeSource {
    Timecode value = 0;
};

// The shared source; made on first use when create is set, else null until then.
RollTimeSource* RollSharedTimeSource(bool create);
// Releases the shared source (the event bar's end).
void RollReleaseTimeSource();
