// Ordinal 7: a name table list filled again after its records changed, the
// line of the number that was selected selected again.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "registry_internal.h"
#include "vlmhive.h"

using namespace vlmhive;

// Refills a list or combo box from the database and restores the selection by record number rather
// than by position or text. The selected line is read before the control is emptied, and a
// selection whose number has gone is simply dropped.
extern "C" int32_t RegRefreshList(int32_t kind, void* control) {
    HWND c = static_cast<HWND>(control);
    if (!c || !IsWindow(c)) return 0;
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    const bool combo = _stricmp(cls, "ComboBox") == 0;
    // The number at the start of the selected line, if any.
    long selected = -1;
    const LRESULT at = SendMessageA(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (at >= 0) {
        const LRESULT len = SendMessageA(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(at), 0);
        if (len > 0) {
            // The reported length leaves out the closing zero, so one more byte is reserved.
            std::string text(size_t(len) + 1, '\0');
            SendMessageA(c, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(at), LPARAM(text.data()));
            char* end = nullptr;
            const long n = std::strtol(text.c_str(), &end, 10);
            // "00042 Sports" gives 42; text without leading digits leaves -1, which matches no
            // record.
            if (end != text.c_str()) selected = n;
        }
    }
    std::vector<Entry> recs;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        recs = Records(kind);
    }
    // Drawing is off during the refill to avoid flicker; the InvalidateRect at the end then
    // repaints the control.
    SendMessageA(c, WM_SETREDRAW, FALSE, 0);
    SendMessageA(c, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    int found = -1;
    for (size_t i = 0; i < recs.size(); ++i) {
        SendMessageA(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(Line(recs[i]).c_str()));
        if (recs[i].number == selected) found = int(i);
    }
    if (found >= 0) SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(found), 0);
    SendMessageA(c, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(c, nullptr, TRUE);
    return int32_t(recs.size());
}
