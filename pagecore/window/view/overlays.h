// The view's aids over the page: overlay rectangles of the display surface
// (safe title area, tab stops, centre guides, caret guides) and the guides drawn
// into the view with the inverting pen; the shared little routines of the
// engine's dialogs.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

struct WrenWindowView;

// Each creates its overlays when needed (reset: a new one in any case), moves
// them to the current rectangles and shows them, or hides them; then updates
// the surface. 0 without a display surface.
int SafeTitleOverlay(LAYOUT_REC* page, int show, int reset);
int TabStopOverlay(int show, int reset);
int CentreGuideOverlay(int show, int reset);
// The caret guides: guide 1 down from the caret by its height; with a size not
// negative guide 2 along the text box (or the page) at the caret's bottom and
// guide 3 from the line end point down to it. Reset forgets the handles.
void EditDrawRulerMarks(LAYOUT_REC* page, int show, int32_t caretX, int32_t caretY, int32_t caretHeight,
                        int32_t lineEndX, int32_t lineEndY, int32_t size, int32_t unused, int reset);
// The guides drawn into the view with the inverting pen: twice removes them.
void EditDrawOverlayGuides(int on);
// The tag labels the guides show with "NQL Tags" on: " name " for every text
// element of the current layer with a tag at its line's start, 6 pixels below
// the line top, and for every tagged graphic at its left + 2 and bottom - 22
// (page coordinates). The current elements stay as they were.
struct TagLabel {
    EngineRect rect;
    char text[80];
};
int EditTagLabels(LAYOUT_REC* page, TagLabel* labels, int max);

// The polygon or curve being drawn (view coordinates): the points placed so
// far and the drawing mode (0 polyline, 1 spline, 17 closed spline); the
// object tools fill it.
struct RubberPolygonState {
    int32_t points[255][2];
    int32_t count;
    int32_t mode;
};
RubberPolygonState& EditRubberPolygon();
// Draws it with the inverting pen on dc (twice removes it): nothing while no
// point is placed or in another mode.
void DrawRubberPolygon(void* dc);
// One segment of it, from (x0, y0) to (x1, y1), on dc.
void RubberSegment(RubberPolygonState* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* dc);
// The current page's visible rectangle, kept for the view.
void LayoutCacheVisibleRect();
const EngineRect& LayoutCachedVisibleRect();

// What the view's overlays hold (tests): handles, -1 until created.
struct ViewOverlayHandles {
    WrenWindowView* surface;  // the surface the handles belong to
    int32_t safeTitle;
    int32_t tabs[16];
    int32_t centre[3];        // horizontal, vertical, corner box
    int32_t caret[3];
    int32_t caretShown[3];
};
const ViewOverlayHandles& ViewOverlayState();
// The zoom and channel of the view (the general specs page's state), put on
// the display surface again after it was made anew.
struct ViewZoomState {
    int32_t level;    // 0-8
    int32_t centreX, centreY;
    int32_t channel;  // 0 colour, 1 alpha
};
ViewZoomState& ViewZoom();
void ViewZoomApply();
// What a new display surface needs of this module: zoom and channel, then the
// overlays the settings show (filled into ViewResizeHooks and the command seams).
void ViewOverlaysInstallHooks();

// ---- shared routines of the engine's dialogs ----
LAYOUT_REC* LayoutGetCurrent();
void LayoutSetCurrent(LAYOUT_REC* page);
// Moves the control out of sight (9999, 9999, 4 x 4) so that its id stays valid.
void ControlMoveOffDialog(void* dialog, int id);
