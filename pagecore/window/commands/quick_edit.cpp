// The quick edit dialog (templates listed from the registry, one loaded into
// the current page, the page's text replaced from an edit box) and the
// procedure of the engine's page in the host's settings dialog.
#include "window/commands/quick_edit.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/page_api.h"
#include "edit/text_entry_input.h"
#include "edit_update.h"
#include "editor_state.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/files/file_commands.h"
#include "window/playout/playout.h"
#include "window/strings.h"
#include "wrenmix_view.h"

namespace {

// Messages reach DlgQuickEditProc, which sends a new list selection to loadTemplate and the apply
// button to apply; both change the current page in place and end by redrawing the preview. The
// window handle is shared state, set at WM_INITDIALOG and cleared at WM_DESTROY. QuickEditFillText
// tests it because the engine can call that function through a hook while no dialog is open.
// PageEngineSettingsProc stands apart and uses only the dictionaries hook.
HWND g_quickEdit = nullptr;
QuickEditHooks g_hooks{};
// The instance the dialog starts the page interface with when no page exists;
// the engine's own until a host hands one over through ordinal 4.
void* g_quickEditInstance = nullptr;

constexpr int kPreview = 210, kList = 1221, kText = 1420, kApply = 1217;
// On apply, GetDlgItemTextA counts the terminator in this limit, so at most 31999 characters reach
// the page.
constexpr int kTextBytes = 32000;
constexpr UINT kButtonSetAttribute = 0x40E;
constexpr WPARAM kButtonBitmap = 20850;
constexpr UINT kEffectTemplate = 1312;
constexpr int kPageKind = 1;

using Bracket = EditUpdateScope;

// A list line carries its template number at its start, and atoi stops at the first character that
// is not a digit: "12 News" gives 12. An empty or unreadable line gives -1, which loadTemplate
// turns away.
int lineNumber(HWND list, int line) {
    const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(line), 0);
    if (n == LB_ERR || n <= 0) return -1;
    std::vector<char> text(size_t(n) + 1);
    SendMessageA(list, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(text.data()));
    return std::atoi(text.data());
}

// The change is announced before the image is fetched, so the preview is taken after the page's
// new state is known.
void showFrame(HWND dialog) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    CgFrameImageChanged(page);
    QuickEditShowImage(dialog, kPreview, LayoutGetFrameImage(page));
}

// The template into the current page, its run-time fields kept. A block that is
// larger than the page record or smaller than its header is refused.
void loadTemplate(HWND dialog, int number) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page || number < 0) return;
    int32_t size = 0;
    if (void* block = RegGetRecord(kPageKind, number, nullptr, &size)) {
        if (QuickEditTemplateFits(size)) {
            LayoutCopyInPreservingRuntime(page, block, size);
            // The number stored here is what WM_INITDIALOG later compares with the list lines to
            // select the page's own template.
            page->pLAYOUT = int16_t(number);
            if (page->pTYPE == 4) {
                // The effects dialog gets a zeroed record with two 16-bit values set: 1 at byte 8
                // and the template number at byte 10. Number 300 is stored as the bytes 2C 01.
                uint8_t record[QUICK_EDIT_EFFECT_RECORD] = {};
                const uint16_t one = 1, n = uint16_t(number);
                std::memcpy(record + 8, &one, 2);
                std::memcpy(record + 10, &n, 2);
                CgEffectsDialog(kEffectTemplate, 2, reinterpret_cast<intptr_t>(record));
            }
        }
        RegFreeMem(block);
    }
    LayoutLoadRaw(page, nullptr, 0);
    EditHomeFirstTE(page);
    CgFrameImageChanged(page);
    // The mode switch makes the first layer current, so it must come before the fill, which reads
    // the current layer's text. Without a view parent only the preview is refreshed.
    if (CgEngine().viewParent) {
        Bracket b(0);
        EditSwitchMode(3);
        QuickEditFillText();
    }
    showFrame(dialog);
}

// Replaces the layer's text by feeding the edit box's characters to the text entry routine as one
// input run. The update scope stays open until the function returns, so the preview is redrawn
// inside it.
void apply(HWND dialog) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page || !LayoutGetFrameImage(page)) return;
    Bracket b(0);
    std::vector<char> text(kTextBytes + 1, 0);
    GetDlgItemTextA(dialog, kText, text.data(), kTextBytes);
    std::vector<uint16_t> wide;
    // Dropping '\r' leaves one '\n' per line break: "A\r\nB" becomes 41 0A 42 and a closing 0. The
    // cast through uint8_t keeps 0xE9 as 0x00E9 instead of sign-extending it to 0xFFE9.
    for (const char* c = text.data(); *c; ++c)
        if (*c != '\r') wide.push_back(uint8_t(*c));
    wide.push_back(0);
    // The LF_AUTOWW bit is off only during the entry. If it was clear before, wrap is 0 and the
    // later OR changes nothing.
    const uint16_t wrap = page->flags & LF_AUTOWW;
    page->flags &= uint16_t(~LF_AUTOWW);
    // Both values are saved because the entry has to start at the layer's element 0; the index
    // goes back into this same layer afterwards.
    const int16_t layer = page->xLayer;
    const int16_t current = page->TEIndex[layer];
    page->TEIndex[layer] = 0;
    LayoutSetCurTE(page, LayoutGetCurrentTE(page));
    const uint16_t* cursor = wide.data();
    TextEntryInput(page, &cursor, nullptr, ENTRY_REPLACE | 1, nullptr);
    page->flags |= wrap;
    page->TEIndex[layer] = current;
    EditHomeFirstTE(page);
    showFrame(dialog);
}

}  // namespace

QuickEditHooks& CgQuickEditHooks() { return g_hooks; }
// The reference is to the static handle itself, so a write through it changes what the dialog code
// sees.
void*& CgQuickEditWindow() { return reinterpret_cast<void*&>(g_quickEdit); }

int QuickEditTemplateFits(int32_t size) { return size >= int32_t(LAYOUT_HEADER_BYTES) && size <= LAYOUT_REC_BYTES; }

void QuickEditShowImage(void* dialog, int control, void* image) {
    HWND button = GetDlgItem(static_cast<HWND>(dialog), control);
    if (!button || !image) return;
    RECT r{};
    // A client rectangle starts at 0,0, so right and bottom are the width and height. The zeroed r
    // makes a failed call end at the next test.
    GetClientRect(button, &r);
    if (r.right <= 0 || r.bottom <= 0) return;
    void* bitmap = WrenImageBitmapAt(static_cast<WrenImage*>(image), r.right, r.bottom);
    if (bitmap) SendMessageA(button, kButtonSetAttribute, kButtonBitmap, reinterpret_cast<LPARAM>(bitmap));
}

void QuickEditFillText() {
    if (!g_quickEdit || !IsWindow(g_quickEdit)) return;
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return;
    std::vector<char> text(kTextBytes + 1, 0);
    // The edit control needs "\r\n" between lines; apply takes the '\r' out again on the way back.
    TextGetLayerText(page, text.data(), kTextBytes, LT_BYTES, 0, "\r\n");
    SetDlgItemTextA(g_quickEdit, kText, text.data());
    showFrame(g_quickEdit);
}

intptr_t DlgQuickEditProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        // Recorded first, because this message arrives while CreateDialogParamA is still running
        // and CgCreateQuickEditDialog returns this variable.
        g_quickEdit = w;
        HWND list = GetDlgItem(w, kList);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        RegFillList(list, kPageKind, 0, 0);
        LAYOUT_REC* page = CgCurrentLayout();
        if (!page) {
            page = PageApiInitialize(g_quickEditInstance ? g_quickEditInstance : CgModuleInstance(),
                                     CgEngine().options, 1);
            CgSetCurrentLayout(page);
        }
        if (page) {
            const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                if (lineNumber(list, i) == page->pLAYOUT) {
                    // LB_SETCURSEL sends no LBN_SELCHANGE, so selecting the page's line does not
                    // load the template over the page again.
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                    break;
                }
            DisplaySurfaceCreate(page);
        }
        showFrame(w);
        return 1;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kList && HIWORD(wParam) == LBN_SELCHANGE) {
            HWND list = GetDlgItem(w, kList);
            const LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (line != LB_ERR) loadTemplate(w, lineNumber(list, int(line)));
        } else if (id == kApply) {
            apply(w);
        }
        return 1;
    }
    case WM_DESTROY:
        // Only the recorded window clears the handle, so an older dialog going away leaves a newer
        // one registered.
        if (g_quickEdit == w) g_quickEdit = nullptr;
        return 0;
    default: return 0;
    }
}

intptr_t PageEngineSettingsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) return 0;
        if (id == QUICK_EDIT_DICTIONARIES && g_hooks.openDictionaries) g_hooks.openDictionaries(w);
        return 1;
    }
    case 1026: return 1;
    case 1027:
    // A dialog procedure hands back a message's result through DWLP_MSGRESULT; returning 1 makes
    // the dialog manager use it.
    case 1028: SetWindowLongPtrA(w, DWLP_MSGRESULT, 1); return 1;
    case WM_DESTROY: SetWindowLongPtrA(w, DWLP_USER, 0); return 1;
    default: return 0;
    }
}

namespace {
// The variable exists for its initializer, which registers the refill hook when the module is
// loaded.
const bool g_installed = [] {
    CgEngineHooks().quickEditFillText = QuickEditFillText;
    return true;
}();
}  // namespace

namespace {
INT_PTR CALLBACK quickEditDialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return INT_PTR(DlgQuickEditProc(w, m, wp, lp));
}
}  // namespace

extern "C" void* CgCreateQuickEditDialog(void* instance, void* parent) {
    if (instance) g_quickEditInstance = instance;
    // The template comes from the engine's own module; the host's instance is kept only for
    // starting the page interface.
    CreateDialogParamA(static_cast<HINSTANCE>(CgModuleInstance()), "Q_QUICKEDIT", static_cast<HWND>(parent),
                       quickEditDialogProc, 0);
    // The window the procedure recorded at its start; NULL when the dialog could not be made.
    return g_quickEdit;
}
