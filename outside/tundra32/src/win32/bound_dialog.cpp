// Data-bound dialogs: combo boxes filled from LISTBOXDATA, controls from the
// IDIALOGDATA records and the settings file, written back on OK.
#include "bound_dialog.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit_log.h"
#include "tundra32_tabs.h"

namespace tundra {
namespace {

// The window property under which a dialog's BoundDialog is found again on each message.
const char kProp[] = "TundraBoundDialog";
constexpr UINT kPositionerGet = 0x520, kPositionerSet = 0x521;
constexpr WPARAM kTypeInt32 = 0, kTypeDouble = 0x900;
constexpr int kDoubleStep = 10;  // the positioners of a list lie 10 ids apart
const WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

// A resource of the module as bytes, language 1033 first.
bool resourceBytes(HINSTANCE module, LPCSTR type, LPCSTR name, const void*& data, size_t& size) {
    // The two calls take type and name in opposite order. The second accepts whatever language the
    // system's own search finds.
    HRSRC r = FindResourceExA(module, type, name, kLanguage);
    if (!r) r = FindResourceA(module, name, type);
    if (!r) return false;
    HGLOBAL g = LoadResource(module, r);
    // The bytes belong to the loaded module: they are not freed, and the pointer is good only
    // while the module stays loaded.
    data = g ? LockResource(g) : nullptr;
    size = SizeofResource(module, r);
    return data != nullptr;
}

std::string className(HWND w) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}
bool isClass(HWND w, const char* name) { return _stricmp(className(w).c_str(), name) == 0; }

std::string windowText(HWND w) {
    int n = GetWindowTextLengthA(w);
    // One extra byte holds the closing zero. The reported length can exceed the real one, so the
    // string is then cut to what was copied.
    std::string s(size_t(n > 0 ? n : 0) + 1, '\0');
    int got = GetWindowTextA(w, s.data(), int(s.size()));
    s.resize(size_t(got > 0 ? got : 0));
    return s;
}

// The value stored under the record's key, or its default.
std::string storedValue(const BindingRecord& r) {
    if (r.file.empty()) return r.value;
    std::string path = SettingsPath(r.file.c_str());
    std::vector<char> buf(512);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(r.section.c_str(), r.key.c_str(), r.value.c_str(), buf.data(),
                                           DWORD(buf.size()), path.c_str());
        // A cut value returns the buffer size less one, so a length close to the size means a
        // retry with twice the room. With 512 bytes, 509 characters are accepted and 510 or 511
        // lead to 1024. At 65536 the text is taken as it is.
        if (n + 2 < buf.size() || buf.size() >= 65536) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

namespace {

void writeValue(const BindingRecord& r, const std::string& text) {
    if (r.file.empty()) return;
    WritePrivateProfileStringA(r.section.c_str(), r.key.c_str(), text.c_str(), SettingsPath(r.file.c_str()).c_str());
}

// The low two style bits hold the combo kind, and the drop-down list is the one with both set.
bool isDropList(HWND combo) { return (GetWindowLongA(combo, GWL_STYLE) & 3) == CBS_DROPDOWNLIST; }

void setText(HWND c, const BindingRecord& r, const std::string& value) {
    std::string v = CutText(value, r.size);
    if (isClass(c, "ComboBox")) {
        // The search covers the whole list from its start and ignores case. A text not in the list
        // goes into the edit field, but a drop-down list has none and keeps its selection.
        LRESULT i = SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(v.c_str()));
        if (i != CB_ERR) SendMessageA(c, CB_SETCURSEL, WPARAM(i), 0);
        else if (!isDropList(c)) SetWindowTextA(c, v.c_str());
        if (r.size > 1) SendMessageA(c, CB_LIMITTEXT, r.size, 0);
        return;
    }
    if (r.size > 1 && isClass(c, "Edit")) SendMessageA(c, EM_LIMITTEXT, r.size, 0);
    SetWindowTextA(c, v.c_str());
}

void setCheck(HWND dialog, int id, bool on) {
    if (GetDlgItem(dialog, id)) CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The value has 32 bits, so at most 32 boxes are used and no shift reaches 32. Sizes 0 and 1 give
// one box, 8 gives 8 and 40 gives 32.
int hexBoxes(const BindingRecord& r) { return r.size > 1 ? (r.size > 32 ? 32 : r.size) : 1; }

// Puts one record's value into its control or controls. Ids the template lacks are passed over, so
// a binding may name more controls than the dialog has.
void apply(HWND dialog, const BindingRecord& r) {
    HWND c = GetDlgItem(dialog, r.control);
    switch (r.kind) {
    case kBindText:
    case kBindEditText:
        if (c) setText(c, r, storedValue(r));
        break;
    case kBindCheck:
        setCheck(dialog, r.control, CheckIsOn(storedValue(r)));
        break;
    case kBindHex: {
        uint32_t v = HexValue(storedValue(r));
        // A single number on a control that is not a button is shown as text. Otherwise its bits
        // go to check boxes.
        if (r.size <= 1 && c && !isClass(c, "Button")) {
            SetWindowTextA(c, HexText(v).c_str());
            break;
        }
        // With control 100, size 4 and the value 0x5, boxes 100 and 102 are checked and 101 and
        // 103 cleared.
        for (int k = 0; k < hexBoxes(r); ++k) setCheck(dialog, r.control + k, (v >> k) & 1);
        break;
    }
    case kBindNumber: {
        if (!c) break;
        int32_t v = int32_t(std::strtol(storedValue(r).c_str(), nullptr, 10));
        if (isClass(c, "Edit")) SetDlgItemInt(dialog, r.control, UINT(v), TRUE);
        else SendMessageA(c, kPositionerSet, kTypeInt32, LPARAM(&v));
        break;
    }
    case kBindDoubles: {
        DoubleList list = ParseDoubles(storedValue(r), r.size);
        for (size_t k = 0; k < list.values.size(); ++k) {
            // Control 200 with size 3 reaches the windows 200, 210 and 220.
            HWND p = GetDlgItem(dialog, int(r.control + k * kDoubleStep));
            double d = list.values[k];
            // An absent entry leaves its positioner at the value it already has.
            if (p && list.present[k]) SendMessageA(p, kPositionerSet, kTypeDouble, LPARAM(&d));
        }
        break;
    }
    default:  // colour lists and the other kinds carry nothing the toolkit shows
        break;
    }
}

// A picture picker answers the list box's selection messages; the dialog's own
// procedure makes it, so it is filled after the procedure's WM_INITDIALOG.
constexpr UINT kPickerSelect = 0x186, kPickerSelected = 0x188;

void applyPicker(HWND dialog, const BindingRecord& r) {
    if (r.kind != kBind306) return;
    if (HWND c = GetDlgItem(dialog, r.control))
        SendMessageA(c, kPickerSelect, WPARAM(std::strtol(storedValue(r).c_str(), nullptr, 10)), 0);
}

// The reverse of apply, for records tied to a file. Records that only give defaults have no key to
// write.
void store(HWND dialog, const BindingRecord& r) {
    if (r.file.empty()) return;
    HWND c = GetDlgItem(dialog, r.control);
    switch (r.kind) {
    case kBindText:
    case kBindEditText:
        if (c) writeValue(r, CutText(windowText(c), r.size));
        break;
    case kBindCheck:
        // The stored value is read again before it is overwritten, because its form decides how
        // the new state is spelled.
        if (c) writeValue(r, CheckText(checked(dialog, r.control), storedValue(r), r.value));
        break;
    case kBindHex: {
        if (r.size <= 1 && c && !isClass(c, "Button")) {
            // Parsing and printing again brings typed text into one form: "ff" is written as
            // "0xFF", and text that is no number as "0x0".
            writeValue(r, HexText(HexValue(windowText(c))));
            break;
        }
        // A box the template lacks keeps its bit.
        uint32_t v = HexValue(storedValue(r));
        bool any = false;
        for (int k = 0; k < hexBoxes(r); ++k) {
            if (!GetDlgItem(dialog, r.control + k)) continue;
            any = true;
            v = checked(dialog, r.control + k) ? v | (1u << k) : v & ~(1u << k);
        }
        // With none of the boxes in the dialog nothing was read, so the key is left untouched.
        if (any) writeValue(r, HexText(v));
        break;
    }
    case kBindNumber: {
        if (!c) break;
        int32_t v = 0;
        if (isClass(c, "Edit")) v = int32_t(GetDlgItemInt(dialog, r.control, nullptr, TRUE));
        else SendMessageA(c, kPositionerGet, kTypeInt32, LPARAM(&v));
        writeValue(r, std::to_string(v));
        break;
    }
    case kBindDoubles: {
        DoubleList list = ParseDoubles(storedValue(r), r.size);
        bool any = false;
        for (size_t k = 0; k < list.values.size(); ++k) {
            HWND p = GetDlgItem(dialog, int(r.control + k * kDoubleStep));
            if (!p) continue;
            // The stored number goes in first, so it stands if the window leaves d unchanged.
            double d = list.values[k];
            SendMessageA(p, kPositionerGet, kTypeDouble, LPARAM(&d));
            list.values[k] = d;
            any = true;
        }
        if (any) writeValue(r, DoublesText(list.values));
        break;
    }
    case kBind306: {
        if (!c) break;
        LRESULT chosen = SendMessageA(c, kPickerSelected, 0, 0);
        // A negative answer is no selection and leaves the stored choice in place.
        if (chosen >= 0) writeValue(r, std::to_string(chosen));
        break;
    }
    default:
        break;
    }
}

void fillLists(HWND dialog, HINSTANCE module) {
    // Only direct children are visited. The id doubles as the resource name, so it must be from 1
    // to 0xFFFF.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        if (id <= 0 || id > 0xFFFF || !isClass(c, "ComboBox")) continue;
        const void* data;
        size_t size;
        if (!resourceBytes(module, "LISTBOXDATA", MAKEINTRESOURCEA(id), data, size)) continue;
        // A combo box is emptied only once its list is found, so one without a list keeps its
        // items.
        SendMessageA(c, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : ParseListData(data, size)) SendMessageA(c, CB_ADDSTRING, 0, LPARAM(item.c_str()));
    }
}

}  // namespace

DialogBinding LoadBinding(HINSTANCE instance, LPCSTR templateName, bool* found) {
    const void* data;
    size_t size;
    bool has = templateName && resourceBytes(instance, "IDIALOGDATA", templateName, data, size);
    if (found) *found = has;
    return has ? ParseDialogData(data, size) : DialogBinding{};
}

BoundDialog* BoundDialogOf(HWND window) { return static_cast<BoundDialog*>(GetPropA(window, kProp)); }

void StoreBinding(HWND dialog, const DialogBinding& binding) {
    for (const BindingRecord& r : binding.records) store(dialog, r);
}

// Messages that arrive before WM_INITDIALOG find no record and get FALSE. From then on the record
// is found through the window property.
INT_PTR CALLBACK BoundDialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    BoundDialog* b = BoundDialogOf(w);
    if (msg == WM_INITDIALOG) {
        b = reinterpret_cast<BoundDialog*>(lp);
        if (!b) return FALSE;
        b->window = w;
        if (b->taken) *b->taken = true;
        // The flag lives on the creator's stack, so the pointer is dropped as soon as it has been
        // set.
        b->taken = nullptr;
        SetPropA(w, kProp, b);
        // Copied because the procedure below may destroy the window and with it b. The IsWindow
        // tests after the call guard the later reads for the same reason.
        bool bind = b->bind;
        if (bind) {
            // Lists come before values, since setText selects an item by searching the list. Both
            // precede the procedure, which therefore starts with filled controls.
            fillLists(w, b->instance);
            for (const BindingRecord& r : b->binding.records) apply(w, r);
        }
        // The procedure gets the caller's own parameter, as lp carries the BoundDialog here.
        INT_PTR r = b->procedure ? b->procedure(w, msg, wp, b->parameter) : TRUE;
        if (bind && IsWindow(w))
            for (const BindingRecord& rec : b->binding.records) applyPicker(w, rec);
        if (bind && IsWindow(w)) SendMessageA(w, TUNDRA_WM_BOUND, 0, 0);
        return r;
    }
    if (!b) return FALSE;
    bool ok = msg == WM_COMMAND && LOWORD(wp) == IDOK && HIWORD(wp) == BN_CLICKED;
    bool cancel = msg == WM_COMMAND && LOWORD(wp) == IDCANCEL && HIWORD(wp) == BN_CLICKED;
    // The procedure may end or destroy the dialog: nothing of b is read after it.
    if (ok && b->storeOnOk) StoreBinding(w, b->binding);
    DLGPROC proc = b->procedure;
    bool modal = b->modal;
    INT_PTR r = proc ? proc(w, msg, wp, lp) : FALSE;
    // Without a procedure nobody else would end a modal dialog, so OK and Cancel do it here with
    // their id as the result.
    if (!proc && modal && (ok || cancel)) {
        EndDialog(w, LOWORD(wp));
        return TRUE;
    }
    // This is the last message a window gets, so the record is freed here, after the procedure has
    // seen it. The property goes first, so that it never points to freed memory.
    if (msg == WM_NCDESTROY) {
        RemovePropA(w, kProp);
        delete b;
    }
    return r;
}

}  // namespace tundra

using namespace tundra;

extern "C" intptr_t TundraBoundDialog(void* instance, const char* templateName, void* parent, void* procedure,
                                      intptr_t parameter, int32_t modeless, int32_t) {
    // The failure values match the system calls below: -1 for a modal dialog, 0 for a modeless
    // one.
    if (!templateName) return modeless ? 0 : -1;
    HINSTANCE inst = static_cast<HINSTANCE>(instance);
    auto* b = new BoundDialog;
    b->procedure = reinterpret_cast<DLGPROC>(procedure);
    b->parameter = parameter;
    b->modal = !modeless;
    b->instance = inst;
    b->binding = LoadBinding(inst, templateName);
    HWND owner = static_cast<HWND>(parent);
    // An owner that is no longer a window is dropped, and the dialog opens without one.
    if (owner && !IsWindow(owner)) owner = nullptr;
    // The window owns the record from its WM_INITDIALOG on; before that it is ours.
    bool taken = false;
    b->taken = &taken;
    intptr_t result;
    if (!modeless) {
        result = DialogBoxParamA(inst, templateName, owner, BoundDialogProc, reinterpret_cast<LPARAM>(b));
    } else {
        result = reinterpret_cast<intptr_t>(
            CreateDialogParamA(inst, templateName, owner, BoundDialogProc, reinterpret_cast<LPARAM>(b)));
    }
    // Covers a creation that failed before WM_INITDIALOG. Once taken, b may already be gone,
    // because a modal call returns after its window is destroyed.
    if (!taken) delete b;
    return result;
}
