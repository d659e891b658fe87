// Data-bound dialogs and tab containers over the test templates and a settings file
// in a test folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "td_testsupport.h"
#include "tundra32_tabs.h"

namespace {

// A positioner stand-in: keeps one double, set with 0x521 and read with 0x520; the
// type word of the last message is kept for the test.
WPARAM g_lastType = 0;
// Each window keeps its own double on the heap, with the pointer in its user data, so several
// positioners in one dialog do not share a value.
LRESULT CALLBACK positionerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == 0x520 || msg == 0x521) {
        g_lastType = wp;
        auto* slot = reinterpret_cast<double*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // lParam is taken as a pointer to a double only when the type bits are 0x900; for another
        // type it is left alone and the message still answers 0. The slot is null until WM_CREATE
        // has run.
        if (slot && (wp & 0xF00) == 0x900) {
            if (msg == 0x521) *slot = *reinterpret_cast<double*>(lp);
            else *reinterpret_cast<double*>(lp) = *slot;
        }
        return 0;
    }
    if (msg == WM_CREATE) SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new double(0)));
    // Freed at WM_NCDESTROY, the last message a window gets, so no later message can reach the
    // freed value.
    if (msg == WM_NCDESTROY) delete reinterpret_cast<double*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return DefWindowProcA(w, msg, wp, lp);
}

// Starts at -1, which is what comes back if the dialog has no such control or nothing fills the
// value.
double positioner(HWND dialog, int id) {
    double d = -1;
    SendDlgItemMessageA(dialog, id, 0x520, 0x900, LPARAM(&d));
    return d;
}
// Passing the address of the parameter works because the send returns only after the procedure has
// copied the value.
void setPositioner(HWND dialog, int id, double d) { SendDlgItemMessageA(dialog, id, 0x521, 0x900, LPARAM(&d)); }

// A missing control gives an empty text, since the buffer starts zeroed; longer texts are cut to
// 255 characters.
std::string text(HWND dialog, int id) {
    char buf[256] = {};
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// What the dialog procedure saw.
struct Seen {
    bool init = false;
    LPARAM initParam = 0;
    // Stays -1 if WM_INITDIALOG never came, which differs from an empty list's 0.
    int comboCountAtInit = -1;
    // Copies init at the moment TUNDRA_WM_BOUND arrives, so it stays false both when that message
    // is absent and when it comes too early.
    bool boundAfterInit = false;
    std::string sampleAtBound;
    // OK and Cancel in order of arrival, from all pages that use pageProc.
    std::vector<int> commands;
    // Lets pressTimer find a modal dialog whose handle the blocked caller does not have.
    HWND window = nullptr;
};
// Shared by the procedures, the timer and the tests. It has to be reset before another dialog is
// opened, or the flags of the last one would pass for the new one's.
Seen g_seen;

INT_PTR CALLBACK pageProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        g_seen.init = true;
        g_seen.window = w;
        g_seen.initParam = lp;
        // Counted here and not after the call, so that it shows whether the list was filled before
        // the procedure ran.
        g_seen.comboCountAtInit = int(SendDlgItemMessageA(w, 29046, CB_GETCOUNT, 0, 0));
        return TRUE;
    case TUNDRA_WM_BOUND:
        g_seen.boundAfterInit = g_seen.init;
        g_seen.sampleAtBound = text(w, 980);
        return TRUE;
    case WM_COMMAND:
        // The command is noted but reported as unhandled, which leaves OK and Cancel to the dialog
        // code under test.
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) g_seen.commands.push_back(LOWORD(wp));
        return FALSE;
    }
    return FALSE;
}

// The modal dialog's procedure ends on OK and Cancel.
INT_PTR CALLBACK modalProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Runs first so that the command is recorded before the dialog ends.
    INT_PTR r = pageProc(w, msg, wp, lp);
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(w, LOWORD(wp));
        return TRUE;
    }
    return r;
}

std::string iniValue(const std::string& ini, const char* section, const char* key) {
    char buf[256] = {};
    GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, ini.c_str());
    return buf;
}

// Gives each test its own settings folder, a fresh g_seen and an owner window.
class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = positionerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TundraTestPositioner";
        // A global class is also found by windows created under another module's instance handle.
        wc.style = CS_GLOBALCLASS;
        // Runs for each test; once the class exists a further registration fails and the first one
        // stays in use, so the result is not checked.
        RegisterClassA(&wc);
        // Has to be set before a dialog is opened, as this is what leads the library to the folder
        // whose velmor.ini the tests read.
        SetEnvironmentVariableA("TD_WORK_DIR", dir.path().string().c_str());
        ini = dir.file("velmor.ini");
        g_seen = Seen{};
        // Created without WS_VISIBLE and never shown, so its child windows do not count as visible
        // either.
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Windows takes owned windows down with their owner, so a dialog left open by a failed
        // assertion goes too.
        DestroyWindow(owner);
        SetEnvironmentVariableA("TD_WORK_DIR", nullptr);
    }
    // A null value removes the key, which is how the case tables ask for "not in the file".
    void write(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, ini.c_str());
    }
    // The 1 after param asks for a modeless dialog, and the result is then its window; with 0 the
    // call runs the dialog to its end and returns its code.
    HWND modeless(intptr_t param = 5) {
        return reinterpret_cast<HWND>(TundraBoundDialog(GetModuleHandleA(nullptr), "BOUNDPREFS", owner,
                                                        reinterpret_cast<void*>(&pageProc), param, 1, 0));
    }
    td_test::TempDir dir;
    // A full path, because the profile functions look for a bare file name in the Windows folder.
    std::string ini;
    HWND owner = nullptr;
};

// Dispatches what is already queued and returns without waiting for more.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace

TEST_F(Binding, ControlsFilledFromTheFileOrTheDefaultsBeforeTheProcedure) {
    struct Case {
        const char* flags;  // CGFlags in the file, or none
        // Boxes 994, 995 and 996 are bits 0, 1 and 2 of the one number: 0x5 checks the first and
        // third, 0xE the second and third. Its bit 3 has no box here.
        bool boxes[3];      // 994, 995, 996
    } cases[] = {{nullptr, {false, false, false}}, {"0x5", {true, false, true}}, {"0xE", {false, true, true}}};
    for (const Case& c : cases) {
        g_seen = Seen{};
        write("Preferences", "CGFlags", c.flags);
        HWND d = modeless(42);
        ASSERT_TRUE(d);
        EXPECT_EQ(g_seen.initParam, 42);
        EXPECT_EQ(g_seen.comboCountAtInit, 2);  // the list was filled before the procedure
        EXPECT_TRUE(g_seen.boundAfterInit);     // and WM_USER+2 came once the controls were filled
        EXPECT_EQ(g_seen.sampleAtBound, "a");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(checked(d, 994 + k), c.boxes[k]) << (c.flags ? c.flags : "none") << k;
        EXPECT_TRUE(checked(d, 1002));
        EXPECT_EQ(text(d, 101), "abcde");  // the default, cut to the record's size
        EXPECT_EQ(text(d, 29046), "Right");
        // The three controls take the values of a single list, "1.0,4.0,1.0", in order.
        EXPECT_EQ(positioner(d, 950), 1.0);
        EXPECT_EQ(positioner(d, 960), 4.0);
        EXPECT_EQ(positioner(d, 970), 1.0);
        EXPECT_EQ(g_lastType & 0xF00, 0x900u);
        DestroyWindow(d);
    }
}

TEST_F(Binding, OkWritesTheBoundControlsBackKeepingTheBitOfAMissingBox) {
    write("Preferences", "CGFlags", "0xD");  // bit 3 belongs to box 997, which the template lacks
    write("Preferences", "VideoFilter", "2.0,3.0,2.0");
    // The other test shows box 1002 checked by default, so an unchecked box here proves that the
    // file wins.
    write("GLW Preferences", "ignoreVerticalFonts", "0");
    HWND d = modeless();
    ASSERT_TRUE(d);
    EXPECT_FALSE(checked(d, 1002));
    EXPECT_EQ(positioner(d, 960), 3.0);
    // From 0xD, bit 0 is cleared and bit 1 set; bit 2 stays with box 996 and bit 3 is carried over
    // from the file, which gives 0xE.
    CheckDlgButton(d, 994, BST_UNCHECKED);
    CheckDlgButton(d, 995, BST_CHECKED);
    CheckDlgButton(d, 1002, BST_CHECKED);
    // Changes only the middle value; the outer two must come back as the 2.0 read from the file.
    setPositioner(d, 960, 7.5);
    SetDlgItemTextA(d, 980, "xyz");
    // Item 0 is "Left"; the file gets the item's text and not its index.
    SendDlgItemMessageA(d, 29046, CB_SETCURSEL, 0, 0);
    // Sent, not posted, so the values are in the file when the call returns.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(g_seen.commands, std::vector<int>{IDOK});
    EXPECT_EQ(iniValue(ini, "Preferences", "CGFlags"), "0xE");
    EXPECT_EQ(iniValue(ini, "Preferences", "VideoFilter"), "2.0,7.5,2.0");
    EXPECT_EQ(iniValue(ini, "Preferences", "CustomString1"), "xyz");
    EXPECT_EQ(iniValue(ini, "Preferences", "Position"), "Left");
    EXPECT_EQ(iniValue(ini, "GLW Preferences", "ignoreVerticalFonts"), "1");
    EXPECT_EQ(iniValue(ini, "Preferences", "Colors"), "<none>");  // colour lists are read past
    // A record before any file record only gives its default.
    for (const char* section : {"Preferences", "GLW Preferences", ""})
        EXPECT_EQ(iniValue(ini, section, "Untied"), "<none>");
    DestroyWindow(d);
}

namespace {
// Drives the modal dialog from the owner's timer: changes the sample and presses
// the button given.
int g_press = IDCANCEL;
// Runs from the message loop of the modal call, while the test itself is blocked in it.
void CALLBACK pressTimer(HWND owner, UINT, UINT_PTR id, DWORD) {
    // The dialog may not exist yet; the timer is left running and tries again at the next tick.
    if (!g_seen.window || !IsWindow(g_seen.window)) return;
    // Stopped before the press, so that the button is pressed once.
    KillTimer(owner, id);
    SetDlgItemTextA(g_seen.window, 980, "typed");
    PostMessageA(g_seen.window, WM_COMMAND, MAKEWPARAM(g_press, BN_CLICKED), 0);
}
}  // namespace

TEST_F(Binding, ModalRunEndsWithItsCodeAndOnlyOkWrites) {
    // Cancel has to come first: after OK the key would be in the file and a cancel that wrote
    // nothing could not be told from one that did.
    for (int press : {IDCANCEL, IDOK}) {
        // Also clears the previous dialog's handle, so the timer waits for the new window.
        g_seen = Seen{};
        g_press = press;
        SetTimer(owner, 1, 20, pressTimer);
        intptr_t r = TundraBoundDialog(GetModuleHandleA(nullptr), "BOUNDPREFS", owner,
                                       reinterpret_cast<void*>(&modalProc), 0, 0, 0);
        EXPECT_EQ(r, press);
        EXPECT_EQ(iniValue(ini, "Preferences", "CustomString1"), press == IDOK ? "typed" : "<none>");
    }
    // Without a procedure the dialog ends on OK by itself.
    g_seen = Seen{};
    // With no procedure nothing records the window, so it is looked for among the top-level
    // windows of the dialog class (atom 32770) by its owner. The owner check keeps other programs'
    // dialogs from being pressed.
    SetTimer(owner, 1, 20, [](HWND o, UINT, UINT_PTR id, DWORD) {
        HWND d = FindWindowExA(nullptr, nullptr, MAKEINTATOM(32770), nullptr);
        for (; d; d = FindWindowExA(nullptr, d, MAKEINTATOM(32770), nullptr))
            if (GetWindow(d, GW_OWNER) == o) {
                KillTimer(o, id);
                PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return;
            }
    });
    EXPECT_EQ(TundraBoundDialog(GetModuleHandleA(nullptr), "BOUNDPREFS", owner, nullptr, 0, 0, 0), IDOK);
    // A template that cannot be found gives -1 in the modal form and a null window in the modeless
    // form.
    EXPECT_EQ(TundraBoundDialog(GetModuleHandleA(nullptr), "NOSUCHTEMPLATE", owner, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(TundraBoundDialog(GetModuleHandleA(nullptr), "NOSUCHTEMPLATE", owner, nullptr, 0, 1, 0), 0);
}

TEST_F(Binding, TabContainerPagesOkAndCancel) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    void* tabs = TundraTabCreate(owner, self, " ", 0, 0, 0, 0x30, 0);
    ASSERT_NE(tabs, nullptr);
    HWND window = static_cast<HWND>(TundraTabWindow(tabs));
    ASSERT_TRUE(window);
    EXPECT_EQ(GetParent(window), owner);
    HWND bound = static_cast<HWND>(
        TundraTabAddPageValue(tabs, "Preferences", self, "BOUNDPREFS", reinterpret_cast<void*>(&pageProc), 77, 0));
    ASSERT_TRUE(bound);
    EXPECT_EQ(g_seen.initParam, 77);
    EXPECT_TRUE(g_seen.boundAfterInit);
    // Cleared so that the bound page's flags cannot be taken for those of the plain page.
    g_seen = Seen{};
    HWND plain = static_cast<HWND>(
        TundraTabAddPage(tabs, "Plain", self, "PLAINPAGE", reinterpret_cast<void*>(&pageProc), 0, 0, 0));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(g_seen.init);
    EXPECT_FALSE(g_seen.boundAfterInit);  // a template without IDIALOGDATA is not bound
    // A template the module does not hold still gets its tab, over an empty page.
    HWND missing = static_cast<HWND>(TundraTabAddPage(tabs, "Missing", self, "NOSUCHTEMPLATE", nullptr, 0, 0, 0));
    ASSERT_TRUE(missing);
    EXPECT_EQ(GetWindow(missing, GW_CHILD), nullptr);
    EXPECT_EQ(GetParent(missing), window);
    // The page without a template counts as well.
    EXPECT_EQ(TundraTabPageCount(tabs), 3);
    EXPECT_EQ(GetParent(plain), window);
    EXPECT_TRUE(GetWindowLongA(plain, GWL_STYLE) & WS_CHILD);  // a popup template becomes a child page

    // Pages are numbered from 0 and a successful selection answers 1; with three pages, index 3 is
    // refused with 0.
    EXPECT_EQ(TundraTabSelect(tabs, 1), 1);
    EXPECT_TRUE(IsWindowVisible(plain) || !IsWindowVisible(window));
    // The style bit is tested because IsWindowVisible also needs visible parents, and the owner is
    // hidden.
    EXPECT_TRUE(GetWindowLongA(plain, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(bound, GWL_STYLE) & WS_VISIBLE);
    // The message form takes the index in wParam and answers like the call.
    EXPECT_EQ(SendMessageA(window, TUNDRA_TAB_SELECT, 0, 0), 1);
    EXPECT_TRUE(GetWindowLongA(bound, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(plain, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(TundraTabSelect(tabs, 3), 0);

    HWND ok = GetDlgItem(window, IDOK), cancel = GetDlgItem(window, IDCANCEL);
    ASSERT_TRUE(ok && cancel);
    // Bit 1 of CGFlags. The box stays checked through the Cancel, so the later OK writes 0x2.
    CheckDlgButton(bound, 995, BST_CHECKED);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
    // Two entries from one press, one for each page that uses pageProc; the empty page was given
    // no procedure.
    EXPECT_EQ(g_seen.commands, (std::vector<int>{IDCANCEL, IDCANCEL}));  // both pages are told
    EXPECT_EQ(iniValue(ini, "Preferences", "CGFlags"), "<none>");  // Cancel drops the values
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
    EXPECT_EQ(g_seen.commands, (std::vector<int>{IDCANCEL, IDCANCEL, IDOK, IDOK}));
    EXPECT_EQ(iniValue(ini, "Preferences", "CGFlags"), "0x2");
    // Controls nobody touched are written too, here with their defaults.
    EXPECT_EQ(iniValue(ini, "Preferences", "VideoFilter"), "1.0,4.0,1.0");
    pump();

    // Takes the container and its pages down together, so the pages are not destroyed separately.
    TundraTabDestroy(tabs);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(bound));
    EXPECT_FALSE(IsWindow(plain));
    EXPECT_EQ(TundraTabCreate(nullptr, self, " ", 0, 0, 0, 0x30, 0), nullptr);
}

TEST(TundraTabs, ByOrdinal) {
    td_test::Module m("tundra32.dll");
    ASSERT_TRUE(m);
    // Looks the exports up by number without calling them; the function type serves only the
    // lookup.
    for (unsigned ord : {2u, 3u, 4u, 7u, 9u, 11u, 44u}) EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
}

namespace {
// The picker's items exist only once the page's procedure has made them.
INT_PTR CALLBACK pickerPageProc(HWND d, UINT m, WPARAM, LPARAM) {
    if (m != WM_INITDIALOG) return FALSE;
    // Until this has run the list is empty and an index could not be selected, so the stored
    // choice must be applied after WM_INITDIALOG.
    for (const char* item : {"a", "b", "c", "d", "e"}) SendDlgItemMessageA(d, 601, LB_ADDSTRING, 0, LPARAM(item));
    return TRUE;
}
}  // namespace

TEST_F(Binding, PicturePickerChosenAfterTheProcedureAndWrittenOnOk) {
    struct Case {
        const char* stored;   // BackgroundPattern in the file, or none
        // With no key in the file the record's default, 2, is selected.
        LRESULT shown;
        LRESULT chosen;       // what the user picks before OK (-1: nothing)
        const char* written;
    } cases[] = {{nullptr, 2, 4, "4"}, {"3", 3, 1, "1"}, {"3", 3, -1, "3"}};
    for (const Case& c : cases) {
        // Replaces what the previous case's OK wrote.
        write("Preferences", "BackgroundPattern", c.stored);
        HWND d = reinterpret_cast<HWND>(TundraBoundDialog(GetModuleHandleA(nullptr), "PICKERPAGE", owner,
                                                          reinterpret_cast<void*>(&pickerPageProc), 0, 1, 0));
        ASSERT_TRUE(d);
        EXPECT_EQ(SendDlgItemMessageA(d, 601, LB_GETCURSEL, 0, 0), c.shown) << (c.stored ? c.stored : "none");
        // -1 clears the selection, and OK must then leave the stored "3" as it is.
        SendDlgItemMessageA(d, 601, LB_SETCURSEL, WPARAM(c.chosen), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(iniValue(ini, "Preferences", "BackgroundPattern"), c.written) << (c.stored ? c.stored : "none");
        DestroyWindow(d);
    }
}
