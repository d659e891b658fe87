/*
 * Wrappers pass the frame's calls on to replaceable function pointers and fall back while a
 * pointer is null: to the Win32 function for the metric and the timer, to 0 or no action for the
 * engine, FX and splash calls. The pointers start null and are read anew at each call, so setting
 * one takes effect from the next call on. The splash is switched and shown in separate steps, so
 * EnableSplash has to run before ShowSplash for anything to appear.
 */
#include "frame/win32/frame_seams.h"

#include "classlib.h"

int (*g_pfnFrameScreenMetric)(int index) = nullptr;
UINT_PTR (*g_pfnFrameSetTimer)(HWND window, UINT_PTR id, UINT ms) = nullptr;
void (*g_pfnInitEffectsLibraries)() = nullptr;
void (*g_pfnShowSplashWindow)(CWnd* parent, int option) = nullptr;

namespace {
int g_splashOption = 0;
int g_splashEnabled = 0;
}  // namespace

int FrameScreenMetric(int index) { return g_pfnFrameScreenMetric ? g_pfnFrameScreenMetric(index) : ::GetSystemMetrics(index); }

UINT_PTR FrameSetTimer(HWND window, UINT_PTR id, UINT ms) {
    return g_pfnFrameSetTimer ? g_pfnFrameSetTimer(window, id, ms) : ::SetTimer(window, id, ms, nullptr);
}

void EnableSplash(int option, int enable) {
    g_splashOption = option;
    g_splashEnabled = enable;
}

void (*g_pfnStartWithoutSplash)() = nullptr;

void StartWithoutSplash() {
    if (g_pfnStartWithoutSplash) g_pfnStartWithoutSplash();
}

void ShowSplash(CWnd* parent) {
    if (!g_splashEnabled) return;
    if (g_pfnShowSplashWindow) g_pfnShowSplashWindow(parent, g_splashOption);
}


#include "app/win32/app_state.h"
#include "cg_engine.h"
#include "sequencer/roll_view.h"

LRESULT (*g_pfnSendPageEngineCommand)(UINT id, LPARAM lParam) = nullptr;
LRESULT (*g_pfnFxDialogCommand)(UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
LRESULT (*g_pfnFrameGrabDialogCommand)(UINT id) = nullptr;
int (*g_pfnPageEngineRuns)() = nullptr;

LRESULT SendPageEngineCommand(UINT id, LPARAM lParam) {
    return g_pfnSendPageEngineCommand ? g_pfnSendPageEngineCommand(id, lParam) : 0;
}

LRESULT FxDialogCommand(UINT message, WPARAM wParam, LPARAM lParam) {
    return g_pfnFxDialogCommand ? g_pfnFxDialogCommand(message, wParam, lParam) : 0;
}

// Answers -1 without calling CgGetEventType when the running check is unset or answers 0, so the
// engine is asked only while it runs.
int CurrentPageEventType() {
    if (!g_pfnPageEngineRuns || !g_pfnPageEngineRuns()) return -1;
    return CgGetEventType(nullptr);
}

// A mode without a case, such as 4, gives null, and so does a mode whose view pointer is still
// null, so callers must test the result.
CView* ModeView(int mode) {
    switch (mode) {
    case 0: return theAppState.m_pCGView;
    case 1: return g_sequencerView;  // the last sequencer view that ran its initial update
    case 2: return theAppState.m_pFxView;
    case 3: return theAppState.m_pStoreView;
    case 5: return theAppState.m_pFrameGrabView;
    case 6: return theAppState.m_pLogoView;
    default: return nullptr;
    }
}
