#include "hostlink/core/title_file_reader.h"

#include <cstring>

namespace {

uint32_t word32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Smallest packed-DIB header (the core header); larger ones name their size.
constexpr uint32_t kSmallestDibHeader = 12;

}  // namespace

TitleFileError ReadTitleFile(const uint8_t* bytes, size_t size, TitleFileKind kind, size_t minimumPage,
                             TitleFileContents* out) {
    *out = TitleFileContents{};
    uint64_t at = 0;
    if (kind == TitleFileKind::Qcg) {
        if (!bytes || size < TITLE_FILE_HEADER_BYTES || word32(bytes) != TITLE_FILE_MAGIC)
            return TitleFileError::BadMagic;
        out->speed = word32(bytes + offsetof(TitleFileHeader, duration));
        at = TITLE_FILE_HEADER_BYTES;
    }
    if (!bytes || uint64_t(size) < at + TITLE_RECORD_HEADER_BYTES) return TitleFileError::NoRecord;
    std::memcpy(&out->record, bytes + at, sizeof out->record);
    at += TITLE_RECORD_HEADER_BYTES;

    const uint64_t partLength = out->record.pageLength;
    if (at + partLength > uint64_t(size)) return TitleFileError::PageBeyond;
    const uint8_t* part = bytes + at;
    at += partLength;

    // The blocks from the end: the last length word is the last block's.
    uint64_t remain = partLength;
    const bool hasText = out->record.flags & TITLE_FLAG_FIRST_BLOCK;
    const bool hasThird = out->record.flags & TITLE_FLAG_SECOND_BLOCK;
    for (int b = 0; b < 2; ++b) {
        const bool present = b == 0 ? hasThird : hasText;
        if (!present) continue;
        if (remain < 4) return TitleFileError::BadBlock;
        const uint64_t n = word32(part + remain - 4);
        if (n > remain - 4) return TitleFileError::BadBlock;
        remain -= 4 + n;
        (b == 0 ? out->thirdBlock : out->textBlock) = part + remain;
        (b == 0 ? out->thirdBlockLength : out->textBlockLength) = size_t(n);
    }
    if (remain < minimumPage || remain == 0) return TitleFileError::ShortPage;

    const uint64_t imageLength = out->record.thumbnailLength;
    if (at + imageLength > uint64_t(size)) return TitleFileError::ImageBeyond;
    if (imageLength) {
        const uint8_t* image = bytes + at;
        if (imageLength < 4) return TitleFileError::BadImage;
        const uint32_t header = word32(image);
        if (header < kSmallestDibHeader || header > imageLength) return TitleFileError::BadImage;
        out->image = image;
        out->imageLength = size_t(imageLength);
    }
    out->pagePart = part;
    out->pagePartLength = size_t(partLength);
    out->pageLength = size_t(remain);
    return TitleFileError::None;
}
