// Filter runs over the current layer of a driver with its window: filters of a
// plug-in file (the tests' own ".8bf") through the plug-in host, and built-in
// filters of the filter library with their progress window.
#include "paint_driver_test_support.h"

#include <cmath>
#include <functional>

#include "filter_plugin_host.h"
#include "huechooser.h"
#include "paint_filter_run.h"
#include "paint_selection.h"
#include "paint_tools_test_support.h"
#include "sievelab.h"
#include "sievelab_preview.h"
#include "test_filter_plugin.h"
#include "tundra32_progress.h"

using namespace paint_driver_test;

namespace {

constexpr int32_t kWidth = 40, kHeight = 20;

// Pixel (x, y) of the test layer: blue x, green y, red 3x + y, alpha 100 + x.
uint32_t SourcePixel(int32_t x, int32_t y) {
    return uint32_t(100 + x) << 24 | uint32_t(3 * x + y) << 16 | uint32_t(y) << 8 | uint32_t(x);
}

std::string ExeDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/"));
}

// The tests' plug-in file, loaded by the test too so that its set-up and what
// it saw outlive the host's unloading.
struct PluginFile {
    std::string path = ExeDir() + "\\testplugins\\emblem_filter.8bf";
    td_test::Module module{path.c_str()};
    PluginMetadata entry{};
    std::string entryName = "FilterMain";

    PluginFile() {
        std::strcpy(entry.category, "Tests");
        std::strcpy(entry.name, "Tiles");
        entry.filePath = path.data();
        entry.entryCount = 1;
        entry.isFilter = 1;
        entry.entryPoint = entryName.data();
    }
    void setup(TestFilterConfig c) { module.named<TestFilterSetupFunc>("TestFilterSetup")(&c); }
    const TestFilterSeen& seen() { return *module.named<TestFilterSeenFunc>("TestFilterGetSeen")(); }
    const FilterHeader* header() { return reinterpret_cast<const FilterHeader*>(&entry); }
};

TestFilterConfig Config(int32_t mode = TEST_FILTER_INVERT, int32_t tileRows = 8) {
    TestFilterConfig c{};
    c.mode = mode;
    c.tileRows = tileRows;
    c.loPlane = 0;
    c.hiPlane = 3;
    return c;
}

// A document driver (with its undo file) over a 40 x 20 layer of the test pixels.
struct FilterFixture {
    DriverFixture f{kWidth + 40, kHeight + 40};
    TestPaintContext context;
    PaintDriverTessel* d = nullptr;
    PluginFile plugin;
    std::string undoBase = f.work.dir.file("document");

    FilterFixture() {
        d = NewHostedPaintDriver(kWidth, kHeight, &context, &f.host, &f.record, f.hostWindow, undoBase.c_str());
        f.host.driver = d;
        WrenImage* image = WrenImageCreate(kWidth, kHeight, 1);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) image->pixels[y * (image->stride / 4) + x] = SourcePixel(x, y);
        d->ReplaceCurrentLayerImage(image);
        WrenImageFree(image);
        d->MarkSaved();
    }
    ~FilterFixture() { f.remove(d); }

    uint32_t pixel(int32_t x, int32_t y) {
        WrenImage* image = d->GetCurrentLayerImage();
        const uint32_t p = WrenImagePixel(image, x, y);
        WrenImageFree(image);
        return p;
    }
    bool layerIsSource() {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (pixel(x, y) != SourcePixel(x, y)) return false;
        return true;
    }
};

// Runs script once against the first dialog this thread shows while the caller
// waits in a modal loop (polled from a thread timer).
struct DialogScript {
    static inline std::function<void(HWND)> script;
    static inline UINT_PTR timer = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND dialog = td_test::VisibleThreadWindow("#32770");
        if (!dialog || !script) return;
        KillTimer(nullptr, timer);
        auto run = std::move(script);
        script = nullptr;
        run(dialog);
    }
    explicit DialogScript(std::function<void(HWND)> s) {
        script = std::move(s);
        timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~DialogScript() {
        KillTimer(nullptr, timer);
        script = nullptr;
    }
};

std::vector<std::string> Log(std::initializer_list<const char*> lines) { return {lines.begin(), lines.end()}; }

uint32_t Inverted(uint32_t p) { return ~p; }

}  // namespace

// Selectors 1, 2, 3, then 4 for each tile until the rectangles are empty, then
// 5; the record as the host filled it; the result replaces the layer.
TEST(FilterPluginRun, SelectorOrderRecordAndResult) {
    FilterFixture t;
    t.plugin.setup(Config());
    EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    const TestFilterSeen& seen = t.plugin.seen();
    EXPECT_EQ(seen.log, Log({"1", "2", "3", "4 in 0 0 8 40 out 0 0 8 40", "4 in 8 0 16 40 out 8 0 16 40",
                             "4 in 16 0 20 40 out 16 0 20 40", "5"}));
    EXPECT_EQ(seen.filterCase, 4);  // no selection: no mask
    EXPECT_EQ(seen.haveMask, 0);
    EXPECT_EQ(seen.autoMask, 0);
    EXPECT_EQ(seen.planes, 3);
    EXPECT_EQ(seen.maxSpace, kWidth * kHeight * 16);
    EXPECT_EQ(uint32_t(seen.hostSignature), 0xAA55AA55u);
    EXPECT_EQ(seen.imageHeight, kHeight);
    EXPECT_EQ(seen.imageWidth, kWidth);
    const int32_t versions[6] = {2, 3, 1, 1, 1, 1}, counts[6] = {5, 4, 7, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen.tableVersions[i], versions[i]) << i;
        EXPECT_EQ(seen.tableCounts[i], counts[i]) << i;
    }
    EXPECT_EQ(t.pixel(0, 0), Inverted(SourcePixel(0, 0)));
    EXPECT_EQ(t.pixel(39, 19), Inverted(SourcePixel(39, 19)));
    EXPECT_TRUE(t.d->Modified());
    EXPECT_EQ(FilterProgressWindow(), nullptr);  // closed at the end
    // The driver's undo brings the layer back.
    ASSERT_TRUE(t.d->CanUndo());
    t.d->Undo();
    EXPECT_TRUE(t.layerIsSource());
}

TEST(FilterPluginRun, EmptyRectanglesAfterStartAndAFailingSelector) {
    struct Case {
        int16_t emptyAfterStart, failSelector;
        bool result;
        std::vector<std::string> log;
    } cases[] = {
        {1, 0, true, Log({"1", "2", "3", "5"})},   // no selector 4, and the run succeeds
        {0, 2, false, Log({"1", "2", "5"})},       // straight to 5, the layer left
        {0, 4, false, Log({"1", "2", "3", "4 in 0 0 8 40 out 0 0 8 40", "5"})},
    };
    for (const Case& c : cases) {
        FilterFixture t;
        TestFilterConfig config = Config();
        config.emptyAfterStart = c.emptyAfterStart;
        config.failSelector = c.failSelector;
        t.plugin.setup(config);
        EXPECT_EQ(t.d->ApplyFilterHere(t.plugin.header(), 255), c.result) << c.failSelector;
        EXPECT_EQ(t.plugin.seen().log, c.log) << c.failSelector;
        EXPECT_TRUE(t.layerIsSource()) << c.failSelector;
        EXPECT_EQ(t.d->Modified(), c.result) << c.failSelector;
    }
}

// Planes arrive as red, green, blue, alpha in plane order, dummy planes carry
// the dummy value.
TEST(FilterPluginRun, PlanesArriveInPlaneOrder) {
    struct Case {
        int16_t lo, hi, pre, post;
        std::vector<uint8_t> firstPixels;  // the first two pixels of the first row
    } cases[] = {
        {0, 3, 0, 0, {0, 0, 0, 100, 3, 0, 1, 101}},
        {1, 2, 0, 0, {0, 0, 0, 1}},
        {1, 2, 1, 1, {0x5A, 0, 0, 0x5A, 0x5A, 0, 1, 0x5A}},
        {3, 3, 0, 0, {100, 101}},
    };
    for (const Case& c : cases) {
        FilterFixture t;
        TestFilterConfig config = Config(TEST_FILTER_IDENTITY);
        config.loPlane = c.lo, config.hiPlane = c.hi, config.preDummy = c.pre, config.postDummy = c.post;
        config.dummyValue = 0x5A;
        t.plugin.setup(config);
        EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255)) << c.lo << c.hi << c.pre;
        const TestFilterSeen& seen = t.plugin.seen();
        EXPECT_EQ(seen.firstInputRowBytes, kWidth * (c.pre + c.hi - c.lo + 1 + c.post));
        ASSERT_GE(seen.firstInput.size(), c.firstPixels.size());
        EXPECT_EQ(std::vector<uint8_t>(seen.firstInput.begin(), seen.firstInput.begin() + c.firstPixels.size()),
                  c.firstPixels)
            << c.lo << c.hi << c.pre;
        EXPECT_TRUE(t.layerIsSource());  // the identity writes back what it got
    }
}

// A selection gives case 5 and both mask flags; the result is applied by the
// mask, the opacity and the channel switches.
TEST(FilterPluginRun, ResultAppliedByMaskOpacityAndChannels) {
    {
        FilterFixture t;
        CorvanePlane* mask = CorvanePlaneCreate(kWidth, kHeight);
        const int32_t half[4] = {20, 0, 21, kHeight};
        CorvanePlaneFillRect(mask, half, 128);
        const int32_t full[4] = {0, 0, 20, kHeight};
        CorvanePlaneFillRect(mask, full, 255);
        t.d->SetSelectionMask(mask);
        CorvanePlaneFree(mask);
        TestFilterConfig config = Config();
        config.wantMask = 1;
        config.maskPadding = 0xF2;
        t.plugin.setup(config);
        EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255));
        const TestFilterSeen& seen = t.plugin.seen();
        EXPECT_EQ(seen.filterCase, 5);
        EXPECT_EQ(seen.haveMask, 1);
        EXPECT_EQ(seen.autoMask, 1);
        ASSERT_EQ(seen.firstMask.size(), size_t(kWidth * 8));
        EXPECT_EQ(seen.firstMask[0], 255);
        EXPECT_EQ(seen.firstMask[20], 128);
        EXPECT_EQ(seen.firstMask[21], 0);
        EXPECT_EQ(t.pixel(5, 5), Inverted(SourcePixel(5, 5)));  // inside: exactly the plug-in's output
        EXPECT_EQ(t.pixel(30, 5), SourcePixel(30, 5));          // outside: the source
        const uint32_t mixed = t.pixel(20, 5), s = SourcePixel(20, 5);
        for (int shift = 0; shift < 32; shift += 8) {
            const int expected = int(std::lround((s >> shift & 0xFF) + ((~s >> shift & 0xFF) - int(s >> shift & 0xFF)) * 128 / 255.0));
            EXPECT_NEAR(int(mixed >> shift & 0xFF), expected, 1) << shift;
        }
    }
    {
        FilterFixture t;
        t.plugin.setup(Config());
        EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 128));
        const uint32_t p = t.pixel(10, 4), s = SourcePixel(10, 4);
        for (int shift = 0; shift < 32; shift += 8) {
            const int from = int(s >> shift & 0xFF), to = 255 - from;
            EXPECT_NEAR(int(p >> shift & 0xFF), from + (to - from) * 128 / 255.0, 1) << shift;
        }
    }
    {
        FilterFixture t;
        t.context.channels = PaintChannelFlags{1, 1, 1, 0};
        t.plugin.setup(Config());
        EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255));
        const uint32_t s = SourcePixel(7, 3);
        EXPECT_EQ(t.pixel(7, 3), (Inverted(s) & 0x00FFFFFFu) | (s & 0xFF000000u));  // the source alpha kept
    }
}

// Cancel pressed through the progress seam during selector 4: the abort query
// answers 1 and the run is not applied.
TEST(FilterPluginRun, CancelDuringContinueLeavesTheLayer) {
    FilterFixture t;
    t.plugin.setup(Config(TEST_FILTER_CANCEL));
    EXPECT_FALSE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    EXPECT_EQ(t.plugin.seen().answers, (std::vector<int32_t>{1}));
    EXPECT_EQ(t.plugin.seen().log.back(), "5");
    EXPECT_TRUE(t.layerIsSource());
    EXPECT_FALSE(t.d->Modified());
}

// Choose through the (scripted) colour picker, sample, the special colours and
// a conversion; and a filter run started from inside the picker is refused at
// once while the first run ends normally with its result.
TEST(FilterPluginRun, ColourServicesAndNoSecondRunMeanwhile) {
    FilterFixture t;
    t.plugin.setup(Config(TEST_FILTER_COLOURS));
    bool secondRun = true, builtInRun = true;
    std::string progressText;
    FilterHeader* invert = GetVelmoraFilterByName("Color Adjustment", "Invert Color");
    ASSERT_NE(invert, nullptr);
    DialogScript script([&](HWND picker) {
        secondRun = t.d->ApplyFilterHere(t.plugin.header(), 255);
        builtInRun = t.d->ApplyFilter(invert, 255, nullptr);
        char text[256] = {};
        TundraProgressGetText(FilterProgressWindow(), text, sizeof text);
        progressText = text;
        SendMessageA(picker, PICKM_SETCOLOUR, 0, RGB(255, 0, 0));
        SendMessageA(picker, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    EXPECT_FALSE(secondRun);
    EXPECT_FALSE(builtInRun);
    EXPECT_EQ(progressText, "Applying Filter: Tiles");
    const TestFilterSeen& seen = t.plugin.seen();
    // Every call answers 0 with the gamut flag cleared.
    EXPECT_EQ(seen.answers, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    const uint32_t sample = SourcePixel(5, 3);
    const std::vector<int16_t> expected = {
        0, 255, 128, 0,                                                                      // red as HSL
        int16_t(sample >> 16 & 0xFF), int16_t(sample >> 8 & 0xFF), int16_t(sample & 0xFF), 0,  // row 3, column 5
        255, 0, 0, 0,                                                                        // foreground (red)
        0, 0, 255, 0,                                                                        // background (blue)
        120, 0, 0, 0};                                                                       // grey of (200, 40, 90)
    EXPECT_EQ(seen.colours, expected);
    EXPECT_EQ(t.pixel(1, 1), Inverted(SourcePixel(1, 1)));
    FreeFilterHeader(&invert);
}

// Requests a plug-in must not get: planes 0-7 over a rectangle beyond the image,
// the same over planes 0-3 (beyond the maximum space), an inverted rectangle, a
// sample outside the source and negative sizes. The run fails and the layer stays.
TEST(FilterPluginRun, MalformedRequestsAreRefusedAndTheRunFails) {
    FilterFixture t;
    t.plugin.setup(Config(TEST_FILTER_MALFORMED));
    EXPECT_FALSE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    const TestFilterSeen& seen = t.plugin.seen();
    EXPECT_EQ(seen.answers, (std::vector<int32_t>{-50, 0,    // planes 0-7 refused, no buffer
                                                  -50, 0,    // too large, no buffer
                                                  0, 0,      // inverted: empty, no buffer
                                                  -50,       // sample at (-1, width)
                                                  -50, 0,    // buffer of -5 bytes
                                                  0}));      // handle of -5 bytes
    EXPECT_EQ(seen.colours, (std::vector<int16_t>{11, 22, 33, 0}));  // the components left
    EXPECT_EQ(seen.log.back(), "5");
    EXPECT_TRUE(t.layerIsSource());
    EXPECT_FALSE(t.d->Modified());
}

// The run's guards: no record, an open stroke, a missing file or entry point;
// a shown transformation is committed first; a built-in filter changes the
// layer and marks the document.
TEST(FilterRun, GuardsAndBuiltInFilter) {
    FilterFixture t;
    t.plugin.setup(Config());
    EXPECT_FALSE(t.d->ApplyFilter(nullptr, 255, nullptr));
    t.d->BeginStroke(5, 5, 255);
    ASSERT_TRUE(t.d->StrokeOpen());
    EXPECT_FALSE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    t.d->EndStroke(false);
    EXPECT_TRUE(t.plugin.seen().log.empty());

    PluginMetadata missingFile = t.plugin.entry;
    std::string nowhere = ExeDir() + "\\testplugins\\nowhere.8bf";
    missingFile.filePath = nowhere.data();
    PluginMetadata missingEntry = t.plugin.entry;
    char otherName[] = "NoSuchEntry";
    missingEntry.entryPoint = otherName;
    PluginMetadata notAFilter = t.plugin.entry;
    notAFilter.isFilter = 0;
    for (PluginMetadata* m : {&missingFile, &missingEntry, &notAFilter})
        EXPECT_FALSE(t.d->ApplyFilterHere(reinterpret_cast<FilterHeader*>(m), 255));
    EXPECT_TRUE(t.plugin.seen().log.empty());
    EXPECT_TRUE(t.layerIsSource());
    EXPECT_FALSE(t.d->Modified());

    t.d->BeginTransform(false);
    ASSERT_TRUE(t.d->TransformShown());
    FilterHeader* invert = GetVelmoraFilterByName("Color Adjustment", "Invert Color");
    ASSERT_NE(invert, nullptr);
    EXPECT_TRUE(t.d->ApplyFilterHere(invert, 255));
    EXPECT_FALSE(t.d->TransformShown());
    const uint32_t s = SourcePixel(9, 9), p = t.pixel(9, 9);
    EXPECT_EQ(p & 0x00FFFFFFu, ~s & 0x00FFFFFFu);
    EXPECT_TRUE(t.d->Modified());
    FreeFilterHeader(&invert);
}

// A built-in filter with a parameter dialog runs through the filter library's
// own dialog: accepted, the layer is filtered; cancelled, it stays as it was.
TEST(FilterRun, BuiltInFilterWithItsDialog) {
    FilterFixture t;
    FilterHeader* blur = GetVelmoraFilterByName("Distortion", "Gaussian Blur");
    ASSERT_NE(blur, nullptr);
    struct Answer {
        WPARAM button;
        int dialogs = 0;
    };
    auto answer = [](HWND dialog, void* data) {
        auto* a = static_cast<Answer*>(data);
        ++a->dialogs;
        PostMessageA(dialog, WM_COMMAND, a->button, 0);
    };
    Answer cancel{IDCANCEL};
    SetFilterDialogTestHook(answer, &cancel);
    EXPECT_FALSE(t.d->ApplyFilterHere(blur, 255));
    EXPECT_EQ(cancel.dialogs, 1);
    EXPECT_TRUE(t.layerIsSource());
    EXPECT_FALSE(t.d->Modified());
    Answer accept{IDOK};
    SetFilterDialogTestHook(answer, &accept);
    EXPECT_TRUE(t.d->ApplyFilterHere(blur, 255));
    SetFilterDialogTestHook(nullptr, nullptr);
    EXPECT_EQ(accept.dialogs, 1);
    EXPECT_FALSE(t.layerIsSource());
    EXPECT_TRUE(t.d->Modified());
    FreeFilterHeader(&blur);
}

// The built-in run's progress: the window at the first report with its text,
// range and position; a cancel is remembered for the rest of the run.
TEST(FilterRun, ProgressWindowAndRememberedCancel) {
    DriverFixture f;
    FilterRunProgressRecord record{nullptr, f.frame, "Gaussian Blur", 0};
    EXPECT_EQ(FilterRunAbortCheck(nullptr), 0);
    EXPECT_EQ(FilterRunAbortCheck(&record), 0);  // no window yet
    FilterRunProgress(0, 0, nullptr);
    FilterRunProgress(0, 10, &record);
    ASSERT_NE(record.window, nullptr);
    char text[256] = {};
    TundraProgressGetText(record.window, text, sizeof text);
    EXPECT_STREQ(text, "Applying Filter: Gaussian Blur.");
    FilterRunProgress(3, 8, &record);
    EXPECT_EQ(TundraProgressGetPosition(record.window), 37);
    EXPECT_EQ(FilterRunAbortCheck(&record), 0);
    TundraProgressPressCancel(record.window);
    EXPECT_EQ(FilterRunAbortCheck(&record), 1);
    void* cancelled = record.window;
    record.window = TundraProgressOpen(f.frame, 1, 0);  // a window nobody cancelled
    EXPECT_EQ(FilterRunAbortCheck(&record), 1);
    TundraProgressClose(record.window);
    TundraProgressClose(cancelled);
    FilterProgressWindow() = nullptr;
}

TEST(FilterPluginRun, AboutBoxGetsTheOwnerWindow) {
    FilterFixture t;
    t.plugin.setup(Config());
    ShowPluginAbout(t.f.frame, &t.plugin.entry);
    EXPECT_EQ(t.plugin.seen().log, Log({"0"}));
    EXPECT_EQ(t.plugin.seen().aboutOwner, t.f.frame);
    PluginMetadata notAFilter = t.plugin.entry;
    notAFilter.isFilter = 0;
    t.plugin.setup(Config());
    ShowPluginAbout(t.f.frame, &notAFilter);
    EXPECT_TRUE(t.plugin.seen().log.empty());
}

// The context's run: the selected filter at the Filter page's opacity (a
// positioner answering 50 gives 127); nothing without a page or a selection.
TEST(FilterRun, ContextRunsTheSelectedFilterAtThePagesOpacity) {
    FilterFixture t;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == 1312) return wp == 0x1000 ? 50 : -1;
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TdFilterOpacity";
    RegisterClassA(&wc);
    HWND page = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, t.f.frame, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "TdFilterOpacity", "", WS_CHILD, 0, 0, 10, 10, page, HMENU(INT_PTR(kFilterPageOpacity)),
                    nullptr, nullptr);
    t.plugin.setup(Config());
    EXPECT_EQ(PaintContextApplyPageFilter(&t.context, nullptr, t.plugin.header()), 0);
    EXPECT_EQ(PaintContextApplyPageFilter(&t.context, page, nullptr), 0);
    EXPECT_EQ(PaintContextApplyPageFilter(nullptr, page, t.plugin.header()), 0);
    EXPECT_TRUE(t.layerIsSource());
    EXPECT_EQ(PaintContextApplyPageFilter(&t.context, page, t.plugin.header()), 1);
    const uint32_t p = t.pixel(2, 2), s = SourcePixel(2, 2);
    const int from = int(s & 0xFF), to = 255 - from;
    EXPECT_NEAR(int(p & 0xFF), from + (to - from) * 127 / 255.0, 1);
    DestroyWindow(page);
}

// The services a plug-in may call: handles and buffers work, the unsupported
// suites answer as documented (with "Not Implemented"), interpolation takes
// the nearest sample and a pixel map is drawn with a plain copy.
TEST(FilterPluginRun, ServicesAnswerAsDocumented) {
    FilterFixture t;
    t.plugin.setup(Config(TEST_FILTER_SERVICES));
    TundraClearMessageLog();
    EXPECT_TRUE(t.d->ApplyFilterHere(t.plugin.header(), 255));
    EXPECT_EQ(t.plugin.seen().answers,
              (std::vector<int32_t>{16, 0, 32, 700, -50,        // handles: size, grown, kept, refused
                                    0, 1, 16777216,             // buffers
                                    0, -1, -50,                 // resource, property, channel port
                                    0, 20, 20, 40, 10,          // nearest samples, clamped to the row
                                    0, 0xFF0000, 0x0000FF, 0,   // drawn at (row 1, column 2)
                                    -50}));                     // a map whose rows are too short
    std::vector<std::string> boxes;
    for (int i = 0; i < TundraMessageLog(0, nullptr, 0, nullptr, 0); ++i) {
        char title[64] = {}, text[64] = {};
        TundraMessageLog(i, title, sizeof title, text, sizeof text);
        boxes.push_back(std::string(title) + ": " + text);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Not Implemented", "channel port suite: Not Implemented"}));
}

// End to end, the filter's part: a white brush stroke across a black document
// (the brush tool through the paint window), then Invert Color gives a black
// stroke on white, and the driver's undo brings the white stroke back.
TEST(FilterRunEndToEnd, InvertAStrokeAndUndoIt) {
    paint_tools_test::ToolRig rig(320, 240, 0xFF000000, 9);
    rig.command(30903);
    rig.press(20, 120);
    for (int x = 40; x <= 300; x += 20) {
        rig.drag(x, 120);
        rig.tick();
    }
    rig.release(300, 120);
    auto rgb = [&](int32_t x, int32_t y) { return rig.pixel(x, y) & 0xFFFFFFu; };
    ASSERT_EQ(rgb(160, 120), 0xFFFFFFu);
    ASSERT_EQ(rgb(160, 100), 0u);
    FilterHeader* invert = GetVelmoraFilterByName("Color Adjustment", "Invert Color");
    ASSERT_NE(invert, nullptr);
    rig.d->MarkSaved();
    EXPECT_TRUE(rig.d->ApplyFilterHere(invert, 255));
    EXPECT_TRUE(rig.d->Modified());
    for (int32_t x = 20; x <= 300; x += 10) {
        EXPECT_EQ(rgb(x, 120), 0u) << x;          // the stroke, black
        EXPECT_EQ(rgb(x, 100), 0xFFFFFFu) << x;   // the ground, white
    }
    rig.d->Undo();
    for (int32_t x = 20; x <= 300; x += 10) {
        EXPECT_EQ(rgb(x, 120), 0xFFFFFFu) << x;
        EXPECT_EQ(rgb(x, 100), 0u) << x;
    }
    FreeFilterHeader(&invert);
}
