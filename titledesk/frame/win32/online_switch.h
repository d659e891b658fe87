// The main frame's on-line switch: a job off-line is saved when it has never been,
// its changed on-line files rendered in the "ONLINE_SAVE" run and its playback
// buffers kept locked; on-line it is switched off and its buffers released.
#pragma once
#include <stdint.h>

class CMainFrame;

// 1 while the "ONLINE_SAVE" run of the switch is open.
extern int32_t g_bOnlineDialogRunning;

// Toggles the on-line state (the frame's SaveOnlineFiles).
void SwitchOnlineFiles(CMainFrame* frame);

// The seams of the switch's modal parts (null: the program's own): the Save As of a
// new job, and the on-line run, which answers its end code (1 done).
struct OnlineSwitchSeams {
    void (*saveAs)(CMainFrame* frame) = nullptr;
    intptr_t (*runOnlineSave)(CMainFrame* frame, bool* aborted) = nullptr;
};
extern OnlineSwitchSeams g_onlineSwitchSeams;
