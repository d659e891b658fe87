// The registry's list filling and its two browsers: a modal dialog with the
// records of a kind (and, for the thumbnail browser, the chosen record's picture).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "registry_internal.h"
#include "transfer.h"
#include "vlmhive.h"

using namespace vlmhive;

namespace {

// Fills list controls with a kind's records and runs the two template browsers on one shared modal
// dialog. Both browsers load the records into a Browser, get a number from runBrowser, and then
// read that record from the database. The lock is held only around database access, so the dialog,
// the window messages and the callbacks run without it.
constexpr int kList = 100, kPicture = 101;
constexpr int kCellW = 136, kCellH = 102;

// Lives on the caller's stack while the modal dialog uses it through a pointer. List line i,
// records[i] and, when filled, pictures[i] belong together; chosen stays -1 until a line is
// accepted.
struct Browser {
    int32_t kind;
    std::vector<Entry> records;
    std::vector<HBITMAP> pictures;  // the thumbnail browser's, one per record
    int chosen = -1;
};

HBITMAP thumbnail(int32_t kind, int32_t number, RegThumbnailCallback cb) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kCellW;
    // A negative height makes the bitmap top-down, so its first row in memory is the top one.
    bi.bmiHeader.biHeight = -kCellH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The handle fits the 32-bit field because Windows keeps GDI handles within 32 significant
    // bits, even in 64-bit programs.
    RegThumbnailRequest req{uint32_t(kind), uint32_t(number), 0, kCellW, kCellH,
                            uint32_t(reinterpret_cast<uintptr_t>(bmp))};
    if (cb) cb(kind, number, &req);
    return bmp;
}

// The browser's dialog: a list, a picture, OK and Cancel.
DialogTemplate dialogTemplate(bool picture) {
    DialogTemplate t(L"Templates", short(picture ? 260 : 170), 150);
    // The list has no LBS_SORT, so its lines keep the order of records and a line index can be
    // used directly. LBS_NOTIFY is needed for the selection and double-click messages.
    t.item(WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 5, 5, 160, 120, kList, 0x0083, L"");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 130, 50, 14, IDOK, 0x0080, L"OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 60, 130, 50, 14, IDCANCEL, 0x0080, L"Cancel");
    if (picture) t.item(SS_BITMAP, 170, 5, 85, 64, kPicture, 0x0082, L"");
    return t;
}

INT_PTR CALLBACK browserProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier must not use
    // it.
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(w, DWLP_USER, lp);
        b = reinterpret_cast<Browser*>(lp);
        for (auto& e : b->records) SendDlgItemMessageA(w, kList, LB_ADDSTRING, 0, LPARAM(Line(e).c_str()));
        SendDlgItemMessageA(w, kList, LB_SETCURSEL, 0, 0);
        if (!b->pictures.empty())
            SendDlgItemMessageA(w, kPicture, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(b->pictures[0]));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == kList && HIWORD(wp) == LBN_SELCHANGE && b && !b->pictures.empty()) {
            int i = int(SendDlgItemMessageA(w, kList, LB_GETCURSEL, 0, 0));
            if (i >= 0 && i < int(b->pictures.size()))
                SendDlgItemMessageA(w, kPicture, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(b->pictures[size_t(i)]));
        }
        if (LOWORD(wp) == IDOK || (LOWORD(wp) == kList && HIWORD(wp) == LBN_DBLCLK)) {
            int i = int(SendDlgItemMessageA(w, kList, LB_GETCURSEL, 0, 0));
            // With an empty list the selection is -1, so OK leaves chosen at -1 and counts as a
            // cancel.
            if (b && i >= 0 && i < int(b->records.size())) b->chosen = b->records[size_t(i)].number;
            EndDialog(w, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(w, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The chosen number, or -1: the scripted answer, else the dialog's.
int32_t runBrowser(HWND owner, Browser& b, bool picture) {
    int32_t scripted;
    // A scripted number is returned without checking it against the list; if no such record
    // exists, the callers' later read fails and they return 0.
    if (ScriptedAnswer(scripted)) return scripted;
    DialogTemplate t = dialogTemplate(picture);
    HWND o = owner && IsWindow(owner) ? owner : nullptr;
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), o, browserProc, reinterpret_cast<LPARAM>(&b));
    return b.chosen;
}

}  // namespace

std::string vlmhive::PlatformProgramFolder() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so no folder is taken from it.
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string s(exe, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

extern "C" {

int32_t RegFillList(void* control, int32_t kind, int32_t, int32_t) {
    HWND c = static_cast<HWND>(control);
    if (!c || !IsWindow(c)) return 0;
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    // A control of any other class is handled as a list box.
    bool combo = _stricmp(cls, "ComboBox") == 0;
    std::vector<Entry> recs;
    {
        // The lock ends before messages are sent, so a control owned by a thread waiting for the
        // lock cannot cause a deadlock.
        std::lock_guard<std::recursive_mutex> g(Lock());
        recs = Records(kind);
    }
    SendMessageA(c, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (auto& e : recs) SendMessageA(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(Line(e).c_str()));
    return int32_t(recs.size());
}

int32_t RegChooseTemplate(void* owner, int32_t kind, int32_t, RegChoice* choice) {
    if (!choice) return 0;
    Browser b;
    b.kind = kind;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        b.records = Records(kind);
    }
    int32_t n = runBrowser(static_cast<HWND>(owner), b, false);
    if (n < 0) return 0;
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::string d;
    int32_t size = 0;
    // The record is read afresh after the dialog and may have gone meanwhile. The choice is filled
    // only after this read succeeds, and its data then belongs to the caller.
    void* data = Read(kind, n, &d, &size);
    if (!data) return 0;
    std::memset(choice, 0, sizeof *choice);
    choice->number = n;
    choice->size = size;
    choice->data = data;
    std::memcpy(choice->name, d.c_str(), d.size() + 1);
    return 1;
}

int32_t RegBrowse(void* owner, int32_t kind, int32_t, RegThumbnailCallback thumb, RegSelectCallback select) {
    Browser b;
    b.kind = kind;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        b.records = Records(kind);
    }
    // A picture is kept for each record even if its bitmap is null, so that the indexes stay
    // matched.
    for (auto& e : b.records) b.pictures.push_back(thumbnail(kind, e.number, thumb));
    int32_t n = runBrowser(static_cast<HWND>(owner), b, true);
    // Deleted only after the dialog has closed, since its picture control shows these bitmaps.
    for (HBITMAP p : b.pictures)
        if (p) DeleteObject(p);
    if (n < 0) return 0;
    int32_t size = 0;
    void* data;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        data = Read(kind, n, nullptr, &size);
    }
    if (!data) return 0;
    if (select) {
        // The data is freed as soon as the callback returns, so a callback that needs it longer
        // must copy it.
        select(kind, n, data, size);
        RegFreeMem(data);
        return 1;
    }
    return HandOver(static_cast<HWND>(owner), kind, n, data, size) ? 1 : 0;
}

}  // extern "C"
