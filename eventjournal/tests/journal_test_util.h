// Helpers for the library's tests: reading files back, a fixed clock, and a lock
// creator that fails.
#pragma once
#include "eventjournal.h"
#include "journal_base.h"
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace journal_test {

// The file's text as a C program reads it back in text mode.
inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> r;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) r.push_back(cur);
    return r;
}

// 14 March 2001, 09:05:03 UTC.
constexpr time_t kFixedTime = 984560703;
inline time_t fixedClock(time_t* t) {
    if (t) *t = kFixedTime;
    return kFixedTime;
}

// Installs a seam for the life of a scope.
class FixedClock {
public:
    FixedClock() : old_(journal::setClock(fixedClock)) {}
    ~FixedClock() { journal::setClock(old_); }

private:
    journal::ClockFunction old_;
};

inline uint32_t noLock(int32_t) { return 0; }

class NoLocks {
public:
    NoLocks() : old_(journal::setLockCreator(noLock)) {}
    ~NoLocks() { journal::setLockCreator(old_); }

private:
    journal::LockCreator old_;
};

// Releases one reference at the end of a scope.
template <class T>
class Ref {
public:
    explicit Ref(T* p = nullptr) : p_(p) {}
    ~Ref() { if (p_) p_->release(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* take() { T* p = p_; p_ = nullptr; return p; }

private:
    T* p_;
};

// Flags with the given upper and lower filter bytes.
constexpr uint32_t filterFlags(unsigned upper, unsigned lower) {
    return (upper << 24) | (lower << 16);
}

}  // namespace journal_test
