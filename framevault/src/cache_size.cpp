/*
 * Keeps one requested size in KB per thread token and works out the size in force. That is the
 * largest of the default and the requests of threads still running. The lock must be re-entrant,
 * because Request and Effective call PruneEnded while they hold it.
 */
#include "cache_size.h"

#include <algorithm>

#include "platform.h"

namespace VLX {

CacheSize::~CacheSize() {
    WriterSection w(lock_);
    for (auto& r : requests_) platform::CloseThreadToken(r.first);
    requests_.clear();
    Recompute();
}

void CacheSize::Request(int32_t kb) {
    WriterSection w(lock_);
    uintptr_t token = platform::CurrentThreadToken();
    auto it = requests_.find(token);
    if (it != requests_.end()) {
        // A handle value that is already a key is reused; the duplicate goes.
        if (token) platform::CloseThreadToken(token);
        it->second = kb;
    } else {
        requests_[token] = kb;
    }
    PruneEnded();
    Recompute();
}

int32_t CacheSize::Effective() {
    WriterSection w(lock_);
    // With a period of 10, nine calls return the stored size and the tenth looks for ended
    // threads.
    if (--countdown_ > 0) return effective_;
    countdown_ = prunePeriod_;
    PruneEnded();
    Recompute();
    return effective_;
}

void CacheSize::PruneEnded() {
    WriterSection w(lock_);
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (it->first && platform::ThreadStillRuns(it->first)) {
            ++it;
        } else {
            platform::CloseThreadToken(it->first);
            it = requests_.erase(it);
        }
    }
}

void CacheSize::Recompute() {
    effective_ = defaultSize_;
    // A default of 4,000 with requests of 2,000 and 9,000 gives 9,000; a request below the default
    // changes nothing.
    for (auto& r : requests_) effective_ = std::max(effective_, r.second);
}

size_t CacheSize::RequestCount() {
    ReaderSection r(lock_);
    return requests_.size();
}

}  // namespace VLX
