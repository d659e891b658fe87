// Keys, names, lines, previews, paths, free numbers and the rename checks.
#include <gtest/gtest.h>

#include <cstring>

#include "library_records.h"
#include "manager_ops.h"

using namespace hivekeeper;

// A stored name carries its category in one of two forms: a single byte, or decimal digits, which
// take one character for 5 and two for 11. The name "1" under category 11 is shorter than its
// two-digit prefix, so it gives empty text.
TEST(RecordNames, DescriptionSkipsThePrefixAndNeverPassesTheEnd) {
    struct Case {
        int category;
        std::string name;
        std::string description;
    } cases[] = {
        {1, "\x01Title", "Title"},
        {5, "5News", "News"},            // older decimal prefix, one character below 10
        {11, "11Wipe", "Wipe"},          // two digits from 10 on
        {11, "\x0BWipe", "Wipe"},
        {14, "\x0E" "5Style", "5Style"}, // a byte prefix keeps a leading digit of the text
        {11, "1", ""},                   // shorter than its prefix
        {11, "", ""},
        {3, "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordDescription(c.category, c.name), c.description) << c.name;
    EXPECT_EQ(RecordName(0, "VersionInfo"), std::string(kVersionRecordName));
    // The literal is split because B is a hex digit: in one piece the escape would be read as
    // \x0EB and swallow the first letter of Bold.
    EXPECT_EQ(RecordName(14, "Bold"), "\x0E" "Bold");
}

TEST(RecordNames, ListLinesCarryFiveDigitNumbers) {
    LibraryRecordKey key(1, 42);
    // The category sits in the high 16 bits and the number in the low 16: (1 << 16) | 42 =
    // 0x1002A.
    EXPECT_EQ(key.value, 0x1002Au);
    EXPECT_EQ(RecordListLine(key, "\x01Opening"), "00042 Opening");
    // 65535 is the largest number the low half of a key can hold, and it fills the five digits
    // exactly.
    EXPECT_EQ(RecordListLine(LibraryRecordKey(2, 65535), "\x02" "A"), "65535 A");
    // LineNumber undoes RecordListLine. It needs five digits in front; four digits or a letter
    // among them give -1, which cannot be mistaken for record 0.
    EXPECT_EQ(LineNumber("00042 Opening"), 42);
    EXPECT_EQ(LineNumber("0042"), -1);
    EXPECT_EQ(LineNumber("00a42 x"), -1);
    EXPECT_EQ(LineDescription("00042 Opening"), "Opening");
    // The companion keeps the number and swaps the category for 12.
    EXPECT_EQ(PreviewCompanion(key).value, (12u << 16) | 42u);
    // 11 and 14 are listed but 12 and 13 between them are not, so a plain range test would not do.
    EXPECT_TRUE(IsListedCategory(11));
    EXPECT_TRUE(IsListedCategory(14));
    EXPECT_FALSE(IsListedCategory(12));
    EXPECT_FALSE(IsListedCategory(0));
    EXPECT_FALSE(IsListedCategory(13));
}

namespace {
// Puts the words at the front of a zero-filled record. total must be at least four times the
// number of words, because the bytes are written by index.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t total) {
    std::vector<uint8_t> d(total);
    size_t i = 0;
    for (uint32_t w : words) {
        // Lowest byte first, whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
        for (int b = 0; b < 4; ++b) d[i + b] = (uint8_t)(w >> (8 * b));
        i += 4;
    }
    return d;
}
}  // namespace

TEST(Previews, SizesAndPixelsComeFromTheRecordAndMustFitIt) {
    PreviewPixels p;
    // A companion with its header: 2 x 3 pixels after 24 bytes.
    auto header = Words({0x11223344u, 0x55667788u, 0, 2, 3, 0}, 24 + 2 * 3 * 4);
    // Counting words from 0, the width is word 3 and the height word 4. At four bytes a pixel, 2 x
    // 3 takes 24 bytes, so header and pixels fill the 48 bytes exactly.
    ASSERT_TRUE(FindPreviewPixels(12, header.data(), header.size(), &p));
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 3);
    // The result points into the caller's buffer and is valid only while that buffer lives.
    EXPECT_EQ(p.pixels, header.data() + 24);
    EXPECT_FALSE(FindPreviewPixels(12, header.data(), header.size() - 1, &p));
    // A header claiming 1,000 x 1,000 in a 100-byte record.
    auto huge = Words({0x11223344u, 0x55667788u, 0, 1000, 1000, 0}, 100);
    EXPECT_FALSE(FindPreviewPixels(12, huge.data(), huge.size(), &p));
    // Sizes whose product overflows 32 bits, and negative sizes.
    auto wide = Words({0x11223344u, 0x55667788u, 0, 0x40000000u, 4, 0}, 100);
    // 0x40000000 * 4 is 2^32, which is 0 in 32 bits and would then seem to fit the 100 bytes.
    EXPECT_FALSE(FindPreviewPixels(12, wide.data(), wide.size(), &p));
    auto negative = Words({0x11223344u, 0x55667788u, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0}, 100);
    // Read as signed numbers both sizes are -1 and their product is 1, so a check of the product
    // alone would accept them.
    EXPECT_FALSE(FindPreviewPixels(12, negative.data(), negative.size(), &p));
    // Without a header only 136 x 102 pixels exactly.
    std::vector<uint8_t> plain(kPlainPreviewSize);
    ASSERT_TRUE(FindPreviewPixels(12, plain.data(), plain.size(), &p));
    EXPECT_EQ(p.width, 136);
    EXPECT_EQ(p.height, 102);
    EXPECT_FALSE(FindPreviewPixels(12, plain.data(), plain.size() - 4, &p));
    // A style: pixels at 20 + the offset.
    auto style = Words({0, 2, 2, 0, 8}, 20 + 8 + 16);
    // Words 1 and 2 hold the sizes and word 4 the offset, 8. Pixels start at 20 + 8 = 28 and take
    // 2 * 2 * 4 = 16 bytes, ending at 44, the record's last byte.
    ASSERT_TRUE(FindPreviewPixels(14, style.data(), style.size(), &p));
    EXPECT_EQ(p.pixels, style.data() + 28);
    auto farOffset = Words({0, 2, 2, 0, 0xFFFFFFF0u}, 64);
    // 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, which lies inside the 64 bytes; the offset has to be
    // judged before it can wrap.
    EXPECT_FALSE(FindPreviewPixels(14, farOffset.data(), farOffset.size(), &p));
    EXPECT_FALSE(FindPreviewPixels(14, style.data(), 19, &p));
    // The same bytes pass as category 12; category 1 has no pixels of its own.
    EXPECT_FALSE(FindPreviewPixels(1, plain.data(), plain.size(), &p));
}

TEST(Paths, RulesExtensionAndBackupName) {
    struct Case {
        const char* path;
        bool valid;
    } cases[] = {
        {"C:\\library\\velmor.reg", true},
        {"velmor.reg", true},
        {"\\\\server\\share\\a.reg", true},
        {"\\\\server", false},              // a share name needs its folder
        {"", false},
        {"C:\\a\\\\b.reg", false},          // two backslashes inside
        {"C:\\a\\..\\b.reg", false},
        {"C:\\a*.reg", false},
        {"C:\\a?.reg", false},
        {"a/b.reg", false},
        {"C:\\a:b.reg", false},
        {"1:\\a.reg", false},               // a drive must be a letter
        {"C:\\tab\there.reg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
    // The longest path accepted is 259 characters.
    EXPECT_FALSE(IsValidPath(std::string(260, 'a')));
    EXPECT_TRUE(IsValidPath(std::string(259, 'a')));

    EXPECT_EQ(PathExtension("C:\\x\\file.REG"), "REG");
    // A dot in a folder name does not start an extension, which matters again for the backup name
    // below.
    EXPECT_EQ(PathExtension("C:\\x.d\\file"), "");
    EXPECT_EQ(PathExtension("file."), "");
    EXPECT_TRUE(EqualNoCase("REG", "reg"));
    EXPECT_EQ(BackupExtension("C:\\x\\velmor.reg"), "C:\\x\\velmor.re_");
    EXPECT_EQ(BackupExtension("C:\\x.d\\velmor"), "C:\\x.d\\velmor.re_");
}

TEST(FreeNumbers, FirstGapOrTheCountOrNone) {
    EXPECT_EQ(FirstFreeNumber({}), 0);
    // With no gap the next number equals the count of lines, here 3.
    EXPECT_EQ(FirstFreeNumber({"00000 a", "00001 b", "00002 c"}), 3);
    EXPECT_EQ(FirstFreeNumber({"00000 a", "00002 c"}), 1);
    EXPECT_EQ(FirstFreeNumber({"00005 a"}), 0);
    std::vector<std::string> full;
    // Takes up each of the 65,536 numbers, so the count is no longer a usable answer and -1 is
    // returned.
    for (int i = 0; i <= 65535; ++i) full.push_back(ListLineOf(i, "x"));
    EXPECT_EQ(FirstFreeNumber(full), -1);
    full.pop_back();
    EXPECT_EQ(FirstFreeNumber(full), 65535);
}

TEST(Rename, NumberTextIsDigitsWithinSixteenBits) {
    struct Case {
        const char* text;
        int number;
    } cases[] = {
        {" 00042 ", 42}, {"0", 0}, {"65535", 65535}, {"65536", 65536},
        {"4294967301", 65536},   // does not wrap to 5
        {"99999999999999999999999", 65536},
        {"4 2", -1}, {"42a", -1}, {"", -1}, {"   ", -1}, {"-1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRecordNumber(c.text), c.number) << c.text;
    // The null callback shows that the range is checked before the number is looked up: 65536 must
    // be refused without asking whether it is in use.
    for (const char* t : {"4294967301", "65536"})
        EXPECT_EQ(CheckRename(ParseRecordNumber(t), "x", nullptr), RenameCheck::BadNumber) << t;
}

TEST(Rename, ChecksInOrderWithTheirMessages) {
    auto used = [](int n) { return n == 7; };
    // The first failing check decides. -1 and 7 both come with an empty description, yet the
    // number is what gets reported.
    EXPECT_EQ(CheckRename(-1, "", used), RenameCheck::BadNumber);
    EXPECT_EQ(CheckRename(7, "", used), RenameCheck::NumberInUse);
    EXPECT_EQ(CheckRename(8, "", used), RenameCheck::EmptyDescription);
    EXPECT_EQ(CheckRename(8, std::string(62, 'a'), used), RenameCheck::Ok);
    EXPECT_EQ(CheckRename(8, std::string(63, 'a'), used), RenameCheck::LongDescription);
    EXPECT_EQ(CheckRename(8, "a\tb", used), RenameCheck::BadCharacter);
    EXPECT_EQ(RenameMessage(RenameCheck::NumberInUse, 7, 3, ""),
              "The number 00007 is already being used.  The first available number is 00003.     ");
    EXPECT_EQ(RenameMessage(RenameCheck::LongDescription, 0, 0, ""),
              "The description cannot be over 62 characters long.   ");
    EXPECT_EQ(RenameMessage(RenameCheck::BadCharacter, 0, 0, "a\tb"), "Invalid character in \"a\tb\"     ");
}

TEST(Rename, OldDescriptionIsCutUntilItsLastCharacterFits) {
    auto measure = [](const std::string& s) { return (int)s.size() * 10; };   // 10 pixels a character
    // Text fits when its last character begins left of the width, even if that character runs over
    // it: "abcde" is 50 pixels wide but passes at 41.
    EXPECT_EQ(CutToFit("abcde", 41, measure), "abcde");   // "e" begins at 40
    // "abc..." would begin its last dot at 50, "ab..." begins it at 40.
    EXPECT_EQ(CutToFit("abcdef", 41, measure), "ab...");  // three dropped fail, four fit
    EXPECT_EQ(CutToFit("abcdefghij", 91, measure), "abcdefghij");
    EXPECT_EQ(CutToFit("abcdefghijk", 71, measure), "abcde...");
}

TEST(PromptTexts, CopyAndMoveWordingKeepsTheCapital) {
    struct Case {
        const char* text;
        bool move;
        const char* result;
    } cases[] = {
        {"S&kip. (Don't copy the source record).", true, "S&kip. (Don't move the source record)."},
        {"S&kip. (Don't move the source record).", false, "S&kip. (Don't copy the source record)."},
        {"Copy it, copy it", true, "Copy it, move it"},   // the lower-case word first
        {"Copy it", true, "Move it"},
        {"Move it", false, "Copy it"},
        {"Nothing here", true, "Nothing here"},
    };
    // One word is exchanged per text, and a text with neither word comes back unchanged.
    for (const Case& c : cases) EXPECT_EQ(CopyMoveWording(c.text, c.move), c.result) << c.text;
    EXPECT_EQ(ContinueText(kWriteOver, false), "Copy and &Continue");
    EXPECT_EQ(ContinueText(kRenumberSource, true), "Move and &Continue");
    EXPECT_EQ(ContinueText(kSkip, true), "Skip and &Continue");
    // A coordinate off the screen on either side falls back to 50 instead of being moved to the
    // nearest edge.
    EXPECT_EQ(PromptCoordinate(-20, 1024), 50);
    EXPECT_EQ(PromptCoordinate(30, 768), 30);
    EXPECT_EQ(PromptCoordinate(2000, 1024), 50);
    EXPECT_EQ(CopyOptionsText(kRenumberTarget), "Copy Options (for conflicts):  Renumber target");
    EXPECT_EQ(CopyOptionsText(kSkip), "Copy Options (for conflicts):  Skip");
}
