// Character sets of a page's local font codes (the work block's table) and of
// locales and keyboard layouts.
#pragma once
#include <stdint.h>

#include "layout_rec.h"

// 0 for a global code; 0x1040000 for slot 0; else (character set << 16 | code page) << 8.
uint32_t FontCodeToCharsetFlags(const LayoutWorkBlock* block, int16_t code);
// The slot (1-15) holding the pair, else the next free one (filled), else 0.
int FontCharsetSlot(LayoutWorkBlock* block, int charSet, int codePage);
// A local code with the slot bits of the pair (slot 0 for an unknown character set).
int16_t FontCodeForCharacter(LayoutWorkBlock* block, int16_t code, int charSet, int codePage);
// The character set (1 when unknown) and code page (0) of a locale's default ANSI code page.
int LocaleCharsetIndex(uint32_t locale);
int LocaleCharsetIndexAlt(uint32_t locale);
void FontCharsetSlotsFromKeyboards(LayoutWorkBlock* block);
void TextCharsetForInput(LayoutWorkBlock* block, uint16_t character, int16_t* outCharSet, int16_t* outCodePage);
