// The Color page in the tool-options panel of a paint context over a hosted
// driver: the swatches (as the picker and the chips, red and blue exchanged
// against the context's paint colours), the recent row, the embedded picker, the chip grid's clicks and
// scroll range, the chips file (read at the page's start, written after every
// change, kept when a write fails), the mixing canvas and the chips exchange.
#include "paint_panel_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "brush_page.h"
#include "colour_chips_exchange.h"
#include "../colour_chips_test_support.h"
#include "colour_page.h"
#include "paint_context_tessel.h"
#include "paint_settings_file.h"
#include "stolid.h"

using namespace paint_panel_test;

using chips_test::FailingDisk;
using chips_test::le;

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint32_t> chipsOf(const uint32_t* l) { return l ? std::vector<uint32_t>(l + 1, l + 1 + l[0]) : std::vector<uint32_t>{}; }

// The panel with its Color page; the chips file in the test's program folder,
// optionally written before the page opens.
struct ColourFixture {
    paint_driver_test::DriverFixture base;
    ControlLibraries controls;
    td_test::Module picker{"huechooser.dll"};
    td_test::TempDir programDir;
    std::string chipsFile;
    HWND panelParent = nullptr;
    PaintContext* context = nullptr;
    PaintDriverTessel* driver = nullptr;
    HWND page = nullptr;

    explicit ColourFixture(const std::vector<uint8_t>* fileBefore = nullptr) {
        chipsFile = ChipsFilePath(programDir.path().string().c_str());
        if (fileBefore)
            std::ofstream(chipsFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(fileBefore->data()), std::streamsize(fileBefore->size()));
        SetPaintProgramDirectory(programDir.path().string().c_str());
        panelParent = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 80, 0, 380, 420, base.frame, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        context = NewPaintContext(&base.host, &base.record, panelParent);
        driver = base.hosted(0, 0, context);
        PaintContextSetDriver(context, driver);
        if (auto* t = dynamic_cast<PaintContextTessel*>(context)) page = t->ColourPage();
        paint_test::pump();
    }
    ~ColourFixture() {
        SetColourPageChipsStore(nullptr);
        PaintDriverSetContext(driver, nullptr);
        DeletePaintContext(&context);
        base.remove(driver);
        SetPaintProgramDirectory(nullptr);
    }
    void click(int id, WORD code = BN_CLICKED) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(page, id)));
    }
    // A click with keys held for the thread (VK_SHIFT, VK_CONTROL).
    void clickWith(int key, int id) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[key] = 0x80;
        SetKeyboardState(keys);
        click(id);
        keys[key] = 0;
        SetKeyboardState(keys);
    }
    uint32_t face(int id) {
        uintptr_t v = 0;
        SendDlgItemMessageA(page, id, 1040, 117, LPARAM(&v));
        return uint32_t(v);
    }
    HWND pickerWindow() { return static_cast<HWND>(GetPropA(page, "Handle to the actual colourpicker, not the bounding box")); }
    int32_t scrollMaximum() { return int32_t(SendDlgItemMessageA(page, kChipScroll, kPositionerGet, kPositionerWhole | 2, 0)); }
    void scrollTo(int32_t row) {
        SetPositionerWhole(page, kChipScroll, row);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(kChipScroll, 8), LPARAM(GetDlgItem(page, kChipScroll)));
    }
    std::vector<uint32_t> chips() { return chipsOf(PaintContextGetColourChips(context)); }
};

const std::vector<uint32_t> kDefaults(std::begin(kDefaultChips), std::end(kDefaultChips));

}  // namespace

TEST(ColourPage, SwatchesKeepRedAndBlueExchangedAgainstTheContext) {
    ColourFixture f;
    ASSERT_TRUE(f.page) << "the Color page registered itself";
    auto* t = dynamic_cast<PaintContextTessel*>(f.context);
    EXPECT_EQ(t->PageIndex(kColourPage), t->PageIndex(kFilterPage) + 1) << "after the five pages";
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0x000000u);
    EXPECT_EQ(PaintContextGetBackgroundColour(f.context), 0xFFFFFFu);
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), 0x000000u) << "the foreground swatch is the pressed one";

    PaintContextSetCurrentColour(f.context, 0x000000FF);
    EXPECT_EQ(f.face(kColourForeground), 0x00FF0000u);
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), 0x000000FFu);
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0x000000FFu);
    ASSERT_TRUE(f.pickerWindow());
    SendMessageA(f.pickerWindow(), kPickerColour, 0, 0);
    EXPECT_EQ(GetWindowLongPtrA(f.pickerWindow(), DWLP_MSGRESULT) & 0xFFFFFF, 0xFF0000) << "the picker shows the swatch";
    uint32_t recent[kRecentColours];
    GetRecentColours(f.page, recent);
    EXPECT_EQ(recent[0], 0x00FF0000u);
    PaintContextSetCurrentColourQuiet(f.context, 0x0000FF00);
    GetRecentColours(f.page, recent);
    EXPECT_EQ(recent[0], 0x00FF0000u) << "a quiet change is not recorded";

    f.click(kColourSwitchColours);
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0xFFFFFFu);
    EXPECT_EQ(PaintContextGetBackgroundColour(f.context), 0x00FF00u);
    f.click(kColourResetColours);
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0x000000u);
    EXPECT_EQ(PaintContextGetBackgroundColour(f.context), 0xFFFFFFu);

    // With the background swatch pressed the current colour is the background's.
    SendMessageA(GetDlgItem(f.page, kColourBackground), BM_CLICK, 0, 0);
    paint_test::pump();
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), 0xFFFFFFu);
    PaintContextSetCurrentColour(f.context, 0x00123456);
    EXPECT_EQ(PaintContextGetBackgroundColour(f.context), 0x00123456u);
    EXPECT_EQ(PaintContextGetForegroundColour(f.context), 0x000000u);
    // A recent-row button gives its colour back.
    f.click(kColourFirstRecent + 1);  // the red recorded first, now second
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), 0x000000FFu);
}

// The picker's change notification: its colour becomes the selected swatch's.
TEST(ColourPage, ThePickersColourBecomesTheCurrentColour) {
    ColourFixture f;
    HWND picker = f.pickerWindow();
    ASSERT_TRUE(picker);
    EXPECT_EQ(GetParent(picker), f.page) << "embedded in the page";
    SendMessageA(picker, kPickerShowColour, 0, 0x0000FF);
    SendMessageA(f.page, WM_COMMAND, MAKEWPARAM(kColourPicker, 4), LPARAM(picker));
    EXPECT_EQ(f.face(kColourForeground), 0x000000FFu);
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), 0x00FF0000u);
    uint32_t recent[kRecentColours];
    GetRecentColours(f.page, recent);
    EXPECT_EQ(recent[0], 0x000000FFu);
}

TEST(ColourPage, ChipGridClicksAndScrollRange) {
    ColourFixture f;
    EXPECT_EQ(f.chips(), kDefaults) << "no file: the defaults";
    for (const char* cursor : {"cursor for filling a colour chip", "cursor for deleting colour chips",
                               "cursor for selecting a colour"})
        EXPECT_NE(GetPropA(f.page, cursor), nullptr) << cursor;
    for (int id = kChipFirstButton; id <= kChipLastButton; ++id)
        EXPECT_NE(GetPropA(GetDlgItem(f.page, id), "a pointer to the old window proc for this window"), nullptr) << id;
    // The chip's cursor follows the keys held: Shift fills, Ctrl deletes, none selects.
    for (auto [key, cursor] : {std::pair<int, const char*>{VK_SHIFT, "cursor for filling a colour chip"},
                               {VK_CONTROL, "cursor for deleting colour chips"}, {0, "cursor for selecting a colour"}}) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        if (key) keys[key] = 0x80;
        SetKeyboardState(keys);
        SendDlgItemMessageA(f.page, kChipFirstButton + 3, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        if (key) keys[key] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(GetPropA(f.page, cursor))) << cursor;
    }
    EXPECT_EQ(f.scrollMaximum(), 11);
    EXPECT_EQ(f.face(kChipFirstButton), kDefaultChips[0]);

    EXPECT_EQ(fileBytes(f.chipsFile).size(), 304u) << "the list set at the start is written";
    // Plain click: the chip's colour becomes the current colour; nothing is saved.
    std::filesystem::remove(f.chipsFile);
    f.click(kChipFirstButton + 6);
    EXPECT_EQ(f.face(kColourForeground), kDefaultChips[6]);
    EXPECT_EQ(PaintContextGetCurrentColour(f.context), ExchangeRedBlue(kDefaultChips[6]));
    EXPECT_FALSE(std::filesystem::exists(f.chipsFile));

    // The last row is empty at the bottom: Shift on its first button appends.
    f.scrollTo(11);
    EXPECT_EQ(f.face(kChipFirstButton), kDefaultChips[55]);
    EXPECT_EQ(f.face(kChipFirstButton + 20), 0xC0C0C0u) << "past the end";
    PaintContextSetCurrentColour(f.context, 0x000000FF);  // the swatch's 0x00FF0000
    f.clickWith(VK_SHIFT, kChipFirstButton + 20);
    ASSERT_EQ(f.chips().size(), 76u);
    EXPECT_EQ(f.chips().back(), 0x00FF0000u);
    EXPECT_EQ(f.face(kChipFirstButton + 20), 0x00FF0000u);
    EXPECT_EQ(fileBytes(f.chipsFile).size(), 4u + 76 * 4) << "written after the change";
    // Further past the end: appended at the end, not at that place.
    PaintContextSetCurrentColour(f.context, 0x00FF0000);
    f.clickWith(VK_SHIFT, kChipFirstButton + 24);
    ASSERT_EQ(f.chips().size(), 77u);
    EXPECT_EQ(f.chips()[76], 0x000000FFu);
    // The second kind of click stores into an existing chip.
    f.click(kChipFirstButton, 18);
    EXPECT_EQ(f.chips()[55], 0x000000FFu);
    // Ctrl past the end: nothing; on a chip: deleted, the rest move up.
    f.clickWith(VK_CONTROL, kChipFirstButton + 23);
    EXPECT_EQ(f.chips().size(), 77u);
    f.clickWith(VK_CONTROL, kChipFirstButton + 1);
    ASSERT_EQ(f.chips().size(), 76u);
    EXPECT_EQ(f.chips()[56], kDefaultChips[57]);
    EXPECT_EQ(chipsOf(ReadChipsFile(*std::make_unique<ChipsDiskStore>(), f.chipsFile)), f.chips());

    // Reset: the 75 defaults, written.
    f.click(kColourResetChips);
    EXPECT_EQ(f.chips(), kDefaults);
    EXPECT_EQ(fileBytes(f.chipsFile).size(), 304u);
    EXPECT_EQ(PositionerWhole(f.page, kChipScroll), 0) << "the grid back at its top";
}

// The page reads the file at its start; files that do not hold their count give the defaults.
TEST(ColourPage, TheFileOfAnEarlierSessionAndUnreadableOnes) {
    const std::vector<uint8_t> two = le({2, 0x0000FF, 0x00FF00});
    {
        ColourFixture f(&two);
        EXPECT_EQ(f.chips(), (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
        EXPECT_EQ(f.scrollMaximum(), 0);
        EXPECT_EQ(f.face(kChipFirstButton + 1), 0x00FF00u);
    }
    for (const std::vector<uint8_t>& bad : {le({3, 1, 2}), le({0})}) {
        ColourFixture f(&bad);
        EXPECT_EQ(f.chips(), kDefaults) << bad.size() << " bytes";
    }
}

// A write that fails part way leaves the previous file byte for byte; the page keeps what was set.
TEST(ColourPage, AFailedChipsWriteLeavesThePreviousFile) {
    const std::vector<uint8_t> two = le({2, 0x0000FF, 0x00FF00});
    ColourFixture f(&two);
    FailingDisk full(8);
    SetColourPageChipsStore(&full);
    PaintContextSetCurrentColour(f.context, 0x000000FF);
    f.clickWith(VK_SHIFT, kChipFirstButton + 2);
    EXPECT_EQ(f.chips(), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
    EXPECT_EQ(fileBytes(f.chipsFile), two);
    f.click(kColourResetChips);
    EXPECT_EQ(f.chips(), kDefaults);
    EXPECT_EQ(fileBytes(f.chipsFile), two);
    SetColourPageChipsStore(nullptr);
    f.clickWith(VK_CONTROL, kChipFirstButton);
    EXPECT_EQ(fileBytes(f.chipsFile).size(), 4u + 74 * 4) << "a working disk again";
}

TEST(ColourPage, PaintingOnTheMixingCanvasAndClear) {
    ColourFixture f;
    HWND mixer = GetDlgItem(f.page, kColourMixer);
    ASSERT_TRUE(mixer);
    auto* d = static_cast<PaintDriverTessel*>(GetPropA(mixer, "this is my driver"));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->Window());
    EXPECT_EQ(GetParent(d->Window()), mixer);
    PaintContextSetCurrentColour(f.context, 0x000000FF);
    RECT c{};
    GetClientRect(d->Window(), &c);
    const int y = c.bottom / 2;
    SetPropA(d->Window(), kCurrentAppProperty, reinterpret_cast<HANDLE>(1));
    SendMessageA(d->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, y));
    for (int x = 8; x < c.right - 4; x += 6) {
        SendMessageA(d->Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(d->Window(), WM_TIMER, kPaintStrokeTimer, 0);
    }
    SendMessageA(d->Window(), WM_LBUTTONUP, 0, MAKELPARAM(c.right - 4, y));
    auto painted = [&] {
        WrenImage* layer = d->GetCurrentLayerImage();
        int n = 0;
        for (int32_t yy = 0; layer && yy < layer->height; ++yy)
            for (int32_t x = 0; x < layer->width; ++x) n += (WrenImagePixel(layer, x, yy) >> 24) != 0;
        WrenImageFree(layer);
        return n;
    };
    EXPECT_GT(painted(), 10) << "the stroke is on the canvas";
    f.click(kColourMixerClear);
    EXPECT_EQ(painted(), 0) << "Clear empties it";
}

// The chips as a byte stream out of the plug-in and back into it, replaced or appended.
TEST(ColourPage, ChipsGoOutAndComeBackThroughTheExchangeStream) {
    ColourFixture f;
    const std::string path = f.programDir.file("chips.stream");
    const std::vector<uint32_t> mine{0x0000FF, 0x00FF00, 0xFF0000};
    std::vector<uint32_t> list{3};
    list.insert(list.end(), mine.begin(), mine.end());
    PaintContextSetColourChips(f.context, list.data());

    StolidStream* out = bfOpenFile(path.c_str(), BF_MODE_WRITE);
    EXPECT_TRUE(PaintChipsExchange(f.context, kChipsFormat, false, out));
    bfDestroy(out);
    EXPECT_EQ(fileBytes(path).size(), 4u + 10 * 3);
    EXPECT_FALSE(PaintChipsExchange(f.context, kChipsAppendFormat, false, nullptr)) << "no append format going out";
    EXPECT_FALSE(PaintChipsExchange(f.context, 0x2FE00010, true, nullptr));

    f.click(kColourResetChips);
    StolidStream* in = bfOpenFile(path.c_str(), BF_MODE_READ);
    EXPECT_TRUE(PaintChipsExchange(f.context, kChipsFormat, true, in));
    bfDestroy(in);
    EXPECT_EQ(f.chips(), mine);
    EXPECT_EQ(chipsOf(ReadChipsFile(*std::make_unique<ChipsDiskStore>(), f.chipsFile)), mine) << "and saved";

    in = bfOpenFile(path.c_str(), BF_MODE_READ);
    PaintChipsExchange(f.context, kChipsAppendFormat, true, in);
    bfDestroy(in);
    std::vector<uint32_t> twice = mine;
    twice.insert(twice.end(), mine.begin(), mine.end());
    EXPECT_EQ(f.chips(), twice);

    // Version 2: nothing changes.
    std::ofstream(path, std::ios::binary).write("\0\2\0\1\0\0\xFF\0\0\0\0\0\0\0", 14);
    in = bfOpenFile(path.c_str(), BF_MODE_READ);
    EXPECT_TRUE(PaintChipsExchange(f.context, kChipsFormat, true, in));
    bfDestroy(in);
    EXPECT_EQ(f.chips(), twice);
}
