// Small routines the page view, the command handler and the editing code
// share: moving the current element to another layer, restacking and refitting
// box text, redrawing graphics by style, and numbered file names.
// Platform-free; the layer windows are told through EditModeSwitchHooks.
#pragma once
#include <stddef.h>

#include "layout_rec.h"

// Moves the current text element to layer (clamped to 0-9) and makes that
// layer current; nothing when it is the current layer already. The first
// argument is not read.
void EditSetCurrentLayer(int unused, int layer);
// The same for the current graphic element (a text box takes its text along);
// with keep the picks are left as they are.
void EditSetCurrentLayerForGraphic(int unused, int layer, int keep);
// Lines of the current layer stacked below the first by their sizes and
// leading; the current graphic at least as wide as each line, then refitted.
void EditRestackTextLines(LAYOUT_REC* page);
// Every text box of the current layer fitted to its text; the current
// elements are kept.
void RefitTextBoxes(LAYOUT_REC* page);
// Redraws the current graphic (full: at once, else deferred).
void EditRedrawCurrentGraphic(LAYOUT_REC* page, int full);
// Redraws every graphic of every layer that uses draw style slot; with first
// the current one goes first.
void RedrawGraphicsWithStyle(LAYOUT_REC* page, int slot, int first);

// Appends "_n" (none for 0) to the path's name before its extension, a number
// already there ("_1" to "_999") replaced. size: the buffer's bytes. 1 when
// done; 0 with the path unchanged when the numbered name would not fit.
int PathMakeNumbered(char* path, size_t size, int n);
// The extension (as PathGetExtension) and the path's length beside it.
const char* PathGetExtensionAndLength(const char* path, size_t* length);
