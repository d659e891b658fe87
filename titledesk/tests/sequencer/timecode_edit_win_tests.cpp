// The time-code edit control over a real edit window, and the offset and effect type
// dialogs made from their templates.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "fake_job_host.h"
#include "jobfile/win32/image_mgr.h"
#include "timecode/timecode.h"
#include "timecode/win32/timecode_edit_win32.h"

namespace {

std::string textOf(HWND w)
{
    char t[64] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

// Holds the given keys down in the thread's keyboard state for one scope.
struct HeldKeys {
    // The full 256-key state from before, put back by the destructor so that a held key does not
    // leak into later tests.
    BYTE saved[256];
    HeldKeys(std::initializer_list<int> keys)
    {
        GetKeyboardState(saved);
        BYTE s[256];
        memcpy(s, saved, sizeof s);
        // The high bit marks a key as down for GetKeyState. The messages are sent rather than
        // posted, so no queue processing changes this state while the scope lasts.
        for (int k : keys)
            s[k] = 0x80;
        SetKeyboardState(s);
    }
    ~HeldKeys() { SetKeyboardState(saved); }
};

struct EditWindow : ::testing::Test {
    HWND parent = nullptr;
    CTimecodeEdit edit{25};

    void SetUp() override
    {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(edit.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), CWnd::FromHandle(parent),
                                  12005));
    }
    void TearDown() override
    {
        edit.DestroyWindow();
        DestroyWindow(parent);
    }
    // Sends the key down, the optional character and the key up. Sent messages do not go through
    // TranslateMessage, so WM_CHAR has to be sent by hand; reusing the key code as the character
    // works for digits, whose codes are equal. Bit 24 marks an extended key, and the two top bits
    // mark a release.
    void key(UINT vk, bool extended = false, bool withChar = false)
    {
        const LPARAM lp = 1 | (extended ? 1 << 24 : 0);
        SendMessageA(edit.m_hWnd, WM_KEYDOWN, vk, lp);
        if (withChar)
            SendMessageA(edit.m_hWnd, WM_CHAR, vk, lp);
        SendMessageA(edit.m_hWnd, WM_KEYUP, vk, lp | 0xC0000000);
    }
    void type(const char* digits)
    {
        for (const char* d = digits; *d; ++d)
            key(UINT(*d), false, true);
    }
    int caret()
    {
        DWORD s = 0, e = 0;
        SendMessageA(edit.m_hWnd, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        return int(s);
    }
};

}  // namespace

TEST_F(EditWindow, TypingInBothEntryStyles)
{
    EXPECT_EQ(textOf(edit.m_hWnd), "00:00:00:00");
    EXPECT_TRUE(edit.IsAutoRightEntry());
    // With the caret at the start, digits overwrite from left to right and skip the colon: 1 and 2
    // fill the hours, 3 lands at index 3 and the caret stops at 4. Backspace then puts a 0 back at
    // index 3 and leaves the caret there.
    SendMessageA(edit.m_hWnd, EM_SETSEL, 0, 0);
    type("123");
    EXPECT_EQ(textOf(edit.m_hWnd), "12:30:00:00");
    EXPECT_EQ(caret(), 4);
    key(VK_BACK);
    EXPECT_EQ(textOf(edit.m_hWnd), "12:00:00:00");
    EXPECT_EQ(caret(), 3);

    edit.SetTime(0, 0, 0, 0);
    // With the caret at the end, index 11, digits come in from the right and push the earlier ones
    // left, so 12345 becomes 00:01:23:45.
    SendMessageA(edit.m_hWnd, EM_SETSEL, 11, 11);
    type("12345");
    EXPECT_EQ(textOf(edit.m_hWnd), "00:01:23:45");
}

TEST_F(EditWindow, OutsideTextCtrlKeysAndTheContextMenu)
{
    // One digit short of the full form, so the text is refused and the old value stays. The
    // complete form below is accepted and reaches the core's hours.
    EXPECT_FALSE(SetWindowTextA(edit.m_hWnd, "1:00:00:00"));
    EXPECT_EQ(textOf(edit.m_hWnd), "00:00:00:00");
    EXPECT_TRUE(SetWindowTextA(edit.m_hWnd, "01:00:00:00"));
    EXPECT_EQ(edit.core.hours, 1);
    {
        HeldKeys ctrl{VK_CONTROL};
        SendMessageA(edit.m_hWnd, EM_SETSEL, 0, 0);
        key('5', false, true);
    }
    EXPECT_EQ(textOf(edit.m_hWnd), "01:00:00:00");
    EXPECT_EQ(SendMessageA(edit.m_hWnd, WM_CONTEXTMENU, (WPARAM)edit.m_hWnd, MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(SendMessageA(edit.m_hWnd, WM_SYSKEYDOWN, VK_F10, 1), 0);
}

// Shift+Insert is left to the edit, which pastes whatever the clipboard holds; the
// value shown before must come back when the focus goes.
TEST_F(EditWindow, PasteByShiftInsertIsDroppedWhenTheFocusGoes)
{
    edit.SetTime(1, 2, 3, 4);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(g), "abc", 4);
    GlobalUnlock(g);
    // From here the system owns the memory, so the test must not free it. The four bytes include
    // the terminating zero that CF_TEXT needs.
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
    edit.SetOverwriteEntry();
    SendMessageA(edit.m_hWnd, EM_SETSEL, 3, 3);
    {
        HeldKeys shift{VK_SHIFT};
        // Sent as an extended key, like the separate Insert key rather than the one on the number
        // pad.
        key(VK_INSERT, true);
    }
    EXPECT_NE(textOf(edit.m_hWnd).find("abc"), std::string::npos);  // the edit pasted
    SendMessageA(edit.m_hWnd, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(textOf(edit.m_hWnd), "01:02:03:04");
    int32_t h, m, s, f;
    edit.GetTime(h, m, s, f);
    EXPECT_EQ(m, 2);
}

TEST(TimecodeDialogs, OffsetDialogShowsAndStoresTheJobOffset)
{
    FakeJobHost host;
    JobDatabase& db = JobDb();
    // The job database is global, so both fields are saved here and put back at the end of the
    // test.
    const uint32_t savedOffset = db.timecodeOffset, savedToggle = db.timecodeToggle;
    // One byte each for hours, minutes, seconds and frames, with the hours highest.
    db.timecodeOffset = 1 << 24 | 2 << 16 | 3 << 8 | 4;
    db.timecodeToggle = 1;
    CTimecodeOffsetDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Create(12005, nullptr));
    HWND edit = GetDlgItem(dlg.m_hWnd, 12005);
    EXPECT_EQ(textOf(edit), "01:02:03:04");
    EXPECT_EQ(SendDlgItemMessageA(dlg.m_hWnd, 5737, WM_USER, 0, 0), 1);
    // Typed text past the seconds' range is carried when the dialog closes.
    SetWindowTextA(edit, "00:00:75:10");
    SendDlgItemMessageA(dlg.m_hWnd, 5737, WM_USER + 1, 0, 0);
    dlg.DestroyWindow();
    // 75 seconds become 1 minute and 15 seconds, so 00:00:75:10 is stored as 0, 1, 15, 10.
    EXPECT_EQ(db.timecodeOffset, uint32_t(0 << 24 | 1 << 16 | 15 << 8 | 10));
    EXPECT_EQ(db.timecodeToggle, 0u);
    EXPECT_EQ(dlg.edit, nullptr);
    db.timecodeOffset = savedOffset;
    db.timecodeToggle = savedToggle;
}

TEST(TimecodeDialogs, EffectTypeDialogListsTheTypesAndPresetsOne)
{
    CEffectTypeDlg dlg(nullptr);
    // Set before Create, because the dialog picks the list entry from it while it is being
    // initialised.
    dlg.type = 3;
    ASSERT_TRUE(dlg.Create(12006, nullptr));
    HWND list = GetDlgItem(dlg.m_hWnd, 5727);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 3);
    char t[32] = {};
    SendMessageA(list, CB_GETLBTEXT, 4, (LPARAM)t);
    EXPECT_STREQ(t, "Animation");
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    // OK copies the list's current entry back into type; the dialog is modeless here, so the test
    // destroys its window itself.
    SendMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dlg.type, 1);
    EXPECT_EQ(dlg.chosen, 1);
    dlg.DestroyWindow();
}
