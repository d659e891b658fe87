// The filter tree: a tree control with one branch per category and one leaf per
// filter, the records of both kinds it holds (built-in filter headers of the
// filter library, kind 1, and entries of plug-in files, kind 0), and the reading
// of plug-in files and folders. Plug-in files are read as data: none of their
// code runs here.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>

#include "filter_plugin.h"

struct FilterHeader;

// Posted to the tree's parent after each added filter.
constexpr UINT kFilterTreeChanged = 2024;

class PluginContainer final {
public:
    // Strings and images come from resources (null: the module of the tree's parent).
    PluginContainer(HWND tree, HINSTANCE resources);
    ~PluginContainer();
    PluginContainer(const PluginContainer&) = delete;
    PluginContainer& operator=(const PluginContainer&) = delete;

    virtual HTREEITEM InsertRoot(const char* text);
    virtual HTREEITEM GetCategoryItem(const char* categoryKey, const FilterHeader* record);
    virtual void AddRecent(const FilterHeader* record);
    virtual void InsertRecent(HTREEITEM leaf);
    virtual void RemoveRecent(HTREEITEM leaf);
    // Takes the record (a FilterHeader of kind 1 or a PluginMetadata copy of kind
    // 0); a record whose category and name are there already is freed.
    virtual void AddFilter(FilterHeader* record);
    // Removes the leaf of the record's category and name (and its branch when it
    // was the last); the record itself stays the caller's.
    virtual void RemoveFilter(const FilterHeader* record);
    virtual void RemoveDirectory(const char* directory, int32_t recursive);
    virtual FilterHeader* GetSelected();
    virtual void Clear();

    HWND Tree() const { return tree_; }
    // The leaf of a category and name, null when there is none.
    HTREEITEM Leaf(const char* category, const char* name, int32_t kind) const;
    size_t LeafCount() const { return records_.size(); }

private:
    static std::string CategoryKey(const FilterHeader* record);
    static std::string LeafKey(const FilterHeader* record);

    HWND tree_;
    HIMAGELIST images_ = nullptr;
    std::map<std::string, HTREEITEM> categories_, leaves_;
    std::map<HTREEITEM, FilterHeader*> records_;
    HTREEITEM builtInRoot_ = nullptr, pluginRoot_ = nullptr, recentRoot_ = nullptr;
    struct RecentPair {
        HTREEITEM leaf, copy;
    };
    RecentPair recent_[10] = {};
    int32_t lastRecent_ = -1;
    char recentText_[64] = {}, pluginText_[64] = {};
};

PluginContainer* NewPluginContainer(HWND tree, HINSTANCE resources = nullptr);
void PluginContainerAddFilter(PluginContainer* c, FilterHeader* record);
void PluginContainerRemoveFilter(PluginContainer* c, const FilterHeader* record);
void PluginContainerRemoveDirectory(PluginContainer* c, const char* directory, int32_t recursive);
FilterHeader* PluginContainerGetSelected(PluginContainer* c);
void PluginContainerAddRecent(PluginContainer* c, const FilterHeader* record);
// Clears the container (every record freed) and deletes it; null does nothing.
void FreePluginContainer(PluginContainer* c);

// The filters of a plug-in file: an array of at least one entry (the first one's
// entryCount says how many are filters), every entry owning its path and entry
// point. Read from the file's resources with the file loaded as data.
PluginMetadata* ReadPluginFile(const char* path);
void FreePluginFile(PluginMetadata* entries);
// A copy of one entry that owns its own texts; freed with FreePluginRecord.
PluginMetadata* CopyPluginRecord(const PluginMetadata& entry);
// Frees a record of either kind as the container stores it.
void FreePluginRecord(FilterHeader* record);

void AddPluginFile(const char* directory, const char* fileName, PluginContainer* c);
void RemovePluginFile(const char* directory, const char* fileName, PluginContainer* c);
void ScanPluginDirectory(const char* directory, int32_t recursive, PluginContainer* c);

// The scan itself: each filter of each ".8bf" file (by the lower-cased last four
// characters of its name) handed to found as a copy the receiver owns.
// Sub-folders are entered when recursive (reparse points skipped, at most 32
// levels down); stop is asked between files and folders and ends the scan when
// it answers true.
void ScanPluginFiles(const char* directory, bool recursive, const std::function<void(PluginMetadata*)>& found,
                     const std::function<bool()>& stop);
