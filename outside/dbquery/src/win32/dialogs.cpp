// The binding dialog (a source for each offered tag, a Test that fetches once,
// OK opens the queries) and the data-source pane (the query of the tag it is
// told, and a Fetch button that hands the query to its parent).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbquery.h"
#include "dbquery_ids.h"
#include "dbquery_internal.h"

namespace dbq {
namespace {

// Lets a user bind tags to sources in a modal dialog, and shows one tag's query in a pane inside a
// parent window. The binding dialog keeps a setting per tag in BindState and has one set of
// controls, so keepShown must save them before showTag loads another tag or the settings are used.
// OK opens the queries through bindAll and writes the handles to the caller's entries. The pane
// keeps its window and shown query in g_pane and leaves fetching to its parent. This function
// finds the module holding the code, whose resources contain both dialogs, without raising its
// reference count.
HMODULE moduleOfLibrary() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleOfLibrary), &m);
    return m;
}

// Text beyond 1023 characters is cut, as the buffer also holds the ending zero.
std::string itemText(HWND dialog, int id) {
    char buffer[1024] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// ---- the binding dialog ----

struct TagSetting {
    Fields fields;
    std::string password;
};

struct BindState {
    // Owned by the caller; entries[i] belongs to tags[i], and bindAll relies on this shared order.
    QueryTagEntry* entries = nullptr;
    std::vector<TagSetting> tags;
    int shown = -1;  // the tag whose setting the controls show
};

void showTag(HWND d, BindState& s, int index) {
    s.shown = index;
    if (index < 0) return;
    const TagSetting& t = s.tags[size_t(index)];
    // Position 0 is FILE and 1 is ODBC, the order in which bindProc adds them; keepShown reads the
    // position the same way.
    SendDlgItemMessageA(d, IDC_BIND_KIND, CB_SETCURSEL, EqualNoCase(t.fields.kind, "ODBC") ? 1 : 0, 0);
    SetDlgItemTextA(d, IDC_BIND_SOURCE, t.fields.source.c_str());
    SetDlgItemTextA(d, IDC_BIND_ROW, t.fields.row.c_str());
    SetDlgItemTextA(d, IDC_BIND_COLUMN, t.fields.column.c_str());
    SetDlgItemTextA(d, IDC_BIND_PASSWORD, t.password.c_str());
    // A result belongs to the tag it was made for, so it is cleared on every switch.
    SetDlgItemTextA(d, IDC_BIND_RESULT, "");
}

void keepShown(HWND d, BindState& s) {
    if (s.shown < 0) return;
    TagSetting& t = s.tags[size_t(s.shown)];
    // Any position other than 1, including no selection, is kept as FILE.
    t.fields.kind = SendDlgItemMessageA(d, IDC_BIND_KIND, CB_GETCURSEL, 0, 0) == 1 ? "ODBC" : "FILE";
    t.fields.source = itemText(d, IDC_BIND_SOURCE);
    t.fields.row = itemText(d, IDC_BIND_ROW);
    t.fields.column = itemText(d, IDC_BIND_COLUMN);
    t.password = itemText(d, IDC_BIND_PASSWORD);
}

// Opens a query for every tag given a source; all or none.
bool bindAll(HWND d, BindState& s) {
    // A 0 means no query was opened for that tag, either because it has no source or because its
    // turn has not come.
    std::vector<uint32_t> opened(s.tags.size(), 0);
    for (size_t i = 0; i < s.tags.size(); ++i) {
        if (s.tags[i].fields.source.empty()) continue;
        std::string error;
        opened[i] = OpenQuery(s.tags[i].fields, s.tags[i].password, error);
        if (!opened[i]) {
            // If the third tag fails, the queries of the first two are closed again, and the
            // caller's entries have not been touched.
            for (uint32_t q : opened)
                if (q) DbqClose(q);
            // Setting the selection from code sends no CBN_SELCHANGE, so showTag has to be called
            // here as well.
            SendDlgItemMessageA(d, IDC_BIND_TAG, CB_SETCURSEL, WPARAM(i), 0);
            showTag(d, s, int(i));
            // Must follow showTag, which empties the result field.
            SetDlgItemTextA(d, IDC_BIND_RESULT, error.c_str());
            return false;
        }
    }
    // Handles are handed over only after every open succeeded. Tags without a source get 0, which
    // replaces whatever the entry held.
    for (size_t i = 0; i < s.tags.size(); ++i) s.entries[i].query = opened[i];
    return true;
}

INT_PTR CALLBACK bindProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; WM_COMMAND checks for that. The state lives on
    // DbqBindDialog's stack, which outlasts the modal dialog.
    auto* s = reinterpret_cast<BindState*>(GetWindowLongPtrA(d, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(d, DWLP_USER, lParam);
        s = reinterpret_cast<BindState*>(lParam);
        for (const TagSetting& t : s->tags)
            SendDlgItemMessageA(d, IDC_BIND_TAG, CB_ADDSTRING, 0, LPARAM(t.fields.tagName.c_str()));
        SendDlgItemMessageA(d, IDC_BIND_KIND, CB_ADDSTRING, 0, LPARAM("FILE"));
        SendDlgItemMessageA(d, IDC_BIND_KIND, CB_ADDSTRING, 0, LPARAM("ODBC"));
        SendDlgItemMessageA(d, IDC_BIND_TAG, CB_SETCURSEL, 0, 0);
        showTag(d, *s, s->tags.empty() ? -1 : 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (!s) break;
        switch (LOWORD(wParam)) {
        case IDC_BIND_TAG:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // At this point the list already shows the new tag while s->shown still names the
                // old one, so the controls are saved to the old tag before they are overwritten.
                keepShown(d, *s);
                showTag(d, *s, int(SendDlgItemMessageA(d, IDC_BIND_TAG, CB_GETCURSEL, 0, 0)));
            }
            return TRUE;
        case IDC_BIND_TEST: {
            keepShown(d, *s);
            if (s->shown < 0) return TRUE;
            const TagSetting& t = s->tags[size_t(s->shown)];
            std::string value, error;
            const bool got = TestFetch(t.fields, t.password, value, error);
            SetDlgItemTextA(d, IDC_BIND_RESULT, (got ? "Value: " + value : error).c_str());
            return TRUE;
        }
        case IDOK:
            keepShown(d, *s);
            // When a query cannot be opened the dialog stays up, showing the failing tag and its
            // error.
            if (bindAll(d, *s)) EndDialog(d, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(d, 0);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// ---- the pane ----

struct PaneState {
    HWND window = nullptr;
    uint32_t query = 0;
};
// There is one pane per process; window is null while none exists.
PaneState g_pane;

// The address in the tag message is followed only when it was sent from the
// pane's own thread.
bool localSender() { return InSendMessageEx(nullptr) == ISMEX_NOSEND; }

void showQuery(HWND d, const DbqTagSelection* selection, uint32_t query) {
    char name[76] = {};
    // Copies a fixed 75 bytes, so the record must be at least that long whatever its text; the
    // 76th byte of name stays zero.
    if (selection && selection->tagRecord) std::memcpy(name, selection->tagRecord, 75);
    SetDlgItemTextA(d, IDC_PANE_TAG, name);
    Fields f;
    const bool open = query && QueryFields(query, f);
    // A handle that no longer names an open query is stored as 0, which also disables the Fetch
    // button.
    g_pane.query = open ? query : 0;
    SetDlgItemTextA(d, IDC_PANE_KIND, open ? f.kind.c_str() : "No data source");
    SetDlgItemTextA(d, IDC_PANE_SOURCE, open ? f.source.c_str() : "");
    SetDlgItemTextA(d, IDC_PANE_ROW, open ? f.row.c_str() : "");
    SetDlgItemTextA(d, IDC_PANE_VALUE, open ? f.lastValue.c_str() : "");
    EnableWindow(GetDlgItem(d, IDC_PANE_FETCH), open);
}

INT_PTR CALLBACK paneProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        showQuery(d, nullptr, 0);
        return TRUE;
    case DBQ_PANE_SHOW_TAG:
        // From another thread or process the tag name is left blank, but the query is still shown,
        // since a handle is a number that is looked up and not an address.
        showQuery(d, localSender() ? reinterpret_cast<const DbqTagSelection*>(wParam) : nullptr, uint32_t(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PANE_FETCH && g_pane.query) {
            // SendMessage returns after the parent has handled the message, so a fetch made there
            // has already updated lastValue when the fields are read below.
            SendMessageA(GetParent(d), DBQ_PANE_FETCH, 0, LPARAM(g_pane.query));
            Fields f;
            if (QueryFields(g_pane.query, f)) SetDlgItemTextA(d, IDC_PANE_VALUE, f.lastValue.c_str());
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The comparison keeps the destruction of some other pane window from clearing the state
        // of the current one.
        if (g_pane.window == d) g_pane = PaneState{};
        break;
    default: break;
    }
    return FALSE;
}

}  // namespace
}  // namespace dbq

using namespace dbq;

extern "C" {

int32_t DbqBindDialog(void* window, QueryTagEntry* entries, int32_t, int32_t) {
    if (!entries) return 0;
    BindState s;
    s.entries = entries;
    // The list ends at the first entry whose tagId is 0.
    for (QueryTagEntry* e = entries; e->tagId; ++e) {
        TagSetting t;
        t.fields.kind = "FILE";
        t.fields.tag = e->tagId;
        t.fields.tagName = e->tagName ? e->tagName : "";
        t.fields.display = t.fields.tagName;
        s.tags.push_back(std::move(t));
    }
    if (s.tags.empty()) return 0;
    const INT_PTR r = DialogBoxParamA(moduleOfLibrary(), MAKEINTRESOURCEA(DBQ_BIND_DIALOG), static_cast<HWND>(window),
                                      bindProc, reinterpret_cast<LPARAM>(&s));
    // Cancel gives 0 and a dialog that could not be created gives -1; both are reported as 0.
    return r == 1 ? 1 : 0;
}

void* DbqCreatePane(void* parent, int32_t x, int32_t y, int32_t width) {
    HWND p = static_cast<HWND>(parent);
    if (!p || !IsWindow(p)) return nullptr;
    // The old pane goes first: its WM_DESTROY resets g_pane, which must not happen after the new
    // window is stored.
    if (g_pane.window) DestroyWindow(g_pane.window);
    HWND pane = CreateDialogParamA(moduleOfLibrary(), MAKEINTRESOURCEA(DBQ_PANE_DIALOG), p, paneProc, 0);
    if (!pane) return nullptr;
    g_pane.window = pane;
    RECT r{};
    GetClientRect(p, &r);
    // The pane takes the full client height of its parent at this moment; only the width comes
    // from the caller.
    SetWindowPos(pane, nullptr, x, y, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return pane;
}

void DbqDestroyPane() {
    if (g_pane.window) DestroyWindow(g_pane.window);
    g_pane = PaneState{};
}

}  // extern "C"
