// Colour chips: records of the chips stream, its writing and reading (the count
// bounded by what 16 bits hold and by the records the stream holds), the chips
// file with its fallbacks and a failed write, the recent row and the grid rows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "colour_chips.h"
#include "colour_chips_test_support.h"

using chips_test::FailingDisk;
using chips_test::le;

namespace {

struct ListDeleter {
    void operator()(uint32_t* l) const { ChipListFree(l); }
};
using List = std::unique_ptr<uint32_t, ListDeleter>;

// Word 0 of a list is its count, so the colours go in from word 1. The count itself is not written
// here: it has to come from ChipListNew.
List listOf(std::vector<uint32_t> colours) {
    List l(ChipListNew(uint32_t(colours.size())));
    std::copy(colours.begin(), colours.end(), l.get() + 1);
    return l;
}
// Null and an empty list both come out as an empty vector; a test that must tell them apart checks
// the pointer itself.
std::vector<uint32_t> coloursOf(const uint32_t* l) { return l ? std::vector<uint32_t>(l + 1, l + 1 + l[0]) : std::vector<uint32_t>{}; }

// A byte stream in memory; a reader hands out at most `step` bytes a call.
struct Bytes {
    std::vector<uint8_t> data;
    size_t at = 0;
    // The default is larger than any stream here, so reads are limited only when a test lowers it.
    int32_t step = 1 << 30;
    // Appends at the end and leaves `at` alone, so a stream just written can be read from its
    // start without rewinding.
    static int32_t write(void* s, void* b, int32_t n) {
        auto* self = static_cast<Bytes*>(s);
        self->data.insert(self->data.end(), static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + n);
        return n;
    }
    static int32_t read(void* s, void* b, int32_t n) {
        auto* self = static_cast<Bytes*>(s);
        const size_t left = self->data.size() - self->at;
        // The smallest of the request, the bytes left and the step. At the end of the data this is
        // 0, which is how the reader learns that nothing follows.
        size_t k = std::min<size_t>({size_t(n), left, size_t(self->step)});
        std::memcpy(b, self->data.data() + self->at, k);
        self->at += k;
        return int32_t(k);
    }
};

// Five 16-bit words, high byte first, make the 10 bytes of a record: 0x12FF becomes 12 FF.
std::vector<uint8_t> record(uint16_t space, uint16_t w, uint16_t x, uint16_t y, uint16_t z) {
    std::vector<uint8_t> r;
    for (uint16_t v : {space, w, x, y, z}) r.insert(r.end(), {uint8_t(v >> 8), uint8_t(v)});
    return r;
}

// The count is written as given and not taken from the records, so a test can promise more records
// than it supplies.
Bytes stream(uint16_t version, uint16_t count, std::vector<std::vector<uint8_t>> records) {
    Bytes b;
    b.data = {uint8_t(version >> 8), uint8_t(version), uint8_t(count >> 8), uint8_t(count)};
    for (auto& r : records) b.data.insert(b.data.end(), r.begin(), r.end());
    return b;
}

// Reading starts at b.at and moves it on; set it back to 0 before reading the same stream again.
List read(Bytes& b, const uint32_t* current = nullptr, bool append = false, bool* versionOk = nullptr) {
    bool ok = false;
    List l(ReadColourChipsStream(Bytes::read, &b, current, append, &ok));
    if (versionOk) *versionOk = ok;
    return l;
}

}  // namespace

TEST(ColourChipsStream, RecordsByColourSpace) {
    // Colours are 0x00BBGGRR. CMYK words are inverted, 65535 meaning no ink, and black adds to
    // each ink. In the 0x8000, 65535, 0xC000, 0xC000 case cyan is about a half and black a
    // quarter, which leaves a quarter of red (0x40); magenta 0 plus a quarter leaves green 0xC0;
    // yellow, a quarter plus a quarter, leaves blue 0x80.
    struct Case {
        std::vector<uint8_t> rec;
        uint32_t colour;
    } cases[] = {
        {record(0, 0x12FF, 0x5600, 0x9A77, 0), 0x9A5612},                  // RGB: the high bytes
        {record(2, 65535, 65535, 65535, 65535), 0xFFFFFF},                 // CMYK, no ink: white
        {record(2, 0, 65535, 65535, 65535), 0xFFFF00},                     // full cyan: no red
        {record(2, 65535, 65535, 65535, 0), 0x000000},                     // full black
        {record(2, 0x8000, 65535, 0xC000, 0xC000), 0x80C040},             // each ink added to black
        {record(2, 0, 65535, 65535, 0x8000), 0x808000},                    // the sum capped at full ink
        {record(8, 10000, 0, 0, 0), 0x000000},                             // grey 10000: black
        {record(8, 0, 5, 5, 5), 0xFFFFFF},                                 // grey 0: white
        {record(8, 5000, 0, 0, 0), 0x808080},                              // 255 - 127
        {record(1, 1, 2, 3, 4), 0xC0C0C0},                                 // HSB
        {record(7, 1, 2, 3, 4), 0xC0C0C0},                                 // Lab
    };
    // The message shows only the low byte of the space and the high byte of w, so a w of 65535
    // prints as 255.
    for (const Case& c : cases)
        EXPECT_EQ(SwatchToColour(c.rec.data()), c.colour) << "space " << int(c.rec[1]) << " w " << int(c.rec[2]);
}

TEST(ColourChipsStream, WritesRgbRecordsAndReadsThemBack) {
    List chips = listOf({0x000000FF, 0x00FF8000, 0x00123456});
    Bytes out;
    ASSERT_TRUE(WriteColourChipsStream(chips.get(), Bytes::write, &out));
    ASSERT_EQ(out.data.size(), 4u + 10 * 3);
    const std::vector<uint8_t> head(out.data.begin(), out.data.begin() + 14);
    // Version 1, count 3, then the first record: space 0 and red 0xFF stored as FF 00, since an
    // 8-bit channel goes in the high byte and the low byte stays 0.
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 1, 0, 3, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> second(out.data.begin() + 14, out.data.begin() + 24);
    EXPECT_EQ(second, record(0, 0x0000, 0x8000, 0xFF00, 0));
    // Neither the 4-byte header nor a 10-byte record is a multiple of 3, so the reader has to keep
    // asking until each one is complete.
    out.step = 3;  // a stream that hands out a few bytes a call
    EXPECT_EQ(coloursOf(read(out).get()), coloursOf(chips.get()));
}

TEST(ColourChipsStream, VersionCountZeroAndAppend) {
    List current = listOf({0x111111, 0x222222});
    Bytes v2 = stream(2, 1, {record(0, 0xFF00, 0, 0, 0)});
    bool ok = true;
    EXPECT_EQ(read(v2, current.get(), false, &ok), nullptr);
    EXPECT_FALSE(ok) << "another version changes nothing";
    // The version is 1 but the count lacks its second byte; a header cut short is refused just
    // like a wrong version.
    Bytes cut{{0, 1, 0}};
    EXPECT_EQ(read(cut, current.get(), false, &ok), nullptr);
    EXPECT_FALSE(ok);

    Bytes none = stream(1, 0, {});
    List empty = read(none, current.get(), false, &ok);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ChipCount(empty.get()), 0u) << "count 0 replaces with an empty list";
    // Rewound because the first read used up the header. Appending nothing must give the current
    // colours, where replacing gave an empty list.
    none.at = 0;
    EXPECT_EQ(coloursOf(read(none, current.get(), true).get()), coloursOf(current.get()));

    Bytes two = stream(1, 2, {record(0, 0xFF00, 0, 0, 0), record(8, 10000, 0, 0, 0)});
    // The current chips come first and the stream's follow in their order: red, then grey 10000 as
    // black.
    EXPECT_EQ(coloursOf(read(two, current.get(), true).get()),
              (std::vector<uint32_t>{0x111111, 0x222222, 0x0000FF, 0x000000}));
}

// More than 16 bits of chips: the count says as many as follow, never a wrapped one.
TEST(ColourChipsStream, ExportOfMoreChipsThanACountHoldsKeepsTheFirst65535) {
    // 70000 does not fit in 16 bits: a wrapped count would say 4464 (70000 - 65536).
    List many(ChipListNew(70000));
    // The multiplier is odd, so the low 24 bits differ for all 70000 chips and a lost or shifted
    // one shows in the comparison below.
    for (uint32_t i = 0; i < 70000; ++i) many.get()[1 + i] = (i * 2654435761u) & 0xFFFFFF;
    Bytes out;
    ASSERT_TRUE(WriteColourChipsStream(many.get(), Bytes::write, &out));
    ASSERT_EQ(out.data.size(), 4u + 655350);
    EXPECT_EQ(out.data[2], 0xFF);
    EXPECT_EQ(out.data[3], 0xFF);
    List back = read(out);
    ASSERT_TRUE(back);
    ASSERT_EQ(ChipCount(back.get()), 65535u);
    // Starts at word 1, because the counts in word 0 differ: 70000 against 65535.
    EXPECT_EQ(std::memcmp(back.get() + 1, many.get() + 1, 65535 * 4), 0);
}

// A count beyond the records the stream holds adds no black chips.
TEST(ColourChipsStream, ImportTakesOnlyTheRecordsTheStreamHolds) {
    Bytes three = stream(1, 100, {record(0, 0xFF00, 0, 0, 0), record(0, 0, 0xFF00, 0, 0), record(0, 0, 0, 0xFF00, 0)});
    EXPECT_EQ(coloursOf(read(three).get()), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}));
    Bytes cutFourth = three;
    // The copy also took over the read position, which the read above left at the end.
    cutFourth.at = 0;
    auto fourth = record(0, 0xAA00, 0xBB00, 0xCC00, 0);
    // Six of the ten bytes: space, red and green. Blue is missing and reads as 0, hence 0x00BBAA.
    cutFourth.data.insert(cutFourth.data.end(), fourth.begin(), fourth.begin() + 6);
    EXPECT_EQ(coloursOf(read(cutFourth).get()), (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0x00BBAA}))
        << "the record cut short keeps its missing bytes 0";
}

TEST(ColourChips, ListEditsGridAndRecentRow) {
    List l = listOf({1, 2, 3});
    // The list leaves its owner before the call because ChipListStore returns the pointer to use
    // from then on; reset takes that one back after both edits.
    uint32_t* p = ChipListStore(l.release(), 1, 9);
    // Index 7 in a list of three lands at index 3, with no gap filled in between.
    p = ChipListStore(p, 7, 4);  // past the end: appended
    l.reset(p);
    EXPECT_EQ(coloursOf(l.get()), (std::vector<uint32_t>{1, 9, 3, 4}));
    // The list holds four chips, so 4 is one past the last index and is refused.
    EXPECT_FALSE(ChipListDelete(l.get(), 4));
    ASSERT_TRUE(ChipListDelete(l.get(), 0));
    EXPECT_EQ(coloursOf(l.get()), (std::vector<uint32_t>{9, 3, 4}));
    // Word 4 held the last chip before the count fell to 3.
    EXPECT_EQ(l.get()[4], 0u) << "the freed last word is zeroed";

    // The maxima follow count / 5 - 4 in whole numbers, held at 0 from below: 75 gives 15 - 4 =
    // 11, 24 gives 4 - 4 = 0 and 25 gives 5 - 4 = 1.
    for (auto [count, maximum] : {std::pair<uint32_t, int32_t>{75, 11}, {0, 0}, {19, 0}, {20, 0}, {24, 0}, {25, 1}, {26, 1}})
        EXPECT_EQ(ChipScrollMaximum(count), maximum) << count;
    // Each scroll step skips five chips: 11 * 5 + 24 = 79, which lies past the last of 75 chips,
    // so a button's index can exceed the list.
    EXPECT_EQ(ChipOfButton(11, 24), 79u);

    uint32_t row[kRecentColours] = {10, 20, 30, 40, 50, 60};
    // A colour already in the row moves to the front: 10 and 20 shift by one to fill its place,
    // and 40, 50 and 60 stay.
    RecordRecentColour(row, 30);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 6), (std::vector<uint32_t>{30, 10, 20, 40, 50, 60}));
    // A new colour shifts the whole row and the last one, 60, drops out.
    RecordRecentColour(row, 70);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 6), (std::vector<uint32_t>{70, 30, 10, 20, 40, 50}));
    // Recording the front colour again must not add a duplicate.
    RecordRecentColour(row, 70);
    EXPECT_EQ(row[0], 70u);
    EXPECT_EQ(row[1], 30u);
}

namespace {

// A folder of the test's own for chips files.
struct ChipsFolder {
    std::filesystem::path dir;
    // Named after the running test so that tests do not share a folder; it can only be built
    // inside a test, as there is no current test elsewhere. Leftovers of an aborted run are
    // removed first.
    ChipsFolder() {
        dir = std::filesystem::temp_directory_path() /
              ("td_chips_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ChipsFolder() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dir, ec);
    }
    std::string path() const { return ChipsFilePath(dir.string().c_str()); }
    void put(std::vector<uint8_t> bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the next read. Binary mode keeps Windows from expanding 0x0A bytes.
        std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::vector<uint8_t> bytes() const {
        // A file that cannot be opened gives an empty vector.
        std::ifstream in(path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST(ColourChipsFile, PathsRoundTripAndTheDefaults) {
    EXPECT_EQ(ChipsFilePath(nullptr), "./velpaint.colors");
    EXPECT_EQ(ChipsFilePath("C:/td"), "C:/td/velpaint.colors");
    ChipsFolder f;
    ChipsDiskStore disk;
    List defaults(ChipListDefaults());
    EXPECT_EQ(coloursOf(List(ReadChipsFile(disk, f.path())).get()), coloursOf(defaults.get())) << "no file";
    ASSERT_TRUE(WriteChipsFile(disk, f.path(), defaults.get()));
    // One count word and 75 colours of 4 bytes each: 76 * 4 = 304.
    EXPECT_EQ(f.bytes().size(), 304u);
    EXPECT_EQ(f.bytes(), le([] {
        std::vector<uint32_t> w{75};
        w.insert(w.end(), std::begin(kDefaultChips), std::end(kDefaultChips));
        return w;
    }()));
    List mine = listOf({0x0000FF, 0x00FF00});
    ASSERT_TRUE(WriteChipsFile(disk, f.path(), mine.get()));
    EXPECT_EQ(coloursOf(List(ReadChipsFile(disk, f.path())).get()), coloursOf(mine.get()));
    // The write must leave no ".new" file beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(f.path() + ".new"));
}

TEST(ColourChipsFile, FilesThatDoNotHoldTheirColoursGiveTheDefaults) {
    ChipsFolder f;
    ChipsDiskStore disk;
    const std::vector<uint32_t> defaults(std::begin(kDefaultChips), std::end(kDefaultChips));
    // The two huge counts catch size sums done in 32 bits: 0x40000000 * 4 wraps to 0, and so does
    // (0xFFFFFFFF + 1) * 4, which would make these short files look long enough.
    const std::vector<std::vector<uint8_t>> files = {
        le({0}),                               // count 0
        le({3, 1, 2}),                         // promises three, holds two
        le({0x40000000, 1, 2}),                // a count whose bytes pass 32 bits
        le({0xFFFFFFFF}),                      // the largest count
        {1, 0},                                // shorter than a count
    };
    for (const auto& bytes : files) {
        f.put(bytes);
        EXPECT_EQ(coloursOf(List(ReadChipsFile(disk, f.path())).get()), defaults) << bytes.size() << " bytes";
    }
    f.put(le({2, 7, 8, 99}));  // more than the count: the count's colours
    EXPECT_EQ(coloursOf(List(ReadChipsFile(disk, f.path())).get()), (std::vector<uint32_t>{7, 8}));
}

// A write that fails part way (a full disk) leaves the previous file byte for byte.
TEST(ColourChipsFile, AFailedWriteLeavesThePreviousFile) {
    ChipsFolder f;
    ChipsDiskStore disk;
    List before = listOf({0x0000FF, 0x00FF00, 0xFF0000});
    ASSERT_TRUE(WriteChipsFile(disk, f.path(), before.get()));
    const std::vector<uint8_t> kept = f.bytes();
    FailingDisk full(8);
    List after(ChipListDefaults());
    EXPECT_FALSE(WriteChipsFile(full, f.path(), after.get()));
    // Compared as bytes, since a damaged file could be read as the default colours and hide what
    // happened to it.
    EXPECT_EQ(f.bytes(), kept);
    EXPECT_FALSE(std::filesystem::exists(f.path() + ".new")) << "the partial file is removed";
    EXPECT_EQ(coloursOf(List(ReadChipsFile(disk, f.path())).get()), coloursOf(before.get()));
}
