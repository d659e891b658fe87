// The CG document's view and the modeless dialog inside it that hosts the page
// engine's windows: the engine starts on the dialog's first pre-translated message;
// afterwards keys, characters and accelerators are routed between the engine and
// the main frame.
#pragma once
#include <classlib.h>

#include <stdint.h>

#include "views/win32/painted_dialog.h"

enum { IDD_PAGE_ENGINE_HOST = 11088 };

class CPageEngineHostDlg : public CPaintedDialog {
public:
    CPageEngineHostDlg();
    ~CPageEngineHostDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL DestroyWindow() override;
    // The page engine's picture request (the main frame's command 995): the pending
    // request of the library-request callback, else the lParam of the command when
    // this thread sent it (views/win32/frame/page_image_import.cpp).
    void ImportPageImage();

    int32_t m_bStarted;
    int32_t m_bSizing;
    int32_t m_nWidth, m_nHeight;
    int32_t m_bResolutionChanged;  // set by the host protocol's resolution change

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnEnterSizeMove();
    afx_msg void OnExitSizeMove();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnNothing();
    DECLARE_MESSAGE_MAP()

private:
    // The engine's start; false when it failed (the message is then not routed).
    bool StartEngine();
    BOOL Route(MSG* msg);
    // Posts an accelerator key to the main frame; true when it was one.
    bool PostedAsAccelerator(MSG* msg);
};

class CGView : public CView {
    DECLARE_DYNCREATE(CGView)
public:
    CGView();
    ~CGView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnDraw(CDC* dc) override;
    // The storyboard print of the job (views/win32/frame/storyboard_print.cpp).
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    UINT m_nLastSysCommand;
    int32_t m_bSizingEnabled;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};

// The CG view that was last initialised.
extern CGView* g_pCurrentCGView;
// Set while the child frames may paint (cleared during their sizing).
extern int32_t g_bPaintingAllowed;

// The host dialog the main frame holds, null without one.
CPageEngineHostDlg* PageEngineHostDialog();
// The client size a maximised engine window gets inside the view: the requested
// size fitted at the video aspect into the available and bounding rectangles.
void AspectFitFrameSize(int* w, int* h, const RECT& available, const RECT& bounding);
// Clears the selection of every event and line of the current job.
void ClearAllJobSelections();
