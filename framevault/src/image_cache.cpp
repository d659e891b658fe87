/*
 * Keeps one ImageFile per name in entries_ and lends out images through it. Get and GetSection
 * first let Ensure make or replace the entry, then ask the file for the image. A file that must
 * leave the map while callers still hold its images moves to retired_, where Return still finds it
 * and PurgeRetired deletes it after the last return. The size and trimming methods clear out such
 * leftovers as they go. lock_ covers both containers, and methods enter it again while they hold
 * it, so it has to allow nesting on one thread.
 */
#include "image_cache.h"

#include <algorithm>
#include <vector>

namespace VLX {

// The retired files are plain pointers and must be deleted by hand; the map deletes its own.
// Images still lent out end here too, because ImageFile's destructor ignores holds.
ImageCache::~ImageCache() {
    WriterSection w(lock_);
    for (ImageFile* f : retired_) delete f;
    retired_.clear();
    entries_.clear();
}

WrenImage* ImageCache::Get(const Name& name) {
    WriterSection w(lock_);
    Ensure(name);
    auto it = entries_.find(name);
    return it != entries_.end() && it->second ? it->second->Get() : nullptr;
}

WrenImage* ImageCache::GetSection(const Name& name, Rect r) {
    WriterSection w(lock_);
    Ensure(name);
    auto it = entries_.find(name);
    return it != entries_.end() && it->second ? it->second->GetSection(r) : nullptr;
}

// Looks through both containers, since an image may come from a file that has since left the map.
// False means that neither knows it, which lets the caller try another cache.
bool ImageCache::Return(WrenImage* image) {
    WriterSection w(lock_);
    return ReturnRetired(image) || ReturnCached(image);
}

bool ImageCache::ReturnRetired(WrenImage* image) {
    WriterSection w(lock_);
    for (ImageFile* f : retired_)
        if (f->Owns(image)) {
            WriterSection again(lock_);
            f->Return(image);
            return true;
        }
    return false;
}

bool ImageCache::ReturnCached(WrenImage* image) {
    WriterSection w(lock_);
    for (auto& e : entries_)
        if (e.second && e.second->Owns(image)) {
            WriterSection again(lock_);
            e.second->Return(image);
            return true;
        }
    return false;
}

void ImageCache::Refresh(const Name& name) {
    WriterSection w(lock_);
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second) return;
    if (it->second->IsStale()) {
        // The file is moved out before the erase, which would otherwise delete it. If it is held,
        // retired_ takes it over; if not, f deletes it at the end of this block.
        std::unique_ptr<ImageFile> f = std::move(it->second);
        entries_.erase(it);
        if (f->IsLocked()) retired_.push_back(f.release());
    } else {
        // The entry stays in the map. Reload reads held rows again, or unloads an image that
        // nobody holds so that the next Get reads it anew.
        it->second->Reload();
    }
}

void ImageCache::Ensure(const Name& name) {
    bool create = false;
    {
        ReaderSection r(lock_);
        auto it = entries_.find(name);
        if (it == entries_.end()) {
            create = true;
        } else if (it->second && it->second->IsStale()) {
            // The entry is looked up again under the writer section, because another thread may
            // have changed it before the section was entered.
            WriterSection w(lock_);
            auto again = entries_.find(name);
            if (again != entries_.end() && again->second && again->second->IsStale()) {
                // release() passes ownership to retired_ before the erase. Without it the erase
                // would delete a file whose images callers may still hold.
                retired_.push_back(again->second.release());
                entries_.erase(again);
                create = true;
            }
        }
    }
    if (!create) return;
    WriterSection w(lock_);
    // The second lookup keeps a file that was added in the meantime. Making an ImageFile reads
    // nothing yet, so a name without an image gets an entry too, and its Get returns null.
    if (entries_.find(name) == entries_.end()) entries_.emplace(name, std::make_unique<ImageFile>(name));
}

void ImageCache::PurgeRetired() {
    WriterSection w(lock_);
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (!(*it)->IsLocked()) {
            delete *it;
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

void ImageCache::DropStale() {
    WriterSection w(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second && it->second->IsStale()) {
            std::unique_ptr<ImageFile> f = std::move(it->second);
            it = entries_.erase(it);
            if (f->IsLocked()) retired_.push_back(f.release());
        } else {
            ++it;
        }
    }
}

uint32_t ImageCache::InUseSize() {
    ReaderSection r(lock_);
    // The sweeps come first, so files about to go are not counted.
    DropStale();
    PurgeRetired();
    uint32_t kb = 0;
    for (ImageFile* f : retired_)
        if (f->IsLocked()) kb += f->ResidentSize();
    for (auto& e : entries_)
        if (e.second && e.second->IsLocked()) kb += e.second->ResidentSize();
    return kb;
}

// Retired files are left out: those that survive the purge are held, so they are not idle.
uint32_t ImageCache::IdleSize() {
    ReaderSection r(lock_);
    DropStale();
    PurgeRetired();
    uint32_t kb = 0;
    for (auto& e : entries_)
        if (e.second && !e.second->IsLocked()) kb += e.second->ResidentSize();
    return kb;
}

uint32_t ImageCache::FreeIdle(uint32_t request) {
    ReaderSection r(lock_);
    uint32_t idle = 0;
    for (auto& e : entries_)
        if (e.second && !e.second->IsLocked()) idle += e.second->ResidentSize();
    // More than the idle total cannot be freed. With 3000 KB idle, a request for 5000 becomes
    // 3000, which equals the total and takes the flush below.
    const uint32_t target = std::min(request, idle);
    DropStale();
    PurgeRetired();
    if (target == idle) {
        FlushIdle();
        return idle;
    }
    WriterSection w(lock_);
    // Names and ticks are copied first, because erasing would invalidate iterators kept for later.
    // Sorting the copies puts the longest unused first, and equal ticks stay in name order.
    std::vector<std::pair<Name, uint32_t>> idleOnes;
    for (auto& e : entries_)
        if (e.second && !e.second->IsLocked()) idleOnes.emplace_back(e.first, e.second->LastUsed());
    std::stable_sort(idleOnes.begin(), idleOnes.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    uint32_t freed = 0;
    for (auto& p : idleOnes) {
        if (freed >= target) break;
        auto it = entries_.find(p.first);
        if (it == entries_.end()) continue;
        freed += it->second ? it->second->Size() : 0;
        entries_.erase(it);
    }
    return freed;
}

void ImageCache::FlushIdle() {
    WriterSection w(lock_);
    DropStale();
    PurgeRetired();
    for (auto it = entries_.begin(); it != entries_.end();) {
        // erase returns the next element, so the iterator must not be advanced again in this
        // branch.
        if (it->second && !it->second->IsLocked()) it = entries_.erase(it);
        else ++it;
    }
}

// The cache keeps ownership; the pointer dies with the file, for example at the next flush of an
// idle entry.
ImageFile* ImageCache::Find(const Name& name) {
    ReaderSection r(lock_);
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.get();
}

size_t ImageCache::EntryCount() {
    ReaderSection r(lock_);
    return entries_.size();
}

}  // namespace VLX
