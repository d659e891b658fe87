// The names beside a job file and the paths other programs and the settings hand over.
#include <gtest/gtest.h>
#include <string>
#include "jobfile/job_paths.h"

// Checks the path rules with tables of inputs and expected results: the names made for the backup,
// bad and temporary files beside a job, the room a backup needs, the path inside a recent entry,
// and the job and line meant by a still on the command line. The tests touch no disk; the
// functions work on strings and numbers alone, with output going to a buffer whose size the caller
// passes.
TEST(JobPaths, BackupBadAndTemporaryNames)
{
    struct Case { const char* path; const char* bak; const char* bad; const char* tmp; };
    const Case cases[] = {
        {"C:\\JOBS\\NEWS.VLM", "C:\\JOBS\\NEWS.BAK", "C:\\JOBS\\NEWS.BAD", "C:\\JOBS\\NEWS.VLM.TMP"},
        {"C:\\JOBS\\OLD.NEWS.VLM", "C:\\JOBS\\OLD.NEWS.BAK", "C:\\JOBS\\OLD.NEWS.BAD", "C:\\JOBS\\OLD.NEWS.VLM.TMP"},
        // No point in the file name: the point of a folder is not the extension's.
        {"C:\\JOBS.D\\NEWS", "C:\\JOBS.D\\NEWS.BAK", "C:\\JOBS.D\\NEWS.BAD", "C:\\JOBS.D\\NEWS.TMP"},
        {"NEWS", "NEWS.BAK", "NEWS.BAD", "NEWS.TMP"},
        {"C:\\JOBS\\NEWS.", "C:\\JOBS\\NEWS.BAK", "C:\\JOBS\\NEWS.BAD", "C:\\JOBS\\NEWS..TMP"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_TRUE(JobBackupPath(c.path, out, sizeof out));
        EXPECT_STREQ(out, c.bak) << c.path;
        ASSERT_TRUE(JobBadPath(c.path, out, sizeof out));
        EXPECT_STREQ(out, c.bad) << c.path;
        ASSERT_TRUE(JobTempPath(c.path, out, sizeof out));
        EXPECT_STREQ(out, c.tmp) << c.path;
        // The backup never falls on the job file itself.
        ASSERT_TRUE(JobBackupPath(c.path, out, sizeof out));
        EXPECT_STRNE(out, c.path);
    }
    // The temporary name needs 21 bytes with its NUL and gets 12. The buffer starts as "x" so that
    // the empty result proves the failed call cleared it.
    char small[12] = "x";
    EXPECT_FALSE(JobTempPath("C:\\JOBS\\NEWS.VLM", small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(JobBackupPath(std::string(300, 'a').c_str(), small, sizeof small));
}

TEST(JobPaths, BackupSpaceAndLineEstimate)
{
    // The first number must be greater than twice the second plus 2048: for 1000 the limit is
    // 4048, so 4049 passes and 4048 does not.
    EXPECT_TRUE(JobBackupFits(2 * 1000 + 2049, 1000));
    EXPECT_FALSE(JobBackupFits(2 * 1000 + 2048, 1000));
    EXPECT_FALSE(JobBackupFits(1, 0));
    EXPECT_TRUE(JobBackupFits(INT64_C(200000000), INT64_C(52000000)));
    EXPECT_EQ(JobEstimateLinesFromCount(0), 0);
    EXPECT_EQ(JobEstimateLinesFromCount(4), 0);
    EXPECT_EQ(JobEstimateLinesFromCount(34), 2);
}

TEST(JobPaths, RecentEntriesShorterThanTheirPrefixEndTheList)
{
    EXPECT_STREQ(JobRecentEntryPath("&1 C:\\JOBS\\NEWS.VLM"), "C:\\JOBS\\NEWS.VLM");
    EXPECT_STREQ(JobRecentEntryPath("&1 X"), "X");
    // The prefix takes three characters, and at least one must follow it. "&1 " alone is therefore
    // refused, while "&1 X" above is the shortest entry accepted.
    for (const char* v : {"", "&", "&1", "&1 "})
        EXPECT_EQ(JobRecentEntryPath(v), nullptr) << v;
    EXPECT_EQ(JobRecentEntryPath(nullptr), nullptr);
}

TEST(JobPaths, CommandLineStillsOnlyByTheirExtension)
{
    struct Case { const char* in; const char* out; int32_t line; };
    const Case cases[] = {
        {"C:\\Jobs\\News\\12.ksf", "C:\\JOBS\\NEWS.VLM", 12},
        {"C:\\JOBS\\NEWS\\7.KSF", "C:\\JOBS\\NEWS.VLM", 7},
        // "KSF" elsewhere in the path is no still.
        {"C:\\KSF\\NEWS.VLM", "C:\\KSF\\NEWS.VLM", -1},
        {"C:\\JOBS\\KSFNEWS.VLM", "C:\\JOBS\\KSFNEWS.VLM", -1},
        {"C:\\JOBS\\NEWS.KSF.VLM", "C:\\JOBS\\NEWS.KSF.VLM", -1},
        {"C:\\JOBS\\NEWS.KSFX", "C:\\JOBS\\NEWS.KSFX", -1},
    };
    for (const Case& c : cases) {
        char out[260];
        // Preset to -1, the value expected for a path that is no still, so a line number from the
        // case before cannot leak in.
        int32_t line = -1;
        ASSERT_TRUE(JobCommandLinePath(c.in, out, sizeof out, &line));
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(line, c.line) << c.in;
    }
    EXPECT_TRUE(JobPathIsUntitled("c:\\td\\untitled.vlq"));
    EXPECT_TRUE(JobPathIsUntitled("C:\\TD\\UNTITLED.VLQ"));
    EXPECT_FALSE(JobPathIsUntitled("C:\\TD\\UNTITLED.VLM"));
}
