// Style samples, style buttons, the styles page, the layout list with its
// stored thumbnails and sample cache, and the engine's menus, inside the
// running engine. Buttons are a recording stand-in for the button control:
// they keep each property they are given and the sample bitmap is read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "edit/style_transfer.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "edit_mode_switch.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "font_table.h"
#include "hwb32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "record_files.h"
#include "samples/font_menu_groups.h"
#include "samples/library_thumbnail.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/host/host_exchange.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/view/view_update.h"
#include "wrenmix.h"

using namespace harness;

namespace {

// ---- a button that records what it is given ----
struct Recorded {
    std::map<WPARAM, std::string> texts;  // captions (369) and tips (464)
    std::map<WPARAM, LPARAM> values;      // other properties
    std::map<WPARAM, int> counts;         // times each property was given
    int properties = 0;
};
// Holds one record per window handle. Indexing creates an empty record, so a button that was given
// nothing reads as having no texts and no values. A record outlives its window, and TearDown
// clears the map so that a reused handle does not inherit entries from an earlier test.
std::map<HWND, Recorded>& recorded() {
    static std::map<HWND, Recorded> r;
    return r;
}

// Plays the button control: message 0x40E hands over a property, its number in wParam and its
// value in lParam, and 0x416 asks for the picture rectangle. Both answer 1. Anything else,
// including a 0x416 without a rectangle, gets the default handling.
LRESULT CALLBACK recordingButton(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == 0x40E) {
        Recorded& r = recorded()[w];
        ++r.properties;
        ++r.counts[wp];
        // The text is copied at once, because the pointer need not stay valid after the message
        // returns. A null caption or tip is filed under values instead, and an earlier text of
        // that property then stays in texts.
        if ((wp == 369 || wp == 464) && lp) r.texts[wp] = reinterpret_cast<const char*>(lp);
        else r.values[wp] = lp;
        return 1;
    }
    if (m == 0x416 && lp) {  // the picture rectangle: the client area
        GetClientRect(w, reinterpret_cast<RECT*>(lp));
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// The window class is registered once for the whole process. Without the flag a second
// RegisterClassA with the same name would fail.
void registerRecordingButton() {
    static bool done = false;
    if (done) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingButton;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RecordingStyleButton";
    RegisterClassA(&wc);
    done = true;
}

// The button has no border, so its client area is exactly width by height. For a child window the
// menu argument carries the control id, which is what GetDlgItem looks up.
HWND makeButton(HWND parent, int id, int width, int height) {
    registerRecordingButton();
    return CreateWindowExA(0, "RecordingStyleButton", "", WS_CHILD, 0, 0, width, height, parent, HMENU(intptr_t(id)),
                           GetModuleHandleA(nullptr), nullptr);
}

// A painted button carries its sample as the window property SwatchBitmap, and null means that it
// has no picture. Tests compare and read this handle but do not delete it.
HBITMAP pictureOf(HWND button) { return static_cast<HBITMAP>(GetPropA(button, "SwatchBitmap")); }

// The 32-bit pixels of a bitmap, top row first (0 entries when unreadable).
std::vector<uint32_t> pixelsOf(HBITMAP bitmap, int* width = nullptr, int* height = nullptr) {
    BITMAP info{};
    // A null or stale handle ends here. The width and height are then left untouched, so callers
    // set them to 0 beforehand.
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = info.bmWidth;
    // The negative height asks GetDIBits for rows from the top down, which makes the first entry
    // the top left pixel. A positive height would put the bottom row first.
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    // Rows of 32-bit pixels need no padding, so pixel (x, y) is entry y * width + x: in a picture
    // 40 wide, x 3 on row 2 is entry 83.
    std::vector<uint32_t> px(size_t(info.bmWidth) * size_t(info.bmHeight));
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (width) *width = info.bmWidth;
    if (height) *height = info.bmHeight;
    return px;
}

// Drops the top byte, so that colours compare without their alpha: 0xFF707070 and 0x00707070 count
// as equal.
uint32_t rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }
// Counts the pixels that are not background. Tests use it to see that something was drawn without
// depending on the exact shape of the letters.
int differing(const std::vector<uint32_t>& px, uint32_t background) {
    int n = 0;
    for (uint32_t p : px) n += rgb(p) != rgb(background);
    return n;
}

// Gives a test a running engine with a current page and text element, an initialised panel and a
// registry file in a temporary folder. SetUp keeps a copy of the settings and the active flag, and
// TearDown puts both back. Other engine-wide state, such as LayoutDialogKeepText, has to be put
// back by the test that changes it.
class EngineStyles : public ::testing::Test {
protected:
    void SetUp() override {
        Host().clear();
        TundraClearMessageLog();
        TundraScriptMessageBox(1);
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        panel = engine->windows().cgDialog();
        CgMessageProc(panel, WM_INITDIALOG, 0, 0);
        DrainMessages();
        // The copy is taken after the panel's start-up messages have been handled, so it includes
        // whatever they changed in the settings.
        saved = CgSettings();
        savedActive = CgHostCommands().activeFlag;
        // Style button repaints do nothing while this flag is 0, so it has to be set before a test
        // asks for one.
        CgHostCommands().activeFlag = 1;
        EditSetMode(1);
        te = LayoutGetCurrentTE(page);
        LayoutSetCurTE(page, te);
        ASSERT_NE(te, nullptr);
        ASSERT_GT(CgFontTableCount(), 0);
        // From here on the record calls work on a file in the temporary folder, which lets a test
        // count exactly the templates it stored itself.
        RegSetDatabasePath(dir.file("velmor.reg").c_str());
    }
    // This also runs after a failed assertion, so it lifts the allocation limit that a test may
    // have left in force. Settings and flag are put back while the engine still exists, and the
    // custom controls are released after it is gone.
    void TearDown() override {
        RegSetDatabasePath(nullptr);
        CgHostCommands().activeFlag = savedActive;
        CgSettings() = saved;
        CgMemFailAtLeast(0);
        recorded().clear();
        engine.reset();
        CgReleaseCustomControls();
        TundraScriptMessageBox(0);
    }
    // The caret character's run, which gives the current slot.
    TE_RECORD* caret() { return EditGetCaretTE(page); }
    // Widens the characters one by one, with the closing zero (the + 1), into a buffer that lives
    // until the input call returns. It is meant for plain ASCII text, since no code page
    // conversion takes place.
    void typeText(const char* text) {
        const std::vector<uint16_t> wide(text, text + std::strlen(text) + 1);
        const uint16_t* s = wide.data();
        TextEntryInputForTest(s);
    }
    void TextEntryInputForTest(const uint16_t* s);
    // Returns at most 511 characters. The buffer starts zeroed, so a page that yields nothing
    // gives an empty string.
    std::string pageText() {
        char text[512] = {};
        CgGetPageText(page, text, sizeof text, 0);
        return text;
    }

    // Declared before the engine and therefore destroyed after it, so the folder with the registry
    // file outlives the engine even if TearDown did not reset it.
    td_test::TempDir dir;
    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    HWND panel = nullptr;
    EngineSettings saved{};
    int32_t savedActive = 0;
};

}  // namespace

// Wraps the input in one begin and end pair. The pointer is passed by the address of this
// function's own copy, so a change that TextEntryInput makes to it does not reach the caller.
void EngineStyles::TextEntryInputForTest(const uint16_t* s) {
    EditBeginUpdate(0);
    TextEntryInput(page, &s, nullptr, 0, nullptr);
    EditEndUpdate();
}

using StyleSamples = EngineStyles;
using StyleButtons = EngineStyles;
using LayoutList = EngineStyles;
using EngineMenus = EngineStyles;

// ---- samples ----

TEST_F(StyleSamples, ImagesShowTheirBackgroundAndTheText) {
    // An emptied custom string makes the default sample text fall back to "a". Once the string is
    // set, it is used as it stands.
    CgSettings().customString[0][0] = 0;
    EXPECT_STREQ(SampleDefaultText(), "a");
    std::strcpy(CgSettings().customString[0], "Ab");
    EXPECT_STREQ(SampleDefaultText(), "Ab");
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // A COLORREF keeps red in its low byte, while the image pixels have red in bits 16 to 23. The
    // channels are therefore swapped before comparing: COLORREF 0x00C8D0D4 becomes 0xD4D0C8.
    const uint32_t plainGrey = uint32_t(GetRValue(menu)) << 16 | uint32_t(GetGValue(menu)) << 8 | GetBValue(menu);
    struct Case {
        const char* what;
        int32_t scale;
        uint32_t background;
    } cases[] = {{"styled", 18, 0x707070u}, {"plain", -18, plainGrey}};
    // Both cases use the size 18 and differ in the sign alone. A positive scale gives the grey
    // 0x707070 with centred text, a negative one the menu colour with text starting at the left.
    for (const Case& c : cases) {
        // SAMPLE_TARGET_LINE stands in the place of a window handle. With it the call returns an
        // image of its own instead of putting a bitmap on a button, and the test has to free that
        // image.
        auto* image = static_cast<WrenImage*>(
            StyleRenderSampleText(reinterpret_cast<void*>(SAMPLE_TARGET_LINE), 0, 8, "HH", &c.scale, 0, 1));
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->width, 128);
        EXPECT_EQ(image->height, 24);
        std::vector<uint32_t> px(image->pixels, image->pixels + 128 * 24);
        EXPECT_EQ(rgb(px[0]), c.background) << c.what;
        EXPECT_GT(differing(px, c.background), 20) << c.what << ": the text is drawn";
        // The starting values lie outside the picture, so the first text pixel sets both ends. The
        // column is i % 128: pixel 300 is on row 2, column 44. With no text pixel at all they
        // would stay 128 and -1.
        int left = 128, right = -1;
        for (int i = 0; i < 128 * 24; ++i)
            if (rgb(px[size_t(i)]) != c.background) left = std::min(left, i % 128), right = std::max(right, i % 128);
        // The middle of the text may be off by 6 pixels, because letters rarely fill their cells
        // evenly. Text from column 50 to 80 has its middle at 65 and passes.
        if (c.scale > 0) EXPECT_NEAR((left + right) / 2, 64, 6) << c.what << ": centred " << left << ".." << right;
        else EXPECT_LT(left, 20) << c.what << ": from the left";
        WrenImageFree(image);
    }
}

TEST_F(StyleSamples, ButtonTargetsGetABitmapAndAHintUnlessPlain) {
    // A button's id is the base plus the slot, so base 1001 and slot 11 lead to 1012.
    HWND b = makeButton(panel, 1012, 40, 30);
    int32_t scale = 20;
    void* bitmap = StyleRenderSampleText(panel, 1001, 11, nullptr, &scale, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    // The returned handle is the very bitmap that was left on the button, so it must not be
    // deleted here as if it were a second copy.
    EXPECT_EQ(pictureOf(b), bitmap);
    int w = 0, h = 0;
    std::vector<uint32_t> px = pixelsOf(pictureOf(b), &w, &h);
    // The bitmap takes the size of the button's picture rectangle, which the recording button
    // reports as its client area.
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(rgb(px[0]), 0x707070u);
    char name[128] = "";
    // Text slots start at 8, so slot 11 is textStyle[11 - 8], entry 3. The lookup can give a
    // negative index for a font that is not found, and max then falls back to font 0.
    FontGetDisplayName(std::max(FontLookupIndex(page, nullptr, page->textStyle[3].txFont), 0), 0, name);
    EXPECT_EQ(recorded()[b].texts[464].substr(0, 1).empty(), false);
    EXPECT_NE(recorded()[b].texts[464].find(name), std::string::npos) << recorded()[b].texts[464];
    // Plain: no hint; the window itself with a negative base.
    recorded()[b].texts.clear();
    scale = -20;
    EXPECT_NE(StyleRenderSampleText(b, -1, 11, "x", &scale, 0, 0), nullptr);
    EXPECT_EQ(recorded()[b].texts.count(464), 0u);
    // A missing control and a failed clone give 0 and leave the picture.
    HBITMAP kept = pictureOf(b);
    // Slot 30 would need the control 1031, which this test did not create on the panel.
    EXPECT_EQ(StyleRenderSampleText(panel, 1001, 30, nullptr, &scale, 0, 0), nullptr);
    // Allocations of at least the page's used size now fail while smaller ones still succeed. That
    // makes the copy of the page fail without disturbing the small allocations around it.
    CgMemFailAtLeast(size_t(LayoutGetUsedBytes(page)));
    EXPECT_EQ(StyleRenderSampleText(panel, 1001, 11, nullptr, &scale, 0, 0), nullptr);
    CgMemFailAtLeast(0);
    // The same handle as before shows that a failed render neither removes nor replaces the
    // earlier picture.
    EXPECT_EQ(pictureOf(b), kept);
    DestroyWindow(b);
}

// ---- buttons ----

TEST_F(StyleButtons, AMaskRepaintsOnlyItsButtons) {
    // The ids run from 1001 to 1032 in slot order, so the index in this vector is the slot number.
    std::vector<HWND> buttons;
    for (int id = 1001; id <= 1032; ++id) buttons.push_back(makeButton(panel, id, 30, 24));
    // Bit n of the mask stands for slot n: 0x100 is bit 8, hence the button with id 1009 and no
    // other.
    EditRefreshStyleButtons(0x100, 0);
    DrainMessages();
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(pictureOf(buttons[size_t(s)]) != nullptr, s == 8) << "slot " << s;
    // A colour chip gets its fill and key colours (the key with its alpha).
    EditRefreshStyleButtons(0x1, 0);
    DrainMessages();
    EXPECT_EQ(recorded()[buttons[0]].values.count(117), 1u);
    ASSERT_EQ(recorded()[buttons[0]].values.count(127), 1u);
    // The top byte is the alpha, here 0x3F. The lower 24 bits hold the colour, which depends on
    // the style and is not checked.
    EXPECT_EQ(uint32_t(recorded()[buttons[0]].values[127]) & 0xFF000000u, 0x3F000000u);
    EXPECT_EQ(pictureOf(buttons[0]), nullptr);
    // Not active: nothing at all.
    CgHostCommands().activeFlag = 0;
    // The mask is bit 9, a slot that the earlier repaints did not touch, so a picture on this
    // button could only come from this call.
    EditRefreshStyleButtons(0x200, 0);
    EXPECT_EQ(pictureOf(buttons[9]), nullptr);
    for (HWND b : buttons) DestroyWindow(b);
}

TEST_F(StyleButtons, TheAttributePanelMarksChangedAndFreeSlots) {
    HWND label = makeButton(panel, 1040, 40, 30);
    for (int id = 1041; id <= 1044; ++id) makeButton(panel, id, 20, 20);
    TE_RECORD* run = caret();
    ASSERT_NE(run, nullptr);
    // The caption is the slot number plus one, so slot 9 reads "10". A plus sign follows when the
    // run differs from the stored style, and the free marker takes the place of the plus: the last
    // case changes the height too and still expects "10 FREE".
    struct Case {
        const char* what;
        int slot;
        bool freeSlot;
        int heightChange;
        const char* caption;
    } cases[] = {{"stored style", 9, false, 0, "10"},
                 {"changed style", 9, false, 6, "10+"},
                 {"free slot", 9, true, 6, "10 FREE"}};
    for (const Case& c : cases) {
        // The run is first made equal to the stored style: its slot, then the attributes (entry 9
        // - 8 = 1), then the colours. After that the height change is the one difference left, so
        // the caption depends on it and on the free bit.
        TxSetCGroup(run, c.slot);
        TECopyAttributes(run, &page->textStyle[c.slot - 8]);
        if (COLOR_RECORD* cr = LayoutGetTEColorRecord(page, run)) TextSlotFromColorRecord(page, cr, c.slot);
        run->txHeight = int16_t(run->txHeight + c.heightChange);
        // The bit number is the slot itself, not the slot minus 8: slot 9 is bit 0x200. Clearing
        // it in the other cases keeps the rows independent of their order.
        if (c.freeSlot) page->_freeStylesTE |= 1u << c.slot;
        else page->_freeStylesTE &= ~(1u << c.slot);
        AttributePanelRefresh();
        EXPECT_EQ(recorded()[label].texts[369], c.caption) << c.what;
    }
    EXPECT_NE(pictureOf(label), nullptr);
    EXPECT_STREQ(FreeSlotMarker(), " FREE");
}

TEST_F(StyleButtons, NumberMenusStopAtSixteenAndBreakColumns) {
    HMENU m = CreatePopupMenu();
    // The table is one entry longer than a menu may take, so the append has to stop by its own
    // limit and not by an end mark.
    int32_t full[17];
    for (int i = 0; i < 17; ++i) full[i] = 10 + i;  // no end mark within the table
    MenuAppendNumbers(m, 0, 9475, full);
    EXPECT_EQ(GetMenuItemCount(m), 16);
    char text[16];
    // Commands are numbered from the given base, so the last of 16 items is 9475 + 15 = 9490 and
    // shows 10 + 15 = 25.
    GetMenuStringA(m, 9490, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "25");
    DestroyMenu(m);
    m = CreatePopupMenu();
    // The -1 ends the list: 8 and 9 become items, and the 12 behind it is never reached.
    const int32_t ended[16] = {8, 9, -1, 12};
    MenuAppendNumbers(m, 0, 9450, ended);
    EXPECT_EQ(GetMenuItemCount(m), 2);
    DestroyMenu(m);
    int32_t size = 0;
    // The condition is the whole "or" expression: small panel buttons or double-byte mode, either
    // one, gives 40, and otherwise the size is 54.
    EXPECT_EQ(*StyleButtonSize(2, &size), CgPanelSmallButtons() || CgSwitches().dbcsMode ? 40 : 54);
}

// ---- the styles page ----

TEST_F(StyleButtons, TheStylesPageTakesDropsAndRepaintsWhenShown) {
    HWND page1 = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "CGStyles", panel,
                                    reinterpret_cast<DLGPROC>(&PageStylesProc), 0);
    ASSERT_NE(page1, nullptr);
    // Creating the dialog is enough to make it known as the current styles page, and destroying it
    // at the end of the test clears that again.
    EXPECT_EQ(StylesPageWindow(), page1);
    DrainMessages();
    // Replace button 1012 by a recording one.
    DestroyWindow(GetDlgItem(page1, 1012));
    // The replacement has the same id and parent, so the page finds it wherever it looks for 1012.
    HWND b = makeButton(page1, 1012, 30, 24);

    // A style record of slot 3's text half, dropped onto 1012: slot 11 takes it in one undo step.
    EditSetStyleTransferSlot(3);
    StyleTransferRecord record{};
    ASSERT_GE(EditGetStyleTransferRecord(page, &record), 0);
    // A height set by hand makes the drop visible: slot 3's record arrives in slot 11 with 77
    // instead of an unchanged copy.
    record.textAttributes.txHeight = 77;
    // Movable global memory has no fixed address, so it is locked for the copy and unlocked again
    // before the item takes it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
    std::memcpy(GlobalLock(block), &record, sizeof record);
    GlobalUnlock(block);
    ScrapbookItem item{};
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_DATA, block));
    // Lays out the notification as the page reads it: the standard header, then a registered
    // message with its two parameters. The item travels by address in lParam, so it has to stay
    // alive during the call.
    struct Notice {
        NMHDR header;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    } n{{b, 1012, 23}, CgEngine().messages[2], 5, reinterpret_cast<intptr_t>(&item)};
    // With wParam 5 the page answers whether it would take the item and marks it through
    // accept212. With wParam 1, further down, it performs the drop.
    EXPECT_EQ(SendMessageA(page1, WM_NOTIFY, 1012, reinterpret_cast<LPARAM>(&n)), 1);
    EXPECT_EQ(item.accept212, 1u);
    // Read after the question and before the drop, so the difference of 1 belongs to the drop
    // alone.
    const int32_t undoBefore = CgEngine().undoCount;
    n.wParam = 1;
    EXPECT_EQ(SendMessageA(page1, WM_NOTIFY, 1012, reinterpret_cast<LPARAM>(&n)), 1);
    EXPECT_EQ(page->textStyle[11 - 8].txHeight, 77);
    EXPECT_EQ(CgEngine().undoCount, undoBefore + 1);

    // A block smaller than a record changes nothing and answers 0.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 100);
    std::memset(GlobalLock(small), 0x11, 100);
    GlobalUnlock(small);
    ASSERT_TRUE(SB_ItemSetBlock(&item, SB_SLOT_DATA, small));
    // A byte copy of the page header is kept, so the comparison below catches a change to any
    // header field and not just to the style.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_HEADER_BYTES);
    EXPECT_EQ(SendMessageA(page1, WM_NOTIFY, 1012, reinterpret_cast<LPARAM>(&n)), 0);
    EXPECT_EQ(std::memcmp(before.data(), page, LAYOUT_HEADER_BYTES), 0);
    SB_Free(&item);

    // Hidden: a repaint waits, and runs once when the page is shown.
    SendMessageA(page1, 1148, 0, 0);
    // The old picture is taken off first, so one that appears later must come from the delayed
    // repaint.
    RemovePropA(b, "SwatchBitmap");
    EditRefreshStyleButtons(1u << 11, 0);
    EXPECT_EQ(pictureOf(b), nullptr);
    // The value is negative here, with the page hidden and a repaint waiting, and 1 once the page
    // is shown.
    EXPECT_LT(StylesPageVisible(), 0);
    SendMessageA(page1, 1147, 0, 0);
    DrainMessages();
    EXPECT_EQ(StylesPageVisible(), 1);
    EXPECT_NE(pictureOf(b), nullptr);
    DestroyWindow(page1);
    EXPECT_EQ(StylesPageWindow(), nullptr);
}

// ---- layout list ----

namespace {

// Builds a template record from the live page. The page is compacted first, so that its used bytes
// are the whole record, which also means the call changes the page's layout in memory. The type is
// set in the copy, and the fields that have meaning at run time only are zeroed there.
std::vector<uint8_t> storedCopy(LAYOUT_REC* page, uint16_t type) {
    LayoutCompact(page);
    std::vector<uint8_t> stored(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LayoutGetUsedBytes(page));
    auto* copy = reinterpret_cast<LAYOUT_REC*>(stored.data());
    copy->pTYPE = type;
    copy->frameImage = copy->pInfo = copy->rtValue = copy->curTE = copy->curGE = copy->aniBlock = copy->rtBlock = 0;
    return stored;
}

// List lines begin with the template number, so atoi reads it and ignores the name behind it.
// CB_SETCURSEL sends no notification to the parent, so a test has to call the preview or the
// dialog function itself afterwards. The result is the list index, or -1 when the number is not
// listed.
int selectNumber(HWND list, int number) {
    const int n = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char line[128] = {};
        SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        if (std::atoi(line) == number) {
            SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
            return i;
        }
    }
    return -1;
}

}  // namespace

TEST_F(LayoutList, TemplateBlocksThatDoNotFitLeaveThePage) {
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(page), reinterpret_cast<uint8_t*>(page) + LAYOUT_HEADER_BYTES);
    // One block is larger than the page can take and the other too small to be a page. Both must
    // be refused before anything is written.
    std::vector<uint8_t> big(300000, 0x5A), tiny(100, 0x5A);
    EXPECT_EQ(LayoutCopyTemplateBlock(page, big.data(), int64_t(big.size())), 0);
    EXPECT_EQ(LayoutCopyTemplateBlock(page, tiny.data(), int64_t(tiny.size())), 0);
    EXPECT_EQ(std::memcmp(before.data(), page, LAYOUT_HEADER_BYTES), 0);
    // The copy has its run-time fields zeroed, so a frame image that is still there after the copy
    // must be the page's own.
    std::vector<uint8_t> good = storedCopy(page, 1);
    EXPECT_EQ(LayoutCopyTemplateBlock(page, good.data(), int64_t(good.size())), 1);
    EXPECT_EQ(page->pTYPE, 1);
    EXPECT_NE(LayoutGetFrameImage(page), nullptr);  // run-time fields kept
}

TEST_F(LayoutList, PreviewsRenderOnceThenComeFromTheRegistry) {
    std::vector<uint8_t> t = storedCopy(page, 0);
    // Record kind 1 holds templates by number and kind 12 their thumbnails, under the same number.
    ASSERT_TRUE(RegPutRecord(1, 41, "first", t.data(), int32_t(t.size())));
    ASSERT_TRUE(RegPutRecord(1, 42, "second", t.data(), int32_t(t.size())));
    // 42 has a stored block that claims more pixels than it holds.
    std::vector<uint32_t> lying = {0x11223344u, 0x55667788u, 1, 1000, 1000, 100};
    // The block is 25 words, exactly the 100 bytes it is stored with, yet it claims 1000 by 1000
    // pixels. Its plain length is consistent, so the reader has to check the picture size against
    // the data.
    lying.resize(25, 0);
    ASSERT_TRUE(RegPutRecord(12, 42, "42", lying.data(), 100));
    HWND control = engine->windows().control();
    HWND list = GetDlgItem(control, 1221);
    LayoutListRefill(control);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
    LayoutPreviewState state{-1, 1, 0, 10, 10};
    const int32_t renders = LayoutPreviewRenders();
    struct Step {
        // Template 41 is rendered at first sight and then read back, also after another choice in
        // between. Template 42 is rendered once because its stored block is refused, and its
        // second visit finds the good thumbnail that replaced it. That makes two renders in five
        // steps.
        int number;
        int newRenders;
    } steps[] = {{41, 1}, {41, 0}, {42, 1}, {41, 0}, {42, 0}};
    for (const Step& s : steps) {
        ASSERT_GE(selectNumber(list, s.number), 0);
        const int32_t was = LayoutPreviewRenders();
        LayoutListPreview(page, &state, 10, 10);
        EXPECT_EQ(LayoutPreviewRenders() - was, s.newRenders) << s.number;
    }
    EXPECT_EQ(LayoutPreviewRenders() - renders, 2);
    int32_t size = 0;
    // Reading the record from the registry shows that the render really replaced the bad block.
    // The view is checked before the record's memory is given back.
    void* stored = RegGetRecord(12, 42, nullptr, &size);
    ASSERT_NE(stored, nullptr);
    LibraryThumbnailView view{};
    EXPECT_EQ(LibraryThumbnailRead(stored, size_t(size), CgEngine().thumbnailWidth, CgEngine().thumbnailHeight, &view), 1);
    EXPECT_EQ(view.width, CgEngine().thumbnailWidth);
    RegFreeMem(stored);
    EXPECT_NE(PreviewWindowImage(), nullptr);
}

TEST_F(LayoutList, ChoosingATemplateSwapsThePageAndCanKeepItsText) {
    typeText("Kept");
    std::vector<uint8_t> t = storedCopy(page, 1);
    // With 0 in the record, the 43 expected on the page can only come from the number that was
    // chosen.
    reinterpret_cast<LAYOUT_REC*>(t.data())->pLAYOUT = 0;
    ASSERT_TRUE(RegPutRecord(1, 43, "roll", t.data(), int32_t(t.size())));
    // The page starts with another type and number than the template, so that both changes can be
    // seen.
    page->pTYPE = 0;
    page->pLAYOUT = 7;
    HWND control = engine->windows().control();
    HWND list = GetDlgItem(control, 1221);
    LayoutListRefill(control);
    // With this flag at 0 the template changes without a question. The test that refuses the
    // change sets it to 1.
    CgSettings().cgFlags[3] = 0;
    LayoutDialogKeepText() = 1;
    ASSERT_GE(selectNumber(list, 43), 0);
    CgLayoutDialog(control, page, CBN_CLOSEUP);
    EXPECT_EQ(page->pLAYOUT, 43);
    EXPECT_EQ(page->pTYPE, 1);
    EXPECT_NE(pageText().find("Kept"), std::string::npos) << pageText();
    // The host's checksum is one above the page's own, so comparing the two finds them different
    // after the swap.
    EXPECT_EQ(HostExchangeCrc(), LayoutComputeCRC(page) + 1);
    LayoutDialogKeepText() = 0;
}

TEST_F(LayoutList, RefusingTheQuestionKeepsThePage) {
    std::vector<uint8_t> t = storedCopy(page, 1);
    ASSERT_TRUE(RegPutRecord(1, 44, "roll", t.data(), int32_t(t.size())));
    // The page's own template 7 is stored as well, so the list has a line to go back to after the
    // refusal.
    ASSERT_TRUE(RegPutRecord(1, 7, "own", t.data(), int32_t(t.size())));
    page->pTYPE = 0;
    page->pLAYOUT = 7;
    HWND control = engine->windows().control();
    HWND list = GetDlgItem(control, 1221);
    LayoutListRefill(control);
    CgSettings().cgFlags[3] = 1;
    ASSERT_GE(selectNumber(list, 44), 0);
    // The question is answered Cancel as soon as it shows.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        // The choice does not return until the question is answered, so the answer has to come
        // from the dialog's own message loop, which delivers this timer. It fires every 50 ms
        // until the window exists, then stops itself. Posting the Cancel lets the callback finish
        // before the dialog closes.
        if (HWND d = FindWindowA(nullptr, "Change Template")) {
            KillTimer(nullptr, id);
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        }
    });
    CgLayoutDialog(control, page, CBN_CLOSEUP);
    EXPECT_EQ(page->pLAYOUT, 7);
    EXPECT_EQ(page->pTYPE, 0);
    char line[64] = {};
    // The selected line is read back as well, because the list was already on 44 and has to return
    // to the page's number.
    SendMessageA(list, CB_GETLBTEXT, WPARAM(SendMessageA(list, CB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::atoi(line), 7);
}

TEST_F(LayoutList, TheSampleCacheKeepsSamplesWhileTheFontsStayTheSame) {
    SampleCacheClose();
    SampleCacheOpen(CgModuleInstance(), nullptr);
    const int16_t code = FontIndexToCode(page, 0);
    // Closing and opening again with the same fonts keeps the stored samples, so the restart step
    // reads. Opening while already open, or with a changed font table, drops them, so those steps
    // render anew.
    struct Step {
        const char* what;
        int reopen;  // 0 none, 1 reopen while open, 2 restart (close, open), 3 restart with another font table
        int source;  // 1 read, 2 rendered
    } steps[] = {{"first", 0, 2},         {"again", 0, 1},           {"restart", 2, 1},
                 {"reopened", 1, 2},      {"again", 0, 1},           {"other fonts", 3, 2}};
    const char first = CgFontTable()[0].name[0];
    for (const Step& s : steps) {
        if (s.reopen == 1) SampleCacheOpen(CgModuleInstance(), nullptr);
        if (s.reopen >= 2) {
            SampleCacheClose();
            // Flipping bit 0x20 changes one character of the first font name, as from A to a. It
            // is done between close and open, so that the opening cache meets a different table.
            // The name is put back at the end because later tests share it.
            if (s.reopen == 3) CgFontTable()[0].name[0] = char(first ^ 0x20);
            SampleCacheOpen(CgModuleInstance(), nullptr);
        }
        HBITMAP b = static_cast<HBITMAP>(SampleCacheImage(0, 8, code));
        ASSERT_NE(b, nullptr) << s.what;
        EXPECT_EQ(SampleCacheLastSource(), s.source) << s.what;
        int w = 0, h = 0;
        pixelsOf(b, &w, &h);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, SampleCacheHeight());
        // The test deletes the bitmap of each request, whether it was read or rendered.
        DeleteObject(b);
    }
    CgFontTable()[0].name[0] = first;
}

// ---- menus ----

namespace {

// Gives an empty string for an item without text, such as a separator, or for a position that does
// not exist.
std::string itemText(HMENU m, int position) {
    char text[128] = {};
    GetMenuStringA(m, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}
// GetMenuState answers with all bits set for a position that does not exist, so such a position
// reads as greyed too.
bool greyed(HMENU m, int position) { return (GetMenuState(m, UINT(position), MF_BYPOSITION) & MF_GRAYED) != 0; }

}  // namespace

TEST_F(EngineMenus, OnlyTheEnginesMenusArePrepared) {
    HMENU foreign = CreatePopupMenu();
    AppendMenuA(foreign, MF_STRING, 5, "x");
    // A refused menu must also stay as it was, which the item count of 1 shows.
    EXPECT_EQ(CgPrepareMenu(foreign), 0);
    EXPECT_EQ(GetMenuItemCount(foreign), 1);
    DestroyMenu(foreign);
    EXPECT_EQ(CgPrepareMenu(nullptr), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CgPrepareMenu(CgEngine().menus[i]), 1) << i;
    EXPECT_EQ(CgPrepareMenu(CgEngine().popupMenu), 1);
    // Character Map: text and pick modes only.
    HMENU edit = static_cast<HMENU>(CgEngine().menus[1]);
    EditSetMode(4);
    CgPrepareMenu(edit);
    EXPECT_TRUE(GetMenuState(edit, 141, MF_BYCOMMAND) & MF_GRAYED);
    EditSetMode(1);
    CgPrepareMenu(edit);
    EXPECT_FALSE(GetMenuState(edit, 141, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(EngineMenus, ElementItemsFollowModeLayerAndElement) {
    ASSERT_TRUE(LayoutAllocGEAfter(page, LayoutLastGEIndex(page)));
    // The last index is asked for again after the allocation, so this is the new element and not
    // the one before it.
    GE_RECORD* ge = LayoutGetGEByIndex(page, LayoutLastGEIndex(page));
    ge->gPrimitive = 10;
    ge->gSize[0] = ge->gSize[1] = 50;
    LayoutSetCurGE(page, ge);
    // The popup menu holds the same items ten positions further on: Constrain is item 3 in the
    // menu and item 13 in the popup.
    for (int b : {0, 10}) {
        HMENU m = static_cast<HMENU>(b ? CgEngine().popupMenu : CgEngine().menus[2]);
        EditSetMode(2);  // pick mode with a polygon
        CgPrepareMenu(m);
        HMENU constrain = GetSubMenu(m, b + 3);
        ASSERT_NE(constrain, nullptr);
        EXPECT_EQ(GetMenuItemCount(constrain), 2);
        EXPECT_EQ(itemText(constrain, 0), "Default Path");
        EXPECT_EQ(itemText(constrain, 1), "Circle");
        EXPECT_EQ(itemText(m, b + 3), "Constrain");
        EXPECT_TRUE(greyed(m, b + 4));
        EXPECT_TRUE(GetMenuState(m, 375, MF_BYCOMMAND) & MF_GRAYED);
        // Layer 0 leaves nothing to push towards and layer 9 nothing to pull towards, so one
        // command is greyed at each end and neither in between.
        struct Layer {
            int16_t layer;
            bool pushGrey, pullGrey;
        } layers[] = {{0, true, false}, {9, false, true}, {4, false, false}};
        for (const Layer& l : layers) {
            page->xLayer = l.layer;
            EditSetMode(1);
            CgPrepareMenu(m);
            HMENU lc = GetSubMenu(m, b + 7);
            ASSERT_NE(lc, nullptr);
            EXPECT_EQ(greyed(lc, 0), l.pushGrey) << l.layer;
            EXPECT_EQ(greyed(lc, 1), l.pullGrey) << l.layer;
        }
        page->xLayer = 0;
        // Text mode: the text items; no names in the index greys NewsEdit Names.
        CgPrepareMenu(m);
        // The submenu is fetched again after each preparation, because its items change with the
        // mode and an older handle may no longer be the one in use.
        constrain = GetSubMenu(m, b + 3);
        EXPECT_EQ(itemText(constrain, 1), "Word Wrap");
        EXPECT_TRUE(greyed(m, b + 8));
        EXPECT_TRUE(greyed(m, b));  // Bring to Front in text mode
        EditSetMode(4);
        CgPrepareMenu(m);
        EXPECT_EQ(itemText(GetSubMenu(m, b + 3), 0), "Align to Grid");
        EXPECT_FALSE(greyed(m, b));
        EXPECT_TRUE(greyed(m, b + 5));
    }
}

TEST_F(EngineMenus, TheAttributesMenuIsRebuiltForTheMode) {
    HMENU m = static_cast<HMENU>(CgEngine().menus[3]);
    CgSettings().hideFontFaceMenu = 0;
    CgSettingsState().showFontFaces = 0;
    EditSetMode(1);
    EXPECT_EQ(CgPrepareMenu(m), 1);
    const char* titles[] = {"Font", "Size", "Shadow", "Edging"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(itemText(m, i), titles[i]);
    HMENU fonts = GetSubMenu(m, 0);
    EXPECT_EQ(itemText(fonts, 0), "Show Font Faces");
    EXPECT_GE(GetMenuItemCount(fonts), 3);
    // Every font has its command somewhere in the menu.
    for (int i = 0; i < CgFontTableCount(); ++i) {
        char t[128] = {};
        // A search by command also goes through submenus, so a font is found whether it stands in
        // the font menu itself or in a group below it.
        EXPECT_GT(GetMenuStringA(fonts, UINT(9500 + i), t, sizeof t, MF_BYCOMMAND), 0) << i;
    }
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m, 1)), MenuNumberCount(CgSettings().presets[0]));
    EditSetMode(4);
    CgPrepareMenu(m);
    EXPECT_EQ(itemText(m, 0), "Graphic");
    EXPECT_EQ(itemText(m, 1), "Render");
    HMENU kinds = GetSubMenu(m, 0);
    char t[64] = {};
    EXPECT_GT(GetMenuStringA(kinds, 9508, t, sizeof t, MF_BYCOMMAND), 0);  // Wedge
    EXPECT_EQ(GetMenuStringA(kinds, 9512, t, sizeof t, MF_BYCOMMAND), 0);  // Text in a Box left out
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m, 1)), 2);
}

TEST_F(EngineMenus, FontFacesShowSamplePictures) {
    HMENU m = static_cast<HMENU>(CgEngine().menus[3]);
    CgSettingsState().showFontFaces = 1;
    EditSetMode(1);
    CgPrepareMenu(m);
    HMENU fonts = GetSubMenu(m, 0);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // TRUE makes the 2 a position and not a command number. It lies past the first item, Show Font
    // Faces, among the fonts.
    ASSERT_TRUE(GetMenuItemInfoA(fonts, 2, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_BITMAP);
    CgSettingsState().showFontFaces = 0;
}

namespace {

// CgRunDialog asks the procedure before there is a window, with a null handle and command 2999.
// The answer 1 makes it create the dialog and return at once.
intptr_t modelessPage(void* w, uint32_t m, uintptr_t wp, intptr_t) {
    if (m == WM_COMMAND && wp == 2999 && !w) return 1;  // asks to run modeless
    return m == WM_INITDIALOG ? 1 : 0;
}
// Answers 0 to the early question and so runs modal. It ends itself during WM_INITDIALOG with the
// start parameter as its result, so no user input is needed.
intptr_t modalPage(void* w, uint32_t m, uintptr_t, intptr_t lp) {
    if (m == WM_INITDIALOG) {
        EndDialog(static_cast<HWND>(w), lp);
        return 1;
    }
    return 0;
}

}  // namespace

TEST_F(StyleButtons, DialogsRunModelessWhenTheirProcedureAsks) {
    void* window = nullptr;
    // A modeless run returns 0 and hands the window back through the pointer. The caller then owns
    // it and destroys it.
    EXPECT_EQ(CgRunDialog(&window, panel, "Q_LAYOUTDLG", modelessPage, 0), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(static_cast<HWND>(window)));
    DestroyWindow(static_cast<HWND>(window));
    // Modal: the dialog's own result, with or without a place for a window.
    void* none = nullptr;
    EXPECT_EQ(CgRunDialog(&none, panel, "Q_LAYOUTDLG", modalPage, 7), 7);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CgRunDialog(nullptr, panel, "Q_LAYOUTDLG", modalPage, 9), 9);
}

TEST_F(LayoutList, AShortSampleRecordIsRenderedAndWrittenAgain) {
    SampleCacheClose();
    SampleCacheOpen(CgModuleInstance(), nullptr);
    // Takes the second font, or font 0 when the table has just one, since 1 % 1 is 0.
    const int16_t code = FontIndexToCode(page, 1 % CgFontTableCount());
    const int32_t font = 1 % CgFontTableCount();
    DeleteObject(static_cast<HGDIOBJ>(SampleCacheImage(font, 9, code)));
    ASSERT_EQ(SampleCacheLastSource(), 2);
    // A damaged record (of another sample height) becomes the newest of that key.
    SampleCacheClose();
    char dir[MAX_PATH] = "";
    ASSERT_GT(GetEnvironmentVariableA("TD_WORK_DIR", dir, sizeof dir), 0u);
    const std::string path = std::string(dir) + "\\qcgcirc.dat";
    const int h = CacheFileOpen(nullptr, path.c_str(), 512);
    ASSERT_GE(h, 0);
    // Ten rows of 512 bytes, 128 pixels of 4 bytes each, make 5120 bytes, which do not match the
    // present sample height.
    std::vector<uint8_t> shortRecord(512 * 10, 0x33);
    // The key is built as font, slot and font code with commas between, the same three values that
    // are passed to SampleCacheImage: font 1 with code 3 would be "1,9,3".
    const std::string key = std::to_string(font) + ",9," + std::to_string(code);
    ASSERT_GT(CacheFileWrite(h, nullptr, key.c_str(), shortRecord.data(), int32_t(shortRecord.size())), 0);
    // The file is closed before the cache opens it again, so the added record is complete when it
    // is read.
    CacheFileClose(h);
    SampleCacheOpen(CgModuleInstance(), nullptr);  // same fonts: the file is kept
    HBITMAP b = static_cast<HBITMAP>(SampleCacheImage(font, 9, code));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SampleCacheLastSource(), 2) << "rendered again";
    int w = 0, hgt = 0;
    pixelsOf(b, &w, &hgt);
    EXPECT_EQ(hgt, SampleCacheHeight());
    DeleteObject(b);
    DeleteObject(static_cast<HGDIOBJ>(SampleCacheImage(font, 9, code)));
    EXPECT_EQ(SampleCacheLastSource(), 1) << "the rewritten record is read";
}

// The styles page repaints every style button on its command 1215, and a repaint
// tells the styles page to refresh: the page's own repaint covers that request,
// so one repaint paints each button once or twice (not a repaint inside a repaint
// until the stack runs out). The page is a bare dialog on the styles page's
// procedure with recording buttons; a relay in front of it lets at most four
// 1215s nest.
namespace {

int g_reloadDepth = 0, g_reloadMaxDepth = 0;
WNDPROC g_stylesPageProc = nullptr;
LRESULT CALLBACK stylesPageRelay(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 1215) {
        // At the limit the command is answered without being passed on, so an endless chain of
        // repaints ends in a failed check.
        if (g_reloadDepth >= 4) return 1;
        ++g_reloadDepth;
        // The depth falls back after each call, so the deepest nesting is kept separately for the
        // test to read.
        g_reloadMaxDepth = std::max(g_reloadMaxDepth, g_reloadDepth);
        const LRESULT r = CallWindowProcA(g_stylesPageProc, w, m, wp, lp);
        --g_reloadDepth;
        return r;
    }
    return CallWindowProcA(g_stylesPageProc, w, m, wp, lp);
}

}  // namespace

TEST_F(StyleButtons, ARepaintFromTheStylesPagePaintsEachButtonOnce) {
    // A dialog template needs three words after its fixed part. Zeros there mean no menu, the
    // standard dialog class and no title, and the item count of 0 leaves the dialog without
    // controls.
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } bare{{WS_CHILD, 0, 0, 0, 0, 200, 100}, 0, 0, 0};
    HWND styles = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &bare.t, panel,
                                             reinterpret_cast<DLGPROC>(PageStylesProc), 0);
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(StylesPageWindow(), styles);
    // This button is slot 9 on the panel. Its paint count is the one checked, while the 32 buttons
    // on the styles page give the repaint something to paint there.
    HWND onPanel = makeButton(panel, 1010, 30, 24);
    for (int id = 1001; id <= 1032; ++id) makeButton(styles, id, 40, 30);
    // The relay is put in place before the messages are drained, so that the first posted 1215
    // already passes through it.
    g_stylesPageProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(styles, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(stylesPageRelay)));
    DrainMessages();  // the page's first 1215, posted when it starts
    struct Case {
        const char* what;
        int full;
    } cases[] = {{"the page's own repaint", -1}, {"a repaint of the attribute windows", 1}, {"a plain repaint", 0}};
    for (const Case& c : cases) {
        // The counts start over for each case, so paints from the start-up or from an earlier case
        // do not add to the limit of 2.
        recorded()[onPanel].counts.clear();
        g_reloadMaxDepth = 0;
        if (c.full < 0) SendMessageA(styles, WM_COMMAND, 1215, 0);
        else EditRefreshStyleButtons(0xFFFFFFFFu, c.full);
        DrainMessages();
        // One refresh inside another is allowed, as the repaint tells the page to refresh once. A
        // depth of 3 or 4 means that the inner refresh started a repaint again.
        EXPECT_LE(g_reloadMaxDepth, 2) << c.what << ": the styles page's refresh ran inside its own";
        EXPECT_GE(recorded()[onPanel].counts[0x5172], 1) << c.what << ": the sample is painted";
        EXPECT_LE(recorded()[onPanel].counts[0x5172], 2) << c.what << ": painted again and again";
    }
    DestroyWindow(styles);
    EXPECT_EQ(StylesPageWindow(), nullptr);
}
