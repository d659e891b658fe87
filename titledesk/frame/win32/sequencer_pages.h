// The sequencer's attributes bar (11049): the toolkit's tab container with the
// "Event Editor" page, bound to the frame's event bar, and the "Run" page, bound to
// the frame's run panel.
#pragma once
#include <windows.h>

class CMainFrame;
class CJobRunPanelDlg;
class CRollEventBar;

// The frame's run panel (made when the "Run" page first binds it; null before).
CJobRunPanelDlg* ProgramRunPanel();
// The frame's two event bars: the sequencer's and the store's transition bar (null
// until the frame made them).
CRollEventBar* FrameEventBar(int which);
void MakeFrameEventBars();
void DeleteFrameEventBars();

// The page procedures of the container.
INT_PTR CALLBACK RunPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EventEditorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the container inside parent with its two pages and sends it the on-line
// state (0x465 (1, on-line) and 0x464 (0, 1)); null when the toolkit makes none.
void* CreateSequencerTabPages(HWND parent);
// The sequencer container (null while none).
void* SequencerTabContainer();

// Registers the maker of bar 11049 when the program holds its template (11092).
void RegisterSequencerTabBarMaker();
