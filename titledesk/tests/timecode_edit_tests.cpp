// The time-code edit control's steps over a small edit stand-in: typing in both entry
// styles, commits with carries, refused text and the keys that do nothing.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "timecode/timecode_edit.h"

namespace {

// An edit that keeps its text and selection; its own handling of the message being
// handled is the least the tests need (a paste, a typed character, Home and End).
struct FakeEdit : TimecodeEditWindow {
    std::string text;
    int start = 0, end = 0;
    int caret = -1;  // the character under the caret; -1: the selection end
    int defaults = 0, beeps = 0;
    std::string clipboard = "abc";
    enum { None, PasteMsg, CharMsg, HomeMsg, EndMsg } pending = None;
    char typed = 0;

    void GetText(char* out) override { snprintf(out, 12, "%s", text.c_str()); }
    void SetText(const char* t) override { text = t; start = end = 0; }
    void GetSel(int& s, int& e) override { s = start; e = end; }
    void SetSel(int s, int e) override { start = s; end = e; }
    int CaretChar() override { return caret < 0 ? end : caret; }
    void ScrollCaret() override {}
    void Beep() override { ++beeps; }
    void Default() override
    {
        ++defaults;
        switch (pending) {
        case PasteMsg: text.replace(start, end - start, clipboard); start = end = start + int(clipboard.size()); break;
        case CharMsg: text.replace(start, end - start, 1, typed); start = end = start + 1; break;
        case HomeMsg: start = end = 0; break;
        case EndMsg: start = end = int(text.size()); break;
        default: break;
        }
    }
};

struct EditFixture : ::testing::Test {
    TimecodeEditCore edit{25};
    FakeEdit w;

    void SetUp() override
    {
        edit.Attach(&w);
        edit.Created();
    }
    void press(uint32_t vk, bool extended = false, bool shift = false, bool ctrl = false)
    {
        const TcKey k{vk, extended, shift, ctrl};
        w.pending = vk == kTcKeyInsert && shift ? FakeEdit::PasteMsg
                    : vk == kTcKeyHome          ? FakeEdit::HomeMsg
                    : vk == kTcKeyEnd           ? FakeEdit::EndMsg
                                                : FakeEdit::None;
        edit.KeyDown(k);
        w.pending = FakeEdit::None;
        edit.KeyUp(k);
    }
    void type(const char* digits)
    {
        for (const char* d = digits; *d; ++d) {
            press(uint32_t(*d));
            w.pending = FakeEdit::CharMsg;
            w.typed = *d;
            edit.Char({uint32_t(*d), false, false, false});
            w.pending = FakeEdit::None;
        }
    }
    void caret(int p) { w.start = w.end = p; }
    std::string shown() const { return w.text; }
};

}  // namespace

TEST(TimecodeText, ValidityNeedsElevenCharactersWithColonsInPlace)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"01:00:00:00", true}, {"99:99:99:99", true}, {"1:00:00:00", false}, {"01:00:00:000", false},
        {"01-00:00:00", false}, {"01:0a:00:00", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimecodeTextValid(c.text), c.valid) << c.text;
}

TEST_F(EditFixture, OverwriteEntryTypesOverTheCaretAndSkipsColons)
{
    EXPECT_EQ(shown(), "00:00:00:00");
    EXPECT_TRUE(edit.IsAutoRightEntry());
    caret(0);
    type("123");
    EXPECT_EQ(shown(), "12:30:00:00");
    EXPECT_EQ(w.start, 4);
    press(kTcKeyBack);
    EXPECT_EQ(shown(), "12:00:00:00");
    EXPECT_EQ(w.start, 3);
    EXPECT_TRUE(edit.IsOverwriteEntry());
}

TEST_F(EditFixture, RightEntryPushesDigitsInFromTheEnd)
{
    caret(11);
    type("12345");
    EXPECT_EQ(shown(), "00:01:23:45");
    EXPECT_EQ(w.start, 11);
    // Backspace clears right entry while the style follows the caret, so use it once.
    edit.SetRightEntryOnce();
    press(kTcKeyBack);
    EXPECT_EQ(shown(), "00:00:12:34");
    press(kTcKeyDelete, true);
    EXPECT_EQ(shown(), "00:00:01:23");
}

TEST_F(EditFixture, RightEntryDigitAwayFromTheEndBeepsAndChangesNothing)
{
    edit.SetRightEntryOnce();
    caret(4);
    w.typed = '7';
    edit.Char({'7', false, false, false});
    EXPECT_EQ(w.beeps, 1);
    EXPECT_EQ(shown(), "00:00:00:00");
}

TEST_F(EditFixture, CommitCarriesAndHoldsAtTheLastFrameOfTheDay)
{
    const struct {
        const char* typed;
        const char* committed;
        int h, m, s, f;
    } cases[] = {
        {"00:00:75:00", "00:01:15:00", 0, 1, 15, 0},
        {"00:00:00:40", "00:00:01:15", 0, 0, 1, 15},
        {"30:00:00:00", "23:59:59:24", 23, 59, 59, 24},
        {"23:59:59:25", "23:59:59:24", 23, 59, 59, 24},
    };
    for (const auto& c : cases) {
        w.text = c.typed;
        edit.KillFocus();
        EXPECT_EQ(shown(), c.committed) << c.typed;
        int32_t h, m, s, f;
        edit.GetTime(h, m, s, f);
        EXPECT_EQ((std::vector<int32_t>{h, m, s, f}), (std::vector<int32_t>{c.h, c.m, c.s, c.f})) << c.typed;
    }
}

TEST_F(EditFixture, SetTimeNormalisesAndANegativeFieldGivesZero)
{
    edit.SetTime(1, 2, 3, 4);
    EXPECT_EQ(shown(), "01:02:03:04");
    edit.SetTime(-1, 0, 0, 0);
    EXPECT_EQ(shown(), "00:00:00:00");
    edit.SetTime(0, 0, 0, 50);
    EXPECT_EQ(shown(), "00:00:02:00");
    TimecodeEditCore windowless(30);
    windowless.SetTime(0, 59, 59, 30);
    int32_t h, m, s, f;
    windowless.GetTime(h, m, s, f);
    EXPECT_EQ(h, 1);
    EXPECT_STREQ(windowless.Text(), "01:00:00:00");
}

TEST_F(EditFixture, OutsideTextIsTakenOnlyWhenValid)
{
    EXPECT_FALSE(edit.SetTextFromOutside("1:00:00:00"));
    EXPECT_EQ(shown(), "00:00:00:00");
    EXPECT_TRUE(edit.SetTextFromOutside("01:00:00:00"));
    EXPECT_EQ(shown(), "01:00:00:00");
    EXPECT_EQ(edit.hours, 1);
}

// Shift+Insert reaches the edit's own handling, which pastes any text; losing the
// focus must bring back the value shown before rather than parse the pasted text.
TEST_F(EditFixture, PastedTextIsDroppedOnCommit)
{
    edit.SetTime(1, 2, 3, 4);
    caret(3);
    edit.SetOverwriteEntry();
    press(kTcKeyInsert, true, true);
    EXPECT_EQ(shown(), "01:abc02:03:04");
    edit.KillFocus();
    EXPECT_EQ(shown(), "01:02:03:04");
    EXPECT_EQ(edit.minutes, 2);
}

TEST_F(EditFixture, IgnoredKeysGetNoHandling)
{
    caret(0);
    edit.SetOverwriteEntry();
    const TcKey ignored[] = {
        {'V', false, false, true},  // Ctrl+V
        {0x5D, true, false, false}, // the context-menu key
        {0x2F, false, false, false}, {0x6F, false, false, false}, {0xC0, false, false, false},
    };
    for (const TcKey& k : ignored) {
        w.pending = FakeEdit::PasteMsg;
        edit.KeyDown(k);
        edit.Char(k);
        edit.KeyUp(k);
        w.pending = FakeEdit::None;
    }
    EXPECT_EQ(w.defaults, 0);
    EXPECT_EQ(shown(), "00:00:00:00");
    // Printable non-digits never reach the edit either.
    w.pending = FakeEdit::CharMsg;
    w.typed = 'x';
    edit.Char({'x', false, false, false});
    EXPECT_EQ(shown(), "00:00:00:00");
}

TEST_F(EditFixture, SelectionStepsZeroAndShiftWithinTheRange)
{
    edit.SetTime(12, 34, 56, 12);
    edit.SetOverwriteEntry();
    // Delete over "34:5" zeroes the digits; a digit key then types at the start.
    w.SetSel(3, 7);
    press(kTcKeyDelete, true);
    EXPECT_EQ(shown(), "12:00:06:12");
    EXPECT_EQ(w.start, 7);
    w.SetSel(3, 5);
    press('9');
    EXPECT_EQ(w.start, 3);
    EXPECT_EQ(w.start, w.end);

    edit.SetTime(12, 34, 56, 12);
    edit.SetRightEntryOnce();
    w.SetSel(3, 8);  // "34:56"
    w.typed = '7';
    edit.Char({'7', false, false, false});
    EXPECT_EQ(shown(), "12:45:67:12");
    EXPECT_EQ(w.start, 3);
    EXPECT_EQ(w.end, 8);
    w.SetSel(3, 8);
    press(kTcKeyBack);
    EXPECT_EQ(shown(), "12:04:56:12");
}

TEST_F(EditFixture, CaretStepsAndTheNearestSelectionEnd)
{
    caret(1);
    edit.CaretRight();
    EXPECT_EQ(w.start, 3);
    edit.CaretLeft();
    EXPECT_EQ(w.start, 1);
    caret(11);
    edit.CaretRight();
    EXPECT_EQ(w.start, 11);
    w.SetSel(3, 9);
    w.caret = 5;
    EXPECT_EQ(edit.NearestSelectionEnd(), 3);
    w.caret = 6;  // a tie gives the end
    EXPECT_EQ(edit.NearestSelectionEnd(), 9);
    w.caret = -1;
    // Focus by click in right entry puts the caret at the end when the mouse did not drag.
    edit.buttonDown = true;
    edit.SetFocus();
    edit.buttonDown = false;
    caret(4);
    edit.LButtonUp();
    EXPECT_EQ(w.start, 11);
}
