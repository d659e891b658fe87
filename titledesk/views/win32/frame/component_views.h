// The documents and views of the three component modes: FX (mode 2), frame grab
// (mode 5) and logo (mode 6). Each view asks its component for a window when it is
// first shown, keeps it in the mode's editor-bar entry and lets it fill the view.
#pragma once
#include <classlib.h>

#include <stdint.h>

class DVEDoc : public CDocument {
    DECLARE_DYNCREATE(DVEDoc)
public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
};

class FrameDoc : public CDocument {
    DECLARE_DYNCREATE(FrameDoc)
public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
};

class LogoDoc : public CDocument {
    DECLARE_DYNCREATE(LogoDoc)
public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    // The logo component's query value: the second of the three values its query
    // answers, asked once for the program's life.
    virtual intptr_t ComponentQueryValue();
};

// What the three views share: the mirrored system command of their frame and the
// sizing flag the FX frame switches.
class CComponentView : public CView {
public:
    CComponentView(int mode) : m_nMode(mode) {}
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC*) override {}

    UINT m_nLastSysCommand = 0;
    int32_t m_bSizingEnabled = 1;
    const int m_nMode;

protected:
    // The component's window for the view (null when the component gave none).
    virtual HWND createComponentWindow() = 0;
    virtual void initialiseBar() = 0;
    virtual bool placesFrame() const { return true; }
    void commonActivation();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

class DVEView : public CComponentView {
    DECLARE_DYNCREATE(DVEView)
public:
    DVEView() : CComponentView(2) {}
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    HWND createComponentWindow() override;
    void initialiseBar() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class FrameView : public CComponentView {
    DECLARE_DYNCREATE(FrameView)
public:
    FrameView() : CComponentView(5) {}
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    HWND createComponentWindow() override;
    void initialiseBar() override;
    bool placesFrame() const override;
    void sizeGrabWindow(int cx, int cy);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

class LogoView : public CComponentView {
    DECLARE_DYNCREATE(LogoView)
public:
    LogoView() : CComponentView(6) {}
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    HWND createComponentWindow() override;
    void initialiseBar() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
