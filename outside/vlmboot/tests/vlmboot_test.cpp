/*
 * Tests the page loader through its exported calls on real files in a temporary directory. Job
 * files are built and inspected directly with datakeep, so the loader's key arithmetic is held
 * against keys worked out here. Title files are made by the loader or assembled byte by byte, then
 * opened again. A job file can be held by one side at a time, so a test has to close its datakeep
 * handle before VlmOpen can succeed, and the loader's handle before it looks inside.
 */
#include "vlmboot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datakeep.h"
#include "title_file.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named after the test and the fixture's address, so that tests
// do not meet each other's files.
class Vlmboot : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vlmboot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error code form does not throw, so a file that cannot be removed does not break the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // A job file of events, each a list of line kinds (the first is the header line).
    std::string makeJob(const std::vector<std::vector<int16_t>>& events) {
        // The outer index is the event and the inner one the line, both counted from 1 in the
        // keys: {{15, 14}} makes records 1,001,000 and 1,002,000.
        std::string p = path("job.vlm");
        int db = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        EXPECT_GE(db, 0);
        for (size_t e = 0; e < events.size(); ++e)
            for (size_t l = 0; l < events[e].size(); ++l) {
                uint8_t rec[256] = {};
                // Offsets 0 and 24 hold the two fields the loader looks at. It reads them as
                // little-endian, so these plain copies rely on a little-endian host.
                std::memcpy(rec, &events[e][l], 2);
                // Set on each line but the last, so the loader's walk ends where the list does.
                uint32_t more = l + 1 < events[e].size() ? 1 : 0;
                std::memcpy(rec + 24, &more, 4);
                int32_t key = int32_t((e + 1) * 1000000 + (l + 1) * 1000);
                EXPECT_EQ(DkWrite(db, &key, nullptr, rec, sizeof rec), 1);
            }
        DkClose(db);
        return p;
    }
    static std::vector<uint8_t> readFile(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static void writeFile(const std::string& p, const std::vector<uint8_t>& bytes) {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir_;
};

// Fills a page with a repeating pattern, then puts width, height and type at bytes 6, 8 and 10,
// where the loader picks them up for the title file header. n must be at least 12.
std::vector<uint8_t> pageBytes(size_t n, uint16_t type, uint16_t width, uint16_t height) {
    std::vector<uint8_t> page(n);
    for (size_t i = 0; i < n; ++i) page[i] = uint8_t(i * 7 + 1);
    std::memcpy(&page[6], &width, 2);
    std::memcpy(&page[8], &height, 2);
    std::memcpy(&page[10], &type, 2);
    return page;
}

// Page n is the n-th layout line across events, whatever lies between them.
TEST_F(Vlmboot, PageNumberIsTheNthLayoutLine) {
    // event 1: header, DVE, layout, comment, layout; event 2: header, layout
    std::string p = makeJob({{15, 12, 14, 10, 14}, {15, 14}});
    int h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    const int32_t pages[] = {1, 2, 3};
    for (int32_t n : pages) {
        std::vector<uint8_t> data = pageBytes(100, 0, 720, 576);
        // Byte 50 carries the page number, so a page stored under another page's key shows up
        // below.
        data[50] = uint8_t(n);
        EXPECT_EQ(VlmWritePart(h, n, data.data(), int32_t(data.size()), 0), 100) << n;
    }
    uint8_t extra[3] = {9, 8, 7};
    EXPECT_EQ(VlmWritePart(h, 4, extra, 3, 0), 0) << "no fourth layout line";
    EXPECT_EQ(VlmWritePart(h, 0, extra, 3, 0), 0);
    // Part 2 keeps its own size of 3 bytes, while part 0 is padded to a whole block.
    EXPECT_EQ(VlmWritePart(h, 2, extra, 3, 2), 3);
    EXPECT_EQ(VlmClose(h), 1);

    // The records sit at the lines' keys: 1003110, 1005110, 2002110 (+2).
    int db = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(db, 0);
    // A mark of 0 skips the content checks, which only suit page blocks.
    const struct { int32_t key; int32_t size; uint8_t mark; } stored[] = {
        {1003110, VLM_PAGE_BYTES, 1}, {1005110, VLM_PAGE_BYTES, 2}, {2002110, VLM_PAGE_BYTES, 3}, {1005112, 3, 0}};
    for (const auto& s : stored) {
        std::vector<uint8_t> buf(VLM_PAGE_BYTES);
        EXPECT_EQ(DkReadInto(db, &s.key, nullptr, buf.data(), VLM_PAGE_BYTES), s.size) << s.key;
        if (s.mark) {
            EXPECT_EQ(buf[50], s.mark);
            // The page had 100 bytes, so byte 100 is the first of the padding.
            EXPECT_EQ(buf[100], 0) << "the page block is padded with zeros";
        }
    }
    DkClose(db);

    // Opened afresh so that the reads have to come from the file.
    h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(VlmReadPart(h, 2, nullptr, 0, 0), VLM_PAGE_BYTES);
    EXPECT_EQ(VlmReadPart(h, 2, nullptr, 0, 2), 3);
    EXPECT_EQ(VlmReadPart(h, 1, nullptr, 0, 2), 0) << "no effects block";
    EXPECT_EQ(VlmReadPart(h, 4, nullptr, 0, 0), 0);
    // The 0xEE filling makes it visible that a refused read leaves the buffer alone.
    std::vector<uint8_t> buf(VLM_PAGE_BYTES, 0xEE);
    EXPECT_EQ(VlmReadPart(h, 3, buf.data(), VLM_PAGE_BYTES - 1, 0), 0) << "too small a buffer";
    EXPECT_EQ(buf[0], 0xEE) << "nothing written";
    EXPECT_EQ(VlmReadPart(h, 3, buf.data(), VLM_PAGE_BYTES, 0), VLM_PAGE_BYTES);
    EXPECT_EQ(buf[50], 3);
    VlmClose(h);
}

TEST_F(Vlmboot, OpenRefusesWhatIsNotAJobOrTitleFile) {
    EXPECT_LT(VlmOpen(path("missing.vlm").c_str()), 0);
    EXPECT_FALSE(fs::exists(path("missing.vlm"))) << "open never makes a file";
    // The content is compared after the refusal, because an open that failed must not have changed
    // the file either.
    writeFile(path("text.vlm"), std::vector<uint8_t>(300, 'x'));
    EXPECT_LT(VlmOpen(path("text.vlm").c_str()), 0);
    EXPECT_EQ(readFile(path("text.vlm")), std::vector<uint8_t>(300, 'x'));
    writeFile(path("empty.vlm"), {});
    EXPECT_LT(VlmOpen(path("empty.vlm").c_str()), 0);
    EXPECT_EQ(fs::file_size(path("empty.vlm")), 0u) << "an empty file stays empty";
    // A job file held open elsewhere cannot be opened.
    std::string p = makeJob({{15, 14}});
    int db = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(db, 0);
    EXPECT_LT(VlmOpen(p.c_str()), 0);
    DkClose(db);
    // The same file opens once the other handle is gone, so the refusal above came from the hold
    // and not from the content.
    int h = VlmOpen(p.c_str());
    EXPECT_GT(h, 0);
    VlmClose(h);
}

// Keys are 32 bits: the lines of event 4,295 would wrap onto the job-wide
// records, so its page is refused even where wrapped keys hold lines.
TEST_F(Vlmboot, PagePastTheKeySpaceIsRefused) {
    std::string p = path("long.vlm");
    int db = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(db, 0);
    for (uint64_t e = 1; e <= 4295; ++e)
        for (uint64_t l = 1; l <= 2; ++l) {
            uint8_t rec[256] = {};
            int16_t kind = l == 1 ? 15 : 14;
            std::memcpy(rec, &kind, 2);
            int32_t key = int32_t(uint32_t(e * 1000000 + l * 1000));
            ASSERT_EQ(DkWrite(db, &key, nullptr, rec, sizeof rec), 1);
        }
    DkClose(db);
    int h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    uint8_t page[16] = {1};
    // The last page within reach: its key 4,294,002,110 is still below 4,294,967,296.
    EXPECT_EQ(VlmWritePart(h, 4294, page, sizeof page, 0), int32_t(sizeof page));
    EXPECT_EQ(VlmWritePart(h, 4295, page, sizeof page, 0), 0);
    EXPECT_EQ(VlmReadPart(h, 4295, nullptr, 0, 0), 0);
    VlmClose(h);
}

TEST_F(Vlmboot, RefusesAPageTooLargeForItsBlock) {
    std::string p = makeJob({{15, 14}});
    int h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    std::vector<uint8_t> big(VLM_PAGE_BYTES + 1, 1);
    EXPECT_EQ(VlmWritePart(h, 1, big.data(), int32_t(big.size()), 0), 0);
    // The refused write stored nothing, not even a page cut to size.
    EXPECT_EQ(VlmReadPart(h, 1, nullptr, 0, 0), 0);
    VlmClose(h);
}

// A title file made through 12, 15 and 13 reads back through 1 and 3.
TEST_F(Vlmboot, TitleFileRoundTrip) {
    std::string p = path("title.qcg");
    writeFile(p, {1, 2, 3});  // an older file is replaced
    // Far shorter than the block, so the page has to come back padded to 261,378 bytes with these
    // 5000 in front.
    std::vector<uint8_t> page = pageBytes(5000, 1, 1920, 1080);
    const char text[] = "Hello title";
    std::vector<uint8_t> rendered(777, 0x5A);
    int h = VlmCreateTitleFile(p.c_str(), 1);
    ASSERT_NE(h, 0);
    EXPECT_EQ(VlmWriteTitlePart(h, page.data(), int32_t(page.size()), 0), 1);
    // sizeof counts the terminator, so 12 bytes are stored and the text reads back as a C string.
    EXPECT_EQ(VlmWriteTitlePart(h, text, sizeof text, 2), 1);
    EXPECT_EQ(VlmWriteTitlePart(h, rendered.data(), int32_t(rendered.size()), 3), 1);
    EXPECT_EQ(VlmCloseTitleFile(h), 1);
    EXPECT_FALSE(fs::exists(p + ".new"));

    std::vector<uint8_t> file = readFile(p);
    // File header, record header, page block, text and rendered part: 144 + 32 + 261,378 + 12 +
    // 777 = 262,343 bytes.
    ASSERT_EQ(file.size(), 144u + 32 + VLM_PAGE_BYTES + sizeof text + rendered.size());
    TitleFileHeader head;
    TitleRecord rec;
    std::memcpy(&head, file.data(), sizeof head);
    std::memcpy(&rec, file.data() + 144, sizeof rec);
    EXPECT_EQ(head.magic, TITLE_FILE_MAGIC);
    EXPECT_EQ(head.titleType, 1u);
    EXPECT_EQ(head.videoWidth, 1920u);
    EXPECT_EQ(head.videoHeight, 1080u);
    EXPECT_EQ(rec.headerSize, 32u);
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.pageLength, uint32_t(VLM_PAGE_BYTES));
    EXPECT_EQ(rec.thumbnailLength, 0u);
    EXPECT_EQ(rec.textLength, sizeof text);
    EXPECT_EQ(rec.renderedLength, rendered.size());
    EXPECT_EQ(file[176 + VLM_PAGE_BYTES + sizeof text], 0x5A) << "the rendered part follows the text";

    h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    std::vector<uint8_t> back(VLM_PAGE_BYTES);
    EXPECT_EQ(VlmReadPart(h, 99, back.data(), VLM_PAGE_BYTES, 0), VLM_PAGE_BYTES) << "the page number is ignored";
    // Compares the 5000 bytes that were given; what follows in back is padding.
    EXPECT_TRUE(std::equal(page.begin(), page.end(), back.begin()));
    char t[64] = {};
    EXPECT_EQ(VlmReadPart(h, 1, t, sizeof t, 2), int32_t(sizeof text));
    EXPECT_STREQ(t, text);
    EXPECT_EQ(VlmReadPart(h, 1, nullptr, 0, 3), 777);
    // Title files have no part 1, so the answer is 0 as for an absent part.
    EXPECT_EQ(VlmReadPart(h, 1, nullptr, 0, 1), 0);
    EXPECT_EQ(VlmClose(h), 1);
}

TEST_F(Vlmboot, TitleFileWithoutPageIsNotWritten) {
    std::string p = path("title.qcg");
    writeFile(p, {1, 2, 3});
    int h = VlmCreateTitleFile(p.c_str(), 1);
    ASSERT_NE(h, 0);
    // Text alone is not enough. Without a page the close fails before the temporary file is
    // opened, so the old title is never touched.
    EXPECT_EQ(VlmWriteTitlePart(h, "x", 2, 2), 1);
    EXPECT_EQ(VlmCloseTitleFile(h), 0);
    EXPECT_EQ(readFile(p), (std::vector<uint8_t>{1, 2, 3})) << "the old file stays";
}

// Title files come from editing hosts: every length is checked against the file.
TEST_F(Vlmboot, DamagedTitleFilesAreRefused) {
    // A good file: a page part carrying one extra block of 10 bytes.
    const uint32_t pageLen = 2000 + 10 + 4;
    // The page part starts at 176 and holds 2000 bytes of page, a block of 10 and its length word
    // of 4. Five bytes of text follow, 2195 bytes in all.
    std::vector<uint8_t> good(144 + 32 + pageLen + 5, 0);
    TitleFileHeader head = {};
    head.magic = TITLE_FILE_MAGIC;
    TitleRecord rec = {};
    rec.headerSize = 32;
    rec.flags = TITLE_FLAG_FIRST_BLOCK;
    rec.pageLength = pageLen;
    rec.textLength = 5;
    std::memcpy(good.data(), &head, sizeof head);
    std::memcpy(good.data() + 144, &rec, sizeof rec);
    uint32_t blockLen = 10;
    // The length word closes the page part, and the loader finds the block by reading back from
    // it.
    std::memcpy(good.data() + 176 + pageLen - 4, &blockLen, 4);
    std::string p = path("t.qcg");
    writeFile(p, good);
    int h = VlmOpen(p.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(VlmReadPart(h, 1, nullptr, 0, 0), 2000) << "the page without its block";
    VlmClose(h);

    // Changes a single 32-bit word in a copy of the good file, so a refusal can be put down to
    // that field.
    auto withWord = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::vector<uint8_t> bigPage = good;
    // In the wrapping case the new word and the page length add up to 0xFFFFFFFF, so with the
    // headers a 32-bit sum would come round to a small number that fits the file. For the block
    // length the largest value allowed is 2014 - 4 = 2010, and the just-past case sets 2011.
    const struct { const char* what; std::vector<uint8_t> bytes; } cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 150)},
        {"record header size", withWord(144, 64)},
        {"page length beyond the file", withWord(144 + 12, 0xFFFFFFF0u)},
        {"lengths that wrap in 32 bits", withWord(144 + 28, 0xFFFFFFFFu - pageLen)},
        {"block length word larger than its part", withWord(176 + pageLen - 4, pageLen)},
        {"block length word just past the part", withWord(176 + pageLen - 4, pageLen - 3)},
        {"unknown flag", withWord(144 + 8, 8)},
    };
    for (const auto& c : cases) {
        writeFile(p, c.bytes);
        int bad = VlmOpen(p.c_str());
        EXPECT_LT(bad, 0) << c.what;
        // Gives back a handle that should not exist, so one failing case does not keep the file
        // open or use up slots for the next.
        if (bad > 0) VlmClose(bad);
    }

    // A page above 261,378 bytes once its blocks are off.
    std::vector<uint8_t> huge(144 + 32 + VLM_PAGE_BYTES + 1, 0);
    // With no blocks and no text the lengths match the file exactly, which leaves the page limit
    // as the only reason to refuse 261,379 bytes.
    rec.flags = 0;
    rec.pageLength = VLM_PAGE_BYTES + 1;
    rec.textLength = 0;
    std::memcpy(huge.data(), &head, sizeof head);
    std::memcpy(huge.data() + 144, &rec, sizeof rec);
    writeFile(p, huge);
    EXPECT_LT(VlmOpen(p.c_str()), 0);
}

}  // namespace
