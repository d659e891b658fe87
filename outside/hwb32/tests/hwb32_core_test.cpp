// The scrap book's platform-free core: frames, the entry store over the flat
// database, temporary files and previews.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datakeep.h"
#include "sb_files.h"
#include "sb_frame.h"
#include "sb_preview.h"
#include "sb_store.h"
#include "sb_tmp.h"
#include "td_testsupport.h"

namespace {

namespace fs = std::filesystem;
using namespace sb;

// Checks that what goes into a frame, the entry store, a temporary file or a preview comes out
// unchanged or scaled, and that altered bytes are refused. pattern and entry build blocks from a
// seed, so a test can make the same entry again to compare with; kDamage lists alterations that
// the frame, store and temporary-file tests each run through. The fixtures work in a temporary
// folder of their own. Faults are set through DkTestFault just before the call meant to fail.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return v;
}

// The seed sets the variant and the data and image lengths as well as the bytes: seed 2 gives
// blocks of 302, 5002 and 700 bytes.
Entry entry(uint32_t kind, const std::string& name, uint32_t seed) {
    Entry e;
    e.kind = kind;
    e.variant = seed;
    e.name = name;
    e.blocks = Blocks{pattern(300 + seed, seed), pattern(5000 + seed, seed + 1), pattern(700, seed + 2)};
    return e;
}

void expectSame(const Entry& a, const Entry& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.variant, b.variant);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.blocks.data, b.blocks.data);
    EXPECT_EQ(a.blocks.image, b.blocks.image);
    EXPECT_EQ(a.blocks.preview, b.blocks.preview);
}

// Low byte first, so 0xFFFFFFF0 is stored as F0 FF FF FF; the caller must leave four bytes from at
// onward.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Damage done to a frame that came from outside; each must be refused.
struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
};
// The cut takes 800 bytes, more than the 700 or 600 byte previews at the end, so it reaches the
// image. XOR changes a byte whatever it held, where a fixed value might match it by chance.
const Damage kDamage[] = {
    {"cut inside the image", [](std::vector<uint8_t>& v) { v.erase(v.end() - 800, v.end()); }},
    {"image size 0xFFFFFFF0", [](std::vector<uint8_t>& v) { put32(v, 20, 0xFFFFFFF0u); }},
    {"name length beyond the frame", [](std::vector<uint8_t>& v) { put32(v, 12, 0xFFFFFFFFu); }},
    {"wrong checksum", [](std::vector<uint8_t>& v) { v[v.size() / 2] ^= 0x40; }},
    {"a tail after the blocks", [](std::vector<uint8_t>& v) { v.push_back(0); }},
    {"another magic", [](std::vector<uint8_t>& v) { v[0] ^= 1; }},
};

TEST(ScrapbookFrame, RoundTripsAndRefusesDamage) {
    Entry e = entry(2, "Page one", 3);
    std::vector<uint8_t> bytes = EncodeFrame(Frame{kEntryMagic, e.kind, e.variant, e.name, e.blocks});
    ASSERT_FALSE(bytes.empty());
    Frame f;
    ASSERT_TRUE(DecodeFrame(bytes.data(), bytes.size(), kEntryMagic, f));
    EXPECT_EQ(f.name, "Page one");
    EXPECT_EQ(f.blocks.image, e.blocks.image);
    // Intact bytes fail too when read under the other magic, so an entry and a temporary file
    // cannot be taken for each other.
    EXPECT_FALSE(DecodeFrame(bytes.data(), bytes.size(), kTmpMagic, f));
    for (const Damage& d : kDamage) {
        // Each alteration starts from an intact copy; otherwise the second would be refused on
        // account of the first.
        std::vector<uint8_t> bad = bytes;
        d.apply(bad);
        EXPECT_FALSE(DecodeFrame(bad.data(), bad.size(), kEntryMagic, f)) << d.what;
    }
    // A name longer than an item holds is not stored.
    EXPECT_TRUE(EncodeFrame(Frame{kEntryMagic, 1, 0, std::string(132, 'n'), {}}).empty());
}

class ScrapbookStore : public ::testing::Test {
protected:
    // The free-space fault is set with handle -1, not on one store, so it is lifted here even when
    // a failed ASSERT left the test early.
    void TearDown() override { DkTestFault(-1, DK_FAULT_FREE_SPACE, -1); }
    td_test::TempDir dir;
    std::string path = dir.file("SCRAPBOOK.DAT");
};

TEST_F(ScrapbookStore, EntriesSurviveReopenInOrder) {
    std::vector<Entry> added = {entry(2, "first", 1), entry(1, "second", 2), entry(11, "third", 3)};
    {
        EntryStore s;
        ASSERT_TRUE(s.Open(path));
        for (const Entry& e : added) ASSERT_TRUE(s.Add(e));
    }
    EntryStore s;
    ASSERT_TRUE(s.Open(path));
    ASSERT_EQ(s.Count(), 3u);
    for (size_t i = 0; i < 3; ++i) expectSame(s.At(i), added[i]);
    // Deleting the middle one keeps the order of the others across a reopen.
    ASSERT_TRUE(s.Remove(1));
    ASSERT_TRUE(s.Add(entry(4, "fourth", 4)));
    s.Close();
    ASSERT_TRUE(s.Open(path));
    ASSERT_EQ(s.Count(), 3u);
    EXPECT_EQ(s.At(0).name, "first");
    EXPECT_EQ(s.At(1).name, "third");
    EXPECT_EQ(s.At(2).name, "fourth");
}

TEST_F(ScrapbookStore, CrashDuringAnAddLeavesTheEarlierEntries) {
    {
        EntryStore s;
        ASSERT_TRUE(s.Open(path));
        for (uint32_t i = 1; i <= 3; ++i) ASSERT_TRUE(s.Add(entry(1, "e" + std::to_string(i), i)));
        // Armed after the three good adds, so only the fourth is torn.
        ASSERT_EQ(DkTestFault(s.Handle(), DK_FAULT_CRASH, 1), 1);
        EXPECT_FALSE(s.Add(entry(1, "e4", 4)));
        EXPECT_EQ(s.Count(), 3u);
    }
    EntryStore s;
    ASSERT_TRUE(s.Open(path));
    ASSERT_EQ(s.Count(), 3u);
    expectSame(s.At(2), entry(1, "e3", 3));
}

TEST_F(ScrapbookStore, ShortSpaceAndFailedWritesLeaveTheFileUnchanged) {
    EntryStore s;
    ASSERT_TRUE(s.Open(path));
    ASSERT_TRUE(s.Add(entry(1, "kept", 1)));
    s.Close();
    // Read while the store is closed; the comparison at the end then covers all that the
    // reopening, the two failed adds and the close might write.
    const auto before = fileBytes(path);
    ASSERT_TRUE(s.Open(path));
    // The entry's blocks alone come to 6004 bytes, so 1000 free bytes cannot hold it.
    DkTestFault(-1, DK_FAULT_FREE_SPACE, 1000);
    EXPECT_FALSE(s.Add(entry(1, "big", 2)));
    // Lifted before the next fault, so that the second refusal can come only from the failed
    // write.
    DkTestFault(-1, DK_FAULT_FREE_SPACE, -1);
    ASSERT_EQ(DkTestFault(s.Handle(), DK_FAULT_FAIL, 1), 1);
    EXPECT_FALSE(s.Add(entry(1, "failed", 3)));
    EXPECT_EQ(s.Count(), 1u);
    s.Close();
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(ScrapbookStore, DamagedRecordsAreSkippedAtOpen) {
    Entry good = entry(2, "good", 1);
    std::vector<uint8_t> ok = EncodeFrame(Frame{kEntryMagic, good.kind, good.variant, good.name, good.blocks});
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    // Keys run from 1 for the good record through 2 to 7 for the six damaged ones to 8 for the
    // last good one.
    int32_t key = 1;
    ASSERT_TRUE(DkWrite(h, &key, nullptr, ok.data(), int32_t(ok.size())));
    for (const Damage& d : kDamage) {
        std::vector<uint8_t> bad = ok;
        d.apply(bad);
        ++key;
        ASSERT_TRUE(DkWrite(h, &key, nullptr, bad.data(), int32_t(bad.size())));
    }
    ++key;
    ASSERT_TRUE(DkWrite(h, &key, nullptr, ok.data(), int32_t(ok.size())));
    DkClose(h);
    EntryStore s;
    ASSERT_TRUE(s.Open(path));
    ASSERT_EQ(s.Count(), 2u);
    expectSame(s.At(1), good);
    // New entries go after every record, damaged ones included.
    ASSERT_TRUE(s.Add(entry(1, "new", 5)));
    s.Close();
    ASSERT_TRUE(s.Open(path));
    EXPECT_EQ(s.At(2).name, "new");
}

class ScrapbookTmp : public ::testing::Test {
protected:
    td_test::TempDir dir;
    std::string book = dir.file("SCRAPBOOK.DAT");
    TmpStore tmp;
    void SetUp() override { tmp.Attach(book); }
};

TEST_F(ScrapbookTmp, NamesFollowThePattern) {
    ASSERT_TRUE(tmp.Attached());
    const std::string p = tmp.PathFor(0x2A, 9);
    EXPECT_EQ(p.substr(p.size() - 14), "SB0000002A.T09");
    EXPECT_EQ(p.substr(0, p.size() - 15), tmp.Folder());
    EXPECT_EQ(fs::path(tmp.Folder()).filename().string(), "sbtmp");
    uint32_t id;
    int kind;
    ASSERT_TRUE(tmp.Parse(p, id, kind));
    EXPECT_EQ(id, 0x2Au);
    EXPECT_EQ(kind, 9);
    // In turn: the right name in the wrong folder, a one-digit kind, a letter outside hexadecimal,
    // another file, a name without folder, and nothing.
    const std::string foreign[] = {dir.file("SB0000002A.T09"), tmp.Folder() + kSep + "SB0000002A.T9",
                                   tmp.Folder() + kSep + "SB00000G2A.T09", tmp.Folder() + kSep + "picture.bmp",
                                   "SB0000002A.T09", ""};
    for (const std::string& f : foreign) EXPECT_FALSE(tmp.Parse(f, id, kind)) << f;
    // Two new names differ; a kind outside two digits has none.
    EXPECT_NE(tmp.NewName(1), tmp.NewName(1));
    EXPECT_EQ(tmp.NewName(100), "");
}

TEST_F(ScrapbookTmp, FilesRoundTripAndDamagedOnesReadAsMissing) {
    const std::string p = tmp.NewName(4);
    Blocks b{{}, pattern(4000, 1), pattern(600, 2)};
    ASSERT_TRUE(tmp.Write(p, 4, b));
    EXPECT_FALSE(tmp.Write(tmp.NewName(1), 4, b));  // the kind must be the name's
    int kind = 0;
    Blocks got;
    ASSERT_TRUE(tmp.Read(p, kind, got));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(got.image, b.image);
    EXPECT_EQ(got.preview, b.preview);
    const auto bytes = fileBytes(p);
    for (const Damage& d : kDamage) {
        std::vector<uint8_t> bad = bytes;
        d.apply(bad);
        writeBytes(p, bad);
        EXPECT_FALSE(tmp.Read(p, kind, got)) << d.what;
    }
    // The same bytes under another id's name are not that file.
    const std::string other = tmp.PathFor(0x77, 4);
    writeBytes(other, bytes);
    EXPECT_FALSE(tmp.Read(other, kind, got));
}

TEST_F(ScrapbookTmp, CleanupKeepsUsedUnsavedFilesOnly) {
    Blocks b{{}, pattern(100, 1), {}};
    const std::string unused = tmp.NewName(1), used = tmp.NewName(1), saved = tmp.NewName(1);
    ASSERT_TRUE(tmp.Write(saved, 1, b));
    // Tagging works on the file written last, then on those in use, so the order of writes and
    // tags decides each file's state: saved is used and saved, unused is neither, used is used but
    // not saved.
    tmp.TagLastUsed();
    tmp.TagUsedSaved();
    ASSERT_TRUE(tmp.Write(unused, 1, b));
    ASSERT_TRUE(tmp.Write(used, 1, b));
    tmp.TagLastUsed();
    const std::string stray = tmp.Folder() + kSep + "notes.txt";
    writeBytes(stray, {1, 2, 3});
    writeBytes(tmp.PathFor(0x500, 1) + ".new", {1});
    tmp.Cleanup();
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(fs::exists(used));
    EXPECT_TRUE(fs::exists(stray));
    // The next run keeps the file its pages name until a save, and gives new ids past it.
    TmpStore next;
    next.Attach(book);
    EXPECT_FALSE(fs::exists(next.PathFor(0x500, 1) + ".new"));
    uint32_t usedId, newId;
    int kind;
    ASSERT_TRUE(next.Parse(used, usedId, kind));
    ASSERT_TRUE(next.Parse(next.NewName(1), newId, kind));
    EXPECT_GT(newId, usedId);
    next.Cleanup();
    EXPECT_TRUE(fs::exists(used));
    next.Attach(book);
    // next never tagged the file itself; the mark made by tmp is still in force and now turns to
    // saved.
    next.TagUsedSaved();
    next.Cleanup();
    EXPECT_FALSE(fs::exists(used));
}

// A 24-bit packed DIB, left half blue, right half red.
std::vector<uint8_t> twoColourDib(int w, int h) {
    // Rounds a row up to 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16, and 400 needs no padding.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> d(40 + size_t(stride) * h, 0);
    put32(d, 0, 40);
    put32(d, 4, uint32_t(w));
    put32(d, 8, uint32_t(h));
    d[12] = 1;
    d[14] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d.data() + 40 + size_t(y) * stride + x * 3;
            p[x < w / 2 ? 0 : 2] = 255;
        }
    return d;
}

TEST(ScrapbookPreview, ScalesADibToTheTileSize) {
    std::vector<uint8_t> dib = twoColourDib(400, 300), out;
    ASSERT_TRUE(MakePreview(dib.data(), dib.size(), 136, 102, out));
    ASSERT_EQ(out.size(), 40u + 136 * 102 * 4);
    uint32_t w, h;
    std::memcpy(&w, out.data() + 4, 4);
    std::memcpy(&h, out.data() + 8, 4);
    EXPECT_EQ(w, 136u);
    EXPECT_EQ(h, 102u);
    EXPECT_EQ(out[14], 32);
    // Row 50, columns 10 and 120, well away from the colour change at 136 / 2 = 68, where scaling
    // may mix the two.
    const uint8_t* left = out.data() + 40 + (50 * 136 + 10) * 4;
    const uint8_t* right = out.data() + 40 + (50 * 136 + 120) * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[2], 255);
    // A DIB cut short is refused.
    EXPECT_FALSE(MakePreview(dib.data(), 1000, 136, 102, out));
    // 30 bytes end inside the 40-byte header, so the length must be checked before the header is
    // read.
    EXPECT_FALSE(MakePreview(dib.data(), 30, 136, 102, out));
}

}  // namespace
