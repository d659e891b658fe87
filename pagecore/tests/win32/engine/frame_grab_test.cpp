// The image filter dialog and the frame grab: masks through the dialog, the
// preview and its crop frame, grabs to the channel, filters, the clipboard
// in both directions.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_harness.h"
#include "engine_settings.h"
#include "grab/clipboard_dib.h"
#include "grab_test_support.h"
#include "jrx32.h"
#include "tundra32.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/grab/frame_grab.h"
#include "window/grab/grab_maps_ids.h"
#include "window/grab/image_filter_dialog.h"
#include "window/strings.h"
#include "wrenmix.h"

using namespace harness;

// Runs the dialog once per case and compares the mask it returns. A click flips one bit and leaves
// the rest alone: 0x10005 with box 2026 clicked comes back as 0x10007, and 0x80200 with box 2036
// clicked comes back as 0x200. Cancel must return the given mask even though a box was changed
// before it.
TEST(ImageFilterDialog, OkSetsOnlyTheBoxesBitsCancelGivesTheMaskBack) {
    struct Case {
        uint32_t given;
        int toggle;  // a box clicked (0: none)
        int end;
        uint32_t want;
    } cases[] = {
        {0x1 | 0x10000 | 0x4, 2026, IDOK, 0x1 | 0x10000 | 0x4 | 0x2},  // bits outside the boxes survive
        {0x80000 | 0x200, 2036, IDOK, 0x200},                          // a box cleared
        {0x1 | 0x8000, 2026, IDCANCEL, 0x1 | 0x8000},                  // Cancel after a change
        {0xFFFFFFFFu, 0, IDOK, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // The callback is registered before the run, because the run does not return until the
        // dialog has ended. It takes the case by value, so it doesn't depend on the loop variable.
        grabtest::WhenDialogAppears("Filter and Clean-up Options", [c](HWND d) {
            // BM_CLICK is sent, so the box has changed by the time the closing command is queued.
            // That command is posted, which leaves it to the dialog's own message loop.
            if (c.toggle) SendDlgItemMessageA(d, c.toggle, BM_CLICK, 0, 0);
            PostMessageA(d, WM_COMMAND, WPARAM(c.end), 0);
        });
        EXPECT_EQ(ImageFilterDialogRun(nullptr, c.given), c.want) << std::hex << c.given;
    }
    EXPECT_EQ(ImageFilterBitOfBox(2020), 0x8000u);
    EXPECT_EQ(ImageFilterBitOfBox(2035), 0x40000u);
    // These three bits have no box, so the dialog can't change them; the first case relies on this
    // for 0x1 and 0x10000.
    EXPECT_EQ(ImageFilterBoxBits() & (0x1u | 0x10000u | 0x20000u), 0u);
}

namespace {

// Gives the engine's procedure the exact signature and calling convention that CreateDialogParamA
// expects.
INT_PTR CALLBACK fgDialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CgFrameGrabDialogProc(w, m, wp, lp); }

// The engine with a frame-grab preview over a placement window and the
// frame-grab dialog beside it, at an output of 720 x 486.
class FrameGrab : public ::testing::Test {
protected:
    // Puts the settings into a known state before any window exists. googletest still calls
    // TearDown when an ASSERT here fails, which is why TearDown tests its handles for null.
    void SetUp() override {
        Host().clear();
        engine = std::make_unique<RunningEngine>();
        // A full copy, taken after the engine has started and before the first change, so TearDown
        // can put back what the engine began with.
        saved = CgSettings();
        EngineSettings& s = CgSettings();
        int32_t w = 0, h = 0;
        JrxTestFrameSize(&w, &h);
        ASSERT_EQ(w, 720) << "the tests' output size";
        ASSERT_EQ(h, 486);
        s.pageWidth = 720;
        s.pageHeight = 486;
        s.useFilter = 0;
        s.filters = 0;
        s.frameGrabInitLive = 0;
        s.frameGrabOnBoards = 0;
        s.frameGrabQuorboard = 0;
        FrameGrabReset();
        ASSERT_EQ(CtlplacerAcquire(0x2410000), 1);
        HWND main = engine->windows().main();
        placement = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 720, 486, main, nullptr, nullptr, nullptr);
        dialog = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "FGDialog", main, fgDialogProc, 0);
        ASSERT_TRUE(dialog);
        preview = static_cast<HWND>(CgCreateFrameGrabWindow(nullptr, placement));
        ASSERT_TRUE(preview);
        // Selects channel 0, whose mask is 1. The log is cleared afterwards so that calls made
        // during the setup don't show up in a test's expectations.
        CgFrameGrabDialogProc(nullptr, WM_COMMAND, FG_CMD_CHANNEL, 0);  // channel 1
        JrxTestSetInput(nullptr, 0, 0, 0);
        JrxTestClearLog();
    }
    void TearDown() override {
        // Windows go before their classes, since Windows won't unregister a class while a window
        // of it exists. The engine goes last because the steps before it still use its settings
        // and windows.
        if (preview) DestroyWindow(preview);
        if (dialog) DestroyWindow(dialog);
        if (placement) DestroyWindow(placement);
        CgUnregisterFrameGrabClasses();
        FrameGrabReset();
        CtlplacerRelease();
        JrxTestSetInput(nullptr, 0, 0, 0);
        CgSettings() = saved;
        engine.reset();
    }
    // Calls the dialog procedure directly instead of posting, so the command's effects can be
    // checked as soon as this returns. The control id goes in the low word and the notification
    // code in the high word; lParam carries the channel for FG_CMD_CHANNEL.
    void command(int id, int code = 0, intptr_t lParam = 0) {
        CgFrameGrabDialogProc(dialog, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    }
    // Takes the total percentage cut from each dimension, half on each side. At 10, a 720 x 486
    // output loses 36 columns left and right and 24 rows (24.3 cut down) top and bottom, leaving
    // 648 x 438.
    void setCrop(double percent) {
        // The message carries a pointer to the local double, which is valid because the send
        // returns after the control has handled it. The command that follows tells the dialog
        // about the change.
        SendDlgItemMessageA(dialog, IDC_FG_CROP, 0x521, 0x900, LPARAM(&percent));
        command(IDC_FG_CROP, 4);
    }
    // A test pattern as the input: each pixel's row and column.
    std::vector<uint32_t> pattern() {
        // Row goes in the green byte and column in the blue, both modulo 256, so (300, 2) gives
        // 0xFF00022C. Columns 0 and 256 of one row look alike, so compare positions with that in
        // mind.
        std::vector<uint32_t> px(720 * 486);
        for (int y = 0; y < 486; ++y)
            for (int x = 0; x < 720; ++x) px[size_t(y) * 720 + size_t(x)] = 0xFF000000u | uint32_t(y & 255) << 8 | uint32_t(x & 255);
        return px;
    }
    // Reduces the call log to its takes and input grabs in the order they were made: operation 12
    // adds its argument, operation 7 adds the marker 7000, and other operations are skipped.
    std::vector<int32_t> takes() {
        std::vector<int32_t> out;
        for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
            JrxCallRecord c{};
            JrxTestCall(i, &c);
            if (c.operation == 12) out.push_back(int32_t(c.argument));
            if (c.operation == 7) out.push_back(7000);
        }
        return out;
    }
    // Returns a default picture when the clipboard can't be opened or holds no DIB. The clipboard
    // keeps ownership of the handle, so it is unlocked but not freed, and GlobalSize gives the
    // reader the block's real length.
    DibPicture clipboardPicture() {
        DibPicture pic;
        if (!OpenClipboard(dialog)) return pic;
        if (HANDLE h = GetClipboardData(CF_DIB)) {
            if (const void* p = GlobalLock(h)) {
                ClipboardDibRead(p, GlobalSize(h), &pic);
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
        return pic;
    }

    std::unique_ptr<RunningEngine> engine;
    EngineSettings saved{};
    HWND placement = nullptr, dialog = nullptr, preview = nullptr;
};

}  // namespace

TEST_F(FrameGrab, CropInsetsGiveTheSavedAndClipboardRectangles) {
    // The insets become 36 and 24, so the picture is 720 - 72 = 648 wide and 486 - 48 = 438 high.
    setCrop(10);
    EXPECT_DOUBLE_EQ(FrameGrabInspect().crop, 10.0);
    const std::vector<uint32_t> input = pattern();
    JrxTestSetInput(input.data(), 720, 486, 720 * 4);
    command(IDC_FG_GRAB);
    command(IDC_FG_SAVE_CLIPBOARD);
    DibPicture pic = clipboardPicture();
    ASSERT_EQ(pic.width, 648);
    ASSERT_EQ(pic.height, 438);
    // Its first pixel is the input's at (36, 24).
    EXPECT_EQ(pic.pixels[0] & 0xFFFFFF, input[24 * 720 + 36] & 0xFFFFFF);
    // A 650-wide rectangle becomes 648 wide on the clipboard.
    WrenImage* grab = FrameGrabInspect().grab;
    // The arguments are left, top, width and height. The width is reduced while the height of 20
    // passes through unchanged.
    ASSERT_EQ(ClipboardPutImageDib(dialog, grab, 10, 10, 650, 20), 1);
    pic = clipboardPicture();
    EXPECT_EQ(pic.width, 648);
    EXPECT_EQ(pic.height, 20);
}

TEST_F(FrameGrab, ChannelMasksAndStates) {
    struct Case {
        intptr_t channel;
        uint32_t mask;
        // Channel n maps to the mask 1 << n for 0 and 2. Channels 40, 31 and -1 give the mask 0,
        // and Live Video then leaves all four states at 0.
        int32_t state;  // after Live Video, on the mask's channel
    } cases[] = {{0, 1, CHANNEL_LIVE}, {2, 4, CHANNEL_LIVE}, {40, 0, 0}, {31, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        // Without the reset, a channel made live by an earlier case would still be live when the
        // four states are checked.
        FrameGrabReset();
        command(FG_CMD_CHANNEL, 0, c.channel);
        command(IDC_FG_LIVE);
        const FrameGrabView v = FrameGrabInspect();
        EXPECT_EQ(v.mask, c.mask) << c.channel;
        for (uint32_t m : {1u, 2u, 4u, 8u}) EXPECT_EQ(v.states.get(m), m == c.mask ? c.state : 0) << c.channel << " " << m;
    }
    // A fixed channel in the settings wins over the one the host gives.
    CgSettings().frameGrabOnBoards = 3;
    command(FG_CMD_CHANNEL, 0, 1);
    EXPECT_EQ(FrameGrabInspect().mask, 8u);
    // Mask 3 covers two channels at once, and a state set for such a combination reads back as 0.
    FrameStoreSetState(3, CHANNEL_STILL);
    EXPECT_EQ(FrameStoreGetState(3), 0) << "mask 3 keeps no state";
}

TEST_F(FrameGrab, GrabReturnsToLiveFirstAndSendsFilteredOnlyWithTheSwitch) {
    const std::vector<uint32_t> input = pattern();
    JrxTestSetInput(input.data(), 720, 486, 720 * 4);
    // The filter bits stay set in all three cases, so the first and third show that the bits alone
    // do nothing while useFilter is 0.
    CgSettings().filters = 0x200;  // vertical flip
    struct Case {
        int16_t useFilter;
        int quorboard;
        bool flipped;
        std::vector<int32_t> takes;  // 7000: the input grab
    } cases[] = {
        {0, 0, false, {-1, 7000, 0, -2}},  // not live: back to live, grab, the grab, the still
        {1, 0, true, {-1, 7000, 0, -2}},
        {0, 1, false, {7000, 0, -2}},      // stays on the grab
    };
    for (const Case& c : cases) {
        CgSettings().useFilter = c.useFilter;
        CgSettings().frameGrabQuorboard = c.quorboard;
        // Leaves live before the grab, so a return to live shows up as -1 in the takes. The log is
        // cleared after it to keep the still's own calls out.
        command(IDC_FG_STILL);
        JrxTestClearLog();
        command(IDC_FG_GRAB);
        EXPECT_EQ(takes(), c.takes) << c.useFilter << c.quorboard;
        const WrenImage* shown = FrameGrabInspect().previewImage;
        ASSERT_NE(shown, nullptr);
        const uint32_t topLeft = shown->pixels[0];
        // A vertical flip brings the last row to the top, so the first pixel becomes that of row
        // 485, 0xFF00E500, instead of 0xFF000000.
        EXPECT_EQ(topLeft, c.flipped ? input[485 * 720] : input[0]) << c.useFilter;
        // The grab itself stays as grabbed.
        EXPECT_EQ(FrameGrabInspect().grab->pixels[0], input[0]);
        // The channel shows what was sent.
        std::vector<uint32_t> program(720 * 486);
        // Reads back the frame on mask 1 and compares it with the preview, so both must show the
        // same version, filtered or not.
        JrxTestCopyFrame(1, 0, program.data(), 720 * 4);
        EXPECT_EQ(program[0], topLeft);
    }
}

TEST_F(FrameGrab, ThePrintedPreviewShowsTheCropFrame) {
    setCrop(10);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 720;
    // A negative height makes the DIB top-down, so row 0 comes first in memory and at() can index
    // by y directly.
    bi.bmiHeader.biHeight = -486;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, b);
    ASSERT_TRUE(PrintWindow(preview, dc, PW_CLIENTONLY));
    // GDI may batch its drawing; the flush makes sure it has finished before the bits are read
    // through the pointer.
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    auto at = [&](int x, int y) { return px[size_t(y) * 720 + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(36, 24), 0xFFFF00u);    // the frame's corner, yellow
    // With insets 36 and 24 this is 720 - 36 - 1 = 683 and 486 - 24 - 1 = 461, the last pixel
    // inside the crop.
    EXPECT_EQ(at(683, 461), 0xFFFF00u);  // W - ix - 1, H - iy - 1
    EXPECT_EQ(at(360, 24), 0xFFFF00u);
    // One pixel outside the corner and one well inside the rectangle are not yellow, so the frame
    // is a thin outline and not a filled area.
    EXPECT_NE(at(35, 23), 0xFFFF00u);
    EXPECT_NE(at(360, 200), 0xFFFF00u);
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

TEST_F(FrameGrab, AClipboardStillIsCroppedAndHandedToTheHostABadOneIgnored) {
    // A 24-bit DIB of 100 x 50, and one that claims more rows than its block.
    auto place = [&](int32_t w, int32_t h, size_t rows) {
        const size_t stride = size_t(w) * 3;
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * rows);
        auto* p = static_cast<uint8_t*>(GlobalLock(g));
        BitmapInfoHeaderInit(p, w, h, 24);
        std::memset(p + 32, 0, 8);  // no colour table
        GlobalUnlock(g);
        ASSERT_TRUE(OpenClipboard(dialog));
        EmptyClipboard();
        // The clipboard needs a movable block and owns it after a successful call, so the test
        // doesn't free it.
        SetClipboardData(CF_DIB, g);
        CloseClipboard();
    };
    setCrop(10);
    struct Case {
        int32_t w, h;
        size_t rows;
        int handed;
    } cases[] = {{100, 50, 50, 1}, {100, 5000, 10, 0}};
    for (const Case& c : cases) {
        place(c.w, c.h, c.rows);
        Host().clear();
        command(FG_CMD_CLIPBOARD_STILL);
        ASSERT_EQ(Host().count(7), c.handed) << c.h;
        if (c.handed) {
            // A 32-bit DIB of the crop rectangle.
            const Notified& n = Host().notified.back();
            int32_t w = 0, h = 0;
            // Offsets 4 and 8 are the width and height in a DIB header. The height is compared by
            // magnitude because its sign merely gives the row order. The size is that of the crop
            // in the output, not the 100 x 50 source.
            std::memcpy(&w, n.bytes.data() + 4, 4);
            std::memcpy(&h, n.bytes.data() + 8, 4);
            EXPECT_EQ(w, 648);
            EXPECT_EQ(std::abs(h), 438);
        }
    }
}

TEST_F(FrameGrab, LiveChannelsBecomeStillsOneMaskAtATime) {
    // Channels 1 and 3 have the masks 2 and 8; channel 0 is selected afterwards and was never made
    // live, so it must not be stilled.
    for (intptr_t channel : {1, 3}) {
        command(FG_CMD_CHANNEL, 0, channel);
        command(IDC_FG_LIVE);
    }
    command(FG_CMD_CHANNEL, 0, 0);  // the current channel: 1
    JrxTestClearLog();
    command(IDC_FG_ALL_LIVE_TO_STILL);
    std::vector<uint32_t> stilled;
    for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
        JrxCallRecord c{};
        JrxTestCall(i, &c);
        if (c.operation == 12 && c.argument == -2) stilled.push_back(c.channels);
    }
    // Two separate takes are expected, not one on the combined mask 10, and in ascending order.
    EXPECT_EQ(stilled, (std::vector<uint32_t>{2, 8}));
    const FrameGrabView v = FrameGrabInspect();
    EXPECT_EQ(v.mask, 1u) << "the mask restored";
    for (uint32_t m : {1u, 2u, 4u, 8u}) EXPECT_EQ(v.states.get(m), 0);
}

TEST_F(FrameGrab, ThePanelHoldsTheFrameGrabPage) {
    HWND panel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, engine->windows().main(),
                                 nullptr, nullptr, nullptr);
    FrameGrabReset();
    EXPECT_EQ(CgFrameGrabPanelProc(panel, WM_INITDIALOG, 0, 0), 1);
    HWND page = static_cast<HWND>(FrameGrabInspect().dialog);
    ASSERT_TRUE(page) << "the page's dialog is remembered";
    EXPECT_TRUE(GetDlgItem(page, IDC_FG_GRAB));
    // WM_DESTROY is passed by hand because the panel is a plain STATIC window, whose own procedure
    // doesn't call the panel procedure.
    EXPECT_EQ(CgFrameGrabPanelProc(panel, WM_DESTROY, 0, 0), 1);
    DestroyWindow(panel);
    FrameGrabReset();
}

TEST(FrameGrabWindow, AFailedCreateShowsTheMessageAndGivesNull) {
    RunningEngine engine;
    TundraScriptMessageBox(1);
    TundraClearMessageLog();
    EXPECT_EQ(CgCreateFrameGrabWindow(nullptr, nullptr), nullptr);
    // Index -1 returns the number of logged messages and needs no buffers; index 0 then reads the
    // first one.
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    char title[64] = "", text[128] = "";
    TundraMessageLog(0, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "pagecore.dll");
    EXPECT_STREQ(text, "Error on Create Window 2");
    TundraScriptMessageBox(0);
}

TEST(FrameGrabWindow, HostCommand871GrabsIntoTheHostsBuffer) {
    RunningEngine engine;
    const EngineSettings kept = CgSettings();
    int32_t W = 0, H = 0;
    JrxTestFrameSize(&W, &H);
    ASSERT_EQ(CgSettings().pageWidth, W) << "the engine and the processor read one output size";
    ASSERT_EQ(CgSettings().pageHeight, H);
    CgSettings().useFilter = 1;
    CgSettings().filters = 0x400;  // horizontal flip
    std::vector<uint32_t> input(size_t(W) * size_t(H));
    // Numbers the pixels consecutively, so at 720 wide the last pixel of the first row is
    // 0xFF0002CF, which a horizontal flip moves to the front.
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0xFF000000u | uint32_t(i & 0xFFFFFF);
    std::vector<uint32_t> hostBuffer(input.size(), 0);
    // The request holds the host's pixel pointer, width, height and row length in bytes. The
    // engine writes straight into that buffer, so it must outlive the call.
    FrameGrabRequest r{hostBuffer.data(), W, H, W * 4};
    JrxTestSetInput(input.data(), W, H, W * 4);
    EXPECT_EQ(CgMessageProc(engine.windows().cgDialog(), WM_COMMAND, 871, reinterpret_cast<intptr_t>(&r)), 1);
    EXPECT_EQ(hostBuffer[0], input[size_t(W) - 1]) << "grabbed, then flipped in place";
    // A buffer of another size is refused, untouched.
    std::vector<uint32_t> other(size_t(W + 1) * size_t(H), 7);
    FrameGrabRequest wrong{other.data(), W + 1, H, (W + 1) * 4};
    EXPECT_EQ(CgMessageProc(engine.windows().cgDialog(), WM_COMMAND, 871, reinterpret_cast<intptr_t>(&wrong)), 0);
    EXPECT_EQ(other[0], 7u);
    JrxTestSetInput(nullptr, 0, 0, 0);
    // The settings go back while the engine still exists, since the local engine is destroyed at
    // the end of the test.
    CgSettings() = kept;
    FrameGrabReset();
}
