// A reference-counted block of raw bytes that never grows.
#pragma once
#include "journal_base.h"

namespace journal {

class DataBlock final : public virtual JournalObject, public virtual JournalLock,
                        public virtual JournalMutex, public virtual JournalLockable,
                        public virtual JournalCloseable, public virtual DataBlockInterface,
                        public virtual DataBlockWriteInterface, public virtual RefCounted,
                        public virtual PlatformLock {
public:
    // Takes over data (may be null: an empty block); release frees it at the end.
    DataBlock(void* data, uint32_t size, ReleaseFunction release);

    uint32_t size() override;
    uint32_t readData(void* buffer, uint32_t length) override;
    uint32_t readDataAt(uint32_t offset, void* buffer, uint32_t length) override;
    void* lockData() override;
    void unlockData(void* pointer) override;
    uint32_t writeData(const void* buffer, uint32_t length) override;
    uint32_t writeDataAt(uint32_t offset, const void* buffer, uint32_t length) override;

    int32_t accessCount() const { return access_; }

private:
    ~DataBlock() override;
    // The number of bytes from offset to the end of the block, at most length.
    uint32_t span(uint32_t offset, uint32_t length) const;

    void* data_;
    uint32_t size_;
    ReleaseFunction release_;
    int32_t access_ = 0;
};

}  // namespace journal
