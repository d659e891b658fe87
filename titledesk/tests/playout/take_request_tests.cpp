// Take and cue requests, the setup of a line ahead of its take, and the setup cache.
#include "playout_fixture.h"
#include "job/job_effects.h"
#include "job/job_queries.h"

namespace {

// Checks how the cells of a line turn into engine requests, and which requests a setup sends. The
// tests write cells by id, then either build a request directly or run CJobRunPanel::Setup, and
// read the outcome from the log behind EngineSends. That log grows through a test, so a check on
// its size needs a clear first or a running total. Setup also shares a cache between calls, which
// can hold back a second cue of the same line.
void SetFrames(CJobAction* line, double speed, int32_t frames, int32_t direction)
{
    CFramesCell* f = static_cast<CFramesCell*>(line->FindCell(4));
    // The static cast keeps a null pointer null, so this check catches a missing cell. It leaves
    // this helper alone: the calling test goes on with the old speed and frames.
    ASSERT_NE(f, nullptr);
    f->m_speed = speed;
    f->m_frames = frames;
    f->m_speedMode = direction;
}

}  // namespace

using TakeRequest = PlayoutTest;

TEST_F(TakeRequest, TransitionFieldsFromTheCells)
{
    CJobAction* line = Line(AddEvent(1), 2);
    ASSERT_EQ(line->m_kind, 14);
    // Each cell feeds its own word: cell 2 the effect class, sent as JobEffectTransitionCode(1),
    // cell 5 the size 77 and cell 26 the channel word 2. Distinct values show up a mix-up between
    // them.
    SetCell(line, 2, 1);
    SetCell(line, 5, 77);
    SetCell(line, 26, 2);
    // Direction 0 negates the speed (2.5 goes out as -2.5) and direction 1 negates the frames (10
    // goes out as -10). The variants 100 and 131 go out as their remainders by 32 (131 - 4 x 32 =
    // 3), while 95 and -100 pass unchanged.
    struct Case { int32_t variant, sent; double speed; int32_t frames, direction; double sentSpeed; int32_t sentFrames; }
    cases[] = {
        {100, 4, 2.5, 10, 0, -2.5, 10},
        {95, 95, 2.5, 10, 1, 2.5, -10},
        {-100, -100, 0, 0, 0, 0, 0},
        {131, 3, 1.0, 0, 1, 1.0, 0},
    };
    for (const Case& c : cases) {
        SetCell(line, 3, c.variant);
        SetFrames(line, c.speed, c.frames, c.direction);
        CgTakeRequest r;
        BuildLiveTakeRequest(&r, line, 3);
        EXPECT_EQ(r.Word(CgTakeRequest::kKind), 0x8000);
        EXPECT_EQ(r.Word(CgTakeRequest::kCue), 0);
        EXPECT_EQ(uint32_t(r.Word(CgTakeRequest::kLineKey)), line->m_lineKey);
        EXPECT_EQ(r.Word(CgTakeRequest::kEffectClass), JobEffectTransitionCode(1));
        EXPECT_EQ(r.Word(CgTakeRequest::kVariant), c.sent) << c.variant;
        EXPECT_DOUBLE_EQ(r.Speed(), c.sentSpeed) << c.variant;
        EXPECT_EQ(r.Word(CgTakeRequest::kFrames), c.sentFrames) << c.variant;
        EXPECT_EQ(r.Word(CgTakeRequest::kSize), 77);
        EXPECT_EQ(r.Word(kRequestChannels), 2);
        // The engine's cue key of channel 2.
        EXPECT_EQ(uint32_t(r.Word(kRequestChannels)) * 65536u + uint32_t(r.Word(CgTakeRequest::kLineKey)),
                  2u * 65536u + line->m_lineKey);
    }
    // The key is the line's handle, kept for its life: the same in every request.
    ASSERT_NE(line->m_lineKey, 0u);
    EXPECT_EQ(hkHandleResolve(line->m_lineKey, 0), line);
    // The cut take of mode 8 (and every mode above 6) carries no transition field.
    for (int mode : {7, 8, 12}) {
        CgTakeRequest r;
        // The line still holds the last case's variant 131, speed 1.0 and size 77, so zeros here
        // come from the mode and not from empty cells.
        BuildLiveTakeRequest(&r, line, mode);
        EXPECT_EQ(r.Word(CgTakeRequest::kKind), 0x8000);
        for (size_t off : {size_t(CgTakeRequest::kEffectClass), size_t(CgTakeRequest::kVariant),
                           size_t(CgTakeRequest::kSize), size_t(CgTakeRequest::kFrames), size_t(kRequestChannels)})
            EXPECT_EQ(r.Word(off), 0) << mode << " at " << off;
        EXPECT_EQ(r.Speed(), 0.0);
    }
    // A deleted line's key no longer resolves.
    const uint32_t key = line->m_lineKey;
    CJobEvent* e = h.head;
    // The line is unlinked before it is deleted, or the event would keep a pointer to freed
    // memory. The key was copied earlier for the same reason.
    e->m_firstLine->m_next = nullptr;
    delete line;
    EXPECT_EQ(hkHandleResolve(key, 0), nullptr);
}

// The table fixes an order of preference. An engine buffer (kind 3) wins over a locked block (kind
// 4), as the first row sets both. Without either, cell 22 decides: 2 gives the clip (kind 6), 0
// the on-line file (kind 5). A cue of that file also needs m_onlineState 2, or nothing is sent.
TEST_F(TakeRequest, OnlineSourcesByWhatTheLineHolds)
{
    CJobAction* line = Line(AddEvent(1), 2);
    SetFrames(line, 2.5, 10, 0);
    SetCell(line, 26, 4);
    h.onlineName = "C:\\JOB\\ONLINE\\12.KSF";
    h.clip = "clip.avi";
    uint8_t block[16] = {};
    // Direction 0 turns 2.5 into -2.5 as in a live take, except when a locked block is cued: that
    // row expects the plain 2.5.
    struct Case {
        const char* what;
        int32_t engineBuffer;
        void* locked;
        int32_t storage, onlineState;
        bool take, sent;
        int32_t kind;
        const char* path;
        double speed;
        int32_t frames;
    } cases[] = {
        {"engine buffer", 55, block, 2, 2, true, true, 3, "", -2.5, 10},
        {"locked block, take", 0, block, 2, 2, true, true, 4, "", -2.5, 10},
        {"locked block, cue: speed and frames as they stand", 0, block, 0, 0, false, true, 4, "", 2.5, 10},
        {"own clip", 0, nullptr, 2, 0, true, true, 6, "clip.avi", -2.5, 10},
        {"on-line file", 0, nullptr, 0, 0, true, true, 5, "C:\\JOB\\ONLINE\\12.KSF", -2.5, 10},
        {"cue of a written on-line file", 0, nullptr, 0, 2, false, true, 5, "C:\\JOB\\ONLINE\\12.KSF", -2.5, 10},
        {"cue of nothing", 0, nullptr, 0, 0, false, false, 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        line->m_onlineCueId = c.engineBuffer;
        line->m_playbackBuffer = c.locked;
        SetCell(line, 22, c.storage);
        line->m_onlineState = c.onlineState;
        EngineSends().clear();
        {
            CgTakeRequest r;
            char path[260];
            // The path and the sources must outlive the send but end with this inner block. The
            // checks below therefore read what the log recorded during the send, and expect the
            // source handle to be gone.
            RequestSources sources;
            const bool sent = BuildOnlineRequest(&r, line, c.take, path, &sources);
            ASSERT_EQ(sent, c.sent) << c.what;
            // A refused request ends its case here, so the remaining columns of that row are
            // fillers.
            if (!sent)
                continue;
            PlayoutSendToLine(line, kEngineTake, reinterpret_cast<intptr_t>(&r));
        }
        ASSERT_EQ(EngineSends().size(), 1u);
        const EngineSend& s = EngineSends()[0];
        EXPECT_EQ(s.Word(CgTakeRequest::kKind), c.kind) << c.what;
        EXPECT_EQ(uint32_t(s.Word(CgTakeRequest::kLineKey)), line->m_lineKey) << c.what;
        EXPECT_EQ(s.Word(kRequestChannels), 4) << c.what;
        EXPECT_DOUBLE_EQ(s.request.Speed(), c.speed) << c.what;
        EXPECT_EQ(s.Word(CgTakeRequest::kFrames), c.frames) << c.what;
        // The cue word depends on the kind: for kind 3 it is the engine's buffer id, from kind 4
        // on a handle to the source.
        if (c.kind == 3)
            EXPECT_EQ(s.Word(CgTakeRequest::kCue), 55);
        if (c.kind == 4)
            EXPECT_EQ(s.sourceBlock, block) << c.what;
        EXPECT_EQ(s.sourcePath, c.path) << c.what;
        // The source handle lived for the send only.
        if (c.kind >= 4)
            EXPECT_EQ(hkHandleResolve(uint32_t(s.Word(CgTakeRequest::kCue)), 0), nullptr) << c.what;
    }
    // The block is a local array of this test, so the line must not keep its address once the test
    // returns.
    line->m_playbackBuffer = nullptr;
    line->m_onlineCueId = 0;
}

TEST_F(TakeRequest, ReleasingAnEngineBuffer)
{
    CJobAction* line = Line(AddEvent(1), 2);
    // With id 0 there is nothing to release and no send. With 31 one cue request of kind 2 names
    // the buffer, and the id is then zeroed, so a repeated release would be silent again.
    ReleaseEngineBuffer(line);
    EXPECT_TRUE(EngineSends().empty());
    line->m_onlineCueId = 31;
    ReleaseEngineBuffer(line);
    ASSERT_EQ(EngineSends().size(), 1u);
    EXPECT_EQ(EngineSends()[0].id, kEngineCue);
    EXPECT_EQ(EngineSends()[0].Word(CgTakeRequest::kKind), 2);
    EXPECT_EQ(EngineSends()[0].Word(CgTakeRequest::kCue), 31);
    EXPECT_EQ(uint32_t(EngineSends()[0].Word(CgTakeRequest::kLineKey)), line->m_lineKey);
    EXPECT_EQ(line->m_onlineCueId, 0);
}

using LineSetup = PlayoutTest;

TEST_F(LineSetup, EdgeCases)
{
    CJobEvent* e1 = AddEvent(2);
    CJobEvent* empty = AddEvent(0);
    // No line: nothing sent, the cache cleared.
    CJobRunPanel::Setup(nullptr, 2);
    EXPECT_TRUE(EngineSends().empty());

    // A header cues its first playable line (live: 993 of kind 0x8000 through its hook,
    // after 997 outside the CG editor for a layout line).
    CJobRunPanel::Setup(e1->m_firstLine, 2);
    ASSERT_EQ(Ids(), (std::vector<int>{997, 993}));
    // Unarmed, 997 goes past the line's hook. The test with a panel and g_armed set expects it
    // through the hook.
    EXPECT_FALSE(EngineSends()[0].viaHook);
    EXPECT_TRUE(EngineSends()[1].viaHook);
    EXPECT_EQ(EngineSends()[1].Word(CgTakeRequest::kKind), 0x8000);
    EXPECT_EQ(uint32_t(EngineSends()[1].Word(CgTakeRequest::kLineKey)), Line(e1, 2)->m_lineKey);
    EXPECT_TRUE(SetupCacheHolds(Line(e1, 2)));

    // An event without playable line: 997 and 993 without request, the cache cleared.
    EngineSends().clear();
    CJobRunPanel::Setup(empty->m_firstLine, 2);
    ASSERT_EQ(Ids(), (std::vector<int>{997, 993}));
    EXPECT_FALSE(EngineSends()[1].hasRequest);
    // The cache held this line after the setup before, so this shows a real clearing and not a
    // cache that was empty all along.
    EXPECT_FALSE(SetupCacheHolds(Line(e1, 2)));
    // In the CG editor only 993.
    h.mode = 0;
    EngineSends().clear();
    CJobRunPanel::Setup(empty->m_firstLine, 2);
    EXPECT_EQ(Ids(), (std::vector<int>{993}));
}

TEST_F(LineSetup, OnlineCuesAnUnchangedLineOnce)
{
    CJobAction* line = Line(AddEvent(2), 2);
    g_onlineMode = 1;
    // A non-zero id gives the setup an engine buffer to cue, hence kind 3 below.
    line->m_onlineCueId = 9;
    CJobRunPanel::Setup(line, 2);
    CJobRunPanel::Setup(line, 2);
    // The log is not cleared in this test, so the counts add up: 1 after two equal setups, 2 after
    // the new change time, 3 after the cleared cache, 5 after two live setups, and still 5 when
    // there is nothing to play.
    ASSERT_EQ(Sends(993).size(), 1u);
    EXPECT_EQ(Sends(993)[0].Word(CgTakeRequest::kKind), 3);
    // A changed line cues again; so does any line after a take cleared the cache.
    line->m_changeTime += 1;
    CJobRunPanel::Setup(line, 2);
    EXPECT_EQ(Sends(993).size(), 2u);
    ClearSetupCache();
    CJobRunPanel::Setup(line, 2);
    EXPECT_EQ(Sends(993).size(), 3u);
    // Live, every setup cues.
    g_onlineMode = 0;
    CJobRunPanel::Setup(line, 2);
    CJobRunPanel::Setup(line, 2);
    EXPECT_EQ(Sends(993).size(), 5u);
    // Nothing to play on-line: no cue, the line marked out of date.
    g_onlineMode = 1;
    line->m_onlineCueId = 0;
    line->m_onlineStale = 0;
    SetCell(line, 22, 0);
    // With the cache empty, a missing cue can be put down to the missing source and not to an
    // unchanged line.
    ClearSetupCache();
    CJobRunPanel::Setup(line, 2);
    EXPECT_EQ(Sends(993).size(), 5u);
    EXPECT_EQ(line->m_onlineStale, 1);
    line->m_onlineCueId = 0;
}

TEST_F(LineSetup, ArmedPanelStatusAndListSelection)
{
    FakePanel panel;
    g_armed = 1;
    AddEvent(3);  // an event before it: the strip counts lines through the whole job
    CJobAction* line = Line(AddEvent(2), 3);
    CJobRunPanel::Setup(line, 2);
    EXPECT_EQ(panel.statuses, (std::vector<std::string>{"Setup...", "Ready..."}));
    ASSERT_EQ(panel.listSelections.size(), 1u);
    EXPECT_EQ(panel.listSelections[0], line);
    EXPECT_EQ(h.strip.visibleLine, JobLineOfAction(line));
    // The line is number 3 in its own event, so a place above 3 shows that the lines of the event
    // before it were counted.
    EXPECT_GT(h.strip.visibleLine, 3);
    EXPECT_EQ(line->m_selected, 1);
    // Through the line's hook: 997 then the cue.
    EXPECT_EQ(Ids(), (std::vector<int>{997, 993}));
    EXPECT_TRUE(EngineSends()[0].viaHook);
    EXPECT_TRUE(h.cursors.empty());
}
