// What the host table's entries share: the line an entry acts on, the parked
// pointers, and the fields of delivered DVE and switcher data.
#pragma once
#include <stddef.h>
#include <stdint.h>

class CJobAction;

// CallbackTargetLine, else the current take line; a header stands for the first
// page line of its event.
CJobAction* JobHostTableLine();
// Whether the line suits the application mode (and the sequencer's edit target).
bool JobLineSuitsMode(const CJobAction* line);
void JobParkPointer(int code, void* value);

// DVE and switcher data (the line's main block): time stamp, duration in frames,
// effect number (16-bit, 0xFFFF none) and a 64-character label; page effect data
// carries its duration at the same place.
enum : size_t {
    kDveTimeStamp = 28,
    kDveDuration = 32,
    kDveEffect = 40,
    kDveLabel = 44,
    kDveLabelEnd = 108,
};
