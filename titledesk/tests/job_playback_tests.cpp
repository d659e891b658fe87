// Playback buffers through a recording memory seam, and the on-line preparation.
#include "host_table_fixture.h"
#include "job/job_thumbnail.h"

TEST(PlaybackBuffers, WorkingSetGrowsByWhatTheyHoldAndIsRestored)
{
    RecordingMemory m;
    const uint64_t minimum = m.minimum, maximum = m.maximum;
    const std::vector<uint8_t> frame = Pattern(1000000);
    void* a = LockPlaybackBuffer(frame.data(), frame.size());
    void* b = LockPlaybackBuffer(frame.data(), frame.size());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(m.minimum - minimum, 2000512u);
    EXPECT_EQ(m.maximum - maximum, 2000512u);
    EXPECT_EQ(JobLockedTotal(), 2000512u);
    EXPECT_EQ(memcmp(a, frame.data(), frame.size()), 0);

    FreeLockedBlock(a, frame.size());
    EXPECT_EQ(m.maximum - maximum, 2000512u);   // restored only with the last one
    FreeLockedBlock(b, frame.size());
    EXPECT_EQ(m.minimum, minimum);
    EXPECT_EQ(m.maximum, maximum);
    uint64_t lo, hi;
    EXPECT_FALSE(JobSavedWorkingSet(&lo, &hi));
    FreeLockedBlock(nullptr, 10);   // nothing
    FreeLockedBlock(b, 0);
    EXPECT_EQ(JobLockedTotal(), 0u);
}

TEST(PlaybackBuffers, NoBufferWhenMemoryIsShortOrTheSetCannotGrow)
{
    RecordingMemory m;
    const std::vector<uint8_t> frame = Pattern(4096);
    struct Case {
        const char* what;
        uint64_t freePhysical, totalPhysical, maximum;
        bool failSet, failLock;
    } cases[] = {
        {"frame above the free memory", 4000, 1ull << 33, 1 << 20, false, false},
        {"frame equal to the free memory", 4096, 1ull << 33, 1 << 20, false, false},
        {"maximum near the total", 1ull << 32, 40000000, 3132000, false, false},
        {"total below the reserve", 1ull << 32, 1000, 0, false, false},
        {"working set refused", 1ull << 32, 1ull << 33, 1 << 20, true, false},
        {"lock refused", 1ull << 32, 1ull << 33, 1 << 20, false, true},
    };
    for (const Case& c : cases) {
        m.freePhysical = c.freePhysical;
        m.totalPhysical = c.totalPhysical;
        m.minimum = 4096;
        m.maximum = c.maximum;
        m.failSet = c.failSet;
        m.failLock = c.failLock;
        m.calls.clear();
        EXPECT_EQ(LockPlaybackBuffer(frame.data(), frame.size()), nullptr) << c.what;
        EXPECT_EQ(JobLockedTotal(), 0u) << c.what;
        EXPECT_EQ(m.maximum, c.maximum) << c.what;   // set back where it was raised
        if (c.failLock) {
            EXPECT_EQ(m.calls.back(), "release") << c.what;
        }
    }

    // Code 1 keeps no buffer then and answers 0.
    m.freePhysical = 100;
    m.failSet = m.failLock = false;
    TableJob j(1);
    CallbackTargetLine = j.Line(1, 2);
    EXPECT_EQ(FxJobCommand(1, const_cast<uint8_t*>(frame.data()), int32_t(frame.size())), 0);
    EXPECT_EQ(j.Line(1, 2)->m_playbackBuffer, nullptr);
    m.freePhysical = 1ull << 32;
    EXPECT_EQ(FxJobCommand(1, const_cast<uint8_t*>(frame.data()), int32_t(frame.size())), 0);
    EXPECT_NE(j.Line(1, 2)->m_playbackBuffer, nullptr);
    EXPECT_EQ(j.Line(1, 2)->m_playbackSize, frame.size());

    // A copied line starts without one.
    CJobAction* copy = CreateJobAction(j.Event(1), 3, 1, 14, j.Line(1, 2));
    EXPECT_EQ(copy->m_playbackBuffer, nullptr);
    delete copy;
    JobFreeAllLockedBuffers();
    EXPECT_EQ(JobLockedTotal(), 0u);
}

TEST(OnlinePreparation, CommentLinesAreIgnored)
{
    TableJob j(1);
    j.h.onlineFiles = j.h.autoUpdate = true;
    CJobAction* comment = CreateJobAction(j.Event(1), 3, 1, 10);
    comment->m_onlineCueId = 5;
    PrepareOnlineLine(comment);
    EXPECT_TRUE(j.h.commands.empty());
    EXPECT_EQ(comment->m_onlineCueId, 5);
    delete comment;
}

TEST(OnlinePreparation, AnOldCueIsDroppedBeforeTheLineIsCuedAgain)
{
    RecordingMemory m;
    TableJob j(1);
    CJobAction* page = j.Line(1, 2);
    static_cast<CValueCell*>(page->FindCell(22))->m_value = 1;   // cued in memory
    page->m_onlineCueId = 17;
    j.h.nextCue = 41;
    PrepareOnlineLine(page);
    ASSERT_GE(j.h.commands.size(), 2u);
    EXPECT_EQ(j.h.commands[0].id, kEngineCue);
    EXPECT_EQ(j.h.commands[0].kind, kTakeDropCue);
    EXPECT_EQ(j.h.commands[0].cue, 17);
    EXPECT_EQ(j.h.commands[0].key, int32_t(JobLineKey(page)));
    EXPECT_EQ(j.h.commands[1].kind, kTakeCue);
    EXPECT_EQ(j.h.commands[1].cue, 0);
    EXPECT_EQ(page->m_onlineCueId, 41);
    EXPECT_EQ(page->m_onlineStale, 1);

    // Stored on a file: no cue, the page saved under its on-line name.
    j.h.commands.clear();
    static_cast<CValueCell*>(page->FindCell(22))->m_value = 0;
    page->m_onlineCueId = 0;
    j.h.onlineName = "C:\\jobs\\news\\00001.tga";
    PrepareOnlineLine(page);
    ASSERT_EQ(j.h.commands.size(), 1u);
    EXPECT_EQ(j.h.commands[0].id, kEngineSavePage);
    EXPECT_EQ(j.h.savedNames.back(), j.h.onlineName);
    EXPECT_EQ(page->m_onlineState, 2);
    EXPECT_STREQ(page->m_onlineName, j.h.onlineName.c_str());
}

TEST(OnlinePreparation, FreeingBuffersDropsCuesAndClearsStates)
{
    RecordingMemory m;
    TableJob j(2);
    CJobAction* a = j.Line(1, 2);
    CJobAction* b = j.Line(2, 2);
    a->m_onlineState = 2;
    strcpy(a->m_onlineName, "a.tga");
    b->m_onlineState = 1;
    // Without buffers or cues only the states are cleared.
    JobFreeLockedBuffers(nullptr);
    EXPECT_TRUE(j.h.commands.empty());
    EXPECT_TRUE(m.calls.empty());
    EXPECT_EQ(a->m_onlineState, 0);
    EXPECT_EQ(a->m_onlineName[0], 0);
    EXPECT_EQ(b->m_onlineState, 0);

    // From event 2 on: its cue dropped and its buffer released; event 1 keeps its.
    const std::vector<uint8_t> frame = Pattern(2048);
    a->m_playbackBuffer = LockPlaybackBuffer(frame.data(), frame.size());
    a->m_playbackSize = frame.size();
    b->m_playbackBuffer = LockPlaybackBuffer(frame.data(), frame.size());
    b->m_playbackSize = frame.size();
    b->m_onlineCueId = 9;
    JobFreeLockedBuffers(j.Event(2));
    ASSERT_EQ(j.h.commands.size(), 1u);
    EXPECT_EQ(j.h.commands[0].kind, kTakeDropCue);
    EXPECT_EQ(j.h.commands[0].cue, 9);
    EXPECT_EQ(b->m_playbackBuffer, nullptr);
    EXPECT_EQ(b->m_onlineCueId, 0);
    EXPECT_NE(a->m_playbackBuffer, nullptr);
    EXPECT_EQ(JobLockedTotal(), frame.size() + 256);
}

namespace {

// A packed bottom-up DIB of width x height at a bit count (8: a two-entry palette).
std::vector<uint8_t> Dib(int32_t width, int32_t height, int bits, uint8_t value)
{
    const size_t stride = size_t(((width * bits + 31) / 32) * 4);
    const size_t palette = bits == 8 ? 2 * 4 : 0;
    std::vector<uint8_t> d(40 + palette + stride * size_t(height < 0 ? -height : height), value);
    memset(d.data(), 0, 40 + palette);
    uint32_t words[] = {40, uint32_t(width), uint32_t(height)};
    memcpy(d.data(), words, sizeof words);
    d[12] = 1;
    d[14] = uint8_t(bits);
    if (bits == 8) {
        d[32] = 2;                              // two colours used
        d[40 + 4] = d[40 + 5] = d[40 + 6] = 90;  // entry 1 grey
    }
    return d;
}

}  // namespace

TEST(Thumbnails, ReducedToAnyFixedSizeAndCheckedAgainstTheirBytes)
{
    std::vector<uint8_t> out(JobReducedImageSize(136, 102));
    for (int bits : {24, 32}) {
        ASSERT_TRUE(JobReduceDib(Dib(640, 480, bits, 0x40).data(), Dib(640, 480, bits, 0x40).size(), 136, 102,
                                 out.data())) << bits;
        EXPECT_EQ(out[40], 0x40) << bits;
    }
    // An image smaller than the thumbnail is enlarged; 8-bit pixels through the palette.
    std::vector<uint8_t> eight = Dib(20, 10, 8, 1);
    ASSERT_TRUE(JobReduceDib(eight.data(), eight.size(), 136, 102, out.data()));
    EXPECT_EQ(out[40], 90);
    uint32_t width;
    memcpy(&width, &out[4], 4);
    EXPECT_EQ(width, 136u);

    struct Case { const char* what; std::vector<uint8_t> image; } bad[] = {
        {"truncated bits", [] { auto d = Dib(64, 64, 24, 1); d.resize(d.size() - 1); return d; }()},
        {"header only", [] { auto d = Dib(64, 64, 24, 1); d.resize(40); return d; }()},
        {"short header", std::vector<uint8_t>(30, 0)},
        {"4-bit pixels", Dib(64, 64, 4, 1)},
        {"no width", Dib(0, 64, 24, 1)},
        {"palette past the end", [] { auto d = Dib(2, 1, 8, 1); d[32] = 0; d.resize(60); return d; }()},
    };
    for (const Case& c : bad)
        EXPECT_FALSE(JobReduceDib(c.image.data(), c.image.size(), 136, 102, out.data())) << c.what;
}
