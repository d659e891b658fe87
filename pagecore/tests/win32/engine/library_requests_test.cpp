// The host's image libraries through its library callback, as the host
// commands use them: stills delivered into the frame and the output image,
// logo and texture names chosen, the background set from the library.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine_harness.h"
#include "engine_settings.h"
#include "jrx32.h"
#include "koval32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/host/host_exchange.h"
#include "window/host/library_requests.h"
#include "wrenmix.h"

using namespace harness;

namespace {

// The host's libraries: what it was asked, and its answer.
struct Library {
    int calls = 0;
    std::string library, name;
    uint32_t flags = 0;
    int32_t width = 0, rows = 0, stride = 0;
    int32_t result = 0;             // the host's answer
    std::string chosen = "sky.tga";
    uint32_t colour = 0xFF336699u;  // the pixels it delivers
};
Library g_library;

// The call block is an array of pointers: the request, the image target (tested for null) and the
// library name (also tested). What was asked is recorded before the answer is looked at, so a test
// can check the request even when the answer is a cancel. The function itself returns 0 in both
// cases; the answer travels in the request's result.
int32_t hostLibrary(void* call) {
    auto** block = static_cast<void**>(call);
    auto* r = static_cast<LibraryRequest*>(block[0]);
    auto* t = static_cast<ImageTargetRecord*>(block[1]);
    Library& l = g_library;
    ++l.calls;
    l.library = block[2] ? static_cast<const char*>(block[2]) : "";
    l.name = r->name;
    l.flags = r->flags;
    r->result = l.result;
    // A nonzero answer leaves the name and the pixels as the engine passed them.
    if (l.result != 0) return 0;
    std::snprintf(r->name, sizeof r->name, "%s", l.chosen.c_str());
    if (t && t->rowAddress) {
        auto* rows = static_cast<uint8_t*>(kvPointerOf(t->rowAddress));
        // The row span holds two numbers, the bytes from one row to the next and the number of
        // rows. The fill loop stops at the smaller of the two row counts.
        const auto* span = static_cast<const int32_t*>(kvPointerOf(t->rowSpan));
        l.width = t->width;
        l.rows = t->rows;
        l.stride = span ? span[0] : 0;
        // Never past what the descriptor names.
        for (int y = 0; rows && span && y < t->rows && y < span[1]; ++y)
            for (int x = 0; x < t->width; ++x) reinterpret_cast<uint32_t*>(rows + y * span[0])[x] = l.colour;
    }
    return 0;
}

class LibraryRequests : public ::testing::Test {
protected:
    void SetUp() override {
        g_library = Library{};
        Host().clear();
        engine = std::make_unique<RunningEngine>();
        // This comes after the engine's start and puts hostLibrary beside the harness's notify,
        // snapshot and string callbacks. TearDown installs the harness's own set again for the
        // tests that follow.
        CgSetHostCallbacks(nullptr, 0, HostNotify, HostSnapshot, nullptr, HostString, nullptr, nullptr, hostLibrary,
                           nullptr, 0);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        // Emptied after the start and the dialog's initialisation, so that the log holds only
        // calls caused by the test's own command.
        JrxTestClearLog();
    }
    void TearDown() override {
        engine.reset();
        InstallHostCallbacks();
    }
    intptr_t command(uintptr_t id, intptr_t lParam = 0) { return CgMessageProc(panel, WM_COMMAND, id, lParam); }
    WrenImage* frame() { return static_cast<WrenImage*>(LayoutGetFrameImage(page)); }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    HWND panel = nullptr;
};

}  // namespace

TEST_F(LibraryRequests, AStillIsDeliveredIntoTheFrameAndMarksThePageChanged) {
    WrenImage* f = frame();
    ASSERT_NE(f, nullptr);
    struct Case {
        int32_t answer;
        bool delivered;
    } cases[] = {{1, false}, {0, true}};  // cancelled, then chosen
    for (const Case& c : cases) {
        // Opaque black differs from the library's colour, so a match below can come only from this
        // round's delivery.
        WrenImageFillPixel(f, 0xFF000000u);
        g_library.result = c.answer;
        const uint32_t crc = HostExchangeCrc();
        EXPECT_EQ(command(994, reinterpret_cast<intptr_t>("sky.tga")), 1);
        EXPECT_EQ(g_library.library, "Stills");
        EXPECT_EQ(g_library.name, "sky.tga");
        EXPECT_TRUE(g_library.flags & LIBRARY_DELIVERS_PIXELS);
        EXPECT_EQ(f->pixels[0] == g_library.colour, c.delivered) << c.answer;
        // The stride is in bytes and a pixel has four, hence the division. With height 2, stride
        // 16 and width 4 the index is 1 * 16 / 4 + 3 = 7, the last of 8 pixels. First and last
        // together show that the delivery reached both ends of the frame.
        EXPECT_EQ(f->pixels[(f->height - 1) * f->stride / 4 + f->width - 1] == g_library.colour, c.delivered);
        // The counter goes up by one for the cancelled request as well as for the delivered one.
        EXPECT_EQ(HostExchangeCrc(), crc + 1) << "the page counts as changed";
    }
}

TEST_F(LibraryRequests, AStillCueLoadsTheDeliveredImageAtTheOutputSize) {
    CgTakeRequest r{};
    r.kind = 1;
    // The request carries its name as a registered handle, not as a pointer, so the handle has to
    // stay registered until the command has returned.
    uint32_t name = RtHandleRegister(const_cast<char*>("sky.tga"));
    r.name = name;
    EXPECT_EQ(command(880, reinterpret_cast<intptr_t>(&r)), 1);
    RtHandleRelease(name);
    EXPECT_EQ(g_library.calls, 1);
    EXPECT_EQ(g_library.width, CgSettings().pageWidth);
    EXPECT_EQ(g_library.rows, CgSettings().pageHeight);
    // Four bytes a pixel, with no padding between the rows.
    EXPECT_EQ(g_library.stride, CgSettings().pageWidth * 4);
    // The processor was given the filled image (operation 2) and cued.
    bool loaded = false;
    // Other operations may be logged around it, so the whole log is searched for one with number
    // 2.
    for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
        JrxCallRecord c{};
        JrxTestCall(i, &c);
        loaded = loaded || c.operation == 2;
    }
    EXPECT_TRUE(loaded);
    EXPECT_STREQ(CgHostCommands().backgroundName, "sky.tga");
}

TEST_F(LibraryRequests, LogoAndTextureNamesAreChosenIntoTheNextSlot) {
    struct Case {
        int16_t code;
        int32_t answer;
        const char* library;
        bool stored;
    } cases[] = {{1, 0, "Logos", true}, {-2, 0, "Textures", true}, {1, 1, "Logos", false}};
    for (const Case& c : cases) {
        // The sign of the code picks the library and its magnitude the record class: 1 is class 1
        // in "Logos", -2 is class 2 in "Textures".
        const int cls = c.code < 0 ? -c.code : c.code;
        // All 64 slots are emptied and then 0, 1 and 2 are made, which leaves 3 as the next free
        // slot in each round, whatever the round before stored.
        for (int i = 0; i < 64; ++i) LayoutFindSERecord(page, cls, int16_t(i), 2);
        for (int i = 0; i < 3; ++i) ASSERT_NE(LayoutFindSERecord(page, cls, int16_t(i), 1), nullptr);
        g_library.result = c.answer;
        g_library.chosen = "logo7.tga";
        int16_t code = c.code;
        EXPECT_EQ(command(996, reinterpret_cast<intptr_t>(&code)), 1);
        // The slot number is written back through the pointer, even when the host cancels and
        // nothing is stored.
        EXPECT_EQ(code, 3);
        EXPECT_EQ(g_library.library, c.library);
        // Mode 0 only looks; mode 1, used above, would create the record and hide a missing one.
        SE_RECORD* se = LayoutFindSERecord(page, cls, 3, 0);
        EXPECT_EQ(se != nullptr, c.stored) << c.code << " " << c.answer;
        if (se) EXPECT_STREQ(se->seString, "logo7.tga");
    }
}

TEST_F(LibraryRequests, TheBackgroundComesFromTheLibraryOrShowsThePattern) {
    // Code 0: the background record takes the chosen name and the kind follows it.
    g_library.chosen = "waves.avi";
    int16_t code = 0;
    EXPECT_EQ(command(996, reinterpret_cast<intptr_t>(&code)), 1);
    EXPECT_EQ(g_library.library, "Backgrounds");
    EXPECT_EQ(page->backDrop, 2);
    VLSHeader* v = LayoutFindVLSRecord(page, 0, 0, 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(v->data), "waves.avi");
    // Code 4 chosen: a painted background; cancelled: the pattern only is reset.
    page->backDropPat = 3;
    code = 4;
    command(996, reinterpret_cast<intptr_t>(&code));
    EXPECT_EQ(page->backDrop, 4);
    EXPECT_EQ(page->backDropPat, 0);
    // Starting from 1 and not 4 shows that a cancel keeps the old kind, while the pattern still
    // goes from 3 to 0.
    page->backDrop = 1;
    page->backDropPat = 3;
    g_library.result = 1;
    code = -4;
    command(996, reinterpret_cast<intptr_t>(&code));
    EXPECT_EQ(page->backDrop, 1);
    EXPECT_EQ(page->backDropPat, 0);
}
