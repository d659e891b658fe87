// The button's design-time style dialog: style flags and structure, window bits,
// every per-state attribute as a list of pairs with a live test button, written
// back into the dialog editor's record.
#include <windows.h>
#include <custcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "button_internal.h"
#include "ccpairlist.h"

namespace pk {
// Both readFlags and load depend on the order of this table: entries 0 to 11 belong to check boxes
// 230 to 241 (index id - 230) and entries 12 to 23 to check boxes 204 to 215 (index id - 192).
// Moving an entry would tie a box to another bit without an error.
const CCSTYLEFLAGA* StyleFlags();
}

namespace {

using cc::ListPair;
const DWORD CCPS_OUTOFVIEW_STYLE = 0x800;  // a positioner that moves itself out of view

// These numbers must agree with the controls of dialog resource 10. ID_TEXT lies outside the 400
// to 499 range that WM_COMMAND watches for pane changes, so it has a check of its own there.
enum {
    ID_TEST = 99, ID_ATTRS = 101, ID_STATE_UP = 102, ID_STATE_SELD = 103, ID_STATE_GRAY = 104,
    ID_TEST_UP = 105, ID_TEST_DOWN = 106, ID_TEST_GRAY = 107, ID_COL_NAME = 108, ID_COL_STATES = 109,
    ID_COL_VALUE = 110, ID_APPLY = 111, ID_DELETE = 112, ID_EDIT = 114, ID_TEST_CHECKED = 115, ID_ID = 116,
    ID_SENDTO = 117, ID_INIT_UP = 118, ID_SIZE = 121, ID_POPUP = 123, ID_STATUS = 124, ID_TEXT = 16641,
};

// The attributes of the list, in display order; the last entry, Font, is the only
// way to the font pane, which no other control of the dialog shows.
const struct { uint32_t attr; const char* name; } kAttrs[] = {
    {1, "Text"},         {2, "Bitmap"},       {3, "Brush"},        {4, "Text Colour"},   {9, "Bitmap Colour"},
    {6, "Brush Colour"}, {5, "Bkgnd Colour"}, {15, "2nd Bk Colour"}, {7, "Text Position"}, {8, "Bmp Position"},
    {11, "Font"},
};
const int kAttrCount = static_cast<int>(std::size(kAttrs));
// The list index is stored as the brush value, so the order has to follow the Windows constants,
// from HS_HORIZONTAL as 0 to HS_DIAGCROSS as 5.
const char* const kHatches[] = {"HS_HORIZONTAL", "HS_VERTICAL", "HS_FDIAGONAL", "HS_BDIAGONAL", "HS_CROSS", "HS_DIAGCROSS"};

// Pane controls by attribute kind.
const int kTextPane[] = {ID_TEXT, 401, 402};
// Holds the positioners' edits (601 to 641) but not the positioners themselves (600 to 640), so
// showPane hides and shows the edits alone.
const int kBitmapPane[] = {410, 411, 412, 601, 611, 621, 631, 641, 471, 472, 473, 474};
// Positioners for the glyph index and the grid, each with its edit at id + 1.
const struct { int id; const char* text; } kSliders[] = {
    {600, "0`270`30`1`171`nx`150`1`160`16`170`1`180`1"},
    {610, "0`270`30`1`171`ny`150`1`160`16`170`1`180`1"},
    {620, "0`270`30`1`171`x`150`0`160`15`170`0`180`1"},
    {630, "0`270`30`1`171`y`150`0`160`15`170`0`180`1"},
    {640, "0`270`30`1`171`glyph`150`1`160`29`170`1`180`1"},
};
const int kBrushPane[] = {420, 421};
// 430 to 432 are the red, green and blue scroll bars, 433 to 435 their numbers and 436 the swatch.
// The last five belong to some colour attributes only, which showPane sorts out after showing the
// whole pane.
const int kColourPane[] = {430, 431, 432, 433, 434, 435, 436, 437, 438, 439, 440, 475};
const int kFontPane[] = {482, 483, 490, 491, 492, 493, 494, 495, 496};
// 450 to 458 are the nine anchor buttons, numbered row by row. The code relies on that numbering
// when it splits an index into row and column.
const int kPositionPane[] = {450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462, 463, 464, 465, 466, 476, 477};

const COLORREF kGrey = RGB(0xC0, 0xC0, 0xC0);

// State of one run of the dialog. It lives on CCStyleDlg's stack, and WM_INITDIALOG keeps its
// address in DWLP_USER, which works because the dialog is modal. Edits change this struct and the
// test button; the caller's record is written only by writeBack on OK, so Cancel leaves it as it
// was.
struct Work {
    CCSTYLEA* record = nullptr;
    uint32_t control = 0;  // style word: CCBS_* low half, E0 high half
    uint32_t window = 0;   // window style bits
    uint16_t id = 0;       // the control id, from and to the record's reserved word
    cc::ButtonPairList list;
    // Set when a pane is changed, cleared by a successful apply. While it is set, OK asks before
    // closing.
    bool pending = false;
    // True while code fills the controls. Setting an edit's text sends EN_CHANGE just as typing
    // does, and without this guard loading a pair would count as a pending change.
    bool loading = false;
    HBRUSH grey = nullptr;
    HBRUSH swatch = nullptr;
    // Null when the library could not be loaded; the bitmap pane then works with its plain edits.
    HMODULE positioners = nullptr;
};

// Text beyond 299 characters is cut off. The zeroed buffer makes an empty or missing control give
// an empty string.
std::string itemText(HWND d, int id) {
    char buf[300] = {};
    GetDlgItemTextA(d, id, buf, sizeof buf);
    return buf;
}

bool parseInt(const std::string& s, uint32_t* out) { return cc::ParseDialogNumber(s, out); }

// With no selection LB_GETCURSEL gives -1. That falls back to entry 0, so callers may index kAttrs
// with the result unchecked.
int currentAttrIndex(HWND d) {
    LRESULT i = SendDlgItemMessageA(d, ID_ATTRS, LB_GETCURSEL, 0, 0);
    return i < 0 || i >= kAttrCount ? 0 : static_cast<int>(i);
}

// Shows the pane of the selected attribute and hides the others. It reads the selection from the
// list box, so code that changes the selection must do so before calling this. SW_SHOWNA leaves
// the activation alone.
void showPane(HWND d) {
    uint32_t attr = kAttrs[currentAttrIndex(d)].attr;
    auto show = [&](const int* ids, size_t n, bool on) {
        for (size_t i = 0; i < n; ++i) ShowWindow(GetDlgItem(d, ids[i]), on ? SW_SHOWNA : SW_HIDE);
    };
    show(kTextPane, std::size(kTextPane), attr == 1);
    show(kBitmapPane, std::size(kBitmapPane), attr == 2);
    show(kBrushPane, std::size(kBrushPane), attr == 3);
    bool colour = attr == 4 || attr == 9 || attr == 6 || attr == 5 || attr == 15;
    show(kColourPane, std::size(kColourPane), colour);
    show(kPositionPane, std::size(kPositionPane), attr == 7 || attr == 8);
    show(kFontPane, std::size(kFontPane), attr == 11);
    bool effects = attr == 4 || attr == 9;
    // These passes must follow the one for kColourPane, which has just shown every colour control:
    // 437, 438 and 475 stay for attributes 4 and 9 only, 439 and 440 for attribute 15 only.
    for (int id : {437, 438, 475}) ShowWindow(GetDlgItem(d, id), colour && effects ? SW_SHOWNA : SW_HIDE);
    for (int id : {439, 440}) ShowWindow(GetDlgItem(d, id), attr == 15 ? SW_SHOWNA : SW_HIDE);
}

// The bits already sit where a pair's code holds them, so the result can be ORed with an attribute
// number. Zero would make a pair for no state, which is why updateApply disables the Apply button
// and apply refuses.
uint32_t statesChecked(HWND d) {
    uint32_t s = 0;
    if (IsDlgButtonChecked(d, ID_STATE_UP)) s |= cc::PC_STATE_UP;
    if (IsDlgButtonChecked(d, ID_STATE_SELD)) s |= cc::PC_STATE_SELD;
    if (IsDlgButtonChecked(d, ID_STATE_GRAY)) s |= cc::PC_STATE_GRAY;
    return s;
}

void updateApply(HWND d) { EnableWindow(GetDlgItem(d, ID_APPLY), statesChecked(d) != 0); }

uint32_t rgbFromBars(HWND d) {
    int r = GetScrollPos(GetDlgItem(d, 430), SB_CTL), g = GetScrollPos(GetDlgItem(d, 431), SB_CTL),
        b = GetScrollPos(GetDlgItem(d, 432), SB_CTL);
    return RGB(r, g, b);
}

// Rebuilds the swatch from the scroll bars. The old brush is freed first, as this runs for each
// scroll step; the repaint makes control 436 ask for its brush again through WM_CTLCOLORSTATIC,
// which hands out the new one.
void showColour(HWND d, Work* w) {
    uint32_t c = rgbFromBars(d);
    SetDlgItemInt(d, 433, GetRValue(c), FALSE);
    SetDlgItemInt(d, 434, GetGValue(c), FALSE);
    SetDlgItemInt(d, 435, GetBValue(c), FALSE);
    if (w->swatch) DeleteObject(w->swatch);
    w->swatch = CreateSolidBrush(c);
    InvalidateRect(GetDlgItem(d, 436), nullptr, TRUE);
}

// The pair the pane describes.
bool paneToPair(HWND d, ListPair* p) {
    // A code is built from the state bits, the attribute number in the low four bits and a kind:
    // 0x100 goes with a string, 0x200 with a hatch index, 0x400 with the number from edit 641. A
    // false result means the pane holds nothing usable, and the caller must ignore the pair.
    uint32_t attr = kAttrs[currentAttrIndex(d)].attr;
    uint32_t states = statesChecked(d);
    *p = ListPair{};
    uint32_t n;
    switch (attr) {
    case 1:
        if (IsDlgButtonChecked(d, 402)) {
            if (!parseInt(itemText(d, ID_TEXT), &n)) return false;
            p->code = states | 1;
            p->value = n;
        } else {
            p->code = states | 0x101;
            p->isString = true;
            p->str = itemText(d, ID_TEXT);
        }
        return true;
    case 2: {
        std::string v = itemText(d, 412);
        if (IsDlgButtonChecked(d, 410)) {
            if (!parseInt(itemText(d, 641), &n)) return false;
            p->code = states | 0x402;
            p->value = n & 0xFFFF;
            return true;
        }
        // Text that does not parse as a number is taken as a string value; only an empty one is
        // refused.
        if (!parseInt(v, &n)) {
            p->code = states | 0x102;
            p->isString = true;
            p->str = v;
            return !v.empty();
        }
        uint32_t nx = 1, ny = 1, x = 0, y = 0;
        parseInt(itemText(d, 601), &nx);
        parseInt(itemText(d, 611), &ny);
        parseInt(itemText(d, 621), &x);
        parseInt(itemText(d, 631), &y);
        // The grid is stored as count less one, so a zero count is raised to 1 before the
        // subtraction. Four bits each hold counts from 1 to 16 and cells from 0 to 15.
        nx = nx ? nx : 1;
        ny = ny ? ny : 1;
        p->code = states | 2;
        // For example, id 5 in a grid of 4 columns and 2 rows, cell x 3, y 1, gives 0x31310005:
        // columns less one, rows less one, x, y, then the id in the low 16 bits.
        p->value = (n & 0xFFFF) | (((nx - 1) & 0xF) << 28) | (((ny - 1) & 0xF) << 24) | ((x & 0xF) << 20) | ((y & 0xF) << 16);
        return true;
    }
    case 3: {
        LRESULT h = SendDlgItemMessageA(d, 420, LB_GETCURSEL, 0, 0);
        // A selected hatch takes precedence over the number in edit 421, so that edit counts only
        // while the list has no selection.
        if (h >= 0) {
            p->code = states | 0x203;
            p->value = static_cast<uint32_t>(h);
            return true;
        }
        if (!parseInt(itemText(d, 421), &n)) return false;
        p->code = states | 3;
        p->value = n;
        return true;
    }
    case 11: {
        // A font text: size, flags and weight in hexadecimal, then the face.
        uint32_t pt = std::clamp(GetDlgItemInt(d, 490, nullptr, FALSE), 1u, 255u);
        // Weights are capped at 1000 and rounded down to tens, so 455 becomes 450. Size 12, weight
        // 700 and italic give 0x2BC010C, and with the face Arial the text is "2BC010C Arial".
        uint32_t weight = std::min(GetDlgItemInt(d, 491, nullptr, FALSE), 1000u) / 10 * 10;
        uint32_t v = pt | (weight << 16);
        if (IsDlgButtonChecked(d, 493)) v |= 0x100;
        if (IsDlgButtonChecked(d, 495)) v |= 0x200;
        if (IsDlgButtonChecked(d, 494)) v |= 0x400;
        if (IsDlgButtonChecked(d, 492)) v |= 0x800;
        std::string face = itemText(d, 496);
        // A LOGFONT face name has room for 31 characters and the terminator. The limit also keeps
        // the text within buf: at most 8 digits, a space and 31 characters.
        if (face.size() > 31) face.resize(31);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lX %s", static_cast<unsigned long>(v), face.c_str());
        p->code = states | 0x10B;
        p->isString = true;
        p->str = buf;
        return !face.empty();
    }
    case 7:
    case 8: {
        int a = 0;
        for (int i = 0; i < 9; ++i)
            if (IsDlgButtonChecked(d, 450 + i)) a = i;
        static const uint32_t hor[3] = {1, 0, 2}, ver[3] = {1, 0, 2};
        // Turns the button index into two 2-bit codes in which the middle is 0. Button 455 has
        // index 5, column 2 and row 1, so the codes are 2 and 0; with dx -3, kept as the byte 0xFD
        // in bits 4 to 11, and dy 0 the value becomes 0xFD2.
        uint32_t v = hor[a % 3] | (ver[a / 3] << 2);
        int dx = static_cast<int>(GetDlgItemInt(d, 459, nullptr, TRUE)), dy = static_cast<int>(GetDlgItemInt(d, 460, nullptr, TRUE));
        v |= (static_cast<uint32_t>(dx) & 0xFF) << 4;
        v |= (static_cast<uint32_t>(dy) & 0xFF) << 12;
        // Button 462 has no bit of its own: it is the choice in which neither bit 21 nor bit 22 is
        // set.
        if (IsDlgButtonChecked(d, 461)) v |= 1u << 20;
        if (IsDlgButtonChecked(d, 463)) v |= 1u << 21;
        if (IsDlgButtonChecked(d, 464)) v |= 1u << 22;
        // Bits 23 and up are filled for the text position only; for the bitmap position they stay
        // zero.
        if (attr == 7) {
            if (IsDlgButtonChecked(d, 466)) v |= 1u << 23;
            v |= (GetDlgItemInt(d, 465, nullptr, FALSE) & 0xFF) << 24;
        }
        p->code = states | attr;
        p->value = v;
        return true;
    }
    default: {
        uint32_t v = rgbFromBars(d);
        if (attr == 4 || attr == 9) {
            // The remainder keeps the number within 0 to 10, so a typed 12 is stored as 1. It fits
            // in bits 24 to 27 and cannot spill into the flag at bit 28.
            v |= (GetDlgItemInt(d, 437, nullptr, FALSE) % 11) << 24;
            if (IsDlgButtonChecked(d, 438)) v |= 1u << 28;
        }
        if (attr == 15) {
            // The cap of 127 keeps the number in bits 24 to 30. A value of 128 would set bit 31,
            // which belongs to check box 439.
            v |= (std::min(GetDlgItemInt(d, 440, nullptr, FALSE), 127u)) << 24;
            if (IsDlgButtonChecked(d, 439)) v |= 1u << 31;
        }
        p->code = states | attr;
        p->value = v;
        return true;
    }
    }
}

std::string statesText(uint32_t code) {
    std::string s;
    if (code & cc::PC_STATE_UP) s += "Up";
    if (code & cc::PC_STATE_SELD) s += s.empty() ? "Sel'd" : ",Sel'd";
    if (code & cc::PC_STATE_GRAY) s += s.empty() ? "Gray" : ",Gray";
    return s;
}

// Looks up the low four bits first. The control-wide codes 0xB0, 0xC0 and 0xD0 have zero there,
// match no table entry and so reach the switch.
const char* attrName(uint32_t code) {
    uint32_t a = code & 0xF;
    for (auto& k : kAttrs)
        if (k.attr == a) return k.name;
    switch (code & 0xFF) {
    case 0xB0: return "Send To";
    case 0xC0: return "Status Text";
    case 0xD0: return "Popup Text";
    }
    return a == 11 ? "Font" : "Other";
}

// Three list boxes act as the columns of one table. Rows are added in the order of the pairs, so a
// row number is also an index into pairs(), which Delete and Edit rely on. Refilling drops the
// selection.
void fillList(HWND d, Work* w) {
    for (int id : {ID_COL_NAME, ID_COL_STATES, ID_COL_VALUE}) SendDlgItemMessageA(d, id, LB_RESETCONTENT, 0, 0);
    for (const ListPair& p : w->list.pairs()) {
        char value[300];
        // Strings are cut to 299 characters for display only. Numbers get at least six hexadecimal
        // digits: 0xC0C0C0 shows as 0XC0C0C0, while zero shows as 000000, since the # flag adds no
        // prefix to zero.
        if (p.isString) std::snprintf(value, sizeof value, "%s", p.str.c_str());
        else std::snprintf(value, sizeof value, "%#.6lX", static_cast<unsigned long>(p.value));
        SendDlgItemMessageA(d, ID_COL_NAME, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(attrName(p.code)));
        SendDlgItemMessageA(d, ID_COL_STATES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(statesText(p.code).c_str()));
        SendDlgItemMessageA(d, ID_COL_VALUE, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
    }
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so calling this from that notification does not start a
// loop.
void selectRow(HWND d, int row) {
    for (int id : {ID_COL_NAME, ID_COL_STATES, ID_COL_VALUE}) SendDlgItemMessageA(d, id, LB_SETCURSEL, row, 0);
}

// Sends a pair to the test button.
void sendToTest(HWND d, const ListPair& p) {
    HWND t = GetDlgItem(d, ID_TEST);
    // The address sent points into p.str, which stays the pair's own, so the PC_ADOPT bit is taken
    // out of the code for strings.
    if (p.isString) SendMessageA(t, CCBM_SETATTR, p.code & ~cc::PC_ADOPT, reinterpret_cast<LPARAM>(p.str.c_str()));
    else SendMessageA(t, CCBM_SETATTR, p.code, static_cast<LPARAM>(p.value));
}

// The two initial-state bits are masked from the copy sent to the test button only; w->control
// keeps them for the record.
void applyStyleToTest(HWND d, Work* w) {
    SendDlgItemMessageA(d, ID_TEST, CCBM_STYLEOP, CCOP_SETWORD | CCOP_REPAINT,
                        static_cast<LPARAM>(w->control & ~(CCBS_INITSELD | CCBS_INITASDEF)));
}

// Brings w->control and w->window in line with the check boxes. Bits without a box here keep their
// value, so styles the dialog does not show survive a round trip.
void readFlags(HWND d, Work* w) {
    const CCSTYLEFLAGA* f = pk::StyleFlags();
    for (int id = 204; id <= 215; ++id) {
        uint32_t bit = f[id - 192].flStyle;
        if (IsDlgButtonChecked(d, id)) w->control |= bit;
        else w->control &= ~bit;
    }
    for (int id = 216; id <= 225; ++id) {
        // Box 216 stands for 0x10000 and each later one for the next bit, up to 0x2000000 for box
        // 225.
        uint32_t bit = 0x10000u << (id - 216);
        if (IsDlgButtonChecked(d, id)) w->control |= bit;
        else w->control &= ~bit;
    }
    // These boxes choose one value of the four-bit field 0xF000, so the field is cleared before
    // the new value goes in. With none checked the old value stays.
    for (int id = 230; id <= 241; ++id)
        if (IsDlgButtonChecked(d, id)) w->control = (w->control & ~0xF000u) | f[id - 230].flStyle;
    const struct { int id; uint32_t bit; } bits[] = {
        {251, WS_DISABLED}, {250, WS_VISIBLE}, {252, WS_GROUP}, {253, WS_TABSTOP}, {254, WS_CLIPSIBLINGS}};
    for (auto& b : bits) {
        if (IsDlgButtonChecked(d, b.id)) w->window |= b.bit;
        else w->window &= ~b.bit;
    }
}

// Fills the controls from Work once, at the start. The attribute selection has to be set before
// showPane reads it, and the scroll ranges before a colour is loaded.
void load(HWND d, Work* w) {
    w->loading = true;
    const CCSTYLEFLAGA* f = pk::StyleFlags();
    for (int id = 204; id <= 215; ++id) CheckDlgButton(d, id, (w->control & f[id - 192].flStyle) ? BST_CHECKED : BST_UNCHECKED);
    for (int id = 216; id <= 225; ++id) CheckDlgButton(d, id, (w->control & (0x10000u << (id - 216))) ? BST_CHECKED : BST_UNCHECKED);
    // Compares the whole field rather than testing bits, because the structures are values of one
    // field and can share bits.
    for (int id = 230; id <= 241; ++id)
        CheckDlgButton(d, id, (w->control & 0xF000) == f[id - 230].flStyle ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ID_INIT_UP, (w->control & CCBS_INITSELD) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(d, 251, (w->window & WS_DISABLED) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, 250, (w->window & WS_VISIBLE) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, 252, (w->window & WS_GROUP) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, 253, (w->window & WS_TABSTOP) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, 254, (w->window & WS_CLIPSIBLINGS) ? BST_CHECKED : BST_UNCHECKED);
    for (auto& a : kAttrs) SendDlgItemMessageA(d, ID_ATTRS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.name));
    SendDlgItemMessageA(d, ID_ATTRS, LB_SETCURSEL, 0, 0);
    for (const char* h : kHatches) SendDlgItemMessageA(d, 420, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h));
    // A scroll bar control starts with an empty range of 0 to 0, in which no position but 0 could
    // be set.
    for (int id : {430, 431, 432}) SetScrollRange(GetDlgItem(d, id), SB_CTL, 0, 255, FALSE);
    CheckDlgButton(d, 401, BST_CHECKED);
    CheckDlgButton(d, 411, BST_CHECKED);
    CheckDlgButton(d, 454, BST_CHECKED);
    CheckDlgButton(d, 462, BST_CHECKED);
    CheckDlgButton(d, ID_STATE_UP, BST_CHECKED);
    CheckDlgButton(d, ID_STATE_SELD, BST_CHECKED);
    CheckDlgButton(d, ID_STATE_GRAY, BST_CHECKED);
    SetDlgItemInt(d, ID_ID, w->id, FALSE);
    // Control-wide pairs shown in their edits.
    for (const ListPair& p : w->list.pairs()) {
        int id = (p.code & 0xFF) == 0xB0 ? ID_SENDTO : (p.code & 0xFF) == 0xD0 ? ID_POPUP : (p.code & 0xFF) == 0xC0 ? ID_STATUS : 0;
        if (!id) continue;
        if (p.isString) SetDlgItemTextA(d, id, p.str.c_str());
        else SetDlgItemInt(d, id, p.value, FALSE);
    }
    // The test button shows the text being edited.
    SetDlgItemTextA(d, ID_TEST, "0`241`");
    applyStyleToTest(d, w);
    // Only pairs with an attribute number go to the test button; Send To, status and popup pairs
    // have zero in the low four bits and are left out.
    for (const ListPair& p : w->list.pairs())
        if (p.code & 0xF) sendToTest(d, p);
    fillList(d, w);
    showPane(d);
    showColour(d, w);
    updateApply(d);
    w->loading = false;
}

// The reverse of paneToPair. The caller sets loading around it and calls showPane afterwards,
// since LB_SETCURSEL from code sends no notification that would switch the pane.
void loadPairIntoPane(HWND d, const ListPair& p) {
    uint32_t attr = p.code & 0xF;
    for (int i = 0; i < kAttrCount; ++i)
        if (kAttrs[i].attr == attr) SendDlgItemMessageA(d, ID_ATTRS, LB_SETCURSEL, i, 0);
    CheckDlgButton(d, ID_STATE_UP, (p.code & cc::PC_STATE_UP) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ID_STATE_SELD, (p.code & cc::PC_STATE_SELD) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, ID_STATE_GRAY, (p.code & cc::PC_STATE_GRAY) ? BST_CHECKED : BST_UNCHECKED);
    switch (attr) {
    case 11: {
        cc::FontText f = cc::DecodeFontText(p.isString ? p.str.c_str() : "");
        SetDlgItemInt(d, 490, static_cast<UINT>(f.points), FALSE);
        SetDlgItemInt(d, 491, static_cast<UINT>(f.weight), FALSE);
        CheckDlgButton(d, 492, f.bold ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, 493, f.italic ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, 494, f.underline ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, 495, f.strikeOut ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(d, 496, f.face);
        break;
    }
    case 1:
        CheckRadioButton(d, 401, 402, p.isString ? 401 : 402);
        if (p.isString) SetDlgItemTextA(d, ID_TEXT, p.str.c_str());
        else SetDlgItemInt(d, ID_TEXT, p.value, FALSE);
        break;
    case 2:
        CheckRadioButton(d, 410, 411, (p.code & 0x400) ? 410 : 411);
        if (p.isString) SetDlgItemTextA(d, 412, p.str.c_str());
        else {
            cc::BitmapValue b = cc::DecodeBitmap(p.value);
            auto put = [&](int editId, unsigned v) {
                SetDlgItemInt(d, editId, v, FALSE);
                // The positioner takes the edit's text as its value.
                SendMessageA(d, WM_COMMAND, MAKEWPARAM(editId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, editId)));
            };
            // A pair with 0x400 puts its number in the glyph edit 641, others in edit 412,
            // matching where paneToPair reads it for each choice.
            put((p.code & 0x400) ? 641 : 412, b.id);
            put(601, b.columns);
            put(611, b.rows);
            put(621, b.column);
            put(631, b.row);
        }
        break;
    case 3:
        // For a plain number the hatch selection must be cleared, or paneToPair would go on
        // preferring the old hatch to edit 421.
        if (p.code & 0x200) SendDlgItemMessageA(d, 420, LB_SETCURSEL, p.value, 0);
        else { SendDlgItemMessageA(d, 420, LB_SETCURSEL, static_cast<WPARAM>(-1), 0); SetDlgItemInt(d, 421, p.value, FALSE); }
        break;
    case 7:
    case 8: {
        cc::PositionValue v = cc::DecodePosition(p.value);
        static const int col[3] = {1, 0, 2};
        static const int row[3] = {1, 0, 2};
        // The table {1, 0, 2} is its own inverse, so it undoes the mapping in paneToPair:
        // horizontal 2 and vertical 0 give 450 + 1 * 3 + 2 = 455.
        CheckRadioButton(d, 450, 458, 450 + row[v.vertical] * 3 + col[v.horizontal]);
        SetDlgItemInt(d, 459, static_cast<UINT>(v.dx), TRUE);
        SetDlgItemInt(d, 460, static_cast<UINT>(v.dy), TRUE);
        CheckDlgButton(d, 461, v.pixels ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(d, 462, 464, v.pair ? 464 : v.relative ? 463 : 462);
        CheckDlgButton(d, 466, v.verticalText ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(d, 465, v.charsPerLine, FALSE);
        break;
    }
    default:
        SetScrollPos(GetDlgItem(d, 430), SB_CTL, GetRValue(p.value), TRUE);
        SetScrollPos(GetDlgItem(d, 431), SB_CTL, GetGValue(p.value), TRUE);
        SetScrollPos(GetDlgItem(d, 432), SB_CTL, GetBValue(p.value), TRUE);
        // The top byte is loaded in both its readings, four bits for 437 and seven for 440.
        // showPane then shows just the controls that suit the attribute.
        SetDlgItemInt(d, 437, (p.value >> 24) & 0xF, FALSE);
        SetDlgItemInt(d, 440, (p.value >> 24) & 0x7F, FALSE);
        CheckDlgButton(d, 438, (p.value & 0x10000000) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(d, 439, (p.value & 0x80000000u) ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
}

// Takes the pane's pair into the list, then brings the test button and the columns up to date.
// When it returns false, nothing has changed and pending is left as it was.
bool apply(HWND d, Work* w) {
    if (!statesChecked(d)) return false;
    ListPair p;
    if (!paneToPair(d, &p)) return false;
    w->list.Merge(p);
    sendToTest(d, p);
    fillList(d, w);
    w->pending = false;
    return true;
}

// The focus is moved after the message box has closed, because closing it returns activation to
// the dialog. The whole text is selected so that typing replaces it.
void refuse(HWND d, int id, const char* text) {
    pk::ScriptedMessageBox(d, text, "CCBtn", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d, id));
    SendDlgItemMessageA(d, id, EM_SETSEL, 0, -1);
}

// Reads the control id, Send To, popup and status texts; false (and the edit
// selected) when the id or Send To is not a number.
bool readWide(HWND d, Work* w) {
    uint16_t controlId;
    if (!cc::ParseControlId(itemText(d, ID_ID), &controlId)) {
        refuse(d, ID_ID, "CCBtn Id must be integer or #define to integer");
        return false;
    }
    // Both numbers are checked before the first Merge and before w->id is set, so a false result
    // leaves Work's list and id unchanged.
    std::string s = itemText(d, ID_SENDTO);
    uint32_t n;
    if (!s.empty()) {
        if (!parseInt(s, &n)) {
            refuse(d, ID_SENDTO, "SendTo ID must be integer or #define to integer");
            return false;
        }
        ListPair p;
        p.code = 0xB0;
        p.value = n;
        w->list.Merge(p);
    }
    for (auto [id, code] : {std::pair<int, uint32_t>{ID_POPUP, 0xD0}, {ID_STATUS, 0xC0}}) {
        std::string t = itemText(d, id);
        if (t.empty()) continue;
        ListPair p;
        // A number is stored under the plain code, other text as a string with 0x100 added: popup
        // text 300 gives code 0xD0 with value 300, "Open file" gives code 0x1D0.
        if (parseInt(t, &n)) {
            p.code = code;
            p.value = n;
        } else {
            p.code = code | 0x100;
            p.isString = true;
            p.str = t;
        }
        w->list.Merge(p);
    }
    w->id = controlId;
    return true;
}

// The record's style takes the window bits and the low half of the control word. The high half
// travels in the property string through styleHigh, so that must be set before Write. The copy
// includes the terminator, so Write's result has to be shorter than szText.
void writeBack(Work* w) {
    CCSTYLEA* r = w->record;
    r->wReserved1 = w->id;
    w->list.styleHigh = w->control >> 16;
    r->flStyle = (w->window & 0xFFFF0000u) | (w->control & 0xFFFF);
    std::string out = w->list.Write(sizeof r->szText);
    std::memcpy(r->szText, out.c_str(), out.size() + 1);
}

WNDPROC g_listProc = nullptr;

}  // namespace

// Replaces the window procedure of the value column so that the other two columns scroll with it.
// The original procedure is kept as a window property, with g_listProc as the fallback when the
// property is absent.
extern "C" LRESULT CALLBACK LBWndProc(HWND lb, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC orig = reinterpret_cast<WNDPROC>(GetPropA(lb, "pushkit list proc"));
    if (!orig) orig = g_listProc;
    if (msg == WM_VSCROLL) {
        HWND d = GetParent(lb);
        for (int id : {ID_COL_NAME, ID_COL_STATES}) SendDlgItemMessageA(d, id, WM_VSCROLL, wp, lp);
        LRESULT r = orig ? CallWindowProcA(orig, lb, msg, wp, lp) : 0;
        // After the scroll, the value column's real top row is copied to the other two, so the
        // three end on the same row even if they handled the message differently.
        LRESULT top = CallWindowProcA(orig, lb, LB_GETTOPINDEX, 0, 0);
        for (int id : {ID_COL_NAME, ID_COL_STATES}) SendDlgItemMessageA(d, id, LB_SETTOPINDEX, top, 0);
        return r;
    }
    // Window properties should be removed before the window is gone. orig was read at the top, so
    // the message still reaches the original procedure below.
    if (msg == WM_NCDESTROY && orig) {
        SetWindowLongPtrA(lb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(orig));
        RemovePropA(lb, "pushkit list proc");
    }
    return orig ? CallWindowProcA(orig, lb, msg, wp, lp) : DefWindowProcA(lb, msg, wp, lp);
}

extern "C" INT_PTR CALLBACK CCStyleDlgProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer. Some messages arrive earlier, which is why
    // the handlers below test it.
    auto* w = reinterpret_cast<Work*>(GetWindowLongPtrA(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(d, DWLP_USER, lp);
        w = reinterpret_cast<Work*>(lp);
        w->grey = CreateSolidBrush(kGrey);
        HWND lb = GetDlgItem(d, ID_COL_VALUE);
        WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(lb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LBWndProc)));
        SetPropA(lb, "pushkit list proc", reinterpret_cast<HANDLE>(old));
        g_listProc = old;
        // The positioners of the bitmap pane, when the positioner library is there.
        WNDCLASSA pc{};
        if (w->positioners && GetClassInfoA(nullptr, "ctlplacer", &pc)) {
            HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
            for (auto& s : kSliders) {
                HWND edit = GetDlgItem(d, s.id + 1);
                RECT er;
                GetWindowRect(edit, &er);
                // Converts the rectangle from screen to client coordinates, treating it as two
                // points. The positioner is a child of the dialog and needs its place in those
                // coordinates.
                MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&er), 2);
                HWND pos = CreateWindowExA(0, "ctlplacer", s.text, WS_CHILD | WS_VISIBLE | CCPS_OUTOFVIEW_STYLE, er.left, er.top, 4, 4, d,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), pk::g.module, nullptr);
                if (pos) {
                    SendMessageA(pos, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
                    SendMessageA(pos, WM_INITDIALOG, 0, 0);  // connects its edit now: the dialog has started
                }
            }
        } else {
            // Without positioners the edits get their starting numbers here: 0 for the cell's
            // column and row, 1 for the two counts and the glyph.
            for (auto& s : kSliders) SetDlgItemInt(d, s.id + 1, s.id == 620 || s.id == 630 ? 0 : 1, FALSE);
        }
        load(d, w);
        return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (!w) return FALSE;
        // A dialog procedure returns the brush itself for the colour messages. Both brushes remain
        // Work's, so they must live until WM_DESTROY.
        if (reinterpret_cast<HWND>(lp) == GetDlgItem(d, 436) && w->swatch) return reinterpret_cast<INT_PTR>(w->swatch);
        SetBkColor(reinterpret_cast<HDC>(wp), kGrey);
        return reinterpret_cast<INT_PTR>(w->grey);
    case WM_HSCROLL: {
        if (!w) return FALSE;
        HWND bar = reinterpret_cast<HWND>(lp);
        int pos = GetScrollPos(bar, SB_CTL);
        switch (LOWORD(wp)) {
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 16; break;
        case SB_PAGERIGHT: pos += 16; break;
        case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = HIWORD(wp); break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = 255; break;
        default: return TRUE;
        }
        // From 255 a page left would land on 239. Going to 240 instead keeps further steps on
        // multiples of 16: 224, 208 and so on down to 0.
        if (LOWORD(wp) == SB_PAGELEFT && GetScrollPos(bar, SB_CTL) == 255) pos = 240;
        SetScrollPos(bar, SB_CTL, std::clamp(pos, 0, 255), TRUE);
        showColour(d, w);
        w->pending = true;
        return TRUE;
    }
    case WM_COMMAND: {
        if (!w) return FALSE;
        int id = LOWORD(wp);
        int code = HIWORD(wp);
        if (w->loading) return FALSE;
        if ((id >= 204 && id <= 241) || (id >= 250 && id <= 254)) {
            readFlags(d, w);
            // Keeps the initial-state pair opposite to each other: checking 212 clears ID_INIT_UP
            // and clearing it checks ID_INIT_UP.
            if (id == 212) CheckDlgButton(d, ID_INIT_UP, IsDlgButtonChecked(d, 212) ? BST_UNCHECKED : BST_CHECKED);
            applyStyleToTest(d, w);
            return TRUE;
        }
        switch (id) {
        case ID_INIT_UP:
            CheckDlgButton(d, 212, BST_UNCHECKED);
            readFlags(d, w);
            return TRUE;
        case ID_STATE_UP: case ID_STATE_SELD: case ID_STATE_GRAY:
            updateApply(d);
            return TRUE;
        case ID_ATTRS:
            if (code == LBN_SELCHANGE) showPane(d);
            return TRUE;
        case ID_TEST_UP: case ID_TEST_DOWN: case ID_TEST_GRAY: case ID_TEST_CHECKED: {
            HWND t = GetDlgItem(d, ID_TEST);
            if (id == ID_TEST_DOWN) SendMessageA(t, BM_SETSTATE, IsDlgButtonChecked(d, id), 0);
            if (id == ID_TEST_UP && IsDlgButtonChecked(d, id)) { SendMessageA(t, BM_SETSTATE, 0, 0); SendMessageA(t, BM_SETCHECK, 0, 0); }
            if (id == ID_TEST_GRAY) EnableWindow(t, !IsDlgButtonChecked(d, id));
            if (id == ID_TEST_CHECKED) SendMessageA(t, BM_SETCHECK, IsDlgButtonChecked(d, id), 0);
            return TRUE;
        }
        case ID_COL_NAME: case ID_COL_STATES: case ID_COL_VALUE:
            // A click in one column selects the row in all three, so Delete and Edit can take the
            // row from the name column alone.
            if (code == LBN_SELCHANGE) selectRow(d, static_cast<int>(SendDlgItemMessageA(d, id, LB_GETCURSEL, 0, 0)));
            return TRUE;
        case ID_APPLY:
            apply(d, w);
            return TRUE;
        case ID_DELETE: {
            LRESULT row = SendDlgItemMessageA(d, ID_COL_NAME, LB_GETCURSEL, 0, 0);
            if (row < 0 || static_cast<size_t>(row) >= w->list.pairs().size()) return TRUE;
            // The code is copied before Remove, because the entry at this index is gone afterwards
            // and the test button still needs the code for its reset.
            uint32_t c = w->list.pairs()[static_cast<size_t>(row)].code;
            w->list.Remove(static_cast<size_t>(row));
            if (c & 0xF) SendDlgItemMessageA(d, ID_TEST, CCBM_RESETATTR, c, 0);
            fillList(d, w);
            return TRUE;
        }
        case ID_EDIT: {
            LRESULT row = SendDlgItemMessageA(d, ID_COL_NAME, LB_GETCURSEL, 0, 0);
            if (row < 0 || static_cast<size_t>(row) >= w->list.pairs().size()) return TRUE;
            const ListPair& p = w->list.pairs()[static_cast<size_t>(row)];
            if (p.code & 0xF) {
                w->loading = true;
                loadPairIntoPane(d, p);
                showPane(d);
                showColour(d, w);
                updateApply(d);
                w->loading = false;
            }
            return TRUE;
        }
        case ID_SIZE:
            // Toggles the style on the test button only; w->control is not touched, so it does not
            // reach the record from here.
            SendDlgItemMessageA(d, ID_TEST, CCBM_STYLEOP, CCOP_TOGGLE, static_cast<LPARAM>(CCBS_EX_SELFDRAG));
            return TRUE;
        case IDOK: {
            if (w->pending) {
                int a = pk::ScriptedMessageBox(d, "Apply before exiting?", "CCBtn", MB_YESNOCANCEL | MB_ICONQUESTION);
                if (a == IDCANCEL) return TRUE;
                if (a == IDNO) {
                    EndDialog(d, 0);
                    return TRUE;
                }
                apply(d, w);
            }
            // The flags are read again, then the id and texts. If readWide refuses one, the dialog
            // stays open and the record has not been written.
            readFlags(d, w);
            if (!readWide(d, w)) return TRUE;
            writeBack(w);
            EndDialog(d, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(d, 0);
            return TRUE;
        default:
            // Any change in a pane is a pending change until applied.
            if (id >= 400 && id < 500 && (code == EN_CHANGE || code == BN_CLICKED || code == LBN_SELCHANGE)) w->pending = true;
            if (id >= 600 && id < 650 && code == 4) w->pending = true;  // a positioner of the bitmap pane changed
            if (id == ID_TEXT && code == EN_CHANGE) w->pending = true;
            return FALSE;
        }
    }
    case WM_DESTROY:
        if (w) {
            if (w->grey) DeleteObject(w->grey);
            if (w->swatch) DeleteObject(w->swatch);
            w->grey = w->swatch = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}

extern "C" BOOL WINAPI CCStyleDlg(HWND parent, LPCCSTYLEA record) {
    if (!record) return FALSE;
    Work w;
    w.record = record;
    w.control = (record->flStyle & 0xFFFF) | (record->flExtStyle & 0xFFFF0000u);
    w.window = record->flStyle & 0xFFFF0000u;
    w.id = record->wReserved1;
    w.list.Read(record->szText, sizeof record->szText);  // at most the record's 256 characters
    // A nonzero high half from the property string wins over flExtStyle; it is also the place
    // where writeBack stores it.
    if (w.list.styleHigh) w.control = (w.control & 0xFFFF) | (w.list.styleHigh << 16);
    // The positioner library for the dialog's sliders.
    w.positioners = LoadLibraryA("ctlplacer.dll");
    if (!w.positioners) pk::ScriptedMessageBox(parent, "Could not load ctlplacer.DLL", "CCBtn", MB_OK | MB_ICONEXCLAMATION);
    INT_PTR r = DialogBoxParamA(pk::g.module, MAKEINTRESOURCEA(10), parent, CCStyleDlgProc, reinterpret_cast<LPARAM>(&w));
    // The modal call has returned, so the positioner windows are destroyed by now. Unloading the
    // library earlier would remove the code behind their window procedure.
    if (w.positioners) FreeLibrary(w.positioners);
    // Only the OK path ends the dialog with 1. Cancelling gives 0 and a dialog that could not be
    // created gives 0 or -1, so each of these returns FALSE.
    return r == 1;
}
