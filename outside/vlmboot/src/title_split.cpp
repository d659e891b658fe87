/*
 * Locates the page, text and rendered parts of a title file inside the caller's bytes, without
 * copying them. The magic and record header are checked first, then the sum of the lengths against
 * the file size, and only then are the extra blocks taken off the page. The result is filled in
 * after the last check, so a refused file leaves it untouched. Its pointers are good only while
 * the input buffer lives.
 */
#include "title_split.h"

#include <cstring>

#include "title_file.h"
#include "vlmboot.h"

namespace vlm {

namespace {
constexpr uint32_t kAnyBlock = TITLE_FLAG_FIRST_BLOCK | TITLE_FLAG_SECOND_BLOCK;
uint32_t word32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
}  // namespace

bool SplitTitleFile(const uint8_t* file, size_t size, TitleParts* out) {
    const uint64_t total = size;
    if (!file || total < uint64_t(TITLE_FILE_HEADER_BYTES) + TITLE_RECORD_HEADER_BYTES) return false;
    if (word32(file) != TITLE_FILE_MAGIC) return false;
    TitleRecord rec;
    std::memcpy(&rec, file + TITLE_FILE_HEADER_BYTES, sizeof rec);
    if (rec.headerSize != TITLE_RECORD_HEADER_BYTES || (rec.flags & ~kAnyBlock)) return false;
    // Sums in 64 bits: four 32-bit lengths cannot wrap there.
    const uint64_t pageAt = uint64_t(TITLE_FILE_HEADER_BYTES) + rec.headerSize;
    const uint64_t end = pageAt + rec.pageLength + rec.thumbnailLength + rec.textLength + rec.renderedLength;
    if (end > total) return false;
    // The extra blocks sit at the page part's end, each followed by its length.
    uint64_t pageLen = rec.pageLength;
    const int blocks = ((rec.flags & TITLE_FLAG_FIRST_BLOCK) ? 1 : 0) + ((rec.flags & TITLE_FLAG_SECOND_BLOCK) ? 1 : 0);
    // Works backwards from the end of the page part: a part of 2014 bytes whose last word is 10
    // loses 10 + 4 bytes and leaves a page of 2000.
    for (int b = 0; b < blocks; ++b) {
        // Without this the unsigned subtractions below would wrap and point outside the part.
        if (pageLen < 4) return false;
        const uint64_t len = word32(file + pageAt + pageLen - 4);
        if (len > pageLen - 4) return false;
        pageLen -= 4 + len;
    }
    if (pageLen > VLM_PAGE_BYTES) return false;
    // Counts from the stored page length, blocks included, not from the reduced pageLen.
    const uint64_t textAt = pageAt + rec.pageLength + rec.thumbnailLength;
    const uint64_t renderedAt = textAt + rec.textLength;
    out->page = file + pageAt;
    out->pageLength = size_t(pageLen);
    out->text = file + textAt;
    out->textLength = rec.textLength;
    out->rendered = file + renderedAt;
    out->renderedLength = rec.renderedLength;
    return true;
}

}  // namespace vlm
