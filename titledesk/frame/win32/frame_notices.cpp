// The main frame's notices from other programs and from the store library: the job
// a second instance hands over, the file names and texts an editing host copies,
// the store device's notices and the scrap book's notifications.
#include <cstring>
#include <string>

#include "app/win32/app_services.h"
#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "frame/core/notice_rules.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "hostlink/win32/host_link.h"
#include "joblist/win32/job_list.h"
#include "jobfile/win32/image_mgr.h"
#include "jobfile/win32/job_file_ops.h"
#include "online/online_files.h"
#include "store.h"
#include "text_import_request.h"
#include "views/win32/frame/cg_editor_bar.h"

namespace {

// An lParam may be read as an address only when this thread sent the message: not
// when another thread or process sent it, nor when it was posted.
bool addressMayBeRead(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const bool watching = (CJobList::WatchPostedNotices(true), true);
    (void)watching;
    return IsOwnThreadSend() && !NoticeWasPosted(window, message, wParam, lParam);
}

void takeAndReleaseCapture(CMainFrame* f) {
    f->SetCapture();
    ::ReleaseCapture();
}

}  // namespace

LRESULT CMainFrame::OnLoadNotify(WPARAM wParam, LPARAM lParam) {
    std::string path;  // 1
    if (lParam && addressMayBeRead(m_hWnd, g_uTamselLoadNotify, wParam, lParam)) {
        path = reinterpret_cast<const char*>(lParam);
    } else {
        const ATOM atom = ATOM(wParam);
        if (!atom) return 0;
        char name[kLoadNoticeNameChars + 1] = {};
        ::GlobalGetAtomNameA(atom, name, sizeof name);
        ::GlobalDeleteAtom(atom);
        path = UnquotedNoticePath(name);
    }
    if (CGEditorBar()) {  // 2
        ShowWindow(theAppState.m_bShowMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        FocusModeView();
        SendPageEngineCommand(999, 0);
    }
    ::ReleaseCapture();  // 3
    ::SetCursor(theAppState.m_hArrowCursor);
    SetCapture();
    const LoadNoticeTarget target = CompareLoadNotice(path, JobPaths().jobPath);  // 4
    FocusModeView();
    takeAndReleaseCapture(this);
    if (target.sameJob) {  // 5
        if (target.hasLine) JobDb().currentLine = target.line;
        return 0;
    }
    // 6: the path becomes a job path; the job path in use stays until the open.
    char previous[sizeof JobPaths().jobPath];
    std::memcpy(previous, JobPaths().jobPath, sizeof previous);
    ::OpenCommandLineJob(path.c_str());
    char file[sizeof JobPaths().jobPath];
    std::memcpy(file, JobPaths().jobPath, sizeof file);
    std::memcpy(JobPaths().jobPath, previous, sizeof previous);
    if (file[0] && ::GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) OpenJobFile(TRUE, file);
    else OnFileNew();
    return 0;
}

LRESULT CMainFrame::OnCopyDataMessage(WPARAM, LPARAM lParam) {
    // The window system copies the record into this process: its stated size holds.
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!record) return 0;
    const int host = theAppState.m_nHostType;
    const auto* data = static_cast<const uint8_t*>(record->lpData);
    if (record->dwData == 0 && record->cbData > 0 && data) {  // 1
        CopyDataNames names = CopyDataFileNames(data, record->cbData, host);
        SetReceivedFileBlock(names.list);
        if (names.cancelled) {
            TraceLine("I File save cancelled by user\n");
            return 0;
        }
        TraceLineText("I File name received: %s\n", names.firstName.c_str());
        return 1;
    }
    if (record->dwData == 1 && data && host == 11) {  // 2
        CopyDataTextImport copy;
        if (!CopyDataTextRequest(data, record->cbData, &copy)) return 0;
        TextImportRequest request{};
        request.flags = copy.flags;
        request.elementName = nullptr;  // an address in the host's process is never read
        request.text8 = copy.eightBit ? copy.text8.c_str() : nullptr;
        request.text16 = copy.eightBit ? nullptr : copy.text16.data();
        SendPageEngineCommand(856, reinterpret_cast<LPARAM>(&request));
    }
    return 0;
}

LRESULT CMainFrame::OnStoreNotify(WPARAM wParam, LPARAM lParam) {
    StoreWindowCommand(m_hWnd, g_uWqtNotify, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnNotifyRelay(WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = false;
    // A notify record is an address: another thread's or process's is not read at all.
    if (!lParam || !addressMayBeRead(m_hWnd, WM_NOTIFY, wParam, lParam)) {
        *handled = true;
        return 0;
    }
    uint32_t message = 0;
    std::memcpy(&message, reinterpret_cast<const uint8_t*>(lParam) + sizeof(NMHDR), sizeof message);
    if (!g_uScrapbookNotify || message != g_uScrapbookNotify) return 0;
    *handled = true;
    return SendMessage(g_uScrapbookNotify, wParam, lParam);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        bool handled = false;
        LRESULT r = OnNotifyRelay(wParam, lParam, &handled);
        if (handled) return r;
    }
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}
