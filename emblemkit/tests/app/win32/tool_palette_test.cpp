// The tool palette of the plug-in's template with the button control loaded:
// tools found from pressed buttons and cached, temporary switches, group pop-ups
// choosing another member, the group marker, the forwarding procedure and the
// pop-up's endings and layouts.
#include "paint_panel_test_support.h"

#include "paint_tool_tables.h"

using namespace paint_panel_test;

namespace {

// The three clones the pop-up test enumerates: palette buttons.
struct ThreeButtons {
    HWND buttons[3];
    int next = 0;
    // Hands out one button per call and then null, which ends the enumeration. The position stays
    // in the struct, so a used one yields nothing more and each pop-up needs a fresh one.
    static HWND step(void* user) {
        auto* t = static_cast<ThreeButtons*>(user);
        return t->next < 3 ? t->buttons[t->next++] : nullptr;
    }
};

// An enumeration that is over at its first call.
HWND nothing(void*) { return nullptr; }

}  // namespace

TEST(ToolPalette, ToolsFromButtonsAndTheCache) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    // The later checks look buttons up by id, so a button missing from the template stops the test
    // here, with its id.
    for (const PaletteButtonTool& b : kPaletteButtons) ASSERT_TRUE(f.button(b.button)) << b.button;
    EXPECT_EQ(GetPaletteTool(f.palette), 39) << "nothing pressed";
    EXPECT_EQ(GetCachedPaletteTool(f.palette), 39);
    SelectPaletteTool(f.palette, 19);
    EXPECT_TRUE(buttonPressed(f.button(30934)));
    EXPECT_EQ(GetPaletteTool(f.palette), 19);
    EXPECT_EQ(GetPaletteToolClass(f.palette), 3);
    // A temporary switch to the current tool changes nothing, and neither does its restore.
    EXPECT_EQ(SetPaletteToolTemporarily(f.palette, 19), 0);
    // The switch to the current tool reported 0 and remembered nothing, so there is nothing to go
    // back to.
    EXPECT_EQ(RestorePaletteTool(f.palette), 0);
    EXPECT_EQ(SetPaletteToolTemporarily(f.palette, 35), 1);
    EXPECT_EQ(GetCachedPaletteTool(f.palette), 35);
    EXPECT_EQ(GetPaletteToolClass(f.palette), 11);
    EXPECT_TRUE(buttonPressed(f.button(30911)));
    EXPECT_FALSE(buttonPressed(f.button(30934))) << "the palette's buttons are one group of radios";
    EXPECT_EQ(RestorePaletteTool(f.palette), 1);
    EXPECT_EQ(GetCachedPaletteTool(f.palette), 19);
    // A restore works once: the first returned 1 and brought 19 back, the second finds nothing
    // remembered.
    EXPECT_EQ(RestorePaletteTool(f.palette), 0);
    // A code without a button is still the cached tool; the pressed button stays.
    SelectPaletteTool(f.palette, 30);
    // The two getters part here: the cached one reports the code last selected, 30, while the
    // other works from the pressed button and still finds 19.
    EXPECT_EQ(GetCachedPaletteTool(f.palette), 30);
    EXPECT_EQ(GetPaletteTool(f.palette), 19);
    // The saturation and texture tools are pressed with the plain state word.
    SelectPaletteTool(f.palette, 82);
    EXPECT_TRUE(buttonPressed(f.button(31917)));
    EXPECT_FALSE(buttonPressed(f.button(30934)));
    // All flags start at 0, so the sum of 4 can come from nothing but the call.
    PaintChannelFlags flags{0, 0, 0, 0};
    SetDefaultChannelFlags(nullptr, &flags);
    EXPECT_EQ(flags.red + flags.green + flags.blue + flags.alpha, 4);
}

TEST(ToolPalette, ChoosingAGroupMemberSwapsItIntoTheVisiblePlace) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    HWND shown = f.button(30921), third = f.button(30932);
    // Both places are noted before the pop-up opens, since the choice moves the buttons.
    const RECT shownAt = rectIn(f.palette, shown), thirdAt = rectIn(f.palette, third);
    RECT client{};
    GetClientRect(f.palette, &client);
    EXPECT_LT(shownAt.right, client.right + 1);
    EXPECT_GE(thirdAt.left, client.right) << "the other members wait beyond the palette's edge";
    std::vector<Clone> clones;
    // The watch has to exist before the pop-up is opened, as its callback acts while the pop-up is
    // up. The clones are listed before the click, which ends the pop-up.
    PopupWatch watch(f.palette, [&](HWND popup) {
        clones = clonesOf(popup);
        SendMessageA(GetDlgItem(popup, 30932), BM_CLICK, 0, 0);
    });
    OpenToolGroupPopup(f.palette, 30921);
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(idsOf(clones), (std::vector<int>{30921, 30919, 30932, 30931})) << "the group's members, in order";
    ASSERT_EQ(clones.size(), 4u);
    EXPECT_EQ(clones[1].place.left, clones[0].place.right) << "left to right";
    EXPECT_EQ(clones[1].place.top, clones[0].place.top);
    const RECT thirdNow = rectIn(f.palette, third), shownNow = rectIn(f.palette, shown);
    // Whole rectangles are compared, so the two buttons trade places exactly and keep no trace of
    // their old ones.
    EXPECT_TRUE(EqualRect(&thirdNow, &shownAt)) << "the chosen member takes the visible place";
    EXPECT_TRUE(EqualRect(&shownNow, &thirdAt));
    EXPECT_TRUE(buttonPressed(third));
    paint_test::pump();
    EXPECT_EQ(f.log.count(30932), 1) << "pressed with notification: the palette's owner hears the tool";
    // Nothing chosen: the given button is pressed and nothing moves.
    PopupWatch none(f.palette, [](HWND popup) { PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
    // Escape chooses no member, so the button the pop-up was opened for ends up pressed.
    OpenToolGroupPopup(f.palette, 30902);
    EXPECT_TRUE(none.seen);
    EXPECT_TRUE(buttonPressed(f.button(30902)));
    // A button without a group has no pop-up.
    PopupWatch never(f.palette, [](HWND popup) { EndDialog(popup, 0); });
    // The watch's EndDialog is there for the failing case: a pop-up that did open would be closed
    // instead of holding up the test.
    OpenToolGroupPopup(f.palette, 30926);
    EXPECT_FALSE(never.seen);
    EXPECT_TRUE(buttonPressed(f.button(30926)));
}

TEST(ToolPalette, GroupMarkerInTheLowerRightOfGroupButtonsOnly) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    // One button with a group and one without, painted and sampled the same way.
    for (int id : {30921, 30926}) {
        HWND b = f.button(id);
        // Painted at once, so that the marker goes on top of a finished button and a pending paint
        // does not cover it.
        RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        DrawToolGroupMarker(f.palette, id);
        RECT c{};
        GetClientRect(b, &c);
        HDC dc = GetDC(b);
        // The triangle's left edge, outlined in black, 3 pixels before the right - 4 corner.
        const COLORREF edge = GetPixel(dc, c.right - 7, c.bottom - 5);
        // Halfway down the marker, in whole numbers: with a bottom of 24 the row is (17 + 20) / 2
        // = 18.
        const COLORREF tip = GetPixel(dc, c.right - 4, (c.bottom - 7 + c.bottom - 4) / 2);
        const COLORREF outside = GetPixel(dc, 1, 1);
        ReleaseDC(b, dc);
        if (id == 30921) {
            EXPECT_EQ(edge, RGB(0, 0, 0)) << id;
            EXPECT_EQ(tip, RGB(0, 0, 0)) << id;
        } else {
            EXPECT_NE(edge, RGB(0, 0, 0)) << "no group, no marker";
        }
        EXPECT_NE(outside, RGB(0, 0, 0)) << id;
    }
}

TEST(ToolPalette, PaintedNoticeArmsTheTimerAndAHeldButtonOpensThePopup) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    HWND b = f.button(30918);
    const char kArmed[] = "this is the id of the button that may be about to popup";
    // Not held: the notice only draws the marker.
    SendMessageA(f.palette, WM_COMMAND, MAKEWPARAM(30918, 1), reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(GetPropA(f.palette, kArmed), nullptr);
    // Held down under the pointer.
    RECT r{};
    GetWindowRect(b, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Sent, so the button is already down when its state is queried on the next line.
    SendMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ASSERT_NE(SendMessageA(b, kButtonStateMessage, 1, kButtonHeldQuery), 0) << "the button is held";
    // The same notice as before, code 1, but with the button held it now arms the timer and keeps
    // the button's id in the palette's property.
    SendMessageA(f.palette, WM_COMMAND, MAKEWPARAM(30918, 1), reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(f.palette, kArmed)), 30918);
    std::vector<Clone> clones;
    PopupWatch watch(f.palette, [&](HWND popup) {
        clones = clonesOf(popup);
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // The timer message is sent by hand, which spares the test the real delay.
    SendMessageA(f.palette, WM_TIMER, kPalettePopupTimer, 0);
    EXPECT_TRUE(watch.seen) << "still held when the timer came: the pop-up opens";
    EXPECT_EQ(idsOf(clones), (std::vector<int>{30918, 30936, 30934}));
    // The mark is cleared once the pop-up has been shown, so a later timer message finds nothing
    // armed.
    EXPECT_EQ(GetPropA(f.palette, kArmed), nullptr);
    // Lets the button go before the right click is tried, so that the second pop-up does not
    // depend on a held button.
    SendMessageA(b, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // A right click opens it at once.
    PopupWatch right(f.palette, [](HWND popup) { PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0); });
    // Code 0x12 is the right click's notification; no timer message is needed this time.
    SendMessageA(f.palette, WM_COMMAND, MAKEWPARAM(30918, 0x12), reinterpret_cast<LPARAM>(b));
    EXPECT_TRUE(right.seen);
}

TEST(ToolPalette, ForwardingProcedureSendsCommandsToItsWindow) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    // BM_CLICK makes the button notify its parent by itself. The count in the log shows that the
    // command was passed on exactly once.
    SendMessageA(f.button(30926), BM_CLICK, 0, 0);
    paint_test::pump();
    EXPECT_EQ(f.log.count(30926), 1);
    EXPECT_TRUE(buttonPressed(f.button(30926)));
}

TEST(ToolPalette, PopupEndingsAndLayouts) {
    PaletteFixture f;
    ASSERT_TRUE(f.palette);
    const POINT at{200, 200};
    // One way of ending the pop-up and the result it must give: 0 when it is dismissed, the
    // clone's id when one is clicked, and -1 for a command 2 that carries no control handle.
    struct Case {
        const char* name;
        uint32_t flags;
        std::function<void(HWND)> act;
        intptr_t expected;
    } cases[] = {
        {"Esc", 0, [](HWND p) { PostMessageA(p, WM_KEYDOWN, VK_ESCAPE, 0); }, 0},
        {"a click on the pop-up itself", 0, [](HWND p) { PostMessageA(p, WM_LBUTTONDOWN, MK_LBUTTON, 0); }, 0},
        {"a clone clicked", 1, [](HWND p) { SendMessageA(GetDlgItem(p, 30935), BM_CLICK, 0, 0); }, 30935},
        {"command 2 without a control", 0, [](HWND p) { PostMessageA(p, WM_COMMAND, IDCANCEL, 0); }, -1},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because the enumeration before it has used its buttons up.
        ThreeButtons three{{f.button(30902), f.button(30935), f.button(30933)}};
        std::vector<Clone> clones;
        RECT popupAt{};
        PopupWatch watch(f.palette, [&](HWND popup) {
            GetWindowRect(popup, &popupAt);
            clones = clonesOf(popup);
            c.act(popup);
        });
        EXPECT_EQ(ShowButtonPopup(f.palette, ThreeButtons::step, &three, nullptr, &at, c.flags), c.expected) << c.name;
        ASSERT_TRUE(watch.seen) << c.name;
        ASSERT_EQ(clones.size(), 3u) << c.name;
        EXPECT_EQ(idsOf(clones), (std::vector<int>{30902, 30935, 30933})) << c.name;
        EXPECT_EQ(popupAt.left, at.x) << c.name;
        EXPECT_EQ(popupAt.top, at.y) << c.name;
        // Bit 1 of the flags stacks the clones in a column; without it they form a row. In both
        // layouts they touch without a gap.
        if (c.flags & 1) {
            EXPECT_EQ(clones[1].place.top, clones[0].place.bottom) << "top to bottom";
            EXPECT_EQ(clones[1].place.left, clones[0].place.left);
        } else {
            EXPECT_EQ(clones[1].place.left, clones[0].place.right) << "left to right";
            EXPECT_EQ(clones[1].place.top, clones[0].place.top);
        }
    }
    // Nothing to clone: 0 at once. Near the screen's corner: moved back by its size.
    EXPECT_EQ(ShowButtonPopup(f.palette, nothing, nullptr, nullptr, &at, 0), 0);
    // Five pixels from the right and bottom edges leave no room for three buttons, so the pop-up
    // cannot stay at this point.
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 5, GetSystemMetrics(SM_CYSCREEN) - 5};
    ThreeButtons three{{f.button(30902), f.button(30935), f.button(30933)}};
    RECT placed{};
    PopupWatch watch(f.palette, [&](HWND popup) {
        GetWindowRect(popup, &placed);
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    ShowButtonPopup(f.palette, ThreeButtons::step, &three, nullptr, &corner, 0);
    ASSERT_TRUE(watch.seen);
    // Only the right and bottom edges are checked, since these are the ones a pop-up opened at
    // this corner would cross.
    EXPECT_LE(placed.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(placed.bottom, GetSystemMetrics(SM_CYSCREEN));
}
