// The process-wide image manager: the three caches, the cache size, the
// file-name map and the trimming thread.
#pragma once
#include <atomic>
#include <map>
#include <mutex>

#include "cache_size.h"
#include "image_cache.h"
#include "platform.h"
#include "registry.h"
#include "tiled.h"

namespace VLX {

// One pass of the trimming thread over caches (whole, scaled, tiled order) for
// the given limit in KB.
void TrimPass(Cache* const* caches, int count, int32_t limit);

class CacheGroup {
public:
    CacheGroup();
    ~CacheGroup();
    CacheGroup(const CacheGroup&) = delete;
    CacheGroup& operator=(const CacheGroup&) = delete;

    // Replaces name by its canonical form: mapped file name (one level), then
    // the full path unless it is a store name or a registered name.
    void CanonicalizeImageName(Name& name);
    void Map(const Name& name, const Name& fileName);
    void Unmap(const Name& name);
    // Wakes the trimming thread, starting it first when it does not run yet.
    void Wake();
    // Stops the trimming thread; waits at most timeoutMs for it to leave its
    // loop (not at all while the process is ending). Safe to call twice.
    void StopTrimming(uint32_t timeoutMs);

    ImageCache whole;
    TiledImageCache tiled;
    ScaledImageCache scaled;
    Cache* caches[3];  // whole, scaled, tiled
    CacheSize cacheSize;

    std::atomic<int> trimPasses{0};  // wakes served, for tests
    bool TrimThreadRunning() const { return thread_.Running(); }

    static CacheGroup* Current();

private:
    void TrimLoop();
    void EnsureThread();

    std::mutex startLock_;
    bool started_ = false;
    std::atomic<bool> wakePending_{false};  // mirrors the wake event: set, not yet taken by the thread
    platform::Event running_{true};
    platform::Event stop_{true};
    platform::Event wake_{false};
    platform::Event done_{true};
    platform::Thread thread_;
    SectionLock mapLock_;
    std::map<Name, Name, NameLess> fileNames_;
};

// The library's process-wide objects, in construction order.
class Library {
public:
    Library();
    ~Library();
    CacheGroup group;
    ImageRegistry registry;
    static Library* Current();
};

}  // namespace VLX
