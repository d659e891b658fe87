// Registry name lists in menus and in the NewsEdit page's lists.
#include "window/host/registry_lists.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datakeep.h"
#include "edit/registry_names.h"
#include "vlmhive.h"
#include "window/engine_state.h"
#include "window/strings.h"

namespace {

// The NewsEdit page has two list controls, kListAll for registry list 0 and kListOne for the other
// lists.
enum : int32_t { kNamesKind = 5, kListAll = 1420, kListOne = 1424, kChooser = 1446, kNameBytes = 256 };

HWND g_newsEdit = nullptr;
// -1 means that no list has been shown yet, so the first fill with a number from 0 up counts as a
// change.
int32_t g_currentList = -1;

// The chooser may be a combo box or a list box, and the two answer different message numbers, so
// the window class decides which set NewsEditListFill sends.
bool isCombo(HWND w) {
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    return !lstrcmpiA(cls, "ComboBox");
}

// The names of registry list n, in order (empty names too).
std::vector<std::string> registryNames(int32_t n) {
    std::vector<std::string> names;
    int32_t size = 0;
    auto* block = static_cast<const char*>(RegGetRecord(kNamesKind, n, nullptr, &size));
    if (!block) return names;
    char name[kNameBytes];
    // NamesBlockNext moves at forward through the block; each name is copied out, so the block can
    // be freed before the names are used.
    for (int32_t at = 0; NamesBlockNext(block, size, &at, name, sizeof name);) names.emplace_back(name);
    DkFree(const_cast<char*>(block));
    return names;
}

const char* loadShapeName(uint32_t id, void*) { return CgLoadString(nullptr, id, nullptr); }

}  // namespace

int RegistryListMenuFill(int32_t n, void* menu) {
    if (CgEngine().panelOnly || !menu) return 0;
    int added = 0;
    for (const std::string& name : registryNames(n)) {
        // The first empty name ends the menu, whereas NewsEditListFill skips empty names and goes
        // on.
        if (name.empty() || added >= REGISTRY_MENU_MOST) break;
        // Items 30, 60 and 90 start a new column; item 0 is excluded because 0 % 30 is also 0.
        const UINT flags = MF_STRING | (added && added % REGISTRY_MENU_COLUMN == 0 ? MF_MENUBARBREAK : 0);
        AppendMenuA(static_cast<HMENU>(menu), flags, UINT_PTR(REGISTRY_MENU_FIRST + added), name.c_str());
        ++added;
    }
    return added > 0;
}

void NewsEditSetPage(void* page) {
    g_newsEdit = static_cast<HWND>(page);
    // Forgetting the list number makes the next fill load the new window even when the same list
    // is asked for again.
    g_currentList = -1;
}

int32_t NewsEditCurrentList() { return g_currentList; }

void NewsEditListFill(int32_t n, int reload) {
    if (CgEngine().panelOnly || !g_newsEdit) return;
    // A negative n, or the list already shown, leaves the list's contents alone; only the chooser
    // below is brought up to date.
    if (n >= 0 && n != g_currentList) {
        g_currentList = n;
        HWND shown = GetDlgItem(g_newsEdit, n ? kListOne : kListAll);
        HWND hidden = GetDlgItem(g_newsEdit, n ? kListAll : kListOne);
        if (hidden) ShowWindow(hidden, SW_HIDE);
        if (shown) {
            ShowWindow(shown, SW_SHOW);
            SendMessageA(shown, LB_RESETCONTENT, 0, 0);
            for (const std::string& name : registryNames(n))
                if (!name.empty()) SendMessageA(shown, LB_ADDSTRING, 0, LPARAM(name.c_str()));
            SendMessageA(shown, LB_SETCURSEL, 0, 0);
        }
    }
    HWND chooser = GetDlgItem(g_newsEdit, kChooser);
    if (!chooser) return;
    const bool combo = isCombo(chooser);
    if (reload) {
        SendMessageA(chooser, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        RegFillList(chooser, kNamesKind, 1, 0);
    }
    // The entry whose leading number is the current list.
    const int count = int(SendMessageA(chooser, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
        const int len = int(SendMessageA(chooser, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0));
        if (len < 0) continue;
        std::string text(size_t(len) + 1, '\0');
        SendMessageA(chooser, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
        char* end = nullptr;
        const long number = std::strtol(text.c_str(), &end, 10);
        // An entry starting with "3" gives 3. Without the end test, text with no leading number
        // would read as 0 and match list 0.
        if (end != text.c_str() && number == g_currentList) found = i;
    }
    // When no entry matches, found is still -1, which clears the selection in both kinds of
    // control.
    SendMessageA(chooser, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(found), 0);
}

int32_t NewsEditListCollect(char* buffer, int32_t size) {
    if (!g_newsEdit || !buffer) return 0;
    HWND list = GetDlgItem(g_newsEdit, g_currentList > 0 ? kListOne : kListAll);
    if (!list) return 0;
    std::vector<std::string> names;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int len = int(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0));
        std::string text(size_t(len > 0 ? len : 0) + 1, '\0');
        if (len > 0) SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
        // Cuts the extra byte that was reserved for the terminating null.
        text.resize(std::char_traits<char>::length(text.c_str()));
        names.push_back(std::move(text));
    }
    std::vector<const char*> pointers;
    // The pointers are taken only once names has stopped growing, since growth could move the
    // strings.
    for (const std::string& s : names) pointers.push_back(s.c_str());
    return NamesPack(pointers.data(), int(pointers.size()), buffer, size);
}

void ShapeTableLoadEngineNames() { ShapeTableLoadNames(loadShapeName, nullptr); }
