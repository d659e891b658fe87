// Library database files over the real datakeep: the walk, creation, key kinds,
// labels and rewrites.
#include "manager_fixture.h"

using namespace hivetest;

namespace {
// Drives LibraryDatabase directly against files in a temporary folder, with TestPlatform
// collecting the message boxes. A test writes a file or lets Create make one, names it with
// SetFile, opens it, and reads it back through Walk, ReadRecord or the ManagerTest helpers.
// SetFile has to come before any open, and db is closed before it is pointed at a path again.
// TearDown closes whatever a test left open, so the file is released before the folder goes.
struct DatabaseTest : ::testing::Test {
    td_test::TempDir dir;
    TestPlatform platform;
    LibraryDatabase db{&platform};
    void TearDown() override { db.Close(); }
    bool OpenFile(const std::string& path) {
        db.SetFile(path, "reg", nullptr);
        return db.Open(true);
    }
    std::vector<int32_t> Walk() {
        std::vector<int32_t> r;
        int32_t n = 0;
        char name[DK_NAME_SIZE];
        // The first call, with first true, starts the walk and later calls continue it; a zero
        // return ends it. Names are read into the buffer and dropped.
        for (bool first = true; db.NextRecordKeys(first, &n, name); first = false) r.push_back(n);
        return r;
    }
};
}  // namespace

TEST_F(DatabaseTest, WalkPassesOverEmptyRecordsToTheEnd) {
    std::string path = dir.file("a.reg");
    // Record 2 has a name but zero bytes of data. The walk must step over it and still reach
    // record 3, not take it for the end.
    MakeFile(path, {{K(5, 1), "\x05One", "1"}, {K(5, 2), "\x05Two", ""}, {K(5, 3), "\x05Three", "3"}});
    ASSERT_TRUE(OpenFile(path));
    EXPECT_EQ(Walk(), (std::vector<int32_t>{(int32_t)K(5, 1), (int32_t)K(5, 3)}));
}

TEST_F(DatabaseTest, CreateWritesOnlyTheVersionRecordAndStaysOpen) {
    std::string path = dir.file("new.reg");
    db.SetFile(path, "reg", nullptr);
    ASSERT_TRUE(db.Create(true));
    EXPECT_TRUE(db.IsOpen());
    db.Close();
    // Reopened so that the key kind and the records below come from the file and not from what
    // Create left in the object.
    ASSERT_TRUE(OpenFile(path));
    EXPECT_EQ(db.KeyKindOf(), kKeyByNumberAndName);
    EXPECT_EQ(Walk(), (std::vector<int32_t>{1}));
    std::vector<uint8_t> data;
    ASSERT_TRUE(db.ReadRecord(1, &data));
    EXPECT_EQ(data, std::vector<uint8_t>(kVersionRecordData, kVersionRecordData + kVersionRecordSize));
    EXPECT_EQ(ManagerTest::Name(db, 1), std::string(kVersionRecordName));
}

TEST_F(DatabaseTest, KeyKindIsDetectedFromTheFirstRecord) {
    struct Case {
        const char* file;
        int dkKind;
        bool named;
        int expected;
    } cases[] = {
        {"dual.reg", DK_KEY_DUAL, true, kKeyByNumberAndName},
        {"numbers.reg", DK_KEY_NUMBER, false, kKeyByNumber},
        {"names.reg", DK_KEY_NAME, true, kKeyByName},
    };
    for (const Case& c : cases) {
        std::string path = dir.file(c.file);
        int h = c.dkKind == DK_KEY_DUAL ? DkOpenDual(nullptr, path.c_str()) : DkOpen(nullptr, path.c_str(), c.dkKind);
        ASSERT_GE(h, 0);
        int32_t key = (int32_t)K(3, 4);
        // A file keyed by name gets a null number and one keyed by number a null name; the dual
        // file gets both.
        ASSERT_EQ(DkWrite(h, c.dkKind == DK_KEY_NAME ? nullptr : &key, c.named ? "\x03Wipe" : nullptr, "d", 1), 1);
        DkClose(h);
        LibraryDatabase file(&platform);
        file.SetFile(path, "reg", nullptr);
        ASSERT_TRUE(file.DetectKeyKind()) << c.file;
        EXPECT_EQ(file.KeyKindOf(), c.expected) << c.file;
        // Detection leaves the file closed, so the Open below is a separate step.
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.Open(true)) << c.file;
        EXPECT_TRUE(file.Close());
        // Closing forgets the detected kind, and a second Close returns false because nothing is
        // open.
        EXPECT_EQ(file.KeyKindOf(), kKeyUnknown);
        EXPECT_FALSE(file.Close());
    }
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(DatabaseTest, UnnamedRecordsAreLabelledWithTheirCategoryByte) {
    std::string path = dir.file("a.reg");
    MakeFile(path, {{K(0, 7), "", "v"}, {K(5, 1), "", "one"}, {K(5, 2), "\x05Kept", "two"}});
    db.SetFile(path, "reg", nullptr);
    ASSERT_TRUE(db.LabelUnnamedRecords(true));
    EXPECT_FALSE(db.IsOpen());
    ASSERT_TRUE(OpenFile(path));
    // Category 0 is labelled with the byte 0xFF: a zero byte would end the C string before its
    // text. Other categories use their own number, as 5 does below.
    EXPECT_EQ(ManagerTest::Name(db, K(0, 7)), "\xFFUnlabeled");
    EXPECT_EQ(ManagerTest::Name(db, K(5, 1)), "\x05Unlabeled");
    EXPECT_EQ(ManagerTest::Name(db, K(5, 2)), "\x05Kept");
    EXPECT_EQ(ManagerTest::Data(db, K(5, 1)), "one");
    db.Close();
    // Only files of the extension "reg" are labelled.
    db.SetFile(path, "dat", nullptr);
    EXPECT_FALSE(db.LabelUnnamedRecords(true));
}

TEST_F(DatabaseTest, FailedRewriteKeepsTheOldRecord) {
    std::string path = dir.file("a.reg");
    MakeFile(path, {{K(5, 1), "\x05Old", "data"}});
    ASSERT_TRUE(OpenFile(path));
    // The fault hits the first write after this call and no later one, so the same rewrite
    // succeeds when it is repeated below.
    DkTestFault(db.Handle(), DK_FAULT_FAIL, 1);
    EXPECT_FALSE(db.RewriteRecord(K(5, 1), "\x05New"));
    // Name and data both survive, so a rewrite must not give up the old record before the new one
    // is written.
    EXPECT_EQ(ManagerTest::Data(db, K(5, 1)), "data");
    EXPECT_EQ(ManagerTest::Name(db, K(5, 1)), "\x05Old");
    EXPECT_TRUE(db.RewriteRecord(K(5, 1), "\x05New"));
    EXPECT_EQ(ManagerTest::Name(db, K(5, 1)), "\x05New");
    EXPECT_EQ(ManagerTest::Data(db, K(5, 1)), "data");
}

TEST_F(DatabaseTest, OpenErrorsAreShownWithTheirTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-1, "Creation Faliure.   "}, {-20, "Allocation Faliure.   "}, {-70, "Locked File.   "},
        {-43, "Not a valid flat database file, or a newer version of datakeep.DLL or datakeepcore.DLL is required "
              "to read this file.   "},
        {-5, "Invalid Error Code  -5 "},
    };
    for (const Case& c : cases) {
        platform.boxes.clear();
        // The code -5 has no text of its own in this table, so its number appears in the general
        // message.
        db.ShowOpenError(nullptr, c.code);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text, c.text);
        EXPECT_EQ(platform.boxes[0].caption, "Open Database   ");
    }
    // A file that is not a database.
    std::string path = dir.file("junk.reg");
    std::ofstream(path) << std::string(200, 'x');
    platform.boxes.clear();
    EXPECT_FALSE(OpenFile(path));
    ASSERT_FALSE(platform.boxes.empty());
    EXPECT_EQ(platform.boxes[0].caption, "Open Database   ");
    EXPECT_FALSE(db.IsOpen());
}
