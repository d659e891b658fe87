/*
 * Grants shared or exclusive access and tracks it per thread. readers_ has one entry for each read
 * hold, writer_ and writerCount_ give the writing thread and its depth, and state_ guards all
 * three. Newcomers take gate_, then state_, and keep the gate while they wait on change_; threads
 * that re-enter return before the gate.
 */
#include "section_lock.h"

#include <algorithm>
#include <atomic>

namespace VLX {

// Ids start at 1 because writer_ uses 0 for nobody.
uint32_t CurrentThreadId() {
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next.fetch_add(1);
    return id;
}

void SectionLock::Acquire(Section& guard) {
    if (!guard.held_) {
        AcquireMode(guard.mode_);
        guard.held_ = true;
    }
}

void SectionLock::Release(Section& guard) {
    if (guard.held_) {
        ReleaseMode(guard.mode_);
        guard.held_ = false;
    }
}

void SectionLock::AcquireMode(int mode) {
    const uint32_t t = CurrentThreadId();
    size_t k = 0;
    {
        std::lock_guard<std::mutex> s(state_);
        if (writer_ == t) {
            if (mode == Section::kWrite) ++writerCount_;
            else readers_.push_back(t);
            return;
        }
        if (mode == Section::kRead && std::find(readers_.begin(), readers_.end(), t) != readers_.end()) {
            readers_.push_back(t);  // a thread that already reads never waits
            return;
        }
        // Another writer may run before an upgrade is granted, so what the thread read earlier
        // must be read again.
        if (mode == Section::kWrite) {
            // Give up this thread's read holds while waiting for the write.
            auto it = std::remove(readers_.begin(), readers_.end(), t);
            k = size_t(readers_.end() - it);
            readers_.erase(it, readers_.end());
            // A writer already past the gate may be waiting for just these holds to go; without
            // this wake, two upgrading readers could both stall.
            if (k > 0 && readers_.empty()) change_.notify_all();
        }
    }
    std::lock_guard<std::mutex> gate(gate_);
    std::unique_lock<std::mutex> s(state_);
    if (mode == Section::kRead) {
        change_.wait(s, [&] { return writerCount_ == 0; });
        readers_.push_back(t);
    } else {
        change_.wait(s, [&] { return readers_.empty() && writerCount_ == 0; });
        // The k holds come back so that the thread's read sections still find their entries on
        // release.
        readers_.insert(readers_.end(), k, t);
        writer_ = t;
        writerCount_ = 1;
    }
}

void SectionLock::ReleaseMode(int mode) {
    const uint32_t t = CurrentThreadId();
    std::lock_guard<std::mutex> s(state_);
    if (mode == Section::kWrite) {
        if (writer_ != t || writerCount_ == 0) return;  // not held by this thread
        // Read holds taken while writing stay in readers_, so the thread goes on as a reader.
        if (--writerCount_ == 0) {
            writer_ = 0;
            change_.notify_all();
        }
    } else {
        auto it = std::find(readers_.begin(), readers_.end(), t);
        if (it != readers_.end()) readers_.erase(it);
        change_.notify_all();
    }
}

uint32_t SectionLock::Writer() {
    std::lock_guard<std::mutex> s(state_);
    return writer_;
}

int SectionLock::WriterCount() {
    std::lock_guard<std::mutex> s(state_);
    return writerCount_;
}

int SectionLock::ReadCount(uint32_t thread) {
    std::lock_guard<std::mutex> s(state_);
    return int(std::count(readers_.begin(), readers_.end(), thread));
}

}  // namespace VLX

namespace VLX {
bool SectionLock::GateBusy() {
    if (!gate_.try_lock()) return true;
    gate_.unlock();
    return false;
}
}  // namespace VLX
