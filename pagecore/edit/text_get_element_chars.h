// Copying the characters of a text element out, with their attributes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

#pragma pack(push, 1)
// One character with the attributes that govern it (98 bytes): the undo
// records, the engine's text clipboard, the page text export and the word wrap
// carry characters in this form.
struct CharTransferRecord {
    uint16_t code;             // 0
    TE_RECORD attributes;      // 2: the attribute run of the character
    COLOR_RECORD colour;       // 34: the element's colour record, or zeros
};
#pragma pack(pop)
static_assert(sizeof(CharTransferRecord) == 98);
static_assert(offsetof(CharTransferRecord, attributes) == 2 && offsetof(CharTransferRecord, colour) == 34);

enum : int { CHAR_TRANSFER_BYTES = 98 };
enum : int { CHARS_SKIP_TABS = 1, CHARS_KEEP_ZEROS = 2 };

// Copies at most max - 1 codes of te into out and ends them with a zero (a
// copied zero code counts as the end); max 1 gives the zero alone, max 0
// writes nothing. With records, a 98-byte CharTransferRecord goes with each
// code (records are written only together with codes). Flags: CHARS_SKIP_TABS
// leaves tabs out; CHARS_KEEP_ZEROS copies zero codes too, one of width -1 as
// a line feed (10). Returns the number of characters copied, without the zero.
int TextGetElementChars(LAYOUT_REC* page, TE_RECORD* te, uint16_t* out, uint8_t* records, int max, int flags);
