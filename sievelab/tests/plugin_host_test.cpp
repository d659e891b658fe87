// The host side of the plug-in interface, driven by a plug-in written here: the
// command sequence and records it sees, and the services it calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "plugin_host.h"

namespace {

using sieve_test::Picture;

// Record of what TestPlugin saw during one run. RunSequence clears it, TestPlugin fills it command
// by command, and the tests read it once the global end has been sent. It sits at file scope
// because the plug-in entry is a plain function pointer with no way to capture a test's locals.
struct Seen {
    std::vector<int> commands;
    std::vector<void*> globalAtCommand;  // the input record's global handle as each command arrives
    int paramsAtRender = 0;
    std::string firstParamName;
    int addsOutsideSetup = 0;
    int added = 0;
} seen;

// Their addresses serve as the handles the plug-in gives out; the values are not used. Two
// separate variables make a mix-up of global and sequence data show as a wrong pointer.
int gGlobalMarker, gSequenceMarker;
// Extra work that TestPlugin does inside PLUGIN_RENDER, or null for none. The tests pass lambdas,
// which must be capture-less to convert to this type, so whatever a lambda shares with its test is
// static or at file scope.
int32_t (*gDuringRender)(PluginInputRecord*, PluginWorld*) = nullptr;

// Logs the command and the global handle before acting on the command, so the log shows what the
// host passed in and not what this call is about to set.
int32_t TestPlugin(int32_t command, PluginInputRecord* in, PluginOutputRecord* out, PluginParamDef** params,
                   PluginWorld* world, void*) {
    seen.commands.push_back(command);
    seen.globalAtCommand.push_back(in->globalData);
    switch (command) {
        case PLUGIN_GLOBAL_START:
            std::strcpy(out->name, "Tester");
            out->globalData = &gGlobalMarker;
            break;
        case PLUGIN_PARAMS_SETUP: {
            // One definition is offered again for each index, so the plug-in's own parameters are
            // named "Amount". At render that tells them apart from parameter 0, which the host
            // supplies.
            PluginParamDef d{};
            d.type = PLUGIN_PARAM_SLIDER;
            std::strcpy(d.name, "Amount");
            for (int i = 0; i < 300; ++i) in->interaction.addParam(nullptr, i, &d);  // only 255 more fit
            break;
        }
        case PLUGIN_SEQUENCE_START: out->sequenceData = &gSequenceMarker; break;
        case PLUGIN_RENDER:
            seen.paramsAtRender = in->paramCount;
            seen.firstParamName = params[0]->name;
            if (gDuringRender) gDuringRender(in, world);
            break;
        case PLUGIN_GLOBAL_END: {
            PluginParamDef d{};
            in->interaction.addParam(nullptr, 0, &d);  // outside the set-up: refused
            break;
        }
    }
    return 0;
}

// Reads a service from the host's slot table as type F. The cast checks nothing, so the caller
// must pair the slot with its own function type. With F as void* it gives the raw slot for a null
// check.
template <class F>
F Util(PluginInputRecord* in, int slot) {
    return reinterpret_cast<F>(in->utility->slots[slot]);
}

// Runs the whole sequence over a source and a target, calling `during` at render.
void RunSequence(Picture& source, Picture& target, int32_t (*during)(PluginInputRecord*, PluginWorld*)) {
    // Without this reset the commands of an earlier test would stand in front of this run's.
    seen = Seen{};
    gDuringRender = during;
    // The order below is the one the host is tested for: the global start supplies the picture
    // size, the set-up makes the source picture parameter 0, and the commands between work on the
    // target as the output world.
    PluginHostGlobalStart(&TestPlugin, source.w, source.h);
    PluginHostParamsSetup(source.im);
    PluginHostSend(PLUGIN_SEQUENCE_START, nullptr);
    PluginWorld world;
    // ASSERT_TRUE returns from the enclosing function, so this helper has to return void. A
    // failure here leaves the helper but not the test that called it.
    ASSERT_TRUE(MakePluginWorld(target.im, world));
    PluginHostSend(PLUGIN_FRAME_START, &world);
    PluginHostSend(PLUGIN_RENDER, &world);
    PluginHostSend(PLUGIN_FRAME_END, &world);
    PluginHostSend(PLUGIN_SEQUENCE_END, nullptr);
    PluginHostGlobalEnd();
    // Keeps a later render of TestPlugin from running this test's lambda.
    gDuringRender = nullptr;
}

TEST(PluginHost, CommandsRecordsAndParameters) {
    Picture source(6, 4, 0xFF00FF00u), target(6, 4);
    RunSequence(source, target, [](PluginInputRecord* in, PluginWorld* world) -> int32_t {
        EXPECT_EQ(in->width, 6);
        EXPECT_EQ(in->extent.bottom, 4);
        EXPECT_EQ(in->extent.right, 6);
        EXPECT_EQ(in->quality, 1);
        EXPECT_EQ(in->versionMajor, 3);
        EXPECT_EQ(in->timing[2], 60);
        EXPECT_EQ(in->sequenceData, &gSequenceMarker);
        EXPECT_EQ(world->width, 6);
        EXPECT_EQ(world->flags, 2);
        // A service slot that the host does not fill must read as null.
        EXPECT_EQ(Util<void*>(in, 26), nullptr);
        return 0;
    });
    // The eight numbers follow the calls in RunSequence: global start 1, parameter set-up 4,
    // sequence start 5, frame start 10, render 11, frame end 12, sequence end 8, global end 3.
    EXPECT_EQ(seen.commands, (std::vector<int>{1, 4, 5, 10, 11, 12, 8, 3}));
    EXPECT_EQ(seen.globalAtCommand[0], nullptr);
    EXPECT_EQ(seen.globalAtCommand[1], &gGlobalMarker);  // copied after the global start
    EXPECT_EQ(seen.paramsAtRender, PLUGIN_MAX_PARAMS);   // parameter 0 and 255 of the plug-in's
    EXPECT_EQ(seen.firstParamName, "0th param: input image?");
    EXPECT_EQ(PluginHostParams(nullptr), nullptr);       // freed by the global end
}

// t is the weight of q: 1 gives q and 0 gives p. In the third case black and 0xC8 (200) at half
// weight each give 0 + 100 = 0x64 per colour.
TEST(PluginHost, BlendOfTwoPixels) {
    struct Case {
        uint32_t p, q;
        double t;
        uint32_t want;
    } cases[] = {
        {0xFF0000FFu, 0xC8C8C8FFu, 1.0, 0xC8C8C8FFu},
        {0xFF0000FFu, 0xC8C8C8FFu, 0.0, 0xFF0000FFu},
        {0x000000FFu, 0xC8C8C8FFu, 0.5, 0x646464FFu},  // alphas 128 + 128: 100, alpha capped at 255
        {0x11223300u, 0x44556600u, 0.5, 0x00000000u},  // no alpha on either side: no colour
    };
    for (const Case& c : cases) EXPECT_EQ(PluginBlendPixel(c.p, c.q, c.t), c.want) << c.t;
}

// Hue is in degrees, lightness and saturation run to 255. Pure red has a largest channel of 255
// and a smallest of 0, so its lightness is 127.5, rounded to 128. Grey has no hue or saturation
// and gives 0 for both.
TEST(PluginHost, ColourToHls) {
    struct Case {
        uint32_t pixel;  // byte 0 alpha, then red, green, blue
        int32_t h, l, s;
    } cases[] = {
        {0x0000FFFFu, 0, 128, 255},
        {0x808080FFu, 0, 128, 0},
        {0x00FF00FFu, 120, 128, 255},
        {0xFF0000FFu, 240, 128, 255},
        {0xFF00FFFFu, 300, 128, 255},
    };
    for (const Case& c : cases) {
        int32_t h, l, s;
        PluginPixelToHls(c.pixel, h, l, s);
        EXPECT_EQ(h, c.h) << std::hex << c.pixel;
        EXPECT_EQ(l, c.l) << std::hex << c.pixel;
        EXPECT_EQ(s, c.s) << std::hex << c.pixel;
    }
}

// The services as a plug-in calls them, at render, with rectangles and
// coordinates outside the worlds.
std::vector<uint32_t> gSamples;
int32_t gIterated;
TEST(PluginHost, ServicesStayInsideTheirWorlds) {
    Picture source(8, 5), target(8, 5, 0x01010101u);
    source.pattern();
    RunSequence(source, target, [](PluginInputRecord* in, PluginWorld* out) -> int32_t {
        PluginParamDef** params = PluginHostParams(nullptr);
        PluginWorld* src = &params[0]->u.layer;
        PluginSampling sampling{};
        sampling.source = src;
        gSamples.clear();
        // Coordinates are 16.16 fixed point, hence the factor 65536. In a row of 8 pixels, column
        // 11 must read column 3, -5 column 0 and 24 column 7. Plain clamping would give 7 for the
        // first, and plain wrapping 0 for the last.
        for (int32_t x : {8 + 3, -5, 3 * 8, 0}) {
            uint32_t px = 0;
            Util<PluginSampleFunc>(in, PLUGIN_UTIL_SAMPLE)(nullptr, x * 65536, 2 * 65536, &sampling, &px);
            gSamples.push_back(px);
        }
        const uint32_t red = 0xAABBCCDDu;
        // The fields run top, left, bottom, right: corner covers rows 3 to 4 and columns 6 to 7,
        // with bottom and right exclusive. In inverted the top 4 lies below the bottom 1, and the
        // left 6 beyond the right 2.
        const PluginRect big{-20, -20, 300, 300}, inverted{4, 6, 1, 2}, corner{3, 6, 5, 8};
        auto fill = Util<PluginFillFunc>(in, PLUGIN_UTIL_FILL);
        fill(nullptr, &red, &big, out);       // clipped: the whole world
        // Were the edges swapped into order instead, the fill would cover column 3 of row 2, and
        // the sample taken there earlier would no longer match the source after the run.
        fill(nullptr, &red, &inverted, src);  // nothing
        auto copy = Util<PluginCopyFunc>(in, PLUGIN_UTIL_COPY);
        copy(nullptr, src, out, &big, &corner);  // only the bottom-right corner
        copy(nullptr, src, out, &inverted, nullptr);
        // The callback adds one per visit through its ref pointer. The rectangle asks for 320 by
        // 320 pixels, yet the count must be 8 * 5 = 40.
        gIterated = 0;
        Util<PluginIterateFunc>(in, PLUGIN_UTIL_ITERATE)(
            in, 0, 0, src, &big, &gIterated,
            [](void* ref, int32_t, int32_t, uint32_t*, uint32_t*) -> int32_t { return ++*static_cast<int32_t*>(ref), 0; },
            out);
        return 0;
    });
    EXPECT_EQ(gSamples[0], source.at(3, 2));
    EXPECT_EQ(gSamples[1], source.at(0, 2));
    EXPECT_EQ(gSamples[2], source.at(7, 2));
    EXPECT_EQ(gIterated, 8 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.at(x, y), x >= 6 && y >= 3 ? source.at(x, y) : 0xAABBCCDDu) << x << "," << y;
    EXPECT_TRUE(source.padIntact());
    EXPECT_TRUE(target.padIntact());
}

TEST(PluginHost, HandlesPlatformDataAndStop) {
    Picture source(2, 2), target(2, 2);
    static int window;
    static FilterProgress progress{};
    static int stopAnswer;
    // The stop answer is read through userData at each question, so the lambda can change it in
    // the middle of a render.
    progress.userData = &stopAnswer;
    progress.shouldStop = [](void* u) -> int32_t { return *static_cast<int*>(u); };
    PluginHostSetRun(&progress, &window);
    RunSequence(source, target, [](PluginInputRecord* in, PluginWorld*) -> int32_t {
        auto make = Util<PluginNewHandleFunc>(in, PLUGIN_UTIL_NEW_HANDLE);
        auto size = Util<PluginHandleSizeFunc>(in, PLUGIN_UTIL_HANDLE_SIZE);
        auto lock = Util<PluginLockHandleFunc>(in, PLUGIN_UTIL_LOCK_HANDLE);
        auto dispose = Util<PluginDisposeHandleFunc>(in, PLUGIN_UTIL_DISPOSE_HANDLE);
        PluginHandle* empty = make(0);
        // A handle of size 0 is a real handle, distinct from the null that a negative size gives.
        EXPECT_NE(empty, nullptr);
        EXPECT_EQ(size(empty), 0);
        EXPECT_EQ(lock(empty), empty->block);
        PluginHandle* some = make(100);
        // Writes the last of the 100 bytes, so a block that is too small shows under a memory
        // checker.
        static_cast<char*>(lock(some))[99] = 1;
        EXPECT_EQ(size(some), 100);
        EXPECT_EQ(make(-1), nullptr);
        EXPECT_EQ(size(nullptr), 0);
        dispose(nullptr);
        dispose(empty);
        dispose(some);
        void* word = nullptr;
        Util<PluginPlatformDataFunc>(in, PLUGIN_UTIL_PLATFORM_DATA)(nullptr, 0, &word);
        // The service hands back the address of a place that holds the window pointer, so it takes
        // two steps to reach the window.
        EXPECT_EQ(*static_cast<void**>(word), &window);
        stopAnswer = 0;
        EXPECT_EQ(in->interaction.shouldStop(nullptr), 0);
        stopAnswer = 7;
        // The run's answer comes through unchanged; 7 is not reduced to 1.
        EXPECT_EQ(in->interaction.shouldStop(nullptr), 7);
        return 0;
    });
    // The host holds pointers to this test's progress record and window; clearing them keeps later
    // tests from being answered by them.
    PluginHostSetRun(nullptr, nullptr);
}

TEST(PluginHost, OwnProgressWindowAnswersStopAndFollowsProgress) {
    static int position = -1, cancelled = 0, opened = 0, closed = 0;
    static std::string text, caption;
    // In order: open with text and caption, set the position, ask whether cancelled, close. Open
    // must return something other than null to count as a window, and the address of position
    // serves for that.
    static const PluginProgressWindowOps ops = {
        [](void*, const char* t, const char* c) -> void* { return text = t, caption = c, ++opened, &position; },
        [](void*, int32_t p) { position = p; },
        [](void*) -> int32_t { return cancelled; },
        [](void*) { ++closed; },
    };
    PluginHostSetProgressWindowOps(&ops);
    // With no progress record from the run, the stop question goes to the host's own window.
    PluginHostSetRun(nullptr, nullptr);
    Picture source(2, 2), target(2, 2);
    RunSequence(source, target, [](PluginInputRecord* in, PluginWorld*) -> int32_t {
        EXPECT_EQ(in->interaction.shouldStop(nullptr), 0);  // no window yet
        PluginHostOpenProgress(nullptr);
        in->interaction.progress(nullptr, 3, 4);
        // The window is given a percentage: 3 of 4 is 75.
        EXPECT_EQ(position, 75);
        EXPECT_EQ(in->interaction.progress(nullptr, 0, 0), 0);
        cancelled = 1;
        EXPECT_EQ(in->interaction.shouldStop(nullptr), 1);
        EXPECT_EQ(in->interaction.progress(nullptr, 1, 0), 1);  // total 0 asks whether to stop
        PluginHostCloseProgress();
        return 0;
    });
    PluginHostSetProgressWindowOps(nullptr);
    // The name in the text is the one TestPlugin wrote into the output record at the global start.
    EXPECT_EQ(text, "Applying Filter: Tester.");
    EXPECT_EQ(caption, "Filter Progress");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    // The one report with a total was 3 of 4, so the step from 75 to 100 is the host's own.
    EXPECT_EQ(position, 100);
}

}  // namespace

namespace {

int gStaleCalls;
int32_t StalePlugin(int32_t, PluginInputRecord*, PluginOutputRecord*, PluginParamDef**, PluginWorld*, void*) {
    return ++gStaleCalls, 0;
}

TEST(PluginHost, RunEndedEarlyIsNotCalledAgain) {
    // A run cut short (an exception) leaves its records; its library may be
    // gone by the next start, which must not call it.
    PluginHostGlobalStart(&StalePlugin, 4, 4);
    EXPECT_EQ(gStaleCalls, 1);
    // Cleared by hand, since this test does not go through RunSequence.
    seen = Seen{};
    PluginHostGlobalStart(&TestPlugin, 4, 4);
    // Still 1: the second start dropped the old run without sending its plug-in a global end.
    EXPECT_EQ(gStaleCalls, 1);
    PluginHostGlobalEnd();
    PluginHostGlobalEnd();  // a second end does nothing
    EXPECT_EQ(seen.commands, (std::vector<int>{1, 3}));
}

}  // namespace
