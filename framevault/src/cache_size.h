// The cache size that callers ask for: the largest request of a thread that
// still runs, never below the default.
#pragma once
#include <cstdint>
#include <map>

#include "section_lock.h"

namespace VLX {

class CacheSize {
public:
    CacheSize() = default;
    virtual ~CacheSize();
    void Request(int32_t kb);
    int32_t Effective();
    void PruneEnded();
    size_t RequestCount();

private:
    void Recompute();

    SectionLock lock_;
    std::map<uintptr_t, int32_t> requests_;  // thread token -> KB
    int32_t effective_ = 2048;
    int32_t defaultSize_ = 2048;
    int32_t countdown_ = 0;
    int32_t prunePeriod_ = 5;
};

}  // namespace VLX
