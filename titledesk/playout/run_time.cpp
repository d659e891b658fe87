// The run clock (the timer layer's time code reader, or the PC's tick count), its
// waits and the callback the timer layer calls during them, and the millisecond
// conversions at the current frame rate.
#include <stdio.h>

#include "playout/playout.h"

// Run time is held as packed timecodes, with hours, minutes, seconds and frames in a byte each,
// and is read through g_runTimeSource. The reader source asks the timer layer for frame counts and
// falls back to the base class's tick arithmetic when no reader opened. During a wait,
// RunWaitCallback turns tick, key and GPI events into panel updates and answers whether to go on,
// release or stop. It works with the global panel pointer and the g_runStop flag, both of which
// can change while a wait is in progress.
CTimeSource* g_runTimeSource = nullptr;

int32_t RunFrameRate() { return TimecodeGetFrameRate(); }

// Splits from the largest unit down and drops any part of a frame. At 30 frames, 3661500 ms gives
// 1 h, 1 min, 1 s and a rest of 500 ms, which is 15 frames, packed as 0x0101010F.
Timecode MsToTimecode(int32_t ms)
{
    if (ms < 0)
        ms = 0;
    const int32_t rate = RunFrameRate();
    const int32_t hours = ms / 3600000;
    int32_t rest = ms % 3600000;
    const int32_t minutes = rest / 60000;
    rest %= 60000;
    const int32_t seconds = rest / 1000;
    rest %= 1000;
    const int32_t frames = rest * rate / 1000;
    return (hours << 24) | (minutes << 16) | (seconds << 8) | frames;
}

// The frame part is multiplied before the division so that it keeps its milliseconds: 15 frames at
// 30 give 500. The frame rate must not be zero.
int32_t TimecodeToMs(Timecode t)
{
    return TimecodeFrames(t) * 1000 / RunFrameRate() + TimecodeSeconds(t) * 1000 + TimecodeMinutes(t) * 60000 +
           TimecodeHours(t) * 3600000;
}

// ---------------------------------------------------------------- time sources

CTimeSource::CTimeSource() : m_startTick(Playout().TickCount()) {}

// The subtraction is unsigned, so the difference stays right when the tick count wraps past zero.
Timecode CTimeSource::Now() { return MsToTimecode(int32_t(Playout().TickCount() - m_startTick)); }

// Moves the start back by t so that Now() continues from t: at tick 10000, setting one second puts
// the start at 9000.
void CTimeSource::SetTime(Timecode t) { m_startTick = Playout().TickCount() - uint32_t(TimecodeToMs(t)); }

// The base source has nothing to wait on: it returns 0 at once and never calls the callback.
int32_t CTimeSource::Wait(int32_t, Timecode, int32_t (*)(int32_t, int32_t, int32_t), Timecode) { return 0; }

CReaderTimeSource::CReaderTimeSource()
{
    // Rate code 1 goes with 30 frames and code 2 with any other rate. A result of 0 counts as no
    // reader in the methods below.
    m_reader = Playout().TimerOpen(RunFrameRate() == 30 ? 1 : 2);
}

CReaderTimeSource::~CReaderTimeSource()
{
    if (m_reader)
        Playout().TimerClose(m_reader);
}

Timecode CReaderTimeSource::Now()
{
    return m_reader ? TimecodeFromFrames(Playout().TimerFrames(m_reader)) : CTimeSource::Now();
}

void CReaderTimeSource::SetTime(Timecode t)
{
    if (m_reader)
        Playout().TimerPreset(m_reader, TimecodeToFrames(t));
    else
        CTimeSource::SetTime(t);
}

// The duration goes over as a frame count but the target stays a packed Timecode, the form
// RunWaitCallback calculates with.
int32_t CReaderTimeSource::Wait(int32_t mask, Timecode duration, int32_t (*callback)(int32_t, int32_t, int32_t),
                                Timecode target)
{
    // Without a reader the layer still waits, ticking from the system tick count.
    return Playout().TimerWait(m_reader, mask, TimecodeToFrames(duration), callback, target);
}

Timecode RunClockNow() { return g_runTimeSource ? g_runTimeSource->Now() : 0; }

// ---------------------------------------------------------------- the wait callback

namespace {

// Only compared with g_jobRunPanel, never dereferenced, so it may outlive the panel it points to.
// Null turns the comparison off.
CJobRunPanel* s_waitPanel = nullptr;

void ShowTime(CJobRunPanel* panel, int id, Timecode t)
{
    char text[kTimecodeTextChars];
    panel->SetField(id, TimecodeFormat(text, t, 0));
}

}  // namespace

void RunWaitSetPanel(CJobRunPanel* panel) { s_waitPanel = panel; }

int32_t RunWaitCallback(int32_t event, int32_t value, int32_t target)
{
    CJobRunPanel* panel = g_jobRunPanel;
    // The panel can be destroyed or replaced during a wait. This test must come before the panel
    // is used, and it ends a wait that belongs to another panel.
    if (s_waitPanel && panel != s_waitPanel)
        return kWaitStop;
    const bool running = panel && panel->running;
    // A stop request outranks every event. The video processor is called from here only when no
    // panel run is in progress.
    if (g_runStop) {
        if (!running)
            Playout().Jrx(1, 100, 1);
        return kWaitStop;
    }
    switch (event) {
    case kWaitTick: {
        if (!panel)
            return kWaitGoOn;
        panel->current = TimecodeFromFrames(value);
        const bool live = panel->liveUpdate != 0;
        if (live)
            ShowTime(panel, kPanelTimecode, panel->current);
        // A negative start timecode counts as zero, so elapsed then equals the current time.
        panel->elapsed = TimecodeSubtract(panel->current, panel->startTimecode < 0 ? 0 : panel->startTimecode);
        if (live)
            ShowTime(panel, kPanelElapsed, panel->elapsed);
        const int trigger = panel->currentTrigger;
        if (trigger == kTriggerTimed || trigger == kTriggerTimeCode || trigger == kTriggerPcClock) {
            Timecode offset;
            int direction;
            Playout().TimecodeOffset(&offset, &direction);
            // The shifted aim feeds the time-left field alone; the wait's own target is untouched.
            // With target 10 s, current 5 s and offset 2 s, direction 0 shows 7 s and the other
            // direction 3 s. The PC clock trigger is never shifted, and direction 0 also leaves
            // the first line of a Timed run alone.
            Timecode aim = target;
            if (offset != 0) {
                if (direction == 0) {
                    if (trigger == kTriggerTimeCode || (trigger == kTriggerTimed && !panel->firstLine))
                        aim = TimecodeAdd(aim, offset);
                } else if (trigger != kTriggerPcClock) {
                    aim = TimecodeSubtract(aim, offset);
                }
            }
            if (live)
                ShowTime(panel, kPanelTimeLeft, TimecodeSubtract(aim, panel->current));
        }
        return kWaitGoOn;
    }
    case kWaitKeys:
        if (value == 0x1B) {  // Esc
            if (!running)
                Playout().Jrx(1, 100, 1);
            // The flag outlasts this wait, so a later callback stops as well while it is set.
            g_runStop = 1;
            return kWaitStop;
        }
        // Space releases only waits that an operator or a GPI is meant to end; with the other
        // triggers it is ignored.
        if (value == 0x20 && panel &&
            (panel->currentTrigger == kTriggerManual || panel->currentTrigger == kTriggerGpi)) {
            Playout().Jrx(1, 100, 0);
            return kWaitRelease;
        }
        return kWaitGoOn;
    case kWaitGpi:
        return kWaitRelease;
    default:
        return kWaitGoOn;
    }
}

// ---------------------------------------------------------------- the Timed trigger

bool TimedTriggerStep(TimedStep* s, Timecode offset, int direction)
{
    // Target ahead: elapsed is the distance before the offset is applied. With current 5 s, target
    // 10 s, offset 2 s and direction 0, elapsed is 5 s and the target becomes 8 s.
    if (s->target > s->current) {
        s->elapsed = TimecodeSubtract(s->target, s->current);
        if (s->elapsed == 0)
            s->target = s->current;
        else
            s->target = direction == 0 ? TimecodeSubtract(s->target, offset) : TimecodeAdd(s->target, offset);
    } else {
        // Target reached or past: only an exact hit takes the offset as elapsed. A target already
        // past leaves 0, so the step returns false whatever the offset.
        s->elapsed = s->current == s->target ? offset : 0;
        if (offset != 0) {
            if (direction == 0)
                s->target = TimecodeAdd(s->current, offset);
            else if (s->current > offset)
                s->target = TimecodeSubtract(s->current, offset);
            else
                s->current = 0;
        }
    }
    return s->elapsed != 0 && s->target != 0;
}
