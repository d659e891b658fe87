#include "hostlink/core/title_records.h"

#include <cstring>

#include "hostlink/core/host_block.h"

bool ByteSink::Zeros(size_t size) {
    static const uint8_t zeros[512] = {};
    while (size) {
        const size_t n = size < sizeof zeros ? size : sizeof zeros;
        if (!Write(zeros, n)) return false;
        size -= n;
    }
    return true;
}

bool BufferSink::Write(const void* data, size_t size) {
    if (m_at > m_size || size > m_size - m_at) return false;
    if (size) std::memcpy(m_data + m_at, data, size);
    m_at += size;
    return true;
}

bool VectorSink::Write(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_out->insert(m_out->end(), p, p + size);
    return true;
}

namespace {

uint64_t pageLength(const TitleSource& t) {
    uint64_t n = t.pageSize;
    if (t.block1) n += uint64_t(t.block1Size) + 4;
    if (t.block2) n += uint64_t(t.block2Size) + 4;
    return n;
}

uint64_t textLength(const TitleSource& t) {
    uint64_t n = 0;
    if (t.text) n += std::strlen(t.text) + 1;
    if (t.textBlock) n += uint64_t(t.textBlockSize) + 1;
    if (t.newTitleRoom) n += kNewTitleRoomBytes;
    return n;
}

bool fits32(uint64_t v) { return v <= 0xFFFFFFFFu; }

bool writeBlock(ByteSink& sink, const void* block, size_t size) {
    const uint32_t n = uint32_t(size);
    return sink.Write(block, size) && sink.Write(&n, 4);
}

}  // namespace

bool BuildTitleRecordHeader(TitleRecord* out, const TitleSource& t, int32_t titleType) {
    std::memset(out, 0, sizeof *out);
    out->headerSize = TITLE_RECORD_HEADER_BYTES;
    const uint64_t page = pageLength(t), text = textLength(t);
    if (!fits32(page) || !fits32(text) || !fits32(t.thumbnailSize) || !fits32(t.renderedSize)) return false;
    out->hostValue = t.hostValue;
    if (t.block1) out->flags |= TITLE_FLAG_FIRST_BLOCK;
    if (t.block2) out->flags |= TITLE_FLAG_SECOND_BLOCK;
    out->pageLength = uint32_t(page);
    out->titleType = uint32_t(titleType < 0 ? t.pageEventType : titleType);
    out->thumbnailLength = t.thumbnail ? uint32_t(t.thumbnailSize) : 0;
    out->textLength = uint32_t(text);
    out->renderedLength = t.rendered ? uint32_t(t.renderedSize) : 0;
    return true;
}

bool WriteTitleRecordParts(const TitleSource& t, const TitleRecord& h, ByteSink& sink) {
    if (t.pageSize && !sink.Write(t.page, t.pageSize)) return false;
    if ((h.flags & TITLE_FLAG_FIRST_BLOCK) && t.block1 && !writeBlock(sink, t.block1, t.block1Size)) return false;
    if ((h.flags & TITLE_FLAG_SECOND_BLOCK) && t.block2 && !writeBlock(sink, t.block2, t.block2Size)) return false;
    if (h.thumbnailLength && !sink.Write(t.thumbnail, h.thumbnailLength)) return false;
    // The text part: each piece the header counted.
    uint64_t text = h.textLength;
    if (t.text && text) {
        const size_t n = std::strlen(t.text) + 1;
        if (n > text || !sink.Write(t.text, n)) return false;
        text -= n;
    }
    if (t.textBlock && text) {
        if (uint64_t(t.textBlockSize) + 1 > text) return false;
        if (!sink.Write(t.textBlock, t.textBlockSize) || !sink.Zeros(1)) return false;
        text -= t.textBlockSize + 1;
    }
    if (t.newTitleRoom && text >= kNewTitleRoomBytes) {
        if (!sink.Zeros(kNewTitleRoomBytes)) return false;
        text -= kNewTitleRoomBytes;
    }
    if (text && !sink.Zeros(size_t(text))) return false;
    if (h.renderedLength && !sink.Write(t.rendered, h.renderedLength)) return false;
    return true;
}

uint64_t TitleDataLength(const TitleSource& t) {
    return pageLength(t) + (t.thumbnail ? t.thumbnailSize : 0) + textLength(t) + (t.rendered ? t.renderedSize : 0);
}

uint64_t HostLinkBlockSize(uint32_t count, uint64_t dataLengths) {
    if (count == 0) return 0;
    const uint64_t size = 128 + 32 * uint64_t(count) + 12 * (uint64_t(count) - 1) + dataLengths;
    if (dataLengths > 0xFFFFFFFFu || size > 0xFFFFFFFFu) return 0;
    return size;
}

HostLinkBlockWriter::HostLinkBlockWriter(uint8_t* block, size_t size, uint32_t count)
    : m_block(block), m_size(size), m_count(count),
      m_at(HOST_BLOCK_OUT_HEADER_BYTES + size_t(count) * HOST_BLOCK_ENTRY_BYTES) {
    if (!block || size < m_at) {
        m_block = nullptr;
        return;
    }
    HostLinkBlockOutHeader h{};
    h.magic = HOST_BLOCK_OUT_MAGIC;
    h.count = count;
    std::memcpy(block, &h, sizeof h);
}

bool HostLinkBlockWriter::Add(const TitleSource& title, int32_t titleType) {
    if (!m_block || m_added >= m_count) return false;
    TitleRecord h;
    if (!BuildTitleRecordHeader(&h, title, titleType)) return false;
    const uint64_t total = uint64_t(TITLE_RECORD_HEADER_BYTES) + h.pageLength + h.thumbnailLength + h.textLength +
                           h.renderedLength;
    if (m_at > m_size || total > m_size - m_at || m_at > 0xFFFFFFFFu) return false;
    const uint32_t offset = uint32_t(m_at);
    std::memcpy(m_block + HOST_BLOCK_OUT_HEADER_BYTES + size_t(m_added) * HOST_BLOCK_ENTRY_BYTES, &offset, 4);
    BufferSink sink(m_block, m_size, m_at);
    if (!sink.Write(&h, sizeof h) || !WriteTitleRecordParts(title, h, sink)) return false;
    m_at = sink.Position();
    ++m_added;
    return true;
}
