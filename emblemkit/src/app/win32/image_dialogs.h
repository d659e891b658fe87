// The paint view's modal dialogs: Image and Canvas Size and New Image.
#pragma once
#include <windows.h>

#include "image_size_rules.h"

// Runs template 30110 over the request, which the dialog keeps up to date while
// the user edits. 1 when confirmed with OK (with "Resize Image" set the anchor
// is then 0), else 0 (also for a missing argument); after Cancel the request
// holds the values read at that moment.
int ShowImageCanvasSizeDialog(HINSTANCE module, HWND owner, PaintResizeRequest* request, uint32_t options);

// Runs template 30109 over the record. True on OK, with red and blue of the
// colour exchanged; false on Cancel or for a missing argument.
bool ShowNewImageDialog(HINSTANCE module, HWND owner, NewImageRecord* record);
