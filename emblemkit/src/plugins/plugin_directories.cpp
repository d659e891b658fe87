/*
 * Turns the numbered folder keys of the settings into a list and back through the caller's get and
 * put functions, and holds the folder search's pending work in first-in first-out queues. Adding a
 * folder queues one scan; removing one queues the removal and a fresh scan of each folder still
 * listed. Removals and scans wait in separate queues, so the order between them is up to the code
 * that takes them.
 */
#include "plugin_directories.h"

#include <cstdio>
#include <cstring>

namespace {

const char kEndOfList[] = "***";

std::string KeyOf(size_t number) {
    char key[32];
    std::snprintf(key, sizeof key, "PluginPath%zu", number);
    return key;
}

}  // namespace

// The end marker is also the default passed to get, so a missing key and a stored "***" stop the
// loop alike. An empty value or a lone "*" is skipped without ending the list.
std::vector<PluginPathSetting> ReadPluginPaths(const PluginSettingsGet& get) {
    std::vector<PluginPathSetting> paths;
    for (size_t n = 1;; ++n) {
        const std::string value = get(KeyOf(n).c_str(), kEndOfList);
        if (value == kEndOfList) break;
        PluginPathSetting s;
        s.recursive = !value.empty() && value[0] == '*';
        s.path = s.recursive ? value.substr(1) : value;
        if (!s.path.empty()) paths.push_back(s);
    }
    return paths;
}

void WritePluginPaths(const std::vector<PluginPathSetting>& paths, const PluginSettingsGet& get,
                      const PluginSettingsPut& put) {
    size_t n = 1;
    for (const PluginPathSetting& s : paths) put(KeyOf(n++).c_str(), ((s.recursive ? "*" : "") + s.path).c_str());
    // n goes on from the last key written: with two folders over an old list of five, keys 3 to 5
    // become "***" and key 6 stops the loop.
    for (;; ++n) {
        const std::string key = KeyOf(n);
        if (get(key.c_str(), kEndOfList) == kEndOfList) break;
        put(key.c_str(), kEndOfList);
    }
}

PluginDirectoryEntry MakePluginDirectoryEntry(const char* path, bool recursive) {
    PluginDirectoryEntry e{};
    // The entry starts zeroed and the last path byte is not copied to, so strcmp finds a
    // terminator; a null path gives an empty one.
    if (path) std::memcpy(e.path, path, strnlen(path, sizeof e.path - 1));
    e.recursive = recursive ? 1 : 0;
    return e;
}

int PluginDirectoryQueues::Add(const char* path, bool recursive) {
    const PluginDirectoryEntry e = MakePluginDirectoryEntry(path, recursive);
    adds_.push_back(e);
    // Listed once: a second listing would be scanned again, with its old flag,
    // after a removal of the first.
    for (PluginDirectoryEntry& d : directories_)
        if (std::strcmp(d.path, e.path) == 0) {
            d.recursive = e.recursive;
            return 1;
        }
    directories_.push_back(e);
    return 1;
}

bool PluginDirectoryQueues::Remove(const char* path, int* scansQueued) {
    if (scansQueued) *scansQueued = 0;
    if (!path) return false;
    // Cut to length like the listed entries, so an overlong path still matches its own listing.
    const PluginDirectoryEntry wanted = MakePluginDirectoryEntry(path, false);
    for (auto it = directories_.begin(); it != directories_.end(); ++it) {
        if (std::strcmp(it->path, wanted.path) != 0) continue;
        removes_.push_back(*it);
        directories_.erase(it);
        for (const PluginDirectoryEntry& d : directories_) adds_.push_back(d);
        if (scansQueued) *scansQueued = int(directories_.size());
        return true;
    }
    return false;
}

bool PluginDirectoryQueues::TakeRemoval(PluginDirectoryEntry& out) {
    if (removes_.empty()) return false;
    out = removes_.front();
    removes_.pop_front();
    return true;
}

bool PluginDirectoryQueues::TakeScan(PluginDirectoryEntry& out) {
    if (adds_.empty()) return false;
    out = adds_.front();
    adds_.pop_front();
    return true;
}
