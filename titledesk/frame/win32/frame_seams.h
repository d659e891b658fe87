// What the frame calls that other parts of the program supply, and the seams tests
// replace.
#pragma once
#include <windows.h>

class CMainFrame;
class CView;
class CWnd;

// The screen's metrics (GetSystemMetrics unless replaced).
extern int (*g_pfnFrameScreenMetric)(int index);
int FrameScreenMetric(int index);
// The frame's heartbeat timer request (SetTimer unless replaced); 0 when refused.
extern UINT_PTR (*g_pfnFrameSetTimer)(HWND window, UINT_PTR id, UINT ms);
UINT_PTR FrameSetTimer(HWND window, UINT_PTR id, UINT ms);
// Starts the effects libraries; null until the effects code is in the program.
extern void (*g_pfnInitEffectsLibraries)();
// The mode switch of CTitlerApp goes to the frame's once a frame exists.
void InstallModeSwitch();
// The splash window's switches: the option and enable flag are kept; while enabled
// the splash window's code shows it (at most one at a time), when it is in the program.
void EnableSplash(int option, int enable);
void ShowSplash(CWnd* parent);
extern void (*g_pfnShowSplashWindow)(CWnd* parent, int option);
// A start whose splash is switched off: the start-up's end (store ready, the
// automation module) still runs once the frame's creation is over.
void StartWithoutSplash();
extern void (*g_pfnStartWithoutSplash)();
// Commands to the page engine (through the CG editor bar), the FX component
// (through the FX bar's window) and the frame-grab dialog; null until their code is
// in the program, and then nothing is sent.
extern LRESULT (*g_pfnSendPageEngineCommand)(UINT id, LPARAM lParam);
extern LRESULT (*g_pfnFxDialogCommand)(UINT message, WPARAM wParam, LPARAM lParam);
extern LRESULT (*g_pfnFrameGrabDialogCommand)(UINT id);
LRESULT SendPageEngineCommand(UINT id, LPARAM lParam);
LRESULT FxDialogCommand(UINT message, WPARAM wParam, LPARAM lParam);
// Whether the page engine runs (started and not shut down); null: it does not.
extern int (*g_pfnPageEngineRuns)();
// The current page's event type (the engine's ordinal 31 once it runs).
int CurrentPageEventType();
// The mode's registered view in the program-wide state, null for none.
CView* ModeView(int mode);
