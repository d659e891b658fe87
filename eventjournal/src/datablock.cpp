/*
 * Copies bytes in and out of one fixed memory block, each call working under a LockGuard. Reads
 * and writes both go through span, which cuts a request down to what the block holds, and return
 * the count moved. An empty block, a null buffer or a lock not acquired gives 0.
 */
#include "datablock.h"
#include <cstring>

namespace journal {

DataBlock::DataBlock(void* data, uint32_t size, ReleaseFunction release)
    : data_(data), size_(data ? size : 0), release_(data ? release : nullptr) {}

DataBlock::~DataBlock() {
    if (data_ && release_) release_(data_);
    data_ = nullptr;
    size_ = 0;
    release_ = nullptr;
    access_ = 0;
}

uint32_t DataBlock::span(uint32_t offset, uint32_t length) const {
    if (!data_ || offset >= size_) return 0;
    // Cannot underflow, as offset < size_ here, and avoids offset + length, which could wrap. With
    // size_ 10, offset 7 and length 5, the result is 3.
    uint32_t room = size_ - offset;
    return length < room ? length : room;
}

uint32_t DataBlock::size() {
    LockGuard g(this);
    if (!g.acquired()) return 0;
    return data_ ? size_ : 0;
}

uint32_t DataBlock::readData(void* buffer, uint32_t length) { return readDataAt(0, buffer, length); }

uint32_t DataBlock::readDataAt(uint32_t offset, void* buffer, uint32_t length) {
    LockGuard g(this);
    if (!g.acquired() || !buffer) return 0;
    uint32_t n = span(offset, length);
    if (n) std::memcpy(buffer, static_cast<const char*>(data_) + offset, n);
    return n;
}

uint32_t DataBlock::writeData(const void* buffer, uint32_t length) {
    return writeDataAt(0, buffer, length);
}

uint32_t DataBlock::writeDataAt(uint32_t offset, const void* buffer, uint32_t length) {
    LockGuard g(this);
    if (!g.acquired() || !buffer) return 0;
    uint32_t n = span(offset, length);
    // memmove, since buffer may overlap this block, for instance when it came from lockData.
    if (n) std::memmove(static_cast<char*>(data_) + offset, buffer, n);
    return n;
}

void* DataBlock::lockData() {
    LockGuard g(this);
    if (!g.acquired() || !data_) return nullptr;
    ++access_;
    return data_;
}

void DataBlock::unlockData(void* pointer) {
    LockGuard g(this);
    if (!g.acquired()) return;
    if (data_ && pointer == data_) --access_;
}

}  // namespace journal
