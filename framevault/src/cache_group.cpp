#include "cache_group.h"

#include <atomic>

#include "depotshim.h"

namespace VLX {

namespace {
std::atomic<CacheGroup*> g_group{nullptr};
std::atomic<Library*> g_library{nullptr};
}  // namespace

CacheGroup* CacheGroup::Current() { return g_group; }
Library* Library::Current() { return g_library; }

void TrimPass(Cache* const* caches, int count, int32_t limit) {
    int64_t used = 0, idle = 0;
    for (int i = 0; i < count; ++i)
        if (caches[i]) used += caches[i]->InUseSize();
    for (int i = 0; i < count; ++i)
        if (caches[i]) idle += caches[i]->IdleSize();
    if (used + idle < limit) return;
    const int64_t target = int64_t(double(limit) * 0.75);
    if (used > target) {
        for (int i = 0; i < count; ++i)
            if (caches[i]) caches[i]->FlushIdle();
        return;
    }
    const int64_t allow = target - used;
    if (idle <= allow) return;
    const int64_t excess = idle - allow;
    for (int i = count - 1; i >= 0; --i) {
        if (idle <= allow) break;
        if (caches[i]) idle -= caches[i]->FreeIdle(uint32_t(excess));
    }
}

CacheGroup::CacheGroup() : caches{&whole, &scaled, &tiled} {
    g_group = this;
    if (stop_.Valid() && wake_.Valid() && done_.Valid()) thread_.Start([this] { TrimLoop(); });
}

CacheGroup::~CacheGroup() {
    StopTrimming(2000);
    {
        WriterSection w(mapLock_);
        fileNames_.clear();
    }
    CacheGroup* self = this;
    g_group.compare_exchange_strong(self, nullptr);
    // The caches go in reverse order of their members: scaled, tiled, whole.
}

void CacheGroup::StopTrimming(uint32_t timeoutMs) {
    if (!thread_.Running()) return;
    stop_.Set();
    if (platform::ProcessEnding()) {
        // At process exit the thread is already gone and nobody sets done.
        thread_.Forget();
        return;
    }
    if (done_.Wait(timeoutMs)) {
        // Past its done event the thread only ends itself; give it a moment.
        thread_.Join(timeoutMs);
    } else {
        thread_.Forget();
    }
}

void CacheGroup::TrimLoop() {
    for (;;) {
        int r = platform::WaitStopOrWake(stop_, wake_);
        if (r == 0) break;
        if (r != 1) continue;
        const int32_t limit = cacheSize.Effective();
        TrimPass(caches, 3, limit);
        ++trimPasses;
    }
    done_.Set();
    platform::Thread::ExitCurrent();
}

void CacheGroup::CanonicalizeImageName(Name& name) {
    {
        WriterSection w(mapLock_);
        auto it = fileNames_.find(name);
        if (it != fileNames_.end()) name = it->second.AsKind(name.Kind());
    }
    ImageRegistry* reg = ImageRegistry::Current();
    if (DepotIsStoreName(name.Text()) == 0 && !(reg && reg->IsRegistered(name))) {
        std::string full = platform::FullPath(name.Text());
        name = Name::Adopt(name.Kind() == 0 ? vtFromText(full.c_str()) : vtFromText2(full.c_str()));
    }
}

void CacheGroup::Map(const Name& name, const Name& fileName) {
    WriterSection w(mapLock_);
    Name& value = fileNames_[name];
    value = fileName.AsKind(value.Raw() ? value.Kind() : 0);
}

void CacheGroup::Unmap(const Name& name) {
    WriterSection w(mapLock_);
    fileNames_.erase(name);
}

Library::Library() {
    g_library = this;
    ImageRegistry::SetCurrent(&registry);
}

Library::~Library() {
    ImageRegistry::SetCurrent(nullptr);
    group.StopTrimming(2000);
    Library* self = this;
    g_library.compare_exchange_strong(self, nullptr);
}

}  // namespace VLX
