// The frame hand-over, the page view's surface, paint and eyedropper, and the
// small exports on pages, inside the host harness.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "file_seam.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "window/engine/charsets.h"
#include "window/engine_state.h"
#include "window/specs/style_samples.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "wrenmix_view.h"

using namespace harness;

namespace {

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        ASSERT_NE(engine->view(), nullptr);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
    }
    // The engine goes first. Left to the fixture's destructor, its shutdown would run after the
    // custom controls had been released.
    void TearDown() override {
        engine.reset();
        CgReleaseCustomControls();
    }
    WrenImage* frame() { return WrenWindowViewImage(CgDisplaySurface()); }
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
};

// Binary mode keeps the C runtime from turning CR LF into LF, so sizes and offsets are those on
// disk. A file that cannot be opened gives an empty string and not an error.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

TEST_F(Engine, TheViewHoldsAPageSizedSurfaceAndItsDrawingObjects) {
    EXPECT_EQ(GetDlgCtrlID(engine->view()), 1230);
    EXPECT_EQ(GetParent(engine->view()), engine->windows().cgDialog());
    ASSERT_NE(CgDisplaySurface(), nullptr);
    EXPECT_EQ(frame()->width, page->pXPIXELS);
    EXPECT_EQ(frame()->height, page->pYLINES);
    EXPECT_EQ(LayoutGetFrameImage(page), frame());
    EXPECT_TRUE(CgViewDrawingObjectsMade());
    HDC dc = GetDC(engine->view());
    // A device context from the common cache comes with black text on white. Finding the view's
    // own colours in one fetched here shows that the view keeps a context whose settings last
    // between GetDC calls.
    EXPECT_EQ(GetTextColor(dc), 0xFAFAFAu);
    EXPECT_EQ(GetBkColor(dc), 0x404040u);
    ReleaseDC(engine->view(), dc);
    EXPECT_EQ(SendMessageA(engine->view(), WM_ERASEBKGND, 0, 0), 1);
    SendMessageA(engine->view(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(engine->view()));
    EXPECT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    // Painting copies from the surface.
    InvalidateRect(engine->view(), nullptr, FALSE);
    UpdateWindow(engine->view());
}

TEST_F(Engine, ResizingReattachesOnlyWhenBothSidesChange) {
    // Static so that the hook's lambda can reach it without a capture, and set to zero by hand
    // because it keeps its value if the test runs again in the same process.
    static int brackets = 0;
    brackets = 0;
    CgEngineHooks().editBeginUpdate = [](int) { ++brackets; };
    // This size is answered but must not reach the hook: the total is still 1 after the 500 by 400
    // message below, which comes once editorReady is set.
    EXPECT_EQ(SendMessageA(engine->view(), WM_SIZE, 0, MAKELPARAM(400, 300)), 1);  // the editor is not ready
    CgEngine().editorReady = 1;
    WrenWindowView* surface = CgDisplaySurface();
    SendMessageA(engine->view(), WM_SIZE, 0, MAKELPARAM(500, 400));
    EXPECT_EQ(brackets, 1);
    SendMessageA(engine->view(), WM_SIZE, 0, MAKELPARAM(520, 400));  // the width only
    EXPECT_EQ(brackets, 1);
    SendMessageA(engine->view(), WM_SIZE, 0, MAKELPARAM(540, 420));
    EXPECT_EQ(brackets, 2);
    EXPECT_EQ(SendMessageA(engine->view(), WM_SIZE, 0, 0), 1);
    EXPECT_EQ(CgDisplaySurface(), surface);
    CgEngineHooks().editBeginUpdate = nullptr;
}

TEST_F(Engine, TheSeamOfAScrolledRollOrCrawl) {
    // The row is the remainder of (486 - origin) over 486, the page height these numbers assume:
    // 300 gives 186, 586 gives -100 and so 386, and -100 gives 586 and so 100. Origin 0 has no
    // seam and answers -1, as does type 0 at origin 300.
    struct Case {
        int type, origin, row;
    } cases[] = {{1, 300, 186}, {2, 300, 186}, {1, 0, -1}, {0, 300, -1}, {1, 486 + 100, 386}, {1, -100, 100}};
    for (const Case& c : cases) {
        page->pTYPE = uint16_t(c.type);
        EXPECT_EQ(ViewSeamRow(page, c.origin), c.row) << c.type << " " << c.origin;
    }
    page->pTYPE = 1;
    LayoutGetWorkBlock(page)->renderOrigin[1] = 300;
    InvalidateRect(engine->view(), nullptr, FALSE);
    UpdateWindow(engine->view());  // paints the seam
    LayoutGetWorkBlock(page)->renderOrigin[1] = 0;
    page->pTYPE = 0;
}

TEST_F(Engine, TheEyedropperAnswersOpaquePixelsToItsOwnThreadOnly) {
    // The view fills this through the pointer in lParam, so the order and widths of the fields are
    // part of the message. found starts at -5, which is not an expected answer and so tells an
    // untouched record from the answer 0.
    struct Query {
        int32_t x, y;
        uint32_t colour;
        int32_t found;
    };
    const UINT msg = RegisterWindowMessageA("huechooser Message");
    uint32_t* px = CgEngineFrameImage();
    ASSERT_NE(px, nullptr);
    const int32_t w = page->pXPIXELS;
    // Pixel (x, y) is at y * w + x. The eyedropper's answer for this one is 0x102030: the first
    // and third bytes change places and the alpha is dropped.
    px[20 * w + 10] = 0xFF302010u;  // bytes 10 20 30 FF
    px[20 * w + 11] = 0x00FFFFFFu;  // transparent
    // x = w is one past the last column and, without a range check, would read the first pixel of
    // the next row. The last case asks for a good pixel with wParam 1, which must leave the record
    // as it was.
    struct Case {
        int32_t x, y;
        WPARAM wParam;
        int32_t found;
        uint32_t colour;
    } cases[] = {{10, 20, 0, 1, 0x102030u}, {11, 20, 0, 0, 0}, {-1, 20, 0, 0, 0}, {w, 0, 0, 0, 0}, {10, 20, 1, -5, 0}};
    for (const Case& c : cases) {
        Query q{c.x, c.y, 0, -5};
        EXPECT_EQ(SendMessageA(engine->view(), msg, c.wParam, LPARAM(&q)), 0);
        EXPECT_EQ(q.found, c.found) << c.x;
        if (c.found == 1) EXPECT_EQ(q.colour, c.colour);
    }
    // From another thread the record is not touched.
    Query q{10, 20, 0, -5};
    HWND view = engine->view();
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // SendMessage to a window of another thread waits until that thread fetches messages. This
    // thread therefore has to drain its queue until the event is set; joining at once would leave
    // both waiting for each other.
    std::thread other([&] {
        SendMessageA(view, msg, 0, LPARAM(&q));
        SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, 5000, QS_ALLINPUT) != WAIT_OBJECT_0) DrainMessages();
    other.join();
    CloseHandle(done);
    EXPECT_EQ(q.found, -5);
    EXPECT_EQ(FrameImageGetPixel(page, 10, 20 + page->pYLINES), 0xFF302010u);  // rows wrap at the page height
}

TEST_F(Engine, BitmapFilesAreWholeOrNotWritten) {
    td_test::TempDir dir;
    WrenImage* im = frame();
    im->pixels[0] = 0xFF0000FFu;
    std::string target = dir.file("thumb.tga");
    ASSERT_EQ(CgSendFrameAsBitmap(im, target.c_str(), 8, 6, 0), 1);
    std::string bmp = dir.file("thumb.BMP");
    std::string bytes = readFile(bmp);
    // The extension given is replaced by .BMP. Eight pixels of three bytes make 24 a row, already
    // a multiple of four, so there is no padding: 6 * 24 + 56 = 200 bytes, two more than the 54 of
    // headers and the 144 of pixels.
    ASSERT_EQ(bytes.size(), size_t(8 * 6 * 3 + 56));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    uint32_t size, offset, header;
    std::memcpy(&size, bytes.data() + 2, 4);
    std::memcpy(&offset, bytes.data() + 10, 4);
    std::memcpy(&header, bytes.data() + 14, 4);
    EXPECT_EQ(size, 8u * 6 * 3 + 56);
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(header, 40u);
    // A folder that does not exist, a failing write, a path too long: 0, the old file stays.
    EXPECT_EQ(CgSendFrameAsBitmap(im, dir.file("no\\such\\thumb.bmp").c_str(), 8, 6, 0), 0);
    CgFileFailWritesAfter(100);
    EXPECT_EQ(CgSendFrameAsBitmap(im, target.c_str(), 16, 16, 0), 0);
    CgFileFailWritesAfter(-1);
    EXPECT_EQ(readFile(bmp), bytes);
    std::string longPath = dir.file(std::string(259 - dir.path().string().size() - 1, 'a'));
    ASSERT_EQ(longPath.size(), 259u);
    EXPECT_EQ(CgSendFrameAsBitmap(im, longPath.c_str(), 8, 6, 0), 0);  // + ".BMP" would not fit
    std::string longTga = longPath.substr(0, 255) + ".tga";            // the same length with ".BMP"
    EXPECT_EQ(CgSendFrameAsBitmap(im, longTga.c_str(), 8, 6, 0), 1);
    EXPECT_EQ(readFile(longTga.substr(0, 255) + ".BMP").size(), size_t(8 * 6 * 3 + 56));
    // Sizes outside 1..4096 are refused.
    for (auto wh : {std::pair{0, 10}, std::pair{10, 4097}, std::pair{-5, 5}}) {
        // Both the setter and the sender check the size, and a refused call must neither change
        // the stored width of 136 nor notify the host, as the checks after the loop show.
        EXPECT_EQ(CgSetThumbnailSize(wh.first, wh.second), 0);
        EXPECT_EQ(CgSendFrameAsBitmap(im, nullptr, wh.first, wh.second, 1), 0);
    }
    EXPECT_EQ(CgEngine().thumbnailWidth, 136);
    EXPECT_EQ(CgSetThumbnailSize(4096, 1), 1);
    CgSetThumbnailSize(136, 102);
    EXPECT_EQ(Host().count(CG_NOTIFY_THUMBNAIL), 0);
}

TEST_F(Engine, FrameHandOverModes) {
    WrenImage* im = frame();
    const int w = im->width, h = im->height;
    im->pixels[0] = 0x11223344u;                  // first row
    im->pixels[size_t(h - 1) * w] = 0x55667788u;  // last row
    ASSERT_EQ(CgSendFrameImage(7, im, nullptr, 0), 1);
    ASSERT_EQ(CgSendFrameImage(4, im, nullptr, 0), 1);
    td_test::TempDir dir;
    std::string path = dir.file("frame.png");
    ASSERT_EQ(CgSendFrameImage(-1, im, path.c_str(), 0), 1);
    ASSERT_EQ(Host().notified.size(), 2u);
    const Notified& m7 = Host().notified[0];
    EXPECT_EQ(m7.code, 7);
    // 40 bytes of header, the pixels and 2 bytes more. The first pixel is read at offset 40, so
    // the 2 extra bytes lie behind the picture, not before it.
    EXPECT_EQ(m7.size, w * h * 4 + 42);
    EXPECT_EQ(word(m7.bytes, 0), 40u);
    EXPECT_EQ(word(m7.bytes, 40), 0x55667788u);  // bottom-up: the last row first
    EXPECT_EQ(word(m7.bytes, 32), 0u);           // no colour count at 32 bits
    const Notified& m4 = Host().notified[1];
    EXPECT_EQ(m4.size, w * h * 4);
    EXPECT_EQ(word(m4.bytes, 0), 0x11223344u);  // top-down
    std::string file = readFile(dir.file("frame.BMP"));
    EXPECT_EQ(file.size(), size_t(w) * h * 4 + 56);
    EXPECT_EQ(CgSendFrameImage(-1, im, dir.file("no\\such\\f.bmp").c_str(), 0), 0);
}

TEST_F(Engine, PageCopiesGoToTheHostWithoutRunTimeFields) {
    ASSERT_NE(page->pInfo, 0u);
    EXPECT_EQ(CgSendPageCopyToHost(nullptr, LayoutGetUsedBytes(page)), 1);
    ASSERT_EQ(Host().count(CG_NOTIFY_PAGE), 1);
    const Notified& n = Host().notified.back();
    EXPECT_EQ(n.size, LayoutGetUsedBytes(page));
    auto copy = std::make_unique<LAYOUT_REC>();
    // Only the header is copied out, because the notification holds just the page's used bytes,
    // which can be fewer than a whole LAYOUT_REC.
    std::memcpy(copy.get(), n.bytes.data(), LAYOUT_HEADER_BYTES);
    EXPECT_EQ(copy->pInfo, 0u);
    EXPECT_EQ(copy->frameImage, 0u);
    EXPECT_EQ(copy->pXPIXELS, page->pXPIXELS);
    EXPECT_EQ(CgSendPageCopyToHost(nullptr, 0), 0);
}

TEST_F(Engine, SmallExportsOnPages) {
    EXPECT_EQ(CgIsLayoutVersion5(nullptr), 0);
    EXPECT_EQ(CgIsLayoutVersion5(page), page->slyVersion == 5 ? 1 : 0);
    EXPECT_EQ(CgGetLayoutSize(), 261378);
    page->pLAYOUT = 7;
    EXPECT_EQ(CgSwapLayoutNumber(nullptr, 9), 7);  // the current page: the old number
    EXPECT_EQ(CgSwapLayoutNumber(page, 12), 12);   // a page given: the new one
    EXPECT_EQ(page->pLAYOUT, 12);
    page->pTYPE = 2;
    EXPECT_EQ(CgGetEventType(nullptr), 2);
    page->pTYPE = 0;
    page->backDrop = 2;
    EXPECT_EQ(CgHasClipBackground(page), 1);
    page->backDrop = 0;
    EXPECT_EQ(CgHasClipBackground(page), 0);
    EXPECT_EQ(CgGetBackgroundClipName(page), nullptr);
    EXPECT_EQ(CgIsEventDone(), 1);  // nothing runs on the video processor
}

TEST_F(Engine, LayerTextFitsItsBuffer) {
    // The default page: one empty line on the current layer. Give it a tab and "AB".
    TE_RECORD* te = LayoutGetCurrentTE(page);
    ASSERT_NE(te, nullptr);
    LayoutSetCurTE(page, te);
    ASSERT_GE(LayoutInsertChar(page, 0, '\t', 0, 0, 0), 0);
    ASSERT_GE(LayoutInsertChar(page, 1, 'A', 10, 0, 0), 0);
    ASSERT_GE(LayoutInsertChar(page, 2, 'B', 10, 0, 0), 0);
    // "AB" with CR LF and a terminator is five bytes, yet a size of 5 gives an empty string; 6 is
    // the least that works here, and the text is not cut to fit. The count is of the characters
    // without the line end, and the leading tab is left out.
    struct Case {
        int size, count;
        const char* text;
    } cases[] = {{0, 0, ""}, {1, 0, ""}, {5, 0, ""}, {6, 2, "AB\r\n"}, {64, 2, "AB\r\n"}};
    for (const Case& c : cases) {
        char buf[64];
        // The fill shows overruns: buf[size] must still be 'x', and with size 0 not even a
        // terminator may be written.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(CgGetPageText(nullptr, buf, c.size, 0), c.count) << c.size;
        if (c.size > 0) EXPECT_STREQ(buf, c.text) << c.size;
        if (c.size < 64) EXPECT_EQ(buf[c.size], 'x') << "a byte written beyond size " << c.size;
    }
    uint16_t wide[8];
    EXPECT_EQ(CgGetPageText(nullptr, wide, sizeof wide, 1), 2);
    EXPECT_EQ(wide[0], 'A');
    EXPECT_EQ(wide[2], 10);
    EXPECT_EQ(wide[3], 0);
}

TEST_F(Engine, TranslatedTagsStayInsideThePage) {
    auto* dst = static_cast<LAYOUT_REC*>(VirtualAlloc(nullptr, sizeof(LAYOUT_REC), MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(dst, nullptr);
    // With a last argument of 1 the record is made if it is missing; the calls with 2 at the end
    // take it out again.
    SE_RECORD* small = LayoutFindSERecord(page, 1, 5, 1);
    SE_RECORD* large = LayoutFindSERecord(page, 2, 6, 1);
    ASSERT_TRUE(small && large);
    std::strcpy(small->seString, "small");
    std::strcpy(large->seString, "large");
    // Longer than the 261,378 bytes of a page, so this translation cannot fit whatever room is
    // left. Static, so the lambda needs no capture to return its text.
    static std::string huge(300000, 'h');
    auto translate = [](void*, const char* text) -> const char* {
        return std::strcmp(text, "large") == 0 ? huge.c_str() : "translated";
    };
    CgCopyLayoutTranslatingTags(dst, page, translate, nullptr);
    VLSHeader* v = LayoutFindVLSRecord(dst, 1, 5, 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(v->data), "translated");
    EXPECT_EQ(LayoutFindVLSRecord(dst, 2, 6, 0, 0), nullptr);  // could not be made: skipped
    EXPECT_EQ(dst->pInfo, 0u);                                  // no run-time field of the source
    VirtualFree(dst, 0, MEM_RELEASE);
    LayoutFindSERecord(page, 1, 5, 2);
    LayoutFindSERecord(page, 2, 6, 2);
}

// With "EnableMultipleLanguages" on, refreshing the attribute windows switches the
// keyboard to the code page of the caret's font (in both halves of the layout id).
TEST_F(Engine, AttributeRefreshSwitchesTheKeyboardToTheCaretFontsCodePage) {
    EngineSettings saved = CgSettings();
    EditSetMode(1);
    TE_RECORD* te = LayoutCurTE(page);
    ASSERT_NE(te, nullptr);
    const int16_t savedFont = te->txFont;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    ASSERT_NE(w, nullptr);
    // Code page 932 is 0x3A4, so its layout is 0x03A403A4. The top bit of 0x8003 marks a local
    // font code, which can carry a character set; 0 in the last column means no keyboard is
    // switched.
    struct { int on; int16_t font; int charSet, codePage; uint32_t layout; } cases[] = {
        {1, int16_t(0x8003), 128, 932, (932u << 16) | 932u},
        {1, int16_t(0x8003), 204, 1251, (1251u << 16) | 1251u},
        {0, int16_t(0x8003), 128, 932, 0},   // the setting off: no switching
        {1, int16_t(0x0003), 128, 932, 0},   // a global font code has no code page of its own
    };
    for (const auto& c : cases) {
        CgSettings().enableMultipleLanguages = c.on;
        te->txFont = FontCodeForCharacter(w, c.font, c.charSet, c.codePage);
        EXPECT_EQ(AttributeKeyboardLayout(page), c.layout) << c.on << " " << c.codePage;
        AttributeWindowsRefresh();  // activates it (or nothing); never fails the refresh
    }
    te->txFont = savedFont;
    CgSettings() = saved;
}

TEST(Charsets, SlotsOfLocalFontCodes) {
    auto* w = static_cast<LayoutWorkBlock*>(calloc(1, sizeof(LayoutWorkBlock)));
    EXPECT_EQ(FontCodeToCharsetFlags(w, 0x0012), 0u);                   // a global code
    EXPECT_EQ(FontCodeToCharsetFlags(w, int16_t(0xF812)), 0x1040000u);  // bits 11-14 set: slot 0
    EXPECT_EQ(FontCharsetSlot(w, 128, 932), 1);                         // the first pair goes to slot 1
    EXPECT_EQ(FontCharsetSlot(w, 204, 1251), 2);
    EXPECT_EQ(FontCharsetSlot(w, 128, 932), 1);
    int16_t code = FontCodeForCharacter(w, int16_t(0x8003), 204, 1251);
    // The slot is stored inverted in bits 11 to 14: slot 2 is kept as 13, and slot 0 has all four
    // bits set, as in 0xF803 below.
    EXPECT_EQ((~uint16_t(code) >> 11) & 15, 2);
    // The flags hold the character set above the code page, moved up by 8 bits: 204 is 0xCC and
    // 1251 is 0x4E3, giving 0xCC04E300.
    EXPECT_EQ(FontCodeToCharsetFlags(w, code), ((204u << 16) | 1251u) << 8);
    EXPECT_EQ(uint16_t(FontCodeForCharacter(w, int16_t(0x8003), 77, 1)), 0xF803u);  // unknown set: slot 0
    EXPECT_EQ(FontCodeForCharacter(w, 0x0003, 204, 1251), 0x0003);
    // Slots 1 and 2 are taken, so thirteen new pairs fill 3 to 15. The first getting 3 also shows
    // that the unknown set 77 used up no slot.
    for (int i = 3; i <= 15; ++i) EXPECT_EQ(FontCharsetSlot(w, 0, 1000 + i), i);
    EXPECT_EQ(FontCharsetSlot(w, 0, 5000), 0);  // all fifteen in use
    EXPECT_EQ(LocaleCharsetIndex(0x0409), 0);
    EXPECT_EQ(LocaleCharsetIndexAlt(0x0409), 1252);
    EXPECT_EQ(LocaleCharsetIndex(0x0419), 204);
    free(w);
}
