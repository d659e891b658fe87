// The undo store across a process killed in the middle of its pushes: a child
// pushes snapshots until it is killed with TerminateProcess; the store then holds
// every snapshot whose push returned, its header consistent with its records.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datakeep.h"
#include "record_files.h"
#include "td_kill_child.h"
#include "td_testsupport.h"

namespace {

constexpr int kCapacity = 33;
constexpr int kSignalAt = 120;

std::vector<uint8_t> snapshot(int i) {
    std::vector<uint8_t> v(5000 + static_cast<size_t>(i % 7) * 9000);
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 7;
    for (auto& b : v) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return v;
}

TEST(RecordFileKill, ChildPusher) {
    td_test::KilledWriter child("RF");
    if (!child.path()) GTEST_SKIP() << "only as the helper of PushesSurviveAKill";
    ASSERT_TRUE(child.ready());
    int h = RecordFileOpen(nullptr, child.path(), kCapacity);
    ASSERT_GE(h, 0);
    for (int i = 0;; ++i) {
        auto v = snapshot(i);
        int32_t n = static_cast<int32_t>(v.size());
        if (!RecordFilePush(h, v.data(), &n)) std::abort();
        child.wrote(i + 1, kSignalAt);
    }
}

TEST(RecordFileKill, PushesSurviveAKill) {
    td_test::TempDir dir;
    std::string p = dir.file("qcgundo.dat");
    std::string why;
    // Writes that returned; the next one may have been under way.
    const int n = td_test::KillWriterAfterSignal("RF", p, "RecordFileKill.ChildPusher", &why);
    ASSERT_GE(n, kSignalAt) << why;

    int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);  // reopened as it stands, not made afresh
    ASSERT_GE(h, 0);
    RecordFileHeader hd{};
    ASSERT_EQ(RecordFileReadHeader(h, &hd), 1);
    // Push i is key i + 2: the last returned push is key n + 1, the one under way n + 2.
    EXPECT_TRUE(hd.current == n + 1 || hd.current == n + 2) << hd.current << " after " << n;
    EXPECT_EQ(hd.count, kCapacity);
    EXPECT_EQ(hd.first, hd.current - kCapacity + 1);
    for (int32_t key = hd.first; key <= hd.current; ++key) {
        int32_t size = 0;
        void* b = DkRead(h, &key, nullptr, &size);
        ASSERT_NE(b, nullptr) << key;
        std::vector<uint8_t> got(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + size);
        DkFree(b);
        EXPECT_EQ(got, snapshot(key - 2)) << key;
    }
    // Undo from the present walks back through the stored snapshots.
    auto present = snapshot(100000);
    int32_t size = static_cast<int32_t>(present.size());
    void* b = RecordFilePop(h, present.data(), &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + size),
              snapshot(hd.current - 2));
    DkFree(b);
    DkClose(h);
}

}  // namespace
