// Library slots through the host and the toolkit's browser, the logo,
// texture and character maps, the NewsEdit pages and the layers dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/page_elements.h"
#include "editor_state.h"
#include "font_table.h"
#include "engine_harness.h"
#include "window/commands/commands.h"
#include "window/specs/style_samples.h"
#include "engine_settings.h"
#include "grab_test_support.h"
#include "koval32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "td_testsupport.h"
#include "tundra32_dialogs.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/grab/grab_maps_ids.h"
#include "window/grab/layers_dialog.h"
#include "window/host/library_items.h"
#include "window/host/library_requests.h"
#include "wrenmix.h"
#include "window/grab/maps.h"
#include "window/grab/newsedit_pages.h"
#include "window/specs/size_page.h"
#include "window/strings.h"

using namespace harness;
using grabtest::HostLibraryState;

namespace {

// These wrappers give the page procedures the signature and calling convention that
// CreateDialogParamA expects of a dialog procedure.
INT_PTR CALLBACK logoProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageLogoMapProc(w, m, wp, lp); }
INT_PTR CALLBACK charProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgCharMapProc(w, m, wp, lp); }
INT_PTR CALLBACK newsProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageNewsEditProc(w, m, wp, lp); }

// The dialog templates are resources of the engine's module, so the dialogs are created with that
// instance.
HINSTANCE engineModule() { return static_cast<HINSTANCE>(CgModuleInstance()); }

// The engine with the button library loaded and the test's library callback.
class EngineWithButtons : public ::testing::Test {
protected:
    // The library callback goes in after the engine has started. Every logo and texture slot up to
    // LOGO_SLOT_LAST is then emptied, so that each test decides for itself which slots are
    // defined.
    void SetUp() override {
        HostLibraryState() = grabtest::Library{};
        Host().clear();
        engine = std::make_unique<RunningEngine>();
        grabtest::InstallLibrary();
        ASSERT_EQ(ControlLibrariesAcquire(), 1);
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        for (int kind : {LIBRARY_LOGOS, LIBRARY_TEXTURES})
            for (int s = 0; s <= LOGO_SLOT_LAST; ++s) LibrarySlotDelete(page, kind, s);
    }
    // Taken down in the reverse order of SetUp: the control libraries are released while the
    // engine still runs, and the harness's callbacks come back last.
    void TearDown() override {
        ControlLibrariesRelease();
        engine.reset();
        InstallHostCallbacks();
    }
    // The page is modeless and belongs to the caller, which destroys it before the engine goes.
    HWND logoPage() {
        return CreateDialogParamA(engineModule(), "Q_LOGOMAP", engine->windows().main(), logoProc, 0);
    }
    // A button's picture hangs on its window as a property; pictureOf reads the bitmap handle from
    // the same one.
    static bool hasPicture(HWND button) { return GetPropA(button, "LibraryBitmap") != nullptr; }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
};

// Both fixtures add nothing to the base and serve only to group the tests under two suite names.
class ImageLibraries : public EngineWithButtons {};
class LibraryMaps : public EngineWithButtons {};

// A BMP of w x h in one colour.
void writePicture(const std::string& path, int32_t w, int32_t h, uint32_t colour) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), colour);
    // Bytes per row, then rows: a 120 x 40 picture gives 480 and 40.
    int32_t span[2] = {w * 4, h};
    ImageSourceRecord s{};
    s.form = KV_FORM_TAG;
    // The records hold pinned handles instead of pointers. The pixel vector and the span array
    // must outlive kvConvert, and each pin is undone after it.
    s.pixels = kvPinPointer(px.data());
    s.rowSpan = kvPinPointer(span);
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.bitsPerPixel = 32;
    s.pixelFormat = KV_PIXELS;
    ImageTargetRecord t{};
    t.form = KV_FORM_TAG;
    // The source has 32 bits a pixel and the file gets 24, so the top byte of the colour is not
    // kept.
    t.bitsPerPixel = 24;
    std::snprintf(t.path, sizeof t.path, "%s", path.c_str());
    kvConvert(&s, &t);
    kvUnpinPointer(s.pixels);
    kvUnpinPointer(s.rowSpan);
}

}  // namespace

TEST_F(ImageLibraries, ASlotDefinedThroughTheHostGetsPictureNameAndTooltip) {
    grabtest::TooltipRecorder tips;
    HWND p = logoPage();
    ASSERT_TRUE(p);
    HWND button = GetDlgItem(p, IDC_LOGO_FIRST + 4);
    char hint[CG_STRING_BYTES];
    EXPECT_EQ(tips.tips()[button], CgLoadString(nullptr, IDS_LOGO_EMPTY, hint)) << "an empty slot's hint";
    struct Case {
        int32_t answer;
        bool defined, picture;
        const char* tip;
    } cases[] = {
        {1, false, false, "Right click to define - left click to use"},  // cancelled: nothing changes
        {-1, false, true, "Right click to define - left click to use"},  // failed: the load-error picture
        {0, true, true, "bird.tga"},
    };
    // The order of the cases matters: the successful answer comes last because the slot stays
    // defined after it, and the first two expect it to be undefined.
    for (const Case& c : cases) {
        HostLibraryState().result = c.answer;
        HostLibraryState().chosen = "bird.tga";
        // The picture is taken off first, so that hasPicture reports what this definition did and
        // not what an earlier case left behind.
        LibraryButtonSetPicture(button, nullptr);
        LibraryDefineItem(page, p, IDC_LOGO_FIRST + 4, LIBRARY_LOGOS, 4, -1, 0);
        EXPECT_EQ(HostLibraryState().library, "Logos");
        EXPECT_TRUE(HostLibraryState().flags & 0x100000u) << "a logo definition";
        EXPECT_EQ(LibrarySlotDefined(page, LIBRARY_LOGOS, 4) != 0, c.defined) << c.answer;
        EXPECT_EQ(hasPicture(button), c.picture) << c.answer;
        EXPECT_EQ(tips.tips()[button], c.tip) << c.answer;
    }
    EXPECT_EQ(LibrarySlotName(page, LIBRARY_LOGOS, 4), "bird.tga");
    // A texture definition carries no logo flag and goes to "Textures".
    LibraryDefineItem(page, p, -1, LIBRARY_TEXTURES, 3, -1, 1);
    EXPECT_EQ(HostLibraryState().library, "Textures");
    EXPECT_FALSE(HostLibraryState().flags & 0x100000u);
    EXPECT_EQ(LibrarySlotName(page, LIBRARY_TEXTURES, 3), "bird.tga");
    DestroyWindow(p);
}

TEST_F(ImageLibraries, TheOpenLogoMapsButtonsTakeTheLibrarysNamesWithThePanelsRefresh) {
    grabtest::TooltipRecorder tips;
    HWND p = logoPage();
    ASSERT_TRUE(p);
    EXPECT_EQ(CgStyleWindows().logoWindow, p);
    // A slot defined elsewhere (no button of the map named): the map learns it from the refresh.
    HostLibraryState().result = 0;
    HostLibraryState().chosen = "moon.tga";
    // With neither a window nor a button id the definition can fill only the slot, and the button
    // keeps its old tooltip until the refresh.
    LibraryDefineItem(page, nullptr, -1, LIBRARY_LOGOS, 5, -1, 0);
    HWND button = GetDlgItem(p, IDC_LOGO_FIRST + 5);
    EXPECT_NE(tips.tips()[button], "moon.tga");
    ASSERT_NE(CgCommandSeams().refreshLogoButtons, nullptr);
    CgCommandSeams().refreshLogoButtons();
    EXPECT_EQ(tips.tips()[button], "moon.tga");
    DestroyWindow(p);
    EXPECT_EQ(CgStyleWindows().logoWindow, nullptr);
    CgCommandSeams().refreshLogoButtons();  // no window: nothing to reach
}

TEST_F(ImageLibraries, AHostThatFillsAll260NameBytesGivesA260CharacterName) {
    HostLibraryState().fillWholeName = true;
    // With all 260 bytes filled there is no terminating zero in the field, so the length has to
    // come from the field's size. A plain C string read would run on into whatever follows.
    ASSERT_EQ(LibraryDefineItem(page, nullptr, -1, LIBRARY_LOGOS, 0, -1, 0), 0);
    const std::string name = LibrarySlotName(page, LIBRARY_LOGOS, 0);
    EXPECT_EQ(name, std::string(260, 'N')) << "read no further than the field";
}

TEST_F(ImageLibraries, AChosenBackgroundStoresItsNameAndAppliesThePagesFilterBits) {
    WrenImage* image = WrenImageCreate(16, 8, 1);
    struct Case {
        int16_t filter;
        // Both conditions are needed for a flip: the filter must be on and bit 0x200 set in the
        // map mode. The first and last cases each lack one of them.
        uint16_t mapMode;
        bool flipped;
    } cases[] = {{0, 0x200, false}, {1, 0x200, true}, {1, 0, false}};
    for (const Case& c : cases) {
        page->bkFilter = c.filter;
        page->bkIMapMode = int16_t(c.mapMode);
        // Set again in each round, because the call writes the chosen name over it.
        char name[LIBRARY_NAME_BYTES] = "old.tga";
        HostLibraryState().chosen = "sea.tga";
        ASSERT_EQ(BackgroundSetFromLibrary(page, image, name, 0, 16, 8, 0, 0, 0), 0);
        EXPECT_STREQ(name, "sea.tga");
        EXPECT_EQ(HostLibraryState().library, "Backgrounds");
        const uint32_t top = image->pixels[0];
        // The image has 8 rows, numbered 0 to 7, so colour + 7 in the first pixel stands for the
        // last delivered row having come to the top.
        EXPECT_EQ(top == HostLibraryState().colour + 7, c.flipped) << c.filter << " " << c.mapMode;
    }
    // A failure shows the transparency pattern in place of what was there.
    HostLibraryState().result = -1;
    // The image is made plain black first, so any other pixel value afterwards was drawn by the
    // failing call.
    WrenImageFillPixel(image, 0xFF000000u);
    char name[LIBRARY_NAME_BYTES] = "";
    EXPECT_LT(BackgroundSetFromLibrary(page, image, name, 0, 16, 8, 0, 0, 0), 0);
    bool changed = false;
    for (int i = 0; i < 16 * 8; ++i) changed = changed || image->pixels[i] != 0xFF000000u;
    EXPECT_TRUE(changed);
    WrenImageFree(image);
}

TEST_F(ImageLibraries, TheBrowserFillsConsecutiveSlotsAndStopsAtTheLast) {
    td_test::TempDir dir;
    for (int i = 0; i < 3; ++i) writePicture(dir.file("p" + std::to_string(i) + ".bmp"), 4, 4, 0xFF102030u);
    struct Case {
        int kind, first;
        // Three pictures are offered each time. Logos from 34 take 34 and 35 and textures from 30
        // take 30 and 31, so the third picture is dropped; from 5 there is room for 5, 6 and 7.
        std::vector<int> filled;
    } cases[] = {{LIBRARY_LOGOS, 34, {34, 35}}, {LIBRARY_TEXTURES, 30, {30, 31}}, {LIBRARY_LOGOS, 5, {5, 6, 7}}};
    for (const Case& c : cases) {
        // One slot beyond LOGO_SLOT_LAST is cleared here and checked below, so that a picture
        // stored past the end would be noticed.
        for (int s = 0; s <= LOGO_SLOT_LAST + 1; ++s) LibrarySlotDelete(page, c.kind, s);
        for (int i = 0; i < 3; ++i) TundraScriptImageDialog(dir.file("p" + std::to_string(i) + ".bmp").c_str());
        TundraScriptImageDialog(nullptr);
        // Slot -1 with a first slot leads to the browser instead of the host. The result is then
        // the number of slots filled, while a definition through the host answers 0 on success.
        EXPECT_EQ(LibraryDefineItem(page, nullptr, -1, c.kind, -1, c.first, c.kind == LIBRARY_TEXTURES),
                  int(c.filled.size()));
        for (int s = 0; s <= LOGO_SLOT_LAST + 1; ++s) {
            const bool want = std::find(c.filled.begin(), c.filled.end(), s) != c.filled.end();
            EXPECT_EQ(LibrarySlotDefined(page, c.kind, s) != 0, want) << c.kind << " slot " << s;
        }
        EXPECT_EQ(LibrarySlotName(page, c.kind, c.filled[0]), dir.file("p0.bmp"));
    }
}

TEST_F(LibraryMaps, TheCharacterMapHas224ButtonsEachWithItsTooltip) {
    grabtest::TooltipRecorder tips;
    HWND d = CreateDialogParamA(engineModule(), "Q_CHARMAP", engine->windows().main(), charProc, 2);
    ASSERT_TRUE(d);
    int buttons = 0;
    // The codes 32 to 255 make the 224 buttons. Searching up to 299 also counts buttons that
    // should not exist above 255.
    for (int code = 0; code < 300; ++code) {
        HWND b = GetDlgItem(d, code + IDC_CHAR_CODE_OFFSET);
        // The backspace button's id may fall within the searched range, but it stands for no
        // character and has no such tooltip.
        if (!b || code + IDC_CHAR_CODE_OFFSET == IDC_CHAR_BACKSPACE) continue;
        ++buttons;
        char want[32];
        // Code 65, for example, gives "A (Ascii 65)".
        std::snprintf(want, sizeof want, "%c (Ascii %d)", char(code), code);
        EXPECT_EQ(tips.tips()[b], want) << code;
        EXPECT_TRUE(GetPropA(b, "LibraryBitmap")) << code;
    }
    EXPECT_EQ(buttons, 224);
    EXPECT_EQ(GetDlgItem(d, 31 + IDC_CHAR_CODE_OFFSET), nullptr);
    DestroyWindow(d);
}

namespace {
// The pixels of a button's picture, top-down 32-bit.
std::vector<uint32_t> pictureOf(HWND b, int* width) {
    HBITMAP bitmap = static_cast<HBITMAP>(GetPropA(b, "LibraryBitmap"));
    BITMAP info{};
    // Without a picture the result is empty and the width is left untouched, so callers test the
    // vector before they use it.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for the top row first. At 32 bits a pixel the rows need no
    // padding, so width * height values hold the whole picture.
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px(size_t(info.bmWidth) * size_t(info.bmHeight));
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    *width = info.bmWidth;
    return px;
}
}  // namespace

// The character map draws through the engine's text renderer in the caret
// element's font: two fonts give two pictures of one character, and the page is
// left as it was.
TEST_F(LibraryMaps, TheCharacterMapDrawsInTheCaretsFont) {
    ASSERT_GT(CgFontTableCount(), 1);
    EditSetMode(1);
    TE_RECORD* caret = LayoutCurTE(page);
    ASSERT_NE(caret, nullptr);
    TxSetLocalMod(caret, true);  // its own font, not its slot's
    const int16_t savedFont = caret->txFont;
    std::vector<std::vector<uint32_t>> pictures;
    // The first and the last entry of the font table, which the assertion above guarantees to be
    // two different ones.
    for (int font : {0, CgFontTableCount() - 1}) {
        caret->txFont = int16_t(PageApiFontIdFromIndex(page, font));
        LayoutCompact(page);  // as the dialog does first
        // Compacting can move the records inside the layout, so the caret's element is looked up
        // again instead of using the old pointer.
        caret = LayoutCurTE(page);
        ASSERT_EQ(EditGetCaretTE(page)->txFont, int16_t(PageApiFontIdFromIndex(page, font)));
        // Taken after the compaction: the dialog compacts too, and a checksum from before would
        // differ for that reason alone.
        const uint32_t before = LayoutComputeCRC(page);
        HWND d = CreateDialogParamA(engineModule(), "Q_CHARMAP", engine->windows().main(), charProc, 2);
        ASSERT_TRUE(d);
        EXPECT_EQ(LayoutComputeCRC(page), before) << "the page is not changed by the pictures";
        int width = 0;
        std::vector<uint32_t> w = pictureOf(GetDlgItem(d, 'W' + IDC_CHAR_CODE_OFFSET), &width);
        ASSERT_FALSE(w.empty());
        int ink = 0;
        // The mask drops the top byte, so a pixel counts as ink when its colour differs from the
        // grey 0x707070 of the background.
        for (uint32_t v : w) ink += (v & 0xFFFFFF) != 0x707070;
        EXPECT_GT(ink, 10) << "the character is drawn on the grey";
        pictures.push_back(w);
        DestroyWindow(d);
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the pictures follow the caret's font";
    caret->txFont = savedFont;
}

TEST_F(LibraryMaps, CancelInTheTextureMapAfterDefiningASlotRestoresThePage) {
    LayoutCompact(page);  // as the dialog does first
    const uint32_t before = LayoutComputeCRC(page);
    struct Case {
        int end;
        intptr_t result;
        bool kept;
    } cases[] = {{IDCANCEL, 0, false}, {IDOK, 1, true}};
    for (const Case& c : cases) {
        // The action is registered beforehand because MapsRunDialog does not return until the
        // dialog has ended.
        grabtest::WhenDialogAppears("Texture Map", [c](HWND d) {
            SendMessageA(d, WM_COMMAND, IDC_TEXTURE_DEFINE, 0);
            // The definition is sent, so it is complete before the next line. The end is posted,
            // so the dialog closes only after this callback has returned.
            PostMessageA(d, WM_COMMAND, WPARAM(c.end), 0);
        });
        EXPECT_EQ(MapsRunDialog(engine->windows().main(), MAP_TEXTURES, 1), c.result);
        // The page is fetched anew, since a cancel puts the earlier page back and the old pointer
        // need not be the current layout any more.
        page = CgCurrentLayout();
        EXPECT_EQ(LibrarySlotDefined(page, LIBRARY_TEXTURES, 0) != 0, c.kept) << c.end;
        if (!c.kept) EXPECT_EQ(LayoutComputeCRC(page), before);
    }
}

TEST_F(LibraryMaps, ShiftF3PlacesSlot2OrDefinesIt) {
    HWND p = logoPage();
    ASSERT_TRUE(p);
    HostLibraryState().chosen = "star.tga";
    SendMessageA(p, WM_COMMAND, LOGO_CMD_PLACE_FIRST + 2, 0);
    EXPECT_EQ(HostLibraryState().calls, 1) << "undefined: defined";
    EXPECT_EQ(LibrarySlotName(page, LIBRARY_LOGOS, 2), "star.tga");
    // A value that no slot has, so the 2 expected below must come from the placing.
    CgEditorState().chosenSymbol = -1;
    SendMessageA(p, WM_COMMAND, LOGO_CMD_PLACE_FIRST + 2, 0);
    EXPECT_EQ(HostLibraryState().calls, 1) << "defined: placed, no new request";
    EXPECT_EQ(CgEditorState().chosenSymbol, 2);
    EXPECT_EQ(LogoMapCurrentSlot(), 2);
    // The other table's commands do nothing here.
    SendMessageA(p, WM_COMMAND, LOGO_CMD_OTHER_FIRST + 2, 0);
    EXPECT_EQ(HostLibraryState().calls, 1);
    DestroyWindow(p);
}

// Placing a logo copies its size into the size page's graphic form.
TEST_F(LibraryMaps, APlacedLogoShowsItsSizeOnTheSizePage) {
    td_test::TempDir dir;
    // Width and height differ, so a form that showed them the wrong way round would fail.
    writePicture(dir.file("wide.bmp"), 120, 40, 0xFF3366CCu);
    // The size page is opened before the logo is placed, because the placing has to find its
    // graphic form in order to fill it.
    HWND host = CreateDialogParamA(engineModule(), MAKEINTRESOURCEA(11092), engine->windows().main(),
                                   reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(PageTypeSpecsProc)), 0);
    ASSERT_TRUE(host);
    DrainMessages();
    HWND form = static_cast<HWND>(TypeSpecsPage().graphicForm);
    ASSERT_TRUE(form);
    EditSetMode(4);
    HWND p = logoPage();
    ASSERT_TRUE(p);
    HostLibraryState().chosen = dir.file("wide.bmp");
    SendMessageA(p, WM_COMMAND, LOGO_CMD_PLACE_FIRST + 2, 0);  // defines the slot
    SendMessageA(p, WM_COMMAND, LOGO_CMD_PLACE_FIRST + 2, 0);  // places it
    GE_RECORD* ge = LayoutCurGE(page);
    ASSERT_NE(ge, nullptr);
    // A size above 0 matters here: shown() starts from 0, and a control that never answered would
    // otherwise match an empty size.
    ASSERT_GT(ge->gSize[0], 0);
    auto shown = [&](int id) {
        int16_t v = 0;
        // The control writes its value through the pointer in lParam, as a 16-bit number.
        SendDlgItemMessageA(form, id, 0x520, 0x400, LPARAM(&v));
        return v;
    };
    EXPECT_EQ(shown(1540), ge->gSize[1]);
    EXPECT_EQ(shown(1530), ge->gSize[0]);
    DestroyWindow(p);
    DestroyWindow(host);
    EditSetMode(1);
}

namespace {

// The names outlive the page window, since closing the page stores them and the next open shows
// them. They are therefore forgotten before and after each test.
class NewsEditPages : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        engine = std::make_unique<RunningEngine>();
        NewsEditForgetNames();
    }
    void TearDown() override {
        // The window goes before the names are forgotten, because its closing stores them again. A
        // test may have destroyed it already, hence the IsWindow check.
        if (page && IsWindow(page)) DestroyWindow(page);
        NewsEditForgetNames();
        engine.reset();
    }
    HWND open() {
        page = CreateDialogParamA(engineModule(), "CGNewsEdit", engine->windows().cgDialog(), newsProc, 0);
        return page;
    }
    std::vector<std::string> items() {
        HWND list = GetDlgItem(page, IDC_NE_LIST);
        std::vector<std::string> out;
        for (int i = 0, n = int(SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
            char t[300] = "";
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(t));
            out.push_back(t);
        }
        return out;
    }
    std::unique_ptr<RunningEngine> engine;
    HWND page = nullptr;
};

}  // namespace

TEST_F(NewsEditPages, NamesPackWholeAndEndWithAnEmptyName) {
    struct Case {
        std::vector<std::string> names;
        int32_t size;
        size_t kept;
    } cases[] = {
        {{"one", "two"}, 100, 2},
        {{"one", "two"}, 8, 1},          // "one\0" and the end: "two" would not fit
        {{"abc"}, 5, 1},                 // exactly: "abc\0\0"
        {{"abc"}, 4, 0},
        {{"a", "", "b"}, 100, 2},        // an empty name cannot stand inside the list
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(size_t(c.size), 'x');
        const int32_t used = NewsEditPackNames(c.names, buffer.data(), c.size);
        ASSERT_LE(used, c.size);
        // The used size includes the closing empty name, so its last byte is zero. It is at least
        // 1 even when no name fits, as with "abc" in 4 bytes, where 3 characters and two zeros
        // would need 5.
        EXPECT_EQ(buffer[size_t(used) - 1], 0);
        EXPECT_EQ(NewsEditUnpackNames(buffer.data(), used).size(), c.kept) << c.size;
    }
}

TEST_F(NewsEditPages, ALongListKeepsTheNamesThatFitAcrossAClose) {
    ASSERT_TRUE(open());
    HWND list = GetDlgItem(page, IDC_NE_LIST);
    for (int i = 0; i < 2000; ++i) {
        char name[81];
        // Four digits of the index and 76 zeros make 80 characters, or 81 bytes with the
        // terminator. 2000 of them come to 162000 bytes.
        std::snprintf(name, sizeof name, "%04d%076d", i, 0);
        SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name));
    }
    // Closing the page is what stores the list; nothing else is called between filling it and
    // reading the stored names.
    DestroyWindow(page);
    const std::vector<std::string> kept = NewsEditStoredNames();
    // One byte is set aside for the closing empty name and the rest is divided into whole 81-byte
    // names. A buffer of 1000 bytes, for instance, would hold 999 / 81 = 12.
    EXPECT_EQ(kept.size(), size_t((NEWSEDIT_BUFFER_BYTES - 1) / 81));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front().substr(0, 4), "0000");
    EXPECT_EQ(kept.back().size(), 80u);
    ASSERT_TRUE(open());
    EXPECT_EQ(items().size(), kept.size()) << "shown at the next open";
}

TEST_F(NewsEditPages, TheTagListTakesNamedTextAndGraphicTagsOnly) {
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_SORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        int32_t kind;
        bool added;
    } cases[] = {{"Headline", 0, true}, {"Logo", 1, true}, {"Picture", 4, false}, {"", 0, false}};
    for (const Case& c : cases) {
        // The tag is built as raw bytes: the name is a field of 256 bytes at offset 4, and the
        // kind is a 32-bit number right behind it, at 4 + 256 = 260.
        std::vector<uint8_t> d(600, 0);
        std::snprintf(reinterpret_cast<char*>(&d[4]), 256, "%s", c.name);
        std::memcpy(&d[260], &c.kind, 4);
        // The list is not emptied between the cases, so the difference in count is tested and not
        // the count itself.
        const LRESULT before = SendMessageA(list, LB_GETCOUNT, 0, 0);
        NewsEditAddTagName(list, d.data());
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0) - before, c.added ? 1 : 0) << c.name;
    }
    DestroyWindow(list);
}

TEST_F(NewsEditPages, DeleteItemRemovesOnlyTheExactText) {
    ASSERT_TRUE(open());
    HWND list = GetDlgItem(page, IDC_NE_LIST);
    // The list box's own searches ignore case, and its prefix search would also find "alphabet".
    // Three such close texts show that the deletion compares whole strings with their case.
    for (const char* t : {"Alpha", "alpha", "alphabet"}) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(t));
    SetDlgItemTextA(page, IDC_NE_EDIT, "alpha");
    SendMessageA(page, WM_COMMAND, IDC_NE_DELETE, 0);
    std::vector<std::string> left = items();
    // Sorted by character code, so that the result does not depend on the order in which the list
    // box keeps its items.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Alpha", "alphabet"}));
    SetDlgItemTextA(page, IDC_NE_EDIT, "missing");
    SendMessageA(page, WM_COMMAND, IDC_NE_DELETE, 0);
    EXPECT_EQ(items().size(), 2u);
}

TEST_F(NewsEditPages, AppendAllIsOneUndoStep) {
    ASSERT_TRUE(open());
    HWND list = GetDlgItem(page, IDC_NE_LIST);
    for (const char* t : {"First line", "Second line", "Third line"}) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(t));
    // Three lines are appended, but the count may rise by one only, so that a single undo takes
    // them all back.
    const int32_t undo = CgEngine().undoCount;
    SendMessageA(page, WM_COMMAND, IDC_NE_APPEND, 0);
    EXPECT_EQ(CgEngine().undoCount, undo + 1);
}

namespace {

class LayersDialog : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<RunningEngine>();
        ASSERT_EQ(ControlLibrariesAcquire(), 1);
        // A dialog left from before is removed, so that the open below builds a new one with its
        // render count and thumbnails for this engine.
        LayersDialogDestroy();
        dialog = static_cast<HWND>(LayersDialogOpen(engine->windows().main()));
        ASSERT_TRUE(dialog);
        page = CgCurrentLayout();
    }
    void TearDown() override {
        LayersDialogDestroy();
        ControlLibrariesRelease();
        engine.reset();
    }
    // The field is written directly and the dialog is told nothing, so its next drawing call has
    // to find out by itself that the page differs.
    void changePage() { page->tabPos[3] = int16_t(page->tabPos[3] + 1); }
    std::unique_ptr<RunningEngine> engine;
    HWND dialog = nullptr;
    LAYOUT_REC* page = nullptr;
};

}  // namespace

// The engine's shutdown takes the dialog down with its thumbnail image.
TEST_F(LayersDialog, ShutdownFreesItsImage) {
    changePage();
    LayersDialogDrawPreview(dialog, 1, 0);
    ASSERT_NE(LayersDialogImage(), nullptr);
    // Ended here and not in TearDown, because the test needs to look at the dialog's state after
    // the shutdown. TearDown then finds the pointer already empty.
    engine.reset();  // CgShutdown
    EXPECT_EQ(LayersDialogImage(), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(LayersDialogWindow(), nullptr);
}

TEST_F(LayersDialog, FormOneCoversFiveLayersAndCleanThumbnailsAreNotRedrawn) {
    HWND form1 = static_cast<HWND>(LayersDialogForm(1));
    ASSERT_TRUE(form1 && IsWindowVisible(form1));
    EXPECT_FALSE(IsWindowVisible(static_cast<HWND>(LayersDialogForm(2))));
    // The five buttons of form 1 stand for layers 0 to 4 and have their pictures as soon as the
    // dialog is open.
    for (int l = 0; l < 5; ++l) EXPECT_TRUE(GetPropA(GetDlgItem(form1, IDC_LAYER_FIRST + l), "LibraryBitmap")) << l;
    int32_t renders = LayersDialogRenderCount();
    changePage();
    LayersDialogDrawPreview(dialog, 7, 0);
    EXPECT_EQ(LayersDialogRenderCount(), renders) << "layer 7 is not on form 1";
    LayersDialogDrawPreview(dialog, 3, 0);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 1) << "the changed page marked every layer";
    LayersDialogDrawPreview(dialog, 3, 0);
    LayersDialogDrawPreview(dialog, 2, 0);
    // Three calls have asked for layers on this form, but only two rendered: layer 3 once, its
    // repeat not at all, and layer 2 once.
    EXPECT_EQ(LayersDialogRenderCount(), renders + 2) << "layer 3 clean, layer 2 still dirty";
    renders = LayersDialogRenderCount();
    // Layer -1 with a last argument of 0 draws the form's five layers whether they are clean or
    // not. With 1, as the cycling test passes it, clean layers are skipped.
    LayersDialogDrawPreview(dialog, -1, 0);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 5) << "all layers are drawn when asked";
}

TEST_F(LayersDialog, TwentyCycleCallsOnFormTwoRedrawEachLayerOnce) {
    SendMessageA(static_cast<HWND>(LayersDialogForm(1)), WM_COMMAND, IDC_LAYERS_FORM_FIRST + 1, 0);
    HWND form2 = static_cast<HWND>(LayersDialogForm(2));
    ASSERT_TRUE(IsWindowVisible(form2));
    changePage();
    const int32_t renders = LayersDialogRenderCount();
    // Form 2 shows ten layers, so 20 calls are more than enough to reach each of them, and the
    // surplus calls must render nothing.
    for (int i = 0; i < 20; ++i) LayersDialogDrawPreview(dialog, -1, 1);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 10);
    for (int i = 0; i < 20; ++i) LayersDialogDrawPreview(dialog, -1, 1);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 10) << "clean and unchanged: nothing again";
}

TEST_F(LayersDialog, LayerButtonThreeMakesLayerTwoCurrentAndTheIdleStepRedrawsIt) {
    HWND form1 = static_cast<HWND>(LayersDialogForm(1));
    page->xLayer = 0;
    // The ids count from layer 0, so the third button is IDC_LAYER_FIRST + 2 and selects layer 2.
    // The high word 0 is BN_CLICKED.
    SendMessageA(form1, WM_COMMAND, MAKEWPARAM(IDC_LAYER_FIRST + 2, 0), 0);
    EXPECT_EQ(CgCurrentLayout()->xLayer, 2);
    // The notification code 5 is BN_DOUBLECLICKED, so layer 4 must not become current.
    SendMessageA(form1, WM_COMMAND, MAKEWPARAM(IDC_LAYER_FIRST + 4, 5), 0);
    EXPECT_EQ(CgCurrentLayout()->xLayer, 2) << "only a click";
    // Host command 883 redraws the current layer's thumbnail after a change.
    page = CgCurrentLayout();
    changePage();
    const int32_t renders = LayersDialogRenderCount();
    CgMessageProc(engine->windows().cgDialog(), WM_COMMAND, 883, 0);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 1);
    LayersDialogClose();
    // The page is changed once more, so that the unchanged render count can only be due to the
    // closed dialog and not to clean thumbnails.
    changePage();
    CgMessageProc(engine->windows().cgDialog(), WM_COMMAND, 883, 0);
    EXPECT_EQ(LayersDialogRenderCount(), renders + 1) << "hidden: nothing";
}
