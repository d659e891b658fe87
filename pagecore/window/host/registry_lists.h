// Menus and lists filled from the template registry's name lists, the colour
// and texture swatches of the style, colour and background pages, and the
// names of the graphic-shape table.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { REGISTRY_MENU_FIRST = 9300, REGISTRY_MENU_MOST = 120, REGISTRY_MENU_COLUMN = 30 };
enum : uint32_t { SWATCH_BACKGROUND = 65535 };

// Items 9300 on of registry list n (kind 5) appended to the menu, at most 120 in
// columns of 30; 1 when at least one was added.
int RegistryListMenuFill(int32_t listNumber, void* menu);
// The NewsEdit page: the window that holds lists 1420 and 1424 and chooser 1446
// (NULL when it does not exist).
void NewsEditSetPage(void* page);
int32_t NewsEditCurrentList();
// Shows and fills the list of registry list n (-1: the current one stays);
// with reload the chooser is filled again. The chooser's entry of the current
// list is selected.
void NewsEditListFill(int32_t listNumber, int reload);
// The names of the visible list packed for the host: bytes used, 0 when they
// do not fit.
int32_t NewsEditListCollect(char* buffer, int32_t size);

// Swatches of a colour part (0-2 text, 3-5 graphic colours) of an element of
// the current page; SWATCH_BACKGROUND is the page's background.
void ColourSwatchRender(void* control, void* element, uint32_t part, int flag);
void ColourSwatchPanelUpdate(void* panel, void* control, void* element, uint32_t part, int labelIndex, int textFlag);
// "TOP", "BOTTOM", "SOLID" for 0-2, "NONE" for 3; "" otherwise.
const char* ColourSwatchLabel(int index);
void TextureSwatchUpdate(void* panel, void* control, void* element, uint32_t part);

// Gives the graphic-shape table its names (strings 400 + code); at engine start.
void ShapeTableLoadEngineNames();
