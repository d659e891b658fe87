// The procedures of the extended style's page templates.
#include <cstring>

#include "stylepages/win32/ext_pages.h"

// Finds the dialog procedure for a page template by comparing exact, case-sensitive names in a
// small table. Several templates share a procedure, such as DEPTH's neighbours NEWEDGE and
// EDGEWITHFRAGMENTS, and an unknown name gives null.
DLGPROC StyleExtPageProcedure(const char* name) {
    struct Entry {
        const char* name;
        DLGPROC procedure;
    };
    static const Entry kPages[] = {
        {"NEWEDGE", PageEdgeProc},           {"EDGEWITHFRAGMENTS", PageEdgeProc}, {"SHEENEDGE", PageSheenEdgeProc},
        {"DEPTH", PageDepthProc},            {"SECONDEDGE", PageSecondEdgeProc}, {"SECONDSHADOW", PageSecondEdgeProc},
        {"NEWSHADOW", PageShadowProc},       {"STDTEXTPIC2", PageTextureProc},
        {"NEWCOLORSELECT", PageColourSelectProc}, {"COLORSELECTRAMP", PageColourSelectProc},
        {"SHADOWSELECT", PageColourSelectProc},   {"COLORSELECTBLANK", PageColourSelectProc},
        {"NEWCOLORPICK", PageColourPickerProc},   {"COLORPICKBLANK", PageColourPickerProc},
    };
    // Tested first because strcmp must not be given a null pointer.
    if (!name) return nullptr;
    for (const Entry& e : kPages)
        if (std::strcmp(e.name, name) == 0) return e.procedure;
    return nullptr;
}
