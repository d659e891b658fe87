// Animation and title imports: frame counts from a real animation file's table,
// and title files one at a time or as a multiple selection.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "jobsave/jobsave_fixture.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {

// Runs the animation and title import commands against a scripted user interface and checks the
// calls they make on it. The interface answers the file dialogs from preset members and records
// what it is told, so a test sets the answers, runs JobImportAnimation or JobImportTitles, and
// then compares the records. The fixture builds a fresh job, hands its layout line out as the
// current line, and writes small database files for the animation cases. Recorded calls pile up,
// so a test that runs a command again must clear them first.
class ImportUi : public ScriptedUi {
public:
    CJobAction* line = nullptr;
    std::string animation;
    std::vector<char> titles;             // the dialog's result buffer; empty: cancelled
    bool multipleAsked = false;
    std::vector<std::string> imported;
    std::vector<int> engine;
    int refreshes = 0, redraws = 0;
    double length = -1;
    std::function<void(const std::string&)> onImport;
    CJobAction* TakeLine() override { return line; }
    bool AskAnimationFile(char* path, size_t size) override
    {
        snprintf(path, size, "%s", animation.c_str());
        return !animation.empty();
    }
    bool AskTitleFiles(bool, bool multiple, char* buffer, size_t size) override
    {
        multipleAsked = multiple;
        // A result too large for the caller's buffer counts as cancelled, so the copy below cannot
        // run past it. The copy goes by size because the block holds NULs between its strings.
        if (titles.empty() || titles.size() > size)
            return false;
        memcpy(buffer, titles.data(), titles.size());
        return true;
    }
    void ImportTitleFile(bool, const char* path) override
    {
        imported.push_back(path);
        // The hook runs while the import command is still working, which lets a test check what
        // has not happened yet.
        if (onImport)
            onImport(path);
    }
    void InsertLineAfterCurrent() override { ++refreshes; }
    intptr_t PageEngineCommand(int id, intptr_t) override
    {
        engine.push_back(id);
        return 0;
    }
    void SetPageEventLength(void*, double frames) override { length = frames; }
    void RedrawLine(CJobAction*) override { ++redraws; }
};

struct Imports : ::testing::Test {
    td_test::TempDir dir;
    JobFileTestHost host;
    ImportUi ui;
    CJobAction* layout = nullptr;
    void SetUp() override
    {
        ResetJobFileState();
        TundraScriptMessageBox(IDOK);
        TundraClearMessageLog();
        BuildVersion(host, 1);
        layout = LayoutOf(host.head);
        layout->m_mainBlock = JobHeapAlloc(64);
        ui.line = layout;
    }
    void TearDown() override
    {
        DeleteJobEvents(host);
        ResetJobFileState();
        TundraScriptMessageBox(0);
    }
    // An animation file whose "ForwardFrames" table holds records (none: no table).
    std::string Animation(const char* name, int records)
    {
        const std::string path = dir.file(name);
        const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
        EXPECT_GE(h, 0);
        if (records >= 0) {
            const int t = DkCreateTable(h, "ForwardFrames");
            EXPECT_GE(t, 0);
            // Each record has its own number as both key and data, so the keys run from 1 to
            // records without a gap. A count of 0 would still leave an empty table.
            for (int32_t k = 1; k <= records; ++k)
                DkWrite(t, &k, nullptr, &k, 4);
            DkClose(t);
        }
        DkClose(h);
        return path;
    }
};

}  // namespace

TEST_F(Imports, AnimationFrameCounts)
{
    struct Case { const char* what; int records; int32_t frames; double length; };
    // The frame count is not the record count: 100 records give 48. Where no count is found, the
    // cell keeps its 120 and a length of -1 shows that SetPageEventLength was not called.
    const Case cases[] = {
        {"100 records", 100, 48, 48.0},
        {"4 records: no count", 4, 120, -1},
        {"no table", -1, 120, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFramesCell* f = static_cast<CFramesCell*>(layout->FindCell(4));
        // The cases share one layout, so the 48 set by the first would otherwise still be there
        // when the next expects 120.
        f->m_frames = 120;
        f->m_step = 120;
        f->m_secondCount = 120;
        static_cast<CValueCell*>(layout->FindCell(22))->m_value = 0;
        ui.length = -1;
        ui.engine.clear();
        // A new file name for each case keeps the last one from meeting a table written earlier.
        ui.animation = Animation(("anim" + std::to_string(++n) + ".kaf").c_str(), c.records);
        JobImportAnimation(ui);
        EXPECT_EQ(f->m_frames, c.frames);
        EXPECT_EQ(f->m_step, c.frames);
        EXPECT_EQ(f->m_secondCount, c.frames);
        EXPECT_EQ(ui.length, c.length);
        EXPECT_EQ(static_cast<CValueCell*>(layout->FindCell(22))->m_value, 2);
        EXPECT_EQ(ui.engine, (std::vector<int>{996, 999}));   // CG mode: no 997
        EXPECT_STREQ(JobFiles().animationImport, ui.animation.c_str());
        EXPECT_FALSE(JobFiles().animationImportOn);
    }
    // Cancelled: nothing sent.
    ui.animation.clear();
    ui.engine.clear();
    JobImportAnimation(ui);
    EXPECT_TRUE(ui.engine.empty());
}

TEST_F(Imports, TitleFilesOneOrAMultipleSelection)
{
    // Three files chosen in a folder named like a title file (host type 6).
    JobSettings().hostType = 6;
    // The folder comes first, then the bare names, each ended by a NUL. A name starting with a
    // digit from 0 to 7 would need its literal split, since "\01" is a single octal escape.
    const char three[] = "C:\\TITLES\\NEWS.QCG\0a.qcg\0b.qcg\0c.qcg\0\0";
    ui.titles.assign(three, three + sizeof three);
    JobImportTitles(ui, false);
    EXPECT_TRUE(ui.multipleAsked);
    EXPECT_EQ(ui.imported, (std::vector<std::string>{"C:\\TITLES\\NEWS.QCG\\a.qcg", "C:\\TITLES\\NEWS.QCG\\b.qcg",
                                                     "C:\\TITLES\\NEWS.QCG\\c.qcg"}));
    // Three files need two inserted lines: the first goes into the current line.
    EXPECT_EQ(ui.refreshes, 2);
    EXPECT_EQ(ui.engine, std::vector<int>{863});
    EXPECT_TRUE(ui.mainCommands.empty());
    EXPECT_EQ(layout->m_changed, 1);

    // An old-style layout among them: the template update after the last file; CGR
    // has no layout test.
    JobSettings().hostType = 0;
    for (bool cgr : {false, true}) {
        SCOPED_TRACE(cgr);
        ui.imported.clear();
        ui.engine.clear();
        ui.mainCommands.clear();
        ui.oldLayout = [](const void*) { return true; };
        const char one[] = "C:\\TITLES\\OLD.QCG\0";
        ui.titles.assign(one, one + sizeof one);
        // Checked during the import itself, since a look afterwards could not tell whether the
        // update came before or after the file.
        ui.onImport = [&](const std::string&) { EXPECT_TRUE(ui.mainCommands.empty()); };
        TundraClearMessageLog();
        JobImportTitles(ui, cgr);
        // The first part left this true, so false proves that the dialog was asked again, for a
        // single file.
        EXPECT_FALSE(ui.multipleAsked);
        EXPECT_EQ(ui.imported, std::vector<std::string>{"C:\\TITLES\\OLD.QCG"});
        const int boxes = TundraMessageLog(-1, nullptr, 0, nullptr, 0);
        EXPECT_EQ(boxes, cgr ? 0 : 1);
        const std::vector<std::pair<int, intptr_t>> update = {{128, 0}, {369, 1}};
        using Commands = std::vector<std::pair<int, intptr_t>>;
        EXPECT_EQ(ui.mainCommands, cgr ? Commands() : update);
    }
}
