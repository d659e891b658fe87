// Style slots: filling a slot from the selection or another slot, copying
// colour parts between slots and colour records, and the style transfer
// record that carries a slot through the scrap book between pages, engines
// and programs.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

enum : int {
    STYLE_RECORD_CODE = 1192,
    STYLE_RECORD_VERSION = 1,
    STYLE_FONT_NAME_BYTES = 862,
    STYLE_SOURCE_SWATCH = 39,  // the current element's own look (control 1040)
};
// Parts masks: bits 0-2 the colour parts 0-2, bit 3 the attribute bytes.
enum : int { STYLE_PARTS_COLOURS = 7, STYLE_PARTS_ATTRIBUTES = 8, STYLE_PARTS_ALL = 15 };

#pragma pack(push, 1)
// The style transfer record (1,192 bytes, little-endian): the draw half for
// draw styles, the text half for text styles.
struct StyleTransferRecord {
    uint16_t code;                      // 0: 1192
    uint16_t version;                   // 2: 1
    uint16_t mode;                      // 4: editor mode of the source (1 or 2 text, 4 object)
    RGBX drawColour[2][3];              // 6: row, part
    int16_t drawWhere[2][3];            // 30
    int16_t drawAngle[3];               // 42
    uint16_t drawTextureMap[3];         // 48
    GE_RECORD drawAttributes;           // 54
    RGBX textColour[3][3];              // 86: row, part
    int16_t textWhere[3][3];            // 122: row 2 the texture-map indices
    int16_t textAngle[3];               // 140
    TE_RECORD textAttributes;           // 146
    char fontName[STYLE_FONT_NAME_BYTES];  // 178: for a page font (negative txFont)
    uint8_t style[STYLE_REC_BYTES];     // 1040: with txNewStyle / bit 2 of the draw byte 7
};
#pragma pack(pop)
static_assert(sizeof(StyleTransferRecord) == 1192);
static_assert(offsetof(StyleTransferRecord, drawColour) == 6 && offsetof(StyleTransferRecord, drawWhere) == 30 &&
              offsetof(StyleTransferRecord, drawAngle) == 42 && offsetof(StyleTransferRecord, drawTextureMap) == 48 &&
              offsetof(StyleTransferRecord, drawAttributes) == 54 && offsetof(StyleTransferRecord, textColour) == 86 &&
              offsetof(StyleTransferRecord, textWhere) == 122 && offsetof(StyleTransferRecord, textAngle) == 140 &&
              offsetof(StyleTransferRecord, textAttributes) == 146 && offsetof(StyleTransferRecord, fontName) == 178 &&
              offsetof(StyleTransferRecord, style) == 1040);

// The transfer source: a slot 0-31 or STYLE_SOURCE_SWATCH.
void EditSetStyleTransferSlot(int slot);
int EditGetStyleTransferSlot();

// Fills the record's header and text half from the transfer source; returns
// the text slot number (-1 when the source has nothing to give).
int EditGetStyleTransferRecord(LAYOUT_REC* page, StyleTransferRecord* record);
// Fills the record's header and draw half from the transfer source (object
// mode); returns the draw slot index 0-31 (-1 when there is nothing to give).
int EditGetDrawStyleTransferRecord(LAYOUT_REC* page, StyleTransferRecord* record);
// Stores a received record of size bytes into slot 0-31 and redraws its users.
// Refused (0) when shorter than a record, for another code or version, a slot
// out of range, or a text record in object mode and the reverse. The record's
// cell links, which name cells of another page, are cleared. 1 when stored.
int EditPutStyleTransferRecord(LAYOUT_REC* page, int slot, const void* record, size_t size);

// Fills slot target from slot *source, or (source NULL) from the selection,
// copying the colour parts and (mask bit 3) the attributes in mask.
void EditStyleFromSelection(LAYOUT_REC* page, int target, const int* source, int mask);
// Copy colour parts between slot tables (slot numbers 0-31) and colour
// records: a NULL record stands for the slot's columns.
void EditCopyTextStyleParts(LAYOUT_REC* page, COLOR_RECORD* destination, const COLOR_RECORD* source,
                            int destinationSlot, int sourceSlot, int mask);
void EditCopyDrawStyleParts(LAYOUT_REC* page, COLOR_RECORD* destination, const COLOR_RECORD* source,
                            int destinationSlot, int sourceSlot, int mask);
