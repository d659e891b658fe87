/*
 * Runs the Filters page: a tree of filters, filled from the enumerated filters and from a search
 * through plug-in folders, and the controls that run a filter, show its about box and edit the
 * folder list. Each page keeps its container, search and run flags in window properties from
 * WM_INITDIALOG to WM_DESTROY. Search results arrive as a message and are applied at once, or
 * after the filter run in progress. A folder edit updates the list box, the search and the stored
 * settings together, with the recursive flag held as the list item's data.
 */
#include "filters_panel.h"

#include <string>
#include <vector>

#include "filter_plugin_host.h"
#include "paint_context.h"
#include "paint_filter_run.h"
#include "plugin_container.h"
#include "plugin_directories.h"
#include "plugin_search.h"
#include "sievelab.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "tundra32_files.h"
#include "tundra32_progress.h"

const char kFilterPageContextProperty[] = "Paint Context";
const char kFilterPageSearchProperty[] = "this is a class for the purpose of abstracting threaded searches for plugins";

namespace {

const char kStateProperty[] = "FiltersPanelState";

// One lock for every panel of the process: filter runs share the one progress
// window. Made once and deleted when the module unloads, never by a panel.
struct PanelLock {
    CRITICAL_SECTION section;
    PanelLock() { InitializeCriticalSection(&section); }
    ~PanelLock() { DeleteCriticalSection(&section); }
};
PanelLock gPanelLock;

// Ties filter runs to search results: results that come in during a run only set the second flag,
// and applySelected applies them once the run is over.
struct PanelState {
    bool applying = false;        // a filter run is in progress: search results wait
    bool resultsWaiting = false;
};

PanelState* stateOf(HWND page) { return static_cast<PanelState*>(GetPropA(page, kStateProperty)); }
PluginContainer* containerOf(HWND page) {
    return static_cast<PluginContainer*>(GetPropA(page, kFilterPageContainerProperty));
}
PluginSearch* searchOf(HWND page) { return static_cast<PluginSearch*>(GetPropA(page, kFilterPageSearchProperty)); }

intptr_t openSettings() { return TundraSettingsOpen(nullptr, "Paint"); }

std::vector<PluginPathSetting> settingsPaths() {
    const intptr_t h = openSettings();
    // The settings handle must stay open while the paths are read, because this callback fetches
    // each value through it.
    auto paths = ReadPluginPaths([h](const char* key, const char* fallback) {
        char text[1025] = {};
        TundraSettingsGetString(h, nullptr, key, fallback, text, sizeof text);
        return std::string(text);
    });
    TundraSettingsClose(h);
    for (PluginPathSetting& p : paths) {
        char full[MAX_PATH * 2] = {};
        // On success the result is the length without the terminator; with too small a buffer it
        // is the size needed. With 520 bytes, 519 fits while 520 or more does not, and the path
        // then stays as configured.
        const DWORD n = GetFullPathNameA(p.path.c_str(), sizeof full, full, nullptr);
        if (n > 0 && n < sizeof full) p.path = full;
    }
    return paths;
}

std::string itemText(HWND list, LRESULT index) {
    const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (n < 0) return {};
    // LB_GETTEXT also writes a terminator, so a text of 5 characters gets a buffer of 6 and is cut
    // back to 5 afterwards. A negative length means there is no such item and gives an empty
    // string.
    std::string text(size_t(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(n));
    return text;
}

// Compares whole strings exactly, letter case included; -1 when the path is not listed.
LRESULT findItem(HWND list, const std::string& path) {
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (itemText(list, i) == path) return i;
    return -1;
}

void updateTree(HWND page) {
    HWND tree = GetDlgItem(page, kFilterTree);
    InvalidateRect(tree, nullptr, TRUE);
    // Paints the tree now instead of waiting for the message queue to run empty.
    UpdateWindow(tree);
}

void applyResults(HWND page) {
    PanelState* state = stateOf(page);
    // A run can dispatch messages while it lasts, so this can be entered in the middle of one. The
    // results are then left with the search until the run ends.
    if (state && state->applying) {
        state->resultsWaiting = true;  // after the run
        return;
    }
    if (state) state->resultsWaiting = false;
    // The tree is redrawn only when the count of applied results is above zero.
    if (PluginSearchApplyResults(searchOf(page)) > 0) updateTree(page);
}

void closeProgress() {
    // A reference to the shared handle, so setting it to null below makes a second close do
    // nothing.
    void*& window = FilterProgressWindow();
    if (window) TundraProgressClose(window);
    window = nullptr;
}

// Runs the context's filter under the process-wide lock. The same thread may enter a critical
// section again, so a double click handled during a run can come back here; only the outermost
// call sets and clears the flag and applies waiting results.
void applySelected(HWND page) {
    auto* context = static_cast<PaintContext*>(GetPropA(page, kFilterPageContextProperty));
    PanelState* state = stateOf(page);
    EnterCriticalSection(&gPanelLock.section);
    closeProgress();  // left over from an earlier run
    const bool outer = state && !state->applying;
    if (outer) state->applying = true;
    if (context) context->ApplyFilter();
    closeProgress();
    if (outer) state->applying = false;
    LeaveCriticalSection(&gPanelLock.section);
    // Comes after the flag is cleared, since applyResults would otherwise only mark the results as
    // waiting again. The lock has been released by then too.
    if (outer && state->resultsWaiting) applyResults(page);
}

void showAbout(HWND page) {
    FilterHeader* selected = PluginContainerGetSelected(containerOf(page));
    // Only a header of kind 0 is taken as the start of a PluginMetadata record; for other kinds
    // nothing is shown.
    if (selected && selected->kind == 0) ShowPluginAbout(page, reinterpret_cast<PluginMetadata*>(selected));
}

void addFolder(HWND page) {
    char typed[MAX_PATH * 2] = {};
    GetDlgItemTextA(page, kFilterFolderPath, typed, sizeof typed);
    const DWORD attributes = typed[0] ? GetFileAttributesA(typed) : INVALID_FILE_ATTRIBUTES;
    // The failure value has all bits set and would pass the directory test, so it is checked
    // first. Empty text is given the same value and ends here too.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    char full[MAX_PATH * 2] = {};
    const DWORD n = GetFullPathNameA(typed, sizeof full, full, nullptr);
    // Folders loaded from the settings are expanded to full paths in the same way, which lets
    // findItem match a typed relative path with its entry.
    const std::string path = n > 0 && n < sizeof full ? full : typed;
    const bool recursive = IsDlgButtonChecked(page, kFilterFolderRecursive) == BST_CHECKED;
    HWND list = GetDlgItem(page, kFilterFolderList);
    PluginSearch* search = searchOf(page);
    const LRESULT at = findItem(list, path);
    if (at < 0) {
        const LRESULT added = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
        // The item data is the only place where the list keeps the recursive flag; SavePluginPaths
        // reads it back from there.
        SendMessageA(list, LB_SETITEMDATA, WPARAM(added), recursive ? 1 : 0);
    } else if ((SendMessageA(list, LB_GETITEMDATA, WPARAM(at), 0) != 0) != recursive) {
        // No longer recursive: its sub-folders' filters go before the new scan.
        if (!recursive) PluginSearchRemoveDirectory(search, path.c_str());
        SendMessageA(list, LB_SETITEMDATA, WPARAM(at), recursive ? 1 : 0);
    }
    // Done in all cases, so adding a folder that is already listed hands it to the search again.
    PluginSearchAddDirectory(search, path.c_str(), recursive ? 1 : 0);
    SavePluginPaths(list);
    updateTree(page);
}

void removeFolder(HWND page) {
    HWND list = GetDlgItem(page, kFilterFolderList);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return;
    // The text is fetched before the item is deleted, because afterwards the index belongs to the
    // next entry.
    const std::string path = itemText(list, at);
    SendMessageA(list, LB_DELETESTRING, WPARAM(at), 0);
    PluginSearchRemoveDirectory(searchOf(page), path.c_str());
    SavePluginPaths(list);
    updateTree(page);
}

void browseFolder(HWND page) {
    char title[256] = {};
    TundraLoadString(HINSTANCE(GetWindowLongPtrA(page, GWLP_HINSTANCE)), 4000, title, sizeof title);
    // A positive reply means a folder was chosen. It only fills the edit field; the folder joins
    // the list when Add is clicked.
    char path[MAX_PATH] = {};
    if (TundraDirectoryDialog(page, title, path, "velmor.ini", "Paint\\LastPluginPath", nullptr, 0) > 0)
        SetDlgItemTextA(page, kFilterFolderPath, path);
}

void initPanel(HWND page, PaintContext* context) {
    SetPropA(page, kStateProperty, new PanelState);
    SetPropA(page, kFilterPageContextProperty, context);
    EnableWindow(GetDlgItem(page, kFilterPreview), FALSE);
    PluginContainer* container =
        NewPluginContainer(GetDlgItem(page, kFilterTree), HINSTANCE(GetWindowLongPtrA(page, GWLP_HINSTANCE)));
    SetPropA(page, kFilterPageContainerProperty, container);
    // The enumeration has no known length and ends at the first null header.
    for (int32_t i = 0;; ++i) {
        FilterHeader* header = EnumFilters(i);
        if (!header) break;
        PluginContainerAddFilter(container, header);
    }
    // The search is built on the container, so the container has to exist first; destroyPanel
    // takes them down in the opposite order.
    PluginSearch* search = NewPluginSearch(container);
    SetPropA(page, kFilterPageSearchProperty, search);
    FeedPluginSearch(search);
    LoadPluginPathsIntoList(GetDlgItem(page, kFilterFolderList));
    FilterProgressWindow() = nullptr;
}

void destroyPanel(HWND page) {
    // The worker ends before the container and its records go.
    FreePluginSearch(static_cast<PluginSearch*>(RemovePropA(page, kFilterPageSearchProperty)));
    FreePluginContainer(static_cast<PluginContainer*>(RemovePropA(page, kFilterPageContainerProperty)));
    delete static_cast<PanelState*>(RemovePropA(page, kStateProperty));
    RemovePropA(page, kFilterPageContextProperty);
}

}  // namespace

void SavePluginPaths(HWND list) {
    std::vector<PluginPathSetting> paths;
    // A null list counts as an empty one, and the empty set of paths is still handed to the
    // writer.
    const LRESULT count = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i)
        paths.push_back({itemText(list, i), SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) != 0});
    const intptr_t h = openSettings();
    WritePluginPaths(
        paths,
        [h](const char* key, const char* fallback) {
            char text[1025] = {};
            TundraSettingsGetString(h, nullptr, key, fallback, text, sizeof text);
            return std::string(text);
        },
        [h](const char* key, const char* text) { TundraSettingsPutString(h, nullptr, key, text); });
    TundraSettingsClose(h);
}

void LoadPluginPathsIntoList(HWND list) {
    if (!list) return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const PluginPathSetting& p : settingsPaths()) {
        // In a sorted list box the new item need not be the last, so the flag is attached at the
        // index the call returns.
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.path.c_str()));
        SendMessageA(list, LB_SETITEMDATA, WPARAM(at), p.recursive ? 1 : 0);
    }
}

void FeedPluginSearch(PluginSearch* search) {
    if (!search) return;
    for (const PluginPathSetting& p : settingsPaths()) PluginSearchAddDirectory(search, p.path.c_str(), p.recursive);
}

INT_PTR CALLBACK FiltersPanelProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_INITDIALOG:
        initPanel(page, reinterpret_cast<PaintContext*>(lp));
        return TRUE;
    case WM_DESTROY:
        destroyPanel(page);
        return FALSE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lp);
        // The tree's double click is accepted in two forms, as this notification and as a
        // WM_COMMAND with code 2; both run the filter.
        if (n && n->idFrom == UINT_PTR(kFilterTree) && n->code == UINT(NM_DBLCLK)) {
            applySelected(page);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kFilterSelect && code == BN_CLICKED) applySelected(page);
        else if (id == kFilterTree && code == 2) applySelected(page);
        else if (id == kFilterAbout && code == BN_CLICKED) showAbout(page);
        else if (id == kFilterFolderAdd && code == BN_CLICKED) addFolder(page);
        else if (id == kFilterFolderBrowse && code == BN_CLICKED) browseFolder(page);
        else if (id == kFilterFolderRemove && code == BN_CLICKED) removeFolder(page);
        else if (id == kFilterFolderList && code == LBN_SELCHANGE) {
            HWND list = GetDlgItem(page, kFilterFolderList);
            const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // With no selection the index is negative, so the flag reads false and the box is
            // cleared.
            const bool flag = at >= 0 && SendMessageA(list, LB_GETITEMDATA, WPARAM(at), 0) != 0;
            // This box only shows the stored flag of the selected folder; addFolder reads a
            // different one, kFilterFolderRecursive.
            CheckDlgButton(page, kFilterFolderFlag, flag ? BST_CHECKED : BST_UNCHECKED);
        } else if (id == kFilterFolderList && code == LBN_DBLCLK) {
            HWND list = GetDlgItem(page, kFilterFolderList);
            const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // Puts the path back into the edit field, from where it can be added again with
            // another recursive setting.
            if (at >= 0) SetDlgItemTextA(page, kFilterFolderPath, itemText(list, at).c_str());
        } else {
            return FALSE;
        }
        return TRUE;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        SendMessageA(GetParent(page), message, wp, lp);
        return TRUE;
    case kFilterTreeChanged:
        updateTree(page);
        return TRUE;
    case kPluginSearchResults:
        applyResults(page);
        return TRUE;
    default:
        return FALSE;
    }
}
