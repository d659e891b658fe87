// The frame's own background and its dock bars' painted with the frame's texture,
// the control colours of the frame and the bars, focus to the mode's view, the
// message pumps of long operations and the small services of the host link.
#include "frame/win32/frame_painting.h"

#include <cstdio>
#include <cstring>

#include "app/win32/app_state.h"
#include "frame/core/frame_layout_rules.h"
#include "frame/win32/frame_layout.h"
#include "frame/win32/host_messages.h"
#include "frame/win32/main_frame.h"
#include "frame/win32/sequencer_pages.h"
#include "job/job_action.h"
#include "job/job_operations.h"
#include "playout/win32/run_panel_dlg.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/engine_services.h"
#include "views/win32/painted_bars.h"
#include "app/win32/message_peek.h"

// Paints the frame's texture behind its docked bars, supplies control colours, and holds small
// services for long operations and the host link. Erasing the frame's background is also what
// triggers the subclassing: from the second erase on, OnEraseBkgnd walks the docking orders and
// SubclassDockBar puts dockBarProc on the parent windows of docked bars. That procedure then tiles
// the frame's bitmap itself and passes other messages to the procedure it replaced, which it keeps
// as a window property. Colour requests reach GetControlColors both from the frame's own message
// and through a hook installed at program start.
int32_t g_bFirstPaint = 1;
int32_t g_bDockBarSubclassGate = 1;
char* g_pszReceivedFileName = nullptr;
// Goes with the pointer above: HostNameListEntry hands both on together, so they must be changed
// together.
size_t g_nReceivedFileNameSize = 0;
HostBackgroundValues g_hostBackground;

namespace {

const char kPreviousProc[] = "chinfo";
// Indexes of m_dockBarSlots; SubclassDockBar accepts just this range, 0 to 3.
enum { kSlotTop, kSlotRight, kSlotBottom, kSlotJobList };

LRESULT CALLBACK dockBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(::GetPropA(window, kPreviousProc));
    if (previous && previous == reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC))) {
        // Another hook was set on top of this one and then kept this procedure as
        // its own previous one: calling it again would go round for ever. The dock
        // bar is the class library's window, whose procedure ends the chain.
        previous = AfxGetAfxWndProc();
        ::SetPropA(window, kPreviousProc, reinterpret_cast<HANDLE>(previous));
    }
    if (message == WM_ERASEBKGND) {
        RECT client;
        ::GetClientRect(window, &client);
        HBITMAP bitmap = g_pMainFrame ? static_cast<HBITMAP>(g_pMainFrame->m_backgroundBitmap.GetSafeHandle()) : nullptr;
        // The brush lives for this one fill. Deleting a pattern brush leaves its bitmap alone, so
        // the frame's bitmap stays valid.
        if (HBRUSH brush = bitmap ? ::CreatePatternBrush(bitmap) : nullptr) {
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            ::DeleteObject(brush);
        }
        // The erase counts as handled even without a bitmap, and the replaced procedure never sees
        // it.
        return 1;
    }
    // The last message of the window: the property goes, but the procedure was read at the top, so
    // the message is still passed on.
    if (message == WM_NCDESTROY) ::RemovePropA(window, kPreviousProc);
    return previous ? ::CallWindowProcA(previous, window, message, wParam, lParam)
                    : ::DefWindowProcA(window, message, wParam, lParam);
}

bool isScrollingEdit(HWND control) {
    if (!control || !(::GetWindowLongA(control, GWL_STYLE) & WS_VSCROLL)) return false;
    char name[32] = {};
    ::GetClassNameA(control, name, sizeof name);
    // The name is tried first; a class with another name still counts when its atom equals that of
    // the system's edit class. A failed class lookup gives 0 and never matches.
    if (_stricmp(name, "Edit") == 0) return true;
    WNDCLASSEXA info{sizeof info};
    ATOM editAtom = static_cast<ATOM>(::GetClassInfoExA(nullptr, "Edit", &info));
    return editAtom && ATOM(::GetClassLongPtrA(control, GCW_ATOM)) == editAtom;
}

HBRUSH frameControlColors(CDC* dc, CWnd* control, UINT kind) {
    if (g_pMainFrame) return g_pMainFrame->GetControlColors(dc, control, kind);
    return PaintedControlColors(dc);
}

// The constructor of this static object sets the hook, so no start-up code has to call anything.
// Before the main frame exists, the hook falls back to PaintedControlColors.
struct InstallColors {
    InstallColors() { g_pfnFrameControlColors = frameControlColors; }
} g_installColors;

}  // namespace

BOOL CMainFrame::OnEraseBkgnd(CDC* dc) {
    HWND target = dc ? ::WindowFromDC(dc->GetSafeHdc()) : nullptr;
    // A device context of the frame's own window is not filled here. Another one, for instance a
    // memory context, for which WindowFromDC gives null, gets its clip box filled with the
    // background brush.
    if (target != m_hWnd) {
        RECT clip;
        if (dc && dc->GetClipBox(&clip) != ERROR && m_backgroundBrush.GetSafeHandle())
            ::FillRect(dc->GetSafeHdc(), &clip, static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle()));
        g_bFirstPaint = 0;
    }
    // The gate starts at 1, so the first erase only clears it. Later erases walk the lists each
    // time, and the slots in SubclassDockBar keep a dock bar from being subclassed twice.
    if (!g_bDockBarSubclassGate) {
        const struct { const UINT* order; int slot; } sides[] = {
            {kTopDockOrder, kSlotTop}, {kRightDockOrder, kSlotRight}, {kBottomDockOrder, kSlotBottom}};
        for (const auto& side : sides)
            for (const UINT* id = side.order; *id; ++id) {
                CControlBar* bar = Bar(*id);
                // A floating bar is skipped because its parent is not one of the frame's dock
                // bars.
                if (bar && !bar->IsFloating()) SubclassDockBar(side.slot, bar);
            }
        if (CControlBar* strip = Bar(502); strip && strip->m_hWnd && !strip->IsFloating())
            SubclassDockBar(kSlotJobList, strip);
    }
    g_bDockBarSubclassGate = 0;
    return 1;
}

void CMainFrame::SubclassDockBar(int slot, CControlBar* bar) {
    // A slot is filled once, so the first suitable bar of a side decides and the side's other bars
    // return here.
    if (slot < 0 || slot > 3 || m_dockBarSlots[slot] || !bar || !bar->m_hWnd) return;
    HWND parent = ::GetParent(bar->m_hWnd);
    // A bar whose parent is the frame itself sits in no dock bar; subclassing that parent would
    // catch the frame's own messages.
    if (!parent || parent == m_hWnd) return;
    for (HWND done : m_dockBarSlots)
        if (done == parent) return;  // one dock bar holds bars of two lists: subclassed once
    m_dockBarSlots[slot] = parent;
    // The property has to be set before the procedure is switched, because dockBarProc looks there
    // for where to pass messages on.
    LONG_PTR previous = ::GetWindowLongPtrA(parent, GWLP_WNDPROC);
    ::SetPropA(parent, kPreviousProc, reinterpret_cast<HANDLE>(previous));
    ::SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dockBarProc));
}

HBRUSH CMainFrame::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return GetControlColors(dc, control, kind); }

// The returned background brush remains the frame's, so callers must not delete it. Apart from the
// edit and list box kinds, dc must not be null.
HBRUSH CMainFrame::GetControlColors(CDC* dc, CWnd* control, UINT kind) {
    HBRUSH brush = static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
    switch (kind) {
    // The message number is computed from the kind: WM_CTLCOLORMSGBOX is 0x132 and CTLCOLOR_EDIT
    // is 1, which gives 0x133, WM_CTLCOLOREDIT.
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        // The default window procedure's colours; the bars and dialogs call this
        // outside the frame's own message, so the frame's current message is not used.
        return reinterpret_cast<HBRUSH>(::DefWindowProcA(m_hWnd, WM_CTLCOLORMSGBOX + kind,
                                                         reinterpret_cast<WPARAM>(dc ? dc->GetSafeHdc() : nullptr),
                                                         reinterpret_cast<LPARAM>(control ? control->m_hWnd : nullptr)));
    case CTLCOLOR_STATIC:
        // Read-only and disabled edit controls ask for their colours as statics. A scrolling one
        // gets an opaque text background, since text drawn transparently would pile up over the
        // old lines.
        if (control && isScrollingEdit(control->m_hWnd)) {
            dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(RGB(0xB5, 0xB2, 0xB5));
            return brush;
        }
        [[fallthrough]];
    default:
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        return brush;
    }
}

void CMainFrame::FocusModeView() {
    HWND target = m_hWnd;
    switch (theAppState.m_nMode) {
    case 0:
    case 2:
        // Modes 0 and 2 focus the engine's view if it still exists as a window; otherwise the
        // focus goes to the frame.
        if (CCGEditorBar* bar = EditorBarOfMode(theAppState.m_nMode); bar && bar->m_hEngineView &&
                                                                     ::IsWindow(bar->m_hEngineView))
            target = bar->m_hEngineView;
        break;
    case 3:
        return;  // the store keeps its focus
    default:
        break;
    }
    ::SetFocus(target);
}

void CMainFrame::RefreshRunPanel() {
    CJobRunPanelDlg* panel = ProgramRunPanel();
    if (panel && panel->m_hWnd) panel->Reload();
}

ATOM CMainFrame::SetFileAtom(const char* name) {
    // Global atoms outlive the code that adds them, so the old one is released before it is
    // replaced. A null name just clears the atom and returns 0.
    if (m_fileAtom) ::GlobalDeleteAtom(m_fileAtom);
    m_fileAtom = name ? ::GlobalAddAtomA(name) : 0;
    return m_fileAtom;
}

void CMainFrame::OnClearVideoBackground() {
    CCGEditorBar* cg = CGEditorBar();
    HWND engine = cg ? cg->m_hEngineView : nullptr;
    if (CJobAction* line = CurrentTakePage(); line && line->m_sendHook)
        line->m_sendHook(engine, WM_COMMAND, 889, 0);
    if (auto proc = EngineEntries().messageProc) proc(nullptr, WM_COMMAND, 889, 0);
    if (theAppState.m_nMode == 2) {
        ::FxDialogCommand(nullptr, WM_COMMAND, 999, 0);
        ::FxDialogCommand(nullptr, WM_COMMAND, 997, 1);
    }
}

void CMainFrame::OnUpdateVideoBackground() { UpdateVideoBackground(); }

void CMainFrame::OnAutoUpdateBackground() {
    theAppState.m_bAutoUpdateBackground = !theAppState.m_bAutoUpdateBackground;
}

void UpdateVideoBackground() {
    if (!g_pMainFrame) return;
    HWND host = g_pMainFrame->m_hHostParentWindow;
    HostBackgroundValues& v = g_hostBackground;
    // A position of -1 or below is reported as the fixed value 1, and no duration is sent.
    if (v.position <= -1.0) {
        SendHostMessage(host, 0x4000000, 1, "S QCG_GETBACKGROUND LP == 1\n");
        return;
    }
    char trace[64];
    int32_t value;
    // The duration goes out before the position, and only the first time or after a change: if it
    // stays at 500 while the position moves, it is sent once and the position at each call. A
    // value that fails to convert is not marked as sent, so the next call tries again.
    if ((!v.clipDurationSent || v.clipDuration != v.lastClipDuration) && HostDoubleToInt32(v.clipDuration, &value)) {
        std::snprintf(trace, sizeof trace, "S QCG_CLIP_DURATION LP = %d\n", int(value));
        SendHostMessage(host, 0x5000000, value, trace);
        v.lastClipDuration = v.clipDuration;
        v.clipDurationSent = true;
    }
    if (HostDoubleToInt32(v.position, &value)) {
        std::snprintf(trace, sizeof trace, "S QCG_GETBACKGROUND LP = %d\n", int(value));
        SendHostMessage(host, 0x4000000, value, trace);
        v.lastPosition = v.position;
    }
}

void PumpPaintMessages() {
    // The layout is brought up to date first, so that the pending paints show the bars in their
    // new places.
    if (g_pMainFrame && g_pMainFrame->m_hWnd) g_pMainFrame->RecalcLayout(TRUE);
    DispatchPendingPaints();
}

// Handlers run inside the caller's operation, so its state must be consistent before this call.
// Messages are not translated, so key presses produce no character messages here.
void PumpMessages() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message has been taken off the queue; it is posted again so that the outer
        // message loop still ends.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(int(msg.wParam));
            return;
        }
        ::DispatchMessageA(&msg);
    }
}

// The caller owns the result and frees it with delete[]; null means that no directory part was
// obtained.
char* PathDirectory(const char* path) {
    char* out = new char[260];
    if (!PathDirectoryPart(path, out, 260)) {
        delete[] out;
        return nullptr;
    }
    return out;
}

const char* HostNameListEntry(int index) {
    return NameListEntry(g_pszReceivedFileName, g_nReceivedFileNameSize, index);
}

// The buffer must have room for 260 characters. The name is derived from the program's own path.
void MakeTempImageName(char* buffer) {
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(theAppState.m_hInstance, program, sizeof program);
    TempImageName(program, buffer, 260);
}
