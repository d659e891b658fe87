// The event settings dialogs and tabs: the still window and roll/crawl border,
// duration and speed, direction and processing options, reveal options and
// the animation export options of the current page.
#include "window/playout/effect_tabs.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "edit_update.h"
#include "effect_values.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "text_model.h"
#include "timed_steps.h"
#include "tundra32_dialogs.h"
#include "window/playout/clock.h"
#include "window/playout/clock_dialog.h"
#include "window/engine_state.h"
#include "window/playout/event_speed_dialog.h"
#include "window/strings.h"

namespace {

// These two messages read and write a positioner control. The low bits of wParam pick the item
// (kValue, or the limits set in initDialog) and the high bits give its type. With kByValue the
// number itself travels in lParam; without it lParam is a pointer, as doubles need.
enum : UINT { kGet = 0x520, kSet = 0x521 };
enum : WPARAM { kValue = 0, kI16 = 0x400, kDouble = 0x900, kI32 = 0, kByValue = 0x1000 };
enum : int { kTabCount = 6 };

// One instance, g, serves the host window, its tabs and the modal dialogs, since DlgEffectTabsProc
// handles them all. The tab array is indexed by event type.
struct TabsState {
    HWND tabs[kTabCount] = {};
    HWND host = nullptr;
    // Goes false once the host has made its tabs and true again when the host is destroyed, so a
    // reopened host builds new ones.
    bool createTabs = true;
    bool exists[kTabCount] = {true, true, true, true, true, true};
    // The page's border, flags and argument as they stood when the dialog opened; EFX_CANCEL
    // writes them back.
    int16_t savedWindow[4] = {};
    uint16_t savedFlags = 0, savedArg = 0;
    int markers = 0, savedMarkers = 0;  // 3 markers and guides shown, 0 hidden
    uint32_t lastTakeCrc = 0;
    // Tells the first take from later ones, because lastTakeCrc starts at 0 and that could also be
    // a real checksum.
    bool tookOnce = false;
};
TabsState g;

LAYOUT_REC* page() { return CgCurrentLayout(); }
// A whole frame rate for splitting durations: 95 frames show as 3 seconds and 5 frames at 30, or 3
// seconds and 20 frames at 25.
int fps() { return CgSettings().scanMode == 1 ? 25 : 30; }

// Gives 0 when this template lacks the control. The templates differ, so callers can name a
// control without first asking which dialog they are in.
int16_t getI16(HWND d, int id) {
    int16_t v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kValue | kI16, LPARAM(&v));
    return v;
}
void setI16(HWND d, int id, int v) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, kValue | kI16 | kByValue, LPARAM(int16_t(v)));
}
double getDouble(HWND d, int id) {
    double v = 0;
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kGet, kValue | kDouble, LPARAM(&v));
    return v;
}
// Passing the address of the parameter works because SendDlgItemMessageA returns after the control
// has handled the message.
void setDouble(HWND d, int id, double v) {
    if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, kValue | kDouble, LPARAM(&v));
}
bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The overlay guides are the view's: drawn through the editor's hook, which
// the view's overlays fill (nothing is drawn while none is installed).
void guides(bool on) {
    if (EditUpdateHooksGet().drawOverlayGuides) EditUpdateHooksGet().drawOverlayGuides(on ? 1 : 0);
}

// Height of the whole roll in lines: 3 screens on a page of 486 lines make 1458.
int32_t rollContent(LAYOUT_REC* p) { return int32_t(LayoutCountScreens(p, 0)) * p->pYLINES; }

void showDuration(HWND d, LAYOUT_REC* p) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", p->pEFFARG / fps());
    SetDlgItemTextA(d, EFX_SECONDS_TEXT, text);
    std::snprintf(text, sizeof text, "%d", p->pEFFARG % fps());
    SetDlgItemTextA(d, EFX_FRAMES_TEXT, text);
}

// Text that does not start with a number, or an empty box, gives 0.
int comboNumber(HWND d, int id) {
    char text[32] = {};
    GetDlgItemTextA(d, id, text, sizeof text);
    return std::atoi(text);
}

// Item i stands for speed i + 1, so this rounds to the nearest whole speed: 3.2 gives 2.7, then
// index 2, which is speed 3, while 3.5 gives index 3, speed 4. Speeds beyond the list end on its
// first or last item.
void selectSpeedItem(HWND d, double speed) {
    const int i = int(std::trunc(speed - 0.5));
    SendDlgItemMessageA(d, EFX_SPEED_COMBO, CB_SETCURSEL, WPARAM(ClampToRange(i, 0, 8)), 0);
}

// Copies the page into the controls. It is not a pure read: for rolls and crawls it may also
// rewrite pEFFARG, so that the frame count agrees with the speed or the frame list.
void load(HWND d, bool keepSpeed) {
    LAYOUT_REC* p = page();
    if (!p) return;
    const int type = p->pTYPE;
    // Relies on still, roll and crawl being the lowest event types. pWINDOW and pSOFTNESS both run
    // left, top, right, bottom.
    if (type <= EVENT_CRAWL) {
        setI16(d, EFX_LEFT, EffectBorderPercent(p->pWINDOW[0], p->pXPIXELS));
        setI16(d, EFX_RIGHT, EffectBorderPercent(p->pWINDOW[2], p->pXPIXELS));
        setI16(d, EFX_TOP, EffectBorderPercent(p->pWINDOW[1], p->pYLINES));
        setI16(d, EFX_BOTTOM, EffectBorderPercent(p->pWINDOW[3], p->pYLINES));
        const int ids[4] = {EFX_SOFT_LEFT, EFX_SOFT_TOP, EFX_SOFT_RIGHT, EFX_SOFT_BOTTOM};
        for (int i = 0; i < 4; ++i) setI16(d, ids[i], p->pSOFTNESS[i]);
        check(d, EFX_SHOW_MARKERS, g.markers == 3);
        if (type == EVENT_STILL) return;
        const int32_t extent = EffectContentExtent(p);
        // Here the speed field leads and the frame count follows from the content's current
        // length. The conversion takes hundredths of the shown speed, so 2.5 is passed as 250.
        // keepSpeed skips this step and leaves pEFFARG as it is.
        if ((p->pFLAGS & EFFECT_SUBPIXEL) && (p->pFLAGS & EFFECT_BY_SPEED) && !keepSpeed)
            p->pEFFARG = uint16_t(EffectSpeedToFrames(extent, getDouble(d, EFX_SPEED) * 100.0));
        if (type == EVENT_ROLL) EffectShowSpeedControls(d, (p->pFLAGS & EFFECT_SUBPIXEL) != 0);
        check(d, EFX_BY_SPEED, (p->pFLAGS & EFFECT_BY_SPEED) != 0);
        check(d, EFX_BY_FRAMES, (p->pFLAGS & EFFECT_BY_SPEED) == 0);
        // Without subpixel motion a roll may run only at one of nine listed frame counts, so the
        // stored count is replaced by the one the list selected.
        if (type == EVENT_ROLL && !(p->pFLAGS & EFFECT_SUBPIXEL))
            p->pEFFARG = uint16_t(EffectFillFrameChoices(d, p, p->pEFFARG, rollContent(p)));
        check(d, EFX_DIRECTION_2, (p->pFLAGS & EFFECT_REVERSE) != 0);
        check(d, EFX_DIRECTION_1, (p->pFLAGS & EFFECT_REVERSE) == 0);
        if ((p->pFLAGS & EFFECT_SUBPIXEL) || type == EVENT_CRAWL) {
            setI16(d, EFX_FRAMES, p->pEFFARG);
            setDouble(d, EFX_SPEED, EffectShownSpeed(extent, p->pEFFARG));
        } else {
            // The whole-speed list is the source in this mode; no selection counts as its first
            // item, speed 1.
            const LRESULT i = SendDlgItemMessageA(d, EFX_SPEED_COMBO, CB_GETCURSEL, 0, 0);
            setDouble(d, EFX_SPEED, double((i == CB_ERR ? 0 : i) + 1));
        }
        showDuration(d, p);
        check(d, EFX_REGULATE, (p->pFLAGS & EFFECT_REGULATE) != 0);
        check(d, EFX_FRAME_ACCURATE, (p->pFLAGS & EFFECT_FRAME_ACCURATE) != 0);
        check(d, EFX_SUBPIXEL, (p->pFLAGS & EFFECT_SUBPIXEL) != 0);
        check(d, EFX_PAGE_CRAWL, (p->pFLAGS & EFFECT_PAGE_CRAWL) != 0);
    } else if (type == EVENT_REVEAL) {
        check(d, EFX_OVERLAY, p->pFLAGS & EFFECT_OVERLAY);
        check(d, EFX_MANUAL, p->pFLAGS & EFFECT_MANUAL);
        check(d, EFX_BY_LINE, p->pFLAGS & EFFECT_BY_LINE);
        check(d, EFX_BY_CHARACTER, !(p->pFLAGS & EFFECT_BY_LINE));
        setI16(d, EFX_DURATION, int16_t(p->pEFFARG));
    } else if (type == EVENT_ANIMATION) {
        setI16(d, EFX_LAYER, p->xLayer + 1);
        check(d, EFX_EXPORT_BACKGROUND, p->pFLAGS & EFFECT_OVERLAY);
        // The export form is kept per layer: 0 lines, 1 one object, 2 characters.
        const int form = p->aniFlags[ClampToRange(p->xLayer, 0, 9)];
        check(d, EFX_AS_OBJECT, form == 1);
        check(d, EFX_AS_LINES, form == 0);
        check(d, EFX_AS_CHARACTERS, form == 2);
    }
}

// The reverse of load: rebuilds the page's flags and argument from the controls. Borders and
// softness are not handled here, since borderChanged writes them as they move.
void store(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    const int type = p->pTYPE;
    if (type == EVENT_CLOCK) return;  // the clock page stores its own record
    // Every flag is cleared and set again from its check box, except the mark that a reveal's
    // duration is already converted. Losing that mark would make initDialog scale the duration a
    // second time.
    p->pFLAGS &= EFFECT_REVEAL_CONVERTED;
    if (type != EVENT_ANIMATION) p->pEFFARG = 0;
    if (type == EVENT_ROLL || type == EVENT_CRAWL) {
        if (type == EVENT_CRAWL && checked(d, EFX_PAGE_CRAWL)) p->pFLAGS |= EFFECT_PAGE_CRAWL;
        if (checked(d, EFX_DIRECTION_2)) p->pFLAGS |= EFFECT_REVERSE;
        if (checked(d, EFX_BY_SPEED)) p->pFLAGS |= EFFECT_BY_SPEED;
        if (checked(d, EFX_SUBPIXEL)) p->pFLAGS |= EFFECT_SUBPIXEL;
        if (checked(d, EFX_FRAME_ACCURATE)) p->pFLAGS |= EFFECT_FRAME_ACCURATE;
        if (checked(d, EFX_REGULATE)) p->pFLAGS |= EFFECT_REGULATE;
        p->pEFFARG = uint16_t(getI16(d, EFX_FRAMES));
        const int32_t extent = EffectContentExtent(p);
        // A roll without subpixel motion takes its count straight from the frame list; the
        // regulate and speed conversions below apply to the other cases.
        if (type == EVENT_ROLL && !(p->pFLAGS & EFFECT_SUBPIXEL)) {
            p->pEFFARG = uint16_t(comboNumber(d, EFX_FRAMES_COMBO));
        } else {
            // With EFFECT_REGULATE this puts a truncated speed into pEFFARG in place of a frame
            // count; take() turns such a value back into frames for the request.
            if (p->pFLAGS & EFFECT_REGULATE) p->pEFFARG = uint16_t(std::trunc(EffectFramesToSpeed(extent, p->pEFFARG)));
            if (p->pFLAGS & EFFECT_BY_SPEED)
                p->pEFFARG = uint16_t(EffectSpeedToFrames(extent, getDouble(d, EFX_SPEED) * 100.0));
        }
    } else if (type == EVENT_REVEAL) {
        if (checked(d, EFX_OVERLAY)) p->pFLAGS |= EFFECT_OVERLAY;
        if (checked(d, EFX_MANUAL)) p->pFLAGS |= EFFECT_MANUAL;
        if (checked(d, EFX_BY_LINE)) p->pFLAGS |= EFFECT_BY_LINE;
        p->pEFFARG = uint16_t(getI16(d, EFX_DURATION));
    } else if (type == EVENT_ANIMATION) {
        // The layer is set, and held to 0-9, before the next line uses it as the index of
        // aniFlags.
        p->xLayer = int16_t(ClampToRange(getI16(d, EFX_LAYER) - 1, 0, 9));
        p->aniFlags[p->xLayer] = checked(d, EFX_AS_OBJECT) ? 1 : checked(d, EFX_AS_CHARACTERS) ? 2 : 0;
        p->pFLAGS = checked(d, EFX_EXPORT_BACKGROUND) ? 1 : 0;
    }
}

// Stores the controls first, so that both the request and the checksum describe what the user
// sees.
void take(HWND d) {
    store(d);
    LAYOUT_REC* p = page();
    if (!p) return;
    CgTakeRequest request;
    std::memset(&request, 0, sizeof request);
    request.speed = -1.0;
    request.frames = (p->pFLAGS & EFFECT_REGULATE) ? EffectSpeedToFrames(EffectContentExtent(p), p->pEFFARG)
                                                   : int32_t(p->pEFFARG);
    const uint32_t crc = LayoutComputeCRC(p);
    const EffectTakeHooks& h = EffectTakeHooksGet();
    const bool moving = p->pTYPE == EVENT_ROLL || p->pTYPE == EVENT_CRAWL;
    // Set-up is skipped only for a repeated take of an unchanged roll or crawl whose backDrop is
    // not 2. Stills, reveals and the other types are set up on each take.
    if (!g.tookOnce || crc != g.lastTakeCrc || p->backDrop == 2 || !moving)
        if (h.setupEvent) h.setupEvent(p, &request, d);
    // A clock left running by an earlier page ends before a page of another type is taken.
    if (p->pTYPE != EVENT_CLOCK && h.destroyClock) h.destroyClock();
    // This checksum was computed before setupEvent ran, so a change that set-up makes to the page
    // counts as a difference at the next take.
    g.lastTakeCrc = crc;
    g.tookOnce = true;
    if (h.takeEvent) h.takeEvent(p, &request);
}

// A border or softness positioner moved.
void borderChanged(HWND d) {
    LAYOUT_REC* p = page();
    if (!p) return;
    guides(false);
    const int left = PositionerKeepBelow(d, EFX_LEFT, EFX_RIGHT);
    p->pWINDOW[0] = int16_t(EffectBorderFromPercent(left, p->pXPIXELS, 0, p->pWINDOW[2] - 2));
    const int right = PositionerKeepAbove(d, EFX_RIGHT, EFX_LEFT);
    p->pWINDOW[2] = int16_t(EffectBorderFromPercent(right, p->pXPIXELS, p->pWINDOW[0] + 1, p->pXPIXELS - 1));
    const int top = PositionerKeepBelow(d, EFX_TOP, EFX_BOTTOM);
    p->pWINDOW[1] = int16_t(EffectBorderFromPercent(top, p->pYLINES, 0, p->pWINDOW[3] - 2));
    const int bottom = PositionerKeepAbove(d, EFX_BOTTOM, EFX_TOP);
    p->pWINDOW[3] = int16_t(EffectBorderFromPercent(bottom, p->pYLINES, p->pWINDOW[1] + 1, p->pYLINES - 1));
    // A crawl has one softness for both sides, read from the left control; a roll likewise uses
    // the top control for top and bottom.
    if (p->pTYPE == EVENT_CRAWL) p->pSOFTNESS[0] = p->pSOFTNESS[2] = getI16(d, EFX_SOFT_LEFT);
    if (p->pTYPE == EVENT_ROLL) p->pSOFTNESS[1] = p->pSOFTNESS[3] = getI16(d, EFX_SOFT_TOP);
    guides(true);
}

// The speed item must be selected before the frame list is filled, because with EFFECT_BY_SPEED
// EffectFillFrameChoices takes its index from that selection. Its result is dropped, so the page
// keeps the exact count.
void refreshSpeedFromFrames(HWND d, LAYOUT_REC* p) {
    const double speed = EffectShownSpeed(EffectContentExtent(p), p->pEFFARG);
    setDouble(d, EFX_SPEED, speed);
    if (p->pFLAGS & EFFECT_BY_SPEED) selectSpeedItem(d, speed);
    EffectFillFrameChoices(d, p, p->pEFFARG, rollContent(p));
}

void endUpdate() {
    if (CgEngineHooks().editEndUpdate) CgEngineHooks().editEndUpdate();
}

// Tab pages are child windows, unlike the modal dialogs; only tabs pass colour and mouse messages
// on to a parent.
bool isTab(HWND d) { return (GetWindowLongPtrA(d, GWL_STYLE) & WS_CHILD) != 0; }

// The role is the creation parameter: 0 for the modal dialog, 1 for the host that makes the tabs,
// and tabs are created with 2.
void initDialog(HWND d, intptr_t role) {
    LAYOUT_REC* p = page();
    if (!p) return;
    // Saved before the reveal conversion below, so a cancelled dialog gets back the unconverted
    // duration together with its cleared mark.
    std::memcpy(g.savedWindow, p->pWINDOW, sizeof g.savedWindow);
    g.savedFlags = p->pFLAGS;
    g.savedArg = p->pEFFARG;
    if (CgEngineHooks().editBeginUpdate) CgEngineHooks().editBeginUpdate(1);
    guides(true);
    if (p->pTYPE == EVENT_STILL) p->flags |= LF_VALIDSTILLWINDOW;
    // The check box is moved out of view instead of being destroyed, so load and store can still
    // carry its flag through.
    if (HWND c = GetDlgItem(d, EFX_FRAME_ACCURATE)) SetWindowPos(c, nullptr, 9999, 9999, 4, 4, SWP_NOZORDER);
    // Turns an older reveal argument into a duration, once per page. The division is done in whole
    // numbers first: at 30 frames with 4 elements, 30 / 4 is 7, and an argument of 10 becomes 70.
    // At least one element is assumed, which avoids dividing by zero.
    if (p->pTYPE == EVENT_REVEAL && !(p->pFLAGS & EFFECT_REVEAL_CONVERTED)) {
        int n = PlayoutCountLayerElements(p, STEP_LAYER);
        if (n < 1) n = 1;
        p->pEFFARG = uint16_t((fps() / n) * p->pEFFARG);
        p->pFLAGS |= EFFECT_REVEAL_CONVERTED;
    }
    // Ranges of the positioners: percentages and softness 0-100 (their own
    // default), frame counts and the speed up to what the page fields hold.
    for (int id : {EFX_FRAMES, EFX_DURATION})
        if (GetDlgItem(d, id)) SendDlgItemMessageA(d, id, kSet, 2 | kI16 | kByValue, LPARAM(32767));
    if (GetDlgItem(d, EFX_SPEED)) {
        const double limits[3] = {0.0, 9999.0, 0.01};
        SendDlgItemMessageA(d, EFX_SPEED, kSet, 1 | kDouble, LPARAM(&limits[0]));
        SendDlgItemMessageA(d, EFX_SPEED, kSet, 2 | kDouble, LPARAM(&limits[1]));
        SendDlgItemMessageA(d, EFX_SPEED, kSet, 4 | kDouble, LPARAM(&limits[2]));
        SendDlgItemMessageA(d, EFX_SPEED, 0x523, 0, LPARAM("%.3f"));
    }
    if (GetDlgItem(d, EFX_LAYER)) {
        SendDlgItemMessageA(d, EFX_LAYER, kSet, 1 | kI16 | kByValue, LPARAM(1));
        SendDlgItemMessageA(d, EFX_LAYER, kSet, 2 | kI16 | kByValue, LPARAM(10));
    }
    // Filled before load runs, since load selects items here and reads the speed as index + 1.
    if (HWND c = GetDlgItem(d, EFX_SPEED_COMBO)) {
        SendMessageA(c, CB_RESETCONTENT, 0, 0);
        for (int i = 1; i <= 9; ++i) {
            char t[4];
            std::snprintf(t, sizeof t, "%d", i);
            SendMessageA(c, CB_ADDSTRING, 0, LPARAM(t));
        }
    }
    // The host makes one page per event type, shows and loads the one matching the current page,
    // and returns without load because the values live in the tabs.
    if (role == 1 && g.createTabs) {
        g.createTabs = false;
        g.host = d;
        for (int t = 0; t < kTabCount; ++t) {
            if (!g.exists[t]) continue;
            g.tabs[t] = t == EVENT_CLOCK ? static_cast<HWND>(ClockSettingsPageCreate(d))
                                         : static_cast<HWND>(TundraCreatePage(CgModuleInstance(), EffectTemplateName(t, 1),
                                                                               d, reinterpret_cast<void*>(&DlgEffectTabsProc), 2));
        }
        const int shown = ClampToRange(p->pTYPE, 0, kTabCount - 1);
        if (g.tabs[shown]) {
            ShowWindow(g.tabs[shown], SW_SHOW);
            SendMessageA(g.tabs[shown], WM_COMMAND, EFX_LOAD, 0);
        }
        guides(false);
        g.markers = 0;
        return;
    }
    // The modal dialog shows the markers while it is open; the earlier state is kept for OK and
    // Cancel to restore. Animations have no markers.
    if (role == 0 && p->pTYPE != EVENT_ANIMATION) {
        g.savedMarkers = g.markers;
        if (g.markers == 0) guides(true);
        g.markers = 3;
    }
    load(d, false);
}

}  // namespace

// All hooks start as null, and take() tests each before calling it.
EffectTakeHooks& EffectTakeHooksGet() {
    static EffectTakeHooks hooks{};
    return hooks;
}

// Takes effect when the host next creates its tabs; tabs that already exist are not touched.
void EffectTabsConfigure(int noClock) { g.exists[EVENT_CLOCK] = noClock == 0; }

// NULL for an unknown type, a tab that was left out, or when no host is open.
void* EffectTabWindow(int type) { return type >= 0 && type < kTabCount ? g.tabs[type] : nullptr; }

// Both tables are in event type order. Types out of range are clamped, so a negative one gives the
// still template and one too large the clock's.
const char* EffectTemplateName(int type, int tab) {
    static const char* const alone[kTabCount] = {"Q_EDITSTILL", "Q_EDITROLL", "Q_EDITCRAWL", "Q_EDITREVEAL", "Q_EDITANIM",
                                                 "CG_CLOCK_DIALOGBOX2"};
    static const char* const tabs[kTabCount] = {"Q_EDITSTILL_TAB", "Q_EDITROLL_TAB", "Q_EDITCRAWL_TAB",
                                                "Q_EDITREVEAL_TAB", "Q_EDITANIMATION_TAB", "Q_EDITCLOCK_TAB"};
    return (tab ? tabs : alone)[ClampToRange(type, 0, kTabCount - 1)];
}

// Reading direction matters for a crawl alone and comes from the font of the current text element;
// without one, left to right is assumed.
void EventResetWindowAndSpeed(LAYOUT_REC* p) {
    if (!p) return;
    bool rtl = false;
    if (p->pTYPE == EVENT_CRAWL)
        if (TE_RECORD* te = LayoutCurTE(p)) rtl = FontIsRightToLeft(p, te->txFont) != 0;
    EffectResetWindowAndSpeed(p, rtl);
}

// Lists the frame counts for speeds 1 to 9 and selects the same index in both lists, so they stay
// a pair. By speed, the existing speed selection decides; otherwise, or when nothing is selected,
// the index is picked from the current count. Returns the selected count, even in a dialog without
// the frame list.
int EffectFillFrameChoices(void* dialog, LAYOUT_REC* p, int32_t current, int32_t content) {
    HWND d = static_cast<HWND>(dialog);
    HWND frames = GetDlgItem(d, EFX_FRAMES_COMBO);
    if (frames) SendMessageA(frames, CB_RESETCONTENT, 0, 0);
    for (int k = 1; k <= 9; ++k) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", EffectFrameChoice(content, k));
        if (frames) SendMessageA(frames, CB_ADDSTRING, 0, LPARAM(t));
    }
    int index = -1;
    if (p && (p->pFLAGS & EFFECT_BY_SPEED)) {
        const LRESULT i = SendDlgItemMessageA(d, EFX_SPEED_COMBO, CB_GETCURSEL, 0, 0);
        if (i != CB_ERR) index = int(i);
    }
    if (index < 0) index = EffectPickFrameChoice(content, current);
    if (frames) SendMessageA(frames, CB_SETCURSEL, WPARAM(index), 0);
    SendDlgItemMessageA(d, EFX_SPEED_COMBO, CB_SETCURSEL, WPARAM(index), 0);
    return EffectFrameChoice(content, index + 1);
}

void EffectShowSpeedControls(void* dialog, int show) {
    HWND d = static_cast<HWND>(dialog);
    const int positioners[2] = {EFX_SPEED, EFX_FRAMES}, combos[2] = {EFX_SPEED_COMBO, EFX_FRAMES_COMBO};
    for (int id : positioners)
        if (HWND c = GetDlgItem(d, id)) ShowWindow(c, show ? SW_SHOW : SW_HIDE);
    for (int id : combos)
        if (HWND c = GetDlgItem(d, id)) ShowWindow(c, show ? SW_HIDE : SW_SHOW);
}

// Corrects control a against b and rewrites it only if its value had to change; b is left alone.
// The caller must use the returned value.
int PositionerKeepBelow(void* dialog, int a, int b) {
    HWND d = static_cast<HWND>(dialog);
    const int va = getI16(d, a), kept = EffectKeepBelow(va, getI16(d, b));
    if (kept != va) setI16(d, a, kept);
    return kept;
}

int PositionerKeepAbove(void* dialog, int a, int b) {
    HWND d = static_cast<HWND>(dialog);
    const int va = getI16(d, a), kept = EffectKeepAbove(va, getI16(d, b));
    if (kept != va) setI16(d, a, kept);
    return kept;
}

intptr_t DlgEffectTabsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND d = static_cast<HWND>(window);
    LAYOUT_REC* p = page();
    switch (message) {
    case WM_INITDIALOG: initDialog(d, lParam); return TRUE;
    case WM_DESTROY:
        // Tabs and modal dialogs also receive WM_DESTROY, so the shared handles are dropped only
        // when the host itself goes.
        if (d == g.host) {
            for (HWND& t : g.tabs) t = nullptr;
            g.host = nullptr;
            g.createTabs = true;
        }
        break;
    case WM_USER + 123: load(d, false); return TRUE;
    case WM_COMMAND: {
        if (!p) break;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case EFX_LOAD: load(d, lParam == 1); return TRUE;
        case EFX_STORE: store(d); return TRUE;
        case EFX_TAKE: take(d); return TRUE;
        case EFX_RESET:
            guides(false);
            EventResetWindowAndSpeed(p);
            load(d, false);
            guides(true);
            return TRUE;
        case EFX_OK:
            // Moving the focus first makes a field still being edited lose it before store reads
            // the controls.
            SetFocus(GetDlgItem(d, EFX_OK));
            store(d);
            if (g.savedMarkers == 0) guides(false);
            g.markers = g.savedMarkers;
            endUpdate();
            // The tab behind the dialog shows the same page, so it reloads the new values, and the
            // host is told of the change.
            if (HWND t = g.tabs[ClampToRange(p->pTYPE, 0, kTabCount - 1)]) SendMessageA(t, WM_COMMAND, EFX_LOAD, 0);
            if (g.host) SendMessageA(g.host, WM_COMMAND, EFX_HOST_CHANGED, 0);
            EndDialog(d, 0);
            return TRUE;
        case EFX_CANCEL:
            g.markers = g.savedMarkers;
            std::memcpy(p->pWINDOW, g.savedWindow, sizeof g.savedWindow);
            p->pFLAGS = g.savedFlags;
            p->pEFFARG = g.savedArg;
            endUpdate();
            EndDialog(d, 0);
            return TRUE;
        case EFX_LEFT: case EFX_TOP: case EFX_RIGHT: case EFX_BOTTOM:
        case EFX_SOFT_LEFT: case EFX_SOFT_TOP: case EFX_SOFT_RIGHT: case EFX_SOFT_BOTTOM:
            borderChanged(d);
            return TRUE;
        case EFX_SUBPIXEL: {
            const bool on = checked(d, EFX_SUBPIXEL);
            EffectShowSpeedControls(d, on);
            // The flag is changed before load, which chooses between the list and the free speed
            // fields by it.
            p->pFLAGS = uint16_t(on ? p->pFLAGS | EFFECT_SUBPIXEL : p->pFLAGS & ~EFFECT_SUBPIXEL);
            load(d, false);
            return TRUE;
        }
        case EFX_FRAMES_COMBO: case EFX_SPEED_COMBO:
            if (code == CBN_CLOSEUP) {
                const LRESULT i = SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0);
                const int other = id == EFX_FRAMES_COMBO ? EFX_SPEED_COMBO : EFX_FRAMES_COMBO;
                // The two lists are matched by index before the frame count is read, so a choice
                // in the speed list also yields the right number of frames.
                SendDlgItemMessageA(d, other, CB_SETCURSEL, WPARAM(i), 0);
                p->pEFFARG = uint16_t(comboNumber(d, EFX_FRAMES_COMBO));
                showDuration(d, p);
                setDouble(d, EFX_SPEED, double((i == CB_ERR ? 0 : i) + 1));
                setI16(d, EFX_FRAMES, p->pEFFARG);
            }
            return TRUE;
        case EFX_SPEED:
            if (code == 4 || code == 8) {
                const double speed = getDouble(d, EFX_SPEED);
                p->pEFFARG = uint16_t(int16_t(EffectSpeedToFrames(EffectContentExtent(p), speed * 100.0)));
                showDuration(d, p);
                setI16(d, EFX_FRAMES, p->pEFFARG);
                if (p->pFLAGS & EFFECT_BY_SPEED) selectSpeedItem(d, speed);
                EffectFillFrameChoices(d, p, p->pEFFARG, rollContent(p));
            }
            return TRUE;
        case EFX_FRAMES:
            store(d);
            showDuration(d, p);
            refreshSpeedFromFrames(d, p);
            return TRUE;
        case EFX_BY_FRAMES: store(d); load(d, false); return TRUE;
        case EFX_BY_SPEED:
            // The speed field is brought in line with the current frame count before store, which
            // now computes frames from that field; a stale speed would change the duration.
            setDouble(d, EFX_SPEED, EffectShownSpeed(EffectContentExtent(p), p->pEFFARG));
            store(d);
            load(d, false);
            return TRUE;
        case EFX_SHOW_MARKERS:
            if (!checked(d, EFX_SHOW_MARKERS)) {
                guides(false);
                g.markers = 0;
            } else if (p->pTYPE != EVENT_ANIMATION) {
                g.markers = 3;
                guides(true);
            }
            return TRUE;
        case EFX_LAYER:
            // Only the layer changes before load. Calling store here would write the options shown
            // for the previous layer into the new one.
            p->xLayer = int16_t(ClampToRange(getI16(d, EFX_LAYER) - 1, 0, 9));
            load(d, false);
            return TRUE;
        case EFX_SPEED_DIALOG: {
            store(d);
            const int32_t extent = EffectContentExtent(p);
            const bool regulate = (p->pFLAGS & EFFECT_REGULATE) != 0;
            // The speed dialog takes a frame count and answers with a speed, so a regulated page
            // converts on the way in and any other page on the way out.
            const int32_t frames = regulate ? EffectSpeedToFrames(extent, p->pEFFARG) : p->pEFFARG;
            const intptr_t speed = EventRunSpeedDialog(d, frames);
            p->pEFFARG = uint16_t(regulate ? speed : EffectSpeedToFrames(extent, double(speed)));
            showDuration(d, p);
            load(d, false);
            return TRUE;
        }
        case EFX_DIRECTION_1: case EFX_DIRECTION_2: case EFX_OVERLAY: case EFX_MANUAL: case EFX_BY_LINE:
        case EFX_BY_CHARACTER: case EFX_EXPORT_BACKGROUND: case EFX_AS_LINES: case EFX_AS_OBJECT:
        case EFX_AS_CHARACTERS: case EFX_PAGE_CRAWL: case EFX_REGULATE: case EFX_FRAME_ACCURATE:
            store(d);
            return TRUE;
        default: break;
        }
        break;
    }
    // The parent's answer is returned unchanged, which gives a tab the parent's background brush.
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_ERASEBKGND:
        if (isTab(d)) return SendMessageA(GetParent(d), message, wParam, lParam);
        break;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP:
        if (isTab(d)) {
            // The position is moved into the parent's coordinates. The casts to short keep
            // negative values, which occur when the mouse is captured outside the window.
            POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
            MapWindowPoints(d, GetParent(d), &pt, 1);
            return SendMessageA(GetParent(d), message, wParam, MAKELPARAM(pt.x, pt.y));
        }
        break;
    default: break;
    }
    return FALSE;
}

namespace {
// Gives DialogBoxParamA a procedure with the exact Windows signature, as DlgEffectTabsProc is
// declared with plain types.
INT_PTR CALLBACK effectProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DlgEffectTabsProc(w, m, wp, lp); }
}  // namespace

// Returns -1 without a current page. OK and Cancel both end the dialog with 0, so the result does
// not tell them apart; a clock page returns its own dialog's code.
intptr_t EffectSettingsDialogRun(void* parent) {
    LAYOUT_REC* p = page();
    if (!p) return -1;
    if (p->pTYPE == EVENT_CLOCK) return ClockSettingsDialogRun(parent);
    return DialogBoxParamA(static_cast<HINSTANCE>(CgModuleInstance()), EffectTemplateName(p->pTYPE, 0),
                           static_cast<HWND>(parent), effectProc, 0);
}
