// The job's text file: the chosen path, the header block, the two kinds of record
// and whole files of a few events.
#include <gtest/gtest.h>

#include <string>

#include "frame/core/subtitle_text_file.h"

// The result is lower-cased as a whole, and .txt replaces an extension only when its dot lies in
// the last path component. A lone trailing dot counts as an empty extension, so "notes." does not
// become "notes..txt".
TEST(SubtitleTextFile, PathRule) {
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"C:\\Jobs\\notes.doc", "c:\\jobs\\notes.txt"},
        {"C:\\Jobs\\Notes", "c:\\jobs\\notes.txt"},
        {"C:\\TxtFiles\\Roll.doc", "c:\\txtfiles\\roll.doc"},  // "txt" anywhere: kept, lower-cased
        {"C:\\Jobs\\ROLL.TXT", "c:\\jobs\\roll.txt"},
        {"C:\\my.jobs\\notes", "c:\\my.jobs\\notes.txt"},      // a folder's dot is no extension
        {"notes.", "notes.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(SubtitleTextPath(c.chosen), c.written) << c.chosen;
}

// Rounding to four significant digits comes first, then ".0" is added where no decimals are left:
// 1234.6 becomes 1235 and prints as 1235.0. Leading zeros are not significant, so 0.012345 keeps
// five decimals, and 9999.6 rounds up to a five-digit number.
TEST(SubtitleTextFile, DurationHasFourSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {25, "25.0"}, {12.345, "12.35"}, {0.5, "0.5"}, {1234.6, "1235.0"}, {9999.6, "10000.0"},
        {0, "0.0"}, {0.012345, "0.01235"}, {123456, "123500.0"}, {-2.5, "-2.5"}, {100, "100.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(SequencerDuration(c.value), c.text) << c.value;
}

TEST(SubtitleTextFile, SubtitleRecords) {
    const std::string long600(600, 'x');
    struct Case {
        const char* name;
        const char* text;
        std::string line;
    } cases[] = {
        {"three trailing breaks give one CR LF", "Hello\r\n\r\nworld\r\n\n\r", "Hello\r\n\r\nworld\r\n"},
        {"no page gives an empty record", nullptr, "\r\n"},
        {"an empty text too", "", "\r\n"},
        {"600 characters give 519", long600.c_str(), std::string(519, 'x') + "\r\n"},
    };
    // Records add up inside one object, so each case needs a new one to compare Text() with a
    // single line.
    for (const Case& c : cases) {
        SubtitleTextFile f(SubtitleTextVariant::Subtitle);
        f.AddSubtitleRecord(c.text);
        EXPECT_EQ(f.Text(), c.line) << c.name;
    }
}

TEST(SubtitleTextFile, HeaderBlocksOnlyInTheSequencerVariant) {
    // Given as year, month, day, but printed month first and padded to two digits: 03-05-2024.
    const SubtitleTextDate date{2024, 3, 5};
    const std::string header = "%%\r\n"
                               "%% Created     : Velmora 4.0\r\n"
                               "%% Date        : 03-05-2024\r\n"
                               "%% Source File : c:\\jobs\\a.vlq\r\n"
                               "%%\r\n";
    SequencerRecordFields line;
    line.jobNumber = "7";
    // A tab separates the fields of a record, so one inside a name has to come out as a space or
    // the later columns would shift.
    line.name = "Open\tname";
    line.type = "Roll";
    line.duration = 25;
    line.note = "n";
    line.onlineFile = "c:\\on\\7.vlo";
    line.onlineExists = true;
    SubtitleTextFile seq(SubtitleTextVariant::Sequencer), sub(SubtitleTextVariant::Subtitle);
    for (int event = 0; event < 2; ++event) {
        // The second event's path starts with &01, yet the same header is expected for both: the
        // prefix is dropped.
        seq.BeginEvent("Velmora 4.0", date, event ? "&01c:\\jobs\\a.vlq" : "c:\\jobs\\a.vlq");
        sub.BeginEvent("Velmora 4.0", date, "c:\\jobs\\a.vlq");
        seq.AddSequencerRecord(line);
        sub.AddSubtitleRecord("T");
    }
    const std::string record = "7\tOpen name\tRoll\t25.0\tn\tc:\\on\\7.vlo\t1\t0\r\n";
    // The header is repeated for each event, not written once per file.
    EXPECT_EQ(seq.Text(), header + record + header + record);
    EXPECT_EQ(sub.Text(), "T\r\nT\r\n");
    EXPECT_EQ(SubtitleTextFile(SubtitleTextVariant::Sequencer).Text(), "");  // an empty job
}
