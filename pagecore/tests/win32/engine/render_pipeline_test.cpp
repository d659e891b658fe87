// The region render's fault guard inside the engine: a render that faults
// shows its message, drops the deferred redraws, takes the page back from the
// undo store, tells the host and still shows the region; other exceptions
// pass through the guard.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine_harness.h"
#include "api/page_elements.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "tundra32.h"
#include "window/engine_state.h"
#include "window/engine/report.h"
#include "wrenmix.h"

using namespace harness;

namespace {

// Tally of the calls that reach the replaced render hooks. The recovery test sets it back to zeros
// before installing them, so each count belongs to one render.
struct Seen {
    int cleared = 0, undone = 0, invalidated = 0;
    LAYOUT_REC* undonePage = nullptr;
};
// Handed to the guarded callback by address and read through a volatile, so the division by zero
// happens at run time and is not folded away.
int g_zero = 0;

// The replacement hooks are lambdas without captures, so they reach the counters through this
// function's static object.
Seen& seen() {
    static Seen s;
    return s;
}

}  // namespace

TEST(RenderGuard, CatchesHardwareFaultsAndPassesOtherExceptionsOn) {
    RenderHooks& h = CgRenderHooks();
    ASSERT_NE(h.guard, nullptr);
    EXPECT_EQ(h.guard([](void*) {}, nullptr), 0);
    // The volatile store keeps the compiler from dropping the write to null. The guard turns the
    // resulting access violation into the return value 1, where a callback that finishes normally
    // gives 0.
    EXPECT_EQ(h.guard([](void*) { *static_cast<volatile int*>(nullptr) = 1; }, nullptr), 1);
    EXPECT_EQ(h.guard(
                  [](void* arg) {
                      volatile int zero = *static_cast<int*>(arg);
                      volatile int v = 10 / zero;
                      (void)v;
                  },
                  &g_zero),
              1);
    // A C++ exception is also raised through structured exception handling on Windows, so the
    // guard has to tell it from a hardware fault and let it travel on to the caller.
    EXPECT_THROW(h.guard([](void*) { throw std::runtime_error("passed on"); }, nullptr), std::runtime_error);
    // Still armed after all of them.
    EXPECT_EQ(h.guard([](void*) { *static_cast<volatile int*>(nullptr) = 1; }, nullptr), 1);
    // The filter returns 1 to have the handler run, here for an access violation and for integer
    // and floating-point division by zero, and 0 to let the search for a handler go on.
    EXPECT_EQ(LayoutRenderFaultFilter(0xC0000005u), 1);
    EXPECT_EQ(LayoutRenderFaultFilter(0xC0000094u), 1);
    EXPECT_EQ(LayoutRenderFaultFilter(0xC000008Eu), 1);
    EXPECT_EQ(LayoutRenderFaultFilter(0xC00000FDu), 0);  // a stack overflow is not recovered from here
}

TEST(RenderGuard, ARenderIntoReadOnlyPixelsIsRecovered) {
    ScriptedBoxes boxes;  // the notices are read from the log
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);

    // A frame image whose pixels cannot be written.
    const int w = 64, hgt = 64;
    // VirtualProtect works on whole pages, so the pixels get an allocation of their own: 64 * 64 *
    // 4 = 16384 bytes. Making them read-only then touches no neighbouring data.
    void* pixels = VirtualAlloc(nullptr, size_t(w) * hgt * 4, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(pixels, nullptr);
    WrenImage* readOnly = WrenImageWrap(pixels, w, hgt, w * 4);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pixels, size_t(w) * hgt * 4, PAGE_READONLY, &old));
    void* keptFrame = LayoutGetFrameImage(page);
    LayoutSetFrameImage(page, readOnly);

    // One rectangle in layer 0.
    const int16_t layer = page->xLayer;
    // The element is added while layer 0 is current, and the page's own layer is put back before
    // the render.
    page->xLayer = 0;
    ASSERT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
    GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
    ge->gPrimitive = 1;
    ge->gCode = 1;
    ge->gCrsr[0] = ge->gCrsr[1] = 5;
    ge->gSize[0] = ge->gSize[1] = 20;
    page->xLayer = layer;

    RenderHooks& h = CgRenderHooks();
    // The hooks live in one shared table, so the whole set is copied and written back at the end.
    // Otherwise later renders would still call the counting lambdas.
    const RenderHooks saved = h;
    seen() = Seen{};
    h.clearDeferredRedraws = [] { ++seen().cleared; };
    h.undoPopSnapshot = [](LAYOUT_REC* p) {
        ++seen().undone;
        seen().undonePage = p;
    };
    h.invalidatePageRect = [](const int32_t*) { ++seen().invalidated; };
    MSG msg;
    HWND host = static_cast<HWND>(CgHostWindow());
    ASSERT_NE(host, nullptr);
    // Removes the WM_COMMAND messages already waiting for the host, so the scan after the render
    // can't mistake an older one for the notice of this fault.
    while (PeekMessageA(&msg, host, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    TundraClearMessageLog();

    // The rectangle starts at 5, 5 with size 20, well inside this 64 x 64 region, so drawing it
    // has to write to the protected pixels.
    LayoutRenderRegion(page, nullptr, 0, 0, w, hgt, RENDER_ELEMENTS | RENDER_NOW | RENDER_KEEP_SNAPSHOT, nullptr);

    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[128] = {}, text[256] = {};
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "Velmora - pagecoredll");
    EXPECT_STREQ(text, "Caught exception while rendering!\n  Application is now unstable!");
    EXPECT_EQ(seen().cleared, 1);
    EXPECT_EQ(seen().undone, 1);
    EXPECT_EQ(seen().undonePage, page);
    EXPECT_EQ(seen().invalidated, 1);
    // The loop runs on after a match and takes every waiting WM_COMMAND from the queue. One with
    // wParam 864 and lParam 1 is enough to show that the host was told.
    bool posted = false;
    while (PeekMessageA(&msg, host, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        posted |= msg.wParam == 864 && msg.lParam == 1;
    EXPECT_TRUE(posted);

    h = saved;
    // The page gets its own frame back first, then the wrapper goes, then the memory under it, so
    // nothing is left pointing at released pixels.
    LayoutSetFrameImage(page, keptFrame);
    WrenImageFree(readOnly);
    VirtualFree(pixels, 0, MEM_RELEASE);
    engine.reset();
    CgReleaseCustomControls();
}

TEST(PagePreview, EnteredTextRendersIntoTheSharedFrameImageAndThePageStaysAsItWas) {
    Host().clear();
    InstallHostCallbacks();
    auto engine = std::make_unique<RunningEngine>();
    LAYOUT_REC* page = CgCurrentLayout();
    ASSERT_NE(page, nullptr);
    auto* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    ASSERT_NE(frame, nullptr);
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    LayoutSetCurTE(page, te);
    te->txHeight = te->txWidth = 40;
    te->txBase = 120;
    te->txTLXPos = 20;
    // With the frame cleared beforehand, a pixel with non-zero alpha after the call counts as ink
    // from the preview.
    WrenImageClear(frame);
    // The whole record is copied as bytes, so a change the preview leaves in any field makes the
    // comparison fail, not just one in the fields set above.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
    int32_t caret = -1, base = -1;
    ASSERT_EQ(PageApiSetTextEx(page, nullptr, "Preview", 0, &caret, &base, 1), 1);
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_REC_BYTES);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(base, 120);
    // Ink along the line's band, none far below it.
    int inked = 0, below = 0;
    // With the base at 120 and a height of 40, the band from 70 to 135 leaves 50 rows above the
    // base and 15 below it. Rows 136 to 200 count for neither total, which leaves slack for the
    // font's shape.
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
            // The stride is in bytes and a pixel takes four, hence the division before indexing;
            // the shift leaves just the alpha byte.
            if (!(frame->pixels[size_t(y) * size_t(frame->stride / 4) + size_t(x)] >> 24)) continue;
            if (y >= 70 && y <= 135) ++inked;
            else if (y > 200) ++below;
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(below, 0);
    engine.reset();
    CgReleaseCustomControls();
}
