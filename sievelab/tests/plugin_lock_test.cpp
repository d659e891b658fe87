// The plug-in lock's re-entry and queueing, on real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "section_lock.h"

namespace {

using VLX::ReaderSection;
using VLX::SectionLock;
using VLX::WriterSection;
using namespace std::chrono_literals;

// Tells whether no thread writes and the calling thread holds no read. Reads held by other threads
// are not looked at.
bool Free(SectionLock& lock) { return lock.Writer() == 0 && lock.WriterCount() == 0 && lock.ReadCount(VLX::CurrentThreadId()) == 0; }

TEST(PluginLock, WriterTakesReadAndWriteAgainWithoutBlocking) {
    SectionLock lock;
    {
        WriterSection w(lock);
        ReaderSection r(lock);
        WriterSection w2(lock);
        // Write and read holds are counted apart: two writes and one read. The sections end in
        // reverse order, and the lock must come out free.
        EXPECT_EQ(lock.WriterCount(), 2);
        EXPECT_EQ(lock.ReadCount(VLX::CurrentThreadId()), 1);
    }
    EXPECT_TRUE(Free(lock));
}

TEST(PluginLock, WaitingWriterIsNotOvertakenByLaterReaders) {
    SectionLock lock;
    std::atomic<int> step{0};
    std::atomic<bool> bDone{false}, cIn{false}, bSawC{false};
    // Held by pointer so that the read can be given up in the middle of the test, by the reset
    // below.
    auto a = std::make_unique<ReaderSection>(lock);  // A reads on this thread
    std::thread b([&] {
        WriterSection w(lock);
        step = 1;
        // Gives C time to slip in while B writes, which bSawC would show.
        std::this_thread::sleep_for(50ms);
        bSawC = cIn.load();
        bDone = true;
    });
    while (!lock.GateBusy()) std::this_thread::sleep_for(1ms);  // B waits past the gate
    std::thread c([&] {
        ReaderSection r(lock);
        cIn = true;
        EXPECT_TRUE(bDone.load());
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(step.load(), 0);  // B waits for A
    EXPECT_FALSE(cIn.load());   // C waits behind B
    a.reset();
    b.join();
    c.join();
    EXPECT_FALSE(bSawC.load());
    EXPECT_TRUE(Free(lock));
}

// The sole reader asks to write, so it must not wait for its own two reads. Ending the write gives
// up the write alone.
TEST(PluginLock, NestedReadsUpgradeAtOnceAndSurvive) {
    SectionLock lock;
    const uint32_t me = VLX::CurrentThreadId();
    ReaderSection r1(lock), r2(lock);
    {
        WriterSection w(lock);
        EXPECT_EQ(lock.Writer(), me);
        EXPECT_EQ(lock.ReadCount(me), 2);
    }
    EXPECT_EQ(lock.Writer(), 0u);
    EXPECT_EQ(lock.ReadCount(me), 2);
}

}  // namespace
