// The main frame's command switch (CMainFrame::OnCommand): its program-wide state,
// and the entries it reaches in parts of the program that other work builds. Each
// such entry does nothing until its code sets it.
#pragma once
#include <windows.h>

#include <stdint.h>

class CMainFrame;
class COnlineRunDlg;

// How a step of the switch ends: it reaches the message map, skips it (and is passed
// on to the engine), or returns its value at once. known is false where the group
// has no step for the id.
enum SwitchFlow { kStepToMap, kStepSkipsMap, kStepReturns };
// Set by the frame's command switch: the last command it was sent was carried out
// (by the switch, the message map or a mode's engine). The automation answer.
extern int32_t g_bLastCommandCarriedOut;

struct SwitchStep {
    SwitchFlow flow = kStepToMap;
    BOOL value = 0;  // kStepReturns: the answer; else a result taken from the frame command entry
    bool known = true;
    bool carriedOut = true;  // false for an id the switch knows and deliberately ignores
};
// The groups of the switch beyond the file, mode and engine commands.
SwitchStep SequencerCommand(CMainFrame* frame, UINT id, UINT code, WPARAM wParam, LPARAM lParam);
SwitchStep StoreCommand(CMainFrame* frame, UINT id, UINT code, WPARAM wParam, LPARAM lParam);

// State the switch keeps.
extern uint16_t g_nLastCommandId;  // the last command that entered the switch
extern int32_t g_bHelpCapture;     // Help (57670) pressed: the next command is recorded for context help
extern int32_t g_bSaveNoticeBusy;  // a saved-file notice is being posted: every command answers 0
extern int32_t g_bSaveAsActive;    // a Save As started (the editing-host paths clear it)
extern int32_t g_bFirstPageRefresh;
extern int32_t g_bLiveView;        // selecting a line reloads its page
extern int32_t g_bLivePreview;     // ... and cues it on the preview output
extern COnlineRunDlg* g_pOnlineRunDlg;  // the on-line run of command 888 while it is open

// State of the close path and the frame's timer that the switch reads.
extern int32_t g_bClosing;
extern int32_t g_bStartupDone;
// The video format the editing host asked for: 0 or more a format, below 0 a marker.
extern int32_t g_nPendingVideoFormat;
// The editing host's title file name (a heap text of the host link, null for none)
// and the host link's save switch; the Save As of the title-saving host types sets
// them aside around the save.
extern char* g_pszHostTitleFile;
extern int32_t g_bHostSaveSwitch;

// The job list strip's drop in progress: the mode switch to the sequencer waits for it.
bool StripDropBusy();
// Waits, pumping messages, while busy answers true, at most limitMs; true when it ended.
bool WaitWhileBusy(bool (*busy)(), DWORD limitMs);

// Entries of other parts of the program.
struct SwitchEntries {
    HWND (*shotBoxWindow)() = nullptr;                   // the shot box bar's window
    void (*channelBarCommand)(UINT id) = nullptr;        // the program channel bar's buttons
    void (*exportCommand)(CMainFrame* frame, UINT id) = nullptr;  // 170, 21038, 21044, 21120
    // 115 the sequence text, 171 the subtitle text (ExportSubtitleText 0 and 1), 172
    // the EBU STL export (OnExportStl): set by the subtitle exports.
    void (*textExport)(CMainFrame* frame, UINT id) = nullptr;
    void (*importPageImage)(CMainFrame* frame) = nullptr;        // 995
    void (*addPreferencePages)(CMainFrame* frame, LPARAM dialog) = nullptr;  // 882
    void (*copyStoreImageToClipboard)() = nullptr;
    void (*storeClipboardImage)(const char* name, int flags) = nullptr;
    void (*importKeywordList)(const char* path) = nullptr;
};
extern SwitchEntries g_switchEntries;

// The shot box bar's window when it exists (the entry's answer when one is set);
// the program channel bar's buttons carried out (by the entry when one is set).
HWND ShotBoxWindow();
void ChannelBarCommand(UINT id);

// The image path the last page import chose, for command 891.
extern char g_szPendingImagePath[260];
