// The subtitle export command: its file dialog, the progress window and cursors
// through the host, and the Windows file that replaces its destination.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>

#include "stl_export_job.h"
#include "subtitles/win32/subtitle_export.h"
#include "td_testsupport.h"
#include "timecode/timecode.h"

namespace {

// The file dialog's answer: a path (OK) or cancel, with what the dialog was asked.
struct DialogAnswer {
    std::string path;  // empty: cancel
    std::string defaultExtension, initialName, filter;
    DWORD flags = 0;
    int shown = 0;
};
DialogAnswer g_answer;

// Stands in for the file dialog: it records what the command asked for in g_answer, then answers
// as the test chose through g_answer.path.
INT_PTR AnswerDialog(CFileDialog*, OPENFILENAMEA* ofn)
{
    ++g_answer.shown;
    g_answer.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    // lpstrFile is both the proposed name and the buffer for the answer, so it is read before the
    // copy below overwrites it.
    g_answer.initialName = ofn->lpstrFile;
    g_answer.filter.clear();
    // The filter is a run of null-terminated strings closed by an empty one; each end is turned
    // into a bar, so a description and its pattern become "description|pattern|".
    for (const char* f = ofn->lpstrFilter; f && *f; f += strlen(f) + 1)
        g_answer.filter += std::string(f) + "|";
    g_answer.flags = ofn->Flags;
    if (g_answer.path.empty())
        return IDCANCEL;
    lstrcpynA(ofn->lpstrFile, g_answer.path.c_str(), int(ofn->nMaxFile));
    return IDOK;
}

struct ExportCommand : ::testing::Test {
    td_test::TempDir dir;
    ExportJob job;
    void SetUp() override
    {
        // g_answer outlives a test, so the path and the count of the one before must be cleared.
        g_answer = DialogAnswer{};
        AfxTestSetFileDialogSeam(AnswerDialog);
        SubtitleExportSetPageText(ExportJob::PageText);
        job.h.mode = 0;  // the CG editor
        job.Event(1, "P", {"HELLO\r\nWORLD\r\n"});
        job.Event(2, "P", {"HELLO\r\nWORLD\r\n"});
    }
    void TearDown() override
    {
        // Both hooks are taken out again, since they are installed outside the fixture and would
        // stay in force for later tests.
        AfxTestSetFileDialogSeam(nullptr);
        SubtitleExportSetPageText(nullptr);
    }
    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    size_t FilesInDir() const { return size_t(std::distance(std::filesystem::directory_iterator(dir.path()), {})); }
};

}  // namespace

TEST_F(ExportCommand, WritesTheJobUnderTheProgressWindow)
{
    g_answer.path = dir.file("roll.stl");
    // The unnamed stream closes at the end of the statement, so the test does not hold the file
    // open when the export replaces it.
    std::ofstream(g_answer.path, std::ios::binary) << "an older file";
    ASSERT_EQ(SubtitleExportRun(nullptr), 1);
    EXPECT_EQ(g_answer.defaultExtension, "stl");
    EXPECT_EQ(g_answer.initialName, "roll.stl");
    EXPECT_EQ(g_answer.filter, "Subtitle EBU files (*.STL)|*.STL|");
    EXPECT_TRUE(g_answer.flags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(g_answer.flags & OFN_HIDEREADONLY);
    // The whole list is compared, so order counts and an extra call fails too: the wait cursor
    // comes before the window, the arrow after it has closed.
    const std::vector<std::string> calls = {"engine 999 0", "wait cursor", "progress 4 Writing EBU File...",
                                            "progress closed", "arrow cursor"};
    EXPECT_EQ(job.h.calls, calls);
    const ReadBack r(Bytes(g_answer.path));
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.subtitles.size(), 2u);
    // The line break inside the page is kept, the one that ended it is dropped.
    EXPECT_STREQ(r.subtitles[0].text, "HELLO\r\nWORLD");
    EXPECT_EQ(r.subtitles[1].SGN, 2);
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left beside it
}

TEST_F(ExportCommand, CancelledDialogLeavesNoFileAndNoProgressWindow)
{
    job.h.mode = 1;  // the sequencer: no page to hand back
    EXPECT_EQ(SubtitleExportRun(nullptr), 0);
    EXPECT_EQ(g_answer.shown, 1);
    EXPECT_TRUE(job.h.calls.empty());
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(ExportCommand, FailedWriteKeepsTheEarlierFile)
{
    g_answer.path = dir.file("roll.stl");
    std::ofstream(g_answer.path, std::ios::binary) << "an older file";
    const int32_t before = TimecodeGetFrameRate();
    // At a rate of 24 the export fails after the dialog was answered. The rate is put back
    // straight after the run because it is not part of the fixture.
    TimecodeSetFrameRate(24);
    EXPECT_EQ(SubtitleExportRun(nullptr), 0);
    TimecodeSetFrameRate(before);
    const std::string older = "an older file";
    EXPECT_EQ(Bytes(g_answer.path), std::vector<uint8_t>(older.begin(), older.end()));
    EXPECT_EQ(FilesInDir(), 1u);
    // The arrow cursor comes back after a failure as well.
    EXPECT_EQ(job.h.calls.back(), "arrow cursor");
}

TEST(StlWindowsFile, ReplacesOnCommitAndRemovesOnDiscard)
{
    td_test::TempDir dir;
    const std::string path = dir.file("x.stl");
    std::ofstream(path, std::ios::binary) << "old";
    const StlFileOps& ops = StlWindowsFileOps();
    StlSink sink{};
    ASSERT_EQ(ops.create(path.c_str(), &sink), 1);
    ASSERT_EQ(sink.write(sink.handle, "abcdef", 6), 1);
    // Overwrites two bytes at offset 1, giving "aXYdef". The next write still goes to the end, not
    // to offset 3, hence "aXYdefg".
    ASSERT_EQ(sink.writeAt(sink.handle, 1, "XY", 2), 1);
    ASSERT_EQ(sink.write(sink.handle, "g", 1), 1);
    ASSERT_EQ(ops.commit(&sink, path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aXYdefg");
    in.close();
    ASSERT_EQ(ops.create(path.c_str(), &sink), 1);
    sink.write(sink.handle, "new", 3);
    ops.discard(&sink);
    // The one entry left is x.stl: the discarded sink leaves no second file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
