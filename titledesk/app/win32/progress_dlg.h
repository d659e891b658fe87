// The modeless progress window of long operations: a status line (212) and a
// percentage bar (179), built from the program's template "PACIFY".
#pragma once
#include <stdint.h>

#include "classlib.h"

class CProgressDlg : public CDialog {
public:
    // Makes the program's own module the resource source and creates the window at once.
    CProgressDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd);

    void SetRange(int32_t total);
    void SetProgress(int32_t position, int32_t total);
    void Step();

    int32_t m_nPosition;
    int32_t m_nTotal;

protected:
    BOOL OnInitDialog() override;
    // Escape and Cancel leave the window open: only its owner ends it.
    void OnCancel() override;
    void PaintBar();
    DECLARE_MESSAGE_MAP()
};

// The gauge value of a percentage: bit 31, the fill (percent x 127 / 100, at most
// 127) in bits 24-30 and the grey 0x808080.
uint32_t ProgressGaugeValue(int percent);

// The running operation's progress window, null while none is shown.
extern CProgressDlg* g_pProgressDlg;

// Centres a window over the reference window (x rounded down to a multiple of 8), or
// over the first ancestor of it larger than the window, else on the screen.
void CenterWindowOverParent(HWND window, HWND parent);
