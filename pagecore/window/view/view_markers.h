// The view's overlay markers drawn on a device context, the popup menu of a
// colour or style slot button, and the view's drawing objects they use.
#pragma once
#include <stdint.h>

// The view's drawing objects (made when the view is created; NULL before).
enum ViewObject : int {
    VIEW_DEFAULT_PEN, VIEW_DOTTED_PEN, VIEW_NULL_PEN, VIEW_DEFAULT_BRUSH, VIEW_HATCHED_BRUSH, VIEW_BLACK_BRUSH,
    VIEW_OVERLAY_FONT,
};
void* CgViewObject(ViewObject which);

// Draws the marker of a slot of the overlay marker list (kind 0: nothing).
void EditDrawMarkerShape(void* dc, int slot);
// Draws every marker slot when markers are shown (the view's paint).
void EditDrawAllMarkerShapes(void* dc);

// The slot whose button menu opens (0-7 colour slots, 8-31 style slots), set
// by the caller before EditStyleButtonMenu.
int32_t& CgStyleMenuSlot();
enum : int {
    STYLE_MENU_UPDATE_ONE = 1447, STYLE_MENU_UPDATE_ALL = 1448, STYLE_MENU_FREEFORM = 1449,
    STYLE_MENU_OPEN_LIBRARY = 1496, STYLE_MENU_ADD_TO_LIBRARY = 1499,
};
// Shows the slot menu at the button's content rectangle; the choice reaches
// the panel as WM_COMMAND.
void EditStyleButtonMenu(void* button);
