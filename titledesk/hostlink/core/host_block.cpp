/*
 * Reads the block a host passes in: its header, its entries, and the title record and background
 * each entry points to. Nothing of the block is trusted: offsets and lengths are checked against
 * its size before use, with sums in 64 bits. ReadHostBlock comes first, as the view it fills
 * carries the bounds the entry, title and background readers rely on. Title parts are returned as
 * pointers into the caller's data, which must outlive them, while backgrounds are converted into a
 * vector of their own.
 */
#include "hostlink/core/host_block.h"

#include <cstring>

namespace {

// Put together byte by byte, low byte first, so p needs no alignment. The top byte is widened to
// unsigned before the shift, which keeps it out of the sign bit.
uint32_t word32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t word16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool sizeInRange(uint32_t v) { return v >= 1 && v <= HOST_SIZE_MAX; }
bool depthKnown(uint32_t v) { return v == 8 || v == 16 || v == 24 || v == 32; }

// True when [offset, offset + length) lies inside a block of size bytes.
bool inside(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

}  // namespace

uint32_t HostBlockEntriesOffset(int hostType) {
    return hostType == 1 ? HOST_BLOCK_IN_ENTRIES_HOST1 : HOST_BLOCK_IN_ENTRIES;
}

// Fails only for null data or a block shorter than its header. A wrong magic is reported in
// magicOk and left to the caller to judge.
bool ReadHostBlock(const uint8_t* data, size_t size, int hostType, HostSizes* sizes, HostBlockView* out) {
    *out = HostBlockView{};
    if (!data || size < sizeof(HostLinkBlockInHeader)) return false;
    HostLinkBlockInHeader h;
    std::memcpy(&h, data, sizeof h);
    // Each value is judged alone: one out of range leaves the caller's current setting while the
    // others are still taken. A null sizes skips this.
    if (sizes) {
        if (sizeInRange(h.thumbWidth)) sizes->thumbWidth = int(h.thumbWidth);
        if (sizeInRange(h.thumbHeight)) sizes->thumbHeight = int(h.thumbHeight);
        if (depthKnown(h.thumbBits)) sizes->thumbBits = int(h.thumbBits);
        if (sizeInRange(h.videoWidth)) sizes->videoWidth = int(h.videoWidth);
        if (sizeInRange(h.videoHeight)) sizes->videoHeight = int(h.videoHeight);
    }
    out->data = data;
    out->size = size;
    out->magicOk = h.magic == HOST_BLOCK_IN_MAGIC;
    out->statedCount = h.count;
    out->entriesAt = HostBlockEntriesOffset(hostType);
    // The stated count is cut to the whole entries that fit: a header that claims 10 with room for
    // 3 gives a count of 3. A block that ends before the entries start gives 0.
    const uint64_t room = size > out->entriesAt ? (size - out->entriesAt) / HOST_BLOCK_ENTRY_BYTES : 0;
    out->count = uint32_t(uint64_t(h.count) < room ? h.count : room);
    return true;
}

bool HostBlockEntry(const HostBlockView& block, uint32_t i, HostLinkBlockInEntry* out) {
    if (i >= block.count) return false;
    std::memcpy(out, block.data + block.entriesAt + uint64_t(i) * HOST_BLOCK_ENTRY_BYTES, sizeof *out);
    return true;
}

// Cuts up to two trailing blocks off a page part. Each block is followed by its length word, so
// the cutting runs backwards from the end.
bool SplitPagePart(const uint8_t* part, size_t length, uint32_t flags, size_t minimumPage, PagePartSplit* out) {
    *out = PagePartSplit{};
    out->page = part;
    out->pageLength = length;
    const bool has1 = flags & TITLE_FLAG_FIRST_BLOCK, has2 = flags & TITLE_FLAG_SECOND_BLOCK;
    if (has1 || has2) {
        // From the end: the second block's length word and bytes, then the first's.
        size_t remain = length;
        // The cuts are made on a copy, so a second block that doesn't fit also undoes the first
        // cut.
        PagePartSplit cut = *out;
        bool fits = true;
        for (int b = 0; b < 2 && fits; ++b) {
            const bool present = b == 0 ? has2 : has1;
            if (!present) continue;
            if (remain < 4) {
                fits = false;
                break;
            }
            const uint32_t n = word32(part + remain - 4);
            // With length 1000, minimum 800 and both flags set, a last word of 50 puts block2 at
            // 946. A word of 100 before it puts block1 at 842, which is then the page length. A
            // word of 200 there would leave 742 and fail.
            if (uint64_t(n) + 4 > remain || remain - 4 - n < minimumPage) {
                fits = false;
                break;
            }
            remain -= 4 + size_t(n);
            (b == 0 ? cut.block2 : cut.block1) = part + remain;
            (b == 0 ? cut.block2Length : cut.block1Length) = n;
        }
        if (fits) {
            cut.pageLength = remain;
            *out = cut;
        }
    }
    // When the blocks didn't fit, the whole part counts as the page, so bad lengths alone don't
    // make this false.
    return out->pageLength >= minimumPage;
}

// An offset of 0 means the entry has no title. The parts follow the record header in the order
// page, thumbnail, text.
bool ReadHostTitle(const HostBlockView& block, const HostLinkBlockInEntry& entry, HostTitleParts* out) {
    *out = HostTitleParts{};
    if (entry.recordOffset == 0) return false;
    if (!inside(entry.recordOffset, TITLE_RECORD_HEADER_BYTES, block.size)) return false;
    const uint8_t* rec = block.data + entry.recordOffset;
    std::memcpy(&out->header, rec, sizeof out->header);
    const TitleRecord& h = out->header;
    // The rendered length counts in the bounds check, though that part isn't handed out.
    const uint64_t parts = uint64_t(h.pageLength) + h.thumbnailLength + h.textLength + h.renderedLength;
    if (!inside(uint64_t(entry.recordOffset) + TITLE_RECORD_HEADER_BYTES, parts, block.size)) return false;
    const uint8_t* at = rec + TITLE_RECORD_HEADER_BYTES;
    // A record without a page is still a valid title; emptyData tells it from a refused one.
    if (h.pageLength == 0) {
        out->emptyData = true;
    } else {
        PagePartSplit split;
        if (!SplitPagePart(at, h.pageLength, h.flags, HOST_PAGE_RECORD_BYTES, &split)) return false;
        out->page = split.page;
        out->pageLength = split.pageLength;
        out->block1 = split.block1;
        out->block1Length = split.block1Length;
        out->block2 = split.block2;
        out->block2Length = split.block2Length;
    }
    at += h.pageLength;
    if (h.thumbnailLength) {
        out->thumbnail = at;
        out->thumbnailLength = h.thumbnailLength;
    }
    at += h.thumbnailLength;
    if (h.textLength) {
        out->text = at;
        out->textLength = h.textLength;
    }
    return true;
}

bool HostBackgroundBottomUp(int hostType) {
    switch (hostType) {
        case 6: case 9: case 10: case 11: case 12: case 14: case 15: return true;
        default: return false;
    }
}

// Tries three forms in turn: a picture behind its own header, 32-bit pixels, then 24-bit pixels.
// The last two are told apart by size alone, so the 32-bit test must come first.
bool ConvertHostBackground(const uint8_t* src, size_t size, int hostType, int width, int height,
                           std::vector<uint32_t>* out) {
    out->clear();
    // A negative width or height turns into a huge unsigned value and fails the range test too.
    if (!src || !sizeInRange(uint32_t(width)) || !sizeInRange(uint32_t(height))) return false;
    const size_t w = size_t(width), hgt = size_t(height);
    const uint64_t pixels = uint64_t(w) * hgt;
    if (size >= HOST_BACKGROUND_HEADER_BYTES && word32(src) == HOST_BACKGROUND_HEADER_BYTES &&
        word32(src + 4) == HOST_BLOCK_OUT_MAGIC && word32(src + 8) == HOST_BLOCK_IN_MAGIC) {
        // A picture of its own size behind the header, scaled to the video size.
        const size_t pw = word16(src + 12), ph = word16(src + 16);
        if (pw == 0 || ph == 0) return false;
        if (uint64_t(pw) * ph * 4 > size - HOST_BACKGROUND_HEADER_BYTES) return false;
        const uint8_t* pic = src + HOST_BACKGROUND_HEADER_BYTES;
        out->resize(size_t(pixels));
        for (size_t y = 0; y < hgt; ++y) {
            // Nearest row by whole-number division: 240 rows scaled to 480 give row 239 for y 479.
            // As y stays below hgt, the result stays below ph.
            const size_t sy = y * ph / hgt;
            const uint8_t* row = pic + sy * pw * 4;
            uint32_t* dst = out->data() + y * w;
            for (size_t x = 0; x < w; ++x) dst[x] = word32(row + (x * pw / w) * 4);
        }
        return true;
    }
    if (uint64_t(size) >= pixels * 4) {
        const bool flip = HostBackgroundBottomUp(hostType);
        out->resize(size_t(pixels));
        for (size_t y = 0; y < hgt; ++y)
            std::memcpy(out->data() + y * w, src + (flip ? hgt - 1 - y : y) * w * 4, w * 4);
        return true;
    }
    if (uint64_t(size) < pixels * 3) return false;
    // Of the bottom-up hosts only type 6 is flipped in the 24-bit form; the 32-bit form flips them
    // all.
    const bool flip = hostType == 6;
    out->resize(size_t(pixels));
    for (size_t y = 0; y < hgt; ++y) {
        const uint8_t* row = src + (flip ? hgt - 1 - y : y) * w * 3;
        uint32_t* dst = out->data() + y * w;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 3;
            // The source has no alpha, so each pixel is made opaque: bytes 10 20 30 (hex) become
            // 0xFF302010.
            dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return true;
}

// False with an empty vector when the entry has no background (offset 0) or its range leaves the
// block.
bool ReadHostBackground(const HostBlockView& block, const HostLinkBlockInEntry& entry, int hostType, int videoWidth,
                        int videoHeight, std::vector<uint32_t>* out) {
    out->clear();
    if (entry.backgroundOffset == 0) return false;
    if (!inside(entry.backgroundOffset, entry.backgroundSize, block.size)) return false;
    return ConvertHostBackground(block.data + entry.backgroundOffset, entry.backgroundSize, hostType, videoWidth,
                                 videoHeight, out);
}
