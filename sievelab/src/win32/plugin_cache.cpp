// Plug-in libraries stay loaded while they are among the ten most recently
// used idle ones, so repeated runs do not reload them.
#include "plugin_cache.h"

#include <algorithm>

namespace {
VLX::SectionLock gPluginLock;
PluginLibraryCache gPluginCache(10);
}  // namespace

PluginLibraryCache& PluginCache() { return gPluginCache; }
VLX::SectionLock& PluginLock() { return gPluginLock; }

// Both a hit and a miss end with the entry at the front, so the vector's order is the recency
// order that release() depends on. A failed load adds nothing, and the next call tries again.
HMODULE PluginLibraryCache::acquire(const char* path) {
    if (!path) return nullptr;
    VLX::WriterSection w(lock_);
    auto it = std::find_if(refs_.begin(), refs_.end(), [&](const Ref& r) { return r.path == path; });
    if (it != refs_.end()) {
        // Moves the hit to the front and keeps the order of the rest: a hit on C in A, B, C gives
        // C, A, B.
        std::rotate(refs_.begin(), it, it + 1);
    } else {
        HMODULE m = LoadLibraryA(path);
        if (!m) return nullptr;
        refs_.insert(refs_.begin(), Ref{0, path, m});
    }
    ++refs_.front().uses;
    return refs_.front().module;
}

void PluginLibraryCache::release(HMODULE module) {
    if (!module) return;
    VLX::WriterSection w(lock_);
    for (Ref& r : refs_)
        if (r.module == module) {
            if (r.uses > 0) --r.uses;
            break;
        }
    // Counts idle entries from the most recently acquired on; those in use are skipped. With
    // keepIdle_ at 10, the eleventh idle library is freed.
    int idle = 0;
    for (auto it = refs_.begin(); it != refs_.end();) {
        if (it->uses == 0 && ++idle > keepIdle_) {
            FreeLibrary(it->module);
            it = refs_.erase(it);
        } else {
            ++it;
        }
    }
}

void PluginLibraryCache::unloadAll() {
    VLX::WriterSection w(lock_);
    // Use counts are not consulted, so modules handed out earlier are invalid after this.
    for (Ref& r : refs_) FreeLibrary(r.module);
    refs_.clear();
}

int PluginLibraryCache::uses(const char* path) {
    VLX::ReaderSection r(lock_);
    for (const Ref& ref : refs_)
        if (ref.path == path) return ref.uses;
    return -1;
}
