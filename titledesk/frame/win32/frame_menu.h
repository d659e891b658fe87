// Menu lookups of the frame menu and the take line's texts of the title.
#pragma once
#include <windows.h>

#include <string>

class CMainFrame;
class CJobAction;

// The popup of the first top-level item of menu (null: the frame's menu bar) whose
// text equals text exactly; its position is stored when position is given.
HMENU MenuFindItemByText(const char* text, int* position, HMENU menu);
// The popup attached to the item with that id (searched through every popup).
HMENU MenuFindSubMenuById(UINT id, HMENU menu);
// Fills the recent-jobs popup (the job files' code sets it).
extern void (*g_pfnFillRecentJobsFileMenu)(CMainFrame* frame, HMENU recent);
// The menu opening handed to the FX component and the paint plug-in.
void FxDialogCommandInitMenu(HMENU bar);
void LogoDialogInitMenu(CMainFrame* frame, HMENU bar);
// The take line's text part (the page's text) and its name, for the title.
std::string TakeLineText(CJobAction* line);
std::string TakeLineName(CJobAction* line);
// Test support: the one-shot passes run again at the next opening.
void ResetFrameMenuPasses();
