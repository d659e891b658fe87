// EBU STL import: GSI fields, TTI blocks, text clean-up, extension chains,
// cumulative sets, bounds on malformed files and the subtitle array.
#include "stl_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_util.h"
#include "shell_output.h"
#include "td_testsupport.h"

namespace {

// ---- a small writer of test files ----
struct Block {
    // The defaults make a complete one-block subtitle from 10:00:00:00 to 10:00:01:00. An ebn of
    // 255 ends a subtitle, while the low numbers used here announce a further block; cs 0 keeps it
    // out of cumulative sets and cf 0 makes it text, not a comment.
    int ebn = 255, cs = 0, cf = 0, sn = 0;
    int tci[4] = {10, 0, 0, 0}, tco[4] = {10, 0, 1, 0};
    std::string text;
};

// Overwrites in place. A value must end inside the block, or the string grows and the blocks
// behind it shift.
void field(std::string& b, size_t at, const std::string& v) { b.replace(at, v.size(), v); }

// Fields sit at fixed byte offsets, with blanks where nothing is written. The block count comes as
// text so that a test can pass something other than digits.
std::string gsi(const std::string& tnb, const std::string& dfc = "STL25.01") {
    std::string b(STL_GSI_BYTES, ' ');
    field(b, 0, "850");
    field(b, 3, dfc);
    field(b, 11, "1");
    field(b, 12, "00");
    field(b, 14, "0A");
    field(b, 16, "Programme");
    field(b, 224, "260307");
    field(b, 230, "991231");
    field(b, 236, "00");
    field(b, 238, tnb);
    field(b, 243, "00003");
    field(b, 248, "001");
    field(b, 251, "40");
    field(b, 253, "23");
    field(b, 255, "1");
    field(b, 256, "00000000");
    field(b, 264, "10000000");
    field(b, 272, "1");
    field(b, 273, "1");
    field(b, 274, "GBR");
    field(b, 277, "Publisher");
    return b;
}
// Five digits with leading zeros fill the count field exactly, as the next field starts at 238 + 5
// = 243.
std::string gsi(int tnb, const std::string& dfc = "STL25.01") {
    char n[8];
    std::snprintf(n, sizeof n, "%05d", tnb);
    return gsi(std::string(n), dfc);
}

// The subtitle number goes low byte first, so 300 is stored as 0x2C, 0x01. Text is cut at the
// field size and padded with 0x8F, which the importer takes as the end of the text.
std::string tti(const Block& k) {
    std::string b(STL_TTI_BYTES, '\0');
    b[0] = 1;
    b[1] = char(k.sn & 0xFF), b[2] = char(k.sn >> 8);
    b[3] = char(k.ebn);
    b[4] = char(k.cs);
    for (int i = 0; i < 4; ++i) b[5 + i] = char(k.tci[i]), b[9 + i] = char(k.tco[i]);
    b[13] = 20, b[14] = 2, b[15] = char(k.cf);
    std::string t = k.text.substr(0, STL_TEXT_FIELD);
    t.resize(STL_TEXT_FIELD, '\x8F');
    b.replace(16, STL_TEXT_FIELD, t);
    return b;
}

// The count in the head is not derived from the blocks, which lets a test make the two disagree.
std::string stl(const std::string& head, const std::vector<Block>& blocks) {
    std::string f = head;
    for (const Block& k : blocks) f += tti(k);
    return f;
}

// Lasts one second. The end is written without a carry, so second must stay below 59 to give a
// valid time.
Block plain(int sn, const std::string& text, int second) {
    Block k;
    k.sn = sn;
    k.text = text;
    k.tci[2] = second;
    k.tco[2] = second + 1;
    return k;
}

// ---- a byte source over memory that counts what it gave ----
struct Memory {
    std::string bytes;
    size_t at = 0;
    // Hands out at most what is left, and 0 at the end, like fread. The position afterwards shows
    // how far the importer read.
    static size_t read(void* h, void* buffer, size_t count) {
        auto* m = static_cast<Memory*>(h);
        const size_t n = std::min(count, m->bytes.size() - m->at);
        std::memcpy(buffer, m->bytes.data() + m->at, n);
        m->at += n;
        return n;
    }
};

// The record callback has no context argument, so records land in a static list. SetUp empties it
// between tests; a test that imports repeatedly clears it itself where it counts records.
std::vector<StlSubtitleRecord>& got() {
    static std::vector<StlSubtitleRecord> v;
    return v;
}
int collect(const StlSubtitleRecord* r) {
    got().push_back(*r);
    return 1;
}
StlGsiRecord g_gsi;
int g_gsiCalls;
// SetUp resets the counter but not g_gsi, which may still hold an earlier header; the counter
// tells whether a new one was delivered.
void keepGsi(const StlGsiRecord* g) {
    g_gsi = *g;
    ++g_gsiCalls;
}

struct Stl : ::testing::Test {
    td_test::TempDir dir;
    void SetUp() override {
        got().clear();
        g_gsiCalls = 0;
        StlFreeSubtitleArray();
    }
    void TearDown() override {
        // Done here so that the allocation limit is lifted even when a failed ASSERT leaves a test
        // early; otherwise it would reach later tests.
        CgMemFailAtLeast(0);
        StlFreeSubtitleArray();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        // Binary mode keeps a 0x0A byte as it is on Windows. The temporary stream closes at the
        // end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    int importBytes(const std::string& bytes, size_t* consumed = nullptr) {
        Memory m{bytes};
        StlSource s{&m, Memory::read, nullptr};
        const int r = StlImportSource(&s, keepGsi, collect);
        if (consumed) *consumed = m.at;
        return r;
    }
};

std::string time(const int32_t* t) {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", t[0], t[1], t[2], t[3]);
    return b;
}

TEST_F(Stl, ExtensionDecidesWhetherTheFileIsRead) {
    const std::string bytes = stl(gsi(1), {plain(1, "One", 1)});
    struct Case {
        const char* name;
        int result;
    };
    // Case does not matter, but .stl must be the whole last extension: a file named just stl has
    // none.
    for (const Case& c : {Case{"a.STL", 1}, Case{"b.stl", 1}, Case{"c.Stl", 1}, Case{"d.txt", 0},
                          Case{"e.stl.txt", 0}, Case{"stl", 0}, Case{"f.stlx", 0}}) {
        got().clear();
        EXPECT_EQ(StlImportFile(write(c.name, bytes).c_str(), keepGsi, collect), c.result) << c.name;
        // The file holds one subtitle, so the expected result is also the expected number of
        // records.
        EXPECT_EQ(got().size(), size_t(c.result)) << c.name;
    }
    EXPECT_EQ(StlImportFile(dir.file("missing.stl").c_str(), keepGsi, collect), 0);
}

TEST_F(Stl, GsiFieldsWithinTheirWidths) {
    ASSERT_EQ(importBytes(stl(gsi(1), {plain(1, "x", 0)})), 1);
    ASSERT_EQ(g_gsiCalls, 1);
    EXPECT_EQ(g_gsi.CPN, 850);
    EXPECT_EQ(g_gsi.frameRate, 25);
    EXPECT_EQ(g_gsi.DSC, '1');
    EXPECT_EQ(g_gsi.LC, 10);
    // 9 letters and 23 blanks make 32 characters: trailing blanks are kept, and the text stops
    // there although more blanks follow in the block.
    EXPECT_EQ(std::string(g_gsi.OPT), std::string("Programme") + std::string(23, ' '));
    EXPECT_EQ(g_gsi.CD[0], 2026);
    EXPECT_EQ(g_gsi.CD[1], 3);
    EXPECT_EQ(g_gsi.RD[0], 1999);
    // The digits 00001 are followed directly by 00003, so a parser not held to five characters
    // would run on into the next field and get a far larger count.
    EXPECT_EQ(g_gsi.TNB, 1);
    EXPECT_EQ(g_gsi.TNS, 3);
    EXPECT_EQ(g_gsi.MNC, 40);
    // Offset 256 holds zeros and 264 holds 10000000, so reading the neighbouring field would show.
    EXPECT_EQ(time(g_gsi.TCF), "10:00:00:00");
    EXPECT_STREQ(g_gsi.CO, "GBR");
    EXPECT_EQ(std::string(g_gsi.PUB).substr(0, 9), "Publisher");
    // Frame rates that are not a number from 1 to 60 count as 25; year 00 is 2000.
    for (const char* dfc : {"STL30.01", "STLxx.01", "STL99.01", "STL00.01"}) {
        std::string head = gsi(1, dfc);
        field(head, 224, "000101");
        ASSERT_EQ(importBytes(stl(head, {plain(1, "x", 0)})), 1);
        // Of the four rates, 30 is in range and kept; xx, 99 and 00 fall back to 25.
        EXPECT_EQ(g_gsi.frameRate, dfc[3] == '3' ? 30 : 25) << dfc;
        EXPECT_EQ(g_gsi.CD[0], 2000);
    }
    // Two-digit years: 00-49 from 2000, 50-99 from 1900; a blank date stays 0.
    const struct {
        const char* cd;
        int year;
    } years[] = {{"490101", 2049}, {"500101", 1950}, {"      ", 0}};
    for (const auto& y : years) {
        std::string head = gsi(1, "STL25.01");
        field(head, 224, y.cd);
        ASSERT_EQ(importBytes(stl(head, {plain(1, "x", 0)})), 1);
        EXPECT_EQ(g_gsi.CD[0], y.year) << y.cd;
    }
}

TEST_F(Stl, ExtensionBlocksJoinIntoOneSubtitle) {
    Block a = plain(7, "first ", 0), b = a, c = a;
    // The blocks 0 and 1 say that more follows and 255 closes the subtitle. The header counts
    // blocks, so its 3 yields one record.
    a.ebn = 0, b.ebn = 1, c.ebn = 255;
    b.text = "second ";
    c.text = "third";
    ASSERT_EQ(importBytes(stl(gsi(3), {a, b, c})), 1);
    ASSERT_EQ(got().size(), 1u);
    EXPECT_STREQ(got()[0].text, "first second third");
    EXPECT_EQ(got()[0].SN, 7);
    // The raw text is that of the first block, not the joined one.
    EXPECT_STREQ(got()[0].rawText, "first ");
}

TEST_F(Stl, CumulativeSetsEndOneFrameBeforeTheNextMember) {
    struct Case {
        const char* dfc;
        int in[3][4];
        std::string out[3];
    };
    // In the second row the next member starts at 10:00:00:00, and one frame less borrows through
    // seconds, minutes and hours to 09:59:59:29 at 30 frames a second. At 25 the borrowed frame is
    // 24, as in the first row. In the third row a start of 00:00:00:00 has nothing before it, so
    // the end stays at zero.
    const Case cases[] = {
        {"STL25.01", {{10, 0, 0, 0}, {10, 0, 2, 0}, {10, 0, 4, 0}}, {"10:00:01:24", "10:00:03:24", "10:00:09:09"}},
        {"STL30.01", {{9, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 5}}, {"09:59:59:29", "10:00:00:04", "10:00:09:09"}},
        {"STL25.01", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}, {"00:00:00:00", "00:00:00:00", "10:00:09:09"}},
    };
    for (const Case& c : cases) {
        got().clear();
        std::vector<Block> set(3);
        const char* texts[] = {"A", "B", "C"};
        for (int m = 0; m < 3; ++m) {
            set[m].cs = m + 1;
            set[m].text = texts[m];
            std::memcpy(set[m].tci, c.in[m], sizeof set[m].tci);
            // The three members store the same end. Only the last may keep it, so 10:00:09:09 on
            // an earlier one would show that it was not adjusted.
            set[m].tco[0] = 10, set[m].tco[1] = 0, set[m].tco[2] = 9, set[m].tco[3] = 9;
        }
        // The subtitle after the set shows that the collected text is dropped once the member with
        // cs 3 is out; otherwise it would begin with A, B and C.
        ASSERT_EQ(importBytes(stl(gsi(4, c.dfc), {set[0], set[1], set[2], plain(9, "after", 20)})), 1);
        ASSERT_EQ(got().size(), 4u);
        for (int m = 0; m < 3; ++m) EXPECT_EQ(time(got()[m].TCO), c.out[m]) << c.dfc << " member " << m;
        EXPECT_STREQ(got()[0].text, "A");
        EXPECT_STREQ(got()[1].text, "A\r\nB");
        EXPECT_STREQ(got()[2].text, "A\r\nB\r\nC");
        EXPECT_STREQ(got()[3].text, "after");
    }
}

TEST_F(Stl, TextFieldCleanUp) {
    struct Case {
        std::string field, text;
    };
    // 0x8A becomes \r and \n by turns, so a pair makes one line break and single ones alternate.
    // The bytes 0x01 and 0 become blanks, 0x8F ends the text, and a field without it ends at its
    // full width. The first literal is split because C is a hexadecimal digit and would join the
    // escape before it.
    const Case cases[] = {
        {"AB\x8A\x8A" "C\x8F\x8F", "AB\r\nC"},
        {"\x01Hello", " Hello"},
        {std::string("a\0b", 3) + "\x8F\x01", "a b"},
        {"x\x8Ay\x8Az\x8A", "x\ry\nz\r"},
        {std::string(STL_TEXT_FIELD, 'q'), std::string(STL_TEXT_FIELD, 'q')},
        {"\xE9t\xE9\x8F", "\xE9t\xE9"},  // no code-table translation
    };
    for (const Case& c : cases) {
        got().clear();
        Block k = plain(1, "", 0);
        k.text = c.field;
        ASSERT_EQ(importBytes(stl(gsi(1), {k})), 1);
        ASSERT_EQ(got().size(), 1u);
        EXPECT_EQ(std::string(got()[0].text), c.text);
    }
}

TEST_F(Stl, CommentBlocksAreSkippedAndCounted) {
    Block note = plain(2, "a comment", 3);
    // A comment gives no record but uses up one of the blocks counted in the header, which is why
    // that says 3 for two subtitles.
    note.cf = 1;
    ASSERT_EQ(importBytes(stl(gsi(3), {plain(1, "one", 1), note, plain(3, "two", 5)})), 1);
    ASSERT_EQ(got().size(), 2u);
    EXPECT_STREQ(got()[0].text, "one");
    EXPECT_STREQ(got()[1].text, "two");
    EXPECT_EQ(got()[1].CF, 0);
    // A file whose counted blocks end on a comment is whole.
    got().clear();
    EXPECT_EQ(importBytes(stl(gsi(2), {plain(1, "one", 1), note})), 1);
    EXPECT_EQ(got().size(), 1u);
}

TEST_F(Stl, MalformedFilesNeverReadPastTheirBlocks) {
    // A short GSI block.
    EXPECT_EQ(importBytes(gsi(1).substr(0, STL_GSI_BYTES - 1)), 0);
    EXPECT_EQ(g_gsiCalls, 0);
    // A cut TTI block after two whole ones: those two stay delivered.
    std::string cut = stl(gsi(3), {plain(1, "one", 1), plain(2, "two", 2), plain(3, "three", 3)});
    // The third block loses 28 bytes. Records are handed over during reading, so the first two
    // arrive although the result is 0.
    cut.resize(cut.size() - 28);
    EXPECT_EQ(importBytes(cut), 0);
    ASSERT_EQ(got().size(), 2u);
    EXPECT_STREQ(got()[1].text, "two");
    // An extension chain longer than TNB counts: three blocks read, nothing delivered.
    got().clear();
    std::vector<Block> chain(5, plain(1, "part", 0));
    // Only the fifth block closes the chain, but the header counts 3. The chain is still open
    // there, so the import fails and two blocks stay unread.
    for (int i = 0; i < 4; ++i) chain[i].ebn = i;
    size_t consumed = 0;
    EXPECT_EQ(importBytes(stl(gsi(3), chain), &consumed), 0);
    EXPECT_EQ(consumed, size_t(STL_GSI_BYTES + 3 * STL_TTI_BYTES));
    EXPECT_TRUE(got().empty());
    // A TNB that is not digits counts no blocks.
    EXPECT_EQ(importBytes(stl(gsi("00a12"), {plain(1, "x", 0)}), &consumed), 1);
    // Just the header was read: a count of 0 is a successful import of nothing.
    EXPECT_EQ(consumed, size_t(STL_GSI_BYTES));
    EXPECT_TRUE(got().empty());
}

TEST_F(Stl, JoinedTextsStopAtTheRecordsSize) {
    std::vector<Block> chain(20, plain(1, std::string(STL_TEXT_FIELD, 'x'), 0));
    // The last block keeps 255 and closes the chain. The joined text is longer than the record can
    // hold and is cut with one place left for the terminator.
    for (int i = 0; i < 19; ++i) chain[i].ebn = i;
    ASSERT_EQ(importBytes(stl(gsi(20), chain)), 1);
    ASSERT_EQ(got().size(), 1u);
    EXPECT_EQ(std::strlen(got()[0].text), size_t(STL_TEXT_CHARS - 1));
    // A long cumulative set: every member's text ends inside the record.
    got().clear();
    std::vector<Block> set;
    for (int m = 0; m < 30; ++m) {
        Block k = plain(m, std::string(100, char('a' + m % 26)), m);
        // One set of 30 members. Uncut, the last would hold 30 * 100 letters and 29 line breaks of
        // two characters, 3058 in all.
        k.cs = m == 0 ? 1 : m == 29 ? 3 : 2;
        set.push_back(k);
    }
    ASSERT_EQ(importBytes(stl(gsi(30), set)), 1);
    ASSERT_EQ(got().size(), 30u);
    EXPECT_EQ(std::strlen(got()[29].text), size_t(STL_TEXT_CHARS - 1));
    EXPECT_EQ(std::string(got()[1].text), std::string(100, 'a') + "\r\n" + std::string(100, 'b'));
}

TEST_F(Stl, SubtitleArrayGrowsAndKeepsWhatItHoldsWhenItCannot) {
    std::vector<Block> many;
    for (int i = 0; i < 40; ++i) many.push_back(plain(i, "t" + std::to_string(i), i % 50));
    const std::string path = write("many.stl", stl(gsi(40), many));
    ASSERT_EQ(StlImportFile(path.c_str(), nullptr, StlAppendSubtitleRecord), 1);
    ASSERT_EQ(StlSubtitles().count, 40);
    EXPECT_STREQ(StlSubtitles().records[39].text, "t39");
    EXPECT_EQ(StlSubtitles().records[39].next, nullptr);
    // Growth fails past 16 records: the import ends with 0 and the first 16 stay.
    StlFreeSubtitleArray();
    // Requests the size of 17 records or more fail, so room for 16 is still granted and the next
    // growth is refused.
    CgMemFailAtLeast(17 * sizeof(StlSubtitleRecord));
    EXPECT_EQ(StlImportFile(path.c_str(), nullptr, StlAppendSubtitleRecord), 0);
    ASSERT_EQ(StlSubtitles().count, 16);
    EXPECT_STREQ(StlSubtitles().records[15].text, "t15");
    // The import command sets the count to 0 and imports again into the same array.
    CgMemFailAtLeast(0);
    // The storage is kept and only the count goes back, so the new import writes over the old 16
    // records and then has to grow.
    StlSubtitles().count = 0;
    ASSERT_EQ(StlImportFile(path.c_str(), nullptr, StlAppendSubtitleRecord), 1);
    EXPECT_EQ(StlSubtitles().count, 40);
}

#if !defined(_WIN32)
// An outside converter reads the same fixtures into SRT with the same count,
// texts and times.
TEST_F(Stl, OutsideConverterAgrees) {
    if (!pagetest::toolInstalled("ttconv")) GTEST_SKIP() << "ttconv is not installed (tools/setup installs it)";
    Block a = plain(2, "long ", 4), b = a, c = a;
    a.ebn = 0, b.ebn = 1, c.ebn = 255;
    b.text = "subtitle ";
    c.text = "here";
    const std::vector<std::vector<Block>> fixtures = {
        {plain(1, "Hello", 1), plain(2, "World", 3), plain(3, "Third one", 5)},
        {plain(1, "Before", 1), a, b, c},
    };
    for (const auto& blocks : fixtures) {
        got().clear();
        const std::string path = write("in.stl", stl(gsi(int(blocks.size())), blocks));
        ASSERT_EQ(StlImportFile(path.c_str(), nullptr, collect), 1);
        const std::string srtPath = dir.file("out.srt");
        // The converter's status is not checked, only whether a file appears, so the previous
        // fixture's output must be gone first.
        std::remove(srtPath.c_str());
        pagetest::shellOutput("ttconv convert -i '" + path + "' -o '" + srtPath + "' >/dev/null 2>&1");
        std::ifstream in(srtPath);
        ASSERT_TRUE(in.good()) << "ttconv wrote no file";
        std::vector<std::string> times, texts;
        std::string line, text;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The arrow marks a time line; the lines after it, up to an empty one, are the text.
            // They are joined without a break, which suits these one-line subtitles.
            if (line.find(" --> ") != std::string::npos) {
                times.push_back(line);
                text.clear();
                while (std::getline(in, line) && !line.empty() && line != "\r") text += line;
                texts.push_back(text);
            }
        }
        // Must end the test on a mismatch, since the loop below indexes times and texts by the
        // size of got().
        ASSERT_EQ(times.size(), got().size());
        for (size_t i = 0; i < got().size(); ++i) {
            const StlSubtitleRecord& r = got()[i];
            char want[64];
            // SRT times are in milliseconds, and a frame lasts 40 ms at 25 frames a second. The
            // factor fits the default rate of gsi() and not a fixture with another one.
            std::snprintf(want, sizeof want, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d", r.TCI[0], r.TCI[1],
                          r.TCI[2], r.TCI[3] * 40, r.TCO[0], r.TCO[1], r.TCO[2], r.TCO[3] * 40);
            EXPECT_EQ(times[i], want);
            EXPECT_EQ(texts[i], r.text);
        }
    }
}
#endif

}  // namespace
