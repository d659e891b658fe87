// The program's dock drag of its dialog bars, in its least working form: the class
// library's drag on the bar's dock context, told whether the drop docked the bar.
// The frame's arrangement of the current mode's bars after such a drop is reached
// through a hook the frame sets.
#pragma once
#include <classlib.h>

#include "views/win32/painted_bars.h"  // CtlColorFromFrame, the bars' control colours

class CBarDragContext : public CDockContext {
public:
    explicit CBarDragContext(CControlBar* bar) : CDockContext(bar) {}
    // Drags the bar from the screen point; true when the drop docked it (somewhere
    // else than where it was), false when it floated or the drag was cancelled.
    bool TrackDrag(CPoint screen);
};

// The job list strip's own dock drag from a screen point, which the frame sets; until
// then the strip drags as the small bars do.
extern void (*g_pfnStripDockDrag)(CControlBar* strip, CPoint screen);

// The main frame's arrangement of the current mode's bars (null until a frame sets it).
extern void (*g_pfnArrangeModeBars)(CFrameWnd* frame);

// A bar's press on its own surface: a bar held by a dock bar starts the dock drag;
// after a drop that docks it, the frame lays out again and arranges the mode bars.
enum BarPress { kPressNotOurs = 0, kPressDragged = 1, kPressDocked = 2 };
BarPress BarDockDragPress(CControlBar* bar, CPoint client);
