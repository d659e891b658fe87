// Redraws after a change of text: the area of the current text element (or of
// its box), the text elements that use a style slot, and whether an element
// lies outside the visible rows. Renders go through EditRenderRegion.
#pragma once
#include "edit_render_queries.h"
#include "layout_rec.h"

struct EngineRect;

// Render modes the editor uses.
enum : int { REDRAW_AREA = 3, REDRAW_AREA_MARKS = 0x43, REDRAW_FLUSH = 0x8003 };

// Renders the area of the current text element with mode; box text renders
// the current graphic element's area instead, mode bit 0x40 turned into 0x80.
void EditRedrawTextSelection(LAYOUT_REC* page, int mode);
// The same where the caller has the current text element's bounds
// (LayoutGetTEBounds with BOUNDS_EXTENTS): they are not measured again.
void EditRedrawTextSelectionWithin(LAYOUT_REC* page, int mode, const EngineRect& teBounds);
// EditRedrawTextSelection with REDRAW_AREA when full is set, else REDRAW_AREA_MARKS.
void EditRedrawTextArea(LAYOUT_REC* page, int full);
// Each text element of the current layer that uses slot: one with a character
// governed by the slot re-applies its style and is redrawn (REDRAW_FLUSH); one
// whose own slot it is re-applies its style only. The layer's TEIndex is
// restored; the current element pointer is left unset for the caller to restore.
void EditRedrawTEIfStyleUsed(LAYOUT_REC* page, int slot);
// The same on every layer, including the text of text boxes and text paths;
// the current layer and elements are restored.
void EditRedrawTextUsingStyle(LAYOUT_REC* page, int slot, int ignored);
// 1 when te lies wholly outside the visible rows.
int EditIsTEOffscreen(LAYOUT_REC* page, const TE_RECORD* te);
