// PickColor and its dialog under Wine: an owner window records the notifications;
// modal pickers are driven from the owner's WM_ENTERIDLE, the others by messages.
#include "huechooser.h"
#include "td_testsupport.h"
#include "tundra32.h"
#include "tundra32_tracking.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<int> g_codes;                 // notification codes the owner received
std::function<void(HWND)> g_onIdle;       // run once against a modal picker, from a timer

// The picker dialog owned by the window. A timer rather than WM_ENTERIDLE drives it:
// the modal loop takes one more message after an idle notice that ends the dialog,
// and that would be the picker's last notification.
HWND PickerOf(HWND owner) {
    struct Find { HWND owner, found; } f = {owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (GetWindow(w, GW_OWNER) == f->owner && std::string(cls) == "#32770") {
            f->found = w;
            return FALSE;
        }
        return TRUE;
    }, LPARAM(&f));
    return f.found;
}
UINT g_query = 0;
COLORREF g_answer = RGB(12, 34, 56);
int g_queries = 0;

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_COMMAND:
        if (LOWORD(wp) == 77) g_codes.push_back(HIWORD(wp));
        return 0;
    case WM_TIMER:
        if (wp == 1 && g_onIdle) {
            HWND d = PickerOf(w);
            if (!d) return 0;   // not open yet
            KillTimer(w, 1);
            auto f = std::move(g_onIdle);
            g_onIdle = nullptr;
            f(d);
        }
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

LRESULT CALLBACK AnsweringProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == g_query && g_query && lp) {
        auto* q = reinterpret_cast<ColourQuery*>(lp);
        ++g_queries;
        q->colour = g_answer;
        q->answered = 1;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT Result(HWND d, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
    SendMessageA(d, m, wp, lp);
    return GetWindowLongPtrA(d, DWLP_MSGRESULT);
}

void Click(HWND d, int id, int code = BN_CLICKED) {
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(d, id)));
}

class Picker : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TdPickerOwner";
        RegisterClassA(&wc);
        wc.lpfnWndProc = AnsweringProc;
        wc.lpszClassName = "TdAnswering";
        RegisterClassA(&wc);
        g_query = RegisterWindowMessageA("huechooser Message");
        TundraScriptMessageBox(1);
    }
    void SetUp() override {
        ASSERT_TRUE(lib_);
        g_codes.clear();
        owner_ = CreateWindowA("TdPickerOwner", "owner", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        Pump();
    }
    INT_PTR Modal(uint32_t flags, std::function<void(HWND)> script, const PickColorOptions* o = nullptr) {
        g_onIdle = std::move(script);
        SetTimer(owner_, 1, 5, nullptr);
        INT_PTR r = PickColor(owner_, 77, &colour_, o, flags);
        KillTimer(owner_, 1);
        Pump();
        return r;
    }
    HWND Open(uint32_t flags, const PickColorOptions* o = nullptr) {
        HWND d = reinterpret_cast<HWND>(PickColor(owner_, 77, &colour_, o, flags));
        Pump();
        return d;
    }
    td_test::Module lib_{"huechooser.dll"};
    HWND owner_ = nullptr;
    COLORREF colour_ = RGB(200, 100, 50);
};

TEST_F(Picker, ExportsAndVersions) {
    EXPECT_EQ(lib_.ordinal<void*>(7), lib_.named<void*>("PickColor"));
    // GimmeAColor is PickColor itself: a client comparing the two finds them equal.
    EXPECT_NE(lib_.ordinal<void*>(6), nullptr);
    EXPECT_EQ(lib_.ordinal<void*>(6), lib_.named<void*>("GimmeAColor"));
    EXPECT_EQ(lib_.named<void*>("GimmeAColor"), lib_.named<void*>("PickColor"));
    auto check = lib_.ordinal<int(WINAPI*)(DWORD)>(3);
    EXPECT_EQ(check(0x1210538), 1);
    EXPECT_EQ(check(0x1210539), 0);
    EXPECT_EQ(lib_.ordinal<int(WINAPI*)(DWORD)>(4)(0x2410000), 1);
    EXPECT_EQ(lib_.ordinal<int(WINAPI*)()>(5)(), 1);
}

TEST_F(Picker, ModalCancelRestoresAndTheNextPickerStartsWhereThisOneEnded) {
    int channel = 0;
    INT_PTR r = Modal(0, [&](HWND d) {
        channel = int(Result(d, PICKM_GETCHANNEL));
        SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(1, 2, 3));
        EXPECT_EQ(colour_, RGB(1, 2, 3));
        EXPECT_EQ(COLORREF(Result(d, PICKM_GETCOLOUR)), RGB(1, 2, 3));
        SendMessageA(d, PICKM_SELECTCHANNEL, 5, 0);   // G
        EXPECT_EQ(Result(d, PICKM_GETCHANNEL), 5);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(channel, 4) << "R the first time in this process";
    EXPECT_EQ(colour_, RGB(200, 100, 50)) << "Cancel restores the caller's colour";
    EXPECT_EQ(g_codes, std::vector<int>{2});

    for (uint32_t flags : {0u, 12u}) {   // 0 and 10-15 take the last channel
        g_codes.clear();
        r = Modal(flags, [&](HWND d) {
            channel = int(Result(d, PICKM_GETCHANNEL));
            Click(d, IDOK);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(channel, 5) << flags;
        EXPECT_EQ(g_codes, std::vector<int>{1});
    }
    r = Modal(0x10 | 7, [&](HWND d) {
        channel = int(Result(d, PICKM_GETCHANNEL));
        SendMessageA(d, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(r, 0) << "closing the window ends with 0";
    EXPECT_EQ(channel, 7) << "channel bits 1-9 choose it";
}

TEST_F(Picker, ModelessPickersNotifyAndKeepTheLastColour) {
    HWND d = Open(PICK_MODELESS | 4);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(GetWindowLongA(d, GWL_STYLE) & WS_POPUP);
    SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(9, 8, 7));
    Pump();
    EXPECT_TRUE(g_codes.empty()) << "setting the colour from the owner notifies nobody";
    // A drag on the field: 8 at the press, 5 only with 0x10000, 4 at the release.
    SendMessageA(d, 0x470, 26111, MAKELPARAM(10, 10));
    SendMessageA(d, 0x46F, 26111, MAKELPARAM(20, 30));
    SendMessageA(d, 0x471, 26111, MAKELPARAM(20, 30));
    Pump();
    EXPECT_EQ(g_codes, (std::vector<int>{8, 4}));
    COLORREF last = colour_;
    EXPECT_EQ(GetRValue(last), 9) << "R stays while G and B are dragged";
    g_codes.clear();
    DestroyWindow(d);
    Pump();
    EXPECT_EQ(g_codes, std::vector<int>{2});
    EXPECT_EQ(colour_, last);

    HWND live = Open(PICK_MODELESS | PICK_NOTIFY_DRAG | 4);
    g_codes.clear();
    SendMessageA(live, 0x470, 26111, MAKELPARAM(10, 10));
    SendMessageA(live, 0x46F, 26111, MAKELPARAM(40, 30));
    SendMessageA(live, 0x471, 26111, MAKELPARAM(40, 30));
    Pump();
    EXPECT_EQ(g_codes, (std::vector<int>{8, 5, 4}));
    DestroyWindow(live);
    Pump();
    g_codes.clear();
    HWND quiet = Open(PICK_MODELESS | PICK_NO_NOTIFY | 4);
    SendMessageA(quiet, 0x470, 26111, MAKELPARAM(10, 10));
    SendMessageA(quiet, 0x471, 26111, MAKELPARAM(50, 50));
    DestroyWindow(quiet);
    Pump();
    EXPECT_TRUE(g_codes.empty());
}

TEST_F(Picker, ChannelsPositionersAndRelativeValues) {
    HWND d = Open(PICK_MODELESS | 4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SendMessageA(d, PICKM_SELECTCHANNEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(d, PICKM_SELECTCHANNEL, 10, 0), 0);
    EXPECT_EQ(Result(d, PICKM_GETCHANNEL), 4);
    Pump();
    g_codes.clear();
    Click(d, 26123);   // R again: nothing happens
    Pump();
    EXPECT_TRUE(g_codes.empty()) << testing::PrintToString(g_codes);

    HWND red = GetDlgItem(d, 26215);
    ASSERT_NE(red, nullptr);
    // Typing the value already shown changes nothing; its end of tracking still gives 4.
    SendMessageA(red, 0x521, 0x1000, 200);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(26215, 4), LPARAM(red));
    Pump();
    EXPECT_TRUE(g_codes.empty());
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(26215, 8), LPARAM(red));
    Pump();
    EXPECT_EQ(g_codes, std::vector<int>{4});
    g_codes.clear();
    SendMessageA(red, 0x521, 0x1000, 10);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(26215, 4), LPARAM(red));
    Pump();
    EXPECT_EQ(GetRValue(colour_), 10);
    EXPECT_EQ(g_codes, std::vector<int>{4});

    // Relative display: the positioner shows the change since opening; 0 restores.
    Click(d, 26141);
    double shown = -1;
    SendMessageA(red, 0x520, 0x900, LPARAM(&shown));
    EXPECT_EQ(int(shown), 0) << "10 - 200, within the positioner's range";
    SendMessageA(red, 0x521, 0x1000, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(26215, 4), LPARAM(red));
    EXPECT_EQ(GetRValue(colour_), 200);
    DestroyWindow(d);
}

TEST_F(Picker, RecentColourChips) {
    HWND d = Open(PICK_MODELESS | PICK_RECENT | 4);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 26170)));
    SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(1, 1, 1));   // the opening colour goes onto the first chip
    SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(2, 2, 2));
    // A chip click takes its colour.
    Click(d, 26170);
    EXPECT_EQ(colour_, RGB(1, 1, 1));
    Click(d, 26171);
    EXPECT_EQ(colour_, RGB(200, 100, 50));
    DestroyWindow(d);
    HWND plain = Open(PICK_MODELESS | 4);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(plain, 26170)));
    DestroyWindow(plain);
}

TEST_F(Picker, IllegalColoursOfferTheNearestLegalOne) {
    HWND d = Open(PICK_MODELESS | PICK_NTSC | 4);
    ASSERT_NE(d, nullptr);
    HWND indicator = GetDlgItem(d, 26106), legal = GetDlgItem(d, 26116);
    EXPECT_FALSE(IsWindowVisible(indicator));
    SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(255, 255, 0));
    EXPECT_TRUE(IsWindowVisible(indicator));
    EXPECT_TRUE(IsWindowVisible(legal));
    Click(d, 26116);
    EXPECT_NE(colour_, RGB(255, 255, 0));
    EXPECT_FALSE(IsWindowVisible(indicator)) << "the legal colour clears the indicator";
    DestroyWindow(d);
}

TEST_F(Picker, EmbeddedCompactPickersFitTheirOwnersPage) {
    PickColorOptions o = {};
    o.version = 304;
    o.options = 0x4E;
    o.x = 0;
    o.fontPointSize = 8;
    o.fontFace = const_cast<char*>("Arialx");
    HWND d = Open(PICK_EMBEDDED | PICK_COMPACT | PICK_EYEDROPPER | PICK_NTSC, &o);
    ASSERT_NE(d, nullptr);
    LONG style = GetWindowLongA(d, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_EQ(GetParent(d), owner_);
    for (int id : {26111, 26112, 26117, 26118, 26129, 26114, 26215, 26216})
        EXPECT_NE(GetDlgItem(d, id), nullptr) << id;
    EXPECT_EQ(GetDlgItem(d, 1), nullptr) << "options 0x40 removes OK and Cancel";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 26156))) << "options 0x04 hides Grid";
    // Width: right edge of 26219 plus the field frame's left edge + 1, plus 2.
    auto rectOf = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(d, id), &r);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT w;
    GetWindowRect(d, &w);
    EXPECT_EQ(w.right - w.left, rectOf(26219).right + rectOf(26117).left + 1 + 2);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
    LOGFONTA lf = {};
    ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "Arialx") << "the face was written into the template";
    DestroyWindow(d);

    o.version = 10;   // below 11: the font fields are not read
    HWND old = Open(PICK_EMBEDDED | PICK_COMPACT, &o);
    font = reinterpret_cast<HFONT>(SendMessageA(old, WM_GETFONT, 0, 0));
    ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    DestroyWindow(old);
}

TEST_F(Picker, TheEyedropperAsksWindowsOfThisProcess) {
    HWND target = CreateWindowA("TdAnswering", "", WS_POPUP | WS_VISIBLE, 20, 20, 50, 50, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    HWND plain = CreateWindowA("TdPickerOwner", "", WS_POPUP | WS_VISIBLE, 80, 20, 15, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    HWND d = Open(PICK_MODELESS | PICK_EYEDROPPER | 4);
    ASSERT_NE(d, nullptr);
    // Ending without a move gives no colour: the one before stays.
    TundraScriptTracking(nullptr, 0, 1);
    g_codes.clear();
    Click(d, 26160);
    Pump();
    EXPECT_EQ(colour_, RGB(200, 100, 50));
    EXPECT_EQ(g_codes, (std::vector<int>{8, 4}));
    // Over the answering window: its colour, asked at every point but delivered once.
    int32_t pts[] = {30, 30, 32, 31, 40, 50};
    g_queries = 0;
    TundraScriptTracking(pts, 3, 1);
    Click(d, 26160);
    EXPECT_EQ(colour_, g_answer);
    EXPECT_EQ(g_queries, 3);
    // Over a window that does not answer, where the null display reads no pixel:
    // the colour is left as it was instead of turning white.
    SendMessageA(d, PICKM_SETCOLOUR, 0, RGB(5, 6, 7));
    int32_t quiet[] = {85, 30};
    TundraScriptTracking(quiet, 1, 1);
    Click(d, 26160);
    EXPECT_EQ(colour_, RGB(5, 6, 7));
    DestroyWindow(d);
    DestroyWindow(plain);
    DestroyWindow(target);
}

// A window of another process under the pointer is never sent the query: the
// colour is the screen's there. The helper shows a known colour and would answer
// the query with another one; it reports the queries it got as its exit code.
TEST_F(Picker, TheEyedropperTakesTheScreenOverAnotherProcessesWindow) {
    const COLORREF shown = RGB(0, 200, 90), before = RGB(5, 6, 7);
    const int left = 420, top = 30, side = 60;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string dir(exe);
    dir.resize(dir.find_last_of("\\/") + 1);
    const std::string name = "td-colour-window-" + std::to_string(GetCurrentProcessId());
    char line[512];
    std::snprintf(line, sizeof line, "\"%shuechooser_colour_window.exe\" %d %d %d %d %lx %s", dir.c_str(), left, top,
                  side, side, static_cast<unsigned long>(shown), name.c_str());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + "-ready").c_str());
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, (name + "-end").c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << line;
    HANDLE waits[2] = {ready, pi.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0) << "the helper shows its window";
    const POINT at = {left + side / 2, top + side / 2};
    HWND under = WindowFromPoint(at);
    DWORD pid = 0;
    GetWindowThreadProcessId(under, &pid);
    ASSERT_EQ(pid, pi.dwProcessId) << "the helper's window is under the point";

    HWND d = Open(PICK_MODELESS | PICK_EYEDROPPER | 4);
    ASSERT_NE(d, nullptr);
    SendMessageA(d, PICKM_SETCOLOUR, 0, before);
    int32_t pts[] = {at.x, at.y, at.x + 5, at.y - 3};
    TundraScriptTracking(pts, 2, 1);
    Click(d, 26160);
    Pump();
    // The screen's pixel where the display can read it; the null display reads
    // none, and the colour is then left as it was. Never the helper's answer.
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(colour_, pixel == CLR_INVALID ? before : pixel);
    if (pixel != CLR_INVALID) EXPECT_EQ(pixel, shown);
    EXPECT_NE(colour_, RGB(1, 2, 3));
    DestroyWindow(d);

    SetEvent(end);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD queries = 999;
    GetExitCodeProcess(pi.hProcess, &queries);
    EXPECT_EQ(queries, 0u) << "the other process's window was never asked";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    CloseHandle(end);
}

}  // namespace
