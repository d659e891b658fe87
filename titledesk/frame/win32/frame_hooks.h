// Operations of the frame that other parts of the program build (the run panel, the
// take command, the host link, the change marks, the on-line save, the page engine's
// start through its host dialog, the fit bar). Each is a replaceable entry that does
// nothing until its code sets it.
#pragma once
#include <windows.h>

class CMainFrame;
class CJobAction;

struct FrameHooks {
    void (*takeEvent)(CMainFrame* frame) = nullptr;
    bool (*runPanelRunning)() = nullptr;
    HWND (*runPanelWindow)() = nullptr;
    void (*abortRun)() = nullptr;
    void (*clearRunSetup)() = nullptr;
    void (*saveOnlineFiles)(CMainFrame* frame) = nullptr;
    bool (*pageChanged)(CJobAction* page) = nullptr;
    void (*publishToHost)(CMainFrame* frame, int mode) = nullptr;
    void (*clearChangeMarks)(CMainFrame* frame) = nullptr;
    void (*startPageEngine)(CMainFrame* frame) = nullptr;
    void (*fitBarToFrame)(CMainFrame* frame) = nullptr;
};
extern FrameHooks g_frameHooks;

void TakeEvent(CMainFrame* frame);
bool RunPanelIsRunning();
HWND RunPanelWindow();
void AbortJobRun();
void ClearRunPanelSetup();
void SaveOnlineFiles(CMainFrame* frame);
bool PageOfTakeLineChanged(CJobAction* page);
void PublishToHost(CMainFrame* frame, int mode);
void ClearChangeMarks(CMainFrame* frame);
void StartPageEngine(CMainFrame* frame);
void FitBarToFrame(CMainFrame* frame);

// The job model's answers while the program has a job host; none before.
CJobAction* FrameTakePage();
int FrameJobChangeState();
