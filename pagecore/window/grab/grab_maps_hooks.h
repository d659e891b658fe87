// Room grab/: the frame grab and its image filter dialog, the maps, the layers
// dialog and the NewsEdit pages, with the ids and hooks that tie them to the
// command handler and the host commands.
//
// The maps, the layers dialog, the NewsEdit pages and the frame grab tied into
// the command handler, the host commands and the editor's hooks.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// The dialog commands that open a map or the layers dialog (141, 145, 146,
// 370, 393): 1 with *result when the id was one of them.
int CgMapsLayersCommand(LAYOUT_REC* page, void* window, uint32_t id, intptr_t* result);
// Host command 871: the grab into the host's buffer (a FrameGrabRequest).
intptr_t CgHostFrameGrab(intptr_t request);
// Host command 883's part: the layers dialog's thumbnail of the current layer,
// when the dialog is visible.
void CgIdleLayersPreview(LAYOUT_REC* page);
