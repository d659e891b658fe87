// The link's platform-free core: title records and their parts, the rendered
// picture's row decoder, still/roll/crawl placement into a caller's buffer,
// resampling, the blend rule, record data, crawl positions and bitmaps.
//
// Everything here takes the real size of what it reads and never reads or
// writes outside it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace relay {

// Title record header fields and its parts, each checked against what holds it.
struct TitleParts {
    uint32_t flags = 0;
    uint32_t textField = 0;  // the text part's length word (low 16 bits: text length with its zero)
    const uint8_t* page = nullptr;
    size_t pageLen = 0;
    const uint8_t* second = nullptr;
    size_t secondLen = 0;
    const uint8_t* text = nullptr;
    size_t textLen = 0;
    const uint8_t* rendered = nullptr;
    size_t renderedLen = 0;
};

constexpr size_t kRecordHeader = 32;
constexpr size_t kFileHeader = 144;
constexpr uint32_t kTitleMagic = 0xF7F5AECBu;

// The four lengths of a record header (at 12, 20, 24, 28).
struct RecordLengths {
    uint32_t flags, page, second, text, rendered;
};
RecordLengths ReadRecordLengths(const uint8_t* header32);
// Sum of the header and the four lengths; false when it wraps (64-bit sum above
// what a size_t or the limit can hold).
bool RecordTotal(const RecordLengths& l, uint64_t* total);
// Splits a record of `available` bytes (header included) into its parts; false
// when the header or a part lies beyond it.
bool SplitRecord(const uint8_t* record, size_t available, TitleParts* out);

// Page fields read here. A page part shorter than 30 bytes, or a file reference
// ('<' first or ':' second), is no page.
struct PageInfo {
    bool present = false;
    uint16_t width = 0, height = 0, type = 0, value12 = 0, crawlPos = 0, speed = 0;
};
PageInfo ReadPage(const uint8_t* page, size_t len);

// Rendered part header.
struct Segment {
    uint16_t width, start;
};
struct RenderedInfo {
    uint16_t kind = 0;  // 200 still, 201 roll, 202 crawl
    uint16_t rowWidth = 0;
    uint16_t rows = 0;
    uint8_t direction = 0;  // byte 19: 2 right-to-left
    uint16_t stripHeight = 0;
    uint16_t defaultPos = 0;
    bool marked = false;
    uint16_t markedPos = 0;
    std::vector<Segment> segments;  // crawls only
    int overlap = 0;                // crawls: columns each segment gives up
    uint64_t crawlTotal = 0;        // crawls: sum of max(width - overlap, 0)
};
constexpr size_t kRenderedHeader = 50;
constexpr int kMaxRowWidth = 3812;
// false: shorter than its header, a row width above 3812, or a crawl whose
// tables or segments lie outside the rendered part or its rows.
bool ReadRendered(const uint8_t* rendered, size_t len, RenderedInfo* out);

// The two effect blocks at the end of an animation page part.
struct EffectBlocks {
    const uint8_t* a = nullptr;
    size_t aLen = 0;
    const uint8_t* b = nullptr;
    size_t bLen = 0;
};
// 0: found; 1: the trailing length is not less than the page part; 2: not found.
int FindEffectBlocks(const uint8_t* page, size_t len, uint32_t recordFlags, EffectBlocks* out);

// Composite one pixel S over D.
uint32_t Blend(uint32_t s, uint32_t d);

// Row decoder: one per picture.
class RowDecoder {
public:
    RowDecoder();
    void Reset(const uint8_t* rows, const uint8_t* end, int width);
    // Decode one row into out (width pixels). false: the row needs bytes past the end.
    bool Decode(uint32_t* out);
    // Decode into the destination; runs of colour 0 leave the pixels as they are.
    bool DecodeKeep(uint32_t* out);
    bool Skip();
    int width() const { return width_; }

private:
    template <int Mode> bool row(uint32_t* out);
    uint32_t hist_[4097];
    int top_;
    uint32_t cur_;
    const uint8_t* src_;
    const uint8_t* end_;
    int width_;
    uint32_t runs_[128];
};

// Render flags.
enum : uint32_t {
    kComposite = 0x1,
    kFieldOdd = 0x10,
    kFieldEven = 0x20,
    kSubPixel = 0x100,
    kRollPositionMode = 0x200,
};

// The caller's buffer: width, height (negative: bottom-up), row pitch in bytes.
struct Target {
    uint32_t* pixels;
    int width;
    int height;
    int pitch;  // bytes; 0 = width * 4
};

// Renders the rendered part (kinds 200, 201, 202) into the buffer at (x, y).
// page may be null (the buffer's own size stands for the page's). 1 on success,
// 0 on a malformed part, a bad buffer or no memory.
int Render(const PageInfo* page, const uint8_t* rendered, size_t len, const Target& t, double x, double y,
           uint32_t flags);

// ExGetRecordData's fields.
struct RecordData {
    uint16_t width = 0, rows = 0, type = 0, value12 = 0, speed = 0;
};
// Text length for buffers: the record's, cut to the given maximum (when not 0)
// and to the text part.
size_t RecordTextLength(const TitleParts& parts, uint16_t maximum);
// Copies n bytes of text into buf with its last byte a zero (n 0: an empty string).
void CopyRecordText(const TitleParts& parts, size_t n, char* buf);
RecordData ReadRecordData(const TitleParts& parts);

// The crawl position: marked, else the page's, else the rendered default; even.
int CrawlPosition(const PageInfo* page, const uint8_t* rendered, size_t len);

// A packed 32-bit bitmap (40-byte header, rows first decoded first). Empty on
// failure. width and height receive its size.
std::vector<uint8_t> BuildBitmap(const uint8_t* rendered, size_t len, int* width, int* height);

}  // namespace relay
