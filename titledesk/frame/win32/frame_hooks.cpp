/*
 * Routes the frame's calls to operations built elsewhere through one shared table of function
 * pointers, g_frameHooks, which is read afresh at each call. With an empty entry a wrapper does
 * nothing or answers false or null, except that taking, publishing and clearing marks fall back to
 * the frame's own method if a frame is given. The job queries at the end use the job model instead
 * of the table.
 */
#include "frame/win32/frame_hooks.h"

#include "frame/win32/main_frame.h"

#include "job/job_host.h"
#include "job/job_operations.h"

FrameHooks g_frameHooks;

void TakeEvent(CMainFrame* frame) {
    if (g_frameHooks.takeEvent) g_frameHooks.takeEvent(frame);
    else if (frame) frame->OnTakeEvent();
}
bool RunPanelIsRunning() { return g_frameHooks.runPanelRunning && g_frameHooks.runPanelRunning(); }
HWND RunPanelWindow() { return g_frameHooks.runPanelWindow ? g_frameHooks.runPanelWindow() : nullptr; }
void AbortJobRun() {
    if (g_frameHooks.abortRun) g_frameHooks.abortRun();
}
void ClearRunPanelSetup() {
    if (g_frameHooks.clearRunSetup) g_frameHooks.clearRunSetup();
}
void SaveOnlineFiles(CMainFrame* frame) {
    if (g_frameHooks.saveOnlineFiles) g_frameHooks.saveOnlineFiles(frame);
}
bool PageOfTakeLineChanged(CJobAction* page) { return g_frameHooks.pageChanged && g_frameHooks.pageChanged(page); }
void PublishToHost(CMainFrame* frame, int mode) {
    if (g_frameHooks.publishToHost) g_frameHooks.publishToHost(frame, mode);
    else if (frame) frame->PublishToHost(mode);  // the host link's own
}
void ClearChangeMarks(CMainFrame* frame) {
    if (g_frameHooks.clearChangeMarks) g_frameHooks.clearChangeMarks(frame);
    else if (frame) frame->ClearChangeMarks();
}
void StartPageEngine(CMainFrame* frame) {
    if (g_frameHooks.startPageEngine) g_frameHooks.startPageEngine(frame);
}
void FitBarToFrame(CMainFrame* frame) {
    if (g_frameHooks.fitBarToFrame) g_frameHooks.fitBarToFrame(frame);
}

// Callers must accept null; OnAppExit, for one, treats a missing page as changed.
CJobAction* FrameTakePage() { return JobHostInstalled() ? CurrentTakePage() : nullptr; }
int FrameJobChangeState() { return JobHostInstalled() ? JobGetChangeState() : 0; }
