// The host commands that reach the engine panel as WM_COMMAND: library pages,
// tag requests, backgrounds, thumbnails and frames for the host, the settings
// reload, and the cue and take of pages.
#include "window/host/host_commands.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "api/page_api.h"
#include "api/page_elements.h"
#include "api/page_files.h"
#include "datakeep.h"
#include "edit_update.h"
#include "editor_state.h"
#include "text_model.h"
#include "redraw_queue.h"
#include "editor_host.h"
#include "engine_settings.h"
#include "engine_util.h"
#include "font_table.h"
#include "file_seam.h"
#include "files/host_import.h"
#include "jrx32.h"
#include "layout_file.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "vlmhive.h"
#include "window/engine_state.h"
#include "window/grab/grab_maps_hooks.h"
#include "window/host/host_exchange.h"
#include "window/host/library_requests.h"
#include "window/playout/playout.h"
#include "window/commands/quick_edit.h"
#include "tundra32_tabs.h"
#include "window/strings.h"
#include "window/view/view_update.h"
#include "wrenmix.h"
#include "wrenmix_backdrop.h"
#include "wrenmix_view.h"

namespace {

// One static instance, so everything in it starts at zero: no cue, no loaded item, no waiting tag
// request. The commands below pass results to one another through it, 880 to 892, 993 to 992 and
// 868 to 866.
HostCommandState g_state;
// Own storage for the staged strings: 866 runs after 868 has returned, when the sender's strings
// may be gone.
char g_tagName[TAG_NAME_BYTES];
char g_tagValue[TAG_VALUE_BYTES];

enum : int { NOTIFY_PAGE = 10, NOTIFY_FRAME = 1 };
enum : int { MSG_NULL_STORE_TAKE = 2815 };
constexpr DWORD kOtherThreadWait = 5000;

void trace(const char* text) { OutputDebugStringA(text); }

// Tells 868 whether it may wait. The thread owning the window has to dispatch the posted 866, so
// waiting there would block the very fill it waits for. The panel decides, else the main window;
// with neither window the answer is true and nobody waits.
bool onPanelThread() {
    HWND panel = static_cast<HWND>(g_state.panel);
    HWND main = static_cast<HWND>(CgEngine().hostMainWindow);
    HWND w = panel ? panel : main;
    return !w || GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

// The staged tag request filled into the page's tagged elements.
void fillStagedTag(LAYOUT_REC* page) {
    // Other kinds are staged like this one but fill nothing; the callers clear tagPending either
    // way, so such a request does not hold up the next 868.
    if (g_state.staging.kind != TAG_REQUEST_KIND || !page) return;
    TaggedElementInfo info{};
    // info starts zeroed and the copies stop one byte short, so a cut string still ends in a zero.
    std::strncpy(info.tagName, g_state.staging.name, sizeof info.tagName - 1);
    std::strncpy(reinterpret_cast<char*>(info.text), g_state.staging.value, sizeof info.text - 1);
    info.kind = 0;
    info.fillFlags = 16;
    PageApiFillTaggedElements(page, &info);
    // Compacting comes before the copy to the host, because the byte count sent is taken from the
    // page as it stands then.
    LayoutCompact(page);
    CgSendPageCopyToHost(page, LayoutGetUsedBytes(page));
    EditRefreshPage(page, REFRESH_BACKDROP);
    ++g_state.tagFills;
}

intptr_t command866(intptr_t lParam) {
    // Only the posted fill of the staged request acts, and only while it waits.
    if (lParam && lParam != reinterpret_cast<intptr_t>(&g_state.staging)) return 1;
    // Exchanging 0 for 0 is an atomic read that changes nothing. The flag can be clear already:
    // after two quick 868 calls on the panel thread the second fills the first request itself, the
    // first posted 866 then fills the second request, and the second 866 ends here.
    if (InterlockedCompareExchange(&g_state.tagPending, 0, 0) == 0) return 1;
    fillStagedTag(CgCurrentLayout());
    // Cleared only after the fill, since an 868 on another thread overwrites the staged strings as
    // soon as it sees 0.
    InterlockedExchange(&g_state.tagPending, 0);
    return 1;
}

// There is a single staging slot, so a waiting request must be filled before the next is staged.
// The answer is 0 only when another thread waited in vain, and then nothing was staged; a null
// request is answered 1.
intptr_t command868(uintptr_t wParam, intptr_t lParam) {
    const auto* r = reinterpret_cast<const TagRequest*>(lParam);
    if (!r) return 1;
    if (onPanelThread()) {
        // The posted 866 needs this thread: run the waiting fill now.
        if (InterlockedCompareExchange(&g_state.tagPending, 0, 0)) {
            fillStagedTag(CgCurrentLayout());
            InterlockedExchange(&g_state.tagPending, 0);
        }
    } else {
        const DWORD start = GetTickCount();
        while (InterlockedCompareExchange(&g_state.tagPending, 0, 0)) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // gives 32 ms.
            if (GetTickCount() - start >= kOtherThreadWait) return 0;
            Sleep(10);
        }
    }
    g_state.staging.kind = r->kind;
    // The staging points at the static buffers, not at the sender's strings. The copies below cut
    // a name to 99 characters and a value to 511, and a null becomes an empty string.
    g_state.staging.name = g_tagName;
    g_state.staging.value = g_tagValue;
    std::snprintf(g_tagName, sizeof g_tagName, "%s", r->name ? r->name : "");
    std::snprintf(g_tagValue, sizeof g_tagValue, "%s", r->value ? r->value : "");
    // Raised after the strings are complete; the interlocked write is a full barrier, so a thread
    // that reads 1 also sees the finished strings.
    InterlockedExchange(&g_state.tagPending, 1);
    // Posted as WM_APP (0x8000), not sent, so 868 returns without waiting for this fill. The low
    // word names command 866, the high word is the caller's own.
    if (HWND main = static_cast<HWND>(CgEngine().hostMainWindow))
        PostMessageA(main, 0x8000, MAKEWPARAM(866, HIWORD(wParam)), reinterpret_cast<LPARAM>(&g_state.staging));
    return 1;
}

// Answers 0 when there is no record or its size is out of range, and 1 once the host was notified.
// The record is freed on each path after it was obtained.
intptr_t command855(intptr_t number) {
    int32_t size = 0;
    void* data = RegGetRecord(1, int32_t(number), nullptr, &size);
    if (!data) return 0;
    // A stored page is at least its header and at most a whole page.
    if (size < LAYOUT_HEADER_BYTES || size > LAYOUT_REC_BYTES) {
        RegFreeMem(data);
        return 0;
    }
    auto* page = static_cast<LAYOUT_REC*>(data);
    page->pLAYOUT = uint16_t(number);
    // Whatever these fields held when the page was stored is dropped, so the host receives them as
    // zero.
    page->frameImage = page->pInfo = page->rtValue = page->curTE = page->curGE = page->aniBlock = page->rtBlock = 0;
    // The size is that of the stored record, which may be shorter than a whole page. The memory is
    // freed right after the call, so the pointer is good only during it.
    CgCallHostNotify(NOTIFY_PAGE, page, size);
    RegFreeMem(data);
    return 1;
}

void setBackgroundName(const char* name) {
    std::snprintf(g_state.backgroundName, sizeof g_state.backgroundName, "%s", name ? name : "");
}

// The request carries its name as a handle, not as a pointer. Null comes back for a null request
// as well as for a handle that resolves to nothing.
const char* requestName(const CgTakeRequest* r) {
    if (!r) return nullptr;
    return static_cast<const char*>(RtHandleGet(r->name));
}

// A still named by the request: a new output-sized image that the host's
// "Stills" library fills (it stays clear when the host delivers nothing).
WrenImage* loadStill(const char* name) {
    // The caller owns the result and must free it. Null means only that the image could not be
    // created: without a current page, or when the library load fails, an image is still returned.
    const EngineSettings& s = CgSettings();
    WrenImage* image = WrenImageCreate(s.pageWidth, s.pageHeight, 1);
    if (!image) return nullptr;
    if (LAYOUT_REC* page = CgCurrentLayout()) LibraryLoadImage(page, name, image);
    return image;
}

// Loads a background without taking it: a clip through JRX 6, a still through JRX 2, then JRX 10
// with the request. 892 can later take the item kept in loadedItem without loading it again.
intptr_t command880(CgTakeRequest* r) {
    // Cleared first, so that after a failed load 892 does not match the previous name and reuse
    // the previous item.
    g_state.backgroundName[0] = 0;
    const char* name = requestName(r);
    if (!name) return 1;
    if (ClipNameIsClip(name)) {
        g_state.loadedItem = JRX(6, 0, reinterpret_cast<intptr_t>(name));
        setBackgroundName(name);
        JRX(10, 0, reinterpret_cast<intptr_t>(r));
        CgPlayout().type = EVENT_CLIP;
        CgPlayout().flags = 0;
        return 1;
    }
    WrenImage* image = loadStill(name);
    if (!image) return 1;
    CgMarkPageChangedOutside();
    setBackgroundName(name);
    PlayoutRememberRequest(nullptr, r);
    CgPlayout().type = EVENT_STILL;
    CgPlayout().flags = 0;
    // JRX is given the address of the image's pixels, so the image is freed only after both calls
    // below have returned.
    g_state.loadedItem = JRX(2, image->stride, reinterpret_cast<intptr_t>(image->pixels));
    JRX(10, 0, reinterpret_cast<intptr_t>(r));
    WrenImageFree(image);
    return 1;
}

intptr_t command892(CgTakeRequest* r) {
    const char* name = requestName(r);
    if (!name) {
        CgEngineMessage(MSG_NULL_STORE_TAKE, "Error in pagecore.dll", CG_BOX_ERROR);
        return 1;
    }
    WrenImage* image = loadStill(name);
    if (!image) return 1;
    // The item that 880 or an earlier 892 loaded is reused when the name matches and JRX 1 answers
    // nonzero for it; otherwise it is loaded here. The comparison is case-sensitive, so a name
    // differing only in case loads again.
    if (std::strcmp(name, g_state.backgroundName) || !JRX(1, 22, g_state.loadedItem)) {
        if (ClipNameIsClip(name)) {
            g_state.loadedItem = JRX(6, 0, reinterpret_cast<intptr_t>(name));
        } else {
            CgMarkPageChangedOutside();
            PlayoutRememberRequest(nullptr, r);
            CgPlayout().type = EVENT_STILL;
            CgPlayout().flags = 0;
            g_state.loadedItem = JRX(2, image->stride, reinterpret_cast<intptr_t>(image->pixels));
        }
        setBackgroundName(name);
        JRX(10, 0, reinterpret_cast<intptr_t>(r));
    }
    // Runs for a reused item as well as for one just loaded; this call is what 892 does beyond
    // 880.
    JRX(12, 0, reinterpret_cast<intptr_t>(r));
    WrenImageFree(image);
    return 1;
}

// lParam is the address of raw pixels, 4 bytes each, without a size of its own: it must match the
// current page. For 1920 x 1080 that is a stride of 7,680 and 8,294,400 bytes. Zero, or no page,
// removes the backdrop; if the wrapper cannot be made, the present one stays.
intptr_t command889(intptr_t pixels) {
    LAYOUT_REC* page = CgCurrentLayout();
    WrenWindowView* surface = CgDisplaySurface();
    if (!pixels || !page) {
        WrenSetBackdrop(1, nullptr);
        WrenWindowViewShowBackdrop(surface, -1);
    } else if (WrenImage* im = WrenImageWrap(reinterpret_cast<void*>(pixels), page->pXPIXELS, page->pYLINES,
                                             int32_t(page->pXPIXELS) * 4)) {
        WrenSetBackdrop(1, im);
        WrenWindowViewShowBackdrop(surface, 1);
        WrenImageFree(im);
    }
    return 1;
}

intptr_t command894(intptr_t lParam) {
    EngineSettings& s = CgSettings();
    // s refers to the live settings, which the reload overwrites, so the old values compared
    // further down have to be copied first.
    const int32_t width = s.pageWidth, height = s.pageHeight;
    const double gamma[3] = {s.windowsGamma[0], s.windowsGamma[1], s.windowsGamma[2]};
    const int32_t board = s.boardAccessDisable, noScale = s.noLayoutScale;
    ConfigLoadSettings(0);
    LAYOUT_REC* page = CgCurrentLayout();
    if (page) LayoutCompact(page);
    const int32_t newNoScale = s.noLayoutScale;
    // Bit 0 of lParam turns layout scaling on for this one raw load of the page; the value just
    // read from the settings is put back right after it.
    if (lParam & 1) s.noLayoutScale = 0;
    if (!s.noLayoutScale && page) LayoutLoadRaw(page, nullptr, 0);
    s.noLayoutScale = newNoScale;
    (void)noScale;
    HANDLE mutex = nullptr;
    if (!CgEngine().panelOnly) {
        // A named mutex also holds off other processes using the same name. It is kept until the
        // host has handled 862, because SendMessage returns only then. If it cannot be created,
        // the work goes on without it.
        mutex = CreateMutexA(nullptr, FALSE, "CGPostageLock");
        if (mutex) WaitForSingleObject(mutex, INFINITE);
    }
    const bool sized = s.pageWidth != width || s.pageHeight != height;
    if (sized && page) ViewResizePageImages(page);
    if (page) {
        // The open page follows the reloaded setting in both directions: the flag is set or
        // cleared, never left as it was.
        if (s.cgFlags[0] & 1) page->flags |= LF_AUTOWW;
        else page->flags &= uint16_t(~LF_AUTOWW);
    }
    if (gamma[0] != s.windowsGamma[0] || gamma[1] != s.windowsGamma[1] || gamma[2] != s.windowsGamma[2])
        ConfigBuildGammaTables(s.windowsGamma[0], s.windowsGamma[1], s.windowsGamma[2]);
    if ((lParam & 2) && page) EditRefreshPage(page, REFRESH_BACKDROP);
    StyleButtonsRepaintAll(g_state.panel);
    // The code sums what the host should know: 16 board access is enabled, 4 that setting changed,
    // 8 the page size changed. Going from disabled to enabled with a new size gives 16 + 4 + 8 =
    // 28.
    int32_t code = s.boardAccessDisable == 0 ? 0x10 : 0;
    if (s.boardAccessDisable != board) code += 4;
    if (sized) code += 8;
    if (HWND main = static_cast<HWND>(CgEngine().hostMainWindow)) SendMessageA(main, WM_COMMAND, 862, code);
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return 1;
}

// The background name kept in the page's background record.
intptr_t command881(const char* name) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page || !name) return 1;
    // At most 259 characters are kept, and the record gets one byte more for the zero: "ABC" gives
    // n = 3 and a 4-byte record. An empty name still gets a 1-byte record and sets backDrop to 1.
    const int n = int(strnlen(name, 259));
    if (VLSHeader* v = LayoutFindVLSRecord(page, 0, 0, 1, n + 1)) {
        std::memcpy(v->data, name, size_t(n));
        v->data[n] = 0;
        page->backDrop = ClipNameIsClip(name) ? 2 : 1;
    }
    return 1;
}

struct SaveRequest {
    const char* path;
    int32_t kind;
};

// The path with its extension replaced (or added).
std::string withExtension(const char* path, const char* extension) {
    std::string p = path;
    // A dot counts only behind the last separator: "C:\a.b\page" becomes "C:\a.b\page.BMP", not
    // "C:\a.BMP".
    const size_t slash = p.find_last_of("\\/:"), dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
    return p + extension;
}

// The page saved as a title file, or its images exported, at the host's path;
// with the OEM settings also a small bitmap of the frame and the current
// layer's text beside it.
intptr_t command900(const SaveRequest* r) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page || !r || !r->path) return 1;
    // Ends an edit in progress before anything is read from the page, so the file, the bitmap and
    // the text come from the same state.
    LayoutEndPendingEdit(page, 1);
    char path[261];
    std::snprintf(path, sizeof path, "%s", r->path);
    const char* ext = PathGetExtension(path);
    // Only kind 2 with the extension qcg, in either case, saves a title file. Kind 2 with another
    // extension exports images with flag 0, and other kinds export with flag 6 whatever the
    // extension is.
    if (r->kind == 2 && !_stricmp(ext, "qcg")) PageApiSaveLayout(page, path, 0, 0, 0, 0);
    else CgExportPageImages(page, path, nullptr, r->kind != 2 ? 6 : 0);
    const EngineSettings& s = CgSettings();
    if (uint32_t(s.oemFlags) & 0x400)
        CgSendFrameAsBitmap(static_cast<WrenImage*>(LayoutGetFrameImage(page)), withExtension(path, ".BMP").c_str(),
                            s.onlineOemBitmap[0], s.onlineOemBitmap[1], 0);
    if (s.onlineOemText) {
        enum : int { kMostText = 131000 };
        // Zero-filled and two bytes longer than the limit, so the length search below finds the
        // end of the text.
        std::vector<char> text(kMostText + 2, 0);
        TextGetLayerText(page, text.data(), kMostText, LT_BYTES, 1, "\n");
        CgWriteFileReplacing(withExtension(path, ".TXT").c_str(), text.data(), strnlen(text.data(), kMostText));
        // A layer number out of range falls back to layer 0, so the reset below stays inside
        // TEIndex.
        const int layer = page->xLayer >= 0 && page->xLayer < LAYOUT_LAYERS ? page->xLayer : 0;
        page->TEIndex[layer] = 0;
    }
    return 1;
}

// Channels go in the upper half and the line key in the lower: channels 3 with key 7 gives
// 196,615. The same line on other channels is thus a different cue. A null request has key 0.
uint32_t keyOf(const CgTakeRequest* r) { return r ? r->channels * 65536u + r->lineKey : 0; }
// A null request counts as the current page itself, so 992 and 993 work without one.
bool ownPage(const CgTakeRequest* r) { return !r || r->kind == CG_REQUEST_OWN_PAGE; }

// The cue: cuedItem and cuedKey are set together, and 992 checks both to see whether the cue still
// fits its request.
intptr_t command993(CgTakeRequest* r) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (ownPage(r)) {
        PlayoutRememberRequest(page, r);
        g_state.cuedItem = PlayoutSetupEvent(page, r);
    } else {
        g_state.cuedItem = PlayoutAppSetup(page, r);
    }
    g_state.cuedKey = keyOf(r);
    return 1;
}

intptr_t command992(CgTakeRequest* r) {
    // A take without a matching cue, or whose cued item JRX 1 answers with 0, cues first. So 992
    // also works when no 993 came before it.
    if (keyOf(r) != g_state.cuedKey || !JRX(1, 22, g_state.cuedItem)) command993(r);
    LAYOUT_REC* page = CgCurrentLayout();
    if (ownPage(r)) PlayoutTakeEvent(page, r);
    else PlayoutAppTake(page, r);
    return 1;
}

// The page's background from the library, and the logo lists of the page:
// names of class 1 (36 at most) and 2 (32).
intptr_t command996(int16_t* code) {
    LAYOUT_REC* page = CgCurrentLayout();
    if (!page) return 1;
    const int c = code ? *code : 0;
    LayoutWorkBlock* w = LayoutGetWorkBlock(page);
    if (c == 0 || c == 4 || c == -4) {
        WrenImage* image = w ? w->backdropImage : nullptr;
        char name[LIBRARY_NAME_BYTES] = "";
        // The meaning of the answer depends on the code. For 0, an answer of 0 stores clip (2) or
        // still (1) in backDrop and any other changes nothing here. For 4 and -4, an answer of 0
        // sets backDrop to 4, and any other only clears backDropPat.
        const int32_t answer =
            BackgroundSetFromLibrary(page, image, name, 0, page->pXPIXELS, page->pYLINES, 0, 0, c == 0 ? 1 : 0);
        if (c == 0) {
            if (answer == 0) {
                page->backDrop = ClipNameIsClip(name) ? 2 : 1;
                // The frame image is drawn over the background image: without a
                // new render the page shows, stores and takes the old background.
                EditRefreshPage(page, 0);
            }
        } else if (answer != 0) {
            page->backDropPat = 0;
        } else {
            page->backDrop = 4;
            page->backDropPat = 0;
            EditRefreshPage(page, REFRESH_BACKDROP);
        }
        return 1;
    }
    // A null code was read as 0 and handled above, so code can be written through here without
    // another check.
    if (c == 1 || c == -1 || c == 2 || c == -2) {
        const int cls = c < 0 ? -c : c;
        const int most = cls == 1 ? 36 : 32;
        int count = 0;
        for (SE_RECORD* se = LayoutNextSE(page, nullptr); se; se = LayoutNextSE(page, se))
            count += se->seClass == cls;
        *code = -1;
        // A full list leaves -1 for the sender. Otherwise the sender gets the index of the next
        // item, the count so far: with 5 logos present, 5. It is written before the name is
        // chosen, so it stands even when nothing is chosen.
        if (count >= most) return 1;
        *code = int16_t(count);
        char name[LIBRARY_NAME_BYTES] = "";
        if (LibraryChooseName(cls == 1 ? "Logos" : "Textures", name, sizeof name) && name[0])
            if (SE_RECORD* se = LayoutFindSERecord(page, cls, int16_t(count), 1))
                std::snprintf(se->seString, sizeof se->seString, "%s", name);
        if (c == -2) StyleButtonsRepaintAll(g_state.panel);
        return 1;
    }
    return 1;
}

// The host's idle step: one deferred redraw, the view's scroll origin and a
// waiting thumbnail; nothing while an object is being moved, sized or dragged.
intptr_t command883(LAYOUT_REC* page) {
    if (!page || CgEditorState().dragOp) return 1;
    EditFlushOneDeferredRedraw();
    int32_t x = 0, y = 0;
    EditGetRenderOrigin(page, &x, &y);
    EditHost().setScrollOrigin(page, x, y);
    int32_t length = 0;
    int sent = 0;
    // A thumbnail already marked as sent is not announced again at each idle step.
    if (CgPendingThumbnail(&length, &sent) && !sent) CgNotifyHostFrameReady(1);
    CgIdleLayersPreview(page);
    return 1;
}

// The system's fonts changed: the font library opened again over them and the
// page's fonts mapped to the new table, its parameter block kept.
intptr_t command991(LAYOUT_REC* page) {
    if (page) {
        // The order matters: the parameter block is stored and the font selection released while
        // the old library is still open, and the block is loaded again only after the fonts are
        // mapped to the new table. Without a page the library is still reopened.
        LayoutStoreParamBlock(page);
        FontReleaseSelection(LayoutGetWorkBlock(page));
    }
    FontLibraryClose();
    FontLibraryOpen(nullptr, CgModuleInstance(), 1);
    if (page) {
        LayoutRemapFonts(page);
        LayoutLoadParamBlock(page);
    }
    StyleButtonsRepaintAll(g_state.panel);
    return 1;
}

INT_PTR CALLBACK settingsPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return INT_PTR(PageEngineSettingsProc(w, m, wp, lp));
}

// The engine's page ("Character Generator", bound by 8002) added to the host's
// tabbed settings dialog being built; nothing in panel-only mode.
intptr_t command882(intptr_t container) {
    if (CgEngine().panelOnly || !container) return 1;
    char title[CG_STRING_BYTES];
    CgLoadString(nullptr, 555, title);
    TundraTabAddPage(reinterpret_cast<void*>(container), title, CgModuleInstance(), MAKEINTRESOURCEA(8002),
                     reinterpret_cast<void*>(settingsPageProc), 0, 0, 0);
    return 1;
}

intptr_t command998() {
    LAYOUT_REC* page = CgCurrentLayout();
    // Only a still page answers with its frame pixels; the byte count is height times stride, so
    // any padding of the rows is included.
    if (!page || page->pTYPE != EVENT_STILL) return 1;
    WrenImage* f = static_cast<WrenImage*>(LayoutGetFrameImage(page));
    if (f && f->pixels) CgCallHostNotify(NOTIFY_FRAME, f->pixels, f->height * f->stride);
    return 1;
}

}  // namespace

// Gives the live state, not a copy. The code here reads panel and activeFlag but never assigns
// them; their values come in through this reference.
HostCommandState& CgHostCommands() { return g_state; }

// Changes the kept exchange value instead of the page, so the next flush finds a difference even
// when the page record itself is the same.
void CgMarkPageChangedOutside() { ++HostExchangeCrc(); }

// Only the low word of wParam selects the command; lParam is a number, a pointer or a request
// depending on the id. The page is fetched once and may be null, which the commands using it here
// check themselves or pass on.
extern "C" intptr_t CgHostCommand(void* window, uintptr_t wParam, intptr_t lParam) {
    const uint32_t id = uint32_t(wParam & 0xFFFF);
    LAYOUT_REC* page = CgCurrentLayout();
    auto* request = reinterpret_cast<CgTakeRequest*>(lParam);
    switch (id) {
    case 855: return command855(lParam);
    case 856: return HostTextImportCommand(page, 856, reinterpret_cast<const void*>(lParam));
    case 866: return command866(lParam);
    case 868: return command868(wParam, lParam);
    case 871: return CgHostFrameGrab(lParam);
    case 880: return command880(request);
    case 881: return command881(reinterpret_cast<const char*>(lParam));
    case 882: return command882(lParam);
    case 883: return command883(page);
    case 884:
        if (lParam) {
            const auto* size = reinterpret_cast<const int32_t*>(lParam);
            CgSetThumbnailSize(size[0], size[1]);
        }
        return 1;
    case 886:
        if (page) CgSendFrameImage(7, static_cast<WrenImage*>(LayoutGetFrameImage(page)), nullptr, 0);
        return 1;
    case 887:
        if (page) {
            LayoutWorkBlock* b = LayoutGetWorkBlock(page);
            // With backDrop 4, the value 996 sets, the background image is left out and only the
            // frame is sent; otherwise the background goes first.
            if (page->backDrop != 4 && b && b->backdropImage) CgSendFrameImage(5, b->backdropImage, nullptr, 1);
            CgSendFrameImage(4, static_cast<WrenImage*>(LayoutGetFrameImage(page)), nullptr, 1);
        }
        return 1;
    case 889: return command889(lParam);
    // Accepted without doing anything; the answer 1 keeps it apart from an unknown id, which gets
    // 0.
    case 890: return 1;
    case 892: return command892(request);
    case 893:
        if (g_state.activeFlag && page) {
            EditBeginUpdate(0);
            LayoutEndPendingEdit(page, 0);
            EditEndUpdate();
        }
        return 1;
    case 894: return command894(lParam);
    case 899: CgEngine().pageEdited = 0; return 1;
    case 900: return command900(reinterpret_cast<const SaveRequest*>(lParam));
    case 991: return command991(page);
    case 992: return command992(request);
    case 993: return command993(request);
    case 994:
        if (page && lParam) {
            // The picture goes straight into the frame image, not through an edit, so the page has
            // to be marked as changed by hand.
            LibraryLoadImage(page, reinterpret_cast<const char*>(lParam), static_cast<WrenImage*>(LayoutGetFrameImage(page)));
            CgMarkPageChangedOutside();
        }
        return 1;
    case 996: return command996(reinterpret_cast<int16_t*>(lParam));
    case 997:
        CgHostLoadPage(page, int32_t(lParam), window);
        return 1;
    case 998: return command998();
    case 999:
        CgHostFlushPage(page, int32_t(lParam));
        return 1;
    default: {
        char text[80];
        std::snprintf(text, sizeof text, "CG=>*********************UNKNOWN WM_COMMAND:[%u]\n", id);
        trace(text);
        // Nothing was carried out: the host's answer to its sender says so.
        return 0;
    }
    }
}
