/*
 * Answers three messages of a small dialog bar: a press goes to the shared dock drag, and
 * background and control colours come from the frame, with the class library's handling as the
 * fallback for the press and the colours.
 */
#include "bars/win32/palette_strip_bar.h"

#include "bars/win32/bar_dock_context.h"
#include "views/win32/painted_dialog.h"

BEGIN_MESSAGE_MAP(CPaletteStripBar, CDialogBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPaletteStripBar::CPaletteStripBar() = default;
CPaletteStripBar::~CPaletteStripBar() = default;

int CPaletteStripBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

void CPaletteStripBar::OnLButtonDown(UINT flags, CPoint point)
{
    if (BarDockDragPress(this, point, kDragColumn) == kPressNotOurs) CDialogBar::OnLButtonDown(flags, point);
}

BOOL CPaletteStripBar::OnEraseBkgnd(CDC* dc)
{
    FillWithFrameBrush(this, dc);
    // TRUE tells Windows that the background is already erased.
    return TRUE;
}

HBRUSH CPaletteStripBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    if (HBRUSH b = CtlColorFromFrame(dc, control, kind)) return b;
    return CDialogBar::OnCtlColor(dc, control, kind);
}
