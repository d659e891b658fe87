// The positioner's record and the library's per-process values.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "ccdraw.h"
#include "ccvalue.h"
#include "ctlplacer.h"

namespace cp {

struct DlgXGlobals {
    UINT request = 0;
    UINT notify = 0;
    ATOM atom = 0;
};
extern DlgXGlobals dx;
bool DlgXRegister();
void DlgXUnregister();

// Values of one process: the system's edit and scroll-bar procedures are handles of
// this process and are never kept in the shared section.
struct Globals {
    HINSTANCE module = nullptr;
    ATOM atom = 0;
    UINT pushkitMessage = 0;
    WNDPROC editProc = nullptr;
    WNDPROC scrollProc = nullptr;
    HCURSOR dragCursor = nullptr, wrapCursor = nullptr;
};
extern Globals g;

constexpr int kRecordOffset = 8;  // the record pointer's place in the extra bytes
constexpr int kExtraBytes = 16;

struct Positioner {
    uint16_t version = 0;
    uint16_t flags = 0;  // bit 2: part 2 is a trackbar
    HWND window = nullptr;
    HWND notify = nullptr;
    int busy = 0;
    uint32_t style = 0;
    uint32_t state = 0;
    uint32_t prevState = 0;
    cc::StateBlock look;
    uint32_t partsMask = 0xFFFF;
    uint32_t present = 0;
    double value = 0, notified = -1.0, min = 0, max = 100, def = 0, step = 1, page = 10;
    std::string format = "%.0f";
    WNDPROC editProc = nullptr;   // the edit part's procedure before subclassing
    HWND editPart = nullptr;
    WNDPROC scrollProc = nullptr;  // a subclassed scroll-bar part's saved procedure
    bool timerPending = false;
};

Positioner* FromWindow(HWND w);
HWND Part(const Positioner* p, int n);
void Update(Positioner* p, uint32_t mask);
bool ParsePosPropertyString(Positioner* p, const char* text, bool keep);
bool SetPosCode(Positioner* p, uint32_t code, uintptr_t value);
void ResetPositioner(Positioner* p);
void ArrangeArrows(Positioner* p);
void SetTracking(Positioner* p, bool on);

// Shows a message box unless an answer is scripted through TD_TUNDRA_ANSWER.
int ScriptedMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace cp
