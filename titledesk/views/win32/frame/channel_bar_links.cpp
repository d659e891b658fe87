// The program channel bar in the main frame: the frame's maker of bar 11051 and
// what the bar asks of the frame, the engine and the components.
#include "bars/win32/bar_dock_context.h"
#include "bars/win32/program_channel_bar.h"
#include "frame/win32/frame_hooks.h"
#include "frame/win32/main_frame.h"
#include "joblist/win32/job_list.h"
#include "jrx32.h"
#include "shotbox/win32/shot_box_bar.h"
#include "views/win32/frame/cg_editor_bar.h"
#include "views/win32/frame/dock_drag.h"
#include "views/win32/frame/engine_services.h"

namespace {

// No border shift; the container re-docked beside the bar; repaint.
const BarDragVariant kChannelDrag = {false, BarDragVariant::kDockModeBar, true};

// The height of the caption bitmap the floating frame is rebuilt with (0 when the
// class library's resources lack it).
int captionHeight()
{
    // -1 means not measured yet. A missing bitmap is stored as 0, so the resource is looked up
    // only once.
    static int height = -1;
    if (height < 0) {
        height = 0;
        if (HBITMAP b = static_cast<HBITMAP>(
                ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(30994), IMAGE_BITMAP, 0, 0, 0))) {
            BITMAP info{};
            if (::GetObjectA(b, sizeof info, &info)) height = info.bmHeight;
            ::DeleteObject(b);
        }
    }
    return height;
}

// A floating bar also has a dock bar, the one inside its small frame, so the pointer alone does
// not prove that it is docked.
bool isDocked(CControlBar* bar) { return bar && bar->m_pDockBar && !bar->IsFloating(); }

bool dockDrag(CProgramChannelBar* bar, CPoint point) { return RunBarDockDrag(bar, point, kChannelDrag); }

// The drag of the bars outside the frame's library, by their kind.
bool runBarDockDrag(CControlBar* bar, CPoint point, int kind)
{
    static const BarDragVariant variants[] = {
        {true, BarDragVariant::kDockModeBar, true},       // container bars
        {true, BarDragVariant::kArrangeModeBars, false},  // the palette column and strips
        {true, BarDragVariant::kArrangeModeBars, true},   // the scrap book and shot box panels
    };
    // A kind outside 0 to 2 is treated as 0, so 5 drags like a container bar.
    return RunBarDockDrag(bar, point, variants[kind >= 0 && kind <= 2 ? kind : 0]);
}

void redockModeBar(CProgramChannelBar* bar)
{
    CMainFrame* f = g_pMainFrame;
    if (!f || !bar->m_hWnd) return;
    if (isDocked(bar)) {
        UINT id = 0;
        // A docked channel bar stays where it is; only the current mode bar is docked again, and
        // only if it is docked already.
        if (isDocked(f->GetModeBar(&id))) f->DockModeBar();
        return;
    }
    if (bar->IsFloating()) {
        RECT r;
        bar->GetWindowRect(&r);
        // Works back from the bar's screen rectangle to the corner of its floating frame. With a
        // left edge of 300, a dialog frame of 3 and a border of 1, x is 298; a top of 200 and a
        // caption of 16 give y = 182.
        const int x = r.left - ::GetSystemMetrics(SM_CXDLGFRAME) + ::GetSystemMetrics(SM_CXBORDER);
        const int y = r.top - captionHeight() - ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYBORDER);
        f->FloatControlBar(bar, CPoint(x, y), CBRS_ALIGN_TOP);
    }
}

int cgBarHeight()
{
    CControlBar* cg = g_pMainFrame ? g_pMainFrame->Bar(501) : nullptr;
    if (!cg || !cg->m_hWnd) return 0;
    RECT r;
    cg->GetWindowRect(&r);
    return r.bottom - r.top;
}

HWND stripFirstItem()
{
    // The cast yields null both for a missing bar and for one of another class, so a single test
    // covers both.
    auto* strip = g_pMainFrame ? dynamic_cast<CJobList*>(g_pMainFrame->Bar(502)) : nullptr;
    return strip ? strip->ItemWindow(0) : nullptr;
}

HWND shotBoxWindow()
{
    if (!g_pMainFrame) return nullptr;
    for (POSITION p = g_pMainFrame->m_listControlBars.GetHeadPosition(); p;) {
        // GetNext moves the position on before the bar is tested. The first shot box with a
        // visible window wins; hidden ones are passed over.
        auto* bar = static_cast<CControlBar*>(g_pMainFrame->m_listControlBars.GetNext(p));
        if (auto* shotBox = dynamic_cast<CShotBoxBar*>(bar); shotBox && shotBox->m_hWnd &&
                                                               (shotBox->GetStyle() & WS_VISIBLE))
            return shotBox->m_hWnd;
    }
    return nullptr;
}

bool takePageCurrent() { return FrameTakePage() != nullptr; }

void tellSettingsChanged()
{
    SendPageEngineCommand(nullptr, WM_COMMAND, 894, 0);
    // The effects side is told only if the bar of mode 2 exists and already holds a window; the
    // page engine is told in either case.
    if (CCGEditorBar* fx = EditorBarOfMode(2); fx && fx->m_hEngineView)
        EffectsDialogCommand(fx->m_hEngineView, WM_COMMAND, 894, 0);
}

intptr_t videoProcessor(int command, int parameter, intptr_t argument) { return JRX(command, parameter, argument); }

void outputStoreImage(int kind, const void* record)
{
    if (auto* strip = g_pMainFrame ? dynamic_cast<CJobList*>(g_pMainFrame->Bar(502)) : nullptr)
        strip->OutputStoreImage(kind, 0, record);
}

CControlBar* makeChannelBar(CMainFrame* frame, UINT templateId, DWORD alignment, UINT barId)
{
    // The result is not needed here. The call fills the stored height while the bar is being made,
    // so redockModeBar later reads a ready value.
    captionHeight();
    auto* bar = new CProgramChannelBar;
    if (!bar->Create(frame, templateId, alignment | WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS | CBRS_FLYBY, barId)) {
        // A bar whose window could not be made is deleted at once, and the frame receives null.
        delete bar;
        return nullptr;
    }
    return bar;
}

}  // namespace

void InstallChannelBarLinks()
{
    {
        // Fills the table through which the bar calls these functions. It has to run before the
        // frame makes bar 11051, because the maker is registered here too.
        ChannelBarLinks& l = ChannelBarLinksNow();
        l.dockDrag = dockDrag;
        l.redockModeBar = redockModeBar;
        l.cgBarHeight = cgBarHeight;
        l.stripFirstItem = stripFirstItem;
        l.shotBoxWindow = shotBoxWindow;
        l.takePageCurrent = takePageCurrent;
        l.startEffects = InitEffectsLibraries;
        l.tellSettingsChanged = tellSettingsChanged;
        l.videoProcessor = videoProcessor;
        l.outputStoreImage = outputStoreImage;
        RegisterFrameBarMaker(11051, makeChannelBar);
        g_pfnRunBarDockDrag = runBarDockDrag;
    }
}
