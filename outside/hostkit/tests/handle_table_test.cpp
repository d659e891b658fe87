/*
 * Exercises the handle table through its public functions: lookups by handle, kind and name,
 * refusal of bad input, slot reuse and concurrent use. The table is one per process and shared by
 * these tests, so each test releases the handles it registered. Expectations therefore compare
 * handles with each other or check their parts, rather than assume which slot a registration
 * receives.
 */
#include "hostkit.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(HostkitHandles, RegisterResolveReleaseWithKinds) {
    int a = 1, b = 2;
    uint32_t ha = hkHandleRegister(&a, 7, nullptr);
    uint32_t hb = hkHandleRegister(&b, 8, "second");
    ASSERT_NE(ha, 0u);
    ASSERT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(hkHandleResolve(ha, 0), &a);
    EXPECT_EQ(hkHandleResolve(ha, 7), &a);
    // A kind of 0 matches any entry, while a nonzero kind has to equal the registered one.
    EXPECT_EQ(hkHandleResolve(ha, 8), nullptr);  // a handle of another kind is not that object
    EXPECT_EQ(hkHandleKind(hb), 8u);
    EXPECT_EQ(hkHandleRelease(ha), 1);
    EXPECT_EQ(hkHandleRelease(ha), 0);
    EXPECT_EQ(hkHandleResolve(ha, 0), nullptr);
    EXPECT_EQ(hkHandleKind(ha), 0u);
    EXPECT_EQ(hkHandleRelease(hb), 1);
}

TEST(HostkitHandles, RefusesWhatCannotBeAHandle) {
    int a = 0;
    EXPECT_EQ(hkHandleRegister(nullptr, 1, nullptr), 0u);
    // 256 characters is one more than the longest accepted name.
    EXPECT_EQ(hkHandleRegister(&a, 1, std::string(256, 'n').c_str()), 0u);
    // 0 and 0x00100000 have an empty slot number. 1 names the first slot with generation 0, which
    // no entry carries. 0xFFFFFFFF asks for slot number 0xFFFFF, far beyond the few slots in use
    // here.
    for (uint32_t bad : {0u, 1u, 0xFFFFFFFFu, 0x00100000u})
        EXPECT_EQ(hkHandleResolve(bad, 0), nullptr) << bad;
    EXPECT_EQ(hkHandleRelease(0), 0);
    EXPECT_EQ(hkHandleFind(nullptr, 0), 0u);
    EXPECT_EQ(hkHandleFind("", 0), 0u);
}

// Depends on the free list being last in, first out: with no other registration in between, the
// second object lands in the slot just released.
TEST(HostkitHandles, StaleHandleOfAReusedSlotDoesNotResolve) {
    int a = 0, b = 0;
    uint32_t old = hkHandleRegister(&a, 0, nullptr);
    ASSERT_EQ(hkHandleRelease(old), 1);
    uint32_t fresh = hkHandleRegister(&b, 0, nullptr);
    ASSERT_NE(fresh, 0u);
    EXPECT_EQ(fresh & 0xFFFFFu, old & 0xFFFFFu);  // the slot is reused ...
    EXPECT_NE(fresh, old);                        // ... under a new generation
    EXPECT_EQ(hkHandleResolve(old, 0), nullptr);
    EXPECT_EQ(hkHandleRelease(old), 0);            // and the stale handle cannot end the new one
    EXPECT_EQ(hkHandleResolve(fresh, 0), &b);
    hkHandleRelease(fresh);
}

TEST(HostkitHandles, FindByNameAndKind) {
    int a = 0, b = 0;
    uint32_t ha = hkHandleRegister(&a, 1, "surface.1");
    uint32_t hb = hkHandleRegister(&b, 2, "surface.1");
    EXPECT_EQ(hkHandleFind("surface.1", 1), ha);
    EXPECT_EQ(hkHandleFind("surface.1", 2), hb);
    EXPECT_EQ(hkHandleFind("surface.2", 0), 0u);
    hkHandleRelease(ha);
    EXPECT_EQ(hkHandleFind("surface.1", 1), 0u);  // a released name is gone
    // Kind 0 skips the kind check, so the search now reaches the remaining entry of that name.
    EXPECT_EQ(hkHandleFind("surface.1", 0), hb);
    hkHandleRelease(hb);
}

TEST(HostkitHandles, ThreadsRegisterAndReleaseWithoutSharingHandles) {
    constexpr int kThreads = 4, kEach = 2000;
    // The outer vector is sized up front and each thread appends only to its own inner vector, so
    // the test needs no lock of its own.
    std::vector<std::vector<uint32_t>> got(kThreads);
    std::vector<int> objects(kThreads * kEach);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                int* o = &objects[size_t(t * kEach + i)];
                uint32_t h = hkHandleRegister(o, 3, nullptr);
                got[size_t(t)].push_back(h);
                // Mismatches are counted atomically in the threads and checked once after the
                // join.
                if (hkHandleResolve(h, 3) != o) mismatches++;
                // Odd rounds release their handle and leave 0xFFFFFFFF as a marker, so slots are
                // recycled while other threads register. Even rounds keep theirs.
                if (i % 2) { hkHandleRelease(h); got[size_t(t)].back() = 0xFFFFFFFFu; }
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(mismatches.load(), 0);
    std::set<uint32_t> live;
    for (auto& v : got) {
        for (uint32_t h : v) {
            ASSERT_NE(h, 0u);
            if (h != 0xFFFFFFFFu) {
                // A failed insert would mean two live registrations were given the same handle.
                EXPECT_TRUE(live.insert(h).second);
            }
        }
    }
    // Half of 4 x 2000 registrations stay live, so 4000 distinct handles are expected.
    EXPECT_EQ(live.size(), size_t(kThreads * kEach / 2));
    for (uint32_t h : live) EXPECT_EQ(hkHandleRelease(h), 1);
}

#ifdef _WIN32
// Mixes calls through ordinals with a directly linked call; a handle made one way resolves the
// other way only if both reach the same table.
TEST(HostkitHandles, TableIsOneForTheProcessByOrdinal) {
    td_test::Module m("hostkit.dll");
    ASSERT_TRUE(m);
    auto reg = m.ordinal<uint32_t (*)(void*, uint32_t, const char*)>(100);
    auto resolve = m.ordinal<void* (*)(uint32_t, uint32_t)>(101);
    auto release = m.ordinal<int32_t (*)(uint32_t)>(102);
    auto find = m.ordinal<uint32_t (*)(const char*, uint32_t)>(103);
    auto kind = m.ordinal<uint32_t (*)(uint32_t)>(104);
    ASSERT_TRUE(reg && resolve && release && find && kind);
    int a = 0;
    uint32_t h = reg(&a, 5, "by-ordinal");
    EXPECT_EQ(hkHandleResolve(h, 5), &a);  // the linked entry sees the same table
    EXPECT_EQ(find("by-ordinal", 5), h);
    EXPECT_EQ(kind(h), 5u);
    EXPECT_EQ(release(h), 1);
    EXPECT_EQ(resolve(h, 0), nullptr);
}
#endif
