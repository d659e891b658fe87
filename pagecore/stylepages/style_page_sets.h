// The style page sets of the "Color && Texture" tab: eight sets, one per kind
// of text style (and one for no text mode), each of one or three groups of
// pages (aspect pages, colour pages, picker and texture pages) of which one
// page per group is shown. Platform-free: the windows and the procedures are
// opaque values here; the tab's procedure creates and shows them.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int {
    STYLE_SET_COUNT = 8,
    STYLE_SET_GROUPS = 4,
    STYLE_GROUP_PAGES = 8,
    STYLE_SET_NAME_BYTES = 30,
    STYLE_SET_NAME_FIRST = 560,  // strings 560-565 name sets 2-7
    STYLE_FIRST_EDGE = 1,        // the fragment edge page's first current edge
};

// The sets.
enum : int {
    STYLE_SET_NONE = 0,        // not in a text mode
    STYLE_SET_STANDARD = 1,
    STYLE_SET_TEN_EDGES = 2,
    STYLE_SET_EMBELLISHED = 3,
    STYLE_SET_EDGE_OVER_FACE = 4,
    STYLE_SET_SHEEN = 5,
    STYLE_SET_NEON = 6,
    STYLE_SET_RECESSED = 7,
};
// The groups.
enum : int { STYLE_GROUP_ASPECT = 0, STYLE_GROUP_COLOUR = 1, STYLE_GROUP_PICKER = 2 };
// Colour layers of the extended style (the low byte of a colour kind word).
enum : int {
    STYLE_LAYER_FACE = 0, STYLE_LAYER_EDGE = 1, STYLE_LAYER_DEPTH = 2, STYLE_LAYER_SHADOW = 3,
    STYLE_LAYER_OUTLINE_EDGE = 4, STYLE_LAYER_BODY_DEPTH = 5,
};

// The dialog procedure of a page, opaque here.
typedef void* StylePageProcedure;

struct StylePageEntry {
    void* window;                  // NULL until the set is built
    StylePageProcedure procedure;  // NULL: no procedure yet, the page is not made
    const char* templateName;
    int32_t colourPage;            // group 0: the index of its group-1 page
    int32_t currentEdge;           // the fragment edge page of set 2: 1-11
};
struct StylePageGroup {
    StylePageEntry entries[STYLE_GROUP_PAGES];
    int32_t current;
    int32_t count;
    int32_t layer;                 // group 0 only: the layer the colour pages edit
};
struct StylePageSet {
    StylePageGroup groups[STYLE_SET_GROUPS];
    int32_t groupCount;
    int32_t built;
    int32_t shown;
};

// The table (eight sets). Empty until StylePagesInitTable.
StylePageSet* StylePageSets();
// Fills the table once per process; later calls do nothing. procedureFor gives
// the procedure of a template name (NULL for a page whose procedure is not
// there: that page is left out when a set is built).
void StylePagesInitTable(StylePageProcedure (*procedureFor)(const char* templateName));
bool StylePagesTableFilled();
// The set with that number, or NULL.
StylePageSet* StylePagesSet(int set);

// The set for the page's state: 0 outside text modes and without a caret
// element, 1 for the standard style, else by the element's style kind.
int StylePagesSetOf(LAYOUT_REC* page, TE_RECORD* caret);
// The set of an extended style kind (low 4 bits of the style record's byte 0).
int StylePagesSetOfKind(int styleKind);

// The colour kind word the colour pages of the set address: the group-0 layer,
// and for set 2's edge layer the fragment edge page's current edge above it.
uint32_t StylePagesKindWord(int set);
// The group-1 index of the colour page for the set's current layer.
int StylePagesColourPageIndex(int set);
// The index of an entry by template name within a group, -1 when none.
int StylePagesFind(int set, int group, const char* templateName);

// Next (forward) or previous page of a group: the first candidate with a
// window becomes current. False when there is none (nothing changed).
bool StylePagesStep(int set, int group, bool forward);
// Makes a page of a group current; false (and nothing changed) when the group
// or the page is outside the set or the page has no window.
bool StylePagesSelect(int set, int group, int page);

// The set, group and index of a page window; false when it is none of them.
bool StylePagesLocate(const void* window, int* set, int* group, int* index);

// The tab is gone: every set unbuilt and unshown, every page window forgotten.
void StylePagesForgetWindows();

// The six set names, 30 bytes each (sets 2-7), loaded once through load
// (string id, buffer of STYLE_SET_NAME_BYTES).
void StyleSetNamesLoad(void (*load)(int id, char* buffer, int size));
const char* StyleSetNames(int set);  // "" for sets 0 and 1 or before loading
