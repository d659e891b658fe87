// Copying the characters of a text element out, with their attributes.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { CHAR_TRANSFER_BYTES = 98 };
enum : int { CHARS_SKIP_TABS = 1, CHARS_KEEP_ZEROS = 2 };

// Copies at most max - 1 codes of te into out and ends them with a zero; with
// records, 98-byte character records (code, the governing 32 attribute bytes,
// the element's colour record or zeros) go with the codes. Returns the number
// of characters copied, without the terminating zero.
int TextGetElementChars(LAYOUT_REC* page, TE_RECORD* te, uint16_t* out, uint8_t* records, int max, int flags);
