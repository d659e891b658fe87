// The design-time style dialogs of both libraries, driven from a timer callback on
// the test thread that finds the modal dialog and sends it the controls' messages.
#include <windows.h>
#include <custcntl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "pushkit.h"
#include "td_testsupport.h"

namespace {

// CCStyleDlg's signature: an owner window and a record that it reads and writes in place; nonzero
// means the record was confirmed.
typedef BOOL(WINAPI* StyleDlgFn)(HWND, LPCCSTYLEA);
typedef UINT(WINAPI* InfoFn)(LPCCINFOA);

// The timer callback takes no user pointer, so run() leaves the pending action, the wanted title
// and the "dialog seen" flag here; one dialog runs at a time.
std::function<void(HWND)> g_action;
const char* g_title = nullptr;
bool g_ran = false;

// Ticks until a window of the system dialog class with the wanted title exists; earlier ticks
// return and leave the timer running. It is called from the dialog's own modal message loop, on
// the same thread.
void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND d = FindWindowA("#32770", g_title);
    if (!d) return;
    // The timer goes before the action runs: an action that pumps messages would otherwise let a
    // further tick start it again on the same dialog.
    KillTimer(nullptr, id);
    g_ran = true;
    g_action(d);
}

class StyleDialogs : public ::testing::Test {
protected:
    // Loads each library once for the suite; SetUp checks in front of every test that both loads
    // succeeded.
    static void SetUpTestSuite() {
        pushkit_ = new td_test::Module("pushkit.dll");
        ctlplacer_ = new td_test::Module("ctlplacer.dll");
    }
    static void TearDownTestSuite() {
        delete ctlplacer_;
        delete pushkit_;
    }
    void SetUp() override {
        ASSERT_TRUE(*pushkit_);
        ASSERT_TRUE(*ctlplacer_);
        // The default answer is 1 (IDOK). A test may replace it, and TearDown removes the variable
        // so that the choice does not reach the next test.
        SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "1");
    }
    void TearDown() override { SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr); }

    // Builds a zeroed record. The copy stops one character short of the buffer, so the last byte
    // stays NUL for a text of any length.
    static CCSTYLEA record(const char* text, DWORD style, DWORD ex = 0) {
        CCSTYLEA r{};
        r.flStyle = style;
        r.flExtStyle = ex;
        std::strncpy(r.szText, text, sizeof r.szText - 1);
        return r;
    }
    // Opens the library's dialog modally on r and lets the action drive it. The action has to end
    // the dialog with IDOK or IDCANCEL, since the call returns only then; r holds the outcome. The
    // title must be the dialog's whole caption.
    BOOL run(td_test::Module* lib, const char* title, CCSTYLEA* r, std::function<void(HWND)> action) {
        g_action = std::move(action);
        g_title = title;
        g_ran = false;
        // Set before the blocking call, because only the dialog's message loop delivers the ticks.
        // Without a window the id 0 is ignored; the system picks one and hands it to onTimer,
        // which kills it.
        SetTimer(nullptr, 0, 20, onTimer);
        BOOL res = lib->named<StyleDlgFn>("CCStyleDlg")(nullptr, r);
        EXPECT_TRUE(g_ran) << "the dialog was not found";
        return res;
    }
    // Sends the notification a control would send to its parent. SendMessage returns after the
    // dialog has handled it, so the next step of an action sees the result.
    static void command(HWND d, int id, int code = BN_CLICKED) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // CheckDlgButton changes the mark without a BN_CLICKED, so the click is sent separately;
    // otherwise the dialog would not learn of the change.
    static void check(HWND d, int id, bool on) {
        CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED);
        command(d, id);
    }
    static td_test::Module* pushkit_;
    static td_test::Module* ctlplacer_;
};
td_test::Module* StyleDialogs::pushkit_ = nullptr;
td_test::Module* StyleDialogs::ctlplacer_ = nullptr;

}  // namespace

TEST_F(StyleDialogs, ControlInfoOfBothLibraries) {
    auto info = pushkit_->ordinal<InfoFn>(9);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info(nullptr), 1u);
    CCINFOA ci;
    // The fill pattern exposes fields the library leaves unwritten, which zeroed memory could pass
    // off as set.
    std::memset(&ci, 0x5A, sizeof ci);
    EXPECT_EQ(info(&ci), 1u);
    EXPECT_STREQ(ci.szClass, "CCBtn");
    EXPECT_STREQ(ci.szDesc, "CCBtn!!!");
    EXPECT_EQ(ci.cxDefault, 40u);
    EXPECT_EQ(ci.cyDefault, 14u);
    EXPECT_EQ(ci.flStyleDefault, 0x5000D001u);
    EXPECT_STREQ(ci.szTextDefault, "0`2`171`CCBtn");
    ASSERT_EQ(ci.cStyleFlags, 24);
    // The first twelve entries are values of one field, the structure bits 0xF000. The other
    // twelve have no mask and are single bits: entry 12 is 0x001, entry 23 is 0x800.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ci.aStyleFlags[i].flStyleMask, 0xF000u) << i;
    for (int i = 12; i < 24; ++i) {
        EXPECT_EQ(ci.aStyleFlags[i].flStyleMask, 0u) << i;
        EXPECT_EQ(ci.aStyleFlags[i].flStyle, 1u << (i - 12)) << i;
    }
    EXPECT_EQ(reinterpret_cast<void*>(ci.lpfnStyle), pushkit_->named<void*>("CCStyleDlg"));

    auto pinfo = ctlplacer_->ordinal<InfoFn>(10);
    ASSERT_NE(pinfo, nullptr);
    EXPECT_EQ(pinfo(nullptr), 1u);
    // The record still holds the button's data, so the zero flag count checked below must really
    // be written over the 24.
    EXPECT_EQ(pinfo(&ci), 1u);
    EXPECT_STREQ(ci.szClass, "ctlplacer");
    EXPECT_STREQ(ci.szDesc, "Custom Control Positioner V1.0");
    EXPECT_GT(std::strlen(ci.szTextDefault), 0u);
    EXPECT_EQ(ci.cxDefault, 20u);
    EXPECT_EQ(ci.cyDefault, 8u);
    EXPECT_EQ(ci.flStyleDefault, 0x500002A5u);
    EXPECT_EQ(ci.cStyleFlags, 0);
    EXPECT_EQ(reinterpret_cast<void*>(ci.lpfnStyle), ctlplacer_->named<void*>("CCStyleDlg"));
    // Called directly and not through run(): a null record returns at once, with no dialog for the
    // timer to find.
    EXPECT_EQ(pushkit_->named<StyleDlgFn>("CCStyleDlg")(nullptr, nullptr), FALSE);
    EXPECT_EQ(ctlplacer_->named<StyleDlgFn>("CCStyleDlg")(nullptr, nullptr), FALSE);
}

TEST_F(StyleDialogs, ButtonOkWithoutChangesWritesTheNewVersion) {
    CCSTYLEA r = record("0`2`171`CCBtn", 0x5000D001);
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [](HWND d) { command(d, IDOK); }), 0);
    // The version pair goes from 2 to 241; the text pair and the style come back as they were.
    EXPECT_STREQ(r.szText, "0`241`171`CCBtn");
    EXPECT_EQ(r.flStyle, 0x5000D001u);
    // The high half of the control style comes from the extended style and travels as E0.
    r = record("0`2`171`CCBtn", 0x5000D001, 0x00020000);
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [](HWND d) { command(d, IDOK); }), 0);
    EXPECT_STREQ(r.szText, "0`241`E0`2`171`CCBtn");
    EXPECT_EQ(r.flExtStyle, 0x00020000u);
}

TEST_F(StyleDialogs, ButtonCancelLeavesTheRecord) {
    CCSTYLEA r = record("0`2`171`CCBtn", 0x5000D001);
    CCSTYLEA before = r;
    EXPECT_EQ(run(pushkit_, "CCBtn Styles", &r, [](HWND d) {
        // A real edit comes before the cancel, so the byte comparison shows that it was dropped
        // and not merely that nothing had changed.
        check(d, 235, true);
        command(d, IDCANCEL);
    }), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(StyleDialogs, ButtonControlsDriveTheTestButton) {
    // Code 14 is state Up (0x10) with attribute 4, the text colour.
    CCSTYLEA r = record("0`2`171`CCBtn`14`FFFFFF`", 0x5000D001);
    bool applyOff = true, refused = false;
    uint32_t structure = 0;
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [&](HWND d) {
        // No state box: Apply disabled.
        check(d, 102, false);
        check(d, 103, false);
        check(d, 104, false);
        applyOff = !IsWindowEnabled(GetDlgItem(d, 111));
        // A structure radio restyles the test button.
        CheckRadioButton(d, 230, 241, 235);
        command(d, 235);
        structure = static_cast<uint32_t>(SendDlgItemMessageA(d, 99, CCBM_STYLEOP, CCOP_GET, 0)) & 0xF000;
        // Sel'd text colour white beside the Up pair: one pair for Up and Sel'd.
        SendDlgItemMessageA(d, 101, LB_SETCURSEL, 3, 0);
        command(d, 101, LBN_SELCHANGE);
        // The three bars at their right ends give 255 for each colour component, hence FFFFFF.
        for (int bar : {430, 431, 432})
            SendMessageA(d, WM_HSCROLL, SB_RIGHT, reinterpret_cast<LPARAM>(GetDlgItem(d, bar)));
        check(d, 103, true);
        command(d, 111);
        // A Send To that is not a number is refused and the dialog stays.
        SetDlgItemTextA(d, 117, "IDC_NOT_A_NUMBER");
        command(d, IDOK);
        // GetFocus reports only the calling thread's focus; this works because the action runs on
        // the dialog's thread.
        refused = IsWindow(d) && GetFocus() == GetDlgItem(d, 117);
        SetDlgItemTextA(d, 117, "12");
        command(d, IDOK);
    }), 0);
    EXPECT_TRUE(applyOff);
    EXPECT_EQ(structure, static_cast<uint32_t>(CCBS_FLAT));
    EXPECT_TRUE(refused);
    // The Up pair 14 and the new Sel'd pair 24 have one value, so they merge into 34 (0x10 + 0x20
    // + 4). Send To 12 is written in hexadecimal, as B0`C.
    EXPECT_STREQ(r.szText, "0`241`171`CCBtn`34`FFFFFF`B0`C");
    // The flat structure 0x9000 replaces 0xD000; the low bit 0x0001 is kept.
    EXPECT_EQ(r.flStyle & 0xFFFF, 0x9001u);
}

TEST_F(StyleDialogs, PendingChangeAnsweredNoLeavesTheRecord) {
    CCSTYLEA r = record("0`2`171`CCBtn", 0x5000D001);
    CCSTYLEA before = r;
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "7");  // No
    EXPECT_EQ(run(pushkit_, "CCBtn Styles", &r, [](HWND d) {
        SendDlgItemMessageA(d, 101, LB_SETCURSEL, 3, 0);
        command(d, 101, LBN_SELCHANGE);
        // Moves a colour bar without pressing Apply (111) afterwards, so OK meets a pending change
        // and the answer No applies.
        SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(d, 430)));
        command(d, IDOK);
    }), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST_F(StyleDialogs, UnterminatedRecordTextIsReadWithinItsSize) {
    CCSTYLEA r{};
    r.flStyle = 0x5000D001;
    // With no backtick the whole text counts as one text pair 171. Its 256 characters alone fill
    // the record, before the version, the code and the NUL.
    std::memset(r.szText, 'z', sizeof r.szText);  // no NUL inside the 256 characters
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [](HWND d) { command(d, IDOK); }), 0);
    size_t n = strnlen(r.szText, sizeof r.szText);
    EXPECT_LT(n, sizeof r.szText);
    // The 256-character text pair cannot fit into the record: it is left out.
    EXPECT_STREQ(r.szText, "0`241");
}

TEST_F(StyleDialogs, PositionerDialogWritesItsList) {
    CCSTYLEA r = record("0`221`30`D`171`Angle`180`1`170`0`160`90`150`-90`", 0x50000005);
    EXPECT_NE(run(ctlplacer_, "ctlplacer: Edit", &r, [](HWND d) { command(d, IDOK); }), 0);
    std::string t = r.szText;
    EXPECT_EQ(t.rfind("0`270`", 0), 0u);
    // Only presence is checked, not order, as the positioner's list puts new codes in front. 140
    // comes from the defaults and is matched without a closing backtick, because the last pair has
    // none.
    for (const char* part : {"30`D`", "171`Angle`", "150`-90`", "160`90`", "170`0`", "180`1`", "77`0`", "140`%.0f"})
        EXPECT_NE(t.find(part), std::string::npos) << part << " in " << t;
    EXPECT_NE(t.back(), '`');
    EXPECT_EQ(r.flStyle, 0x50000005u);
    // An empty Def edit: no default pair; wrap and a part from the list.
    r = record("0`221`30`D`171`Angle`", 0x50000000);
    EXPECT_NE(run(ctlplacer_, "ctlplacer: Edit", &r, [](HWND d) {
        SetDlgItemTextA(d, 351, "");
        CheckRadioButton(d, 320, 321, 321);
        // Selecting item 1 adds bit 0x2 to the parts: D (1101) becomes F (1111).
        SendDlgItemMessageA(d, 101, LB_SETSEL, TRUE, 1);
        command(d, IDOK);
    }), 0);
    t = r.szText;
    EXPECT_EQ(t.find("170`"), std::string::npos) << t;
    EXPECT_NE(t.find("30`F`"), std::string::npos) << t;
    EXPECT_EQ(r.flStyle & 0xFFFF, 0x1000u);
    // Window bits edited: the style's high half follows the boxes, the extended style keeps
    // its low half (window bits) and its high half (the control's, written as E0).
    r = record("0`221`171`Angle`", 0x50000005, 0x00020204);
    EXPECT_NE(run(ctlplacer_, "ctlplacer: Edit", &r, [](HWND d) {
        check(d, 250, false);
        check(d, 254, true);
        command(d, IDOK);
    }), 0);
    // Box 250 cleared WS_VISIBLE (0x10000000) and box 254 set WS_CLIPSIBLINGS (0x04000000): 0x5000
    // becomes 0x4400 while the low half 0005 stays.
    EXPECT_EQ(r.flStyle, 0x44000005u);
    EXPECT_EQ(r.flExtStyle, 0x00020204u);
    t = r.szText;
    EXPECT_EQ(t.rfind("0`270`E0`2`", 0), 0u) << t;
}

TEST_F(StyleDialogs, FontPaneAppliesAFontText) {
    CCSTYLEA r = record("0`2`171`CCBtn", 0x5000D001);
    std::string face;
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [&](HWND d) {
        SendDlgItemMessageA(d, 101, LB_SETCURSEL, 10, 0);
        command(d, 101, LBN_SELCHANGE);
        SetDlgItemInt(d, 490, 8, FALSE);
        CheckDlgButton(d, 492, BST_CHECKED);
        SetDlgItemTextA(d, 496, "Arial");
        command(d, 111);
        // Read while the dialog is open, since the test button is destroyed with it. Without a
        // font, face stays empty and the comparison below fails.
        HFONT f = reinterpret_cast<HFONT>(SendDlgItemMessageA(d, 99, WM_GETFONT, 0, 0));
        LOGFONTA lf{};
        if (f && GetObjectA(f, sizeof lf, &lf)) face = lf.lfFaceName;
        command(d, IDOK);
    }), 0);
    EXPECT_EQ(face, "Arial");
    // 17B is string (0x100), all three states (0x70) and attribute 0xB, the font. In 808 the low
    // part is the 8 points and 0x800 comes from box 492.
    EXPECT_STREQ(r.szText, "0`241`171`CCBtn`17B`808 Arial");
}

// The expected value 773F001D packs each grid size less one (8 gives 7), then the cell 3 and F,
// then the id in the low 16 bits; code 72 is attribute 2 for all three states.
TEST_F(StyleDialogs, BitmapPaneGridThroughPositioners) {
    CCSTYLEA r = record("0`2`171`CCBtn", 0x5000D001);
    EXPECT_NE(run(pushkit_, "CCBtn Styles", &r, [&](HWND d) {
        SendDlgItemMessageA(d, 101, LB_SETCURSEL, 1, 0);
        command(d, 101, LBN_SELCHANGE);
        CheckRadioButton(d, 410, 411, 411);
        SetDlgItemTextA(d, 412, "29");
        // Columns and rows up by the positioners' arrow keys: 1 + 7 = 8 each.
        for (int id : {601, 611})
            for (int i = 0; i < 7; ++i) SendDlgItemMessageA(d, id, WM_KEYDOWN, VK_UP, 0);
        for (int i = 0; i < 3; ++i) SendDlgItemMessageA(d, 621, WM_KEYDOWN, VK_UP, 0);
        // A value beyond the range is clamped by its positioner.
        SetDlgItemTextA(d, 631, "40");
        // Setting the text moves no focus, so EN_KILLFOCUS is sent by hand to trigger the clamp
        // from 40 to 15.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(631, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, 631)));
        command(d, 111);
        command(d, IDOK);
    }), 0);
    // 8 x 8 grid, column 3, row 15, resource 29 (0x1D).
    EXPECT_STREQ(r.szText, "0`241`171`CCBtn`72`773F001D");
}

// In a folder without ctlplacer.dll the dialog shows its box once and still runs.
TEST_F(StyleDialogs, WithoutThePositionerLibraryTheDialogStillRuns) {
    // Needs a process of its own: this one already has ctlplacer.dll loaded, so its absence could
    // not be seen here.
    td_test::TempDir dir;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin(self);
    // Keeps the trailing separator, so a file name can be appended directly.
    bin.resize(bin.find_last_of("\\/") + 1);
    for (const char* f : {"pushkit.dll", "pushkit_styledlg_helper.exe", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
                          "libwinpthread-1.dll"})
        ASSERT_TRUE(CopyFileA((bin + f).c_str(), dir.file(f).c_str(), FALSE)) << f;
    std::string cmd = "\"" + dir.file("pushkit_styledlg_helper.exe") + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::string cwd = dir.path().string();
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi));
    // The time limit turns a helper stuck in a modal box into a failed test instead of an endless
    // wait.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // One box and a dialog that ran give 10 + 1; a second box would give 21, and a dialog that did
    // not run 10.
    EXPECT_EQ(code, 11u) << "10 x boxes + 1 when the dialog ran";
}

namespace {
// Inherits the fixture unchanged; as a suite of its own it loads and releases both libraries
// again.
class ButtonStyleDialog : public StyleDialogs {};
}  // namespace

// Edit 116 of both dialogs shows the control id the dialog editor passes in the
// record's reserved word, and an edited id goes back there; a text that is not
// a number is refused and the dialog stays until the id is one.
TEST_F(ButtonStyleDialog, ControlIdIsReadAndWritten) {
    struct Case {
        td_test::Module* lib;
        const char* title;
        const char* text;
        DWORD style;
    };
    // The cases are built inside the test because the library pointers are set only when the suite
    // starts.
    for (const Case& c : {Case{pushkit_, "CCBtn Styles", "0`2`171`CCBtn", 0x5000D001},
                          Case{ctlplacer_, "ctlplacer: Edit", "0`270`171`Angle", 0x50000005}}) {
        CCSTYLEA r = record(c.text, c.style);
        // A value in a neighbouring field, checked later to show that writing the id leaves it
        // alone.
        r.lgid = 0x0409;
        r.wReserved1 = 1234;
        std::string shown;
        bool refused = false, refusedRange = false;
        EXPECT_NE(run(c.lib, c.title, &r, [&](HWND d) {
            char buf[32] = {};
            GetDlgItemTextA(d, 116, buf, sizeof buf);
            shown = buf;
            // One text with a stray letter and one number just past the 16-bit limit of 65535;
            // both are tried in the same open dialog.
            for (const char* bad : {"12a", "65536"}) {
                SetDlgItemTextA(d, 116, bad);
                command(d, IDOK);
                bool stays = IsWindow(d) && GetFocus() == GetDlgItem(d, 116);
                (std::strcmp(bad, "12a") == 0 ? refused : refusedRange) = stays;
            }
            SetDlgItemTextA(d, 116, "0x2F");
            command(d, IDOK);
        }), 0) << c.title;
        EXPECT_EQ(shown, "1234") << c.title;
        EXPECT_TRUE(refused) << c.title;
        EXPECT_TRUE(refusedRange) << c.title;
        EXPECT_EQ(r.wReserved1, 0x2F) << c.title;
        EXPECT_EQ(r.lgid, 0x0409) << c.title;

        // Cancelled, the record keeps its id; confirmed unchanged, it keeps it too.
        r.wReserved1 = 40000;
        EXPECT_EQ(run(c.lib, c.title, &r, [](HWND d) {
            SetDlgItemTextA(d, 116, "7");
            command(d, IDCANCEL);
        }), 0) << c.title;
        EXPECT_EQ(r.wReserved1, 40000) << c.title;
        EXPECT_NE(run(c.lib, c.title, &r, [](HWND d) { command(d, IDOK); }), 0) << c.title;
        EXPECT_EQ(r.wReserved1, 40000) << c.title;
    }
}
