// The positioner's design-time style dialog: window and control style bits, range,
// format, parts and text, written back into the dialog editor's record.
#include <windows.h>
#include <custcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ccpairlist.h"
#include "ctlplacer_internal.h"

namespace {

struct Work {
    CCSTYLEA* record = nullptr;
    uint32_t control = 0;  // CCPS_* low half, E0 high half
    uint32_t window = 0;   // window style bits: the style's high half, the extended style's low half
    uint16_t id = 0;       // the control id, from and to the record's reserved word
    cc::PosPairList list;
};

const struct { int id; uint32_t bit; } kWindowBits[] = {
    {250, WS_VISIBLE}, {251, WS_DISABLED}, {252, WS_GROUP}, {253, WS_TABSTOP}, {254, WS_CLIPSIBLINGS}};
const struct { int id; uint32_t bit; } kFlags[] = {
    {300, CCPS_AUTOUPDATE}, {301, CCPS_AUTODISABLE}, {302, CCPS_FASTCURSOR},
    {303, CCPS_LIVEMSGS},   {304, CCPS_CLIPCURSOR},  {306, CCPS_AUTOALIGN}};
const char* const kParts[] = {"Edit\t(+1)",      "ScrollBar\t(+2)",  "Btn: ++\t(+3)",    "Btn: --\t(+4)",
                              "Btn: To Def\t(+5)", "Btn: To Min\t(+6)", "Btn: To Max\t(+7)"};
const int kIdEdit = 116;
const struct { int id; uint32_t code; } kEdits[] = {{350, 0x150}, {352, 0x160}, {351, 0x170}, {354, 0x180}, {353, 0x140}};

void load(HWND d, Work* w) {
    for (auto& b : kWindowBits) CheckDlgButton(d, b.id, (w->window & b.bit) ? BST_CHECKED : BST_UNCHECKED);
    for (auto& f : kFlags) CheckDlgButton(d, f.id, (w->control & f.bit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, (w->control & CCPS_WRAP) ? 321 : 320, BST_CHECKED);
    HWND parts = GetDlgItem(d, 101);
    const cc::ListPair* mask = w->list.Find(0x30);
    uint32_t m = mask ? mask->value : 0xFFFF;
    for (int i = 0; i < 7; ++i) {
        SendMessageA(parts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kParts[i]));
        SendMessageA(parts, LB_SETSEL, (m >> i) & 1, i);
    }
    for (auto& e : kEdits) {
        const cc::ListPair* p = w->list.Find(e.code);
        SetDlgItemTextA(d, e.id, p && p->isString ? p->str.c_str() : "");
    }
    const cc::ListPair* t = w->list.Find(0x171);
    SetDlgItemTextA(d, 118, t ? t->str.c_str() : "");
    const cc::ListPair* a = w->list.Find(0x77);
    uint32_t align = a ? a->value : 0;
    CheckDlgButton(d, align == 1 ? 323 : align == 2 ? 324 : 322, BST_CHECKED);
    SetDlgItemInt(d, kIdEdit, w->id, FALSE);
}

// The control id edit; false (with a message and the edit selected) when it does
// not hold a number.
bool readId(HWND d, Work* w) {
    char buf[64] = {};
    GetDlgItemTextA(d, kIdEdit, buf, sizeof buf);
    if (cc::ParseControlId(buf, &w->id)) return true;
    cp::ScriptedMessageBox(d, "Id must be integer or #define to integer", "ctlplacer", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(d, kIdEdit));
    SendDlgItemMessageA(d, kIdEdit, EM_SETSEL, 0, -1);
    return false;
}

void store(HWND d, Work* w) {
    for (auto& b : kWindowBits) {
        if (IsDlgButtonChecked(d, b.id)) w->window |= b.bit;
        else w->window &= ~b.bit;
    }
    w->control &= ~0xFFFFu;
    for (auto& f : kFlags)
        if (IsDlgButtonChecked(d, f.id)) w->control |= f.bit;
    if (IsDlgButtonChecked(d, 321)) w->control |= CCPS_WRAP;
    uint32_t m = 0;
    for (int i = 0; i < 7; ++i)
        if (SendDlgItemMessageA(d, 101, LB_GETSEL, i, 0) > 0) m |= 1u << i;
    cc::ListPair mask;
    mask.code = 0x30;
    mask.value = m;
    w->list.Set(mask);
    for (auto& e : kEdits) {
        char buf[128] = {};
        GetDlgItemTextA(d, e.id, buf, sizeof buf);
        cc::ListPair p;
        p.code = e.code;
        p.isString = true;
        p.str = buf;  // an empty edit leaves the pair without a value: not written
        w->list.Set(p);
    }
    char text[128] = {};
    GetDlgItemTextA(d, 118, text, sizeof text);
    cc::ListPair t;
    t.code = 0x171;
    t.isString = true;
    t.str = text;
    w->list.Set(t);
    cc::ListPair a;
    a.code = 0x77;
    a.value = IsDlgButtonChecked(d, 323) ? 1 : IsDlgButtonChecked(d, 324) ? 2 : 0;
    w->list.Set(a);
    w->list.styleHigh = w->control >> 16;
    CCSTYLEA* r = w->record;
    r->wReserved1 = w->id;
    r->flStyle = (w->window & 0xFFFF0000u) | (w->control & 0xFFFF);
    // The extended style's high half holds the control style's high half, which the text
    // carries as E0; only its low half comes from the window bits.
    r->flExtStyle = (r->flExtStyle & 0xFFFF0000u) | (w->window & 0xFFFF);
    std::string out = w->list.Write(sizeof r->szText);
    std::memcpy(r->szText, out.c_str(), out.size() + 1);
}

}  // namespace

extern "C" INT_PTR CALLBACK CCStyleDlgProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
    auto* w = reinterpret_cast<Work*>(GetWindowLongPtrA(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(d, DWLP_USER, lp);
        load(d, reinterpret_cast<Work*>(lp));
        return TRUE;
    case WM_COMMAND:
        if (!w) return FALSE;
        if (LOWORD(wp) == IDOK) {
            if (!readId(d, w)) return TRUE;
            store(d, w);
            EndDialog(d, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(d, 0);
            return TRUE;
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
    w.window = (record->flStyle & 0xFFFF0000u) | (record->flExtStyle & 0xFFFF);
    w.id = record->wReserved1;
    w.list.Defaults();
    w.list.Read(record->szText, sizeof record->szText);  // at most the record's 256 characters
    if (w.list.styleHigh) w.control = (w.control & 0xFFFF) | (w.list.styleHigh << 16);
    INT_PTR r = DialogBoxParamA(cp::g.module, MAKEINTRESOURCEA(10), parent, CCStyleDlgProc, reinterpret_cast<LPARAM>(&w));
    return r == 1;
}
