// The specs window and its colour edit and background pages over the
// engine's page: pages opened from their templates, driven by control and
// picker messages, the page record read back through the colour accessors.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colour_access.h"
#include "editor_state.h"
#include "engine_harness.h"
#include "engine_settings.h"
#include "huechooser.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "stylepages/win32/style_pages.h"
#include "tundra32_tabs.h"
#include "tundra32_tracking.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/host/host_commands.h"
#include "window/specs/specs_tab.h"
#include "window/strings.h"

using namespace harness;

namespace {

// The page tests start an engine, open one dialog template over its current layout, play the
// messages a user's clicks would send, and then read the layout record through the colour
// accessors. The base fixture owns the engine, a hidden host window and the open dialog. Page
// state such as the selected part lives outside the dialog in the kept structures, so it survives
// a close and the derived fixtures reset it before each test. The tab window tests build the whole
// window on the same host, or ask for its page table directly.
enum : int { XPAR_TOP = 1260, XPAR_BOTTOM = 1270, START = 1280, END = 1290, ANGLE = 1300 };

class SpecsPageFixture : public ::testing::Test {
protected:
    // The hooks and the option word are saved once the engine is running, so a test may change
    // them freely and TearDown puts back the values the engine started with.
    void SetUp() override {
        Host().clear();
        InstallHostCallbacks();
        engine = std::make_unique<RunningEngine>();
        page = CgCurrentLayout();
        ASSERT_NE(page, nullptr);
        // The input mode decides what the colour page edits: in free-text mode it is the caret's
        // text element, while the graphic test below switches to object mode to get kind 3.
        page->pInputMode = EDIT_INPUT_FREE_TEXT;
        te = EditGetCaretTE(page);
        ASSERT_NE(te, nullptr);
        // Clears this one flag and keeps the others; the cast brings the complement, which is an
        // int, back to the width of the byte.
        te->txSCaps &= uint8_t(~TX_NEWSTYLE);
        savedHooks = SpecsHooks();
        savedOptions = CgEngine().options;
        host = CreateWindowExA(0, "STATIC", "specs", WS_POPUP, 0, 0, 800, 200, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The dialog goes while the engine still runs, because closing a page can write to the
        // engine: the colour page stores its picker channel in the settings at that moment.
        if (dialog) DestroyWindow(dialog);
        DestroyWindow(host);
        SpecsHooks() = savedHooks;
        CgEngine().options = savedOptions;
        engine.reset();
        CgReleaseCustomControls();
    }
    // Overwrites the dialog handle, so a test that opens a page twice destroys the first one
    // itself. The assertion leaves only this helper, not the calling test.
    void open(const char* name, SpecsPageProc proc) {
        dialog = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), name, host,
                                    reinterpret_cast<DLGPROC>(proc), 0);
        ASSERT_NE(dialog, nullptr);
        // Lets messages posted during creation run, so a test starts from a settled page.
        DrainMessages();
    }
    // SendMessage returns after the page has handled the command, so results can be checked on the
    // next line. The last argument is 0, so no control handle is passed.
    void command(int id, int code = 0) { SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0); }
    // The value must be in the control before the notification goes out, because the page reads it
    // back from there. Code 4 is the one the position and picker controls are driven with here.
    void position(int id, int value, int code = 4) {
        StylePosSet(dialog, id, value);
        command(id, code);
    }
    // Plays a pick by leaving the colour in the kept state and then sending the picker's
    // notification. The colour has red in its low byte: 0x00302010 arrives as red 0x10, green
    // 0x20, blue 0x30.
    void picked(uint32_t colour) {
        ColourEditKept().colour = colour;
        command(1405, 4);
    }
    // Part 0 is the top colour and part 1 the bottom one. A missing entry comes back as all zeros,
    // which looks the same as black.
    RGBX face(int part) {
        const RGBX* c = LayoutFindColorEntry(page, te, 0, part);
        return c ? *c : RGBX{};
    }

    std::unique_ptr<RunningEngine> engine;
    LAYOUT_REC* page = nullptr;
    TE_RECORD* te = nullptr;
    HWND host = nullptr, dialog = nullptr;
    SpecsPageHooks savedHooks{};
    uint32_t savedOptions = 0;
};

// ---- the colour edit page ----

class ColourEditPage : public SpecsPageFixture {
protected:
    // Gives both parts one opaque colour without texture. Part 2 addresses parts 0 and 1 together,
    // and a transparency of 0 is opaque while 255 is fully transparent.
    void SetUp() override {
        SpecsPageFixture::SetUp();
        ColourEditKept() = ColourEditState{};
        LayoutSetColorRGB(page, te, 0, 2, 40, 50, 60);
        LayoutSetColorXpar(page, te, 0, 2, 0);
        LayoutSetColorTexture(page, te, 0, 0);
    }
    void openPage() { open("Q_COLOREDIT", PageColourEditProc); }
};

TEST_F(ColourEditPage, AFlatFaceOpensSolidAndThePickerChangesBothParts) {
    // Part 0 is asked for on purpose: since the two parts are equal, the page must override it
    // with 2, which edits both.
    ColourEditKept().part = 0;
    openPage();
    EXPECT_EQ(ColourEditKept().part, 2);
    EXPECT_EQ(ColourEditKept().window, dialog);
    picked(0x00302010);
    for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(face(part).r, 0x10) << part;
        EXPECT_EQ(face(part).b, 0x30) << part;
    }
    // The part button steps to "TOP"; a pick then changes the first part alone.
    command(1201);
    EXPECT_EQ(ColourEditKept().part, 0);
    picked(0x000000FF);
    EXPECT_EQ(face(0).r, 0xFF);
    EXPECT_EQ(face(1).r, 0x10);
    // Parts that differ open as "TOP" the next time.
    DestroyWindow(dialog);
    // The reverse of the opening above: 2 is asked for, but the parts now differ in red (0xFF
    // against 0x10), so the page must fall back to part 0.
    ColourEditKept().part = 2;
    openPage();
    EXPECT_EQ(ColourEditKept().part, 0);
}

TEST_F(ColourEditPage, UnitsAndTheGradientRules) {
    openPage();
    struct Case {
        int percent, stored;
    };
    // Percentages are stored on a scale of 0 to 255 and rounded: 50 gives 127.5, stored as 128.
    // The range ends must map exactly to 0 and 255.
    for (const Case& c : {Case{50, 128}, Case{100, 255}, Case{0, 0}}) {
        position(XPAR_TOP, c.percent);
        EXPECT_EQ(LayoutGetColorXpar(page, te, 0, 0), c.stored) << c.percent;
    }
    position(ANGLE, 45);
    // The stored angle is twice the one shown, so 45 becomes 90.
    EXPECT_EQ(LayoutGetColorAngle(page, te, 0), 90);

    int start = 0, end = 0;
    position(START, 30);
    position(END, 60);  // above the start: the start follows
    LayoutGetColorWhere(page, te, 0, &start, &end);
    EXPECT_EQ(StylePosGet(dialog, START), 60);
    // 60 percent of 255 is 153. The end may not lie above the start, so setting the end to 60
    // pulls the start up from 30 to the same value.
    EXPECT_EQ(start, 153);
    EXPECT_EQ(end, 153);
    command(1257);  // constrain the gradient
    // Without the constraint a start of 80 over an end of 60 would be allowed, so the end moving
    // to 80 (204 of 255) shows that the switch works.
    position(START, 80);
    LayoutGetColorWhere(page, te, 0, &start, &end);
    EXPECT_EQ(StylePosGet(dialog, END), 80);
    EXPECT_EQ(end, 204);
    // The switch outlives the page.
    DestroyWindow(dialog);
    // Cleared so that TearDown does not destroy the same window a second time.
    dialog = nullptr;
    EXPECT_TRUE(ColourEditKept().constrainWhere);
    EXPECT_EQ(ColourEditKept().window, nullptr);
}

TEST_F(ColourEditPage, InvisibleColoursTurnOpaqueOnAPickAndBlackResetsAll) {
    // Starts from a fully transparent colour with unusual gradient ends and angle, so that both
    // the pick and the later reset have something visible to change.
    LayoutSetColorXpar(page, te, 0, 2, 255);
    LayoutSetColorWhere(page, te, 0, 10, 5);
    LayoutSetColorAngle(page, te, 0, 60);
    openPage();
    ASSERT_EQ(StylePosGet(dialog, XPAR_TOP), 100);
    picked(0x00112233);
    // A pick on a colour at 100 percent transparency would otherwise show nothing, so the page
    // makes both parts opaque and updates its position controls to match.
    EXPECT_EQ(LayoutGetColorXpar(page, te, 0, 0), 0);
    EXPECT_EQ(LayoutGetColorXpar(page, te, 0, 1), 0);
    EXPECT_EQ(StylePosGet(dialog, XPAR_BOTTOM), 0);

    // " VIDEO" on over an opaque colour makes it fully transparent.
    CheckDlgButton(dialog, 1403, BST_CHECKED);
    command(1403);
    EXPECT_EQ(LayoutGetColorXpar(page, te, 0, 1), 255);
    EXPECT_TRUE(LayoutGetColorTexture(page, te, 0) & 0x40);

    // Moves from both parts to part 0, so that the black button is seen to return the page to part
    // 2 and to reset both colours.
    command(1201);
    command(1251);
    EXPECT_EQ(ColourEditKept().part, 2);
    int start = 0, end = 0;
    LayoutGetColorWhere(page, te, 0, &start, &end);
    // Black also restores the gradient ends to 192 and 64, sets the angle to 0 and clears the 0x40
    // bit that the switch had set.
    EXPECT_EQ(start, 192);
    EXPECT_EQ(end, 64);
    EXPECT_EQ(LayoutGetColorAngle(page, te, 0), 0);
    EXPECT_FALSE(LayoutGetColorTexture(page, te, 0) & 0x40);
    for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(face(part).r + face(part).g + face(part).b, 0) << part;
        EXPECT_EQ(LayoutGetColorXpar(page, te, 0, part), 0) << part;
    }
}

TEST_F(ColourEditPage, EnableOffAndOnBringsTheTextureWordBack) {
    // The low six bits hold the texture index and the rest are options: 0x2185 splits into index 5
    // and 0x2180.
    LayoutSetColorTexture(page, te, 0, 0x2185);  // index 5, tint, invert, object mapping
    openPage();
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1411), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1244), BST_CHECKED);
    // The check mark is not touched beforehand: the page takes each of these commands as the
    // switch flipping, first off and then on again.
    command(1411);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0), 0x2180);  // no index; bits 6-15 kept
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1245)));
    command(1411);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0), 0x2185);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1245)));
    // Composite "Blue" through the combo stores 0xA00 beside the rest.
    SendDlgItemMessageA(dialog, 1245, CB_SETCURSEL, 2, 0);
    command(1245, CBN_SELCHANGE);
    EXPECT_EQ(LayoutGetColorTexture(page, te, 0), 0x2185 | 0xA00);
}

// Bits 6-15 of the word are rebuilt from the controls with or without an index:
// switching "Enable" off keeps them in the element (and so in the page file), and
// on again brings the whole word back.
TEST_F(ColourEditPage, EnableOffOnKeepsTextureBits) {
    // The words mix different indexes and option bits. 0xE07F has index 63 and must drop to 0xE040
    // when off; 0x1E8A has index 10 and must drop to 0x1E80.
    struct { uint32_t word; } cases[] = {{0x2185}, {0xE07F}, {0x3C41}, {0x1E8A}};
    for (auto& c : cases) {
        // The element gets its word before the page opens, because the page fills its controls
        // from it on opening. The kept state is not reset between the words, so each opening must
        // take the new one.
        LayoutSetColorTexture(page, te, 0, int(c.word));
        openPage();
        command(1411);
        EXPECT_EQ((uint32_t(LayoutGetColorTexture(page, te, 0)) & 0xFFFFu), c.word & ~0x3Fu) << std::hex << c.word;
        command(1217);  // a later apply keeps them too
        EXPECT_EQ((uint32_t(LayoutGetColorTexture(page, te, 0)) & 0xFFFFu), c.word & ~0x3Fu) << std::hex << c.word;
        // The index is no longer in the element at this point, so the page must have remembered it
        // to restore the whole word.
        command(1411);
        EXPECT_EQ((uint32_t(LayoutGetColorTexture(page, te, 0)) & 0xFFFFu), c.word) << std::hex << c.word;
        DestroyWindow(dialog);
        dialog = nullptr;
    }
}

TEST_F(ColourEditPage, AGraphicGoneOutsideTheModesIsNotWritten) {
    // A graphic with its own colour record, the page opened over it in object mode.
    page->pInputMode = EDIT_INPUT_OBJECT;
    GE_RECORD* ge = LayoutCurGE(page);
    ASSERT_NE(ge, nullptr);
    // Gives the graphic a colour record of its own under kind 3, so that the page has a record to
    // find when it opens.
    LayoutSetColorRGB(page, ge, 3, 2, 1, 2, 3);
    openPage();
    ASSERT_EQ(ColourEditKept().kind, 3);
    int before = 0;
    // The records are counted because a write through a key without a record would show up as a
    // new one.
    for (COLOR_RECORD* c = LayoutNextColorRecord(page, nullptr); c; c = LayoutNextColorRecord(page, c)) ++before;

    // The element and its record go; the page keeps only its copy, whose id
    // now names no record.
    reinterpret_cast<GE_RECORD*>(ColourEditKept().key)->gID = 29999;
    // Leaves both the text and the object mode, so the page has only its stale key to work with.
    // The next assertion confirms that the key finds nothing.
    page->pInputMode = 0;
    ASSERT_EQ(LayoutFindColorEntry(page, ColourEditKept().key, 3, 0), nullptr);
    // Three separate ways of writing a colour are tried: a pick, the black button and command
    // 1215.
    picked(0x00FFFFFF);
    command(1251);
    command(1215);
    int after = 0;
    for (COLOR_RECORD* c = LayoutNextColorRecord(page, nullptr); c; c = LayoutNextColorRecord(page, c)) ++after;
    EXPECT_EQ(after, before);  // nothing created for a key whose colour has gone
}

TEST_F(ColourEditPage, ADraggedSwatchCopiesItsColourWithOneUndoStep) {
    // The source is kind 1, the edge, and the drop target is kind 2, the shadow. Each property
    // gets an unusual value so that a copy that misses one is noticed.
    LayoutSetColorRGB(page, te, 1, 2, 200, 100, 50);
    LayoutSetColorWhere(page, te, 1, 180, 90);
    LayoutSetColorAngle(page, te, 1, 40);
    LayoutSetColorTexture(page, te, 1, 0x2003);
    openPage();
    // WindowFromPoint passes over hidden windows, so both the host and the page must be on screen
    // for the drop to find its swatch.
    ShowWindow(host, SW_SHOWNOACTIVATE);
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    DrainMessages();
    HWND edge = GetDlgItem(dialog, 1253), shadow = GetDlgItem(dialog, 1254);
    RECT r{};
    GetWindowRect(shadow, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_EQ(WindowFromPoint(at), shadow) << "the shadow swatch must be under its own centre";
    const int32_t xy[2] = {at.x, at.y};
    const int32_t undoBefore = CgEngine().undoCount;
    // The next drag follows this one scripted point instead of the mouse and ends there with a
    // release. The script is cleared right after the command so that it cannot steer a later drag.
    TundraScriptTracking(xy, 1, 1);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1253, 15), LPARAM(edge));
    TundraScriptTracking(nullptr, -1, 0);
    const RGBX* c = LayoutFindColorEntry(page, te, 2, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->r, 200);
    EXPECT_EQ(c->b, 50);
    int start = 0, end = 0;
    LayoutGetColorWhere(page, te, 2, &start, &end);
    EXPECT_EQ(start, 180);
    EXPECT_EQ(end, 90);
    EXPECT_EQ(LayoutGetColorAngle(page, te, 2), 40);
    // Only the index bits are compared; the option bits of the copied word are left out of this
    // check.
    EXPECT_EQ(LayoutGetColorTexture(page, te, 2) & 0x3F, 3);
    // The copy writes the colour, the gradient ends, the angle and the texture, yet all of it must
    // be undone in one step.
    EXPECT_EQ(CgEngine().undoCount, undoBefore + 1);
    // The page also moves on to the target, so the shadow becomes the kind being edited and its
    // button is checked.
    EXPECT_EQ(ColourEditKept().kind, 2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1335), BST_CHECKED);
}

TEST_F(ColourEditPage, ThePickerShowsThePartAndItsChannelOutlivesThePage) {
    const int32_t model = CgSettings().colorModel;
    CgSettings().colorModel = 5;
    openPage();
    HWND picker = static_cast<HWND>(ColourEditKept().picker);
    ASSERT_NE(picker, nullptr);
    // The picker answers with red in the low byte: 40, 50, 60 is 0x28, 0x32, 0x3C, which reads as
    // 0x3C3228.
    EXPECT_EQ(SendMessageA(picker, PICKM_GETCOLOUR, 0, 0) & 0xFFFFFF, 0x3C3228);  // 40, 50, 60
    EXPECT_EQ(SendMessageA(picker, PICKM_GETCHANNEL, 0, 0), 5);
    SendMessageA(picker, PICKM_SELECTCHANNEL, 3, 0);
    DestroyWindow(dialog);
    dialog = nullptr;
    // The channel is checked after the page is destroyed, since closing is what must have saved it
    // in the settings for the next opening.
    EXPECT_EQ(CgSettings().colorModel, 3);
    openPage();
    picker = static_cast<HWND>(ColourEditKept().picker);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(SendMessageA(picker, PICKM_GETCHANNEL, 0, 0), 3);
    CgSettings().colorModel = model;
}

// The control printed into a 32-bit top-down DIB.
std::vector<uint32_t> printed(HWND control, int* width, int* height) {
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. The
    // negative height below makes row 0 the top row.
    RECT r{};
    GetClientRect(control, &r);
    *width = r.right;
    *height = r.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    // WM_PRINT draws the control into the given context, so the result does not depend on what
    // covers it on screen.
    SendMessageA(control, WM_PRINT, WPARAM(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    // Rows of 32-bit pixels have no padding, so the image is one run of width times height values.
    // It is copied here because the memory goes with the bitmap.
    std::vector<uint32_t> out(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + r.right * r.bottom);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return out;
}

// The top byte is masked off because it carries no colour in this format. Pixels here have blue in
// the low byte, the opposite order to the picker's colours.
bool has(const std::vector<uint32_t>& px, uint32_t rgb) {
    for (uint32_t p : px)
        if ((p & 0xFFFFFF) == rgb) return true;
    return false;
}

TEST_F(ColourEditPage, ThePartButtonShowsTheTwoColourGradient) {
    LayoutSetColorRGB(page, te, 0, 0, 255, 0, 0);
    LayoutSetColorRGB(page, te, 0, 1, 0, 0, 255);
    // Spreads the gradient over its full range, so that nearly pure red and nearly pure blue
    // should both appear.
    LayoutSetColorWhere(page, te, 0, 255, 0);
    openPage();
    ShowWindow(host, SW_SHOWNOACTIVATE);
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    DrainMessages();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = printed(GetDlgItem(dialog, 1201), &w, &h);
    ASSERT_GT(w * h, 0);
    int reddish = 0, bluish = 0;
    for (uint32_t p : px) {
        const int r = int(p >> 16 & 0xFF), b = int(p & 0xFF), g = int(p >> 8 & 0xFF);
        // The limits leave out the blend in the middle: an even mix of about 128 red and 128 blue
        // counts as neither.
        if (r > 160 && b < 90 && g < 90) ++reddish;
        if (b > 160 && r < 90 && g < 90) ++bluish;
    }
    EXPECT_GT(reddish, 0);
    EXPECT_GT(bluish, 0);
}

// ---- the background page ----

class BackgroundPage : public SpecsPageFixture {
protected:
    void SetUp() override {
        SpecsPageFixture::SetUp();
        BackgroundKept() = BackgroundPageState{};
    }
    void openPage() { open("CGBkgndSpecs", PageBackgroundSpecsProc); }
    // Sends what the scroll bar itself would send: the code in the low word, the thumb position in
    // the high word and the bar's handle. The thumb matters only for the thumb codes.
    void scroll(int code, int thumb = 0) {
        SendMessageA(dialog, WM_VSCROLL, MAKEWPARAM(code, thumb), LPARAM(GetDlgItem(dialog, 1334)));
    }
};

TEST_F(BackgroundPage, PatternGroupsSizeAndTheirScrollBar) {
    // The byte is ten times the group plus the size less one: 57 is group 5, size 8. The line of
    // buttons opens at 4, the group rounded down to a multiple of four.
    page->backDropPat = 57;
    openPage();
    EXPECT_EQ(BackgroundKept().group, 5);
    EXPECT_EQ(BackgroundKept().firstGroup, 4);
    EXPECT_EQ(StylePosGet(dialog, 1310), 8);
    scroll(SB_THUMBPOSITION, 20);
    EXPECT_EQ(BackgroundKept().firstGroup, 20);
    // Group 23 is the last, so a line that starts at 20 is already at the end and cannot move
    // further down.
    scroll(SB_LINEDOWN);
    EXPECT_EQ(BackgroundKept().firstGroup, 20);
    scroll(SB_LINEUP);
    EXPECT_EQ(BackgroundKept().firstGroup, 19);
    // The third button of that line is group 21; the size stays 8.
    command(1332);
    // First group 19 plus two is 21, and 21 times ten plus 7 for size 8 gives 217.
    EXPECT_EQ(page->backDropPat, 217);
}

TEST_F(BackgroundPage, APatternBytePastTheTableIsKeptUntilChanged) {
    // 250 would be group 25, so the page shows the last group, 23, without writing that back.
    page->backDropPat = 250;
    openPage();
    EXPECT_EQ(BackgroundKept().group, 23);
    EXPECT_EQ(BackgroundKept().firstGroup, 20);
    command(1215);
    command(1217);
    EXPECT_EQ(page->backDropPat, 250);
    // A real change stores the group that is shown: 23 times ten plus 2 for size 3 gives 232.
    position(1310, 3);
    EXPECT_EQ(page->backDropPat, 232);
}

TEST_F(BackgroundPage, VideoKeepsTheColourAndBlackMakesItSolid) {
    // The background colour belongs to the page and not to an element, so the accessors take a
    // null key with its own kind.
    LayoutSetColorRGB(page, nullptr, COLOUR_KIND_BACKDROP, 2, 10, 20, 30);
    page->backDrop = 0;
    openPage();
    command(1242);
    EXPECT_EQ(page->backDrop, 3);
    for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(LayoutGetColorXpar(page, nullptr, COLOUR_KIND_BACKDROP, part), 255);
        const RGBX* c = LayoutFindColorEntry(page, nullptr, COLOUR_KIND_BACKDROP, part);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->r, 10);
    }
    command(1251);
    const RGBX* c = LayoutFindColorEntry(page, nullptr, COLOUR_KIND_BACKDROP, 1);
    ASSERT_NE(c, nullptr);
    // The fields are unsigned, so the sum is zero only when each of the four is zero.
    EXPECT_EQ(c->r + c->g + c->b + c->x, 0);
    int start = 0, end = 0;
    LayoutGetColorWhere(page, nullptr, COLOUR_KIND_BACKDROP, &start, &end);
    EXPECT_EQ(start, 192);
    EXPECT_EQ(end, 64);
}

TEST_F(BackgroundPage, PatternButtonsShowTheirGroupsBitmaps) {
    page->backDropPat = 0;
    openPage();
    ShowWindow(host, SW_SHOWNOACTIVATE);
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    DrainMessages();
    int w = 0, h = 0;
    // Group 0 "None" is white paper alone; group 1 has black vertical lines.
    const std::vector<uint32_t> none = printed(GetDlgItem(dialog, 1330), &w, &h);
    const std::vector<uint32_t> lines = printed(GetDlgItem(dialog, 1331), &w, &h);
    ASSERT_GT(w * h, 0);
    // A new bitmap section is zero-filled and would read as black, so white without black proves
    // that the button was really painted.
    EXPECT_TRUE(has(none, 0xFFFFFF));
    EXPECT_FALSE(has(none, 0x000000));
    EXPECT_TRUE(has(lines, 0x000000));
    EXPECT_TRUE(has(lines, 0xFFFFFF));
}

const char* g_libraryName = "";
int32_t g_libraryResult = 0;
// Takes the place of the library dialog: it fills in the name the test has set and returns the
// test's result, where 0 means chosen and anything else cancelled.
int32_t fromLibrary(LAYOUT_REC*, WrenImage*, char* name, int, int32_t, int32_t, int32_t, int32_t, int) {
    std::strcpy(name, g_libraryName);
    return g_libraryResult;
}

TEST_F(BackgroundPage, AClipMakesTheEventTypeTenUnlessBitFourteen) {
    SpecsHooks().backgroundFromLibrary = fromLibrary;
    page->pTYPE = 0;
    openPage();
    struct Case {
        const char* name;
        int32_t result;
        uint32_t options;
        int backDrop, type;
        bool looping;
    };
    // The rows run in order on one page, so each starts from what the last one left. The still
    // picture takes the type from 10 back to 0, and the cancelled row must keep that row's values.
    const Case cases[] = {
        {"news.avi", 0, 0, 2, 10, true},
        {"still.tga", 0, 0, 1, 0, false},
        {"news.avi", 1, 0, 1, 0, false},             // cancelled: nothing changes
        {"news.avi", 0, 0x4000, 2, 0, true},
    };
    for (const Case& c : cases) {
        g_libraryName = c.name;
        g_libraryResult = c.result;
        // Built from the saved word each time, so that the 0x4000 bit of one row does not leak
        // into another.
        CgEngine().options = savedOptions | c.options;
        command(1338);
        EXPECT_EQ(page->backDrop, c.backDrop) << c.name << c.options;
        EXPECT_EQ(page->pTYPE, c.type) << c.name << c.options;
        // IsWindowVisible is also false when a parent is hidden, so the expected value takes the
        // dialog's own visibility into account.
        EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, 1416)) != 0, c.looping && IsWindowVisible(dialog)) << c.name;
    }
}

// ---- the window ----

class SpecsTabWindow : public SpecsPageFixture {
protected:
    // The tab window is closed before its host and the engine go. For a test that has closed it
    // already, this is a harmless second close.
    void TearDown() override {
        CgCreateSpecsTabWindow(host, WM_CLOSE, 0, 0);
        SpecsPageFixture::TearDown();
    }
    HWND tabs() {
        return FindWindowExA(static_cast<HWND>(TundraTabWindow(SpecsTabContainer())), nullptr, WC_TABCONTROLA, nullptr);
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        HWND t = tabs();
        for (int i = 0; i < TabCtrl_GetItemCount(t); ++i) {
            char text[64] = "";
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            TabCtrl_GetItem(t, i, &item);
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(SpecsTabWindow, TheFullEngineShowsEightTabsWithTheSecondSelected) {
    // Bit 0 of the options selects the full engine with its eight pages; without it there is a
    // single preview page.
    CgEngine().options = savedOptions | 1;
    EXPECT_EQ(CgCreateSpecsTabWindow(host, WM_INITDIALOG, 0, 0), 1);
    ASSERT_NE(SpecsTabContainer(), nullptr);
    // The doubled ampersands are part of the stored titles, which are read back here exactly as
    // the control holds them.
    EXPECT_EQ(titles(), (std::vector<std::string>{"View", "Size && Attributes", "Color && Texture", "Styles", "Logos",
                                                  "Background", "News Edit", "Effect Settings"}));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs()), 1);
    EXPECT_EQ(CgEngine().specsTabWindow, TundraTabWindow(SpecsTabContainer()));
    SpecsShowBackgroundPage();
    EXPECT_EQ(TabCtrl_GetCurSel(tabs()), 5);
    HWND background = static_cast<HWND>(TundraTabPage(SpecsTabContainer(), 5));
    EXPECT_EQ(BackgroundKept().window, background);

    // pTYPE 6 hides every effect tab; type 1 shows its own alone.
    page->pTYPE = 6;
    EffectTabsShowCurrent();
    for (int type = 0; type < 6; ++type)
        if (HWND w = static_cast<HWND>(EffectTabWindow(type))) {
            // The style bit is read instead of calling IsWindowVisible, which would be false for
            // every tab while the host is hidden.
            EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) << type;
        }
    page->pTYPE = 1;
    EffectTabsShowCurrent();
    if (HWND w = static_cast<HWND>(EffectTabWindow(1))) {
        EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE);
    }

    // Closing destroys the pages once; a second close finds nothing.
    HWND colour = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // This window is no child of the tab window, so it can only disappear if closing destroys the
    // recorded colour page explicitly.
    ColourEditKept().window = colour;
    EXPECT_EQ(CgCreateSpecsTabWindow(host, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(colour));
    EXPECT_FALSE(IsWindow(background));
    EXPECT_EQ(SpecsTabContainer(), nullptr);
    EXPECT_EQ(CgEngine().specsTabWindow, nullptr);
    EXPECT_EQ(CgCreateSpecsTabWindow(host, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(host));
}

TEST_F(SpecsTabWindow, Command365MakesOneWindowThatClearsItselfWhenDestroyed) {
    CgEngine().options = savedOptions | 1;
    CgEngine().specsTabWindow = nullptr;
    CgCommandHandler(page, host, 365, 0);
    HWND tab = static_cast<HWND>(CgEngine().specsTabWindow);
    ASSERT_NE(tab, nullptr);
    HWND frame = GetParent(tab);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(TundraTabPageCount(SpecsTabContainer()), 8);
    CgCommandHandler(page, host, 365, 0);  // one window at a time
    EXPECT_EQ(CgEngine().specsTabWindow, tab);
    // Destroys the frame directly instead of sending the close message, so the window's own
    // destruction must clear both the engine's handle and the container.
    DestroyWindow(frame);
    EXPECT_EQ(CgEngine().specsTabWindow, nullptr);
    EXPECT_EQ(SpecsTabContainer(), nullptr);
}

TEST_F(SpecsTabWindow, ThePageTableFollowsTheStartUpFlags) {
    struct Case {
        uint32_t options;
        int nqlTags;
        int count;
        const char* newsTemplate;
        SpecsPageProc newsProcedure;
    };
    // Bit 0 gives eight pages. With it, a tag count above zero switches the news page to its
    // second template, and bit 0x100000 switches that to the data source one. Without bit 0
    // neither matters.
    const Case cases[] = {
        {0x1, 0, 8, "CGNewsEdit", SpecsHooks().newsEditProc},
        {0x1, 1, 8, "CGNewsEdit_2", SpecsHooks().newsEditAltProc},  // the tag page
        {0x100001, 1, 8, "CGDATASOURCE", SpecsHooks().newsEditAltProc},
        {0x100000, 1, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The plan fills up to eight entries, so the array needs that much room; it is zeroed
        // afresh for each row.
        SpecsTabEntry pages[8] = {};
        ASSERT_EQ(SpecsTabPlan(c.options, c.nqlTags, pages), c.count) << std::hex << c.options;
        if (c.newsTemplate) {
            EXPECT_STREQ(pages[6].templateName, c.newsTemplate);
            EXPECT_EQ(pages[6].titleId, 542);
            EXPECT_EQ(pages[6].procedure, c.newsProcedure);
            EXPECT_TRUE(pages[7].withValue);
            EXPECT_EQ(pages[5].procedure, PageBackgroundSpecsProc);
        } else {
            EXPECT_STREQ(pages[0].templateName, "CGPreviewSpecs");
            EXPECT_EQ(pages[0].procedure, nullptr);
        }
    }
}

TEST_F(SpecsTabWindow, APreviewEngineShowsOnePreviewPage) {
    CgEngine().options = savedOptions & ~1u;
    CgCreateSpecsTabWindow(host, WM_INITDIALOG, 0, 0);
    ASSERT_NE(SpecsTabContainer(), nullptr);
    EXPECT_EQ(titles(), std::vector<std::string>{"Preview Options"});
    EXPECT_EQ(TundraTabPageCount(SpecsTabContainer()), 1);  // an empty page for the missing template
}

}  // namespace
