// The paint tools' vocabulary: the tool table (codes, command ids, cursors,
// hints and paint modes), the cursor and hint tables keyed by a tool code with
// modifier bits, and the rules that pick the tool a pointer action really uses,
// the clone state, the selection combine mode, the alpha values of the alpha
// tools and the corners of a drawn line.
#pragma once
#include <stdint.h>

#include <map>

// Modifier bits of the driver's keyboard word; the same bits key the cursor
// and hint tables together with a tool code.
enum : uint32_t {
    kPaintShift = 0x10000000u,
    kPaintCtrl = 0x20000000u,
    kPaintAlt = 0x40000000u,
    kPaintSpace = 0x80000000u,
    kPaintCapsLock = 0x00100000u,
    // OR-ed with a code: the tool shows the brush preview (a key without cursor).
    kPaintPreviewMarker = 0x02000000u,
};

struct PaintToolEntry {
    int32_t code;
    int32_t command;    // 0: no button
    int32_t cursor;     // cursor resource of the bare tool
    bool preview;       // shows the brush preview
    int32_t hint;       // string resource of the bare tool's hint
    int32_t paintMode;  // the engine's paint mode of a brush tool
};

// Tools the pointer handlers name.
enum : int32_t {
    kToolZoom = 1, kToolPan = 2, kToolOffset = 3, kToolPicker = 4,
    kToolRectangle = 11, kToolEllipse = 12, kToolLasso = 13, kToolLinearLasso = 14, kToolWand = 15,
    kToolLuminanceWand = 16, kToolColumn = 17, kToolRow = 18, kToolSelectionBrush = 19, kToolSelectionMove = 20,
    kToolBrush = 30, kToolSmear = 35, kToolEraser = 37,
    kToolFill = 41, kToolLuminanceFill = 42, kToolToleranceFill = 43, kToolLine = 44,
    kToolLinearGradient = 45, kToolRadialGradient = 46, kToolAlphaLinearGradient = 47, kToolAlphaRadialGradient = 48,
    kToolAlphaFill = 49, kToolAlphaToleranceFill = 50, kToolAlphaLuminanceFill = 51,
    kToolMove = 61, kToolScale = 62, kToolSkew = 63, kToolRotate = 64, kToolFreeform = 66,
    kToolClone = 70, kToolCloneSource = 71, kToolCloneDestination = 72, kToolCloneFill = 73,
};

// The table in code order (50 rows: the 48 tools with a command and the two clone steps).
const PaintToolEntry* PaintToolTable(int32_t* count);
const PaintToolEntry* PaintToolOf(int32_t code);  // null for a code not in the table
// The code of a tool command id, -1 for an id not in the table.
int32_t PaintToolForCommand(int32_t command);
// The brush tools: a press starts a stroke on the timer.
bool PaintToolStrokes(int32_t code);
bool PaintToolTransforms(int32_t code);  // 61 to 64 and 66
// The engine's paint mode of a brush tool (3 for any other code).
int32_t PaintToolPaintMode(int32_t code);

// The stroke timer's period in ms for the brush "Speed" 0..100: 200 - 2 x speed
// (0 at full speed: the system's shortest period applies).
uint32_t PaintStrokeTimerPeriod(int32_t speed);

// Key -> resource id maps. Both are rebuilt by PaintBuildToolTables.
typedef std::map<uint32_t, int32_t> PaintToolKeyMap;
void PaintBuildToolTables();
const PaintToolKeyMap& PaintCursorKeys();
const PaintToolKeyMap& PaintHintKeys();
// The first key present of tool + the held modifiers, from all three down to
// the bare code; `none` when nothing matches.
int32_t PaintToolKeySearch(const PaintToolKeyMap& map, int32_t tool, uint32_t modifiers, int32_t none);

// The selection tools that become the selection move tool in move mode (4).
int32_t PaintToolInSelectionMode(int32_t tool, int32_t selectionMode);
// The clone step of the clone tools: 71 set source, 72 set destination, or
// the current tool.
int32_t PaintCloneStateOf(bool hasSource, int32_t current, bool aligned, bool destinationSet, uint32_t modifiers);
// Shift+Alt 3 intersect, Shift 1 add, Alt 2 subtract, else the panel's mode.
int32_t PaintSelectionModeOf(uint32_t modifiers, int32_t panelMode);

// The alpha of the alpha fills: 255 - opacity, or the opacity with Alt.
int32_t PaintAlphaFillValue(int32_t opacity, bool alt);
// The alpha pair of the alpha gradients: u = (255 - opacity) / 2, (255 - u, u),
// swapped with Alt.
void PaintAlphaGradientPair(int32_t opacity, bool alt, int32_t* first, int32_t* second);

// The band a line of the given width covers: the stroke's outline with butt
// ends and bevel joins, its corners from one with the smallest x (of two,
// the upper), rounded outward. xy holds 4 pairs of x, y; false when the line has no outline.
bool PaintLineBand(double x1, double y1, double x2, double y2, double width, int32_t* xy);

// A position in 16.16 fixed point, held inside 32 bits as the stroke curve holds its samples.
int32_t PaintFixedPosition(double v);
