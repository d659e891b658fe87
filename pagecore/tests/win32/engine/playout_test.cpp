// Cue and take of page events through the panel's commands inside the host
// harness, read back from the video processor's log and frames; the abort
// poll, the event speed and the temporary pages of the host's job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "engine_harness.h"
#include "page_render.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "timed_steps.h"
#include "tundra32.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/playout/playout.h"
#include "wrenmix.h"

using namespace harness;

namespace {

// These tests cue and take a page, then check which operations reached the video processor, what
// its program frame holds and what state the playout kept. The fixture starts an engine for each
// test and sends commands straight to the panel's procedure: 993 cues a request, 992 takes it and
// 184 is the host's own take. jrxCalls() copies the call log in order and countOps() tallies it,
// so a test clears the log just before the step it wants to measure. Pages with text are built by
// addText(), mostly on the step layer that a reveal walks through. Some tests skip the panel and
// call the playout, speed or render functions directly.
std::vector<JrxCallRecord> jrxCalls() {
    std::vector<JrxCallRecord> v;
    for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
        JrxCallRecord r{};
        JrxTestCall(i, &r);
        v.push_back(r);
    }
    return v;
}
int countOps(const std::vector<JrxCallRecord>& calls, int op) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const JrxCallRecord& c : calls) n += c.operation == op;
    return n;
}
// A text element of the given characters on a layer.
void addText(LAYOUT_REC* p, int layer, const char* text) {
    int c = LayoutAllocCells(p, 32);
    ASSERT_GE(c, 0);
    auto* te = LayoutRec<TE_RECORD>(p, c);
    LayoutInitDefaultTE(p, te);
    te->txBase = 100;
    te->txTEExt = -1;
    // The new element goes in at the head of the layer's list and points to the former head, so
    // texts added as a, b, c are chained c, b, a. An empty layer has -1 here, which then ends the
    // chain.
    te->txTENext = p->TEFirst[layer];
    te->txFirst = -1;
    int prev = -1;
    // The terminating zero gets a character record of its own, so "ab" makes three records.
    std::string s = std::string(text) + '\0';
    for (char ch : s) {
        int k = LayoutAllocCells(p, 8);
        auto* tc = LayoutRec<TX_CHAR>(p, k);
        tc->txChar = uint8_t(ch);
        tc->txCWidth = 10;
        tc->txCNext = -1;
        // Links are cell indices, not pointers. The first character goes into the element's
        // txFirst and each later one into the txCNext of the character before it; the last keeps
        // its -1.
        if (prev >= 0) LayoutRec<TX_CHAR>(p, prev)->txCNext = int16_t(k);
        else LayoutRec<TE_RECORD>(p, c)->txFirst = int16_t(k);
        prev = k;
    }
    LayoutRec<TE_RECORD>(p, c)->txID = LayoutNewElementId(p);
    p->TEFirst[layer] = int16_t(c);
}

class Playout : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        // The settings are shared by the whole engine, so a copy is kept for TearDown to put back
        // after a test has changed them.
        saved = CgSettings();
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        page->backDrop = 0;
        page->pFLAGS = 0;
        JrxTestSetRealTime(0);
        JrxTestClearLog();
        TundraClearMessageLog();
        // The logs and the host are cleared at the end, once the panel has been set up, so that a
        // test sees just the calls and messages it causes itself.
        Host().clear();
    }
    void TearDown() override {
        CgSettings() = saved;
        engine.reset();
    }
    // The procedure is called directly and not through the message queue, so the command has been
    // handled when this returns and its effects can be read on the next line. lParam carries a
    // request or a file name, depending on the command; null means none.
    intptr_t command(uintptr_t id, void* lParam = nullptr) {
        return CgMessageProc(panel, WM_COMMAND, id, reinterpret_cast<intptr_t>(lParam));
    }
    CgTakeRequest ownRequest(uint32_t key) {
        // Fields not set here stay zero, among them channels, transition and variant.
        CgTakeRequest r{};
        r.kind = CG_REQUEST_OWN_PAGE;
        r.lineKey = key;
        return r;
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    EngineSettings saved;
    HWND panel = nullptr;
};

TEST_F(Playout, ATakeOfTheCuedRequestDoesNotCueAgain) {
    page->pTYPE = EVENT_STILL;
    CgTakeRequest r = ownRequest(5);
    r.channels = 2;
    command(993, &r);
    // The key joins the channels and the line key: 2 * 65536 + 5 = 131077. The take below carries
    // the same pair, which is how it is known to be cued already.
    EXPECT_EQ(CgHostCommands().cuedKey, 2u * 65536u + 5u);
    JrxTestClearLog();
    command(992, &r);
    std::vector<JrxCallRecord> calls = jrxCalls();
    // Operations 10 and 11 are the two forms of a cue, and neither may appear when the request was
    // cued before.
    EXPECT_EQ(countOps(calls, 10) + countOps(calls, 11), 0);
    EXPECT_EQ(countOps(calls, 12), 1);

    // Another request, then none: each is cued before its take.
    CgTakeRequest other = ownRequest(6);
    JrxTestClearLog();
    command(992, &other);
    calls = jrxCalls();
    EXPECT_EQ(countOps(calls, 11), 1);
    JrxTestClearLog();
    // No request is passed, so nothing matches what was cued: the log shows one cue and one take,
    // and the remembered key ends at 0.
    command(184);  // the host's Take
    calls = jrxCalls();
    EXPECT_EQ(countOps(calls, 11), 1);
    EXPECT_EQ(countOps(calls, 12), 1);
    EXPECT_EQ(CgHostCommands().cuedKey, 0u);
}

TEST_F(Playout, AStillTakeShowsTheEngineFrame) {
    page->pTYPE = EVENT_STILL;
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(frame, nullptr);
    int32_t w = 0, h = 0;
    JrxTestFrameSize(&w, &h);
    // The sizes must agree, since the comparison below walks both images with the same x and y.
    ASSERT_EQ(w, frame->width);
    ASSERT_EQ(h, frame->height);
    for (int y = 0; y < frame->height; ++y) {
        // The stride counts bytes, so the row is found through a byte pointer before it is read as
        // 32-bit pixels.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(frame->pixels) + y * frame->stride);
        // The value changes with both x and y, so a shifted or skewed copy shows up as differing
        // pixels. At x = 3, y = 2 it is 21 ^ 6 = 19, under a full top byte.
        for (int x = 0; x < frame->width; ++x) row[x] = 0xFF000000u | (uint32_t((x * 7) ^ (y * 3)) & 0xFFFFFFu);
    }
    page->pWINDOW[0] = page->pWINDOW[1] = 0;
    // The window's last column and row are inclusive, hence the minus one.
    page->pWINDOW[2] = int16_t(frame->width - 1);
    page->pWINDOW[3] = int16_t(frame->height - 1);
    // The engine's page is set up without a render of its own here: the
    // frame is what goes out.
    CgTakeRequest r = ownRequest(1);
    // The three steps are called in the order a take needs them: the request is remembered, the
    // event set up, then taken.
    PlayoutRememberRequest(page, &r);
    PlayoutSetupEvent(page, &r);
    PlayoutTakeEvent(page, &r);
    std::vector<uint32_t> program(size_t(w) * h);
    ASSERT_EQ(JrxTestCopyFrame(1, 0, program.data(), w * 4), 1);
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<uint8_t*>(frame->pixels) + y * frame->stride);
            // The top byte is masked off on both sides, so only colour counts. The program copy is
            // packed at w pixels a row, while the frame is stepped by its stride.
            differ += (program[size_t(y) * w + x] & 0xFFFFFF) != (row[x] & 0xFFFFFF);
        }
    EXPECT_EQ(differ, 0);
}

TEST_F(Playout, RollAndCrawlOptionsAreWrittenIntoTheRequest) {
    // For a roll, 0x2000 turns the variant from 1 into 9 and 0x1000 turns the size from 0 into 2,
    // and the two flags work independently. A crawl takes its variant in the same way.
    struct Case {
        uint16_t type, flags;
        int32_t variant, size;
    } cases[] = {{EVENT_ROLL, 0, 1, 0},      {EVENT_ROLL, 0x2000, 9, 0}, {EVENT_ROLL, 0x1000, 1, 2},
                 {EVENT_ROLL, 0x3000, 9, 2}, {EVENT_CRAWL, 0x2000, 9, -7}, {EVENT_CRAWL, 0x1000, 1, -7}};
    for (const Case& c : cases) {
        page->pTYPE = c.type;
        page->pFLAGS = c.flags;
        CgTakeRequest r = ownRequest(3);
        // A size of -7 shows whether the setup wrote the field: a roll must replace it, a crawl
        // must leave it alone.
        r.size = -7;
        PlayoutSetupEvent(page, &r);
        EXPECT_EQ(r.variant, c.variant) << c.type << " " << c.flags;
        EXPECT_EQ(r.size, c.type == EVENT_ROLL ? c.size : -7) << c.type << " " << c.flags;
    }
}

TEST_F(Playout, TheOutputModeFollowsTheTransition) {
    // For transition 0 the variant decides: 0 gives mode 1 and 1 gives mode 0. Transition 9 gives
    // 0 with either variant, 10 gives 1 here, and 3 and -1 both give 99.
    struct Case {
        int32_t transition, variant, mode;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {10, 1, 1}, {9, 0, 0}, {9, 1, 0}, {3, 0, 99}, {-1, 0, 99}};
    for (const Case& c : cases) {
        CgTakeRequest r{};
        r.transition = c.transition;
        r.variant = c.variant;
        JrxTestClearLog();
        PlayoutRememberRequest(page, &r);
        std::vector<JrxCallRecord> calls = jrxCalls();
        // Remembering a request makes exactly one call, and the check also guards the reads of
        // calls[0] below.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].argument, 15);
        EXPECT_EQ(calls[0].data, c.mode) << c.transition << " " << c.variant;
    }
}

TEST_F(Playout, ARevealShowsOneStepPerElementOfTheFourthLayer) {
    ScriptedBoxes boxes;  // the notices are read from the log
    // A list head of -1 means an empty layer, so the page holds nothing but the three texts added
    // next.
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    page->pTYPE = EVENT_REVEAL;
    addText(page, STEP_LAYER, "a");
    addText(page, STEP_LAYER, "b");
    addText(page, STEP_LAYER, "c");
    CgTakeRequest r = ownRequest(8);
    command(993, &r);
    // The cue's calls are dropped here, so the steps counted below belong to the take alone.
    JrxTestClearLog();
    command(992, &r);
    std::vector<JrxCallRecord> calls = jrxCalls();
    int steps = 0;
    for (const JrxCallRecord& c : calls)
        if (c.operation == 14) {
            ++steps;
            EXPECT_EQ(c.argument, 1 | 0x8000) << "the program, keyed: the page has no background";
        }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(CgPlayout().revealSteps, 3);
    // An index of -1 asks for the number of messages; 0 and up reads one of them.
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 0);

    // Nothing on the layer: the operator is told.
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->TEFirst[l] = -1;
    command(992, &r);
    EXPECT_EQ(CgPlayout().revealSteps, 0);
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char text[128] = {};
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_STREQ(text, "No text on layer 5 to reveal.");
}

TEST_F(Playout, HostPageSetUpByKind) {
    ScriptedBoxes boxes;  // the notices are read from the log
    CgTakeRequest r{};
    r.kind = 0;
    EXPECT_EQ(PlayoutAppSetup(page, &r), 0);
    std::vector<JrxCallRecord> calls = jrxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, 1);
    EXPECT_EQ(calls[0].argument, 1);
    EXPECT_EQ(calls[0].data, 0);

    // Kinds 4 and 5 without data: the message, nothing loaded.
    struct Case {
        uint32_t kind;
        const char* text;
    } cases[] = {{4, "NULL BUFFER PTR ON APPSETUP"}, {5, "NULL FNAME PTR ON APPSETUP"}};
    for (const Case& c : cases) {
        TundraClearMessageLog();
        JrxTestClearLog();
        CgTakeRequest k{};
        k.kind = c.kind;
        // Both kinds return 0 and leave one message. The sum below shows that the failure came
        // before any load or cue was sent.
        EXPECT_EQ(PlayoutAppSetup(page, &k), 0);
        ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1) << c.kind;
        char text[128] = {};
        TundraMessageLog(0, nullptr, 0, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        calls = jrxCalls();
        EXPECT_EQ(countOps(calls, 2) + countOps(calls, 6) + countOps(calls, 10) + countOps(calls, 11), 0) << c.kind;
    }

    // Kind 1 of a still the host gives: loaded and cued as a held buffer.
    std::vector<uint8_t> given(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
    // Only the copied bytes are changed, so the fixture's own page keeps its type.
    reinterpret_cast<LAYOUT_REC*>(given.data())->pTYPE = EVENT_STILL;
    Host().snapshotPages.push_back(given);
    JrxTestClearLog();
    CgTakeRequest k1{};
    k1.kind = 1;
    k1.lineKey = 77;
    PlayoutAppSetup(page, &k1);
    calls = jrxCalls();
    EXPECT_EQ(countOps(calls, 2), 1);
    bool held = false;
    // A held buffer shows in the log as a cue, in either form, with the argument -1.
    for (const JrxCallRecord& c : calls) held |= (c.operation == 10 || c.operation == 11) && c.argument == -1;
    EXPECT_TRUE(held);
}

TEST_F(Playout, HostTakesLeaveTheFrameImageAndTheHandleTable) {
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(frame, nullptr);
    const uint32_t frameSlot = page->frameImage;
    int probe = 0;
    // Registering and releasing a probe tells which slot the table hands out next. If the takes
    // below kept a slot, the second probe would land elsewhere.
    const uint32_t before = RtHandleRegister(&probe);
    RtHandleRelease(before);
    // The take is called without a setup before it, so the event type it works with is set by
    // hand.
    CgPlayout().type = EVENT_STILL;
    for (int i = 0; i < 1000; ++i) {
        CgTakeRequest r{};
        r.kind = 3;
        r.lineKey = uint32_t(i);
        PlayoutAppTake(page, &r);
    }
    EXPECT_EQ(page->frameImage, frameSlot);
    EXPECT_EQ(LayoutGetFrameImage(page), frame);
    EXPECT_NE(frame->pixels, nullptr);
    const uint32_t after = RtHandleRegister(&probe);
    RtHandleRelease(after);
    // Only the low 20 bits are compared; the rest of the handle may differ between two
    // registrations.
    EXPECT_EQ(after & 0xFFFFF, before & 0xFFFFF) << "no slot is left behind";
}

TEST_F(Playout, ThePollReadsOnlyItsOwnMessages) {
    HWND view = engine->view();
    // Each row gives a message, the code the poll must return for it and whether it must still be
    // queued afterwards. Escape has a code and stays queued as well, while 'A' means nothing to
    // the poll (code 0) and must not be lost.
    struct Case {
        UINT message;
        WPARAM wParam;
        int32_t code;
        bool reposted;
    } cases[] = {{WM_KEYDOWN, VK_ESCAPE, 1, true}, {WM_KEYDOWN, VK_ADD, 2, false}, {WM_KEYDOWN, VK_SUBTRACT, 3, false},
                 {WM_KEYDOWN, VK_SPACE, 6, false}, {WM_KEYDOWN, 'A', 0, true},        {865, 0, 7, false}};
    for (const Case& c : cases) {
        DrainMessages();
        PostMessageA(view, WM_USER + 7, 1, 2);  // someone else's message, before and after
        PostMessageA(view, c.message, c.wParam, 0);
        PostMessageA(view, WM_TIMER + 0, 0, 0);
        EXPECT_EQ(PlayoutPollAbortKeys(), c.code) << c.message << " " << c.wParam;
        MSG m;
        EXPECT_TRUE(PeekMessageA(&m, view, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << c.wParam;
        EXPECT_EQ(PeekMessageA(&m, view, WM_TIMER, WM_TIMER, PM_REMOVE) != 0, true) << c.wParam;
        // Plus, minus, space and message 865 are used up by the poll, so for them this finds
        // nothing.
        EXPECT_EQ(PeekMessageA(&m, view, c.message, c.message, PM_REMOVE) != 0, c.reposted) << c.wParam;
    }
    DrainMessages();
    EXPECT_EQ(PlayoutPollAbortKeys(), 0);
}

TEST_F(Playout, SpeedsNotAboveZeroCountAsOne) {
    page->pTYPE = EVENT_ROLL;
    // The rate for speed 1 is the yardstick for the values below.
    const int32_t one = EventSpeedToRate(page, 1.0);
    EXPECT_GT(one, 0);
    // Every ordered comparison with a NaN is false, so a test for "zero or less" would let it
    // through; it has to count as not above zero.
    for (double s : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) EXPECT_EQ(EventSpeedToRate(page, s), one) << s;
    EXPECT_DOUBLE_EQ(EventRateToSpeed(page, 0), EventRateToSpeed(page, 1));

    // What is stored stays within 16 bits.
    struct Case {
        uint16_t flags;
        double value;
        int32_t stored;
    } cases[] = {{0x4000, 0.0, int32_t(std::min(65535.0, EventRateToSpeed(page, 1)))},
                 {0x4000, 0.001, 65535},
                 {0, 0.001, 0},
                 {0, 70000.0, 65535},
                 {0, -5.0, 0},
                 {0, 250.7, 250}};
    for (const Case& c : cases) {
        page->pFLAGS = c.flags;
        EXPECT_EQ(EventSetSpeed(page, c.value), c.stored) << c.flags << " " << c.value;
        EXPECT_EQ(page->pEFFARG, c.stored);
    }
    // The last case left pFLAGS at 0, so 12 is stored and read back without conversion.
    EXPECT_EQ(CgSetEventSpeed(nullptr, 12.0), 12) << "NULL is the current page";
    EXPECT_DOUBLE_EQ(CgGetEventSpeed(nullptr), 12.0);
}

TEST_F(Playout, TheRevealSpeedIsConvertedOnce) {
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    page->pTYPE = EVENT_REVEAL;
    addText(page, STEP_LAYER, "ab");
    CgSettings().scanMode = 1;
    page->pEFFARG = 4;
    // The first read converts the stored 4 and sets the flag that marks it as done. The second
    // read finds the flag and returns the same speed; without it the value would be converted
    // again at each read.
    const double first = EventGetSpeed(page);
    EXPECT_TRUE(page->pFLAGS & EVENT_SPEED_IN_FRAMES);
    EXPECT_NE(first, 4.0);
    EXPECT_DOUBLE_EQ(EventGetSpeed(page), first);
    EXPECT_EQ(page->pEFFARG, uint16_t(first));
}

TEST_F(Playout, ClipNamesByExtension) {
    // Case does not matter, but the extension has to belong to the last part of the path:
    // "dir.avi\file" has none, and neither has "avi" without a dot. An empty or null name is no
    // clip.
    struct Case {
        const char* name;
        int clip;
    } cases[] = {{"a.avi", 1}, {"C:\\x\\B.KAF", 1}, {"c.Fli", 1}, {"d.ani", 1}, {"e.tga", 0}, {"avi", 0},
                 {"dir.avi\\file", 0}, {"", 0}, {nullptr, 0}};
    // The name is swapped for a word when null, because a null C string must not be streamed into
    // the message.
    for (const Case& c : cases) EXPECT_EQ(ClipNameIsClip(c.name), c.clip) << (c.name ? c.name : "NULL");
}

}  // namespace

namespace {

TEST_F(Playout, AStillOnAClipBackgroundLoadsOnlyTheClip) {
    page->pTYPE = EVENT_STILL;
    // The command takes the name through its pointer argument, and the extension picks the kind of
    // background: a clip gives backDrop 2, the still further down gives 1.
    command(881, const_cast<char*>("C:\\clips\\sky.avi"));
    ASSERT_EQ(page->backDrop, 2);
    ASSERT_STREQ(CgGetBackgroundClipName(page), "C:\\clips\\sky.avi");
    JrxTestClearLog();
    CgTakeRequest r = ownRequest(4);
    command(993, &r);
    std::vector<JrxCallRecord> calls = jrxCalls();
    EXPECT_EQ(countOps(calls, 26), 1) << "the clip by name";
    EXPECT_EQ(countOps(calls, 2), 0) << "no page over it";
    EXPECT_EQ(countOps(calls, 14), 0);
    ASSERT_FALSE(calls.empty());
    // The cue comes last, after the clip was loaded, and carries no request record.
    EXPECT_EQ(calls.back().operation, 10);
    EXPECT_EQ(calls.back().hasRequest, 0);

    // A still name is an image background.
    command(881, const_cast<char*>("C:\\stills\\sky.tga"));
    EXPECT_EQ(page->backDrop, 1);
}

}  // namespace

#include "td_testsupport.h"

namespace {

// The program of channel 1: the number of pixels that differ from the first.
int programVariety() {
    int32_t w = 0, h = 0;
    JrxTestFrameSize(&w, &h);
    std::vector<uint32_t> p(size_t(w) * h);
    // A failed copy gives -1, which fails both the test for 0 and the test for more than 0, so it
    // cannot pass for a blank or a drawn frame.
    if (!JrxTestCopyFrame(1, 0, p.data(), w * 4)) return -1;
    int n = 0;
    for (uint32_t v : p) n += v != p[0];
    return n;
}

TEST_F(Playout, PagesOfEveryKindReachTheProgramByCommands) {
    td_test::TempDir dir;
    // The event file is pointed into the test's temporary directory.
    Host().onlinePath = dir.file("event.krf");
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    addText(page, 0, "TITLE");
    addText(page, STEP_LAYER, "STEP");
    struct Case {
        uint16_t type;
        bool ownPage;
    } cases[] = {{EVENT_STILL, true}, {EVENT_ROLL, true}, {EVENT_CRAWL, true}, {EVENT_REVEAL, true},
                 {EVENT_STILL, false}, {EVENT_REVEAL, false}};
    for (const Case& c : cases) {
        // A blank program first.
        JRX(1, 1, 0);
        JRX(1, 15, 0);
        {
            int32_t w = 0, h = 0;
            JrxTestFrameSize(&w, &h);
            std::vector<uint32_t> blank(size_t(w) * h, 0);
            JRX(2, w * 4, reinterpret_cast<intptr_t>(blank.data()));
            JRX(11, 0, 0);
            JRX(12, 0, 0);
        }
        // The program has to be one flat colour here, otherwise the check after the take could be
        // met by pixels of the previous case.
        ASSERT_EQ(programVariety(), 0);
        JrxTestClearLog();
        page->pTYPE = c.type;
        page->pFLAGS = 0;
        page->pEFFARG = 20;
        EditRefreshPage(page, REFRESH_BACKDROP);
        CgTakeRequest r{};
        r.lineKey = 11;
        if (c.ownPage) {
            r.kind = CG_REQUEST_OWN_PAGE;
        } else {
            // The copy is made after type, flags and speed were set, so the host's page is of the
            // same kind as the own page. The cue and the take each use up one copy.
            std::vector<uint8_t> given(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
            Host().snapshotPages.push_back(given);  // the cue's page
            Host().snapshotPages.push_back(given);  // the take's page
            r.kind = 1;
        }
        command(993, &r);
        command(992, &r);
        std::vector<JrxCallRecord> calls = jrxCalls();
        bool took = false;
        // A take counts only when the processor also returned a nonzero result for it.
        for (const JrxCallRecord& k : calls) took |= k.operation == 12 && k.result != 0;
        EXPECT_TRUE(took) << c.type << (c.ownPage ? " own" : " host");
        EXPECT_GT(programVariety(), 0) << c.type << (c.ownPage ? " own" : " host");
    }
}

}  // namespace

namespace {
// The counter is global because the step callback is a plain function and the render below passes
// it no user data.
int g_revealSteps = 0;
void countRevealStep(LAYOUT_REC*, const EngineRect* drawn, void*) {
    // Calls without a drawn rectangle are not steps and are left out.
    if (drawn) ++g_revealSteps;
}
}  // namespace

// The render asks the playout's poll before each element of the reveal layer: a
// page with bit 2 of pFLAGS waits for a key at each, Escape stops the reveal (and
// stays queued for the window that shows it).
TEST_F(Playout, ARevealWaitsForAKeyAndEscapeStopsIt) {
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    page->pTYPE = EVENT_REVEAL;
    for (const char* t : {"a", "b", "c"}) addText(page, STEP_LAYER, t);
    HWND view = engine->view();
    DrainMessages();
    auto reveal = [&] {
        // The count starts again for each run, so the two reveals are measured separately.
        g_revealSteps = 0;
        LayoutRenderToImage(page, STEP_LAYER, STEP_LAYER, countRevealStep, nullptr, 1);
        return g_revealSteps;
    };
    page->pFLAGS = 2 | 4;
    // The keys are queued before the render starts, because it runs on this thread and nothing
    // could post them while it waits. Three elements need three keys.
    for (int i = 0; i < 3; ++i) PostMessageA(view, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(reveal(), 3);
    PostMessageA(view, WM_KEYDOWN, VK_ADD, 0);
    PostMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
    // The plus key lets the first element through, and Escape ends the run before the second.
    EXPECT_EQ(reveal(), 1);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, view, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(VK_ESCAPE));
    page->pFLAGS = 0;
}

// A clone draws into its source's frame image through a handle of its own: a
// sample that swaps the clone's image and drops it before freeing the clone (as
// the style samples and the character map do) leaves the source's image, into
// which a reveal then still draws its steps.
TEST_F(Playout, AClonesSwappedFrameImageLeavesTheSourcesForTheReveal) {
    WrenImage* own = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(own, nullptr);
    LAYOUT_REC* clone = PageApiCloneLayout(page, 0);
    ASSERT_NE(clone, nullptr);
    // Source and clone share one image, so changes to the clone's link must not free or replace
    // what the source uses.
    EXPECT_EQ(LayoutGetFrameImage(clone), own);
    WrenImage* sample = WrenImageCreate(16, 16, 1);
    LayoutSetFrameImage(clone, sample);
    LayoutSetFrameImage(clone, own);
    // The clone's link is dropped before the clone is freed, which leaves the shared image to the
    // source.
    LayoutSetFrameImage(clone, nullptr);
    PageApiFreeLayout(clone);
    // The sample still belongs to the test after being set on the clone, and it is freed once no
    // layout refers to it.
    WrenImageFree(sample);
    // This clone is freed with the shared image still linked, the other way a clone can end; the
    // source must keep its image here too.
    PageApiFreeLayout(PageApiCloneLayout(page, 0));  // freed as it came
    EXPECT_EQ(LayoutGetFrameImage(page), own);
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    page->pTYPE = EVENT_REVEAL;
    page->pFLAGS = 2;
    addText(page, STEP_LAYER, "a");
    // The single text gives one step, drawn into the image that outlived both clones.
    EXPECT_EQ(RevealRun(page, nullptr), 1);
}
