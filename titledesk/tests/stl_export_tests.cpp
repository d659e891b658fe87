// The subtitle export's walk over small jobs, written through the writer and read
// back by the page engine's reader.
#include <gtest/gtest.h>

#include <functional>

#include "stl_export_job.h"
#include "subtitles/stl_export.h"
#include "timecode/timecode.h"

namespace {

// Counts n from 0 behind the GSI block and checks no bounds, so the tests assert the size of b
// before they call it.
const uint8_t* Block(const std::vector<uint8_t>& b, int n) { return b.data() + STL_GSI_BYTES + n * STL_TTI_BYTES; }

}  // namespace

TEST(StlExport, OneSubtitlePerPageLineWithTheEventAsGroup)
{
    ExportJob j;
    j.Event(1, "P", {"HELLO\r\nWORLD\r\n"});
    j.Event(2, "P", {"HELLO\r\nWORLD\r\n"});
    const std::vector<uint8_t> b = j.Export();
    ASSERT_EQ(b.size(), size_t(STL_GSI_BYTES + 2 * STL_TTI_BYTES));
    // The break between the lines becomes a pair of 8A bytes and the one at the end of the page is
    // dropped.
    const std::string field = "HELLO\x8A\x8AWORLD";
    for (int n = 0; n < 2; ++n) {
        const uint8_t* t = Block(b, n);
        EXPECT_EQ(t[kTtiSGN], n + 1);
        // The subtitle number takes two bytes, low byte first, while the group is compared as one
        // byte.
        EXPECT_EQ(t[kTtiSN] | t[kTtiSN + 1] << 8, n + 1);
        EXPECT_EQ(t[kTtiEBN], 255);
        for (int k = kTtiCS; k < kTtiTF; ++k)
            EXPECT_EQ(t[k], 0) << "byte " << k;  // status, time codes, position, justification, comment
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + kTtiTF), field.size()), field);
        // The first byte behind the text is already filler.
        EXPECT_EQ(t[kTtiTF + field.size()], 0x8F);
    }
    const ReadBack r(b);
    ASSERT_EQ(r.subtitles.size(), 2u);
    EXPECT_STREQ(r.subtitles[1].text, "HELLO\r\nWORLD");
    EXPECT_EQ(r.gsi.TNG, 2);
}

TEST(StlExport, TheWalkPassesOverLinesAndEventsWithoutAPage)
{
    struct {
        const char* what;
        std::function<void(ExportJob&)> build;
        std::vector<std::pair<int, int>> groupAndNumber;
        // This is not the number of subtitles: the three-event jobs expect 4 steps for two
        // subtitles, while the single-event jobs expect one step for each subtitle.
        int progressSteps;
    } const cases[] = {
        {"three lines of one event",
         [](ExportJob& j) { j.Event(5, "PPP", {"A\r\n", "B\r\n", "C\r\n"}); }, {{5, 1}, {5, 2}, {5, 3}}, 3},
        {"a header-only event between two page events",
         [](ExportJob& j) {
             j.Event(1, "P", {"A\r\n"});
             j.Event(2, "");
             j.Event(3, "P", {"C\r\n"});
         },
         {{1, 1}, {3, 2}}, 4},
        {"an event of a line without its page between two page events",
         [](ExportJob& j) {
             j.Event(1, "P", {"A\r\n"});
             j.Event(2, "N");
             j.Event(3, "P", {"C\r\n"});
         },
         {{1, 1}, {3, 2}}, 4},
        {"DVE, switcher and comment lines",
         [](ExportJob& j) { j.Event(4, "DPSCNP", {"A\r\n", "B\r\n"}); }, {{4, 1}, {4, 2}}, 2},
        {"an empty job", [](ExportJob&) {}, {}, 0},
    };
    for (const auto& c : cases) {
        ExportJob j;
        c.build(j);
        const std::vector<uint8_t> b = j.Export();
        ASSERT_EQ(b.size(), STL_GSI_BYTES + c.groupAndNumber.size() * STL_TTI_BYTES) << c.what;
        for (size_t n = 0; n < c.groupAndNumber.size(); ++n) {
            // Groups keep the event's id, gaps included, while numbers run on over written
            // subtitles: events 1, 2 and 3 with nothing to write in 2 give {1, 1} and {3, 2}.
            EXPECT_EQ(Block(b, int(n))[kTtiSGN], c.groupAndNumber[n].first) << c.what;
            EXPECT_EQ(Block(b, int(n))[kTtiSN], c.groupAndNumber[n].second) << c.what;
        }
        EXPECT_EQ(j.h.progress, c.progressSteps) << c.what;
    }
}

TEST(StlExport, PageTextBecomesSubtitleText)
{
    // Joined at run time because a hex escape takes in every hex digit after it: written in one
    // literal, the A of AGAIN would become part of the last escape.
    const std::string pair = "\x8A\x8A";
    struct {
        std::string page, subtitle;
    } const cases[] = {
        {"", ""},
        {"\r\n", ""},
        {"A", "A"},
        {"HELLO\r\n", "HELLO"},
        {"HELLO\r\nWORLD\r\nAGAIN\r\n", "HELLO" + pair + "WORLD" + pair + "AGAIN"},
        {"A\nB\n", "A" + pair + "B"},
        {"A\r\n\r\nB\r\n\r\n", "A" + pair + pair + "B"},
        {"A\rB", "A\rB"},
    };
    for (const auto& c : cases) {
        // Twice the page size, since a lone line feed grows to two bytes: the three characters of
        // "A\nB" become four.
        char out[2 * kStlPageTextChars];
        StlSubtitleText(c.page.c_str(), out);
        // Breaks at the end vanish however many there are, an empty line inside leaves two pairs,
        // and a carriage return without a line feed stays as text.
        EXPECT_EQ(std::string(out), c.subtitle) << c.page;
    }
}

TEST(StlExport, ThreeLinesReadBackWithTwoBreaks)
{
    ExportJob j;
    j.Event(1, "P", {"ONE\r\nTWO\r\nTHREE\r\n"});
    const ReadBack r(j.Export());
    ASSERT_EQ(r.subtitles.size(), 1u);
    EXPECT_STREQ(r.subtitles[0].text, "ONE\r\nTWO\r\nTHREE");
}

TEST(StlExport, Defaults)
{
    // The defaults take their frame rate from this program-wide setting. It is put back before the
    // first assertion, so a failing one cannot leave 25 behind for other tests.
    const int32_t before = TimecodeGetFrameRate();
    TimecodeSetFrameRate(25);
    StlGsiFields g;
    StlInitGsiFields(&g);
    StlExportDefaults(&g);
    TimecodeSetFrameRate(before);
    MemorySink m;
    ASSERT_EQ(WriteStlGsiBlock(&m.sink, &g), 1);
    // The 21 characters of the title and 11 blanks fill the field of 32.
    const std::string title = "Velmora Subtitle File" + std::string(11, ' ');
    EXPECT_EQ(m.Text(0, 16), "437STL25.0100309");
    EXPECT_EQ(m.Text(kGsiOPT, 32), title);
    EXPECT_EQ(m.Text(kGsiOET, 32), "Ve" + std::string(30, ' '));
    EXPECT_EQ(m.Text(kGsiTPT, 64), title + title);
    EXPECT_EQ(m.Text(kGsiTN, 80), std::string(80, ' '));  // translator's fields, list reference
    const time_t now = time(nullptr);
    char today[8];
    strftime(today, sizeof today, "%y%m%d", localtime(&now));
    // Creation and revision date stand side by side, six characters each, and both are the current
    // day.
    EXPECT_EQ(m.Text(kGsiCD, 12), std::string(today) + today);
    EXPECT_EQ(m.Text(kGsiRN, 2), "99");
    // Read as status 1, programme start 00000000 and first in-cue 01100210, that is 01:10:02:10.
    EXPECT_EQ(m.Text(kGsiTCS, 17), "10000000001100210");
    EXPECT_EQ(m.Text(kGsiCO, 3), "   ");
    // Three fields of 32 in a row: the first two begin with TD and the third is blank.
    EXPECT_EQ(m.Text(kGsiPUB, 96), "TD" + std::string(30, ' ') + "TD" + std::string(62, ' '));
}
