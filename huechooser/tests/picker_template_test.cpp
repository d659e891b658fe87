/*
 * Builds small dialog templates byte by byte, runs PrepareTemplate on them and reads the result
 * back in two ways: TemplateFont for the font, and a separate item walker that shares no code with
 * the library. Both the extended and the plain format are covered, with faces that grow, shrink or
 * fit the padding. The last test follows the order of the recent colours through several pushes,
 * each starting from the list the one before left.
 */
#include "picker_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace huechooser;

namespace {

// A small dialog template in either format: caption, font and n items of class
// "Button" by ordinal with the titles "item<k>" and ids 100 + k.
struct TemplateBytes {
    std::vector<uint8_t> b;
    void u16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
    void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
    void wstr(const std::string& s) {
        for (char c : s) u16(uint16_t(uint8_t(c)));
        u16(0);
    }
    // Padding is counted from the start of the buffer, which is also the start of the template.
    void align() { while (b.size() % 4) b.push_back(0); }
};

std::vector<uint8_t> MakeTemplate(bool ext, const std::string& face, int items) {
    TemplateBytes t;
    uint32_t style = 0x80C800C0 | 0x40;   // popup, caption, system menu, modal frame, font
    if (ext) {
        // These fields put the style at offset 12; in the plain format it comes first.
        t.u16(1), t.u16(0xFFFF), t.u32(0), t.u32(0), t.u32(style);
    } else {
        t.u32(style), t.u32(0);
    }
    t.u16(uint16_t(items)), t.u16(0), t.u16(0), t.u16(185), t.u16(174);
    // The two zero words are an empty menu and an empty class, followed by the title.
    t.u16(0), t.u16(0), t.wstr("Color Picker");
    t.u16(11);
    // The extended format adds four bytes after the point size: weight, italic and character set.
    if (ext) t.u16(400), t.b.push_back(0), t.b.push_back(1);
    t.wstr(face);
    for (int k = 0; k < items; ++k) {
        t.align();
        // The order differs: help id, extended style and style here, but style before extended
        // style in the plain format.
        if (ext) t.u32(0), t.u32(0), t.u32(0x50010000);
        else t.u32(0x50010000), t.u32(0);
        t.u16(uint16_t(k * 5)), t.u16(3), t.u16(40), t.u16(12);
        if (ext) t.u32(100 + k);
        else t.u16(uint16_t(100 + k));
        // 0xFFFF announces an ordinal, and 0x0080 is the system's number for the button class.
        t.u16(0xFFFF), t.u16(0x0080);
        t.wstr("item" + std::to_string(k));
        // No creation data follows the item.
        t.u16(0);
    }
    return t.b;
}

// Walks the items of a template: their ids and titles, false when it runs off the end.
bool Items(const std::vector<uint8_t>& t, size_t size, std::vector<std::pair<int, std::string>>& out) {
    auto g16 = [&](size_t at) { return int(t[at] | t[at + 1] << 8); };
    bool ext = g16(2) == 0xFFFF;
    int count = g16(ext ? 16 : 8);
    size_t at = ext ? 26 : 18;
    auto skip = [&]() {
        if (g16(at) == 0xFFFF) { at += 4; return; }
        while (g16(at)) at += 2;
        at += 2;
    };
    skip(), skip(), skip();
    at += ext ? 6 : 2;
    skip();
    for (int k = 0; k < count; ++k) {
        at = (at + 3) & ~size_t(3);
        // 24 bytes are the fixed part of an extended item. A plain item from MakeTemplate is at
        // least 26 bytes with its class, title and data count, so the same bound suits it.
        if (at + 24 > size) return false;
        at += ext ? 20 : 16;
        int id = ext ? g16(at) : g16(at);
        at += ext ? 4 : 2;
        skip();   // class
        std::string title;
        while (g16(at)) title += char(g16(at)), at += 2;
        at += 2;
        // The count of creation data is in bytes and does not include the count word.
        int extra = g16(at);
        at += 2 + extra;
        out.push_back({id, title});
    }
    return true;
}

TEST(PickerTemplate, FacesOfOtherLengthsKeepEveryItem) {
    for (bool ext : {true, false}) {
        // In the extended template the face starts at 62 and the items at 76. "Arialx" ends at 76
        // and moves nothing, "Arialxy" ends at 78 and pushes the items to 80, and "Aria" ends at
        // 72 and pulls them back to 72.
        for (const char* face : {"Arial", "Arialx", "Arialxy", "Aria", "Ari", "MS Sans Serif", "A"}) {
            SCOPED_TRACE(std::string(ext ? "extended " : "plain ") + face);
            auto t = MakeTemplate(ext, "Arial", 7);
            size_t size = t.size();
            // The slack is capacity only; size still tells PrepareTemplate how many bytes are in
            // use.
            t.resize(size + kTemplateSlack, 0);
            ASSERT_TRUE(PrepareTemplate(t.data(), size, t.size(), 0x30, 8, face));
            int pt = 0;
            char got[40];
            ASSERT_TRUE(TemplateFont(t.data(), t.size(), pt, got, sizeof got));
            EXPECT_EQ(pt, 8);
            EXPECT_STREQ(got, face);
            std::vector<std::pair<int, std::string>> items;
            ASSERT_TRUE(Items(t, t.size(), items));
            ASSERT_EQ(items.size(), 7u);
            for (int k = 0; k < 7; ++k) {
                EXPECT_EQ(items[k].first, 100 + k);
                EXPECT_EQ(items[k].second, "item" + std::to_string(k));
            }
        }
    }
}

TEST(PickerTemplate, StyleBitsPerMode) {
    struct Case { int mode; uint32_t want; } cases[] = {
        {0x10, (0x80C800C0u & kKeptStyleBits) | 0x80C80080},
        {0x20, (0x80C800C0u & kKeptStyleBits) | 0x80C80000},
        {0x30, (0x80C800C0u & kKeptStyleBits) | 0x40000000},
    };
    for (auto& c : cases) {
        for (bool ext : {true, false}) {
            auto t = MakeTemplate(ext, "Arial", 2);
            // A point size of 0 leaves the font alone, so the template cannot grow and needs no
            // spare room.
            ASSERT_TRUE(PrepareTemplate(t.data(), t.size(), t.size(), c.mode, 0, nullptr));
            size_t at = ext ? 12 : 0;
            uint32_t style = uint32_t(t[at]) | t[at + 1] << 8 | t[at + 2] << 16 | uint32_t(t[at + 3]) << 24;
            EXPECT_EQ(style, c.want) << c.mode << (ext ? " extended" : " plain");
        }
    }
    EXPECT_EQ(TemplateStyleForMode(0xFFFFFFFF, 0x30) & 0x80000000u, 0u);   // never popup and child at once
}

TEST(PickerTemplate, FacesAreCutAt32AndGrowthMustFit) {
    auto t = MakeTemplate(true, "Arial", 3);
    size_t size = t.size();
    std::string longFace(40, 'F');
    // Cut to 32 characters the face takes 66 bytes with its terminator, against 12 for "Arial",
    // and the capacity has no byte to spare.
    EXPECT_FALSE(PrepareTemplate(t.data(), size, size, 0x10, 9, longFace.c_str())) << "no room for the longer face";
    int pt;
    char got[64];
    ASSERT_TRUE(TemplateFont(t.data(), size, pt, got, sizeof got));
    EXPECT_STREQ(got, "Arial") << "a refused preparation leaves the template as it was";
    t.resize(size + kTemplateSlack, 0);
    ASSERT_TRUE(PrepareTemplate(t.data(), size, t.size(), 0x10, -9, longFace.c_str()));
    ASSERT_TRUE(TemplateFont(t.data(), t.size(), pt, got, sizeof got));
    EXPECT_EQ(std::string(got), std::string(32, 'F'));
    EXPECT_EQ(pt, -9);
    // The second word marks the extended format, but six bytes do not reach the end of its style
    // at offset 16.
    std::vector<uint8_t> junk = {1, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_FALSE(PrepareTemplate(junk.data(), junk.size(), junk.size(), 0x10, 8, "Arial"));
}

TEST(RecentColours, PushMovesOrDropsOut) {
    uint32_t r[6] = {1, 2, 3, 4, 5, 6};
    // The colour was at index 2, so entries 0 to 2 change and the result is 3.
    EXPECT_EQ(PushRecentColour(r, 3), 3);   // already third: moves to the front
    EXPECT_EQ(std::vector<uint32_t>(r, r + 6), (std::vector<uint32_t>{3, 1, 2, 4, 5, 6}));
    EXPECT_EQ(PushRecentColour(r, 9), 5);   // absent: the fifth drops out
    EXPECT_EQ(std::vector<uint32_t>(r, r + 6), (std::vector<uint32_t>{9, 3, 1, 2, 4, 6}));
    EXPECT_EQ(PushRecentColour(r, 9), 1);
    // The 6 in the last place is not found, so the list now holds it twice, first and last.
    EXPECT_EQ(PushRecentColour(r, 6), 5) << "entry 5 is not searched";
    EXPECT_EQ(r[5], 6u);
}

}  // namespace
