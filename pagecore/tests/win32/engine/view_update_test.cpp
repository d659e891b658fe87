// The status window and page number, the refresh of page rectangles into the
// view and the video processor, the page images after a resize, the preview
// window, the registry thumbnails and the timed step run, inside the host harness.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "colour_access.h"
#include "edit_update.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "datakeep.h"
#include "record_files.h"
#include "edit/engine_services.h"
#include "td_testsupport.h"
#include "timed_steps.h"
#include "vlmhive.h"
#include "window/engine_state.h"
#include "window/engine/report.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

using namespace harness;

namespace {

// Messages a window got, by a window procedure put in front of its own.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;  // the text of a caption attribute
};
// The list lives inside the function, so it is built on first use and then shared by every test;
// SetUp empties it, so counts start from zero.
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}
// There is one slot, so one window can be recorded at a time. Put the old procedure back before
// recording another window, or its messages would be passed to the wrong procedure.
WNDPROC g_oldProc = nullptr;
LRESULT CALLBACK recordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // These messages are noted and then still passed on below, so the window goes on behaving as
    // it did before.
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONUP || m == WM_COMMAND)
        seen().push_back({m, wp, lp, ""});
    // Here lParam is read as a pointer to text. The text is copied at once, as the sender's buffer
    // need not outlive the call, and the answer 1 is given without asking the window's own
    // procedure.
    if (m == 0x40E) {
        seen().push_back({m, wp, lp, lp ? reinterpret_cast<const char*>(lp) : ""});
        return 1;
    }
    // The fallback covers messages that arrive while no old procedure is stored, for instance
    // before record() has assigned the value that SetWindowLongPtrA returned.
    return g_oldProc ? CallWindowProcA(g_oldProc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

std::vector<JrxCallRecord> jrxCalls() {
    std::vector<JrxCallRecord> v;
    for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
        JrxCallRecord r{};
        JrxTestCall(i, &r);
        v.push_back(r);
    }
    return v;
}

class ViewUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        seen().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        // Settings and hooks are saved before anything replaces them, so that TearDown can put
        // both back and a test may change them freely.
        saved = CgSettings();
        savedHooks = EditUpdateHooksGet();
        ViewUpdateInstallHooks();
        EditUpdateGlobals() = EditUpdateState{};
        EditUpdateGlobals().rollPage = -1;
        // Cleared last, so that calls made while the engine starts don't count: the tests compare
        // exact numbers of calls.
        JrxTestClearLog();
    }
    void TearDown() override {
        CgSettings() = saved;
        EditUpdateHooksGet() = savedHooks;
        CgEnginePanels() = EnginePanelWindows{};
        engine.reset();
        CgReleaseCustomControls();
        // Reset only after the engine is gone. If a failed assertion left a window recorded,
        // messages sent during its destruction still need the old procedure.
        g_oldProc = nullptr;
    }
    // Records what the window gets from now on.
    void record(HWND w) { g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(recordingProc))); }
    // With no rectangle and FALSE for erasing, GetUpdateRect only reports whether an update region
    // exists and leaves it in place, so asking twice gives the same answer.
    bool viewHasUpdate() { return GetUpdateRect(engine->view(), nullptr, FALSE) != 0; }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    EngineSettings saved{};
    EditUpdateHooks savedHooks{};
};

}  // namespace

TEST_F(ViewUpdate, StatusTextKeeps99CharactersAndThePanelGetsThePageNumber) {
    EXPECT_EQ(CgSetStatusText(nullptr), engine->windows().status());
    std::string longText(150, 'x');
    CgSetStatusText(longText.c_str());
    // At 256 bytes the buffer is far longer than the 99 characters expected, so the cut seen below
    // comes from the status text and not from this read.
    char shown[256] = {};
    GetWindowTextA(engine->windows().status(), shown, sizeof shown);
    EXPECT_EQ(std::string(shown), std::string(99, 'x'));

    // A page-number control and a general-specs panel that record what they get.
    HWND number = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 40, 20, engine->windows().control(),
                                  HMENU(1190), GetModuleHandleA(nullptr), nullptr);
    // One control plays both parts: as child 1190 of the control window it gets the page number,
    // and as the general-specs panel it gets the command. Both messages therefore land in one
    // list, and their order can be checked.
    record(number);
    CgEnginePanels().generalSpecs = number;
    EditUpdateHooksGet().getMode = [] { return 1; };
    EditUpdatePanelStatus(1);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].message, 0x40Eu);
    EXPECT_EQ(seen()[0].wParam, 0x171u);
    EXPECT_EQ(seen()[0].text, "1");
    EXPECT_EQ(seen()[1].message, UINT(WM_COMMAND));
    EXPECT_EQ(seen()[1].wParam, 1215u);
    GetWindowTextA(engine->windows().status(), shown, sizeof shown);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(std::string(shown).rfind(" STYLE: ", 0), 0u) << shown;
    SetWindowLongPtrA(number, GWLP_WNDPROC, LONG_PTR(g_oldProc));
    DestroyWindow(number);
}

TEST_F(ViewUpdate, RectanglesReachTheViewAndTheLiveOutputByTheRenderFlags) {
    DrainMessages();
    // Paint requests left from the start are removed first; otherwise the check that nothing was
    // invalidated would fail for a reason that has nothing to do with the rectangle.
    ValidateRect(engine->view(), nullptr);
    CgSettings().renderFlags[1] = 1;
    // Wholly off a 720-wide page: nothing is sent and nothing invalidated.
    const int32_t off[4] = {800, 0, 900, 10};
    ViewInvalidatePageRect(off);
    EXPECT_EQ(JrxTestCallCount(), 0);
    EXPECT_FALSE(viewHasUpdate());

    struct Case {
        int16_t bit1, bit2;
        // Listed in the order the calls must come. With both flags set, the log reads operation 2,
        // then operation 14 with 2, 16385 and 1: the two updates for renderFlags[2] precede the
        // one for renderFlags[1].
        std::vector<int64_t> kinds;  // the arguments of the rectangle updates
    } cases[] = {
        {1, 0, {1}},
        {0, 1, {2, 16385}},
        {1, 1, {2, 16385, 1}},
        {0, 0, {}},
    };
    const int32_t r[4] = {10, 20, 30, 40};
    for (const Case& c : cases) {
        CgSettings().renderFlags[1] = c.bit1;
        CgSettings().renderFlags[2] = c.bit2;
        JrxTestClearLog();
        ViewInvalidatePageRect(r);
        std::vector<JrxCallRecord> calls = jrxCalls();
        // With both flags off not even the leading operation 2 is logged, so the count of kinds
        // plus one doesn't apply here.
        if (c.kinds.empty()) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), c.kinds.size() + 1) << c.bit1 << c.bit2;
        EXPECT_EQ(calls[0].operation, 2);
        WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
        // Operation 2 comes once per refresh, ahead of the rectangle updates, and carries the
        // frame's row length in bytes.
        EXPECT_EQ(calls[0].argument, frame->stride);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(calls[i + 1].operation, 14);
            EXPECT_EQ(calls[i + 1].argument, c.kinds[i]);
        }
    }
}

TEST_F(ViewUpdate, AFrameOfAnotherSizeThanTheOutputIsNotSent) {
    CgSettings().renderFlags[1] = 1;
    // The page's own image is kept and put back before the small one is freed, so the page never
    // points to freed memory.
    void* own = LayoutGetFrameImage(page);
    WrenImage* small = WrenImageCreate(360, 243, 1);
    LayoutSetFrameImage(page, small);
    const int32_t r[4] = {0, 0, 10, 10};
    ViewInvalidatePageRect(r);
    EXPECT_EQ(JrxTestCallCount(), 0);
    LayoutSetFrameImage(page, own);
    WrenImageFree(small);
    ViewInvalidatePageRect(r);
    // The same rectangle now goes through as one operation 2 and one operation 14, which shows
    // that the image size alone held it back before.
    EXPECT_EQ(JrxTestCallCount(), 2);
}

TEST_F(ViewUpdate, ResizedImagesTakeTheNewSizeAndTheScrollBarsTheEventType) {
    struct Case {
        int type;
        bool vertical, horizontal;
        // With the text at 1000 and screens of 480 lines, 1000 / 480 gives 2 whole screens, hence
        // 2 * 480 = 960. Types 0 and 3 start at 0 wherever the text lies.
        int32_t originY;  // where the view starts after the resize
    } cases[] = {{1, true, false, 960}, {2, false, true, 960}, {0, false, false, 0}, {3, false, false, 0}};
    LayoutWorkBlock* work = LayoutGetWorkBlock(page);
    ASSERT_NE(work, nullptr);
    if (!work->secondImage) LayoutAllocFrameImages(page);
    ASSERT_NE(work->secondImage, nullptr);
    // The caret's text lies on the third screen of a 480-line page.
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    te->txBase = 1000;
    page->pXPIXELS = 640;
    page->pYLINES = 480;
    for (const Case& c : cases) {
        page->pTYPE = uint16_t(c.type);
        // Neither 17 nor 1001 is a value expected afterwards, so the checks pass only if the
        // resize really writes both origins.
        work->renderOrigin[0] = 17;
        work->renderOrigin[1] = 1001;
        ViewResizePageImages(page);
        // On a whole screen of the new height: the caret text's screen.
        EXPECT_EQ(work->renderOrigin[0], 0) << c.type;
        EXPECT_EQ(work->renderOrigin[1], c.originY) << c.type;
        LONG style = GetWindowLongA(engine->view(), GWL_STYLE);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical) << c.type;
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal) << c.type;
        ASSERT_NE(CgDisplaySurface(), nullptr);
        EXPECT_EQ(CgDisplaySurface()->scrolling != 0, c.type == 1 || c.type == 2) << c.type;
    }
    // Fetched after the resizes, since they may replace the image; a pointer taken earlier could
    // be stale. The page and the display surface must share this one image.
    WrenImage* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(frame->height, 480);
    EXPECT_EQ(frame, WrenWindowViewImage(CgDisplaySurface()));
    // The page's second image follows the new size.
    ASSERT_NE(work->secondImage, nullptr);
    EXPECT_EQ(work->secondImage->width, 640);
    EXPECT_EQ(work->secondImage->height, 480);
}

TEST_F(ViewUpdate, TheBracketRecordsAnUndoSnapshotOnlyWhenAsked) {
    // The engine's first record file may well have handle 0: it is open all the same.
    ASSERT_TRUE(CgEngine().undoStoreOpen);
    const int store = CgEngine().undoStore;
    RecordFileHeader before{}, after{};
    // The count is read first and compared as a difference, so records already in the store don't
    // matter.
    ASSERT_TRUE(RecordFileReadHeader(store, &before));
    EditBeginUpdate(0);
    EditEndUpdate();
    ASSERT_TRUE(RecordFileReadHeader(store, &after));
    EXPECT_EQ(after.count, before.count);
    EditBeginUpdate(1);
    EditEndUpdate();
    ASSERT_TRUE(RecordFileReadHeader(store, &after));
    EXPECT_EQ(after.count, before.count + 1);
    // The record holds the page's used bytes after its head (no clipboard entries).
    int32_t size = 0;
    // Popping hands over the newest record, the one just written, and its size. The caller owns
    // the block and frees it with DkFree.
    void* back = RecordFilePop(store, nullptr, &size);
    ASSERT_NE(back, nullptr);
    // A head of 36 bytes comes first and the page's bytes follow, so the page is compared from
    // offset 36, and only over its first 64 bytes.
    EXPECT_EQ(size, 36 + LayoutGetUsedBytes(page));
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(back) + 36, page, 64), 0);
    DkFree(back);
}

TEST_F(ViewUpdate, ThePreviewShowsTheLatestThumbnailAtTheFirstSize) {
    // Hiding before the window exists does nothing.
    const bool existed = PreviewWindowHandle() != nullptr;
    PreviewWindowHide();
    EXPECT_EQ(PreviewWindowHandle() != nullptr, existed) << "hiding creates no window";
    HWND host = static_cast<HWND>(CgHostWindow());
    ASSERT_NE(host, nullptr);

    WrenImage* red = WrenImageCreate(136, 102, 1);
    WrenImageFillPixel(red, 0xFFFF0000u);
    WrenImage* blue = WrenImageCreate(68, 51, 1);
    WrenImageFillPixel(blue, 0xFF0000FFu);
    POINT at{20, 30};
    ClientToScreen(host, &at);
    // The position is handed over in screen coordinates; mapped back to the host's client area
    // below, it must give 20, 30 again.
    const int32_t point[2] = {at.x, at.y};
    PreviewWindowSetImage(red, point);
    PreviewWindowShow();
    HWND w = static_cast<HWND>(PreviewWindowHandle());
    ASSERT_NE(w, nullptr);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, "CCWnd");
    EXPECT_EQ(GetParent(w), host);
    // The bits are WS_CHILD, WS_VISIBLE, WS_CLIPCHILDREN and WS_BORDER; the extended ones on the
    // next line are WS_EX_TRANSPARENT and WS_EX_DLGMODALFRAME. Other bits may be set as well.
    EXPECT_EQ(DWORD(GetWindowLongA(w, GWL_STYLE)) & 0x52800000u, 0x52800000u);
    EXPECT_EQ(DWORD(GetWindowLongA(w, GWL_EXSTYLE)) & 0x21u, 0x21u);
    RECT rc{};
    GetWindowRect(w, &rc);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right - rc.left, 136);
    EXPECT_EQ(rc.bottom - rc.top, 102);

    // The second image is 68 by 51, half the first in both directions, and must be stretched to
    // the 136 by 102 set by the first.
    PreviewWindowSetImage(blue, point);
    WrenImage* shown = PreviewWindowImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 136);
    EXPECT_EQ(shown->height, 102);
    EXPECT_EQ(shown->pixels[0] & 0xFFFFFFu, 0x0000FFu);
    // Row 101, column 135 is the last pixel. Together with pixel 0 it shows that the blue image
    // fills the whole area and isn't just copied into a corner. The stride is in bytes, hence the
    // division by 4.
    EXPECT_EQ(shown->pixels[101 * (shown->stride / 4) + 135] & 0xFFFFFFu, 0x0000FFu);
    UpdateWindow(w);  // paints without trouble

    // Clicks and moves reach the parent at the preview's client point.
    record(host);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
    // No message loop runs between sending and checking, so the preview has to pass the clicks on
    // directly. The point stays 5, 6 and is not shifted by the preview's place at 20, 30.
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(seen()[0].lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(seen()[1].message, UINT(WM_RBUTTONUP));
    SetWindowLongPtrA(host, GWLP_WNDPROC, LONG_PTR(g_oldProc));
    PreviewWindowHide();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(PreviewWindowImage(), shown) << "hiding keeps the image";
    WrenImageFree(red);
    WrenImageFree(blue);
}

TEST_F(ViewUpdate, RegistryThumbnailsComeBackAsBitmaps) {
    td_test::TempDir dir;
    RegSetDatabasePath(dir.file("velmor.reg").c_str());
    // Six words of header with width 20 and height 10 in the fourth and fifth, then 200 pixels.
    std::vector<uint32_t> header = {0x11223344u, 0x55667788u, 0, 20, 10, 0};
    header.resize(6 + 20 * 10, 0xFF00FF00u);
    ASSERT_TRUE(RegPutRecord(12, 3, "with header", header.data(), int32_t(header.size() * 4)));
    std::vector<uint32_t> wrong(68 * 51, 0);
    ASSERT_TRUE(RegPutRecord(12, 4, "plain, wrong size", wrong.data(), int32_t(wrong.size() * 4)));
    // This layout has five words ahead of the pixels, with width 4 and height 2 in the second and
    // third, then 8 pixels.
    std::vector<uint32_t> image = {0, 4, 2, 0, 0};
    image.resize(5 + 8, 0xFFFFFFFFu);
    ASSERT_TRUE(RegPutRecord(14, 5, "image", image.data(), int32_t(image.size() * 4)));

    struct Case {
        int kind, number, made;
        int width, height;
    } cases[] = {{1, 3, 1, 20, 10}, {1, 4, 0, 0, 0}, {14, 5, 1, 4, 2}, {1, 99, 0, 0, 0}, {5, 3, 0, 0, 0}};
    for (const Case& c : cases) {
        RegThumbnailRequest req{uint32_t(c.kind), uint32_t(c.number), 7, 85, 64, 0};
        EXPECT_EQ(TemplateRecordThumbnail(c.kind, c.number, &req), c.made) << c.kind << " " << c.number;
        if (!c.made) {
            EXPECT_EQ(req.bitmap, 0u);
            continue;
        }
        EXPECT_EQ(req.reserved, 0u);
        // The request carries the handle as a 32-bit number; it is widened through uintptr_t
        // before it becomes a pointer-sized handle.
        HBITMAP bmp = reinterpret_cast<HBITMAP>(uintptr_t(req.bitmap));
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        // A bitmap that was made belongs to the caller, who must delete it.
        DeleteObject(bmp);
    }
    EXPECT_EQ(TemplateRecordThumbnail(1, 3, nullptr), 0);
    // The path is reset while the temporary directory still exists, so that later tests don't use
    // a database in a removed place.
    RegSetDatabasePath(nullptr);
}

TEST_F(ViewUpdate, TheFourthLayerIsRenderedAndPlaysOutStepByStep) {
    // An index of -1 marks an empty chain; clearing both chains in every layer leaves only the
    // elements this test adds.
    for (int l = 0; l < LAYOUT_LAYERS; ++l) page->GEFirst[l] = page->TEFirst[l] = -1;
    page->xLayer = 0;
    CgSettings().scanMode = 0;
    page->pFLAGS = 0;
    page->pEFFARG = 10;
    // Without elements in layer 4 nothing happens.
    PlayoutRunTimedSteps(page, nullptr);
    EXPECT_EQ(JrxTestCallCount(), 0);
    EXPECT_EQ(page->pEFFARG, 10);

    auto* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(frame, nullptr);
    ASSERT_GE(frame->width, 100);
    ASSERT_GE(frame->height, 40);
    LayoutWorkBlock* work = LayoutGetWorkBlock(page);
    ASSERT_NE(work, nullptr);
    // At origin 0 the page positions equal the frame positions, so the pixel checks can use the
    // squares' coordinates directly.
    work->renderOrigin[0] = work->renderOrigin[1] = 0;
    WrenImageClear(frame);
    // Opaque squares in a layer, side by side along the top of the frame.
    auto addSquares = [&](int layer, int count, int first) {
        page->xLayer = int16_t(layer);
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
            // The last index is asked for again after the allocation, because it now names the new
            // element. It follows the current layer, which is why xLayer is set before the loop
            // and put back to 0 after it.
            GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
            ge->gPrimitive = 1;
            ge->gCode = 1;
            ge->gBevl = ge->gShdw = 0;
            // Squares are 2 wide and 3 apart, and places repeat after 30. The rightmost starts at
            // 2 + 3 * 29 = 89, inside the 100 columns required above.
            ge->gCrsr[0] = int16_t(2 + 3 * ((first + i) % 30));
            ge->gCrsr[1] = 2;
            ge->gSize[0] = ge->gSize[1] = 2;
            for (int k = 3; k <= 5; ++k) LayoutSetColorRGB(page, ge, uint32_t(k), 2, 250, 10, 10);
        }
        page->xLayer = 0;
    };
    addSquares(4, 3, 0);
    addSquares(3, 1, 10);  // not of the run's layer: neither drawn nor a step
    const auto inked = [&](int x, int y) {
        // The top byte of a pixel is its alpha; the cleared frame has 0 there, so any other value
        // means something was drawn.
        return (reinterpret_cast<const uint32_t*>(frame->pixels)[size_t(y) * size_t(frame->stride / 4) + size_t(x)] >>
                24) != 0;
    };
    page->pEFFARG = 1;  // 10 per step after conversion: a period of 111 ms
    CgTakeRequest request{};
    request.channels = 2;
    DWORD start = GetTickCount();
    PlayoutRunTimedSteps(page, &request);
    DWORD took = GetTickCount() - start;
    // One step per element: the render's call before the layer's text is none.
    EXPECT_EQ(PlayoutStepCount(), 3);
    EXPECT_EQ(page->pEFFARG, 10);
    // Three ticks of 111 ms make about 333 ms; the lower bound leaves room for the coarse steps of
    // GetTickCount.
    EXPECT_GE(took, 250u) << "each step waits for its tick";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(inked(3 + 3 * i, 3)) << "square " << i << " rendered into the frame";
    EXPECT_FALSE(inked(3 + 30, 3)) << "layer 3 is not the run's";
    std::vector<JrxCallRecord> calls = jrxCalls();
    ASSERT_EQ(calls.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[2 * i].operation, 2);
        EXPECT_EQ(calls[2 * i + 1].operation, 14);
        // The mask drops only bit 15. An argument of 16385 would still differ from 1 and fail.
        EXPECT_EQ(calls[2 * i + 1].argument & 0x7FFF, 1) << "each step goes to the program";
    }
    // More steps than frames: period 0, the steps follow without waiting.
    page->pFLAGS = 0;
    // The first run wrote its converted value back to the page, so the starting value has to be
    // set again before the second.
    page->pEFFARG = 10;
    CgSettings().scanMode = 1;
    addSquares(4, 30, 3);
    start = GetTickCount();
    PlayoutRunTimedSteps(page, nullptr);
    // The 3 squares from the first run are still in layer 4 and 30 are added. The last three added
    // share places with them, yet each still counts as a step.
    EXPECT_EQ(PlayoutStepCount(), 33);
    EXPECT_EQ(page->pEFFARG, 0);
    EXPECT_LT(GetTickCount() - start, 5000u) << "no step waits (a loaded machine is slow too)";
}
