// Playout of page events on the video processor: the engine's own page and the
// pages of the host's job, cued and taken by type; the reveal run; the abort
// poll the processor calls while an event runs; the speed of a page.
#include "window/playout/playout.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/page_api.h"
#include "api/page_files.h"
#include "data_sources.h"
#include "editor_state.h"
#include "edit_update.h"
#include "engine_settings.h"
#include "fill_paint.h"
#include "jrx32.h"
#include "layout_ops.h"
#include "layout_runtime.h"
#include "page_render.h"
#include "timed_steps.h"
#include "window/playout/clock.h"
#include "window/playout/clock_playout.h"
#include "window/playout/effect_tabs.h"
#include "window/engine_state.h"
#include "window/strings.h"
#include "window/view/view_update.h"
#include "wrenmix.h"

namespace {

// Runs page events on the video processor in two phases: a set-up loads a frame, file or clip and
// cues it, then a take puts it out, with animations handed to the effects bridge instead. The
// engine's own page goes through PlayoutSetupEvent and PlayoutTakeEvent. A host page is rebuilt as
// a temporary page in both PlayoutAppSetup and PlayoutAppTake, and the set-up has to come first
// because the take branches on the type and flags that g_playout kept from it. While a take runs,
// redraws are held and the abort poll is installed. The speed functions at the end work on the
// page record alone.
PlayoutState g_playout;

// Processor parameters of operation 1.
enum : int {
    P_RESET = 1, P_POLL = 3, P_RECT = 12, P_CHANNEL = 14, P_MODE = 15, P_LOADED = 22, P_MOTION = 24,
    P_CLIP_NAME = 133
};
enum : uint16_t { MSG_CLOCK_END = 865 };
enum : int { STATUS_ROLL = 2749, STATUS_CRAWL = 2750, STATUS_REVEAL = 2751, MSG_NOTHING_REVEALED = 2752 };
enum : int { MSG_NO_BUFFER = 2812, MSG_NO_NAME = 2813, MSG_BAD_FORMAT = 2814 };
enum : int { SNAPSHOT_PAGE = 10, HOST_ONLINE_NAME = 10 };

intptr_t jrx(int op, intptr_t argument, intptr_t data) { return JRX(op, argument, data); }
intptr_t req(CgTakeRequest* r) { return reinterpret_cast<intptr_t>(r); }

// May be NULL when the page has no frame image, so code that reads the pixels has to check first.
WrenImage* frameOf(LAYOUT_REC* page) { return static_cast<WrenImage*>(LayoutGetFrameImage(page)); }

void setRect(LAYOUT_REC* page) { jrx(1, P_RECT, reinterpret_cast<intptr_t>(page->pWINDOW)); }
// The window's corners are inclusive, hence the minus one: a page of 720 by 576 gives 0, 0, 719,
// 575.
void setWholeRect(LAYOUT_REC* page) {
    page->pWINDOW[0] = page->pWINDOW[1] = 0;
    page->pWINDOW[2] = int16_t(page->pXPIXELS - 1);
    page->pWINDOW[3] = int16_t(page->pYLINES - 1);
}

// The motion record of rolls and crawls: the page's speed in pixels a frame.
JrxMotion g_motion;
// The speed is passed on only when the page stores it as a rate; otherwise the record says 0. The
// processor gets the address of g_motion, which is static and so outlives the call.
void setMotion(LAYOUT_REC* page) {
    g_motion.pixelsPerFrame = 0;
    if (page->pFLAGS & EVENT_SPEED_AS_RATE) g_motion.pixelsPerFrame = page->pEFFARG;
    jrx(1, P_MOTION, reinterpret_cast<intptr_t>(&g_motion));
}

// Operation 2 gets the stride together with a pixel address here; other calls in this file pass 0
// together with a file name. Returns 0 without touching the processor when there is no image or no
// pixels.
int32_t loadFrame(LAYOUT_REC* page) {
    WrenImage* f = frameOf(page);
    if (!f || !f->pixels) return 0;
    return int32_t(jrx(2, f->stride, reinterpret_cast<intptr_t>(f->pixels)));
}

void markSent(LAYOUT_REC* page) { page->rtValue |= 0x8000u; }

// The page rendered whole into its frame image over its backdrop.
void renderWhole(LAYOUT_REC* page) {
    if (WrenImage* f = frameOf(page)) PageApiDrawBackdrop(page, f);
    PageApiRenderLayout(page, 14, nullptr);
}

// The page alone (no backdrop) in a new page-sized image; NULL without memory.
WrenImage* renderAlone(LAYOUT_REC* page) {
    // The page's frame handle is swapped for the new image during the render and put back
    // afterwards, so the page's own frame is not drawn on. The temporary handle is released here,
    // but the image itself belongs to the caller, who frees it with WrenImageFree.
    WrenImage* image = WrenImageCreate(page->pXPIXELS, page->pYLINES, 1);
    if (!image) return nullptr;
    const uint32_t own = page->frameImage;
    page->frameImage = RtHandleRegister(image);
    PageApiRenderLayout(page, 14, nullptr);
    RtHandleRelease(page->frameImage);
    page->frameImage = own;
    return image;
}

// A missing host string becomes an empty one, so callers can use the result without a NULL check.
const char* onlineName() {
    const char* s = CgCallHostString(HOST_ONLINE_NAME);
    return s ? s : "";
}

// The roll and crawl options of the page, written into the request.
void writeOptions(LAYOUT_REC* page, CgTakeRequest* r) {
    // Both variants, 9 and 1, have bit 0 set. PlayoutRememberRequest derives the output mode from
    // that bit, so it has to see the request before this function overwrites it. The size is
    // written for rolls only and left as it was for other types.
    if (!r) return;
    r->variant = (page->pFLAGS & EVENT_ROLL_OPTION) ? 9 : 1;
    if (page->pTYPE == EVENT_ROLL) r->size = (page->pFLAGS & EVENT_ROLL_OPTION_B) ? 2 : 0;
}

// The background clip's road; 1 when it answered the cue (no page overlay).
int clipBackground(LAYOUT_REC* page, CgTakeRequest* r, int cueOp, intptr_t* answer) {
    const char* name = CgGetBackgroundClipName(page);
    if (!name) name = "";
    const char* ext = PathGetExtension(name);
    // A KAF clip is loaded with operation 6 and cued with the caller's request; the cue's result
    // becomes the answer and the page itself is not loaded.
    if (!_stricmp(ext, "KAF")) {
        jrx(1, P_RESET, 0);
        jrx(6, 0, reinterpret_cast<intptr_t>(name));
        *answer = jrx(cueOp, 0, req(r));
        return 1;
    }
    // In this mode the clip is only loaded. Returning 0 lets the caller go on and cue the page by
    // its type over it.
    if (CgHostSwitches().backgroundClipMode) {  // direct clips
        jrx(1, P_RESET, 0);
        jrx(31, 0, reinterpret_cast<intptr_t>(name));
        return 0;
    }
    // The processor is asked for the name of the clip it holds, and the clip is loaded again only
    // if that name differs, ignoring case. Cueing the same background twice therefore skips the
    // reset and the reload.
    char loaded[256] = {};
    jrx(1, P_CLIP_NAME, reinterpret_cast<intptr_t>(loaded));
    loaded[255] = 0;
    if (_stricmp(loaded, name)) {
        jrx(1, P_RESET, 0);
        jrx(26, 0, reinterpret_cast<intptr_t>(name));
    }
    *answer = jrx(cueOp, 0, 0);
    return 1;
}

void outputHook(LAYOUT_REC* page) { ImageNotifyOutput(page, frameOf(page)); }

// Passing 0 takes the poll out again, so each installPoll(1) needs its installPoll(0) once the
// event is over.
void installPoll(int on) {
    jrx(1, P_POLL, on ? reinterpret_cast<intptr_t>(&PlayoutPollAbortKeys) : 0);
}

// Switching the hold on also asks for a full refresh, since whatever changes during the event is
// not redrawn at the time. Releasing the hold leaves that request standing.
void holdRedraws(int on) {
    CgEditorState().redrawHold = on;
    if (on) EditUpdateGlobals().deferredFullRefresh = 1;
}

// Flips at each Still exported to a file: the first goes to TEMP1.TGA, the next to TEMP2.TGA, then
// TEMP1.TGA again, so two cues in a row never name the same file.
int tgaToggle = 0;

void destroyClock() { CgDestroyRunningClock(); }

}  // namespace

PlayoutState& CgPlayout() { return g_playout; }

void PlayoutInstallHooks() {
    EffectTakeHooks& t = EffectTakeHooksGet();
    t.setupEvent = [](LAYOUT_REC* page, CgTakeRequest* request, void*) {
        // Remembering comes before the set-up because the set-up rewrites the request's variant,
        // from which the output mode is worked out.
        PlayoutRememberRequest(page, request);
        return int(PlayoutSetupEvent(page, request));
    };
    t.takeEvent = [](LAYOUT_REC* page, CgTakeRequest* request) {
        PlayoutTakeEvent(page, request);
        return 1;
    };
    t.destroyClock = CgDestroyRunningClock;
    CgEngineHooks().destroyClock = CgDestroyRunningClock;  // shutdown ends a running clock
}

intptr_t CgEffectsDialog(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    typedef LRESULT(WINAPI * DialogFn)(HWND, UINT, WPARAM, LPARAM);
    static DialogFn fn = nullptr;
    // A found entry is kept for later calls. A failed lookup is not remembered, so the next call
    // tries again; until it succeeds the function answers 0.
    if (!fn) {
        HMODULE m = GetModuleHandleA("tesselbridge.dll");
        if (!m) m = LoadLibraryA("tesselbridge.dll");
        if (m) fn = reinterpret_cast<DialogFn>(reinterpret_cast<void*>(GetProcAddress(m, "FX_Dlg")));
    }
    return fn ? fn(nullptr, message, wParam, lParam) : 0;
}

int ClipNameIsClip(const char* name) {
    if (!name) return 0;
    static const char* const kClips[] = {"KAF", "AVI", "PST", "PVD", "AVC", "PLY", "DVM", "FLC", "FLI", "ANI"};
    const char* ext = PathGetExtension(name);
    // An extension pointer equal to the name is treated as no extension, so a file called just
    // "KAF" does not count as a clip.
    if (ext == name) return 0;
    for (const char* c : kClips)
        if (!_stricmp(ext, c)) return 1;
    return 0;
}

// The key is read again at each call, so a changed setting takes effect without a restart. The
// comparison ignores case.
int PlayoutWrenmixIsNone() {
    return !_stricmp(ConfigReadText("Configuration", "WRENMIX", "NONE", 64).c_str(), "NONE");
}

// Keeps what a later PlayoutAppTake needs and sets the output mode. Without a page the kept type,
// flags and request stay as they were, but the mode is still set. A missing request clears the
// kept one and counts as transition 0 with bit 0 clear, which gives mode 1.
void PlayoutRememberRequest(LAYOUT_REC* page, const CgTakeRequest* request) {
    if (page) {
        g_playout.type = page->pTYPE;
        g_playout.flags = page->pFLAGS;
        if (request) std::memcpy(&g_playout.last, request, sizeof g_playout.last);
        else std::memset(&g_playout.last, 0, sizeof g_playout.last);
    }
    const int32_t transition = request ? request->transition : 0;
    const int32_t bit0 = request ? (request->variant & 1) : 0;
    int32_t mode;
    // The mode is the inverse of the variant's bit 0: variant 1 gives 0, variant 0 gives 1.
    // Transition 10 forces 1, transition 9 follows the bit only when WRENMIX is configured and is
    // 0 otherwise, and any other transition gives 99.
    if (transition == 0) mode = 1 - bit0;
    else if (transition == 10) mode = 1;
    else if (transition == 9) mode = PlayoutWrenmixIsNone() ? 0 : 1 - bit0;
    else mode = 99;
    g_playout.outputMode = mode;
    jrx(1, P_MODE, mode);
}

// Loads and cues the engine's own page and returns the processor's answer to the cue. The result
// is 0 without a page, for an animation or an unknown type, and when the page-alone image cannot
// be made.
intptr_t PlayoutSetupEvent(LAYOUT_REC* page, CgTakeRequest* r) {
    if (!page) return 0;
    // At most one clock runs: any new set-up ends it (a Clock's own below too).
    destroyClock();
    // Pages with a backdrop are cued with operation 10, those without with 11; each branch below
    // uses this choice.
    const int cueOp = page->backDrop ? 10 : 11;
    jrx(1, P_MODE, 1);
    intptr_t answer = 0;
    // A clip background that answers the cue ends the set-up here, whatever the page's type. Only
    // direct clips fall through to the switch.
    if (page->backDrop == 2 && clipBackground(page, r, cueOp, &answer)) return answer;
    writeOptions(page, r);
    const EngineSettings& s = CgSettings();
    switch (page->pTYPE) {
    case EVENT_STILL:
        // With this flag a Still travels as a TGA file instead of pixels: the page is exported and
        // operation 2 gets the path with stride 0.
        if (s.oemFlags & 0x80) {
            const char* path = (tgaToggle ^= 1) ? "C:\\TEMP1.TGA" : "C:\\TEMP2.TGA";
            CgExportPageImages(page, path, nullptr, 0);
            jrx(2, 0, reinterpret_cast<intptr_t>(path));
            return jrx(cueOp, 0, req(r));
        }
        outputHook(page);
        markSent(page);
        setRect(page);
        // Reached only with a direct clip already loaded. The page is rendered without its
        // backdrop, and its image must live until the cue has returned, so it is freed after that.
        if (page->backDrop == 2) {
            WrenImage* alone = renderAlone(page);
            if (!alone) return 0;
            jrx(2, alone->stride, reinterpret_cast<intptr_t>(alone->pixels));
            answer = jrx(cueOp, 0, req(r));
            WrenImageFree(alone);
            return answer;
        }
        loadFrame(page);
        return jrx(cueOp, 0, req(r));
    case EVENT_ROLL:
    case EVENT_CRAWL: {
        const char* name = onlineName();
        // A roll marked as clip is exported under the online name and loaded with operation 6 like
        // other clips. It needs no motion record, and its cue carries no request.
        if (page->pTYPE == EVENT_ROLL && (page->pFLAGS & EVENT_ROLL_AS_CLIP)) {
            setRect(page);
            CgExportPageImages(page, name, nullptr, 0);
            jrx(6, 0, reinterpret_cast<intptr_t>(name));
            return jrx(cueOp, 0, 0);
        }
        // The pages are written out first, since operations 3 (roll) and 4 (crawl) load them by
        // that name. Window and motion are set before the cue.
        CgExportPageImages(page, name, nullptr, 0);
        jrx(page->pTYPE == EVENT_ROLL ? 3 : 4, 0, reinterpret_cast<intptr_t>(name));
        jrx(1, P_MODE, 1);
        if (PlayoutWrenmixIsNone()) jrx(1, P_CHANNEL, 0);
        setRect(page);
        setMotion(page);
        return jrx(cueOp, 0, req(r));
    }
    case EVENT_REVEAL:
        renderWhole(page);
        CgUpdateFrameAndPostage(frameOf(page));
        // The output hook runs with the whole page as the rectangle; the page's own window is set
        // again before the frame is loaded and cued.
        setWholeRect(page);
        outputHook(page);
        setRect(page);
        loadFrame(page);
        return jrx(cueOp, 0, req(r));
    case EVENT_ANIMATION:
        setWholeRect(page);
        // The export comes first, then the bridge's command 993 does the set-up; PlayoutTakeEvent
        // sends 992 for the take. There is no processor answer to pass on, so 0 is returned.
        CgAnimationExportHook(page, onlineName(), 0, 0, 0);
        CgEffectsDialog(WM_COMMAND, 993, reinterpret_cast<LPARAM>(r));
        return 0;
    case EVENT_CLOCK:
        destroyClock();
        renderWhole(page);
        outputHook(page);
        loadFrame(page);
        answer = jrx(cueOp, 0, req(r));
        // The request is changed only after the cue has used it. ClockPlayoutSetup then gets it
        // with no frames and marked as the engine's own page.
        if (r) {
            r->frames = 0;
            r->kind = CG_REQUEST_OWN_PAGE;
        }
        ClockPlayoutSetup(page, r);
        EditRefreshPage(page, REFRESH_BACKDROP);
        return answer;
    case EVENT_CLIP: {
        const char* name = CgGetBackgroundClipName(page);
        jrx(1, P_RESET, 0);
        jrx(6, 0, reinterpret_cast<intptr_t>(name ? name : ""));
        return jrx(cueOp, 0, req(r));
    }
    default:
        return 0;
    }
}

// Runs the event cued by PlayoutSetupEvent. The running mark, the redraw hold and the poll are set
// together and undone together at the end, so a branch must leave by break, not by return.
void PlayoutTakeEvent(LAYOUT_REC* page, CgTakeRequest* r) {
    if (!page) return;
    // A Clock page keeps the running clock, because its own set-up has just made it; for any other
    // type a clock still running is ended.
    if (page->pTYPE != EVENT_CLOCK) destroyClock();
    g_playout.running = 1;
    holdRedraws(1);
    installPoll(1);
    // With a clip background the take is the same for each type, and the switch is skipped.
    if (page->backDrop == 2) {
        jrx(12, 0, req(r));
    } else {
        writeOptions(page, r);
        switch (page->pTYPE) {
        case EVENT_STILL:
            markSent(page);
            setRect(page);
            jrx(12, 1, req(r));
            break;
        case EVENT_ROLL:
        case EVENT_CRAWL:
            CgSetStatusText(CgLoadString(nullptr, page->pTYPE == EVENT_ROLL ? STATUS_ROLL : STATUS_CRAWL, nullptr));
            setRect(page);
            setMotion(page);
            jrx(12, 0, req(r));
            break;
        case EVENT_REVEAL: {
            CgSetStatusText(CgLoadString(nullptr, STATUS_REVEAL, nullptr));
            // The page flag leaves out the opening take; the steps then go out with bit 0x8000 in
            // their kind, as RevealStepOutput adds it for the same flag.
            if (!(page->pFLAGS & EVENT_REVEAL_NO_TAKE)) jrx(12, 1, req(r));
            const int32_t shown = RevealRun(page, r);
            // The run draws only the step layer, so the page is rendered whole again, loaded and
            // cued with operation 10 to leave the complete page ready.
            EditBeginUpdate(0);
            renderWhole(page);
            EditEndUpdate();
            outputHook(page);
            loadFrame(page);
            jrx(10, 0, 0);
            if (!shown && CgEngine().hostMainWindow) CgEngineMessage(MSG_NOTHING_REVEALED, "pagecore.dll", CG_BOX_INFO);
            break;
        }
        case EVENT_ANIMATION:
            CgEffectsDialog(WM_COMMAND, 992, reinterpret_cast<LPARAM>(r));
            break;
        case EVENT_CLOCK:
            ClockPlayoutTake(r, &PlayoutPollAbortKeys);
            break;
        case EVENT_CLIP:
            jrx(12, 0, req(r));
            break;
        default:
            break;
        }
    }
    installPoll(0);
    holdRedraws(0);
    g_playout.running = 0;
}

LAYOUT_REC* PlayoutLoadHostPage(LAYOUT_REC* page, uint32_t key) {
    LAYOUT_REC* current = CgPageOrCurrent(page);
    if (!current) return nullptr;
    LAYOUT_REC* temp = PageApiCreateLayout(0);
    if (!temp) return nullptr;
    // The page's own work handle is saved because the copy below overwrites the entire record,
    // whether the bytes come from the host or from the current page.
    const uint32_t work = temp->pInfo;
    const bool given = CgCallHostSnapshotEx(key, SNAPSHOT_PAGE, temp, LAYOUT_REC_BYTES) != 0;
    if (!given) std::memcpy(temp, current, LAYOUT_REC_BYTES);
    // The run-time words that came with the bytes belong to another page.
    temp->pInfo = work;
    // These handles would name objects of the other page, and freeing the temporary page could
    // then release them, so they are cleared before the frame image is shared.
    temp->frameImage = temp->rtBlock = temp->aniBlock = temp->curTE = temp->curGE = 0;
    temp->rtValue = given ? 2u : 0u;
    if (given) LayoutLoadParamBlock(temp);
    LayoutSetFrameImage(temp, LayoutGetFrameImage(current));
    return temp;
}

void PlayoutFreeHostPage(LAYOUT_REC* temp) {
    if (!temp) return;
    LayoutSetFrameImage(temp, nullptr);  // the image is the current page's
    PageApiFreeLayout(temp);
}

namespace {

// Loading a page from the host also loads its parameter block, so the current page's block is
// loaded again once the temporary page is gone.
void afterHostPage(LAYOUT_REC* temp) {
    PlayoutFreeHostPage(temp);
    if (LAYOUT_REC* current = CgCurrentLayout()) LayoutLoadParamBlock(current);
}

// The host page's data sources opened and refreshed for a by-reference take,
// with room in the pool for the values they bring; 1 when some were opened
// (closed again after the set-up).
int refreshSources(LAYOUT_REC* temp) {
    LayoutExtendCellPool(temp, LAYOUT_CELLS);
    if (LayoutOpenDataSources(temp) <= 0) return 0;
    LayoutRefreshDataSources(nullptr, temp, 0);
    return 1;
}

}  // namespace

// Sets up the page the host names by the request's lineKey; the page argument is not used. The
// request's kind decides where the picture comes from: rendered here, the shared frame as it
// stands, a pixel buffer, a file name or fresh data sources. Past the load, each path ends in
// afterHostPage so that the temporary page is freed.
intptr_t PlayoutAppSetup(LAYOUT_REC* page, CgTakeRequest* r) {
    (void)page;
    if (!r) return 0;
    // Kinds 0 and 2 only reset the processor, the second with the request's source as the value.
    // No page is loaded for them and the remembered state is kept.
    if (r->kind == 0) {
        jrx(1, P_RESET, 0);
        return 0;
    }
    if (r->kind == 2) {
        jrx(1, P_RESET, intptr_t(r->source));
        return 0;
    }
    OutputDebugStringA("CG App Setup called");
    LAYOUT_REC* temp = PlayoutLoadHostPage(nullptr, r->lineKey);
    if (!temp) return 0;
    const int cueOp = temp->backDrop ? 10 : 11;
    intptr_t answer = 0;
    int opened = 0;  // data sources of a by-reference set-up
    if (temp->backDrop == 2 && clipBackground(temp, r, 10, &answer)) {
        // The request is remembered on this path too, since PlayoutAppTake chooses its branch by
        // the remembered type.
        PlayoutRememberRequest(temp, r);
        afterHostPage(temp);
        return answer;
    }
    PlayoutRememberRequest(temp, r);
    const int type = temp->pTYPE;
    const char* clip = CgGetBackgroundClipName(temp);
    // The source is a handle, looked up here before kind 1 clears it. Kinds 4 and 5 report an
    // error and answer 0 when it leads to nothing.
    void* data = RtHandleGet(r->source);
    switch (r->kind) {
    case 1:
        r->source = 0;
        if (type == EVENT_STILL) {
            EditRefreshPage(temp, REFRESH_BACKDROP);
            renderWhole(temp);
            CgUpdateFrameAndPostage(frameOf(temp));
            loadFrame(temp);
        } else if (type == EVENT_CLIP) {
            jrx(6, 0, reinterpret_cast<intptr_t>(clip ? clip : ""));
        }
        answer = jrx(cueOp, -1, req(r));
        break;
    // Nothing is rendered for this kind: a Still sends the frame image, shared with the current
    // page, just as it is.
    case 3:
        if (type == EVENT_STILL) {
            setRect(temp);
            loadFrame(temp);
        } else if (type == EVENT_CLIP) {
            jrx(6, 0, 0);
        }
        answer = jrx(cueOp, 1, req(r));
        break;
    case 4:
        if (!data) {
            CgEngineMessage(MSG_NO_BUFFER, "Error in pagecore.dll", CG_BOX_ERROR);
            break;
        }
        if (type == EVENT_STILL && temp->backDrop != 2) {
            setRect(temp);
            // The buffer is taken as rows of four bytes a pixel without padding, so a page 720
            // pixels wide has a stride of 2880. The buffer has to match the page's width.
            jrx(2, int32_t(temp->pXPIXELS) * 4, reinterpret_cast<intptr_t>(data));
        } else if (type == EVENT_ANIMATION) {
            setRect(temp);
            jrx(6, 1, reinterpret_cast<intptr_t>(data));
        }
        answer = jrx(cueOp, 0, req(r));
        break;
    case 5: {
        if (!data) {
            CgEngineMessage(MSG_NO_NAME, "Error in pagecore.dll", CG_BOX_ERROR);
            break;
        }
        // For this kind the source leads to a file name. Still, Roll, Crawl and Clock load that
        // file, a Reveal is rendered from the page, and a Clip uses the page's background name
        // instead.
        const char* name = static_cast<const char*>(data);
        setRect(temp);
        setMotion(temp);
        writeOptions(temp, r);
        switch (type) {
        case EVENT_STILL: jrx(2, 0, reinterpret_cast<intptr_t>(name)); break;
        case EVENT_ROLL: jrx((temp->pFLAGS & EVENT_ROLL_AS_CLIP) ? 6 : 3, 0, reinterpret_cast<intptr_t>(name)); break;
        case EVENT_CRAWL: jrx(4, 0, reinterpret_cast<intptr_t>(name)); break;
        case EVENT_REVEAL:
            renderWhole(temp);
            CgUpdateFrameAndPostage(frameOf(temp));
            loadFrame(temp);
            break;
        case EVENT_ANIMATION: CgEffectsDialog(WM_COMMAND, 993, reinterpret_cast<LPARAM>(r)); break;
        case EVENT_CLOCK:
            destroyClock();
            jrx(2, 0, reinterpret_cast<intptr_t>(name));
            break;
        case EVENT_CLIP: jrx(6, 0, reinterpret_cast<intptr_t>(clip ? clip : "")); break;
        default: break;
        }
        answer = jrx(cueOp, 0, req(r));
        // Has to run before the temporary page is freed below.
        if (type == EVENT_CLOCK) ClockPlayoutSetup(temp, r);  // the clock copies the page
        break;
    }
    case 6:
        // The sources are refreshed before any rendering so that the picture shows the new values.
        // Types other than Still, Reveal and Clip end in the format message.
        opened = refreshSources(temp);
        if (type == EVENT_STILL) {
            if (temp->backDrop == 2) {
                if (WrenImage* alone = renderAlone(temp)) {
                    jrx(2, alone->stride, reinterpret_cast<intptr_t>(alone->pixels));
                    WrenImageFree(alone);
                }
            } else {
                renderWhole(temp);
                setRect(temp);
                loadFrame(temp);
            }
        } else if (type == EVENT_REVEAL) {
            renderWhole(temp);
            CgUpdateFrameAndPostage(frameOf(temp));
            loadFrame(temp);
            answer = jrx(cueOp, 0, req(r));
        } else if (type == EVENT_CLIP) {
            jrx(6, 0, reinterpret_cast<intptr_t>(clip ? clip : ""));
            answer = jrx(cueOp, 0, req(r));
        } else {
            CgEngineMessage(MSG_BAD_FORMAT, "Error in pagecore.dll", CG_BOX_ERROR);
        }
        break;
    default:
        break;
    }
    // The sources belong to the temporary page, so they are closed while it still exists.
    if (opened) LayoutCloseDataSources(temp);
    afterHostPage(temp);
    return answer;
}

// Loads the host page afresh by lineKey, but chooses the branch by the type and flags remembered
// at set-up. Without a request or a page nothing is taken, yet the hold and the poll are still
// released.
void PlayoutAppTake(LAYOUT_REC* page, CgTakeRequest* r) {
    (void)page;
    g_playout.running = 1;
    holdRedraws(1);
    installPoll(1);
    LAYOUT_REC* temp = r ? PlayoutLoadHostPage(nullptr, r->lineKey) : nullptr;
    if (temp && temp->pTYPE != EVENT_CLOCK) destroyClock();
    if (temp) {
        if (temp->backDrop == 2) {
            jrx(12, 0, req(r));
        } else {
            writeOptions(temp, r);
            switch (g_playout.type) {
            case EVENT_STILL:
            case EVENT_ROLL:
            case EVENT_CRAWL:
            case EVENT_CLIP: jrx(12, 0, req(r)); break;
            case EVENT_REVEAL: {
                if (!(g_playout.flags & EVENT_REVEAL_NO_TAKE)) jrx(12, 1, req(r));
                RevealRun(temp, r);
                CgUpdateFrameAndPostage(frameOf(temp));
                outputHook(temp);
                loadFrame(temp);
                jrx(10, 0, 0);
                break;
            }
            case EVENT_ANIMATION: CgEffectsDialog(WM_COMMAND, 992, reinterpret_cast<LPARAM>(r)); break;
            // Needs neither page nor request, as the clock made its own copy of the page at
            // set-up.
            case EVENT_CLOCK: ClockPlayoutAppTake(); break;
            default: break;
            }
        }
        afterHostPage(temp);
    }
    installPoll(0);
    holdRedraws(0);
    g_playout.running = 0;
}

namespace {
// A look at the queue for [first, last] only. The platform hands out WM_QUIT whatever
// the range; it is posted again for the loop that owns it and counts as nothing here.
bool takeOnly(MSG* m, UINT first, UINT last) {
    // The message is removed from the queue, so the caller has to handle it or post it back.
    if (!PeekMessageA(m, nullptr, first, last, PM_REMOVE)) return false;
    if (m->message != WM_QUIT) return true;
    PostQuitMessage(int(m->wParam));
    return false;
}
}  // namespace

// Looks at no more than one clock end, one key and one click per call. The answers are 7 for a
// clock end, 1 for Escape or the stop button, 2 for plus, 3 for minus, 6 for a plain space and 0
// for nothing to act on.
int32_t PlayoutPollAbortKeys() {
    MSG m;
    HWND main = static_cast<HWND>(CgEngine().hostMainWindow);
    // Only the messages the poll answers are read; all others stay queued.
    if (takeOnly(&m, MSG_CLOCK_END, MSG_CLOCK_END)) return 7;
    if (takeOnly(&m, WM_KEYDOWN, WM_KEYDOWN)) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        switch (m.wParam) {
        // Escape is posted back as well as answered, so the normal message loop still gets it;
        // until then a later poll can find it again.
        case VK_ESCAPE: PostMessageA(m.hwnd, m.message, m.wParam, m.lParam); return 1;
        case VK_ADD: return 2;
        case VK_SUBTRACT: return 3;
        case VK_SPACE:
            if (!ctrl && !shift) return 6;
            // A space with Ctrl or Shift is passed straight to the host's main window and does not
            // count as an answer to the event.
            if (main) SendMessageA(main, m.message, m.wParam, m.lParam);
            return 0;
        default: PostMessageA(m.hwnd, m.message, m.wParam, m.lParam); return 0;
        }
    }
    if (takeOnly(&m, WM_LBUTTONDOWN, WM_LBUTTONDOWN)) {
        HWND parent = m.hwnd ? GetParent(m.hwnd) : nullptr;
        // The click counts only on the control with id 5405 in its parent. Its message has already
        // left the queue, so a click near the control's corner is sent to it in its place.
        if (parent && GetDlgItem(parent, 5405) == m.hwnd) {
            SendMessageA(m.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
            return 1;
        }
        return 0;
    }
    return 0;
}

// Called by the render for each step, from RevealRun and from PlayoutStepCallback. It sends the
// full frame and then the step's rectangle to the processor. A call without a rectangle draws
// nothing and is not counted.
void RevealStepOutput(LAYOUT_REC* page, const EngineRect* rect, void* stepRecord) {
    auto* s = static_cast<RevealStepRecord*>(stepRecord);
    if (!page || !rect || !s) return;
    if (s->readyEvent) {
        // The wait is limited to twice the step time, so 40 ms waits at most 80 ms and a late
        // processor cannot stall the run. A negative time counts as 0.
        WaitForSingleObject(s->readyEvent, DWORD(std::max(s->stepTime, 0)) * 2);
        ResetEvent(s->readyEvent);
    }
    WrenImage* f = frameOf(page);
    if (f && f->pixels) jrx(2, int32_t(f->width) * 4, reinterpret_cast<intptr_t>(f->pixels));
    int32_t kind = s->wipeKind;
    if (!page->backDrop || (page->pFLAGS & EVENT_REVEAL_NO_TAKE)) kind |= 0x8000;
    // Operation 14 gets the rectangle as four 16-bit words, so the coordinates are narrowed here;
    // the array lives only for this call.
    const int16_t r16[4] = {int16_t(rect->left), int16_t(rect->top), int16_t(rect->right), int16_t(rect->bottom)};
    jrx(14, kind, reinterpret_cast<intptr_t>(r16));
    ++s->count;
    ++g_playout.revealSteps;
}

int32_t RevealRun(LAYOUT_REC* page, const CgTakeRequest*) {
    g_playout.revealSteps = 0;
    if (!page) return 0;
    RevealStepRecord step{nullptr, 0, 1, 0};
    // The record starts with no event, hence no wait between steps, and with kind 1.
    // RevealStepOutput raises its count, which is the result; the request plays no part.
    PageApiRenderToImage(page, 0, STEP_LAYER, STEP_LAYER, RevealStepOutput, &step);
    return step.count;
}

// ---- speed ----

namespace {

// The distance the page travels in pixels: lines times screens for a roll, width times screens for
// other types. A roll of 576 lines over 3 screens gives 1728.
double extentOf(LAYOUT_REC* page) {
    if (page->pTYPE == EVENT_ROLL) return double(page->pYLINES) * LayoutCountScreens(page, 0);
    return double(page->pXPIXELS) * LayoutCountScreens(page, 1);
}

uint16_t storeClamped(double v) {
    // Written as a negated test so that a NaN also becomes 0. Fractions are cut off, not rounded:
    // 12.9 is stored as 12.
    if (!(v > 0)) return 0;
    if (v > 65535) return 65535;
    return uint16_t(v);
}

}  // namespace

// The rate is the extent times 100, divided by four times the speed. For an extent of 1728 a speed
// of 10 gives 172800 / 40 = 4320. A speed of 0 or less counts as 1, which avoids a division by
// zero, and large results stop at the top of the int range.
int32_t EventSpeedToRate(LAYOUT_REC* page, double speed) {
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    if (!(speed > 0)) speed = 1.0;
    const double v = extentOf(page) * 100.0 / (speed * 4.0);
    return v > 2147483647.0 ? 2147483647 : int32_t(v);
}

// The same formula the other way round, kept as a double: an extent of 1728 and a rate of 4320
// give 10 again.
double EventRateToSpeed(LAYOUT_REC* page, double rate) {
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    const double r = rate > 0 ? rate : 1.0;
    return extentOf(page) * 100.0 / (r * 4.0);
}

double EventGetSpeed(LAYOUT_REC* page) {
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    if (page->pTYPE == EVENT_REVEAL) {
        // The first read turns a reveal's stored value into frames and sets the flag, so it is
        // converted only once; this getter therefore changes the page. At 25 frames a second with
        // 10 steps, a stored 4 becomes 25 / 10 * 4 = 10.
        if (!(page->pFLAGS & EVENT_SPEED_IN_FRAMES)) {
            const int fps = CgSettings().scanMode > 0 ? 25 : 30;
            const int steps = LayoutCountRevealSteps(page, STEP_LAYER);
            if (steps > 0) page->pEFFARG = uint16_t(int16_t(double(fps) / steps * page->pEFFARG));
            page->pFLAGS |= EVENT_SPEED_IN_FRAMES;
        }
        return page->pEFFARG;
    }
    if (page->pTYPE == EVENT_ANIMATION || page->pTYPE == EVENT_CLIP) return page->pEFFARG;
    if (page->pFLAGS & EVENT_SPEED_AS_RATE) return EventSpeedToRate(page, page->pEFFARG);
    return page->pEFFARG;
}

// Returns the value as stored, which can differ from the one given. With the rate flag and an
// extent of 1728, setting 4000 works out at 10.8 and stores 10, and EventGetSpeed then reports
// 4320.
int32_t EventSetSpeed(LAYOUT_REC* page, double speed) {
    page = CgPageOrCurrent(page);
    if (!page) return 0;
    double v = speed;
    if (page->pTYPE != EVENT_ANIMATION && page->pTYPE != EVENT_CLIP && (page->pFLAGS & EVENT_SPEED_AS_RATE))
        v = EventRateToSpeed(page, speed);
    page->pEFFARG = storeClamped(v);
    return page->pEFFARG;
}

extern "C" {

double CgGetEventSpeed(LAYOUT_REC* page) { return EventGetSpeed(page); }

int32_t CgSetEventSpeed(LAYOUT_REC* page, double speed) { return EventSetSpeed(page, speed); }

}  // extern "C"
