// Test-only base of the job file operations' user interface: the frame's members
// answer neutrally (nothing shown, nothing asked, CG mode, no old layouts), so a test
// scripts only what it looks at.
#pragma once
#include "jobfile/win32/job_file_ops.h"

// Answers each call with an empty body, zero or false, so the class holds no state and keeps none
// of the pointers passed to it. A job operation that runs against it goes on at once, as no call
// waits for an operator. A derived test class overrides just the calls it wants to record or
// script, and the rest stay quiet.
class NeutralJobFileUi : public JobFileUi {
public:
    void ProgressOpen(int32_t, const char*) override {}
    void ProgressStatus(const char*) override {}
    void ProgressClose() override {}
    void SetWaitCursor(bool) override {}
    void StoreEdit(int) override {}
    void SaveOnlineFiles() override {}
    void SetFrameTitle() override {}
    void WriteDirectories() override {}
    void ResetViews() override {}
    void UpdateViews() override {}
    void ShowLoadedPage() override {}
    void RunPanelReload() override {}
    intptr_t PageEngineCommand(int, intptr_t) override { return 0; }
    void MainCommand(int, intptr_t) override {}
    bool IsOldLayout(const void*) override { return false; }
    bool HandTitleToHost() override { return false; }
    void ScrapBookSaved() override {}
    bool OnlineFilesChanged() override { return false; }
    int AppMode() override { return 0; }
    void SwitchMode(int, int) override {}
    void ReleaseToolButton(int) override {}
    void ClientMessage(uint32_t, uintptr_t, intptr_t) override {}
    void FreeHostCopies() override {}
    void RecentJobsChanged() override {}
    void Redraw() override {}
    void DispatchPending() override {}
    void FocusModeView() override {}
    // The false answer leaves the buffer unwritten, so a caller has to look at the result before
    // it reads a path from it.
    bool AskAnimationFile(char*, size_t) override { return false; }
    bool AskTitleFiles(bool, bool, char*, size_t) override { return false; }
    void ImportTitleFile(bool, const char*) override {}
    void InsertLineAfterCurrent() override {}
    void SetPageEventLength(void*, double) override {}
    void SetVideoFormat(CJobAction*, int) override {}
    void RedrawLine(CJobAction*) override {}
};
