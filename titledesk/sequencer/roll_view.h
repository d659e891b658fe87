// The sequencer's view, its host dialog and its document. The view creates one host
// window that fills its client area; the host makes the pane on its first paint.
#pragma once
#include "views/win32/painted_dialog.h"

enum { IDD_SEQUENCER_HOST = 11088, IDD_SEQUENCER_HOST_TEMPLATE = 11077 };

class CRollHostDlg : public CPaintedDialog {
public:
    CRollHostDlg(UINT templateId, CWnd* parent);
    BOOL PreTranslateMessage(MSG* msg) override;
    int32_t m_painted;  // set once the host has made the pane

protected:
    void PostNcDestroy() override;
    // Enter and Escape never close the host.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnIgnoredCommand() {}
    DECLARE_MESSAGE_MAP()

private:
    void MakePane();
};

class RollView : public CView {
    DECLARE_DYNCREATE(RollView)
public:
    RollView();
    ~RollView() override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnDraw(CDC* dc) override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnNcLButtonDown(UINT hit, CPoint point);
    DECLARE_MESSAGE_MAP()
};
// The last sequencer view that ran its initial update.
extern RollView* g_sequencerView;

class RollDoc : public CDocument {
    DECLARE_DYNCREATE(RollDoc)
public:
    BOOL OnNewDocument() override;
    // The document holds nothing: the job is read and written as a job file.
    void Serialize(CArchive& ar) override;
    // No message map of its own: every command goes on to the view, the frame or
    // the application.
};
