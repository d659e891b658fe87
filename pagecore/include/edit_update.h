// The editor's update bracket around page changes, the overlay markers and the
// outline polygon drawn over the page view, the engine panel's status line and
// the clipping of a page rectangle before it is refreshed. Platform-free: the
// editor's display switches, the view image and the panel are reached through
// EditUpdateHooks, which the engine window fills (a NULL entry is skipped).
// Everything here runs on the user-interface thread.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int {
    OVERLAY_SLOTS = 256,
    OVERLAY_SCRATCH_SLOT = 255,   // the slot used when none is named
    OVERLAY_ROTATED_HIDDEN = 15,  // slots below this stay hidden on rotated text
    OUTLINE_POINTS = 255,
    OUTLINE_OPEN = 16,            // added to the flags of an open polygon
    STATUS_TEXT_CHARS = 99,
    OVERLAY_KIND_PATH_FRAME = 23, // drawn through the path frame while the text runs on a path
};

// One marker: state 0 = not shown, else the marker's kind (low 16 bits as
// given); its rectangle (left, top, right, bottom) in view window coordinates.
struct OverlayMarkerSlot {
    uint32_t state;
    int32_t rect[4];
};
struct OverlayMarkerList {
    OverlayMarkerSlot slots[OVERLAY_SLOTS];
    int32_t shown;  // slots whose state is not 0
};

// The outline of the current element, in view window coordinates.
struct OutlinePolygon {
    int32_t points[OUTLINE_POINTS][2];
    int32_t count;   // 0: none drawn
    uint32_t flags;  // the caller's, + OUTLINE_OPEN when open
    int32_t box[4];  // one pixel larger than the points on every side
};

// Engine-wide values of the bracket, the markers and the status line.
struct EditUpdateState {
    OverlayMarkerList markers;
    OutlinePolygon outline;
    char statusText[STATUS_TEXT_CHARS + 1];  // the status text last shown
    int32_t rollPage;              // the page number last shown (-1: none yet)
    int32_t statusDirty;
    int32_t deferredFullRefresh;   // set at the start of a take
    int32_t batchTyping;           // set while a host page walk types into the page
    int32_t dragState;             // the view's mouse drag state
    int32_t panelValues[2];        // two values of the text position or placement, for the panel
    int32_t caretAllowed;          // set after each edit and each scroll: the view's caret blinks
    int32_t pathFrame[4][2];       // the turned frame of text on a path, window coordinates (kind 23)
};
EditUpdateState& EditUpdateGlobals();

// Editor mode bits (EditGetMode).
enum : int { EDIT_MODE_TEXT = 3, EDIT_MODE_OBJECT = 4 };

struct EditUpdateHooks {
    LAYOUT_REC* (*currentPage)();
    // The page editor's display switches and state (1 show, 0 hide).
    int (*getMode)();
    void (*showTextCaret)(int on);
    void (*drawOverlayGuides)(int on);
    void (*markerState)(int on);
    void (*showTextMarkers)(int on);
    void (*showObjectHandles)(LAYOUT_REC* page, int on);
    void (*showPickOutline)(LAYOUT_REC* page, int on);
    int (*isTextOnPath)(LAYOUT_REC* page);
    void (*textPosition)(int32_t* x, int32_t* y);  // the caret position the text markers keep
    void (*undoPushSnapshot)(LAYOUT_REC* page);
    // The view image: page to window coordinates, restoring a window rectangle
    // from the image, and drawing in XOR on the view.
    void (*rectToWindow)(int32_t* rect);
    void (*pointToWindow)(int32_t* x, int32_t* y);
    void (*restoreRect)(const int32_t* rect);
    int (*drawMarkerShape)(int slot);
    void (*drawOutline)(const OutlinePolygon* outline);
    // The engine panel.
    const char* (*loadString)(int id, char* buffer);  // buffer of 512 bytes
    void (*showPageNumber)(const char* text);
    void (*notifyPanels)(int rollPage);               // the general-specs panel, and effect tabs on a Roll
    void (*showStatusText)(const char* text);
};
EditUpdateHooks& EditUpdateHooksGet();

// The bracket.
void EditBeginUpdate(int pushUndo);
void EditEndUpdate();
// The bracket for the length of a scope.
struct EditUpdateScope {
    explicit EditUpdateScope(int pushUndo) { EditBeginUpdate(pushUndo); }
    ~EditUpdateScope() { EditEndUpdate(); }
    EditUpdateScope(const EditUpdateScope&) = delete;
    EditUpdateScope& operator=(const EditUpdateScope&) = delete;
};
void EditMarkStatusDirty();
void CgSetCaretAllowed();
void EditUpdatePanelStatus(int force);

// Markers and the outline (points: x, y pairs in page coordinates).
void EditSetOutlinePolygon(const int32_t* points, int count, int closed, uint32_t flags);
void EditRemoveOverlay();
void EditClearMarkers();
// 255 when nothing was done, else the drawing step's result (0 when nothing was drawn).
int EditInvertRegion(int32_t x, int32_t y, int32_t width, int32_t height, int slot, uint32_t kind, int pageCoordinates,
                     int toggle, int draw);
int EditInvertRegionDefault(int32_t x, int32_t y, int32_t width, int32_t height, int slot, uint32_t kind);
void EditRedrawAllMarkers();
int EditIsDragMode2();

// The refresh of a page rectangle, steps before the view and the output: the
// batch-typing stop, the deferred full refresh (dropped rectangle when a live
// output flag is set), the render's dirty rectangle when none is given, the
// move by the render origin and the clip to the page. 1 with the clipped
// rectangle in out (inclusive page image coordinates), 0 when there is nothing
// to refresh.
int ViewPlanPageRefresh(LAYOUT_REC* page, const int32_t* rect, int liveOutput, int32_t* out);

// Small shared routines.
void CgNoOperation();
char* TextSplitAtSemicolons(char* text);
void PointFromLParam(intptr_t value, int32_t* x, int32_t* y);
