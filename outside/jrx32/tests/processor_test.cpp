// The processor driven through JRX as the engine and the main program call it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "jrx_fixtures.h"
#include "jrx_session.h"
#include "wrenmix_surface.h"
#ifndef _WIN32
#include "processor.h"
#endif

using namespace jrx_fixture;

namespace {

std::vector<int> g_pollAnswers;
int g_polls = 0;
int32_t scriptedPoll() {
    int i = g_polls++;
    return i < int(g_pollAnswers.size()) ? g_pollAnswers[size_t(i)] : 0;
}

CgTakeRequest request(uint32_t channels = 0) {
    CgTakeRequest r{};
    r.kind = CG_REQUEST_OWN_PAGE;
    r.lineKey = 0x1234;
    r.channels = channels;
    return r;
}

}  // namespace

TEST_F(JrxSession, VersionAndParametersTheCallersRelyOn) {
    // Without the keys: the page engine's default page size.
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 486);
    int32_t fw = 0, fh = 0;
    EXPECT_EQ(JrxFrameSize(&fw, &fh), 1);
    EXPECT_EQ(fw, 720);
    EXPECT_EQ(fh, 486);
    EXPECT_EQ(JrxTestFramePeriod(), 33367);
    EXPECT_EQ(JRX(0, 0, 0), 1000);
    JrxTestSetVersion(5200);
    EXPECT_EQ(JRX(0, 0, 0), 5200);
    int32_t word = 0;
    JRX(1, 25, ptr(&word));
    EXPECT_EQ(word, 331);
    word = 0;
    JRX(1, 21, ptr(&word));
    EXPECT_EQ(word, 0);  // nothing replaces the start-up setting
    EXPECT_EQ(JRX(1, 101, 0), 1);
    EXPECT_NE(JRX(1, 28, 0), 0);  // idle: done
    for (int kept : {0, 18, 23, 103}) EXPECT_EQ(JRX(1, kept, 77), 0);
    char name[256] = "x";
    JRX(1, 133, ptr(name));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(JRX(9999, 0, 0), 0);
}

// A still of the size JrxFrameSize answers, exactly as many bytes as the frame
// holds (the sanitizer build catches a read past it), is read whole.
TEST_F(JrxSession, AStillIsReadWithinTheFrameItIsGiven) {
    struct Case {
        const char* lines;
        int32_t width, height;
    } cases[] = {{"", 720, 486}, {"HorzResolution=320\nVertResolution=240\n", 320, 240}, {"VertResolution=2\n", 720, 16}};
    for (const Case& c : cases) {
        configure(c.lines);
        int32_t fw = 0, fh = 0;
        JrxFrameSize(&fw, &fh);
        EXPECT_EQ(fw, c.width);
        EXPECT_EQ(fh, c.height);
        std::vector<uint32_t> px(size_t(c.width) * size_t(c.height), 0xFF123456u);
        ASSERT_GT(JRX(2, intptr_t(c.width) * 4, ptr(px.data())), 0) << c.lines;
        JRX(11, 0, 0);
        JRX(12, 0, 0);
        EXPECT_EQ(program(), flat(0xFF123456u)) << c.lines;
    }
}

TEST_F(JrxSession, SizeAndRateComeFromTheSettingsFile) {
    configure("HorzResolution=1920\nVertResolution=1080\nScanMode=PAL\n");
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(JrxTestFramePeriod(), 40000);
    configure("HorzResolution=2\nVertResolution=99999\n");
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4096);
}

TEST_F(JrxSession, StillCuedThenTakenAndTheRectangleOfTheNextLoad) {
    auto px = RowPattern(w, h);
    int32_t item = loadStill(px);
    ASSERT_GT(item, 0);
    CgTakeRequest req = request();
    EXPECT_EQ(JRX(11, 0, ptr(&req)), item);
    EXPECT_EQ(preview(), px);
    EXPECT_EQ(program(), flat(0));  // nothing on air before the take
    EXPECT_EQ(JRX(12, 1, ptr(&req)), 1);
    EXPECT_EQ(program(), px);

    int16_t rect[4] = {10, 10, 99, 49};
    JRX(1, 12, ptr(rect));
    auto red = flat(0xFFFF0000u);
    loadStill(red);
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    auto p = program();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= 10 && x <= 99 && y >= 10 && y <= 49;
            ASSERT_EQ(p[size_t(y) * w + x], inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    // Rectangles of the whole frame, or beyond it, leave the still whole; one row
    // or column short of it clears that row or column.
    struct Case {
        int16_t rect[4];
        int clearedX, clearedY;  // -1: none
    } cases[] = {
        {{0, 0, int16_t(w - 1), int16_t(h - 1)}, -1, -1},
        {{-5, -5, int16_t(w + 5), int16_t(h + 5)}, -1, -1},
        {{0, 0, int16_t(w - 2), int16_t(h - 1)}, w - 1, -1},
        {{0, 1, int16_t(w - 1), int16_t(h - 1)}, -1, 0},
    };
    for (const Case& c : cases) {
        JRX(1, 12, ptr(c.rect));
        loadStill(px);
        JRX(11, 0, 0);
        EXPECT_EQ(JRX(12, 1, 0), 1);
        auto shown = program();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool cleared = x == c.clearedX || y == c.clearedY;
                ASSERT_EQ(shown[size_t(y) * w + x], cleared ? 0u : px[size_t(y) * w + x])
                    << c.rect[2] << "," << c.rect[3] << " at " << x << "," << y;
            }
    }
}

TEST_F(JrxSession, OutputModeKeysOverTheBackgroundClipOrReplaces) {
    PageImageLayout s;
    s.width = w;
    s.rows = h;
    auto blue = flat(0xFF0000FFu);
    ASSERT_TRUE(WriteFile(dir.file("back.ksf"), PageImageFile(s, blue)));
    std::string back = dir.file("back.ksf");
    EXPECT_GT(JRX(26, 0, ptr(back.c_str())), 0);
    char name[256];
    JRX(1, 133, ptr(name));
    EXPECT_EQ(std::string(name), back);

    auto half = flat(0x80FF0000u);  // red at half key
    loadStill(half);
    JRX(1, 15, 1);
    JRX(10, 0, 0);
    JRX(12, 1, 0);
    uint32_t keyed = program()[1000];
    EXPECT_NEAR(int((keyed >> 16) & 255), 128, 2);  // red half over blue
    EXPECT_NEAR(int(keyed & 255), 127, 2);
    EXPECT_EQ(keyed >> 24, 255u);

    JRX(1, 15, 0);
    JRX(10, 0, 0);
    JRX(12, 1, 0);
    EXPECT_EQ(program(), half);  // mode 0 replaces

    JRX(1, 15, 1);
    JRX(11, 0, 0);  // cued without the page background: nothing to key over
    JRX(12, 1, 0);
    EXPECT_EQ(program(), half);
}

TEST_F(JrxSession, MixModeRunsTenFramesToTheNewStill) {
    loadStill(flat(0xFF000000u));
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    loadStill(flat(0xFFC8C8C8u));
    JRX(1, 15, 99);
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    EXPECT_EQ(takeFrames().size(), 10u);
    EXPECT_EQ(program(), flat(0xFFC8C8C8u));
}

TEST_F(JrxSession, RevealStepCopiesItsClippedRectangle) {
    loadStill(flat(0xFF202020u));
    JRX(11, 0, 0);
    JRX(12, 1, 0);
    auto before = program();
    auto beforePreview = preview();
    loadStill(flat(0xFF00FF00u));
    int16_t rect[4] = {700, 480, 800, 600};
    EXPECT_EQ(JRX(14, 1, ptr(rect)), 1);
    auto after = program();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool changed = x >= 700 && y >= 480;
            ASSERT_EQ(after[size_t(y) * w + x], changed ? 0xFF00FF00u : before[size_t(y) * w + x]) << x << "," << y;
        }
    EXPECT_EQ(preview(), beforePreview);
    // Bit 1 reaches the preview; 0x8000 keys a half-keyed step over what is there.
    loadStill(flat(0x80FFFFFFu));
    int16_t all[4] = {0, 0, 9, 9};
    JRX(14, 2 | 0x8000, ptr(all));
    uint32_t p = preview()[0];
    EXPECT_NEAR(int(p & 255), (255 * 128 + 0x20 * 127) / 255, 2);  // white half over the cued grey
    EXPECT_EQ(program()[0], before[0]);
    int16_t outside[4] = {800, 600, 900, 700};
    EXPECT_EQ(JRX(14, 1, ptr(outside)), 0);
}

class JrxRoll : public JrxSession {
protected:
    void SetUp() override {
        configure("HorzResolution=64\nVertResolution=48\n");
        // Three screens of 48 rows: rows differ, so the program tells the position.
        px = RowPattern(64, 144);
        PageImageLayout s;
        s.type = 201;
        s.width = 64;
        s.rows = 144;
        ASSERT_TRUE(WriteFile(dir.file("roll.krf"), PageImageFile(s, px)));
        path = dir.file("roll.krf");
        g_pollAnswers.clear();
        g_polls = 0;
        JRX(1, 3, ptr(reinterpret_cast<void*>(&scriptedPoll)));
        JrxMotion m{8};
        JRX(1, 24, ptr(&m));
    }
    std::vector<int32_t> run(CgTakeRequest req) {
        EXPECT_GT(JRX(3, 0, ptr(path.c_str())), 0);
        JRX(10, 0, ptr(&req));
        EXPECT_EQ(JRX(12, 0, ptr(&req)), 1);
        return takeFrames();
    }
    std::vector<uint32_t> rows(int first) {
        return std::vector<uint32_t>(px.begin() + first * 64, px.begin() + (first + 48) * 64);
    }
    std::vector<uint32_t> px;
    std::string path;
};

TEST_F(JrxRoll, FramesInOrderWithThePollOnceAFrame) {
    auto f = run(request());
    std::vector<int32_t> want;
    for (int p = 0; p <= 96; p += 8) want.push_back(p);
    EXPECT_EQ(f, want);
    EXPECT_EQ(g_polls, int(want.size()) - 1);  // between frames, none after the last
    EXPECT_EQ(program(), rows(96));
    EXPECT_NE(JRX(1, 28, 0), 0);
}

TEST_F(JrxRoll, PollAnswersStopEndPauseAndSpeed) {
    struct Case {
        std::vector<int> answers;
        std::vector<int32_t> frames;
    } cases[] = {
        {{0, 0, 1}, {0, 8, 16}},               // stop within a frame
        {{0, 7}, {0, 8, 96}},                  // end: the last position at once
        {{6, 0, 0, 6}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}},  // paused frames are not shown again
        {{2, 0, 0, 0, 0, 0}, {0, 16, 32, 48, 64, 80, 96}},                   // faster
        {{0, 3, 1}, {0, 8, 12}},               // slower
    };
    for (auto& c : cases) {
        g_pollAnswers = c.answers;
        g_polls = 0;
        EXPECT_EQ(run(request()), c.frames);
    }
}

TEST_F(JrxRoll, ReverseFramesAndStopRequest) {
    CgTakeRequest req = request();
    req.variant = 9;  // the engine's option for reverse-motion pages
    auto f = run(req);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.front(), 96);
    EXPECT_EQ(f.back(), 0);
    EXPECT_EQ(program(), rows(0));

    req = request();
    req.frames = 5;  // the request's frames spread the motion
    EXPECT_EQ(run(req), (std::vector<int32_t>{0, 24, 48, 72, 96}));

    JRX(1, 100, 1);  // a held stop request stops a roll after its first frame
    EXPECT_EQ(run(request()), std::vector<int32_t>{0});
    JRX(1, 100, 0);
    EXPECT_EQ(run(request()).size(), 13u);
}

TEST_F(JrxRoll, CrawlBandsPlayAcrossFromTheirTop) {
    // Two bands of 10 rows of 64 columns, the second used from column 32 only.
    auto bandPx = RowPattern(64, 20, 5);
    PageImageLayout s;
    s.type = 202;
    s.width = 64;
    s.rows = 20;
    s.bands = 2;
    s.bandTop = 30;
    s.lastColumn = {63, 63};
    s.firstColumn = {0, 32};
    ASSERT_TRUE(WriteFile(dir.file("crawl.kcf"), PageImageFile(s, bandPx)));
    std::string crawl = dir.file("crawl.kcf");
    ASSERT_GT(JRX(4, 0, ptr(crawl.c_str())), 0);
    JRX(10, 0, 0);
    JRX(12, 0, 0);
    auto f = takeFrames();
    EXPECT_EQ(f.front(), 0);
    EXPECT_EQ(f.back(), 96 - 64);  // strip of 64 + 32 columns
    auto p = program();
    EXPECT_EQ(p[size_t(29) * 64 + 0], 0u);  // above the band
    EXPECT_EQ(p[size_t(30) * 64 + 0], bandPx[32]);        // band 0, column 32
    EXPECT_EQ(p[size_t(30) * 64 + 63], bandPx[size_t(10) * 64 + 63]);  // band 1, its last column
    EXPECT_EQ(p[size_t(40) * 64 + 0], 0u);  // below it
}

TEST_F(JrxRoll, RecorderClipsAndFramesByAddressLoadThroughSix) {
    auto still = RowPattern(64, 48, 11);
    ASSERT_TRUE(WriteFile(dir.file("clip.rx"), RecorderClip(16, 64, 48, still)));
    std::string clip = dir.file("clip.rx");
    ASSERT_GT(JRX(6, 0, ptr(clip.c_str())), 0);
    JRX(11, 0, 0);
    auto p = preview();
    EXPECT_NEAR(int((p[100] >> 8) & 255), int((still[100] >> 8) & 255), 12);
    char name[256];
    JRX(1, 133, ptr(name));
    EXPECT_STREQ(name, "");  // a still clip is not a background

    auto rollClip = RowPattern(64, 96, 3);
    ASSERT_TRUE(WriteFile(dir.file("roll.rx"), RecorderClip(17, 64, 96, rollClip)));
    std::string roll = dir.file("roll.rx");
    ASSERT_GT(JRX(6, 0, ptr(roll.c_str())), 0);
    JRX(11, 0, 0);
    JRX(12, 0, 0);
    EXPECT_EQ(takeFrames().back(), 48);
    JRX(1, 133, ptr(name));
    EXPECT_EQ(std::string(name), roll);

    auto frame = flat(0xFF445566u);
    ASSERT_GT(JRX(6, 1, ptr(frame.data())), 0);
    JRX(11, 0, 0);
    EXPECT_EQ(preview(), frame);
}

TEST_F(JrxSession, HeldBuffersAndLoadedItems) {
    auto a = flat(0xFF111111u), b = flat(0xFF222222u);
    int32_t ia = loadStill(a);
    CgTakeRequest req = request();
    EXPECT_EQ(JRX(10, -1, ptr(&req)), ia);
    EXPECT_EQ(req.source, uint32_t(ia));  // the engine buffer handle
    JRX(1, 1, 0);                          // reset keeps held buffers
    EXPECT_NE(JRX(1, 22, ia), 0);
    int32_t ib = loadStill(b);
    JRX(11, 0, 0);
    EXPECT_EQ(preview(), b);
    CgTakeRequest play = request();
    play.kind = 3;
    play.source = uint32_t(ia);
    EXPECT_EQ(JRX(10, 1, ptr(&play)), ia);
    EXPECT_EQ(preview(), a);
    JRX(12, 0, ptr(&play));
    EXPECT_EQ(program(), a);
    JRX(1, 1, ia);  // released by handle
    EXPECT_EQ(JRX(1, 22, ia), 0);
    EXPECT_EQ(JRX(10, 1, ptr(&play)), 0);
    JRX(1, 1, 0);
    EXPECT_EQ(JRX(1, 22, ib), 0);  // 0 after a reset
    EXPECT_EQ(JRX(12, 0, 0), 0);   // nothing cued any more
}

// A take after take of new stills, as the playout sends them, never fills the
// item table: each shows its own still, what is cued stays loaded until replaced,
// and the handle of an item that went is not answered by the item that took its slot.
TEST_F(JrxSession, StillAfterStillKeepsOnlyWhatCanStillBeShown) {
    configure("HorzResolution=64\nVertResolution=48\n");
    CgTakeRequest req = request();
    int32_t previous = 0, before = 0;
    for (uint32_t i = 0; i < 600; ++i) {
        auto px = flat(0xFF000000u | i);
        const int32_t item = loadStill(px);
        ASSERT_NE(item, 0) << i;
        if (previous) {
            EXPECT_NE(JRX(1, 22, previous), 0) << i << ": still cued on the channel";
        }
        if (before) {
            EXPECT_EQ(JRX(1, 22, before), 0) << i << ": neither loaded nor cued any more";
        }
        ASSERT_NE(JRX(10, 0, ptr(&req)), 0) << i;
        ASSERT_EQ(JRX(12, 0, ptr(&req)), 1) << i;
        ASSERT_EQ(program(), px) << i;
        before = previous;
        previous = item;
    }
    // A narrower picture into a reused frame: the columns it lacks are empty.
    std::vector<uint32_t> narrow(size_t(w / 2) * size_t(h), 0xFF123456u);
    ASSERT_NE(JRX(2, intptr_t(w / 2) * 4, ptr(narrow.data())), 0);
    JRX(11, 0, 0);
    const auto shown = preview();
    EXPECT_EQ(shown[0], 0xFF123456u);
    EXPECT_EQ(shown[size_t(w) - 1], 0u);
    // A held buffer and the grab's frame outlive the loads after them.
    const int32_t held = loadStill(flat(0xFF0000FFu));
    EXPECT_EQ(JRX(10, -1, ptr(&req)), held);
    for (int i = 0; i < 300; ++i) ASSERT_NE(loadStill(flat(0xFF00FF00u)), 0);
    EXPECT_NE(JRX(1, 22, held), 0);
}

TEST_F(JrxSession, FailedLoadsLeaveThePreview) {
    auto a = flat(0xFF333333u);
    loadStill(a);
    JRX(11, 0, 0);
    JrxTestFailNextLoad();
    EXPECT_EQ(loadStill(flat(0xFFFFFFFFu)), 0);
    std::string missing = dir.file("none.ksf");
    EXPECT_EQ(JRX(3, 0, ptr(missing.c_str())), 0);
    std::vector<uint8_t> junk(200, 0x5A);
    junk[0] = 0xEF;
    junk[1] = 0xBD;
    ASSERT_TRUE(WriteFile(dir.file("junk.krf"), junk));
    std::string bad = dir.file("junk.krf");
    EXPECT_EQ(JRX(3, 0, ptr(bad.c_str())), 0);
    EXPECT_EQ(JRX(6, 0, ptr(bad.c_str())), 0);
    EXPECT_EQ(JRX(26, 0, ptr(bad.c_str())), 0);
    EXPECT_EQ(JRX(2, 0, 0), 0);
    JRX(11, 0, 0);  // cues what is still loaded
    EXPECT_EQ(preview(), a);
}

TEST_F(JrxSession, RequestChannelsAndTheSelectedChannel) {
    auto a = flat(0xFF0000AAu);
    loadStill(a);
    CgTakeRequest two = request(2);
    JRX(11, 0, ptr(&two));
    JRX(12, 0, ptr(&two));
    EXPECT_EQ(program(2), a);
    EXPECT_EQ(program(1), flat(0));
    JRX(1, 14, 8);  // channel 4 for calls without a request
    JRX(11, 0, 0);
    JRX(12, 0, 0);
    EXPECT_EQ(program(4), a);
    EXPECT_EQ(program(1), flat(0));
}

TEST_F(JrxSession, InputFramesAndFrameGrab) {
    std::vector<uint32_t> grab(size_t(w) * h);
    EXPECT_EQ(JRX(7, intptr_t(w) * 4, ptr(grab.data())), 1);
    EXPECT_EQ(grab[0], 0xFFBFBFBFu);                // the first bar
    EXPECT_EQ(grab[size_t(w) - 1], 0xFF000000u);    // the last
    auto again = grab;
    JRX(7, intptr_t(w) * 4, ptr(again.data()));
    EXPECT_NE(again, grab);  // the counter moved
    auto image = RowPattern(w, h, 2);
    JrxTestSetInput(image.data(), w, h, w * 4);
    JRX(7, intptr_t(w) * 4, ptr(grab.data()));
    EXPECT_EQ(grab, image);
    CgTakeRequest rec = request();
    JRX(12, -1, ptr(&rec));
    EXPECT_EQ(program(), image);  // live input on the channel
    loadStill(flat(0xFF777777u));
    JRX(10, 0, ptr(&rec));
    JRX(12, -2, ptr(&rec));
    EXPECT_EQ(program(), flat(0xFF777777u));
    // A cue and a take with 0 after a grab put the grabbed frame on the channel;
    // the next grab reuses its item.
    auto second = RowPattern(w, h, 5);
    for (const auto* input : {&image, &second}) {
        JrxTestSetInput(input->data(), w, h, w * 4);
        JRX(7, intptr_t(w) * 4, ptr(grab.data()));
        JRX(10, 0, ptr(&rec));
        JRX(12, 0, ptr(&rec));
        EXPECT_EQ(program(), *input);
    }
}

TEST_F(JrxSession, CallLogRecordsRequestsAndMessagesAsValues) {
    loadStill(flat(0));
    CgTakeRequest req = request(4);
    req.kind = 5;
    req.lineKey = 0xABCD;
    JRX(11, 0, ptr(&req));
    uint32_t msg[4] = {0x10020, 0xC123, 7, 0xDEADBEEF};  // lParam is never followed
    JRX(15, 4, ptr(msg));
    int32_t place[4] = {10, 20, 110, 70};
    EXPECT_EQ(JRX(24, ptr(place), 42), 1);
    char line[512];
    JrxTestStateLine(line, sizeof line);
    EXPECT_NE(std::strstr(line, "logo on at 10,20,110,70"), nullptr) << line;
    JRX(24, 0, 0);
    JrxTestStateLine(line, sizeof line);
    EXPECT_NE(std::strstr(line, "logo off"), nullptr) << line;

    ASSERT_EQ(JrxTestCallCount(), 5);
    JrxCallRecord r{};
    ASSERT_EQ(JrxTestCall(1, &r), 1);
    EXPECT_EQ(r.operation, 11);
    EXPECT_EQ(r.hasRequest, 1);
    EXPECT_EQ(r.kind, 5u);
    EXPECT_EQ(r.key, 0xABCDu);
    EXPECT_EQ(r.channels, 4u);
    EXPECT_GT(r.result, 0);
    ASSERT_EQ(JrxTestCall(2, &r), 1);
    EXPECT_EQ(r.operation, 15);
    EXPECT_EQ(r.message[0], 0x10020u);
    EXPECT_EQ(r.message[3], 0xDEADBEEFu);
    EXPECT_EQ(JrxTestCall(5, &r), 0);
}

TEST_F(JrxSession, ProgramSurfaceWrittenFromAnotherThread) {
    uint32_t record = 0;
    CgTakeRequest req = request(2);
    EXPECT_EQ(JRX(29, 2, ptr(&record)), 1);  // mode 2: channel 2
    ASSERT_NE(record, 0u);
    uint32_t first = 0;
    JRX(29, 0, ptr(&first));  // from the bridge: channel 1
    EXPECT_NE(first, record);
    std::atomic<int> told{0};
    std::thread clock([&] {
        WrenImage* v = WrenSurfaceViewAt(record, 100, 50, 20, 10);
        ASSERT_NE(v, nullptr);
        WrenDisplayLock();
        WrenImageFillPixel(v, 0xFFFFFF00u);
        told = WrenSurfaceChanged(&record);
        WrenDisplayUnlock();
        WrenImageFree(v);
    });
    clock.join();
    EXPECT_EQ(told.load(), 1);
    auto p = program(2);
    EXPECT_EQ(p[size_t(50) * w + 100], 0xFFFFFF00u);
    EXPECT_EQ(p[size_t(59) * w + 119], 0xFFFFFF00u);
    EXPECT_EQ(p[size_t(60) * w + 119], 0u);
    (void)req;
    JRX(-1, 0, 0);
    EXPECT_EQ(WrenSurfaceView(record), nullptr);  // the surface went with the processor
}

TEST_F(JrxSession, RealTimePacesFramesAtTheFrameRate) {
    configure("HorzResolution=64\nVertResolution=48\nScanMode=PAL\n");
    JrxTestSetRealTime(1);
    PageImageLayout s;
    s.type = 201;
    s.width = 64;
    s.rows = 52;
    ASSERT_TRUE(WriteFile(dir.file("short.krf"), PageImageFile(s, RowPattern(64, 52))));
    std::string path = dir.file("short.krf");
    JRX(3, 0, ptr(path.c_str()));
    JRX(11, 0, 0);
    auto t0 = std::chrono::steady_clock::now();
    JRX(12, 0, 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(takeFrames().size(), 5u);
    EXPECT_GE(ms, 4 * 40 - 5);
    EXPECT_LT(ms, 2000);
}

#ifndef _WIN32
// Host build: the processor's platform is replaceable here (the DLL keeps its window's).
namespace {
class CountingPlatform : public jrx::Platform {
public:
    int refreshes = 0;
    void refresh() override { ++refreshes; }
};
}  // namespace

TEST_F(JrxSession, TheLogoCallRepaintsOnlyWhenTheLogoChanges) {
    CountingPlatform counting;
    jrx::SetPlatform(&counting);
    int32_t place[4] = {10, 20, 110, 70};
    int32_t moved[4] = {10, 20, 110, 71};
    struct Case {
        const int32_t* place;
        intptr_t logo;
        int refreshes;
    } cases[] = {
        {nullptr, 0, 0},  // off while off: the playout's call before every take
        {place, 42, 1}, {place, 42, 0}, {moved, 42, 1}, {moved, 43, 1},
        {nullptr, 0, 1}, {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        counting.refreshes = 0;
        EXPECT_EQ(JRX(24, ptr(c.place), c.logo), 1);
        EXPECT_EQ(counting.refreshes, c.refreshes) << (c.place ? c.place[3] : -1) << " " << c.logo;
    }
    jrx::SetPlatform(nullptr);
}
#endif
