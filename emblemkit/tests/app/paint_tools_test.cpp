// The tools' vocabulary: the tool table, the cursor and hint key search, the
// effective-tool, clone and selection-mode rules, the alpha values and the
// corners of a line band.
#include "paint_tools.h"

#include <gtest/gtest.h>

#include <set>

// Walks the table and looks each command up again. Entries with command 0 are skipped, because 0
// is no command and the lookup answers -1 for it.
TEST(PaintToolTable, CommandsMapToCodesAndUnknownIdsToMinusOne) {
    int32_t count = 0;
    const PaintToolEntry* table = PaintToolTable(&count);
    std::set<int32_t> commands;
    for (int32_t i = 0; i < count; ++i)
        if (table[i].command) {
            commands.insert(table[i].command);
            EXPECT_EQ(PaintToolForCommand(table[i].command), table[i].code);
        }
    // The set drops repeats, so this counts distinct commands. Two entries sharing a command but
    // not a code would already have failed the lookup above.
    EXPECT_EQ(commands.size(), 48u) << "48 tool commands, none twice";
    const struct {
        int32_t command, code;
    } cases[] = {{30903, 30}, {30426, 36}, {31920, 50}, {30947, 20}, {30928, 1}, {30900, -1}, {0, -1}, {-5, -1}};
    for (const auto& c : cases) EXPECT_EQ(PaintToolForCommand(c.command), c.code) << c.command;
    // The engine's modes: the colour tools paint (0), erasing is 3, building alpha 2.
    const struct {
        int32_t code, mode;
    } modes[] = {{30, 0}, {31, 0}, {32, 0}, {33, 6}, {36, 15}, {37, 3}, {38, 3}, {39, 2}, {40, 4}, {70, 10}, {84, 14}, {99, 3}};
    for (const auto& m : modes) EXPECT_EQ(PaintToolPaintMode(m.code), m.mode) << m.code;
    EXPECT_TRUE(PaintToolStrokes(19));
    EXPECT_TRUE(PaintToolStrokes(84));
    EXPECT_FALSE(PaintToolStrokes(41));
    EXPECT_FALSE(PaintToolStrokes(73));
}

// A combination without an entry of its own falls back to a smaller one: tool 11 with Shift, Ctrl
// and Alt gets the Shift+Alt cursor 30651. Where Ctrl and Alt compete, Ctrl wins: tool 61 with
// both gets hint 1032, not Alt's 1031. Cursors and hints are searched separately, so tool 0 has a
// cursor but no hint, and tool 5 gets -1 from both.
TEST(PaintToolTable, CursorAndHintSearchFromAllModifiersDown) {
    // Built here so that the searches do not depend on another test having filled the tables.
    PaintBuildToolTables();
    const uint32_t S = kPaintShift, C = kPaintCtrl, A = kPaintAlt;
    const struct {
        int32_t tool;
        uint32_t modifiers;
        int32_t cursor, hint;
    } cases[] = {
        {11, S | A, 30651, 1123}, {11, S, 30649, 1121},     {11, A, 30650, 1122},    {11, S | C | A, 30651, 1123},
        {11, C, 30648, 1120},     {1, C, 30602, 1000},      {1, A, 30622, 1000},     {1, C | A, 30602, 1000},
        {61, A, 30603, 1031},     {61, C, 30603, 1032},     {61, C | A, 30603, 1032}, {70, C | A, 30610, 1352},
        {70, S | A, 30610, 1353}, {73, A, 30693, 1381},     {71, S, 30689, 1360},    {45, A, 30694, 1330},
        {48, A, 30697, 1220},     {0, 0, 30623, -1},        {5, 0, -1, -1},          {36, S, 30710, 1410},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaintToolKeySearch(PaintCursorKeys(), c.tool, c.modifiers, -1), c.cursor) << c.tool << " " << c.modifiers;
        EXPECT_EQ(PaintToolKeySearch(PaintHintKeys(), c.tool, c.modifiers, -1), c.hint) << c.tool << " " << c.modifiers;
    }
    // A preview has its own key, the tool code with the marker bit added, beside the plain cursor
    // keys.
    EXPECT_EQ(PaintCursorKeys().count(30 | kPaintPreviewMarker), 1u);
    EXPECT_EQ(PaintCursorKeys().count(35 | kPaintPreviewMarker), 0u) << "the smear tool has no preview";
    EXPECT_EQ(PaintHintKeys().count(1051), 0u);
    const size_t cursors = PaintCursorKeys().size();
    PaintBuildToolTables();
    EXPECT_EQ(PaintCursorKeys().size(), cursors) << "a rebuild does not add keys";
}

TEST(PaintToolRules, SelectionMoveCloneStateAndSelectionMode) {
    // In mode 4 the tools 11 to 19 act as 20, except 16, which stays itself; in mode 1 tool 11 is
    // unchanged.
    for (int32_t t : {11, 12, 13, 14, 15, 17, 18, 19}) EXPECT_EQ(PaintToolInSelectionMode(t, 4), 20) << t;
    for (int32_t t : {16, 20, 30, 10}) EXPECT_EQ(PaintToolInSelectionMode(t, 4), t) << t;
    EXPECT_EQ(PaintToolInSelectionMode(11, 1), 11);

    // Without a source the state is 71 whatever else is set. With one, aligned and no destination
    // yet turns 70 into 72, even under Alt, but leaves 73 alone. Unaligned, Alt goes back to 71,
    // and Ctrl added to Alt gives 72.
    const struct {
        bool source;
        int32_t current;
        bool aligned, destination;
        uint32_t modifiers;
        int32_t state;
    } clones[] = {
        {false, 70, false, false, 0, 71},          {true, 70, false, false, 0, 70},
        {true, 70, true, false, 0, 72},            {true, 70, true, true, 0, 70},
        {true, 70, false, false, kPaintAlt, 71},   {true, 70, false, false, kPaintAlt | kPaintCtrl, 72},
        {true, 70, true, false, kPaintAlt, 72},    {true, 73, true, false, 0, 73},
        {true, 73, false, false, kPaintAlt, 71},   {false, 73, false, false, kPaintCtrl, 71},
    };
    for (const auto& c : clones)
        EXPECT_EQ(PaintCloneStateOf(c.source, c.current, c.aligned, c.destination, c.modifiers), c.state)
            << c.source << c.current << c.aligned << c.destination << " " << c.modifiers;

    // Shift with Alt gives 3, Shift with Ctrl gives 1 and Alt alone 2, whatever mode was set; Ctrl
    // alone keeps the current mode.
    EXPECT_EQ(PaintSelectionModeOf(kPaintShift | kPaintAlt, 0), 3);
    EXPECT_EQ(PaintSelectionModeOf(kPaintShift | kPaintCtrl, 2), 1);
    EXPECT_EQ(PaintSelectionModeOf(kPaintAlt, 4), 2);
    EXPECT_EQ(PaintSelectionModeOf(kPaintCtrl, 4), 4);
}

TEST(PaintToolRules, StrokeTimerPeriodBySpeed) {
    // The period is twice the distance from 100, so speed 65 gives 35 * 2 = 70 ms. Speeds outside
    // 0 to 100 are held at the ends: 150 gives 0 and -3 gives 200.
    const struct {
        int32_t speed;
        uint32_t ms;
    } cases[] = {{65, 70}, {100, 0}, {0, 200}, {50, 100}, {150, 0}, {-3, 200}};
    for (const auto& c : cases) EXPECT_EQ(PaintStrokeTimerPeriod(c.speed), c.ms) << c.speed;
}

TEST(PaintToolRules, AlphaValuesOfTheAlphaTools) {
    // With false the value is turned round, 255 - 100 = 155; with true 255 stays 255.
    EXPECT_EQ(PaintAlphaFillValue(255, false), 0);
    EXPECT_EQ(PaintAlphaFillValue(255, true), 255);
    EXPECT_EQ(PaintAlphaFillValue(100, false), 155);
    int32_t a = 0, b = 0;
    PaintAlphaGradientPair(255, false, &a, &b);
    EXPECT_EQ(a, 255);
    EXPECT_EQ(b, 0);
    PaintAlphaGradientPair(255, true, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 255);
    // u is half of 255 - 100, truncated from 77.5; the pair is 255 - u and u. At 255 u is 0, which
    // gives the full range above, and true swaps the two ends.
    PaintAlphaGradientPair(100, false, &a, &b);  // u = 77
    EXPECT_EQ(a, 178);
    EXPECT_EQ(b, 77);
}

TEST(PaintToolRules, LineBandCornersRoundOutwardFromTheSmallestX) {
    int32_t xy[8] = {};
    // Half the width is 1.5, so y runs from 9.2 to 12.2 and x from 10.2 to 50.5. Rounded outward
    // that is 9 to 13 and 10 to 51, stored as four x, y pairs.
    ASSERT_TRUE(PaintLineBand(10.2, 10.7, 50.5, 10.7, 3, xy));
    const int32_t across[8] = {10, 9, 51, 9, 51, 13, 10, 13};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(xy[i], across[i]) << i;
    // Drawn right to left the outline starts at the other end; the band is the same.
    ASSERT_TRUE(PaintLineBand(50.5, 10.7, 10.2, 10.7, 3, xy));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(xy[i], across[i]) << i;
    // A slanted line: the first corner is the leftmost one.
    ASSERT_TRUE(PaintLineBand(0, 0, 10, 10, 2, xy));
    // Even indexes hold the x values, so this compares the first corner with the other three.
    for (int k = 1; k < 4; ++k) EXPECT_LE(xy[0], xy[2 * k]) << k;
    EXPECT_FALSE(PaintLineBand(5, 5, 5, 5, 0, xy)) << "a point of no width has no band";
}

TEST(PaintToolRules, FixedPositionsHeldInsideThirtyTwoBits) {
    // Positions are 16.16 fixed point: 1.5 * 65536 = 98304.
    EXPECT_EQ(PaintFixedPosition(1.5), 98304);
    EXPECT_EQ(PaintFixedPosition(-2.0), -131072);
    // Too large a position is held at 32767 whole pixels, and too small a one at -32768, the
    // lowest 32-bit value.
    EXPECT_EQ(PaintFixedPosition(480000.0), 32767 * 65536);
    EXPECT_EQ(PaintFixedPosition(-1e12), int32_t(-32768 * 65536));
    // 0.0 / 0.0 is not a number; converting that straight to an integer is undefined, so it has to
    // be caught first and gives 0.
    EXPECT_EQ(PaintFixedPosition(0.0 / 0.0 + 0), 0);
}
