// What the job list strip reaches of the program beyond the job model: the frame's
// views, bars and switches, the take and cue of the playout, and the scrap book's
// window. The program installs its own links once its frame exists; until then the
// defaults answer as a program without those windows (and takes go to the playout).
#pragma once
#include <windows.h>

#include "job/job_host.h"

class CJobAction;

class JobListLinks {
public:
    virtual ~JobListLinks() {}
    // The CG view's window and the CG editor bar (which holds the page engine).
    virtual HWND CgViewWindow() { return nullptr; }
    virtual void FocusCgEditorBar() {}
    // The scrap book's window while the book is open: its item list (control 102),
    // or the window that holds it.
    virtual HWND ScrapBookWindow() { return nullptr; }
    // The FX bar: whether its window is visible, and a command to the FX dialog sent
    // with the mode set to FX for the call.
    virtual bool FxBarVisible() { return false; }
    virtual LRESULT FxDialogCommand(UINT id, LPARAM argument) { (void)id; (void)argument; return 0; }
    // The Live View and Live Preview switches (commands 1451 and 1452).
    virtual bool LiveView() { return false; }
    virtual bool LivePreview() { return false; }
    // The main frame's title rebuilt; the on-line files saved before a drop.
    virtual void SetFrameTitle() {}
    virtual void SaveOnlineFiles() {}
    // The main frame's scrap-book drop (a scrap-book record).
    virtual void ScrapbookNotify(int code, void* record) { (void)code; (void)record; }
    // A new job (the frame's File New): false when none was made (the question about
    // the changed job was cancelled). A program without a frame makes none.
    virtual bool NewJob() { return false; }
    // The run panel's window (its picture button 5418), null when it has none.
    virtual HWND RunPanelWindow() { return nullptr; }
    // The store view exists (its browse selection can move).
    virtual bool StoreViewExists() { return false; }
    // The sequencer event bar's previous (-1) or next (1) line.
    virtual void SequencerLineStep(int step);
    // The run panel's Preview.
    virtual void RunPanelPreview() {}
    // The take and the cue of a line (the run panel's playout).
    virtual void RunJob(CJobAction* line, int mode);
    virtual void Setup(CJobAction* line, int mode);
};

// The installed links (the defaults until the program installs its own; null puts
// the defaults back).
JobListLinks& JobListLinksNow();
void JobListInstallLinks(JobListLinks* links);

// The scrap-book record a drop onto the scrap book has pending: while the page engine
// hands the line's page over, the job's callbacks deliver into it (the program's job
// host answers it as its transfer item). Null when none is pending.
JobTransferItem* JobListPendingScrapRecord();
