// What the trimming thread asks of each cache. Sizes are KB of pixel rows.
#pragma once
#include <cstdint>

namespace VLX {

class Cache {
public:
    virtual uint32_t InUseSize() = 0;
    virtual uint32_t IdleSize() = 0;
    // Frees idle images, least recently used first, until about kb is freed.
    virtual uint32_t FreeIdle(uint32_t kb) = 0;
    virtual void FlushIdle() = 0;
};

}  // namespace VLX
