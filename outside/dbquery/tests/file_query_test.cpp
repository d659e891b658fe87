// "FILE" queries through the library's operations: picking rows and columns,
// change detection, handles and descriptions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "query_support.h"
#include "td_testsupport.h"

using namespace dbqtest;

namespace {

class Dbquery : public ::testing::Test {
protected:
    td_test::TempDir dir;
    std::string file(const std::string& name, const std::string& text) {
        std::string p = dir.file(name);
        writeFile(p, text);
        return p;
    }
};

TEST_F(Dbquery, FileRowsAndColumns) {
    const std::string comma = "name,score,team\nann,12,red\n\"bo, jr\",\"7\"\"x\",blue\r\ncy,3,\"two\nlines\"\n";
    const std::string semi = "name;score\nann;12\n";
    const std::string tab = "a\tb,c\tname\n1\t2,3\tzed\n";
    struct Case {
        const std::string* text;
        const char *row, *column, *want;
    } cases[] = {
        {&comma, "", "", "name,score,team"},       // the first line
        {&comma, "2", "", "ann,12,red"},           // a line number
        {&comma, "2", "2", "12"},                  // with a column number
        {&comma, "2", "team", "red"},              // with a column name
        {&comma, "name=bo, jr", "score", "7\"x"},  // quoted fields, CRLF
        {&comma, "team=blue", "1", "bo, jr"},
        {&comma, "name=cy", "team", "two\nlines"},  // a quoted field over a line end
        {&comma, "score=12", "", "ann,12,red"},     // no column: the record
        {&comma, "name=nobody", "score", "<none>"},
        {&comma, "missing=1", "score", "<none>"},
        {&comma, "name=ann", "missing", "<none>"},
        {&comma, "9", "", "<none>"},                // past the end
        {&comma, "0", "", "<none>"},
        {&comma, "2", "7", "<none>"},
        {&semi, "name=ann", "score", "12"},         // semicolon found from the first line
        {&tab, "name=zed", "b,c", "2,3"},           // tab, commas inside fields
    };
    for (const Case& c : cases) {
        const std::string path = file("t.csv", *c.text);
        Description d("FILE", path, c.row, c.column);
        const uint32_t q = d.open();
        ASSERT_NE(q, 0u) << c.row;
        EXPECT_EQ(fetch(q), c.want) << "row '" << c.row << "' column '" << c.column << "'";
        DbqClose(q);
    }
}

TEST_F(Dbquery, FileOpenRefusals) {
    const std::string path = file("v.txt", "1\n");
    EXPECT_EQ(Description("FILE", "").open(), 0u);               // no file named
    EXPECT_EQ(Description("FILE", path, "second").open(), 0u);   // neither a number nor column=value
    EXPECT_EQ(Description("TAPE", path).open(), 0u);             // unknown kind
    EXPECT_EQ(DbqOpen(nullptr, DBQ_NO_PROMPT), 0u);
    // A missing file opens (it may appear later) but delivers nothing.
    const uint32_t q = Description("FILE", dir.file("later.txt")).open();
    ASSERT_NE(q, 0u);
    EXPECT_EQ(fetch(q), "<none>");
    writeFile(dir.file("later.txt"), "now\n");
    EXPECT_EQ(DbqChanged(q, 0), 1);
    EXPECT_EQ(fetch(q), "now");
    DbqClose(q);
}

TEST_F(Dbquery, FileChangeFollowsSizeAndWriteTime) {
    const std::string path = file("v.txt", "one\n");
    const uint32_t q = Description("FILE", path).open();
    ASSERT_NE(q, 0u);
    EXPECT_EQ(DbqChanged(q, 0), 1);  // before the first fetch
    EXPECT_EQ(fetch(q), "one");
    EXPECT_EQ(DbqChanged(q, 0), 0);
    EXPECT_EQ(DbqChanged(q, 0), 0);
    writeFile(path, "three\n");  // a new size
    EXPECT_EQ(DbqChanged(q, 0), 1);
    EXPECT_EQ(DbqChanged(q, 0), 1);  // until fetched
    EXPECT_EQ(fetch(q), "three");
    EXPECT_EQ(DbqChanged(q, 0), 0);
    writeFile(path, "seven\n");  // the same size, a later write time
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_EQ(DbqChanged(q, 0), 1);
    EXPECT_EQ(fetch(q), "seven");
    DbqClose(q);
}

TEST_F(Dbquery, ValuesAreCutToTheBuffer) {
    const std::string path = file("long.txt", std::string(300, 'x') + "\n");
    const uint32_t q = Description("FILE", path).open();
    char buffer[DBQ_VALUE_CHARS + 2];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(DbqFetch(q, buffer, DBQ_VALUE_CHARS, 4), 1);
    EXPECT_EQ(std::strlen(buffer), size_t(DBQ_VALUE_CHARS));
    EXPECT_EQ(buffer[DBQ_VALUE_CHARS + 1], '#');  // nothing past the zero
    DbqClose(q);
}

TEST_F(Dbquery, StaleAndUnknownHandlesAreRefused) {
    const std::string path = file("v.txt", "1\n");
    const uint32_t q = Description("FILE", path).open();
    ASSERT_NE(q, 0u);
    ASSERT_EQ(DbqClose(q), 1);
    // The slot is used again by the next open: the old handle stays refused.
    const uint32_t again = Description("FILE", path).open();
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, q);
    EXPECT_EQ((again & 0xFFFF), (q & 0xFFFF));
    for (uint32_t bad : {q, 0u, 0xFFFFFFFFu, again + 1, again ^ 0x10000u}) {
        char buffer[260];
        int32_t tag = -1;
        EXPECT_EQ(DbqFetch(bad, buffer, DBQ_VALUE_CHARS, 4), 0) << bad;
        EXPECT_EQ(DbqChanged(bad, 0), 0);
        EXPECT_EQ(DbqGetInfo(bad, &tag, DBQ_INFO_TAG), 0);
        EXPECT_EQ(DbqGetDescription(bad, 0), nullptr);
        EXPECT_EQ(DbqClose(bad), 0);
        EXPECT_EQ(tag, -1);
    }
    EXPECT_EQ(fetch(again), "1");
    DbqClose(again);
}

TEST_F(Dbquery, DescriptionCopyCarriesTheLastValueAndTag) {
    const std::string path = file("v.txt", "42\n");
    Description d("FILE", path, "1", "", 31, "Total");
    const uint32_t q = d.open();
    ASSERT_NE(q, 0u);
    int32_t tag = 0;
    ASSERT_EQ(DbqGetInfo(q, &tag, DBQ_INFO_TAG), 1);
    EXPECT_EQ(tag, 31);
    EXPECT_EQ(DbqGetInfo(q, &tag, 3), 0);
    EXPECT_EQ(fetch(q), "42");
    QueryDescription* c = DbqGetDescription(q, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->strings[0], "FILE");
    EXPECT_STREQ(c->strings[1], path.c_str());
    EXPECT_STREQ(c->strings[2], "1");
    EXPECT_STREQ(c->strings[3], "");
    EXPECT_STREQ(c->strings[4], "display");
    EXPECT_STREQ(c->strings[5], "42");
    EXPECT_STREQ(c->tagName, "Total");
    EXPECT_EQ(c->value, 31);
    EXPECT_EQ(c->reserved[0] | c->reserved[1], 0);
    EXPECT_EQ(DbqFreeDescription(c, 0), 1);
    DbqClose(q);
}

}  // namespace
