// The recent jobs in the frame's menus: the "Recent Files..." submenu of the File
// menu and the end of the "&Playlist" popup, entries 230 to 234 ("&%d %s").
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The popup of the first top-level item whose text equals text exactly (its
// position in *position when given); null when none.
HMENU RecentMenuFindItemByText(const char* text, int* position, HMENU menu);
// The popup that holds an item of that command id, searched through every level;
// null when none.
HMENU RecentMenuFindSubMenuById(UINT id, HMENU menu);

// The File menu's recent entries of a menu bar: its placeholder 362 removed, entry i
// at position i - 1 (an existing entry modified, a missing one appended).
void FillRecentJobsFileMenu(HMENU bar, const std::vector<std::string>& paths);
// The job popup's recent entries behind its own items, after the separator 229
// (added with the first entry).
void FillRecentJobsPopup(HMENU bar, const std::vector<std::string>& paths);
// Both, for each menu bar given (the frame's and the mode menus).
void FillRecentJobsMenus(const std::vector<HMENU>& bars, const std::vector<std::string>& paths);
