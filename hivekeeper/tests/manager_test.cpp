// The manager's operations over two real files: open with its backup, creation,
// copy and move runs, conflicts, entire-file copies, rename and delete, and what
// a failing write leaves behind.
#include "manager_fixture.h"

using namespace hivetest;

namespace {
// Checks RecordManager from end to end: each test prepares files, runs an operation, then compares
// the lists, the records on disk, the logged messages and the count of preview clears. Numbered
// builds the input, with names and data that carry a tag and the number, so a result such as
// "s-data-5" tells which side a record came from. RunTest puts the source on the left and the
// target on the right. List and file are checked apart because an operation has to keep them in
// step, above all when a write fails. Faults are armed on an open handle, so they must follow the
// opening of the files.
std::vector<Rec> Numbered(int category, std::initializer_list<int> numbers, const char* tag) {
    std::vector<Rec> r;
    for (int n : numbers)
        r.push_back({K(category, n), RecordName(category, std::string(tag) + std::to_string(n)),
                     std::string(tag) + "-data-" + std::to_string(n)});
    return r;
}

// Reads the records of a closed file as {key: data}.
std::map<uint32_t, std::string> Contents(const std::string& path) {
    std::map<uint32_t, std::string> r;
    int h = DkOpenDual(nullptr, path.c_str());
    EXPECT_GE(h, 0);
    int32_t n = 0, size = 0;
    char name[DK_NAME_SIZE];
    // The walk hands out a block for each record that the caller must free. The data is copied by
    // its size, so zero bytes in it would be kept.
    for (void* b = DkFirstRecord(h, &n, name, &size); b; b = DkNextRecord(h, &n, name, &size)) {
        r[(uint32_t)n] = std::string(static_cast<char*>(b), (size_t)size);
        DkFree(b);
    }
    DkClose(h);
    return r;
}
}  // namespace

// ---------------------------------------------------------------- opening
TEST_F(ManagerTest, FirstOpenOfARunMakesAFreshBackupOnly) {
    std::string path = Path("lib.reg"), backup = Path("lib.re_");
    MakeFile(path, Numbered(5, {1, 2}, "a"));
    ASSERT_TRUE(Open(left, path, 5));
    EXPECT_EQ(platform.copies, 1);
    EXPECT_EQ(Contents(backup).size(), 2u);
    leftDb.Close();
    ASSERT_TRUE(Open(left, path, 5));
    EXPECT_EQ(platform.copies, 1);   // the same run: no new backup
    leftDb.Close();
    // Adds record 3 to the two already in the file, which is why the next backup holds three.
    MakeFile(path, Numbered(5, {3}, "a"));
    // Without a new run the backup made above would still count as current and no copy would be
    // made.
    NewRun();
    ASSERT_TRUE(Open(left, path, 5));
    EXPECT_EQ(platform.copies, 2);   // a new run replaces it
    EXPECT_EQ(Contents(backup).size(), 3u);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ManagerTest, DamagedFileIsNeitherBackedUpNorLabelled) {
    std::string path = Path("lib.reg"), backup = Path("lib.re_");
    MakeFile(path, Numbered(5, {1, 2}, "good"));
    ASSERT_TRUE(Open(left, path, 5));
    leftDb.Close();
    // One flipped byte in a record's data.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // The data is stored as plain bytes, so the record can be found by its text. Changing "g"
        // to "G" keeps all sizes, and the damage lies in the content alone.
        size_t at = bytes.find("good-data-1");
        ASSERT_NE(at, std::string::npos);
        // A stream used for reading needs a seek before it may write, and the read above went to
        // the end of the file.
        f.seekp((std::streamoff)at);
        f.put('G');
    }
    // A new run would normally replace the backup. Within the old run no copy would be due, and
    // the unchanged count below would prove nothing.
    NewRun();
    EXPECT_FALSE(Open(left, path, 5));
    EXPECT_FALSE(left.open);
    EXPECT_EQ(platform.LastText(), "This database failed the integrity check.   ");
    EXPECT_EQ(platform.boxes.back().caption, "Integrity Check");
    EXPECT_EQ(platform.copies, 1);
    // The backup still holds the two good records, because the integrity check stops the opening
    // before the backup is replaced.
    auto kept = Contents(backup);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[K(5, 2)], "good-data-2");
}

TEST_F(ManagerTest, OpenChecksEachStepWithItsMessage) {
    std::string good = Path("lib.reg");
    MakeFile(good, Numbered(5, {1}, "a"));
    std::string other = Path("lib.dat");
    MakeFile(other, Numbered(5, {1}, "a"));
    std::string locked = Path("locked.reg");
    MakeFile(locked, Numbered(5, {1}, "a"));
    // The file itself is sound; being listed here makes the platform report it as open elsewhere.
    platform.openElsewhere.insert(locked);
    std::string junk = Path("junk.reg");
    std::ofstream(junk) << std::string(200, 'x');
    std::string readOnly = Path("ro.reg");
    MakeFile(readOnly, Numbered(5, {1}, "a"));
    fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    struct Case {
        std::string path;
        const char* text;
        const char* caption;
    } cases[] = {
        {"C:\\a\\..\\b.reg", "File path not valid.     ", "Error Opening File"},
        {other, " File extension must be REG    ", "File Open Error"},
        {Path("missing.reg"), "The file does not exist.     ", "Error Opening File"},
        {locked, "The file is already open.     ", "Error Opening File"},
        {readOnly, "The file cannot be opened because it is read-only.     ", "Error Opening File"},
        {junk,
         "Not a valid flat database file, or a newer version of datakeep.DLL or datakeepcore.DLL is required to read "
         "this file.   ",
         "Open Database   "},
    };
    // Each case is opened twice: with report it must show exactly one box, so the first failing
    // step ends the opening, and without report it must fail silently.
    for (const Case& c : cases) {
        platform.boxes.clear();
        EXPECT_FALSE(manager->OpenDatabase(left, c.path, true)) << c.path;
        ASSERT_EQ(platform.boxes.size(), 1u) << c.path;
        EXPECT_EQ(platform.boxes[0].text, c.text);
        EXPECT_EQ(platform.boxes[0].caption, c.caption);
        EXPECT_FALSE(left.open);
        platform.boxes.clear();
        EXPECT_FALSE(manager->OpenDatabase(left, c.path, false));
        EXPECT_TRUE(platform.boxes.empty()) << "no messages without report";
    }
    // An attempt to open a missing file must not create it.
    EXPECT_FALSE(fs::exists(Path("missing.reg")));
    EXPECT_TRUE(manager->OpenDatabase(left, good, true));
    // The write bit is given back so that the temporary folder can be removed on systems that
    // refuse to delete read-only files.
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ManagerTest, OpenLabelsUnnamedRecords) {
    std::string path = Path("lib.reg");
    MakeFile(path, {{K(5, 1), "", "x"}, {K(5, 2), "\x05Named", "y"}});
    ASSERT_TRUE(Open(left, path, 5));
    // The lines show five digits and the description; the leading category byte of the name is
    // left out.
    EXPECT_EQ(leftList.Lines(), (std::vector<std::string>{"00001 Unlabeled", "00002 Named"}));
    EXPECT_EQ(leftDb.KeyKindOf(), kKeyByNumberAndName);
}

TEST_F(ManagerTest, CreatedFileHoldsOnlyTheVersionRecord) {
    std::string path = Path("fresh");
    // The path is passed by reference and comes back with the extension added, "fresh" as
    // "fresh.reg", so the steps below use the real file name.
    ASSERT_TRUE(manager->CreateDatabase(left, path, true, true));
    EXPECT_EQ(path, Path("fresh.reg"));
    EXPECT_TRUE(left.open);
    leftDb.Close();
    for (int category : {1, 2, 5, 11, 14}) {
        ASSERT_TRUE(Open(left, path, category));
        EXPECT_TRUE(leftList.items.empty());
        leftDb.Close();
    }
    ASSERT_TRUE(Open(left, path, 5));
    int32_t n = 0;
    char name[DK_NAME_SIZE];
    // The walk finds the version record although the lists of the categories above stayed empty:
    // it is in the file but is not listed.
    EXPECT_GT(leftDb.NextRecordKeys(true, &n, name), 0);   // not an empty database
    EXPECT_TRUE(platform.boxes.empty());

    std::string again = path;
    // The path already ends in ".reg" here, so it meets the file made above. The refusal must come
    // before anything is written.
    EXPECT_FALSE(manager->CreateDatabase(right, again, true, true));
    EXPECT_EQ(platform.LastText(), " File already exists    ");
    std::string wrong = Path("x.dat");
    EXPECT_FALSE(manager->CreateDatabase(right, wrong, true, true));
    EXPECT_EQ(platform.LastText(), " File extension must be REG    ");
    EXPECT_EQ(platform.boxes.back().caption, "Error Creating File");
    std::string longName = std::string(257, 'n');
    EXPECT_FALSE(manager->CreateDatabase(right, longName, true, true));
    EXPECT_EQ(platform.LastText(), "File path not valid.     ");
}

// ---------------------------------------------------------------- runs
struct RunTest : ManagerTest {
    std::string src, dst;
    // Both sides start on the same category. Databases left open by an earlier call have to be
    // closed first, because the files are written by path.
    void Files(const std::vector<Rec>& source, const std::vector<Rec>& target, int category = 5) {
        src = Path("src.reg");
        dst = Path("dst.reg");
        MakeFile(src, source);
        MakeFile(dst, target);
        ASSERT_TRUE(Open(left, src, category));
        ASSERT_TRUE(Open(right, dst, category));
    }
};

TEST_F(RunTest, RenumberSourceTakesTheFirstFreeNumber) {
    // The target uses 0 to 7, so the source's record 5 collides and goes to 8, the first free
    // number. The target's own 5 stays untouched and the list grows from eight lines to nine.
    Files(Numbered(5, {5}, "s"), Numbered(5, {0, 1, 2, 3, 4, 5, 6, 7}, "t"));
    manager->options = {kRenumberSource, false};
    manager->CopyRecords(right, left, kCopyCategory);
    EXPECT_FALSE(manager->RunActive());
    EXPECT_EQ(rightList.items.size(), 9u);
    EXPECT_EQ(rightList.Line(8), "00008 s5");
    EXPECT_EQ(Data(rightDb, K(5, 8)), "s-data-5");
    EXPECT_EQ(Data(rightDb, K(5, 5)), "t-data-5");
    EXPECT_EQ(Name(rightDb, K(5, 8)), "\x05s5");
}

TEST_F(RunTest, RenumberTargetMovesTheTargetsRecord) {
    Files(Numbered(5, {5}, "s"), Numbered(5, {0, 1, 2, 3, 4, 5, 6, 7}, "t"));
    manager->options = {kRenumberTarget, false};
    manager->CopyRecords(right, left, kCopyCategory);
    // The same collision solved the other way: the target's 5 moves to 8 with its name and data,
    // and the source's record takes the number 5.
    EXPECT_EQ(Data(rightDb, K(5, 8)), "t-data-5");
    EXPECT_EQ(Name(rightDb, K(5, 8)), "\x05t5");
    EXPECT_EQ(Data(rightDb, K(5, 5)), "s-data-5");
    EXPECT_EQ(rightList.Line(5), "00005 s5");
    EXPECT_EQ(rightList.Line(8), "00008 t5");
    // The preview is cleared once, although this test puts no caret on a target line.
    EXPECT_EQ(rightClears, 1);
}

TEST_F(RunTest, WriteOverReplacesAndSkipLeavesBothSides) {
    Files(Numbered(5, {1, 2}, "s"), Numbered(5, {2}, "t"));
    // The first option settles what happens on a collision, the second whether the run asks before
    // each one.
    manager->options = {kSkip, false};
    leftList.SelectAll();
    // The last argument makes the run a move: a source record is removed once it is in the target,
    // and a skipped one is not.
    manager->CopyRecords(right, left, kCopySelected, true);
    // 1 moved, 2 skipped: its record and line stay in the source.
    EXPECT_EQ(leftList.Lines(), (std::vector<std::string>{"00002 s2"}));
    EXPECT_EQ(Data(leftDb, K(5, 2)), "s-data-2");
    EXPECT_EQ(Data(leftDb, K(5, 1)), "<missing>");
    EXPECT_EQ(Data(rightDb, K(5, 2)), "t-data-2");
    // The move flag ends with the run, so it cannot turn the copy below into a move.
    EXPECT_FALSE(manager->RunIsMove());

    manager->options = {kWriteOver, false};
    // The target now lists 1 and 2, so the caret goes to index 1, the line that the next copy
    // replaces.
    rightList.caret = FindLineNumber(rightList, 2);
    manager->CopyRecords(right, left, kCopyCategory);
    EXPECT_EQ(Data(rightDb, K(5, 2)), "s-data-2");
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 s1", "00002 s2"}));
    EXPECT_EQ(rightClears, 1);   // the line under the caret was replaced
    EXPECT_EQ(Data(leftDb, K(5, 2)), "s-data-2");   // a copy keeps the source
}

TEST_F(RunTest, PromptPausesUntilContinueAndAutomaticEndsThePrompts) {
    Files(Numbered(5, {1, 2, 3, 4}, "s"), Numbered(5, {1, 2, 3}, "t"));
    manager->options = {kWriteOver, true};
    manager->CopyRecords(right, left, kCopyCategory);
    // Record 1 exists on both sides, so the run stops before writing it; the target's data is
    // still the old one below.
    ASSERT_TRUE(manager->RunPaused());
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0], std::make_pair(std::string("00001 s1"), std::string("00001 t1")));
    EXPECT_EQ(Data(rightDb, K(5, 1)), "t-data-1");
    manager->OnCopyNext();   // Continue: this record by the options, then the next prompt
    EXPECT_EQ(Data(rightDb, K(5, 1)), "s-data-1");
    // Continue wrote record 1 and went on to the collision at 2, which raised the second prompt.
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    manager->options.prompt = false;   // "automatic" in the prompt
    // Writes 2, then 3 without asking although it collides as well, then 4, which is free in the
    // target.
    manager->OnCopyNext();
    EXPECT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_FALSE(manager->RunActive());
    EXPECT_FALSE(dialogs.promptShown);
    for (int n : {1, 2, 3, 4}) EXPECT_EQ(Data(rightDb, K(5, n)), "s-data-" + std::to_string(n));
}

TEST_F(RunTest, StoppingAPausedMoveKeepsTheRest) {
    Files(Numbered(5, {1, 2}, "s"), Numbered(5, {2}, "t"));
    manager->options = {kWriteOver, true};
    manager->CopyRecords(right, left, kCopyCategory, true);
    // Record 1 has no counterpart and is moved at once; the run pauses at 2.
    ASSERT_TRUE(manager->RunPaused());
    manager->OnCopyEnd();   // Stop
    EXPECT_FALSE(manager->RunActive());
    EXPECT_FALSE(manager->RunIsMove());
    // Stopping does not take back what is done: 1 stays moved, while 2 remains in the source and
    // the target's own 2 is untouched.
    EXPECT_EQ(leftList.Lines(), (std::vector<std::string>{"00002 s2"}));
    EXPECT_EQ(Data(rightDb, K(5, 2)), "t-data-2");
}

TEST_F(RunTest, LayoutsCarryTheirCompanions) {
    auto source = Numbered(1, {3, 4}, "s");
    // A layout of category 1 has its companion in category 12 under the same number: K(12, 3)
    // belongs to K(1, 3).
    source.push_back({K(12, 3), kCompanionName, "preview-3"});
    auto target = Numbered(1, {9}, "t");
    target.push_back({K(12, 4), kCompanionName, "stale-4"});   // a companion without its layout
    Files(source, target, 1);
    manager->CopyRecords(right, left, kCopyCategory, true);
    EXPECT_EQ(Data(rightDb, K(12, 3)), "preview-3");
    EXPECT_EQ(Name(rightDb, K(12, 3)), kCompanionName);
    // A stale companion would otherwise be paired with the newly copied layout 4, so copying a
    // layout without one deletes what the target holds under that number.
    EXPECT_EQ(Data(rightDb, K(12, 4)), "<missing>");   // the copy of 4 had none
    EXPECT_EQ(Data(leftDb, K(12, 3)), "<missing>");    // moved with its layout
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00003 s3", "00004 s4", "00009 t9"}));

    // Deleting a layout deletes its companion.
    rightList.Select(3);
    // Delete asks first and goes on with Yes; the fixture's default answer is Ok.
    platform.answer = kAnswerYes;
    manager->Delete(right);
    EXPECT_EQ(platform.boxes.back().text, " Delete all records selected in the database on the right side?    ");
    EXPECT_EQ(platform.boxes.back().caption, "Delete Records");
    EXPECT_EQ(platform.boxes.back().type, kBoxYesNo | kBoxQuestion);
    EXPECT_EQ(Data(rightDb, K(1, 3)), "<missing>");
    EXPECT_EQ(Data(rightDb, K(12, 3)), "<missing>");
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00004 s4", "00009 t9"}));
}

TEST_F(RunTest, CategoriesTwoAndElevenExchangeRecords) {
    Files(Numbered(2, {1}, "fx"), Numbered(11, {7}, "dve"), 2);
    // Files opened both sides on category 2, so the right one is switched and its list filled
    // again by hand.
    right.category = 11;
    Fill(right);
    manager->CopyRecords(right, left, kCopyCategory);
    // The key and the first byte of the name both change from 2 to 11. The literal is split
    // because "f" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Name(rightDb, K(11, 1)), "\x0B" "fx1");
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 fx1", "00007 dve7"}));
}

TEST_F(RunTest, CopyMessagesBeforeARun) {
    Files(Numbered(5, {1}, "s"), {});
    struct Case {
        int mode;
        bool rightOpen;
        const char* text;
    } cases[] = {
        {kCopySelected, true, "There are no items selected in the source database.    "},
        {kCopyFile, true, "To copy an entire file, the Copy Options must be set up to write over all target records.    "},
        {kCopyCategory, false, "There is no target database to copy into.    "},
    };
    for (const Case& c : cases) {
        // Flips the side's flag while the file stays open: the messages go by this flag, not by
        // the database.
        right.open = c.rightOpen;
        manager->CopyCommand(right, left, c.mode, false);
        EXPECT_EQ(platform.LastText(), c.text);
        EXPECT_EQ(platform.boxes.back().caption, "Copy Error");
    }
    right.open = true;
    // Empties the list but not the file, which still holds record 1: whether the category has
    // items is judged by the list.
    leftList.items.clear();
    manager->CopyRecords(right, left, kCopyCategory);
    EXPECT_EQ(platform.LastText(), "There are no items in the source category.    ");
    left.open = false;
    manager->CopyRecords(right, left, kCopyCategory);
    EXPECT_EQ(platform.LastText(), "Must have both a source and target file open.    ");
    // The command names the side that is missing, while CopyRecords above gives one message for
    // both.
    manager->CopyCommand(right, left, kCopyCategory, false);
    EXPECT_EQ(platform.LastText(), "There is no source database to copy from.    ");
}

TEST_F(RunTest, NoFreeNumberSkipsTheRecord) {
    Files(Numbered(5, {5, 6}, "s"), {});
    // Takes all 65536 numbers in the list alone, with nothing written to the file: the search for
    // a free number reads the list, so this is enough to exhaust it. The lines are added in
    // ascending order, which keeps the list sorted.
    for (int i = 0; i <= 65535; ++i) rightList.items.push_back({ListLineOf(i, "x"), K(5, i), false});
    manager->options = {kRenumberSource, false};
    leftList.Select(5);
    manager->CopyRecords(right, left, kCopySelected, true);
    EXPECT_EQ(platform.LastText(), "There is no free number left in the target file.    ");
    EXPECT_EQ(Data(leftDb, K(5, 5)), "s-data-5");   // skipped: the move keeps it
    EXPECT_EQ(rightList.items.size(), 65536u);
    EXPECT_FALSE(manager->RunActive());
}

TEST_F(RunTest, EntireFileKeepsSourceCategoriesAndWritesOver) {
    auto source = Numbered(5, {1, 2}, "s");
    for (auto& r : Numbered(14, {1}, "style")) source.push_back(r);
    source.push_back({K(1, 4), RecordName(1, "lay"), "layout"});
    source.push_back({K(12, 4), kCompanionName, "pv"});
    // Category 13 is not a listed one, so its record must stay behind, while the companion in
    // category 12 travels with its layout 4.
    source.push_back({K(13, 4), "\x0Dx", "unlisted"});
    Files(source, Numbered(5, {2, 9}, "t"));
    manager->options = {kWriteOver, false};
    manager->CopyRecords(right, left, kCopyFile);
    // The list shows the new records of its own category 5 alone; those of other categories are
    // looked up in the file.
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 s1", "00002 s2", "00009 t9"}));
    rightDb.Close();
    auto copied = Contents(dst);
    EXPECT_EQ(copied[K(5, 2)], "s-data-2");
    EXPECT_EQ(copied[K(14, 1)], "style-data-1");
    EXPECT_EQ(copied[K(12, 4)], "pv");
    // Uses count because reading through [] would insert an empty entry for the missing key.
    EXPECT_EQ(copied.count(K(13, 4)), 0u);
}

// ---------------------------------------------------------------- failing writes
TEST_F(RunTest, MoveWithAFailingWriteKeepsTheSourceAndShowsNoTargetLine) {
    Files(Numbered(5, {1, 2, 3}, "s"), {});
    // Armed after Files has opened the target, so writes made while opening do not count: record 1
    // gets through and record 2 fails.
    DkTestFault(rightDb.Handle(), DK_FAULT_FAIL, 2);   // the second write into the target
    manager->CopyRecords(right, left, kCopyCategory, true);
    EXPECT_EQ(platform.LastText(), "Could not write record 00002 to the target file.    ");
    EXPECT_EQ(platform.boxes.back().caption, "Copy Error");
    // The failure ends the run, so record 3 is never tried and stays in the source with 2. Record
    // 1 was complete before that and stays moved.
    EXPECT_FALSE(manager->RunActive());
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 s1"}));
    EXPECT_EQ(leftList.Lines(), (std::vector<std::string>{"00002 s2", "00003 s3"}));
    EXPECT_EQ(Data(leftDb, K(5, 1)), "<missing>");
    EXPECT_EQ(Data(leftDb, K(5, 2)), "s-data-2");
    EXPECT_EQ(Data(leftDb, K(5, 3)), "s-data-3");
    EXPECT_EQ(Data(rightDb, K(5, 2)), "<missing>");
}

TEST_F(RunTest, FailingWritesKeepTheOldRecordReadable) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the lambdas in the table need no capture.
        std::function<void(RunTest&)> act;
        uint32_t key;       // the old record that must stay
        const char* data;
        // A pointer to member picks the database to check; it is applied to the running test with
        // this->* below.
        LibraryDatabase RunTest::*db;
    } cases[] = {
        {"write over",
         [](RunTest& t) {
             t.manager->options = {kWriteOver, false};
             t.manager->CopyRecords(t.right, t.left, kCopyCategory);
         },
         K(5, 2), "t-data-2", &RunTest::rightDb},
        {"renumber target",
         [](RunTest& t) {
             t.manager->options = {kRenumberTarget, false};
             t.manager->CopyRecords(t.right, t.left, kCopyCategory);
         },
         K(5, 2), "t-data-2", &RunTest::rightDb},
        {"entire file",
         [](RunTest& t) {
             t.manager->options = {kWriteOver, false};
             t.manager->CopyRecords(t.right, t.left, kCopyFile);
         },
         K(5, 2), "t-data-2", &RunTest::rightDb},
        {"rename number",
         [](RunTest& t) {
             t.rightList.Select(2);
             t.dialogs.renames.push_back({40, "t2"});
             t.manager->Rename(t.right);
         },
         K(5, 2), "t-data-2", &RunTest::rightDb},
        {"rename description",
         [](RunTest& t) {
             t.rightList.Select(2);
             t.dialogs.renames.push_back({2, "new"});
             t.manager->Rename(t.right);
         },
         K(5, 2), "t-data-2", &RunTest::rightDb},
    };
    for (const Case& c : cases) {
        leftDb.Close();
        rightDb.Close();
        // The backups go too, and both databases are closed before. MakeFile adds to files that
        // exist, so records of the last case would otherwise remain.
        for (const char* f : {"src.reg", "dst.reg", "src.re_", "dst.re_"}) fs::remove(f);
        platform.boxes.clear();
        Files(Numbered(5, {2}, "s"), Numbered(5, {2}, "t"));
        // Each round opens new handles, so the fault is armed again and hits the first write the
        // operation makes into the target.
        DkTestFault(rightDb.Handle(), DK_FAULT_FAIL, 1);
        c.act(*this);
        // Data, name and line must all be the old ones. An operation that removed the record or
        // its line before the write succeeded would fail here.
        EXPECT_EQ(Data(this->*c.db, c.key), c.data) << c.what;
        EXPECT_EQ(Name(this->*c.db, c.key), "\x05t2") << c.what;
        EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00002 t2"})) << c.what;
        ASSERT_FALSE(platform.boxes.empty()) << c.what;
        // Compares a part of the text alone, so the record number in the message is left open.
        EXPECT_NE(platform.LastText().find("Could not write record"), std::string::npos) << c.what;
    }
}

// ---------------------------------------------------------------- rename and delete
TEST_F(RunTest, RenameChecksNumbersAndKeepsAnUnchangedNumber) {
    Files({}, Numbered(5, {1, 2, 4}, "t"));
    rightList.Select(1);
    // Four answers for one line: 2 is taken, 70000 is above 65535, and the third has no
    // description; each is refused and asked again. The fourth keeps number 1, which must not
    // count as taken by the record itself. With 1, 2 and 4 in use the first free number is 0.
    dialogs.renames = {{2, "t1"}, {70000, "t1"}, {1, ""}, {1, "New name"}};
    manager->Rename(right);
    ASSERT_GE(platform.boxes.size(), 3u);
    EXPECT_EQ(platform.boxes[0].text,
              "The number 00002 is already being used.  The first available number is 00000.     ");
    EXPECT_EQ(platform.boxes[0].caption, "Rename Error");
    EXPECT_EQ(platform.boxes[1].text, "Invalid number.  (Range is 0 to 65535)     ");
    EXPECT_EQ(platform.boxes[2].text, "The description must have at least one character.   ");
    EXPECT_EQ(dialogs.renameCalls, 4);
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 New name", "00002 t2", "00004 t4"}));
    EXPECT_EQ(Name(rightDb, K(5, 1)), "\x05New name");
    EXPECT_EQ(Data(rightDb, K(5, 1)), "t-data-1");

    // A new number moves the record; an unchanged line is passed over; Cancel ends.
    rightList.Select(2);
    rightList.Select(4);
    // The lines are asked from the top: 2 becomes 3, and 4 gets its own number and text back, so
    // nothing changes for it.
    dialogs.renames = {{3, "t2"}, {4, "t4"}};
    manager->Rename(right);
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00001 New name", "00003 t2", "00004 t4"}));
    EXPECT_EQ(Data(rightDb, K(5, 3)), "t-data-2");
    EXPECT_EQ(Data(rightDb, K(5, 2)), "<missing>");
    rightList.Select(1);
    // With no answers left the dialog reports Cancel, and the record keeps its name.
    dialogs.renames.clear();
    manager->Rename(right);
    EXPECT_EQ(Name(rightDb, K(5, 1)), "\x05New name");
}

TEST_F(RunTest, RenamingALayoutMovesItsCompanion) {
    auto target = Numbered(1, {1}, "t");
    target.push_back({K(12, 1), kCompanionName, "pv"});
    Files({}, target, 1);
    rightList.Select(1);
    rightList.caret = 0;
    // The description stays and the number goes from 1 to 6, so the companion has to move from
    // K(12, 1) to K(12, 6) to remain paired.
    dialogs.renames = {{6, "t1"}};
    manager->Rename(right);
    EXPECT_EQ(Data(rightDb, K(12, 6)), "pv");
    EXPECT_EQ(Data(rightDb, K(12, 1)), "<missing>");
    // The renamed line was the one under the caret, so its preview is cleared.
    EXPECT_EQ(rightClears, 1);
}

TEST_F(RunTest, DeleteAsksAndRefusesWithoutSelection) {
    Files({}, Numbered(5, {1, 2, 3}, "t"));
    manager->Delete(right);
    EXPECT_EQ(platform.LastText(), "There are no items selected.    ");
    EXPECT_EQ(platform.boxes.back().caption, "Delete Error");
    rightList.Select(1);
    rightList.Select(3);
    platform.answer = kAnswerNo;
    manager->Delete(right);
    EXPECT_EQ(rightList.items.size(), 3u);
    platform.answer = kAnswerYes;
    manager->Delete(right);
    EXPECT_EQ(rightList.Lines(), (std::vector<std::string>{"00002 t2"}));
    EXPECT_EQ(Data(rightDb, K(5, 1)), "<missing>");
    EXPECT_EQ(Data(rightDb, K(5, 3)), "<missing>");
    EXPECT_EQ(Data(rightDb, K(5, 2)), "t-data-2");
    rightList.Select(2);
    manager->Rename(right);
    // The script is empty, so the one prompt is cancelled and not repeated.
    EXPECT_EQ(dialogs.renameCalls, 1);
}
