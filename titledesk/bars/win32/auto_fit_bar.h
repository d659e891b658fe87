// The main frame's fit bar: a dialog bar kept inside the frame's client width when
// the frame is resized.
#pragma once
#include <classlib.h>

class CAutoFitBar : public CDialogBar {
public:
    CAutoFitBar() = default;
    // Moves the bar left so that its right edge stays inside the parent frame's
    // client area (never past the left edge); nothing while it has no window.
    void FitToFrame();
};
