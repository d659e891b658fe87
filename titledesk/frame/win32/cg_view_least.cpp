// Least forms of the CG mode's child frame and view, until the CG view and its page
// engine host come: the child frame is the class library's, the view paints the
// frame's texture and registers itself as the CG mode's view.
#include "app/win32/app_state.h"
#include "classlib.h"
#include "views/win32/painted_dialog.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
};
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

class CGView : public CView {
    DECLARE_DYNCREATE(CGView)
public:
    ~CGView() override {
        if (theAppState.m_pCGView == this) theAppState.m_pCGView = nullptr;
    }
    void OnDraw(CDC* dc) override { FillWithFrameBrush(this, dc); }
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
        theAppState.m_pCGView = this;
        CView::OnUpdate(sender, hint, object);
    }
};
IMPLEMENT_DYNCREATE(CGView, CView)

#include "frame/win32/cg_document.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/main_frame.h"

CRuntimeClass* const* FrameRuntimeClasses() {
    static CRuntimeClass* const classes[] = {RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CHalden2Doc),
                                             RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CGView), nullptr};
    return classes;
}
