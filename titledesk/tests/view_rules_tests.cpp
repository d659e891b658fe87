// DIB measuring and the BMP image rules, centring, animation names, menu text and
// tidying, and the video board probe over a scripted driver.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "views/dib_rules.h"
#include "views/view_rules.h"

namespace {

// A block of blockBytes bytes starting with a DIB header (cut when shorter).
std::vector<uint8_t> dib(uint32_t headerSize, int32_t w, int32_t h, uint16_t bits, uint32_t used, uint32_t sizeImage,
                         uint32_t compression, size_t blockBytes) {
    // At least 40 zeroed bytes, so the header writes below stay inside the vector even when a
    // shorter block is asked for; the resize at the end cuts it to the wanted length.
    std::vector<uint8_t> b(blockBytes < 40 ? 40 : blockBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&b[at], &v, 2); };
    put32(0, headerSize);
    // The 12-byte core header has 16-bit sizes and no fields for compression, image size or
    // colours used, so those arguments are dropped. This path returns before the resize, so its
    // block is never under 40 bytes.
    if (headerSize == 12) {
        put16(4, uint16_t(w));
        put16(6, uint16_t(h));
        put16(8, 1);
        put16(10, bits);
        return b;
    }
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    put16(12, 1);
    put16(14, bits);
    put32(16, compression);
    put32(20, sizeImage);
    put32(32, used);
    // Cutting after the writes is what makes a block that ends inside its own header.
    b.resize(blockBytes);
    return b;
}

}  // namespace

TEST(DibRules, ColourCountAndTableSizeKeepThePaletteRule) {
    // The table is the count times 4 bytes, or times 3 after a core header: 17 * 4 = 68 and 16 * 3
    // = 48. With no colours given, 16 and 24 bits count as 256 here, although MeasureDib finds no
    // table in a plain 24-bit image.
    struct Case {
        uint32_t headerSize;
        uint16_t bits;
        uint32_t used;
        uint16_t count;
        uint32_t table;
    } cases[] = {
        {40, 24, 0, 256, 1024}, {40, 16, 0, 256, 1024}, {40, 32, 0, 0, 0}, {40, 8, 17, 17, 68},
        {40, 1, 0, 2, 8},       {12, 4, 0, 16, 48},     {12, 24, 0, 256, 768},
    };
    for (const Case& c : cases) {
        // The block has 64 bytes while some tables would take 1024, so the answers have to come
        // from the header alone.
        auto b = dib(c.headerSize, 1, 1, c.bits, c.used, 0, 0, 64);
        EXPECT_EQ(DibColorCountOf(b.data()), c.count) << c.headerSize << "/" << c.bits;
        EXPECT_EQ(DibColorTableSizeOf(b.data()), c.table) << c.headerSize << "/" << c.bits;
    }
    EXPECT_EQ(DibColorCountOf(nullptr), 0);
    EXPECT_EQ(DibColorTableSizeOf(nullptr), 0u);
}

TEST(DibRules, LayoutCountsTheTableActuallyPresent) {
    // A non-zero biSizeImage wins over the computed rows: 10 pixels of 24 bits make rows of 32
    // bytes, 320 in all, yet 400 is expected. Compression 3 is BI_BITFIELDS, whose three masks (12
    // bytes) follow a 40-byte header but lie inside a version 5 header.
    struct Case {
        const char* what;
        uint32_t headerSize;
        int32_t w, h;
        uint16_t bits;
        uint32_t used, sizeImage, compression;
        uint32_t table, pixels;
    } cases[] = {
        {"24-bit, no table", 40, 3, 2, 24, 0, 0, 0, 0, 24},       // rows of 9 bytes padded to 12
        {"24-bit, biSizeImage", 40, 10, 10, 24, 0, 400, 0, 0, 400},
        {"8-bit, full table", 40, 4, 1, 8, 0, 0, 0, 1024, 4},
        {"8-bit, 17 colours", 40, 4, 1, 8, 17, 0, 0, 68, 4},
        {"16-bit bitfields", 40, 2, 2, 16, 0, 0, 3, 12, 8},
        {"16-bit bitfields, v5", 124, 2, 2, 16, 0, 0, 3, 0, 8},
        {"top-down", 40, 1, -2, 32, 0, 0, 0, 0, 8},
        {"core 4-bit", 12, 8, 1, 4, 0, 0, 0, 48, 4},
    };
    for (const Case& c : cases) {
        // The 4096 bytes are more than any row needs, so no case fails for lack of room.
        auto b = dib(c.headerSize, c.w, c.h, c.bits, c.used, c.sizeImage, c.compression, 4096);
        DibLayout l;
        ASSERT_TRUE(MeasureDib(b.data(), b.size(), &l)) << c.what;
        EXPECT_EQ(l.tableBytes, c.table) << c.what;
        EXPECT_EQ(l.pixelBytes, c.pixels) << c.what;
        EXPECT_EQ(l.dibSize, c.headerSize + c.table + c.pixels) << c.what;
    }
}

TEST(DibRules, HeadersFromOutsideAreCheckedAgainstTheBlock) {
    DibLayout l;
    // A marker value: the check after the loop shows that a refused header leaves the caller's
    // layout as it was.
    l.dibSize = 77;
    // The huge width and the colour count 0xFFFFFFFF would overflow 32-bit products, and a wrapped
    // size could look as if it fitted the block.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"biSizeImage beyond the block", dib(40, 4, 4, 24, 0, 5000, 0, 1000)},
        {"rows beyond the block", dib(40, 100, 100, 24, 0, 0, 0, 1000)},
        {"unknown header size", dib(64, 1, 1, 24, 0, 0, 0, 200)},
        {"zero width", dib(40, 0, 1, 24, 0, 0, 0, 200)},
        {"negative width", dib(40, -3, 1, 24, 0, 0, 0, 200)},
        {"zero height", dib(40, 1, 0, 24, 0, 0, 0, 200)},
        {"odd bit count", dib(40, 1, 1, 7, 0, 0, 0, 200)},
        {"huge width", dib(40, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 0, 200)},
        {"table beyond the block", dib(40, 1, 1, 8, 0xFFFFFFFF, 0, 0, 200)},
        {"shorter than its header", dib(40, 1, 1, 24, 0, 0, 0, 30)},
    };
    for (const Case& c : cases) EXPECT_FALSE(MeasureDib(c.block.data(), c.block.size(), &l)) << c.what;
    EXPECT_EQ(l.dibSize, 77u);  // untouched
    // The smallest block that holds this image: 3 bytes a row padded to 4, two rows, and the
    // 40-byte header make 48.
    auto exact = dib(40, 1, -2, 24, 0, 0, 0, 48);
    EXPECT_TRUE(MeasureDib(exact.data(), exact.size(), &l));  // height -2 by its magnitude
    EXPECT_EQ(l.height, 2);
}

TEST(DibRules, ImageKeysAndFileHeader) {
    // The rule is no plain range: 5003100 is an image key while its neighbours 5003000 and 5003101
    // are not.
    struct Case {
        int32_t key;
        bool image;
    } cases[] = {{5000000, true}, {5003100, true}, {1000100, true}, {5003000, false}, {0, false},
                 {-5000000, false}, {-100, false}, {5003101, false}};
    for (const Case& c : cases) EXPECT_EQ(IsImageKey(c.key), c.image) << c.key;
    uint8_t h[14];
    // The fill shows up a byte the writer leaves unset, above all the four reserved ones that must
    // be zero.
    memset(h, 0xEE, sizeof h);
    // The size has four different bytes so that a wrong byte order shows; 54 is the pixel offset,
    // 14 + 40.
    WriteBmpFileHeader(h, 0x01020304, 54);
    const uint8_t want[14] = {'B', 'M', 4, 3, 2, 1, 0, 0, 0, 0, 54, 0, 0, 0};
    EXPECT_EQ(memcmp(h, want, 14), 0);
}

TEST(ViewRules, CentringOverAReference) {
    int32_t x = -1, y = -1;
    // The left edge goes to the nearest multiple of 8 by adding 4 and rounding down: (1024 - 400)
    // / 2 = 312, and 316 comes back to 312. The top edge is not aligned: (768 - 300) / 2 = 234.
    ASSERT_TRUE(CenteredOver(0, 0, 1024, 768, 400, 300, &x, &y));
    EXPECT_EQ(x, 312);
    EXPECT_EQ(y, 234);
    ASSERT_TRUE(CenteredOver(-100, 10, 300, 200, 101, 100, &x, &y));  // -100 + 99 + 4 = 3
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 60);
    ASSERT_TRUE(CenteredOver(-200, 0, 300, 200, 100, 100, &x, &y));  // -200 + 100 + 4 = -96
    EXPECT_EQ(x, -96);
    // Tells rounding down from truncation toward zero, which would give -96 here.
    ASSERT_TRUE(CenteredOver(-203, 0, 300, 200, 100, 100, &x, &y));  // -99 rounds down
    EXPECT_EQ(x, -104);
    EXPECT_FALSE(CenteredOver(0, 0, 400, 768, 400, 300, &x, &y));  // as wide: not smaller
    // Being smaller in one direction is enough to refuse: 300 rows do not fit over 200.
    EXPECT_FALSE(CenteredOver(0, 0, 1024, 200, 400, 300, &x, &y));
}

TEST(ViewRules, AnimationFileNames) {
    // Case does not matter, the dot is required ("avi" alone fails), and the extension need not be
    // the last one, as "title.avi.bak" shows.
    struct Case {
        const char* name;
        bool animation;
    } cases[] = {
        {"clip.avi", true},          {"C:\\CLIPS\\OPEN.AVI", true}, {"roll.Ply", true},
        {"title.avi.bak", true},     {"x.pvd", true},               {"x.pst", true},
        {"x.avc", true},             {"x.kaf", true},               {"noextension", false},
        {"picture.tga", false},      {"avi", false},                {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAnimationFileName(c.name), c.animation) << c.name;
    EXPECT_FALSE(IsAnimationFileName(nullptr));
}

TEST(ViewRules, MenuTextSplitsIntoItemsAndSeparators) {
    using V = std::vector<std::string>;
    // A delimiter ends a piece and does not start one, so "A|" gives one piece, while "A||" adds
    // an empty one, which stands for a separator.
    struct Case {
        const char* text;
        V pieces;
    } cases[] = {
        {"Cut|Copy||Paste", {"Cut", "Copy", "", "Paste"}},
        {"|A", {"", "A"}},
        {"A|", {"A"}},
        {"A||", {"A", ""}},
        {"", {}},
        {"|", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMenuText(c.text, '|'), c.pieces) << c.text;
    EXPECT_TRUE(SplitMenuText(nullptr, '|').empty());
    std::string longText(300, 'x');
    V two = SplitMenuText(longText.c_str(), '|');
    ASSERT_EQ(two.size(), 2u);
    // A piece holds at most 255 characters; the rest goes on as the next piece, here 300 - 255 =
    // 45.
    EXPECT_EQ(two[0].size(), 255u);
    EXPECT_EQ(two[1].size(), 45u);
    // A delimiter right after a full piece is the one skipped.
    std::string cut = std::string(255, 'y') + "|B";
    // Without that skip the delimiter would end a second, empty piece, and a false separator would
    // stand between the two items.
    EXPECT_EQ(SplitMenuText(cut.c_str(), '|'), (V{std::string(255, 'y'), "B"}));
}

namespace {
// A menu model: "-" is a separator, a name with children has a submenu.
struct Item {
    std::string name;
    std::vector<Item> sub;
};
using Model = std::vector<Item>;
// The four operations TidyMenuWith needs, so the tidying runs on plain vectors without a real
// menu.
struct ModelOps {
    int count(Model* m) { return int(m->size()); }
    bool isSeparator(Model* m, int i) { return (*m)[i].name == "-"; }
    // An item without children counts as a plain command, except "S", which keeps its submenu even
    // when that has been emptied. This lets the tidying tell an emptied submenu from a command.
    Model* submenu(Model* m, int i) { return (*m)[i].sub.empty() && (*m)[i].name != "S" ? nullptr : &(*m)[i].sub; }
    // Erasing moves the later items down by one and invalidates submenu pointers at or after i.
    void remove(Model* m, int i) { m->erase(m->begin() + i); }
};
// Children go in parentheses and a comma follows each item, so a submenu left empty would still
// show by its own name.
std::string names(const Model& m) {
    std::string s;
    for (const Item& i : m) {
        s += i.name;
        if (!i.sub.empty()) s += "(" + names(i.sub) + ")";
        s += ",";
    }
    return s;
}
}  // namespace

TEST(ViewRules, TidyRemovesStraySeparatorsAndEmptySubmenus) {
    struct Case {
        Model menu;
        std::string left;
    } cases[] = {
        {{{"-"}, {"A"}, {"-"}, {"-"}, {"B"}, {"-"}}, "A,-,B,"},
        {{{"A"}, {"S", {{"-"}, {"-"}}}, {"B"}}, "A,B,"},
        {{{"A"}, {"P", {{"-"}, {"C"}, {"-"}}}}, "A,P(C,),"},
        {{{"-"}, {"-"}}, ""},
        {{}, ""},
    };
    ModelOps ops;
    for (Case& c : cases) {
        int n = TidyMenuWith(&c.menu, ops);
        EXPECT_EQ(names(c.menu), c.left);
        // The returned count is that of the items left at the top level, not of those removed.
        EXPECT_EQ(n, int(c.menu.size()));
    }
}

namespace {
// A scripted slot driver: answers by (slot, index), records every request.
struct FakeProbe : VideoProbeDevice {
    bool present = true, closed = false;
    std::map<std::pair<int, int>, std::pair<uint16_t, uint16_t>> answers;
    std::vector<std::pair<int, int>> asked;
    bool Open() override { return present; }
    bool Query(uint16_t slot, uint16_t index, uint16_t* v, uint16_t* d) override {
        // Recorded before the lookup, so requests that fail are counted as well.
        asked.push_back({slot, index});
        auto it = answers.find({slot, index});
        if (it == answers.end()) return false;  // a failing call: nothing in that slot
        *v = it->second.first;
        *d = it->second.second;
        return true;
    }
    void Close() override { closed = true; }
};
}  // namespace

TEST(VideoProbe, MatchesTheBoardTableSlotBySlot) {
    FakeProbe none;
    none.present = false;
    // -1 means the driver could not be opened, as distinct from 0, where the slots were searched
    // without a match.
    EXPECT_EQ(DetectVideoBoardWith(none), -1);
    EXPECT_TRUE(none.asked.empty());

    FakeProbe first;
    // Board 1 takes three matching answers from one slot; the entry for slot 9 is there to show
    // that the search stops at the first match.
    first.answers[{7, 1}] = {0x102B, 0x051A};
    first.answers[{7, 2}] = {0x102B, 0x8000};
    first.answers[{7, 3}] = {0x1131, 0x5400};
    first.answers[{9, 1}] = {0x102B, 0x8000};
    EXPECT_EQ(DetectVideoBoardWith(first), 1);
    EXPECT_EQ(first.asked.back(), std::make_pair(7, 3));  // slots 8 to 31 never asked
    EXPECT_TRUE(first.closed);

    FakeProbe second;
    // Each slot is judged on its own: the good first answer of slot 3 does not carry over to slot
    // 5 or 6. Slot 6 then gives both answers of board 2.
    second.answers[{3, 1}] = {0x102B, 0x051A};
    second.answers[{3, 2}] = {0x1234, 0x8000};  // not the second answer: next slot
    second.answers[{5, 1}] = {0xFFFF, 0x051A};  // no device
    second.answers[{5, 2}] = {0x9004, 0x8078};
    second.answers[{6, 1}] = {0x102B, 0x8000};
    second.answers[{6, 2}] = {0x9004, 0x8078};
    EXPECT_EQ(DetectVideoBoardWith(second), 2);

    FakeProbe nothing;
    nothing.answers[{2, 1}] = {0x102B, 0x051A};
    nothing.answers[{2, 2}] = {0x102B, 0x8000};
    nothing.answers[{2, 3}] = {0x1131, 0x5401};
    EXPECT_EQ(DetectVideoBoardWith(nothing), 0);
    // One first question for each of slots 1 to 31, plus the second and third for slot 2, whose
    // last answer differs by one from board 1's.
    EXPECT_EQ(nothing.asked.size(), 31u + 2u);
    EXPECT_EQ(nothing.asked.back(), std::make_pair(31, 1));
    EXPECT_TRUE(nothing.closed);
}
