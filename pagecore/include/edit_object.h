// Object mode of the page editor: the mouse handlers that pick, create, move,
// resize, mirror and reshape graphic elements, and the command handler over
// the picked elements (nudging, grid, duplicates, the one-element holding
// record used as the graphic clipboard and while the drawing order changes,
// reading order, polygon points, logos, draw-style slots).
//
// Platform-free: windows are reached through the EditorHost and the window
// layer's services through EditObjectHooks (an entry left NULL is skipped).
// The mouse handlers work on the current page (EditHost().currentPage()).
#pragma once
#include <stdint.h>

#include "layout_rec.h"

struct EditObjectHooks {
    void (*undoPop)(LAYOUT_REC* page);
    // The layers dialog: 1 when it is open; its preview of one layer redrawn.
    int (*layersDialogOpen)();
    void (*layersDialogDrawPreview)(LAYOUT_REC* page, int layer);
};
EditObjectHooks& EditObjectHooksGet();

// Drag operations (EditorState::dragOp).
enum : int { OBJECT_DRAG_MOVE = 1, OBJECT_DRAG_LAYER = 26 };
// Hit codes beyond the handle kinds.
enum : int { HIT_BODY = 19, HIT_POINT = 20 };
enum : int { TOOL_PANEL_TEXT_HIT = 1204, TOOL_PANEL_NO_TEXT_HIT = 1203 };

// ---- mouse ----
void EditObjectMouseDown(int shift, int control);
void EditObjectHandleMouseDown(int shift, int control);
void EditObjectDragMove(int shift, int control);
void EditObjectMouseUp();
void EditObjectRubberBandEnd();
// Creates an element of the tool's kind from the band (origin and extent in
// page coordinates); nothing when the cell pool is full.
void EditCreateGraphicElement(LAYOUT_REC* page, int toolId);
// Gives the current graphic an attached text element made from record's
// attributes; 0 when the pool is full.
int EditAttachTextToGraphic(LAYOUT_REC* page, const TE_RECORD* record);
// A copy of a graphic's attached text list (lines with their characters, runs and
// colours); -1 when the pool cannot hold it, with nothing left allocated.
int EditCopyAttachedText(LAYOUT_REC* page, int head);
// The current element's move and resize since its rectangle was saved,
// applied to every other picked element.
void EditMoveAttachedText(LAYOUT_REC* page);
void EditPickGraphicsInBand(LAYOUT_REC* page);
int EditNoGraphicPicked(LAYOUT_REC* page);
int EditFirstPickedGraphic(LAYOUT_REC* page);
int EditMirrorHandleX(int hitCode);
int EditMirrorHandleY(int hitCode);

// ---- commands ----
// Carries out one command on the graphic elements; returns the low 16 bits
// of passThrough.
int EditObjectKey(LAYOUT_REC* page, int code, int passThrough);
// The current element into the holding record (what it held released first).
void EditCommitPendingGraphic(LAYOUT_REC* page);
void EditRemoveCurrentGraphic(LAYOUT_REC* page, int redraw);
void EditSnapGraphicToGrid(LAYOUT_REC* page, int index);
// Every picked element of the source layer to the target layer.
void EditMoveGraphicToLayer(LAYOUT_REC* page, int target, int source);
