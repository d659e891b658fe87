/*
 * Keeps one shared table of control names for tool codes 1 to 14; a name set here shows up in
 * later lookups.
 */
#include "edit/panel_tool_table.h"

#include <cstring>

namespace {

PanelControlEntry g_table[] = {
    {"Rectangle", 1},        {"Oval", 2},        {"Arc", 3},
    {"Wedge", 4},            {"Round-corner Rectangle", 5},
    {"Clipped-corner Rectangle", 6},             {"Round Rectangle", 7},
    {"Horizontal Panel", 8}, {"Vertical Panel", 9},
    {"Polygon", 10},         {"Spline Curve", 11}, {"Logo", 12},
    {"Text in a Box", 13},   {"Text on a Spline", 14},
};

PanelControlEntry* entryOf(int kind) {
    for (PanelControlEntry& e : g_table)
        if (e.toolCode == kind) return &e;
    return nullptr;
}

}  // namespace

const PanelControlEntry* PanelFindControlEntry(int code) {
    // Only the low four bits count, so 18 finds code 2; 0 and 15 have no entry and get the first
    // one.
    const PanelControlEntry* e = entryOf(code & 15);
    return e ? e : &g_table[0];
}

int PanelSetControlName(int kind, const char* name) {
    PanelControlEntry* e = entryOf(kind);
    if (!e || !name) return 0;
    std::strncpy(e->name, name, sizeof e->name - 1);
    // strncpy writes no terminator when the name fills the space, so longer names are cut here.
    e->name[sizeof e->name - 1] = 0;
    return 1;
}
