// The library as its callers reach it (by name and ordinal), its locking against
// other programs, and a writer killed with TerminateProcess.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "datakeep.h"
#include "td_kill_child.h"
#include "td_testsupport.h"

namespace {

TEST(DatakeepOrdinals, RecordsThroughTheOrdinals) {
    td_test::Module m("datakeep.dll");
    ASSERT_TRUE(m);
    auto open = m.ordinal<int (*)(void*, const char*, int)>(34);
    auto openDual = m.ordinal<int (*)(void*, const char*)>(6);
    auto openNum = m.ordinal<int (*)(void*, const char*, int, int, int)>(110);
    auto close = m.ordinal<int (*)(int)>(1);
    auto write = m.ordinal<int (*)(int, int32_t*, char*, const void*, int32_t)>(14);
    auto read = m.ordinal<void* (*)(int, int32_t*, char*, int32_t*)>(18);
    auto readInto = m.ordinal<int32_t (*)(int, int32_t*, char*, void*, int32_t)>(13);
    auto release = m.ordinal<void (*)(void*)>(36);
    auto count = m.ordinal<int (*)(int)>(74);
    auto check = m.ordinal<int (*)(int, int)>(11);
    ASSERT_TRUE(open && openDual && openNum && close && write && read && readInto && release && count && check);
    for (int ord : {3, 5, 8, 17, 19, 20, 23, 64, 66, 91, 93, 900})
        EXPECT_NE(m.ordinal<void (*)()>(ord), nullptr) << ord;
    EXPECT_NE(m.named<void (*)()>("DkCreateTable"), nullptr);

    td_test::TempDir dir;
    std::string p = dir.file("ord.dk");
    int h = openNum(nullptr, p.c_str(), 0, 0, 1);
    ASSERT_GE(h, 0);
    int32_t key = 1000001;
    const char data[] = "event header";
    ASSERT_EQ(write(h, &key, nullptr, data, sizeof data), 1);
    close(h);
    h = open(nullptr, p.c_str(), 0);
    ASSERT_GE(h, 0);
    int32_t size = 0;
    char name[DK_NAME_SIZE];
    void* b = read(h, &key, name, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, static_cast<int32_t>(sizeof data));
    EXPECT_STREQ(static_cast<char*>(b), data);
    release(b);
    EXPECT_EQ(readInto(h, &key, nullptr, nullptr, 0), static_cast<int32_t>(sizeof data));
    EXPECT_EQ(count(h), 1);
    EXPECT_NE(check(h, -1), 0);
    close(h);
}

// The file is shared for reading only while open: another program's exclusive open
// fails, a reader that shares writing gets in; after the close both succeed.
TEST(DatakeepLocking, OtherProgramsExclusiveOpenFailsWhileOpen) {
    td_test::TempDir dir;
    std::wstring w = dir.path().wstring() + L"\\locked.dk";
    std::string p = dir.file("locked.dk");
    int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    HANDLE x = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(x, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE r = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);
    if (r != INVALID_HANDLE_VALUE) CloseHandle(r);
    DkClose(h);
    x = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(x, INVALID_HANDLE_VALUE);
    // ... and while another program holds it, datakeep reports it locked.
    EXPECT_EQ(DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER), DK_ERR_LOCKED);
    if (x != INVALID_HANDLE_VALUE) CloseHandle(x);
}

// The writer: record i is key i % kKeys at version i / kKeys; after each write returned
// it counts it in shared memory, and after kSignalAt writes it signals the parent.
constexpr int kKeys = 40;
constexpr int kSignalAt = 300;

size_t recordSize(int key, int version) { return 100 + static_cast<size_t>((key * 7919 + version * 104729) % 40000); }

std::vector<uint8_t> recordBytes(int key, int version) {
    std::vector<uint8_t> v(recordSize(key, version));
    uint32_t x = static_cast<uint32_t>(key * 1000003 + version);
    for (auto& b : v) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return v;
}

TEST(DatakeepKill, ChildWriter) {
    td_test::KilledWriter child("DK");
    if (!child.path()) GTEST_SKIP() << "only as the helper of WriterKilledMidWrite";
    ASSERT_TRUE(child.ready());
    int h = DkOpen(nullptr, child.path(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    for (int i = 0;; ++i) {
        int32_t key = i % kKeys;
        auto v = recordBytes(key, i / kKeys);
        if (!DkWrite(h, &key, nullptr, v.data(), static_cast<int32_t>(v.size()))) std::abort();
        child.wrote(i + 1, kSignalAt);
    }
}

TEST(DatakeepKill, WriterKilledMidWriteReopensWithoutAPartialRecord) {
    td_test::TempDir dir;
    std::string p = dir.file("killed.dk");
    std::string why;
    // Writes that returned; the next one may have been under way.
    const int n = td_test::KillWriterAfterSignal("DK", p, "DatakeepKill.ChildWriter", &why);
    ASSERT_GE(n, kSignalAt) << why;

    int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_EQ(DkRecordCount(h), kKeys);
    for (int key = 0; key < kKeys; ++key) {
        int last = n - 1 - ((n - 1 - key) % kKeys + kKeys) % kKeys;  // last returned write of key
        int32_t k = key, size = 0;
        void* b = DkRead(h, &k, nullptr, &size);
        ASSERT_NE(b, nullptr) << key;
        std::vector<uint8_t> got(static_cast<uint8_t*>(b), static_cast<uint8_t*>(b) + size);
        DkFree(b);
        bool asReturned = got == recordBytes(key, last / kKeys);
        bool inFlight = n % kKeys == key && got == recordBytes(key, n / kKeys);
        EXPECT_TRUE(asReturned || inFlight) << "key " << key << " after " << n << " writes";
    }
    DkClose(h);
    h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
    EXPECT_NE(DkCheck(h, 0), 0);  // the close cut whatever was torn
    DkClose(h);
}

}  // namespace
