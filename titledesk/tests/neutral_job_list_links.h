// Neutral answers of the job list strip's links for test fakes: a program without a
// frame's windows, switches off, no new job made; takes and cues go to the playout.
// The program implements every link; a test's fake answers only what its case needs.
#pragma once
#include "joblist/win32/job_list_links.h"

class NeutralJobListLinks : public JobListLinks {
public:
    HWND CgViewWindow() override { return nullptr; }
    void FocusCgEditorBar() override {}
    HWND ScrapBookWindow() override { return nullptr; }
    bool FxBarVisible() override { return false; }
    LRESULT FxDialogCommand(UINT id, LPARAM argument) override { (void)id; (void)argument; return 0; }
    bool LiveView() override { return false; }
    bool LivePreview() override { return false; }
    void SetFrameTitle() override {}
    void SaveOnlineFiles() override {}
    void ScrapbookNotify(int code, void* record) override { (void)code; (void)record; }
    bool NewJob() override { return false; }
    HWND RunPanelWindow() override { return nullptr; }
    bool StoreViewExists() override { return false; }
    void RunPanelPreview() override {}
};
