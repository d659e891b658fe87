// The editor bar objects of the page engine and the sequencer: each borrows the
// window of one of the main frame's bars, holds the engine's (or a component's)
// own window, paints a plain face and keeps its own press, close and key rules.
// The program-wide editor-bar table (g_modeBars) holds them by mode.
#pragma once
#include <classlib.h>

#include <stdint.h>

class CCGEditorBar : public CDialogBar {
    DECLARE_DYNAMIC(CCGEditorBar)
public:
    CCGEditorBar();
    ~CCGEditorBar() override;

    // Lends the bar the window of another bar; messages the editor bar has no rule
    // for go on to the lender's object.
    void AttachLentWindow(HWND window);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The set-up operation of the program's bars: stores the client rectangle unless
    // frozen; 0.
    virtual int SetupBar();

    int32_t m_nIndex;          // the bar's entry in the editor-bar table
    HWND m_hEngineView;        // the engine's or the component's own window
    int32_t m_nPendingPress;
    int32_t m_nLastPress;
    int32_t m_bFrozen;
    RECT m_storedClient;
    HBRUSH m_hEraseBrush;      // made on first use
    HGDIOBJ m_hObjects[2];     // further GDI objects the bar owns

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg void OnIgnoredCommand();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pLender;  // the object the lent window belonged to
};

// The CG editor bar (entry 0 of the table); null before the engine starts.
CCGEditorBar* CGEditorBar();
// The editor bar of a mode, null when it has none.
CCGEditorBar* EditorBarOfMode(int mode);
