// The protocol the style pages share: the refreshing guard, the header
// buttons, the tie of an aspect page to its colour page, the messages passed
// to the tab, and small control helpers.
#include <windows.h>

#include <cstring>
#include <set>

#include "layout_ops.h"
#include "stylepages/style_page_ids.h"
#include "stylepages/win32/style_pages.h"
#include "window/engine_state.h"
#include "window/strings.h"

namespace {

// The set is created on first use, so it is ready whatever the order of static initialisation.
std::set<HWND>& refreshing() {
    static std::set<HWND> pages;
    return pages;
}

// Both messages pass the value through a pointer to a 32-bit integer in lParam, not as the message
// result.
enum : UINT { POS_GET = 0x520, POS_SET = 0x521 };
enum : int { HIDDEN_AT = 9999, HIDDEN_SIZE = 4 };

}  // namespace

// Every hook starts out null, so each caller tests it before use and picks its own fallback.
StylePageHooks& StylePageHooksGet() {
    static StylePageHooks hooks{};
    return hooks;
}

bool StylePageRefreshing(HWND page) { return refreshing().count(page) != 0; }

// Whether the page was already marked is recorded before the insert. In a nested scope, such as
// the texture page's enable calling refresh, the inner one finds the mark and leaves it; only the
// outermost scope removes it.
StylePageRefreshScope::StylePageRefreshScope(HWND p) : page(p), previous(StylePageRefreshing(p)) {
    refreshing().insert(p);
}
StylePageRefreshScope::~StylePageRefreshScope() {
    if (!previous) refreshing().erase(page);
}

void StylePageRefresh(HWND page, LPARAM value) {
    if (page) SendMessageA(page, WM_COMMAND, STYLE_CMD_REFRESH, value);
}

void StylePagePushUndo(LAYOUT_REC* page) {
    // A pushUndo hook replaces the standard snapshot rather than adding to it.
    if (auto f = StylePageHooksGet().pushUndo) f(page);
    else UndoPushSnapshot(page);
}

void StylePageDragFlag(int flag) {
    if (auto f = StylePageHooksGet().setDragFlag) f(flag);
}

// Null can mean either that the set has no page of that name in the group or that its window has
// not been made.
HWND StylePageFind(int set, int group, const char* name) {
    const int i = StylePagesFind(set, group, name);
    if (i < 0) return nullptr;
    return static_cast<HWND>(StylePagesSet(set)->groups[group].entries[i].window);
}

// True means the message is settled and the page must return *result; false leaves result
// untouched and the page handles the message itself.
bool StylePageParentMessage(HWND page, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    switch (message) {
    case WM_ERASEBKGND:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        // The parent's answer, a brush for the colour messages, is returned unchanged, so the page
        // is painted with the tab's background.
        HWND parent = GetParent(page);
        *result = parent ? INT_PTR(SendMessageA(parent, message, wp, lp)) : 0;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        HWND parent = GetParent(page);
        // The casts to short keep the sign: with the mouse captured a position can lie left of or
        // above the page, and 0xFFFF must be read as -1, not 65535.
        POINT pt{short(LOWORD(lp)), short(HIWORD(lp))};
        if (parent) {
            // The parent reads the position in its own client area. With the page at (10, 40), a
            // click at (5, 5) is passed on as (15, 45).
            MapWindowPoints(page, parent, &pt, 1);
            SendMessageA(parent, message, wp, MAKELPARAM(pt.x, pt.y));
        }
        *result = 0;
        return true;
    }
    default:
        return false;
    }
}

void StylePageHeader(HWND page, int code, int group) {
    HWND parent = GetParent(page);
    if (!parent) return;
    // The group travels in lParam, where the tab's step command expects it. Any code other than
    // these two is ignored.
    if (code == 0) SendMessageA(parent, WM_COMMAND, STYLE_CMD_NEXT, group);
    else if (code == 0x12) SendMessageA(parent, WM_COMMAND, STYLE_CMD_PREVIOUS, group);
}

void StylePageShowTie(HWND page, int layer, int group2Page, LPARAM refreshParam) {
    // Selecting the colour page shows the set again, and the page being shown
    // is not visible yet: its WM_SHOWWINDOW would come back here without end.
    static bool tying = false;
    if (tying) return;
    // Clears the flag on every way out, including the early returns below; a flag left set would
    // disable the tie for good.
    struct Guard {
        Guard() { tying = true; }
        ~Guard() { tying = false; }
    } guard;
    int set = -1, group = -1, index = -1;
    // Only aspect pages of the sets from STYLE_SET_TEN_EDGES on are tied; a page not yet in the
    // table is ignored too.
    if (!StylePagesLocate(page, &set, &group, &index) || group != STYLE_GROUP_ASPECT) return;
    if (set < STYLE_SET_TEN_EDGES) return;
    StylePageSet* s = StylePagesSet(set);
    // Recorded before the colour page is selected and refreshed, so the layer is in place when
    // those messages are handled.
    s->groups[STYLE_GROUP_ASPECT].layer = layer;
    HWND container = GetParent(page);
    if (!container) return;
    SendMessageA(container, WM_COMMAND, MAKEWPARAM(STYLE_CMD_SELECT, STYLE_GROUP_COLOUR),
                 s->groups[STYLE_GROUP_ASPECT].entries[index].colourPage);
    // A negative group2Page leaves the picker group on its present page.
    if (group2Page >= 0)
        SendMessageA(container, WM_COMMAND, MAKEWPARAM(STYLE_CMD_SELECT, STYLE_GROUP_PICKER), group2Page);
    // Comes last so that the refresh goes to the colour page looked up after the selection.
    StylePageRefresh(StylePagesColourPage(set), refreshParam);
}

// ---- controls ----

int StylePosGet(HWND d, int id) {
    // Stays 0 if the control is missing or does not fill it in.
    int32_t v = 0;
    if (HWND c = GetDlgItem(d, id)) SendMessageA(c, POS_GET, 0, LPARAM(&v));
    return v;
}

void StylePosSet(HWND d, int id, int value) {
    int32_t v = value;
    if (HWND c = GetDlgItem(d, id)) SendMessageA(c, POS_SET, 0, LPARAM(&v));
}

bool StyleChecked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void StyleCheck(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
void StyleEnable(HWND d, int id, bool on) {
    if (HWND c = GetDlgItem(d, id)) EnableWindow(c, on ? TRUE : FALSE);
}

void StyleHideControl(HWND d, int id) {
    // The control is moved far outside the dialog and shrunk, not hidden with ShowWindow, so it
    // keeps its visible style and still answers messages.
    if (HWND c = GetDlgItem(d, id)) SetWindowPos(c, nullptr, HIDDEN_AT, HIDDEN_AT, HIDDEN_SIZE, HIDDEN_SIZE, SWP_NOZORDER | SWP_NOACTIVATE);
}

void StyleListFill(HWND d, int id, int firstString, int count) {
    HWND c = GetDlgItem(d, id);
    if (!c) return;
    // Emptied first, so that filling a list again does not double its entries. Index i then stands
    // for string firstString + i, which holds only while the list is unsorted.
    SendMessageA(c, CB_RESETCONTENT, 0, 0);
    char text[CG_STRING_BYTES];
    for (int i = 0; i < count; ++i)
        SendMessageA(c, CB_ADDSTRING, 0, LPARAM(CgLoadString(nullptr, uint32_t(firstString + i), text)));
}

// Gives -1 when nothing is selected, so callers must check before using it as an index.
int StyleListGet(HWND d, int id) { return int(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0)); }
void StyleListSet(HWND d, int id, int index) { SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(index), 0); }

void StyleFillModeListFill(HWND page) {
    StyleListFill(page, FACE_FILL_MODE, STR_FILL_MODES, 4);
    // Index -1 clears the selection, leaving the list blank until a page sets a mode.
    StyleListSet(page, FACE_FILL_MODE, -1);
}

bool StyleLayerIsBevel(LAYOUT_REC* page, TE_RECORD* te, uint32_t kindWord) {
    if (!page || !te || !TxNewStyle(te)) return false;
    // The low byte of the word is the layer and the higher bits are ignored: 0x0102 is layer 2,
    // whose type is read at style[3 + 2]. The limit on the next line bounds that read.
    const int layer = int(kindWord & 0xFF);
    if (layer > STYLE_LAYER_BODY_DEPTH) return false;
    const uint8_t* style = LayoutGetStyleRec(page, te, nullptr);
    if (!style) return false;
    if ((style[0] & 15) == 2 && layer == STYLE_LAYER_EDGE) return false;  // 10 Edges: per-edge colours
    return style[3 + layer] == 1;
}
