// RunJob: takes lines of the job to air by run mode and trigger, with the run log.
//
// Waits, input polls and engine sends pump messages, during which the run panel can
// close: after each of them the panel is looked up again, and a panel that has gone
// ends the call at once (the run log closed unless on-line mode is on).
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <system_error>

#include "playout/playout.h"

namespace {

FILE* s_log = nullptr;

bool IsContentTake(int kind) { return kind == 12 || kind == 13 || kind == 14; }

void OpenRunLog()
{
    if (s_log || !Playout().TraceOn())
        return;
    char dir[260];
    Playout().OnlineFilesDir(dir);
    char folder[300];
    RunLogFolder(folder, sizeof folder, dir);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
    char name[400];
    RunLogFileName(name, sizeof name, folder, Playout().LocalTime());
    // Appended to: a second call within the same second keeps the first one's lines.
    s_log = fopen(name, "ab");
}

void LogLine(CJobAction* line)
{
    if (!s_log || !line->FindCell(6))
        return;
    char number[16];
    JobLineNumberText(number, line);
    char path[260];
    int exists = 0;
    Job().OnlineFileNeedsUpdate(line, path, &exists);
    path[259] = 0;
    char text[400];
    RunLogLine(text, sizeof text, Playout().LocalTime(), number, path);
    fprintf(s_log, "%s\r\n", text);
    fflush(s_log);
}

// The event's trigger: its header's cell 23, else the panel's default, else Manual.
int EventTrigger(CJobAction* line, CJobRunPanel* panel)
{
    CJobAction* header = line->m_event ? line->m_event->m_firstLine : nullptr;
    if (header && header->FindCell(23))
        return PlayoutCellValue(header, 23, 0);
    return panel ? panel->defaultTrigger : 0;
}

CJobAction* FirstPlayableOfJob(CJobEvent** event)
{
    for (CJobEvent* e = Job().FirstEvent(); e; e = e->m_next)
        if (CJobAction* a = JobNextPlayableAction(e, nullptr)) {
            *event = e;
            return a;
        }
    return nullptr;
}

void ShowProgramMonitor(int index, CJobAction* line)
{
    PlayoutHost& h = Playout();
    const int id = kChannelProgramMonitor + index;
    if (!h.ChannelBarExists() || !h.MonitorExists(id))
        return;
    char caption[260];
    JobLineCaption(caption, line);
    if (line)
        PlayoutShowLinePicture(id, line);
    h.MonitorCaption(id, caption);
}

void PlayComment(CJobAction* line)
{
    CJobCell* c = line->FindCell(12);
    if (!c)
        return;
    CCommentCell* comment = static_cast<CCommentCell*>(c);
    comment->m_text[sizeof comment->m_text - 1] = 0;
    const char* command = MciCommandOfComment(comment->m_text);
    if (!command)
        return;
    char error[260] = "";
    if (Playout().MciCommand(command, error) != 0)
        Playout().Warning(error);
}

// kGone: the panel has gone; kReturned: a CG-editor take that returns at once.
enum Step { kGoOn, kStopped, kGone, kReturned };

// The run of one call.
struct Run {
    CJobRunPanel* panel;
    int mode;

    // A panel that was there and is not any more ends the call.
    bool Gone() const { return panel && g_jobRunPanel != panel; }
    Step Poll()
    {
        if (!panel)
            return kGoOn;
        const int r = panel->PollInput();
        if (Gone())
            return kGone;
        return r ? kStopped : kGoOn;
    }
    Step Wait(int32_t mask, Timecode duration, Timecode target)
    {
        if (!g_runTimeSource)
            return kGoOn;
        RunWaitSetPanel(panel);
        const int32_t r = g_runTimeSource->Wait(mask, duration, RunWaitCallback, target);
        RunWaitSetPanel(nullptr);
        if (Gone())
            return kGone;
        return r == kWaitStop ? kStopped : kGoOn;
    }
    void Status(const char* text, bool liveOnly)
    {
        if (panel && (!liveOnly || panel->liveUpdate))
            panel->SetStatus(text);
    }
    Step Send(CJobAction* line, int id, intptr_t argument)
    {
        PlayoutSendToLine(line, id, argument);
        return Gone() ? kGone : kGoOn;
    }
    Step Trigger(CJobAction* line, bool firstOfCall);
    Step Line(CJobAction* line, bool firstOfCall);
};

Step Run::Trigger(CJobAction* line, bool firstOfCall)
{
    CJobRunPanel* p = panel;
    const int trigger = EventTrigger(line, p);
    p->currentTrigger = trigger;
    if (mode == 5 && trigger == kTriggerTimed && p->startTimecode < 0) {
        p->target = 0;
        p->startTimecode = p->current = RunClockNow();
        p->startTick = int32_t(Playout().TickCount());
    }
    Step s = Poll();
    if (s != kGoOn)
        return s;
    const bool wait = mode == 4 || mode == 5 || ((mode == 1 || mode == 3) && !firstOfCall);
    if (wait) {
        switch (trigger) {
        case kTriggerManual:
        case kTriggerGpi:
            if (p->startTimecode < 0)
                p->startTimecode = p->current = RunClockNow();
            Status(trigger == kTriggerManual ? "Waiting for space bar..." : "Waiting for GPI trigger...", false);
            g_runStop = 0;
            s = Wait(trigger == kTriggerManual ? kWaitKeys : kWaitKeys | kWaitGpi, 0, p->current);
            break;
        case kTriggerTimed: {
            if (p->startTimecode < 0) {
                if (g_runTimeSource)
                    g_runTimeSource->SetTime(0);
                p->startTimecode = p->current = RunClockNow();
                p->startTick = int32_t(Playout().TickCount());
            }
            Status("Waiting for duration...", true);
            if ((s = Poll()) != kGoOn)
                return s;
            if (!p->runJobMode)
                p->OnTimer(p->timerId);
            Timecode offset;
            int direction;
            Playout().TimecodeOffset(&offset, &direction);
            TimedStep step{p->target, p->current, p->elapsed};
            const bool waits = TimedTriggerStep(&step, offset, direction);
            p->target = step.target;
            p->current = step.current;
            p->elapsed = step.elapsed;
            if (waits)
                s = Wait(kWaitKeys | kWaitDuration, p->elapsed, p->target);
            break;
        }
        case kTriggerPcClock:
            Status("Waiting for PC-Clock timecode...", true);
            if (p->startTimecode < 0) {
                const PlayoutLocalTime t = Playout().LocalTime();
                char text[32];
                snprintf(text, sizeof text, "%02d:%02d:%02d:00", t.hour, t.minute, t.second);
                p->startTimecode = TimecodeParse(text);
            }
            break;
        default:
            break;
        }
        if (s != kGoOn)
            return s;
    }
    Status("Take...", true);
    return Poll();
}

Step Run::Line(CJobAction* line, bool firstOfCall)
{
    PlayoutHost& h = Playout();
    JobHost& j = Job();
    const int version = j.VideoProcessorVersion();

    if (g_armed && panel)
        panel->SelectListLine(line);

    // Inserts and setup.
    bool setup = false;
    const bool runJob = panel && panel->runJobMode;
    if (g_onlineMode && runJob) {
        panel->TrackListSelection();
        if (panel->livePlaylist)
            if (JobListStrip* strip = j.Strip())
                strip->Rebuild(1, 0, 1);
        setup = true;
    } else if (CJobRunPanel::RunLogoInsert(line)) {
        setup = true;
    } else if (version == 5200) {
        CJobCell* c = line->FindCell(4);
        const CFramesCell* f = c ? static_cast<const CFramesCell*>(c) : nullptr;
        setup = f && f->m_step > 1 && f->m_secondCount > 1 && j.PageEventType(line->PageForEngine()) == 10;
    }
    if (setup) {
        CJobRunPanel::Setup(line, mode);
        if (Gone())
            return kGone;
    }
    ClearSetupCache();

    if (g_armed && panel) {
        const Step s = Trigger(line, firstOfCall);
        if (s != kGoOn)
            return s;
    }

    if (panel)
        panel->firstLine = 0;
    CJobRunPanel::RunDveInsert(line);

    const int appMode = j.AppMode();
    const bool withRequest = mode != 0 && mode != 2;
    if (line->m_kind == 10) {
        PlayComment(line);
        if (Gone())
            return kGone;
    } else if (IsContentTake(line->m_kind) && !g_onlineMode) {
        if (line->m_kind == 14 && line->m_sendHook && appMode != 0 && appMode != 2)
            if (Send(line, kEngineLoadFromHost, 0) == kGone)
                return kGone;
        CgTakeRequest r;
        BuildLiveTakeRequest(&r, line, mode);
        LogLine(line);
        if (Send(line, kEngineTake, withRequest ? reinterpret_cast<intptr_t>(&r) : 0) == kGone)
            return kGone;
        if (appMode == 0 && !g_armed) {
            ShowProgramMonitor(PlayoutChannelIndex(line), line);
            j.SetWaitCursor(false);
            CloseRunLog();
            return kReturned;
        }
    } else if (IsContentTake(line->m_kind)) {
        CgTakeRequest r;
        char path[260];
        RequestSources sources;
        BuildOnlineRequest(&r, line, true, path, &sources);
        LogLine(line);
        const uint32_t before = h.TickCount();
        if (Send(line, kEngineTake, withRequest ? reinterpret_cast<intptr_t>(&r) : 0) == kGone)
            return kGone;
        const char* clip = j.PageBackgroundClipName(line->PageForEngine());
        if (version == 5200 && panel && clip && j.IsAnimationFileName(clip)) {
            const int32_t ms = int32_t(h.TickCount() - before);
            panel->target = TimecodeAdd(panel->target, TimecodeFromFrames(ms * RunFrameRate() / 1000));
        }
    }

    if (mode >= 1 && mode <= 5 && (!panel || panel->liveUpdate)) {
        CJobRunPanel::UpdatePreviewMonitors(line, mode);
        ShowProgramMonitor(PlayoutChannelIndex(line), line);
    }
    return kGoOn;
}

}  // namespace

// ---------------------------------------------------------------- texts

void RunLogFolder(char* folder, size_t size, const char* onlineDir)
{
    char dir[260];
    snprintf(dir, sizeof dir, "%s", onlineDir);
    size_t n = strlen(dir);
    while (n > 0 && (dir[n - 1] == '\\' || dir[n - 1] == '/'))
        dir[--n] = 0;
    char* cut = nullptr;
    for (char* p = dir; *p; ++p)
        if (*p == '\\' || *p == '/')
            cut = p;
    if (cut)
        cut[1] = 0;
    else
        dir[0] = 0;
    snprintf(folder, size, "%sLogFiles\\", dir);
}

void RunLogFileName(char* name, size_t size, const char* folder, const PlayoutLocalTime& t)
{
    snprintf(name, size, "%s%02d-%02d-%04d %02d-%02d-%02d.TXT", folder, t.month, t.day, t.year, t.hour, t.minute,
             t.second);
}

void RunLogLine(char* text, size_t size, const PlayoutLocalTime& t, const char* number, const char* path)
{
    snprintf(text, size, "%02d:%02d:%02d %s %s", t.hour, t.minute, t.second, number, path);
}

bool RunLogOpen() { return s_log != nullptr; }

void CloseRunLog()
{
    if (s_log)
        fclose(s_log);
    s_log = nullptr;
}

const char* MciCommandOfComment(const char* comment)
{
    if (!comment || (!strstr(comment, "mcistring=") && !strstr(comment, "MCISTRING=")))
        return nullptr;
    return strchr(comment, '=') + 1;
}

// ---------------------------------------------------------------- RunJob

void CJobRunPanel::RunJob(CJobAction* line, int mode)
{
    PlayoutHost& h = Playout();
    JobHost& j = Job();
    Run run{g_jobRunPanel, mode};
    CJobRunPanel*& panel = run.panel;

    if (panel)
        panel->firstLine = 1;
    if (j.VideoProcessorVersion() == 5200)
        h.Jrx(1, 100, 0);
    const int appMode = j.AppMode();
    if (appMode == 1 && mode == 5)
        h.ComputeRunTimes(1);
    OpenRunLog();

    switch (j.HostType()) {
    case 1: case 5: case 6: case 8: case 9: case 10: case 12: case 14: case 15: case 18: case 19:
        h.PublishToHost(1);
        if (!g_onlineMode)
            CloseRunLog();
        return;
    case 11:
        h.PublishToHost(0);
        if (!g_onlineMode)
            CloseRunLog();
        return;
    default:
        break;
    }

    if (mode == 5) {
        fflush(nullptr);
        if (panel) {
            if (panel->liveUpdate) {
                panel->SetStatus("Setup...");
            } else {
                panel->SetStatus("Running...");
                h.SetRedraw(false);
            }
        }
    }
    if (g_armed) {
        if (panel) {
            panel->OnTimer(panel->timerId);
            if (run.Gone()) {
                if (!g_onlineMode)
                    CloseRunLog();
                return;
            }
            panel->startTimecode = -1;
            panel->startTick = -1;
            panel->target = 0;
        }
    } else {
        j.SetWaitCursor(true);
    }

    bool receivedHeader = false;
    CJobAction* last = nullptr;
    Step step = kGoOn;
    if (!line) {
        if (appMode != 0)
            j.SendPageEngineCommand(kEngineLoadFromHost, 0);
        j.SendPageEngineCommand(kEngineTake, 0);
    } else {
        CJobEvent* event = line->m_event;
        bool allLines = false;
        if (line->m_lineNumber == 1) {
            receivedHeader = true;
            allLines = g_onlineMode != 0;
            line = JobNextPlayableAction(event, nullptr);
        }
        CJobAction* first = line;
        for (;;) {
            if (line) {
                step = run.Line(line, line == first);
                if (step != kGoOn)
                    break;
                last = line;
                if ((allLines || (panel && panel->runJobMode)) && mode != 0) {
                    line = JobNextPlayableAction(event, line);
                    if (line)
                        continue;
                }
            }
            // End of the event.
            if (!(g_armed && panel && panel->runJobMode))
                break;
            if (event && event->m_next) {
                event = event->m_next;
                line = JobNextPlayableAction(event, nullptr);
                continue;
            }
            if (!panel->cycle)
                break;
            if (panel->currentTrigger == kTriggerTimed) {
                const Timecode now = RunClockNow();
                if (panel->target > now) {
                    step = run.Wait(kWaitKeys | kWaitDuration, TimecodeSubtract(panel->target, now), panel->target);
                    if (step != kGoOn)
                        break;
                }
            }
            // A job without a playable line ends the run instead of cycling for ever.
            line = FirstPlayableOfJob(&event);
            if (!line)
                break;
            first = line;
            panel->startTimecode = -1;
            panel->startTick = -1;
            panel->firstLine = 1;
            panel->SelectSecondItem();
        }
    }
    if (step == kReturned)
        return;
    if (step == kGone) {
        if (!g_onlineMode)
            CloseRunLog();
        return;
    }

    // End of the call.
    h.SetRedraw(true);
    if (!g_armed)
        j.SetWaitCursor(false);
    else
        run.Status("Ready...", false);
    if (JobListStrip* strip = j.Strip())
        strip->Rebuild(1, 0, 1);
    h.RefreshStripStates();
    if (receivedHeader)
        return;
    if (h.PaneOpen()) {
        h.ScrollPaneToCurrent();
    } else {
        const int id = kChannelProgramMonitor + h.CurrentChannel();
        if (h.ChannelBarExists() && h.MonitorExists(id)) {
            char caption[260] = "";
            if (last) {
                JobLineCaption(caption, last);
                PlayoutShowLinePicture(id, last);
            }
            h.MonitorCaption(id, caption);
        }
    }
    CloseRunLog();
}

void CJobRunPanel::RunSwitcherTransition(CJobAction* line, int mode)
{
    if (line && line->m_lineNumber == 1 && line->m_event) {
        CJobAction* a = line->m_next;
        while (a && a->m_kind != 13)
            a = a->m_next;
        line = a;
    }
    if (line && line->m_kind == 13)
        RunJob(line, mode);
}
