// CTitlerApp beside the message loop: the key filter, the idle work and the help
// entry.
#include "app/win32/titler_app.h"

#include <cstdio>
#include <string>

#include "app/core/help_path.h"
#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "hostlink/core/host_protocol.h"
#include "jrx32.h"
#include "joblist/win32/job_list.h"
#include "app/win32/shell_links.h"
#include "shotbox/win32/shot_box_bar.h"
#include "store.h"

namespace {

void focusModeView() {
    if (g_appFrameLinks.focusModeView) g_appFrameLinks.focusModeView();
}

// The result is null without an application object, without a main window, or when the main window
// is not a frame, so callers test just one pointer.
CFrameWnd* mainFrame() { return dynamic_cast<CFrameWnd*>(AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr); }

// The frame's shot-box keypad bar, when it has a window.
HWND keypadWindow() {
    CFrameWnd* frame = mainFrame();
    if (!frame) return nullptr;
    for (POSITION p = frame->m_listControlBars.GetHeadPosition(); p;) {
        // The list holds untyped pointers, so the static cast to the common base has to come
        // before dynamic_cast can pick out the shot box. GetNext also moves p on, which is why the
        // loop has no step of its own.
        auto* bar = static_cast<CControlBar*>(frame->m_listControlBars.GetNext(p));
        if (auto* box = dynamic_cast<CShotBoxBar*>(bar); box && box->m_hWnd && ::IsWindow(box->m_hWnd)) return box->m_hWnd;
    }
    return nullptr;
}

bool stripDragging() {
    CJobList* strip = ProgramJobList();
    return strip && strip->m_dragFlags != 0;
}

}  // namespace

// Returning TRUE ends the message here, without translation or dispatch. Keys that are only
// watched break out of the switch and go on to the class library.
BOOL CTitlerApp::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_RETURN:
            // Bit 24 marks an extended key. The keypad's Enter arrives as lParam 0x011C0001, where
            // the test gives 0x01000000; the main Enter arrives as 0x001C0001 and gives 0.
            if (msg->lParam & (1 << 24)) {  // the keypad's Enter takes the event
                if (g_appFrameLinks.takeEvent) g_appFrameLinks.takeEvent();
                focusModeView();
                return TRUE;
            }
            focusModeView();
            break;
        case VK_ESCAPE:
            JRX(1, 100, 1);
            focusModeView();
            break;
        case VK_CONTROL:
        case VK_F12:
            break;
        default:
            // The shot box is offered a key only while its number field has the focus. A nonzero
            // reply means it used the key; on 0 the key takes the normal path.
            if (HWND keypad = keypadWindow()) {
                HWND field = ::GetDlgItem(keypad, kShotNumberField);
                if (field && ::GetFocus() == field && ::SendMessageA(keypad, msg->message, msg->wParam, msg->lParam))
                    return TRUE;
            }
            break;
        }
    }
    BOOL result = CWinApp::PreTranslateMessage(msg);
    // A high word of 1 marks a command from an accelerator key. The focus moves only after the
    // class library has had the message.
    if (msg->message == WM_COMMAND && HIWORD(msg->wParam) == 1) focusModeView();
    return result;
}

BOOL CTitlerApp::OnIdle(LONG count) {
    FlushHostWatcherTrace();
    CWnd* frame = m_pMainWnd;
    if (frame && frame->m_hWnd) {
        const int mode = theAppState.m_nMode;
        // The engine gets its idle call only with the editor bar showing and no drag in the job
        // list; the last test guards the pointer called on the next line.
        if (mode == 0 && g_appFrameLinks.editorBarShown && g_appFrameLinks.editorBarShown() && !stripDragging() &&
            g_appFrameLinks.engineCommand)
            g_appFrameLinks.engineCommand(883, count);
        else if (mode == 3)
            StoreOnCommand(STORE_CMD_IDLE, count);
        if (!frame->IsWindowVisible() && g_appFrameLinks.timerPass) g_appFrameLinks.timerPass();
        // The flag is not cleared here, so the close request is posted again on each idle pass
        // while it stands. Posting lets this pass finish before the frame handles the request.
        if (g_bHostGone) {
            if (!frame->IsWindowVisible()) frame->ShowWindow(SW_SHOWNORMAL);
            if (g_appFrameLinks.trace) g_appFrameLinks.trace("P HNX_CLOSE_QCG\n");
            ::PostMessageA(frame->m_hWnd, g_uHostMessage, EditorNotifyProtocol::HNX_CLOSE_QCG, 1);
        }
    }
    return CWinApp::OnIdle(count);
}

void CTitlerApp::WinHelp(DWORD_PTR data, UINT command) {
    std::string file = HelpFilePath(theAppState.m_szProgramFile, theAppState.m_nHostType);
    std::snprintf(m_szHelpFile, sizeof m_szHelpFile, "%s", file.c_str());
    m_pszHelpFilePath = m_szHelpFile;
    // Every help window is owned by the main window (the class library's help call).
    auto call = [this](const char* helpFile, UINT helpCommand, DWORD_PTR helpData) {
        // The path is swapped for this one call and put back, so showing WINHELP.HLP does not
        // leave it as the program's help file.
        LPCSTR saved = m_pszHelpFilePath;
        m_pszHelpFilePath = helpFile;
        CWinApp::WinHelp(helpData, helpCommand);
        m_pszHelpFilePath = saved;
    };
    switch (command) {
    case HELP_CONTEXT: {
        // The topic comes from the first source that is not 0: the command recorded in help mode,
        // the context id of the window under the cursor, its control id, then the low word of
        // data. A button without a context id but with control id 1005 opens topic 1005.
        UINT recorded = g_appFrameLinks.helpCommandId ? g_appFrameLinks.helpCommandId() : 0;
        DWORD_PTR id = recorded;
        if (!recorded) {
            POINT at{};
            ::GetCursorPos(&at);
            HWND under = ::WindowFromPoint(at);
            if (!under) return;
            id = ::GetWindowContextHelpId(under);
            if (!id) id = DWORD_PTR(::GetDlgCtrlID(under));
            if (!id) id = LOWORD(data);
        }
        call(m_szHelpFile, HELP_CONTEXTPOPUP, id);
        return;
    }
    case HELP_QUIT:  // 2
        call(m_szHelpFile, HELP_CONTEXTPOPUP, data);
        return;
    case HELP_INDEX:  // 3
        call(m_szHelpFile, HELP_CONTEXT, 6001);
        return;
    case HELP_HELPONHELP:  // 4
        call("WINHELP.HLP", HELP_HELPONHELP, 0);
        return;
    default:
        CWinApp::WinHelp(data, command);
        return;
    }
}
