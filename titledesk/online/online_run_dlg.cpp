// The on-line run's dialog and its steps.
#include "online/online_run_dlg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "job/host_table.h"
#include "job/job_effects.h"
#include "job/job_operations.h"
#include "job/job_queries.h"
#include "online/online_files.h"
#include "playout/online_list.h"
#include "playout/playout.h"

COnlineRunDlg* g_onlineRunDlg = nullptr;

std::string& OnlineSavedFileList()
{
    static std::string list;
    return list;
}

namespace {

const char kClipSection[] = "PRN_CLIP_UPDATE";

CJobAction* FirstContentFrom(CJobEvent* e, CJobEvent** owner)
{
    for (; e; e = e->m_next)
        if (CJobAction* a = e->FindNextContentAction(nullptr)) {
            *owner = e;
            return a;
        }
    *owner = nullptr;
    return nullptr;
}

class ProfileClipList : public ClipListStore {
public:
    explicit ProfileClipList(const std::string& file) : m_file(file) {}
    std::string Read(const char* key) override
    {
        char value[256] = "";
        ::GetPrivateProfileStringA(kClipSection, key, "", value, sizeof value, m_file.c_str());
        return value;
    }
    void Write(const char* key, const char* value) override
    {
        ::WritePrivateProfileStringA(kClipSection, key, value, m_file.c_str());
    }
private:
    std::string m_file;
};

}  // namespace

std::string RxClipListPath()
{
    const char* work = getenv("TD_WORK_DIR");
    if (work && *work) {
        std::string p(work);
        if (p.back() != '\\' && p.back() != '/')
            p += '\\';
        return p + "rx.ini";
    }
    return "rx.ini";
}

void UpdateRecorderClipList(const std::string& fileList)
{
    ProfileClipList rx(RxClipListPath());
    UpdateClipList(rx, fileList, [](const std::string& path) {
        ClipFacts f;
        for (CJobEvent* e = Job().FirstEvent(); e && !f.found; e = e->m_next)
            for (CJobAction* a = e->m_firstLine; a; a = a->m_next) {
                char file[260];
                int exists = 0;
                JobOnlineFileOutOfDate(0, a, file, &exists);
                if (file[0] && _stricmp(file, path.c_str()) == 0) {
                    const int type = Job().PageEventType(a->PageForEngine());
                    f.found = true;
                    f.roll = type == 1 || type == 2;
                    CJobCell* frames = a->FindCell(4);
                    f.frames = frames ? uint32_t(static_cast<CFramesCell*>(frames)->m_frames) : 0;
                    break;
                }
            }
        return f;
    });
    HWND recorder = ::FindWindowA("RX_STUDIO", nullptr);
    if (!recorder)
        recorder = ::FindWindowA("Reelbox", nullptr);
    if (recorder)
        ::PostMessageA(recorder, kRecorderNotice, 0, 0);
}

BEGIN_MESSAGE_MAP(COnlineRunDlg, CDialog)
END_MESSAGE_MAP()

COnlineRunDlg::COnlineRunDlg(LPCSTR templateName, CWnd* parent) : CDialog(templateName, parent)
{
    m_eventBar = Job().EventBar();
    m_reselect = CurrentTakePage();
    m_currentLine = FirstContentFrom(Job().FirstEvent(), &m_currentEvent);
    if (!m_currentLine)
        return;
    if (m_reselect)
        if (JobListStrip* strip = Job().Strip())
            strip->EnsureVisible(m_reselect->m_lineNumber, 0, 1);
}

COnlineRunDlg::~COnlineRunDlg()
{
    if (g_onlineRunDlg == this)
        g_onlineRunDlg = nullptr;
    JobOnlineRun().inProgress = false;
}

int COnlineRunDlg::Ask(const char* text, const char* caption)
{
    return ::MessageBoxA(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION);
}

void COnlineRunDlg::HandOverSavedFiles(const std::string& list)
{
    OnlineSavedFileList() = list;
    Job().SetWaitCursor(true);
    if (CWnd* frame = AfxGetMainWnd())
        ::PostMessageA(frame->GetSafeHwnd(), WM_COMMAND, kSavedFileNotice, 0);
}

BOOL COnlineRunDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_fileList.clear();
    m_abort = false;
    g_onlineRunDlg = this;
    JobOnlineRun().inProgress = true;
    JobOnlineRun().refresh = m_refresh;
    if (m_saving) {
        char text[32];
        snprintf(text, sizeof text, "%ld",
                 long(m_currentLine ? JobContentIndexOf(m_currentLine->m_eventId, m_currentLine->m_lineNumber) : 1));
        ::SetDlgItemTextA(m_hWnd, kOnlineCurrentPage, text);
        snprintf(text, sizeof text, "%ld", long(JobCountContentItems()));
        ::SetDlgItemTextA(m_hWnd, kOnlineTotalPages, text);
        ::PostMessageA(m_hWnd, WM_COMMAND, 1, 0);
    } else {
        ::SetWindowTextA(m_hWnd, m_subtitle ? "Subtitle Import" : "Update Layouts");
        ::SetDlgItemTextA(m_hWnd, kOnlineStatusText, m_subtitle ? "Importing Subtitle Text" : "Updating Job Layouts");
    }
    return TRUE;
}

void COnlineRunDlg::OnStart()
{
    ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
}

LRESULT COnlineRunDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kOnlineStepMessage) {
        RunOnlineUpdate();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1) {
        OnStart();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void COnlineRunDlg::CheckOwnClip(CJobAction* line)
{
    const char* name = Job().PageBackgroundClipName(line->PageForEngine());
    char clip[260];
    snprintf(clip, sizeof clip, "%s", name ? name : "");
    if (!clip[0])
        return;
    for (;;) {
        const DWORD attributes = ::GetFileAttributesA(clip);
        if (attributes != INVALID_FILE_ATTRIBUTES || m_noMessages)
            return;
        char text[400];
        snprintf(text, sizeof text, "The image %s is unavailable. Retry?\n", clip);
        if (Ask(text, "Pixorel") == IDYES)
            continue;
        if (Ask("Continue displaying messages?", "Pixorel") == IDNO)
            m_noMessages = true;
        return;
    }
}

void COnlineRunDlg::RunOnlineUpdate()
{
    if (m_ended)
        return;
    if (!m_currentEvent || !m_currentLine) {
        Finish();
        return;
    }
    CJobAction* line = m_currentLine;
    if (JobListStrip* strip = Job().Strip())
        strip->EnsureVisible(line->m_lineNumber, 0, 0);
    ++m_pageCounter;
    if (m_saving) {
        char text[32];
        snprintf(text, sizeof text, "%ld", long(JobContentIndexOf(line->m_eventId, line->m_lineNumber)));
        ::SetDlgItemTextA(m_hWnd, kOnlineCurrentPage, text);
    }

    char path[260];
    int exists = 0;
    const int outOfDate = JobOnlineFileOutOfDate(0, line, path, &exists);
    if (outOfDate)
        line->m_onlineStale = 1;
    const bool stale = outOfDate != 0;
    const bool free = !line->m_onlineCueId && !line->m_playbackBuffer && line->m_onlineState != 2;
    const int storage = line->FindCell(22) ? PlayoutCellValue(line, 22, 0) : 0;
    if ((free || line->m_onlineStale) && (!m_refresh || g_onlineMode)) {
        g_jobCurrentInsertLine = line;
        if (!stale && exists) {
            if (storage == 1)
                PlayoutSendToLine(line, 994, reinterpret_cast<intptr_t>(path));
        } else if (!m_refresh && storage != 2) {
            PlayoutSendToLine(line, kEngineLoadFromHost, 4);
        }
        if (storage == 1) {
            CgTakeRequest r;
            memset(&r, 0, sizeof r);
            r.SetWord(CgTakeRequest::kKind, g_onlineMode ? 1 : 0x8001);
            r.SetWord(CgTakeRequest::kLineKey, int32_t(JobLineKey(line)));
            r.SetWord(CgTakeRequest::kEffectClass, JobEffectTransitionCode(PlayoutCellValue(line, 2, 0)));
            PlayoutSendToLine(line, kEngineCue, reinterpret_cast<intptr_t>(&r));
            line->m_onlineCueId = r.Word(CgTakeRequest::kCue);
        }
        const int type = Job().HostType();
        JobSavePageRecord save{path, (type == 5 || type == 8 || type == 11 || type == 14) ? 1 : 2};
        if (storage == 2) {
            CheckOwnClip(line);
        } else if (line->m_onlineCueId) {
            line->m_onlineState = 0;
            if (stale || !exists) {
                PlayoutSendToLine(line, kEngineSavePage, reinterpret_cast<intptr_t>(&save));
                JobRecordOnlineFile(path, line);
            }
        } else {
            line->m_onlineState = 1;
            if (storage == 1)
                PlayoutSendToLine(line, kEngineFrameToHost, 0);
            line->m_onlineState = 2;
            snprintf(line->m_onlineName, sizeof line->m_onlineName, "%s", path);
            if (stale || !exists) {
                PlayoutSendToLine(line, kEngineSavePage, reinterpret_cast<intptr_t>(&save));
                JobRecordOnlineFile(path, line);
            }
        }
        g_jobCurrentInsertLine = nullptr;
    }

    const int host = Job().HostType();
    if (!((host == 2 || host == 3) && !stale && exists) && path[0]) {
        char program[260] = "";
        MakeProgramPath(program, sizeof program);
        std::string dir(program);
        while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
            dir.pop_back();
        OnlineFileListAdd(&m_fileList, path, host, JobPaths().jobPath, dir.c_str());
    }

    if (PollAbort() && m_currentEvent) {
        CJobAction* next = m_currentEvent->FindNextContentAction(line);
        CJobEvent* owner = m_currentEvent;
        if (!next)
            next = FirstContentFrom(m_currentEvent->m_next, &owner);
        m_currentLine = next;
        m_currentEvent = next ? owner : nullptr;
    }
    if (m_currentEvent && PollAbort()) {
        ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
        return;
    }
    Finish();
}

void COnlineRunDlg::Finish()
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_fileList.empty()) {
        const int host = Job().HostType();
        if (host == 2)
            HandOverSavedFiles(m_fileList);
        else if (host == 3)
            UpdateRecorderClipList(m_fileList);
    }
    m_fileList.clear();
    if (m_hWnd)
        EndDialog(1);
}

bool COnlineRunDlg::PollAbort()
{
    MSG m;
    bool asked = false;
    if (::PeekMessageA(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
        asked = true;
    } else if (::PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) && LOWORD(m.wParam) == IDCANCEL) {
        // Only Cancel is taken: the program's own posted commands wait for the run.
        ::PeekMessageA(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE);
        asked = true;
    }
    if (asked) {
        OnCancel();
        if (m_hWnd)
            ::UpdateWindow(m_hWnd);
    }
    return m_currentEvent != nullptr;
}

void COnlineRunDlg::OnCancel()
{
    if (m_abort)
        return;
    MSG m;
    while (::PeekMessageA(&m, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    const bool yes = Ask("Are You Sure", "Abort Show") == IDYES;
    if (yes) {
        m_currentEvent = nullptr;
        m_abort = true;
        g_onlineMode = 0;
    }
    if (JobListStrip* strip = Job().Strip())
        strip->InvalidateItems(0);
    if (yes)
        ::PostMessageA(m_hWnd, kOnlineStepMessage, 0, 0);
}
