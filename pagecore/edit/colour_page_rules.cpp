/*
 * Converts between the values the colour controls show and the bytes and bit words the page
 * stores. The functions keep no state: callers pass the stored value in and store what comes back.
 * Since the conversions round, the keep and write functions hand back the old byte while the shown
 * value is unchanged.
 */
#include "edit/colour_page_rules.h"

#include <algorithm>

int ColourPercentToByte(int percent) {
    percent = std::clamp(percent, 0, 100);
    // In hundredths: 50 % is 12750, the half that goes up.
    const int hundredths = percent * 255;
    // 49 gives 12495 and drops to 124; 50 gives 12750 and rises to 128.
    return hundredths >= 12750 ? (hundredths + 99) / 100 : hundredths / 100;
}

int ColourByteToPercent(int value) { return std::clamp(value, 0, 255) * 100 / 255; }

// Needed because the round trip loses steps: 49 percent stores 124, which shows as 48.
int ColourPercentKeep(int shown, int shownThen, int storedThen) {
    return shown == shownThen ? std::clamp(storedThen, 0, 255) : ColourPercentToByte(shown);
}

int ColourPartSettle(int part, bool partsEqual) {
    if (partsEqual) return COLOUR_PART_SOLID;
    return part == COLOUR_PART_SOLID ? COLOUR_PART_TOP : part;
}

namespace {
// Combo items 1-4 and their bits 9-11.
const uint32_t kComposite[5] = {0, 0xC00, 0xA00, 0x800, 0xE00};
// Mapping buttons 0-3 and their bits 12-13.
const uint32_t kMapping[4] = {0x2000, 0x1000, 0x0000, 0x3000};
}  // namespace

uint32_t ColourTextureWord(uint32_t keep, const ColourTextureControls& c) {
    uint32_t word = keep & 0x3Fu;
    if (c.video) word |= 0x40;
    if (c.tint) word |= 0x80;
    if (c.invert) word |= 0x100;
    if (c.composite > 0 && c.composite < 5) word |= kComposite[c.composite];
    // A sized word carries the bit of mapping 0 whatever c.mapping holds, and so reads back as
    // mapping 0.
    if (c.sized) word |= 0xC000 | 0x2000;
    else if (c.mapping >= 0 && c.mapping < 4) word |= kMapping[c.mapping];
    return word;
}

ColourTextureControls ColourTextureRead(uint32_t word) {
    ColourTextureControls c{};
    c.video = word & 0x40;
    c.tint = word & 0x80;
    c.invert = word & 0x100;
    c.sized = word & 0xC000;
    c.composite = 0;
    // Bit patterns without a combo item, such as 0x200, leave composite at 0.
    for (int i = 1; i < 5; ++i)
        if ((word & 0xE00) == kComposite[i]) c.composite = i;
    for (int i = 0; i < 4; ++i)
        if ((word & 0x3000) == kMapping[i]) c.mapping = i;
    return c;
}

// Unconstrained, the edited value wins and pushes the other: a start lowered to 30 over an end of
// 40 gives 30 and 30.
GradientPair GradientEdit(GradientPair shown, bool editingStart, bool constrain) {
    if (editingStart) {
        if (constrain || shown.start < shown.end) shown.end = shown.start;
    } else if (constrain || shown.end > shown.start) {
        shown.start = shown.end;
    }
    return shown;
}

int PatternGroupOf(int byte) { return std::clamp(byte / 10, 0, PATTERN_GROUPS - 1); }

int PatternByte(int group, int size) {
    return std::clamp(group, 0, PATTERN_GROUPS - 1) * 10 + std::clamp(size, 1, 10) - 1;
}

// A stored 245 shows as group 23, size 6 and stays 245; building it anew would give 235.
int PatternByteWrite(int stored, int group, int size) {
    if (PatternGroupOf(stored) == group && PatternSizeOf(stored) == size) return stored;
    return PatternByte(group, size);
}
