// The NewsEdit pages.
#include "window/grab/newsedit_pages.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/page_elements.h"
#include "cg_engine.h"
#include "colour_access.h"
#include "data_sources.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "tundra32.h"
#include "tundra32_dialogs.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_ids.h"
#include "window/grab/maps.h"
#include "window/host/registry_lists.h"
#include "window/strings.h"

namespace {

// Keeps lists of texts and tags beside the page and enters the chosen text into the current
// element. The form procedure serves the lists and the edit box; the tag procedure creates that
// form inside itself, lists the page's tags and makes the element with the chosen tag current.
// Both work through file-wide window handles and a shared text buffer, which holds the last list
// choice or typed text. The form's names outlive its window: they are packed into a buffer when it
// is destroyed and listed again when it next opens. Commands neither page knows go to the panel's
// message procedure.
enum : UINT { kAccelerators = WM_USER + 121, kShowText = WM_USER + 123, kDataSourceApply = WM_APP + 1 };
enum : int32_t { kNamesKind = 5, kCurrentTextChars = 130 };
// Entry flags of the three text entries: Append All enters each line, Enter
// and the list's double click replace the element's text.
constexpr uint32_t kEntryAppend = ENTRY_ESCAPES;
constexpr uint32_t kEntryEnter = ENTRY_ESCAPES | ENTRY_REPLACE | ENTRY_REDRAW;
constexpr uint32_t kEntryChoose = ENTRY_FONT_LAYOUT | ENTRY_ESCAPES | ENTRY_REPLACE | ENTRY_REDRAW;

std::vector<char> g_names;  // the name buffer, made at the first close
HWND g_page = nullptr;      // the NewsEdit form
HWND g_tagPage = nullptr;   // the tag page
// Made only when the engine option for it is set, otherwise NULL; the switch command tests for
// that.
HWND g_dataSource = nullptr;
// Written when a list line is chosen or the edit box changes. The form's Enter command reads it,
// and so does the naming of an element when there is no form.
char g_shared[NEWSEDIT_TEXT_BYTES];

// Modes 1 to 3 count as text here; mode 4 is handled as the graphic mode by the functions below.
bool textMode() {
    const uint8_t m = EditGetMode();
    return m >= 1 && m <= 3;
}

// Append, delete and insert go through this, so they act on the list the user sees: the table list
// while it is visible, otherwise the plain one.
HWND visibleList(HWND page) {
    HWND table = GetDlgItem(page, IDC_NE_TABLE_LIST);
    if (table && IsWindowVisible(table)) return table;
    return GetDlgItem(page, IDC_NE_LIST);
}

std::string itemText(HWND list, int i) {
    const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (len <= 0) return {};
    // One byte more than the length, for the zero LB_GETTEXT writes; the string is then cut back
    // at that zero. A line of 5 characters needs 6 bytes and ends with size 5.
    std::string s(size_t(len) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
    s.resize(std::strlen(s.c_str()));
    return s;
}

std::string editText(HWND page, int limit) {
    char text[NEWSEDIT_TEXT_BYTES] = "";
    // The count passed includes the closing zero, hence limit + 1, and never exceeds the local
    // buffer.
    GetDlgItemTextA(page, IDC_NE_EDIT, text, limit + 1 < int(sizeof text) ? limit + 1 : int(sizeof text));
    return text;
}

// The text through the text entry into the current element; 1 when entered.
int enter(LAYOUT_REC* page, const char* text, uint32_t flags) {
    // Widened through uint8_t, so that the byte 0xE4 becomes 0x00E4; a signed char would give
    // 0xFFE4.
    std::vector<uint16_t> wide;
    for (const char* p = text; *p; ++p) wide.push_back(uint8_t(*p));
    wide.push_back(0);
    // The entry takes the address of the pointer, so it gets a separate one; the vector keeps the
    // text alive during the call.
    const uint16_t* at = wide.data();
    return TextEntryInput(page, &at, nullptr, flags, nullptr);
}

// Calls the message procedure directly instead of sending a message; without a panel window the
// command is dropped.
void panelCommand(uintptr_t wParam, intptr_t lParam) {
    if (HWND panel = static_cast<HWND>(CgEngine().viewParent)) CgMessageProc(panel, WM_COMMAND, wParam, lParam);
}

void refreshPage(LAYOUT_REC* page) {
    EditRefreshPage(page, 0);
    EditUpdatePanelStatus(1);
}

void appendAll(HWND page) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    HWND list = visibleList(page);
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    {
        EditUpdateScope bracket(1);  // one undo step for the whole list
        for (int i = 0; i < count; ++i) {
            enter(p, itemText(list, i).c_str(), kEntryAppend);
            // Each line is followed by the Enter key, the last one too: three lines give three
            // texts and three returns.
            EditTextKey(p, 13);
        }
    }
    // Stands after the block, so that the update scope has closed before the page is scrolled and
    // redrawn.
    EditScrollToTop(p);
    refreshPage(p);
}

void deleteExact(HWND page) {
    const std::string text = editText(page, NEWSEDIT_TEXT_BYTES - 1);
    HWND list = visibleList(page);
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (itemText(list, i) == text) {  // exactly: the list's own search ignores case
            SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
            // Only the first match goes and equal lines further down stay. Leaving at once also
            // means the shifted indexes and the old count are not used again.
            return;
        }
}

void insertItem(HWND page) {
    // Outside the text modes the command does nothing. The text is cut to the item limit, and an
    // empty one is not added.
    if (!textMode()) return;
    const std::string text = editText(page, NEWSEDIT_ITEM_CHARS);
    if (text.empty()) return;
    SendMessageA(visibleList(page), LB_ADDSTRING, 0, LPARAM(text.c_str()));
    if (HWND chooser = GetDlgItem(page, IDC_NE_CHOOSER)) RegRefreshList(kNamesKind, chooser);
}

void chooseTable(HWND page) {
    HWND chooser = GetDlgItem(page, IDC_NE_CHOOSER);
    const LRESULT at = SendMessageA(chooser, CB_GETCURSEL, 0, 0);
    if (at < 0) return;
    char line[128] = "";
    SendMessageA(chooser, CB_GETLBTEXT, WPARAM(at), LPARAM(line));
    // Reads the number at the start of the line and stops at the first other character: "12
    // Sports" gives 12, a line without a leading number 0.
    const int number = std::atoi(line);
    LAYOUT_REC* p = CgCurrentLayout();
    // The number is stored with the current element, where NewsEditShowTable looks it up when
    // called with a negative index.
    if (p && LayoutCurTE(p)) LayoutSetNewseditIndex(p, LayoutCurTE(p), number);
    NewsEditShowTable(number, 0);
}

void fillFromBuffer(HWND page) {
    // Saved names belong to the plain list, whichever list is visible; collectIntoBuffer reads the
    // same one.
    HWND list = GetDlgItem(page, IDC_NE_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& n : NewsEditStoredNames()) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(n.c_str()));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void collectIntoBuffer(HWND page) {
    HWND list = GetDlgItem(page, IDC_NE_LIST);
    std::vector<std::string> names;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) names.push_back(itemText(list, i));
    // An empty vector means that nothing has been stored yet or the names were forgotten;
    // otherwise the same buffer is written over.
    if (g_names.empty()) g_names.assign(size_t(NEWSEDIT_BUFFER_BYTES), 0);
    NewsEditPackNames(names, g_names.data(), NEWSEDIT_BUFFER_BYTES);
}

// The tag list filled again; the tag of element id selected when given.
void fillTags(HWND tagPage, int16_t selectId) {
    HWND list = GetDlgItem(tagPage, IDC_NE_TAGS);
    LAYOUT_REC* p = CgCurrentLayout();
    if (!list || !p) return;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    PageApiEnumerateTaggedElements(p, [](void* l, TaggedElementInfo* info) { return NewsEditAddTagName(l, info); },
                                   list);
    // The first line is selected unless the element's tag is found, so id 0 and an element without
    // a tag both end there.
    int at = 0;
    if (selectId) {
        if (SE_RECORD* se = LayoutFindSERecord(p, SE_TAGNAME, selectId, 0)) {
            // One byte longer than the field and zeroed, so the name is terminated even when it
            // fills seString completely.
            char name[sizeof se->seString + 1] = "";
            std::memcpy(name, se->seString, sizeof se->seString);
            const LRESULT found = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
            if (found >= 0) at = int(found);
        }
    }
    SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
}

// The id of the graphic element in mode 4, else of the text element; 0 when there is none, which
// fillTags takes as no element given.
int16_t currentElementId(LAYOUT_REC* p) {
    if (EditGetMode() == 4) {
        GE_RECORD* ge = LayoutCurGE(p);
        return ge ? ge->gID : 0;
    }
    TE_RECORD* te = LayoutCurTE(p);
    return te ? te->txID : 0;
}

// The element that carries the chosen tag made current, the mode switched to fit.
void chooseTag(HWND tagPage) {
    LAYOUT_REC* p = CgCurrentLayout();
    HWND list = GetDlgItem(tagPage, IDC_NE_TAGS);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (!p || at < 0) return;
    const std::string name = itemText(list, int(at));
    TaggedElementInfo info{};
    std::snprintf(info.tagName, sizeof info.tagName, "%s", name.c_str());
    info.kind = -1;
    if (!PageApiReadTaggedElement(p, &info)) return;
    const int16_t id = int16_t(info.tagId);
    HWND control = static_cast<HWND>(CgEngine().controlWindow);
    // Text elements are searched before graphic ones and the first match ends the function. The
    // last index is included.
    for (int i = 0; i <= LayoutLastTEIndex(p); ++i) {
        TE_RECORD* te = LayoutGetTEByIndex(p, i);
        if (!te || te->txID != id) continue;
        // The layer's index and the current element are set together, so that both name the same
        // element before the mode command is sent.
        p->TEIndex[p->xLayer] = int16_t(i);
        LayoutSetCurTE(p, te);
        // The command is sent only if the mode does not fit yet; an editor already in one of the
        // text modes stays in it.
        if (!textMode() && control) SendMessageA(control, WM_COMMAND, 1204, 0);
        EditSetTextSelection(p, 0, 0, 0);
        DataSourceSelectTag(g_dataSource, p, id);
        return;
    }
    for (int i = 0; i <= LayoutLastGEIndex(p); ++i) {
        GE_RECORD* ge = LayoutGetGEByIndex(p, i);
        if (!ge || ge->gID != id) continue;
        p->GEIndex[p->xLayer] = int16_t(i);
        LayoutSetCurGE(p, ge);
        if (EditGetMode() != 4 && control) SendMessageA(control, WM_COMMAND, 1205, 0);
        DataSourceSelectTag(g_dataSource, p, id);
        return;
    }
}

void nameCurrentElement(HWND tagPage, HWND form) {
    LAYOUT_REC* p = CgCurrentLayout();
    if (!p) return;
    // The form's edit box is read directly when the form exists, otherwise the shared text is
    // used.
    const std::string text = form ? editText(form, NEWSEDIT_TEXT_BYTES - 1) : std::string(g_shared);
    {
        EditUpdateScope bracket(1);
        enter(p, text.c_str(), kEntryEnter);
    }
    // At most one of the two is set: in mode 4 the text element is left out, and the graphic one
    // is fetched only when there is no text element.
    TE_RECORD* te = EditGetMode() == 4 ? nullptr : LayoutCurTE(p);
    GE_RECORD* ge = te ? nullptr : LayoutCurGE(p);
    if (!PageApiSetElementTag(p, text.c_str(), te, ge)) {
        char message[CG_STRING_BYTES];
        TundraMessageBox(CgEngine().hostMainWindow, 0x30u, 30000, "Message in pagecore.dll",
                         CgLoadString(nullptr, IDS_TAG_IN_USE, message));
        // The old name's tag record goes; the element takes the name.
        for (SE_RECORD* se = LayoutNextSE(p, nullptr); se; se = LayoutNextSE(p, se))
            if (se->seClass == SE_TAGNAME && std::strncmp(se->seString, text.c_str(), sizeof se->seString) == 0) {
                LayoutFindSERecord(p, SE_TAGNAME, se->seCode, 2);
                // The walk ends here because the record it stands on has just been removed and
                // cannot lead to the next one.
                break;
            }
        PageApiSetElementTag(p, text.c_str(), te, ge);
    }
    // Filled without an element id, as the entry is then looked up by the name just given.
    fillTags(tagPage, 0);
    HWND list = GetDlgItem(tagPage, IDC_NE_TAGS);
    const LRESULT found = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str()));
    if (found >= 0) SendMessageA(list, LB_SETCURSEL, WPARAM(found), 0);
}

int forward(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    intptr_t result = 0;
    if (!ForwardToParent(w, m, wp, lp, &result)) return 0;
    SetWindowLongPtrA(w, DWLP_MSGRESULT, result);
    return 1;
}

INT_PTR CALLBACK formProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PageNewsEditProc(w, m, wp, lp); }

}  // namespace

// Writes the names one after another, each closed by a zero, with an empty name at the end, and
// returns the bytes used. "ab" and "cde" take 3 + 4 + 1 = 8 bytes. The first name that does not
// fit ends the packing, even if a shorter one follows.
int32_t NewsEditPackNames(const std::vector<std::string>& names, char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    int32_t used = 0;
    for (const std::string& n : names) {
        // Counted up to the first zero, so a name with a zero inside is stored only as far as
        // that.
        const int32_t len = int32_t(strnlen(n.c_str(), n.size()));
        if (len == 0) continue;                  // an empty name would end the list
        // A three-letter name needs 5 bytes in an empty buffer: it fits a size of 5, while a size
        // of 4 leaves only the closing zero.
        if (used + len + 1 + 1 > size) break;    // the name, its zero and the closing empty name
        std::memcpy(buffer + used, n.c_str(), size_t(len));
        used += len;
        buffer[used++] = 0;
    }
    buffer[used++] = 0;
    return used;
}

// Reverses the packing: from "ab", "cde" it reads at 0 and 3 and stops at the empty name at 7. A
// NULL buffer gives an empty list.
std::vector<std::string> NewsEditUnpackNames(const char* buffer, int32_t size) {
    std::vector<std::string> out;
    int32_t at = 0;
    while (buffer && at < size && buffer[at]) {
        // Bounded by the bytes left, so a last name without its zero does not lead past the
        // buffer.
        const size_t len = strnlen(buffer + at, size_t(size - at));
        out.emplace_back(buffer + at, len);
        at += int32_t(len) + 1;
    }
    return out;
}

std::vector<std::string> NewsEditStoredNames() {
    return g_names.empty() ? std::vector<std::string>{} : NewsEditUnpackNames(g_names.data(), int32_t(g_names.size()));
}

// The next opening then starts with an empty saved list, and the next close makes the buffer
// again.
void NewsEditForgetNames() { g_names.clear(); }

int32_t NewsEditAddTagName(void* list, void* description) {
    // The description is read by byte offsets: the name takes 256 bytes from offset 4, so the kind
    // follows at 260.
    const auto* d = static_cast<const uint8_t*>(description);
    if (!list || !d) return 1;
    int32_t kind = 0;
    std::memcpy(&kind, d + 260, 4);
    char name[257];
    std::memcpy(name, d + 4, 256);
    // A name that fills its 256 bytes has no zero of its own, so one is added. Only kinds 0 and 1
    // with a name are listed, but the result is 1 either way.
    name[256] = 0;
    if ((kind == 0 || kind == 1) && name[0]) SendMessageA(static_cast<HWND>(list), LB_ADDSTRING, 0, LPARAM(name));
    return 1;
}

// Shows the start of the current text element in the edit box, or clears the box when there is
// none, and has the tag page select the element's tag when tags are on.
void NewsEditShowCurrentText(LAYOUT_REC* page) {
    if (!page) return;
    TE_RECORD* te = LayoutCurTE(page);
    char text[kCurrentTextChars + 1] = "";
    if (te) {
        int n = 0, at = 0;
        while (TEGetCharAt(page, te, at) == 9) ++at;
        // Only kept characters count towards the 130. After the leading tabs, codes below 32 are
        // dropped, so tab, tab, "Ab", 13, "c" shows as "Abc".
        for (uint16_t c; n < kCurrentTextChars && (c = TEGetCharAt(page, te, at)) != 0; ++at)
            if (c >= 32) text[n++] = char(c & 0xFF);
        text[n] = 0;
    }
    if (g_page) SetDlgItemTextA(g_page, IDC_NE_EDIT, text);
    if (CgSettingsState().nqlTags && g_tagPage) SendMessageA(g_tagPage, WM_COMMAND, NE_CMD_TAG_REFRESH, 0);
}

void NewsEditShowTable(int index, int flag) {
    if (CgEngine().panelOnly || !g_page) return;
    if (index < 0) {
        LAYOUT_REC* p = CgCurrentLayout();
        // A negative index asks for the table stored with the current text element, or 0 without
        // one.
        index = p && LayoutCurTE(p) ? LayoutGetNewseditIndex(p, LayoutCurTE(p)) : 0;
    }
    NewsEditListFill(index, flag);
}

void* NewsEditPage() { return g_page; }
void* NewsEditTagPage() { return g_tagPage; }

extern "C" intptr_t PageNewsEditProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND page = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        if (CgEngine().hostMainWindow)
            SendMessageA(static_cast<HWND>(CgEngine().hostMainWindow), kAccelerators, 0,
                         LPARAM(LoadAcceleratorsA(static_cast<HINSTANCE>(CgModuleInstance()), "NEWSEDIT")));
        // Has to be set before NewsEditShowTable is called, which returns at once while there is
        // no page.
        g_page = page;
        NewsEditSetPage(page);
        NewsEditShowTable(-1, 1);
        fillFromBuffer(page);
        if (auto select = CgCommandSeams().selectLayoutInLists) select(0);
        SetFocus(GetDlgItem(page, IDC_NE_LIST));
        return FALSE;
    }
    case WM_DESTROY:
        // The list is read while it still exists, since child windows are destroyed after their
        // parent's WM_DESTROY.
        collectIntoBuffer(page);
        if (g_page == page) {
            g_page = nullptr;
            NewsEditSetPage(nullptr);
        }
        return FALSE;
    case kShowText: NewsEditShowCurrentText(CgCurrentLayout()); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        LAYOUT_REC* p = CgCurrentLayout();
        switch (id) {
        case NE_CMD_INSERT: insertItem(page); return TRUE;
        case IDC_NE_DELETE: deleteExact(page); return TRUE;
        case IDC_NE_APPEND: appendAll(page); return TRUE;
        case IDC_NE_CHOOSER:
            if (code == CBN_SELCHANGE) chooseTable(page);
            return TRUE;
        case NE_CMD_ENTER:
            if (p) {
                EditUpdateScope bracket(1);
                enter(p, g_shared, kEntryEnter);
            }
            return TRUE;
        case IDC_NE_LIST:
        case IDC_NE_TABLE_LIST: {
            HWND list = GetDlgItem(page, id);
            if (code == LBN_DBLCLK && p) {
                // The selection is emptied before the update scope opens, so the replacement does
                // not start from a selected part of the text.
                EditSetTextSelection(p, 0, 0, 0);
                EditUpdateScope bracket(1);
                enter(p, editText(page, NEWSEDIT_TEXT_BYTES - 1).c_str(), kEntryChoose);
            } else if (code == LBN_SELCHANGE) {
                const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
                const std::string t = at >= 0 ? itemText(list, int(at)) : std::string();
                std::snprintf(g_shared, sizeof g_shared, "%s", t.c_str());
                SetDlgItemTextA(page, IDC_NE_EDIT, g_shared);
            }
            return TRUE;
        }
        case IDC_NE_EDIT:
            if (code == EN_CHANGE) GetDlgItemTextA(page, IDC_NE_EDIT, g_shared, sizeof g_shared);
            return TRUE;
        default:
            panelCommand(wParam, lParam);
            // The command may have changed the current element or its text, so the edit box is
            // filled again afterwards.
            NewsEditShowCurrentText(CgCurrentLayout());
            return TRUE;
        }
    }
    default: return forward(page, message, wParam, lParam);
    }
}

extern "C" intptr_t PageNewsEditAltProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND page = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        g_tagPage = page;
        // The form is created with this page as its parent, and its own WM_INITDIALOG is what sets
        // g_page.
        HWND form = static_cast<HWND>(TundraCreatePage(CgModuleInstance(), "CGNewsEdit_3", page,
                                                       reinterpret_cast<void*>(&formProc), 0));
        if (form) {
            RECT r;
            GetWindowRect(GetDlgItem(page, IDC_NE_TAGS), &r);
            // The list's rectangle comes in screen coordinates; it is mapped as two points to the
            // page's client area, where the child is placed.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
            // Only the position changes: with the tag list's right edge at 120 the form starts at
            // x = 124, at the top of the page.
            SetWindowPos(form, nullptr, r.right + 4, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(form, SW_SHOW);
        }
        if ((CgEngine().options >> 20) & 1u) {
            g_dataSource = static_cast<HWND>(DataSourceCreatePane(page));
            // The pane starts hidden because it takes turns with the form, which is shown first.
            if (g_dataSource) ShowWindow(g_dataSource, SW_HIDE);
        } else {
            EnableWindow(GetDlgItem(page, NE_CMD_SWITCH), FALSE);
        }
        if (CgEngine().hostMainWindow)
            SendMessageA(static_cast<HWND>(CgEngine().hostMainWindow), kAccelerators, 0,
                         LPARAM(LoadAcceleratorsA(static_cast<HINSTANCE>(CgModuleInstance()), "NEWSEDIT")));
        if (CgSettingsState().nqlTags) fillTags(page, 0);
        return TRUE;
    }
    case WM_DESTROY:
        if (g_tagPage == page) g_tagPage = nullptr;
        g_dataSource = nullptr;
        DataSourceCallOrd52();
        return FALSE;
    case kDataSourceApply:
        if (LAYOUT_REC* p = CgCurrentLayout()) {
            // The scope makes what is fetched and applied one update; the message's lParam tells
            // the data source what to fetch.
            EditUpdateScope bracket(1);
            DataSourceFetchAndApply(p, uint32_t(lParam));
        }
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_NE_TAGS:
            if (code == LBN_SELCHANGE) chooseTag(page);
            return TRUE;
        case NE_CMD_ENTER: nameCurrentElement(page, g_page); return TRUE;
        case NE_CMD_SWITCH:
            if (g_dataSource && g_page) {
                // The form's state decides for both windows, so one is shown as the other is
                // hidden.
                const bool formShown = IsWindowVisible(g_page) != 0;
                ShowWindow(g_page, formShown ? SW_HIDE : SW_SHOW);
                ShowWindow(g_dataSource, formShown ? SW_SHOW : SW_HIDE);
            }
            return TRUE;
        case NE_CMD_TAG_REFRESH:
            if (LAYOUT_REC* p = CgCurrentLayout()) {
                // The id is taken once and used for both the list and the data source pane, so
                // that the two follow the same element.
                const int16_t id16 = currentElementId(p);
                fillTags(page, id16);
                DataSourceSelectTag(g_dataSource, p, id16);
            }
            return TRUE;
        default: panelCommand(wParam, lParam); return TRUE;
        }
    }
    default: return forward(page, message, wParam, lParam);
    }
}
