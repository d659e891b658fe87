// The event bar's time stamps: the time of the live clock (the PC clock or the shared
// time source, by the event's trigger) or the entered time, written into the time
// fields, and the move on to the next line while times are taken.
#include <time.h>

#include "job/job_action.h"
#include "job/job_cell.h"
#include "job/job_event.h"
#include "job/job_queries.h"
#include "sequencer/roll_event_bar.h"
#include "sequencer/roll_main_dlg.h"
#include "sequencer/roll_time_source.h"

namespace {

// The timer ticks four times a second, so the shown seconds lag the clock by about a quarter
// second at most in normal running.
enum { kClockTimer = 261, kClockPeriodMs = 250 };
enum { kManual = 0, kTimed = 1, kGpi = 2, kTimeCode = 3, kPcClock = 4 };

// The trigger is kept in the event's header line; the fallback applies when the event, the header
// or its cell is missing.
int triggerOf(CJobEvent* e, int fallback)
{
    CJobCell* c = e && e->m_firstLine ? e->m_firstLine->FindCell(23) : nullptr;
    return c ? static_cast<CValueCell*>(c)->m_value : fallback;
}

Timecode pcClock()
{
    const time_t now = time(nullptr);
    struct tm local = {};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // One byte each for hours, minutes and seconds, from the top; the lowest byte stays 0.
    // 14:05:09 becomes 0x0E050900.
    return Timecode(local.tm_hour) << 24 | Timecode(local.tm_min) << 16 | Timecode(local.tm_sec) << 8;
}

}  // namespace

int32_t CRollEventBar::s_advance = 0;

// Without a current line the PC clock is used, and a manual trigger gives 0. The shared source is
// used when it exists, otherwise the PC clock stands in.
Timecode CRollEventBar::CurrentStampTime()
{
    CJobAction* take = CurrentTakePage();
    switch (triggerOf(take ? take->m_event : nullptr, kTimed)) {
    case kTimed:
    case kGpi:
    case kPcClock: return pcClock();
    case kTimeCode: {
        if (CTimeSource* source = RollSharedTimeSource(false))
            return source->Now();
        return pcClock();
    }
    default: return 0;
    }
}

void CRollEventBar::OnToggleLiveClock()
{
    m_clockOn = !m_clockOn;
    if (m_clockOn)
        StartLiveClock();
    else
        StopLiveClock();
}

void CRollEventBar::StartLiveClock()
{
    // -1 means no timer. The id is kept only if SetTimer succeeds, and a second start does not set
    // another.
    if (m_hWnd && m_clockTimer == -1 && ::SetTimer(m_hWnd, kClockTimer, kClockPeriodMs, nullptr))
        m_clockTimer = kClockTimer;
    RollSharedTimeSource(true);
}

void CRollEventBar::StopLiveClock()
{
    if (m_clockTimer != -1 && m_hWnd)
        ::KillTimer(m_hWnd, UINT_PTR(m_clockTimer));
    m_clockTimer = -1;
    // An on-line save still reads the source.
    if (!Job().OnlineFilesFlag())
        RollReleaseTimeSource();
}

void CRollEventBar::LiveClockTick()
{
    // Field 260 is also where Stamp reads the entered time when the clock is off.
    char text[kTimecodeTextChars];
    SetControlText(260, TimecodeFormat(text, CurrentStampTime(), 0));
}

void CRollEventBar::OnTimer(UINT_PTR id)
{
    if (int32_t(id) == m_clockTimer)
        LiveClockTick();
}

void CRollEventBar::Stamp(int fieldId)
{
    Timecode t;
    if (m_clockOn) {
        t = CurrentStampTime();
    } else {
        char entered[21];
        ControlText(260, entered, sizeof entered);
        t = TimecodeParse(entered);
    }
    char text[kTimecodeTextChars];
    TimecodeFormat(text, t, 0);
    CJobEvent* e = JobNextSelectedEvent(nullptr);
    // With no line selected, the text goes into the field without a trigger check or a move to
    // another line.
    if (!e || !e->NextSelectedAction(nullptr)) {
        SetControlText(fieldId, text);
        return;
    }
    // An event without a trigger cell counts as time code and so accepts the stamp; manual and GPI
    // events leave the field unchanged.
    const int trigger = triggerOf(e, kTimeCode);
    if (trigger == kManual || trigger == kGpi)
        return;
    SetControlText(fieldId, text);
    if (s_advance) {
        CJobAction* take = CurrentTakePage();
        CJobAction* next = nullptr;
        if (take) {
            next = take->m_next;
            if (!next)
                for (CJobEvent* n = take->m_event ? take->m_event->m_next : nullptr; n && !next; n = n->m_next)
                    next = JobFindAction(n->m_id, 2);
        }
        if (next) {
            SelectLine(next->m_eventId, next->m_lineNumber);
            BringIntoView(next);
        }
    }
    RepaintPane(true);
}
