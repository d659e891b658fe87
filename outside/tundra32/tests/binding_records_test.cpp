// The binding resources' records and item lists read from bytes, and the value
// forms of the record kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding_records.h"

using namespace tundra;

namespace {

// Records as a resource holds them: kind, control, size, key and default, no alignment.
struct Bytes {
    // Filled front to back by the calls below, each of which returns the object so that records
    // can be chained.
    std::vector<uint8_t> b;
    // Low byte first, whatever the host's order: 0x306 becomes 06 03.
    Bytes& word(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
        return *this;
    }
    // The closing zero is added for an empty text too, so an empty default still takes one byte.
    Bytes& text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    // Takes 6 bytes of head plus both texts with their zeros: "Untied" and "abc" make 6 + 7 + 4 =
    // 17.
    Bytes& record(uint16_t kind, uint16_t id, uint16_t size, const std::string& key, const std::string& value) {
        return word(kind).word(id).word(size).text(key).text(value);
    }
};

// Six records and a closing kind of 0. The two of kind 0x0F give the file and section for those
// after them and yield no entry of their own, so a full parse gives four. The "Untied" record has
// to stay first, since it stands for a record with no file in force; the cut positions in the
// tests also depend on this order.
Bytes prefs() {
    Bytes r;
    r.record(0x03, 101, 5, "Untied", "abc");
    r.record(0x0F, 0, 0, "velmor.ini", "GLW Preferences");
    r.record(0x04, 1002, 1, "ignoreVerticalFonts", "1");
    r.record(0x0F, 0, 0, "velmor.ini", "Preferences");
    r.record(0x05, 994, 4, "CGFlags", "0x0");
    r.record(0x81, 950, 3, "VideoFilter", "1.0,4.0,1.0");
    r.word(0);
    return r;
}

}  // namespace

// The second 0x0F record replaces the section of the first, so the last two entries belong to
// "Preferences" and the one before them to "GLW Preferences".
TEST(DialogData, RecordsCarryTheFileAndSectionInForce) {
    Bytes r = prefs();
    DialogBinding d = ParseDialogData(r.b.data(), r.b.size());
    EXPECT_TRUE(d.whole);
    ASSERT_EQ(d.records.size(), 4u);
    struct Want {
        uint16_t kind, id, size;
        const char *key, *value, *file, *section;
    } want[] = {
        {0x03, 101, 5, "Untied", "abc", "", ""},
        {0x04, 1002, 1, "ignoreVerticalFonts", "1", "velmor.ini", "GLW Preferences"},
        {0x05, 994, 4, "CGFlags", "0x0", "velmor.ini", "Preferences"},
        {0x81, 950, 3, "VideoFilter", "1.0,4.0,1.0", "velmor.ini", "Preferences"},
    };
    for (size_t i = 0; i < 4; ++i) {
        const BindingRecord& got = d.records[i];
        EXPECT_EQ(got.kind, want[i].kind) << i;
        EXPECT_EQ(got.control, want[i].id) << i;
        EXPECT_EQ(got.size, want[i].size) << i;
        EXPECT_EQ(got.key, want[i].key) << i;
        EXPECT_EQ(got.value, want[i].value) << i;
        EXPECT_EQ(got.file, want[i].file) << i;
        EXPECT_EQ(got.section, want[i].section) << i;
    }
}

TEST(DialogData, ReadsStopAtTheResourcesEnd) {
    Bytes whole = prefs();
    // 17 bytes for the first record and 33 for the second, so the check box record starts at
    // offset 50. A change to the texts in prefs() must be followed here.
    size_t firstTwo = 6 + 7 + 4 + 6 + 11 + 16;  // the untied record and the first file record
    // 50 + 28 = 78, the offset just past the zero that closes the default "1".
    size_t third = firstTwo + 6 + 20 + 2;        // the check box record
    struct Case {
        const char* what;
        size_t size;
        size_t records;
    } cases[] = {
        {"no terminating kind", whole.b.size() - 2, 4},
        {"half a terminating kind", whole.b.size() - 1, 4},
        {"cut inside a head", firstTwo + 3, 1},
        {"cut inside a key", firstTwo + 6 + 5, 1},
        {"key without its zero", firstTwo + 6 + 19, 1},
        {"cut before a default", firstTwo + 6 + 20, 1},
        {"default without its zero", third - 1, 1},
        {"only the first record", 6 + 7 + 4, 1},
        {"empty", 0, 0},
    };
    for (const Case& c : cases) {
        // An exact copy, so that a read past its end is a read past the buffer.
        std::vector<uint8_t> cut(whole.b.begin(), whole.b.begin() + long(c.size));
        // Records complete before the cut are kept and a partial one is dropped. A file record
        // adds nothing to the count, so the cuts inside the third record leave 1.
        DialogBinding d = ParseDialogData(cut.data(), cut.size());
        EXPECT_FALSE(d.whole) << c.what;
        EXPECT_EQ(d.records.size(), c.records) << c.what;
    }
    // The size alone does not make a null pointer readable.
    EXPECT_TRUE(ParseDialogData(nullptr, 10).records.empty());
}

TEST(DialogData, KindsTheToolkitReadsPastStayInOrder) {
    Bytes r;
    // The closing 0 follows three kinds that must not end the parse or shift it: the reader has to
    // step over each key and default to find "Count" at index 2.
    r.record(0xC2, 20, 3, "Colors", "1,2,3").record(0x306, 7, 0, "X", "").record(0x06, 30, 0, "Count", "12").word(0);
    DialogBinding d = ParseDialogData(r.b.data(), r.b.size());
    ASSERT_EQ(d.records.size(), 3u);
    EXPECT_EQ(d.records[2].key, "Count");
    EXPECT_EQ(d.records[2].value, "12");
}

TEST(ListData, ItemsEndAtAnEmptyTextOrTheEnd) {
    struct Case {
        const char* what;
        // Built with explicit lengths because the texts hold zeros; 42 is 11 + 11 + 9 + 11. The
        // first literal is split after each zero, as "\024" would be read as one octal escape.
        std::string bytes;
        std::vector<std::string> items;
    } cases[] = {
        {"no closing empty text", std::string("12hr Clock\0" "24hr Clock\0" "Count Up\0" "Count Down\0", 42),
         {"12hr Clock", "24hr Clock", "Count Up", "Count Down"}},
        {"closing empty text and padding", std::string(":\0;\0/\0\\\0*\0.\0,\0-\0|\0\0\0", 20),
         {":", ";", "/", "\\", "*", ".", ",", "-", "|"}},
        {"last item cut by the end", std::string("Left\0Rig", 8), {"Left", "Rig"}},
        {"empty first text", std::string("\0Left\0", 6), {}},
        {"nothing", std::string(), {}},
    };
    for (const Case& c : cases) {
        // Copied without the zero that std::string keeps behind its text, so the cut "Rig" has to
        // end by the size given.
        std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ParseListData(exact.data(), exact.size()), c.items) << c.what;
    }
}

TEST(BindingValues, CheckBoxesInBothForms) {
    // Words match in either case, and numbers may have a leading blank or be hexadecimal.
    for (const char* on : {"TRUE", "true", "1", " 1", "0x1", "Yes"}) EXPECT_TRUE(CheckIsOn(on)) << on;
    for (const char* off : {"FALSE", "0", "", "False", "x"}) EXPECT_FALSE(CheckIsOn(off)) << off;
    struct Case {
        bool on;
        // The stored text decides between word and digit form; if it is neither, the fallback
        // decides, and if that is neither too, digits are used. So "1" over "TRUE" turned off
        // gives "0", while an empty text over "FALSE" turned on gives "TRUE".
        const char *stored, *fallback, *want;
    } cases[] = {
        {true, "FALSE", "1", "TRUE"}, {false, "1", "TRUE", "0"}, {true, "", "FALSE", "TRUE"},
        {false, "junk", "0", "0"},    {true, "junk", "junk", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckText(c.on, c.stored, c.fallback), c.want) << c.stored;
}

TEST(BindingValues, NumbersListsAndTexts) {
    // The prefix is optional and may be in either case; text that is no hexadecimal number gives
    // 0.
    EXPECT_EQ(HexValue("0x5"), 5u);
    EXPECT_EQ(HexValue("0X1f"), 31u);
    EXPECT_EQ(HexValue("c"), 12u);
    EXPECT_EQ(HexValue("zz"), 0u);
    EXPECT_EQ(HexText(0xD), "0xD");

    // Four values are asked for: "x" cannot be read and the fourth is absent, and both are marked
    // as not present.
    DoubleList d = ParseDoubles("1.0, 4.5,x", 4);
    EXPECT_EQ(d.values[0], 1.0);
    EXPECT_EQ(d.values[1], 4.5);
    EXPECT_EQ(d.present, (std::vector<bool>{true, true, false, false}));
    // Values beyond the count asked for are dropped.
    EXPECT_EQ(ParseDoubles("1,2,3,4", 2).values.size(), 2u);
    // Whole numbers keep one decimal, so a list that was read and written back unchanged has the
    // same text.
    EXPECT_EQ(DoublesText({1.0, 4.0, 1.0}), "1.0,4.0,1.0");
    EXPECT_EQ(DoublesText({0.25, -2.0}), "0.25,-2.0");

    // The size counts characters without a closing zero: 15 keeps the blank after "and".
    EXPECT_EQ(CutText("12hr Clock and more", 15), "12hr Clock and ");
    EXPECT_EQ(CutText("AaegZz", 1), "AaegZz");  // size 1: no limit
    EXPECT_EQ(CutText("AM", 10), "AM");
}
