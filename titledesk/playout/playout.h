// The playout engine: the take request and line setup, the run clock and its waits,
// the event inserts and line monitors, and RunJob. The decisions are platform-free;
// what they do to the world goes through PlayoutHost (the video processor, the timer
// layer's wait, the multimedia commands, message boxes, monitor controls), which the
// program fills and tests fake. Page-engine commands go through the line's send hook
// or the job host's SendPageEngineCommand.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "job/job_event.h"
#include "job/job_playback.h"
#include "timecode/timecode.h"

// ---------------------------------------------------------------- run modes, triggers

enum {
    kTriggerManual = 0, kTriggerTimed = 1, kTriggerGpi = 2, kTriggerTimeCode = 3, kTriggerPcClock = 4,
};
// Event mask bits of a wait and events of its callback.
enum : int32_t { kWaitTick = 0, kWaitDuration = 0x20000, kWaitKeys = 0x40000, kWaitGpi = 0x100000 };
// Callback results.
enum { kWaitGoOn = 0, kWaitStop = 1, kWaitRelease = 2 };

// Page-engine commands of the playout.
enum { kEngineLoadFromHost = 997, kEngineTake = 992, kEngineFlushToHost = 999 };
// The effects window's insert commands.
enum { kFxInsertMode = 879, kFxInsertData = 881, kFxInsertBlock = 874 };
// Monitor controls: the run panel's preview, the channel bar's preview and program
// monitors of channels 1-3.
enum { kPanelPreviewMonitor = 5418, kChannelPreviewMonitor = 21039, kChannelProgramMonitor = 11007 };
enum { kPanelStatus = 5409, kPanelTimecode = 5410, kPanelElapsed = 5411, kPanelTimeLeft = 5412 };

// The request offset of the output channel mask (the shared declaration names the
// others).
enum : size_t { kRequestChannels = 60 };
// The request kind that plays the engine's own page.
enum : int32_t { kRequestOwnPage = 0x8000 };

// ---------------------------------------------------------------- the run panel's state

// The run state the playout engine reads and writes, in the panel's member order; the
// run panel's window class fills in the operations. The program-wide pointer names the
// one panel while its window exists.
class CJobRunPanel {
public:
    virtual ~CJobRunPanel() {}

    // The panel's own operations the engine calls.
    virtual void SetStatus(const char* text) = 0;
    virtual void SetField(int id, const char* text) = 0;
    // One pending input message: 1 stop, else 0.
    virtual int PollInput() = 0;
    virtual void OnTimer(int id) = 0;
    // Moves the list selection forward from its current item to the line's item.
    virtual void SelectListLine(CJobAction* line) = 0;
    // Brings the list selection into the job list strip and the sequencer.
    virtual void TrackListSelection() = 0;
    // Selects the list's second item (a cycle restarts).
    virtual void SelectSecondItem() = 0;

    void* eventBar = nullptr;
    int32_t listSyncGuard = 0;
    int32_t running = 0;
    CJobEvent* eventHead = nullptr;
    int32_t firstLine = 0;
    int32_t timerId = -1;
    int32_t liveUpdate = 1;
    int32_t livePlaylist = 1;
    int32_t defaultTrigger = 0;
    int32_t cycle = 0;
    Timecode startTimecode = -1;
    int32_t startTick = -1;
    Timecode target = 0;
    Timecode current = 0;
    Timecode elapsed = 0;
    int32_t check1200 = 0;
    int32_t stopRequest = 0;
    int32_t runJobMode = 0;
    int32_t currentTrigger = 0;
    // The two pending manual triggers: set while the panel's Take (0) or Take and
    // Advance (1) runs its take, cleared when the input poll releases or stops the
    // run and when the take returns. Clicks in the sequencer pane are ignored
    // meanwhile.
    int32_t manualTriggerPending[2] = {0, 0};
    bool ManualTriggerPending() const { return manualTriggerPending[0] || manualTriggerPending[1]; }

    // The playout operations (free functions reaching the panel through the pointer).
    static void RunJob(CJobAction* line, int mode);
    static void Setup(CJobAction* line, int mode);
    static int RunLogoInsert(CJobAction* line);
    static int RunDveInsert(CJobAction* line);
    static void UpdatePreviewMonitors(CJobAction* line, int mode);
    // The switcher transition of a line: a switcher line (kind 13), or for an event's
    // header its event's first switcher line, played on its own in the mode (RunJob);
    // other lines have none.
    static void RunSwitcherTransition(CJobAction* line, int mode);
};

// The one panel while its window exists (set by the panel, cleared by its destructor).
extern CJobRunPanel* g_jobRunPanel;

// Program-wide run flags.
extern int g_onlineMode;   // the job's on-line files are rendered
extern int g_armed;        // the run panel is enabled (a copy of the on-line mode flag)
extern int g_runStop;      // Esc, Stop and the panel's key handlers; the wait callback tests it

// ---------------------------------------------------------------- the program around

// A header line's insert record (the logo data handle and the insert reference) and
// a line's own insert data word.
struct PlayoutInsert {
    uint32_t logoData = 0;
    uint32_t reference = 0;
};

struct PlayoutLocalTime { int year, month, day, hour, minute, second; };

class PlayoutHost {
public:
    // The video processor's one entry.
    virtual int32_t Jrx(int32_t operation, intptr_t argument, intptr_t data) = 0;
    // The timer layer (ordinals 1, 2, 3, 4, 6).
    virtual int32_t TimerWait(int32_t reader, int32_t mask, int32_t frames,
                              int32_t (*callback)(int32_t, int32_t, int32_t), int32_t target) = 0;
    virtual int32_t TimerOpen(int rateCode) = 0;
    virtual int32_t TimerFrames(int32_t reader) = 0;
    virtual void TimerPreset(int32_t reader, int32_t frames) = 0;
    virtual void TimerClose(int32_t reader) = 0;
    // The system tick count in milliseconds and the local time.
    virtual uint32_t TickCount() = 0;
    virtual PlayoutLocalTime LocalTime() = 0;
    // A multimedia command string: 0, or the error code with its text in error (260).
    virtual uint32_t MciCommand(const char* command, char* error) = 0;
    // A warning box owned by the main frame, captioned with the product title.
    virtual void Warning(const char* text) = 0;
    // The monitor controls: a picture handed over (the control owns it; null clears
    // it), the caption, and an immediate redraw. False when the control is absent.
    virtual bool MonitorExists(int id) = 0;
    virtual void MonitorPicture(int id, void* bitmap) = 0;
    virtual void MonitorCaption(int id, const char* text) = 0;
    // A bitmap made from the line's thumbnail DIB at the strip's item size.
    virtual void* MakeThumbnail(CJobAction* line) = 0;
    // The effects window's command (false without an FX bar); the main window's.
    virtual bool EffectsCommand(int id, intptr_t argument) = 0;
    virtual void MainWindowCommand(int id, intptr_t argument) = 0;

    // Program state.
    virtual bool TraceOn() = 0;
    // The job's on-line files directory (MAX_PATH); empty when none.
    virtual void OnlineFilesDir(char* path) = 0;
    virtual void TimecodeOffset(Timecode* offset, int* direction) = 0;
    // The main frame's hand-over of the job's titles to the editing host, in a mode.
    virtual void PublishToHost(int mode) = 0;
    // The events' start times before Run Job in the sequencer (JobComputeRunTimes,
    // which the program does not have yet: nothing is computed).
    virtual void ComputeRunTimes(int flag) { (void)flag; }
    virtual void SetRedraw(bool on) = 0;
    virtual void RefreshStripStates() = 0;
    virtual void ScrollPaneToCurrent() = 0;
    virtual bool PaneOpen() = 0;
    // The program channel bar's current channel index (0-2) and whether its window exists.
    virtual int CurrentChannel() = 0;
    virtual bool ChannelBarExists() = 0;
    // The insert record of a header and the insert data word of a line. The job model
    // keeps no insert record yet: every event answers "no insert".
    virtual PlayoutInsert HeaderInsert(CJobAction* header) { (void)header; return {}; }
    virtual uint32_t LineInsertWord(CJobAction* line) { (void)line; return 0; }
    // The OemFlags preference.
    virtual uint32_t OemFlags() = 0;
    // The window a line's send hook is called with (the engine window).
    virtual void* EngineWindow() = 0;
protected:
    ~PlayoutHost() {}
};
void PlayoutInstallHost(PlayoutHost* host);
PlayoutHost& Playout();

// ---------------------------------------------------------------- lines and cells

// The next playable line of the event after a line (from its header with null):
// comment, DVE, switcher, layout and kind 16.
CJobAction* JobNextPlayableAction(CJobEvent* event, const CJobAction* after);
bool IsPlayableKind(int kind);
// A value cell's value, fallback when the line has no such cell.
int32_t PlayoutCellValue(const CJobAction* line, int propertyId, int32_t fallback);
// Output channel index 0-2 of the line's mask (cell 26).
int PlayoutChannelIndex(const CJobAction* line);
// The line's job number ("%02ld%03ld") into text (at least 16 bytes).
void JobLineNumberText(char* text, const CJobAction* line);
// The monitor caption (text of 260 bytes).
void JobLineCaption(char* text, CJobAction* line);
// Shows the line's picture on a monitor control (the bitmap handed over and cleared).
void PlayoutShowLinePicture(int control, CJobAction* line);
// Sends a page-engine command through the line's send hook (nothing without one).
intptr_t PlayoutSendToLine(CJobAction* line, int id, intptr_t argument);

// ---------------------------------------------------------------- take requests

// Transition fields: effect, variant, frames and speed, size, channels.
void FillTransitionFields(CgTakeRequest* request, const CJobAction* line);
// The request variant of a variant cell value.
int32_t RequestVariant(int32_t cell);
// A live take: kind 0x8000, the line key, the transition fields for modes 0-6.
void BuildLiveTakeRequest(CgTakeRequest* request, CJobAction* line, int mode);

// Handles registered for one send (block or path addresses); released by the destructor.
class RequestSources {
public:
    RequestSources() = default;
    ~RequestSources();
    uint32_t Register(void* object);
    RequestSources(const RequestSources&) = delete;
    RequestSources& operator=(const RequestSources&) = delete;
private:
    uint32_t m_handles[2] = {0, 0};
    int m_count = 0;
};
// An on-line take (take true) or cue: kinds 3, 4, 5 or 6 by the source the line
// holds. Path receives the path or clip name (260 bytes). False when a cue has
// nothing to play (no request is sent then).
bool BuildOnlineRequest(CgTakeRequest* request, CJobAction* line, bool take, char* path,
                        RequestSources* sources);
// The setup cache: cleared by Setup with no line and after each line's setup step.
void ClearSetupCache();
bool SetupCacheHolds(const CJobAction* line);
// Releases a line's engine buffer (993 kind 2) and clears the handle.
void ReleaseEngineBuffer(CJobAction* line);

// ---------------------------------------------------------------- time

int32_t RunFrameRate();
Timecode MsToTimecode(int32_t ms);
int32_t TimecodeToMs(Timecode t);

class CTimeSource : public JobObject {
public:
    CTimeSource();
    virtual Timecode Now();
    virtual void SetTime(Timecode t);
    virtual int32_t Wait(int32_t mask, Timecode duration, int32_t (*callback)(int32_t, int32_t, int32_t),
                         Timecode target);
    int32_t m_reader = 0;
    uint32_t m_startTick = 0;
};

class CReaderTimeSource : public CTimeSource {
public:
    CReaderTimeSource();
    ~CReaderTimeSource() override;
    Timecode Now() override;
    void SetTime(Timecode t) override;
    int32_t Wait(int32_t mask, Timecode duration, int32_t (*callback)(int32_t, int32_t, int32_t),
                 Timecode target) override;
};

// The one run clock (null when none).
extern CTimeSource* g_runTimeSource;
Timecode RunClockNow();

// The wait callback. A wait started with a run panel ends (1) once that panel has
// gone: nothing else would release a Manual or GPI wait then.
int32_t RunWaitCallback(int32_t event, int32_t value, int32_t target);
// The panel the next waits belong to (null: none).
void RunWaitSetPanel(CJobRunPanel* panel);

// The Timed trigger's step: from the target, current time code, the job's offset and
// its direction, the new target, current and elapsed field; whether to wait.
struct TimedStep {
    Timecode target, current, elapsed;
};
bool TimedTriggerStep(TimedStep* step, Timecode offset, int direction);

// ---------------------------------------------------------------- run log and comments

// The run log's file name in folder (ends with a separator) at a local time.
void RunLogFileName(char* name, size_t size, const char* folder, const PlayoutLocalTime& t);
// One line of the log (without the line end).
void RunLogLine(char* text, size_t size, const PlayoutLocalTime& t, const char* number, const char* path);
// The log's folder from the on-line files directory: its parent plus "LogFiles\".
void RunLogFolder(char* folder, size_t size, const char* onlineDir);
// Whether the run log is open.
bool RunLogOpen();
void CloseRunLog();
// The command a comment carries: the text after the first "=" when the comment
// holds the keyword, else null.
const char* MciCommandOfComment(const char* comment);
