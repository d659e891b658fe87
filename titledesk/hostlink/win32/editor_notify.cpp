// The main frame's handler of the editing host's messages (EDITOR_NOTIFY and
// HALDEN_NOTIFY), the deferral of messages that arrive while it is busy, and the
// effect-timing report.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/preferences.h"
#include "app/win32/titler_app.h"
#include "cg_engine.h"
#include "frame/core/frame_layout_rules.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/frame_painting.h"
#include "frame/win32/frame_seams.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "hostlink/core/host_block.h"
#include "hostlink/win32/host_link.h"
#include "job/job_host.h"
#include "job/job_operations.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/engine_services.h"

namespace enp = EditorNotifyProtocol;

// Takes each message the editing host sends, holds it back or acts on it, and reports effect
// timing to the host. OnEditorNotify is the entry: DefersHostMessage decides whether the pair
// joins g_deferredHostMessages; otherwise the busy flag goes up, handle() switches on the code,
// and afterwards one held pair is posted again, so the queue drains one message per handled
// message. The load codes meet in loadTitleFiles, which imports the received names or, while the
// page engine is not running, posts the request to the frame again and saves the first name. The
// flags below carry state from one message to a later one.
int32_t g_bHostMsgBusy = 0;
int32_t g_bHostActivated = 0;
int32_t g_bHostChangesPending = 0;
int32_t g_bNewTitle = 0;
int32_t g_bTitleNameChanged = 0;
int32_t g_bSaveAsRequested = 0;
int32_t g_nTitleTypeLimit = -1;
DeferredHostMessages g_deferredHostMessages;
ReceivedNames g_savedHostFileList;
std::vector<uint32_t> g_pHostBackground;
int g_nHostBackgroundWidth = 0, g_nHostBackgroundHeight = 0;
char g_szTakeFileName[260];

namespace {

// Once per process: host type 11's first activation reloads the page; the first
// scan-mode change lays the CG view's child frame out again.
bool g_firstActivationRefresh = true;
bool g_firstScanModeLayout = true;

int hostType() { return theAppState.m_nHostType; }
CTitlerApp* app() { return static_cast<CTitlerApp*>(AfxGetApp()); }

bool validHost(HWND w) { return w && ::IsWindow(w); }

void writeConfiguration(const char* key, const char* value) {
    ::WritePrivateProfileStringA("Configuration", key, value, SettingsFilePath());
}

// 894 to the frame, the page engine when it runs and the FX window when it exists:
// 1 outside the CG mode, else 3.
void sendResolutionCommand(CMainFrame* frame) {
    const LPARAM arg = theAppState.m_nMode != 0 ? 1 : 3;
    ::SendMessageA(frame->m_hWnd, WM_COMMAND, 894, arg);
    if (LinkEngineRuns()) LinkEngineCommand(894, arg);
    if (theAppState.m_pFxView) FxDialogCommand(WM_COMMAND, 894, arg);
}

// The mapping "RavelleBackground": opened read-only (made, all zeros, when the host
// has not made it). The picture is taken only when the view's real size holds video
// width x height x 4 bytes.
bool readRavelleBackground(std::vector<uint32_t>* out) {
    // Emptied first, so a false return leaves the caller no old picture.
    out->clear();
    const int w = HostVideoWidth(), h = HostVideoHeight();
    const uint64_t want = uint64_t(w) * uint64_t(h) * 4;
    // The product is formed in 64 bits, so two large int sizes cannot wrap before this test. A
    // size above 32 bits is refused because the mapping call below passes just the low DWORD. 1920
    // x 1080 gives 8,294,400 bytes.
    if (w <= 0 || h <= 0 || want > 0xFFFFFFFFu) return false;
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_READ, FALSE, "RavelleBackground");
    if (!mapping)
        mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(want),
                                       "RavelleBackground");
    if (!mapping) return false;
    bool ok = false;
    if (const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION info{};
        // RegionSize is the mapped length in whole pages, so it can exceed the picture a little; a
        // failed query counts as 0 and refuses the picture.
        const size_t real = ::VirtualQuery(view, &info, sizeof info) ? info.RegionSize : 0;
        if (real >= want) {
            // The pixels are copied out, so the result stays valid after the view is unmapped.
            out->assign(static_cast<const uint32_t*>(view), static_cast<const uint32_t*>(view) + size_t(w) * h);
            ok = true;
        }
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return ok;
}

// Takes the picture over by move and records the video size of this moment, the same size
// readRavelleBackground measured it against.
void setHostBackground(std::vector<uint32_t>&& picture) {
    g_pHostBackground = std::move(picture);
    g_nHostBackgroundWidth = HostVideoWidth();
    g_nHostBackgroundHeight = HostVideoHeight();
}

// Host type 11's background: always the mapping, never the host's argument.
void loadRavelleBackground(CMainFrame* frame) {
    // Without the engine the command goes to the message entry, if there is one, with a null
    // picture, and the program's own copy is dropped.
    if (!LinkEngineRuns()) {
        if (auto proc = EngineEntries().messageProc) proc(nullptr, WM_COMMAND, 889, 0);
        g_pHostBackground.clear();
        return;
    }
    std::vector<uint32_t> picture;
    // A failed read keeps the earlier picture and sends nothing.
    if (!readRavelleBackground(&picture)) return;
    setHostBackground(std::move(picture));
    // The address passed is that of g_pHostBackground's storage, which outlives this function; the
    // local vector does not.
    LinkEngineCommand(889, LPARAM(g_pHostBackground.data()));
    ::PostMessageA(frame->m_hWnd, WM_COMMAND, 1215, 0);
}

// Ends the work with the host: preferences saved, the exit command posted, the host
// given control back.
void endHostLink(CMainFrame* frame, bool sameTraceForAll) {
    g_bHostGone = 1;
    SavePreferences();
    ::PostMessageA(frame->m_hWnd, WM_COMMAND, 0xE141, 0);
    // Type 6 goes through PostHostMessage and the other types through SendHostMessage.
    // sameTraceForAll changes just the trace text of type 6, not the message.
    if (hostType() == 6 && !sameTraceForAll)
        PostHostMessage(frame->m_hHostWindow, enp::QCG_ACTIVATE_HNX, 1, "P QCG_ACTIVATE_HNX\n");
    else if (hostType() == 6)
        PostHostMessage(frame->m_hHostWindow, enp::QCG_ACTIVATE_HNX, 1, "S QCG_ACTIVATE_NHX\n");
    else
        SendHostMessage(frame->m_hHostWindow, enp::QCG_ACTIVATE_HNX, 1, "S QCG_ACTIVATE_NHX\n");
}

// Sets m_bServerStart, which LoadTitlesFromHost tests before it reports QCG_ACTIVATED, then keeps
// the host's window. The host type decides whether the mode bar is docked and whether the frame's
// own handle goes back in answer.
void onHandle(CMainFrame* frame, HWND host) {
    if (CTitlerApp* a = app()) a->m_bServerStart = 1;
    switch (hostType()) {
    case 0: frame->m_hHostWindow = host; break;
    case 9: case 12: case 15:
        // The stored window is tested before the new one replaces it, so the frame's handle goes
        // out on first contact or after the old host window has gone. A repeated handle from a
        // living host gets no answer.
        if (!validHost(frame->m_hHostWindow))
            PostHostMessageToAll(enp::QCG_HANDLE, LPARAM(frame->m_hWnd), "P QCG_HANDLE\n");
        frame->m_hHostWindow = host;
        frame->DockModeBar();
        break;
    case 10:
        frame->m_hHostWindow = host;
        frame->DockModeBar();
        PostHostMessage(host, enp::QCG_HANDLE, LPARAM(frame->m_hWnd), "S QCG_HANDLE\n");
        break;
    case 11:
        frame->m_hHostWindow = host;
        frame->DockModeBar();
        PostHostMessage(host, enp::QCG_HANDLE, LPARAM(frame->m_hWnd), nullptr);
        break;
    case 14:
        // Type 14 keeps its first host: a later handle is ignored for as long as the stored window
        // exists.
        if (!validHost(frame->m_hHostWindow)) {
            PostHostMessageToAll(enp::QCG_HANDLE, LPARAM(frame->m_hWnd), nullptr);
            frame->m_hHostWindow = host;
        }
        break;
    default:
        frame->m_hHostWindow = host;
        frame->DockModeBar();
        break;
    }
}

void onLimitType(CMainFrame* frame, int32_t limit) {
    g_nTitleTypeLimit = limit;
    g_nEditorLimitType = limit;
    ::OutputDebugStringA("In EDITOR_LIMIT_TYPE\n");
    const TypeListChange change = LimitTypeListChange(limit);
    if (limit == -5) ::OutputDebugStringA("-5\n");
    if (limit == -1) ::OutputDebugStringA("-1\n");
    // The limit is already stored in both globals, so leaving here skips just the enabling or
    // disabling of the list.
    if (change == TypeListChange::Unchanged || !frame->TitleTypeList().m_hWnd) return;
    frame->TitleTypeList().EnableWindow(change == TypeListChange::Enable);
}

// With event type 4 the effects dialog takes the length as command 876. Otherwise it goes to the
// running engine, and without one it is dropped.
void onClipDuration(int32_t frames) {
    if (CurrentPageEventType() == 4) {
        EffectsDialogCommand(nullptr, WM_COMMAND, 876, frames);
        return;
    }
    if (!LinkEngineRuns()) return;
    // The take's own record gets the speed when it has a main block; the call with null follows in
    // either case.
    if (CJobAction* take = FrameTakePage(); take && take->m_mainBlock)
        CgSetEventSpeed(static_cast<LAYOUT_REC*>(take->m_mainBlock), double(frames));
    CgSetEventSpeed(nullptr, double(frames));
}

void onScanMode(int32_t argument) {
    const char* text = ScanModeText(argument);
    // An argument without a text changes neither the setting nor the layout.
    if (!text) return;
    writeConfiguration("ScanMode", text);
    // Posted, so the frame handles 894 after this message and not inside it.
    if (g_pMainFrame) ::PostMessageA(g_pMainFrame->m_hWnd, WM_COMMAND, 894, 0);
    if (g_firstScanModeLayout) {
        g_firstScanModeLayout = false;
        if (CView* view = theAppState.m_pCGView)
            if (CWnd* child = view->GetParentFrame()) {
                // Going to the other state and back makes the child frame resize twice: a
                // maximized child is restored and maximized again, any other is maximized and then
                // restored.
                const bool maximized = child->IsZoomed() != FALSE;
                child->ShowWindow(maximized ? SW_RESTORE : SW_MAXIMIZE);
                child->ShowWindow(maximized ? SW_MAXIMIZE : SW_RESTORE);
            }
    }
}

// Loading title files: EDITOR_LOAD_EXT, EDITOR_LOAD_EXT_SYN, EDITOR_LOAD_NEW_SYN.
void loadTitleFiles(CMainFrame* frame, uint32_t code, int32_t argument) {
    // The two SYN codes use the argument as the count unchanged; EDITOR_LOAD_EXT passes it through
    // LoadExtCount.
    int count = argument;
    if (code == enp::EDITOR_LOAD_EXT) {
        count = LoadExtCount(argument);
        g_bTitleNameChanged = 1;
        // Count 0 empties the job and makes a fresh first event before any name is imported.
        frame->LoadTitlesFromHost(0, 0);
        theAppState.m_bUntitled = 0;
        g_bNewTitle = 0;
    } else if (code == enp::EDITOR_LOAD_EXT_SYN) {
        g_bNewTitle = 1;
    } else {
        // EDITOR_LOAD_NEW_SYN drops both lists, so the test below ends the call: it marks a new
        // title and imports nothing.
        FreeReceivedFileList();
        g_savedHostFileList.Clear();
        g_bNewTitle = 1;
    }
    if (!HaveReceivedFileList() && g_savedHostFileList.Empty()) return;
    ::SetCursor(theAppState.m_hWaitCursor);
    // Without the engine the import has to wait. The request is posted to the frame, behind an
    // activation except for host type 19, and comes back through OnEditorNotify.
    if (!LinkEngineRuns()) {
        if (hostType() != 19) {
            TraceLine("P NHX_ACTIVATE_QCG TRUE\n");
            ::PostMessageA(frame->m_hWnd, g_uEditorNotify, enp::HNX_ACTIVATE_QCG, 1);
        }
        TraceLine("P EDITOR_LOAD_EXT\n");
        ::PostMessageA(frame->m_hWnd, g_uEditorNotify, enp::EDITOR_LOAD_EXT, 0);
        if (const char* first = frame->ReceivedFileName(0)) {
            // Saves the first name alone, its closing zero counted in the block's size, as the
            // fallback for a later call that finds no received list.
            std::string saved(first);
            saved.push_back('\0');
            g_savedHostFileList.AssignBlock(saved.data(), saved.size());
        }
        return;
    }
    // The saved name stands in only when no received list exists, and it is cleared at once so
    // that it serves a single load. Building the string from pointer and size keeps the zeros
    // between names.
    if (!HaveReceivedFileList() && !g_savedHostFileList.Empty()) {
        SetReceivedFileBlock(std::string(g_savedHostFileList.Data(), g_savedHostFileList.Size()));
        g_savedHostFileList.Clear();
    }
    // A count of 1 or more replaces the whole job: the events are deleted, one first event is
    // made, and each name is imported in mode 0 into the line then current.
    if (count >= 1) {
        frame->m_nHostTitleCount = count;
        DeleteJobEvents();
        CJobEvent* first = MakeFirstEvent();
        if (first && first->m_firstLine) first->m_firstLine->m_headerMark = 1;
        // The names end where the host's text ended: a count past them stops there.
        for (int i = 0; i < count; ++i) {
            const char* name = frame->ReceivedFileName(i);
            if (!name) break;
            TraceLineText("I Next File to Open: %s\n", name);
            std::string path(name);  // the import may replace the list
            ImportQcgFile(frame, path.c_str(), 0);
            ::SetCursor(theAppState.m_hWaitCursor);
            // A line is added only when another name is both wanted and present, so none follows
            // the last import. With count 5 and the names A and B, A is imported, a line added, B
            // imported, and the loop stops at the missing third name.
            if (i + 1 < count && frame->ReceivedFileName(i + 1)) InsertLineAfterCurrent(frame);
        }
        return;
    }
    // With a count below 1 just the first name is imported, in mode 1. The take's extra blocks are
    // freed and nulled beforehand, so the line holds no freed pointer while the import works on
    // it.
    if (CJobAction* take = FrameTakePage()) {
        JobHeapFree(take->m_secondBlock);
        JobHeapFree(take->m_thirdBlock);
        take->m_secondBlock = take->m_thirdBlock = nullptr;
    }
    if (const char* name = frame->ReceivedFileName(0)) {
        std::string path(name);
        ImportQcgFile(frame, path.c_str(), 1);
    }
}

// Runs with the busy flag raised by OnEditorNotify. The READ codes, EDITOR_CHECK_CHANGES and
// EDITOR_INPLACE return a value for the host; the other codes return 0.
LRESULT handle(CMainFrame* frame, uint32_t code, int32_t arg) {
    switch (code) {
    case enp::HNX_HANDLE: onHandle(frame, reinterpret_cast<HWND>(intptr_t(arg))); return 0;
    case enp::HNX_LOAD_QCG:
        g_bStartupDone = 1;
        // -1 has to be caught before the argument is split into words; it loads with count 0,
        // which gives an empty job with one first event.
        if (arg == -1) {
            frame->LoadTitlesFromHost(4, 0);
            return 0;
        }
        if (!LinkEngineRuns() && hostType() != 11) frame->ShowFrame(1);
        // The argument packs two values: a non-zero high word shows bar 502, and
        // LoadTitlesFromHost masks out the low word as the title count. 0x00010003 shows the bar
        // and loads with count 3.
        frame->ShowBar(502, (uint32_t(arg) >> 16) != 0);
        frame->LoadTitlesFromHost(4, arg);
        if (hostType() != 11) {
            frame->ShowFrame(1);
            ::BringWindowToTop(frame->m_hWnd);
        }
        return 0;
    case enp::HNX_ACTIVATE_QCG:
        frame->ShowFrame(arg != 0);
        g_bHostActivated = 1;
        // EDITOR_LOAD_NEW_EXT left the pending flag. The save question is posted, so it comes
        // after the activation has finished.
        if (hostType() == 5 && g_bHostChangesPending)
            ::PostMessageA(frame->m_hWnd, g_uEditorNotify, enp::EDITOR_SAVE_THEN_NEW, 1);
        // For host type 10, being deactivated ends the session: the posted close reaches
        // endHostLink.
        if (hostType() == 10 && arg == 0) ::PostMessageA(frame->m_hWnd, g_uEditorNotify, enp::HNX_CLOSE_QCG, 1);
        if (hostType() == 11 && g_firstActivationRefresh) {
            g_firstActivationRefresh = false;
            LinkEngineCommand(997, -3);
        }
        return 0;
    case enp::QCG_ACTIVATE_HNX: ClearChangeMarks(frame); return 0;
    case enp::HNX_CLOSE_QCG: endHostLink(frame, false); return 0;
    case enp::EDITOR_OEMTYPE:
        // A host that names a type other than the stored one ends the link; type 12 is exempt.
        if (hostType() != 12 && arg != hostType()) endHostLink(frame, true);
        return 0;
    case enp::EDITOR_LIMIT_TYPE: onLimitType(frame, arg); return 0;
    case enp::EDITOR_SAVE_QCG:
    case enp::EDITOR_SAVE_EXT: frame->PublishToHost(2); return 0;
    case enp::EDITOR_INPLACE: {
        // Lowered before the dialog is made, so host messages that arrive meanwhile are not
        // deferred on account of this call.
        g_bHostMsgBusy = 0;
        HWND window = reinterpret_cast<HWND>(intptr_t(arg));
        HWND dialog = g_hostLinkSeams.createInPlaceQuickEdit ? g_hostLinkSeams.createInPlaceQuickEdit(window) : nullptr;
        return LRESULT(intptr_t(dialog));
    }
    case enp::EDITOR_LOADBACKGRND:
        if (hostType() == 11) {
            loadRavelleBackground(frame);
            return 0;
        }
        // Passing the code itself as the mode makes LoadTitlesFromHost leave the titles alone and
        // read just the background.
        frame->LoadTitlesFromHost(enp::EDITOR_LOADBACKGRND, arg);
        if (hostType() == 12) {
            LinkEngineCommand(997, -3);
            FxDialogCommand(WM_COMMAND, 997, 1);
            ::SetCursor(theAppState.m_hArrowCursor);
        }
        return 0;
    case enp::EDITOR_READY: g_bStartupDone = 1; return 0;
    case enp::EDITOR_LOAD_NEW_EXT:
        if (hostType() == 5) {
            LinkEngineCommand(999, 0);
            if (FrameJobChangeState()) {
                TraceLine("I Changes found (EDITOR_LOAD_NEW_EXT) \n ");
                // The received list is kept while changes are pending and freed when there are
                // none. The next HNX_ACTIVATE_QCG acts on the flag.
                g_bHostChangesPending = 1;
            } else {
                FreeReceivedFileList();
            }
        } else if (hostType() == 22) {
            FreeReceivedFileList();
            g_bTitleNameChanged = 1;
        }
        // -1 leaves the job as it is. Any other value serves just as a signal, since the load is
        // made with count 0.
        if (arg == -1) {
            g_bNewTitle = 0;
        } else {
            g_bNewTitle = 1;
            frame->LoadTitlesFromHost(0, 0);
        }
        return 0;
    case enp::EDITOR_PARENT_HANDLE: frame->m_hHostParentWindow = reinterpret_cast<HWND>(intptr_t(arg)); return 0;
    case enp::EDITOR_CLIP_DURATION: onClipDuration(arg); return 0;
    case enp::EDITOR_CHANGE_RES: {
        VideoSize size{};
        // A refused argument leaves the settings as they were, but the dialog's flag and command
        // 894 below go out either way.
        if (AcceptedResolution(arg, &size)) {
            // Sixteen bytes hold any 32-bit int: sign, ten digits and the closing zero take 12.
            char text[16];
            std::snprintf(text, sizeof text, "%d", size.width);
            writeConfiguration("HorzResolution", text);
            std::snprintf(text, sizeof text, "%d", size.height);
            writeConfiguration("VertResolution", text);
        }
        if (CPageEngineHostDlg* dialog = PageEngineHostDialog()) dialog->m_bResolutionChanged = 1;
        sendResolutionCommand(frame);
        return 0;
    }
    case enp::EDITOR_CHANGE_SCANMODE: onScanMode(arg); return 0;
    case enp::EDITOR_CHANGE_ASPECT:
        if (const char* text = AspectSettingText(arg)) writeConfiguration("Aspect", text);
        g_settings.oneToOneAspect = AspectIsSquare(arg) ? 1 : 0;
        return 0;
    case enp::EDITOR_LOAD_RES_CHANGES: sendResolutionCommand(frame); return 0;
    case enp::EDITOR_READ_CHANGE_RES: return ResolutionReply(HostVideoWidth(), HostVideoHeight());
    case enp::EDITOR_READ_CHANGE_SCANMODE: return g_settings.frameRate != 30 ? 1 : 0;
    case enp::EDITOR_READ_CHANGE_ASPECT: return AspectReply(g_settings.aspect);
    case enp::EDITOR_SET_CHANGES_FLAG:
        LinkEngineCommand(999, 0);
        // 0 clears the change marks, 1 marks the take changed for host types 5 and 11, and any
        // other value does no more than the 999 above.
        if (arg == 0) {
            LinkEngineCommand(997, 3);
            LinkEngineCommand(999, 1);
            ClearChangeMarks(frame);
        } else if (arg == 1 && (hostType() == 11 || hostType() == 5)) {
            if (CJobAction* take = FrameTakePage()) take->m_changed = 1;
        }
        return 0;
    case enp::EDITOR_SAVE_THEN_NEW:
        // Asked once: the pending flag of host type 5 is cleared whatever the answer.
        g_bHostChangesPending = 0;
        // The job is replaced only when the question returns non-zero; otherwise it stays as it
        // is.
        if (frame->QuerySaveJob(0, 0)) {
            g_bNewTitle = 1;
            frame->LoadTitlesFromHost(0, 0);
        }
        return 0;
    case enp::EDITOR_CHECK_CHANGES: LinkEngineCommand(999, 0); return FrameJobChangeState();
    case enp::EDITOR_LOAD_EXT:
    case enp::EDITOR_LOAD_EXT_SYN:
    case enp::EDITOR_LOAD_NEW_SYN: loadTitleFiles(frame, code, arg); return 0;
    default: return 0;  // traced only, or unrecognized
    }
}

}  // namespace

LRESULT CMainFrame::OnEditorNotify(WPARAM wParam, LPARAM lParam) {
    const uint32_t code = uint32_t(wParam);
    // A window handle survives this cut: 64-bit Windows keeps handles to 32 significant bits, and
    // handle() widens them again with their sign through intptr_t.
    const int32_t arg = int32_t(lParam);
    // The pair waits exactly as it came; nothing in it is read as an address.
    if (DefersHostMessage(g_bHostMsgBusy != 0, hostType(), code, g_bHostActivated != 0)) {
        // The sender gets 0 at once. The result of the later handling reaches nobody, because the
        // pair comes back as a posted message.
        g_deferredHostMessages.Append(code, arg);
        return 0;
    }
    g_bHostMsgBusy = 1;
    if (theAppState.m_bTrace) {
        char line[kTraceLineBytes];
        FormatReceivedTrace(code, arg, line);
        TraceLine(line);
    }
    const LRESULT result = handle(this, code, arg);
    PublishWatchedFrame();  // the host's windows may have changed
    g_bHostMsgBusy = 0;
    // The flag is already down, so the reposted message is not deferred by this call. Its own pass
    // through here releases the next pair.
    if (!g_deferredHostMessages.Empty()) theAppState.RepostDeferredHostMessage();
    return result;
}

// Takes one pair off the queue and posts it to the top-level windows; it returns 1 even when the
// queue was empty.
int CAppState::RepostDeferredHostMessage() {
    HostMessagePair pair;
    if (!g_deferredHostMessages.TakeFirst(&pair)) return 1;
    // Windows gives the same number for the same string throughout a session, so registering again
    // just looks it up.
    const UINT message = ::RegisterWindowMessageA("EDITOR_NOTIFY");
    ::PostMessageA(HWND_BROADCAST, message, WPARAM(pair.code), LPARAM(pair.argument));
    return 1;
}

// Reports to the window given by EDITOR_PARENT_HANDLE. The clip length goes out the first time and
// after a change, the position on each call.
void CMainFrame::SendEffectTiming() {
    HWND host = m_hHostParentWindow;
    HostBackgroundValues& v = g_hostBackground;
    char trace[64];
    int32_t value = 0;
    // A length that does not convert is not recorded as sent, so the next call tries again.
    if ((!v.clipDurationSent || v.clipDuration != v.lastClipDuration) && HostDoubleToInt32(v.clipDuration, &value)) {
        std::snprintf(trace, sizeof trace, "S QCG_CLIP_DURATION LP = %d\n", int(value));
        SendHostMessage(host, enp::QCG_CLIP_DURATION, value, trace);
        v.lastClipDuration = v.clipDuration;
        v.clipDurationSent = true;
    }
    // A position of -1.0 or below, or one that does not convert, goes out as 1; -0.5 still goes to
    // the conversion.
    if (v.position <= -1.0 || !HostDoubleToInt32(v.position, &value)) value = 1;
    std::snprintf(trace, sizeof trace, "S QCG_GETBACKGROUND LP = %d\n", int(value));
    SendHostMessage(host, enp::QCG_GETBACKGROUND, value, trace);
    v.lastPosition = v.position;
}

void ReportEffectTimingToHost() {
    if (g_pMainFrame) g_pMainFrame->SendEffectTiming();
}
