// The small dialog bar of the main frame's tool palettes (the store tools, the FX
// component's and the paint tools): the frame's painted background and colours, no
// tool hit-testing of its own, and a press on its surface drags it to dock or float.
#pragma once
#include <classlib.h>

enum : int { kStoreToolsTemplate = 11057, kStoreToolsBar = 11059 };

class CPaletteStripBar : public CDialogBar {
public:
    CPaletteStripBar();
    ~CPaletteStripBar() override;
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    // The program's bar-kind query: not a mode bar.
    virtual int BarKind() const { return 0; }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};
