// The painted dialog bars and toolbars of the main frame: the frame's texture tiled
// behind them, and the toolbar that carries the two combo boxes.
#pragma once
#include <classlib.h>

#include "views/win32/painted_dialog.h"

// The control colours of the bars, panels and views: the main frame's shared rule.
// Until the frame gives its own (g_pfnFrameControlColors), the dialogs' rule.
extern HBRUSH (*g_pfnFrameControlColors)(CDC* dc, CWnd* control, UINT kind);
HBRUSH CtlColorFromFrame(CDC* dc, CWnd* control, UINT kind);
// The same with the main frame first.
HBRUSH CtlColorFromFrame(CWnd* frame, CDC* dc, CWnd* control, UINT kind);

class CPaintedDialogBar : public CDialogBar {
    DECLARE_DYNAMIC(CPaintedDialogBar)
public:
    CPaintedDialogBar();
    // The bar kind the frame's bar arrangement asks: a positive answer makes it
    // handle the bar as a mode bar. Plain painted bars answer 0.
    virtual int GetBarKind() const;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class CColorToolBar : public CToolBar {
    DECLARE_DYNAMIC(CColorToolBar)
public:
    CColorToolBar();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

// The toolbar with two combo boxes and their font; it owns all three.
class CColorToolBarEx : public CColorToolBar {
    DECLARE_DYNAMIC(CColorToolBarEx)
public:
    CColorToolBarEx();
    ~CColorToolBarEx() override;

    CComboBox* m_pFirstCombo;   // in the place of button 0, control 1221
    CComboBox* m_pSecondCombo;  // in the place of button 3, control 1209
    CFont* m_pComboFont;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};
