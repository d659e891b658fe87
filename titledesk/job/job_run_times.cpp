// The events' start time codes before a run, from their triggers and durations.
#include <stdint.h>

#include "job/job_host.h"
#include "job/job_operations.h"
#include "timecode/timecode.h"

namespace {

enum { kTriggerTimed = 1, kTriggerTimeCode = 3 };

int32_t EventTrigger(const CJobEvent* event)
{
    // The trigger is read from the event's first line only. With no line, no cell 23 or a value
    // outside 0 to 4, it counts as 0, so the event gets no start time.
    const CJobCell* cell = event->m_firstLine ? event->m_firstLine->FindCell(23) : nullptr;
    const int32_t value = cell ? static_cast<const CValueCell*>(cell)->m_value : 0;
    return value >= 0 && value <= 4 ? value : 0;
}

// The event's frames: its lines' frames cells (a speed in place of frames counts 0).
int32_t EventFrames(const CJobEvent* event)
{
    // The sum is 64-bit so that many long lines cannot overflow it; the result is capped at
    // INT32_MAX.
    int64_t frames = 0;
    for (const CJobAction* a = event->m_firstLine; a; a = a->m_next)
        if (const CJobCell* c = a->FindCell(4)) {
            const int32_t f = static_cast<const CFramesCell*>(c)->m_frames;
            if (f > 0)
                frames += f;
        }
    return frames > INT32_MAX ? INT32_MAX : int32_t(frames);
}

}  // namespace

void JobComputeRunTimes(int flag, int32_t offset, int direction)
{
    (void)flag;
    Timecode running = 0;
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next) {
        switch (EventTrigger(e)) {
        case kTriggerTimed:
            e->m_startTime = running;
            break;
        case kTriggerTimeCode:
            // The offset shifts this event's start only; the running time stays as it was for the
            // events that follow.
            e->m_startTime = direction ? TimecodeSubtract(running, offset) : TimecodeAdd(running, offset);
            break;
        default:
            e->m_startTime = -1;
            break;
        }
        // Events without a start time still add their duration. With events of 100, 0 and 50
        // frames, all timed, the starts stand at 0, 100 and 100 frames.
        if (const int32_t frames = EventFrames(e))
            running = TimecodeAdd(running, TimecodeFromFrames(frames));
    }
}
