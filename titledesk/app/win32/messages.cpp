/*
 * Gets the program's message numbers from the system by name, so that every program registering
 * the same name in the session receives the same number. The input-method functions each take a
 * window's context, use it and give it back within the call, so no context is kept between calls.
 */
#include "app/win32/messages.h"

#include <imm.h>

// Registered by static initialisers, before the application's start-up; a name the
// system cannot register gives 0, which matches no handler.
UINT g_uTamselLoadNotify = ::RegisterWindowMessageA("TAMSEL_LOAD_NOTIFY");
UINT g_uTamselSaveNotify = ::RegisterWindowMessageA("TAMSEL_SAVE_NOTIFY");
UINT g_uEditorNotify = ::RegisterWindowMessageA("EDITOR_NOTIFY");
UINT g_uHaldenNotify = ::RegisterWindowMessageA("HALDEN_NOTIFY");
UINT g_uWqtNotify = ::RegisterWindowMessageA("WQT_NOTIFY");
UINT g_uScrapbookNotify = ::RegisterWindowMessageA("SCRAPBOOK_NOTIFY");
UINT g_uJobstripNotify = ::RegisterWindowMessageA("JOBSTRIP_NOTIFY");
UINT g_uProgramStripNotify = ::RegisterWindowMessageA("PROGRAM_STRIP_NOTIFY");
UINT g_uShotboxStripNotify = ::RegisterWindowMessageA("SHOTBOX_STRIP_NOTIFY");
// Not registered here: it stays 0 until one of the registered numbers, as HostMessageFor returns
// them, is stored in it.
UINT g_uHostMessage = 0;

UINT HostMessageFor(int hostType) { return hostType == 1 ? g_uHaldenNotify : g_uEditorNotify; }

void OpenInputMethod(HWND window) {
    HIMC context = ::ImmGetContext(window);
    if (!context) return;
    ::ImmSetOpenStatus(context, TRUE);
    ::ImmReleaseContext(window, context);
}

BOOL IsInputMethodOpen(HWND window) {
    HIMC context = ::ImmGetContext(window);
    if (!context) return FALSE;
    // Read before the release, since the context must not be used after it.
    BOOL open = ::ImmGetOpenStatus(context);
    ::ImmReleaseContext(window, context);
    return open;
}

void CloseInputMethod(HWND window) {
    HIMC context = ::ImmGetContext(window);
    if (!context) return;
    ::ImmSetOpenStatus(context, FALSE);
    ::ImmReleaseContext(window, context);
}

bool IsOwnThreadSend() { return ::InSendMessageEx(nullptr) == ISMEX_NOSEND; }
