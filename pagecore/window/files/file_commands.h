// Room files/: the file dialogs, the File menu's import and export commands,
// and the layout list of the control window with its cache files.
//
// The File menu's import and export commands (reached through the command
// handler's file-command seam) and the state they keep between dialog and work.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// 110, 111, 113, 114, 116, 118, 119, 174, 1214, 1228, 1229, 1235; always 1.
intptr_t CgFileCommand(LAYOUT_REC* page, void* window, uint32_t id, intptr_t lParam);
// The filter index chosen in the last layout save dialog (2: "Version 3.5 Layout").
uint16_t& CgLayoutFilterChoice();
// Set while "Export Image" renders the page.
int16_t& CgExportInProgress();

// The news-edit page's list (another part of the engine); NULL entries do nothing.
struct FileCommandHooks {
    void (*newsEditShowTable)(int index, int flag);
    void (*focusNewsEditText)();  // the focus to control 1420 of the news-edit page
};
FileCommandHooks& CgFileCommandHooks();

// The frame image handed to the image manager and a new thumbnail asked for.
void CgFrameImageChanged(LAYOUT_REC* page);
