// The arithmetic of the colour edit page and the background page: percent and
// angle units, the texture word of the controls, the backdrop pattern byte and
// the rules that keep the gradient start above its end.
#pragma once
#include <stdint.h>

// Transparency and gradient positions are stored 0-255 and shown in percent.
int ColourPercentToByte(int percent);  // x 2.55: down below 127.5, up from 127.5
int ColourByteToPercent(int value);    // x 100 / 255
// The byte to store for a shown percent: the byte it was shown for while the
// operator has not moved it, so a refresh and an apply change nothing.
int ColourPercentKeep(int shown, int shownThen, int storedThen);
// The angle positioner shows half the stored angle.
inline int ColourAngleShown(int stored) { return stored / 2; }
inline int ColourAngleStored(int shown) { return shown * 2; }

// Part of a colour: first, second, both.
enum : int { COLOUR_PART_TOP = 0, COLOUR_PART_BOTTOM = 1, COLOUR_PART_SOLID = 2 };
// "SOLID" only while both parts agree; "TOP" when they differ under "SOLID".
int ColourPartSettle(int part, bool partsEqual);

// The texture controls of the colour edit page.
struct ColourTextureControls {
    bool tint, invert, video, sized;
    int composite;  // combo item 0-4: none, red, blue, green, alpha
    int mapping;    // the checked mapping button 0-3 (object, object's left edge, top edge, screen)
};
// The word of the controls with the texture index of keep (bits 0-5); a sized
// texture is mapped to the object.
uint32_t ColourTextureWord(uint32_t keep, const ColourTextureControls& c);
ColourTextureControls ColourTextureRead(uint32_t word);
// The texture dialog's result as bits 0-5; bits 6-15 of word kept.
inline uint32_t ColourTextureWithIndex(uint32_t word, int result) {
    return (word & 0xFFC0u) | (uint32_t(result) & 0x3Fu);
}

// Gradient positions after editing one of them (percent): the start never
// falls below the end; constrained, both move together.
struct GradientPair {
    int start, end;
};
GradientPair GradientEdit(GradientPair shown, bool editingStart, bool constrain);

// The backdrop pattern byte: group x 10 + (size - 1), groups 0-23, sizes 1-10.
enum : int { PATTERN_GROUPS = 24, PATTERN_BUTTONS = 4 };
// The group shown for a stored byte (bytes past the last group show the last).
int PatternGroupOf(int byte);
inline int PatternSizeOf(int byte) { return byte % 10 + 1; }
int PatternByte(int group, int size);
// The byte to store for the shown group and size: the stored byte while it
// still reads as them, so an out-of-range byte survives until changed.
int PatternByteWrite(int stored, int group, int size);
// The first group of the buttons' line that holds group.
inline int PatternLineOf(int group) { return group / PATTERN_BUTTONS * PATTERN_BUTTONS; }
