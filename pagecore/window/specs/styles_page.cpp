// The styles page ("CGStyles"): a bank of style buttons for the 32 slots that
// apply a style on a click, open the slot's menu, start a style drag and take
// styles dropped from the scrap book.
#include <windows.h>

#include "edit/style_drag.h"
#include "edit/style_transfer.h"
#include "edit_update.h"
#include "editor_state.h"
#include "hwb32.h"
#include "layout_runtime.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/specs/style_samples.h"
#include "window/view/view_markers.h"

namespace {

enum : int { kFirst = 1001, kLast = 1032, kReload = 1215, kShown = 1147, kHidden = 1148, kDropCode = 23 };
enum : int { kDragStart = 15, kMenu = 18, kClick = 0, kQuery = 5, kDrop = 1 };

HWND g_page = nullptr;
int16_t g_visible = 0;

void focusView() {
    if (HWND v = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(v);
}

void repaintSlot(int slot) { EditRefreshStyleButtons(1u << (slot & 31), 1); }

intptr_t answer(HWND w, intptr_t result) {
    SetWindowLongPtrA(w, DWLP_MSGRESULT, result);
    return result;
}

intptr_t notice(HWND w, const void* n) {
    const intptr_t r = StyleButtonScrapNotice(n, kFirst, [](ScrapbookItem* item, int) { item->accept212 = 1; });
    if (r > 0) repaintSlot(int(reinterpret_cast<const NMHDR*>(n)->idFrom) - kFirst);
    return r ? answer(w, 1) : 0;
}

}  // namespace

// The notice a style button passes on: the header, then the registered
// message it got and that message's wParam and lParam.
struct ButtonNotice {
    NMHDR header;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

intptr_t StyleButtonScrapNotice(const void* n, int firstId, void (*accept)(ScrapbookItem*, int slot)) {
    const auto* b = static_cast<const ButtonNotice*>(n);
    if (!b || b->header.code != kDropCode) return 0;
    const int slot = int(b->header.idFrom) - firstId;
    auto* item = reinterpret_cast<ScrapbookItem*>(b->lParam);
    if (slot < 0 || slot > 31 || !item || b->message != CgEngine().messages[2]) return 0;
    if (b->wParam == kQuery) {
        accept(item, slot);
        return -1;
    }
    if (b->wParam != kDrop) return 0;
    LAYOUT_REC* page = CgCurrentLayout();
    HGLOBAL block = static_cast<HGLOBAL>(SB_ItemGetBlock(item, SB_SLOT_DATA));
    // Only a block that holds a whole record is read.
    if (!page || !block || GlobalSize(block) < sizeof(StyleTransferRecord)) return 0;
    const void* record = GlobalLock(block);
    if (!record) return 0;
    EditBeginUpdate(1);
    EditPutStyleTransferRecord(page, slot, record, sizeof(StyleTransferRecord));
    EditEndUpdate();
    GlobalUnlock(block);
    return 1;
}

namespace {

intptr_t command(HWND w, WPARAM wParam) {
    const int id = LOWORD(wParam);
    if (id == kReload) {
        // The repaint tells the styles page to refresh again: that request comes
        // while this one runs, which repaints every button already (else each
        // repaint would start another until the stack ran out).
        static bool reloading = false;
        if (reloading) return 1;
        reloading = true;
        EditRefreshStyleButtons(0xFFFFFFFFu, 0);
        reloading = false;
        return 1;
    }
    if (id < kFirst || id > kLast) return 0;
    const int slot = id - kFirst;
    const int code = HIWORD(wParam) & 0xFF;
    LAYOUT_REC* page = CgCurrentLayout();
    if (code == kDragStart) {
        if (page) {
            const int target = EditEditStyleSlot(page, w, slot, code);
            if (target >= 0) repaintSlot(target);
        }
    } else if (code == kMenu) {
        CgStyleMenuSlot() = slot;
        EditStyleButtonMenu(GetDlgItem(w, id));
    } else if (code == kClick) {
        EditDispatchKey(2001 + slot, 0, 1);
        AttributeWindowsRefresh();
    }
    focusView();
    return 1;
}

}  // namespace

void* StylesPageWindow() { return g_page; }
int16_t& StylesPageVisible() { return g_visible; }

extern "C" intptr_t PageStylesProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        LAYOUT_REC* page = CgCurrentLayout();
        const uint8_t mode = EditGetMode();
        int checked = 0;
        if (page && (mode & 3)) {
            if (TE_RECORD* te = EditGetCaretTE(page)) checked = kFirst + TxCGroup(te);
        } else if (page && (mode & 4)) {
            if (GE_RECORD* ge = LayoutCurGE(page)) checked = 1000 + ge->gCode;
        }
        if (checked) CheckDlgButton(w, checked, BST_CHECKED);
        PostMessageA(w, WM_COMMAND, kReload, 0);
        g_page = w;
        g_visible = 1;
        return 1;
    }
    case WM_COMMAND: return command(w, wParam);
    case WM_NOTIFY: return lParam ? notice(w, reinterpret_cast<const void*>(lParam)) : 0;
    case kShown:
        if (g_visible < 0) PostMessageA(w, WM_COMMAND, kReload, 0);
        g_visible = 1;
        return 0;
    case kHidden: g_visible = 0; return 0;
    case WM_DESTROY:
        if (g_page == w) g_page = nullptr;
        return 0;
    default: return 0;
    }
}
