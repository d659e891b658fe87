// The playout's tests: a job built with the job model, a program seam that records
// what the playout does to the world (video processor calls, waits, multimedia
// commands, boxes, monitors, effects commands), the page engine's commands as the
// line's send hook and the host's SendPageEngineCommand deliver them, and a run
// panel that records its status texts and answers scripted input polls.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "host_table_fixture.h"
#include "hostkit.h"
#include "playout/playout.h"

// One page-engine command as the engine received it.
struct EngineSend {
    bool viaHook;      // the line's send hook, else SendPageEngineCommand
    int id;
    bool hasRequest;
    CgTakeRequest request;
    std::string sourcePath;   // kinds 5 and 6: the path the source handle named
    void* sourceBlock;        // kind 4: the block it named
    int32_t Word(size_t offset) const { return request.Word(offset); }
};

// Both send routes append to this one list. It is a single object across all test sources that
// include the header and it outlives a test, which is why SetUp empties it.
inline std::vector<EngineSend>& EngineSends()
{
    static std::vector<EngineSend> sends;
    return sends;
}
// Returns a reference so that a test can assign its hook directly. The hook outlives the test
// body, so one that captures locals must be reset before those locals go.
inline std::function<void()>& OnEngineSend()
{
    static std::function<void()> f;
    return f;
}

// Copies the request while the sender still holds it, so tests can read its words after the call
// has returned. The argument is read as a request only for takes and cues; for other ids it is
// ignored.
inline void RecordEngineSend(bool viaHook, int id, intptr_t argument)
{
    EngineSend s{viaHook, id, false, {}, "", nullptr};
    // Zeroed so that Word answers 0 for a send without a request; ModesAndSourcesOfTheTake relies
    // on this for the modes that send none.
    memset(&s.request, 0, sizeof s.request);
    if ((id == kEngineTake || id == kEngineCue) && argument) {
        s.hasRequest = true;
        memcpy(&s.request, reinterpret_cast<const void*>(argument), sizeof s.request);
        // This word holds a handle, not a pointer. For kinds 5 and 6 the path is copied out at
        // once; for kind 4 just the resolved address is kept, so it is good only as long as the
        // block itself.
        const uint32_t source = uint32_t(s.request.Word(CgTakeRequest::kCue));
        const int32_t kind = s.request.Word(CgTakeRequest::kKind);
        if ((kind == 5 || kind == 6) && source)
            if (const char* p = static_cast<const char*>(hkHandleResolve(source, 0)))
                s.sourcePath = p;
        if (kind == 4)
            s.sourceBlock = hkHandleResolve(source, 0);
    }
    EngineSends().push_back(s);
    // Runs last, with the send already in the list, so a hook that deletes the run panel still
    // leaves the send that triggered it on record.
    if (OnEngineSend())
        OnEngineSend()();
}

// 0x0111 is WM_COMMAND, with the command id in wParam and the request pointer in lParam. Other
// messages are answered with 1 too but leave no record.
inline intptr_t EngineHook(void*, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == 0x0111)
        RecordEngineSend(true, int(wParam), lParam);
    return 1;
}

class PlayoutJobHost : public TableHost {
public:
    intptr_t SendPageEngineCommand(int id, intptr_t argument) override
    {
        RecordEngineSend(false, id, argument);
        return 1;
    }
    int hostType = 0;
    int HostType() override { return hostType; }
    std::vector<bool> cursors;
    void SetWaitCursor(bool wait) override { cursors.push_back(wait); }
    FakeStrip strip;
    JobListStrip* Strip() override { return &strip; }
    // Commands posted to the main frame.
    std::vector<int> posted;
    void PostMainCommand(int id) override { posted.push_back(id); }
    // The page's own clip and what the store, the scrap book and the disk hold.
    std::string clip;
    std::set<std::string> inStore, onCd, storeRecords, storeFiles, files;
    const char* PageBackgroundClipName(const void*) override { return clip.c_str(); }
    bool StoreIsInStore(const char* n) override { return inStore.count(n) != 0; }
    bool StoreIsOnCd(const char* n) override { return onCd.count(n) != 0; }
    bool StoreGetRecord(const char* n) override { return storeRecords.count(n) != 0; }
    bool StoreQuickCheckIfAvail(const char* n) override { return storeFiles.count(n) != 0; }
    bool StoreBaseName(const char* n, char* out, size_t size) override
    {
        if (!storeRecords.count(n))
            return false;
        snprintf(out, size, "base-%s", n);
        return true;
    }
    bool FileExists(const char* n) override { return files.count(n) != 0; }
    // The main frame's on-line toggle request.
    bool startRequest = false;
    bool StartRequest() override { return startRequest; }
    void ClearStartRequest() override { startRequest = false; }
};

class RecordingPlayout : public PlayoutHost {
public:
    struct Jrx3 { int32_t op; intptr_t arg, data; int32_t placement[4]; };
    std::vector<Jrx3> jrx;
    struct WaitCall { int32_t reader, mask, frames, target; };
    std::vector<WaitCall> waits;
    // Each wait plays one script of (event, value) through the callback until it
    // answers non-zero; an exhausted script ends the wait with 2.
    std::deque<std::vector<std::pair<int32_t, int32_t>>> waitScripts;
    std::function<void()> duringWait;
    // presetFrames starts at -1 so that a test can tell no preset from a preset to frame 0. Reader
    // 0 stands for no reader: the run clock then counts ticks.
    int32_t reader = 0, frames = 0, presetFrames = -1;
    int closes = 0;
    uint32_t tick = 1000;
    PlayoutLocalTime time{2026, 12, 17, 14, 5, 9};
    std::vector<std::string> mci, warnings;
    uint32_t mciError = 0;
    std::map<int, void*> pictures;
    std::map<int, std::string> captions;
    std::vector<int> pictureSends;
    std::set<int> monitors{5418, 21039, 21040, 21041, 11007, 11008, 11009};
    int thumbnailsMade = 0;
    std::vector<std::pair<int, intptr_t>> fx, mainCommands;
    bool fxBar = true;
    std::vector<CJobAction*> insertLineDuringFx;
    std::map<CJobAction*, PlayoutInsert> inserts;
    uint32_t insertWord = 0, oemFlags = 0;
    bool trace = false;
    std::string onlineDir;
    Timecode offset = 0;
    int direction = 0;
    int currentChannel = 0;
    int redrawOff = 0, redrawOn = 0;

    // Two of these must not be alive at once: the destructor of either one leaves the playout with
    // no host installed.
    RecordingPlayout() { PlayoutInstallHost(this); }
    ~RecordingPlayout() { PlayoutInstallHost(nullptr); }

    int32_t Jrx(int32_t op, intptr_t arg, intptr_t data) override
    {
        Jrx3 c{op, arg, data, {0, 0, 0, 0}};
        // With op 24 a non-zero arg is the address of four placement words. They are copied during
        // the call, since the recorded arg is just a number afterwards.
        if (op == 24 && arg)
            memcpy(c.placement, reinterpret_cast<const void*>(arg), sizeof c.placement);
        jrx.push_back(c);
        return 0;
    }
    // No time passes here: the call is recorded, duringWait runs, then the next script is fed to
    // the callback. With kSpace in a Manual wait the tick answers 0 and the space bar answers 2,
    // which ends the wait. With no script left the callback is not called and the result is 2, the
    // same as a release.
    int32_t TimerWait(int32_t r, int32_t mask, int32_t f, int32_t (*cb)(int32_t, int32_t, int32_t),
                      int32_t target) override
    {
        waits.push_back({r, mask, f, target});
        if (duringWait)
            duringWait();
        std::vector<std::pair<int32_t, int32_t>> script;
        if (!waitScripts.empty()) {
            script = waitScripts.front();
            waitScripts.pop_front();
        }
        for (auto& e : script)
            if (int32_t res = cb(e.first, e.second, target))
                return res;
        return 2;
    }
    int32_t TimerOpen(int) override { return reader; }
    int32_t TimerFrames(int32_t) override { return frames; }
    void TimerPreset(int32_t, int32_t f) override { presetFrames = f; }
    void TimerClose(int32_t) override { ++closes; }
    uint32_t TickCount() override { return tick; }
    PlayoutLocalTime LocalTime() override { return time; }
    uint32_t MciCommand(const char* command, char* error) override
    {
        mci.push_back(command);
        if (mciError)
            snprintf(error, 260, "The driver cannot recognize the specified command.");
        return mciError;
    }
    void Warning(const char* text) override { warnings.push_back(text); }
    bool MonitorExists(int id) override { return monitors.count(id) != 0; }
    void MonitorPicture(int id, void* bitmap) override
    {
        pictures[id] = bitmap;
        pictureSends.push_back(id);
    }
    void MonitorCaption(int id, const char* text) override { captions[id] = text; }
    // Gives a made-up address, 0x7001 for the first call and 0x7002 for the second, so tests can
    // tell the pictures apart. It must only be compared, not dereferenced.
    void* MakeThumbnail(CJobAction*) override
    {
        ++thumbnailsMade;
        return reinterpret_cast<void*>(uintptr_t(0x7000 + thumbnailsMade));
    }
    // Answers whether the FX bar exists; on false the playout sends command 997 to the main window
    // instead. The command is recorded either way.
    bool EffectsCommand(int id, intptr_t argument) override
    {
        if (id == kFxInsertBlock && argument) {
            // The effects component fills the placement words.
            int32_t* block = reinterpret_cast<int32_t*>(argument);
            // Words 0 and 1 stay as the playout set them. The logo test finds 10 and 40 again as
            // the first and last placement word of the op 24 call.
            block[2] = 10, block[3] = 20, block[4] = 30, block[5] = 40;
        }
        fx.push_back({id, argument});
        // Captured during the call because RunDveInsert puts the former line back before it
        // returns.
        insertLineDuringFx.push_back(CallbackTargetLine);
        return fxBar;
    }
    void MainWindowCommand(int id, intptr_t argument) override { mainCommands.push_back({id, argument}); }
    bool TraceOn() override { return trace; }
    void OnlineFilesDir(char* path) override { snprintf(path, 260, "%s", onlineDir.c_str()); }
    void TimecodeOffset(Timecode* o, int* d) override { *o = offset; *d = direction; }
    void SetRedraw(bool on) override { ++(on ? redrawOn : redrawOff); }
    int CurrentChannel() override { return currentChannel; }
    PlayoutInsert HeaderInsert(CJobAction* header) override
    {
        auto it = inserts.find(header);
        return it == inserts.end() ? PlayoutInsert{} : it->second;
    }
    uint32_t LineInsertWord(CJobAction*) override { return insertWord; }
    uint32_t OemFlags() override { return oemFlags; }
    // The hand-overs to the editing host, by mode.
    std::vector<int> publishes;
    void PublishToHost(int mode) override { publishes.push_back(mode); }
    int stripRefreshes = 0, paneScrolls = 0;
    void RefreshStripStates() override { ++stripRefreshes; }
    void ScrollPaneToCurrent() override { ++paneScrolls; }
    bool paneOpen = false, channelBar = true;
    bool PaneOpen() override { return paneOpen; }
    bool ChannelBarExists() override { return channelBar; }
    void* EngineWindow() override { return nullptr; }

    // Counts the calls that match in all three values. The tests use 1, 100, 0 for the release and
    // 1, 100, 1 for the stop request.
    int JrxCount(int32_t op, intptr_t arg, intptr_t data) const
    {
        int n = 0;
        for (const Jrx3& c : jrx)
            n += c.op == op && c.arg == arg && c.data == data;
        return n;
    }
};

class FakePanel : public CJobRunPanel {
public:
    std::vector<std::string> statuses;
    std::map<int, std::string> fields;
    std::deque<int> polls;
    std::function<void()> onPoll;
    std::vector<CJobAction*> listSelections;
    int tracks = 0, secondItems = 0, timers = 0;
    FakePanel() { g_jobRunPanel = this; }
    ~FakePanel() override
    {
        // Cleared only while it still points here, so deleting an older panel does not unregister
        // a newer one.
        if (g_jobRunPanel == this)
            g_jobRunPanel = nullptr;
    }
    void SetStatus(const char* text) override { statuses.push_back(text); }
    void SetField(int id, const char* text) override { fields[id] = text; }
    int PollInput() override
    {
        if (onPoll) {
            // The hook may close the panel: nothing of it is touched afterwards.
            const std::function<void()> hook = onPoll;
            // A local copy is called because deleting the panel destroys onPoll, and a function
            // object must not be destroyed while it runs.
            hook();
            return 0;
        }
        if (polls.empty())
            return 0;
        const int r = polls.front();
        polls.pop_front();
        return r;
    }
    void OnTimer(int) override { ++timers; }
    void SelectListLine(CJobAction* line) override { listSelections.push_back(line); }
    void TrackListSelection() override { ++tracks; }
    void SelectSecondItem() override { ++secondItems; }
};

// A job of events built with the job model; every line sends through the engine hook.
class PlayoutTest : public ::testing::Test {
protected:
    // Declared before p, so p is destroyed first and uninstalls itself while the job host still
    // exists.
    PlayoutJobHost h;
    RecordingPlayout p;

    void SetUp() override
    {
        EngineSends().clear();
        OnEngineSend() = nullptr;
        // These globals outlive a test. Esc, for example, leaves g_runStop at 1, which would end
        // the next test's first wait.
        g_onlineMode = g_armed = g_runStop = 0;
        g_runTimeSource = nullptr;
        CallbackTargetLine = nullptr;
        ClearSetupCache();
        CloseRunLog();
        TimecodeSetFrameRate(30);
        h.mode = 1;
        h.version = 1000;
    }
    void TearDown() override
    {
        CloseRunLog();
        // Deleted here and not later because a clock with a reader calls TimerClose when it is
        // destroyed, and p is still installed at this point.
        delete g_runTimeSource;
        g_runTimeSource = nullptr;
        OnEngineSend() = nullptr;
        g_onlineMode = g_armed = g_runStop = 0;
        TimecodeSetFrameRate(30);
    }
    // A new event at the end: its header and `lines` lines of a kind (14 layout,
    // 13 switcher, 12 DVE, 10 comment), trigger cell set when given.
    CJobEvent* AddEvent(int lines, int kind = 14, int trigger = -1)
    {
        CJobEvent* last = h.head;
        while (last && last->m_next)
            last = last->m_next;
        CJobEvent* e = new CJobEvent(last ? last->m_id + 1 : 1, kind == 12 ? 9 : kind == 13 ? 10 : 0);
        (last ? last->m_next : h.head) = e;
        // The new event's own second line is dropped and lines of the kind appended.
        CJobAction* second = e->m_firstLine->m_next;
        // Relies on the event's constructor having made a header and at least one more line. The
        // second line is unlinked before it is deleted so that the chain stays whole.
        e->m_firstLine->m_next = second->m_next;
        delete second;
        for (int i = 0; i < lines; ++i) {
            CJobAction* prev = e->LastLine();
            CJobAction* a = CreateJobAction(e, prev->m_lineNumber + 1, e->m_id, kind);
            prev->m_next = a;
        }
        // The header gets the hook too. A line that a test appends afterwards is not covered by
        // this loop.
        for (CJobAction* a = e->m_firstLine; a; a = a->m_next)
            a->m_sendHook = EngineHook;
        if (trigger >= 0)
            SetCell(e->m_firstLine, 23, trigger);
        return e;
    }
    static CJobAction* Line(CJobEvent* e, int n)
    {
        CJobAction* a = e->m_firstLine;
        while (a && --n > 0)
            a = a->m_next;
        return a;
    }
    // The id must name a value cell, since the cast is unchecked. A missing cell fails the test,
    // but ASSERT leaves only this helper and the test body runs on.
    static void SetCell(CJobAction* line, int id, int32_t value)
    {
        CJobCell* c = line->FindCell(id);
        ASSERT_NE(c, nullptr) << "cell " << id;
        static_cast<CValueCell*>(c)->m_value = value;
    }
    std::vector<EngineSend> Sends(int id) const
    {
        std::vector<EngineSend> r;
        for (const EngineSend& s : EngineSends())
            if (s.id == id)
                r.push_back(s);
        return r;
    }
    std::vector<int> Ids() const
    {
        std::vector<int> r;
        for (const EngineSend& s : EngineSends())
            r.push_back(s.id);
        return r;
    }
};
