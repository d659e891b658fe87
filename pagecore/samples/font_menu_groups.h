// The font menu's layout: fonts of one family (names sharing a first word)
// gathered under one pop-up, a separator before the first font of the other
// kind, column breaks and the check marks of the current font.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct FontMenuFont {
    std::string name;  // display name
    int kind;          // font table kind; FONT_MENU_SEPARATOR_KIND starts the second group
};
enum : int { FONT_MENU_SEPARATOR_KIND = 5, FONT_MENU_FIRST_COMMAND = 9500 };

struct FontMenuItem {
    std::string label;
    int font;          // table index; its command is FONT_MENU_FIRST_COMMAND + font
    bool checked;
};
struct FontMenuEntry {
    enum Kind { Item, Family, Separator } kind;
    std::string label;                 // the font's full name, or the family prefix
    int font;                          // Item: table index (-1 otherwise)
    bool checked;                      // Item: the current font; Family: holds it
    bool columnBreak;                  // starts a new column
    std::vector<FontMenuItem> members; // Family: its fonts in order
};

// Top-level items per column: 35, 39 with small buttons, 25 with font faces.
int FontMenuItemsPerColumn(bool smallButtons, bool fontFaces);

// The menu for the fonts in table order. regularLabel names a family's first
// font when its name is the family prefix alone; current is the table index
// of the current font (-1: none).
std::vector<FontMenuEntry> FontMenuGroup(const std::vector<FontMenuFont>& fonts, int current, int itemsPerColumn,
                                         const std::string& regularLabel);

// The numbers of a settings list (a table of 16, ended early by a negative
// value) that make menu items: their count.
int MenuNumberCount(const int32_t* list, int tableSize = 16);
// 1 when item index (0-based) of a number menu starts a new column.
inline int MenuNumberBreaks(int index, int perColumn) {
    return index > 0 && perColumn > 0 && index % perColumn == 0 ? 1 : 0;
}
