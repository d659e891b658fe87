// The classes start-up creates by name: the main frame, the documents, their child
// frames and views.
#include "classlib.h"
#include "bars/win32/program_channel_bar.h"
#include "frame/win32/cg_document.h"
#include "frame/win32/frame_classes.h"
#include "frame/win32/main_frame.h"
#include "sequencer/roll_view.h"
#include "views/win32/frame/cg_view.h"
#include "views/win32/frame/child_frames.h"
#include "views/win32/frame/component_views.h"
#include "views/win32/frame/store_view.h"

CRuntimeClass* const* FrameRuntimeClasses() {
    // The program channel bar's links to the frame come with the frame's classes.
    static const bool linked = (InstallChannelBarLinks(), true);
    (void)linked;
    static CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CMainFrame),      RUNTIME_CLASS(CHalden2Doc),      RUNTIME_CLASS(CChildFrame),
        RUNTIME_CLASS(CGView),          RUNTIME_CLASS(RollDoc),          RUNTIME_CLASS(CChildRollFrame),
        RUNTIME_CLASS(RollView),        RUNTIME_CLASS(CDveChildFrame),
        RUNTIME_CLASS(CStoreChildFrame), RUNTIME_CLASS(CFrameChildFrame), RUNTIME_CLASS(CLogoChildFrame),
        RUNTIME_CLASS(DVEDoc),          RUNTIME_CLASS(DVEView),          RUNTIME_CLASS(FrameDoc),
        RUNTIME_CLASS(FrameView),       RUNTIME_CLASS(LogoDoc),          RUNTIME_CLASS(LogoView),
        RUNTIME_CLASS(StoreDoc),        RUNTIME_CLASS(StoreView),
        nullptr};
    return classes;
}
