// The button's record and the library's process-wide values, shared by the
// button's source files.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "ccdraw.h"
#include "pushkit.h"

namespace pk {

// Kinds of the popup and status texts.
enum : uint8_t { XT_ID = 0, XT_STRING = 1, XT_HANDLE = 2 };

struct ExtraText {
    uintptr_t value = 0;   // string id, char* or HGLOBAL
    uint8_t kind = XT_ID;
    bool owned = false;
    bool present() const { return kind != XT_ID || value != 0; }
};

struct Button {
    uint32_t version = 0;
    uint32_t style = 0;
    uint32_t state = 0;
    HWND window = nullptr;
    HWND sendTo = nullptr;
    POINT press{};
    ExtraText popupText, statusText;
    HWND popup = nullptr;
    HFONT popupFont = nullptr;   // a font of the popup's own
    cc::StateBlock blocks[3];    // Up, Sel'd, Gray
    char* stored = nullptr;      // text of message 0x423
    HINSTANCE creator = nullptr;
    bool tabGrown = false;
    bool inDrag = false;
};

// Process-wide values (one copy per process).
struct Globals {
    HINSTANCE module = nullptr;
    ATOM propAtom = 0;
    ATOM fontAtom = 0;
    UINT message = 0;
    HWND hovered = nullptr;
    HWND popupOwner = nullptr;
    int quickCount = 0;
    int delayCounter = 0;
    int permitCounter = 0;
    bool defaultFontSet = false;
    LOGFONTA defaultFont{};
    LPARAM remembered = 0;
};
extern Globals g;

Button* Find(HWND w);
bool IsLeadByte(unsigned char c);

// The attribute setters, readers and the parse of the property string.
LRESULT SetAttribute(Button* b, uint32_t code, uintptr_t value);
LRESULT ResetAttribute(Button* b, uint32_t code);
LRESULT GetAttribute(Button* b, uint32_t code, uintptr_t* out);
LRESULT ParsePropertyString(HWND w, const char* text, Button* b, HINSTANCE creator);
void ReleaseExtraText(ExtraText& t);
std::string ExtraTextString(const Button* b, const ExtraText& t);
void AdjustWindowStyle(Button* b);
int CurrentBlock(const Button* b);
LRESULT ChangeState(Button* b, uint32_t op, uint32_t bits, bool program);
void InvalidateLayouts(Button* b);

// Shows a message box unless an answer is scripted through TD_TUNDRA_ANSWER.
int ScriptedMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace pk
