// A title's record for the shared block: its header and its parts written over a
// byte sink, the size of its parts, and the program's whole block for the host.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "title_file.h"

// Where a record's bytes go: a bounded buffer, or a growing one.
class ByteSink {
public:
    virtual bool Write(const void* data, size_t size) = 0;
    bool Zeros(size_t size);

protected:
    ~ByteSink() = default;
};
// A fixed buffer; a write past its end writes nothing and answers false.
class BufferSink final : public ByteSink {
public:
    BufferSink(uint8_t* data, size_t size, size_t at = 0) : m_data(data), m_size(size), m_at(at) {}
    bool Write(const void* data, size_t size) override;
    size_t Position() const { return m_at; }

private:
    uint8_t* m_data;
    size_t m_size;
    size_t m_at;
};
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<uint8_t>* out) : m_out(out) {}
    bool Write(const void* data, size_t size) override;

private:
    std::vector<uint8_t>* m_out;
};

// One title as the program holds it (one layout line): each part a byte range, or
// null for none.
struct TitleSource {
    uint32_t hostValue = 0;
    const void* page = nullptr;  // the page block at its allocated size
    size_t pageSize = 0;
    const void* block1 = nullptr;  // the first extra block
    size_t block1Size = 0;
    const void* block2 = nullptr;
    size_t block2Size = 0;
    int32_t pageEventType = 0;  // the page's event type, for a negative title type
    const void* thumbnail = nullptr;
    size_t thumbnailSize = 0;
    const char* text = nullptr;  // the text string, written with its zero byte
    const void* textBlock = nullptr;  // written followed by one zero byte
    size_t textBlockSize = 0;
    bool newTitleRoom = false;  // host type 10 asking for a new title: 260 zero bytes
    const void* rendered = nullptr;
    size_t renderedSize = 0;
};

enum { kNewTitleRoomBytes = 260 };

// The header of a title for the shared block. A negative title type takes the
// page's event type. False when a part is longer than 32 bits can say.
bool BuildTitleRecordHeader(TitleRecord* out, const TitleSource& title, int32_t titleType);
// The title's parts in the order and lengths of the header. False when the sink
// is full (what fitted is written).
bool WriteTitleRecordParts(const TitleSource& title, const TitleRecord& header, ByteSink& sink);
// The bytes of the title's parts: the sum its header gives, in 64 bits.
uint64_t TitleDataLength(const TitleSource& title);

// The program's block for n titles: 128 + 32n + 12(n - 1) plus the titles' data
// lengths, summed in 64 bits. 0 when n is 0 or the size passes 32-bit offsets.
uint64_t HostLinkBlockSize(uint32_t count, uint64_t dataLengths);

// Packs titles into the program's block (zero-filled by its maker): the magic, the
// count, the entries from byte 92 and the records behind them, in order.
class HostLinkBlockWriter {
public:
    HostLinkBlockWriter(uint8_t* block, size_t size, uint32_t count);
    // Adds the next title with its type; false when it does not fit (the block is
    // then incomplete and must not be sent).
    bool Add(const TitleSource& title, int32_t titleType);
    uint32_t Added() const { return m_added; }

private:
    uint8_t* m_block;
    size_t m_size;
    uint32_t m_count;
    uint32_t m_added = 0;
    size_t m_at;
};
