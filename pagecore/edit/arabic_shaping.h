// Contextual shaping of Arabic text typed in an 8-bit Arabic font: each
// letter takes the form (isolated, initial, medial, final) its neighbours call
// for. Every form of a letter maps back to its row, so shaping shaped text
// again gives the same text. Characters are stored in display order, left to
// right: the letter read before a character is the one stored after it.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

enum : int { ARABIC_ROWS = 43 };
enum ArabicJoin : uint8_t { ARABIC_JOINS_BOTH = 0, ARABIC_JOINS_BEFORE = 1, ARABIC_JOINS_NONE = 2 };
struct ArabicFormRowEntry {
    uint8_t isolated, initial, medial, final;
    ArabicJoin joins;
};
// The table, one row per letter or sign.
extern const ArabicFormRowEntry kArabicForms[ARABIC_ROWS];

// The row holding code, or -1 (codes above 255 have none).
int ArabicFormRow(int code);
// 1 for -1 and for rows that never join (the space).
int ArabicJoinsNone(int row);
// 1 for rows that join only the letter read before them (never for -1).
int ArabicJoinsRightOnly(int row);

// Shapes n codes in place, one value per character; codes without a row
// stay as they are.
void ArabicShapeCodes(uint16_t* codes, int n);
// Shapes 8-bit text of *length bytes in place and ends it with a zero byte;
// returns the length, which does not change.
int ArabicShapeString(char* text, int* length);

// Overwrites the codes of the current element's characters, first to last,
// with the given text's codes (8-bit text, widened, when given, else the
// 16-bit text), as many as the text holds up to its zero and no more; the
// cursor is kept and the run at the cursor marked dirty.
void TextSetElementChars(LAYOUT_REC* page, const char* text8, const uint16_t* text16);

// Reshapes the current text element when its font (or one of its runs' fonts)
// is an Arabic font: its area is rendered, its characters (at most 127) shaped
// and written back, and the area rendered again; the cursor is kept. 1 when
// reshaped, 0 for text that is not Arabic (left alone, nothing rendered).
int TextShapeArabic(LAYOUT_REC* page);
