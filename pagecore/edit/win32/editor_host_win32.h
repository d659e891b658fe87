// The engine DLL's editor host: the editor's requests carried to the engine's
// windows and to the window layer.
#pragma once
#include <stdint.h>

#include "editor_host.h"

// Operations of the window layer the host hands the editor's requests to.
// The window layer fills every entry at its start (the engine checks them);
// which pages scroll sideways is the editor host's own rule (crawl pages).
struct EditorWindowLayer {
    int (*invertRegion)(int x, int y, int width, int height, int slot, int kind, int pageCoords, int toggle,
                        int drawNow);
    void (*removeOverlay)();
    void (*drawOverlayGuides)(int on);
    void (*drawOutlinePolygon)(const int32_t* xy, int count, int closed, int smoothed);
    void (*setScrollOrigin)(LAYOUT_REC* page, int x, int y);
    void (*setEventType)(LAYOUT_REC* page, int type, int flag);
    void (*resetWindowAndSpeed)(LAYOUT_REC* page);
    struct WrenImage* (*ensureBackImage)(LAYOUT_REC* page);
};
EditorWindowLayer& EditWindowLayer();

// The selection highlight and the rubber band are inverted onto the view, not
// kept in the page image: a paint of the page image (dc, clipped to what it
// painted) removes them there, so they are inverted again on top, and inverting
// them back later leaves nothing behind.
void EditRepaintInvertedOverlays(void* dc);

// The tool panel dialog whose child buttons are the tools (ids 1115-1131); NULL none.
void EditSetToolPanel(void* window);
void* EditToolPanel();
// The tracking loop of a style drag (the toolkit's, with the drag cursor): the
// acceptance test runs in the move callback on the window under the pointer;
// the window it took when the button was released, or NULL.
void* EditTrackStyleDrag(int (*accept)(void* window));

// Packs the style transfer source with a sample picture into a scrap-book entry
// (kind 11 for slots 8-31, 12 for slots 0-7) and adds it; 1 when added. When
// the sample cannot be made, message 2780 "Style copy failed." is shown: 0.
int EditSendStyleToScrapBook(LAYOUT_REC* page, void* owner);
// The sample renderer the scrap-book entry takes its picture from: a packed
// DIB in a global block, or NULL when it fails. Returns the previous one.
typedef void* (*EditStyleSampleFn)(LAYOUT_REC* page, int slot, int drawStyle);
EditStyleSampleFn EditSetStyleSampleRenderer(EditStyleSampleFn render);
// 1 once a renderer other than the built-in placeholder is installed.
int EditStyleSampleRendererInstalled();

// Resource name of the default editing cursor.
#define EDIT_CURSOR_RESOURCE "EDITCURSOR"
