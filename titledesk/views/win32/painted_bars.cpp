/*
 * Paints the backgrounds of dialog bars and toolbars to match the main frame, and supplies the
 * brushes for their controls. The dialog bar and the plain toolbar tile the frame's texture and
 * fall back to their base class while no texture bitmap is loaded. The extended toolbar fills with
 * the frame brush instead and asks for control colours through a replaceable hook shared by the
 * free functions.
 */
#include "views/win32/painted_bars.h"

// While this is null, CtlColorFromFrame uses the painted bars' own colours, so the hook may be
// installed at any time.
HBRUSH (*g_pfnFrameControlColors)(CDC* dc, CWnd* control, UINT kind) = nullptr;

HBRUSH CtlColorFromFrame(CDC* dc, CWnd* control, UINT kind)
{
    if (g_pfnFrameControlColors)
        return g_pfnFrameControlColors(dc, control, kind);
    return PaintedControlColors(dc);
}

// Drops the leading window, so callers that pass one get the same brush.
HBRUSH CtlColorFromFrame(CWnd*, CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }

// ---------------------------------------------------------------- CPaintedDialogBar

IMPLEMENT_DYNAMIC(CPaintedDialogBar, CDialogBar)

BEGIN_MESSAGE_MAP(CPaintedDialogBar, CDialogBar)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPaintedDialogBar::CPaintedDialogBar() {}

int CPaintedDialogBar::GetBarKind() const { return 0; }

BOOL CPaintedDialogBar::OnEraseBkgnd(CDC* dc)
{
    if (!MainFrameTexture().bitmap)
        return CDialogBar::OnEraseBkgnd(dc);
    return PaintTiledBackground(this, dc);
}

// ---------------------------------------------------------------- CColorToolBar

IMPLEMENT_DYNAMIC(CColorToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CColorToolBar, CToolBar)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CColorToolBar::CColorToolBar() {}

BOOL CColorToolBar::OnEraseBkgnd(CDC* dc)
{
    if (!MainFrameTexture().bitmap)
        return CToolBar::OnEraseBkgnd(dc);
    return PaintTiledBackground(this, dc);
}

// ---------------------------------------------------------------- CColorToolBarEx

IMPLEMENT_DYNAMIC(CColorToolBarEx, CColorToolBar)

// Chains straight to the toolbar's own map.
BEGIN_MESSAGE_MAP(CColorToolBarEx, CToolBar)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CColorToolBarEx::CColorToolBarEx() : m_pFirstCombo(nullptr), m_pSecondCombo(nullptr), m_pComboFont(nullptr) {}

CColorToolBarEx::~CColorToolBarEx()
{
    // The font first, then the two combo boxes.
    delete m_pComboFont;
    m_pComboFont = nullptr;
    // The bar owns both combo boxes; either may still be null from the constructor, which delete
    // accepts.
    delete m_pFirstCombo;
    m_pFirstCombo = nullptr;
    delete m_pSecondCombo;
    m_pSecondCombo = nullptr;
}

BOOL CColorToolBarEx::OnEraseBkgnd(CDC* dc)
{
    FillWithFrameBrush(this, dc);
    // Reports the background as erased, so no default erase paints over the fill.
    return TRUE;
}

HBRUSH CColorToolBarEx::OnCtlColor(CDC* dc, CWnd* control, UINT kind) { return CtlColorFromFrame(dc, control, kind); }
