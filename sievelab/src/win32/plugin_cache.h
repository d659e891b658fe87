// The plug-in library cache and the plug-in lock: two objects made when
// sievelab loads.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "section_lock.h"

class PluginLibraryCache {
public:
    explicit PluginLibraryCache(int keepIdle) : keepIdle_(keepIdle) {}
    // The module of the library at path (exact, case-sensitive), loaded as code
    // when not yet cached; NULL when it cannot be loaded. Counts one use.
    HMODULE acquire(const char* path);
    // Ends one use and unloads idle libraries beyond the ten most recent.
    void release(HMODULE module);
    // Unloads every cached library (sievelab itself is being unloaded).
    void unloadAll();
    int uses(const char* path);  // for tests: the use count, -1 when not cached

private:
    struct Ref {
        int32_t uses;
        std::string path;
        HMODULE module;
    };
    int keepIdle_;
    VLX::SectionLock lock_;
    std::vector<Ref> refs_;  // most recently acquired first
};

PluginLibraryCache& PluginCache();
VLX::SectionLock& PluginLock();
