// The print arithmetic: grids, page counts, picture sizes, the content line of a
// cell, the text lines under the pictures and the browse bar's layout.
#include <gtest/gtest.h>

#include <string.h>

#include "fake_job_host.h"
#include "job/job_queries.h"
#include "store.h"
#include "views/print_grid.h"

namespace {

TEST(PrintGrid, StoredRowsAndColumnsAreDefaultedAndCapped)
{
    struct Case { uint32_t stored; int32_t rows, columns; } cases[] = {
        {0, 2, 2}, {1, 1, 1}, {3, 3, 3}, {4, 4, 4}, {5, 5, 4}, {7, 5, 4}, {9, 5, 4}, {0xFFFFFFFFu, 5, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(PrintRowsOf(c.stored), c.rows) << c.stored;
        EXPECT_EQ(PrintColumnsOf(c.stored), c.columns) << c.stored;
    }
}

TEST(PrintGrid, CellsStepsAndPageCounts)
{
    // 1000 x 800 with 2 x 2 and a text block of 60.
    PrintGrid g = MakePrintGrid(1000, 800, 2, 2, 60);
    EXPECT_EQ(g.cellWidth, (1000 - 3 * 40) / 2);
    EXPECT_EQ(g.cellHeight, (800 - 3 * 40 - 2 * 60) / 2);
    EXPECT_EQ(g.stepX, g.cellWidth + 40);
    EXPECT_EQ(g.stepY, g.cellHeight + 40 + 60);
    EXPECT_TRUE(g.HasPictureArea());
    // 200 units with 4 columns leaves no picture area.
    PrintGrid narrow = MakePrintGrid(200, 800, 2, 4, 0);
    EXPECT_LE(narrow.cellWidth, 0);
    EXPECT_FALSE(narrow.HasPictureArea());

    struct Case { int32_t items, rows, columns, pages; } cases[] = {
        {5, 2, 2, 2}, {4, 2, 2, 1}, {13, 3, 2, 3}, {12, 3, 2, 2}, {0, 2, 2, 0}, {1, 5, 4, 1}, {21, 5, 4, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(PrintPageCount(c.items, c.rows, c.columns), c.pages) << c.items << " in " << c.rows << "x" << c.columns;
    EXPECT_EQ(PrintTextBlockHeight(20, 0), 0);
    EXPECT_EQ(PrintTextBlockHeight(20, 1), 40);   // one set flag: T = 2 x L
    EXPECT_EQ(PrintTextBlockHeight(20, 7), 160);
    // The 1-based line of page 2, row 1, column 0 of 3 x 2.
    EXPECT_EQ(PrintCellIndex(2, 3, 2, 1, 0), 9);
    EXPECT_EQ(PrintCellIndex(1, 3, 2, 0, 0), 1);
}

TEST(PrintGrid, PictureSizesShrinkOnlyWhileLargerInBothDirections)
{
    // Larger than the frame in both directions: shrunk until one side fits.
    PrintSize s = StoryboardPictureSize(2000, 1500, 720, 486);
    EXPECT_TRUE(s.width <= 720 || s.height <= 486);
    EXPECT_GT(s.width, 700);   // the last step is small: just inside
    EXPECT_NEAR(double(s.width) / s.height, 2000.0 / 1500.0, 0.01);
    // Larger in one direction only: kept.
    s = StoryboardPictureSize(2000, 300, 720, 486);
    EXPECT_EQ(s.width, 2000);
    EXPECT_EQ(s.height, 300);
    // Smaller already: kept.
    s = StoryboardPictureSize(500, 400, 720, 486);
    EXPECT_EQ(s.width, 500);
    EXPECT_EQ(s.height, 400);
    // A zero frame ends the walk (the factor stops at zero).
    s = StoryboardPictureSize(2000, 1500, 0, 0);
    EXPECT_LE(s.width, 2);

    // Store: an image as large as the cell or larger is read at the cell size.
    s = StorePictureReadSize(800, 600, 800, 600);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    s = StorePictureReadSize(800, 600, 4000, 3000);
    EXPECT_EQ(s.width, 800);
    // A smaller image: the read size comes down to it.
    s = StorePictureReadSize(800, 600, 200, 100);
    EXPECT_TRUE(s.width <= 200 || s.height <= 100);
    EXPECT_GT(s.height, 90);
}

// A job of events with the given numbers of page lines.
struct SmallJob {
    FakeJobHost h;
    std::vector<CJobEvent*> events;
    explicit SmallJob(std::initializer_list<int> lines)
    {
        int id = 1;
        CJobEvent* last = nullptr;
        for (int n : lines) {
            CJobEvent* e = new CJobEvent(id, 0);
            CJobAction* a = e->m_firstLine->m_next;  // the event's first page line
            for (int i = 1; i < n; ++i) {
                a->m_next = new CLayoutAction(e, a->m_lineNumber + 1, id, 14);
                a = a->m_next;
            }
            if (n == 0) {
                delete e->m_firstLine->m_next;
                e->m_firstLine->m_next = new CCommentAction(e, 2, id, 10);
            }
            if (last) last->m_next = e;
            else h.head = e;
            last = e;
            events.push_back(e);
            ++id;
        }
    }
    ~SmallJob()
    {
        for (CJobEvent* e : events) {
            e->m_next = nullptr;
            delete e;
        }
    }
};

TEST(PrintGrid, CellsWalkTheContentLinesAcrossEvents)
{
    SmallJob job({2, 0, 3});  // the middle event has a comment only
    EXPECT_EQ(JobContentLineAt(1), job.events[0]->m_firstLine->m_next);
    EXPECT_EQ(JobContentLineAt(3)->m_event, job.events[2]);
    EXPECT_EQ(JobContentLineAt(3)->m_lineNumber, 2);
    EXPECT_EQ(JobContentLineAt(5)->m_lineNumber, 4);
    EXPECT_EQ(JobContentLineAt(6), nullptr);
    EXPECT_EQ(JobContentLineAt(0), nullptr);
}

TEST(PrintGrid, StoryboardLinesFormatTheirCellsAndAMissingCellKeepsItsLine)
{
    SmallJob job({1, 1, 4});
    CJobAction* line = JobContentLineAt(5);  // event 3, line 4
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->m_lineNumber, 4);
    line->FindCell(6)->SetText("Opening");
    static_cast<CValueCell*>(line->FindCell(2))->m_value = 4;
    static_cast<CValueCell*>(line->FindCell(3))->m_value = 2;
    auto* speed = dynamic_cast<CFramesCell*>(line->FindCell(4));
    ASSERT_NE(speed, nullptr);
    speed->m_speedMode = 0;
    speed->m_frames = 7;
    static_cast<CValueCell*>(line->FindCell(19))->m_value = 12;
    StoryboardFlags all{1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(StoryboardSetFlags(all), 7);
    std::vector<StoryboardLine> lines = StoryboardTextLines(line, all);
    ASSERT_EQ(lines.size(), 6u);  // the third flag takes no line
    EXPECT_EQ(lines[0].text, "Number     : 02003");
    EXPECT_EQ(lines[1].text, "Name       : Opening");
    EXPECT_EQ(lines[2].text, "Transition : Dissolve");
    EXPECT_EQ(lines[3].text, "Direction  : ");
    EXPECT_TRUE(lines[3].arrow);
    EXPECT_EQ(lines[3].arrowValue, 2);
    EXPECT_EQ(lines[4].text, "Speed      : 7");
    EXPECT_EQ(lines[5].text, "Wait       : 12");

    // Without the cells the lines stay, without values or arrow.
    for (int id : {3, 4, 19}) {
        CJobCell** link = &line->m_firstCell;
        while (*link && (*link)->PropertyId() != id) link = &(*link)->m_next;
        ASSERT_NE(*link, nullptr);
        CJobCell* cell = *link;
        *link = cell->m_next;
        delete cell;
    }
    StoryboardFlags some{0, 0, 0, 0, 1, 1, 1};
    lines = StoryboardTextLines(line, some);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].arrow);
    EXPECT_EQ(lines[1].text, "Speed      : ");
    EXPECT_EQ(lines[2].text, "Wait       : ");
    StoryboardFlags third{0, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(StoryboardTextLines(line, third).empty());
    EXPECT_EQ(StoryboardSetFlags(third), 1);
}

TEST(PrintGrid, ALongLabelPrintsCutAndTheCellKeepsItsText)
{
    SmallJob job({1});
    CJobAction* line = JobContentLineAt(1);
    const std::string label(200, 'L');
    line->FindCell(6)->SetText(label.c_str());
    StoryboardFlags name{0, 1, 0, 0, 0, 0, 0};
    std::vector<StoryboardLine> lines = StoryboardTextLines(line, name);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Name       : " + std::string(179, 'L'));
    EXPECT_EQ(strlen(line->FindCell(6)->Text()), 200u);
    char small[8];
    EXPECT_EQ(line->FindCell(6)->GetText(small, sizeof small), 7u);
    EXPECT_STREQ(small, "LLLLLLL");
}

TEST(PrintGrid, StoreRecordLinesInPrintOrderAndUnterminatedTextsStayInTheirFields)
{
    StoreRecord r;
    memset(&r, 0, sizeof r);
    r.number = 42;
    strcpy(r.title, "Sunset");
    memset(r.keywords, 'k', sizeof r.keywords);  // no terminator
    strcpy(r.fileName, "C:\\IMAGES\\42.BMP");
    r.fileSize = 1234;
    r.compressedSize = 567;
    r.width = 720;
    r.height = 486;
    StorePrintFlags all{1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(StorePrintSetFlags(all), 7);
    std::vector<std::string> lines = StoreRecordInfoLines(r, all);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Number    : 42");
    EXPECT_EQ(lines[1], "Title     : Sunset");
    EXPECT_EQ(lines[2], "Keywords  : " + std::string(sizeof r.keywords, 'k'));
    EXPECT_EQ(lines[3], "File Name : C:\\IMAGES\\42.BMP");
    EXPECT_EQ(lines[4], "File Size : 1234");
    EXPECT_EQ(lines[5], "Comp. Size: 567");
    EXPECT_EQ(lines[6], "Resolution: 720x486");
    StorePrintFlags two{0, 0, 0, 0, 0, 1, 1};
    lines = StoreRecordInfoLines(r, two);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Keywords  : " + std::string(sizeof r.keywords, 'k'));
    EXPECT_EQ(lines[1], "Resolution: 720x486");
}

TEST(PrintGrid, TextsAreCutFromTheEndUntilNarrowerThanTheWidthLessOne)
{
    auto tenEach = [](const char*, size_t n) { return int32_t(n * 10); };
    struct Case { const char* text; int32_t width; const char* expected; } cases[] = {
        {"ABCDEFGHIJ", 102, "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", 101, "ABCDEFGHI"},  // 100 is not below 101 - 1
        {"ABCDEFGHIJ", 35, "ABC"},
        {"ABCDEFGHIJ", 1, ""},
        {"", 50, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutTextToWidth(c.text, c.width, tenEach), c.expected) << c.width;
}

TEST(PrintGrid, TheBrowseBarTakesTheToolbarsHeightAndCentresItsControls)
{
    std::vector<BarControlRect> controls = {{19212, 4, 2, 40, 20}, {19213, 44, 3, 60, 30}, {19227, 64, 1, 90, 12}};
    BrowseBarLayout tall = LayBrowseBar(30, controls);
    EXPECT_EQ(tall.height, 30);
    EXPECT_EQ(tall.width, 44);
    ASSERT_EQ(tall.controls.size(), 3u);
    for (const BarControlRect& c : tall.controls) {
        EXPECT_EQ(c.bottom - c.top, 24) << c.id;
        EXPECT_EQ(c.top, 3) << c.id;
    }
    EXPECT_EQ(tall.controls[1].left, 44);
    EXPECT_EQ(tall.controls[1].right, 60);
    // A toolbar of 24 or less: its height less 4 less the control's own top.
    BrowseBarLayout low = LayBrowseBar(22, controls);
    EXPECT_EQ(low.controls[0].bottom - low.controls[0].top, 22 - 4 - 2);
    EXPECT_EQ(low.controls[0].top, (22 - 16) / 2);
    EXPECT_EQ(low.controls[2].bottom - low.controls[2].top, 22 - 4 - 1);
    // Without the first control the width is left alone.
    EXPECT_EQ(LayBrowseBar(30, {{19213, 44, 3, 60, 30}}).width, -1);
}

}  // namespace
