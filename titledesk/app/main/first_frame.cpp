// The program's main frame until the frame of its own comes: an MDI frame named
// "CMainFrame" that start-up creates by its class name from resource 128.
#include "classlib.h"

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
};

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
