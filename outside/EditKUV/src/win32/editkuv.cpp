// The parameter object editor: one row per variable of the object, built from
// its type description, in a modal window of our own. Nothing is written until
// OK, so Cancel leaves the object untouched.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EditKUV.h"
#include "KUV.h"

namespace {

// The kind decides which control Build makes for a variable and how Store reads it back, so a new
// kind needs a case in both, and a test in RowsOf to assign it.
enum RowKind { kInt, kDouble, kBool, kChoice, kPoint };

// One editable variable. RowsOf fills the name, kind, limits and choices; Build adds the window
// handles, which is why ApplyScript and Store have to run after it.
struct Row {
    std::string name;
    RowKind kind;
    // Without a described range these bounds stay, so Limited still works on the row and caps it
    // at plus or minus 1e300.
    double minimum = -1e300, maximum = 1e300;
    bool ranged = false;
    // Kept in the order the items go into the combo box, whose selected index is used directly as
    // an index here.
    std::vector<std::string> choices;
    HWND control = nullptr, second = nullptr;  // the pair's Y
};

// The answer waiting for the next EditKuvObject call, which clears the set flag as it takes it;
// with the flag clear the window is shown to the user.
struct Script {
    bool set = false;
    std::map<std::string, std::string> edits;
    bool ok = false;
} gScript;

// Shared by DialogProc, which records the outcome, and the message loop in EditKuvObject, which
// watches done. It lives on that function's stack.
struct Dialog {
    HWND window = nullptr;
    bool done = false, accepted = false;
};

// Takes over a reference the caller already holds: nothing is retained here, and null is accepted.
// Results of getVar are not wrapped, so they are not released here.
template <class T>
struct Held {  // one reference, released at the end of scope
    T* p;
    explicit Held(T* p) : p(p) {}
    ~Held() {
        if (p) p->release();
    }
};

// Null when the object has no descriptor, the name is not described, or its entry is of another
// type; RowsOf then treats the variable as having no choices or range.
MetaKuvVarDescriptor* DescriptionOf(MetaKuvDescriptor* desc, const char* name) {
    if (!desc || !desc->containsVar(name)) return nullptr;
    return dynamic_cast<MetaKuvVarDescriptor*>(desc->getVar(name));
}

std::vector<Row> RowsOf(MetaKuv* object) {
    std::vector<Row> rows;
    Held<MetaKuvDescriptor> desc(object->getDescriptor());
    Held<StringEnumeration> keys(object->keys());
    // Without keys the list stays empty and the window holds just its two buttons.
    if (!keys.p) return rows;
    while (keys.p->hasMoreElements()) {
        const char* n = keys.p->nextElement();
        if (!n || !*n) continue;
        KUV* v = object->getVar(n);
        if (!v) continue;
        Row r;
        r.name = n;
        MetaKuvVarDescriptor* d = DescriptionOf(desc.p, n);
        // Tested before the value's type, so a variable with an enumeration becomes a choice
        // whatever type it holds.
        if (d && d->isEnumerated()) {
            Held<KUV_Array> list(d->getEnumeration());
            for (int i = 0, c = list.p ? list.p->countVars() : 0; i < c; ++i) {
                KUV* e = list.p->getVar(i);
                // A null entry still adds an empty string, which keeps the indexes in step with
                // the enumeration.
                r.choices.emplace_back(e && e->asString() ? e->asString() : "");
            }
            r.kind = kChoice;
        } else if (v->getType() == KUV_TYPE_BOOLEAN) {
            r.kind = kBool;
        } else if (v->getType() == KUV_TYPE_INT || v->getType() == KUV_TYPE_DOUBLE) {
            r.kind = v->getType() == KUV_TYPE_INT ? kInt : kDouble;
            if (d && d->isRanged()) {
                Held<KUV> lo(d->getMin()), hi(d->getMax());
                // Both ends are needed; with one missing the default bounds stay and the label
                // shows no range.
                if (lo.p && hi.p) r.minimum = lo.p->asDouble(), r.maximum = hi.p->asDouble(), r.ranged = true;
            }
        } else if (auto* s = dynamic_cast<KUV_Struct*>(v); s && s->containsVar("X") && s->containsVar("Y")) {
            // A structure counts as a point when it has both an X and a Y; Build and Store rely on
            // this test.
            r.kind = kPoint;
        } else {
            // Any other type gets no row, so Store leaves that variable alone.
            continue;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

// Ten significant digits: 0.75 gives "0.75" and one third gives "0.3333333333". Store parses this
// text again on OK.
std::string Number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

// Takes at most 511 characters; the zeroed buffer yields an empty string when there is no text to
// copy.
std::string TextOf(HWND w) {
    char b[512] = {};
    GetWindowTextA(w, b, sizeof b);
    return b;
}

// The Dialog pointer is null until EditKuvObject stores it, so messages sent while the window is
// being created go to the default handling.
LRESULT CALLBACK DialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    // IsDialogMessageA turns Enter and Escape into these same commands, so keys and buttons share
    // this path.
    if (d && msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        d->accepted = LOWORD(wp) == IDOK;
        d->done = true;
        return 0;
    }
    // Handled without the default procedure, which would destroy the window; accepted stays false,
    // so closing counts as Cancel.
    if (d && msg == WM_CLOSE) {
        d->done = true;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// The static's initialiser registers the class on the first call; later calls just return the
// name.
const char* ClassName() {
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DialogProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A system colour index plus one is how Win32 accepts a system colour in place of a class
        // brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "EditKUVDialog";
        RegisterClassA(&wc);
        return "EditKUVDialog";
    }();
    return name;
}

// Creates the controls row by row, 28 pixels apart, showing the current values, then fits the
// window around them.
void Build(HWND w, MetaKuv* object, std::vector<Row>& rows) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    auto child = [&](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id = 0) {
        // For a child window the menu argument carries the control's id, which comes back in
        // WM_COMMAND.
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, w,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), inst, nullptr);
        SendMessageA(c, WM_SETFONT, WPARAM(font), 0);
        return c;
    };
    int y = 10;
    for (Row& r : rows) {
        KUV* v = object->getVar(r.name.c_str());
        std::string label = r.name;
        // For a range of 0 to 10 the label reads "Amount (0 to 10)".
        if (r.ranged) label += " (" + Number(r.minimum) + " to " + Number(r.maximum) + ")";
        switch (r.kind) {
            case kBool:
                r.control = child("BUTTON", r.name.c_str(), BS_AUTOCHECKBOX | WS_TABSTOP, 10, y, 330, 20);
                SendMessageA(r.control, BM_SETCHECK, v->asBoolean() ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            case kChoice: {
                child("STATIC", label.c_str(), SS_LEFT, 10, y + 3, 160, 20);
                r.control = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 175, y, 165, 200);
                const char* current = v->asString();
                for (size_t i = 0; i < r.choices.size(); ++i) {
                    SendMessageA(r.control, CB_ADDSTRING, 0, LPARAM(r.choices[i].c_str()));
                    // If no choice equals the current value nothing is selected, and Store then
                    // leaves the variable unwritten.
                    if (current && r.choices[i] == current) SendMessageA(r.control, CB_SETCURSEL, i, 0);
                }
                break;
            }
            case kInt:
            case kDouble:
                child("STATIC", label.c_str(), SS_LEFT, 10, y + 3, 160, 20);
                // The temporary strings live until the whole call ends, so their c_str pointers
                // hold while the control copies the text.
                r.control = child("EDIT", r.kind == kInt ? std::to_string(v->asInt()).c_str() : Number(v->asDouble()).c_str(),
                                  WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 175, y, 165, 22);
                break;
            case kPoint: {
                // Not checked for null because RowsOf made the row a point after the same cast had
                // succeeded.
                auto* s = dynamic_cast<KUV_Struct*>(v);
                child("STATIC", r.name.c_str(), SS_LEFT, 10, y + 3, 120, 20);
                child("STATIC", "X", SS_LEFT, 135, y + 3, 12, 20);
                r.control = child("EDIT", Number(s->getVarAsDouble("X")).c_str(), WS_BORDER | WS_TABSTOP, 150, y, 75, 22);
                child("STATIC", "Y", SS_LEFT, 245, y + 3, 12, 20);
                r.second = child("EDIT", Number(s->getVarAsDouble("Y")).c_str(), WS_BORDER | WS_TABSTOP, 260, y, 80, 22);
                break;
            }
        }
        y += 28;
    }
    child("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, y + 6, 80, 24, IDOK);
    child("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 260, y + 6, 80, 24, IDCANCEL);
    // The buttons end at y + 30, leaving a margin of 10. Three rows give y = 94 and a client
    // height of 134, which is then grown by the frame and caption.
    RECT rc{0, 0, 350, y + 40};
    AdjustWindowRectEx(&rc, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
    SetWindowPos(w, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
}

// Types the scripted edits into the rows, as a user would.
void ApplyScript(std::vector<Row>& rows) {
    for (Row& r : rows) {
        auto it = gScript.edits.find(r.name);
        if (r.kind == kPoint) {
            // A point takes two keys, such as "Centre.X" and "Centre.Y", and either may be absent.
            auto x = gScript.edits.find(r.name + ".X"), y = gScript.edits.find(r.name + ".Y");
            if (x != gScript.edits.end()) SetWindowTextA(r.control, x->second.c_str());
            if (y != gScript.edits.end()) SetWindowTextA(r.second, y->second.c_str());
            continue;
        }
        if (it == gScript.edits.end()) continue;
        // The text goes through atoi, so "1" ticks the box while "0" or a word clears it. A choice
        // is matched by the start of an item, ignoring case.
        if (r.kind == kBool) SendMessageA(r.control, BM_SETCHECK, std::atoi(it->second.c_str()) ? BST_CHECKED : BST_UNCHECKED, 0);
        else if (r.kind == kChoice) SendMessageA(r.control, CB_SELECTSTRING, WPARAM(-1), LPARAM(it->second.c_str()));
        else SetWindowTextA(r.control, it->second.c_str());
    }
}

// Infinity and NaN become 0 before the bounds apply. With a range of 0 to 10, 25 gives 10, -3
// gives 0 and "inf" gives 0.
double Limited(const Row& r, double v) {
    if (!std::isfinite(v)) v = 0;
    return v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v;
}

// Writes the rows into the object; unreadable numbers leave their variable.
void Store(MetaKuv* object, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        const char* n = r.name.c_str();
        switch (r.kind) {
            case kBool: object->setVar(n, SendMessageA(r.control, BM_GETCHECK, 0, 0) == BST_CHECKED); break;
            case kChoice: {
                const LRESULT i = SendMessageA(r.control, CB_GETCURSEL, 0, 0);
                // With nothing selected the index is CB_ERR, which is negative, and the variable
                // keeps its value.
                if (i >= 0 && size_t(i) < r.choices.size()) object->setVar(n, r.choices[size_t(i)].c_str());
                break;
            }
            case kInt:
            case kDouble: {
                const std::string t = TextOf(r.control);
                char* end = nullptr;
                const double v = std::strtod(t.c_str(), &end);
                // strtod that consumes nothing leaves end at the start. Text after a number is
                // ignored, so "12abc" stores 12.
                if (end == t.c_str()) break;
                // Limited first, then rounded to the nearest whole number: 2.5 becomes 3, and 25
                // in a range of 0 to 10 becomes 10.
                if (r.kind == kInt) object->setVar(n, int(std::lround(Limited(r, v))));
                else object->setVar(n, Limited(r, v));
                break;
            }
            case kPoint:
                // The axes are set inside the structure the object already holds, so that
                // structure is not replaced.
                if (auto* s = dynamic_cast<KUV_Struct*>(object->getVar(n))) {
                    for (auto [axis, w] : {std::pair{"X", r.control}, std::pair{"Y", r.second}}) {
                        const std::string t = TextOf(w);
                        char* end = nullptr;
                        const double v = std::strtod(t.c_str(), &end);
                        // Each axis stands alone: an unreadable Y does not stop X from being
                        // written. Points have no limits here, but non-finite values are dropped.
                        if (end != t.c_str() && std::isfinite(v)) s->setVar(axis, v);
                    }
                }
                break;
        }
    }
}

}  // namespace

// Builds the window, gets an answer from the script or the user, and stores the rows if accepted.
// Returns 1 for OK, and 0 for Cancel, a null object, a failed window or an exception.
extern "C" int32_t EditKuvObject(void* owner, MetaKuv* object, const char* title) {
    if (!object) return 0;
    try {
        std::vector<Row> rows = RowsOf(object);
        HWND parent = static_cast<HWND>(owner);
        // A handle that is no longer a window is treated as no owner.
        if (parent && !IsWindow(parent)) parent = nullptr;
        Dialog dlg;
        dlg.window = CreateWindowExA(WS_EX_DLGMODALFRAME, ClassName(), title ? title : "", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     CW_USEDEFAULT, CW_USEDEFAULT, 360, 200, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!dlg.window) return 0;
        // From here on DialogProc can record an answer; it must come before the script or the loop
        // runs.
        SetWindowLongPtrA(dlg.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dlg));
        Build(dlg.window, object, rows);
        if (gScript.set) {
            // Cleared before use, so one script answers one call.
            gScript.set = false;
            ApplyScript(rows);
            // SendMessageA runs DialogProc before it returns, so accepted is already set and no
            // loop is needed.
            SendMessageA(dlg.window, WM_COMMAND, gScript.ok ? IDOK : IDCANCEL, 0);
        } else {
            // Disabling the owner is what makes the window modal.
            if (parent) EnableWindow(parent, FALSE);
            ShowWindow(dlg.window, SW_SHOW);
            MSG m;
            // done is tested before waiting, so the loop does not block for another message after
            // an answer. WM_QUIT or an error also ends it, with accepted still false.
            while (!dlg.done && GetMessageA(&m, nullptr, 0, 0) > 0)
                if (!IsDialogMessageA(dlg.window, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
            // Enabled before the dialog is destroyed; otherwise Windows would pass activation to
            // some other window.
            if (parent) EnableWindow(parent, TRUE);
        }
        // Has to come before DestroyWindow, because Store reads the values out of the controls.
        if (dlg.accepted) Store(object, rows);
        DestroyWindow(dlg.window);
        return dlg.accepted ? 1 : 0;
    } catch (KUVException* e) {
        // The exception arrives as a pointer, so the catcher frees it. Both handlers keep
        // exceptions from crossing the C interface.
        DeleteKUVException(e);
    } catch (...) {
    }
    return 0;
}

// Takes lines of name=value and stores them for the next EditKuvObject call; a nonzero ok answers
// OK, zero answers Cancel.
extern "C" void EditKuvScript(const char* edits, int32_t ok) {
    // Starting afresh drops the edits of an earlier script that was not used.
    gScript = Script{};
    gScript.set = true;
    gScript.ok = ok != 0;
    const char* p = edits ? edits : "";
    while (*p) {
        const char* end = std::strchr(p, '\n');
        std::string line(p, end ? size_t(end - p) : std::strlen(p));
        // The first '=' splits the line, so "Mode=a=b" gives the value "a=b". A line without one
        // is skipped, and a repeated name keeps its last value.
        if (const size_t eq = line.find('='); eq != std::string::npos)
            gScript.edits[line.substr(0, eq)] = line.substr(eq + 1);
        // The last line may lack a newline.
        if (!end) break;
        p = end + 1;
    }
}
