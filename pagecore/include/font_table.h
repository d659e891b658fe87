// The engine font table: the font library's fonts in the engine's order, the
// lookups between font codes, names and table positions, the font selected for
// a page's text, display names and the byte/16-bit text conversions.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "layout_rec.h"

#pragma pack(push, 1)
// One font of the table (128 bytes, also the record of the font cache).
struct FontTableEntry {
    int16_t position;         // its index in the sorted table
    uint16_t code;            // the library's code (kind 1), 0xFFFF for other kinds
    uint16_t kind;
    char name[114];
    uint8_t rightToLeft;
    uint8_t arabic;
    uint8_t glyphProcessing;
    uint8_t reserved;
    int16_t metric1, metric2;  // ascent and descent, font units (last measured)
};
#pragma pack(pop)
static_assert(sizeof(FontTableEntry) == 128);
static_assert(offsetof(FontTableEntry, name) == 6 && offsetof(FontTableEntry, rightToLeft) == 120 &&
              offsetof(FontTableEntry, metric1) == 124);

enum : uint16_t { FONT_CODE_NONE = 0xFFFF };
enum : int { FONT_KIND_LIBRARY = 1, FONT_KIND_OTHER = 5, FONT_LIST_MAX = 16 };

// The engine's start mode as the table reads it: with bit 0 set a library
// without fonts is reported (set when the engine starts; 1 by default). The
// other settings of the table (UseOnlyGLWFonts, GlyphProcessing, the
// right-to-left and Arabic lists) come from the engine settings.
int& FontTableStartMode();
// Points the record layer's font hooks (CgFontHooks) at this table; done when
// the engine loads.
void FontTableInstallHooks();
// The platform's test of a lead byte of double-byte text (the DLL installs it).
void FontTableSetLeadByteTest(int (*isLeadByte)(uint8_t));
// 1 when b is a lead byte of the active code page (0 without a test).
int FontTableIsLeadByte(uint8_t b);

// The table (NULL and 0 while it is not built) and its valid flag.
FontTableEntry* CgFontTable();
int CgFontTableCount();
int CgFontTableValid();

// The work files the table's start-up opens afresh once it is built: the font
// cache (with the table's count) and the rendered-sample cache, whose check
// value follows the table. Filled by the engine window; NULL entries are skipped.
struct FontTableCacheHooks {
    void (*fontCacheOpen)(int32_t records);
    void (*sampleCacheOpen)();
};
FontTableCacheHooks& FontTableCaches();

// Library and table.
int FontLibraryOpen(const char* fontFile, void* instance, int buildTable);  // 1 when the library is open
int32_t FontLibraryClose();
int FontTableBuild(void* instance);  // 0 when the table holds a font, else 1
void FontTableFree();

// Lookups.
int FontLookupIndex(LAYOUT_REC* page, const char* name, int16_t code);
int FontFindIndex(const char* name, int16_t code);
int FontNameEquals(const char* a, const char* b);
int FontIsRightToLeft(LAYOUT_REC* page, int16_t code);
int FontIsArabic(LAYOUT_REC* page, int16_t code);
int FontUsesGlyphProcessing(LAYOUT_REC* page, int codeOrIndex, int indexGiven);
int16_t FontIndexToCode(LAYOUT_REC* page, int index);

// Selection of a library font for a page's text element (NULL: none).
int FontSelectForElement(LAYOUT_REC* page, int16_t code, const TE_RECORD* te);
LayoutWorkBlock* LayoutForgetSelectedFont(LAYOUT_REC* page);
// Closes the font selected for a work block and forgets the selection (when a
// work block is released).
void FontReleaseSelection(LayoutWorkBlock* block);
// The selected size code and style of a work block's font (0 when none).
int FontSelectedSize(const LayoutWorkBlock* block);
int FontSelectedStyle(const LayoutWorkBlock* block);

// Names.
char* FontGetDisplayName(int index, int withNumber, char* buffer);  // buffer of 128
char* TextStripSpaces(char* destination, const char* source);
char* FontNameForCompare(char* buffer, const char* name);           // buffer of 128
int FontInRightToLeftList(int position);
int FontInArabicList(int position);

// Text conversions.
char* TextFromWideChars(uint16_t* text);
uint16_t* TextToWideChars(const char* text);
uint32_t TextParseDecimal16(const uint16_t* text, const uint16_t** end);
