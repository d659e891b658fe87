/*
 * These tests drive SectionLock through its scoped guards, ReaderSection, WriterSection and
 * Section. Helper threads compete with the test thread and report progress through atomic flags.
 * The main thread then checks who got in, in what order, and the read and write counts kept per
 * thread. Short sleeps give a wrongly admitted thread time to show itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "section_lock.h"

using namespace VLX;
using namespace std::chrono_literals;

namespace {
// Waits (a little) until the flag is set; false when it never is.
bool Eventually(const std::atomic<bool>& f) {
    // Polls for up to 2000 x 5 ms, about 10 seconds, so a broken lock gives a failed check here
    // rather than an endless wait.
    for (int i = 0; i < 2000 && !f; ++i) std::this_thread::sleep_for(5ms);
    return f;
}
}  // namespace

TEST(SectionLock, WriterReadsAtOnceAndKeepsReadingAfterItsWrite) {
    SectionLock lock;
    std::atomic<bool> otherWrote{false};
    std::thread other;
    // On the heap so that the write can end while the later read guard lives on; scoped guards
    // would end in reverse order.
    auto* write = new WriterSection(lock);
    ReaderSection read(lock);  // granted at once under the write
    EXPECT_EQ(lock.ReadCount(CurrentThreadId()), 1);
    delete write;
    EXPECT_EQ(lock.Writer(), 0u);
    other = std::thread([&] {
        WriterSection w(lock);
        otherWrote = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherWrote);  // our read still stands
    read.Unlock();
    EXPECT_TRUE(Eventually(otherWrote));
    other.join();
}

TEST(SectionLock, UpgradeWaitsForTheOtherReaderAndRestoresReads) {
    SectionLock lock;
    std::atomic<bool> otherReads{false}, releaseOther{false}, upgraded{false};
    std::thread other([&] {
        ReaderSection r(lock);
        otherReads = true;
        while (!releaseOther) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(Eventually(otherReads));
    // Two reads, so the count of 2 checked under the write shows that both were restored, not just
    // one.
    ReaderSection r1(lock), r2(lock);
    std::thread waker([&] {
        std::this_thread::sleep_for(60ms);
        // Checked before the other reader is let go, so a true flag here would mean the upgrade
        // had ignored that read.
        EXPECT_FALSE(upgraded);
        releaseOther = true;
    });
    {
        WriterSection w(lock);
        upgraded = true;
        EXPECT_EQ(lock.ReadCount(CurrentThreadId()), 2);  // the reads came back with the write
    }
    waker.join();
    other.join();
    r2.Unlock();
    r1.Unlock();
    EXPECT_EQ(lock.ReadCount(CurrentThreadId()), 0);
}

TEST(SectionLock, NewReaderQueuesBehindAWaitingWriter) {
    SectionLock lock;
    std::vector<char> order;
    std::mutex om;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> g(om);
        order.push_back(c);
    };
    std::atomic<bool> aStarted{false}, cStarted{false};
    auto* bRead = new ReaderSection(lock);  // B reads
    std::thread a([&] {
        aStarted = true;
        WriterSection w(lock);
        note('A');
        // The pause between 'A' and 'a' leaves room for C; a reader let in during the write would
        // give "ACa".
        std::this_thread::sleep_for(20ms);
        note('a');
    });
    ASSERT_TRUE(Eventually(aStarted));
    // aStarted is set before A asks for the lock, so only a busy gate shows that A is queued ahead
    // of C.
    for (int i = 0; i < 2000 && !lock.GateBusy(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(lock.GateBusy());  // A now waits in the gate
    std::thread c([&] {
        cStarted = true;
        ReaderSection r(lock);
        note('C');
    });
    ASSERT_TRUE(Eventually(cStarted));
    std::this_thread::sleep_for(30ms);
    {
        std::lock_guard<std::mutex> g(om);
        EXPECT_TRUE(order.empty());  // neither A nor C passed B's read
    }
    delete bRead;
    a.join();
    c.join();
    EXPECT_EQ(std::string(order.begin(), order.end()), "AaC");
}

TEST(SectionLock, TripleWriteEndsOnlyWithTheThirdRelease) {
    SectionLock lock;
    auto* w1 = new WriterSection(lock);
    auto* w2 = new WriterSection(lock);
    auto* w3 = new WriterSection(lock);
    EXPECT_EQ(lock.WriterCount(), 3);
    delete w3;
    delete w2;
    EXPECT_EQ(lock.Writer(), CurrentThreadId());
    delete w1;
    EXPECT_EQ(lock.Writer(), 0u);
    EXPECT_EQ(lock.WriterCount(), 0);
}

TEST(SectionLock, StrayReleasesChangeNothingAndGuardsRelock) {
    SectionLock lock;
    ReaderSection r(lock);
    std::thread stranger([&] {
        Section s(lock, Section::kRead);
        s.Unlock();
        s.Unlock();  // not held: nothing
    });
    stranger.join();
    EXPECT_EQ(lock.ReadCount(CurrentThreadId()), 1);
    r.Unlock();
    r.Lock();
    EXPECT_TRUE(r.Held());
    EXPECT_EQ(lock.ReadCount(CurrentThreadId()), 1);
}
