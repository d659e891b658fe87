// Element colour access: one addressing scheme over every colour of a page.
//
// A colour kind picks the colour, an operation one attribute of it:
//   65535            the page backdrop (element ignored)
//   0, 1, 2          text face, edge, shadow (element: a text element or run)
//   3 .. 9999        graphic colours (element: a graphic element); only 3-5
//                    address a colour, other kinds address none
//   6, 7, 8          in colour and texture lookups: the graphic-style colours
//                    of a text element
//   10000 .. 10002   a colour record by its id (the id stands in the element
//                    argument)
// Bit 31 of a kind keeps the operation on the page tables: colour and style
// records are neither used nor created.
//
// Every access is bounded: a style slot outside 0-31, a record slot outside
// 0-2 or a style-record colour that does not lie inside its 152 bytes
// addresses no colour (lookups give NULL, getters 0, setters write nothing).
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : uint32_t {
    COLOUR_KIND_BACKDROP = 65535,
    COLOUR_KIND_TABLES_ONLY = 0x80000000u,
    COLOUR_KIND_CRID = 10000,
};

// The element argument of a colour-record kind (10000-10002).
inline void* ColourRecordIdArg(int16_t crid) { return reinterpret_cast<void*>(intptr_t(crid)); }

// 0 for the backdrop, txCGroup for kinds 0-2, gCode - 1 otherwise.
int ElementStyleSlot(const void* element, uint32_t kind);

int LayoutGetNewseditIndex(LAYOUT_REC* page, TE_RECORD* te);
void LayoutSetNewseditIndex(LAYOUT_REC* page, TE_RECORD* te, int index);

// Pointer to the 4-byte colour of part (part & 1), NULL when none. Outputs may be NULL.
RGBX* LayoutGetColorEntry(LAYOUT_REC* page, void* element, uint32_t kind, int part, int32_t* red, int32_t* green,
                          int32_t* blue, int mark);
// part 0, 1, or 2 for both.
void LayoutSetColorRGB(LAYOUT_REC* page, void* element, uint32_t kind, int part, int red, int green, int blue);
int LayoutGetColorXpar(LAYOUT_REC* page, void* element, uint32_t kind, int part);
void LayoutSetColorXpar(LAYOUT_REC* page, void* element, uint32_t kind, int part, int value);

// Positions without their storage bias. Returns 1 when the colour exists (the
// outputs are then written), else 0. Setter: a negative value leaves its position.
int LayoutGetColorWhere(LAYOUT_REC* page, void* element, uint32_t kind, int* start, int* end);
void LayoutSetColorWhere(LAYOUT_REC* page, void* element, uint32_t kind, int start, int end);
int LayoutGetColorWhereExt(LAYOUT_REC* page, void* element, uint32_t kind, int* start, int* end);
void LayoutSetColorWhereExt(LAYOUT_REC* page, void* element, uint32_t kind, int start, int end);

int LayoutGetColorAngle(LAYOUT_REC* page, void* element, uint32_t kind);
void LayoutSetColorAngle(LAYOUT_REC* page, void* element, uint32_t kind, int angle);
int LayoutGetColorKind(LAYOUT_REC* page, void* element, uint32_t kind);
void LayoutSetColorKind(LAYOUT_REC* page, void* element, uint32_t kind, int fillKind);
int LayoutGetColorCycle(LAYOUT_REC* page, void* element, uint32_t kind);
void LayoutSetColorCycle(LAYOUT_REC* page, void* element, uint32_t kind, int cycle);
int LayoutGetColorTexture(LAYOUT_REC* page, void* element, uint32_t kind);
void LayoutSetColorTexture(LAYOUT_REC* page, void* element, uint32_t kind, int index);
// The stored angle word (fill kind bit 0, angle bits 1-8, cycle bits 9-15);
// for the backdrop the bkDropColorAngle word. found (may be NULL) tells whether
// the colour exists.
int LayoutGetColorAngleWord(LAYOUT_REC* page, void* element, uint32_t kind, int* found);

void LayoutCopyColorValues(LAYOUT_REC* page, void* element, int fromKind, int toKind);
void LayoutCopyColorTexture(LAYOUT_REC* page, void* element, int fromKind, int toKind);
void LayoutCopyColorWhere(LAYOUT_REC* page, void* element, int fromKind, int toKind);
void LayoutCopyColorAngle(LAYOUT_REC* page, void* element, int fromKind, int toKind);

// Extended-style colours of a text element. Kind word: low byte the kind,
// high byte h: 0 the part argument, 1-5 part h - 1 of the low-byte kind, 6-10
// part h - 6 of kind 2, 11 the colour at byte 98 of the style record.
int LayoutGetColorAngleExt(LAYOUT_REC* page, void* element, uint32_t kindWord);
void LayoutSetColorAngleExt(LAYOUT_REC* page, void* element, uint32_t kindWord, int angle);
// Packed red | green << 8 | blue << 16; 0 when no colour.
uint32_t LayoutGetColorRGBExt(LAYOUT_REC* page, void* element, uint32_t kindWord, int part, int32_t* xparOut);
int LayoutGetColorXparExt(LAYOUT_REC* page, void* element, uint32_t kindWord, int part);
// On the governing run of the current text element's caret.
void LayoutSetColorRGBExt(LAYOUT_REC* page, uint32_t kindWord, int part, uint32_t rgb);
void LayoutSetColorXparExt(LAYOUT_REC* page, uint32_t kindWord, int part, int xpar);
// The stored start and end of a layer written as given (kinds 0-2 with their
// bias: start 192 and end 64 are the zero positions); which: 1 start, 2 end.
void LayoutSetColorWhereExtExact(LAYOUT_REC* page, void* element, uint32_t kind, int start, int end, int which);
// The colour a kind word and part address on one element (a run), NULL when none.
RGBX* LayoutGetColorEntryExt(LAYOUT_REC* page, void* element, uint32_t kindWord, int part);

// The colour of part (part & 1) as LayoutGetColorEntry finds it, but never
// creating a record (for painting).
RGBX* LayoutFindColorEntry(LAYOUT_REC* page, void* element, uint32_t kind, int part);
