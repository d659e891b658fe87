// The layout list of the control window (combo 1221): thumbnails of the
// library layouts previewed while it is dropped down, rendered once and kept in
// the registry; a chosen layout replaces the page. Also the two cache files of
// rendered samples and font data.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/page_api.h"
#include "datakeep.h"
#include "edit/text_entry_input.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "engine_settings.h"
#include "font_table.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "record_files.h"
#include "samples/library_thumbnail.h"
#include "samples/sample_rules.h"
#include "data_sources.h"
#include "sources/win32/data_sources_win32.h"
#include "text_model.h"
#include "vlmhive.h"
#include "vlmhive_transfer.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/host/host_exchange.h"
#include "window/playout/playout.h"
#include "window/commands/quick_edit.h"
#include "window/strings.h"
#include "window/specs/style_samples.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_view.h"

namespace {

// Runs the layout combo box of the control window and keeps two cache files, one for font samples
// and one for font data. Dropping the list subclasses the window and shows a preview. A change of
// selection previews one layout, from its stored thumbnail or rendered on a scratch page. Closing
// the list undoes the subclassing and loads the chosen layout into the page. These steps share
// g_preview, so a drop-down has to be followed by its close-up. The cache functions share g_cache,
// and SampleCacheImage also works with no cache open, rendering the sample without storing it.
enum : int { kList = 1221, kKindPage = 1, kKindThumbnail = 12, kTextBuffer = 32000, kKeepText = 1001 };
enum : int { kClipEvent = 10 };

// Shared by the drop-down, selection and close-up handlers. A lastIndex of -1 equals no list
// index, so the next preview is always drawn. A nonzero savedProc means the window is subclassed.
LayoutPreviewState g_preview{-1, 0, 0, 0, 0};
int32_t g_renders = 0;
// Outlives the confirmation dialog: the check box starts from it, and LayoutListLoadTemplate reads
// it to decide whether the page's text is carried over.
int g_keepText = 0;
bool g_dialogPlaced = false;
POINT g_dialogAt{0, 0};

HWND controlWindow() { return static_cast<HWND>(CgEngine().controlWindow); }
HWND listOf(HWND window) { return window ? GetDlgItem(window, kList) : nullptr; }

void focusView() {
    if (HWND v = static_cast<HWND>(CgEngine().viewWindow)) SetFocus(v);
}

// The number at the start of a list entry ("%05d name"); -1 when none.
int32_t entryNumber(HWND list, int index, std::string* text = nullptr) {
    // The entry "00042 News" gives 42 and "News" gives -1. When text is passed it receives the
    // whole entry even if no number is found, so callers judge by the return value.
    if (!list || index < 0) return -1;
    const LRESULT n = SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (n == CB_ERR || n <= 0 || n > 4096) return -1;
    std::vector<char> buffer(size_t(n) + 1);
    SendMessageA(list, CB_GETLBTEXT, WPARAM(index), LPARAM(buffer.data()));
    if (text) *text = buffer.data();
    char* end = nullptr;
    const long v = std::strtol(buffer.data(), &end, 10);
    // strtol also returns 0 when it reads no digits. Comparing end with the start tells that case
    // from a real layout 0.
    return end != buffer.data() && v >= 0 ? int32_t(v) : -1;
}

// A rendered scratch page: the library layout drawn into a page-sized image.
WrenImage* renderTemplate(LAYOUT_REC* page, int32_t number) {
    // Draws the library block on a temporary page, so the page being edited keeps its contents.
    // The result is the scaled thumbnail, owned by the caller, or null when the record, the
    // scratch page or the image can't be had.
    int32_t size = 0;
    void* block = RegGetRecord(kKindPage, number, nullptr, &size);
    if (!block) return nullptr;
    WrenImage* thumbnail = nullptr;
    // A named mutex is shared with other processes of the session that use the same name. It is
    // held from before the scratch page is created until after it is freed.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "CGPostageLock");
    if (mutex) WaitForSingleObject(mutex, INFINITE);
    if (LAYOUT_REC* scratch = PageApiCreateLayout(0)) {
        if (LayoutCopyTemplateBlock(scratch, block, size)) {
            scratch->pLAYOUT = uint16_t(number);
            LayoutWorkBlock* sw = LayoutGetWorkBlock(scratch);
            LayoutWorkBlock* pw = LayoutGetWorkBlock(page);
            WrenImage* shared = nullptr;
            // The scratch page borrows the backdrop of the edited page, so the preview shows the
            // layout over the same background. shared remembers the loan, which has to be undone
            // before the scratch page is freed.
            if (sw && pw && pw->backdropImage && !sw->backdropImage) sw->backdropImage = shared = pw->backdropImage;
            LayoutLoadRaw(scratch, nullptr, 0);
            if (WrenImage* image = WrenImageCreate(scratch->pXPIXELS, scratch->pYLINES, 1)) {
                // The page's own frame image is swapped out for the render and put back before
                // image is freed, so the scratch page is not left pointing at freed memory.
                void* kept = LayoutGetFrameImage(scratch);
                LayoutSetFrameImage(scratch, image);
                // The corners are inclusive: a page of 720 by 576 is rendered as 0, 0, 719, 575.
                const EngineRect all{0, 0, scratch->pXPIXELS - 1, scratch->pYLINES - 1};
                LayoutRenderRegion(scratch, &all, 0, 0, 0, 0, 0x2001 | RENDER_ELEMENTS | RENDER_NOW, nullptr);
                LayoutSetFrameImage(scratch, kept);
                thumbnail = LibraryStoreThumbnail(number, image);
                WrenImageFree(image);
                ++g_renders;
            }
            // Takes back the borrowed backdrop so that freeing the scratch page can't reach an
            // image belonging to the edited page. The comparison leaves alone a backdrop that the
            // layout load put there instead.
            if (sw && shared && sw->backdropImage == shared) sw->backdropImage = nullptr;
        }
        PageApiFreeLayout(scratch);
    }
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    RegFreeMem(block);
    return thumbnail;
}

void previewAt(HWND window, int index, WrenImage* image) {
    HWND list = listOf(window);
    RECT r{};
    if (list) GetWindowRect(list, &r);
    // Keeps the division below valid when the item height is still 0 or the combo answered with an
    // error, which is negative.
    const int32_t itemHeight = g_preview.itemHeight > 0 ? g_preview.itemHeight : 1;
    // The preview sits 50 pixels right of the combo and slides down with the index. With a bottom
    // of 200, a step of 80, an item height of 16 and index 4, y is 200 - 20 + 4 * 80 / 16 = 200.
    const int32_t point[2] = {r.right + 50, r.bottom - 20 + index * g_preview.step / itemHeight};
    PreviewWindowSetImage(image, point);
}

void droppedDown(HWND window, LAYOUT_REC* page) {
    HWND list = listOf(window);
    const int index = list ? int(SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
    // With the tips off or nothing selected the list opens without preview or subclassing, and
    // savedProc stays as it was.
    if (!CgSettings().showRegTips || index < 0) return;
    g_preview.itemHeight = int32_t(SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));
    RECT dropped{};
    SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
    // The dropped height less the thumbnail height plus 20. A dropped rectangle 300 high and a
    // thumbnail 120 high give 200.
    g_preview.step = (dropped.bottom - dropped.top) - CgEngine().thumbnailHeight + 20;
    LayoutListPreview(page, &g_preview, g_preview.step, g_preview.itemHeight);
    PreviewWindowShow();
    g_preview.previewing = 1;
    // Installed once per drop-down. A second installation would save CgPanelSubclassProc as its
    // own predecessor, and forwarding a message would then recurse without end.
    if (!g_preview.savedProc)
        g_preview.savedProc = SetWindowLongPtrA(window, GWLP_WNDPROC, LONG_PTR(&CgPanelSubclassProc));
    POINT p{};
    RECT combo{};
    GetWindowRect(list, &combo);
    // Moves the pointer over the list, 20 pixels in from its left edge, when it is inside the
    // dropped rectangle but off the combo itself. The height is kept.
    if (GetCursorPos(&p) && PtInRect(&dropped, p) && !PtInRect(&combo, p)) SetCursorPos(dropped.left + 20, p.y);
}

void closedUp(HWND window, LAYOUT_REC* page) {
    if (CgSettings().showRegTips) {
        // The old window procedure is put back before a layout is loaded or the confirmation
        // dialog opens, so neither runs with the preview still active.
        if (g_preview.savedProc) SetWindowLongPtrA(window, GWLP_WNDPROC, g_preview.savedProc);
        g_preview.savedProc = 0;
        PreviewWindowHide();
        // Forgetting the index lets the same entry be previewed again at the next drop-down.
        g_preview.lastIndex = -1;
        g_preview.previewing = 0;
    }
    HWND list = listOf(window);
    const int index = list ? int(SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
    std::string name;
    const int32_t number = entryNumber(list, index, &name);
    if (number < 0 || !page) {
        focusView();
        return;
    }
    if (CgSettings().cgFlags[3]) {
        HINSTANCE module = static_cast<HINSTANCE>(CgModuleInstance());
        // The dialog is modal, so the pointer into name stays valid for as long as the dialog can
        // use it.
        const INT_PTR ok = DialogBoxParamA(module, "Q_LAYOUTDLG", window, reinterpret_cast<DLGPROC>(&DlgLayoutListProc),
                                           LPARAM(name.c_str()));
        // Cancelling and a dialog that could not be created both end here: the page is untouched
        // and the list goes back to the layout the page really has.
        if (ok != 1) {
            LayoutListSelectCurrent(0);
            focusView();
            return;
        }
    }
    int32_t size = 0;
    if (void* block = RegGetRecord(kKindPage, number, nullptr, &size)) {
        LayoutListLoadTemplate(page, number, block, size);
        RegFreeMem(block);
    }
    focusView();
}

}  // namespace

LayoutPreviewState& CgLayoutPreview() { return g_preview; }
int32_t LayoutPreviewRenders() { return g_renders; }
int& LayoutDialogKeepText() { return g_keepText; }

// Replaces the page's contents by a library block and leaves the block to the caller. Returns 0
// only for a missing page or block or when the text buffer can't be allocated; a block refused by
// LayoutCopyTemplateBlock still gives 1, with the old contents loaded again.
int LayoutListLoadTemplate(LAYOUT_REC* page, int32_t number, const void* block, int32_t size) {
    if (!page || !block) return 0;
    auto* text = static_cast<uint16_t*>(CgMemAlloc(kTextBuffer));
    if (!text) return 0;
    const bool keep = g_keepText != 0;
    // Paired with EditEndUpdate below. There is no return between the two, and one added there
    // would leave the update open.
    EditBeginUpdate(1);
    LayoutEndPendingEdit(page, 1);
    // The text has to be read now, since the copy below overwrites the layers it comes from.
    if (keep) TextGetLayerText(page, text, kTextBuffer, LT_WIDE, 0, nullptr);
    // Closed while the page still holds the old contents; after the copy the record describes the
    // new layout.
    LayoutCloseDataSources(page);
    if (LayoutCopyTemplateBlock(page, block, size)) {
        page->pLAYOUT = uint16_t(number);
        // An animation page also tells the effects dialog which library item it now shows. This
        // stands inside the success branch, so a refused block sends nothing.
        if (page->pTYPE == EVENT_ANIMATION) {
            LibraryTransferRecord t{};
            t.dataKind = 0;
            t.itemNumber = uint16_t(number);
            CgEffectsDialog(0x520, 2, reinterpret_cast<intptr_t>(&t));
        }
    }
    LayoutLoadRaw(page, nullptr, 0);
    DataSourcesAfterPageLoad(CgCommandSeams().queryContext(), page);
    // Entered after the load, so the kept text goes into the new layout. An empty text is skipped.
    if (keep && text[0]) {
        const uint16_t* s = text;
        TextEntryInput(page, &s, nullptr, 33, nullptr);
    }
    EditSwitchMode(3);
    ViewInvalidatePageRect(nullptr);
    EditEndUpdate();
    CgMemFree(text);
    // Taken after the new layout and the kept text are in place, so the snapshot holds the
    // finished result.
    UndoPushSnapshot(page);
    // One more than the page's real CRC, so comparing it with the page as it now stands finds a
    // difference.
    HostExchangeCrc() = LayoutComputeCRC(page) + 1;
    return 1;
}

int LayoutCopyTemplateBlock(LAYOUT_REC* page, const void* block, int64_t size) {
    // The lower bound requires a full header and the upper one keeps the memcpy inside the record.
    // A block outside these limits changes nothing.
    if (!page || !block || size < LAYOUT_HEADER_BYTES || size > LAYOUT_REC_BYTES) return 0;
    // The block overwrites the start of the record, runtime state included, so that state is saved
    // first and put back after the copy. Without a saved copy the page is not touched. Bytes
    // beyond a shorter block keep their old values.
    RuntimeStateBlock* keep = LayoutSaveRuntimeState(page);
    if (!keep) return 0;
    std::memcpy(page, block, size_t(size));
    LayoutRestoreRuntimeState(keep, page, 0);
    return 1;
}

// Scales a rendered page to thumbnail size and files it under its number. The caller owns the
// returned image and still owns the one passed in. The scaled image is returned even when it could
// not be locked or stored, so the preview can still be shown.
WrenImage* LibraryStoreThumbnail(int32_t number, WrenImage* image) {
    const EngineWindowState& e = CgEngine();
    if (!image) return nullptr;
    WrenImage* scaled = WrenImageCreate(e.thumbnailWidth, e.thumbnailHeight, 1);
    if (!scaled) return nullptr;
    WrenImageScale(scaled, image);
    WrenLockInfo lock{};
    if (WrenImageLock(&lock, scaled, nullptr)) {
        std::vector<uint8_t> block(LibraryThumbnailBlockSize(lock.width, lock.height));
        if (!block.empty() &&
            LibraryThumbnailWrite(lock.base, lock.width, lock.height, lock.stride, block.data(), block.size()))
        {
            // Named by its number: a write replaces the record of the same name.
            char name[16];
            std::snprintf(name, sizeof name, "%d", int(number));
            RegPutRecord(kKindThumbnail, number, name, block.data(), int32_t(block.size()));
        }
        WrenImageUnlock(&lock);
    }
    return scaled;
}

void LayoutListPreview(LAYOUT_REC* page, LayoutPreviewState* state, int32_t step, int32_t itemHeight) {
    HWND window = controlWindow();
    HWND list = listOf(window);
    if (!list || !state || !page) return;
    const int index = int(SendMessageA(list, CB_GETCURSEL, 0, 0));
    // The subclass procedure asks for a preview whenever the list is about to be drawn, so an
    // unchanged index has to end here cheaply.
    if (index < 0 || index == state->lastIndex) return;
    // Noted before the layout is read: an entry that gives no image isn't tried again until the
    // selection changes or the list closes.
    state->lastIndex = index;
    state->step = step;
    state->itemHeight = itemHeight;
    const int32_t number = entryNumber(list, index);
    if (number < 0) return;
    int32_t size = 0;
    WrenImage* image = nullptr;
    void* stored = RegGetRecord(kKindThumbnail, number, nullptr, &size);
    LibraryThumbnailView view{};
    // A stored thumbnail is used when it can be read for the current thumbnail size. Otherwise the
    // layout is rendered, which also replaces the stored record.
    if (stored && size > 0 &&
        LibraryThumbnailRead(stored, size_t(size), CgEngine().thumbnailWidth, CgEngine().thumbnailHeight, &view))
        image = WrenImageWrap(const_cast<uint8_t*>(view.pixels), view.width, view.height, view.pitch);
    else
        image = renderTemplate(page, number);
    previewAt(window, index, image);
    // The image may be a wrapper around pixels inside stored, so it goes first and the record
    // after it.
    if (image) WrenImageFree(image);
    if (stored) RegFreeMem(stored);
}

void LayoutListRefill(void* window) {
    HWND list = listOf(static_cast<HWND>(window));
    if (!list) return;
    // Emptied first, because filling adds to what is there and would list the layouts twice.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    RegFillList(list, kKindPage, 1, 0);
}

// Brings the list in line with the page's layout number; a nonzero refill reads the library again
// first, for the quick edit window too. Does nothing in panel-only mode or without a window or
// page.
void LayoutListSelectCurrent(int refill) {
    LAYOUT_REC* page = CgCurrentLayout();
    HWND window = controlWindow();
    if (CgEngine().panelOnly || !window || !page) return;
    HWND quick = static_cast<HWND>(CgQuickEditWindow());
    if (refill) {
        LayoutListRefill(window);
        if (quick) LayoutListRefill(quick);
    }
    HWND list = listOf(window);
    if (!list) return;
    // For such a page the list is disabled and its selection left as it is.
    if (page->pTYPE == kClipEvent) {
        EnableWindow(list, FALSE);
        return;
    }
    EnableWindow(list, TRUE);
    const int count = int(SendMessageA(list, CB_GETCOUNT, 0, 0));
    int found = -1;
    // Entries are matched by their leading number, and the first match wins. When none matches,
    // found stays -1, which clears the selection.
    for (int i = 0; i < count && found < 0; ++i)
        if (entryNumber(list, i) == int32_t(page->pLAYOUT)) found = i;
    SendMessageA(list, CB_SETCURSEL, WPARAM(found), 0);
    if (HWND q = listOf(quick)) SendMessageA(q, CB_SETCURSEL, WPARAM(found >= 0 ? found : count), 0);
}

void CgLayoutDialog(void* window, LAYOUT_REC* page, int notification) {
    // The control window wins over the window passed in, so the subclassing and its removal apply
    // to the same window while it exists.
    HWND w = controlWindow() ? controlWindow() : static_cast<HWND>(window);
    switch (notification) {
    case CBN_SELCHANGE:
        // A changed selection counts only while the list is dropped down.
        if (g_preview.previewing && CgSettings().showRegTips)
            LayoutListPreview(page, &g_preview, g_preview.step, g_preview.itemHeight);
        break;
    case CBN_DROPDOWN: droppedDown(w, page); break;
    case CBN_CLOSEUP: closedUp(w, page); break;
    default: break;
    }
}

// Stands in for the window's procedure while the list is down and forwards each message to the
// saved one.
extern "C" intptr_t CgPanelSubclassProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    // The system sends this message when the list box is about to be drawn, as when the highlight
    // moves under the mouse. It is turned into a selection change so that the preview follows the
    // highlight before anything is chosen.
    if (message == WM_CTLCOLORLISTBOX)
        CgMessageProc(window, WM_COMMAND, MAKEWPARAM(kList, CBN_SELCHANGE), LPARAM(listOf(w)));
    if (!g_preview.savedProc) return DefDlgProcA(w, message, wParam, lParam);
    return CallWindowProcA(reinterpret_cast<WNDPROC>(g_preview.savedProc), w, message, wParam, lParam);
}

extern "C" intptr_t DlgLayoutListProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    HWND w = static_cast<HWND>(window);
    switch (message) {
    case WM_INITDIALOG: {
        char format[CG_STRING_BYTES], text[CG_STRING_BYTES + 300];
        CgLoadString(nullptr, 2770, format);
        std::snprintf(text, sizeof text, format, lParam ? reinterpret_cast<const char*>(lParam) : "");
        SetDlgItemTextA(w, 1002, text);
        CheckDlgButton(w, kKeepText, g_keepText ? BST_CHECKED : BST_UNCHECKED);
        RECT r{};
        GetWindowRect(w, &r);
        POINT at = g_dialogAt;
        // The first time, the dialog is centred over the view, or over the work area without one.
        // A view from 100 to 900 and a dialog 300 wide give x = (100 + 900 - 300) / 2 = 350. Later
        // openings use the remembered place.
        if (!g_dialogPlaced) {
            RECT over{};
            HWND v = static_cast<HWND>(CgEngine().viewWindow);
            if (v) GetWindowRect(v, &over);
            else SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
            at.x = (over.left + over.right - (r.right - r.left)) / 2;
            at.y = (over.top + over.bottom - (r.bottom - r.top)) / 2;
        }
        SetWindowPos(w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        g_dialogPlaced = true;
        g_dialogAt = at;
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* p = reinterpret_cast<const WINDOWPOS*>(lParam);
        // With SWP_NOMOVE the coordinates carry no new position, so they must not replace the
        // remembered one.
        if (p && !(p->flags & SWP_NOMOVE)) g_dialogAt = POINT{p->x, p->y};
        return 0;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Stored at the click, not at OK, so the choice survives a cancelled dialog.
        case kKeepText: g_keepText = IsDlgButtonChecked(w, kKeepText) == BST_CHECKED; return 1;
        case IDOK: EndDialog(w, 1); return 1;
        case IDCANCEL: EndDialog(w, 0); return 1;
        default: return 0;
        }
    default: return 0;
    }
}

// ---- the cache files ----

namespace {

struct CacheState {
    // -1 means closed. The paths outlive a close, since closeAndDelete needs them to remove a file
    // that is no longer open.
    int circ = -1, font = -1;
    std::string circPath, fontPath;
    // Where the last sample came from: 1 the cache file, 2 a fresh render, 0 before the first.
    int lastSource = 0;
};
CacheState g_cache;

std::string programFile(void* owner, const char* name) {
    // The setter hands back the lookup it replaces, so the current one is read by setting null and
    // then put back at once.
    const RecordFileDirectoryLookup lookup = RecordFileSetDirectoryLookup(nullptr);
    RecordFileSetDirectoryLookup(lookup);
    char dir[1024] = "";
    // Without a directory the bare name is used, which Windows resolves against the current
    // directory.
    if (!lookup || !lookup(owner, dir, sizeof dir)) return name;
    // No separator is added, so the lookup has to deliver a directory that ends in one.
    return std::string(dir) + name;
}

// Over what names a font: position, code, kind and name of each entry (the
// metrics the render measures later are left out).
uint32_t currentCheckValue() {
    std::vector<uint8_t> bytes;
    const FontTableEntry* t = CgFontTable();
    for (int i = 0; t && i < CgFontTableCount(); ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(&t[i]);
        // Takes the bytes of the entry before rightToLeft. The order of the fields in
        // FontTableEntry therefore matters: one placed behind that point no longer affects the
        // check value.
        bytes.insert(bytes.end(), e, e + offsetof(FontTableEntry, rightToLeft));
    }
    return SampleCacheCheckValue(bytes.data(), bytes.size(), SAMPLE_LINE_HEIGHT);
}

// Closes before deleting, since Windows normally refuses to delete a file that is still open. The
// file is deleted even if the handle was already closed.
void closeAndDelete(int* handle, const std::string& path) {
    if (*handle >= 0) CacheFileClose(*handle);
    *handle = -1;
    if (!path.empty()) DeleteFileA(path.c_str());
}

// 3, 400 and 1 give "3,400,1". Three 32-bit numbers need at most 36 bytes with commas and the
// final zero, which the caller's 48 bytes hold.
void sampleKey(char* name, size_t size, int32_t a, int32_t b, int32_t c) {
    std::snprintf(name, size, "%d,%d,%d", int(a), int(b), int(c));
}

}  // namespace

int32_t SampleCacheHeight() { return SAMPLE_LINE_HEIGHT; }
int SampleCacheLastSource() { return g_cache.lastSource; }

// When the cache is closed, opens the file and keeps its samples if the stored check value matches
// the current font table. When it is already open, the samples are thrown away without a check.
void SampleCacheOpen(void*, void* owner) {
    const uint32_t check = currentCheckValue();
    // The check value lives under the number -1, while the samples are stored by name.
    const int32_t checkKey = -1;
    if (g_cache.circ < 0) {
        g_cache.circPath = programFile(owner, "qcgcirc.dat");
        g_cache.circ = CacheFileOpen(owner, g_cache.circPath.c_str(), SAMPLE_CACHE_RECORD);
        if (g_cache.circ >= 0) {
            int32_t size = 0;
            void* stored = CacheFileRead(g_cache.circ, &checkKey, nullptr, &size);
            uint32_t value = 0;
            const bool same = stored && size == 4 && (std::memcpy(&value, stored, 4), value == check);
            if (stored) DkFree(stored);
            // A new file without a check value, a value of the wrong size and one from another
            // font table all lead to an empty file.
            if (!same) {
                closeAndDelete(&g_cache.circ, g_cache.circPath);
                g_cache.circ = CacheFileOpen(owner, g_cache.circPath.c_str(), SAMPLE_CACHE_RECORD);
            }
        }
    } else {
        closeAndDelete(&g_cache.circ, g_cache.circPath);
        g_cache.circ = CacheFileOpen(owner, g_cache.circPath.c_str(), SAMPLE_CACHE_RECORD);
    }
    if (g_cache.circ >= 0) CacheFileWrite(g_cache.circ, &checkKey, nullptr, &check, 4);
}

void FontCacheOpen(void*, void* owner, int32_t records) {
    if (g_cache.fontPath.empty()) g_cache.fontPath = programFile(owner, "qcgfont.dat");
    // Unlike the sample cache, the font file is never reused: each call starts it empty.
    closeAndDelete(&g_cache.font, g_cache.fontPath);
    g_cache.font = CacheFileOpen(owner, g_cache.fontPath.c_str(), records > 0 ? records : 1);
}

void SampleCacheClose() {
    if (g_cache.circ >= 0) CacheFileClose(g_cache.circ);
    if (g_cache.font >= 0) CacheFileClose(g_cache.font);
    // Marks both as closed, so SampleCacheImage renders from here on and the next SampleCacheOpen
    // tests the stored check value again.
    g_cache.circ = g_cache.font = -1;
}

// Returns the bitmap of one font sample, read from the cache when a usable record exists and
// otherwise rendered and stored. Null when the render fails.
void* SampleCacheImage(int32_t a, int32_t b, int32_t c) {
    char name[48];
    sampleKey(name, sizeof name, a, b, c);
    const int32_t height = SAMPLE_LINE_HEIGHT;
    if (g_cache.circ >= 0) {
        int32_t size = 0;
        if (void* stored = CacheFileRead(g_cache.circ, nullptr, name, &size)) {
            void* bitmap = nullptr;
            // A record of another sample height or a damaged one is rendered anew.
            if (SampleCacheRecordUsable(size, height))
                if (WrenImage* image = WrenImageWrap(stored, SAMPLE_LINE_WIDTH, height, SAMPLE_LINE_WIDTH * 4)) {
                    // Taken before the wrapper and the record beneath it are freed.
                    bitmap = WrenImageBitmap(image);
                    WrenImageFree(image);
                }
            DkFree(stored);
            if (bitmap) {
                g_cache.lastSource = 1;
                return bitmap;
            }
        }
    }
    // The sample: the font's name in the font, plain, at three quarters of the line.
    char text[128] = "";
    FontGetDisplayName(a, 0, text);
    const int32_t scale = -(height * 3 / 4);
    auto* image = static_cast<WrenImage*>(
        StyleRenderSampleText(reinterpret_cast<void*>(SAMPLE_TARGET_LINE), 0, b, text, &scale, int16_t(c), 1));
    if (!image) return nullptr;
    void* bitmap = WrenImageBitmap(image);
    WrenLockInfo lock{};
    if (g_cache.circ >= 0 && WrenImageLock(&lock, image, nullptr)) {
        // Records hold tightly packed rows of the full sample size. The rows are copied one by one
        // because the image's stride may be larger, and whatever a smaller image doesn't cover
        // stays zero.
        std::vector<uint8_t> pixels(size_t(SAMPLE_LINE_WIDTH) * 4 * size_t(height));
        for (int y = 0; y < lock.height && y < height; ++y)
            std::memcpy(pixels.data() + size_t(y) * SAMPLE_LINE_WIDTH * 4, lock.base + intptr_t(y) * lock.stride,
                        size_t(std::min(lock.width, int32_t(SAMPLE_LINE_WIDTH))) * 4);
        WrenImageUnlock(&lock);
        CacheFileWrite(g_cache.circ, nullptr, name, pixels.data(), int32_t(pixels.size()));
    }
    WrenImageFree(image);
    g_cache.lastSource = 2;
    return bitmap;
}
