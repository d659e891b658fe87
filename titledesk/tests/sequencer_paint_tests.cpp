// What the sequencer's cells and rows paint, recorded through a painter: texts,
// colours, columns, icons, and which rows a full or partial paint touches.
#include <gtest/gtest.h>
#include <memory>
#include "fake_job_host.h"
#include "job/job_effects.h"
#include "job/job_paint.h"
#include "recording_painter.h"

namespace {

// Makes a number pass for a bitmap handle. The tests compare these values to see which bitmap was
// chosen; no real bitmap stands behind them.
void* Handle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// The row fills of a paint (the channel cell's boxes left out).
std::vector<PaintOp> RowFills(const RecordingPainter& p)
{
    std::vector<PaintOp> r;
    // The filter goes by background colour: the channel boxes have one of their own, and without
    // leaving them out a row's fills could not be counted as one per row.
    for (const PaintOp& op : p.Of(PaintOp::kFill))
        if (op.bg != kJobChannelBackground)
            r.push_back(op);
    return r;
}

// Gives each test fresh paint state, a bar and a recording painter. The bitmap table is global, so
// it is emptied on the way in and again on the way out; a handle left in it would make icons
// appear in later tests.
struct PaintJob {
    FakeJobHost h;
    FakeEventBar bar;
    RecordingPainter p;
    PaintJob()
    {
        h.bar = &bar;
        JobPaint() = JobPaintState();
        for (void*& slot : SequencerBitmaps)
            slot = nullptr;
    }
    ~PaintJob()
    {
        DeleteJobEvents(h);
        for (void*& slot : SequencerBitmaps)
            slot = nullptr;
    }
    // A current job of n plain events; event n.
    CJobEvent* MakeJob(int n) { return AppendPlainEvents(h, n); }
};

// Searches by the stored line number, not by position in the list, and gives null when no line
// carries that number.
CJobAction* Line(CJobEvent& e, int n)
{
    for (CJobAction* a = e.m_firstLine; a; a = a->m_next)
        if (a->m_lineNumber == n)
            return a;
    return nullptr;
}

// The cast is unchecked, so the id has to be that of a cell which really is a CValueCell.
CValueCell* Value(CJobAction* a, int id) { return static_cast<CValueCell*>(a->FindCell(id)); }

// Paints one line into a row 20 pixels high, with cells starting at x 0 and y 1. The row is a
// local copy, so the right edge that the right-packed cells move inwards is lost; tests that check
// it call DrawCells or Draw themselves.
void PaintLine(RecordingPainter& p, CJobAction* a, int32_t right = 800, int state = 1)
{
    JobRect row{0, 0, right, 20};
    a->DrawCells(&p, nullptr, 0, 1, &row, state, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- helpers

TEST(SequencerPaintHelpers, FitTextCutsFromTheEndUntilNarrower)
{
    PaintJob j;
    // The recording painter measures 4 pixels a character. The text must end up narrower than the
    // width, not equal to it: "abcde" is exactly 20 wide and loses a letter, and "W 12345" shrinks
    // from 28 to 16 before it fits in 20.
    const struct { const char* text; int32_t width; const char* fitted; } cases[] = {
        {"W 123", 100, "W 123"},  // 20 wide
        {"W 12345", 20, "W 12"},  // 28, 24, 20 are too wide
        {"abcde", 20, "abcd"},    // exactly filling loses its last character
        {"", 10, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        char text[261] = {};
        strcpy(text, c.text);
        FitTextToWidth(text, &j.p, c.width);
        EXPECT_STREQ(text, c.fitted) << c.text << " in " << c.width;
    }
}

TEST(SequencerPaintHelpers, FormatDoubleKeepsAFractionDigit)
{
    // Whole numbers still get a ".0". The value 12345 at four significant digits lies exactly
    // between 1.234 and 1.235, and the expected text takes the even last digit.
    const struct { double value; int digits; const char* text; } cases[] = {
        {25.0, 4, "25.0"}, {1.5, 4, "1.5"}, {0.125, 4, "0.125"}, {-3.0, 4, "-3.0"}, {12345.0, 4, "1.234e+04"}};
    for (const auto& c : cases) {
        char buffer[64] = {};
        FormatDoubleText(c.value, c.digits, buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
}

TEST(SequencerPaintHelpers, BitmapSlotsAndTheirResources)
{
    // Slots come in bands of 32 with their own resource bases: 600, 700 and 801 for the first
    // three, so slot 95 is 801 + 31 = 832. The bands from 96 and from 128 have two bitmaps each,
    // and their other slots give 0, as do slots outside the table. The loops below check both gaps
    // slot by slot.
    const struct { int slot, resource; } cases[] = {{0, 600},    {31, 631},  {32, 700}, {63, 731}, {64, 801},
                                                    {95, 832},   {96, 900},  {97, 901}, {98, 0},   {127, 0},
                                                    {128, 902},  {129, 903}, {130, 0},  {159, 0},  {-1, 0},
                                                    {160, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(JobSequencerBitmapResource(c.slot), c.resource) << c.slot;
    for (int slot = 98; slot <= 127; ++slot)
        EXPECT_EQ(JobSequencerBitmapResource(slot), 0);
    for (int slot = 130; slot <= 159; ++slot)
        EXPECT_EQ(JobSequencerBitmapResource(slot), 0);
    // Each colour channel is divided by four, rounding down: 0x64 is 100 and gives 25, or 0x19,
    // and 0xFF gives 63, or 0x3F.
    EXPECT_EQ(JobHeaderTextColour(0x646464), 0x191919u);
    EXPECT_EQ(JobHeaderTextColour(0xFFFFFF), 0x3F3F3Fu);
}

// ---------------------------------------------------------------- cells

TEST(SequencerCells, HeaderLineColumnsAtScaleOne)
{
    PaintJob j;
    // Event number 3 shows as 02 and its first line as 000, which is the "02000" looked up below.
    CJobEvent e(3, 0);
    CJobAction* header = e.m_firstLine;
    PaintLine(j.p, header);
    EXPECT_EQ(header->FindCell(6)->m_width, 194);
    EXPECT_EQ(header->FindCell(14)->m_width, 36);
    // Number centred in 38 from 0; label at 38 + 3; trigger at 38 + 196 + 2.
    const PaintOp* number = j.p.FindText("02000");
    ASSERT_NE(number, nullptr);
    // The five characters are 20 pixels wide, so centring them in the 38 pixel number column puts
    // them at 9.
    EXPECT_EQ(number->x, (38 - 20) / 2);
    ASSERT_NE(j.p.FindText("Group"), nullptr);
    EXPECT_EQ(j.p.FindText("Group")->x, 41);
    ASSERT_NE(j.p.FindText("GPI Trigger"), nullptr);
    EXPECT_EQ(j.p.FindText("GPI Trigger")->x, 236);
    // The right-packed expand and insert cells line up from the right edge.
    EXPECT_EQ(header->FindCell(11)->m_head.paintX, 800 - 22 - 1);
    EXPECT_EQ(header->FindCell(27)->m_head.paintX, 800 - 22 - 22 - 1);
    // A header's separators are two columns from the cell's x.
    EXPECT_EQ(j.p.Of(PaintOp::kSeparator).front().x, 0);
    EXPECT_EQ(j.p.Of(PaintOp::kSeparator).front().x2, 2);
}

TEST(SequencerCells, StretchedLabelTakesOnlyRealRoom)
{
    PaintJob j;
    CJobEvent e(1, 0);
    JobPaint().columnScale = 1.5;
    PaintLine(j.p, e.m_firstLine, 2000);
    // The scaled column is 108 + 180 + 2 = 290. The row's spare room is 2000 - 342 - 466 - 9 =
    // 1183, so the label grows to 1473.
    EXPECT_EQ(e.m_firstLine->FindCell(6)->m_width, 108 + 180 + 2 + (2000 - 342 - 466 - 9));
    EXPECT_EQ(e.m_firstLine->FindCell(14)->m_width, 54);
    // A pane narrower than the fixed columns keeps the scaled column.
    PaintLine(j.p, e.m_firstLine, 800);
    // At width 800 the same sum gives -17. Negative room is not taken off, so the label stays at
    // 290.
    EXPECT_EQ(e.m_firstLine->FindCell(6)->m_width, 290);
}

TEST(SequencerCells, TriggerOutsideItsNamesPaintsManual)
{
    PaintJob j;
    CJobEvent e(1, 0);
    Value(e.m_firstLine, 23)->m_value = 7;
    PaintLine(j.p, e.m_firstLine);
    EXPECT_NE(j.p.FindText("Manual"), nullptr);
    // Painting also corrects the stored value: 7 has no trigger name, so the cell is set to 0 and
    // shows the text for that.
    EXPECT_EQ(Value(e.m_firstLine, 23)->m_value, 0);
}

TEST(SequencerCells, ExpandAndInsertIconsByValue)
{
    PaintJob j;
    j.h.bitmaps = {{"ARROWRIGHT", Handle(0x11)}, {"ARROWDOWN", Handle(0x12)}, {"#5441", Handle(0x13)},
                   {"#5442", Handle(0x14)},      {"#5443", Handle(0x15)}};
    for (uintptr_t h = 0x11; h <= 0x15; ++h)
        j.p.bitmapSizes[Handle(h)] = {22, 22};
    CJobEvent e(1, 0);
    Value(e.m_firstLine, 11)->m_value = 0;  // collapsed
    Value(e.m_firstLine, 27)->m_value = 2;  // logo
    PaintLine(j.p, e.m_firstLine);
    std::vector<PaintOp> icons = j.p.Of(PaintOp::kBitmap);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].bitmap, Handle(0x11));
    // 22 x 22 in an 18 x 14 area: source from (2, 4), destination shifted by 2.
    EXPECT_EQ(icons[0].x, 777 + 1 + 2);
    EXPECT_EQ(icons[0].y, 1 + 2);
    EXPECT_EQ(icons[0].x2, 2 + 18);
    EXPECT_EQ(icons[0].y2, 4 + 14);
    EXPECT_EQ(icons[1].bitmap, Handle(0x15));

    j.p.ops.clear();
    Value(e.m_firstLine, 11)->m_value = 1;
    // No insert icon belongs to 9, so the first one, "#5441", is used. The value 2 above gave the
    // third.
    Value(e.m_firstLine, 27)->m_value = 9;
    PaintLine(j.p, e.m_firstLine);
    icons = j.p.Of(PaintOp::kBitmap);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].bitmap, Handle(0x12));
    EXPECT_EQ(icons[1].bitmap, Handle(0x13));
}

TEST(SequencerCells, ExpandIconNeedsBothArrows)
{
    PaintJob j;
    j.h.bitmaps = {{"ARROWRIGHT", Handle(0x11)}};
    CJobEvent e(1, 0);
    PaintLine(j.p, e.m_firstLine);
    // The arrow for one state was found, but without the other one neither is drawn. The cell
    // still takes its column, so the layout does not depend on the bitmaps.
    EXPECT_TRUE(j.p.Of(PaintOp::kBitmap).empty());
    EXPECT_EQ(e.m_firstLine->FindCell(11)->m_head.paintX, 777);
}

TEST(SequencerCells, RightPackedCellsThatDoNotFitAreLeftOut)
{
    PaintJob j;
    CJobEvent e(1, 0);
    // 38 + 196 + 89 = 323 of left-packed columns: a row of 340 has room for none of
    // the right-packed ones.
    JobRect row{0, 0, 340, 20};
    e.m_firstLine->DrawCells(&j.p, nullptr, 0, 1, &row, 1, nullptr);
    EXPECT_EQ(row.right, 340);
    EXPECT_EQ(e.m_firstLine->FindCell(11)->m_head.paintX, 0);
    EXPECT_EQ(e.m_firstLine->FindCell(27)->m_head.paintX, 0);
}

TEST(SequencerCells, ChannelBoxesByMask)
{
    PaintJob j;
    CJobEvent e(1, 0);
    CJobAction* line = Line(e, 2);
    // Bit 0 stands for box 1, bit 1 for box 2 and bit 2 for box 3, so 6 shows boxes 2 and 3. An
    // empty mask is shown as box 1.
    const struct { int32_t mask; std::vector<std::string> boxes; } cases[] = {
        {0, {"1"}}, {1, {"1"}}, {2, {"2"}}, {6, {"2", "3"}}, {7, {"1", "2", "3"}}};
    for (const auto& c : cases) {
        j.p.ops.clear();
        // The painter's colours are cleared so that a box cannot pass with colours left over from
        // the case before.
        j.p.fg = j.p.bg = 0;
        Value(line, 26)->m_value = c.mask;
        PaintLine(j.p, line);
        std::vector<std::string> shown;
        for (const PaintOp& op : j.p.Of(PaintOp::kText))
            if (op.fg == kJobColourYellow) {
                EXPECT_EQ(op.bg, kJobChannelBackground);
                shown.push_back(op.text);
            }
        EXPECT_EQ(shown, c.boxes) << "mask " << c.mask;
        EXPECT_EQ(j.p.Of(PaintOp::kFill).size(), c.boxes.size());
    }
    // Three boxes of (55 - 2) / 3 from x0 + 2; the storage cell took 22 first.
    j.p.ops.clear();
    Value(line, 26)->m_value = 4;
    PaintLine(j.p, line);
    const int32_t x0 = 800 - 22 - 55;
    ASSERT_EQ(j.p.Of(PaintOp::kFill).size(), 1u);
    // The cell starts at 800 - 22 - 55 = 723 and each box is 17 wide. Mask 4 shows just the third
    // box, which keeps its own place at 723 + 2 + 34 = 759 instead of moving to the front.
    EXPECT_EQ(j.p.Of(PaintOp::kFill)[0].x, x0 + 2 + 2 * 17);
}

TEST(SequencerCells, VariantIconsOnlyInsideTheTable)
{
    PaintJob j;
    SequencerBitmaps[5] = Handle(0x21);
    SequencerBitmaps[101] = nullptr;
    SequencerBitmaps[129] = Handle(0x22);
    j.p.bitmapSizes[Handle(0x21)] = {26, 21};
    CJobEvent e(1, 0);
    CJobAction* page = Line(e, 2);
    std::unique_ptr<CJobAction> dve(CreateJobAction(&e, 3, 1, 12));
    // Effect values are the list's entries; page types come with "CG Effect" (6).
    const struct { bool dveLine; int effect, pageType, variant, kept; void* icon; } cases[] = {
        {false, 0, 0, 5, 101, nullptr},       // Cut: band 96, bitmap 901 is not in the table
        {false, 1, 0, 5, 5, Handle(0x21)},    // Wipe
        {false, 1, 0, 101, 5, Handle(0x21)},  // Wipe out of the cut band
        {false, 1, 0, -5, -5, nullptr},       // a stored value below the table
        {false, 6, 3, 300, 300, nullptr},     // Reveal above the table
        {false, 6, 3, 1, 129, nullptr},       // Reveal paints no icon
        {true, 7, 0, 37, 69, nullptr},        // DVE: 37 mod 32 + 64
        {false, 6, 1, 3, 3, nullptr},         // Roll
    };
    for (const auto& c : cases) {
        j.p.ops.clear();
        CJobAction* line = c.dveLine ? dve.get() : page;
        line->m_pageEventType = int16_t(c.pageType);
        Value(line, 2)->m_value = c.effect;
        Value(line, 3)->m_value = c.variant;
        JobRect row{0, 0, 800, 20};
        int32_t x = 200, y = 1;
        EXPECT_EQ(line->FindCell(3)->Draw(&j.p, nullptr, &x, &y, 0, &row), 1);
        // The column is 28 pixels plus 1 whether or not an icon was painted, so the cells behind
        // it do not shift.
        EXPECT_EQ(x, 200 + 28 + 1);
        EXPECT_EQ(Value(line, 3)->m_value, c.kept) << c.effect << "/" << c.variant;
        std::vector<PaintOp> icons = j.p.Of(PaintOp::kBitmap);
        ASSERT_EQ(icons.size(), c.icon ? 1u : 0u) << c.effect << "/" << c.variant;
        if (c.icon) {
            EXPECT_EQ(icons[0].bitmap, c.icon);
            EXPECT_EQ(icons[0].x, 200 + 2);  // 26 wide in 24: from 1, no shift
        }
    }
}

TEST(SequencerCells, FramesTextByPageType)
{
    PaintJob j;
    CJobEvent e(1, 0);
    CJobAction* line = Line(e, 2);
    line->m_mainBlock = JobHeapAlloc(16);
    CFramesCell* f = static_cast<CFramesCell*>(line->FindCell(4));
    // Type 4 shows the step and the number of steps, 100 / 4 = 25; a step of 1 shows the frame
    // count twice, and a step of 0 shows the frames times 1. Type 10 takes its first number from
    // the step. Type 0 ignores the step and shows the frames, or the speed as a decimal when the
    // speed mode is set.
    const struct { int type, frames, step, speedMode; double speed; const char* text; } cases[] = {
        {4, 100, 4, 0, 0.0, "Fr 4 x 25"},  {4, 100, 1, 0, 0.0, "Fr 100 x 100"}, {10, 0, 8, 0, 0.0, "Fr 8 x 1"},
        {4, 30, 0, 0, 0.0, "Fr 30 x 1"},    {0, 100, 4, 0, 0.0, "Fr 100"},        {0, 0, 1, 1, 25.0, "25.0"},
    };
    for (const auto& c : cases) {
        j.p.ops.clear();
        j.h.pageType = c.type;
        f->m_frames = c.frames;
        f->m_step = c.step;
        f->m_speedMode = c.speedMode;
        f->m_speed = c.speed;
        PaintLine(j.p, line);
        EXPECT_NE(j.p.FindText(c.text), nullptr) << c.text;
    }
    // Without an event bar the cell is not painted and takes no column.
    j.p.ops.clear();
    f->m_bar = nullptr;
    JobRect row{0, 0, 800, 20};
    int32_t x = 100, y = 1;
    EXPECT_EQ(f->Draw(&j.p, nullptr, &x, &y, 0, &row), 0);
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(j.p.ops.empty());
}

TEST(SequencerCells, WaitSizeCommentAndCrawlSpeedTexts)
{
    PaintJob j;
    CJobEvent e(1, 0);
    CJobAction* line = Line(e, 2);
    Value(line, 19)->m_value = -12;
    Value(line, 5)->m_value = 3;
    // State 0 paints the line as not selected. The negative wait is red, while the positive one
    // below takes the row's own text colour.
    PaintLine(j.p, line, 800, 0);
    ASSERT_NE(j.p.FindText("W -12"), nullptr);
    EXPECT_EQ(j.p.FindText("W -12")->fg, kJobColourRed);
    EXPECT_EQ(j.p.FindText("W -12")->bg, 0xC0C0C0u);
    ASSERT_NE(j.p.FindText("S 3"), nullptr);

    j.p.ops.clear();
    Value(line, 19)->m_value = 4;
    line->m_selected = 1;
    PaintLine(j.p, line, 800, 1);
    ASSERT_NE(j.p.FindText("W 4"), nullptr);
    EXPECT_EQ(j.p.FindText("W 4")->fg, 0x202020u);
    EXPECT_EQ(j.p.FindText("W 4")->bg, 0xCFFFC0u);

    std::unique_ptr<CJobAction> comment(new CCommentAction(&e, 3, 1, 10));
    strcpy(static_cast<CCommentCell*>(comment->FindCell(12))->m_text, "lower third");
    j.p.ops.clear();
    PaintLine(j.p, comment.get());
    ASSERT_NE(j.p.FindText("% lower third"), nullptr);
    // The text gets a "% " prefix and starts at 3, since this call paints no number column in
    // front of it.
    EXPECT_EQ(j.p.FindText("% lower third")->x, 3);

    std::unique_ptr<CJobAction> crawl(new CCrawlSpeedAction(&e, 3, 1, 11));
    Value(crawl.get(), 17)->m_value = 5;
    j.p.ops.clear();
    PaintLine(j.p, crawl.get());
    EXPECT_NE(j.p.FindText("CS% 0005"), nullptr);
    std::vector<PaintOp> lines = j.p.Of(PaintOp::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, 74);
    EXPECT_EQ(lines[0].y2, 1 + 20);
    EXPECT_EQ(lines[0].pen, kJobPenBlack);
}

TEST(SequencerCells, StorageIconAndColourFirstMatchWins)
{
    PaintJob j;
    const char* names[] = {"ON1_DISK", "ON1_SYSTEM", "ON1_REMOTE", "ON2_DISK", "ON2_SYSTEM", "ON2_REMOTE"};
    // The handles run in the order of the names: 0x31 plus the location for the ON1 set, and three
    // more for the ON2 set. Location 2, remote, is thus 0x33 or 0x36.
    for (uintptr_t i = 0; i < 6; ++i) {
        j.h.bitmaps[names[i]] = Handle(0x31 + i);
        j.p.bitmapSizes[Handle(0x31 + i)] = {22, 22};
    }
    CJobEvent e(1, 0);
    CJobAction* line = Line(e, 2);
    CStorageCell* s = static_cast<CStorageCell*>(line->FindCell(22));
    int buffer = 0;
    const uint32_t rowText = 0x646464;
    // Without a running manager the ON1 icon and the row's text colour are used, whatever else is
    // set. With one, location 2 looks at its clip, and the other locations test in turn for a cue,
    // a playback buffer, and state 2 together with a name; the first match decides the colour and
    // picks the ON2 icon. A location that has no icon, like 7, still gets the colour.
    const struct { bool manager; int loc, clip, notInStore, cue; bool locked; int state; const char* name;
                   uintptr_t icon; uint32_t text; } cases[] = {
        {false, 0, 0, 1, 5, true, 2, "a", 0x31, rowText},    // not running: ON1 of the location
        {false, 2, 1, 1, 0, false, 0, "", 0x33, rowText},
        {true, 2, 1, 1, 0, false, 0, "", 0x36, 0x202020},
        {true, 2, 1, 0, 0, false, 0, "", 0x36, 0xC85E5E},
        {true, 2, 0, 1, 5, false, 0, "", 0x33, rowText},     // no clip: the cue does not count
        {true, 0, 0, 1, 5, true, 2, "a", 0x34, 0x44BEF5},   // a cue before a buffer
        {true, 1, 0, 1, 0, true, 2, "a", 0x35, 0x4040DC},
        {true, 0, 0, 1, 0, false, 2, "a.ksf", 0x34, 0xC85E5E},
        {true, 1, 0, 1, 0, false, 2, "", 0x32, rowText},
        {true, 0, 0, 1, 0, false, 1, "a", 0x31, rowText},
        {true, 7, 0, 1, 5, false, 0, "", 0, 0x44BEF5},      // a location without an icon
        {false, 7, 0, 1, 0, false, 0, "", 0, rowText},
    };
    for (const auto& c : cases) {
        j.p.ops.clear();
        j.h.onlineManager = c.manager;
        s->m_value = c.loc;
        s->m_clipAvailable = c.clip;
        s->m_notInStore = c.notInStore;
        line->m_onlineCueId = c.cue;
        line->m_playbackBuffer = c.locked ? &buffer : nullptr;
        line->m_onlineState = c.state;
        strcpy(line->m_onlineName, c.name);
        JobRect row{0, 0, 800, 20};
        int32_t x = 300, y = 1;
        ASSERT_EQ(s->Draw(&j.p, nullptr, &x, &y, 0, &row), 1);
        // The cell is packed from the right and takes 22 pixels off the row, although its
        // separator goes at the left position.
        EXPECT_EQ(row.right, 778);
        std::vector<PaintOp> icons = j.p.Of(PaintOp::kBitmap);
        ASSERT_EQ(icons.size(), c.icon ? 1u : 0u) << c.loc << " cue " << c.cue;
        if (c.icon) {
            EXPECT_EQ(icons[0].bitmap, Handle(c.icon)) << c.loc << " cue " << c.cue;
            EXPECT_EQ(icons[0].fg, c.text) << c.loc << " cue " << c.cue;
        }
        EXPECT_EQ(j.p.fg, c.text);
        // The separator goes at the left-packing position.
        ASSERT_FALSE(j.p.Of(PaintOp::kSeparator).empty());
        EXPECT_EQ(j.p.Of(PaintOp::kSeparator).back().x, 300 - 1);
    }
    // The pointer aims at a local variable of this test, so it is cleared before the event is
    // destroyed.
    line->m_playbackBuffer = nullptr;
}

TEST(SequencerCells, WithoutPainterOrPaneCellsStillTakeTheirColumns)
{
    PaintJob j;
    CJobEvent e(1, 0);
    JobRect row{0, 0, 800, 20};
    // Painter and pane are both null, so this is layout alone: positions and the row's right edge
    // must come out as in a real paint, here 234 and 756.
    e.m_firstLine->DrawCells(nullptr, nullptr, 0, 1, &row, 1, nullptr);
    EXPECT_EQ(e.m_firstLine->FindCell(23)->m_head.paintX, 38 + 196);
    EXPECT_EQ(row.right, 800 - 22 - 22);
}

// ---------------------------------------------------------------- rows

TEST(SequencerRows, CollapsedEventPaintsOneHeaderBand)
{
    PaintJob j;
    CJobEvent* last = j.MakeJob(2);
    CJobEvent* first = j.h.head;
    first->m_panel = &j.bar;
    first->m_expanded = 0;
    // A collapsed event takes one row of 20 pixels, so painting from 40 returns 60, the y at which
    // the next event starts.
    EXPECT_EQ(first->DrawRows(nullptr, &j.p, 0, 40, 800, 400, 0, 1, nullptr), 60);
    std::vector<PaintOp> fills = RowFills(j.p);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].y, 41);
    EXPECT_EQ(fills[0].y2, 60);
    EXPECT_EQ(fills[0].bg, 0xC0C0C0u);
    EXPECT_NE(j.p.FindText("00000"), nullptr);
    // The header's text is a quarter of 0x646464 in each channel, as JobHeaderTextColour gives it.
    EXPECT_EQ(j.p.FindText("00000")->fg, 0x191919u);
    EXPECT_EQ(j.p.FindText("00001"), nullptr);
    EXPECT_TRUE(j.p.Of(PaintOp::kEdge).empty());
    // Not the job's last event: no dark line under it.
    for (const PaintOp& op : j.p.Of(PaintOp::kLine))
        EXPECT_NE(op.pen, kJobPenDark);

    // The job's last event, collapsed, has the dark grey line at y + 21.
    j.p.ops.clear();
    last->m_panel = &j.bar;
    last->m_expanded = 0;
    last->DrawRows(nullptr, &j.p, 0, 40, 800, 400, 0, 1, nullptr);
    bool dark = false;
    // The line goes below the row, at 40 + 21 = 61, and runs to the right edge at 800.
    for (const PaintOp& op : j.p.Of(PaintOp::kLine))
        dark = dark || (op.pen == kJobPenDark && op.y == 61 && op.x2 == 800);
    EXPECT_TRUE(dark);
}

TEST(SequencerRows, ExpandedEventPaintsHeaderAndNumberedLines)
{
    PaintJob j;
    CJobEvent* e = j.MakeJob(1);
    e->m_panel = &j.bar;
    Line(*e, 2)->m_selected = 1;
    EXPECT_EQ(e->DrawRows(nullptr, &j.p, 0, 0, 800, 400, 0, 1, nullptr), 40);
    std::vector<PaintOp> fills = RowFills(j.p);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].y, 20);
    EXPECT_EQ(fills[1].bg, 0xCFFFC0u);
    const PaintOp* number = j.p.FindText("00001");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->bg, 0xCFFFC0u);
    EXPECT_EQ(number->x, 1 + (38 - 20) / 2);
    // The text is 13 high in an 18 pixel box that starts 2 below the row's top: 20 + 2 + 2 = 24,
    // with the half pixel dropped.
    EXPECT_EQ(number->y, 20 + 2 + (18 - 13) / 2);
    // The content line's cells start behind the number column.
    EXPECT_EQ(Line(*e, 2)->FindCell(6)->m_head.paintX, 38);
    EXPECT_EQ(j.p.Of(PaintOp::kEdge).size(), 2u);

    // Rows above the visible ones are skipped without moving y.
    j.p.ops.clear();
    EXPECT_EQ(e->DrawRows(nullptr, &j.p, 0, 0, 800, 400, 1, 1, nullptr), 20);
    ASSERT_EQ(RowFills(j.p).size(), 1u);
    EXPECT_EQ(RowFills(j.p)[0].y, 0);
}

TEST(SequencerRows, PartialPaintTouchesOnlyChangedRows)
{
    PaintJob j;
    CJobEvent* e = j.MakeJob(1);
    e->m_panel = &j.bar;
    j.bar.partial = true;
    CJobAction* line2 = Line(*e, 2);
    line2->m_repaint = 1;  // just deselected
    EXPECT_EQ(e->DrawRows(nullptr, &j.p, 0, 0, 800, 400, 0, 1, nullptr), 40);
    std::vector<PaintOp> fills = RowFills(j.p);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].y, 20);
    EXPECT_EQ(fills[0].bg, 0xC0C0C0u);
    EXPECT_EQ(j.p.FindText("00000"), nullptr);  // the header was left alone
    EXPECT_EQ(line2->m_repaint, 0);
    EXPECT_TRUE(j.p.Of(PaintOp::kCopyRow).empty());

    // With a field commit the rows go through the off-screen strip, one copy each.
    j.p.ops.clear();
    j.bar.fieldRepaint = true;
    e->m_firstLine->m_selected = 1;
    e->DrawRows(nullptr, &j.p, 0, 0, 800, 400, 0, 1, nullptr);
    std::vector<PaintOp> copies = j.p.Of(PaintOp::kCopyRow);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].y, 0);
}

TEST(SequencerRows, RowThatDoesNotFitGetsNoBackgroundNorCells)
{
    PaintJob j;
    CJobEvent* e = j.MakeJob(1);
    e->m_panel = &j.bar;
    // The second row would run from 20 to 40, past the bottom at 30. It is not drawn and its cells
    // are not placed, but the result still counts its height.
    EXPECT_EQ(e->DrawRows(nullptr, &j.p, 0, 0, 800, 30, 0, 1, nullptr), 40);
    ASSERT_EQ(RowFills(j.p).size(), 1u);
    EXPECT_EQ(j.p.FindText("00001"), nullptr);
    EXPECT_EQ(Line(*e, 2)->FindCell(6)->m_head.paintX, 0);
    // Without an editing panel nothing is drawn.
    j.p.ops.clear();
    e->m_panel = nullptr;
    // With no panel the start y comes back unchanged, so the event takes no room.
    EXPECT_EQ(e->DrawRows(nullptr, &j.p, 0, 60, 800, 400, 0, 1, nullptr), 60);
    EXPECT_TRUE(j.p.ops.empty());
}

TEST(SequencerRows, LineNumberTexts)
{
    PaintJob j;
    CJobEvent e(1, 0);
    const struct { int32_t event, line; int state; bool selected; const char* text; uint32_t bg; } cases[] = {
        {1, 2, 1, false, "00001", 0xC0C0C0}, {105, 12, 1, true, "104011", 0xCFFFC0},
        {3, 6, 0, true, "02005", 0xC0C0C0},  {3, 6, 2, false, "02005", 0xCFFFC0},
    };
    CJobAction* line = Line(e, 2);
    for (const auto& c : cases) {
        j.p.ops.clear();
        line->m_eventId = c.event;
        line->m_lineNumber = c.line;
        line->m_selected = c.selected;
        e.DrawLineNumber(line, &j.p, 40, 20, 800, c.state, 36, nullptr);
        ASSERT_NE(j.p.FindText(c.text), nullptr) << c.text;
        EXPECT_EQ(j.p.FindText(c.text)->bg, c.bg) << c.text;
    }
    // The numbers overwritten by the cases are put back, so the event has its own line numbering
    // again when it is destroyed.
    line->m_lineNumber = 2;
    line->m_eventId = 1;
}
