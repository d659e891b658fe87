// A re-entrant reader/writer lock. A thread may take it again in either mode
// while it holds it; a writer may also read; a reader that asks to write gives up
// its read holds while it waits (so two upgrading readers cannot deadlock) and
// gets them back with the write access. Waiting acquirers pass a gate one at a
// time, so new readers queue behind a waiting writer.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VLX {

uint32_t CurrentThreadId();  // a non-zero id of the calling thread

class Section;

class SectionLock {
public:
    SectionLock() = default;
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

    void Acquire(Section& guard);
    void Release(Section& guard);

    // For tests: the state as seen now.
    uint32_t Writer();
    int WriterCount();
    int ReadCount(uint32_t thread);
    bool GateBusy();  // an acquirer waits past the gate

private:
    friend class Section;
    void AcquireMode(int mode);
    void ReleaseMode(int mode);

    std::vector<uint32_t> readers_;
    uint32_t writer_ = 0;
    int32_t writerCount_ = 0;
    std::mutex gate_;
    std::mutex state_;
    std::condition_variable change_;
};

class Section {
public:
    enum { kRead = 0, kWrite = 1 };
    Section(SectionLock& lock, int mode) : mode_(mode), lock_(lock) { Lock(); }
    virtual ~Section() { Unlock(); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    void Lock() {
        if (!held_) {
            lock_.AcquireMode(mode_);
            held_ = true;
        }
    }
    void Unlock() {
        if (held_) {
            lock_.ReleaseMode(mode_);
            held_ = false;
        }
    }
    int Mode() const { return mode_; }
    bool Held() const { return held_; }

private:
    friend class SectionLock;
    int mode_;
    SectionLock& lock_;
    bool held_ = false;
};

class ReaderSection : public Section {
public:
    explicit ReaderSection(SectionLock& lock) : Section(lock, kRead) {}
};

class WriterSection : public Section {
public:
    explicit WriterSection(SectionLock& lock) : Section(lock, kWrite) {}
};

}  // namespace VLX
