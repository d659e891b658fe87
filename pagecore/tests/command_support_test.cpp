// The undo record's layout and its checks, the command-code table, the key
// mapping of vertical text, the text-file readers and the screen-page origin.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edit/command_support.h"
#include "edit/undo_record.h"
#include "engine_util.h"
#include "page_fixture.h"
#include "td_testsupport.h"

using namespace pagetest;

namespace {

// Builds an undo record from one page and restores it into another, then hands records with wrong
// sizes and counts to the same two readers. The key tests check a translation that remembers its
// last key and argument between calls. The text tests write their input to a temporary directory
// and free the buffers the readers hand back. The last tests set line positions and heights by
// hand and compare the origins and quotients worked out from them.
class UndoRecords : public PageTest {};

TEST_F(UndoRecords, ARecordHoldsClipboardPendingElementAndUsedBytesInOrder) {
    Page pg;
    pg.work->pendingGE.gCode = 0x5A;
    std::vector<uint8_t> clip(2 * UNDO_CLIP_ENTRY_BYTES);
    // Seven shares no factor with 256, so the 196 bytes all differ and a copy shifted by even one
    // byte fails the comparison.
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = uint8_t(i * 7);
    int32_t size = 0;
    auto* r = static_cast<uint8_t*>(UndoRecordBuild(pg.p, clip.data(), 2, &size));
    ASSERT_NE(r, nullptr);
    const int used = LayoutGetUsedBytes(pg.p);
    // The head takes 36 bytes and each clipboard entry 98, so with two entries the page starts at
    // byte 232.
    EXPECT_EQ(size, 36 + 2 * 98 + used);
    uint32_t count;
    std::memcpy(&count, r, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(r[4 + 1], 0x5A) << "the pending element sits at byte 4";
    EXPECT_EQ(std::memcmp(r + 36, clip.data(), clip.size()), 0);
    EXPECT_EQ(std::memcmp(r + 36 + clip.size(), pg.p, size_t(used)), 0);
    // The page part has no length field of its own. It is what the total size leaves after the
    // head and the entries: size - 36 - 2 * 98.
    EXPECT_EQ(UndoRecordPageBytes(r, size), used);

    // Restoring into another page brings all three parts back.
    Page other;
    // The target gets other values in the fields checked below, so that a match can only come from
    // the restore.
    other.p->pXPIXELS = 123;
    other.work->pendingGE.gCode = 0;
    uint8_t* buffer = nullptr;
    int32_t entries = 0;
    ASSERT_EQ(UndoRecordRestore(r, size, other.p, &buffer, &entries), 1);
    EXPECT_EQ(entries, 2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, clip.data(), clip.size()), 0);
    EXPECT_EQ(other.work->pendingGE.gCode, 0x5A);
    EXPECT_EQ(other.p->pXPIXELS, pg.p->pXPIXELS);
    // The restored clipboard is an allocation of its own, which the caller frees separately from
    // the record.
    CgMemFree(buffer);
    CgMemFree(r);
}

TEST_F(UndoRecords, RecordsWhosePartsDoNotFitAreRefusedAndChangeNothing) {
    Page pg;
    int32_t size = 0;
    auto* good = static_cast<uint8_t*>(UndoRecordBuild(pg.p, nullptr, 0, &size));
    ASSERT_NE(good, nullptr);
    // Room for the head, one entry, a whole page and one byte more. The full length is the case
    // just past the limit, and one byte less is the limit itself.
    std::vector<uint8_t> big(36 + 98 + LAYOUT_REC_BYTES + 1);
    struct Case {
        const char* name;
        uint32_t count;
        int64_t size;
    };
    // The huge count guards the multiplication: 98 * 0xFFFFFFFF wraps to -98 in 32 bits, which
    // would make the page part look 98 bytes longer instead of impossible.
    const Case cases[] = {
        {"a huge count", 0xFFFFFFFFu, size},
        // One entry more than leaves a header's bytes for the page.
        {"a count past the record", uint32_t((size - 36 - LAYOUT_HEADER_BYTES) / 98 + 1), size},
        {"a 40-byte record", 0, 40},
        {"shorter than its head", 0, 20},
        {"a page part one byte short of a header", 0, 36 + LAYOUT_HEADER_BYTES - 1},
        {"a page part one byte past a whole page", 1, int64_t(big.size())},
    };
    for (const Case& c : cases) {
        // The storage never falls below the 36-byte head, so a reader that looks at the count
        // before the size still stays inside the vector in the 20-byte case.
        std::vector<uint8_t> r(size_t(std::max<int64_t>(c.size, 36)));
        std::memcpy(r.data(), good, std::min<size_t>(r.size(), size_t(size)));
        std::memcpy(r.data(), &c.count, 4);
        EXPECT_EQ(UndoRecordPageBytes(r.data(), c.size), -1) << c.name;
        Page target;
        // These starting values (77, null and 5) must survive, because a refused restore may touch
        // neither the page nor either output.
        target.p->pXPIXELS = 77;
        uint8_t* buffer = nullptr;
        int32_t entries = 5;
        EXPECT_EQ(UndoRecordRestore(r.data(), c.size, target.p, &buffer, &entries), 0) << c.name;
        EXPECT_EQ(entries, 5) << c.name;
        EXPECT_EQ(buffer, nullptr) << c.name;
        EXPECT_EQ(target.p->pXPIXELS, 77) << c.name;
    }
    // The limits themselves are accepted.
    EXPECT_EQ(UndoRecordPageBytes(good, 36 + LAYOUT_HEADER_BYTES), LAYOUT_HEADER_BYTES);
    // With the count raised to 1, the size passed below is 36 + 98 + LAYOUT_REC_BYTES, which
    // leaves exactly one whole page.
    std::memcpy(big.data(), good, 36);
    const uint32_t one = 1;
    std::memcpy(big.data(), &one, 4);
    EXPECT_EQ(UndoRecordPageBytes(big.data(), int64_t(big.size()) - 1), LAYOUT_REC_BYTES);
    CgMemFree(good);
}

TEST_F(UndoRecords, NoMemoryForTheRecordGivesNone) {
    Page pg;
    // The limit is set after the page exists, so building the page is not subject to it. Every
    // record is at least as long as its 36-byte head and so meets the limit.
    CgMemFailAtLeast(36);
    int32_t size = -1;
    EXPECT_EQ(UndoRecordBuild(pg.p, nullptr, 0, &size), nullptr);
    // The size is written only on success, so a caller has to test the pointer and not the size.
    EXPECT_EQ(size, -1);
}

// ---- command codes and keys ----

TEST(CommandCodes, TheTableHoldsItsEntriesThenTheEnd) {
    // The end is recognised by a zero code, not a zero key, since key 0 is itself translated to
    // code 1 below.
    int n = 0;
    while (CommandCodeTable[n].code) ++n;
    EXPECT_EQ(n, COMMAND_CODE_ENTRIES);
    EXPECT_EQ(CommandCodeTable[n].key, 0);
    EXPECT_EQ(CommandCodeTable[n].argument, 0);
    struct Case {
        int32_t key, code, argument;
    };
    // Several keys share a code and differ only in the argument: 2009 and 2032 both give 3, with 8
    // and 31. A caller needs both results.
    const Case cases[] = {{2009, 3, 8},   {9232, -15, 31}, {2001, 2, 0},  {2008, 2, 7},   {2032, 3, 31},
                          {9001, -10, 0}, {9009, -13, 8},  {9108, -11, 7}, {9109, -14, 8}, {9201, -12, 0},
                          {1021, 7, 0},   {1143, 4, 0},    {0, 1, 0},     {-1, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(EditTranslateCommandCode(c.key), c.code) << c.key;
        EXPECT_EQ(EditLastCommandArgument(), c.argument) << c.key;
        // The remembered code is the key as passed in, not its translation: after 2009 it is 2009,
        // not 3.
        EXPECT_EQ(EditLastCommandCode(), c.key);
    }
    // A key not in the table comes back unchanged and is remembered.
    EditTranslateCommandCode(2010);
    EXPECT_EQ(EditTranslateCommandCode(5), 5);
    // The call with 2010 just before left another key behind, so a miss that failed to record its
    // key would show here.
    EXPECT_EQ(EditLastCommandCode(), 5);
    EXPECT_EQ(EditTranslateCommandCode(2033), 2033);
}

TEST(CommandCodes, VerticalTextTurnsExactlyTheSixteenArrowIds) {
    // Each group of four ids forms a closed ring, for example 37 to 40 to 39 to 38 and back to 37.
    // The mapping must therefore be applied once per key, as a second pass turns 37 into 39.
    const int32_t turned[][2] = {{37, 40},     {38, 37},     {39, 38},     {40, 39},     {2944, 2946}, {2945, 2947},
                                 {2946, 2945}, {2947, 2944}, {2955, 2970}, {2956, 2969}, {2969, 2955}, {2970, 2956},
                                 {2957, 2959}, {2958, 2960}, {2959, 2958}, {2960, 2957}};
    int changed = 0;
    // Counting over the whole range shows that no id outside the table is changed; the loop after
    // it checks where the sixteen go.
    for (int32_t id = 0; id < 10000; ++id) changed += EditMapVerticalKey(id) != id;
    EXPECT_EQ(changed, 16);
    for (const auto& t : turned) EXPECT_EQ(EditMapVerticalKey(t[0]), t[1]) << t[0];
    for (int32_t id : {2989, 2990, 2995, 2998, 2953, 2961}) EXPECT_EQ(EditMapVerticalKey(id), id);
}

// ---- text files ----

class TextFiles : public PageTest {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir.path() / name).string();
        // Binary mode keeps carriage returns as given. The stream is a temporary, so the file is
        // flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    td_test::TempDir dir;
};

size_t wideLength(const uint16_t* t) {
    size_t n = 0;
    while (t[n]) ++n;
    return n;
}

TEST_F(TextFiles, AWholeFileIsReadBelowTheLimitAndRefusedAtIt) {
    // Every fiftieth character is a line feed, the first at index 49; the others follow their
    // index through the alphabet. The text ends up 130,999 characters long.
    std::string text;
    while (text.size() < 130999) text += text.size() % 50 == 49 ? '\n' : char('a' + text.size() % 26);
    uint16_t* read = TextFileReadAll(write("under.txt", text).c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(wideLength(read), 130999u);
    EXPECT_EQ(read[0], 'a');
    EXPECT_EQ(read[49], '\n');
    CgMemFree(read);
    // One more character makes 131,000 and gives null, which callers can tell apart from the empty
    // text returned for a missing file.
    EXPECT_EQ(TextFileReadAll(write("at.txt", text + "z").c_str()), nullptr);
    // A file that cannot be opened is an empty text.
    uint16_t* none = TextFileReadAll((dir.path() / "missing.txt").string().c_str());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    CgMemFree(none);
    // Line ends become single line feeds.
    uint16_t* crlf = TextFileReadAll(write("crlf.txt", "ab\r\ncd\r\n").c_str());
    ASSERT_NE(crlf, nullptr);
    // Eight bytes on disk become six characters, as both carriage returns are dropped.
    EXPECT_EQ(wideLength(crlf), 6u);
    EXPECT_EQ(crlf[2], '\n');
    CgMemFree(crlf);
}

// Splits a table of zero-ended strings laid end to end. An empty string marks the end, so "one",
// "two" is stored as 4 + 4 bytes and a final zero.
std::vector<std::string> entriesOf(const uint8_t* table, int32_t length) {
    std::vector<std::string> out;
    int32_t at = 0;
    while (at < length && table[at]) {
        const std::string e(reinterpret_cast<const char*>(table + at));
        out.push_back(e);
        at += int32_t(e.size()) + 1;
    }
    return out;
}

TEST_F(TextFiles, NewsTableLinesBecomeEntries) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> entries;
    };
    // An empty line has to become a space, because an empty entry would read as the end of the
    // table and hide what follows. Long lines are split at 127 characters: 127 + 127 + 46 = 300.
    const Case cases[] = {
        {"an empty line keeps a space", "one\n\ntwo\n", {"one", " ", "two"}},
        {"carriage returns are cut", "one\r\ntwo\r\n", {"one", "two"}},
        {"a last line without its end", "one\nt", {"one", "t"}},
        {"a 300-character line", longLine + "\n",
         {std::string(127, 'x'), std::string(127, 'x'), std::string(46, 'x')}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        int32_t length = 0;
        uint8_t* table = NewsTableBuildFromFile(write("news.txt", c.bytes).c_str(), &length);
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(entriesOf(table, length), c.entries) << c.name;
        size_t bytes = 0;
        for (const std::string& e : c.entries) bytes += e.size() + 1;
        // The length counts each entry with its zero plus the closing zero, so "one", "two" gives
        // 9. A table without entries still has two zero bytes.
        EXPECT_EQ(length, c.entries.empty() ? 2 : int32_t(bytes + 1)) << c.name;
        EXPECT_EQ(table[length - 1], 0) << c.name;
        CgMemFree(table);
    }
    int32_t length = 0;
    uint8_t* none = NewsTableBuildFromFile((dir.path() / "missing.txt").string().c_str(), &length);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(none[0] | none[1], 0);
    CgMemFree(none);
}

TEST_F(TextFiles, ANewsTableStopsBeforeTheEntryThatReachesTheLimit) {
    std::string text;
    // The file comes to 132,000 bytes. The table builder shortens such input, where the whole-file
    // reader returns null.
    for (int i = 0; i < 1100; ++i) text += std::string(119, 'a' + i % 26) + "\n";  // 120 bytes an entry
    int32_t length = 0;
    uint8_t* table = NewsTableBuildFromFile(write("big.txt", text).c_str(), &length);
    ASSERT_NE(table, nullptr);
    const auto entries = entriesOf(table, length);
    EXPECT_EQ(entries.size(), 1091u);  // 1,092 entries would make 131,040 bytes
    // The 1,091 entries take 130,920 bytes, and the closing zero makes 130,921.
    EXPECT_LT(length, TEXT_FILE_LIMIT + 1);
    CgMemFree(table);
}

// ---- layers and screen pages ----

class ScreenPages : public PageTest {};

TEST_F(ScreenPages, TheOriginIsTheScreenPageOfTheFirstLineAtOrBelowTheTarget) {
    Page pg;
    LAYOUT_REC* p = pg.p;
    p->pYLINES = 100;
    ASSERT_NE(LayoutGetCurrentTE(p), nullptr);
    const int16_t bases[] = {40, 260, 530};
    LayoutGetTEByIndex(p, 0)->txBase = bases[0];
    for (int i = 1; i < 3; ++i) {
        // Each new element goes in after the previous one, so index i is the element just made
        // when its base is set.
        LayoutSetCurTE(p, LayoutGetTEByIndex(p, i - 1));
        ASSERT_NE(LayoutNewTEAfter(p, LayoutGetTEByIndex(p, i - 1), i - 1), nullptr);
        LayoutGetTEByIndex(p, i)->txBase = bases[i];
    }
    ASSERT_EQ(LayoutLastTEIndex(p), 2);
    const int32_t expected[][2] = {{1, 0}, {2, 200}, {3, 200}, {4, 500}, {6, 500}, {0, 0}, {99, 500}};
    for (const auto& e : expected) EXPECT_EQ(EditScreenPageOrigin(p, e[0]), e[1]) << e[0];
    // A zero height leaves no screen pages to count, and the answer is 0 for any page asked for.
    p->pYLINES = 0;
    EXPECT_EQ(EditScreenPageOrigin(p, 3), 0);
}

TEST_F(ScreenPages, TheFirstLayerBecomesCurrentAndHeightScales) {
    Page pg;
    pg.p->xLayer = 6;
    pg.p->pYLINES = 486;
    EditSelectFirstLayer(pg.p);
    EXPECT_EQ(pg.p->xLayer, 0);
    EXPECT_EQ(LayoutCurTE(pg.p), LayoutGetCurrentTE(pg.p));
    int32_t a = 0, b = 0;
    // The quotient is cut, not rounded: 486 / 128 is about 3.8 and gives 3, and 486 / 72 is 6.75
    // and gives 6.
    LayoutScaleByHeight(pg.p, 128, &a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    LayoutScaleByHeight(pg.p, 72, &a, &b);
    EXPECT_EQ(a, 6);
}

}  // namespace
