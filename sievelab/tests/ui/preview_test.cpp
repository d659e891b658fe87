// The preview window and its worker: settling, aborting, results, progress,
// the two parameter forms, mouse zoom and destruction.
#include <atomic>
#include <mutex>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

// A test filter: fills the output with the parameter "value"; optionally slow,
// polling the abort callback every 5 ms. Records what it saw.
struct Recorder {
    // Guards values and starts, which the worker appends to while the test thread counts them. The
    // flags below are atomics, so they can be read without the lock.
    std::mutex m;
    std::vector<int> values;
    std::vector<Clock::time_point> starts;
    // Work sets aborted and returned but does not clear them when a new run begins. After an
    // aborted run both stay 1 until reset().
    std::atomic<int> running{0}, aborted{0}, returned{0};
    // Read once at the start of a run, so a change takes effect only with the next run.
    int slowMs = 0;
    // Call it only while no worker can be inside Work: before attaching a preview, or after the
    // window that owned one is destroyed.
    void reset() {
        std::lock_guard<std::mutex> g(m);
        values.clear();
        starts.clear();
        running = aborted = returned = 0;
        slowMs = 0;
    }
    size_t runs() {
        std::lock_guard<std::mutex> g(m);
        return values.size();
    }
};
Recorder gRec;
// Doubles as the callback data: tests pass its address when attaching, and OnResult checks that
// the same pointer comes back.
std::atomic<int> gResults{0};
WrenImage* gLastResult = nullptr;
int gProgressMessages = 0;

// The body shared by both parameter forms. With slowMs at 0 the loop is skipped and the run
// reports once, fills the output and ends. A slow run loops until its time is up, and when told to
// stop it returns 0 without touching the output.
int32_t Work(WrenImage* output, int value, FilterProgress* progress) {
    {
        // The lock covers only these two lines, so runs() on the test thread does not block for
        // the length of a slow run.
        std::lock_guard<std::mutex> g(gRec.m);
        gRec.values.push_back(value);
        gRec.starts.push_back(Clock::now());
    }
    // Raised after the value is recorded, so a test that sees running also finds the run in
    // values.
    gRec.running = 1;
    const auto end = Clock::now() + std::chrono::milliseconds(gRec.slowMs);
    int step = 0;
    while (Clock::now() < end) {
        // Asked on every pass, with a 5 ms sleep between passes, so a stop request is noticed
        // within a few milliseconds however long slowMs is.
        if (progress->shouldStop(progress->userData) > 0) {
            gRec.aborted = 1;
            gRec.running = 0;
            gRec.returned = 1;
            return 0;
        }
        progress->reportProgress(++step, 1000, progress->userData);
        Sleep(5);
    }
    progress->reportProgress(1, 1, progress->userData);
    // Puts the value into the low bits of an opaque pixel: 3 gives 0xFF000003, which the tests
    // then look for in the images.
    WrenImageFillPixel(output, 0xFF000000u | uint32_t(value));
    gRec.running = 0;
    gRec.returned = 1;
    return FILTER_DONE;
}

// The value is read before Work is entered. If "value" is missing, the throw leaves here with
// nothing recorded, so runs() does not count that run.
int32_t KuvApply(WrenImage* output, WrenImage*, KUV* params, FilterProgress* progress) {
    return Work(output, dynamic_cast<KUV_Struct*>(params)->getVarAsInt("value"), progress);
}

struct Block {
    int32_t value;
    int32_t spare;
};
int32_t BlockApply(WrenImage* output, WrenImage*, const void* params, FilterProgress* progress) {
    return Work(output, static_cast<const Block*>(params)->value, progress);
}

void OnResult(WrenImage* image, void* data) {
    ++gResults;
    gLastResult = image;
    EXPECT_EQ(data, &gResults);
}

// Stock brushes belong to the system, so the one handed out here needs no deleting.
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CTLCOLORSTATIC) return LRESULT(GetStockObject(GRAY_BRUSH));
    return DefWindowProcA(w, m, wp, lp);
}

HHOOK gHook = nullptr;
// Runs each time this thread takes a posted message from its queue. The PM_REMOVE test keeps a
// message that is first only peeked at, and left in the queue, from being counted twice.
LRESULT CALLBACK CountProgress(int code, WPARAM wp, LPARAM lp) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && wp == PM_REMOVE && msg->message == PREVIEW_PROGRESS) ++gProgressMessages;
    return CallNextHookEx(gHook, code, wp, lp);
}

class Preview : public ::testing::Test {
protected:
    // Runs once before the tests, because SetUp needs both the control classes and the parent
    // class to exist already.
    static void SetUpTestSuite() {
        LoadControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SieveTestParent";
        RegisterClassA(&wc);
    }
    // Clears the globals before any window exists and attaches no preview: each test does that
    // itself, with the parameter form and callbacks it needs.
    void SetUp() override {
        gRec.reset();
        gResults = 0;
        gLastResult = nullptr;
        gProgressMessages = 0;
        parent_ = CreateWindowA("SieveTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                                nullptr, nullptr);
        window_ = CreateWindowA("CCWnd", "", WS_CHILD | WS_VISIBLE, 10, 10, 160, 120, parent_, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(window_, nullptr);
        source_.pattern();
        // Hooks this thread alone. The module handle is null because the procedure lives in this
        // process.
        gHook = SetWindowsHookExA(WH_GETMESSAGE, CountProgress, nullptr, GetCurrentThreadId());
    }
    void TearDown() override {
        // Some tests destroy the window themselves. Where one is left, it has to go here, before
        // source_ and destination_ are destructed, because destroying it ends the worker that uses
        // those images.
        if (IsWindow(window_)) DestroyWindow(window_);
        DestroyWindow(parent_);
        UnhookWindowsHookEx(gHook);
        // Empties the queue so that leftover messages do not reach the next test.
        Pump();
    }
    // The caller owns the returned object and must pass it to DeleteKUV.
    KUV* paramsOf(int value) {
        KUV_Struct* s = CreateKUVStruct();
        s->addVar("value", value);
        return s;
    }
    // The object is deleted as soon as it is handed over, so the preview must have its own copy by
    // the time the call returns; the run reads the value only later.
    void setValue(int value) {
        KUV* p = paramsOf(value);
        SetPreviewKuvParams(window_, p);
        DeleteKUV(p);
    }
    HWND parent_ = nullptr, window_ = nullptr;
    // The destination's fill has alpha 0x12 and the source pattern 0xFF, so the two cannot match
    // until something is copied.
    Image source_{40, 20}, destination_{40, 20, 0x12345678u};
    // Must stay below the two images: members are initialised in the order of declaration, and
    // this one takes their pointers.
    FilterImage run_ = RunOf(source_.im, destination_.im);
};

}  // namespace

TEST_F(Preview, ChangesSettleIntoOneRunWithTheLastValues) {
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, OnResult, &gResults), 0);
    // The destination holds the source's copy until the first result.
    EXPECT_TRUE(destination_.sameAs(source_));
    FilterPreviewState* s = PreviewState(window_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0), 0);  // before the first run
    Clock::time_point last;
    for (int v : {1, 2, 3}) {
        setValue(v);
        last = Clock::now();
        // The pause between changes is shorter than the settling time, so each one starts the wait
        // afresh. Nothing is pumped after the third, which leaves the next check inside the pause.
        if (v < 3) PumpFor(50);
    }
    EXPECT_EQ(SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0), 0);  // in the settling pause
    // Waits for the end of the run as well as for the result, because the checks below read both
    // images.
    ASSERT_TRUE(PumpUntil([&] { return gResults > 0 && !s->running; }));
    // Long enough for another settling pause and run, so a surplus run would show up in the
    // counts.
    PumpFor(300);
    ASSERT_EQ(gRec.runs(), 1u);
    EXPECT_EQ(gRec.values[0], 3);
    // The settling pause is 128 ms. last is taken just after the call that starts it, and the 3 ms
    // of slack allow for that.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gRec.starts[0] - last).count(), 125);
    EXPECT_EQ(gResults, 1);
    EXPECT_EQ(gLastResult, s->work);
    EXPECT_EQ(destination_.at(5, 5), 0xFF000003u);  // the result went into the destination
    Image copy(40, 20);
    EXPECT_EQ(WrenImageCopy(copy.im, s->work), 1);
    EXPECT_EQ(copy.at(5, 5), 0xFF000003u);           // and into the work image for display
    EXPECT_EQ(SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0), 1);
    Image elsewhere(40, 20);
    EXPECT_EQ(SendMessageA(window_, PREVIEW_COPYRESULT, 0, LPARAM(elsewhere.im)), 1);
    EXPECT_EQ(elsewhere.at(0, 0), 0xFF000003u);
    // A target of another size is refused with 0.
    Image wrongSize(4, 4);
    EXPECT_EQ(SendMessageA(window_, PREVIEW_COPYRESULT, 0, LPARAM(wrongSize.im)), 0);
    setValue(4);  // new values: the old result no longer counts
    EXPECT_EQ(SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0), 0);
    EXPECT_EQ(gProgressMessages, 0);  // no progress window: no progress messages
}

TEST_F(Preview, ChangeDuringARunAbortsItAndRunsAgain) {
    // Created without WS_VISIBLE, so its being visible after the attach shows that the preview did
    // it.
    HWND progress = CreateWindowA("CCBtn", "", WS_CHILD, 0, 200, 100, 20, parent_, nullptr, nullptr, nullptr);
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, progress, nullptr, nullptr), 0);
    EXPECT_TRUE(IsWindowVisible(progress));
    // Set before the change that starts the run. At 3 s the run outlasts the waits that follow, so
    // only an abort can end it early.
    gRec.slowMs = 3000;
    setValue(1);
    ASSERT_TRUE(PumpUntil([] { return gRec.running.load() != 0; }));
    PumpFor(60);
    EXPECT_GT(gProgressMessages, 0);  // with a progress window the worker reports
    const auto changed = Clock::now();
    setValue(2);
    ASSERT_TRUE(PumpUntil([] { return gRec.aborted.load() != 0; }, 500));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed).count(), 200);
    // The second run starts only after another settling pause, so it picks this up and finishes at
    // once.
    gRec.slowMs = 0;
    // returned is still 1 from the aborted run, so the run count is what changes here. The second
    // run's completion is awaited below through PREVIEW_ISCOMPLETE.
    ASSERT_TRUE(PumpUntil([] { return gRec.runs() == 2 && gRec.returned.load(); }));
    EXPECT_EQ(gRec.values[1], 2);
    FilterPreviewState* s = PreviewState(window_);
    ASSERT_TRUE(PumpUntil([&] { return SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0) == 1; }));
    PumpFor(50);
    EXPECT_FALSE(s->running);
    // The shift binds tighter than the mask, so this tests bits 24 to 30 of the answer.
    EXPECT_EQ(SendMessageA(progress, 0x410, 0x1F, 0) >> 24 & 0x7F, 0);  // the bar empty after the run
    EXPECT_EQ(destination_.at(0, 0), 0xFF000002u);
    DestroyWindow(progress);
}

TEST_F(Preview, EachFormIgnoresTheOtherFormsParameters) {
    {
        ASSERT_EQ(AttachPreview(window_, &run_, BlockApply, sizeof(Block), nullptr, nullptr, nullptr), 0);
        setValue(5);
        // Outlasts the settling pause, so a count of 0 means that the value object was ignored and
        // not merely waiting.
        PumpFor(300);
        EXPECT_EQ(gRec.runs(), 0u);
        Block b{6, 0};
        SetPreviewParams(window_, &b);
        b.value = 99;  // the preview copied the block
        ASSERT_TRUE(PumpUntil([] { return gRec.runs() == 1 && gRec.returned.load(); }));
        EXPECT_EQ(gRec.values[0], 6);
        SetPreviewParams(window_, nullptr);
        DestroyWindow(window_);
    }
    // The first preview's worker ended with its window, so nothing else writes to the recorder
    // now.
    gRec.reset();
    window_ = CreateWindowA("CCWnd", "", WS_CHILD | WS_VISIBLE, 10, 10, 160, 120, parent_, nullptr, nullptr, nullptr);
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, nullptr, nullptr), 0);
    Block b{7, 0};
    SetPreviewParams(window_, &b);
    SetPreviewKuvParams(window_, nullptr);
    PumpFor(300);
    EXPECT_EQ(gRec.runs(), 0u);
    // Without a destination the work image is the output.
    FilterImage noTarget = RunOf(source_.im, nullptr);
    HWND other = CreateWindowA("CCWnd", "", WS_CHILD, 0, 0, 50, 50, parent_, nullptr, nullptr, nullptr);
    ASSERT_EQ(AttachKuvPreview(other, &noTarget, KuvApply, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PreviewState(other)->output, PreviewState(other)->work);
    DestroyWindow(other);
    // An all-zero record has no source image, and attaching is refused with -1.
    FilterImage noSource{};
    EXPECT_EQ(AttachKuvPreview(window_, &noSource, KuvApply, nullptr, nullptr, nullptr), -1);
}

TEST_F(Preview, DoubleClicksZoomAndDragsPan) {
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, nullptr, nullptr), 0);
    FilterPreviewState* s = PreviewState(window_);
    RECT rc;
    GetClientRect(window_, &rc);
    // With a client area of 160 by 120, the width gives 160 / 40 = 4 and the height 120 / 20 = 6.
    // The smaller factor keeps the whole image in view.
    EXPECT_DOUBLE_EQ(s->view->zoom, double(rc.right) / 40);  // wider than tall: fitted to the width
    const double fit = s->view->zoom;
    BYTE keys[256];
    GetKeyboardState(keys);
    SendMessageA(window_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_DOUBLE_EQ(s->view->zoom, fit * 2);
    // The high bit marks a key as down. SendMessage calls the window procedure directly on this
    // thread, so the handler sees Alt held, and the double click halves the zoom instead of
    // doubling it.
    keys[VK_MENU] |= 0x80;
    SetKeyboardState(keys);
    SendMessageA(window_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    keys[VK_MENU] &= ~0x80;
    SetKeyboardState(keys);
    EXPECT_DOUBLE_EQ(s->view->zoom, fit);
    SendMessageA(window_, WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_DOUBLE_EQ(s->view->zoom, fit / 2);
    const double x0 = s->view->offsetX, y0 = s->view->offsetY;
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));  // not dragging: only remembered
    EXPECT_EQ(s->view->offsetX, x0);
    // The drag starts at (20, 20) and moves to (30, 15), so the offsets must change by +10 and -5.
    SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(s->dragging);
    SendMessageA(window_, WM_MOUSEMOVE, 0, MAKELPARAM(30, 15));
    EXPECT_DOUBLE_EQ(s->view->offsetX, x0 + 10);  // the image follows the pointer
    EXPECT_DOUBLE_EQ(s->view->offsetY, y0 - 5);
    SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(30, 15));
    EXPECT_FALSE(s->dragging);
    EXPECT_NE(GetCapture(), window_);
    UpdateWindow(window_);  // paints through the off-screen bitmap
}

TEST_F(Preview, DestroyingTheWindowMidRunJoinsTheWorker) {
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, nullptr, nullptr), 0);
    gRec.slowMs = 5000;
    setValue(1);
    ASSERT_TRUE(PumpUntil([] { return gRec.running.load() != 0; }));
    const auto before = Clock::now();
    DestroyWindow(window_);
    // Read with no pumping in between, so DestroyWindow itself must have waited for the worker.
    // The run was set to take 5 s, so returning within 1 s also rules out that it simply finished.
    EXPECT_TRUE(gRec.returned.load());  // the run aborted and the worker ended before the state went
    EXPECT_TRUE(gRec.aborted.load());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count(), 1000);
    EXPECT_EQ(GetPropA(window_, kPreviewStateProperty), nullptr);
    Pump();  // messages posted to the destroyed window are lost
}

// Destroyed in the settling pause (a dialog accepted at once), the preview does
// not wait the pause out, and the run it would have started never starts.
TEST_F(Preview, DestroyingTheWindowInTheSettlingPauseEndsItAtOnce) {
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, OnResult, &gResults), 0);
    setValue(1);
    Sleep(20);  // the worker is in its pause of 128 ms
    const auto before = Clock::now();
    DestroyWindow(window_);
    // After the 20 ms sleep about 108 ms of the pause remain, so waiting it out would break this
    // limit.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count(), 100);
    EXPECT_FALSE(gRec.running.load());
    EXPECT_EQ(gResults, 0);
    Pump();
}

TEST_F(Preview, AThrowInsideARunCountsAsARunWithoutAResult) {
    ASSERT_EQ(AttachKuvPreview(window_, &run_, KuvApply, nullptr, OnResult, &gResults), 0);
    FilterPreviewState* s = PreviewState(window_);
    KUV* empty = CreateKUVStruct();  // no "value": reading it throws inside the value library
    SetPreviewKuvParams(window_, empty);
    DeleteKUV(empty);
    PumpFor(500);  // settled, run and ended
    EXPECT_FALSE(s->running);
    EXPECT_EQ(gResults, 0);
    // The run has ended, but without a result the preview does not count as complete, and the
    // destination keeps its copy of the source.
    EXPECT_EQ(SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0), 0);
    EXPECT_TRUE(destination_.sameAs(source_));
    setValue(8);  // the worker goes on
    ASSERT_TRUE(PumpUntil([&] { return SendMessageA(window_, PREVIEW_ISCOMPLETE, 0, 0) == 1; }));
    EXPECT_EQ(destination_.at(1, 1), 0xFF000008u);
}
