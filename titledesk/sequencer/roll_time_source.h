// The sequencer's side of the shared run time source (the playout's run clock, a
// time code reader): the event bar sets it from its entered time, the live clock and
// the run read it.
#pragma once
#include "playout/playout.h"

// The shared source; made on first use when create is set, else null until then.
CTimeSource* RollSharedTimeSource(bool create);
// Deletes the shared source (the live clock's end, the event bar's end).
void RollReleaseTimeSource();
