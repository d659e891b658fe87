// Title records: parts, page fields, the rendered header, effect blocks, record
// data and crawl positions.
#include <cstring>

#include "relay_core.h"

namespace relay {

namespace {

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Built byte by byte, so fields may sit at any alignment. The cast comes before the shift because
// a top byte of 128 or more shifted by 24 would overflow an int.
inline uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

RecordLengths ReadRecordLengths(const uint8_t* h) {
    return {u32(h + 8), u32(h + 12), u32(h + 20), u32(h + 24), u32(h + 28)};
}

bool RecordTotal(const RecordLengths& l, uint64_t* total) {
    // Four 32-bit lengths plus 32 cannot wrap 64 bits, so the check below matters only where
    // size_t is narrower.
    uint64_t t = kRecordHeader + uint64_t(l.page) + l.second + l.text + l.rendered;
    if (t > SIZE_MAX) return false;
    *total = t;
    return true;
}

bool SplitRecord(const uint8_t* record, size_t available, TitleParts* out) {
    if (!record || available < kRecordHeader) return false;
    RecordLengths l = ReadRecordLengths(record);
    uint64_t total;
    // This one check bounds all four parts, so the pointer steps below need none. Parts of 30, 0,
    // 5 and 50 bytes need 117 available. On failure out is left untouched.
    if (!RecordTotal(l, &total) || total > available) return false;
    const uint8_t* p = record + kRecordHeader;
    out->flags = l.flags;
    out->textField = l.text;
    out->page = p;
    out->pageLen = l.page;
    p += l.page;
    out->second = p;
    out->secondLen = l.second;
    p += l.second;
    out->text = p;
    out->textLen = l.text;
    p += l.text;
    out->rendered = p;
    out->renderedLen = l.rendered;
    return true;
}

PageInfo ReadPage(const uint8_t* page, size_t len) {
    PageInfo info;
    // The last field read, speed, ends at byte 30.
    if (!page || len < 30) return info;
    if (page[0] == '<' || page[1] == ':') return info;
    info.present = true;
    info.width = u16(page + 6);
    info.height = u16(page + 8);
    info.type = u16(page + 10);
    info.value12 = u16(page + 12);
    info.crawlPos = u16(page + 20);
    info.speed = u16(page + 28);
    return info;
}

bool ReadRendered(const uint8_t* r, size_t len, RenderedInfo* out) {
    if (!r || len < kRenderedHeader) return false;
    // Filled locally and moved to out only at the end, so a failed read leaves the caller's struct
    // as it was.
    RenderedInfo info;
    info.kind = u16(r + 2);
    info.rowWidth = u16(r + 8);
    info.rows = u16(r + 10);
    info.direction = r[19];
    info.stripHeight = u16(r + 22);
    info.defaultPos = u16(r + 24);
    info.marked = u16(r + 26) == 0x3333;
    info.markedPos = u16(r + 28);
    // The history holds 3,812 colours below its reset point: wider rows would
    // drive its top below 0.
    if (info.rowWidth > kMaxRowWidth) return false;
    if (info.kind == 202) {
        uint16_t n = u16(r + 12);
        uint64_t table = u32(r + 14);
        // The table holds n widths, then n starts, 16 bits each: with n 3 and table 50, widths
        // begin at 50, starts at 56, and it ends at 62. The 64-bit sum cannot wrap.
        if (table + 4ull * n > len) return false;
        info.segments.resize(n);
        for (uint16_t i = 0; i < n; ++i) {
            Segment s{u16(r + table + 2ull * i), u16(r + table + 2ull * n + 2ull * i)};
            // The drawing code copies these columns out of a decoded row without checking them
            // again.
            if (uint32_t(s.start) + s.width > info.rowWidth) return false;
            info.segments[i] = s;
        }
        int h = info.stripHeight;
        // A strip 40 rows high gives up 5 columns per segment, one of 12 rows gives up 2.
        info.overlap = info.marked ? 0 : (h >= 16 ? h / 8 : 2);
        for (const Segment& s : info.segments)
            if (s.width > info.overlap) info.crawlTotal += uint64_t(s.width - info.overlap);
    }
    *out = std::move(info);
    return true;
}

int FindEffectBlocks(const uint8_t* page, size_t len, uint32_t flags, EffectBlocks* out) {
    if (!page || len < 4) return 2;
    // The blocks are found from the end backwards, each followed by its length. With len 100, l1
    // 20 and l2 10, b starts at 76, its neighbour's length word at 72 and a at 62.
    uint64_t l1 = u32(page + len - 4);
    if (l1 >= len) return 1;
    // Catches lengths that pass the test above but leave no room for the length word itself, such
    // as 98 of 100.
    if (l1 + 4 > len) return 2;
    out->b = page + len - 4 - l1;
    out->bLen = static_cast<size_t>(l1);
    if (flags & 4) {
        if (l1 + 8 > len) return 2;
        uint64_t l2 = u32(page + len - 8 - l1);
        if (l1 + l2 + 8 > len) return 2;
        out->a = page + len - 8 - l1 - l2;
        out->aLen = static_cast<size_t>(l2);
    } else {
        // Without flag 4 there is one block, and both pairs describe it.
        out->a = out->b;
        out->aLen = out->bLen;
    }
    return 0;
}

size_t RecordTextLength(const TitleParts& parts, uint16_t maximum) {
    size_t n = parts.textField & 0xFFFFu;
    if (maximum && maximum < n) n = maximum;
    if (n > parts.textLen) n = parts.textLen;
    return n;
}

// The zero replaces the last copied byte, so buf needs n bytes and n 3 of "Hello" gives "He". n
// must not exceed textLen, which RecordTextLength ensures.
void CopyRecordText(const TitleParts& parts, size_t n, char* buf) {
    if (!buf) return;
    if (n == 0) {
        buf[0] = 0;
        return;
    }
    std::memcpy(buf, parts.text, n);
    buf[n - 1] = 0;
}

RecordData ReadRecordData(const TitleParts& parts) {
    RecordData d;
    PageInfo page = ReadPage(parts.page, parts.pageLen);
    RenderedInfo r;
    if (ReadRendered(parts.rendered, parts.renderedLen, &r)) {
        if (r.kind == 202)
            d.width = static_cast<uint16_t>(r.crawlTotal > 0xFFFF ? 0xFFFF : r.crawlTotal);
        else
            d.width = r.rowWidth;
        d.rows = r.rows;
    }
    if (page.present) {
        d.type = page.type;
        d.value12 = page.value12;
        // Speeds above 29999 are reported as 120.
        d.speed = page.speed > 29999 ? 120 : page.speed;
    }
    return d;
}

int CrawlPosition(const PageInfo* page, const uint8_t* rendered, size_t len) {
    int pos = 0;
    if (rendered && len >= kRenderedHeader && u16(rendered + 26) == 0x3333)
        pos = u16(rendered + 28);
    else if (page && page->present)
        pos = page->crawlPos;
    else if (rendered && len >= kRenderedHeader)
        pos = u16(rendered + 24);
    // Clearing the lowest bit turns 101 into 100, as the crawl drawing does with its strip row.
    return pos & ~1;
}

}  // namespace relay
