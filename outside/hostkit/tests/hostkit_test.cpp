/*
 * Checks the lock and counter functions against the contract both platform builds share. Ownership
 * belongs to a thread, so contention is produced by short-lived threads that are joined before
 * their result is read. The last test, built only on Windows, repeats the basic calls through the
 * DLL's ordinals.
 */
#include "hostkit.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

// The second wait uses timeout 0, so it succeeds only through re-entrancy. Two holds need two
// releases.
TEST(HostkitLock, IsReentrantForItsOwner) {
    uint32_t h = hkCreateLock(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(hkWaitLock(h, -1), 0);
    EXPECT_EQ(hkWaitLock(h, 0), 0);
    EXPECT_TRUE(hkReleaseLock(h));
    EXPECT_TRUE(hkReleaseLock(h));
    hkDestroyLock(h);
}

TEST(HostkitLock, OtherThreadTimesOutWhileHeld) {
    uint32_t h = hkCreateLock(0);
    ASSERT_EQ(hkWaitLock(h, -1), 0);
    // -5 is not a result hkWaitLock returns, so a thread that never stored its result would show
    // up.
    int other = -5, otherAfter = -5;
    std::thread t([&] { other = hkWaitLock(h, 0); });
    t.join();
    EXPECT_EQ(other, 1);
    std::thread t2([&] { other = hkWaitLock(h, 20); });
    t2.join();
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(hkReleaseLock(h));
    // The thread that acquires the lock also releases it, because a release from the main thread
    // would be refused.
    std::thread t3([&] { otherAfter = hkWaitLock(h, 0); if (otherAfter == 0) hkReleaseLock(h); });
    t3.join();
    EXPECT_EQ(otherAfter, 0);
    hkDestroyLock(h);
}

TEST(HostkitLock, BadHandlesAndFlags) {
    EXPECT_EQ(hkCreateLock(1), 0u);
    EXPECT_EQ(hkWaitLock(0, 0), -1);
    EXPECT_FALSE(hkReleaseLock(0));
    uint32_t h = hkCreateLock(0);
    hkDestroyLock(h);
    // No lock was created since the destroy, so the slot is still empty and the old handle is
    // unknown.
    EXPECT_EQ(hkWaitLock(h, 0), -1);
    hkDestroyLock(h);  // twice: ignored
}

TEST(HostkitAtomic, CountsFromManyThreads) {
    volatile int32_t n = 0;
    std::vector<std::thread> ts;
    // Each round nets +1 from two increments and one decrement, so 4 threads of 10000 rounds end
    // at 40000; a lost update would shift the total.
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] { for (int k = 0; k < 10000; ++k) { hkIncrement(&n); hkIncrement(&n); hkDecrement(&n); } });
    for (auto& t : ts) t.join();
    EXPECT_EQ(n, 40000);
    EXPECT_EQ(hkIncrement(&n), 40001);
    EXPECT_EQ(hkDecrement(&n), 40000);
}

#ifdef _WIN32
// Callers may bind by number alone, so these ordinals have to keep pointing at the same functions.
TEST(HostkitDll, ExportsByOrdinal) {
    td_test::Module m("hostkit.dll");
    ASSERT_TRUE(m);
    auto create = m.ordinal<uint32_t (*)(int32_t)>(13);
    auto wait = m.ordinal<int32_t (*)(uint32_t, int32_t)>(18);
    auto rel = m.ordinal<int32_t (*)(uint32_t)>(14);
    auto destroy = m.ordinal<void (*)(uint32_t)>(12);
    auto inc = m.ordinal<int32_t (*)(volatile int32_t*)>(24);
    auto dec = m.ordinal<int32_t (*)(volatile int32_t*)>(25);
    ASSERT_TRUE(create && wait && rel && destroy && inc && dec);
    uint32_t h = create(0);
    EXPECT_EQ(wait(h, -1), 0);
    EXPECT_TRUE(rel(h));
    destroy(h);
    volatile int32_t c = 7;
    EXPECT_EQ(inc(&c), 8);
    EXPECT_EQ(dec(&c), 7);
}
#endif
