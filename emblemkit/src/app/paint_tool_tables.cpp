/*
 * Keeps the fixed tables behind the tool palette and the tool options, with the lookups over them.
 * A button id leads to a tool code and to the group sharing its place; the tool code leads on to a
 * class, a press value and an options entry. The table searches are linear and return the first
 * match.
 */
#include "paint_tool_tables.h"

// No button and no tool code repeats, so the two lookups undo each other: 30902 gives 39, and 39
// gives 30902. A duplicate would hide the later row.
const PaletteButtonTool kPaletteButtons[kPaletteButtonCount] = {
    {30939, 47}, {30940, 48}, {31918, 49}, {31920, 50}, {31919, 51}, {30944, 73}, {30928, 1},  {30927, 2},
    {30943, 3},  {30921, 11}, {30919, 12}, {30920, 13}, {30922, 14}, {30918, 15}, {30936, 16}, {30931, 17},
    {30932, 18}, {30934, 19}, {30947, 20}, {30902, 39}, {30935, 38}, {30933, 40}, {30910, 70}, {30911, 35},
    {30426, 36}, {30945, 33}, {30946, 34}, {30904, 81}, {30929, 80}, {31916, 83}, {31917, 82}, {31915, 84},
    {30926, 61}, {30914, 62}, {30912, 63}, {30916, 66}, {30913, 64}, {30915, 65},
};

int32_t PaletteButtonOfTool(int32_t tool) {
    for (const PaletteButtonTool& p : kPaletteButtons)
        if (p.tool == tool) return p.button;
    return 0;
}

int32_t PaletteToolOfButton(int32_t button) {
    for (const PaletteButtonTool& p : kPaletteButtons)
        if (p.button == button) return p.tool;
    return -1;
}

// Code 39, the palette's default tool, has no case and gets 3, as does a code that is no tool at
// all.
int32_t PaintToolClass(int32_t tool) {
    switch (tool) {
    case 33: return 6;
    case 34: return 7;
    case 35: return 11;
    case 36: return 15;
    case 38: return 2;
    case 40: return 4;
    case 70: return 10;
    case 80: return 8;
    case 81: return 9;
    case 82: return 12;
    case 83: return 13;
    case 84: return 14;
    default: return 3;
    }
}

int32_t PalettePressValue(int32_t tool) { return tool >= 82 && tool <= 84 ? 4 : 21; }

namespace {
// No id stands in two of these groups; PaletteGroupOf would find only the first.
const int32_t kTransformGroup[] = {30914, 30912};
const int32_t kWandGroup[] = {30918, 30936, 30934};
const int32_t kSelectionGroup[] = {30921, 30919, 30932, 30931};
const int32_t kLassoGroup[] = {30920, 30922};
const int32_t kAlphaGroup[] = {30902, 30935};
const int32_t kAlphaFillGroup[] = {31918, 31920, 31919};
const int32_t kAlphaGradientGroup[] = {30939, 30940};
const int32_t kCloneGroup[] = {30910, 30944};
const int32_t kSmearGroup[] = {30911, 30426};
const int32_t kToneGroup[] = {30945, 30946, 30929, 30904, 31917, 31916};
}  // namespace

// The count comes from the array, so an added id is counted by itself. The argument must be an
// array, as sizeof a pointer would give a wrong count.
#define GROUP(g) {int32_t(sizeof g / sizeof g[0]), g}
const PaletteGroup kPaletteGroups[kPaletteGroupCount] = {
    GROUP(kTransformGroup), GROUP(kWandGroup),          GROUP(kSelectionGroup), GROUP(kLassoGroup),
    GROUP(kAlphaGroup),     GROUP(kAlphaFillGroup),     GROUP(kAlphaGradientGroup), GROUP(kCloneGroup),
    GROUP(kSmearGroup),     GROUP(kToneGroup),
};
#undef GROUP

const PaletteGroup* PaletteGroupOf(int32_t button) {
    for (const PaletteGroup& g : kPaletteGroups)
        for (int32_t i = 0; i < g.count; ++i)
            if (g.buttons[i] == button) return &g;
    return nullptr;
}

// Rows with kToolHideEdge (0x100) have edge mode -1 and texture 0, the others 1 and 100. The flags
// add up: 0x142 is hidden edge, tolerance and opacity.
const ToolOptionsEntry kToolOptions[kToolOptionsCount] = {
    {8200, 39, 0x2, 1, 100, 100, 0, 0},   {8210, 38, 0x2, 1, 100, 100, 0, 0},   {8220, 40, 0x2, 1, 100, 100, 0, 0},
    {8230, 49, 0x102, -1, 100, 0, 0, 0},  {8240, 50, 0x142, -1, 100, 0, 0, 0},  {8250, 51, 0x142, -1, 100, 0, 0, 0},
    {8260, 47, 0x102, -1, 100, 0, 0, 0},  {8270, 48, 0x102, -1, 100, 0, 0, 0},  {8280, 70, 0xE, 1, 100, 100, 0, 0},
    {8290, 73, 0x10E, -1, 100, 0, 0, 0},  {8300, 3, 0x102, -1, 100, 0, 0, 0},   {8310, 35, 0x12, 1, 70, 100, 0, 0},
    {8320, 36, 0x2, 1, 100, 100, 0, 0},   {8330, 33, 0x2, 1, 50, 100, 0, 0},    {8340, 34, 0x2, 1, 50, 100, 0, 0},
    {8350, 80, 0x2, 1, 100, 100, 0, 0},   {8360, 81, 0x2, 1, 100, 100, 0, 0},   {8370, 82, 0x2, 1, 100, 100, 0, 0},
    {8380, 83, 0x2, 1, 100, 100, 0, 0},
};

// Index 0 is a real entry, that of tool 39, so a miss has to be tested as -1 and not as zero.
int32_t ToolOptionsIndexOf(int32_t tool) {
    for (int32_t i = 0; i < kToolOptionsCount; ++i)
        if (kToolOptions[i].tool == tool) return i;
    return -1;
}
