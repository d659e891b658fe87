// The host link's platform-free part: title records and the program's block, the
// host's block read against its real size, backgrounds, name lists and the
// protocol's decisions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostlink/core/host_block.h"
#include "hostlink/core/host_protocol.h"
#include "hostlink/core/name_lists.h"
#include "hostlink/core/title_records.h"

namespace {

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

// A title with a page of the page record's size and the parts the case asks for.
struct Title {
    std::vector<uint8_t> page = std::vector<uint8_t>(HOST_PAGE_RECORD_BYTES, 0x11);
    std::vector<uint8_t> block1, block2, thumb, textBlock, rendered;
    std::string text;
    bool hasText = false, newRoom = false;
    TitleSource source() const {
        TitleSource s;
        s.hostValue = 77;
        s.page = page.data();
        s.pageSize = page.size();
        auto part = [](const std::vector<uint8_t>& v, const void** p, size_t* n) {
            if (v.empty()) return;
            *p = v.data();
            *n = v.size();
        };
        part(block1, &s.block1, &s.block1Size);
        part(block2, &s.block2, &s.block2Size);
        part(thumb, &s.thumbnail, &s.thumbnailSize);
        part(textBlock, &s.textBlock, &s.textBlockSize);
        part(rendered, &s.rendered, &s.renderedSize);
        if (hasText) s.text = text.c_str();
        s.newTitleRoom = newRoom;
        s.pageEventType = 2;
        return s;
    }
};

std::vector<uint8_t> record(const TitleSource& s, int32_t type, TitleRecord* header) {
    EXPECT_TRUE(BuildTitleRecordHeader(header, s, type));
    std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 32);
    VectorSink sink(&out);
    EXPECT_TRUE(WriteTitleRecordParts(s, *header, sink));
    return out;
}

}  // namespace

TEST(TitleRecords, HeaderAndPartsFollowTheBlocksAndPieces) {
    struct Case {
        const char* what;
        size_t block1, block2;
        uint32_t flags, pageLength;
    } cases[] = {
        {"no extra blocks", 0, 0, 0, 261378},
        {"only the second block", 0, 40, 4, 261378 + 44},
        {"only the first block", 12, 0, 2, 261378 + 16},
        {"both blocks", 12, 40, 6, 261378 + 16 + 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Title t;
        t.block1.assign(c.block1, 0xB1);
        t.block2.assign(c.block2, 0xB2);
        TitleRecord h;
        std::vector<uint8_t> rec = record(t.source(), 3, &h);
        EXPECT_EQ(h.headerSize, 32u);
        EXPECT_EQ(h.hostValue, 77u);
        EXPECT_EQ(h.flags, c.flags);
        EXPECT_EQ(h.pageLength, c.pageLength);
        EXPECT_EQ(h.titleType, 3u);
        ASSERT_EQ(rec.size(), 32 + size_t(c.pageLength));
        // Read back as the loader reads it: exactly the blocks, the page in front.
        PagePartSplit split;
        ASSERT_TRUE(SplitPagePart(rec.data() + 32, h.pageLength, h.flags, HOST_PAGE_RECORD_BYTES, &split));
        EXPECT_EQ(split.pageLength, size_t(HOST_PAGE_RECORD_BYTES));
        EXPECT_EQ(split.block1Length, c.block1);
        EXPECT_EQ(split.block2Length, c.block2);
        if (c.block2) {
            EXPECT_EQ(word(rec, rec.size() - 4), c.block2);  // the part ends with the last block's length
            EXPECT_EQ(split.block2[0], 0xB2);
        }
        if (c.block1) {
            EXPECT_EQ(split.block1[0], 0xB1);
        }
    }
}

TEST(TitleRecords, TextPartAndRenderedPositionsAndNegativeType) {
    Title t;
    t.thumb.assign(100, 0x7E);
    t.hasText = true;
    t.text = "Hello";
    t.textBlock.assign(9, 0x33);
    t.newRoom = true;
    t.rendered = {1, 2, 3, 4, 5};
    TitleRecord h;
    std::vector<uint8_t> rec = record(t.source(), -1, &h);
    EXPECT_EQ(h.titleType, 2u);  // the page's event type
    EXPECT_EQ(h.thumbnailLength, 100u);
    EXPECT_EQ(h.textLength, 6u + 10u + 260u);
    EXPECT_EQ(h.renderedLength, 5u);
    EXPECT_EQ(TitleDataLength(t.source()), uint64_t(h.pageLength) + 100 + 276 + 5);
    // In a title file the record sits at 144: its rendered part at 176 + page + t + x.
    std::vector<uint8_t> file(144, 0);
    file.insert(file.end(), rec.begin(), rec.end());
    const size_t renderedAt = 176 + 261378 + 100 + h.textLength;
    ASSERT_EQ(file.size(), renderedAt + 5);
    EXPECT_EQ(file[renderedAt], 1);
    const size_t textAt = 32 + 261378 + 100;
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + textAt), "Hello");
    EXPECT_EQ(rec[textAt + 6], 0x33);
    EXPECT_EQ(rec[textAt + 6 + 9], 0);  // the text block's zero byte
    EXPECT_EQ(word(rec, 0), 32u);        // a record alone begins with 32
}

TEST(TitleRecords, BoundedSinkRefusesAndBlockSizeStaysIn32Bits) {
    Title t;
    TitleRecord h;
    ASSERT_TRUE(BuildTitleRecordHeader(&h, t.source(), 0));
    std::vector<uint8_t> small(1000);
    BufferSink sink(small.data(), small.size());
    EXPECT_FALSE(WriteTitleRecordParts(t.source(), h, sink));
    EXPECT_EQ(HostLinkBlockSize(0, 0), 0u);
    EXPECT_EQ(HostLinkBlockSize(1, 10), 128u + 32 + 10);
    EXPECT_EQ(HostLinkBlockSize(3, 0), 128u + 96 + 24);
    EXPECT_EQ(HostLinkBlockSize(2, 0xFFFFFFF0u), 0u);  // past 32-bit offsets
    EXPECT_EQ(HostLinkBlockSize(1, uint64_t(1) << 33), 0u);
}

TEST(HostLinkBlockWriter, ThreeTitlesInJobOrderAfterTheEntries) {
    Title a, b, c;
    b.hasText = true;
    b.text = "second";
    c.block2.assign(8, 9);
    const TitleSource s[] = {a.source(), b.source(), c.source()};
    uint64_t data = 0;
    for (const TitleSource& x : s) data += TitleDataLength(x);
    const uint64_t size = HostLinkBlockSize(3, data);
    ASSERT_NE(size, 0u);
    std::vector<uint8_t> block(size, 0);
    HostLinkBlockWriter w(block.data(), block.size(), 3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.Add(s[i], i));
    EXPECT_FALSE(w.Add(s[0], 0));  // no entry left
    EXPECT_EQ(word(block, 0), HOST_BLOCK_OUT_MAGIC);
    EXPECT_EQ(word(block, 4), 3u);
    EXPECT_EQ(word(block, 92), 92u + 36);
    uint32_t expect = 92 + 36;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(word(block, 92 + 12 * i), expect);
        EXPECT_EQ(word(block, 92 + 12 * i + 4), 0u);
        EXPECT_EQ(word(block, expect), 32u);
        EXPECT_EQ(word(block, expect + 16), uint32_t(i));  // its type
        expect += 32 + uint32_t(TitleDataLength(s[i]));
    }
    EXPECT_LE(expect, size);
    // A block too small for the records refuses the title that does not fit.
    std::vector<uint8_t> tight(92 + 36 + 32 + 100, 0);
    HostLinkBlockWriter t(tight.data(), tight.size(), 3);
    EXPECT_FALSE(t.Add(s[0], 0));
}

namespace {

// A host block for the tests: entries at 628, records and backgrounds behind.
struct HostBlock {
    std::vector<uint8_t> b = std::vector<uint8_t>(628 + 12 * 4, 0);
    HostBlock(uint32_t count) {
        put(b, 0, HOST_BLOCK_IN_MAGIC);
        put(b, 4, count);
    }
    uint32_t addRecord(const std::vector<uint8_t>& rec) {
        const uint32_t at = uint32_t(b.size());
        b.insert(b.end(), rec.begin(), rec.end());
        return at;
    }
    void entry(int i, uint32_t rec, uint32_t bgAt = 0, uint32_t bgSize = 0) {
        put(b, 628 + 12 * i, rec);
        put(b, 628 + 12 * i + 4, bgAt);
        put(b, 628 + 12 * i + 8, bgSize);
    }
};

std::vector<uint8_t> headerOnly(uint32_t flags, uint32_t page, uint32_t thumb, uint32_t text, uint32_t rendered) {
    std::vector<uint8_t> r(32, 0);
    put(r, 0, 32);
    put(r, 8, flags);
    put(r, 12, page);
    put(r, 20, thumb);
    put(r, 24, text);
    put(r, 28, rendered);
    return r;
}

}  // namespace

TEST(HostBlockReader, ReadsTitlesAndTheSizesInRange) {
    Title t;
    t.block1.assign(20, 0xA1);
    t.thumb.assign(30, 0x55);
    t.hasText = true;
    t.text = "abc";
    TitleRecord h;
    std::vector<uint8_t> rec = record(t.source(), 1, &h);
    HostBlock hb(2);
    put(hb.b, 8, 200);
    put(hb.b, 12, 150);
    put(hb.b, 16, 1920);
    put(hb.b, 20, 1080);
    put(hb.b, 28, 32);
    hb.entry(0, hb.addRecord(rec));
    hb.entry(1, 0);  // no record: the line stays as it is
    HostSizes sizes;
    HostBlockView v;
    ASSERT_TRUE(ReadHostBlock(hb.b.data(), hb.b.size(), 9, &sizes, &v));
    EXPECT_TRUE(v.magicOk);
    EXPECT_EQ(v.count, 2u);
    EXPECT_EQ(sizes.thumbWidth, 200);
    EXPECT_EQ(sizes.thumbHeight, 150);
    EXPECT_EQ(sizes.thumbBits, 32);
    EXPECT_EQ(sizes.videoWidth, 1920);
    EXPECT_EQ(sizes.videoHeight, 1080);
    HostLinkBlockInEntry e;
    ASSERT_TRUE(HostBlockEntry(v, 0, &e));
    HostTitleParts p;
    ASSERT_TRUE(ReadHostTitle(v, e, &p));
    EXPECT_EQ(p.header.hostValue, 77u);
    EXPECT_EQ(p.pageLength, size_t(HOST_PAGE_RECORD_BYTES));
    EXPECT_EQ(p.block1Length, 20u);
    EXPECT_EQ(p.block2, nullptr);
    EXPECT_EQ(p.thumbnailLength, 30u);
    EXPECT_EQ(p.thumbnail[0], 0x55);
    EXPECT_EQ(p.textLength, 4u);
    ASSERT_TRUE(HostBlockEntry(v, 1, &e));
    EXPECT_FALSE(ReadHostTitle(v, e, &p));
    EXPECT_FALSE(HostBlockEntry(v, 2, &e));
    // Host type 1 has its entries at 116.
    ASSERT_TRUE(ReadHostBlock(hb.b.data(), hb.b.size(), 1, nullptr, &v));
    EXPECT_EQ(v.entriesAt, 116u);
}

TEST(HostBlockReader, DataSizeZeroKeepsThePageAndALengthWordTooLargeMakesItAllPage) {
    HostBlock hb(2);
    hb.entry(0, hb.addRecord(headerOnly(0, 0, 0, 0, 0)));
    std::vector<uint8_t> rec = headerOnly(2, HOST_PAGE_RECORD_BYTES + 8, 0, 0, 0);
    rec.resize(32 + HOST_PAGE_RECORD_BYTES + 8, 0);
    put(rec, rec.size() - 4, HOST_PAGE_RECORD_BYTES + 8);  // not smaller than the data size
    hb.entry(1, hb.addRecord(rec));
    HostBlockView v;
    ASSERT_TRUE(ReadHostBlock(hb.b.data(), hb.b.size(), 0, nullptr, &v));
    HostLinkBlockInEntry e;
    HostTitleParts p;
    ASSERT_TRUE(HostBlockEntry(v, 0, &e));
    ASSERT_TRUE(ReadHostTitle(v, e, &p));
    EXPECT_TRUE(p.emptyData);
    EXPECT_EQ(p.page, nullptr);
    ASSERT_TRUE(HostBlockEntry(v, 1, &e));
    ASSERT_TRUE(ReadHostTitle(v, e, &p));
    EXPECT_EQ(p.pageLength, size_t(HOST_PAGE_RECORD_BYTES) + 8);
    EXPECT_EQ(p.block1, nullptr);
}

TEST(HostBlockReader, MalformedBlocksStayInsideWhatWasGiven) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        bool header, title, background;
        uint32_t count;
        int videoWidth = 720;  // the video size the block leaves
    };
    auto base = [](uint32_t count) { return HostBlock(count); };
    std::vector<Case> cases;
    {
        HostBlock hb = base(100000);
        hb.b.resize(4096, 0);
        cases.push_back({"count 100,000 in 4 KB", hb.b, true, false, false, (4096 - 628) / 12});
    }
    {
        HostBlock hb = base(1);
        hb.entry(0, 1u << 30, 1u << 30, 16);
        cases.push_back({"offsets past the end", hb.b, true, false, false, 1});
    }
    {
        HostBlock hb = base(1);
        hb.entry(0, hb.addRecord(headerOnly(0, 0xFFFFFFF0u, 0x20, 0x20, 0)));
        cases.push_back({"lengths that wrap in 32 bits", hb.b, true, false, false, 1});
    }
    {
        HostBlock hb = base(1);
        std::vector<uint8_t> rec = headerOnly(0, 1000, 0, 0, 0);
        rec.resize(32 + 1000, 0);
        hb.entry(0, hb.addRecord(rec));
        cases.push_back({"a 1,000-byte page part", hb.b, true, false, false, 1});
    }
    {
        HostBlock hb = base(1);
        const uint32_t at = uint32_t(hb.b.size());
        hb.b.resize(at + 8 * 8 * 3 - 1, 0);
        put(hb.b, 16, 8);
        put(hb.b, 20, 8);
        hb.entry(0, 0, at, 8 * 8 * 3 - 1);
        cases.push_back({"a background smaller than width x height x 3", hb.b, true, false, false, 1, 8});
    }
    for (uint16_t side : {uint16_t(0), uint16_t(65535)}) {
        HostBlock hb = base(1);
        const uint32_t at = uint32_t(hb.b.size());
        std::vector<uint8_t> bg(24 + 64, 0);
        put(bg, 0, 24);
        put(bg, 4, HOST_BLOCK_OUT_MAGIC);
        put(bg, 8, HOST_BLOCK_IN_MAGIC);
        bg[12] = bg[16] = uint8_t(side);
        bg[13] = bg[17] = uint8_t(side >> 8);
        hb.b.insert(hb.b.end(), bg.begin(), bg.end());
        hb.entry(0, 0, at, uint32_t(bg.size()));
        cases.push_back({side ? "header picture 65,535 x 65,535" : "header picture 0 x 0", hb.b, true, false, false, 1});
    }
    {
        HostBlock hb = base(1);
        put(hb.b, 16, 65535);
        put(hb.b, 20, 65535);
        put(hb.b, 8, 65535);
        put(hb.b, 28, 12);
        const uint32_t at = uint32_t(hb.b.size());
        hb.b.resize(at + 720 * 486 * 4, 0);
        hb.entry(0, 0, at, 720 * 486 * 4);
        cases.push_back({"video 65,535 x 65,535 keeps the current size", hb.b, true, false, true, 1});
    }
    cases.push_back({"shorter than the header", std::vector<uint8_t>(20, 0), false, false, false, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> own(c.block);  // exactly the bytes given
        HostSizes sizes;
        HostBlockView v;
        ASSERT_EQ(ReadHostBlock(own.data(), own.size(), 0, &sizes, &v), c.header);
        if (!c.header) continue;
        EXPECT_EQ(v.count, c.count);
        EXPECT_EQ(sizes.videoWidth, c.videoWidth);
        EXPECT_EQ(sizes.thumbWidth, 136);
        EXPECT_EQ(sizes.thumbBits, 24);
        HostLinkBlockInEntry e;
        ASSERT_TRUE(HostBlockEntry(v, 0, &e));
        HostTitleParts p;
        EXPECT_EQ(ReadHostTitle(v, e, &p), c.title);
        std::vector<uint32_t> pic;
        EXPECT_EQ(ReadHostBackground(v, e, 0, sizes.videoWidth, sizes.videoHeight, &pic), c.background);
        EXPECT_EQ(pic.size(), c.background ? size_t(720) * 486 : 0u);
    }
}

TEST(HostBackground, RowsAndDepthsByHostType) {
    // 2 x 2 pictures: row 0 then row 1.
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> argb(16);
    for (int i = 0; i < 4; ++i) put(argb, i * 4, 0x10000000u + i);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* src;
        int host;
        uint32_t first;  // pixel 0 of the result
    } cases[] = {
        {"24-bit, host type 9: top row first", &rgb, 9, 0xFF030201u},
        {"24-bit, host type 6: turned upside down", &rgb, 6, 0xFF090807u},
        {"32-bit, host type 0: copied", &argb, 0, 0x10000000u},
        {"32-bit, host type 9: rows reversed", &argb, 9, 0x10000002u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> out;
        ASSERT_TRUE(ConvertHostBackground(c.src->data(), c.src->size(), c.host, 2, 2, &out));
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0], c.first);
    }
    // A 1 x 1 picture behind the background header fills the whole video size.
    std::vector<uint8_t> hdr(28, 0);
    put(hdr, 0, 24);
    put(hdr, 4, HOST_BLOCK_OUT_MAGIC);
    put(hdr, 8, HOST_BLOCK_IN_MAGIC);
    hdr[12] = 1;
    hdr[16] = 1;
    put(hdr, 24, 0xFF123456u);
    std::vector<uint32_t> out;
    ASSERT_TRUE(ConvertHostBackground(hdr.data(), hdr.size(), 9, 3, 2, &out));
    EXPECT_EQ(out, std::vector<uint32_t>(6, 0xFF123456u));
}

TEST(NameLists, ReceivedListEndsWhereTheTextEnded) {
    ReceivedNames names;
    const char text[] = "a.qcg*b.qcg*c.qcg";
    names.Assign(text, sizeof text - 1);
    EXPECT_EQ(names.Count(), 3);
    EXPECT_STREQ(names.Name(2), "c.qcg");
    EXPECT_EQ(names.Name(3), nullptr);
    EXPECT_EQ(names.Name(254), nullptr);
    // A text without its zero byte ends at its length.
    names.Assign("x*y", 2);
    EXPECT_EQ(names.Count(), 1);
    EXPECT_STREQ(names.Name(0), "x");
    names.Clear();
    EXPECT_EQ(names.Name(0), nullptr);
}

TEST(NameLists, BuilderGrowsPastCountTimes260) {
    NameListBuilder b;
    const std::string longName(300, 'n');
    b.Append(longName.c_str());
    b.Append("two");
    const std::string block = b.Finish();
    EXPECT_GT(block.size(), 260u);
    ReceivedNames names;
    names.AssignBlock(block.data(), block.size());
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(std::string(names.Name(0)), longName);
    EXPECT_STREQ(names.Name(1), "two");
}

TEST(NameLists, ReplaceExtensionAndEveryChar) {
    char p[32] = "C:\\t\\title.QCG";
    ReplaceExtension(p, sizeof p, ".KAF");
    EXPECT_STREQ(p, "C:\\t\\title.KAF");
    char q[8] = "noext";
    ReplaceExtension(q, sizeof q, ".TGA");
    EXPECT_STREQ(q, "noext");
    char r[8] = "a.b";
    ReplaceExtension(r, sizeof r, ".LONGER");
    EXPECT_STREQ(r, "a.LONGE");  // cut to the buffer
    char list[16] = "a*bb*c";
    ReplaceEveryChar(list, sizeof list, '*', "");
    EXPECT_STREQ(list, "a");
    EXPECT_STREQ(list + 2, "bb");
    EXPECT_STREQ(list + 5, "c");
    char s[16] = "a*b";
    ReplaceEveryChar(s, sizeof s, '*', "--");
    EXPECT_STREQ(s, "a--b");
}

TEST(HostProtocol, TraceLinesAndReplies) {
    using namespace EditorNotifyProtocol;
    char line[kTraceLineBytes];
    FormatReceivedTrace(HNX_HANDLE, 1234, line);
    EXPECT_STREQ(line, "R HNX_HANDLE wp=2 lp=1234\n");
    FormatReceivedTrace(0x12345, -1, line);
    EXPECT_STREQ(line, "R UNRECOGNIZED wp=74565 lp=-1\n");
    FormatReceivedTrace(QCG_FILEACCESS_END, 0, line);
    EXPECT_STREQ(line, "R QCG_FILEACCESS_END wp=-2063597568 lp=0\n");
    EXPECT_TRUE(IsTracedOnlyCode(QCG_TAKE));
    EXPECT_FALSE(IsTracedOnlyCode(EDITOR_LOAD_EXT));
    EXPECT_EQ(ReceivedCodeName(QCG_RESOLUTION_CHANGED), nullptr);  // only sent

    for (int32_t n : {0, 300, -5}) EXPECT_EQ(LoadExtCount(n), 1) << n;
    EXPECT_EQ(LoadExtCount(255), 255);
    VideoSize vs{};
    EXPECT_FALSE(AcceptedResolution(486 << 16 | 5000, &vs));
    EXPECT_FALSE(AcceptedResolution(486 << 16 | 4, &vs));
    EXPECT_TRUE(AcceptedResolution(1080 << 16 | 1920, &vs));
    EXPECT_EQ(vs.width, 1920);
    EXPECT_EQ(vs.height, 1080);
    EXPECT_EQ(ResolutionReply(720, 486), 486 << 16 | 720);
    EXPECT_EQ(AspectReply(1), 0x90010);
    EXPECT_EQ(AspectReply(0), 0x30004);
    EXPECT_EQ(AspectReply(2), 0);
    EXPECT_STREQ(AspectSettingText(9 << 16 | 16), "16:9");
    EXPECT_EQ(AspectSettingText(1 << 16 | 1), nullptr);
    EXPECT_TRUE(AspectIsSquare(1 << 16 | 1));
    EXPECT_STREQ(ScanModeText(-3), "PAL");
    EXPECT_EQ(ScanModeText(2), nullptr);
    EXPECT_EQ(LimitTypeListChange(-3), TypeListChange::Enable);
    EXPECT_EQ(LimitTypeListChange(3), TypeListChange::Disable);
    EXPECT_EQ(LimitTypeListChange(-5), TypeListChange::Disable);
    EXPECT_EQ(LimitTypeListChange(9), TypeListChange::Unchanged);
    EXPECT_EQ(PublishedTitleType(1, 3), 3);
    EXPECT_EQ(PublishedTitleType(7, -1), 0);
    EXPECT_EQ(PublishedTitleType(4, -3), 4);
}

TEST(HostProtocol, DeferredPairsComeBackInArrivalOrderUnchanged) {
    using namespace EditorNotifyProtocol;
    EXPECT_TRUE(DefersHostMessage(true, 0, HNX_HANDLE, true));
    EXPECT_TRUE(DefersHostMessage(false, 11, EDITOR_LOADBACKGRND, false));
    EXPECT_FALSE(DefersHostMessage(false, 11, EDITOR_LOADBACKGRND, true));
    EXPECT_FALSE(DefersHostMessage(false, 9, EDITOR_LOADBACKGRND, false));
    DeferredHostMessages q;
    q.Append(EDITOR_LOADBACKGRND, 0x10000);
    q.Append(HNX_LOAD_QCG, -1);
    HostMessagePair p;
    ASSERT_TRUE(q.TakeFirst(&p));
    EXPECT_EQ(p.code, uint32_t(EDITOR_LOADBACKGRND));
    EXPECT_EQ(p.argument, 0x10000);
    ASSERT_TRUE(q.TakeFirst(&p));
    EXPECT_EQ(p.argument, -1);
    EXPECT_FALSE(q.TakeFirst(&p));
}
