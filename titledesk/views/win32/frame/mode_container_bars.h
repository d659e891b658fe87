// The mode container and host bars of the main frame: the CG bar that relays to the
// page engine's panel procedure, the CG tool and colour column that relays through
// it, the scrap book's framed panel, the store mode bar and the logo bar. Each
// drags with the bars' own dock-drag loop.
#pragma once
#include <classlib.h>

#include <stdint.h>

#include "views/win32/frame/dock_drag.h"
#include "views/win32/painted_bars.h"

// The record that carries a character to the page engine as command 1422.
struct CgCharRecord {
    HWND window;  // the CG editor bar's window
    UINT message; // WM_CHAR
    WPARAM wParam;
    LPARAM lParam;
};

class CCGBar : public CPaintedDialogBar {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The engine's answer, or the bar's default handling when that is 0.
    LRESULT RelayToPageEngine(UINT message, WPARAM wParam, LPARAM lParam);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

// Relays a message to the page engine through the main frame's CG bar; 0 while the
// frame is being destroyed or has no CG bar.
LRESULT RelayToCGBar(UINT message, WPARAM wParam, LPARAM lParam);

class CButtonColumnBar : public CDialogBar {
public:
    CButtonColumnBar() : m_bRefreshDone(TRUE) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

    // Cleared by the frame before it re-docks the mode bars; the next paint sets it
    // and switches the buttons' redrawing back on.
    BOOL m_bRefreshDone;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

// The scrap book's panel: placeholder 102 marks where the scrap book window goes.
class CFramedPanelBar : public CDialogBar {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

class CStoreModeBar : public CDialogBar {
public:
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CLogoBar : public CPaintedDialogBar {
public:
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

// The FX mode's container: painted, its contents the FX component's.
class CFxBar : public CPaintedDialogBar {
public:
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

// The frame grab mode's container: the texture tiled behind it, the library's
// control colours, no repaint after its drag.
class CFrameGrabBar : public CPaintedDialogBar {
public:
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    // Every message goes to the page engine's frame grab dialog first while the frame
    // grab holder exists.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

// Each bar's drag variant.
extern const BarDragVariant kContainerDrag;    // border shift, the container re-docked, repaint
extern const BarDragVariant kColumnDrag;       // border shift, the palettes re-arranged, no repaint
extern const BarDragVariant kPanelDrag;        // border shift, the palettes re-arranged, repaint
extern const BarDragVariant kFrameGrabDrag;    // border shift, the container re-docked, no repaint

// Registers the frame's makers of these bars (501, 506, 11055, 11060, 11040, 11065,
// 11043); done
// once at the program's start.
void RegisterModeContainerBarMakers();
