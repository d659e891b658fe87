// The program's own dock drags: the one loop of the main frame's dialog bars, with
// the options each bar gives, and the job list strip's dock context.
#pragma once
#include <classlib.h>

// What a bar's drag does besides moving it.
struct BarDragVariant {
    enum Rearrange { kDockModeBar, kArrangeModeBars };
    bool borderShift;     // the drop rectangle moved left by the window borders
    Rearrange rearrange;  // the main frame's re-arrangement after a docking drop
    bool repaint;         // the bar invalidated (no erase) after docking
};

// A press at point (client coordinates) on the bar. Answers false when the press is
// not a drag (the bar is in no dock, or a tool is under the point): the caller gives
// it the default handling. Otherwise the drag has run (docked, floated or cancelled).
bool RunBarDockDrag(CControlBar* bar, CPoint point, const BarDragVariant& variant);

// Moves the rectangle by the distance the point lies outside it, per axis.
void ClampOffsetRect(CRect& rect, int x, int y);

// The job list strip's drag: the older fixed-size form, with the dock test narrowed
// to the orientation it tests and the candidate resized at every move. It is the
// strip's dock context (Install) and adds no data.
class CBarDockContext : public CDockContext {
public:
    explicit CBarDockContext(CControlBar* bar) : CDockContext(bar) {}
    // Gives the bar this dock context (in place of the library's, keeping its site
    // and recent places).
    static void Install(CControlBar* bar);

    // Starts and runs the drag from the screen point.
    void TrackDrag(CPoint point);
    // Nonzero when the drag ended with the left button (docked or floated).
    BOOL Track();
    void Move(CPoint point);
    void DrawFocusRect(BOOL remove = FALSE);
    DWORD CanDock();
};

// The strip's press (after its default handling): when the strip is docked, its
// drag from the press point in screen coordinates.
void TrackStripDrag(CControlBar* strip, CPoint screenPoint);
