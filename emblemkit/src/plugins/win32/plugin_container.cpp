/*
 * Shows filters as a tree of categories and leaves in a tree-view control and fills it from
 * plug-in files found in folders. Three maps tie keys to category items, keys to leaves and leaves
 * to records, and adding and removing keep them in step with the control. The container owns each
 * record given to AddFilter and frees it when it is a duplicate, when it is removed or on Clear.
 * File reading yields an array of records, of which the container gets separate copies. Clear must
 * run before the container is deleted, as FreePluginContainer does, because the destructor
 * releases only the image list.
 */
#include "plugin_container.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/plugin_entries.h"
#include "plugin_resources.h"
#include "sievelab.h"
#include "tundra32.h"

namespace {

constexpr int kBranchImage = 0, kLeafImage = 1;
// The starting folder is depth 0, so folders down to 32 levels below it are searched; the limit
// bounds the stack used by the recursion.
constexpr int kMaxDepth = 32;

// Allocated with malloc to match the free in FreeTexts; null when memory runs out.
char* CopyText(const std::string& s) {
    char* t = static_cast<char*>(std::malloc(s.size() + 1));
    if (t) std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FullPath(const char* path) {
    char full[MAX_PATH * 2] = {};
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    // A buffer that is too small makes the call answer the size it needs, so both tests are
    // necessary. In either case of failure the path is used as given.
    return n > 0 && n < sizeof full ? std::string(full) : std::string(path);
}

void FillEntry(PluginMetadata& m, const PluginEntry& e, const char* path) {
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.category, e.category, sizeof m.category);
    std::memcpy(m.name, e.name, sizeof m.name);
    // The fields are copied whole, and the last byte is cleared so that they end even when the
    // text fills them.
    m.category[sizeof m.category - 1] = m.name[sizeof m.name - 1] = 0;
    // Kind 0 marks a record that really is a PluginMetadata; RemoveDirectory and FreePluginRecord
    // cast on the strength of it.
    m.kind = 0;
    m.filePath = CopyText(path);
    m.isFilter = 1;
    m.version = e.version;
    m.modeFlagA = (e.mode & 0x08) ? 1 : 0;
    m.modeFlagB = (e.mode & 0x80) ? 1 : 0;
    m.entryPoint = CopyText(e.function);
    std::memcpy(m.caseInfo, e.caseInfo, sizeof m.caseInfo);
}

void FreeTexts(PluginMetadata& m) {
    std::free(m.filePath);
    std::free(m.entryPoint);
    m.filePath = m.entryPoint = nullptr;
}

std::string Joined(const char* directory, const char* fileName) {
    return std::string(directory ? directory : "") + "\\" + (fileName ? fileName : "");
}

bool IsPluginName(const char* name) {
    const size_t n = std::strlen(name);
    // The length test keeps the pointer inside short names. Upper and lower case are equal, so
    // "Blur.8BF" counts.
    return n >= 4 && Lower(name + n - 4) == ".8bf";
}

void Scan(const std::string& directory, bool recursive, int depth,
          const std::function<void(PluginMetadata*)>& found, const std::function<bool()>& stop) {
    WIN32_FIND_DATAA f;
    char pattern[MAX_PATH * 2];
    // All names are listed, not just plug-ins, because subfolders have to be seen too.
    std::snprintf(pattern, sizeof pattern, "%s\\*.*", directory.c_str());
    HANDLE h = FindFirstFileA(pattern, &f);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        // Asked before each directory entry. After a stop inside a subfolder the folder above asks
        // again, so stop has to keep answering true to end the whole search.
        if (stop && stop()) break;
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // In this loop continue goes on to FindNextFileA, so a skipped entry does not hold it
            // up.
            if (!recursive || !std::strcmp(f.cFileName, ".") || !std::strcmp(f.cFileName, "..")) continue;
            if (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // no loops through links
            if (depth < kMaxDepth) Scan(Joined(directory.c_str(), f.cFileName), true, depth + 1, found, stop);
        } else if (IsPluginName(f.cFileName)) {
            PluginMetadata* entries = ReadPluginFile(Joined(directory.c_str(), f.cFileName).c_str());
            const int32_t count = entries ? entries[0].entryCount : 0;
            // One file may describe several filters. found receives a copy of each and must free
            // it, since the array is released right after.
            for (int32_t i = 0; i < count; ++i)
                if (PluginMetadata* copy = CopyPluginRecord(entries[i])) found(copy);
            FreePluginFile(entries);
        }
    } while (FindNextFileA(h, &f));
    FindClose(h);
}

}  // namespace

PluginContainer::PluginContainer(HWND tree, HINSTANCE resources) : tree_(tree) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // Without a module given, the resources come from the one that created the tree's parent
    // window.
    if (!resources && tree) resources = HINSTANCE(GetWindowLongPtrA(GetParent(tree), GWLP_HINSTANCE));
    images_ = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR4, 2, 0);
    // The order matters: the first bitmap gets index 0, the branch image, and the second index 1,
    // the leaf image.
    for (int id : {30262, 30263}) {
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(resources, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
        if (b) {
            // Red pixels become transparent. The list keeps its own copy, so the bitmap can be
            // deleted.
            ImageList_AddMasked(images_, b, RGB(255, 0, 0));
            DeleteObject(b);
        }
    }
    if (tree_) TreeView_SetImageList(tree_, images_, TVSIL_NORMAL);
    char builtIn[64] = {};
    TundraLoadString(resources, 3010, builtIn, sizeof builtIn);
    // The recent and plug-in roots are not made: plug-in categories are top-level.
    TundraLoadString(resources, 3000, recentText_, sizeof recentText_);
    TundraLoadString(resources, 3020, pluginText_, sizeof pluginText_);
    builtInRoot_ = InsertRoot(builtIn[0] ? builtIn : "Velmora");
}

PluginContainer::~PluginContainer() {
    // The control does not own a normal image list, so it is detached before the list is
    // destroyed; the window may be gone already.
    if (tree_ && IsWindow(tree_)) TreeView_SetImageList(tree_, nullptr, TVSIL_NORMAL);
    if (images_) ImageList_Destroy(images_);
}

HTREEITEM PluginContainer::InsertRoot(const char* text) {
    if (!tree_) return nullptr;
    TVINSERTSTRUCTA in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = in.item.iSelectedImage = kBranchImage;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// The prefix keeps built-in and plug-in categories of the same name apart. Lengths are bounded by
// the field, so a text without a terminator is not read past its end.
std::string PluginContainer::CategoryKey(const FilterHeader* r) {
    const char* prefix = r->kind == 1 ? "Velmora::" : "Plugin::";
    return std::string(prefix) + std::string(r->category, strnlen(r->category, sizeof r->category));
}

// Category key and name together: a plug-in filter "Soft" in category "Blur" has the key
// "Plugin::Blur::Soft".
std::string PluginContainer::LeafKey(const FilterHeader* r) {
    return CategoryKey(r) + "::" + std::string(r->name, strnlen(r->name, sizeof r->name));
}

HTREEITEM PluginContainer::GetCategoryItem(const char* key, const FilterHeader* record) {
    auto it = categories_.find(key);
    if (it != categories_.end()) return it->second;
    if (!tree_) return nullptr;
    TVINSERTSTRUCTA in{};
    // Plug-in categories go to the top level as long as there is no plug-in root.
    in.hParent = record->kind == 1 ? builtInRoot_ : (pluginRoot_ ? pluginRoot_ : TVI_ROOT);
    in.hInsertAfter = TVI_SORT;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    std::string text(record->category, strnlen(record->category, sizeof record->category));
    in.item.pszText = const_cast<char*>(text.c_str());
    in.item.iImage = in.item.iSelectedImage = kBranchImage;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    // A failed insertion is not remembered, so the next filter of the category tries again.
    if (item) categories_[key] = item;
    return item;
}

void PluginContainer::AddRecent(const FilterHeader* record) {
    if (!recentRoot_ || !record) return;
    auto it = leaves_.find(LeafKey(record));
    if (it != leaves_.end()) InsertRecent(it->second);
}

void PluginContainer::InsertRecent(HTREEITEM leaf) {
    if (!recentRoot_ || !leaf) return;
    RemoveRecent(leaf);
    // The list holds ten pairs with the oldest at index 0. When it is full the oldest item is
    // deleted and the rest move down by one.
    if (lastRecent_ == 9) {
        TreeView_DeleteItem(tree_, recent_[0].copy);
        std::memmove(recent_, recent_ + 1, 9 * sizeof recent_[0]);
        --lastRecent_;
    }
    char text[1024] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = leaf;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    TVINSERTSTRUCTA in{};
    in.hParent = recentRoot_;
    in.hInsertAfter = TVI_FIRST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    in.item.pszText = text;
    in.item.iImage = in.item.iSelectedImage = kLeafImage;
    HTREEITEM copy = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    recent_[++lastRecent_] = RecentPair{leaf, copy};
}

void PluginContainer::RemoveRecent(HTREEITEM leaf) {
    for (int32_t i = 0; i <= lastRecent_; ++i)
        if (recent_[i].leaf == leaf) {
            if (tree_) TreeView_DeleteItem(tree_, recent_[i].copy);
            // Closes the gap: removing index 2 when the last is 5 moves three pairs down.
            std::memmove(recent_ + i, recent_ + i + 1, size_t(lastRecent_ - i) * sizeof recent_[0]);
            --lastRecent_;
            return;
        }
}

// Takes over the record in every case: it is either stored or freed before the return, so the
// caller must not use it unless it knows the filter was added.
void PluginContainer::AddFilter(FilterHeader* record) {
    if (!record) return;
    const std::string categoryKey = CategoryKey(record), leafKey = LeafKey(record);
    HTREEITEM category = GetCategoryItem(categoryKey.c_str(), record);
    auto known = leaves_.find(leafKey);
    if (!category || (known != leaves_.end() && known->second)) {
        FreePluginRecord(record);  // the first record of a name wins
        return;
    }
    TVINSERTSTRUCTA in{};
    in.hParent = category;
    in.hInsertAfter = TVI_SORT;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    std::string text(record->name, strnlen(record->name, sizeof record->name));
    in.item.pszText = const_cast<char*>(text.c_str());
    in.item.iImage = in.item.iSelectedImage = kLeafImage;
    HTREEITEM leaf = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    if (!leaf) {
        FreePluginRecord(record);
        return;
    }
    // Posted, not sent, so the parent handles it from its message queue and this call does not
    // wait for it.
    PostMessageA(GetParent(tree_), kFilterTreeChanged, 0, 0);
    leaves_[leafKey] = leaf;
    records_[leaf] = record;
}

// Finds the filter by category and name, not by address, so any record with the same texts will
// do. That is how RemovePluginFile can pass entries it has just read.
void PluginContainer::RemoveFilter(const FilterHeader* record) {
    if (!record) return;
    const std::string categoryKey = CategoryKey(record), leafKey = LeafKey(record);
    auto leaf = leaves_.find(leafKey);
    if (leaf == leaves_.end() || !leaf->second) return;
    // The recent copy is looked up by the leaf's handle, so it goes while that handle is still
    // valid.
    RemoveRecent(leaf->second);
    FilterHeader* stored = nullptr;
    auto r = records_.find(leaf->second);
    if (r != records_.end()) {
        stored = r->second;
        // Unlinked before the item is deleted: deleting a selected item moves the selection, and a
        // GetSelected during that must not find the record about to be freed.
        records_.erase(r);
    }
    TreeView_DeleteItem(tree_, leaf->second);
    leaves_.erase(leaf);
    auto category = categories_.find(categoryKey);
    // Checked after the leaf is gone, so a category disappears together with its last filter.
    if (category != categories_.end() && !TreeView_GetChild(tree_, category->second)) {
        TreeView_DeleteItem(tree_, category->second);
        categories_.erase(category);
    }
    FreePluginRecord(stored);  // may be the record itself: not touched after this
}

void PluginContainer::RemoveDirectory(const char* directory, int32_t) {
    if (!directory || !*directory) return;
    // Both sides are made absolute and lower case, since the same folder can be spelled in several
    // ways.
    std::string prefix = Lower(FullPath(directory));
    while (!prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/')) prefix.pop_back();
    // The closing backslash keeps neighbours apart: "c:\fx\" does not match "c:\fxold\a.8bf".
    // Filters from subfolders do match and are removed too, whatever the second argument says.
    prefix += "\\";
    // Collected first, because RemoveFilter erases from the map that the loop walks through.
    std::vector<const FilterHeader*> gone;
    for (const auto& r : records_) {
        if (r.second->kind != 0) continue;
        const auto* m = reinterpret_cast<const PluginMetadata*>(r.second);
        if (m->filePath && Lower(FullPath(m->filePath)).compare(0, prefix.size(), prefix) == 0) gone.push_back(r.second);
    }
    for (const FilterHeader* record : gone) RemoveFilter(record);
}

FilterHeader* PluginContainer::GetSelected() {
    if (!tree_) return nullptr;
    HTREEITEM item = TreeView_GetSelection(tree_);
    // A selected recent item stands for its leaf, as only leaves have records. Roots and
    // categories have none and give null. The record returned still belongs to the container.
    for (int32_t i = 0; i <= lastRecent_; ++i)
        if (recent_[i].copy == item) item = recent_[i].leaf;
    auto r = records_.find(item);
    return r == records_.end() ? nullptr : r->second;
}

void PluginContainer::Clear() {
    for (auto& r : records_) FreePluginRecord(r.second);
    // Emptied before the items go, so a selection change during their deletion finds no freed
    // record.
    records_.clear();
    if (tree_ && IsWindow(tree_)) TreeView_DeleteAllItems(tree_);
    categories_.clear();
    leaves_.clear();
    // The index of the last pair, so -1 means an empty list.
    lastRecent_ = -1;
    builtInRoot_ = pluginRoot_ = recentRoot_ = nullptr;
}

HTREEITEM PluginContainer::Leaf(const char* category, const char* name, int32_t kind) const {
    // Must build the same text as LeafKey, or the lookup misses.
    const std::string key = std::string(kind == 1 ? "Velmora::" : "Plugin::") + category + "::" + name;
    auto it = leaves_.find(key);
    return it == leaves_.end() ? nullptr : it->second;
}

PluginContainer* NewPluginContainer(HWND tree, HINSTANCE resources) {
    return new (std::nothrow) PluginContainer(tree, resources);
}
void PluginContainerAddFilter(PluginContainer* c, FilterHeader* record) {
    // Without a container the record is freed, so the caller hands it over either way.
    if (c) c->AddFilter(record);
    else FreePluginRecord(record);
}
void PluginContainerRemoveFilter(PluginContainer* c, const FilterHeader* record) {
    if (c) c->RemoveFilter(record);
}
void PluginContainerRemoveDirectory(PluginContainer* c, const char* directory, int32_t recursive) {
    if (c) c->RemoveDirectory(directory, recursive);
}
FilterHeader* PluginContainerGetSelected(PluginContainer* c) { return c ? c->GetSelected() : nullptr; }
void PluginContainerAddRecent(PluginContainer* c, const FilterHeader* record) {
    if (c) c->AddRecent(record);
}
void FreePluginContainer(PluginContainer* c) {
    if (!c) return;
    c->Clear();
    delete c;
}

PluginMetadata* ReadPluginFile(const char* path) {
    // Data only: the file's start-up code never runs here.
    const std::vector<PluginEntry> found = ReadPluginDescriptions(path, true);
    // One entry more than found, so entry 0 exists even for a file without filters; it then
    // carries the path and a count of 0. The count stands in entry 0 only.
    auto* entries = static_cast<PluginMetadata*>(std::calloc(found.size() + 1, sizeof(PluginMetadata)));
    if (!entries) return nullptr;
    for (size_t i = 0; i < found.size(); ++i) FillEntry(entries[i], found[i], path);
    if (found.empty()) entries[0].filePath = CopyText(path ? path : "");
    entries[0].entryCount = int32_t(found.size());
    return entries;
}

void FreePluginFile(PluginMetadata* entries) {
    if (!entries) return;
    // At least one entry is cleaned up, because entry 0 owns a path even when the count is 0.
    const int32_t count = std::max<int32_t>(entries[0].entryCount, 1);
    for (int32_t i = 0; i < count; ++i) FreeTexts(entries[i]);
    std::free(entries);
}

PluginMetadata* CopyPluginRecord(const PluginMetadata& entry) {
    auto* copy = static_cast<PluginMetadata*>(std::malloc(sizeof(PluginMetadata)));
    if (!copy) return nullptr;
    *copy = entry;
    // The assignment above copied the pointers of the original. Fresh texts replace them, so the
    // copy and the array can be freed independently.
    copy->filePath = CopyText(entry.filePath ? entry.filePath : "");
    copy->entryPoint = CopyText(entry.entryPoint ? entry.entryPoint : "");
    return copy;
}

void FreePluginRecord(FilterHeader* record) {
    if (!record) return;
    if (record->kind == 0) {
        auto* m = reinterpret_cast<PluginMetadata*>(record);
        FreeTexts(*m);
        std::free(m);
    } else {
        // Any other kind is not a PluginMetadata and goes to its own release function.
        FreeFilterHeader(&record);
    }
}

void AddPluginFile(const char* directory, const char* fileName, PluginContainer* c) {
    PluginMetadata* entries = ReadPluginFile(Joined(directory, fileName).c_str());
    const int32_t count = entries ? entries[0].entryCount : 0;
    for (int32_t i = 0; i < count; ++i)
        PluginContainerAddFilter(c, reinterpret_cast<FilterHeader*>(CopyPluginRecord(entries[i])));
    FreePluginFile(entries);
}

void RemovePluginFile(const char* directory, const char* fileName, PluginContainer* c) {
    // The file is read again to learn the names of its filters, so it must still be readable at
    // this point. The entries serve only as keys and remain owned by the array.
    PluginMetadata* entries = ReadPluginFile(Joined(directory, fileName).c_str());
    const int32_t count = entries ? entries[0].entryCount : 0;
    for (int32_t i = 0; i < count; ++i) PluginContainerRemoveFilter(c, reinterpret_cast<FilterHeader*>(&entries[i]));
    FreePluginFile(entries);
}

void ScanPluginFiles(const char* directory, bool recursive, const std::function<void(PluginMetadata*)>& found,
                     const std::function<bool()>& stop) {
    // An empty folder name is ignored: the search pattern would otherwise start with a backslash
    // and list the root of the current drive.
    if (directory && *directory) Scan(directory, recursive, 0, found, stop);
}

void ScanPluginDirectory(const char* directory, int32_t recursive, PluginContainer* c) {
    // Each record found passes into the container's ownership. The empty stop function lets the
    // search run to its end.
    ScanPluginFiles(directory, recursive != 0,
                    [c](PluginMetadata* m) { PluginContainerAddFilter(c, reinterpret_cast<FilterHeader*>(m)); }, {});
}
