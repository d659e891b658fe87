/*
 * Holds the table of paint tools and works out, from a tool code and the modifier keys, what a
 * pointer action does. PaintBuildToolTables has to run before the cursor and hint maps have any
 * content: it copies the bare tools from the table and adds the modifier variants, which
 * PaintToolKeySearch then looks up. The other rules, for the clone step, selection mode, alpha
 * values, line band and fixed-point positions, depend on their arguments alone.
 */
#include "paint_tools.h"

#include <cmath>

#include "path_stroke.h"

namespace {

// Paint modes are the engine's: the colour tools paint the colour (0), the
// eraser and Alpha Subtract erase alpha (3), Alpha Add builds it (2).
const PaintToolEntry kTools[] = {
    {1, 30928, 30621, false, 1000, 0},   {2, 30927, 30602, false, 1010, 0},   {3, 30943, 30692, false, 1390, 0},
    {4, 30925, 30614, false, 1020, 0},   {11, 30921, 30648, false, 1120, 0},  {12, 30919, 30652, false, 1130, 0},
    {13, 30920, 30664, false, 1160, 0},  {14, 30922, 30668, false, 1170, 0},  {15, 30918, 30619, false, 1090, 0},
    {16, 30936, 30643, false, 1100, 0},  {17, 30931, 30660, false, 1150, 0},  {18, 30932, 30656, false, 1140, 0},
    {19, 30934, 30672, false, 1110, 0},  {20, 30947, 30604, false, 1080, 0},  {30, 30903, 30605, true, 1260, 0},
    {31, 30901, 30606, true, 1270, 0},   {32, 30908, 30612, true, 1280, 0},   {33, 30945, 30698, true, 1420, 6},
    {34, 30946, 30699, true, 1430, 7},   {35, 30911, 30618, false, 1400, 11}, {36, 30426, 30710, false, 1410, 15},
    {37, 30905, 30616, true, 1290, 3},   {38, 30935, 30609, true, 1190, 3},   {39, 30902, 30608, true, 1180, 2},
    {40, 30933, 30607, true, 1200, 4},   {41, 30906, 30617, false, 1300, 0},  {42, 30937, 30641, false, 1320, 0},
    {43, 30938, 30642, false, 1310, 0},  {44, 30907, 30623, false, 1460, 0},  {45, 30941, 30682, false, 1330, 0},
    {46, 30942, 30683, false, 1340, 0},  {47, 30939, 30684, false, 1210, 0},  {48, 30940, 30685, false, 1220, 0},
    {49, 31918, 30707, false, 1230, 0},  {50, 31920, 30708, false, 1240, 0},  {51, 31919, 30709, false, 1250, 0},
    {61, 30926, 30603, false, 1030, 0},  {62, 30914, 30627, false, 1050, 0},  {63, 30912, 30628, false, 1060, 0},
    {64, 30913, 30626, false, 1040, 0},  {66, 30916, 30625, false, 1070, 0},  {70, 30910, 30610, true, 1350, 10},
    {71, 0, 30647, false, 1360, 0},      {72, 0, 30690, false, 1370, 0},      {73, 30944, 30693, false, 1380, 0},
    {80, 30929, 30638, true, 1440, 8},   {81, 30904, 30635, true, 1450, 9},   {82, 31917, 30704, true, 1470, 12},
    {83, 31916, 30705, true, 1480, 13},  {84, 31915, 30706, true, 1490, 14},
};
constexpr int32_t kToolCount = int32_t(sizeof kTools / sizeof kTools[0]);

constexpr uint32_t kShiftAlt = kPaintShift | kPaintAlt;
constexpr uint32_t kCtrlAlt = kPaintCtrl | kPaintAlt;

// Shared by all callers: the accessors return references to these maps, so a rebuild changes what
// earlier callers hold.
PaintToolKeyMap gCursors, gHints;

}  // namespace

const PaintToolEntry* PaintToolTable(int32_t* count) {
    if (count) *count = kToolCount;
    return kTools;
}

const PaintToolEntry* PaintToolOf(int32_t code) {
    for (const PaintToolEntry& t : kTools)
        if (t.code == code) return &t;
    return nullptr;
}

int32_t PaintToolForCommand(int32_t command) {
    // Rows 71 and 72 store command 0 for having no button; without this test command 0 would
    // answer 71.
    if (command == 0) return -1;
    for (const PaintToolEntry& t : kTools)
        if (t.command == command) return t.code;
    return -1;
}

// This differs from the rows with a brush preview: 19, 35 and 36 stroke without one.
bool PaintToolStrokes(int32_t code) {
    return code == kToolSelectionBrush || (code >= 30 && code <= 40) || code == kToolClone || (code >= 80 && code <= 84);
}

bool PaintToolTransforms(int32_t code) { return (code >= kToolMove && code <= kToolRotate) || code == kToolFreeform; }

// The stored mode counts only for tools that stroke. Tool 41 has 0 in the table but answers 3,
// while the selection brush, 19, does answer its 0.
int32_t PaintToolPaintMode(int32_t code) {
    const PaintToolEntry* t = PaintToolOf(code);
    return t && PaintToolStrokes(code) ? t->paintMode : 3;
}

// Clamping the speed keeps the difference from going below zero and wrapping as unsigned: 50 gives
// 100, and 130 gives 0 like 100.
uint32_t PaintStrokeTimerPeriod(int32_t speed) { return uint32_t(200 - 2 * (speed < 0 ? 0 : speed > 100 ? 100 : speed)); }

void PaintBuildToolTables() {
    gCursors.clear();
    gHints.clear();
    for (const PaintToolEntry& t : kTools) {
        gCursors[uint32_t(t.code)] = t.cursor;
        gHints[uint32_t(t.code)] = t.hint;
        // Here the presence of the key is the information, and the 0 is no cursor.
        // PaintToolKeySearch does not add this marker to the keys it tries.
        if (t.preview) gCursors[uint32_t(t.code) | kPaintPreviewMarker] = 0;
    }
    // Code 0 has no row in the table, so its cursor is set by hand.
    gCursors[0] = 30623;
    gCursors[1 | kPaintAlt] = 30622;
    gCursors[1 | kPaintCtrl] = 30602;
    // The selection tools' add, subtract and intersect cursors, by tool.
    const int32_t selectionCursors[][4] = {{11, 30649, 30650, 30651}, {12, 30653, 30654, 30655},
                                           {13, 30665, 30666, 30667}, {14, 30669, 30670, 30671},
                                           {15, 30676, 30677, 30678}, {16, 30679, 30680, 30681},
                                           {17, 30661, 30662, 30663}, {18, 30657, 30658, 30659},
                                           {19, 30673, 30674, 30675}};
    for (const auto& c : selectionCursors) {
        gCursors[uint32_t(c[0]) | kPaintShift] = c[1];
        gCursors[uint32_t(c[0]) | kPaintAlt] = c[2];
        gCursors[uint32_t(c[0]) | kShiftAlt] = c[3];
        // PaintToolOf is used without a null test, so each code listed above must keep its row in
        // kTools. The offsets match the modes of PaintSelectionModeOf: for tool 11, 1121 is add,
        // 1122 subtract and 1123 intersect.
        const int32_t hint = PaintToolOf(c[0])->hint;
        gHints[uint32_t(c[0]) | kPaintShift] = hint + 1;
        gHints[uint32_t(c[0]) | kPaintAlt] = hint + 2;
        gHints[uint32_t(c[0]) | kShiftAlt] = hint + 3;
    }
    for (int32_t g = 0; g < 4; ++g) gCursors[uint32_t(45 + g) | kPaintAlt] = 30694 + g;
    gCursors[71 | kPaintShift] = 30689;
    // The transformation tools' Alt and Ctrl hints.
    const int32_t transformHints[][3] = {{61, 1031, 1032}, {62, 1052, 1053}, {63, 1061, 1062},
                                         {64, 1041, 1042}, {66, 1071, 1072}};
    // These ids are listed because they do not follow the base hint evenly: tool 62 has 1050, then
    // 1052 and 1053.
    for (const auto& h : transformHints) {
        gHints[uint32_t(h[0]) | kPaintAlt] = h[1];
        gHints[uint32_t(h[0]) | kPaintCtrl] = h[2];
    }
    for (int32_t clone : {70, 73}) {
        const int32_t hint = PaintToolOf(clone)->hint;
        gHints[uint32_t(clone) | kPaintAlt] = hint + 1;
        gHints[uint32_t(clone) | kCtrlAlt] = hint + 2;
        gHints[uint32_t(clone) | kShiftAlt] = hint + 3;
    }
}

const PaintToolKeyMap& PaintCursorKeys() { return gCursors; }
const PaintToolKeyMap& PaintHintKeys() { return gHints; }

int32_t PaintToolKeySearch(const PaintToolKeyMap& map, int32_t tool, uint32_t modifiers, int32_t none) {
    const bool shift = modifiers & kPaintShift, ctrl = modifiers & kPaintCtrl, alt = modifiers & kPaintAlt;
    const struct {
        bool held;
        uint32_t bits;
    } steps[] = {{shift && ctrl && alt, kPaintShift | kCtrlAlt}, {shift && alt, kShiftAlt},
                 {shift && ctrl, kPaintShift | kPaintCtrl},      {ctrl && alt, kCtrlAlt},
                 {shift, kPaintShift},                           {ctrl, kPaintCtrl},
                 {alt, kPaintAlt},                               {true, 0}};
    // Larger combinations come first, and the last step always holds, so the bare code is the
    // final try. In the cursor map, tool 11 with Shift and Ctrl finds no key for the pair and
    // falls back to Shift, 30649.
    for (const auto& s : steps) {
        if (!s.held) continue;
        const auto found = map.find(uint32_t(tool) | s.bits);
        if (found != map.end()) return found->second;
    }
    return none;
}

int32_t PaintToolInSelectionMode(int32_t tool, int32_t selectionMode) {
    if (selectionMode == 4 && ((tool >= 11 && tool <= 15) || (tool >= 17 && tool <= 19))) return kToolSelectionMove;
    return tool;
}

int32_t PaintCloneStateOf(bool hasSource, int32_t current, bool aligned, bool destinationSet, uint32_t modifiers) {
    int32_t state = kToolCloneSource;
    // Without a source the step stays at setting one. With a source, the aligned clone tool asks
    // for a destination until that is set, and other tools keep their code.
    if (hasSource) state = current == kToolClone && aligned && !destinationSet ? kToolCloneDestination : current;
    // Alt chooses the source again and Ctrl+Alt the destination, whereas Ctrl alone changes
    // nothing. A pending destination step is not overridden.
    if (state != kToolCloneDestination && (modifiers & kPaintAlt)) {
        state = kToolCloneSource;
        if (modifiers & kPaintCtrl) state = kToolCloneDestination;
    }
    return state;
}

int32_t PaintSelectionModeOf(uint32_t modifiers, int32_t panelMode) {
    const bool shift = modifiers & kPaintShift, alt = modifiers & kPaintAlt;
    // The pair is tested first because either single test would match it too.
    if (shift && alt) return 3;
    if (shift) return 1;
    if (alt) return 2;
    return panelMode;
}

int32_t PaintAlphaFillValue(int32_t opacity, bool alt) { return alt ? opacity : 255 - opacity; }

void PaintAlphaGradientPair(int32_t opacity, bool alt, int32_t* first, int32_t* second) {
    // The division drops the fraction, yet each pair adds up to 255: opacity 100 gives u = 77 and
    // the pair 178, 77.
    const int32_t u = (255 - opacity) / 2;
    *first = alt ? u : 255 - u;
    *second = alt ? 255 - u : u;
}

bool PaintLineBand(double x1, double y1, double x2, double y2, double width, int32_t* xy) {
    nql::CPathv path;
    path.MoveTo(x1, y1);
    path.LineTo(x2, y2);
    path.width = width;
    path.cap = nql::CPathv::kButtCap;
    path.join = nql::CPathv::kBevelJoin;
    // On either false return xy is left as it was, so the caller must not read it then.
    if (!path.StrokePath(nullptr)) return false;
    const std::vector<double>& f = path.Flattened();
    if (f.size() < 10 || f[0] < 10) return false;  // a subpath of 4 points: 2 header values and 8 coordinates
    const double* p = f.data() + 2;
    int32_t first = 0;
    // Finds the leftmost corner, and of two with equal x the one with the smaller y, so the result
    // does not depend on where the outline starts.
    for (int32_t i = 1; i < 4; ++i)
        if (p[2 * i] < p[2 * first] || (p[2 * i] == p[2 * first] && p[2 * i + 1] < p[2 * first + 1])) first = i;
    // Corner k of the band is rounded down or up in x and y by its place.
    const bool upX[4] = {false, true, true, false}, upY[4] = {false, false, true, true};
    // The walk keeps the outline's direction and wraps after its fourth point. A corner (0.5, 3.5)
    // in place 0 becomes (0, 3), and (10.5, 6.5) in place 2 becomes (11, 7).
    for (int32_t k = 0; k < 4; ++k) {
        const double* c = p + 2 * ((first + k) % 4);
        xy[2 * k] = int32_t(upX[k] ? std::ceil(c[0]) : std::floor(c[0]));
        xy[2 * k + 1] = int32_t(upY[k] ? std::ceil(c[1]) : std::floor(c[1]));
    }
    return true;
}

int32_t PaintFixedPosition(double v) {
    // Only NaN differs from itself. It would slip through both limits below, and its conversion to
    // an integer is undefined.
    if (!(v == v)) return 0;
    if (v < -32768.0) v = -32768.0;
    // 32768 x 65536 is one more than a signed 32-bit value can hold, so the upper limit is 32767;
    // the lower limit, -32768, just fits.
    if (v > 32767.0) v = 32767.0;
    // The cast drops what is left below 1/65536, toward zero; 1.5 becomes 98304.
    return int32_t(v * 65536.0);
}
