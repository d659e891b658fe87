// What the job list strip reaches of the program beyond the job model: the frame's
// views, bars and switches, the take and cue of the playout, and the scrap book's
// window. The program implements every operation; it installs its links before its
// frame is made. Until links are installed the strip answers as a program without
// those windows (and takes go to the playout).
#pragma once
#include <windows.h>

#include "job/job_host.h"

class CJobAction;

class JobListLinks {
public:
    virtual ~JobListLinks() {}
    // The CG view's window and the CG editor bar (which holds the page engine).
    virtual HWND CgViewWindow() = 0;
    virtual void FocusCgEditorBar() = 0;
    // The scrap book's window while the book is open: its item list (control 102),
    // or the window that holds it.
    virtual HWND ScrapBookWindow() = 0;
    // The FX bar: whether its window is visible, and a command to the FX dialog sent
    // with the mode set to FX for the call.
    virtual bool FxBarVisible() = 0;
    virtual LRESULT FxDialogCommand(UINT id, LPARAM argument) = 0;
    // The Live View and Live Preview switches (commands 1451 and 1452).
    virtual bool LiveView() = 0;
    virtual bool LivePreview() = 0;
    // The main frame's title rebuilt; the on-line files saved before a drop.
    virtual void SetFrameTitle() = 0;
    virtual void SaveOnlineFiles() = 0;
    // The main frame's scrap-book drop (a scrap-book record).
    virtual void ScrapbookNotify(int code, void* record) = 0;
    // A new job (the frame's File New): false when none was made (the question about
    // the changed job was cancelled).
    virtual bool NewJob() = 0;
    // The run panel's window (its picture button 5418), null when it has none.
    virtual HWND RunPanelWindow() = 0;
    // The store view exists (its browse selection can move).
    virtual bool StoreViewExists() = 0;
    // The run panel's Preview.
    virtual void RunPanelPreview() = 0;
    // The sequencer event bar's previous (-1) or next (1) line.
    virtual void SequencerLineStep(int step);
    // The take and the cue of a line (the run panel's playout).
    virtual void RunJob(CJobAction* line, int mode);
    virtual void Setup(CJobAction* line, int mode);
};

// The installed links (a program without a frame's until links are installed; null
// puts that back).
JobListLinks& JobListLinksNow();
void JobListInstallLinks(JobListLinks* links);

// The scrap-book record a drop onto the scrap book has pending: while the page engine
// hands the line's page over, the job's callbacks deliver into it (the program's job
// host answers it as its transfer item). Null when none is pending.
JobTransferItem* JobListPendingScrapRecord();
