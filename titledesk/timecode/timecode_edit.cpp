/*
 * Edits an eleven-character time in place while its colons stay put, either by overwriting at the
 * caret or by right entry, where digits shift in from the right. KeyDown, Char, KeyUp and the
 * mouse and focus methods receive the messages and combine small caret and edit steps. An edit
 * step changes a local copy of the text and hands it to show, which keeps it as the last valid
 * text and puts it in the window. Commit goes the other way: it reads the window, carries
 * overflowing fields and updates the numbers. Until then the numbers lag behind the typing.
 */
#include "timecode/timecode_edit.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void (*g_timecodeEditOutOfMemory)(const char* message) = nullptr;

namespace {

bool isColon(int p) { return p == 2 || p == 5 || p == 8; }
bool isFieldStart(int p) { return p == 3 || p == 6 || p == 9; }

// The eight digit positions in order.
const int kDigits[8] = {0, 1, 3, 4, 6, 7, 9, 10};

int field(const char* t, int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); }

}  // namespace

// Checks the form only: 99:99:99:99 passes, and store brings such fields into range later. The
// length test comes first, so the loop stays inside the string.
bool TimecodeTextValid(const char* t)
{
    if (!t || strlen(t) != kTcTextChars)
        return false;
    for (int p = 0; p < kTcTextChars; ++p) {
        if (isColon(p) ? t[p] != ':' : (t[p] < '0' || t[p] > '9'))
            return false;
    }
    return true;
}

// store divides by the rate, so a value below 1 becomes 1.
TimecodeEditCore::TimecodeEditCore(int32_t rate) : frameRate(rate > 0 ? rate : 1)
{
    text = new (std::nothrow) char[12];
    if (!text) {
        if (g_timecodeEditOutOfMemory)
            g_timecodeEditOutOfMemory("Out of memory");
        else
            fputs("Out of memory\n", stderr);
        exit(1);
    }
    strcpy(text, "00:00:00:00");
}

TimecodeEditCore::~TimecodeEditCore() { delete[] text; }

// Expects fields of zero or more. At 30 frames 00:00:75:90 carries 3 seconds out of the frames,
// then a minute out of the 78 seconds, and becomes 00:01:18:00; 24:00:00:00 becomes 23:59:59:29.
void TimecodeEditCore::store(int32_t h, int32_t m, int32_t s, int32_t f)
{
    // Carries first, then the remainders; past the day the value holds at its last frame.
    s += f / frameRate;
    m += s / 60;
    h += m / 60;
    f %= frameRate;
    s %= 60;
    m %= 60;
    if (h >= 24) {
        h = 23;
        m = 59;
        s = 59;
        f = frameRate - 1;
    }
    hours = h;
    minutes = m;
    seconds = s;
    frames = f;
}

void TimecodeEditCore::show(const char* t)
{
    // Commit and Created pass text itself, and strcpy must not copy a buffer onto itself.
    if (t != text)
        strcpy(text, t);
    if (!window)
        return;
    int start, end;
    // Replacing the text disturbs the caret, so the selection is read before and put back after.
    window->GetSel(start, end);
    // Marks the write as the control's own; the window procedure would otherwise send it back
    // through SetTextFromOutside.
    internalText = true;
    window->SetText(text);
    internalText = false;
    window->SetSel(start, end);
}

void TimecodeEditCore::SetTime(int32_t h, int32_t m, int32_t s, int32_t f)
{
    // One negative field makes the whole time zero, as the carries in store work on non-negative
    // values.
    if (h < 0 || m < 0 || s < 0 || f < 0)
        h = m = s = f = 0;
    store(h, m, s, f);
    char t[32];
    snprintf(t, sizeof t, "%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
    // Above 100 frames a second the frame number can reach three digits, one character more than
    // text can hold; the check keeps such a string out.
    if (TimecodeTextValid(t))
        show(t);
}

void TimecodeEditCore::parseText()
{
    store(field(text, 0), field(text, 3), field(text, 6), field(text, 9));
    char t[32];
    snprintf(t, sizeof t, "%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
    if (TimecodeTextValid(t))
        strcpy(text, t);
}

void TimecodeEditCore::current(char* out)
{
    // Without a window the buffer stays empty, fails the check below and is filled from text.
    out[0] = 0;
    if (window)
        window->GetText(out);
    out[11] = 0;
    if (!TimecodeTextValid(out))
        strcpy(out, text);
}

void TimecodeEditCore::Commit()
{
    // Only a valid window text is taken: a paste or other default editing that
    // broke the form leaves the last valid value.
    char t[12];
    current(t);
    strcpy(text, t);
    parseText();
    show(text);
}

void TimecodeEditCore::GetTime(int32_t& h, int32_t& m, int32_t& s, int32_t& f)
{
    // Digits typed since the last Commit are not yet in the numbers. This also rewrites the window
    // with the carried time.
    Commit();
    h = hours;
    m = minutes;
    s = seconds;
    f = frames;
}

void TimecodeEditCore::caretAt(int p)
{
    if (window)
        window->SetSel(p, p);
}

// Without a selection both ends are the caret position, and callers use start as the caret even
// when the result is false.
bool TimecodeEditCore::hasSelection(int& start, int& end)
{
    start = end = 0;
    if (window)
        window->GetSel(start, end);
    return start != end;
}

void TimecodeEditCore::CaretToEnd() { caretAt(kTcEnd); }

void TimecodeEditCore::SetRightEntryOnce()
{
    // Right entry now stays on until a setter or the toggle changes it, because KeyDown chooses
    // the mode anew only while autoRightEntry is set.
    rightEntry = true;
    autoRightEntry = false;
    CaretToEnd();
}

void TimecodeEditCore::SetAutoRightEntry()
{
    rightEntry = autoRightEntry = true;
    CaretToEnd();
}

void TimecodeEditCore::TrackCaret()
{
    int p, e;
    hasSelection(p, e);
    movedForward = p > lastCaret;
    movedBack = p < lastCaret;
    lastCaret = p;
    // Steps over a colon in the direction of travel: from 1 to 2 the caret goes on to 3, from 3 to
    // 2 it goes on to 1.
    if (isColon(p) && (movedForward || movedBack))
        caretAt(movedForward ? p + 1 : p - 1);
}

int TimecodeEditCore::NearestSelectionEnd()
{
    int s, e;
    if (!hasSelection(s, e) || !window)
        return s;
    // A caret exactly halfway counts as nearer the end.
    const int c = window->CaretChar();
    return (c - s < e - c) ? s : e;
}

// Works from the selection start and drops the selection. From 1 the caret skips the colon at 2
// and lands on 3; at 11 it stays. CaretLeft mirrors this and stops at 0.
void TimecodeEditCore::CaretRight()
{
    int s, e;
    hasSelection(s, e);
    int p = s + 1 > kTcEnd ? kTcEnd : s + 1;
    if (isColon(p))
        ++p;
    caretAt(p);
}

void TimecodeEditCore::CaretLeft()
{
    int s, e;
    hasSelection(s, e);
    int p = s - 1 < 0 ? 0 : s - 1;
    if (isColon(p))
        --p;
    caretAt(p);
}

// Overwrites the digit at the caret without moving on; callers that want that call CaretRight. On
// a colon, at the end or over a broken window text, the last valid text is shown again instead.
void TimecodeEditCore::TypeDigitAt(char c)
{
    if (!window)
        return;
    char t[12];
    window->GetText(t);
    t[11] = 0;
    int s, e;
    hasSelection(s, e);
    if (TimecodeTextValid(t) && s < kTcEnd && !isColon(s))
        t[s] = c;
    else
        strcpy(t, text);
    show(t);
    caretAt(s);
}

// The end is exclusive. Zeroing 1 to 6 of 12:34:56:07 gives 10:00:56:07 with the caret at 6, the
// first digit after the range.
void TimecodeEditCore::ZeroRange(int start, int end)
{
    char t[12];
    current(t);
    int e = end;
    if (isFieldStart(e))
        --e;
    for (int p = start < 0 ? 0 : start; p < e && p < kTcEnd; ++p) {
        if (!isColon(p))
            t[p] = '0';
    }
    show(t);
    caretAt(isColon(e) ? e + 1 : e);
}

// Works on the eight digits as one row, skipping the colons. Inserting 5 into 00:00:12:34 gives
// 00:01:23:45 and drops the leftmost digit; removing shifts back to 00:00:12:34 with a zero on the
// left. Fields may pass 59 here until Commit carries them.
void TimecodeEditCore::ShiftInFromRight(bool insert, char c)
{
    char t[12];
    current(t);
    if (insert) {
        for (int i = 0; i < 7; ++i)
            t[kDigits[i]] = t[kDigits[i + 1]];
        t[kDigits[7]] = c;
    } else {
        for (int i = 7; i > 0; --i)
            t[kDigits[i]] = t[kDigits[i - 1]];
        t[kDigits[0]] = '0';
    }
    show(t);
    CaretToEnd();
}

// The same shift confined to the selection. With 0 to 5 of 12:34:56:07 selected, inserting 9 gives
// 23:49:56:07, while removing gives 01:23:56:07.
void TimecodeEditCore::ShiftSelection(bool insert, char c)
{
    if (!window)
        return;
    char t[12];
    current(t);
    int start, end;
    hasSelection(start, end);
    if (end > kTcEnd)
        end = kTcEnd;
    if (insert) {
        int l = end - 1;
        if (isColon(l))
            --l;
        // Fails when only a colon is selected; there is no digit to replace then.
        if (l >= start) {
            int p = start;
            while (p < l) {
                if (isColon(p)) {
                    ++p;
                    continue;
                }
                const int next = isColon(p + 1) ? p + 2 : p + 1;
                t[p] = t[next];
                p = next;
            }
            t[l] = c;
        }
    } else {
        const int first = isColon(start) ? start + 1 : start;
        int last = end - 1;
        if (isColon(last))
            --last;
        for (int p = last; p > first; p = isColon(p - 1) ? p - 2 : p - 1) {
            const int prev = isColon(p - 1) ? p - 2 : p - 1;
            t[p] = t[prev];
        }
        if (first < end)
            t[first] = '0';
    }
    show(t);
    // The range stays selected, so the next digit shifts into the same place.
    window->SetSel(start, end);
    window->ScrollCaret();
}

// KeyDown, Char and KeyUp return on a match without calling Default, so the edit's own handling
// does not see the message either.
bool TimecodeEditCore::Ignored(const TcKey& k)
{
    return k.code >= 128 || k.ctrl || k.code == 0x2F || k.code == 0x5D || k.code == 0x6F;
}

// Meant for key messages, where 0x60 to 0x69 are the numeric pad. As characters these codes
// include the letters a to i, so Char makes its own test.
bool TimecodeEditCore::DigitKey(const TcKey& k)
{
    return (!k.extended && k.code >= '0' && k.code <= '9') || (k.code >= 0x60 && k.code <= 0x69);
}

void TimecodeEditCore::KeyDown(const TcKey& k)
{
    if (Ignored(k) || !window)
        return;
    int s, e;
    bool sel = hasSelection(s, e);
    // Automatic mode picks the entry per key: Backspace overwrites, a selection uses right entry,
    // and otherwise only a caret at the very end does.
    if (autoRightEntry) {
        if (k.code == kTcKeyBack)
            rightEntry = false;
        else if (sel)
            rightEntry = true;
        else
            rightEntry = s == kTcEnd;
    }
    const uint32_t c = k.code;
    if (!rightEntry && !sel) {
        // KeyDown precedes the character message, so leaving the colon here lets Char put its
        // digit into the next field.
        if (isColon(s))
            caretAt(++s);
        if (c == kTcKeyBack) {
            CaretLeft();
            TypeDigitAt('0');
        } else if (c == kTcKeyEnd) {
            Commit();
            if (k.shift)
                caretAt(s);
            window->Default();
        } else if (c == kTcKeyHome) {
            window->Default();
        } else if (c == kTcKeyLeft || c == kTcKeyRight) {
            if (k.shift)
                window->Default();
            else if (c == kTcKeyLeft)
                CaretLeft();
            else
                CaretRight();
        } else if (c == kTcKeyUp || c == kTcKeyDown) {
        } else if (c == kTcKeyDelete) {
            if (s < kTcEnd) {
                TypeDigitAt('0');
                CaretRight();
            }
        } else if (DigitKey(k)) {
        } else if (k.extended) {
            window->Default();
        }
    } else if (!rightEntry) {
        if (c == kTcKeyBack) {
            // Collapses the selection to the end that holds the caret, since the steps that follow
            // start from the selection start.
            caretAt(window->CaretChar());
            CaretLeft();
            TypeDigitAt('0');
        } else if (c == kTcKeyEnd) {
            Commit();
            if (k.shift)
                caretAt(s);
            window->Default();
        } else if (c == kTcKeyHome) {
            // With Shift the selection collapses to its far end first, so the default handling
            // extends from there back to the start.
            if (k.shift)
                caretAt(e);
            window->Default();
        } else if ((c == kTcKeyLeft || c == kTcKeyRight) && !k.shift) {
            caretAt(window->CaretChar());
            if (c == kTcKeyLeft)
                CaretLeft();
            else
                CaretRight();
        } else if (c == kTcKeyLeft || c == kTcKeyRight) {
            window->Default();
        } else if (c == kTcKeyDelete) {
            ZeroRange(s, e);
        } else if (k.shift) {
        } else if (DigitKey(k)) {
            // The character message that follows types the digit at the start.
            ZeroRange(s, e);
            // ZeroRange left the caret behind the range. With the selection gone, Char takes its
            // overwrite branch.
            caretAt(isColon(s) ? s + 1 : s);
        }
    } else if (!sel) {
        if ((c == kTcKeyBack && !k.extended) || c == kTcKeyDelete) {
            ShiftInFromRight(false, 0);
        } else if (c == kTcKeyEnd) {
            window->Default();
            // Commit runs after the default move, and CaretToEnd drops the selection, so Shift has
            // to select again from the old start.
            Commit();
            CaretToEnd();
            if (k.shift)
                window->SetSel(s, kTcEnd);
        } else if (c == kTcKeyHome) {
            if (k.shift)
                caretAt(e);
            window->Default();
        } else if (c == kTcKeyLeft || c == kTcKeyRight) {
            window->Default();
        } else if (c == kTcKeyUp || c == kTcKeyDown) {
        } else if (k.extended) {
            window->Default();
        }
    } else {
        if (c == kTcKeyBack || c == kTcKeyDelete) {
            ShiftSelection(false, 0);
        } else if (c == kTcKeyEnd) {
            if (k.shift) {
                window->Default();
                Commit();
                window->SetSel(s, kTcEnd);
            } else {
                Commit();
                CaretToEnd();
            }
        } else if (c == kTcKeyHome) {
            if (k.shift)
                caretAt(e);
            window->Default();
        } else if (c == kTcKeyLeft || c == kTcKeyRight) {
            window->Default();
        }
    }
}

void TimecodeEditCore::Char(const TcKey& k)
{
    if (Ignored(k) || !window)
        return;
    const bool digit = !k.extended && k.code >= '0' && k.code <= '9';
    // A plain Backspace is refused because KeyDown has already acted on it; the edit would
    // otherwise delete a character and break the form.
    const bool acceptable = k.extended || digit || (k.code < 0x20 && k.code != kTcKeyBack);
    if (!acceptable)
        return;
    int s, e;
    const bool sel = hasSelection(s, e);
    if (!rightEntry && !sel) {
        if (!digit)
            window->Default();
        else if (s < kTcEnd) {
            TypeDigitAt(char(k.code));
            CaretRight();
        }
    } else if (!rightEntry) {
    } else if (!sel) {
        // Digits enter only with the caret at the end; elsewhere they beep.
        if (!digit)
            window->Default();
        else if (s != kTcEnd)
            window->Beep();
        else
            ShiftInFromRight(true, char(k.code));
    } else {
        if (digit)
            ShiftSelection(true, char(k.code));
        else
            window->Default();
    }
}

void TimecodeEditCore::KeyUp(const TcKey& k)
{
    if (Ignored(k) || !window)
        return;
    int s, e;
    if (hasSelection(s, e))
        return;
    const uint32_t c = k.code;
    bool swallow;
    // Lists keys that KeyDown deals with itself, so their release does not reach the edit.
    if (!rightEntry)
        swallow = c == kTcKeyLeft || c == kTcKeyRight || DigitKey(k);
    else
        swallow = (c == kTcKeyBack && !k.extended) || c == kTcKeyEnd || c == kTcKeyHome || c == kTcKeyLeft ||
                  c == kTcKeyRight || c == kTcKeyDelete;
    if (!swallow && k.extended)
        window->Default();
}

void TimecodeEditCore::LButtonDown()
{
    // Default may give the edit the focus, which runs SetFocus before it returns; the flag tells
    // SetFocus that a click caused it.
    buttonDown = true;
    if (window)
        window->Default();
    buttonDown = false;
    mouseMoved = false;
}

void TimecodeEditCore::LButtonUp()
{
    if (window)
        window->Default();
    // The press has placed the caret where the click fell, so right entry moves it to the end only
    // now, unless the mouse moved in a drag.
    if (focusByClick) {
        focusByClick = false;
        if (rightEntry && !mouseMoved)
            CaretToEnd();
    }
}

void TimecodeEditCore::SetFocus()
{
    if (autoRightEntry)
        rightEntry = true;
    if (rightEntry)
        CaretToEnd();
    if (window)
        window->Default();
    focusByClick = buttonDown;
}

void TimecodeEditCore::KillFocus()
{
    Commit();
    if (window)
        window->Default();
}

void TimecodeEditCore::Created()
{
    // The stored text, perhaps set by SetTime before the window existed, replaces whatever the
    // window was created with.
    parseText();
    show(text);
    SetAutoRightEntry();
}

bool TimecodeEditCore::SetTextFromOutside(const char* t)
{
    if (!TimecodeTextValid(t))
        return false;
    // show stores and displays the text as given; Commit then carries its fields and updates the
    // numbers.
    show(t);
    Commit();
    return true;
}
