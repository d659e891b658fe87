// The on-line run: a modal progress dialog ("ONLINE_SAVE" with Cancel, "ONLINE_SAVING"
// without) that brings every content line's on-line material up to date, one line
// per posted step, and hands the files it wrote to the editing hosts that want them.
#pragma once
#include <windows.h>

#include <string>

#include "classlib.h"
#include "job/job_event.h"
#include "job/job_host.h"

enum { kOnlineStatusText = 199, kOnlineCurrentPage = 200, kOnlineTotalPages = 201 };
enum { kOnlineStepMessage = WM_USER + 10, kSavedFileNotice = 60000, kRecorderNotice = 0x801 };

class COnlineRunDlg : public CDialog {
public:
    COnlineRunDlg(LPCSTR templateName, CWnd* parent);
    ~COnlineRunDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    void OnStart();
    // One line of the run; posts the next step or ends the dialog.
    void RunOnlineUpdate();
    // Takes one pending press or command; true while the run goes on.
    bool PollAbort();

    CJobEvent* m_currentEvent = nullptr;
    CJobAction* m_currentLine = nullptr;
    JobEventBar* m_eventBar = nullptr;
    int32_t m_pageCounter = 1;
    int32_t m_secondPosition = 0;
    std::string m_fileList;
    bool m_abort = false;
    bool m_subtitle = false;
    bool m_noMessages = false;
    bool m_refresh = false;
    CJobAction* m_reselect = nullptr;
    bool m_saving = true;  // the job file writers' saving flag
    bool m_ended = false;

protected:
    // The question boxes (Yes/No); tests answer them.
    virtual int Ask(const char* text, const char* caption);
    // The end's hand-over for host type 2: the pending saved-file list and the notice.
    virtual void HandOverSavedFiles(const std::string& list);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Finish();
    void Reselect();
    void CenterOverMainWindow();
    void CheckOwnClip(CJobAction* line);
    // The event bar's scroll flag cleared once the run has moved the selection, so the
    // pane repaints whole rather than only the rows it thinks changed.
    void ClearScrollFlag();
    DECLARE_MESSAGE_MAP()
};

// The running on-line dialog (null when none).
extern COnlineRunDlg* g_onlineRunDlg;
// The main frame's pending saved-file list (a heap text the frame frees once it has
// handed it on; null when none) and a copy of it.
extern char* g_pszSavedFileList;
std::string OnlineSavedFileList();
// The clip list file: "rx.ini" in the Windows folder, or in TD_WORK_DIR when set.
std::string RxClipListPath();
// Appends the list to the clip list and tells the recorder ("RX_STUDIO", else
// "Reelbox") to reread it.
void UpdateRecorderClipList(const std::string& fileList);
