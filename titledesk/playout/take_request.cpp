// The take and cue requests a line sends the page engine, the line's cells they are
// filled from, the setup cache, and the setup (cue) of a line ahead of its take.
#include <stdio.h>
#include <string.h>

#include "hostkit.h"
#include "job/host_table.h"
#include "job/job_effects.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "playout/playout.h"

// Turns a job line into a request for the page engine and sends it through the line's own hook.
// Setup picks the line, skips it when the cache shows it is already set up online, fills a request
// from the line's cells, sends it as a cue and then records the line in the cache. Take requests
// are built from the same cells by the two Build functions. The globals here are shared with the
// run's wait callback, and PlayoutInstallHost must run before anything calls Playout(), which
// dereferences the host pointer unchecked.
CJobRunPanel* g_jobRunPanel = nullptr;
int g_onlineMode = 0;
int g_armed = 0;
int g_runStop = 0;

namespace {

PlayoutHost* s_host = nullptr;

// The kind the handle table keeps a request's source blocks and paths under.
constexpr uint32_t kRequestSourceKind = 0x52535243;  // "RSRC"

// Identifies the last line set up. The address alone would not do, since memory can be reused for
// another line, so the ids, the kind and both times must match too.
struct SetupCache {
    const CJobAction* line = nullptr;
    int32_t eventId = 0, lineNumber = 0;
    int16_t kind = 0;
    uint32_t times[2] = {0, 0};
} s_cache;

const CFramesCell* FramesCell(const CJobAction* line)
{
    // The property id is checked again before the downcast, so a cell of another type is never
    // read as a frames cell.
    CJobCell* c = line ? line->FindCell(4) : nullptr;
    return c && c->PropertyId() == 4 ? static_cast<const CFramesCell*>(c) : nullptr;
}

}  // namespace

void PlayoutInstallHost(PlayoutHost* host) { s_host = host; }
PlayoutHost& Playout() { return *s_host; }

// ---------------------------------------------------------------- lines and cells

bool IsPlayableKind(int kind) { return kind == 10 || kind == 12 || kind == 13 || kind == 14 || kind == 16; }

// Searches after the given line, or from the event's first line when it is null. Line number 1 is
// passed over even if its kind is playable. Null means the event has no further playable line.
CJobAction* JobNextPlayableAction(CJobEvent* event, const CJobAction* after)
{
    if (!event)
        return nullptr;
    CJobAction* a = after ? after->m_next : event->m_firstLine;
    for (; a; a = a->m_next)
        if (a->m_lineNumber != 1 && IsPlayableKind(a->m_kind))
            return a;
    return nullptr;
}

int32_t PlayoutCellValue(const CJobAction* line, int propertyId, int32_t fallback)
{
    CJobCell* c = line ? line->FindCell(propertyId) : nullptr;
    // Cells 4, 6, 12 and 24 hold no plain value word.
    if (!c || propertyId == 4 || propertyId == 6 || propertyId == 12 || propertyId == 24)
        return fallback;
    // The cast is unchecked: it relies on every property other than the four above being stored in
    // a CValueCell.
    return static_cast<CValueCell*>(c)->m_value;
}

int PlayoutChannelIndex(const CJobAction* line)
{
    const int32_t mask = PlayoutCellValue(line, 26, 0);
    // Masks below 2, including a missing cell, give index 0; mask 2 gives 1; larger masks such as
    // 3 give 2.
    return mask < 2 ? 0 : mask == 2 ? 1 : 2;
}

void JobLineNumberText(char* text, const CJobAction* line)
{
    const long event = line->m_eventId - 1;
    const long number = line->m_lineNumber == 1 ? 1 : line->m_lineNumber - 1;
    snprintf(text, 16, "%02ld%03ld", event, number);
}

// A missing line or hook gives 0, the same as a hook that answers 0. Callers here pass the address
// of a request on their stack, valid only until they return.
intptr_t PlayoutSendToLine(CJobAction* line, int id, intptr_t argument)
{
    if (!line || !line->m_sendHook)
        return 0;
    return line->m_sendHook(Playout().EngineWindow(), 0x0111 /* WM_COMMAND */, uintptr_t(id), argument);
}

// ---------------------------------------------------------------- requests

int32_t RequestVariant(int32_t cell) { return cell < 96 ? cell : cell % 32; }

// Expects a zeroed request: the effect, variant, speed and frames words are written only when
// their cell exists, while size and channels are always written, as 0 without a cell.
void FillTransitionFields(CgTakeRequest* r, const CJobAction* line)
{
    if (line->FindCell(2)) {
        // A negative transition code is sent as class 0.
        const int code = JobEffectTransitionCode(PlayoutCellValue(line, 2, 0));
        r->SetWord(CgTakeRequest::kEffectClass, code < 0 ? 0 : code);
    }
    // Variants below 96 go over unchanged and higher ones modulo 32, so 100 becomes 4.
    if (line->FindCell(3))
        r->SetWord(CgTakeRequest::kVariant, RequestVariant(PlayoutCellValue(line, 3, 0)));
    if (const CFramesCell* f = FramesCell(line)) {
        // The signs of speed and frames are always opposite. Speed 5 with 30 frames goes as -5 and
        // 30 in mode 0, and as 5 and -30 in the other modes.
        const bool reverse = f->m_speedMode != 0;
        r->SetSpeed(reverse ? f->m_speed : -f->m_speed);
        r->SetWord(CgTakeRequest::kFrames, reverse ? -f->m_frames : f->m_frames);
    }
    r->SetWord(CgTakeRequest::kSize, PlayoutCellValue(line, 5, 0));
    r->SetWord(kRequestChannels, PlayoutCellValue(line, 26, 0));
}

void BuildLiveTakeRequest(CgTakeRequest* r, CJobAction* line, int mode)
{
    memset(r, 0, sizeof *r);
    r->SetWord(CgTakeRequest::kKind, int32_t(kRequestOwnPage));
    r->SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
    // Any mode outside 0 to 6 leaves just the kind and the line key in the request, with all the
    // transition words zero.
    if (mode >= 0 && mode <= 6)
        FillTransitionFields(r, line);
}

// Releasing here ties the handles to the object's scope, so it must live until the request that
// carries them has been sent.
RequestSources::~RequestSources()
{
    for (int i = 0; i < m_count; ++i)
        hkHandleRelease(m_handles[i]);
}

uint32_t RequestSources::Register(void* object)
{
    // Holds two handles at most; a further call gives 0, as does a failed registration, which
    // takes up no slot.
    if (m_count == 2)
        return 0;
    const uint32_t h = hkHandleRegister(object, kRequestSourceKind, nullptr);
    if (h)
        m_handles[m_count++] = h;
    return h;
}

// Tries the sources in a fixed order: a buffer already cued in the engine, then a playback block
// in memory, then a file. The path must hold 260 bytes and live as long as the sources, because
// its address is what gets registered.
bool BuildOnlineRequest(CgTakeRequest* r, CJobAction* line, bool take, char* path, RequestSources* sources)
{
    memset(r, 0, sizeof *r);
    path[0] = 0;
    r->SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
    FillTransitionFields(r, line);
    if (line->m_onlineCueId != 0) {
        r->SetWord(CgTakeRequest::kKind, 3);
        r->SetWord(CgTakeRequest::kCue, line->m_onlineCueId);
        return true;
    }
    if (line->m_playbackBuffer) {
        r->SetWord(CgTakeRequest::kKind, 4);
        r->SetWord(CgTakeRequest::kCue, int32_t(sources->Register(line->m_playbackBuffer)));
        if (!take) {
            // The cue of a block carries the frames-and-speed cell as it stands.
            if (const CFramesCell* f = FramesCell(line)) {
                // Overwrites the signed values that FillTransitionFields put in, so a cue gets the
                // plain numbers and a take the signed ones.
                r->SetSpeed(f->m_speed);
                r->SetWord(CgTakeRequest::kFrames, f->m_frames);
            }
        }
        return true;
    }
    const bool ownClip = PlayoutCellValue(line, 22, 0) == 2;
    // A cue from file needs either the page's own clip or online state 2. False tells the caller
    // to send nothing; by then the request is already partly filled.
    if (!take && !ownClip && line->m_onlineState != 2)
        return false;
    int exists = 0;
    // Called for the path it fills in; the answer and the exists flag are not used. An own clip
    // with a name then replaces that path, and one without a name leaves it.
    Job().OnlineFileNeedsUpdate(line, path, &exists);
    if (ownClip) {
        const char* clip = Job().PageBackgroundClipName(line->PageForEngine());
        if (clip && clip[0])
            snprintf(path, 260, "%s", clip);
    }
    r->SetWord(CgTakeRequest::kKind, ownClip ? 6 : 5);
    // A path the engine reads (kind 5) is never sent empty: no path, no source.
    if (path[0])
        r->SetWord(CgTakeRequest::kCue, int32_t(sources->Register(path)));
    return true;
}

// ---------------------------------------------------------------- the setup cache

void ClearSetupCache() { s_cache = SetupCache(); }

bool SetupCacheHolds(const CJobAction* line)
{
    // A null line never matches, so an empty cache cannot pass for a hit. A change to either time
    // makes the line be set up again.
    return line && s_cache.line == line && s_cache.eventId == line->m_eventId &&
           s_cache.lineNumber == line->m_lineNumber && s_cache.kind == line->m_kind &&
           s_cache.times[0] == line->m_savedTime && s_cache.times[1] == line->m_changeTime;
}

static void StoreSetupCache(const CJobAction* line)
{
    s_cache.line = line;
    s_cache.eventId = line->m_eventId;
    s_cache.lineNumber = line->m_lineNumber;
    s_cache.kind = line->m_kind;
    s_cache.times[0] = line->m_savedTime;
    s_cache.times[1] = line->m_changeTime;
}

void ReleaseEngineBuffer(CJobAction* line)
{
    // No cue id means the engine holds no buffer for this line. The id is cleared after the send,
    // so a second call does nothing.
    if (!line || !line->m_onlineCueId)
        return;
    CgTakeRequest r;
    memset(&r, 0, sizeof r);
    r.SetWord(CgTakeRequest::kKind, 2);
    r.SetWord(CgTakeRequest::kCue, line->m_onlineCueId);
    r.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
    PlayoutSendToLine(line, kEngineCue, reinterpret_cast<intptr_t>(&r));
    line->m_onlineCueId = 0;
}

// ---------------------------------------------------------------- setup

void CJobRunPanel::Setup(CJobAction* line, int mode)
{
    if (!line) {
        ClearSetupCache();
        return;
    }
    const int appMode = Job().AppMode();
    if (line->m_lineNumber == 1) {
        CJobAction* first = JobNextPlayableAction(line->m_event, nullptr);
        if (!first) {
            if (appMode != 0)
                Job().SendPageEngineCommand(kEngineLoadFromHost, 0);
            Job().SendPageEngineCommand(kEngineCue, 0);
            if (!g_armed)
                Job().SetWaitCursor(false);
            ClearSetupCache();
            return;
        }
        line = first;
    }
    if (g_jobRunPanel && g_jobRunPanel->runJobMode)
        g_jobRunPanel->TrackListSelection();
    // The shortcut applies online only; offline the cue is sent each time. It returns before the
    // status and wait cursor are touched, so there is nothing to restore.
    if (g_onlineMode && SetupCacheHolds(line))
        return;
    RunLogoInsert(line);
    if (g_armed) {
        if (g_jobRunPanel && g_jobRunPanel->liveUpdate)
            g_jobRunPanel->SetStatus("Setup...");
    } else {
        Job().SetWaitCursor(true);
    }
    const int kind = line->m_kind;
    // Kind 16 is playable too but sends no cue here; it still goes into the cache below.
    if (kind == 10 || kind == 12 || kind == 13 || kind == 14) {
        const int type = Job().PageEventType(line->PageForEngine());
        if (type == 4 || type == 10)
            UpdatePreviewMonitors(line, mode);
        if (!g_onlineMode) {
            if (g_armed) {
                if (g_jobRunPanel)
                    g_jobRunPanel->SelectListLine(line);
                // The event bar ignores the selection change meanwhile.
                JobEventBar* bar = Job().EventBar();
                // The flag is saved and put back rather than simply set, so a bar that had updates
                // off keeps them off.
                const bool update = bar && bar->UpdateFlag();
                if (bar)
                    bar->SetUpdateFlag(false);
                JobSelectAction(line->m_eventId, line->m_lineNumber);
                if (bar)
                    bar->SetUpdateFlag(update);
                if (JobListStrip* strip = Job().Strip())
                    strip->EnsureVisible(JobLineOfAction(line), 0, 1);  // its line in the whole job
                Playout().ScrollPaneToCurrent();
                PlayoutSendToLine(line, kEngineLoadFromHost, 0);
            } else if (kind == 14 && appMode != 0) {
                Job().SendPageEngineCommand(kEngineLoadFromHost, 0);
            }
            CgTakeRequest r;
            memset(&r, 0, sizeof r);
            r.SetWord(CgTakeRequest::kKind, int32_t(kRequestOwnPage));
            r.SetWord(CgTakeRequest::kCue, line->m_onlineCueId);
            r.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
            FillTransitionFields(&r, line);
            PlayoutSendToLine(line, kEngineCue, reinterpret_cast<intptr_t>(&r));
        } else {
            if (appMode == 0 && !g_armed)
                Job().SendPageEngineCommand(kEngineFlushToHost, 0);
            CgTakeRequest r;
            char path[260];
            // Declared after the path and in the same block as the send, so the handles are
            // released after the engine call and before the path goes away.
            RequestSources sources;
            if (BuildOnlineRequest(&r, line, false, path, &sources))
                PlayoutSendToLine(line, kEngineCue, reinterpret_cast<intptr_t>(&r));
            char name[260];
            int exists = 0;
            // The line is marked stale when its file is out of date or absent. This comes after
            // the cue, so it does not affect the request just sent.
            if (Job().OnlineFileNeedsUpdate(line, name, &exists) || !exists)
                line->m_onlineStale = 1;
        }
        UpdatePreviewMonitors(line, mode);
    }
    if (!g_armed)
        Job().SetWaitCursor(false);
    // Stored only once the cue has been dealt with, so an early return above never leaves the line
    // marked as set up.
    StoreSetupCache(line);
    if (g_armed && g_jobRunPanel && g_jobRunPanel->liveUpdate)
        g_jobRunPanel->SetStatus("Ready...");
}
