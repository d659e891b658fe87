// The program's registered window messages, the input-method helpers beside them and
// the rule for addresses that arrive in a message.
#pragma once
#include <windows.h>

extern UINT g_uTamselLoadNotify;     // "TAMSEL_LOAD_NOTIFY"
extern UINT g_uTamselSaveNotify;     // "TAMSEL_SAVE_NOTIFY"
extern UINT g_uEditorNotify;         // "EDITOR_NOTIFY"
extern UINT g_uHaldenNotify;         // "HALDEN_NOTIFY"
extern UINT g_uWqtNotify;            // "WQT_NOTIFY"
extern UINT g_uScrapbookNotify;      // "SCRAPBOOK_NOTIFY"
extern UINT g_uJobstripNotify;       // "JOBSTRIP_NOTIFY"
extern UINT g_uProgramStripNotify;   // "PROGRAM_STRIP_NOTIFY"
extern UINT g_uShotboxStripNotify;   // "SHOTBOX_STRIP_NOTIFY"
// The editing-host message the main frame chose: HALDEN_NOTIFY for host type 1,
// EDITOR_NOTIFY otherwise.
extern UINT g_uHostMessage;
UINT HostMessageFor(int hostType);

void OpenInputMethod(HWND window);
BOOL IsInputMethodOpen(HWND window);
void CloseInputMethod(HWND window);

// True only while the message being handled was not sent from another thread or
// process (InSendMessageEx answers ISMEX_NOSEND): only then may an lParam be read as
// an address. Every handler that dereferences one asks this first.
bool IsOwnThreadSend();
