// CMainFrame::OnScrapbookNotify: the scrap book's query, hit test, fill and drop
// notices. An item's blocks are reached only through the scrap book's slot
// accessors; the item is the scrap book's and goes back with SB_Free when the
// notice ends.
#include "frame/win32/scrapbook_notify.h"

#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/program_job_host.h"
#include "app/win32/shell_links.h"
#include "app/win32/titler_app.h"
#include "frame/core/command_rules.h"
#include "frame/core/scrapbook_rules.h"
#include "frame/win32/main_frame.h"
#include "hwb32.h"
#include "job/job_action.h"
#include "job/job_event.h"
#include "job/job_operations.h"
#include "job/job_playback.h"
#include "job/job_records.h"
#include "joblist/win32/job_list.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/frame/store_view.h"
#include "views/win32/pointer_notice.h"

using namespace scrapbook;

// Non-null only while a notice is being handled, and it also opens s_transfer to the engine:
// ScrapbookTransferItem answers null without it.
ScrapbookItem* PendingScrapbookItem = nullptr;
char ScrapbookTempName[260] = {};
// Owned here once imageToPage has taken it out of the item; freed before it is replaced and again
// when the notice ends.
HGLOBAL g_hPendingScrapbookImage = nullptr;
int32_t g_nScrapbookPageListArgument = 0;
// Read by the job host's onlineAutoUpdate entry; selectJobListItem lowers it to 0 around a
// selection when the drop plan asks.
int32_t g_bOnlineRefreshFlag = 1;
// Carries the target from a matched hit test to the drop that follows, which acts on the
// remembered window and then clears the record.
ScrapbookDropTargetState ScrapbookDropTarget;

namespace {

// What the engine hands back while an item is pending, in the job model's blocks.
JobTransferItem s_transfer{};

// The handle is nulled through the reference, so a second call on the same block does nothing.
void freeJobBlock(JobBlock& b) {
    if (b && JobHostInstalled()) Job().BlockFree(b);
    b = nullptr;
}

void dropTransfer() {
    freeJobBlock(s_transfer.transferBlock);
    freeJobBlock(s_transfer.sourceImage);
    freeJobBlock(s_transfer.thumbnail);
}

// A job block's bytes as a global block of the scrap book's kind; the job block goes.
HGLOBAL globalFromJobBlock(JobBlock& b) {
    HGLOBAL g = nullptr;
    if (b && JobHostInstalled()) {
        JobHost& h = Job();
        const size_t n = h.BlockSize(b);
        const void* from = h.BlockLock(b);
        // A null, unlockable or empty block gives a null result, as does a failed allocation.
        if (from && n && (g = ::GlobalAlloc(GMEM_MOVEABLE, n)) != nullptr) {
            if (void* to = ::GlobalLock(g)) {
                std::memcpy(to, from, n);
                ::GlobalUnlock(g);
            } else {
                ::GlobalFree(g);
                g = nullptr;
            }
        }
        if (from) h.BlockUnlock(b);
    }
    // Freed whether or not the copy worked, so the caller's handle is null afterwards and
    // dropTransfer will not free it twice.
    freeJobBlock(b);
    return g;
}

// The page data, image and preview handed back go into the item's slots.
void transferIntoItem(ScrapbookItem* item) {
    const struct {
        JobBlock* block;
        int slot;
    } moves[] = {{&s_transfer.transferBlock, SB_SLOT_DATA},
                 {&s_transfer.sourceImage, SB_SLOT_IMAGE},
                 {&s_transfer.thumbnail, SB_SLOT_PREVIEW}};
    // A part that was not handed back is skipped, and the item keeps what that slot held. A global
    // block the item refuses still belongs to this function and is freed here.
    for (const auto& m : moves)
        if (*m.block)
            if (HGLOBAL g = globalFromJobBlock(*m.block))
                if (!SB_ItemSetBlock(item, m.slot, g)) ::GlobalFree(g);
}

void defaultSwitchMode(int mode, int flag) {
    if (auto* app = dynamic_cast<CTitlerApp*>(AfxGetApp())) app->SwitchMode(mode, flag);
}
HWND defaultJobListWindow() {
    CJobList* strip = ProgramJobList();
    return strip ? strip->m_hWnd : nullptr;
}
HWND defaultJobListItem(int slot) {
    CJobList* strip = ProgramJobList();
    return strip ? strip->ItemWindow(slot) : nullptr;
}
void defaultSelectJobListItem(int slot, HWND item) {
    if (CJobList* strip = ProgramJobList())
        strip->SelectItem(UINT(kJobItemFirst + slot), CWnd::FromHandle(item));
}

HWND itemWindow(const ScrapbookItem* item) { return reinterpret_cast<HWND>(uintptr_t(item->window)); }

// Looks one level up only: a direct child of the window counts, a grandchild does not.
bool isOrChildOf(HWND window, HWND of) {
    return window && of && (window == of || ::GetAncestor(window, GA_PARENT) == of);
}

HWND storeViewWindow() {
    CView* view = theAppState.m_pStoreView;
    return view ? view->m_hWnd : nullptr;
}

bool onJobList(HWND window) { return isOrChildOf(window, ScrapbookLinksNow().jobListWindow()); }

int jobListSlot(HWND window) {
    // Without this check a null window would match the first slot whose lookup answers null; with
    // no job list strip that is slot 0.
    if (!window) return -1;
    for (int slot = 0; slot < 128; ++slot)
        if (ScrapbookLinksNow().jobListItem(slot) == window) return slot;
    return -1;
}

HWND logoPluginWindow() {
    CCGEditorBar* logo = EditorBarOfMode(kModeLogo);
    return logo ? logo->m_hEngineView : nullptr;
}

// Calls the plug-in's dialog procedure directly instead of sending it a message. The answer is 0
// when its window or its procedure is absent.
LRESULT toLogoPlugin(UINT code, ScrapbookItem* item) {
    HWND plugin = logoPluginWindow();
    auto dlg = ComponentEntryTable().embDlg;
    return plugin && dlg ? dlg(plugin, g_uScrapbookNotify, code, reinterpret_cast<LPARAM>(item)) : 0;
}

LRESULT engine(UINT id, LPARAM argument) { return SendPageEngineCommand(nullptr, WM_COMMAND, id, argument); }

// The item cleared for the duration of a call in which the job takes page data itself.
struct WithoutPendingItem {
    ScrapbookItem* saved = PendingScrapbookItem;
    WithoutPendingItem() { PendingScrapbookItem = nullptr; }
    ~WithoutPendingItem() { PendingScrapbookItem = saved; }
};

// Step 3a: the job list item under the remembered window selected as by a click.
void selectJobListItem(HWND remembered, bool refreshOff) {
    const int slot = jobListSlot(remembered);
    if (slot < 0) return;
    WithoutPendingItem without;
    // The previous value is saved and restored, not simply set to 1, so a flag that was already 0
    // stays 0.
    const int32_t refresh = g_bOnlineRefreshFlag;
    if (refreshOff) g_bOnlineRefreshFlag = 0;
    ScrapbookLinksNow().selectJobListItem(slot, remembered);
    if (refreshOff) g_bOnlineRefreshFlag = refresh;
}

// Step 3b: the event's first content entry stands for its header line.
CJobAction* contentEntry(CJobAction* take) {
    if (take && take->m_lineNumber == 1) return take->m_event ? take->m_event->FindNextContentAction(take) : nullptr;
    return take;
}

// Step 3c: the item into a temporary file the page engine's picture request reads,
// then the page's background or name list.
void imageToPage(ScrapbookItem* item, const DropPlan& plan) {
    if (plan.use == PageUse::kFlushOnly) {
        engine(999, 0);
        return;
    }
    // Must come before the temporary name is made, since both the name and the file are chosen by
    // item->kind. A zero kindAs keeps the item's own kind.
    if (plan.kindAs) item->kind = uint32_t(plan.kindAs);
    ScrapbookTempName[0] = 0;
    SB_GetTmpName(ScrapbookTempName, int(item->kind));
    // SB_GetTmpName is not told the buffer's size, so the last byte is forced to zero here.
    ScrapbookTempName[sizeof ScrapbookTempName - 1] = 0;
    SB_AddTmp(ScrapbookTempName, int(item->kind), plan.tmpMode, plan.passItem ? item : nullptr);
    SB_TagAsUsed(0, 0);
    if (plan.takeImage) {
        // Taking the block moves it out of the item, so the SB_Free at the end of the notice no
        // longer covers it; an image left from before is freed first.
        if (g_hPendingScrapbookImage) ::GlobalFree(g_hPendingScrapbookImage);
        g_hPendingScrapbookImage = static_cast<HGLOBAL>(SB_ItemTakeBlock(item, SB_SLOT_IMAGE));
    }
    // A nonzero argument travels by address in a global, and zero is sent as a plain 0 with no
    // address.
    if (plan.listArgument) {
        g_nScrapbookPageListArgument = plan.listArgument;
        engine(996, reinterpret_cast<LPARAM>(&g_nScrapbookPageListArgument));
    } else {
        engine(996, 0);
    }
    engine(999, 0);
}

// Gives null for a length of zero as well as for a failed allocation.
void* heapCopy(const uint8_t* bytes, size_t n) {
    void* p = n ? JobHeapAlloc(n) : nullptr;
    if (p) std::memcpy(p, bytes, n);
    return p;
}

// A page drop's variants 0 and 2: the entry's page data replaced by the blob's parts.
// The blob is checked first; a bad one leaves the entry as it was.
void replacePage(CJobAction* entry, ScrapbookItem* item) {
    // Only borrowed here: the item owns the block until SB_ItemTakeBlock below.
    HGLOBAL blob = static_cast<HGLOBAL>(SB_ItemGetBlock(item, SB_SLOT_DATA));
    const uint8_t* bytes = blob ? static_cast<const uint8_t*>(::GlobalLock(blob)) : nullptr;
    PageBlobParts parts;
    if (bytes && SplitPageBlob(bytes, ::GlobalSize(blob), &parts)) {
        JobHost& h = Job();
        // Each kind of block goes back through its own release call, and each pointer is nulled at
        // once so that the entry never keeps a freed address. The playback buffer is released with
        // its size, so m_playbackSize may be zeroed only afterwards.
        JobHeapFree(entry->m_mainBlock);
        JobHeapFree(entry->m_secondBlock);
        JobHeapFree(entry->m_thirdBlock);
        entry->m_mainBlock = entry->m_secondBlock = entry->m_thirdBlock = nullptr;
        if (entry->m_image) h.BlockFree(entry->m_image);
        entry->m_image = nullptr;
        if (entry->m_bitmap) h.DeleteGdiObject(entry->m_bitmap);
        entry->m_bitmap = nullptr;
        if (entry->m_playbackBuffer) FreeLockedBlock(entry->m_playbackBuffer, entry->m_playbackSize);
        entry->m_playbackBuffer = nullptr;
        entry->m_playbackSize = 0;
        entry->m_onlineCueId = 0;
        entry->m_onlineState = 0;
        entry->m_sourceName1[0] = 0;
        // Offsets count from the start of the blob, so the copies must be made while it is still
        // locked. A part of size 0 leaves its target null: sizes 500, 0, 20 would fill the main
        // and third blocks only.
        void** targets[3] = {&entry->m_mainBlock, &entry->m_secondBlock, &entry->m_thirdBlock};
        for (int i = 0; i < 3; ++i)
            if (parts.size[i]) *targets[i] = heapCopy(bytes + parts.offset[i], parts.size[i]);
        // Called once all three blocks are in place, so it does not see a half-replaced page.
        entry->MainBlockChanged();
    }
    if (bytes) ::GlobalUnlock(blob);
    // The lock is given up before the block is taken out and freed.
    if (void* taken = SB_ItemTakeBlock(item, SB_SLOT_DATA)) ::GlobalFree(static_cast<HGLOBAL>(taken));
    // The engine reads the entry's new data with the item hidden, so nothing is offered to it as a
    // transfer during these two commands.
    WithoutPendingItem without;
    engine(997, -3);
    engine(999, 1);
}

// The image (or the page data) waits for the store's add command.
void toStore(CMainFrame* frame, ScrapbookItem* item) {
    // The image is preferred, and the page data is taken only when there is no image.
    void* taken = SB_ItemTakeBlock(item, SB_SLOT_IMAGE);
    if (!taken) taken = SB_ItemTakeBlock(item, SB_SLOT_DATA);
    HGLOBAL& pending = PendingStoreImage();
    // An earlier image that was never collected is freed, not leaked; the new value may be null
    // when the item had neither block.
    if (pending) ::GlobalFree(pending);
    pending = static_cast<HGLOBAL>(taken);
    // Posted, so command 152 runs after this notice has returned and the item has been freed. That
    // is why the block had to be taken out of the item first.
    frame->PostMessage(WM_COMMAND, 152, 0);
}

// Gathers what is known about the window under the pointer as bits and leaves the choice between
// overlapping ones to HitTarget.
LRESULT hitTest(ScrapbookItem* item) {
    const HWND window = itemWindow(item);
    const int mode = theAppState.m_nMode;
    uint32_t facts = 0;
    if (window && g_pCurrentCGView && window == g_pCurrentCGView->m_hWnd) facts |= kIsCgView;
    const HWND store = storeViewWindow();
    if (store && isOrChildOf(window, store)) facts |= kOnStoreView;
    if (onJobList(window)) facts |= kOnJobList;
    CCGEditorBar* cg = CGEditorBar();
    if (window && cg && window == cg->m_hEngineView) facts |= kIsEngineWindow;
    if (mode == kModeStore) facts |= kInStoreMode;
    // The item names the engine's window here, so the screen is asked again which window lies at
    // the cursor; the store view counts if it or a direct child of it is there.
    if (store && (facts & kIsEngineWindow) && isOrChildOf(::WindowFromPoint(POINT{item->cursorX, item->cursorY}), store))
        facts |= kPointOnStoreView;
    const Target target = HitTarget(facts);
    const bool matched = target != kTargetNone;
    if (matched) {
        // The item is told it may be dropped, and the target is remembered because drop() works
        // from this record, not from the item's window.
        item->acceptA = item->acceptB = item->acceptC = 1;
        ScrapbookDropTarget.target = target;
        ScrapbookDropTarget.window = window;
        ScrapbookDropTarget.point = POINT{item->cursorX, item->cursorY};
    }
    // The logo plug-in is told whether or not a target matched, and its answer does not change the
    // result.
    if (window && window == logoPluginWindow()) toLogoPlugin(kCodeHitTest, item);
    return HitAnswer(mode, matched);
}

LRESULT fill(ScrapbookItem* item) {
    const FillPlan plan = PlanFill(theAppState.m_nMode);
    switch (plan.action) {
    case FillAction::kEngine: {
        if (plan.first == FillFirst::kReload) engine(997, 0);
        if (plan.first == FillFirst::kFxFlush) {
            CCGEditorBar* fx = EditorBarOfMode(kModeFx);
            FxDialogCommand(fx ? fx->m_hWnd : nullptr, WM_COMMAND, 999, 1);
        }
        // These commands must precede transferIntoItem: the pending item is set, so the engine can
        // reach s_transfer while they run, and its blocks are moved into the item afterwards.
        engine(999, 1);
        engine(886, 1);
        transferIntoItem(item);
        item->kind = kKindPage;
        item->word264 = 0;
        std::memset(item->words268, 0, sizeof item->words268);
        return SB_Add(item);
    }
    case FillAction::kStore:
        CopyStoreImageToScrapBook(item);
        return 0;
    case FillAction::kFrameGrab: {
        CCGEditorBar* grab = EditorBarOfMode(kModeFrameGrab);
        auto proc = ComponentEntryTable().frameGrabDialogProc;
        if (grab && proc) proc(grab->m_hWnd, WM_COMMAND, 886, 1);
        transferIntoItem(item);
        item->kind = kKindImage;
        return SB_Add(item);
    }
    case FillAction::kLogo:
        toLogoPlugin(kCodeFill, item);
        return 0;
    default:
        return 0;
    }
}

// The order matters: the mode is switched first, then the drop is planned for the mode now in
// force, then the job list item is selected, and only then is the take page looked up.
void drop(CMainFrame* frame, ScrapbookItem* item) {
    const HWND remembered = ScrapbookDropTarget.window;
    // The remembered window is tested against the job list again, as the recorded target alone
    // does not settle where the drop goes.
    const Target target = DropTarget(Target(ScrapbookDropTarget.target), onJobList(remembered));
    const int to = DropModeSwitch(target, theAppState.m_nMode);
    // A negative answer means the current mode stays.
    if (to >= 0) ScrapbookLinksNow().switchMode(to, 1);
    const DropPlan plan =
        PlanDrop(int(item->kind), int(item->variant), theAppState.m_nMode, target, logoPluginWindow() != nullptr);
    switch (plan.handler) {
    case DropHandler::kCgImage:
    case DropHandler::kCgPage: {
        if (!CGEditorBar()) break;
        // Selecting can change the current take, so CurrentTakePage is asked after it. A window
        // that is no job list item leaves the selection alone.
        selectJobListItem(remembered, plan.refreshOff);
        CJobAction* take = JobHostInstalled() ? CurrentTakePage() : nullptr;
        if (!take) {
            if (plan.flushWithoutEntry) engine(999, 0);
            break;
        }
        CJobAction* entry = contentEntry(take);
        if (!entry) break;
        if (plan.use == PageUse::kReplace) replacePage(entry, item);
        else imageToPage(item, plan);
        break;
    }
    case DropHandler::kStore:
        toStore(frame, item);
        break;
    case DropHandler::kLogo:
        toLogoPlugin(kCodeDrop, item);
        break;
    default:
        break;
    }
    // Reached by every case through its break, so a later drop does not reuse this window.
    ScrapbookDropTarget = ScrapbookDropTargetState{};
}

}  // namespace

JobTransferItem* ScrapbookTransferItem() { return PendingScrapbookItem ? &s_transfer : nullptr; }

// Returned by reference, so an entry that is replaced takes effect at the next call; the defaults
// are filled in at the first use.
ScrapbookLinks& ScrapbookLinksNow() {
    static ScrapbookLinks links{defaultSwitchMode, defaultJobListWindow, defaultJobListItem, defaultSelectJobListItem};
    return links;
}

LRESULT CMainFrame::OnScrapbookNotify(UINT code, ScrapbookItem* item) {
    // Leaves before the exit steps, so a query does not free the item.
    if (code == kCodeQuery) return 0;
    LRESULT result = 0;
    if (item) {
        PendingScrapbookItem = item;
        switch (code) {
        case kCodeHitTest: result = hitTest(item); break;
        case kCodeFill: result = fill(item); break;
        case kCodeDrop: drop(this, item); break;
        default: break;
        }
    }
    // The exit steps.
    if (g_hPendingScrapbookImage) ::GlobalFree(g_hPendingScrapbookImage);
    g_hPendingScrapbookImage = nullptr;
    // Frees whatever the engine handed back that fill() did not move into the item, such as blocks
    // left by a drop.
    dropTransfer();
    // The item is gone after this, whatever the code was, so the sender must not use it again.
    if (item) SB_Free(item);
    PendingScrapbookItem = nullptr;
    ScrapbookTempName[0] = 0;
    return result;
}

LRESULT CMainFrame::OnScrapbookMessage(WPARAM code, LPARAM item) {
    // Any process can send or post a registered message: the item is an address and
    // is taken only from a send of the frame's own thread.
    if (!NoticeMayCarryPointer(m_hWnd, g_uScrapbookNotify, code, item) ||
        NoticeWasPosted(m_hWnd, g_uScrapbookNotify, code, item))
        return 0;
    // From here on the item is freed by the handler. The refusal above returns without reading or
    // freeing the address.
    return OnScrapbookNotify(UINT(code), reinterpret_cast<ScrapbookItem*>(item));
}

namespace {

// (The job list strip's drops reach the frame's handler through the program's strip
// links.)
struct Installer {
    // Runs during static initialisation, before the program's main function, so both settings are
    // in place before any window exists.
    Installer() {
        // Posted notices are told from sends from the start (the program's thread).
        CJobList::WatchPostedNotices(true);
        g_pfnScrapbookTransferItem = ScrapbookTransferItem;
    }
} s_installer;

}  // namespace
