// Drags of the style buttons (1001 + slot) and of the element swatch (1040)
// and colour swatches, tracked through the editor host.
#pragma once
#include "layout_rec.h"

enum : int {
    STYLE_BUTTON_FIRST = 1001,
    STYLE_BUTTON_LAST = 1032,
    STYLE_SWATCH_CONTROL = 1040,
    STYLE_PANEL_APPLY_TO_PAGE = 1448,   // tool panel command: apply the remembered slot where dropped
    STYLE_PANEL_SWATCH_TO_BUTTON = 1447,
    STYLE_CONTROL_BIT = 1 << 14,         // Control held, in the notification word
};

// Acceptance test of a style-button drag: remembers the window's control id
// - 1001 as the target slot; 1 for the page view, the swatch, a style button,
// or a window (or its parent) that answers the scrap-book query.
int EditStyleDropAccept(void* window);
// Acceptance test of a swatch drag: 1 for control ids 1001-1032, 1252-1254 and 2140-2151.
int EditSwatchDropAccept(void* window);
// The target slot the last acceptance test remembered, and the slot handed to
// the tool panel with STYLE_PANEL_APPLY_TO_PAGE (-1 none).
int EditStyleDropTarget();
int EditStylePanelSlot();

// The drag of a colour swatch; the control it was dropped on, or -1.
int StyleTrackSwatchDrag(LAYOUT_REC* page, void* dialog, int controlId);
// The drag of style button 1001 + slot (slot 39: the swatch). Returns the slot
// of the control dropped on, or -1 when nothing accepted the drop.
int EditEditStyleSlot(LAYOUT_REC* page, void* dialog, int slot, int notification);
