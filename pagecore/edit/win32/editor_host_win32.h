// The engine DLL's editor host: the editor's requests carried to the engine's
// windows and to the window layer.
#pragma once
#include <stdint.h>

#include "editor_host.h"

// Operations of the window layer the host hands the editor's requests to.
// The window layer fills them as its parts are built; an entry left NULL
// falls back to the base behaviour of EditorHost (no marker drawn, the render
// origin set without scroll bars, pTYPE set, no back image).
struct EditorWindowLayer {
    int (*invertRegion)(int x, int y, int width, int height, int slot, int kind, int pageCoords, int toggle,
                        int drawNow);
    void (*removeOverlay)();
    void (*drawOverlayGuides)(int on);
    void (*drawOutlinePolygon)(const int32_t* xy, int count, int closed, int smoothed);
    void (*setScrollOrigin)(LAYOUT_REC* page, int x, int y);
    int (*horizontalScrolling)(LAYOUT_REC* page);
    void (*setEventType)(LAYOUT_REC* page, int type, int flag);
    void (*resetWindowAndSpeed)(LAYOUT_REC* page);
    struct WrenImage* (*ensureBackImage)(LAYOUT_REC* page);
};
EditorWindowLayer& EditWindowLayer();

// The tool panel dialog whose child buttons are the tools (ids 1115-1131); NULL none.
void EditSetToolPanel(void* window);
void* EditToolPanel();
// Resource name of the default editing cursor.
#define EDIT_CURSOR_RESOURCE "EDITCURSOR"
