// The tables of the tool palette and the Brush page's options list: palette
// buttons and their tool codes in search order, tool classes, tool groups that
// share one place on the palette, and the 19 tool options entries.
#pragma once
#include <stdint.h>

enum { kPaletteDefaultTool = 39 };

struct PaletteButtonTool {
    int32_t button, tool;
};
enum { kPaletteButtonCount = 38 };
extern const PaletteButtonTool kPaletteButtons[kPaletteButtonCount];

// The button of a tool code, 0 when it has none; the tool of a button, -1.
int32_t PaletteButtonOfTool(int32_t tool);
int32_t PaletteToolOfButton(int32_t button);
// The class of a tool code (3 for the codes without one of their own).
int32_t PaintToolClass(int32_t tool);
// The button state value that presses a tool's button: 4 for 82-84, else 21.
int32_t PalettePressValue(int32_t tool);

// A group: the button ids that share one place, the first one visible at start.
struct PaletteGroup {
    int32_t count;
    const int32_t* buttons;
};
enum { kPaletteGroupCount = 10 };
extern const PaletteGroup kPaletteGroups[kPaletteGroupCount];
// The group a button belongs to, null when none.
const PaletteGroup* PaletteGroupOf(int32_t button);

// Steps through a group's ids: Next fails after the last.
struct PaletteGroupIterator {
    const PaletteGroup* group;
    int32_t index;
    int32_t current() const { return group->buttons[index]; }
    bool Next() {
        if (index + 1 >= group->count) return false;
        ++index;
        return true;
    }
};

// Tool options flags: which Brush page controls a tool shows.
enum : uint32_t {
    kToolShowOpacity = 0x2,
    kToolShowTile = 0x4,
    kToolShowAlign = 0x8,
    kToolShowEdgePixels = 0x10,
    kToolShowTolerance = 0x40,
    kToolHideEdge = 0x100,
    kToolShowWidth = 0x200,
};

struct ToolOptionsEntry {
    int32_t nameId, tool;
    uint32_t flags;
    int32_t edgeMode;  // -1 none
    int32_t opacity, texture, tolerance, width;  // the defaults
};
enum { kToolOptionsCount = 19 };
extern const ToolOptionsEntry kToolOptions[kToolOptionsCount];
// The index of the entry of a tool code, -1 when none.
int32_t ToolOptionsIndexOf(int32_t tool);
