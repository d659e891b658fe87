/*
 * Turns outside requests into window lookups and messages to the main frame. RemoteWindowFor maps
 * an index to a kind and id, which windowFor resolves to a handle, and RemoteCommandAllowed
 * filters commands before they go out. Messages are sent, not posted, so a caller waits until the
 * frame has handled them. File requests hand their name and prompt mode to the frame's command
 * handler through the shared JobFiles() state.
 */
#include "frame/win32/remote_backend.h"

#include <cstdio>

#include "app/win32/app_state.h"
#include "frame/core/remote_rules.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/main_frame.h"
#include "jobfile/win32/job_file_ops.h"
#include "views/win32/frame/cg_editor_bar.h"

namespace {

HWND frameWindow() { return g_pMainFrame ? g_pMainFrame->GetSafeHwnd() : nullptr; }

HWND windowFor(const RemoteWindowRef& ref) {
    switch (ref.kind) {
    case kRemoteFrame: return frameWindow();
    case kRemoteBar: {
        CControlBar* bar = g_pMainFrame && frameWindow() ? g_pMainFrame->Bar(ref.id) : nullptr;
        return bar ? bar->GetSafeHwnd() : nullptr;
    }
    case kRemoteModePanel: {
        CCGEditorBar* bar = EditorBarOfMode(int(ref.id));
        return bar ? bar->m_hEngineView : nullptr;
    }
    default: return nullptr;
    }
}

}  // namespace

int32_t RemoteGetWindow(int16_t index) {
    HWND w = windowFor(RemoteWindowFor(index));
    // Window handles carry 32 significant bits on 64-bit Windows too.
    return w && ::IsWindow(w) ? int32_t(uintptr_t(w)) : 0;
}

LRESULT RemotePostCommand(WPARAM wParam, LPARAM lParam) {
    HWND frame = frameWindow();
    if (!frame || !RemoteCommandAllowed(uint32_t(wParam), intptr_t(lParam))) return 0;
    const LRESULT answer = ::SendMessageA(frame, WM_COMMAND, wParam, lParam);
    // Read after the send: a handler that answered 0 still gives 1 when it set
    // g_bLastCommandCarriedOut.
    return answer || g_bLastCommandCarriedOut ? 1 : 0;
}

LRESULT RemoteCommand(WPARAM wParam, LPARAM lParam) { return RemotePostCommand(wParam, lParam); }

LRESULT RemoteSendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND frame = frameWindow();
    return frame ? ::SendMessageA(frame, message, wParam, lParam) : 0;
}

int32_t RemoteFileCommand(int16_t code, const char* name, int16_t promptMode) {
    JobFileState& st = JobFiles();
    st.promptMode = promptMode;  // 1
    const RemoteFileAction action = RemoteFileActionFor(code, name);  // 2
    if (action.command && frameWindow()) {
        // A name longer than the buffer is cut and stays terminated. It must be in place before
        // the send, which returns only when the handler is finished.
        std::snprintf(st.automationName, sizeof st.automationName, "%s",
                      action.name == kRemoteNameGiven ? name : "Save");
        ::SendMessageA(frameWindow(), WM_COMMAND, action.command, 0);
    }
    // Reset even when nothing was sent, because the prompt mode was set before the action was
    // known.
    st.automationName[0] = 0;  // 3
    st.promptMode = 0;
    return 0;
}

int32_t RemoteFileIO(int16_t code, const char* name, int16_t promptMode) {
    return RemoteFileCommand(code, name, promptMode);
}

int32_t RemoteAppControl(const char*, const char*) {
    theAppState.m_bAutomationCall = 1;
    theAppState.m_bAutomationCall = 0;
    return 0;
}

int32_t RemoteShotBoxControl(int32_t, int32_t, int32_t, const char*) { return 0; }
int32_t RemoteStoreCommand(int32_t, int32_t, int32_t, const char*) { return 0; }
int32_t RemoteCGControl(const char*, const char*, const char*, char* reply) {
    // The caller finds an empty, terminated string.
    if (reply) reply[0] = 0;
    return 0;
}
