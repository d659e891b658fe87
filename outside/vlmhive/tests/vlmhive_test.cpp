// The registry over a library database made with datakeep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "datakeep.h"
#include "td_testsupport.h"
#include "stored_record.h"
#include "vlmhive.h"

namespace {

// Kind in the high 16 bits, number in the low: key(1, 5) is 0x00010005. The shift is done unsigned
// so that a large kind does not overflow a signed int.
int32_t key(int kind, int number) { return int32_t((uint32_t(kind) << 16) | uint32_t(number)); }

// Each test gets its own database in a temporary folder. Kind 1 holds numbers 2, 5, 7 and 9, and
// the counts expected in the tests build on those four.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("library.reg");
        int h = DkOpenDual(nullptr, path.c_str());
        ASSERT_GE(h, 0);
        put(h, 0, 1, std::string("\xFF") + "VersionInfo", "\x0C\0\0\0", 4);
        // The literals are split because a hex escape swallows all hex digits after it: in one
        // piece, the F of Five would join the escape. The leading byte is the kind's category.
        put(h, 1, 5, "\x01" "Five", "five-data", 9);
        put(h, 1, 2, "\x01" "Two", "two", 3);
        // A record without data: it is counted and listed, but RegGetRecord answers null for it.
        put(h, 1, 9, "\x01" "Empty", "", 0);
        put(h, 5, 1, "\x05" "Names", "a\0b\0", 4);
        // 259 bytes of name, far beyond what a description holds, for the test of the cut.
        put(h, 1, 7, "\x01" + std::string(258, 'n'), "long", 4);
        put(h, 12, 5, "\x0C" "Preview", "p", 1);
        put(h, 12, 6, "12Old", "o", 1);  // an older file: the category in digits
        // Closed before the registry is pointed at the file, since a second opening of a file
        // still held is refused as locked.
        DkClose(h);
        RegSetDatabasePath(path.c_str());
    }
    void TearDown() override { RegSetDatabasePath(nullptr); }
    static void put(int h, int kind, int number, const std::string& name, const char* data, int size) {
        int32_t k = key(kind, number);
        // A failed ASSERT leaves only put, not SetUp; the test is marked as failed but the
        // remaining records are still written.
        ASSERT_EQ(DkWrite(h, &k, name.c_str(), data, size), 1);
    }
    td_test::TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(Registry, RecordsByKindAndNumberWithTheirDescription) {
    char name[260];
    int32_t size = -1;
    void* b = RegGetRecord(1, 5, name, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(std::memcmp(b, "five-data", 9), 0);
    EXPECT_STREQ(name, "Five");
    // Released with DkFree here and with RegFreeMem below: the result must suit both.
    DkFree(b);
    b = RegGetRecord(5, 1, nullptr, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 4);
    RegFreeMem(b);
    b = RegGetRecord(12, 5, name, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(name, "Preview");
    RegFreeMem(b);
    b = RegGetRecord(12, 6, name, &size);  // categories 10-99 written as two digits
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(name, "Old");
    RegFreeMem(b);

    struct Missing {
        int kind, number;
    } missing[] = {{1, 3}, {1, 9}, {2, 5}, {-1, 5}, {1, 70000}};
    // Number 9 exists but is empty. 70000 does not fit 16 bits: put into a key unchecked, it would
    // read as kind 1, number 4464. Size starts at -1 so that the 0 is seen to be written.
    for (auto& m : missing) {
        size = -1;
        EXPECT_EQ(RegGetRecord(m.kind, m.number, name, &size), nullptr) << m.kind << "/" << m.number;
        EXPECT_EQ(size, 0);
    }
    RegSetDatabasePath(dir.file("none.reg").c_str());
    EXPECT_EQ(RegGetRecord(1, 5, name, &size), nullptr);
    EXPECT_FALSE(std::ifstream(dir.file("none.reg")).good());  // a missing file is not made
}

TEST_F(Registry, LongStoredNameIsCutToTheDescriptionLimit) {
    char buffer[64 + 16];
    // The filler shows how far the call writes: 62 characters and a NUL fill indexes 0 to 62, and
    // from 63 on the filler must be intact.
    std::memset(buffer, 0x5A, sizeof buffer);
    int32_t size = 0;
    void* b = RegGetRecord(1, 7, buffer, &size);
    ASSERT_NE(b, nullptr);
    RegFreeMem(b);
    EXPECT_EQ(std::strlen(buffer), 62u);
    for (size_t i = 63; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0x5A) << i;
}

TEST_F(Registry, ListLinesInNumberOrder) {
    char lines[512];
    ASSERT_EQ(RegListLines(1, lines, sizeof lines), 4);
    // The lines lie one after another, each ending in a NUL, so p steps over a line and its
    // terminator. Number 7 is compared by its prefix only, because its name is cut.
    const char* p = lines;
    for (const char* want : {"00002 Two", "00005 Five", "00007 ", "00009 Empty"}) {
        EXPECT_EQ(std::strncmp(p, want, std::strlen(want)), 0) << p;
        p += std::strlen(p) + 1;
    }
    EXPECT_EQ(RegListLines(3, lines, sizeof lines), 0);
    // Without a buffer the call still answers the count.
    EXPECT_EQ(RegListLines(1, nullptr, 0), 4);
}

TEST_F(Registry, BlockKeepsTheFileOpenForItsCalls) {
    ASSERT_EQ(RegBeginBlock(), 1);
    EXPECT_EQ(DkOpenDual(nullptr, path.c_str()), DK_ERR_LOCKED);
    int32_t size = 0;
    void* b = RegGetRecord(1, 2, nullptr, &size);
    EXPECT_NE(b, nullptr);
    RegFreeMem(b);
    EXPECT_EQ(RegEndBlock(), 1);
    int h = DkOpenDual(nullptr, path.c_str());
    EXPECT_GE(h, 0);  // closed again after the block
    DkClose(h);
    // No block is open any more, so there is nothing to end.
    EXPECT_EQ(RegEndBlock(), 0);
}

TEST_F(Registry, PathFromTheSettingsBesideTheProgram) {
    // The explicit path set by the fixture would win over the settings file, so it is cleared
    // first.
    RegSetDatabasePath(nullptr);
    td_test::TempDir work;
#ifdef _WIN32
    _putenv_s("TD_WORK_DIR", work.path().string().c_str());
#else
    setenv("TD_WORK_DIR", work.path().string().c_str(), 1);
#endif
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // the registry reads them.
    std::ofstream(work.file("velmor.ini")) << "[Preferences]\nvelmor.reg=" << path << "\n";
    int32_t size = 0;
    void* b = RegGetRecord(1, 2, nullptr, &size);
    EXPECT_NE(b, nullptr);
    RegFreeMem(b);
    std::ofstream(work.file("velmor.ini")) << "[Preferences]\n";
    EXPECT_EQ(RegGetRecord(1, 2, nullptr, &size), nullptr);  // velmor.reg in the work folder: none
#ifdef _WIN32
    // On Windows an empty value removes the variable. Left set, it would point later tests at a
    // folder that goes with this test.
    _putenv_s("TD_WORK_DIR", "");
#else
    unsetenv("TD_WORK_DIR");
#endif
}


TEST_F(Registry, WrittenRecordsReadBackWithTheirNames) {
    ASSERT_EQ(RegPutRecord(3, 4, "Wipe", "wipe-data", 9), 1);
    std::string name;
    EXPECT_EQ(StoredRecord(3, 4, &name), "wipe-data");
    EXPECT_EQ(name, "Wipe");
    EXPECT_EQ(RegCountRecords(3), 1);
    EXPECT_EQ(RegCountRecords(1), 4);
    EXPECT_EQ(RegCountRecords(40), 0);
    // The stored name carries the kind's category byte.
    int h = DkOpenDual(nullptr, path.c_str());
    char stored[DK_NAME_SIZE] = {};
    int32_t k = key(3, 4), size = 0;
    // Only the raw name is wanted here; the data is freed at once.
    DkFree(DkRead(h, &k, stored, &size));
    DkClose(h);
    EXPECT_EQ(std::string(stored), "\x03" "Wipe");
}

TEST_F(Registry, ANameKeepsItsNumberAndAnotherNameTakesTheNextFree) {
    struct Step {
        int kind, number;
        const char* name;
        const char* data;
        int written;  // where the record must stand
        int count;
    } steps[] = {
        {1, 0, "Default layout", "d1", 0, 5},
        {1, 0, "Second", "s1", 1, 6},           // 0 is held by another name
        {1, 5, "Third", "t1", 6, 7},            // 5 is held too; 6 is free
        {1, 9, "Default layout", "d2", 0, 7},   // replaced where it stands
        {5, 0, "Import Text", "\0\0", 0, 2},
        {5, 0, "Imported News Edit Table", "n", 2, 3},  // kind 5 already has record 1
        {5, 0, "Import Text", "x", 0, 3},
    };
    for (const Step& s : steps) {
        // strlen sees nothing in data made of two NULs, so a length of 2 is passed for it.
        EXPECT_EQ(RegPutRecordAt(s.kind, s.number, s.name, s.data, int32_t(std::strlen(s.data) ? std::strlen(s.data) : 2)),
                  s.written)
            << s.name;
        EXPECT_EQ(RegCountRecords(s.kind), s.count) << s.name;
        std::string name;
        StoredRecord(s.kind, s.written, &name);
        EXPECT_EQ(name, s.name);
    }
    EXPECT_EQ(StoredRecord(1, 0), "d2");
    EXPECT_EQ(StoredRecord(1, 5), "five-data");  // the records already there are kept
}

TEST_F(Registry, WritesRefuseBadArgumentsAndMakeAMissingDatabase) {
    EXPECT_EQ(RegPutRecord(-1, 0, "x", "a", 1), 0);
    EXPECT_EQ(RegPutRecord(1, 70000, "x", "a", 1), 0);
    EXPECT_EQ(RegPutRecord(1, 3, "x", "a", -1), 0);
    EXPECT_EQ(RegPutRecord(1, 3, "x", nullptr, 4), 0);
    // None of the refused writes left a record behind.
    EXPECT_EQ(RegCountRecords(1), 4);

    std::string longName(80, 'L');
    ASSERT_EQ(RegPutRecordAt(1, 20, longName.c_str(), "l", 1), 20);
    // The two names differ only after 80 characters, beyond the cut, so this write replaces record
    // 20 and 21 stays free.
    ASSERT_EQ(RegPutRecordAt(1, 21, (longName + "more").c_str(), "m", 1), 20);  // the same name once cut

    std::string fresh = dir.file("fresh.reg");
    RegSetDatabasePath(fresh.c_str());
    // Counting in a database that does not exist gives 0; the write below creates it.
    EXPECT_EQ(RegCountRecords(1), 0);
    ASSERT_EQ(RegPutRecord(1, 0, "Default layout", "p", 1), 1);
    EXPECT_EQ(RegCountRecords(1), 1);
    EXPECT_EQ(StoredRecord(1, 0), "p");
}
