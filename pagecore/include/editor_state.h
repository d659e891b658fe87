// The page editor's shared state: the input mode kept in the page, the tools,
// the engine-wide EditorState beside the page, the three text positions with
// the selection model, the walk over the text an attribute command changes,
// and the small primitives for scrolling, refreshing and line fitting.
//
// The editor reaches windows only through the EditorHost seam (editor_host.h)
// and renders only through the render entry (EditRenderRegion).
#pragma once
#include <stdint.h>

#include "engine_util.h"
#include "layout_rec.h"

// Input modes (pInputMode). Tests use masks: & 3 a text mode, & 1 free text,
// & 2 attached text, & 4 object, & 6 a mode with a current graphic element.
enum : uint8_t { EDIT_INPUT_NONE = 0, EDIT_INPUT_FREE_TEXT = 1, EDIT_INPUT_ATTACHED = 2, EDIT_INPUT_OBJECT = 4 };

// Tool button ids; the label of each is the string resource of the same id.
enum : int {
    TOOL_SELECT = 1115,
    TOOL_TEXT_CURSOR = 1116,
    TOOL_ROTATE = 1117,
    TOOL_TEXT_BOX = 1118,
    TOOL_LOGO = 1119,
    TOOL_RECTANGLE = 1120,
    TOOL_HPANEL = 1121,
    TOOL_VPANEL = 1122,
    TOOL_OVAL = 1123,
    TOOL_ARC = 1124,
    TOOL_ROUND_CORNER = 1125,
    TOOL_ROUND_RECT = 1126,
    TOOL_CLIPPED_CORNER = 1127,
    TOOL_POLYGON = 1128,
    TOOL_SPLINE = 1129,
    TOOL_WEDGE = 1130,
    TOOL_TEXT_PATH = 1131,
    TOOL_FIRST = TOOL_SELECT,
    TOOL_LAST = TOOL_TEXT_PATH,
};
// Engine panel: the message and the ids of its mode buttons.
enum : int { PANEL_SET_BUTTON = 0x400 + 2, PANEL_TEXT_BUTTON = 1204, PANEL_OBJECT_BUTTON = 1205 };
// String ids: a kind's name is string KIND_NAME_BASE + kind (kinds 1-14).
enum : int { KIND_NAME_BASE = 400 };

// One tool: the graphic kind it creates (0 for the selecting tools).
struct EditorTool {
    int id;
    int kind;
};
// The tool of an id, or NULL.
const EditorTool* EditFindTool(int toolId);
inline bool EditIsCreatingTool(int toolId) { return toolId >= TOOL_TEXT_BOX && toolId <= TOOL_LAST; }

// A text element named so that it survives records moving in the pool
// (compaction, undo): its layer, its index in the layer's list and its txID.
// It is found again on use; an element that is gone resolves to NULL.
struct EditorElementRef {
    int16_t layer;     // -1: none
    int16_t elementId; // txID
    int32_t index;
};
// The ref of an element of the current layer's list (index given), or none.
EditorElementRef EditRefOf(LAYOUT_REC* page, int index, const TE_RECORD* te);
// The element again: the one at the stored index when its txID still matches,
// else the first of that txID in the layer's list; NULL when none. index_out
// (optional) receives its index.
TE_RECORD* EditResolveRef(LAYOUT_REC* page, const EditorElementRef& ref, int* indexOut = nullptr);

// A caret place: element (by ref), element index, character index, line top
// and height (from EditMeasureCurrentText).
struct TextPosition {
    EditorElementRef element;
    int32_t elementIndex;
    int32_t charIndex;
    int32_t lineTop;
    int32_t lineHeight;
};
inline TE_RECORD* EditPositionTE(LAYOUT_REC* page, const TextPosition& pos) {
    return EditResolveRef(page, pos.element);
}

enum : int { EDIT_POINT_SLOTS = 256 };

// The editor's state, one per engine, never saved.
//
// It is also what the page view reads as EditorViewState:
//   object drag in progress      dragOp
//   rubber band in progress      bandActive
//   text drag armed              textCapture
//   current tool id              currentTool
//   text box rectangle           measuredRect (left, top, right, bottom, page coordinates)
//   selection bounds             lineTop, lineHeight
//   text markers shown           markerState
//   pending style slot           currentStyleButton
//   hit kind, hit datum          hitCode, gripPointIndex
struct EditorState {
    uint8_t previousMode;
    int32_t currentTool;          // 1115-1131, or 0
    int32_t pagePoint[2];         // last mouse position, page coordinates
    int32_t clientPoint[2];       // the same in view-window coordinates
    uint16_t shiftDown, controlDown;
    int32_t clickCount;           // 0 no button, 1 press, 2 double click
    int32_t hitCode;              // -1 nothing, 0 current element, 1-12 handle, 19 body, 20 point
    int32_t gripPointIndex;       // point under the mouse when hitCode is 20, else -1
    int32_t selectedPointIndex;   // point for point commands, -1 none
    int16_t dragOp;
    uint16_t textCapture;
    uint16_t bandActive;
    int32_t bandOrigin[2];
    int32_t bandExtent[2];
    int32_t pressAnchor[2];
    int32_t dragStart[2];
    int16_t savedGraphicRect[4];  // gCrsr, gSize when a drag or pick began
    int16_t savedTextPos[2];      // txBase, txTLXPos when a drag began
    int32_t savedOriginY;
    double aspect;
    int32_t layerAccumulator;
    int32_t currentStyleButton;   // 1000 + style button id (2001-2032), 0 none
    int32_t chosenSymbol;
    int32_t redrawHold;           // deferred redraws are held
    EditorElementRef rememberedTE;
    uint8_t* textClipboard;       // CharTransferRecords (98 bytes each), CgMemAlloc'd
    int32_t textClipboardCount;

    // Display state.
    int32_t markerState;          // 0 hidden, 1 shown, 3 shown without auto-scroll
    int32_t pickOutlineState;
    int32_t caretState;
    int32_t measuredRect[4];      // left, top, right, bottom
    int32_t lineTop, lineHeight;
    int32_t highlightPieces;      // selection highlight pieces shown (0 none)
    int32_t caretPoint[2];        // caret x (horizontal layer) or y (vertical), and the other axis
    EngineRect caretRect;         // the caret bar as drawn (page coordinates)
    int32_t bandDrawn;            // the rubber band is drawn
    EngineRect bandRect;          // as drawn (view coordinates)
    int16_t pointSlots[EDIT_POINT_SLOTS];  // kind-20 marker slot -> polygon point index, -1 none

    TextPosition selStart, selEnd, anchor;
};
EditorState& CgEditorState();
// The editor's drag-in-progress flag as a swatch drag of a style page sets it:
// 0 raises it (the view and the host's idle step then leave the page alone as
// during an object drag), 1 lowers it.
enum : int16_t { EDIT_DRAG_SWATCH = 0x7F };
void EditSetDragFlag(int flag);
// Back to the state at engine start (tools none, positions and markers cleared).
void EditResetEditorState();

// ---- modes and tools ----
uint8_t EditGetMode();
void EditSetMode(uint8_t mode);
uint8_t EditGetPreviousMode();
void EditSelectDefaultTool(int force);
void EditSetViewCursor(int cursor);  // EDIT_CURSOR_* (editor_host.h)

int LayoutGetPickSelect(const LAYOUT_REC* page);
void LayoutSetPickSelect(LAYOUT_REC* page);
void LayoutClearPickSelect(LAYOUT_REC* page);
inline bool EditIsVerticalLayer(const LAYOUT_REC* page) {
    return page && page->xLayer >= 0 && page->xLayer < LAYOUT_LAYERS && (page->layerTextDirBits >> page->xLayer) & 1;
}

// ---- selection and the attribute walk ----
enum : int {
    SEL_TO_CARET = -2,   // start, end and anchor := the caret
    SEL_DRAW = -1,       // draw the highlight (or remove it)
    SEL_CLEAR = 0,       // clear the pick selection, then as SEL_RESET
    SEL_EXTEND = 1,      // from (element, char) to the caret
    SEL_RESET = 2,       // remove the highlight; without a pick selection reset to the caret
};
int EditSetTextSelection(LAYOUT_REC* page, int elementIndex, int charIndex, int command);
// Called until it returns false: each true moves CTE and txIndex to the next
// place to change; the end restores both.
bool EditNextPickedTE(LAYOUT_REC* page, int all, int step);
// During a walk, the record to change at the place: the current element, or
// on a walk without selection the caret's run when it is locally modified.
TE_RECORD* EditPickedRecord();
// During a walk, the record that governs the character at the place: the picked
// record, or its attribute run (a selection gives each selected character one),
// marked as changed (measured again; with a selection, changed away from its slot).
TE_RECORD* EditPickedRun(LAYOUT_REC* page);
TE_RECORD* EditGetCaretTE(LAYOUT_REC* page);

// ---- scrolling, refreshing, fitting ----
int EditComputeScrollOffset(int position, int extent);
int EditScrollGraphicIntoView(LAYOUT_REC* page);
enum : int { REFRESH_BACKDROP = 1, REFRESH_FLAG_800 = 2, REFRESH_PAGE_ONLY = 4 };
void EditRefreshPage(LAYOUT_REC* page, int flags);
void EditHomeFirstTE(LAYOUT_REC* page);
int EditScrollToTop(LAYOUT_REC* page);
int EditCheckLineFits(LAYOUT_REC* page, int addedHeight, int flags);
void EditBaselineFromFont(LAYOUT_REC* page);
int EditResetAfterLoad(LAYOUT_REC* page);

// The render origin kept in the page's work block (0, 0 without one).
void EditGetRenderOrigin(const LAYOUT_REC* page, int32_t* x, int32_t* y);

// ---- the render entry ----
// The page renderer the editor hands its areas to: (page, rectangle or NULL,
// x, y, width, height, mode, accumulator). The render pipeline connects its
// LayoutRenderRegion here; until then nothing is rendered.
typedef void (*EditRenderFn)(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int width, int height, int mode,
                             void* accumulator);
EditRenderFn EditSetRenderEntry(EditRenderFn render);  // returns the previous one
void EditRenderRegion(LAYOUT_REC* page, const EngineRect* rect, int x, int y, int width, int height, int mode);
