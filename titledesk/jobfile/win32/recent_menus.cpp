/*
 * Writes recent job paths into two popups of a menu bar, a submenu found through the File item and
 * the end of a second popup. FillRecentJobsMenus runs both fills on the bars it gets; a fill finds
 * its popup by caption and passes paths[i] to PutEntry as entry i + 1. Nothing is remembered here:
 * entries sit at fixed command ids, so a later fill finds them in the menu and rewrites them.
 */
#include "jobfile/win32/recent_menus.h"
#include <string.h>
#include "jobfile/job_command_rules.h"
#include "tundra32.h"

namespace {

enum : UINT { kRecentPlaceholder = 362 };

std::string String(uint32_t id, const char* fallback)
{
    char text[128];
    return TundraLoadString(nullptr, id, text, sizeof text) > 0 ? text : fallback;
}

std::string ItemText(HMENU menu, int position)
{
    char text[260] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

bool HasItem(HMENU menu, UINT id)
{
    // GetMenuState answers -1 for an id that is in neither the menu nor its submenus.
    return GetMenuState(menu, id, MF_BYCOMMAND) != UINT(-1);
}

// The entry's text at its id: modified when present, else appended.
void PutEntry(HMENU menu, int number, const std::string& path)
{
    // Entry 1 takes the id just after the separator's: 230 when that is 229.
    const UINT id = UINT(kJobRecentSeparatorId + number);
    const std::string text = JobRecentEntryText(number, path.c_str());
    if (!HasItem(menu, id) || !ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING, id, text.c_str()))
        AppendMenuA(menu, MF_STRING, id, text.c_str());
}

HMENU RecentFilesMenu(HMENU bar)
{
    HMENU file = RecentMenuFindItemByText(String(22350, "&File").c_str(), nullptr, bar);
    if (!file)
        file = RecentMenuFindItemByText("File", nullptr, bar);
    if (!file)
        return nullptr;
    const std::string caption = String(22351, "Recent Files...");
    for (int i = 0, n = GetMenuItemCount(file); i < n; ++i)
        if (HMENU sub = GetSubMenu(file, i))
            if (ItemText(file, i) == caption)
                return sub;
    return nullptr;
}

}  // namespace

HMENU RecentMenuFindItemByText(const char* text, int* position, HMENU menu)
{
    if (!menu || !text)
        return nullptr;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        if (ItemText(menu, i) == text) {
            // A matching item without a popup still reports its position, though the answer is
            // null.
            if (position)
                *position = i;
            return GetSubMenu(menu, i);
        }
    return nullptr;
}

HMENU RecentMenuFindSubMenuById(UINT id, HMENU menu)
{
    if (!menu)
        return nullptr;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        // An item that opens a popup is searched, not compared: it has no command id of its own to
        // match.
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = RecentMenuFindSubMenuById(id, sub))
                return found;
        } else if (GetMenuItemID(menu, i) == id) {
            return menu;
        }
    }
    return nullptr;
}

void FillRecentJobsFileMenu(HMENU bar, const std::vector<std::string>& paths)
{
    HMENU recent = RecentFilesMenu(bar);
    if (!recent)
        return;
    // An empty list keeps the placeholder, so the submenu does not end up without items.
    if (!paths.empty())
        DeleteMenu(recent, kRecentPlaceholder, MF_BYCOMMAND);
    for (size_t i = 0; i < paths.size() && i < kJobRecentMax; ++i)
        PutEntry(recent, int(i + 1), paths[i]);
}

void FillRecentJobsPopup(HMENU bar, const std::vector<std::string>& paths)
{
    HMENU popup = RecentMenuFindItemByText("&Playlist", nullptr, bar);
    if (!popup || paths.empty())
        return;
    // The separator has an id so that a second fill can see it is already there.
    if (!HasItem(popup, kJobRecentSeparatorId))
        AppendMenuA(popup, MF_SEPARATOR, kJobRecentSeparatorId, nullptr);
    for (size_t i = 0; i < paths.size() && i < kJobRecentMax; ++i)
        PutEntry(popup, int(i + 1), paths[i]);
}

void FillRecentJobsMenus(const std::vector<HMENU>& bars, const std::vector<std::string>& paths)
{
    for (HMENU bar : bars) {
        FillRecentJobsFileMenu(bar, paths);
        FillRecentJobsPopup(bar, paths);
    }
}
