/*
 * Implements the frame's container bars, which drag by their background and share the frame's
 * colours, and registers a maker for each under its bar number. Messages for the page engine meet
 * in CCGBar::RelayToPageEngine: the CG bar sends its notifications there directly, and the button
 * column gets there through RelayToCGBar, which looks up bar 501. From there they go to
 * SendPageEngineCommand, and an answer of 0 falls back to the CG bar's default handling. The frame
 * grab bar instead shows its messages to a component procedure and then handles them as usual.
 */
#include "views/win32/frame/mode_container_bars.h"

#include "frame/win32/main_frame.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/component_entries.h"
#include "views/win32/frame/engine_services.h"

const BarDragVariant kContainerDrag = {true, BarDragVariant::kDockModeBar, true};
const BarDragVariant kColumnDrag = {true, BarDragVariant::kArrangeModeBars, false};
const BarDragVariant kPanelDrag = {true, BarDragVariant::kArrangeModeBars, true};
const BarDragVariant kFrameGrabDrag = {true, BarDragVariant::kDockModeBar, false};

namespace {

// Gives the keyboard back to the current mode's view; does nothing without a main frame.
void focusModeView() {
    if (g_pMainFrame) g_pMainFrame->FocusModeView();
}

// A press on the bar's background drags it; any other press is a plain click.
template <class Bar>
void pressOn(Bar* bar, UINT flags, CPoint point, const BarDragVariant& variant) {
    // The drag loop reports whether it took the press. If not, the press goes straight to the
    // default window procedure with its coordinates packed again, and does not pass through the
    // message map a second time.
    if (!RunBarDockDrag(bar, point, variant)) bar->DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

}  // namespace

// ---------------------------------------------------------------- CCGBar

BEGIN_MESSAGE_MAP(CCGBar, CPaintedDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

LRESULT CCGBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Notifications skip the base class, so the message map does not see them; what the engine
    // leaves unanswered gets the default window procedure.
    if (message == WM_NOTIFY) return RelayToPageEngine(message, wParam, lParam);
    return CPaintedDialogBar::WindowProc(message, wParam, lParam);
}

LRESULT CCGBar::RelayToPageEngine(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    // The focus moves on before the engine hears of the message, so the bar does not hold the
    // keyboard itself.
    if (message == WM_SETFOCUS) focusModeView();
    if (message == WM_CHAR) {
        CCGEditorBar* editor = CGEditorBar();
        if (editor && editor->m_hWnd) {
            // The record lives on the stack and is valid only until the send returns, so the
            // receiver must not keep its address. Without an editor window the character is not
            // sent and gets default handling.
            CgCharRecord record{editor->m_hWnd, WM_CHAR, wParam, lParam};
            answer = SendPageEngineCommand(editor->m_hWnd, WM_COMMAND, 1422, reinterpret_cast<LPARAM>(&record));
        }
    } else {
        answer = SendPageEngineCommand(m_hWnd, message, wParam, lParam);
    }
    // Zero counts as not handled, so an engine that really answers 0 also gets the default
    // handling.
    if (answer) return answer;
    return DefWindowProc(message, wParam, lParam);
}

int CCGBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }
void CCGBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kContainerDrag); }
HBRUSH CCGBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

LRESULT RelayToCGBar(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g_pMainFrame || g_pMainFrame->m_bDestroying) return 0;
    // The checked cast gives null when bar 501 is absent or is of another class. Default handling
    // of a relayed message then runs on the CG bar's window, not on the window that first received
    // it.
    auto* bar = dynamic_cast<CCGBar*>(g_pMainFrame->Bar(501));
    if (!bar || !bar->m_hWnd) return 0;
    return bar->RelayToPageEngine(message, wParam, lParam);
}

// ---------------------------------------------------------------- CButtonColumnBar

BEGIN_MESSAGE_MAP(CButtonColumnBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

LRESULT CButtonColumnBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        // The whole wParam is compared, so this matches notification code 0, such as a button
        // click. Control 1 with code 1 arrives as 0x10001 and is relayed.
        if (wParam == 1 || wParam == 2 || wParam == 7) return 0;  // Enter, Esc and the close key do nothing
        LRESULT answer = RelayToCGBar(message, wParam, lParam);
        // The focus goes back after the engine has handled the command, whatever it answered, so a
        // click in the column does not keep the keyboard there.
        focusModeView();
        return answer;
    }
    case WM_CHAR:
    case WM_NOTIFY:
    case WM_TIMER:
    case 0x520:  // the page engine's scrap book transfer
        // These go to the engine alone; the column's own dialog bar handling is skipped.
        return RelayToCGBar(message, wParam, lParam);
    case WM_SETFOCUS:
        focusModeView();
        return 0;
    case WM_PAINT:
        // This branch runs once each time the flag has been cleared. BeginPaint and EndPaint
        // validate the window without drawing; without them Windows would keep sending WM_PAINT.
        if (!m_bRefreshDone) {
            PAINTSTRUCT ps;
            ::BeginPaint(m_hWnd, &ps);
            ::EndPaint(m_hWnd, &ps);
            // Set before the controls are invalidated, so the next paint takes the normal path.
            m_bRefreshDone = TRUE;
            // WM_SETREDRAW alone does not repaint a control, so each one is invalidated as well.
            // Ids with no control in the template are skipped, which lets the loops below run over
            // whole ranges.
            auto redraw = [this](int id) {
                if (HWND control = ::GetDlgItem(m_hWnd, id)) {
                    ::SendMessageA(control, WM_SETREDRAW, TRUE, 0);
                    ::InvalidateRect(control, nullptr, TRUE);
                }
            };
            for (int id = 1116; id <= 1129; ++id) redraw(id);
            for (int id = 1001; id <= 1108; ++id) redraw(id);
            for (int id : {1040, 1044, 1042, 1043, 1041}) redraw(id);
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialogBar::WindowProc(message, wParam, lParam);
}

BOOL CButtonColumnBar::PreTranslateMessage(MSG* msg) {
    CFrameWnd* top = GetTopLevelFrame();
    // In help mode the message is left untranslated, so the dialog bar does not treat it as dialog
    // input.
    if (top && top->m_bHelpMode) return FALSE;
    // The high bit of the key state means Ctrl is down. Releasing the mouse button with Ctrl held
    // returns the focus to the view, and the message still goes on to the base class.
    if (msg->message == WM_LBUTTONUP && (::GetKeyState(VK_CONTROL) & 0x8000)) focusModeView();
    return CDialogBar::PreTranslateMessage(msg);
}

// -1 reports that no tool is under the point, so MFC shows no tool tip for the bar.
int CButtonColumnBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }
void CButtonColumnBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kColumnDrag); }
BOOL CButtonColumnBar::OnEraseBkgnd(CDC* dc) { return FillWithFrameBrush(this, dc); }
HBRUSH CButtonColumnBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// ---------------------------------------------------------------- CFramedPanelBar

BEGIN_MESSAGE_MAP(CFramedPanelBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

LRESULT CFramedPanelBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CDialogBar::WindowProc(message, wParam, lParam);
}
// Re-arranges the palettes as the column's drag does, but with a repaint at the end.
void CFramedPanelBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kPanelDrag); }
BOOL CFramedPanelBar::OnEraseBkgnd(CDC* dc) { return FillWithFrameBrush(this, dc); }
HBRUSH CFramedPanelBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// ---------------------------------------------------------------- CStoreModeBar

BEGIN_MESSAGE_MAP(CStoreModeBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CStoreModeBar::OnToolHitTest(CPoint point, TOOLINFO* info) const {
    CDialogBar::OnToolHitTest(point, info);  // asked, and its answer not used
    return -1;
}
void CStoreModeBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kContainerDrag); }

// ---------------------------------------------------------------- CLogoBar

BEGIN_MESSAGE_MAP(CLogoBar, CPaintedDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

int CLogoBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }
void CLogoBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kContainerDrag); }
HBRUSH CLogoBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// ---------------------------------------------------------------- CFxBar

BEGIN_MESSAGE_MAP(CFxBar, CPaintedDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

int CFxBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }
void CFxBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kContainerDrag); }
HBRUSH CFxBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// ---------------------------------------------------------------- CFrameGrabBar

// Its map chains to the dialog bar's and names the tiling handler itself.
BEGIN_MESSAGE_MAP(CFrameGrabBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CFrameGrabBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }
LRESULT CFrameGrabBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The component's answer is dropped, so it can watch messages but not stop them: the bar
    // handles each one afterwards. A missing holder or a null entry skips the call.
    if (EditorBarOfMode(5))
        if (auto proc = ComponentEntryTable().frameGrabDialogProc) proc(m_hWnd, message, wParam, lParam);
    return CPaintedDialogBar::WindowProc(message, wParam, lParam);
}
void CFrameGrabBar::OnLButtonDown(UINT flags, CPoint point) { pressOn(this, flags, point, kFrameGrabDrag); }
BOOL CFrameGrabBar::OnEraseBkgnd(CDC* dc) {
    // When the tiling cannot be painted, the painted bar's own erase is named here, because this
    // class's message map chains past it to CDialogBar. TRUE tells Windows that the background is
    // done.
    if (!PaintTiledBackground(this, dc)) return CPaintedDialogBar::OnEraseBkgnd(dc);
    return TRUE;
}

// ---------------------------------------------------------------- the frame's makers

namespace {

// One maker per bar class, all with the signature the frame's registry takes. The caller's
// alignment is combined with the child and visible styles, so a bar is shown as soon as it is
// created.
template <class Bar>
CControlBar* makeBar(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId) {
    auto* bar = new Bar;
    // A bar whose window could not be created is freed here, and the frame gets null instead of a
    // bar without a window.
    if (!bar->Create(frame, templateId, alignment | WS_CHILD | WS_VISIBLE, barId)) {
        delete bar;
        return nullptr;
    }
    return bar;
}

}  // namespace

namespace {
// The frame makes these bars as soon as their code is in the program.
struct Installer {
    // Runs while globals are being constructed, before the program's entry function, so the
    // registration it calls cannot count on globals of other source files being ready.
    Installer() { RegisterModeContainerBarMakers(); }
} s_installer;
}  // namespace

void RegisterModeContainerBarMakers() {
    // The number is the bar's identity in the frame. 501 has to stay with CCGBar, because
    // RelayToCGBar asks for that number and relays nothing if it finds another class.
    RegisterFrameBarMaker(501, makeBar<CCGBar>);
    RegisterFrameBarMaker(506, makeBar<CButtonColumnBar>);
    RegisterFrameBarMaker(11055, makeBar<CFramedPanelBar>);
    RegisterFrameBarMaker(11060, makeBar<CStoreModeBar>);
    RegisterFrameBarMaker(11040, makeBar<CLogoBar>);
    RegisterFrameBarMaker(11065, makeBar<CFxBar>);
    RegisterFrameBarMaker(11043, makeBar<CFrameGrabBar>);
}
