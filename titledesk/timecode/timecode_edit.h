// The time-code edit control's behaviour without the platform: eleven characters
// "HH:MM:SS:FF" whose colons stay put, overwrite and right (calculator) entry, and
// the key, character, mouse and focus handling over a window it is given.
#pragma once
#include <stdint.h>

// Key codes the tables look at (the platform's virtual-key values).
enum : uint32_t {
    kTcKeyBack = 0x08,
    kTcKeyEnd = 0x23,
    kTcKeyHome = 0x24,
    kTcKeyLeft = 0x25,
    kTcKeyUp = 0x26,
    kTcKeyRight = 0x27,
    kTcKeyDown = 0x28,
    kTcKeyInsert = 0x2D,
    kTcKeyDelete = 0x2E,
};

enum { kTcTextChars = 11, kTcEnd = 11 };

// The window the control's steps act on. Default runs the edit's own handling of the
// message being handled.
class TimecodeEditWindow {
public:
    virtual ~TimecodeEditWindow() = default;
    // At most 12 characters with the terminating zero.
    virtual void GetText(char* out12) = 0;
    virtual void SetText(const char* text) = 0;
    virtual void GetSel(int& start, int& end) = 0;
    virtual void SetSel(int start, int end) = 0;
    // The character position under the caret.
    virtual int CaretChar() = 0;
    virtual void ScrollCaret() = 0;
    virtual void Default() = 0;
    virtual void Beep() = 0;
};

// A key or character message: its code, the extended-key flag and the shift state.
struct TcKey {
    uint32_t code;
    bool extended;
    bool shift;
    bool ctrl;
};

bool TimecodeTextValid(const char* text);

// Reports the failed text buffer before the program ends (the message box in the
// program; standard error when unset).
extern void (*g_timecodeEditOutOfMemory)(const char* message);

class TimecodeEditCore {
public:
    // Ends the program with "Out of memory" and exit code 1 when the text buffer
    // cannot be had.
    explicit TimecodeEditCore(int32_t frameRate);
    ~TimecodeEditCore();
    TimecodeEditCore(const TimecodeEditCore&) = delete;
    TimecodeEditCore& operator=(const TimecodeEditCore&) = delete;

    // Null until the window exists.
    void Attach(TimecodeEditWindow* w) { window = w; }

    void SetTime(int32_t h, int32_t m, int32_t s, int32_t f);
    void GetTime(int32_t& h, int32_t& m, int32_t& s, int32_t& f);
    void Commit();

    void SetOverwriteEntry() { rightEntry = autoRightEntry = false; }
    void SetRightEntryOnce();
    void SetAutoRightEntry();
    bool IsOverwriteEntry() const { return !rightEntry; }
    bool IsRightEntry() const { return rightEntry; }
    bool IsAutoRightEntry() const { return autoRightEntry; }
    void ToggleRightEntry() { rightEntry = !rightEntry; }

    void TrackCaret();
    int NearestSelectionEnd();

    // Caret and edit steps.
    void CaretRight();
    void CaretLeft();
    void CaretToEnd();
    void TypeDigitAt(char c);
    void ZeroRange(int start, int end);
    void ShiftInFromRight(bool insert, char c);
    void ShiftSelection(bool insert, char c);

    // Message handling; each either handles the message itself or runs the
    // window's default handling as the tables say.
    void KeyDown(const TcKey& k);
    void Char(const TcKey& k);
    void KeyUp(const TcKey& k);
    void LButtonDown();
    void LButtonUp();
    void MouseMove() { mouseMoved = true; }
    void SetFocus();
    void KillFocus();
    void Created();
    // A text set from outside: false refuses it (nothing changes).
    bool SetTextFromOutside(const char* t);

    const char* Text() const { return text; }

    static bool Ignored(const TcKey& k);
    static bool DigitKey(const TcKey& k);

    bool movedForward = false, movedBack = false;
    bool internalText = false;
    bool rightEntry = false;
    bool mouseMoved = false;
    bool focusByClick = false;
    bool buttonDown = false;
    bool autoRightEntry = false;
    int32_t lastCaret = 0;
    int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    int32_t frameRate;

private:
    void store(int32_t h, int32_t m, int32_t s, int32_t f);
    void parseText();
    void show(const char* t);
    void caretAt(int pos);
    bool hasSelection(int& start, int& end);
    // The window's text when valid, else the last valid text.
    void current(char* out12);

    char* text = nullptr;
    TimecodeEditWindow* window = nullptr;
};
