// Least form of the CG mode's child frame, until the child frames come: the class
// library's. The CG view and its page engine host are the views' own.
#include "classlib.h"
#include "views/win32/frame/cg_view.h"

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
};
IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

#include "frame/win32/cg_document.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/main_frame.h"

CRuntimeClass* const* FrameRuntimeClasses() {
    static CRuntimeClass* const classes[] = {RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CHalden2Doc),
                                             RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CGView), nullptr};
    return classes;
}
