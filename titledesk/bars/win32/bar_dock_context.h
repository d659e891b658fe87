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

// What a bar's drag does besides moving it, by the bar: the container bars (border
// shift, the container re-docked, repaint), the palette column and strips (border
// shift, the palettes re-arranged, no repaint), the scrap book and shot box panels
// (border shift, the palettes re-arranged, repaint).
enum BarDragKind { kDragContainer = 0, kDragColumn = 1, kDragPanel = 2 };
// The program's own dock-drag loop with the bar's variant, which the frame sets:
// false when the press is not a drag.
extern bool (*g_pfnRunBarDockDrag)(CControlBar* bar, CPoint client, int kind);
// The press with the frame's loop when it is there (the loop re-arranges and
// repaints itself: kPressDragged), else as above.
BarPress BarDockDragPress(CControlBar* bar, CPoint client, int kind);
