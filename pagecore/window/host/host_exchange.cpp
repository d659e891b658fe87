// The page exchange with the host: command 997 pulls the host's page (or a
// template) into the engine's page, command 999 hands the page, its frame, text
// and tag names back. The page's run-time fields survive every load; the
// exchange checksum decides whether a flush has anything to send.
#include "window/host/host_exchange.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "edit_object.h"
#include "api/page_api.h"
#include "api/page_elements.h"
#include "datakeep.h"
#include "default_page.h"
#include "edit/animation_export.h"
#include "edit/text_entry_input.h"
#include "edit_mode_switch.h"
#include "edit_update.h"
#include "editor_state.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime_block.h"
#include "page_pool.h"
#include "redraw_queue.h"
#include "sources/win32/data_sources_win32.h"
#include "text_model.h"
#include "tundra32.h"
#include "vlmhive.h"
#include "window/commands/commands.h"
#include "window/engine_state.h"
#include "window/engine/neighbour_hooks.h"
#include "window/playout/playout.h"
#include "window/strings.h"
#include "window/view/view_update.h"

namespace {

// The kSnapshot codes are passed to CgCallHostSnapshot and the kNotify codes to CgCallHostNotify,
// so the value 11 in both groups stands for two different requests.
enum : int32_t {
    kSnapshotPage = 10,
    kSnapshotText = 11,
    kNotifyPlainText = 11,
    kNotifyNames = 3,
    kNotifyPending = 14,
    kNotifySubtitle = 13,
};
enum : uint32_t { kEntryHostText = 33, kEntryImport = 162, kEntrySubtitle = 290 };
enum : int { kWalkCommand = 888, kAcceptString = 2827 };

// The first is renewed at the end of a normal load and of a recording flush; the second is taken
// in the middle of a load. Between those two moments g_exchangeCrc still belongs to the previous
// exchange, which the refresh choice relies on.
uint32_t g_exchangeCrc = 0;
uint32_t g_loadedCrc = 0;

HWND hostWindow() { return static_cast<HWND>(CgEngine().hostMainWindow); }

// SendMessageA returns only after the host's window procedure has handled the command, so the host
// knows the walk is over before the current step goes on. Without a host window this does nothing.
void endWalk() {
    if (HWND h = hostWindow()) SendMessageA(h, WM_COMMAND, kWalkCommand, -1);
}

void updateView() {
    if (HWND v = static_cast<HWND>(CgEngine().viewWindow)) UpdateWindow(v);
}

// Closing the queries also forgets them in the work block.
void closeQueries(LAYOUT_REC* page) { LayoutCloseDataSources(page); }

// The batch state holds the page itself rather than a yes or no; off, or a null page, stores null.
void setBatchFlag(LAYOUT_REC* page, int on) { CgHostBatch().pageBatch = page && on ? page : nullptr; }

// Types 16-bit text into the page's current element; the pointer advances past
// what was entered.
void typeText(LAYOUT_REC* page, const uint16_t** text, uint32_t entry, char* pending) {
    HostBatchState& b = CgHostBatch();
    b.typing = 1;
    TextEntryInput(page, text, nullptr, entry, pending);
    b.typing = 0;
}

// A template from the registry over the page: its own, else template 0, else
// the default page.
void loadTemplate(LAYOUT_REC* page, uint16_t number) {
    // At most two tries. Number 7 with no usable record gives n = 7, then n = 0; number 0 is tried
    // once, as the break below stops a second read of the same record. Both failing leads to the
    // default page.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint16_t n = attempt ? 0 : number;
        int32_t size = 0;
        void* data = RegGetRecord(1, n, nullptr, &size);
        const int32_t bytes = data ? HostTemplateCopyBytes(size) : 0;
        if (bytes && LayoutCopyInPreservingRuntime(page, data, bytes)) {
            DkFree(data);
            // Records the template that was really loaded, so after a fall back from 7 the page
            // says 0.
            page->pLAYOUT = n;
            // The record lives on this stack frame, so the pointer handed over is good only for
            // the length of the call.
            if (page->pTYPE == EVENT_ANIMATION) {
                AnimationTemplateRecord r = AnimationTemplateRecordFor(n);
                CgEffectsDialog(0x520, 2, reinterpret_cast<intptr_t>(&r));
            }
            return;
        }
        if (data) DkFree(data);
        if (n == 0) break;
    }
    LayoutResetToDefault(page, 0, 1);
}

// The attribute walk: the source page's parts copied in, kept or taken back.
void walkAttributes(LAYOUT_REC* page) {
    const HostBatchState& b = CgHostBatch();
    // The snapshot has to come before the attributes are applied: it is what a refused
    // confirmation below takes back.
    UndoPushSnapshot(page);
    if (CgNeighbourHooks().applyAttributesFrom) CgNeighbourHooks().applyAttributesFrom(b.attributeSource, b.attributeMask, page);
    EditRefreshPage(page, REFRESH_BACKDROP);
    // Only a mask with the confirm bit asks. An answer other than 1 pops the snapshot; without the
    // bit the change stays.
    if (b.attributeMask & HOST_ATTRIBUTES_CONFIRM) {
        char text[CG_STRING_BYTES];
        CgLoadString(nullptr, kAcceptString, text);
        if (TundraMessageBox(hostWindow(), 1, 0, "Pagecore.dll", text) != 1) UndoPopSnapshot(page);
    }
    EditSwitchMode(3);
}

void walkSubtitle(LAYOUT_REC* page) {
    HostBatchState& b = CgHostBatch();
    // Past the last record nothing is typed and the walk ends.
    if (const SubtitleRecord* r = HostBatchTakeSubtitle(b)) {
        std::vector<char> text(SUBTITLE_TEXT_BYTES + 1);
        SubtitleRecordText(r, text.data());
        // Only the pointer is kept. The next flush with no pending text reads the record through
        // it, so the caller's records must stay alive until then or until HostBatchEndImport
        // clears it.
        b.lastTyped = r;
        if (uint16_t* wide = TextToWideChars(text.data())) {
            // Typing advances the pointer it is given, so a copy is passed and wide stays fit for
            // CgMemFree.
            const uint16_t* at = wide;
            typeText(page, &at, kEntrySubtitle, b.pending);
            CgMemFree(wide);
        }
        EditRefreshPage(page, REFRESH_BACKDROP);
    }
    // Tested after the typing, so the walk ends in the same step that brings the index up to the
    // count, without a further empty page.
    if (b.subtitleIndex >= b.subtitleCount) endWalk();
}

void walkText(LAYOUT_REC* page) {
    HostBatchState& b = CgHostBatch();
    // Clears what an earlier step left, since a flush would otherwise send it to the host as
    // pending text.
    b.pending[0] = 0;
    if (LayoutWorkBlock* w = LayoutGetWorkBlock(page)) w->inputCharset = b.importCharset;
    if (CgSettings().enableMultipleLanguages && b.importKeyboardLayout)
        ActivateKeyboardLayout(static_cast<HKL>(b.importKeyboardLayout), 0);
    setBatchFlag(page, 1);
    // The batch's own pointer is advanced, so each step goes on where the page before it was full.
    // The walk ends once the pointer rests on the terminating zero.
    if (b.importText) typeText(page, &b.importText, kEntryImport, nullptr);
    setBatchFlag(page, 0);
    EditRefreshPage(page, REFRESH_BACKDROP);
    if (!b.importText || !*b.importText) endWalk();
}

// One page of the check. The hook works on the batch's spellState, which so carries over from page
// to page until CgSpellCheckAllPages hands it back. A missing hook or a 0 from it ends the whole
// walk.
void walkSpellCheck(LAYOUT_REC* page, void* window) {
    HostBatchState& b = CgHostBatch();
    setBatchFlag(page, 1);
    EditRefreshPage(page, REFRESH_BACKDROP);
    auto check = CgNeighbourHooks().spellCheckLayout;
    if (!check || !check(window, page, &b.spellState)) {
        endWalk();
        b.spellCheckAll = 0;
    }
    setBatchFlag(page, 0);
}

// A page for output only: no undo record, nothing redrawn.
void loadForOutput(LAYOUT_REC* page) {
    // Saved before the reset and the host's copy, both of which work on the same page, and put
    // back once the content is settled, whether that came from the host or is the default page.
    RuntimeStateBlock kept;
    LayoutSaveRuntimeStateInto(page, &kept);
    EditRemoveOverlay();
    LayoutResetEditState(page);
    closeQueries(page);
    if (!CgCallHostSnapshot(kSnapshotPage, page, LAYOUT_REC_BYTES)) LayoutResetToDefault(page, 0, 1);
    LayoutRestoreRuntimeStateFrom(&kept, page, 1);
    const EngineSettings& s = CgSettings();
    // A page of the output's size is shown as it is, once it passes the check.
    if (page->pXPIXELS == s.pageWidth && page->pYLINES == s.pageHeight && LayoutCheckIntegrity(page)) {
        // This branch loads just the parameter block; a page of another size, or one failing the
        // check, goes through the full LayoutLoadRaw instead and does not get the read-only flag
        // here.
        page->flags |= LF_READONLY;
        LayoutLoadParamBlock(page);
    } else {
        LayoutLoadRaw(page, nullptr, 0);
    }
    EditScrollToTop(page);
    LayoutForgetSelectedFont(page);
    // No checksum of the output page is taken; the old value only moves on by one.
    ++g_exchangeCrc;
}

}  // namespace

uint32_t& HostExchangeCrc() { return g_exchangeCrc; }
uint32_t& LoadedPageCrc() { return g_loadedCrc; }

// Runs in a fixed order: save the run-time fields, clear the edit state, fetch content from the
// host or a template, restore the fields, load, type host text, then do either a walk step or a
// refresh, and at last renew the checksum. HostLoadPlanFor decides which of these steps apply to
// the code.
int CgHostLoadPage(LAYOUT_REC* page, int32_t code, void* window) {
    page = CgPageOrCurrent(page);
    // Sent before the null test, so the host hears it even when there is no page to load.
    CgNotifyHostFrameReady(0);
    if (!page) return 0;
    if (code == HOST_LOAD_OUTPUT) {
        loadForOutput(page);
        return 1;
    }
    HostBatchState& batch = CgHostBatch();
    // 1-3. The run-time fields are kept on the stack: no allocation can lose them.
    RuntimeStateBlock kept;
    LayoutSaveRuntimeStateInto(page, &kept);
    // Paired with EditEndUpdate at the end. There is no return between the two, and an added one
    // would have to close the update first.
    EditBeginUpdate(0);
    const int importPending = batch.importKind != 0;
    // The first plan assumes the host gave nothing; it serves to learn whether undo is reset and
    // whether the host is to be asked. With the answer known the plan is made again, since a
    // refusal can change where the content comes from.
    HostLoadPlan plan = HostLoadPlanFor(code, 0, importPending);
    if (plan.resetsUndo) UndoStoreReset(hostWindow());
    LayoutResetEditState(page);
    EditClearMarkers();
    // Has to run before the host's page is copied over this one, while the page still leads to its
    // own open queries.
    closeQueries(page);
    // 4, 5.
    if (plan.asksHost) {
        const int gave = CgCallHostSnapshot(kSnapshotPage, page, LAYOUT_REC_BYTES) != 0;
        plan = HostLoadPlanFor(code, gave, importPending);
    }
    if (plan.source == HOST_SOURCE_REGISTRY) {
        // The page's template number is read before anything was overwritten.
        LayoutRestoreRuntimeStateFrom(&kept, page, 0);
        loadTemplate(page, plan.templateChoice == HOST_TEMPLATE_ZERO ? 0 : page->pLAYOUT);
    }
    // 6-8.
    LayoutRestoreRuntimeStateFrom(&kept, page, 1);
    // Taken with the run-time fields back in place but before LayoutLoadRaw, so it describes the
    // page as delivered and not what loading makes of it.
    g_loadedCrc = LayoutComputeCRC(page);
    LayoutLoadRaw(page, nullptr, 0);
    DataSourcesAfterPageLoad(CgQueryContext(), page);
    // 9. The host's text for its page; one byte more than it may fill stays 0.
    if (plan.typesHostText) {
        std::vector<char> text(HOST_TEXT_BYTES + 1, 0);
        if (CgCallHostSnapshot(kSnapshotText, text.data(), HOST_TEXT_BYTES)) {
            text[HOST_TEXT_BYTES] = 0;
            if (uint16_t* wide = TextToWideChars(text.data())) {
                const uint16_t* at = wide;
                TextEntryInput(page, &at, nullptr, kEntryHostText, nullptr);
                CgMemFree(wide);
            }
            EditScrollToTop(page);
            // The typed text came after the checksum was taken, so one is added to mark the
            // difference: 0x1000 becomes 0x1001, and the refresh choice below sees that value.
            ++g_loadedCrc;
        }
    }
    // 10, 11.
    EditScrollToTop(page);
    // A null source never matches, and a source with another template number does not either.
    const bool attributeMatch = batch.attributeSource && batch.attributeSource->pLAYOUT == page->pLAYOUT;
    // A walk step replaces the ordinary refresh; only the default branch compares the checksums
    // and redraws.
    switch (HostWalkStepFor(code, attributeMatch, batch)) {
    case HOST_WALK_ATTRIBUTES: walkAttributes(page); break;
    case HOST_WALK_SUBTITLE: walkSubtitle(page); break;
    case HOST_WALK_TEXT: walkText(page); break;
    case HOST_WALK_SPELL: walkSpellCheck(page, window); break;
    default:
        // 12.
        switch (HostLoadRefreshFor(code, g_exchangeCrc, g_loadedCrc)) {
        case HOST_REFRESH_MODE: EditSwitchMode(3); break;
        case HOST_REFRESH_FULL: {
            const EditObjectHooks& h = EditObjectHooksGet();
            // Both hooks are optional, so each is tested before it is called.
            if (h.layersDialogOpen && h.layersDialogOpen() && h.layersDialogDrawPreview) h.layersDialogDrawPreview(page, -1);
            if (CgEngine().panelOnly) EditRefreshPage(page, REFRESH_BACKDROP);
            updateView();
            EditSwitchMode(3);
            updateView();
            break;
        }
        default: break;
        }
    }
    // 13.
    g_exchangeCrc = LayoutComputeCRC(page) + plan.crcExtra;
    // Comes after the load, the typing and any walk step, so the snapshot holds the finished page.
    if (plan.pushesUndo) UndoPushSnapshot(page);
    EditEndUpdate();
    return 1;
}

int CgHostFlushPage(LAYOUT_REC* page, int32_t force) {
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    HostBatchState& batch = CgHostBatch();
    // 1.
    EditFlushAllDeferredRedraws();
    // The page is compared after the deferred redraws are done but before the pending edit is
    // ended, so changes made by ending the edit do not count in this decision.
    const HostFlushPlan plan = HostFlushPlanFor(force, LayoutComputeCRC(page) != g_exchangeCrc);
    const TE_RECORD* te = LayoutGetCurrentTE(page);
    // Read now and kept for LayoutSwapGEText near the end, which thus goes by the text element as
    // the flush found it.
    const bool graphicText = te && (te->txFlags & TX_GOTEXT);
    LayoutEndPendingEdit(page, 1);
    // 2.
    if (plan.sendsPage) {
        // Compacting comes first because its result is the number of bytes the host is sent.
        const int size = LayoutCompact(page);
        if (page->pTYPE == EVENT_ANIMATION && CgSettings().animationOutput) AnimationUpdateFromLayout(page, 1);
        CgSendPageCopyToHost(page, size);
    }
    if (plan.sendsExtras) {
        auto* frame = static_cast<WrenImage*>(LayoutGetFrameImage(page));
        CgUpdateFrameAndPostage(frame);
        const EngineWindowState& e = CgEngine();
        CgSendFrameAsBitmap(frame, nullptr, e.thumbnailWidth, e.thumbnailHeight, 1);
        char plain[HOST_PLAIN_TEXT_BYTES + 1] = {};
        PageApiGetPlainText(page, plain);
        // Limits the message to HOST_PLAIN_TEXT_BYTES including its zero. Empty text is still
        // sent, as a single zero byte.
        plain[HOST_PLAIN_TEXT_BYTES - 1] = 0;
        CgCallHostNotify(kNotifyPlainText, plain, int32_t(std::strlen(plain) + 1));
        // The tag names go through the page's pool; a full pool sends none.
        LayoutWorkBlock* w = LayoutGetWorkBlock(page);
        PagePool* pool = w ? w->pagePool : nullptr;
        if (char* names = pool ? static_cast<char*>(PagePoolAlloc(pool, HOST_NAMES_BYTES)) : nullptr) {
            const int n = LayoutListVLSNames(page, names, HOST_NAMES_BYTES);
            // An empty list is not sent, but the pool block is given back either way.
            if (n > 0) CgCallHostNotify(kNotifyNames, names, n);
            PagePoolFree(pool, names);
        }
        batch.pending[HOST_PENDING_BYTES - 1] = 0;
        // One message at most per flush, pending text first. A subtitle waiting behind it stays in
        // lastTyped for a later flush. Each is cleared once sent, so it does not go out twice.
        if (batch.pending[0]) {
            CgCallHostNotify(kNotifyPending, batch.pending, int32_t(std::strlen(batch.pending) + 1));
            batch.pending[0] = 0;
        } else if (batch.lastTyped) {
            CgCallHostNotify(kNotifySubtitle, const_cast<SubtitleRecord*>(batch.lastTyped), SUBTITLE_RECORD_BYTES);
            batch.lastTyped = nullptr;
        }
    }
    // 3, 4.
    if (graphicText) LayoutSwapGEText(page, 1);
    // The checksum is computed afresh because compacting and ending the edit may have altered the
    // page since the comparison above.
    if (plan.records) {
        UndoPushSnapshot(page);
        g_exchangeCrc = LayoutComputeCRC(page);
    }
    return 1;
}

void HostBatchSetAttributeSource(const LAYOUT_REC* source, uint32_t partMask) {
    HostBatchState& b = CgHostBatch();
    b.attributeSource = source;
    // Without a source the mask is forced to 0, so no confirm bit is left over. Only the pointer
    // is stored; the source page must outlive the walk.
    b.attributeMask = source ? partMask : 0;
}

void HostBatchSetImportText(const uint16_t* text, void* keyboardLayout, int16_t charset) {
    HostBatchState& b = CgHostBatch();
    b.importKind = text ? HOST_IMPORT_TEXT : 0;
    // The text is not copied: walkText reads and advances this pointer, so the caller's buffer
    // must last until the import ends.
    b.importText = text;
    b.importKeyboardLayout = keyboardLayout;
    b.importCharset = charset;
}

void HostBatchSetSubtitles(const SubtitleRecord* records, int32_t count) {
    HostBatchState& b = CgHostBatch();
    // Records with a count of 0, or a null array with a count, both leave no import: kind 0, null
    // records, count 0.
    b.importKind = records && count > 0 ? HOST_IMPORT_SUBTITLES : 0;
    b.subtitles = b.importKind ? records : nullptr;
    b.subtitleIndex = 0;
    b.subtitleCount = b.importKind ? count : 0;
}

void HostBatchEndImport() {
    HostBatchState& b = CgHostBatch();
    b.importKind = 0;
    b.importText = nullptr;
    b.subtitles = nullptr;
    b.subtitleIndex = b.subtitleCount = 0;
    // Drops the pointer into the caller's records, which may be released after this. The attribute
    // source, keyboard layout and charset are left as they are.
    b.lastTyped = nullptr;
}

int HostStartPageWalk(intptr_t lParam) {
    HWND h = hostWindow();
    // The send is synchronous, so the result comes after the host has handled the command. Without
    // a host window the answer is 0.
    return h ? int(SendMessageA(h, WM_COMMAND, kWalkCommand, lParam)) : 0;
}

void CgSpellCheckAllPages(intptr_t, intptr_t, uint32_t* state) {
    HostBatchState& b = CgHostBatch();
    // Set before the walk starts and cleared again after it, which also covers a walk that never
    // reached the spell check step. The first two arguments are not used; a null state starts from
    // 0.
    b.spellCheckAll = 1;
    b.spellState = state ? *state : 0;
    HostStartPageWalk(0);
    if (state) *state = b.spellState;
    b.spellCheckAll = 0;
}
