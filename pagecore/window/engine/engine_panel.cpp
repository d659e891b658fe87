// The engine panel's dialog procedure: its start (chips, tips, cursors, the
// graphic-kind names), the library transfer message, style drops, the input
// language and the commands, which go to the command handler.
#include <windows.h>

#include <cstring>

#include "edit/attribute_commands.h"
#include "edit/style_transfer.h"
#include "edit_update.h"
#include "edit/panel_tool_table.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "hwb32.h"
#include "jrx32.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "api/page_api.h"
#include "sources/win32/data_sources_win32.h"
#include "window/engine_state.h"
#include "window/engine/engine_wiring.h"
#include "window/host/host_commands.h"
#include "window/playout/playout.h"
#include "window/strings.h"
#include "window/files/file_commands.h"
#include "window/grab/newsedit_pages.h"
#include "window/host/registry_lists.h"
#include "window/specs/style_samples.h"
#include "colour_access.h"
#include "wrenmix.h"

namespace {

// Serves the engine's panel window: CgMessageProc receives its messages and passes commands to the
// command handler, library transfers to libraryTransfer and notifications to styleDrop. The
// handle, cursors and transfer source live in g_panel, which initDialog fills and the accessor
// functions expose. What a library transfer means depends on the transfer source, which must
// therefore be set before the message comes: a page, a style or a news-edit table. Giving and
// taking share one record, passed by pointer in lParam.
enum : UINT { MSG_LIBRARY_TRANSFER = 0x520, MSG_COMMAND_POSTED = 0x8000, BUTTON_PROPERTY = 1038 };
enum : int { TIP_PROPERTY = 464, CLOSE_MESSAGE = 2811 };
enum : int { TRANSFER_PAGE = 1, TRANSFER_STYLE = 2, TRANSFER_NEWSEDIT = 3 };
// Five 32-bit values, the same size as the head array giveStyle writes.
constexpr int kStyleBlockHead = 20;
constexpr int32_t kNewsEditBlockBytes = 131000;

struct PanelState {
    HWND panel = nullptr;
    int smallButtons = 0;
    HCURSOR cursors[32] = {};
    int cursorCount = 0;
    // Set from outside through the reference CgTransferSource returns; the transfer codes branch
    // on it.
    int32_t transferSource = TRANSFER_PAGE;
    int32_t newsEditItem = -1;  // the news-edit index a library last named (code 5)
};
PanelState g_panel;

// The position in this list fixes the cursor's index, so the repeated QCG_SCALE keeps the later
// entries in place.
const char* const kCursorNames[] = {"QCG_MOVE",   "QCG_SELECT", "QCG_TEXT",   "QCG_SCALE",  "QCG_SCALE",
                                    "QCG_ROTATE", "QCG_EXTEND", "QCG_JTEXT",  "QCG_LAYER1", "QCG_LAYER2",
                                    "QCG_LAYER3", "QCG_LAYER4", "QCG_LAYER5", "QCG_LAYER6", "QCG_LAYER7",
                                    "QCG_LAYER8", "QCG_LAYER9", "QCG_LAYER10"};

// Seven system cursors come first and the 18 named ones follow from index 7, which fills 25 of the
// 32 places. A cursor that cannot be loaded still takes its place as null, so the later indexes do
// not shift.
void loadCursors() {
    int n = 0;
    const LPCSTR system[] = {IDC_ARROW, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS};
    for (LPCSTR id : system) g_panel.cursors[n++] = LoadCursorA(nullptr, id);
    HINSTANCE inst = static_cast<HINSTANCE>(CgModuleInstance());
    for (const char* name : kCursorNames) {
        HCURSOR c = LoadCursorA(inst, name);
        // The engine's module is asked first, then the program that loaded it.
        if (!c) c = LoadCursorA(GetModuleHandleA(nullptr), name);
        g_panel.cursors[n++] = c;
    }
    g_panel.cursorCount = n;
}

// The shape list's names and the tool table's object names: the kind names of
// the engine's strings.
void fillKinds() {
    for (int i = 0; i < EDIT_SHAPE_COUNT; ++i) {
        EditShapeEntry& e = EditShapeList()[i];
        std::strncpy(e.name, CgLoadString(nullptr, uint32_t(KIND_NAME_BASE + e.kind), nullptr), EDIT_SHAPE_NAME_CHARS - 1);
        // strncpy writes no terminator when the name fills the space it is given.
        e.name[EDIT_SHAPE_NAME_CHARS - 1] = 0;
    }
    // A missing or empty string leaves the tool table's present name as it is.
    for (int kind = 1; kind <= 14; ++kind)
        if (const char* name = CgLoadString(nullptr, uint32_t(KIND_NAME_BASE + kind), nullptr))
            if (name[0]) PanelSetControlName(kind, name);
}

// Reads the character set of the default GUI font through the window's device context; the old
// font is selected back before the context is released.
bool farEastFont(HWND w) {
    HFONT f = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, f);
    const int cs = GetTextCharset(dc);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return cs == 128 || cs == 129 || cs == 134 || cs == 136;
}

intptr_t initDialog(HWND w, LPARAM lParam) {
    g_panel.panel = w;
    CgHostCommands().panel = w;
    DataSourceSetNoticeWindow(w);  // the data-source worker's change notices (2886)
    // The colour chips are moved far outside the panel instead of being destroyed, so GetDlgItem
    // still finds them.
    if (!CgSettings().showColorChips)
        for (int id = 1001; id <= 1008; ++id)
            if (HWND c = GetDlgItem(w, id)) MoveWindow(c, 9999, 9999, 4, 4, FALSE);
    // The switch is only ever turned off here: a panel font outside the four sets clears it, and a
    // matching font does not set it.
    if (CgSwitches().dbcsMode && !farEastFont(w)) CgSwitches().dbcsMode = 0;
    RECT r{};
    if (HWND c = GetDlgItem(w, 1001)) {
        GetWindowRect(c, &r);
        g_panel.smallButtons = (r.bottom - r.top) < 26;
    }
    if (lParam) CgEngine().controlWindow = reinterpret_cast<void*>(lParam);
    for (int id = 1115; id <= 1131; ++id) {
        if (id == 1117) continue;
        // The string's id is the control's own id, so a new button in this range needs a string of
        // the same number.
        if (HWND b = GetDlgItem(w, id))
            SendMessageA(b, BUTTON_PROPERTY, TIP_PROPERTY, reinterpret_cast<LPARAM>(CgLoadString(nullptr, uint32_t(id), nullptr)));
    }
    loadCursors();
    fillKinds();
    // Sent at once, not posted, and only after the panel handle, cursors and kind names are in
    // place, so the command finds them ready.
    SendMessageA(w, WM_COMMAND, 1423, 0);
    EngineCheckWiring();
    return 1;
}

// A page given by the library: its declared size within what a page can hold.
bool pageSizeOk(int64_t size) { return size >= LAYOUT_HEADER_BYTES && size <= LAYOUT_REC_BYTES; }

// The sender of the transfer message shares this layout, so the order and width of the fields must
// stay. dataKind decides how data is read, and a wrong kind would turn a handle into a pointer.
struct LibraryTransferRecord {
    uint32_t first;
    uint32_t dataKind;  // 0 a page pointer, 6 a global handle
    uint16_t third;
    uint16_t item;
    uint32_t size;
    uintptr_t data;
};

// The style block a library keeps: its 20-byte head {version 1, sample width,
// sample height, total size, record size}, the style transfer record and the
// sample's rows.
intptr_t giveStyle(LAYOUT_REC* page, LibraryTransferRecord* t) {
    StyleTransferRecord record{};
    // Either of the two low mode bits selects the text style record; otherwise the drawing style
    // record is used.
    const bool text = (EditGetMode() & 3) != 0;
    const int slot = text ? EditGetStyleTransferRecord(page, &record) : EditGetDrawStyleTransferRecord(page, &record);
    // Without a slot the transfer record is left as the sender filled it.
    if (slot < 0) return 1;
    auto* sample = static_cast<WrenImage*>(StyleRenderSampleText(reinterpret_cast<void*>(SAMPLE_TARGET_THUMBNAIL), -1,
                                                                 slot, nullptr, nullptr, 0, 1));
    WrenLockInfo lock{};
    const bool locked = sample && WrenImageLock(&lock, sample, nullptr);
    // The sample is optional. If it cannot be made or locked, rows is 0 and the block carries the
    // head and the record with width and height 0. A stride of 400 over 50 lines adds 20000 bytes.
    const size_t rows = locked ? size_t(lock.stride) * size_t(lock.height) : 0;
    const size_t total = kStyleBlockHead + sizeof record + rows;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    if (auto* block = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr) {
        const uint32_t head[5] = {1, uint32_t(locked ? lock.width : 0), uint32_t(locked ? lock.height : 0),
                                  uint32_t(total), uint32_t(sizeof record)};
        std::memcpy(block, head, sizeof head);
        std::memcpy(block + kStyleBlockHead, &record, sizeof record);
        if (rows) std::memcpy(block + kStyleBlockHead + sizeof record, lock.base, rows);
        GlobalUnlock(h);
        // Filled in only when the block was allocated and locked. The handle is not freed here; it
        // leaves with the transfer record.
        t->dataKind = 6;
        t->size = uint32_t(total);
        t->data = reinterpret_cast<uintptr_t>(h);
    }
    // The image stays locked until its rows are copied, since lock.base points into it.
    if (locked) WrenImageUnlock(&lock);
    if (sample) WrenImageFree(sample);
    return 1;
}

intptr_t transferGive(LAYOUT_REC* page, LibraryTransferRecord* t) {
    if (g_panel.transferSource == TRANSFER_PAGE) {
        // Compacting comes before measuring, so the size covers the packed page. The library gets
        // a pointer to the live page, not a copy; 5000 used bytes are announced as 5016, up to the
        // record's full size.
        LayoutCompact(page);
        t->dataKind = 0;
        t->size = uint32_t(std::min(LayoutGetUsedBytes(page) + 16, int(LAYOUT_REC_BYTES)));
        t->data = reinterpret_cast<uintptr_t>(page);
        return 1;
    }
    if (g_panel.transferSource == TRANSFER_STYLE) return giveStyle(page, t);
    if (g_panel.transferSource == TRANSFER_NEWSEDIT) {
        // The shown table's text in a block of the size the library takes.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kNewsEditBlockBytes);
        if (auto* text = h ? static_cast<char*>(GlobalLock(h)) : nullptr) {
            // The block always has the full size, while t->size tells how much of it is text; a
            // negative result is given as 0.
            const int32_t used = NewsEditListCollect(text, kNewsEditBlockBytes);
            GlobalUnlock(h);
            t->dataKind = 6;
            t->size = uint32_t(used > 0 ? used : 0);
            t->data = reinterpret_cast<uintptr_t>(h);
        }
    }
    return 1;
}

intptr_t transferTake(LAYOUT_REC* page, LibraryTransferRecord* t) {
    if (g_panel.transferSource == TRANSFER_STYLE) {
        HGLOBAL h = reinterpret_cast<HGLOBAL>(t->data);
        // The block must hold at least the head and one style record before the pointer is moved
        // past the head.
        if (!h || GlobalSize(h) < kStyleBlockHead + sizeof(StyleTransferRecord)) return 1;
        if (void* p = GlobalLock(h)) {
            EditPutStyleTransferRecord(page, EditGetStyleTransferSlot(), static_cast<uint8_t*>(p) + kStyleBlockHead,
                                       GlobalSize(h) - kStyleBlockHead);
            GlobalUnlock(h);
        }
        return 1;
    }
    if (g_panel.transferSource == TRANSFER_NEWSEDIT) {
        // The table itself stays in the registry: the element takes its number.
        if (t->data && t->dataKind == 6) GlobalFree(reinterpret_cast<HGLOBAL>(t->data));
        // Cleared so that the sender does not find a handle that was just freed.
        t->data = 0;
        if (TE_RECORD* te = LayoutCurTE(page)) {
            LayoutSetNewseditIndex(page, te, t->item);
            NewsEditShowTable(t->item, 1);
        }
        return 1;
    }
    if (g_panel.transferSource != TRANSFER_PAGE || !t->data) return 1;
    // The size comes from the sender: a page is copied only when it fits.
    if (!pageSizeOk(t->size)) return 1;
    const void* source = nullptr;
    HGLOBAL h = nullptr;
    if (t->dataKind == 6) {
        h = reinterpret_cast<HGLOBAL>(t->data);
        // The copy below reads t->size bytes, so the block must really be that long and not just
        // declared so.
        if (GlobalSize(h) < t->size) return 1;
        source = GlobalLock(h);
    } else {
        source = reinterpret_cast<const void*>(t->data);
    }
    if (!source) return 1;
    EditBeginUpdate(1);
    // The copy overwrites the page's run-time fields too, so they are saved before it and put back
    // right after it, before LayoutLoadRaw works on the page.
    RuntimeStateBlock* keep = LayoutSaveRuntimeState(page);
    std::memcpy(page, source, t->size);
    LayoutRestoreRuntimeState(keep, page, 0);
    // The page takes the library item's number, which code 4 reports back later.
    page->pLAYOUT = t->item;
    if (h) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
    LayoutLoadRaw(page, nullptr, 0);
    EditEndUpdate();
    UndoStoreReset(g_panel.panel);
    return 1;
}

// The page's frame image published and kept as the library item's thumbnail.
void storeThumbnail(LAYOUT_REC* page, int item) {
    CgFrameImageChanged(page);
    if (WrenImage* made = LibraryStoreThumbnail(item, static_cast<WrenImage*>(LayoutGetFrameImage(page))))
        WrenImageFree(made);
}

// Codes 1 and 2 give and take data, and only they return a result; the others end in 0. Without a
// current page or a record nothing is done.
intptr_t libraryTransfer(HWND w, WPARAM code, LPARAM lParam) {
    LAYOUT_REC* page = CgCurrentLayout();
    auto* t = reinterpret_cast<LibraryTransferRecord*>(lParam);
    if (!page || !t) return 0;
    intptr_t result = 0;
    switch (code) {
    case 1: result = transferGive(page, t); break;
    case 2: result = transferTake(page, t); break;
    case 3:
        if (g_panel.transferSource == TRANSFER_PAGE) LayoutListSelectCurrent(1);
        else if (g_panel.transferSource == TRANSFER_NEWSEDIT) NewsEditShowTable(-1, 1);
        break;
    case 4: t->item = page->pLAYOUT; break;
    case 5:
        if (g_panel.transferSource == TRANSFER_PAGE) storeThumbnail(page, t->item);
        else if (g_panel.transferSource == TRANSFER_NEWSEDIT) g_panel.newsEditItem = t->item;
        break;
    case 6:
        if (g_panel.transferSource == TRANSFER_PAGE && CgSettings().showRegTips) {
            EditBeginUpdate(1);
            storeThumbnail(page, t->item);
            EditEndUpdate();
        }
        break;
    default: break;
    }
    // For an animation page the effects dialog sees the same code and record, after the panel has
    // handled them.
    if (page->pTYPE == EVENT_ANIMATION && code >= 1 && code <= 6) CgEffectsDialog(MSG_LIBRARY_TRANSFER, code, lParam);
    (void)w;
    return code == 1 || code == 2 ? result : 0;
}

// A style button's scrap-book notice: over a colour chip (slots below 8) or a
// style button the item is marked as taken; a dropped style record goes into the
// button's slot, which is repainted.
intptr_t styleDrop(HWND panel, LPARAM lParam) {
    const intptr_t r = StyleButtonScrapNotice(reinterpret_cast<const void*>(lParam), 1001, [](ScrapbookItem* item, int slot) {
        if (slot < 8) item->accept180 = 1;
        else item->accept212 = 1;
    });
    // The control id becomes a slot bit: id 1009 is slot 8 and gives mask 0x100. The & 31 keeps
    // the shift within 32 bits.
    if (r > 0) EditRefreshStyleButtons(1u << ((reinterpret_cast<const NMHDR*>(lParam)->idFrom - 1001) & 31), 1);
    // The notice's sender reads its answer from DWLP_MSGRESULT, not from the procedure's return
    // value.
    if (r && panel) SetWindowLongPtrA(panel, DWLP_MSGRESULT, 1);
    return r ? 1 : 0;
}

}  // namespace

// The panel's cursors (arrow, wait, cross, four sizes, then the tool cursors).
int CgPanelCursorCount() { return g_panel.cursorCount; }
// An index out of range gives null, as does a cursor that failed to load.
void* CgPanelCursor(int i) { return i >= 0 && i < g_panel.cursorCount ? g_panel.cursors[i] : nullptr; }
const char* CgGraphicKindName(int i) { return i >= 0 && i < EDIT_SHAPE_COUNT ? EditShapeList()[i].name : nullptr; }
int32_t& CgTransferSource() { return g_panel.transferSource; }
int32_t CgLibraryNewsEditItem() { return g_panel.newsEditItem; }
int CgPanelSmallButtons() { return g_panel.smallButtons; }

intptr_t CgMessageProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Once the panel exists its own handle is used, whichever window the message names; before
    // that the given window stands in.
    HWND w = g_panel.panel ? g_panel.panel : static_cast<HWND>(window);
    // The test for a nonzero message keeps message 0 from matching while the entry is still 0. The
    // four values are cut to 32 bits for the record JRX receives.
    if (message && message == CgEngine().messages[0]) {
        const uint32_t record[4] = {uint32_t(uintptr_t(window)), message, uint32_t(wParam), uint32_t(lParam)};
        JRX(15, 4, reinterpret_cast<intptr_t>(record));
        return 0;
    }
    switch (message) {
    case WM_INITDIALOG: return initDialog(static_cast<HWND>(window), lParam);
    case WM_DESTROY:
        CgDestroyMenus();
        // These three places received the handle in initDialog, and all must drop it here so that
        // nothing is sent to a destroyed window.
        g_panel.panel = nullptr;
        CgHostCommands().panel = nullptr;
        DataSourceSetNoticeWindow(nullptr);
        return 0;
    case WM_CLOSE:
        CgEngineMessage(2811, "Pagecore.dll", CG_BOX_INFO);
        return 0;
    case WM_SHOWWINDOW:
        if (wParam == 1) StyleButtonsRepaintAll(w);
        return 0;
    case WM_INPUTLANGCHANGE:
        if (LAYOUT_REC* page = CgCurrentLayout()) {
            EditBeginUpdate(0);
            // The character set is stored plus one, as TextCharsetForInput returns it: 204 becomes
            // 205.
            if (LayoutWorkBlock* b = LayoutGetWorkBlock(page)) b->inputCharset = int16_t(wParam + 1);
            EditEndUpdate();
        }
        return 0;
    case WM_NOTIFY: return styleDrop(w, lParam);
    case WM_INITMENUPOPUP:
        // With panelOnly set the menu is not prepared, and the message counts as handled.
        if (CgEngine().panelOnly) return 1;
        return CgPrepareMenu(reinterpret_cast<void*>(wParam)) ? 0 : 1;
    case WM_COMMAND:
    // Sent and posted commands take the same path, and the current page passed along may be null.
    case MSG_COMMAND_POSTED: return CgCommandHandler(CgCurrentLayout(), w, wParam, lParam);
    case MSG_LIBRARY_TRANSFER: return libraryTransfer(w, wParam, lParam);
    default: return 0;
    }
}
