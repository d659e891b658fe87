// The EBU STL writer: GSI fields by their table, TTI text fields, counts, the file
// written beside its destination, and every file read back by the page engine's reader.
#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "stl_test_support.h"
#include "td_testsupport.h"

namespace {

// Fills the field with blanks and sets no terminator; the text must not be longer than width.
void SetText(char* field, size_t width, const char* text)
{
    memset(field, ' ', width);
    memcpy(field, text, strlen(text));
}

// Fields that pass the writer's checks. The tests start from these and change what they are about,
// so a refusal can be put down to that change.
StlGsiFields ValidFields()
{
    StlGsiFields g;
    StlInitGsiFields(&g);
    g.CPN = 437;
    g.frameRate = 25;
    g.CCT = 3;
    g.LC = 9;
    return g;
}

// Returns no bytes when the writer refuses, which the callers see as a wrong size. The list
// argument just decides whether subtitles are written at all: Next reads SubtitleList::Current(),
// so the list passed must be the current one. Without a list the result is the GSI block alone.
std::vector<uint8_t> WriteBlocks(const StlGsiFields& g, SubtitleList* list = nullptr)
{
    MemorySink m;
    if (!WriteStlStream(&m.sink, &g, list ? SubtitleList::Next : nullptr))
        m.bytes.clear();
    return m.bytes;
}

// A range past the end gives "(short)", so the comparison fails with a readable value instead of
// reading outside the bytes.
std::string At(const std::vector<uint8_t>& b, size_t offset, size_t count)
{
    return b.size() >= offset + count ? std::string(b.begin() + long(offset), b.begin() + long(offset + count))
                                      : std::string("(short)");
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::string& path, const std::string& content)
{
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TEST(StlWriter, GsiFieldsByTheirTable)
{
    struct {
        const char* what;
        std::function<void(StlGsiFields&)> set;
        int offset;
        // Compared over its own length, so "Evening " also checks the first blank after the title.
        // The language is in hex, 31 giving 1F; a date keeps two digits of the year, 12 March 2005
        // giving 050312; a date not set or a revision of 100 leaves blanks.
        std::string expected;
    } const cases[] = {
        {"code page", [](StlGsiFields&) {}, kGsiCPN, "437"},
        {"rate 25", [](StlGsiFields& g) { g.frameRate = 25; }, kGsiDFC, "STL25.01"},
        {"rate 30", [](StlGsiFields& g) { g.frameRate = 30; }, kGsiDFC, "STL30.01"},
        {"open subtitling, code table", [](StlGsiFields&) {}, kGsiDSC, "003"},
        {"language 9", [](StlGsiFields& g) { g.LC = 9; }, kGsiLC, "09"},
        {"language 31", [](StlGsiFields& g) { g.LC = 31; }, kGsiLC, "1F"},
        {"title unchanged", [](StlGsiFields& g) { SetText(g.OPT, 32, "Evening"); }, kGsiOPT, "Evening "},
        {"list reference", [](StlGsiFields& g) { SetText(g.SLR, 16, "REF"); }, kGsiSLR, "REF             "},
        {"12 March 2005", [](StlGsiFields& g) { g.CD[0] = 2005, g.CD[1] = 3, g.CD[2] = 12; }, kGsiCD, "050312"},
        {"31 December 1999", [](StlGsiFields& g) { g.RD[0] = 1999, g.RD[1] = 12, g.RD[2] = 31; }, kGsiRD, "991231"},
        {"1 January 2000", [](StlGsiFields& g) { g.CD[0] = 2000, g.CD[1] = 1, g.CD[2] = 1; }, kGsiCD, "000101"},
        {"2049", [](StlGsiFields& g) { g.CD[0] = 2049, g.CD[1] = 11, g.CD[2] = 30; }, kGsiCD, "491130"},
        {"no date", [](StlGsiFields&) {}, kGsiCD, "            "},
        {"revision 99", [](StlGsiFields& g) { g.RN = 99; }, kGsiRN, "99"},
        {"revision 100 left out", [](StlGsiFields& g) { g.RN = 100; }, kGsiRN, "  "},
        {"no subtitles", [](StlGsiFields&) {}, kGsiTNB, "0    0       "},
        {"rows and characters", [](StlGsiFields&) {}, kGsiMNC, "9906"},
        {"time code status 1", [](StlGsiFields& g) { g.TCS = 1; }, kGsiTCS, "1"},
        {"time code status other", [](StlGsiFields& g) { g.TCS = 2; }, kGsiTCS, "0"},
        {"no programme start", [](StlGsiFields&) {}, kGsiTCP, "        "},
        {"first in-cue", [](StlGsiFields& g) { g.TCF[0] = 1, g.TCF[1] = 10, g.TCF[2] = 2, g.TCF[3] = 10; },
         kGsiTCF, "01100210"},
        {"one disk", [](StlGsiFields&) {}, kGsiTND, "11"},
        {"editor", [](StlGsiFields& g) { SetText(g.PUB + 32, 32, "ED"); }, kGsiEN, "ED "},
        {"user area", [](StlGsiFields& g) { g.UDA[575] = 'U'; }, STL_GSI_BYTES - 1, "U"},
    };
    for (const auto& c : cases) {
        StlGsiFields g = ValidFields();
        c.set(g);
        const std::vector<uint8_t> b = WriteBlocks(g);
        ASSERT_EQ(b.size(), size_t(STL_GSI_BYTES)) << c.what;
        EXPECT_EQ(At(b, size_t(c.offset), c.expected.size()), c.expected) << c.what;
    }
}

TEST(StlWriter, ChecksRefuseTheBlock)
{
    // Values that their fields cannot hold, such as a code page of 1000 in three digits or a
    // language of 256 in two hex digits, as well as negative ones and a rate of 24.
    const std::function<void(StlGsiFields&)> refused[] = {
        [](StlGsiFields& g) { g.frameRate = 24; }, [](StlGsiFields& g) { g.CPN = 1000; },
        [](StlGsiFields& g) { g.CPN = -1; },       [](StlGsiFields& g) { g.CCT = -1; },
        [](StlGsiFields& g) { g.LC = -1; },        [](StlGsiFields& g) { g.LC = 256; },
    };
    for (const auto& set : refused) {
        StlGsiFields g = ValidFields();
        set(g);
        MemorySink m;
        EXPECT_EQ(WriteStlGsiBlock(&m.sink, &g), 0);
        // The checks come before the first write, so a refused block leaves no partial output.
        EXPECT_TRUE(m.bytes.empty());
    }
}

TEST(StlWriter, CountsClippedToTheirFields)
{
    struct {
        const char* what;
        int groups, perGroup;
        // Two counts of five characters and a group count of three, left-aligned. 1,200 groups are
        // clipped to 999 in the last, and a single group leaves it blank.
        std::string counts;
    } const cases[] = {
        {"ten of one group", 1, 10, "10   10      "},
        {"groups 1 and 2", 2, 1, "2    2    2  "},
        {"1,200 groups", 1200, 1, "1200 1200 999"},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        // Numbers run on across the groups and do not restart, so at the end this is also the
        // total of subtitles.
        int number = 0;
        for (int g = 1; g <= c.groups; ++g)
            for (int k = 0; k < c.perGroup; ++k)
                list.Add(g, ++number, "x");
        const std::vector<uint8_t> b = WriteBlocks(ValidFields(), &list);
        EXPECT_EQ(At(b, kGsiTNB, kGsiCountChars), c.counts) << c.what;
        EXPECT_EQ(At(b, kGsiMNC, 2), "99") << c.what;
        const ReadBack r(b);
        EXPECT_EQ(r.result, 1) << c.what;
        // A clipped group count does not shorten the reading: all 1,200 subtitles still come back.
        EXPECT_EQ(int(r.subtitles.size()), number) << c.what;
    }
}

TEST(StlWriter, TextFieldFillerAndBreakPairs)
{
    const std::string pair = "\x8A\x8A";
    struct {
        const char* what;
        std::string text;
        // Bytes of the text that reach the field of 112; the rest must be 8F. A pair starting at
        // 110 fills the field exactly and pushes out the B. One starting at 111 would be split, so
        // both its bytes go and 111 are kept, while a single break in that place stays.
        size_t kept;
    } const cases[] = {
        {"five characters", "HELLO", 5},
        {"cut at the field", std::string(130, 'A'), 112},
        {"a pair that fits", std::string(110, 'A') + pair + "B", 112},
        {"a pair across the cut is left out", std::string(111, 'A') + pair + "B", 111},
        {"a lone break at the end of the field", std::string(111, 'A') + "\x8A", 112},
    };
    for (const auto& c : cases) {
        SubtitleList list;
        list.Add(1, 1, c.text);
        const std::vector<uint8_t> b = WriteBlocks(ValidFields(), &list);
        ASSERT_EQ(b.size(), size_t(STL_GSI_BYTES + STL_TTI_BYTES)) << c.what;
        const std::string field = At(b, size_t(STL_GSI_BYTES) + kTtiTF, STL_TEXT_FIELD);
        EXPECT_EQ(field.substr(0, c.kept), c.text.substr(0, c.kept)) << c.what;
        EXPECT_EQ(field.substr(c.kept), std::string(STL_TEXT_FIELD - c.kept, '\x8F')) << c.what;
    }
}

TEST(StlWriter, BlocksReadBackThroughTheReader)
{
    StlGsiFields g = ValidFields();
    g.CD[0] = 2000, g.CD[1] = 1, g.CD[2] = 1;
    g.RD[0] = 1999, g.RD[1] = 12, g.RD[2] = 31;
    SubtitleList list;
    // The literal is split before AGAIN because its A would otherwise be read as part of the hex
    // escape. The reference a is filled in completely before the second Add, which may move the
    // records.
    StlSubtitleRecord& a = list.Add(3, 1, "HELLO\x8A\x8AWORLD\x8A\x8A" "AGAIN");
    a.CS = 0;
    a.TCI[0] = 10, a.TCI[1] = 0, a.TCI[2] = 2, a.TCI[3] = 24;
    a.TCO[0] = 10, a.TCO[1] = 0, a.TCO[2] = 4, a.TCO[3] = 0;
    a.VP = 20, a.JC = 2, a.CF = 0;
    StlSubtitleRecord& b = list.Add(4, 2, "ONE LINE");
    b.CS = b.VP = b.JC = b.CF = 0;
    for (int k = 0; k < 4; ++k)
        b.TCI[k] = b.TCO[k] = 0;
    const ReadBack r(WriteBlocks(g, &list));
    ASSERT_EQ(r.result, 1);
    // The file holds just two digits of each year, so the reader has to restore the century: 00
    // becomes 2000 and 99 becomes 1999.
    EXPECT_EQ(r.gsi.CD[0], 2000);
    EXPECT_EQ(r.gsi.RD[0], 1999);
    EXPECT_EQ(r.gsi.frameRate, 25);
    EXPECT_EQ(r.gsi.TNB, 2);
    EXPECT_EQ(r.gsi.TNS, 2);
    // Groups 3 and 4 give 2, the number of groups and not the highest group number.
    EXPECT_EQ(r.gsi.TNG, 2);
    ASSERT_EQ(r.subtitles.size(), 2u);
    EXPECT_STREQ(r.subtitles[0].text, "HELLO\r\nWORLD\r\nAGAIN");
    EXPECT_EQ(r.subtitles[0].SGN, 3);
    EXPECT_EQ(r.subtitles[0].TCI[2], 2);
    EXPECT_EQ(r.subtitles[0].TCI[3], 24);
    EXPECT_EQ(r.subtitles[0].TCO[2], 4);
    EXPECT_EQ(r.subtitles[0].VP, 20);
    EXPECT_EQ(r.subtitles[0].JC, 2);
    EXPECT_STREQ(r.subtitles[1].text, "ONE LINE");
    EXPECT_EQ(r.subtitles[1].SN, 2);
}

namespace {

// The installed file with its writes failing after a number of them.
int g_writesLeft = -1;
// The real sink of the file being written and the operations that were installed before; the
// counting functions pass their calls on to these.
StlSink g_inner;
StlFileOps g_base;
// The write that finds the count at 0 fails, and those after it pass again because the count goes
// on below zero. Starting at -1 nothing fails. CountedWriteAt uses the same count, so both kinds
// of write are numbered in one sequence.
int CountedWrite(void* h, const void* d, size_t n) { return g_writesLeft-- == 0 ? 0 : g_inner.write(h, d, n); }
int CountedWriteAt(void* h, uint32_t o, const void* d, size_t n)
{
    return g_writesLeft-- == 0 ? 0 : g_inner.writeAt(h, o, d, n);
}
int FailingCreate(const char* path, StlSink* sink)
{
    if (!g_base.create(path, sink))
        return 0;
    // The real functions are saved before they are replaced. The rest of the sink stays as create
    // filled it, so the installed commit and discard can still work with it.
    g_inner = *sink;
    sink->write = CountedWrite;
    sink->writeAt = CountedWriteAt;
    return 1;
}
// Forwarded through functions because g_base gets its value while a test runs, after kFailing has
// been set up.
int PassCommit(StlSink* sink, const char* path) { return g_base.commit(sink, path); }
void PassDiscard(StlSink* sink) { g_base.discard(sink); }
const StlFileOps kFailing = {FailingCreate, PassCommit, PassDiscard};

// Installs the failing operations for its lifetime. The previous ones are known only from the
// return value of StlSetFileOps, so g_base is filled after the switch and before any file is
// created.
struct FailingFile {
    const StlFileOps* before;
    explicit FailingFile(int writes)
    {
        g_writesLeft = writes;
        before = StlSetFileOps(&kFailing);
        g_base = *before;
    }
    ~FailingFile() { StlSetFileOps(before); }
};

}  // namespace

TEST(StlWriter, FileReplacesItsDestinationOnlyWhenComplete)
{
    td_test::TempDir dir;
    const std::string path = dir.file("roll.stl");
    PutFile(path, "previous file");
    SubtitleList list;
    list.Add(1, 1, "HELLO");
    list.Add(1, 2, "WORLD");

    StlGsiFields bad = ValidFields();
    bad.frameRate = 24;
    // A refused write must not take subtitles from the list: it is not rewound before the good
    // write below, which still expects both.
    EXPECT_EQ(WriteStlFile(path.c_str(), &bad, SubtitleList::Next), 0);
    EXPECT_EQ(FileBytes(path), std::vector<uint8_t>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_EQ(WriteStlFile("", &bad, SubtitleList::Next), 0);
    EXPECT_EQ(WriteStlFile(nullptr, &bad, SubtitleList::Next), 0);

    const StlGsiFields good = ValidFields();
    ASSERT_EQ(WriteStlFile(path.c_str(), &good, SubtitleList::Next), 1);
    const std::vector<uint8_t> written = FileBytes(path);
    EXPECT_EQ(written.size(), size_t(STL_GSI_BYTES + 2 * STL_TTI_BYTES));
    EXPECT_EQ(ReadBack(written).subtitles.size(), 2u);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A block that cannot be written, and counts that cannot be: the file written
    // before stays as it was.
    for (int writes : {1, 3}) {
        // The header is the first write. With 1 it passes and the first subtitle block fails; with
        // 3 the header and both subtitles pass and the counts fail. The destructor puts the real
        // operations back after each round.
        FailingFile failing(writes);
        // The write before used up the list. Without the rewind no subtitle would follow the
        // header, and the chosen write might not be reached.
        list.next = 0;
        EXPECT_EQ(WriteStlFile(path.c_str(), &good, SubtitleList::Next), 0) << writes;
        EXPECT_EQ(FileBytes(path), written) << writes;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << writes;
    }
}
