// The title files the program writes: the record of a line, the QCG file around it,
// records of the shared block checked against the block, the names of a block's
// title files by host type and the chosen export name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostlink/core/host_block.h"
#include "hostlink/core/title_export.h"

namespace {

// Checks the title file and shared block formats byte by byte, with small inputs built in memory
// and no window or disk. A Line supplies the parts of one title; they go through
// BuildTitleFileRecord into a record, and qcg() sends that record on through WriteQcgFile into a
// byte vector whose words are read back at fixed offsets. The block tests start from one good
// block and spoil a single field for each case. The naming tests keep their state in a Naming
// object, whose titles have to be asked for in order from 0, because each answer can add to the
// list the next one extends.
uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Growing the buffer fills the gap with zeros, so a field that a test doesn't set reads as 0.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

// Owns the bytes that parts() only points at, so a Line has to outlive the TitleFileParts taken
// from it. The fill value of the page, 0x11, differs from those the tests give the other parts,
// which makes a part in the wrong place show up.
struct Line {
    std::vector<uint8_t> page = std::vector<uint8_t>(HOST_PAGE_RECORD_BYTES, 0x11);
    std::vector<uint8_t> a, b, thumb, c, rendered;
    TitleFileParts parts() const {
        TitleFileParts p;
        auto set = [](const std::vector<uint8_t>& v, const void** data, size_t* size) {
            // An empty vector leaves the pointer and size as TitleFileParts sets them, which is
            // how a test says that a part is absent.
            if (v.empty()) return;
            *data = v.data();
            *size = v.size();
        };
        set(page, &p.page, &p.pageSize);
        set(a, &p.blockA, &p.blockASize);
        set(b, &p.blockB, &p.blockBSize);
        set(thumb, &p.thumbnail, &p.thumbnailSize);
        set(c, &p.blockC, &p.blockCSize);
        set(rendered, &p.rendered, &p.renderedSize);
        return p;
    }
};

std::vector<uint8_t> qcg(const Line& line, uint32_t type, const std::vector<uint8_t>* script) {
    std::vector<uint8_t> record, file;
    EXPECT_TRUE(BuildTitleFileRecord(line.parts(), type, &record));
    VectorSink sink(&file);
    // The arguments come back at fixed places in the file: 250 at offset 12, the type at 20, 486
    // at 32 and 720 at 36. The width is passed before the height but stored after it.
    const TitleFileHeader h = MakeTitleFileHeader(TITLE_FILE_MAGIC, 250, 0, type, 720, 486);
    // A null script and an empty one are different requests, so the flag is taken from the pointer
    // and not from the length.
    EXPECT_TRUE(WriteQcgFile(sink, h, record.data(), record.size(), script != nullptr,
                             script ? script->data() : nullptr, script ? script->size() : 0));
    return file;
}

// A sink that takes only so many bytes.
class ShortSink final : public ByteSink {
public:
    explicit ShortSink(size_t room) : m_room(room) {}
    bool Write(const void*, size_t size) override {
        // A write that doesn't fit is refused whole and uses up no room: with 10 bytes left, 11
        // fail and a later write of 10 still passes.
        if (size > m_room) return false;
        m_room -= size;
        return true;
    }

private:
    size_t m_room;
};

}  // namespace

// The flags tell which blocks sit inside the page part: 2 for the first, 4 for the second, so both
// give 6. The thumbnail, the third block and the rendered still have no flag; their lengths in the
// record header are enough.
TEST(TitleFileRecord, PartsFollowTheHeaderInOrderWithTheirLengths) {
    struct Case {
        const char* what;
        size_t a, b, thumb, c, rendered;
        uint32_t flags;
    } cases[] = {
        {"a bare page", 0, 0, 0, 0, 0, 0},
        {"the first block", 10, 0, 0, 0, 0, 2},
        {"the second block alone", 0, 7, 0, 0, 0, 4},
        {"every part", 10, 7, 30, 5, 40, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Line line;
        line.a.assign(k.a, 0xA1);
        line.b.assign(k.b, 0xB2);
        line.thumb.assign(k.thumb, 0x7E);
        line.c.assign(k.c, 0xC3);
        line.rendered.assign(k.rendered, 0x5D);
        std::vector<uint8_t> r;
        ASSERT_TRUE(BuildTitleFileRecord(line.parts(), 2, &r));
        // Each block inside the page part is followed by its own 4-byte length, and an absent
        // block has no length word either. With blocks of 10 and 7 bytes the part is the page plus
        // 14 plus 11, and the whole record is 32 + page + 25 + 30 + 5 + 40 bytes.
        const size_t pagePart = HOST_PAGE_RECORD_BYTES + (k.a ? k.a + 4 : 0) + (k.b ? k.b + 4 : 0);
        EXPECT_EQ(r.size(), 32 + pagePart + k.thumb + k.c + k.rendered);
        EXPECT_EQ(word(r, 0), 32u);
        EXPECT_EQ(word(r, 4), 0u);  // no host value in files
        EXPECT_EQ(word(r, 8), k.flags);
        EXPECT_EQ(word(r, 12), pagePart);
        EXPECT_EQ(word(r, 16), 2u);
        EXPECT_EQ(word(r, 20), k.thumb);
        EXPECT_EQ(word(r, 24), k.c);
        EXPECT_EQ(word(r, 28), k.rendered);
        // The page part splits back into the page and its blocks as a reader finds them.
        PagePartSplit split;
        ASSERT_TRUE(SplitPagePart(r.data() + 32, pagePart, k.flags, HOST_PAGE_RECORD_BYTES, &split));
        EXPECT_EQ(split.pageLength, size_t(HOST_PAGE_RECORD_BYTES));
        EXPECT_EQ(split.block1Length, k.a);
        EXPECT_EQ(split.block2Length, k.b);
        // With no second block there is no byte to look at, so the check depends on its length.
        if (k.b) EXPECT_EQ(split.block2[0], 0xB2);
        // The rendered still comes last, so its first byte is found only if all the lengths before
        // it add up.
        if (k.rendered) EXPECT_EQ(r[32 + pagePart + k.thumb + k.c], 0x5D);
    }
}

// The flagged blocks live inside the page part, so without a page the 8 bytes of the first block
// go and its flag stays clear. The third block lies outside the page part and is still written,
// which gives 32 + 3 bytes.
TEST(TitleFileRecord, BlocksWithoutAPageAreLeftOut) {
    Line line;
    line.page.clear();
    line.a.assign(8, 1);
    line.c.assign(3, 2);
    std::vector<uint8_t> r;
    ASSERT_TRUE(BuildTitleFileRecord(line.parts(), 0, &r));
    EXPECT_EQ(r.size(), 32u + 3);
    EXPECT_EQ(word(r, 8), 0u);
    EXPECT_EQ(word(r, 12), 0u);
}

TEST(QcgFile, HeaderRecordAndPageScript) {
    Line line;
    line.thumb.assign(12, 9);
    line.c.assign(4, 8);
    line.rendered.assign(20, 0x44);
    const std::vector<uint8_t> script = {'K', 'W', 'M', '\n'};
    {
        SCOPED_TRACE("no page script: zeros at 40 and 44");
        const std::vector<uint8_t> f = qcg(line, 1, nullptr);
        EXPECT_EQ(word(f, 0), TITLE_FILE_MAGIC);
        EXPECT_EQ(word(f, 12), 250u);
        EXPECT_EQ(word(f, 20), 1u);
        EXPECT_EQ(word(f, 32), 486u);
        EXPECT_EQ(word(f, 36), 720u);
        EXPECT_EQ(word(f, 40), 0u);
        EXPECT_EQ(word(f, 44), 0u);
        // The record starts right behind the 144-byte file header, and its first word is its own
        // header size. The page therefore begins at 144 + 32 = 176.
        EXPECT_EQ(word(f, 144), 32u);
        // The rendered still where the link library looks for it.
        EXPECT_EQ(f.size(), 176u + HOST_PAGE_RECORD_BYTES + 12 + 4 + 20);
        EXPECT_EQ(f[176 + HOST_PAGE_RECORD_BYTES + 12 + 4], 0x44);
    }
    {
        SCOPED_TRACE("the script behind the record, its offset and length in the header");
        const std::vector<uint8_t> f = qcg(line, 1, &script);
        // The script goes behind the last part of the record: 176 + page + 12 + 4 + 20. The header
        // keeps its length at 40 and this offset at 44.
        const size_t at = 176 + HOST_PAGE_RECORD_BYTES + 12 + 4 + 20;
        EXPECT_EQ(word(f, 40), script.size());
        EXPECT_EQ(word(f, 44), at);
        ASSERT_EQ(f.size(), at + script.size());
        EXPECT_EQ(std::memcmp(f.data() + at, script.data(), script.size()), 0);
    }
}

TEST(QcgFile, AFullSinkReportsTheFailure) {
    Line line;
    std::vector<uint8_t> record;
    ASSERT_TRUE(BuildTitleFileRecord(line.parts(), 0, &record));
    const TitleFileHeader h = MakeTitleFileHeader(TITLE_FILE_MAGIC, 0, 0, 0, 720, 486);
    // Room for the file header and half the record, so the failure comes after some bytes could
    // already have been taken.
    ShortSink half(144 + record.size() / 2);
    EXPECT_FALSE(WriteQcgFile(half, h, record.data(), record.size(), false, nullptr, 0));
    // Exactly enough room: a single byte written beyond header and record would make this fail.
    ShortSink whole(144 + record.size());
    EXPECT_TRUE(WriteQcgFile(whole, h, record.data(), record.size(), false, nullptr, 0));
}

TEST(BlockRecords, EntriesAndRecordsAreCheckedAgainstTheBlock) {
    // Two titles: one record of a bare header with a 300-byte text part, one absent.
    std::vector<uint8_t> block(92 + 24, 0);
    put(block, 0, HOST_BLOCK_OUT_MAGIC);
    put(block, 4, 2);
    const size_t at = block.size();
    put(block, 92, uint32_t(at));
    block.resize(at + 32 + 300);
    put(block, at, 32);
    put(block, at + 24, 300);

    BlockRecord r;
    EXPECT_EQ(BlockTitleCount(block.data(), block.size()), 2u);
    ASSERT_EQ(ReadBlockRecord(block.data(), block.size(), 0, &r), kBlockRecordOk);
    EXPECT_EQ(r.size, 332u);
    // The name takes the last 260 bytes of the text part: 332 - 260 = 72 from the start of the
    // record.
    EXPECT_EQ(NewTitleNameOffset(r), 32u + 300 - 260);
    EXPECT_EQ(ReadBlockRecord(block.data(), block.size(), 1, &r), kBlockRecordAbsent);
    EXPECT_EQ(ReadBlockRecord(block.data(), block.size(), 2, &r), kBlockRecordBad);  // past the block's count

    // The good block is 448 bytes long with its record at 116. A text of 301 ends at 449, one byte
    // too far. A rendered length of 0xFFFFFFF0 added to 332 in 32 bits gives 316, which would seem
    // to fit. An entry of 432 leaves 16 bytes for a 32-byte header.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } bad[] = {
        {"a text part past the block's end", at + 24, 301},
        {"a rendered length that wraps 32 bits with the rest", at + 28, 0xFFFFFFF0u},
        {"a header size other than 32", at, 40},
        {"an entry past the block", 92, uint32_t(block.size() - 16)},
    };
    for (const Case& k : bad) {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> b = block;
        put(b, k.at, k.value);
        EXPECT_EQ(ReadBlockRecord(b.data(), b.size(), 0, &r), kBlockRecordBad);
    }
    {
        SCOPED_TRACE("a count larger than the entries that fit");
        std::vector<uint8_t> b(92 + 12, 0);
        // The block is 104 bytes, so (104 - 92) / 12 = 1 entry fits whatever count is written. The
        // magic is left at 0 here, so the count doesn't depend on it.
        put(b, 4, 1000);
        EXPECT_EQ(BlockTitleCount(b.data(), b.size()), 1u);
    }
    {
        SCOPED_TRACE("a short text part has no room for a name");
        std::vector<uint8_t> b = block;
        // One byte short of the 260 a name needs. The record itself stays valid, and offset 0
        // stands for no name, since a real one can't lie inside the record header.
        put(b, at + 24, 259);
        ASSERT_EQ(ReadBlockRecord(b.data(), b.size(), 0, &r), kBlockRecordOk);
        EXPECT_EQ(NewTitleNameOffset(r), 0u);
    }
}

namespace {

struct Prompt {
    std::string answer;
    int asked = 0;
    // An empty answer plays the user's cancel. The count goes up first, so cancelled questions are
    // counted too.
    static bool call(void* context, std::string* name) {
        auto* p = static_cast<Prompt*>(context);
        ++p->asked;
        if (p->answer.empty()) return false;
        *name = p->answer;
        return true;
    }
};

// The BlockNaming inside points at the received names and the prompt of the same object, so a copy
// would go on using the original's. Tests build one in place and don't copy it.
struct Naming {
    ReceivedNames received;
    Prompt prompt;
    BlockNaming n;
    Naming(int host, int count, const std::string& names, bool newTitle = false) {
        if (!names.empty()) received.Assign(names.c_str(), names.size());
        n.hostType = host;
        n.count = count;
        n.newTitle = newTitle;
        n.programDir = "C:\\prog\\";
        n.received = &received;
        n.prompt = Prompt::call;
        n.context = &prompt;
    }
    // Every title's name ("-" for none, "!" for a cancel) joined by spaces.
    std::string run() {
        std::string out;
        for (int i = 0; i < n.count; ++i) {
            std::string name;
            bool into = false;
            const BlockNameResult r = BlockTitleName(n, i, &name, &into);
            out += (i ? " " : "") + (r == kNameWrite ? name : r == kNameSkip ? "-" : "!");
            // A cancel ends the whole block and not just this title, so no later title is asked
            // for.
            if (r == kNameCancelled) break;
        }
        return out;
    }
};

}  // namespace

TEST(BlockTitleNames, ByHostType) {
    // Names in a list are joined by '*'. For host 18 a new title of two renames Show_01.qcg to
    // show_0.qcg and show_1.qcg, with the title's index behind the underscore and in lower case,
    // while a single title keeps its name as received. A list begins with '*' when the name was
    // received and without one when it was prompted.
    struct Case {
        const char* what;
        int host, count;
        std::string received;
        bool newTitle;
        std::string path, prompt, names, list;
    } cases[] = {
        {"host 5: the received name, the list the last name", 5, 2, "a.qcg", false, "", "", "a.qcg a.qcg", "a.qcg"},
        {"host 12 without names: numbered", 12, 2, "", false, "", "", "0.QCG 1.QCG", "1.QCG"},
        {"host 5 with the take file", 5, 1, "a.qcg", false, "take.qcg", "", "take.qcg", "take.qcg"},
        {"host 15 with names: each its own", 15, 2, "x.qcg*y.qcg", false, "", "", "x.qcg y.qcg", "x.qcg*y.qcg"},
        {"host 18 without a new title", 18, 2, "", false, "", "", "0.QCG 1.QCG", "0.QCG*1.QCG"},
        {"host 18, a new title of two", 18, 2, "Show_01.qcg", true, "", "", "show_0.qcg show_1.qcg",
         "*show_0.qcg*show_1.qcg"},
        {"host 18, a new title of one", 18, 1, "Show_01.qcg", true, "", "", "Show_01.qcg", "*Show_01.qcg"},
        {"host 18, a new title without a name asks", 18, 1, "", true, "", "asked.qcg", "asked.qcg", "asked.qcg"},
        {"host 18, the prompt cancelled", 18, 2, "", true, "", "", "!", ""},
        {"host 10 without a new title or name: no file", 10, 1, "", false, "", "", "-", ""},
        {"host 10, a new title asks", 10, 1, "", true, "", "n.qcg", "n.qcg", ""},
        {"host 20 without its path: no file", 20, 1, "", false, "", "", "-", ""},
        {"host 7: numbered in the program folder", 7, 2, "", false, "", "", "C:\\prog\\QCG00000.QCG C:\\prog\\QCG00001.QCG",
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Naming n(k.host, k.count, k.received, k.newTitle);
        n.n.path = k.path;
        n.prompt.answer = k.prompt;
        EXPECT_EQ(n.run(), k.names);
        // The list is built up by the calls in run(), so it can be checked only after them.
        EXPECT_EQ(n.n.list, k.list);
    }
}

// The first title takes the answer as typed, and the second is derived from it as clip_1.qcg. The
// answer is stored among the received names, which is why the prompt is asked once for two titles.
TEST(BlockTitleNames, APromptedNameBecomesTheReceivedName) {
    Naming n(18, 2, "", true);
    n.prompt.answer = "Clip_7.qcg";
    EXPECT_EQ(n.run(), "Clip_7.qcg clip_1.qcg");
    EXPECT_EQ(n.prompt.asked, 1);
    ASSERT_NE(n.received.Name(0), nullptr);
    EXPECT_STREQ(n.received.Name(0), "Clip_7.qcg");
    EXPECT_EQ(n.n.list, "Clip_7.qcg*clip_1.qcg");
}

TEST(BlockTitleNames, HostTenWritesThePromptedNameIntoTheBlock) {
    Naming n(10, 1, "", true);
    n.prompt.answer = "new.qcg";
    std::string name;
    bool into = false;
    EXPECT_EQ(BlockTitleName(n.n, 0, &name, &into), kNameWrite);
    EXPECT_TRUE(into);
    Naming named(10, 1, "have.qcg", true);
    EXPECT_EQ(BlockTitleName(named.n, 0, &name, &into), kNameWrite);
    // The flag is still true from the call above, so this also proves that the function clears it
    // when the name was received.
    EXPECT_FALSE(into);
    EXPECT_EQ(name, "have.qcg");
}

TEST(ExportTitleName, LowerCasedWithTheExtension) {
    // Only the last extension is replaced: a.b.c becomes a.b.cgr. my.qcg.old is expected back
    // whole, although it ends in .old.
    struct Case {
        const char* chosen;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"C:\\T\\Title.txt", "qcg", "c:\\t\\title.qcg"},
        {"title", "qcg", "title.qcg"},
        {"my.qcg.old", "qcg", "my.qcg.old"},
        {"Show.CGR", "cgr", "show.cgr"},
        {"a.b.c", "cgr", "a.b.cgr"},
    };
    for (const Case& k : cases) EXPECT_EQ(ExportTitleName(k.chosen, k.extension), k.expected) << k.chosen;
    // WithExtension takes the dot as part of the extension and keeps its case. A name without an
    // extension comes back unchanged instead of getting one.
    EXPECT_EQ(WithExtension("c:\\t\\title.qcg", ".KSF"), "c:\\t\\title.KSF");
    EXPECT_EQ(WithExtension("noext", ".KSF"), "noext");
}
