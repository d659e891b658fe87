// The page image import's name rules: bounded name copies, the file-name part and
// its folders, the Photo CD test and the stored copy's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "views/page_import_rules.h"

using namespace pageimport;

TEST(ImportNames, CopiesFitTheFieldOrLeaveItUnchanged) {
    char field[kNameField];
    std::memset(field, 'x', sizeof field);
    field[5] = 0;
    const std::string fits(259, 'a'), tooLong(260, 'b');
    EXPECT_TRUE(CopyName(field, fits.c_str()));
    EXPECT_EQ(FieldLength(field), 259);
    EXPECT_FALSE(CopyName(field, tooLong.c_str()));
    EXPECT_EQ(std::string(field), fits);
    EXPECT_FALSE(CopyName(field, nullptr));
    // A field without a terminator has no length.
    std::memset(field, 'c', sizeof field);
    EXPECT_EQ(FieldLength(field), -1);
    field[kNameField - 1] = 0;
    EXPECT_EQ(FieldLength(field), 259);
}

TEST(ImportNames, FileNamePartsCannotLeaveTheirFolder) {
    const struct {
        const char* name;
        const char* part;
    } cases[] = {
        {"x.bmp", "x.bmp"},
        {"C:\\images\\x.bmp", "x.bmp"},
        {"../../x.bmp", "x.bmp"},
        {"..\\a/b\\x.BMP", "x.BMP"},
        {"C:x.bmp", ""},
        {"images\\C:x.bmp", ""},
        {"images\\", ""},
        {"images\\..", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNamePart(c.name), c.part) << c.name;
    EXPECT_EQ(FileNamePart(nullptr), "");
}

TEST(ImportNames, FoldersAreTheProgramsTheJobsAndSamples) {
    const auto folders = SearchFolders("C:\\prog\\titledesk.exe", "D:\\jobs\\news.vlm");
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], "C:\\prog\\");
    EXPECT_EQ(folders[1], "D:\\jobs\\");
    EXPECT_EQ(folders[2], "C:\\prog\\samples\\");
    // No job yet: the program's two folders.
    const auto noJob = SearchFolders("C:\\prog\\titledesk.exe", "");
    ASSERT_EQ(noJob.size(), 2u);
    EXPECT_EQ(noJob[1], "C:\\prog\\samples\\");
    // A joined name must fit the name field with its terminator.
    const std::string folder(250, 'f');
    EXPECT_EQ(JoinInFolder(folder + "\\", "abcdefghi"), "");
    EXPECT_EQ(JoinInFolder(folder + "\\", "abcdefgh"), folder + "\\abcdefgh");
    EXPECT_EQ(JoinInFolder("", "x.bmp"), "");
    EXPECT_EQ(JoinInFolder("C:\\", ""), "");
}

TEST(ImportNames, LowerCaseAndPhotoCdNames) {
    EXPECT_EQ(Lowered("Store\\IMG1.BMP"), "store\\img1.bmp");
    const struct {
        const char* name;
        bool photoCd;
    } cases[] = {{"IMG0001.PCD", true}, {"img0001.pcd", true}, {"a.pcd\\b", true},
                 {"img.Pcd", false},    {"img.pc", false},     {"pcd", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPhotoCdName(c.name), c.photoCd) << c.name;
}

