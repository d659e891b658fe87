// The command switch's store browse, store clipboard, scrap book and program channel
// bar steps.
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "frame/win32/command_switch.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/main_frame.h"
#include "hwb32.h"
#include "store.h"
#include "bars/win32/program_channel_bar.h"
#include "tundra32.h"

// The layout is pinned: a change of packing or of an earlier field that moves a size or offset
// stops the build here and not at run time.
static_assert(sizeof(ScrapbookItem) == 364, "the scrap book's item record");
static_assert(sizeof(StoreRecord) == 1532, "the store's selection record");
static_assert(offsetof(StoreRecord, number) == 20 && offsetof(StoreRecord, storeName) == 908,
              "the selection record's image number and name");

namespace {

SwitchStep skipMap() { return SwitchStep{kStepSkipsMap, 0, true}; }
SwitchStep returns(BOOL v) { return SwitchStep{kStepReturns, v, true}; }
SwitchStep unknown() { return SwitchStep{kStepToMap, 0, false}; }

HWND shotBox() {
    HWND w = ShotBoxWindow();
    return w && ::IsWindow(w) ? w : nullptr;
}

void copyImageToClipboard() {
    if (g_switchEntries.copyStoreImageToClipboard) g_switchEntries.copyStoreImageToClipboard();
}

// The keyword list the store imports: "keywords.txt" in the program's folder.
void keywordListPath(char* path, size_t size) {
    std::snprintf(path, size, "%s", theAppState.m_szProgramFile);
    char* slash = std::strrchr(path, '\\');
    if (slash) slash[1] = 0;
    else path[0] = 0;
    // The count leaves room for the terminator strncat adds: with size 260 and a 10-character
    // folder, at most 249 characters go in.
    std::strncat(path, "keywords.txt", size - std::strlen(path) - 1);
}

void scrollStoreToEnd(int sign) {
    const int n = StoreGetFolioSize(-1, -1);
    int columns = 0, rows = 0;
    StoreGetParams(&columns, &rows, 0, 0);
    // Moves by the folio's whole size and not by a page: a folio size of 120 with 4 columns and 3
    // rows gives an offset of 120 or -120 and a page of 12.
    StoreGetNFromOffset(sign * n, columns * rows);
}

void cutImage(CMainFrame* f) {
    int total = 0, start = 0;
    StoreRecord* selection = StoreGetSelected(&total, StoreGetFolioNum(0), &start);
    if (total > 1) {
        const int answer = TundraMessageBox(
            f->m_hWnd, MB_OKCANCEL | MB_ICONEXCLAMATION, 0, GetProductString(),
            "WARNING: You have selected more than 1 image. All selected images will be cut, but only 1 image will "
            "be copied to the clipboard.");
        if (answer == IDCANCEL) {
            if (selection) StoreFree(selection);
            return;
        }
    }
    // The selection record is needed only for the count and is freed on both paths. The copy comes
    // before 19013, while the images are still in the store.
    if (selection) StoreFree(selection);
    copyImageToClipboard();
    StoreOnCommand(19013, 0);
}

SwitchStep scrapBookCommand(CMainFrame* f, UINT id) {
    ScrapbookItem item;
    // 21033 sends this record as it stands, so it has to be cleared. Both sends can use a local
    // record because SendMessage returns only after the frame has handled it.
    std::memset(&item, 0, sizeof item);
    switch (id) {
    case 21033:
        f->SendMessage(g_uScrapbookNotify, 3, reinterpret_cast<LPARAM>(&item));
        return skipMap();
    case 21034:
        SB_Delete(-1, -1);
        return skipMap();
    case 21035:
        SB_GetItem(1, SB_GetItemIndex(), &item);
        // Set after SB_GetItem so the fetched data can't overwrite it.
        item.kind = 1;
        f->SendMessage(g_uScrapbookNotify, 1, reinterpret_cast<LPARAM>(&item));
        return skipMap();
    case 21036:
        SB_ShowItem(SB_GetItemIndex() - 1);
        return skipMap();
    case 21037:
        SB_ShowItem(SB_GetItemIndex() + 1);
        return skipMap();
    case 21046:
        SB_Clear(1);
        return skipMap();
    default:
        return unknown();
    }
}

SwitchStep channelBarCommand(UINT id) {
    switch (id) {
    case 11001: case 11002: case 11003: case 11005: case 11006: case 11007: case 11008: case 11009:
    case 11103: case 11104: case 11106: case 11113:
        ChannelBarCommand(id);
        return skipMap();
    case 21039: case 21040: case 21041:  // the second select buttons: the same channels
        // 21039, 21040 and 21041 become 11007, 11008 and 11009.
        ChannelBarCommand(id - 10032);
        return skipMap();
    default:
        return unknown();
    }
}

}  // namespace

SwitchStep StoreCommand(CMainFrame* f, UINT id, UINT, WPARAM wParam, LPARAM lParam) {
    switch (id) {
    case 11021: case 11022:
        if (HWND box = shotBox()) ::PostMessageA(box, WM_COMMAND, wParam, lParam);
        return skipMap();
    case 11109: case 11110:
        // Both ids reach the shot box as 11108; the lParam tells them apart, 1 for 11109 and -1
        // for 11110.
        if (HWND box = shotBox()) ::PostMessageA(box, WM_COMMAND, 11108, id == 11109 ? 1 : -1);
        return skipMap();
    case 11111:
        scrollStoreToEnd(-1);
        return skipMap();
    case 11112:
        scrollStoreToEnd(1);
        return skipMap();
    case 19518: case 19519:
        // The store carries out the command first, so the menu is refilled from the state it
        // leaves.
        StoreOnCommand(int(wParam), lParam);
        f->FillStoreListMenu();
        return returns(1);
    case 19646:
        if (HWND box = shotBox()) {
            if (HWND field = ::GetDlgItem(box, 19602)) {
                ::SetFocus(field);
                ::SendMessageA(field, EM_SETSEL, 0, -1);
                ::SendMessageA(field, EM_SCROLLCARET, 0, 0);
            }
            // With the shot box open the command ends with 1. Without it the answer is skipMap, so
            // OnCommand goes on to offer the id to the current mode's engine.
            return returns(1);
        }
        return skipMap();
    case 19650: {
        char path[MAX_PATH];
        keywordListPath(path, sizeof path);
        if (g_switchEntries.importKeywordList) g_switchEntries.importKeywordList(path);
        return skipMap();
    }
    case 19805: {
        // The frame's second client-area window: the one after the MDI client.
        HWND second = f->m_hWndMDIClient ? ::GetWindow(f->m_hWndMDIClient, GW_HWNDNEXT) : nullptr;
        if (second) {
            ::SendMessageA(second, 0x464, 3, 1);
            ::SendMessageA(second, 0x465, 3, 1);
        }
        PumpPaintMessages();
        return skipMap();
    }
    case 19812:
        (void)FrameTakePage();
        return skipMap();
    case 19624:
        cutImage(f);
        return skipMap();
    case 19625:
        copyImageToClipboard();
        return skipMap();
    case 19626: case 152:
        if (g_switchEntries.storeClipboardImage) g_switchEntries.storeClipboardImage("Clipboard", 0);
        return skipMap();
    case 21018:
        if (HWND client = f->m_hWndMDIClient) {
            const int on = g_bOnlineMode ? 1 : 0;
            ::SendMessageA(client, 0x465, on, 1);
            ::SendMessageA(client, 0x464, on, 1);
            ::InvalidateRect(client, nullptr, FALSE);
            ::UpdateWindow(client);
        }
        return skipMap();
    default:
        break;
    }
    // Ids not in the list above go to the scrap book, then to the channel bar, whose unknown is
    // the answer for the whole family.
    SwitchStep step = scrapBookCommand(f, id);
    if (step.known) return step;
    return channelBarCommand(id);
}
