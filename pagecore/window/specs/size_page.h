// The "Size && Attributes" page of the specs window: the host page 11092 with
// its text form ("NewTextTypeSpec") and graphic form (11089), and the helpers
// it shares with the edge style page.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

intptr_t PageTypeSpecsProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The commands of the style, key-mix, shadow, direction, edge and bevel controls.
intptr_t PageTypeSpecsApply(LAYOUT_REC* page, void* window, uintptr_t wParam, intptr_t lParam);
// Button 1579 of the dialog shows the picture of the chosen shadow direction.
void TypeSpecsShowShadowBitmap(void* dialog);
// The three edge-attribute combo boxes (1509, 2038, 2039).
void EdgeAttrCombosApply(LAYOUT_REC* page, void* dialog, uintptr_t wParam, intptr_t lParam);
void EdgeAttrCombosShow(LAYOUT_REC* page, void* dialog);

// What the page holds between messages (tests).
struct TypeSpecsState {
    void* host;
    void* textForm;
    void* graphicForm;
    int built;
    int loading;
    int constrain;     // the Width positioner shows the percentage of the height
    int styleIndex;    // 0 none, 1-11 the extended styles
    int keyMix;
    int shadowKind;    // 0 Drop, 1 Offset, 2 Extrude, 3 Soft
    int softness;      // 0-29
    int direction;     // 0-7
    int edgeKind;      // 0-3
    int secondEdge;
    void* accelerators;
};
TypeSpecsState& TypeSpecsPage();
// Fills the command handler's seams for the page (which form shows, the
// attribute windows' refresh); the seams' earlier entries still run first.
void TypeSpecsInstallHooks();
// The size page and the view page load the current element again (part of the
// attribute windows' refresh).
void TypeSpecsRefreshPages();
// The form of the current editing mode.
void* TypeSpecsCurrentForm();
