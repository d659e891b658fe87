// The frame menu adapted at every opening (by host type, mode, video processor,
// settings and bars), the menu prompt settings, and the window title.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/win32/app_state.h"
#include "app/win32/preferences.h"
#include "frame/win32/frame_menu.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "job/job_action.h"
#include "job/job_operations.h"
#include "online/online_files.h"

// Adapts the frame's menu bar in place each time a menu opens, and builds the window title.
// BuildFrameMenu finds popups by caption or id, then removes, renames, grays, checks or adds items
// by host type, mode and settings. The same menu is edited again at the next opening, so a removal
// must tolerate an item that is already gone, and the passes that add items are held back by
// file-level flags. Step order matters: popups found early are used by later steps, and some items
// added by a pass are taken out again further down. SetFrameTitle is separate and gathers its
// parts from the application state, the job path and the take line.
void (*g_pfnFillRecentJobsFileMenu)(CMainFrame* frame, HMENU recent) = nullptr;

namespace {

bool oneOf(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (s == v) return true;
    return false;
}

std::string resourceString(UINT id) {
    // The zeroed buffer makes a string that cannot be loaded come back empty; longer texts are cut
    // at 255 characters.
    char text[256] = {};
    ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

// Looks only at the direct items of this menu and skips popups; -1 means not there. The helpers
// below test this first because by-command menu calls also search nested popups and could change
// an item elsewhere.
int positionOf(HMENU menu, UINT id) {
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
        if (::GetMenuItemID(menu, i) == id && !::GetSubMenu(menu, i)) return i;
    return -1;
}

// Removes the item of this popup (not of its popups); true when it was there.
bool removeItem(HMENU menu, UINT id) {
    // A null menu counts as "not there", so callers can pass the result of a failed lookup without
    // testing it.
    int pos = menu ? positionOf(menu, id) : -1;
    return pos >= 0 && ::RemoveMenu(menu, UINT(pos), MF_BYPOSITION);
}

void enableItem(HMENU menu, UINT id, bool enable) {
    if (menu && positionOf(menu, id) >= 0)
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void checkItem(HMENU menu, UINT id, bool check) {
    if (menu && positionOf(menu, id) >= 0) ::CheckMenuItem(menu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void renameItem(HMENU menu, UINT id, const char* text) {
    if (menu && positionOf(menu, id) >= 0) ::ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING, id, text);
}

void grayAll(HMENU menu) {
    for (int i = 0, n = menu ? ::GetMenuItemCount(menu) : 0; i < n; ++i)
        ::EnableMenuItem(menu, UINT(i), MF_BYPOSITION | MF_GRAYED);
}

// The popup of an item (by its text) inside a popup.
HMENU subPopup(HMENU menu, const char* text, int* position = nullptr) {
    // The null test is needed here: MenuFindItemByText takes a null menu to mean the frame's menu
    // bar, so a missing popup would otherwise turn into a search of the bar.
    return menu ? MenuFindItemByText(text, position, menu) : nullptr;
}

void insertAt(HMENU menu, int position, UINT id, const std::string& text) {
    // A position at or past the end appends instead. In a popup of three items, position 5 puts
    // the new item at index 3.
    if (position >= ::GetMenuItemCount(menu)) ::AppendMenuA(menu, MF_STRING, id, text.c_str());
    else ::InsertMenuA(menu, UINT(position), MF_BYPOSITION | MF_STRING, id, text.c_str());
}

// One-shot passes, once per program run.
int g_cgPassDone = 0;
int g_sequencerPassDone = 0;
// Counts the other way round from the two flags above: 1 means the pass still has to run.
int g_fxPassPending = 1;
// Set once item 22360 has been appended; step 12 updates its check mark only then.
int g_autoUpdateItemPresent = 0;

}  // namespace

// Resets the flags only. Items that earlier passes added stay in the menu.
void ResetFrameMenuPasses() {
    g_cgPassDone = g_sequencerPassDone = g_autoUpdateItemPresent = 0;
    g_fxPassPending = 1;
}

HMENU MenuFindItemByText(const char* text, int* position, HMENU menu) {
    if (!menu && g_pMainFrame) menu = ::GetMenu(g_pMainFrame->m_hWnd);
    if (!menu || !text) return nullptr;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char caption[256] = {};
        ::GetMenuStringA(menu, UINT(i), caption, sizeof caption, MF_BYPOSITION);
        // The comparison covers the whole caption, with its ampersand and any tab and shortcut
        // text, which is why callers try "&Playlist" and "Playlist" in turn.
        if (std::strcmp(caption, text) == 0) {
            // The position is stored even when the matching item has no popup and null is
            // returned. Without a match it is left untouched, so callers set it to -1 beforehand.
            if (position) *position = i;
            return ::GetSubMenu(menu, i);
        }
    }
    return nullptr;
}

HMENU MenuFindSubMenuById(UINT id, HMENU menu) {
    if (!menu && g_pMainFrame) menu = ::GetMenu(g_pMainFrame->m_hWnd);
    if (!menu) return nullptr;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (!sub) continue;
        // GetMenuItemID gives -1 for an item that opens a popup, so the id has to be read through
        // the item info.
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        if (::GetMenuItemInfoA(menu, UINT(i), TRUE, &info) && info.wID == id) return sub;
        // Depth first: a popup's own id is tested before its contents, and its contents before the
        // next sibling. The recursive call gets a non-null menu, so it never falls back to the
        // menu bar.
        if (HMENU deeper = MenuFindSubMenuById(id, sub)) return deeper;
    }
    return nullptr;
}

void CMainFrame::OnInitMenu(CMenu* menu) { BuildFrameMenu(menu); }

void CMainFrame::BuildFrameMenu(CMenu* menu) {
    CMDIFrameWnd::OnInitMenu(menu);  // 1
    HMENU bar = menu ? menu->GetSafeHmenu() : nullptr;
    if (!bar) return;
    const int host = theAppState.m_nHostType;
    const int mode = theAppState.m_nMode;
    const bool dbcs = ::GetSystemMetrics(SM_DBCSENABLED) != 0;

    if (HMENU tools = MenuFindSubMenuById(411, bar)) {  // 2
        checkItem(tools, 21011, g_settings.toolTips != 0);
        // For this processor version items 134 and 132 are grayed, not removed.
        if (theAppState.m_nVideoProcessorVersion == 5200) {
            enableItem(tools, 134, false);
            enableItem(tools, 132, false);
        }
        // The item ids double as control bar ids: an item whose id belongs to a bar shows whether
        // that bar is visible, and others keep their mark. The walk ends at the first item that
        // opens a popup.
        for (int i = 0, n = ::GetMenuItemCount(tools); i < n && !::GetSubMenu(tools, i); ++i) {
            UINT id = ::GetMenuItemID(tools, i);
            if (CControlBar* b = id ? Bar(id) : nullptr)
                ::CheckMenuItem(tools, UINT(i), MF_BYPOSITION | (IsBarVisible(b) ? MF_CHECKED : MF_UNCHECKED));
        }
    }

    int jobPos = -1;  // 3
    HMENU job = MenuFindItemByText("&Playlist", &jobPos, bar);
    if (!job) job = MenuFindItemByText("Playlist", &jobPos, bar);
    if (!job) job = MenuFindItemByText("&Joblist", &jobPos, bar);
    // For these two hosts the popup stays only as the first item of the bar. RemoveMenu detaches a
    // popup without destroying it; clearing the handle makes the later steps treat the job menu as
    // absent.
    if (job && (host == 10 || host == 20)) {
        if (jobPos != 0) {
            ::RemoveMenu(bar, UINT(jobPos), MF_BYPOSITION);
            job = nullptr;
        }
        DrawMenuBar();
    } else if (job && oneOf(host, {1, 6, 9, 11, 12, 14, 15, 18, 19, 21})) {
        int playlistPos = -1;
        if (HMENU playlist = MenuFindItemByText("&Playlist", &playlistPos, bar))
            ::ModifyMenuA(bar, UINT(playlistPos), MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(playlist),
                          resourceString(22348).c_str());
    }

    HMENU edit = MenuFindItemByText(resourceString(22349).c_str(), nullptr, bar);
    HMENU file = MenuFindItemByText(resourceString(22350).c_str(), nullptr, bar);
    if (!file) file = MenuFindItemByText("File", nullptr, bar);

    // Without a window for bar 502 these items stay as they are. With one, they follow its
    // visibility while there is a job menu; item 369 goes when there is none, or on a double-byte
    // system.
    if (CControlBar* strip = Bar(502); strip && strip->m_hWnd) {  // 4
        if (job) {
            const bool shown = IsBarVisible(strip);
            enableItem(job, 1218, shown);
            enableItem(job, 147, shown);
            enableItem(edit, 369, shown);
            if (dbcs) removeItem(edit, 369);
        } else {
            removeItem(edit, 369);
        }
    }

    if (host == 0) {  // 5
        if (job) {
            for (UINT id : {183u, 184u, 1218u}) removeItem(job, id);
            // Taking the items out can leave a separator at the top of the popup, which is dropped
            // too.
            if (::GetMenuItemCount(job) > 0 && (::GetMenuState(job, 0, MF_BYPOSITION) & MF_SEPARATOR))
                ::RemoveMenu(job, 0, MF_BYPOSITION);
        }
    } else if (oneOf(host, {1, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 22})) {
        removeItem(file, 21032);
        // Each case settles which of items 100, 104 and 108 stay in the file popup, and hosts 1
        // and 10 also give item 103 another caption. Item 103 is enabled after the switch
        // whichever case ran.
        switch (host) {
        case 1:
            renameItem(file, 103, "&Save and Exit\tCtrl+S");
            removeItem(file, 104);
            removeItem(file, 108);
            enableItem(file, 100, true);
            break;
        case 11:
        case 20:
            enableItem(file, 100, true);
            removeItem(file, 104);
            removeItem(file, 108);
            break;
        case 15:
        case 18:
        case 22:
            removeItem(file, 100);
            removeItem(file, 108);
            break;
        case 6:
            enableItem(file, 100, true);
            removeItem(file, 104);
            break;
        case 10:
            removeItem(file, 108);
            removeItem(file, 100);
            renameItem(file, 103, resourceString(22359).c_str());
            removeItem(file, 104);
            break;
        default:  // 5, 8, 9, 12, 14, 16, 19, 21
            for (UINT id : {104u, 100u, 108u}) removeItem(file, id);
            break;
        }
        enableItem(file, 103, true);
        if (job) {
            // removeItem is true only at the opening that really takes item 11255 out, so the
            // count of fixed items is lowered once for that removal and not at every opening.
            if (host != 20 && removeItem(job, 11255)) --theAppState.m_nJobMenuFixedItems;
            if (oneOf(host, {5, 8, 16})) {
                for (UINT id : {1218u, 147u, 148u, 149u, 153u}) removeItem(job, id);
                for (int k = 0; k < 2; ++k)
                    if (::GetMenuItemCount(job) > 2) ::RemoveMenu(job, 2, MF_BYPOSITION);
                removeItem(job, 183);
            }
            if (oneOf(host, {9, 11, 12, 14, 15, 18, 19, 21})) {
                // The position found in step 3 still holds, since nothing in between adds or
                // removes items of the bar.
                if (jobPos == 0) ::RemoveMenu(bar, 412, MF_BYCOMMAND);
                else if (jobPos > 0) ::RemoveMenu(bar, UINT(jobPos), MF_BYPOSITION);
                job = nullptr;
            }
        }
    } else {
        removeItem(file, 21032);
    }

    int recentPos = -1;  // 6
    if (HMENU recent = subPopup(file, resourceString(22351).c_str(), &recentPos)) {
        // The popup goes to the filler only while its first item is 362 and a filler has been set.
        if (::GetMenuItemCount(recent) > 0 && ::GetMenuItemID(recent, 0) == 362 && g_pfnFillRecentJobsFileMenu)
            g_pfnFillRecentJobsFileMenu(this, recent);
        if (oneOf(host, {5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21})) {
            ::RemoveMenu(file, UINT(recentPos), MF_BYPOSITION);
            // The removal moved the following item into this position, so a second removal at the
            // same index takes that one as well. When the popup was last, nothing follows and the
            // test prevents the call.
            if (recentPos < ::GetMenuItemCount(file)) ::RemoveMenu(file, UINT(recentPos), MF_BYPOSITION);
        }
    }

    HMENU exportPopup = subPopup(file, resourceString(22352).c_str());
    if (!exportPopup) exportPopup = subPopup(file, "Export");
    if (oneOf(host, {5, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 21})) {  // 7
        // The menu bar itself is searched for "Export" only when there is no file popup at all.
        HMENU from = exportPopup ? exportPopup : (file ? nullptr : MenuFindItemByText("Export", nullptr, bar));
        removeItem(from, 170);
    }

    if (mode == 2 && g_modeBars[2]) FxDialogCommandInitMenu(bar);  // 8
    if (mode == 6 && g_modeBars[6]) LogoDialogInitMenu(this, bar);

    // Items 21121 and 21120 are offered to host 6, and to host 0 unless the system is double-byte.
    const bool cgrToo = host == 6 || (host == 0 && !dbcs);
    // Runs at the first opening in mode 0. The flag is set at the end even if a popup was missing,
    // so the pass is not tried again.
    if (mode == 0 && !g_cgPassDone) {  // 9
        if ((host == 5 || host == 11) && edit) {
            ::AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(edit, MF_STRING, 22345, resourceString(22345).c_str());
        }
        if (file) {
            if (HMENU import = subPopup(file, resourceString(22356).c_str())) {
                // Both inserts aim at index 5, so the second pushes the first down. With eight
                // items, 21121 ends at 5 and 21043 at 6; with three, both are appended, 21043 at 3
                // and 21121 at 4.
                insertAt(import, 5, 21043, resourceString(22357));
                if (cgrToo) insertAt(import, 5, 21121, resourceString(22358));
            } else {
                // Once inserted, the new popup belongs to the file menu and is destroyed along
                // with it.
                HMENU made = ::CreatePopupMenu();
                ::InsertMenuA(file, 6, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(made), resourceString(22356).c_str());
                ::InsertMenuA(made, 0, MF_BYPOSITION | MF_STRING, 21043, resourceString(22357).c_str());
                if (cgrToo) ::InsertMenuA(made, 0, MF_BYPOSITION | MF_STRING, 21121, resourceString(22358).c_str());
            }
        }
        if (exportPopup) {
            if (!g_settings.exportDisabled) {
                ::AppendMenuA(exportPopup, MF_STRING, 21044, resourceString(22353).c_str());
                if (cgrToo) ::AppendMenuA(exportPopup, MF_STRING, 21120, resourceString(22354).c_str());
                ::AppendMenuA(exportPopup, MF_STRING, 172, resourceString(22355).c_str());
            } else {
                grayAll(exportPopup);
            }
        }
        g_cgPassDone = 1;
    } else if (mode == 1 && !g_sequencerPassDone) {  // 10
        if (file) {
            // The flag is set only once the file popup has been found, unlike in the mode 0 pass;
            // without it the next opening tries again.
            g_sequencerPassDone = 1;
            ::InsertMenuA(file, 5, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            ::InsertMenuA(file, 6, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(::CreatePopupMenu()),
                          resourceString(22356).c_str());
            if (exportPopup) ::AppendMenuA(exportPopup, MF_STRING, 172, resourceString(22355).c_str());
        }
    }
    if (mode == 2 && g_fxPassPending) {  // 11
        if ((host == 5 || host == 11) && edit) {
            ::AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(edit, MF_STRING, 22345, resourceString(22345).c_str());
            if (host == 5) {
                ::AppendMenuA(edit, MF_STRING, 22346, resourceString(22346).c_str());
                ::AppendMenuA(edit, MF_STRING, 22360, resourceString(22360).c_str());
                g_autoUpdateItemPresent = 1;
            }
        }
        g_fxPassPending = 0;
    }
    if (mode == 2 && g_autoUpdateItemPresent)  // 12
        checkItem(edit, 22360, theAppState.m_bAutoUpdateBackground != 0);

    if (HMENU tools = MenuFindSubMenuById(411, bar)) {  // 13
        // Marks the item of the current mode and clears the others: mode 2 checks 132 only. A mode
        // that is not in the table, such as 3, leaves all of them unchecked.
        const struct { UINT id; int mode; } items[] = {{128, 0}, {130, 1}, {132, 2}, {131, 3}, {134, 5}, {135, 6}};
        for (const auto& it : items) checkItem(tools, it.id, it.mode == mode);
    }

    if (host == 0) {  // 14
        if (g_settings.exportDisabled) grayAll(exportPopup);
    } else if (exportPopup) {
        // This must come after the passes above: they append item 172 for whichever host is
        // running, and here it is taken out again for hosts other than 0.
        for (UINT id : {172u, 115u, 171u}) removeItem(exportPopup, id);
        if (!oneOf(host, {2, 3, 6, 20})) removeItem(exportPopup, 170);
    }

    if (file) {  // 15
        // A pop-up's state holds its item count in the high byte, which can look
        // like the separator flag.
        auto isSeparator = [file](int i) {
            return !::GetSubMenu(file, i) && (::GetMenuState(file, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        };
        // Runs of separators shrink to one. The index stays put after a removal because the next
        // item has moved into it: with A, -, -, -, B both removals happen at index 2, which then
        // holds B. The count is read anew each round, and a pair at positions 0 and 1 is left
        // alone.
        for (int i = 1; i < ::GetMenuItemCount(file);) {
            if (isSeparator(i) && isSeparator(i - 1) && i - 1 != 0) ::RemoveMenu(file, UINT(i), MF_BYPOSITION);
            else ++i;
        }
    }
}

// Runs while an item is highlighted, before it is chosen, and stores the value that choosing it
// would give.
void CMainFrame::OnMenuSelect(UINT itemId, UINT flags, HMENU) {
    HMENU bar = ::GetMenu(m_hWnd);
    if (!bar || !::GetSubMenu(bar, 5)) return;
    if (itemId != 501 && itemId != 506) return;
    // For an item that opens a popup, itemId is a position and not a command id, so a match with
    // 501 or 506 would mean nothing.
    if (flags & MF_POPUP) return;
    UINT state = ::GetMenuState(bar, itemId, MF_BYCOMMAND);
    // The opposite of the check mark: a checked item gives 0, and an unchecked or missing one
    // gives 1.
    int value = state != UINT(-1) && (state & MF_CHECKED) ? 0 : 1;
    if (itemId == 501) g_settings.typeSpecsShown = value;
    else g_settings.paletteShown = value;
}

void CMainFrame::SetFrameTitle(int force) {
    std::snprintf(theAppState.m_szProductTitle, sizeof theAppState.m_szProductTitle, "%s - ", GetProductString());
    TitleInputs in;
    in.hostType = theAppState.m_nHostType;
    in.product = GetProductString();
    in.jobPath = JobPaths().jobPath;  // the open job's one path
    in.hostTitlePath = g_szHostTitlePath;
    // These strings must outlive the block below, because the title inputs keep only pointers into
    // them until FrameTitle has run.
    std::string lineText, lineName;
    if (in.hostType == 1 || in.hostType == 22) {
        if (CJobAction* line = FrameTakePage()) {
            lineText = TakeLineText(line);
            lineName = TakeLineName(line);
            in.takeLineText = lineText.c_str();
            in.takeLineName = lineName.c_str();
        }
    }
    std::string title = FrameTitle(in);
    char present[261] = {};
    ::GetWindowTextA(m_hWnd, present, 261);
    // The window text is replaced only when it differs or force is set, and m_szTitle is updated
    // with it. The text read back holds at most 260 characters, so a longer title differs each
    // time.
    if (force || title != present) {
        ::SetWindowTextA(m_hWnd, title.c_str());
        std::snprintf(m_szTitle, sizeof m_szTitle, "%s", title.c_str());
    }
}

#include "cg_engine.h"
#include "frame/win32/frame_seams.h"
#include "tesselbridge.h"

// Passes the menu handle in wParam, as the system does with WM_INITMENU.
void FxDialogCommandInitMenu(HMENU bar) { FxDialogCommand(WM_INITMENU, WPARAM(bar), 0); }

void LogoDialogInitMenu(CMainFrame* frame, HMENU bar) {
    if (CControlBar* logo = frame->Bar(11040)) EMB_Dlg(logo->m_hWnd, WM_INITMENU, WPARAM(bar), 0);
}

std::string TakeLineText(CJobAction* line) {
    // The page text is asked for only when the line has a page for the engine and the engine is
    // reported as running; otherwise the text part is empty.
    if (!line || !line->PageForEngine() || !(g_pfnPageEngineRuns && g_pfnPageEngineRuns())) return std::string();
    char text[512] = {};
    // One byte less than the buffer is offered, so the zero at its end remains as terminator.
    CgGetPageText(static_cast<LAYOUT_REC*>(const_cast<void*>(line->PageForEngine())), text, sizeof text - 1, 0);
    return text;
}

std::string TakeLineName(CJobAction* line) { return line ? std::string(line->m_sourceName1) : std::string(); }
