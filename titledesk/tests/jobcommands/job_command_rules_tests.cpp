// The rules of the job file commands: names, the recent list, the save question,
// Save by host type, animation frame counts and multiple selections.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "jobfile/job_command_rules.h"

// Checks the rules behind the job file commands as plain functions: strings, numbers and buffers
// go in and results come out, with no dialog, settings file or open job. Tables of cases print
// their input when one fails. The recent list alone carries state from call to call, so in its
// test the order of the calls matters.
TEST(JobCommandRules, DialogNameCompletion)
{
    struct Case { const char* typed; const char* out; };
    // In these cases a name with .vlm anywhere in it changes only in case. One with another dot
    // gets just the letters vlm, so old.news turns into old.newsvlm, and one without a dot gets
    // .vlm.
    const Case cases[] = {
        {"news", "news.vlm"}, {"news.", "news.vlm"}, {"old.news", "old.newsvlm"}, {"NEWS.VLM", "news.vlm"},
        {"C:\\Jobs\\Evening", "c:\\jobs\\evening.vlm"}, {"a.vlm.bak", "a.vlm.bak"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_TRUE(JobDialogCompleteName(c.typed, out, sizeof out));
        EXPECT_STREQ(out, c.out) << c.typed;
    }
    // The result needs eight characters and a terminator, so six bytes make the call fail instead
    // of cutting the name.
    char small[6];
    EXPECT_FALSE(JobDialogCompleteName("news", small, sizeof small));
}

TEST(JobCommandRules, TitleFileNames)
{
    struct Case { const char* chosen; const char* out; };
    // The last case shows that a dot in a folder name does not count as the start of an extension.
    const Case cases[] = {
        {"C:\\Titles\\Lower.QCG", "c:\\titles\\lower.qcg"},
        {"C:\\Titles\\Lower.txt", "c:\\titles\\lower.qcg"},
        {"C:\\Titles\\Lower", "c:\\titles\\lower.qcg"},
        {"C:\\Ti.tles\\Lower", "c:\\ti.tles\\lower.qcg"},
    };
    for (const Case& c : cases) {
        char out[260];
        ASSERT_TRUE(JobQcgFileName(c.chosen, out, sizeof out));
        EXPECT_STREQ(out, c.out) << c.chosen;
    }
}

TEST(JobCommandRules, RecentListKeepsFiveNewestOnceEach)
{
    std::vector<std::string> list;
    for (const char* p : {"C:\\A.VLM", "C:\\B.VLM", "C:\\C.VLM"})
        EXPECT_TRUE(JobRecentAdd(&list, p));
    EXPECT_TRUE(JobRecentAdd(&list, "C:\\A.VLM"));  // opened again: once, at the top
    EXPECT_EQ(list, (std::vector<std::string>{"C:\\A.VLM", "C:\\C.VLM", "C:\\B.VLM"}));
    // These bring the distinct paths to six, so B, by now the oldest, drops off the end.
    for (const char* p : {"C:\\D.VLM", "C:\\E.VLM", "C:\\F.VLM"})
        JobRecentAdd(&list, p);
    EXPECT_EQ(list, (std::vector<std::string>{"C:\\F.VLM", "C:\\E.VLM", "C:\\D.VLM", "C:\\A.VLM", "C:\\C.VLM"}));
    EXPECT_FALSE(JobRecentAdd(&list, "C:\\TD\\untitled.vlq"));
    EXPECT_FALSE(JobRecentAdd(&list, ""));
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], "C:\\F.VLM");
    EXPECT_EQ(JobRecentEntryText(3, "c:\\jobs\\news.vlm"), "&3 C:\\JOBS\\NEWS.VLM");
    EXPECT_EQ(JobRecentKey(5), "program5");
}

TEST(JobCommandRules, SaveQuestionAndRouteByHostType)
{
    struct Q { int host, state, id; };
    // State 2 brings the on-line files question for types 0 and 20, but type 1 gets the plain
    // question even then.
    const Q questions[] = {{0, 1, kQuestionChangesIn}, {0, 2, kQuestionOnlineFiles}, {2, 1, kQuestionChangesIn},
                           {20, 2, kQuestionOnlineFiles}, {1, 2, kQuestionChanges}, {19, 1, kQuestionChanges},
                           {21, 1, kQuestionChangesIn}};
    for (const Q& q : questions)
        EXPECT_EQ(JobSaveQuestionId(q.host, q.state), q.id) << q.host << "/" << q.state;
    EXPECT_EQ(JobSaveQuestionPath("C:\\TD\\UNTITLED.VLQ"), "[UNTITLED].VLM");
    EXPECT_EQ(JobSaveQuestionPath("C:\\JOBS\\NEWS.VLM"), "C:\\JOBS\\NEWS.VLM");

    struct R { int host; JobSaveRoute route; };
    const R routes[] = {{0, kSaveRouteQuery}, {2, kSaveRouteQuery}, {3, kSaveRouteQuery}, {16, kSaveRouteQuery},
                        {11, kSaveRouteSwitchAndPublish}, {1, kSaveRoutePublish}, {20, kSaveRoutePublish},
                        {21, kSaveRoutePublish}, {19, kSaveRoutePublishChecked}, {22, kSaveRoutePublishChecked}};
    for (const R& r : routes)
        EXPECT_EQ(JobSaveRouteFor(r.host), r.route) << r.host;
    EXPECT_TRUE(JobKeepsNoRecentList(6));
    EXPECT_FALSE(JobKeepsNoRecentList(20));
}

TEST(JobCommandRules, AnimationFrameCounts)
{
    struct Case { int32_t records, frames; };
    // The count is (records - 4) / 2 rounded down and never below 0: 101 gives 97 / 2 = 48, and -8
    // gives 0.
    const Case cases[] = {{100, 48}, {101, 48}, {6, 1}, {5, 0}, {4, 0}, {0, 0}, {-8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(JobAnimationFrameCount(c.records), c.frames) << c.records;
}

TEST(JobCommandRules, MultipleSelectionByTheBuffersForm)
{
    using V = std::vector<std::string>;
    // One string is a full path; with more, the first is the folder and the others are names in
    // it.
    const char one[] = "C:\\TITLES\\A.QCG\0\0";
    EXPECT_EQ(JobSelectedFiles(one, sizeof one), V{"C:\\TITLES\\A.QCG"});
    // A folder named like a title file is still a folder with three names.
    const char three[] = "C:\\NEWS.QCG\0a.qcg\0b.qcg\0c.qcg\0\0";
    EXPECT_EQ(JobSelectedFiles(three, sizeof three),
              (V{"C:\\NEWS.QCG\\a.qcg", "C:\\NEWS.QCG\\b.qcg", "C:\\NEWS.QCG\\c.qcg"}));
    // The root already ends in a backslash, so joining must not add a second one.
    const char root[] = "C:\\\0a.cgr\0\0";
    EXPECT_EQ(JobSelectedFiles(root, sizeof root), V{"C:\\a.cgr"});
    // A name cut by the buffer's end, an empty and an unended buffer.
    const char cut[] = {'C', ':', '\0', 'a', 'b'};
    // The letters ab have no terminator inside the given size and are dropped, which leaves C: as
    // a single entry.
    EXPECT_EQ(JobSelectedFiles(cut, sizeof cut), V{"C:"});
    EXPECT_TRUE(JobSelectedFiles("\0", 2).empty());
    const char unended[] = {'C', ':', '\\'};
    EXPECT_TRUE(JobSelectedFiles(unended, sizeof unended).empty());
}
