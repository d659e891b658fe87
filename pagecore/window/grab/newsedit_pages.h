// The NewsEdit pages: a list of ready-made lines kept in the engine's name
// buffer (filled when the page opens, written back when it closes), the name
// table of the current text element, and the tag page that names elements.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "layout_rec.h"

enum : int32_t { NEWSEDIT_BUFFER_BYTES = 131000, NEWSEDIT_TEXT_BYTES = 260, NEWSEDIT_ITEM_CHARS = 80 };

extern "C" {
intptr_t PageNewsEditProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t PageNewsEditAltProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}

// Writes names into buffer as zero-terminated names ended by an empty name:
// every whole name that fits, in order (a name that does not fit ends the
// list). The bytes used.
int32_t NewsEditPackNames(const std::vector<std::string>& names, char* buffer, int32_t size);
// The names of such a buffer (up to its empty name or its end).
std::vector<std::string> NewsEditUnpackNames(const char* buffer, int32_t size);
// The engine's name buffer's names (empty before the first close).
std::vector<std::string> NewsEditStoredNames();
void NewsEditForgetNames();

// The tag list callback: adds the description's name (byte 4) to the list
// when its kind (byte 260) is 0 or 1 and the name is not empty.
int32_t NewsEditAddTagName(void* list, void* description);
// The caret element's text (at most 130 characters, leading tabs skipped) in
// the name lists' edit field; the tag form selects the element's tag.
void NewsEditShowCurrentText(LAYOUT_REC* page);
// The table of a news-edit index shown in the open page (-1: the current one).
void NewsEditShowTable(int index, int flag);
// The open NewsEdit form and tag page (NULL when none).
void* NewsEditPage();
void* NewsEditTagPage();
