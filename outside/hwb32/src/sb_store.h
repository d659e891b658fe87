// The book's entries: one datakeep record per entry, keyed by ascending numbers in
// book order. Entries are held in memory once read; a damaged record is skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sb_frame.h"

namespace sb {

struct Entry {
    uint32_t kind = 0, variant = 0;
    std::string name;
    Blocks blocks;
};

// Free bytes on the drive of path (datakeep's answer, which its test seam can fix).
int64_t FreeSpace(const std::string& path);

class EntryStore {
public:
    EntryStore() = default;
    ~EntryStore() { Close(); }
    EntryStore(const EntryStore&) = delete;
    EntryStore& operator=(const EntryStore&) = delete;

    // Opens or makes the file; false when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ >= 0; }
    const std::string& Path() const { return path_; }
    int Handle() const { return handle_; }

    size_t Count() const { return entries_.size(); }
    const Entry& At(size_t i) const { return entries_[i]; }
    // Appends; false when space is short (checked first) or the write fails, the
    // file and the entries then unchanged.
    bool Add(const Entry& e);
    bool Remove(size_t i);
    // Removes every entry; false when a delete failed (the entries left stay).
    bool Clear();

private:
    int handle_ = -1;
    std::string path_;
    std::vector<int32_t> keys_;
    std::vector<Entry> entries_;
};

}  // namespace sb
