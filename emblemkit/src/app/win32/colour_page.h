// The Color page of the tool-options panel (template 30105): the foreground and
// background swatches with a row of six recent colours, the embedded colour
// picker, the mixing canvas and the scrolling grid of colour chips kept in the
// chips file.
//
// The swatches, the recent row, the picker and the chips hold colours as the
// buttons show them; the context's paint colours have red and blue in the
// opposite byte places, so the context exchanges them (ExchangeRedBlue).
#pragma once
#include <windows.h>

#include <stdint.h>

#include "colour_chips.h"

enum : int {
    kChipFirstButton = 31236, kChipLastButton = 31260, kColourNewChip = 31231, kColourLoadChips = 31232,
    kColourSaveChips = 31233, kColourDeleteChip = 31234, kColourResetChips = 31235, kColourMixer = 31268,
    kColourMixerClear = 31269, kColourPicker = 31482, kColourResetColours = 31731, kColourSwitchColours = 31732,
    kColourBackground = 31733, kColourForeground = 31734, kColourFirstRecent = 31735, kColourLastRecent = 31740,
    kChipScroll = 31741,
};
// The mixing canvas's messages: the context (lParam), clear.
enum : UINT { kMixerSetContext = 2024, kMixerClear = 2025 };
// The picker's messages: show a colour (lParam), the current colour.
enum : UINT { kPickerShowColour = 1124, kPickerColour = 1125 };

inline uint32_t ExchangeRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "COLORMixerWindow" for the module; true when it is registered.
bool RegisterColourMixerClass(HINSTANCE module);

// Swatch colours. The selected one: the background's
// when that swatch is pressed, else the foreground's; 0 without a page.
uint32_t GetSelectedSwatchColour(HWND page);
uint32_t GetForegroundSwatch(HWND page);  // all bits set without a page
uint32_t GetBackgroundSwatch(HWND page);  // 0 without a page
// Sets the pressed swatch, shows the colour in the picker and, with record,
// puts it first in the recent row.
void SetSelectedSwatchColour(HWND page, uint32_t colour, bool record);
// The recent row's six colours, newest first (swatch colours).
void GetRecentColours(HWND page, uint32_t out[kRecentColours]);

// The page's chip list (owned by the page), null without a page.
uint32_t* GetChipList(HWND page);
// Stores a copy, puts the grid back to its top, redraws it and writes the
// chips file; a null list changes nothing.
void SetChipList(HWND page, const uint32_t* list);

// The byte store the pages keep their chips file in (tests give one that
// fails); null puts back the disk.
void SetColourPageChipsStore(ChipsFileStore* store);
