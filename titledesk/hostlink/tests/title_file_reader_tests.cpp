// The title import's reader over small files built here: what it takes from a good
// file, and which fault each bad one is refused for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostlink/core/title_file_reader.h"

namespace {

// Builds title files in memory and reads them back through ReadTitleFile. titleFile() lays out a
// valid file from a TitleShape: the header when it is a qcg, the record header, the page part with
// its blocks, then the image. The good cases compare every part found with the shape it came from;
// the bad ones damage one length, the magic or the end of such a file and expect the one error
// that belongs to it. The least page length is an argument of the reader, so 64 bytes do here for
// a page.
constexpr size_t kPage = 64;  // the least page for these files

// Writing at the current size appends the word, which is how the length behind a block is added.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

// The cases fill this by position, so the order of the fields matters: kind, speed, page, text,
// third, image.
struct TitleShape {
    bool qcg = true;
    uint32_t speed = 0;
    size_t page = kPage;
    std::string text;    // flag 2 when not empty
    std::string third;   // flag 4 when not empty
    size_t image = 0;    // a packed DIB of this size (header 40 when it fits)
};

std::vector<uint8_t> titleFile(const TitleShape& s) {
    std::vector<uint8_t> part(s.page, 0x5A);
    uint32_t flags = 0;
    // The length goes behind the bytes and not before them, so the blocks can only be found from
    // the end of the part backwards. The third block, when there is one, therefore has to be added
    // last.
    auto block = [&](const std::string& b) {
        part.insert(part.end(), b.begin(), b.end());
        put(part, part.size(), uint32_t(b.size()));
    };
    if (!s.text.empty()) {
        block(s.text);
        flags |= TITLE_FLAG_FIRST_BLOCK;
    }
    if (!s.third.empty()) {
        block(s.third);
        flags |= TITLE_FLAG_SECOND_BLOCK;
    }
    std::vector<uint8_t> f;
    if (s.qcg) {
        f.assign(TITLE_FILE_HEADER_BYTES, 0);
        put(f, 0, TITLE_FILE_MAGIC);
        put(f, 12, s.speed);
    }
    // The record begins at 144 in a qcg file and at 0 in a cgr file, which has no header.
    const size_t rec = f.size();
    f.resize(rec + TITLE_RECORD_HEADER_BYTES, 0);
    put(f, rec, 32);
    put(f, rec + 8, flags);
    put(f, rec + 12, uint32_t(part.size()));
    put(f, rec + 20, uint32_t(s.image));
    f.insert(f.end(), part.begin(), part.end());
    std::vector<uint8_t> image(s.image, 0x11);
    // The first word of a packed DIB is the size of its own header. It is kept within the image
    // here, so that a good file isn't refused for it; an image of under 4 bytes has no room for
    // the word.
    if (s.image >= 4) put(image, 0, s.image >= 40 ? 40 : uint32_t(s.image));
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

size_t recordAt(bool qcg) { return qcg ? TITLE_FILE_HEADER_BYTES : 0; }

// A null pointer gives its own text, so an absent block can't pass for an empty one.
std::string text(const uint8_t* p, size_t n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : "<none>"; }

}  // namespace

TEST(TitleFileReader, GoodFilesGiveTheirParts) {
    // The page part counts each block and its 4-byte length. Text of 6 bytes gives 64 + 6 + 4 =
    // 74, and blocks of 2 and 6 bytes give 64 + 6 + 10 = 80.
    struct Case {
        const char* name;
        TitleShape shape;
        std::string text, third;
        size_t pagePart;
    } cases[] = {
        {"neither flag: the whole part is the page", {true, 0, kPage, "", "", 48}, "<none>", "<none>", kPage},
        {"text block only, full length", {true, 25, kPage, "abcdef", "", 48}, "abcdef", "<none>", kPage + 10},
        {"both blocks, the last is the third", {true, 0, kPage, "tx", "third!", 0}, "tx", "third!", kPage + 6 + 10},
        {"a cgr file has its record at 0", {false, 0, kPage + 3, "", "zz", 40}, "<none>", "zz", kPage + 3 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> f = titleFile(c.shape);
        TitleFileContents got;
        ASSERT_EQ(ReadTitleFile(f.data(), f.size(), c.shape.qcg ? TitleFileKind::Qcg : TitleFileKind::Cgr, kPage, &got),
                  TitleFileError::None);
        EXPECT_EQ(text(got.textBlock, got.textBlockLength), c.text);
        EXPECT_EQ(text(got.thirdBlock, got.thirdBlockLength), c.third);
        EXPECT_EQ(got.pagePartLength, c.pagePart);
        EXPECT_EQ(got.pageLength, c.shape.page);
        // The reader hands out pointers into the file's bytes and copies nothing here, so the
        // buffer has to live as long as the contents are used.
        EXPECT_EQ(got.pagePart, f.data() + recordAt(c.shape.qcg) + TITLE_RECORD_HEADER_BYTES);
        EXPECT_EQ(got.imageLength, c.shape.image);
        EXPECT_EQ(got.image != nullptr, c.shape.image != 0);
        EXPECT_EQ(got.speed, c.shape.speed);
    }
}

TEST(TitleFileReader, BadFilesAreRefusedForTheirFault) {
    auto withWord = [](TitleShape s, size_t fromEnd, uint32_t v) {
        std::vector<uint8_t> f = titleFile(s);
        // Counted from the end, because in a file without an image the last 4 bytes are the length
        // of the last block.
        put(f, f.size() - fromEnd, v);
        return f;
    };
    auto cut = [](TitleShape s, size_t bytes) {
        std::vector<uint8_t> f = titleFile(s);
        // Only the bytes go; the lengths in the record still describe the whole file.
        f.resize(f.size() - bytes);
        return f;
    };
    // Its page part is 64 + 3 + 4 = 71 bytes, so 67 lie before the length word. A length of 68 is
    // more than that and a bad block; 10 fits but leaves 57 bytes, less than the least page.
    TitleShape third{true, 0, kPage, "", "abc", 0};
    TitleShape imaged{true, 0, kPage, "", "", 48};
    std::vector<uint8_t> wrongMagic = titleFile(TitleShape{});
    wrongMagic[0] ^= 1;
    std::vector<uint8_t> pageBeyond = titleFile(TitleShape{});
    // Large enough to wrap: 176 + 0xFFFFFFF0 in 32 bits is 160, which would seem to lie inside the
    // file of 240 bytes.
    put(pageBeyond, TITLE_FILE_HEADER_BYTES + 12, 0xFFFFFFF0u);
    std::vector<uint8_t> imageBeyond = titleFile(imaged);
    // Here too a 32-bit sum would pass: the image starts at 240, and 240 + 0xFFFFFFFF wraps to
    // 239.
    put(imageBeyond, TITLE_FILE_HEADER_BYTES + 20, 0xFFFFFFFFu);
    std::vector<uint8_t> hugeDibHeader = titleFile(imaged);
    // The image is the last 48 bytes, so this is its first word: a DIB header of 49 bytes in an
    // image of 48.
    put(hugeDibHeader, hugeDibHeader.size() - 48, 49);
    // A plain file is 144 + 32 + 64 = 240 bytes. Cutting 65 leaves 175, one too few for the two
    // headers, so there is no record; cutting 1 leaves the record whole and its page part short.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        TitleFileKind kind;
        TitleFileError error;
    } cases[] = {
        {"wrong magic", wrongMagic, TitleFileKind::Qcg, TitleFileError::BadMagic},
        {"shorter than the header", std::vector<uint8_t>(100, 0), TitleFileKind::Qcg, TitleFileError::BadMagic},
        {"no room for the record", cut(TitleShape{}, kPage + 1), TitleFileKind::Qcg, TitleFileError::NoRecord},
        {"a last block length of 0xFFFFFFF0", withWord(third, 4, 0xFFFFFFF0u), TitleFileKind::Qcg,
         TitleFileError::BadBlock},
        {"a block longer than the part before it", withWord(third, 4, uint32_t(kPage + 4)), TitleFileKind::Qcg,
         TitleFileError::BadBlock},
        {"a block that leaves too little page", withWord(third, 4, 10), TitleFileKind::Qcg, TitleFileError::ShortPage},
        {"a page part beyond the file", pageBeyond, TitleFileKind::Qcg, TitleFileError::PageBeyond},
        {"a cut page part", cut(TitleShape{}, 1), TitleFileKind::Qcg, TitleFileError::PageBeyond},
        {"a cut image", cut(imaged, 1), TitleFileKind::Qcg, TitleFileError::ImageBeyond},
        {"an image size past 32 bits of file", imageBeyond, TitleFileKind::Qcg, TitleFileError::ImageBeyond},
        {"a DIB header larger than the image", hugeDibHeader, TitleFileKind::Qcg, TitleFileError::BadImage},
        {"a page shorter than a page record", titleFile(TitleShape{true, 0, kPage - 1}), TitleFileKind::Qcg,
         TitleFileError::ShortPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleFileContents got;
        got.speed = 77;
        EXPECT_EQ(ReadTitleFile(c.file.data(), c.file.size(), c.kind, kPage, &got), c.error);
    }
}
