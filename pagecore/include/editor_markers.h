// Feedback drawn by inversion over the page view while it is edited: the text
// caret, the pick outline of the current text element, line marks, the
// handles of picked graphic elements, polygon points and the rubber band.
// Every grip but the caret and the band is entered into the overlay marker
// list through the EditorHost.
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

// Marker kinds.
enum : int {
    MARK_BAR_TOP = 1, MARK_BAR_RIGHT = 2, MARK_BAR_BOTTOM = 3, MARK_BAR_LEFT = 4,
    MARK_TOP_LEFT = 5, MARK_TOP_RIGHT = 6, MARK_BOTTOM_RIGHT = 7, MARK_BOTTOM_LEFT = 8,
    MARK_TOP = 9, MARK_RIGHT = 10, MARK_BOTTOM = 11, MARK_LEFT = 12,
    MARK_TEXT_LEFT_BAR = 13, MARK_TEXT_RIGHT_BAR = 14,
    MARK_GRIP_TOP_LEFT = 15, MARK_GRIP_TOP_RIGHT = 16, MARK_GRIP_BOTTOM_LEFT = 17, MARK_GRIP_BOTTOM_RIGHT = 18,
    MARK_POINT = 20, MARK_LINE = 23, MARK_TEXT_TOP_BAR = 24, MARK_TEXT_BOTTOM_BAR = 25,
};
enum : int { MARK_SLOT_CARET = 255, MARK_SLOT_LAST = 254, MARK_SLOT_LINE = 15, MARK_SLOT_LINE2 = 16 };

// Marker sizes of a page, in page pixels.
struct EditMarkerSizes {
    int caret;       // caret bar width
    int frameWiden;  // free text frame widening on each side
    int lineMark;    // line mark width
    int grip;        // text grip width
    int handle;      // graphic frame bar and handle
    int point;       // polygon point handle
    int pointGripped;
};
EditMarkerSizes EditGetMarkerSizes(const LAYOUT_REC* page);

// One object handle: kind and rectangle (x, y, width, height).
struct EditHandleRect {
    int kind;
    int32_t x, y, w, h;
};
// The handles of a frame (x, y, w, h) with handle size s, in slot order:
// kinds 1-4, then with edges 9, 11, 12, 10, 5, 6, 7, 8. Returns the count.
int EditFrameHandles(const int32_t frame[4], int s, bool withEdges, EditHandleRect out[12]);
// The kind a handle becomes when a drag turns the size negative.
int EditMirrorHandleKind(int kind, bool horizontal, bool vertical);

int EditMarkerState(int state);
void EditMeasureCurrentText(LAYOUT_REC* page);
void EditShowTextMarkers(int state);
void EditShowTextCaret(int state);
void EditShowPickOutline(LAYOUT_REC* page, int state);
enum : int { HANDLES_SHOW = 1, HANDLES_SCALE_OTHERS = 2, HANDLES_NO_GUIDES = 4 };
void EditShowObjectHandles(LAYOUT_REC* page, int flags);
void EditDrawRubberBand(int on);
// A rubber band started at the press: drawn in view coordinates from the
// press's client point, the press kept in page coordinates for the release; the
// mouse captured.
void EditStartRubberBandAtPress();
