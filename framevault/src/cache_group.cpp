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

CacheGroup::CacheGroup() : caches{&whole, &scaled, &tiled} { g_group = this; }

// The thread is started by the first wake rather than at library load: a thread
// made while the loader runs the library's start-up cannot begin before the
// loader is done, and an unload in between would leave it to start in freed code.
// Start waits until the thread runs its loop.
void CacheGroup::EnsureThread() {
    std::lock_guard<std::mutex> g(startLock_);
    if (started_) return;
    started_ = true;
    if (!(stop_.Valid() && wake_.Valid() && done_.Valid() && running_.Valid())) return;
    if (thread_.Start([this] { TrimLoop(); })) running_.Wait(5000);
}

void CacheGroup::Wake() {
    EnsureThread();
    // Setting an event that is set already changes nothing; skipping the call
    // saves a system call for each of a burst of returns.
    if (!wakePending_.exchange(true)) wake_.Set();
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
        // Past its done event the thread only ends itself. During an unload its
        // end waits for the loader, so this wait is kept short.
        thread_.Join(50);
    } else {
        thread_.Forget();
    }
}

void CacheGroup::TrimLoop() {
    running_.Set();
    for (;;) {
        int r = platform::WaitStopOrWake(stop_, wake_);
        if (r == 0) break;
        if (r != 1) continue;
        wakePending_ = false;  // returns from now on wake the thread again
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
