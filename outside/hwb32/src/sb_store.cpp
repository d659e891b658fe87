/*
 * Holds the book's entries in memory and carries each change to a datakeep file. Open decodes the
 * valid records into keys_ and entries_, which run in step: keys_[i] is the record key of
 * entries_[i]. Add and Remove change the file first and the vectors only after that succeeded, so
 * a refused operation leaves memory as it was.
 */
#include "sb_store.h"

#include "datakeep.h"

namespace sb {
namespace {

// Room a write needs beyond its record: the record's frame and the file's growth.
constexpr int64_t kWriteSlack = 64 * 1024;

}  // namespace

int64_t FreeSpace(const std::string& path) { return DkFreeSpace(path.c_str(), 0); }

bool EntryStore::Open(const std::string& path) {
    Close();
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) return false;
    handle_ = h;
    path_ = path;
    int32_t number = 0, size = 0;
    // The walk continues from number, not from p, so each record can be freed before the next one
    // is fetched.
    for (void* p = DkFirstRecord(h, &number, nullptr, &size); p; p = DkNextRecord(h, &number, nullptr, &size)) {
        Frame f;
        if (DecodeFrame(static_cast<const uint8_t*>(p), size_t(size), kEntryMagic, f)) {
            keys_.push_back(number);
            entries_.push_back(Entry{f.word1, f.word2, std::move(f.name), std::move(f.blocks)});
        }
        DkFree(p);
    }
    return true;
}

void EntryStore::Close() {
    if (handle_ >= 0) DkClose(handle_);
    handle_ = -1;
    path_.clear();
    keys_.clear();
    entries_.clear();
}

bool EntryStore::Add(const Entry& e) {
    if (handle_ < 0) return false;
    const int32_t key = keys_.empty() ? 1 : keys_.back() + 1;
    if (!keys_.empty() && keys_.back() == INT32_MAX) return false;
    std::vector<uint8_t> bytes = EncodeFrame(Frame{kEntryMagic, e.kind, e.variant, e.name, e.blocks});
    if (bytes.empty()) return false;
    // Asking first keeps a full disk from interrupting the write; a frame of 1,000 bytes needs
    // 66,536 bytes free.
    if (FreeSpace(path_) < int64_t(bytes.size()) + kWriteSlack) return false;
    if (!DkWrite(handle_, &key, nullptr, bytes.data(), int32_t(bytes.size()))) return false;
    keys_.push_back(key);
    entries_.push_back(e);
    return true;
}

bool EntryStore::Remove(size_t i) {
    if (handle_ < 0 || i >= entries_.size()) return false;
    if (!DkDelete(handle_, &keys_[i], nullptr)) return false;
    keys_.erase(keys_.begin() + ptrdiff_t(i));
    entries_.erase(entries_.begin() + ptrdiff_t(i));
    return true;
}

bool EntryStore::Clear() {
    // Taking the last entry each time leaves the indexes of the others unchanged, so a failed
    // delete keeps an unbroken front part of the book.
    while (!entries_.empty())
        if (!Remove(entries_.size() - 1)) return false;
    return true;
}

}  // namespace sb
