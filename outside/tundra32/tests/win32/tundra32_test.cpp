/*
 * Exercises the message box and string loading calls, by name and by ordinal. Most box tests run
 * against a scripted answer, which outlives a single call and is set and reset by a guard, so no
 * window waits for a user. One test clears the script instead, shows a real box and answers it
 * from a timer. The string tests read resources of the running test executable, so strings 533 and
 * 2832 have to be linked into it.
 */
#include "tundra32.h"
#include "td_testsupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Holds a scripted answer for one scope. Both ends empty the log, so the entry counts in a test
// start from zero, and the 0 on exit takes the script away before the next test.
struct Scripted {
    explicit Scripted(int answer) { TundraScriptMessageBox(answer); TundraClearMessageLog(); }
    ~Scripted() { TundraScriptMessageBox(0); TundraClearMessageLog(); }
};

}  // namespace

TEST(TundraMessageBox, ScriptedAnswerReturnsAtOnceAndIsLogged) {
    Scripted s(TUNDRA_ID_YES);
    EXPECT_EQ(TundraMessageBox(nullptr, 0x10000004, 30000, "Title one", "Text one"), TUNDRA_ID_YES);
    EXPECT_EQ(TundraMessageBox(reinterpret_cast<void*>(0x1234), 0x30000000, 0, nullptr, nullptr),
              TUNDRA_ID_YES);
    char title[8], text[64];
    // The result is the number of logged calls, here 2, not a string length.
    ASSERT_EQ(TundraMessageLog(0, title, sizeof title, text, sizeof text), 2);
    EXPECT_STREQ(title, "Title o");  // cut to the buffer, terminated
    EXPECT_STREQ(text, "Text one");
    TundraMessageLog(1, title, sizeof title, text, sizeof text);
    EXPECT_STREQ(title, "");
    EXPECT_STREQ(text, "");
    // An index past the end with null buffers still gives the count, so the log can be asked for
    // its length alone.
    EXPECT_EQ(TundraMessageLog(5, nullptr, 0, nullptr, 0), 2);
    TundraClearMessageLog();
    EXPECT_EQ(TundraMessageLog(0, nullptr, 0, nullptr, 0), 0);
}

TEST(TundraMessageBox, EnvironmentAnswerAppliesWithoutHook) {
    // No guard here, since a scripted answer would hide the variable. It has to be removed
    // afterwards or it would answer boxes in later tests of this process.
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", "2");
    EXPECT_EQ(TundraMessageBox(nullptr, 0x30000001, 30000, "t", "x"), TUNDRA_ID_CANCEL);
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
    TundraClearMessageLog();
}

TEST(TundraMessageBox, ByOrdinal) {
    td_test::Module m("tundra32.dll");
    ASSERT_TRUE(m);
    // The casts spell out the signatures by hand; the compiler cannot check them against the
    // exports.
    auto box = m.ordinal<int (*)(void*, uint32_t, uintptr_t, const char*, const char*)>(1);
    auto load = m.ordinal<int (*)(void*, uint32_t, char*, int)>(58);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(load, nullptr);
    Scripted s(TUNDRA_ID_OK);
    EXPECT_EQ(box(nullptr, 0x30000000, 30000, "a", "b"), TUNDRA_ID_OK);
    char buf[64];
    EXPECT_EQ(load(GetModuleHandleA(nullptr), 533, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Short text");
}

// A real box with the toolkit's three button texts, answered from a thread timer.
struct ThreeButtons {
    // Static because a timer callback gets no context pointer.
    static inline std::string texts[3];
    static inline int tries = 0;
    // Called from the message loop of the modal box, on the thread that set the timer, so it can
    // act while TundraMessageBox is still waiting.
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindWindowA("#32770", "Overwrite");
        if (!box) {
            // The 201st tick without a box, about four seconds at 20 ms, posts a quit message
            // instead of polling forever.
            if (++tries > 200) PostQuitMessage(0);
            return;
        }
        const int ids[3] = {IDYES, IDNO, IDCANCEL};
        for (int i = 0; i < 3; ++i) {
            char t[32] = {};
            GetDlgItemTextA(box, ids[i], t, sizeof t);
            texts[i] = t;
        }
        // Posted, not sent, so this callback returns before the box handles the click and closes.
        PostMessageA(box, WM_COMMAND, IDNO, 0);  // the second button
    }
};

TEST(TundraMessageBox, ThreeButtonTextsNameTheYesNoCancelButtons) {
    TundraScriptMessageBox(0);
    SetEnvironmentVariableA("TD_TUNDRA_ANSWER", nullptr);
    static const char* const texts[3] = {"Yes", "Yes to all", "No"};
    // With no window the id passed in is ignored; the returned one is needed to stop the timer.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, ThreeButtons::tick);
    const int answer = TundraMessageBox(nullptr, 0x700003, reinterpret_cast<uintptr_t>(texts), "Overwrite", "a.tga");
    KillTimer(nullptr, timer);
    EXPECT_EQ(answer, TUNDRA_ID_NO);
    EXPECT_EQ(ThreeButtons::texts[0], "Yes");
    EXPECT_EQ(ThreeButtons::texts[1], "Yes to all");
    EXPECT_EQ(ThreeButtons::texts[2], "No");
    // Scripted, the texts pointer is never read as a time-out.
    Scripted s(TUNDRA_ID_CANCEL);
    EXPECT_EQ(TundraMessageBox(nullptr, 0x700003, reinterpret_cast<uintptr_t>(texts), "Overwrite", "b.tga"),
              TUNDRA_ID_CANCEL);
}

TEST(TundraLoadString, Cases) {
    HMODULE self = GetModuleHandleA(nullptr);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(TundraLoadString(self, 533, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Short text");
    EXPECT_EQ(TundraLoadString(nullptr, 2832, buf, sizeof buf), 31);
    EXPECT_STREQ(buf, "A string of exactly thirty-one!");

    char small[6];
    // Six bytes hold five characters and the terminator, and the result counts what was copied,
    // not the full 31.
    EXPECT_EQ(TundraLoadString(self, 2832, small, sizeof small), 5);
    EXPECT_STREQ(small, "A str");

    // Old content shows that a missing string empties the buffer instead of leaving it as it was.
    std::strcpy(buf, "old");
    EXPECT_EQ(TundraLoadString(self, 9999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    // A context value that is no module, and a buffer that cannot hold anything.
    std::strcpy(buf, "old");
    EXPECT_EQ(TundraLoadString(reinterpret_cast<void*>(uintptr_t{0x2C910000}), 533, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(TundraLoadString(self, 533, buf, 0), 0);
    EXPECT_EQ(TundraLoadString(self, 533, nullptr, 10), 0);
}
