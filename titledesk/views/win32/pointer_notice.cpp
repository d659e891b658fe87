/*
 * Rules out, one test after another, the ways a message could arrive whose address is not to be
 * used here.
 */
#include "views/win32/pointer_notice.h"

#include <classlib.h>

bool NoticeMayCarryPointer(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const MSG* dispatching)
{
    if (!window || ::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId())
        return false;
    if (::InSendMessageEx(nullptr) != ISMEX_NOSEND)
        return false;
    // The thread object's m_msgCur keeps the message its loop last retrieved.
    if (!dispatching)
        if (CWinThread* thread = AfxGetThread())
            dispatching = &thread->m_msgCur;
    // A posted notice is the one the loop took from the queue.
    if (dispatching && dispatching->hwnd == window && dispatching->message == message &&
        dispatching->wParam == wParam && dispatching->lParam == lParam)
        return false;
    return true;
}
