// The filter panel's plug-in folders: the folder list as the settings keep it
// ("PluginPath1", "PluginPath2", ... each a path, "*" first when the folder is
// searched recursively; a missing key or "***" ends the list), and the queues
// of the folder search (folders to scan, folders to remove, and every folder
// added and not removed).
#pragma once
#include <stdint.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct PluginPathSetting {
    std::string path;
    bool recursive = false;
};

// get(key, default) answers the stored text or the default; put(key, text) stores.
typedef std::function<std::string(const char* key, const char* defaultValue)> PluginSettingsGet;
typedef std::function<void(const char* key, const char* text)> PluginSettingsPut;

// The list from key 1 upwards until a key is missing or "***".
std::vector<PluginPathSetting> ReadPluginPaths(const PluginSettingsGet& get);
// Writes the list from key 1, then overwrites each following key with "***"
// until one is missing or "***" already.
void WritePluginPaths(const std::vector<PluginPathSetting>& paths, const PluginSettingsGet& get,
                      const PluginSettingsPut& put);

// A queued folder: its path (at most 519 characters kept) and, in the last
// byte, the recursive flag.
struct PluginDirectoryEntry {
    char path[520];
    uint8_t recursive;
};
static_assert(sizeof(PluginDirectoryEntry) == 521, "a folder entry is 521 bytes");

PluginDirectoryEntry MakePluginDirectoryEntry(const char* path, bool recursive);

// The search's queues (the caller locks them).
class PluginDirectoryQueues {
public:
    // Queues the folder for scanning and lists it (a folder listed already keeps
    // one listing, with the new flag); answers the scans queued (1).
    int Add(const char* path, bool recursive);
    // When the folder is listed (exact comparison): queues its first entry for
    // removal, unlists it and queues every other listed folder for scanning again
    // (another folder may provide a filter the removal takes away). Answers
    // whether a removal was queued; scansQueued gets the scans queued.
    bool Remove(const char* path, int* scansQueued);
    bool TakeRemoval(PluginDirectoryEntry& out);
    bool TakeScan(PluginDirectoryEntry& out);
    size_t Listed() const { return directories_.size(); }
    size_t Pending() const { return adds_.size() + removes_.size(); }

private:
    std::deque<PluginDirectoryEntry> adds_, removes_;
    std::vector<PluginDirectoryEntry> directories_;
};
