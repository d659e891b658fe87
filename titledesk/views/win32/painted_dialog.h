// Dialogs of the program that paint their own background: the main frame's texture
// tiled over the client area, and controls drawn transparently over it.
#pragma once
#include <classlib.h>

// The main frame's background texture, its pattern brush and its size; the main
// frame sets them at its construction (SetFrameTexture) and clears them at its end.
struct FrameTexture {
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    int width = 0;
    int height = 0;
};
const FrameTexture& MainFrameTexture();
// Takes the bitmap (owned by the caller) as the texture and makes its pattern brush;
// null clears both.
void SetFrameTexture(HBITMAP bitmap);

// Fills the device context's clip box with the main frame's pattern brush; 1.
int FillWithFrameBrush(CWnd* window, CDC* dc);
// The same with the main frame first.
int FillWithFrameBrush(CWnd* frame, CWnd* window, CDC* dc);
// Tiles the main frame's texture over the window's client area from (0, 0), whole
// tiles clipped by the window; TRUE. Without a texture nothing is drawn (FALSE).
BOOL PaintTiledBackground(CWnd* window, CDC* dc);
// The dialogs' control colours: transparent text in the window-text colour over the
// main frame's pattern brush (null without a texture).
HBRUSH PaintedControlColors(CDC* dc);

class CPaintedDialog : public CDialog {
    DECLARE_DYNAMIC(CPaintedDialog)
public:
    // For dialogs created modeless later from their template.
    CPaintedDialog();
    CPaintedDialog(UINT templateId, CWnd* parent);
    explicit CPaintedDialog(UINT templateId);
    ~CPaintedDialog() override;

    // The modal run with the program's own resources.
    INT_PTR DoModal() override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};
