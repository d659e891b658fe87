// The naming rules of on-line files and of the on-line files directory.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "jobfile/online_names.h"

// Checks how on-line files are named: the extension for a line kind and format, which names may
// serve as text, and how folder, name and extension are joined. It also covers the choice of the
// on-line directory from the job's path, a configured folder and the host type.
TEST(OnlineNames, ExtensionsAndTextNames)
{
    struct Ext { int kind, format; const char* ext; };
    // Only kind 14 goes by the format, and an unknown format such as 9 falls back to KSF. Kind 12
    // gives DVE even with format 2, which means TGA for kind 14.
    const Ext exts[] = {{14, 0, "KSF"}, {14, 1, "BMP"}, {14, 2, "TGA"}, {14, 3, "RX"}, {14, 4, "PCT"},
                        {14, 9, "KSF"}, {12, 2, "DVE"}, {13, 2, "SWI"}, {10, 0, "SWI"}};
    for (const Ext& e : exts)
        EXPECT_STREQ(JobOnlineExtension(e.kind, e.format), e.ext) << e.kind << "/" << e.format;

    struct Name { const char* s; bool text; };
    // Only letters and digits pass, 18 at most, so a name with points or backslashes cannot lead
    // out of the directory.
    const Name names[] = {
        {"Headline", true}, {"12", true}, {"a1B2", true}, {"", false}, {"-A", false},
        {"A\\..\\..\\victim", false}, {"A.B", false}, {"A B", false}, {"ABCDEFGHIJKLMNOPQRS", false},  // 19
        {"ABCDEFGHIJKLMNOPQR", true},   // 18
    };
    for (const Name& n : names)
        EXPECT_EQ(JobOnlineNameIsText(n.s), n.text) << n.s;

    EXPECT_EQ(JobLeadingNumber("123abc"), 123);
    EXPECT_EQ(JobLeadingNumber("-A"), 0);
    // Too large for 32 bits, so the result stops at the maximum instead of wrapping.
    EXPECT_EQ(JobLeadingNumber("99999999999"), INT32_MAX);
}

TEST(OnlineNames, PathsAndDirectories)
{
    char out[260];
    ASSERT_TRUE(JobJoinOnlinePath("C:\\jobs\\news.OnlineFiles", "Head", "TGA", out, sizeof out));
    EXPECT_STREQ(out, "C:\\jobs\\news.OnlineFiles\\Head.TGA");
    ASSERT_TRUE(JobJoinOnlinePath("C:\\on\\", "12", "DVE", out, sizeof out));
    EXPECT_STREQ(out, "C:\\on\\12.DVE");
    EXPECT_FALSE(JobJoinOnlinePath(std::string(300, 'd').c_str(), "x", "TGA", out, sizeof out));
    EXPECT_STREQ(out, "");

    struct Dir { const char* base; const char* path; const char* folder; int host; const char* out; };
    // Hosts 2 and 3 get the plain job name where host 0 adds ".OnlineFiles". A path without a
    // point or without a folder comes back unchanged, even when an on-line folder is set.
    const Dir dirs[] = {
        {"C:\\jobs\\news", "C:\\jobs\\news.vlm", "", 0, "C:\\jobs\\news.OnlineFiles"},
        {"C:\\jobs\\news", "C:\\jobs\\news.vlm", "", 2, "C:\\jobs\\news"},
        {"C:\\jobs\\news", "C:\\jobs\\news.vlm", "D:\\online", 0, "D:\\online\\news.OnlineFiles"},
        {"C:\\jobs\\news", "C:\\jobs\\news.vlm", "D:\\online", 3, "D:\\online\\news"},
        {"C:\\jobs\\news", "C:\\jobs\\news", "D:\\online", 0, "C:\\jobs\\news"},     // no point
        {"news", "news.vlm", "D:\\online", 0, "news.vlm"},                           // no folder
        {"", "C:\\jobs\\news.vlm", "", 0, ""},
    };
    for (const Dir& d : dirs) {
        JobOnlineFilesDirFor(d.base, d.path, d.folder, d.host, out, sizeof out);
        EXPECT_STREQ(out, d.out) << d.path << " / " << d.folder << " / " << d.host;
    }

    JobPathWithoutExtension("C:\\a.b\\job.vlm", out, sizeof out);
    EXPECT_STREQ(out, "C:\\a.b\\job");
    JobPathWithoutExtension("C:\\a.b\\job", out, sizeof out);
    EXPECT_STREQ(out, "C:\\a.b\\job");
    ASSERT_TRUE(JobReplaceExtension("C:\\on\\12.DVE", "TGA", out, sizeof out));
    EXPECT_STREQ(out, "C:\\on\\12.TGA");

    // Both calls work on the same buffer: the second finds the backslash already there and must
    // not add another.
    char p[8] = "";
    EXPECT_STREQ(AppendBackslash(p, sizeof p), "\\");
    EXPECT_STREQ(AppendBackslash(p, sizeof p), "\\");
    strcpy(p, "C:");
    EXPECT_STREQ(AppendBackslash(p, sizeof p), "C:\\");
}
