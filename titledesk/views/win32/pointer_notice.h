// The rule for registered notices that carry an address: the address is used only
// when the notice was sent from the window's own thread, not posted and not sent
// from another thread or process.
#pragma once
#include <windows.h>

// True when the message now being handled by window may carry a pointer: the
// window belongs to this thread, the message was not sent from another thread
// (InSendMessageEx answers ISMEX_NOSEND) and it is not the message the thread's
// loop is dispatching (dispatching: that message, or null for the class library's
// current one).
bool NoticeMayCarryPointer(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           const MSG* dispatching = nullptr);
