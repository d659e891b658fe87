// The program itself (titledesk.exe) opening, saving and importing jobs through its
// frame's commands and its own file dialogs and boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "datakeep.h"
#include "program_operator.h"

namespace {

namespace fs = std::filesystem;

bool sameFolder(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// A new job of one event whose first line holds a typed page, with `copies` more
// lines pasted after it, saved as path.
bool makeJob(ProgramOperator& op, const std::string& path, int copies) {
    if (!op.command(100) || !op.type("EVENT") || !op.command(875)) return false;  // New; the page stored
    for (int i = 0; i < copies; ++i)
        if (!op.command(148) || !op.command(149)) return false;  // Copy, Paste
    op.choose(path);
    return op.command(32773) && fs::exists(path);  // Save As
}

// Every layout page of the job file made an old-style layout: the number of events
// that hold one.
int makeOldLayouts(const std::string& path) {
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return -1;
    int events = 0;
    for (int32_t event = 1; event < 20; ++event) {
        bool any = false;
        for (int32_t line = 2; line < 20; ++line) {
            const int32_t key = event * 1000000 + line * 1000 + 110;
            int32_t size = 0;
            void* page = DkRead(h, &key, nullptr, &size);
            if (!page) continue;
            const uint16_t version = 4;
            if (size > 4) {
                std::memcpy(static_cast<uint8_t*>(page) + 2, &version, 2);
                any = DkWrite(h, &key, nullptr, page, size) || any;
            }
            DkFree(page);
        }
        if (any) ++events;
    }
    DkClose(h);
    return events;
}

std::string layoutDirectory(ProgramOperator& op) { return op.run.ini("Preferences", "LayoutDirectory"); }

}  // namespace

TEST(ProgramJobFile, SavingAndOpeningInAnotherFolderRememberTheJobFolder) {
    ProgramOperator op;
    const std::string first = op.file("first"), second = op.file("second");
    fs::create_directory(first);
    fs::create_directory(second);
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, first + "\\news.vlm", 0));
    EXPECT_TRUE(sameFolder(layoutDirectory(op), first)) << layoutDirectory(op);

    fs::copy_file(first + "\\news.vlm", second + "\\other.vlm");
    ASSERT_TRUE(op.command(100));
    op.choose(second + "\\other.vlm");
    ASSERT_TRUE(op.command(57601));  // Open
    EXPECT_TRUE(sameFolder(layoutDirectory(op), second)) << layoutDirectory(op);
    EXPECT_TRUE(op.exit());
}

// The saved job's content index (record 7) lists each page line of the job once,
// by its page's key.
TEST(ProgramJobFile, TheSavedJobsContentIndexListsEveryPageLineOnce) {
    ProgramOperator op;
    const std::string path = op.file("index.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, path, 2));  // one event of three page lines
    ASSERT_TRUE(op.exit());
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    const int32_t key = 7;
    int32_t size = 0;
    void* index = DkRead(h, &key, nullptr, &size);
    ASSERT_NE(index, nullptr);
    const int32_t entry = 304;
    ASSERT_EQ(size, 3 * entry);
    std::set<int32_t> keys;
    for (int i = 0; i < 3; ++i) {
        int32_t pageKey = 0;
        std::memcpy(&pageKey, static_cast<const uint8_t*>(index) + i * entry, 4);
        keys.insert(pageKey);
    }
    EXPECT_EQ(keys, (std::set<int32_t>{1002110, 1003110, 1004110}));
    DkFree(index);
    DkClose(h);
}

TEST(ProgramJobFile, OldStyleLayoutsAreOfferedTheTemplateUpdateOncePerEvent) {
    ProgramOperator op;
    const std::string job = op.file("old.vlm");
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, job, 1));  // two old-style pages in one event: one question
    ASSERT_TRUE(op.command(100));
    ASSERT_EQ(makeOldLayouts(job), 1);

    op.answer = [](const std::string& text) {
        if (text.find("old-style layouts") != std::string::npos) return IDYES;
        if (text.find("4.1 layouts") != std::string::npos) return IDOK;
        return 0;
    };
    op.forgetBoxes();
    op.choose(job);
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("This playlist contains old-style layouts. You can run Edit->Update Job Templates"), 1);
    EXPECT_EQ(op.countBoxes("Note: 4.1 layouts are not compatible with 3.5 layouts."), 1);

    // A job of current layouts asks nothing.
    ASSERT_TRUE(makeJob(op, op.file("new.vlm"), 0));
    ASSERT_TRUE(op.command(100));
    op.forgetBoxes();
    op.choose(op.file("new.vlm"));
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("old-style layouts"), 0);
    EXPECT_TRUE(op.exit());
}

// The frame's title and the save question read the open job's one path.
TEST(ProgramJobFile, TheTitleNamesTheOpenJobAndAnUnchangedSavedJobAsksNothing) {
    ProgramOperator op;
    const std::string job = op.file("titled.vlm");
    ASSERT_TRUE(op.start());
    EXPECT_EQ(op.countBoxes("Save Changes"), 0) << "a question at the start, before any job";
    ASSERT_TRUE(op.command(100));
    EXPECT_NE(op.title().find(" - [UNTITLED].VLM"), std::string::npos) << op.title();
    ASSERT_TRUE(makeJob(op, job, 0));
    std::string upper = job;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(op.title().find(" - " + upper), std::string::npos) << op.title();

    op.forgetBoxes();
    ASSERT_TRUE(op.command(100));  // New right after the save: nothing to ask
    EXPECT_EQ(op.countBoxes("Save Changes"), 0);
    op.choose(job);
    ASSERT_TRUE(op.command(57601));
    EXPECT_NE(op.title().find(" - " + upper), std::string::npos) << op.title();
    for (const std::string& b : op.boxes()) EXPECT_NE(b, "Save Changes in ") << "a question without its job";
    EXPECT_TRUE(op.exit());
}

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void putBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

// A damaged job without a backup is kept byte for byte as ".BAD", the operator is
// told, and no job is made under its name; a file that is no job file is refused and
// nothing is made beside it.
TEST(ProgramJobFaults, DamagedAndForeignFilesAreRefusedAndLeftAsTheyWere) {
    ProgramOperator op;
    const std::string damaged = op.file("damaged"), foreign = op.file("foreign");
    fs::create_directory(damaged);
    fs::create_directory(foreign);
    const std::string job = damaged + "\\cut.vlm";
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(makeJob(op, job, 1));
    ASSERT_TRUE(op.command(100));
    const std::string whole = bytesOf(job);
    ASSERT_GT(whole.size(), 4000u);
    const std::string cut = whole.substr(0, whole.size() * 7 / 10);
    putBytes(job, cut);
    for (const auto& e : fs::directory_iterator(damaged))
        if (e.path().filename().string() != "cut.vlm") fs::remove_all(e.path());

    op.forgetBoxes();
    op.choose(job);
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("File integrity fault detected."), 1);
    EXPECT_EQ(op.countBoxes("No backup copy of"), 1);
    const std::string bad = damaged + "\\cut.BAD";
    ASSERT_TRUE(fs::exists(bad));
    EXPECT_TRUE(bytesOf(bad) == cut) << "the set-aside copy is not the file as it was";
    EXPECT_FALSE(fs::exists(job)) << "a job was made under the damaged file's name";
    EXPECT_EQ(op.title().find("CUT.VLM"), std::string::npos) << op.title();

    std::string noise(64 * 1024, '\0');
    uint32_t x = 12345;
    for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
    const std::string random = foreign + "\\random.vlm";
    putBytes(random, noise);
    op.forgetBoxes();
    op.choose(random);
    ASSERT_TRUE(op.command(57601));
    EXPECT_EQ(op.countBoxes("is not a job file"), 1);
    EXPECT_TRUE(bytesOf(random) == noise);
    EXPECT_EQ(namesIn(foreign), std::set<std::string>{"random.vlm"});
    EXPECT_TRUE(op.exit());
}

namespace {

// The page records of a job file by key.
std::map<int32_t, std::string> pagesOf(const std::string& path) {
    std::map<int32_t, std::string> pages;
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return pages;
    int32_t key = 0;
    if (DkFirstKeys(h, &key, nullptr, 0, 0)) {
        do {
            if (key % 1000 != 110 || key < 1000000) continue;
            int32_t size = 0;
            void* page = DkRead(h, &key, nullptr, &size);
            if (page) pages[key] = std::string(static_cast<const char*>(page), size_t(size));
            DkFree(page);
        } while (DkNextKey(h, &key, 0, 0, 0));
    }
    DkClose(h);
    return pages;
}

void expectSamePages(const std::map<int32_t, std::string>& before, const std::map<int32_t, std::string>& after) {
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [key, page] : before) {
        auto found = after.find(key);
        if (found == after.end()) ADD_FAILURE() << "the page of record " << key << " is gone";
        else EXPECT_TRUE(found->second == page) << "the page of record " << key << " changed";
    }
}

bool titleShows(ProgramOperator& op, const std::string& name, DWORD limitMs) {
    for (DWORD waited = 0; waited < limitMs; waited += 100) {
        if (op.title().find(name) != std::string::npos) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

namespace {

enum Road { kShellOpen, kPlainArgument, kFileOpen };

// A job opened by the given roads and saved at once is written back with the same pages.
void openSaveAndCompare(std::initializer_list<Road> roads) {
    std::string made;
    {
        ProgramOperator op;
        ASSERT_TRUE(op.start());
        ASSERT_TRUE(makeJob(op, op.file("pages.vlm"), 1));
        EXPECT_TRUE(op.exit());
        made = bytesOf(op.file("pages.vlm"));
    }
    for (Road road : roads) {
        SCOPED_TRACE(road == kShellOpen ? "quoted argument" : road == kPlainArgument ? "plain argument" : "File > Open");
        ProgramOperator op;
        const std::string job = op.file("pages.vlm");
        putBytes(job, made);
        const auto before = pagesOf(job);
        ASSERT_EQ(before.size(), 2u);
        const std::string args = road == kShellOpen ? "\"" + job + "\"" : road == kPlainArgument ? job : "";
        if (road == kFileOpen) {
            ASSERT_TRUE(op.start(args));
            op.choose(job);
            ASSERT_TRUE(op.command(57601));
        } else {
            // The job the program opens of itself, before anything wakes its page
            // engine: the engine must still show and keep the current line's page.
            ASSERT_TRUE(op.startUntouched(args));
        }
        ASSERT_TRUE(titleShows(op, "PAGES.VLM", 30000)) << op.title();
        ASSERT_TRUE(op.wake());
        ASSERT_TRUE(op.command(103));  // Save
        EXPECT_TRUE(op.exit());
        expectSamePages(before, pagesOf(job));
    }
}

}  // namespace

TEST(ProgramJobFaults, AJobOpenedAndSavedKeepsEveryPage) { openSaveAndCompare({kFileOpen}); }

// The command-line job is read by the frame's timer, which may come before anything
// has started the page engine: the current line's page must still reach the engine,
// so that the save does not write the engine's empty page over it.
TEST(ProgramJobFaults, AJobOpenedFromTheCommandLineAndSavedKeepsEveryPage) {
    openSaveAndCompare({kShellOpen, kPlainArgument});
}

namespace {

// An animation file whose "ForwardFrames" table holds `records` records.
bool makeAnimation(const std::string& path, int records) {
    const int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return false;
    const int table = DkCreateTable(h, "ForwardFrames");
    bool ok = table >= 0;
    for (int32_t key = 1; ok && key <= records; ++key) ok = DkWrite(table, &key, nullptr, &key, 4) != 0;
    if (table >= 0) DkClose(table);
    DkClose(h);
    return ok;
}

}  // namespace

// Import Animation remembers the folder of the chosen animation.
TEST(ProgramJobFile, AnImportedAnimationsFolderIsRemembered) {
    ProgramOperator op;
    const std::string folder = op.file("animations");
    fs::create_directory(folder);
    const std::string animation = folder + "\\spin.kaf";
    ASSERT_TRUE(makeAnimation(animation, 100));
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(op.command(100));
    ASSERT_TRUE(op.type("SPIN"));
    ASSERT_TRUE(op.command(875));
    op.choose(animation);
    ASSERT_TRUE(op.command(156));  // Import Animation
    EXPECT_TRUE(sameFolder(op.run.ini("Preferences", "AnimationDirrectory"), folder))
        << op.run.ini("Preferences", "AnimationDirrectory");
    EXPECT_TRUE(op.exit());
}

// The program killed in the middle of a save that follows a command-line open: the
// job file it leaves reads whole, with every page as it was before the save.
TEST(ProgramJobFaults, AKillDuringASaveAfterACommandLineOpenLosesNoPage) {
    std::string made;
    {
        ProgramOperator op;
        ASSERT_TRUE(op.start());
        ASSERT_TRUE(makeJob(op, op.file("kill.vlm"), 1));
        EXPECT_TRUE(op.exit());
        made = bytesOf(op.file("kill.vlm"));
    }
    for (DWORD delayMs : {0u, 30u, 120u}) {
        SCOPED_TRACE(delayMs);
        ProgramOperator op;
        const std::string job = op.file("kill.vlm");
        putBytes(job, made);
        const auto before = pagesOf(job);
        ASSERT_EQ(before.size(), 2u);
        ASSERT_TRUE(op.startUntouched("\"" + job + "\""));
        ASSERT_TRUE(titleShows(op, "KILL.VLM", 30000)) << op.title();
        ASSERT_TRUE(op.wake());
        PostMessageA(op.frame, WM_COMMAND, 103, 0);  // Save
        Sleep(delayMs);
        TerminateProcess(op.run.process.hProcess, 9);
        WaitForSingleObject(op.run.process.hProcess, 30000);
        op.stop();
        op.run.wait(1);

        const int h = DkOpen(nullptr, job.c_str(), DK_KEY_NUMBER);
        ASSERT_GE(h, 0);
        EXPECT_NE(DkCheck(h, -1), 0) << "the job file is damaged";
        DkClose(h);
        expectSamePages(before, pagesOf(job));
    }
}
