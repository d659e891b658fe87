// The event settings tabs and dialogs over the current page.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "effect_values.h"
#include "font_table.h"
#include "text_model.h"
#include "timed_steps.h"
#include "engine_settings.h"
#include "tests/page_fixture.h"
#include "window/engine_state.h"
#include "window/engine/engine_util_controls.h"
#include "window/playout/effect_tabs.h"
#include "window/strings.h"

namespace {

INT_PTR CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgEffectTabsProc(w, m, wp, lp); }

int g_setups = 0, g_takes = 0;
int countSetup(LAYOUT_REC*, CgTakeRequest* r, void*) {
    EXPECT_EQ(r->speed, -1.0);
    // The running count doubles as the return value, so each call returns something other than
    // zero.
    return ++g_setups;
}
int countTake(LAYOUT_REC*, CgTakeRequest*) { return ++g_takes; }

struct EffectTabs : ::testing::Test {
    pagetest::Page page;
    LAYOUT_REC* p = page.p;
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND tab = nullptr;
    void SetUp() override {
        // This is paired with CtlplacerRelease, which TearDown calls after the dialogs are
        // destroyed.
        ASSERT_EQ(CtlplacerAcquire(0x2410000), 1);
        CgSetCurrentLayout(p);
        // The page is 720 by 486 and the window covers all of it. The edges are inclusive, hence
        // 719 and 485.
        p->pXPIXELS = 720;
        p->pYLINES = 486;
        p->pWINDOW[0] = p->pWINDOW[1] = 0;
        p->pWINDOW[2] = 719;
        p->pWINDOW[3] = 485;
        EffectTakeHooksGet() = EffectTakeHooks{countSetup, countTake, nullptr};
        g_setups = g_takes = 0;
    }
    void TearDown() override {
        if (tab) DestroyWindow(tab);
        DestroyWindow(host);
        EffectTakeHooksGet() = EffectTakeHooks{};
        CgSetCurrentLayout(nullptr);
        CtlplacerRelease();
    }
    // The page's type is set before the dialog is made, so that the template, chosen by the same
    // type, and the page agree while the dialog initialises. A tab left from an earlier call is
    // destroyed first, so a test may open several in turn.
    void open(uint16_t type) {
        if (tab) DestroyWindow(tab);
        p->pTYPE = type;
        tab = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), EffectTemplateName(type, 1), host, proc, 2);
        ASSERT_NE(tab, nullptr) << EffectTemplateName(type, 1);
    }
    void command(int id, int code = 0) { SendMessageA(tab, WM_COMMAND, MAKEWPARAM(id, code), 0); }
    // This puts a number into the control. The tests follow it with command(id, 4), the notice
    // that makes the dialog read the control and change the page.
    void setPos(int id, int16_t v) { SendDlgItemMessageA(tab, id, 0x521, 0x1400, LPARAM(v)); }
    int16_t pos(int id) {
        int16_t v = 0;
        // The value comes back through a pointer, and the wParam differs from the one in setPos
        // because there the number itself is passed.
        SendDlgItemMessageA(tab, id, 0x520, 0x400, LPARAM(&v));
        return v;
    }
};

}  // namespace

TEST_F(EffectTabs, BordersKeepLeftBelowRightAndTopAboveBottom) {
    struct Case {
        int16_t left, right;
        // Left must stay at least one percent below right: 20 against 80 is kept, while 80 and 95
        // against 80 both become 79.
        int wantLeft;
    } cases[] = {{20, 80, 20}, {80, 80, 79}, {95, 80, 79}};
    for (const Case& c : cases) {
        open(EVENT_STILL);
        // Right is set first and without a notice, so that the left edge's notice finds the limit
        // it is compared with.
        setPos(EFX_RIGHT, c.right);
        setPos(EFX_LEFT, c.left);
        command(EFX_LEFT, 4);
        EXPECT_EQ(pos(EFX_LEFT), c.wantLeft) << c.left;
        EXPECT_LE(p->pWINDOW[0], p->pWINDOW[2] - 2);
        // Percent becomes pixels by integer division: 20 gives 719 * 20 / 100 = 143 and 79 gives
        // 568. The result is then held at least two pixels left of the right edge.
        EXPECT_EQ(p->pWINDOW[0], ClampToRange(719 * c.wantLeft / 100, 0, p->pWINDOW[2] - 2));
    }
    // The still tab from the last case is used again. Top and bottom both at 10 must move top to
    // 9, the same rule as for left and right.
    setPos(EFX_BOTTOM, 10);
    setPos(EFX_TOP, 10);
    command(EFX_TOP, 4);
    EXPECT_EQ(pos(EFX_TOP), 9);
    EXPECT_LE(p->pWINDOW[1], p->pWINDOW[3] - 2);
    EXPECT_TRUE(p->flags & LF_VALIDSTILLWINDOW);
}

TEST_F(EffectTabs, SoftnessGoesToBothEdgesOfTheMotionAxis) {
    struct Case {
        uint16_t type;
        int id;
        // The edges follow the order of pWINDOW: 0 and 2 are the horizontal pair, 1 and 3 the
        // vertical one. A crawl fills the first pair from one control, a roll the second, and a
        // still takes no softness.
        int16_t want[4];
    } cases[] = {
        {EVENT_CRAWL, EFX_SOFT_LEFT, {30, 0, 30, 0}},
        {EVENT_ROLL, EFX_SOFT_TOP, {0, 30, 0, 30}},
        {EVENT_STILL, EFX_SOFT_LEFT, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The page is shared by the cases, so the 30s of the crawl would otherwise still stand in
        // edges 0 and 2 when the roll is checked.
        std::memset(p->pSOFTNESS, 0, sizeof p->pSOFTNESS);
        open(c.type);
        setPos(c.id, 30);
        command(c.id, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p->pSOFTNESS[i], c.want[i]) << c.type << " edge " << i;
    }
}

TEST_F(EffectTabs, ResetOfACrawlPutsTheWindowTopAt70PercentAndFollowsTheFontsDirection) {
    // The font table over the installed fonts; the current line's font is
    // marked right-to-left for the second case.
    ASSERT_EQ(FontLibraryOpen(nullptr, nullptr, 1), 1);
    ASSERT_GT(CgFontTableCount(), 0);
    TE_RECORD* te = LayoutGetCurrentTE(p);
    LayoutSetCurTE(p, te);
    te->txFont = int16_t(CgFontTable()[0].code);
    const int font = FontLookupIndex(p, nullptr, te->txFont);
    ASSERT_GE(font, 0);
    struct Case {
        uint8_t rightToLeft;
        int direction;  // the checked direction button
        uint16_t flags;
    } cases[] = {{0, EFX_DIRECTION_1, 0}, {1, EFX_DIRECTION_2, EFFECT_REVERSE}};
    for (const Case& c : cases) {
        // The mark is written straight into the loaded table. It does not outlast the test,
        // because the table is freed at the end.
        CgFontTable()[font].rightToLeft = c.rightToLeft;
        open(EVENT_CRAWL);
        // The flag is set after the dialog is open, so the reset has something to clear: the
        // expected flags hold no EFFECT_REGULATE, and its button must be unchecked.
        p->pFLAGS = EFFECT_REGULATE;
        command(EFX_RESET);
        // 486 * 0.7 is 340.2, which the cast cuts to 340.
        EXPECT_EQ(p->pWINDOW[1], int16_t(486 * 0.7)) << int(c.rightToLeft);
        EXPECT_EQ(p->pEFFARG, 120);
        EXPECT_EQ(p->pFLAGS, c.flags) << int(c.rightToLeft);
        EXPECT_EQ(IsDlgButtonChecked(tab, c.direction), UINT(BST_CHECKED)) << int(c.rightToLeft);
        EXPECT_EQ(IsDlgButtonChecked(tab, EFX_REGULATE), UINT(BST_UNCHECKED));
    }
    // The page's selected font is released while the library is still open; the library and then
    // the table follow.
    FontReleaseSelection(page.work.get());
    FontLibraryClose();
    FontTableFree();
}

TEST_F(EffectTabs, ARevealIsConvertedOnce) {
    p->pFLAGS = 0;
    p->pEFFARG = 10;
    open(EVENT_REVEAL);
    const uint16_t converted = p->pEFFARG;
    EXPECT_TRUE(p->pFLAGS & EFFECT_REVEAL_CONVERTED);
    const int steps = PlayoutCountLayerElements(p, STEP_LAYER);
    // The frames per second are shared among the steps and then multiplied by the 10 that pEFFARG
    // held. At 30 frames and 3 steps that would be 100. Zero steps count as one, which avoids
    // dividing by zero.
    EXPECT_EQ(converted, (PlayoutFramesPerSecond(CgSettings().scanMode) / (steps > 0 ? steps : 1)) * 10);
    // The flag set by the first opening must stop the second from scaling the value again.
    open(EVENT_REVEAL);
    EXPECT_EQ(p->pEFFARG, converted);
    EXPECT_EQ(pos(EFX_DURATION), int16_t(converted));
}

TEST_F(EffectTabs, TakeOfAnUnchangedRollPreparesOnce) {
    open(EVENT_ROLL);
    command(EFX_TAKE);
    command(EFX_TAKE);
    // The second take finds the page unchanged and skips the setup, but it still plays, so the
    // takes reach two.
    EXPECT_EQ(g_setups, 1);
    EXPECT_EQ(g_takes, 2);
    p->pWINDOW[0] = 5;  // a changed page is prepared again
    command(EFX_TAKE);
    EXPECT_EQ(g_setups, 2);
    open(EVENT_STILL);  // not a roll or crawl: every take prepares
    command(EFX_TAKE);
    command(EFX_TAKE);
    // The count goes on from two: each of the still's takes adds a setup.
    EXPECT_EQ(g_setups, 4);
}

TEST_F(EffectTabs, SpeedOfASubPixelRollSetsItsFrames) {
    p->pFLAGS = EFFECT_SUBPIXEL;
    p->pEFFARG = 100;
    open(EVENT_ROLL);
    double speed = 6.0;
    // The speed is a double and too wide to pass by value on every platform, so its address is
    // sent, with another wParam than for whole numbers.
    SendDlgItemMessageA(tab, EFX_SPEED, 0x521, 0x900, LPARAM(&speed));
    command(EFX_SPEED, 4);
    // The expected call takes 600 for the 6.0 typed in, so the speed is passed in hundredths,
    // along with the page height of 486.
    EXPECT_EQ(p->pEFFARG, EffectSpeedToFrames(486, 600));  // one screen: 20 frames
    EXPECT_EQ(pos(EFX_FRAMES), 20);
}

namespace {
// The settings dialog is modal and holds up the test, so this timer callback, run from the
// dialog's message loop, plays the user. While the dialog does not exist yet it returns, and the
// timer tries again; once found, the timer is killed first so that the steps run once.
void CALLBACK cancelSoon(HWND, UINT, UINT_PTR id, DWORD) {
    HWND d = FindWindowA(nullptr, "Still Settings");
    if (!d) return;
    KillTimer(nullptr, id);
    // The right edge and a check button are changed, so that Cancel has something to undo.
    SendDlgItemMessageA(d, EFX_RIGHT, 0x521, 0x1400, LPARAM(50));
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(EFX_RIGHT, 4), 0);
    CheckDlgButton(d, EFX_SHOW_MARKERS, BST_CHECKED);
    // Cancel is posted and not sent, so this callback has returned before the dialog starts to
    // close.
    PostMessageA(d, WM_COMMAND, EFX_CANCEL, 0);
}
}  // namespace

TEST_F(EffectTabs, CancelRestoresWindowFlagsAndDuration) {
    p->pTYPE = EVENT_STILL;
    p->pWINDOW[0] = 10, p->pWINDOW[1] = 20, p->pWINDOW[2] = 700, p->pWINDOW[3] = 480;
    p->pFLAGS = 0x1234;
    p->pEFFARG = 77;
    // With no window given, Windows picks the timer's id and hands it to the callback, which uses
    // it to stop the timer.
    SetTimer(nullptr, 0, 30, cancelSoon);
    EXPECT_EQ(EffectSettingsDialogRun(host), 0);
    const int16_t want[4] = {10, 20, 700, 480};
    EXPECT_EQ(std::memcmp(p->pWINDOW, want, sizeof want), 0);
    EXPECT_EQ(p->pFLAGS, 0x1234);
    EXPECT_EQ(p->pEFFARG, 77);
}

TEST_F(EffectTabs, TheHostPageMakesTheTabsOnceAndShowsThePagesType) {
    for (int noClock : {0, 1}) {
        EffectTabsConfigure(noClock);
        p->pTYPE = EVENT_CRAWL;
        HWND hostPage = CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_EDITSTILL_TAB", host, proc, 1);
        ASSERT_NE(hostPage, nullptr);
        for (int t = 0; t < 6; ++t) {
            HWND w = static_cast<HWND>(EffectTabWindow(t));
            // Every type has a window, except that the clock has none when noClock is 1.
            EXPECT_EQ(w != nullptr, t != EVENT_CLOCK || !noClock) << t;
            if (w) {
                EXPECT_EQ(GetParent(w), hostPage);
                // IsWindowVisible also asks about the parents, and the host here is never shown.
                // The next check therefore reads the tab's own WS_VISIBLE bit, which tells which
                // tab was chosen even under a hidden host.
                EXPECT_EQ(IsWindowVisible(w) != 0, t == EVENT_CRAWL && IsWindowVisible(hostPage)) << t;
                EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE ? 1 : 0, t == EVENT_CRAWL ? 1 : 0) << t;
            }
        }
        DestroyWindow(hostPage);  // re-arms the creation for the next host page
        for (int t = 0; t < 6; ++t) EXPECT_EQ(EffectTabWindow(t), nullptr);
    }
    // The setting outlives the dialogs, so it is put back for the tests that follow.
    EffectTabsConfigure(0);
}
