// The job file dialog and the title-file prompt, with the class library's dialog
// answered by a script.
#include <gtest/gtest.h>
#include <windows.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "jobfile/win32/job_file_dialog.h"
#include "jobfile/win32/job_file_ops.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// Checks the two file name prompts with a scripted function in place of the class library's
// dialog. ScriptedDialog notes in g_seen what a prompt asked for and answers from the front of
// g_answers, so a prompt that asks twice uses up two answers. Both lists are globals because the
// replacement is a plain function, and the fixture empties them and installs and removes it around
// each test.
struct Seen {
    std::string filter, defExt, title;
    DWORD flags = 0;
    HWND owner = nullptr;
};
std::vector<std::string> g_answers;   // paths in turn; "" cancels
std::vector<Seen> g_seen;

INT_PTR ScriptedDialog(CFileDialog*, OPENFILENAMEA* ofn)
{
    Seen s;
    // The filter is a run of zero-terminated strings ended by an empty one. Each is copied with a
    // bar after it, so the two parts become "Velmora (*.VLM)|*.VLM|".
    for (const char* p = ofn->lpstrFilter; p && *p; p += strlen(p) + 1)
        s.filter += std::string(p) + "|";
    // These pointers may be null, and a std::string must not be built from null.
    s.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    s.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    s.flags = ofn->Flags;
    s.owner = ofn->hwndOwner;
    g_seen.push_back(s);
    // A script that has run out cancels just like an empty answer, so a prompt that keeps asking
    // comes to an end.
    if (g_answers.empty() || g_answers.front().empty()) {
        if (!g_answers.empty())
            g_answers.erase(g_answers.begin());
        return IDCANCEL;
    }
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", g_answers.front().c_str());
    g_answers.erase(g_answers.begin());
    return IDOK;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Dialogs : ::testing::Test {
    td_test::TempDir dir;
    void SetUp() override
    {
        AfxTestSetFileDialogSeam(&ScriptedDialog);
        g_answers.clear();
        g_seen.clear();
        TundraScriptMessageBox(IDOK);
        TundraClearMessageLog();
        // Starts from default state, so a title folder remembered by one test does not reach the
        // next.
        JobFiles() = JobFileState();
    }
    void TearDown() override
    {
        AfxTestSetFileDialogSeam(nullptr);
        TundraScriptMessageBox(0);
        JobFiles() = JobFileState();
    }
};

}  // namespace

TEST_F(Dialogs, JobFileDialogModesAndNameCompletion)
{
    struct Case { BOOL open, del; const char* typed; const char* path; const char* title; bool overwrite; };
    const Case cases[] = {
        {TRUE, FALSE, "news", "news.vlm", "", false},
        {FALSE, FALSE, "news.", "news.vlm", "", true},
        {TRUE, TRUE, "old.news", "old.newsvlm", "Delete", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g_seen.clear();
        g_answers = {dir.file(c.typed)};
        char path[MAX_PATH], name[64];
        ASSERT_TRUE(PromptJobFileName(c.open, path, sizeof path, name, sizeof name, c.del));
        EXPECT_EQ(std::string(path), dir.file(c.path));
        // The second buffer receives the completed name without its folder.
        EXPECT_STREQ(name, c.path);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].filter, "Velmora (*.VLM)|*.VLM|");
        EXPECT_EQ(g_seen[0].defExt, "VLM");
        EXPECT_EQ(g_seen[0].title, c.title);
        EXPECT_EQ(g_seen[0].owner, nullptr);
        EXPECT_TRUE(g_seen[0].flags & OFN_HIDEREADONLY);
        EXPECT_EQ((g_seen[0].flags & OFN_OVERWRITEPROMPT) != 0, c.overwrite);
    }
    g_answers = {""};
    char path[MAX_PATH] = "kept";
    // The short name is optional: a null buffer of size 0 is accepted. On cancel the caller's path
    // keeps its old text.
    EXPECT_FALSE(PromptJobFileName(TRUE, path, sizeof path, nullptr, 0, FALSE));
    EXPECT_STREQ(path, "kept");
}

TEST_F(Dialogs, TitleFilePromptLeavesAnExistingFile)
{
    const std::string existing = dir.file("lower.qcg");
    { std::ofstream(existing, std::ios::binary) << "an older title"; }
    g_answers = {dir.file("Lower.QCG")};
    char path[MAX_PATH];
    ASSERT_TRUE(PromptQcgFileName(path));
    EXPECT_EQ(std::string(path), Lower(dir.file("lower.qcg")));   // the whole name in lower case
    EXPECT_EQ(g_seen[0].filter, "Velmora (*.QCG)|*.QCG|");
    EXPECT_EQ(g_seen[0].defExt, "QCG");
    // The export is then cancelled: the file is as it was.
    EXPECT_EQ(Bytes(existing), "an older title");
    // The prompt also remembers the folder of the accepted name, in lower case like the path.
    EXPECT_EQ(std::string(JobFiles().titleDir), Lower(dir.path().string()));

    // A new name is tried without leaving a file; a name that can be neither opened
    // nor made is asked for again.
    TundraClearMessageLog();
    // The folder missing does not exist, so this name can be neither opened nor created.
    const std::string bad = dir.file("missing\\x.QCG");
    // The first answer is refused with one box, and the second is taken on the repeated dialog and
    // gets its extension.
    g_answers = {bad, dir.file("Fresh")};
    ASSERT_TRUE(PromptQcgFileName(path));
    EXPECT_EQ(std::string(path), Lower(dir.file("fresh.qcg")));
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
    char text[600];
    ASSERT_EQ(TundraMessageLog(-1, nullptr, 0, nullptr, 0), 1);
    TundraMessageLog(0, nullptr, 0, text, sizeof text);
    EXPECT_NE(std::string(text).find("\nInvalid File Name"), std::string::npos);

    g_answers = {""};
    EXPECT_FALSE(PromptQcgFileName(path));
    // Unlike the job prompt, a cancel here overwrites the path, so callers must go by the return
    // value.
    EXPECT_STREQ(path, "0.QCG");
}
