// The job file's record format: keys, line and cell records at their byte offsets,
// the older forms, the event reader, the name table, thumbnails.
#include <gtest/gtest.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "jobfile/job_format.h"
#include "map_record_source.h"

namespace {

class MapSource : public MapRecordSource {
public:
    void Put(uint32_t e, uint32_t l, uint32_t part, const std::vector<uint8_t>& bytes)
    {
        int32_t key;
        ASSERT_TRUE(JobRecordKey(e, l, part, &key));
        records[key] = bytes;
    }
};

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A line record made byte by byte at the offsets of the file format.
std::vector<uint8_t> LineBytes(int16_t kind, uint32_t line, uint32_t event, uint32_t more, const char* name)
{
    std::vector<uint8_t> b(256, 0);
    Put16(b, 0, uint16_t(kind));
    Put32(b, 2, 0x11111111);
    Put32(b, 6, 0x22222222);
    Put16(b, 10, 0);
    Put16(b, 12, 1);       // editor mark
    Put16(b, 14, 1);       // selection flag
    Put32(b, 16, line);
    Put32(b, 20, event);
    Put32(b, 24, more);
    memcpy(&b[28], name, strlen(name));
    Put32(b, 156, 1700000000);
    Put32(b, 160, 1700000100);
    b[200] = 0x5A;         // reserved bytes come back as stored
    return b;
}

std::vector<uint8_t> CellBytes(int16_t id, size_t size, uint32_t n, uint32_t line, uint32_t event)
{
    std::vector<uint8_t> b(size, 0);
    Put32(b, 0, 0xA1A2A3A4);  // cell word 1
    Put16(b, 4, 0xB1B2);      // cell word 2
    Put16(b, 6, uint16_t(id));
    Put32(b, 16, n);
    Put32(b, 20, line);
    Put32(b, 24, event);
    Put16(b, 36, 0xC1C2);     // cell word 7
    Put16(b, 42, 1);
    return b;
}

}  // namespace

TEST(JobFileKeys, SchemeAndLimits)
{
    struct Case { uint32_t e, l, part; bool ok; uint32_t bits; };
    const Case cases[] = {
        {2, 1, 0, true, 2001000u},          {3, 2, 110, true, 3002110u},
        {2147, 483, 647, true, 2147483647u}, {2148, 1, 0, true, 2148001000u},   // negative key
        {4294, 967, 295, true, 4294967295u}, {4294, 967, 296, false, 0},
        {4294, 968, 0, false, 0},            {4295, 0, 0, false, 0},
        {1, 1000, 0, false, 0},              {1, 5, 1000, false, 0},
        {0, 0, 9, true, 9u},
    };
    for (const Case& c : cases) {
        int32_t key = 12345;
        EXPECT_EQ(JobRecordKey(c.e, c.l, c.part, &key), c.ok) << c.e << "/" << c.l << "/" << c.part;
        EXPECT_EQ(uint32_t(key), c.ok ? c.bits : 12345u);
    }
    int32_t key;
    ASSERT_TRUE(JobRecordKey(2148, 1, 0, &key));
    EXPECT_LT(key, 0);
}

TEST(JobFileRecords, LineRecordKeepsEveryFieldAtItsOffset)
{
    std::vector<uint8_t> b = LineBytes(14, 2, 7, 1, "Opening");
    JobActionRecord r;
    ASSERT_TRUE(JobDecodeActionRecord(b.data(), b.size(), &r));
    EXPECT_EQ(r.kind, 14);
    EXPECT_EQ(uint32_t(r.reserved1), 0x11111111u);
    EXPECT_EQ(uint32_t(r.reserved2), 0x22222222u);
    EXPECT_EQ(r.selected, 1);
    EXPECT_EQ(r.lineNumber, 2);
    EXPECT_EQ(r.eventId, 7);
    EXPECT_EQ(r.link, 1);
    EXPECT_STREQ(r.onlineName, "Opening");
    EXPECT_EQ(r.createdTime, 1700000000u);
    EXPECT_EQ(r.savedTime, 1700000100u);
    EXPECT_EQ(memcmp(&r, b.data(), 127 + 28), 0);  // byte for byte up to the name's end
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[200], 0x5A);

    // A name filling its field is ended inside it; a short record is absent.
    memset(&b[28], 'N', 128);
    ASSERT_TRUE(JobDecodeActionRecord(b.data(), b.size(), &r));
    EXPECT_EQ(strlen(r.onlineName), 127u);
    EXPECT_FALSE(JobDecodeActionRecord(b.data(), 255, &r));
}

TEST(JobFileRecords, CellsCurrentAndOlderForms)
{
    uint8_t out[512];
    // A value cell keeps its head words and value.
    std::vector<uint8_t> v = CellBytes(23, 48, 3, 2, 5);
    Put32(v, 44, 3);
    ASSERT_TRUE(JobDecodeCellRecord(v.data(), v.size(), out, sizeof out));
    EXPECT_EQ(memcmp(out, v.data(), 48), 0);
    EXPECT_FALSE(JobDecodeCellRecord(v.data(), 47, out, sizeof out));   // shorter than its kind
    EXPECT_FALSE(JobDecodeCellRecord(v.data(), 43, out, sizeof out));   // shorter than the head
    Put16(v, 6, 28);
    EXPECT_FALSE(JobDecodeCellRecord(v.data(), v.size(), out, sizeof out));  // no such property

    // Frames: the older record ends at its mark and takes the current one.
    std::vector<uint8_t> f = CellBytes(4, 64, 1, 2, 5);
    Put32(f, 44, 250);
    Put32(f, 60, 7);
    ASSERT_TRUE(JobDecodeCellRecord(f.data(), f.size(), out, sizeof out));
    EXPECT_EQ(Get32(out + 44), 250u);
    EXPECT_EQ(Get32(out + 60), 0xFFFF0002u);
    EXPECT_EQ(Get32(out + 64), 1u);
    EXPECT_EQ(Get32(out + 68), 0u);
    f.resize(72);
    Put32(f, 60, 0xFFFF0002u);
    Put32(f, 64, 3);
    Put32(f, 68, 4);
    ASSERT_TRUE(JobDecodeCellRecord(f.data(), f.size(), out, sizeof out));
    EXPECT_EQ(Get32(out + 64), 3u);
    EXPECT_EQ(Get32(out + 68), 4u);
    EXPECT_FALSE(JobDecodeCellRecord(f.data(), 64, out, sizeof out));  // current mark, cut record

    // Comments: the older 128-byte text, the current one, and lengths that lie.
    std::vector<uint8_t> c = CellBytes(12, 312, 1, 3, 5);
    memcpy(&c[44], "old comment", 11);
    ASSERT_TRUE(JobDecodeCellRecord(c.data(), 172, out, sizeof out));
    const JobCommentCellRecord* cr = reinterpret_cast<const JobCommentCellRecord*>(out);
    EXPECT_EQ(cr->marker, 0xFFFF0001u);
    EXPECT_STREQ(cr->text, "old comment");
    EXPECT_EQ(cr->length, 12);
    std::fill(c.begin() + 44, c.end(), 0);
    Put32(c, 44, 0xFFFF0001u);
    Put32(c, 48, 6);
    memcpy(&c[52], "hello!!", 7);   // no NUL inside the length: ended at its last byte
    ASSERT_TRUE(JobDecodeCellRecord(c.data(), c.size(), out, sizeof out));
    EXPECT_STREQ(cr->text, "hello");
    Put32(c, 48, 5000);
    EXPECT_FALSE(JobDecodeCellRecord(c.data(), c.size(), out, sizeof out));
    Put32(c, 48, 261);
    EXPECT_FALSE(JobDecodeCellRecord(c.data(), c.size(), out, sizeof out));
    Put32(c, 48, 200);
    EXPECT_FALSE(JobDecodeCellRecord(c.data(), 200, out, sizeof out));  // past the record

    // Labels: texts end at their last byte; a short name of other characters reads empty.
    std::vector<uint8_t> l = CellBytes(6, 508, 1, 2, 5);
    std::fill(l.begin() + 44, l.begin() + 480, 'x');
    memcpy(&l[480], "AB-1", 4);
    Put32(l, 500, 42);
    ASSERT_TRUE(JobDecodeCellRecord(l.data(), l.size(), out, sizeof out));
    const JobLabelCellRecord* lr = reinterpret_cast<const JobLabelCellRecord*>(out);
    EXPECT_EQ(strlen(lr->text), 255u);
    EXPECT_EQ(strlen(lr->label), 179u);
    EXPECT_STREQ(lr->shortName, "");
    EXPECT_EQ(lr->word1, 42);
    memset(&l[480], 'Z', 20);
    ASSERT_TRUE(JobDecodeCellRecord(l.data(), l.size(), out, sizeof out));
    EXPECT_EQ(std::string(lr->shortName), std::string(19, 'Z'));
    EXPECT_FALSE(JobDecodeCellRecord(l.data(), l.size(), out, 500));   // too small a target
}

TEST(JobFileEvents, ReadingAnEvent)
{
    // Line 1 announces more lines; line 2 is absent: a default layout line ends the event.
    MapSource s;
    s.Put(3, 1, 0, LineBytes(15, 1, 3, 1, "News"));
    JobEventRead ev;
    ASSERT_TRUE(JobReadEvent(s, 3, &ev));
    ASSERT_EQ(ev.lines.size(), 2u);
    EXPECT_TRUE(ev.lines[0].present);
    EXPECT_EQ(int(ev.lines[0].record.selected), 0);      // editor mark cleared
    EXPECT_EQ(int(ev.lines[0].record.headerMark), 1);    // loaded
    EXPECT_FALSE(ev.lines[1].present);
    EXPECT_EQ(ev.lines[1].kind, 14);
    EXPECT_EQ(int(ev.lines[1].record.link), 0);
    EXPECT_STREQ(ev.name, "News");
    EXPECT_FALSE(ev.expanded);

    // Lines go on while announced; the header's property-11 cell expands the event.
    s.Put(3, 2, 0, LineBytes(14, 2, 3, 1, "a"));
    s.Put(3, 3, 0, LineBytes(10, 3, 3, 1, "b"));
    std::vector<uint8_t> expand = CellBytes(11, 48, 2, 1, 3);
    Put32(expand, 44, 1);
    s.Put(3, 1, 201, CellBytes(14, 48, 1, 1, 3));
    s.Put(3, 1, 202, expand);
    ASSERT_TRUE(JobReadEvent(s, 3, &ev));
    ASSERT_EQ(ev.lines.size(), 4u);   // line 4 announced by line 3, absent: default kind 15
    EXPECT_EQ(ev.lines[2].kind, 10);
    EXPECT_FALSE(ev.lines[3].present);
    EXPECT_EQ(ev.lines[3].kind, 15);
    EXPECT_TRUE(ev.expanded);

    // A line 999 whose more-lines field is set still ends the event: line 1,000 would
    // be the next event's picture.
    MapSource full;
    for (uint32_t l = 1; l <= 999; ++l)
        full.Put(2, l, 0, LineBytes(l == 1 ? 15 : 14, l, 2, 1, ""));
    full.Put(3, 0, 0, std::vector<uint8_t>(300, 'B'));
    ASSERT_TRUE(JobReadEvent(full, 2, &ev));
    EXPECT_EQ(ev.lines.size(), 999u);
    EXPECT_EQ(ev.lines.back().lineNumber, 999);

    EXPECT_FALSE(JobReadEvent(s, 0, &ev));
    EXPECT_FALSE(JobReadEvent(s, 4295, &ev));
}

TEST(JobFileNames, ExactMatchFirstThenWithoutCase)
{
    std::vector<uint8_t> table;
    int32_t a, b;
    ASSERT_TRUE(JobNameTableAppend(&table, "Logo", &a));
    ASSERT_EQ(JobNameTableFindExact(table.data(), table.size(), "logo"), -1);
    ASSERT_TRUE(JobNameTableAppend(&table, "logo", &b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(table.size(), 512u);
    EXPECT_EQ(JobNameTableFind(table.data(), table.size(), "Logo"), 0);
    EXPECT_EQ(JobNameTableFind(table.data(), table.size(), "logo"), 1);
    EXPECT_EQ(JobNameTableFind(table.data(), table.size(), "LOGO"), 0);  // first without case
    EXPECT_EQ(JobNameTableFind(table.data(), table.size(), "Log"), -1);

    // Names that cannot be stored: empty (it would end the table), 256 characters or more.
    std::vector<uint8_t> before = table;
    int32_t slot = -7;
    EXPECT_FALSE(JobNameTableAppend(&table, "", &slot));
    EXPECT_FALSE(JobNameTableAppend(&table, std::string(256, 'n').c_str(), &slot));
    EXPECT_TRUE(JobNameTableAppend(&before, std::string(255, 'n').c_str(), &slot));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(table.size(), 512u);

    // A table of 300 bytes: one whole slot; the cut tail is dropped when a slot is added.
    std::vector<uint8_t> odd(300, 0);
    memcpy(odd.data(), "Paint<1,0>", 10);
    memset(odd.data() + 256, 'q', 44);
    EXPECT_EQ(JobNameTableFind(odd.data(), odd.size(), "paint<1,0>"), 0);
    EXPECT_EQ(JobNameTableFind(odd.data(), odd.size(), std::string(44, 'q').c_str()), -1);
    ASSERT_TRUE(JobNameTableAppend(&odd, "next", &slot));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(odd.size(), 512u);
    EXPECT_EQ(JobNameTableFind(odd.data(), odd.size(), "next"), 1);

    // A slot without NUL is read as its 256 bytes; reading stops at the first empty slot.
    std::vector<uint8_t> noNul(768, 0);
    memset(noNul.data(), 'w', 256);
    memcpy(noNul.data() + 512, "after", 5);
    EXPECT_EQ(JobNameTableFind(noNul.data(), noNul.size(), std::string(256, 'w').c_str()), 0);
    EXPECT_EQ(JobNameTableFind(noNul.data(), noNul.size(), "after"), -1);
    EXPECT_EQ(JobNameTableFindExact(noNul.data(), noNul.size(), "after"), 2);
}

TEST(JobFileRecords, ContentIndexEntryAndThumbnails)
{
    ContentIndexEntry e;
    JobMakeContentIndexEntry(2002110, std::string(300, 't').c_str(), "HEAD1", &e);
    EXPECT_EQ(e.pageKey, 2002110);
    EXPECT_EQ(strlen(e.text), 259u);
    EXPECT_STREQ(e.shortName, "HEAD1");

    // A BMP file image is kept; a bare 8-bit DIB gets a file header pointing past its palette.
    std::vector<uint8_t> dib(40 + 256 * 4 + 16, 0);
    Put32(dib, 0, 40);
    Put32(dib, 4, 4);
    Put32(dib, 8, 4);
    Put16(dib, 12, 1);
    Put16(dib, 14, 8);
    std::vector<uint8_t> out;
    ASSERT_TRUE(JobThumbnailFileBytes(dib.data(), dib.size(), &out));
    ASSERT_EQ(out.size(), dib.size() + 14);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(Get32(&out[2]), uint32_t(out.size()));
    EXPECT_EQ(Get32(&out[10]), 14u + 40u + 1024u);
    EXPECT_EQ(memcmp(&out[14], dib.data(), dib.size()), 0);
    std::vector<uint8_t> again;
    ASSERT_TRUE(JobThumbnailFileBytes(out.data(), out.size(), &again));
    EXPECT_EQ(again, out);
    EXPECT_FALSE(JobThumbnailFileBytes(dib.data(), 10, &again));
    Put32(dib, 0, 5000);   // a header larger than the block
    EXPECT_FALSE(JobThumbnailFileBytes(dib.data(), dib.size(), &again));

    EXPECT_EQ(AlignDownTo4(7), 4);
    EXPECT_EQ(AlignDownTo4(-7), -4);
    EXPECT_EQ(AlignDownTo4(8), 8);
}
