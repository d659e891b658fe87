// Streams on files: reading, writing that replaces a file only when closed, and
// the calls that must move nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stolid.h"
#include "td_testsupport.h"

namespace {

// The tests drive the streams through the C functions, each in a temporary folder of its own, and
// compare return counts and the files left on disk. slurp reads a file without the library, so the
// destination can be inspected while a stream is still open on it. It gives an empty string for a
// file it cannot open, so an empty result alone does not prove that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Stolid, WrittenBytesReadBackInPieces) {
    td_test::TempDir dir;
    const std::string path = dir.file("data.bin");
    std::vector<char> bytes(200000);
    // As 7 is odd, all 256 byte values occur, including those a text mode could alter: index 38
    // gives 266, which wraps to 10, a newline.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    StolidStream* w = bfOpenFile(path.c_str(), BF_MODE_WRITE);
    ASSERT_TRUE(w);
    EXPECT_EQ(bfWrite(w, bytes.data(), 64000), 64000);
    EXPECT_EQ(bfWrite(w, bytes.data() + 64000, int32_t(bytes.size() - 64000)), int32_t(bytes.size() - 64000));
    EXPECT_EQ(bfRead(w, bytes.data(), 10), 0) << "a writing stream does not read";
    bfDestroy(w);

    StolidStream* r = bfOpenFile(path.c_str(), BF_MODE_READ);
    ASSERT_TRUE(r);
    // Ten spare bytes keep the loop asking past the expected end. After three reads of 64000 it
    // asks for 8010 and gets 8000, then asks for 10 and gets 0 from the end of the file, not from
    // a zero count.
    std::vector<char> back(bytes.size() + 10);
    int32_t total = 0, n;
    while ((n = bfRead(r, back.data() + total, std::min<int32_t>(64000, int32_t(back.size()) - total))) > 0)
        total += n;
    EXPECT_EQ(total, int32_t(bytes.size()));
    back.resize(size_t(total));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(bfWrite(r, "x", 1), 0) << "a reading stream does not write";
    bfDestroy(r);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Stolid, WriteReplacesTheFileOnlyWhenClosed) {
    td_test::TempDir dir;
    const std::string path = dir.file("old.txt");
    std::ofstream(path, std::ios::binary) << "the previous contents";
    StolidStream* w = bfOpenFile(path.c_str(), BF_MODE_WRITE);
    ASSERT_TRUE(w);
    EXPECT_EQ(bfWrite(w, "new", 3), 3);
    // The three bytes went to the temporary file, so the destination still reads as before.
    EXPECT_EQ(slurp(path), "the previous contents");
    bfDestroy(w);
    EXPECT_EQ(slurp(path), "new");

    // A stream closed without writes leaves an empty file (truncation).
    bfDestroy(bfOpenFile(path.c_str(), BF_MODE_WRITE));
    // Needed beside the slurp check, which a missing file would pass too.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(slurp(path), "");
}

TEST(Stolid, RefusedOpensAndCalls) {
    td_test::TempDir dir;
    struct Case {
        std::string name;
        int32_t mode;
    } cases[] = {
        {dir.file("missing.bin"), BF_MODE_READ},
        {dir.path().string(), BF_MODE_READ},
        {dir.file("nofolder") + "/x/y.bin", BF_MODE_WRITE},
        {dir.file("a.bin"), 1},
        {"", BF_MODE_WRITE},
    };
    // In order: a missing file, a folder, a destination whose parent folders do not exist, an
    // unknown mode and an empty name.
    for (const auto& c : cases) EXPECT_EQ(bfOpenFile(c.name.c_str(), c.mode), nullptr) << c.name << " " << c.mode;
    EXPECT_EQ(bfOpenFile(nullptr, BF_MODE_READ), nullptr);
    char b[4];
    EXPECT_EQ(bfRead(nullptr, b, 4), 0);
    EXPECT_EQ(bfWrite(nullptr, b, 4), 0);
    bfDestroy(nullptr);
    // The mode is checked before any file is opened, so the refused call must leave nothing under
    // this name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.bin")));
}

}  // namespace
