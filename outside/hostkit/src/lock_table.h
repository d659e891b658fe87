// Maps 32-bit handles to platform locks. Handles are slot index + 1.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace hostkit {

template <class Lock>
class LockTable {
public:
    uint32_t add(Lock* lock) {
        std::lock_guard<std::mutex> g(mutex_);
        if (!free_.empty()) {
            uint32_t i = free_.back();
            free_.pop_back();
            slots_[i] = lock;
            return i + 1;
        }
        if (slots_.size() >= kMaxLocks) return 0;
        slots_.push_back(lock);
        return static_cast<uint32_t>(slots_.size());
    }
    Lock* find(uint32_t handle) {
        std::lock_guard<std::mutex> g(mutex_);
        if (handle == 0 || handle > slots_.size()) return nullptr;
        return slots_[handle - 1];
    }
    // Removes the entry and hands the lock to the caller for destruction.
    Lock* remove(uint32_t handle) {
        std::lock_guard<std::mutex> g(mutex_);
        if (handle == 0 || handle > slots_.size() || !slots_[handle - 1]) return nullptr;
        Lock* l = slots_[handle - 1];
        slots_[handle - 1] = nullptr;
        free_.push_back(handle - 1);
        return l;
    }

private:
    static constexpr size_t kMaxLocks = 1u << 20;
    std::mutex mutex_;
    std::vector<Lock*> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace hostkit
