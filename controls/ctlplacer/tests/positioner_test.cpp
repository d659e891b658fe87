// The positioner and the dialog hook in dialogs made from templates, driven by
// messages; the library's versions and its life beside a second process.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ctlplacer_internal.h"
#include "td_testsupport.h"

namespace {

// Drives the positioner control and the dialog hook with window messages and checks values, edit
// texts, enabled states and notifications. The fixture loads both libraries once per suite and
// builds dialog 100 anew for each test. dialogProc writes what reaches the dialog into g_log, and
// codes() pumps the queue, returns the codes of one positioner and empties the list, so a test
// calls it first to drop what earlier steps left behind. HookTest inherits the loaded libraries
// but works on the plain dialog 200, where it installs the hook itself.
cp::Positioner* recOf(HWND w) { return reinterpret_cast<cp::Positioner*>(GetWindowLongPtrA(w, cp::kRecordOffset)); }
// Looks the export up in the copy the fixture has loaded and takes no reference of its own. A
// missing export also gives FALSE, the same answer as a hook that refuses.
BOOL callHook(const char* name, HWND d) {
    auto f = reinterpret_cast<BOOL(WINAPI*)(HWND)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ctlplacer.dll"), name)));
    return f ? f(d) : FALSE;
}
BOOL installHook(HWND d) { return callHook("InstallDlgX", d); }
BOOL removeHook(HWND d) { return callHook("RemoveDlgX", d); }

struct DialogLog {
    std::vector<std::pair<int, UINT>> notes;  // (id, code) of WM_COMMAND from positioners
    bool initSawEditText = false;             // the parts were connected before the dialog's WM_INITDIALOG
    int dialogCommands = 0;                   // WM_COMMAND and scroll messages the dialog itself saw
};
// At file scope because dialogProc gets no pointer to the running test; SetUp assigns a fresh log.
DialogLog g_log;

INT_PTR CALLBACK dialogProc(HWND d, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        char buf[32] = {};
        GetDlgItemTextA(d, 101, buf, sizeof buf);
        g_log.initSawEditText = buf[0] != 0;
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // Ids 100, 200 and 300 are the positioners. A command from one of their parts, such as
        // edit 101, lands in the counter instead, so a count above zero means the hook let it
        // through.
        if (id == 100 || id == 200 || id == 300) g_log.notes.push_back({id, HIWORD(wp)});
        else ++g_log.dialogCommands;
        return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        ++g_log.dialogCommands;
        return TRUE;
    }
    return FALSE;
}

class PositionerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registers the trackbar class, which must exist before a dialog template can create a
        // trackbar such as part 302.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
        pushkit_ = new td_test::Module("pushkit.dll");
        lib_ = new td_test::Module("ctlplacer.dll");
    }
    static void TearDownTestSuite() {
        // Unloads in the reverse order of loading.
        delete lib_;
        delete pushkit_;
    }
    void SetUp() override {
        ASSERT_TRUE(*lib_);
        ASSERT_TRUE(*pushkit_);
        // Must come before the dialog is created: WM_INITDIALOG arrives inside CreateDialogParamA
        // and already writes to the log.
        g_log = DialogLog{};
        dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100), nullptr, dialogProc, 0);
        ASSERT_NE(dlg_, nullptr);
        pump();
        // Drops just the notifications of the start; initSawEditText and dialogCommands stay for
        // the test to check.
        g_log.notes.clear();
    }
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
        // Drains what is still queued, so that the next test starts with an empty queue.
        pump();
    }
    static void pump() {
        MSG m;
        // A null window takes the messages of all windows of this thread, and PeekMessageA returns
        // at once when none is left.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    HWND item(int id) const { return GetDlgItem(dlg_, id); }
    cp::Positioner* rec(int id) const { return recOf(item(id)); }
    // The selector picks what is read: 0 the value, 1 the minimum, 2 the maximum, 4 the step. The
    // odd start value stays in place if the control writes nothing, so a refused read shows up as
    // -12345.
    double value(int id, unsigned selector = 0) {
        double v = -12345;
        SendMessageA(item(id), CCPM_GETVALUE, 0x900 | selector, reinterpret_cast<LPARAM>(&v));
        return v;
    }
    // Uses the same selectors as value(). Setting the value this way sends no notification, which
    // LimitsDisableTheirParts relies on when it counts codes.
    void set(int id, double v, unsigned selector = 0) {
        SendMessageA(item(id), CCPM_SETVALUE, 0x900 | selector, reinterpret_cast<LPARAM>(&v));
    }
    std::string editText(int id) {
        char buf[128] = {};
        GetWindowTextA(item(id), buf, sizeof buf);
        return buf;
    }
    // Pumps first, since notifications may still be queued. The whole list is emptied afterwards,
    // so codes of the other positioners are lost as well.
    std::vector<UINT> codes(int id = 100) {
        pump();
        std::vector<UINT> r;
        for (auto& n : g_log.notes)
            if (n.first == id) r.push_back(n.second);
        g_log.notes.clear();
        return r;
    }
    void clickButton(int id) {
        SendMessageA(item(id), BM_CLICK, 0, 0);
        pump();
    }
    // Sends the notification straight to the dialog, so the test needs neither real focus nor an
    // active window.
    void killFocus(int editId) {
        SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(editId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(item(editId)));
    }
    // Plays the part of the bar towards its parent. The position travels in the high word and the
    // bar in lParam, as Windows sends them.
    void scroll(int barId, WORD code, int pos = 0) {
        SendMessageA(dlg_, WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(item(barId)));
    }

    HWND dlg_ = nullptr;
    static td_test::Module* lib_;
    static td_test::Module* pushkit_;
};
td_test::Module* PositionerTest::lib_ = nullptr;
td_test::Module* PositionerTest::pushkit_ = nullptr;

}  // namespace

TEST_F(PositionerTest, PartsAreConnectedBeforeTheDialogStarts) {
    EXPECT_TRUE(g_log.initSawEditText);
    cp::Positioner* p = rec(100);
    ASSERT_NE(p, nullptr);
    // 0x7F is bits 0 to 6, one for each of the parts 101 to 107.
    EXPECT_EQ(p->present, 0x7Fu);
    EXPECT_EQ(editText(101), "0");
    // Value 0 in the range -90 to 90 is halfway, and the bar runs from 0 to 10000: 90 / 180 *
    // 10000 = 5000.
    EXPECT_EQ(GetScrollPos(item(102), SB_CTL), 5000);
    // 0xD is binary 1101: parts 1, 3 and 4 exist, part 2 and those above 4 do not.
    EXPECT_EQ(rec(200)->present, 0xDu);
    EXPECT_TRUE(rec(300)->flags & 4);  // part 2 is a trackbar
    EXPECT_EQ(SendMessageA(item(302), TBM_GETPOS, 0, 0), 5000);
    EXPECT_TRUE(codes().empty());  // the first update notifies nothing
}

TEST_F(PositionerTest, LimitsDisableTheirParts) {
    set(100, 90);
    EXPECT_EQ(value(100), 90);
    // At the maximum of 90 the step-up button 103 and the to-maximum button 107 have nothing left
    // to do; the other three still lead somewhere.
    EXPECT_FALSE(IsWindowEnabled(item(103)));
    EXPECT_FALSE(IsWindowEnabled(item(107)));
    EXPECT_TRUE(IsWindowEnabled(item(104)));
    EXPECT_TRUE(IsWindowEnabled(item(106)));
    EXPECT_TRUE(IsWindowEnabled(item(105)));
    clickButton(103);
    EXPECT_EQ(value(100), 90);
    clickButton(104);
    EXPECT_EQ(value(100), 89);
    // One code for the whole sequence so far: neither set() nor the click on the disabled button
    // 103 notified, just the step from 90 to 89.
    EXPECT_EQ(codes(), (std::vector<UINT>{CCPN_CHANGED}));
    clickButton(106);
    EXPECT_EQ(value(100), -90);
    clickButton(105);
    EXPECT_EQ(value(100), 0);
    EXPECT_FALSE(IsWindowEnabled(item(105)));  // at the default
    clickButton(107);
    EXPECT_EQ(value(100), 90);
}

TEST_F(PositionerTest, WrapAroundTheRange) {
    set(200, 359);
    // The key goes directly to the edit, whose replaced procedure turns it into a step. The range
    // is 0 to 359 here, so 359 + 1 comes back to 0, and one step down from 0 gives 359.
    SendMessageA(item(201), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(value(200), 0);
    SendMessageA(item(201), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(value(200), 359);
    clickButton(203);
    EXPECT_EQ(value(200), 0);
    EXPECT_EQ(editText(201), "0");
}

TEST_F(PositionerTest, TypedTextIsRoundedWhenTheEditIsLeft) {
    SetWindowTextA(item(101), "12.6");
    pump();
    EXPECT_EQ(value(100), 0);  // not taken while typing
    killFocus(101);
    // The step is 1, so 12.6 goes to the nearest grid value 13, and the edit is rewritten to
    // match.
    EXPECT_EQ(value(100), 13);
    EXPECT_EQ(editText(101), "13");
    EXPECT_EQ(codes(), (std::vector<UINT>{CCPN_CHANGED}));
    // SetWindowTextA bypasses the filter on typed characters, so text that is no number can still
    // get in. Leaving the edit then gives 0.
    SetWindowTextA(item(101), "abc");
    killFocus(101);
    EXPECT_EQ(value(100), 0);
    // Letters typed are refused; digits go in.
    SetWindowTextA(item(101), "");
    SendMessageA(item(101), WM_CHAR, 'x', 0);
    SendMessageA(item(101), WM_CHAR, '7', 0);
    EXPECT_EQ(editText(101), "7");
}

TEST_F(PositionerTest, ThumbDoubleClickReturnsToTheDefault) {
    set(100, 45);
    codes();
    for (int i = 0; i < 2; ++i) {
        // Position 7500 stands for -90 + 0.75 * 180 = 45, the value already set. The thumb itself
        // therefore moves nothing, and a result of 0 can come only from the double click.
        scroll(102, SB_THUMBTRACK, 7500);
        scroll(102, SB_ENDSCROLL);
    }
    EXPECT_EQ(value(100), 0);
    // Not with style 0x2000.
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, 0x2000);
    set(100, 45);
    for (int i = 0; i < 2; ++i) {
        scroll(102, SB_THUMBTRACK, 7500);
        scroll(102, SB_ENDSCROLL);
    }
    EXPECT_EQ(value(100), 45);
    // A line and a page, and the thumb moving the value.
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, 0);
    scroll(102, SB_LINEDOWN);
    // A line is one step of 1, a page is 10: 45 to 46, then back to 36.
    EXPECT_EQ(value(100), 46);
    scroll(102, SB_PAGEUP);
    EXPECT_EQ(value(100), 36);
    scroll(102, SB_THUMBTRACK, 2500);
    // A quarter of the way along the bar: -90 + 0.25 * 180 = -45.
    EXPECT_EQ(value(100), -45);
    scroll(102, SB_ENDSCROLL);
    EXPECT_EQ(g_log.dialogCommands, 0);  // the dialog never saw the parts' messages
}

TEST_F(PositionerTest, ValueMessagesAndTypes) {
    // Maximum 92 by value as a 32-bit integer, always notify: 10 when nothing changed.
    set(300, 50);
    codes(300);
    // The maximum is already 92 and the value 50 lies below it, so nothing moves and the forced
    // notification is CCPN_ASKED.
    EXPECT_EQ(SendMessageA(item(300), CCPM_SETVALUE, 0x1022, 92), 0);
    EXPECT_EQ(value(300, 2), 92);
    EXPECT_EQ(codes(300), (std::vector<UINT>{CCPN_ASKED}));
    set(300, 95, 0);  // clamped to 92
    codes(300);
    set(300, 100, 2);
    set(300, 95);
    codes(300);
    // The same message as before, but now the maximum falls from 100 to 92 and pushes the value
    // down from 95. That is a real change, so the code is CCPN_CHANGED.
    SendMessageA(item(300), CCPM_SETVALUE, 0x1022, 92);
    EXPECT_EQ(value(300), 92);
    EXPECT_EQ(codes(300), (std::vector<UINT>{CCPN_CHANGED}));
    // Reading: by value truncated; by pointer the whole double.
    set(300, 0.1, 4);
    set(300, 12.7);
    // The step was set to 0.1 first, otherwise 12.7 would have been rounded to a whole number
    // before it could be read.
    EXPECT_EQ(SendMessageA(item(300), CCPM_GETVALUE, 0x1000, 0), 12);
    EXPECT_DOUBLE_EQ(value(300), 12.7);
    EXPECT_EQ(SendMessageA(item(300), CCPM_GETVALUE, 0x1000 | 0x200 | 2, 0), 92);  // signed 8-bit maximum
    EXPECT_EQ(SendMessageA(item(300), CCPM_GETVALUE, 0x1900, 0), 0);             // a double by value: refused
    float f = 0;
    SendMessageA(item(300), CCPM_GETVALUE, 0x1800, reinterpret_cast<LPARAM>(&f));
    EXPECT_FLOAT_EQ(f, 12.7f);
    // Refused writes change nothing.
    EXPECT_EQ(SendMessageA(item(300), CCPM_SETVALUE, 0x1900, 5), 0);
    EXPECT_EQ(SendMessageA(item(300), CCPM_SETVALUE, 0x1005, 5), 0);
    EXPECT_EQ(SendMessageA(item(300), CCPM_SETVALUE, 0x1A00, 5), 0);
    // Still the value from before the three refused writes.
    EXPECT_DOUBLE_EQ(value(300), 12.7);
    // A tiny step becomes 2^-52.
    set(300, 0, 4);
    EXPECT_DOUBLE_EQ(value(300, 4), cc::kMinStep);
    // 0x524: value, minimum and step together.
    double vals[3] = {7, -10, 2};
    // 0x13 has bits 0, 1 and 4 set, the selectors of value, minimum and step. The array holds one
    // number per set bit, lowest bit first.
    SendMessageA(item(300), CCPM_SETVALUES, 0x13, reinterpret_cast<LPARAM>(vals));
    // From -10, the value 7 lies 8.5 steps of 2 away; that rounds up to 9 steps, and -10 + 18 = 8.
    // The new minimum and step must therefore count before the value is rounded.
    EXPECT_EQ(value(300), 8);  // rounded to the grid from -10 in steps of 2
    EXPECT_EQ(value(300, 1), -10);
}

TEST_F(PositionerTest, DisabledPositionerDisablesItsPartsAndGraysTheEdit) {
    EnableWindow(item(100), FALSE);
    for (int id = 101; id <= 107; ++id) EXPECT_FALSE(IsWindowEnabled(item(id))) << id;
    HDC dc = CreateCompatibleDC(nullptr);
    // Black as a known start, so a colour set by the handler can be told apart. A memory DC is
    // enough, because nothing is painted.
    SetTextColor(dc, 0);
    SendMessageA(dlg_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item(101)));
    COLORREF gt = GetSysColor(COLOR_GRAYTEXT);
    // Where the system's gray text is itself black, light gray is expected instead, or the edit
    // would not look disabled.
    EXPECT_EQ(GetTextColor(dc), gt ? gt : 0xC0C0C0);
    DeleteDC(dc);
    EnableWindow(item(100), TRUE);
    EXPECT_TRUE(IsWindowEnabled(item(101)));
    // Value 0 is below the maximum of 90, so the step-up button comes back with the rest.
    EXPECT_TRUE(IsWindowEnabled(item(103)));
}

TEST_F(PositionerTest, FormatsAreCheckedAndApplied) {
    SendMessageA(item(300), CCPM_SETFORMAT, 0, reinterpret_cast<LPARAM>("%.0f%%"));
    set(300, 50);
    EXPECT_EQ(editText(301), "50%");
    // The formatter passes a single double, so formats that want a pointer, an integer or a second
    // argument must be refused. Each one returns 0.
    for (const char* bad : {"%s", "%n", "%d%d", "%*d", "%hhn", "%p"})
        EXPECT_EQ(SendMessageA(item(300), CCPM_SETFORMAT, 0, reinterpret_cast<LPARAM>(bad)), 0) << bad;
    set(300, 51);
    // The refused formats left the earlier "%.0f%%" in force.
    EXPECT_EQ(editText(301), "51%");
    SendMessageA(item(300), CCPM_SETFORMAT, 0, reinterpret_cast<LPARAM>("%500f"));
    // A width of 500 asks for far more than editText() can return: its buffer holds 127 characters
    // and the terminator.
    EXPECT_EQ(editText(301).size(), 127u);
    // Through the window text: a refused format fails the parse, the rest applies.
    EXPECT_EQ(SendMessageA(item(300), CCPM_PARSE, 1, reinterpret_cast<LPARAM>("140`%s`171`still")), 0);
    // The 1 in wParam keeps the current settings, so the format is the one set before and not the
    // default.
    EXPECT_EQ(rec(300)->format, "%500f");
    char t[16] = {};
    GetWindowTextA(item(300), t, sizeof t);
    EXPECT_STREQ(t, "still");
}

TEST_F(PositionerTest, PropertyStrings) {
    cp::Positioner* p = rec(300);
    // Pairs of code and value, separated by backquotes. Codes are hexadecimal, and so are the
    // version 221 and the parts mask D; 180 is the step, 170 the default, 160 the maximum, 150 the
    // minimum and 140 the format.
    EXPECT_EQ(SendMessageA(item(300), CCPM_PARSE, 0,
                           reinterpret_cast<LPARAM>("0`221`30`D`171`Angle`180`1`170`0`160`90`150`-90`140`%.0f\xB0")),
              1);
    EXPECT_EQ(p->partsMask, 0xDu);
    EXPECT_EQ(cc::BlockText(p->look), "Angle");
    EXPECT_EQ(p->step, 1);
    EXPECT_EQ(p->page, 10);
    EXPECT_EQ(p->def, 0);
    EXPECT_EQ(p->min, -90);
    EXPECT_EQ(p->max, 90);
    EXPECT_EQ(p->format, "%.0f\xB0");
    EXPECT_EQ(p->version, 0x221);
    // Numeric 1070, 1060, 1050 and 40 have no effect.
    EXPECT_EQ(SendMessageA(item(300), CCPM_PARSE, 0,
                           reinterpret_cast<LPARAM>(
                               "0`221`30`D`1070`40`1060`999`1050`0`40`0`171`Top`180`1`170`0`160`100`150`0`140`%.0f%%")),
              1);
    // The maximum comes from the pair 160`100; the 999 under code 1060 leaves no trace.
    EXPECT_EQ(p->max, 100);
    EXPECT_EQ(p->min, 0);
    EXPECT_EQ(p->def, 0);
    EXPECT_EQ(p->format, "%.0f%%");
    EXPECT_EQ(cc::BlockText(p->look), "Top");
    // A font pair is rejected, the rest applies; a tiny step is ignored.
    EXPECT_EQ(SendMessageA(item(300), CCPM_PARSE, 1, reinterpret_cast<LPARAM>("1B`8 Arial`180`0.0000000000000000001`171`x")), 0);
    // Unlike CCPM_SETVALUE, which raises a step of 0 to the smallest one, the parser keeps the old
    // step.
    EXPECT_EQ(p->step, 1);
    EXPECT_EQ(cc::BlockText(p->look), "x");
    // Without the keep flag the defaults come back first.
    SendMessageA(item(300), CCPM_PARSE, 0, reinterpret_cast<LPARAM>("171`y`"));
    EXPECT_EQ(p->format, "%.0f");
    EXPECT_EQ(p->partsMask, 0xFFFFu);
    // A numeric text is a string of the program, "%lu" when missing.
    SendMessageA(item(300), CCPM_PARSE, 0, reinterpret_cast<LPARAM>("71`1F4`"));
    // The number is hexadecimal: 1F4 is string resource 500.
    EXPECT_EQ(cc::BlockText(p->look), "first");
    SendMessageA(item(300), CCPM_PARSE, 0, reinterpret_cast<LPARAM>("71`11`"));
    // Hexadecimal 11 is 17, and the program has no string 17, so the number itself becomes the
    // text.
    EXPECT_EQ(cc::BlockText(p->look), "17");
}

TEST_F(PositionerTest, WindowTextCannotHandOverHandles) {
    // A live brush that the test owns. GetObjectType returns 0 for a deleted handle, so the later
    // checks tell whether the control destroyed it.
    HBRUSH known = CreateSolidBrush(RGB(1, 2, 3));
    cp::Positioner* p = rec(300);
    SetWindowTextA(item(300), "0`1`2003`1234`5101`x");
    ASSERT_NE(p->look.brush, nullptr);
    // The number from the text must not end up as a handle: any program could write it there, and
    // it need not name a brush.
    EXPECT_NE(reinterpret_cast<uintptr_t>(p->look.brush), 0x1234u);
    EXPECT_TRUE(p->look.brushOwned);  // the question-mark brush of its own
    LOGBRUSH lb{};
    ASSERT_TRUE(GetObjectA(p->look.brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
    EXPECT_EQ(cc::BlockText(p->look), "x");
    EXPECT_EQ(GetObjectType(known), static_cast<DWORD>(OBJ_BRUSH));
    // A program may still give a handle through 0x504.
    EXPECT_EQ(SendMessageA(item(300), CCPM_SETCODE, 0x2003 | 0x8000, reinterpret_cast<LPARAM>(known)), 1);
    EXPECT_EQ(p->look.brush, known);
    SetWindowTextA(item(300), "171`z`");
    // The new text brings back the defaults and so drops the brush. One given by a program stays
    // the program's to delete, as the test does next.
    EXPECT_EQ(GetObjectType(known), static_cast<DWORD>(OBJ_BRUSH));  // borrowed: not deleted
    DeleteObject(known);
}

TEST_F(PositionerTest, FastCursorDragAndEscape) {
    // Away from the screen's edges, where the pointer would wrap.
    SetWindowPos(dlg_, nullptr, 100, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, CCPS_FASTCURSOR);
    set(100, 10);
    HWND e = item(101);
    SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Ten pixels above the top make five steps, 10 + 5. The cast keeps the negative coordinate in
    // 16 bits, as a mouse message carries it.
    SendMessageA(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(-10)));
    EXPECT_EQ(value(100), 15);  // one step per two pixels above the top
    RECT rc;
    GetClientRect(e, &rc);
    SendMessageA(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(rc.bottom + 5)));
    // Three steps under the 10 held when the button went down, not under the 15 just reached: the
    // drag counts from its start.
    EXPECT_EQ(value(100), 7);
    // During the drag the edit claims all keys. Without that, the dialog manager would take Escape
    // as Cancel and the edit would not see it.
    EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    SendMessageA(e, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(value(100), 10);
    EXPECT_FALSE(rec(100)->state & CCPST_EDITDRAG);
    // A drag that ends normally keeps its value.
    SendMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, static_cast<WORD>(-4)));
    SendMessageA(e, WM_LBUTTONUP, 0, MAKELPARAM(5, static_cast<WORD>(-4)));
    // Four pixels above the top are two steps: 10 + 2.
    EXPECT_EQ(value(100), 12);
    EXPECT_FALSE(rec(100)->state & CCPST_TRACKING);
}

TEST_F(PositionerTest, DestroyRestoresTheEditProcedure) {
    WNDCLASSA ec{};
    // The class record holds the system's own edit procedure, which the edit must have again at
    // the end.
    ASSERT_TRUE(GetClassInfoA(nullptr, "EDIT", &ec));
    HWND e = item(101);
    EXPECT_EQ(GetWindowLongPtrA(e, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(lib_->named<void*>("ctlplacerEditProc")));
    // The edit outlives its positioner here. If it kept the library's procedure, its messages
    // would go on to a control that is gone.
    DestroyWindow(item(100));
    EXPECT_EQ(GetWindowLongPtrA(e, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ec.lpfnWndProc));
}

// The library's per-process values stay right while another process attaches and detaches.
TEST_F(PositionerTest, AnotherProcessAttachingLeavesTheEditPartWorking) {
    // Process id and tick count keep the event names apart when several test runs share a session.
    std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    std::string readyName = "ctlplacer-ready-" + tag, quitName = "ctlplacer-quit-" + tag;
    // Both events exist before the helper starts, so it can find them by name. They are
    // manual-reset and begin unsignalled.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path);
    dir.resize(dir.find_last_of("\\/") + 1);
    std::string cmd = "\"" + dir + "pushkit_helper.exe\" " + readyName + " " + quitName + " ctlplacer.dll";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));
    // The process handle is in the wait too: a helper that dies early ends the wait at once with
    // the second index and fails the assertion, without using up the 30 seconds.
    HANDLE waits[2] = {ready, pi.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0);
    // Released only after the helper reported ready, then awaited to its end, so both attaching
    // and detaching are over before the edit is tried.
    SetEvent(quit);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    // Differs from the expected 0, so a failed query does not pass for success.
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(ready);
    CloseHandle(quit);
    // Typing still works through the saved procedure, and destruction restores it.
    HWND e = item(101);
    SetWindowTextA(e, "");
    SendMessageA(e, WM_CHAR, '4', 0);
    SendMessageA(e, WM_CHAR, '2', 0);
    EXPECT_EQ(editText(101), "42");
    killFocus(101);
    EXPECT_EQ(value(100), 42);
    WNDCLASSA ec{};
    GetClassInfoA(nullptr, "EDIT", &ec);
    DestroyWindow(item(100));
    EXPECT_EQ(GetWindowLongPtrA(e, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ec.lpfnWndProc));
    EXPECT_NE(GlobalFindAtomA("ctlplacer-Quillmarsh-32"), 0);  // this process still holds it
}

TEST_F(PositionerTest, VersionsAndOrdinals) {
    auto check = lib_->ordinal<int(WINAPI*)(uint32_t)>(9);
    ASSERT_NE(check, nullptr);
    // The two numbers are neighbours and pin the limit exactly: 0x27000A9 is turned down with a
    // nonzero result, 0x27000AA gives 0.
    EXPECT_NE(check(0x27000A9), 0);
    EXPECT_EQ(check(0x27000AA), 0);
    EXPECT_EQ(lib_->ordinal<int(WINAPI*)(uint32_t)>(5)(0x2410000), 1);
    EXPECT_EQ(lib_->ordinal<int(WINAPI*)()>(7)(), 1);
    // Programs may import by ordinal, so ordinals 4 and 12 must keep leading to the same functions
    // as the names.
    EXPECT_EQ(lib_->ordinal<void*>(4), lib_->named<void*>("ctlplacerWndProc"));
    EXPECT_EQ(lib_->ordinal<void*>(12), lib_->named<void*>("InstallDlgX"));
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "ctlplacer", &wc));
    EXPECT_EQ(wc.cbWndExtra, 16);
}

// The dialog hook on a plain dialog.
class HookTest : public PositionerTest {
protected:
    // Does not call the base SetUp, so dlg_ stays null and helpers built on it, such as item() and
    // value(), are of no use here. Tests go through plain_ and req().
    void SetUp() override {
        ASSERT_TRUE(*lib_);
        g_log = DialogLog{};
        plain_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(200), nullptr, dialogProc, 0);
        ASSERT_NE(plain_, nullptr);
        ASSERT_TRUE(installHook(plain_));
        // Windows gives the same number for the same name, so the test reaches the hook's request
        // message without sharing a constant.
        request_ = RegisterWindowMessageA("dlgX-Quillmarsh");
    }
    void TearDown() override {
        if (plain_) DestroyWindow(plain_);
        pump();
    }
    // Returns 5, a result the dialog would not give, so a test can see that the answer came from
    // the route's target and travelled back to the sender.
    static LRESULT CALLBACK targetProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_COMMAND || m == WM_HSCROLL) {
            received().push_back(m);
            return 5;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    // Shared by both static callbacks and alive across tests, so a test has to clear it before
    // comparing the whole list.
    static std::vector<UINT>& received() {
        static std::vector<UINT> r;
        return r;
    }
    // Adds 0x10000 to tell its entries from those of targetProc. The result 9 shows that the mask
    // arrived with its top bit set, which makes it negative.
    static LRESULT callback(int32_t mask, HWND, UINT m, WPARAM, LPARAM) {
        received().push_back(0x10000 | m);
        return mask < 0 ? 9 : 0;
    }
    // The class is registered once per process, as a second registration under the same name would
    // fail. The window is never shown, and the caller destroys it.
    HWND target() {
        static bool reg = false;
        if (!reg) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = targetProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "CpHookTarget";
            RegisterClassA(&wc);
            reg = true;
        }
        return CreateWindowExA(0, "CpHookTarget", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    LRESULT req(WPARAM r, const void* arg) {
        return SendMessageA(plain_, request_, r, reinterpret_cast<LPARAM>(arg));
    }
    HWND plain_ = nullptr;
    UINT request_ = 0;
};

TEST_F(HookTest, RoutesByIdAndMask) {
    pump();
    g_log.dialogCommands = 0;
    received().clear();
    HWND t = target();
    // A route names the part, the target window, a mask and a callback. Bit 0 of the mask lets
    // commands through and bit 1 scroll messages, so 3 takes both and the bar's 2 takes scrolling
    // alone.
    DlgXRoute edit{101, t, 3, nullptr};
    DlgXRoute bar{102, t, 2, nullptr};
    DlgXRoute missing{999, t, 3, nullptr};
    EXPECT_EQ(req(DLGX_ROUTE, &edit), 1);
    EXPECT_EQ(req(DLGX_ROUTE, &bar), 1);
    // The dialog has no control 999, so the route is refused.
    EXPECT_EQ(req(DLGX_ROUTE, &missing), 0);
    EXPECT_EQ(SendMessageA(plain_, WM_COMMAND, MAKEWPARAM(101, EN_KILLFOCUS),
                           reinterpret_cast<LPARAM>(GetDlgItem(plain_, 101))), 5);
    EXPECT_EQ(SendMessageA(plain_, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(GetDlgItem(plain_, 102))), 5);
    EXPECT_EQ(received(), (std::vector<UINT>{WM_COMMAND, WM_HSCROLL}));
    EXPECT_EQ(g_log.dialogCommands, 0);
    // Without a route the dialog sees it.
    SendMessageA(plain_, WM_COMMAND, MAKEWPARAM(103, 0), reinterpret_cast<LPARAM>(GetDlgItem(plain_, 103)));
    EXPECT_EQ(g_log.dialogCommands, 1);
    // Removing a route; a callback route.
    EXPECT_EQ(req(DLGX_UNROUTE, reinterpret_cast<const void*>(101)), 1);
    // The first call took the route away; the second finds none.
    EXPECT_EQ(req(DLGX_UNROUTE, reinterpret_cast<const void*>(101)), 0);
    DlgXRoute cb{103, nullptr, static_cast<int32_t>(0x80000001u), callback};
    EXPECT_EQ(req(DLGX_ROUTE, &cb), 1);
    EXPECT_EQ(SendMessageA(plain_, WM_COMMAND, MAKEWPARAM(103, 0), reinterpret_cast<LPARAM>(GetDlgItem(plain_, 103))), 9);
    EXPECT_EQ(received().back(), 0x10000u | WM_COMMAND);
    DestroyWindow(t);
}

TEST_F(HookTest, BackgroundReachesStaticsNotEdits) {
    EXPECT_EQ(req(DLGX_BACKGROUND, reinterpret_cast<const void*>(static_cast<uintptr_t>(RGB(10, 20, 30)))), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    LRESULT b = SendMessageA(plain_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(plain_, 103)));
    ASSERT_NE(b, 0);
    LOGBRUSH lb{};
    GetObjectA(reinterpret_cast<HBRUSH>(b), sizeof lb, &lb);
    // The result of a WM_CTLCOLOR message is a brush handle, so its colour can be read back and
    // compared with the one requested.
    EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
    EXPECT_EQ(GetBkColor(dc), RGB(10, 20, 30));
    SetBkColor(dc, RGB(1, 1, 1));
    LRESULT e = SendMessageA(plain_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(plain_, 101)));
    EXPECT_NE(e, b);
    DeleteDC(dc);
}

TEST_F(HookTest, CountInitListFillsAndRemoval) {
    EXPECT_TRUE(installHook(plain_));  // count 2
    LONG_PTR hooked = GetWindowLongPtrA(plain_, GWLP_WNDPROC);
    EXPECT_EQ(hooked, reinterpret_cast<LONG_PTR>(lib_->named<void*>("DlgXProc")));
    HWND t = target();
    EXPECT_EQ(req(DLGX_INIT, t), 1);
    // Strings 500 to 502 go into list box 104, which makes three entries, and entry 1 is then
    // selected.
    DlgXFill fill{GetDlgItem(plain_, 104), 4, 500, 502, 1};
    EXPECT_EQ(req(DLGX_FILL, &fill), 1);
    // The dialog was created before the hook was installed, so its own WM_INITDIALOG is long past
    // and is sent again by hand to start the fill.
    SendMessageA(plain_, WM_INITDIALOG, 0, 0);
    EXPECT_EQ(SendMessageA(GetDlgItem(plain_, 104), LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(GetDlgItem(plain_, 104), LB_GETCURSEL, 0, 0), 1);
    char buf[16] = {};
    SendMessageA(GetDlgItem(plain_, 104), LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "third");
    // The lists are used once.
    SendMessageA(plain_, WM_INITDIALOG, 0, 0);
    // Had the fill been kept, the second message would have left six entries.
    EXPECT_EQ(SendMessageA(GetDlgItem(plain_, 104), LB_GETCOUNT, 0, 0), 3);
    EXPECT_NE(req(DLGX_SAVEDPROC, nullptr), 0);
    DlgXPacket pkt{0, WM_GETDLGCODE, 0, 0};
    req(DLGX_PASS, &pkt);
    EXPECT_EQ(req(DLGX_PASS, nullptr), 0);
    EXPECT_TRUE(removeHook(plain_));
    EXPECT_EQ(GetWindowLongPtrA(plain_, GWLP_WNDPROC), hooked);  // count 2 → 1: still hooked
    EXPECT_TRUE(removeHook(plain_));
    EXPECT_NE(GetWindowLongPtrA(plain_, GWLP_WNDPROC), hooked);
    // The count is used up, so another removal finds no hook and reports FALSE.
    EXPECT_FALSE(removeHook(plain_));
    DestroyWindow(t);
}

TEST_F(PositionerTest, PositionersShareOneHookRecord) {
    // Three positioners installed the hook: three removals leave it, the fourth finds none.
    LONG_PTR hooked = GetWindowLongPtrA(dlg_, GWLP_WNDPROC);
    EXPECT_EQ(hooked, reinterpret_cast<LONG_PTR>(lib_->named<void*>("DlgXProc")));
    EXPECT_TRUE(removeHook(dlg_));
    EXPECT_TRUE(removeHook(dlg_));
    // Two of three installs are taken back, so one positioner still needs the hook and the
    // procedure stays.
    EXPECT_EQ(GetWindowLongPtrA(dlg_, GWLP_WNDPROC), hooked);
    EXPECT_TRUE(removeHook(dlg_));
    EXPECT_NE(GetWindowLongPtrA(dlg_, GWLP_WNDPROC), hooked);
    EXPECT_FALSE(removeHook(dlg_));
}

TEST_F(PositionerTest, LiveMessagesDuringTracking) {
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, CCPS_LIVEMSGS | CCPS_AUTOALIGN);
    codes();
    scroll(102, SB_THUMBTRACK, 7500);
    scroll(102, SB_THUMBTRACK, 10000);
    scroll(102, SB_ENDSCROLL);
    // Each thumb position gives a new value, 45 and then 90, and with it one change code, framed
    // by a single start and a single end.
    EXPECT_EQ(codes(), (std::vector<UINT>{CCPN_TRACKSTART, CCPN_TRACKCHANGE, CCPN_TRACKCHANGE, CCPN_TRACKEND}));
    // Without live messages the change waits for the end of tracking.
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, 0);
    scroll(102, SB_THUMBTRACK, 2500);
    EXPECT_TRUE(codes().empty());
    scroll(102, SB_ENDSCROLL);
    EXPECT_EQ(codes(), (std::vector<UINT>{CCPN_CHANGED}));
    // Typing with live messages is taken after the rest timer.
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, CCPS_LIVEMSGS);
    SetWindowTextA(item(101), "33");
    EXPECT_TRUE(rec(100)->timerPending);
    // Delivers the timer message by hand, so the test need not wait for the rest period.
    SendMessageA(item(100), WM_TIMER, 100, 0);
    EXPECT_EQ(value(100), 33);
}

TEST_F(PositionerTest, AutoAlignSplitsTheArrowsOverTheEdit) {
    SendMessageA(item(100), CCPM_SETCODE, 0xF0, CCPS_AUTOALIGN);
    // Moving just the edit has to bring the arrows along; the test does not touch them.
    SetWindowPos(item(101), nullptr, 60, 10, 50, 30, SWP_NOZORDER);
    RECT up, down, e;
    GetWindowRect(item(103), &up);
    GetWindowRect(item(104), &down);
    GetWindowRect(item(101), &e);
    EXPECT_EQ(up.top, e.top);
    // Half the edit's height of 30. The up arrow takes the upper half, and the down arrow begins
    // where it ends.
    EXPECT_EQ(up.bottom - up.top, 15);
    EXPECT_EQ(down.top, e.top + 15);
    EXPECT_EQ(down.bottom, e.bottom);
}
