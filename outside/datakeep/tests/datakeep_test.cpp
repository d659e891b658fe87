// The flat database through its operations: records of every key kind across
// reopen, reads, walks, tables, crashes, compaction, damage and locking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "datakeep.h"
#include "dk_crc.h"
#include "dk_format.h"
#include "td_testsupport.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

std::vector<uint8_t> readAll(int h, const int32_t* key, const char* name = nullptr) {
    int32_t size = -1;
    void* p = DkRead(h, key, const_cast<char*>(name), &size);
    if (!p) return {};
    std::vector<uint8_t> v(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
    DkFree(p);
    return v;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

int openKind(const std::string& path, int kind) {
    return kind == DK_KEY_DUAL ? DkOpenDual(nullptr, path.c_str()) : DkOpen(nullptr, path.c_str(), kind);
}

class Datakeep : public ::testing::Test {
protected:
    td_test::TempDir dir;
    std::string path = dir.file("test.dk");
};

TEST(DatakeepCrc, KnownValueAndFastPathAgreeWithTables) {
    EXPECT_EQ(dk::crc32Update(0, "123456789", 9), 0xCBF43926u);
    // Both forms against the register shifted a bit at a time, for every length up
    // to 200 (each step of the tables and of the folding, and their tails).
    {
        const std::vector<uint8_t> d = pattern(200, 11);
        uint32_t bitwise = 0xFFFFFFFFu;
        for (size_t n = 0; n <= d.size(); ++n) {
            ASSERT_EQ(dk::crc32Update(0, d.data(), n), ~bitwise) << n;
            ASSERT_EQ(dk::crc32UpdateTable(0, d.data(), n), ~bitwise) << n;
            if (n == d.size()) break;
            bitwise ^= d[n];
            for (int k = 0; k < 8; ++k) bitwise = (bitwise >> 1) ^ (0xEDB88320u & (0u - (bitwise & 1)));
        }
    }
    std::vector<uint8_t> b = pattern(70000, 3);
    // Lengths around the 64-byte and 16-byte steps of the folding, and odd starts.
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 36, 47, 48, 63, 64, 65, 79, 80, 127, 128, 129, 1000, 4096, 65537, 69000})
        for (size_t off : {0, 1, 7})
            ASSERT_EQ(dk::crc32Update(0x12345678u, b.data() + off, n), dk::crc32UpdateTable(0x12345678u, b.data() + off, n))
                << n << " " << off;
    // Continuing a CRC equals one pass.
    uint32_t one = dk::crc32Update(0, b.data(), 5000);
    EXPECT_EQ(dk::crc32Update(dk::crc32Update(0, b.data(), 1234), b.data() + 1234, 5000 - 1234), one);
}

// Write, replace, delete and reopen, in every key kind: by number the number is the
// record, by name the name is, dual finds by number and by name.
TEST_F(Datakeep, RecordsOfEveryKeyKindSurviveReopen) {
    for (int kind : {DK_KEY_NUMBER, DK_KEY_NAME, DK_KEY_DUAL}) {
        SCOPED_TRACE(kind);
        std::string p = dir.file("kind" + std::to_string(kind));
        int h = openKind(p, kind);
        ASSERT_GE(h, 0);
        auto a = pattern(100, 1), b = pattern(3000, 2), c = pattern(17, 3);
        int32_t k1 = 1, k2 = -7, k3 = 300;
        ASSERT_EQ(DkWrite(h, &k1, "one", a.data(), 100), 1);
        ASSERT_EQ(DkWrite(h, &k2, "two", b.data(), 3000), 1);
        ASSERT_EQ(DkWrite(h, &k3, "three", c.data(), 17), 1);
        // Replace: the same number (by name: the same name) under a new record.
        auto a2 = pattern(50, 9);
        if (kind == DK_KEY_NAME) {
            int32_t other = 99;
            ASSERT_EQ(DkWrite(h, &other, "one", a2.data(), 50), 1);
        } else {
            ASSERT_EQ(DkWrite(h, &k1, "one", a2.data(), 50), 1);
        }
        EXPECT_EQ(DkRecordCount(h), 3);
        ASSERT_EQ(kind == DK_KEY_NAME ? DkDelete(h, nullptr, "two") : DkDelete(h, &k2, nullptr), 1);
        EXPECT_EQ(kind == DK_KEY_NAME ? DkDelete(h, nullptr, "two") : DkDelete(h, &k2, nullptr), 0);
        EXPECT_EQ(DkRecordCount(h), 2);
        DkClose(h);

        h = openKind(p, kind);
        ASSERT_GE(h, 0);
        EXPECT_EQ(DkRecordCount(h), 2);
        EXPECT_EQ(readAll(h, nullptr, "one"), a2);
        EXPECT_EQ(readAll(h, nullptr, "two"), std::vector<uint8_t>{});
        EXPECT_EQ(readAll(h, nullptr, "three"), c);
        if (kind != DK_KEY_NAME) {
            EXPECT_EQ(readAll(h, &k1), a2);
            EXPECT_EQ(readAll(h, &k2), std::vector<uint8_t>{});
            char name[DK_NAME_SIZE] = "x";
            int32_t size = 0;
            void* blk = DkRead(h, &k3, name, &size);
            ASSERT_NE(blk, nullptr);
            DkFree(blk);
            EXPECT_STREQ(name, "three");
            EXPECT_EQ(size, 17);
        }
        EXPECT_NE(DkCheck(h, -1), 0);
        DkClose(h);
    }
}

// Many random writes, replacements and deletes by number and by name, with lookups
// on either key and walks starting at random moments, against a plain list of the
// live records; the file is reopened between rounds (deletes then come from the
// file's own frames). Hash collisions and slot reuse are covered by the volume.
TEST_F(Datakeep, LookupsAndWalksMatchAPlainListOfRecords) {
    struct Rec {
        int32_t number;
        std::string name;
        uint64_t order;  // when written
        uint8_t value;
    };
    for (int kind : {DK_KEY_NUMBER, DK_KEY_NAME, DK_KEY_DUAL}) {
        SCOPED_TRACE(kind);
        const std::string p = dir.file("model" + std::to_string(kind));
        std::vector<Rec> live;
        uint64_t clock = 0;
        uint32_t x = 12345u + static_cast<uint32_t>(kind);
        auto rnd = [&](uint32_t n) {
            x = x * 1103515245u + 12345u;
            return (x >> 8) % n;
        };
        // The newest live record matching, or null.
        auto newest = [&](auto match) {
            const Rec* best = nullptr;
            for (const Rec& r : live)
                if (match(r) && (!best || r.order > best->order)) best = &r;
            return best;
        };
        auto byNumber = [&](int32_t n) { return newest([&](const Rec& r) { return r.number == n; }); };
        auto byName = [&](const std::string& s) { return newest([&](const Rec& r) { return r.name == s; }); };
        auto drop = [&](const Rec* r) { live.erase(live.begin() + (r - live.data())); };
        for (int round = 0; round < 4; ++round) {
            int h = openKind(p, kind);
            ASSERT_GE(h, 0);
            const int walkAt = static_cast<int>(rnd(3000));
            for (int op = 0; op < 3000; ++op) {
                // Numbers spaced as a job's keys are, names from a small set so they repeat.
                int32_t number = static_cast<int32_t>(rnd(400)) * 1000 - 50000;
                std::string name = rnd(4) ? "n" + std::to_string(rnd(300)) : "";
                const uint8_t value = static_cast<uint8_t>(rnd(256));
                switch (rnd(8)) {
                case 0: case 1: case 2: {  // write by number (and name)
                    ASSERT_EQ(DkWrite(h, &number, name.c_str(), &value, 1), 1);
                    const Rec* old = kind == DK_KEY_NAME ? byName(name) : byNumber(number);
                    if (old) drop(old);
                    live.push_back({number, name, ++clock, value});
                    break;
                }
                case 3: {  // write by name alone
                    ASSERT_EQ(DkWrite(h, nullptr, name.c_str(), &value, 1), 1);
                    int32_t n = 0;
                    if (kind != DK_KEY_NAME)
                        if (const Rec* r = byName(name)) n = r->number;
                    const Rec* old = kind == DK_KEY_NAME ? byName(name) : byNumber(n);
                    if (old) drop(old);
                    live.push_back({n, name, ++clock, value});
                    break;
                }
                case 4: {  // delete by number
                    const Rec* r = byNumber(number);
                    ASSERT_EQ(DkDelete(h, &number, nullptr), r ? 1 : 0);
                    if (r) drop(r);
                    break;
                }
                case 5: {  // delete by name
                    const Rec* r = byName(name);
                    ASSERT_EQ(DkDelete(h, nullptr, name.c_str()), r ? 1 : 0);
                    if (r) drop(r);
                    break;
                }
                default: {  // lookups on either key
                    const Rec* r = byNumber(number);
                    char got[DK_NAME_SIZE] = "?";
                    uint8_t v = 0;
                    ASSERT_EQ(DkReadInto(h, &number, got, &v, 1), r ? 1 : 0) << number;
                    if (r) {
                        EXPECT_EQ(v, r->value);
                        EXPECT_EQ(got, r->name);
                    }
                    r = byName(name);
                    ASSERT_EQ(DkReadInto(h, nullptr, const_cast<char*>(name.c_str()), &v, 1), r ? 1 : 0) << name;
                    if (r) {
                        EXPECT_EQ(v, r->value);
                    }
                }
                }
                ASSERT_EQ(DkRecordCount(h), static_cast<int>(live.size()));
                if (op == walkAt) {
                    // The walk and the keys in order, after which the ordered indexes are kept up to date.
                    std::vector<Rec> order = live;
                    std::sort(order.begin(), order.end(), [&](const Rec& a, const Rec& b) {
                        return kind == DK_KEY_NAME ? a.name < b.name : a.number < b.number;
                    });
                    int32_t n = 0, size = 0;
                    char got[DK_NAME_SIZE];
                    size_t i = 0;
                    for (void* b = DkFirstRecord(h, &n, got, &size); b; b = DkNextRecord(h, &n, got, &size), ++i) {
                        ASSERT_LT(i, order.size());
                        EXPECT_EQ(n, order[i].number);
                        EXPECT_EQ(got, order[i].name);
                        EXPECT_EQ(*static_cast<uint8_t*>(b), order[i].value);
                        DkFree(b);
                    }
                    EXPECT_EQ(i, order.size());
                    std::vector<int32_t> numbers, expected;
                    for (const Rec& r : live) expected.push_back(r.number);
                    std::sort(expected.begin(), expected.end());
                    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                    int32_t key = INT32_MIN;
                    while (DkNextKey(h, &key, 0, 0, 0)) numbers.push_back(key);
                    EXPECT_EQ(numbers, expected);
                }
            }
            DkClose(h);
        }
        int h = openKind(p, kind);
        ASSERT_GE(h, 0);
        EXPECT_EQ(DkRecordCount(h), static_cast<int>(live.size()));
        for (const Rec& r : live) {
            uint8_t v = 0;
            int32_t n = r.number;
            if (kind == DK_KEY_NAME) {
                ASSERT_EQ(DkReadInto(h, nullptr, const_cast<char*>(r.name.c_str()), &v, 1), 1);
            } else {
                ASSERT_EQ(DkReadInto(h, &n, nullptr, &v, 1), 1);
            }
            EXPECT_EQ(v, r.value);
        }
        EXPECT_NE(DkCheck(h, -1), 0);
        DkClose(h);
    }
}

// Long runs of gathered writes (keys written again within the run, writes by name
// alone, deletes, a second table) leave the same frames as the same writes made one
// by one, and the same records, before and after reopening; the frames are those
// the format has always had (their hash is fixed: stored files rely on them).
TEST_F(Datakeep, GatheredRunsLeaveTheFramesOfPlainWrites) {
    struct Case {
        int kind;
        uint64_t frames;  // FNV-1a of every byte after the 64-byte file header
    };
    for (const Case& c : {Case{DK_KEY_NUMBER, 0xa69ac533a6d781f2ull}, Case{DK_KEY_NAME, 0xdaaa0e79b9c335f9ull},
                        Case{DK_KEY_DUAL, 0x9ff1157e234d4adfull}}) {
        SCOPED_TRACE(c.kind);
        // The records each file must hold: by the primary key, its name and bytes.
        std::map<std::string, std::vector<uint8_t>> expected;
        std::vector<size_t> counts;  // after each pass
        auto keyOf = [&](int32_t n, const std::string& name) {
            return c.kind == DK_KEY_NAME ? name : std::to_string(n);
        };
        auto run = [&](const std::string& p, bool gathered, bool model) {
            int h = openKind(p, c.kind);
            ASSERT_GE(h, 0);
            uint32_t x = 77;
            auto rnd = [&](uint32_t n) {
                x = x * 1103515245u + 12345u;
                return (x >> 8) % n;
            };
            for (int pass = 0; pass < 2; ++pass) {
                if (gathered) ASSERT_EQ(DkGatherWrites(h, 1), 1);
                const int t = DkCreateTable(h, "Second");
                ASSERT_GE(t, 0);
                for (int op = 0; op < 4000; ++op) {
                    // A job's keys: event, line and part; a part in five is written again.
                    // One call after another: the order of operands and arguments is
                    // not fixed, and the frames' hash needs the same records everywhere.
                    const uint32_t event = rnd(300), line = rnd(6), part = rnd(5);
                    int32_t n = static_cast<int32_t>(event * 1000000 + line * 1000 + 200 + part);
                    std::string name = c.kind == DK_KEY_NUMBER ? "" : "r" + std::to_string(n % 2000);
                    const uint32_t seed = x;
                    const uint32_t length = 20 + rnd(400);
                    std::vector<uint8_t> v = pattern(length, seed);
                    switch (rnd(20)) {
                    case 0:  // a delete settles the run so far
                        if (c.kind == DK_KEY_NAME) DkDelete(h, nullptr, name.c_str());
                        else DkDelete(h, &n, nullptr);
                        if (model) expected.erase(keyOf(n, name));
                        break;
                    case 1:
                        ASSERT_EQ(DkWrite(t, &n, name.c_str(), v.data(), int32_t(v.size())), 1);
                        break;
                    default:
                        ASSERT_EQ(DkWrite(h, &n, name.c_str(), v.data(), int32_t(v.size())), 1);
                        if (model) expected[keyOf(n, name)] = v;
                    }
                }
                if (gathered) ASSERT_EQ(DkGatherWrites(h, 0), 1);
                if (model) counts.push_back(expected.size());
                EXPECT_EQ(DkRecordCount(h), static_cast<int>(counts[static_cast<size_t>(pass)]));
                DkClose(t);
                DkClose(h);
                h = openKind(p, c.kind);  // the second pass follows an open
                ASSERT_GE(h, 0);
            }
            EXPECT_EQ(DkRecordCount(h), static_cast<int>(expected.size()));
            EXPECT_NE(DkCheck(h, -1), 0);
            DkClose(h);
        };
        const std::string plain = dir.file("plain" + std::to_string(c.kind));
        const std::string gathered = dir.file("gathered" + std::to_string(c.kind));
        run(plain, false, true);
        run(gathered, true, false);
        const std::vector<uint8_t> a = fileBytes(plain), b = fileBytes(gathered);
        ASSERT_GT(a.size(), 64u);
        EXPECT_TRUE(std::equal(a.begin() + 64, a.end(), b.begin() + 64, b.end()));
        uint64_t hash = 14695981039346656037ull;
        for (size_t i = 64; i < b.size(); ++i) hash = (hash ^ b[i]) * 1099511628211ull;
        EXPECT_EQ(hash, c.frames) << std::hex << hash;
        // Every record reads back as written, by its primary key and in the walk.
        int h = openKind(gathered, c.kind);
        ASSERT_GE(h, 0);
        size_t walked = 0;
        int32_t n = 0, size = 0;
        char name[DK_NAME_SIZE];
        for (void* blk = DkFirstRecord(h, &n, name, &size); blk; blk = DkNextRecord(h, &n, name, &size), ++walked) {
            auto it = expected.find(keyOf(n, name));
            ASSERT_NE(it, expected.end()) << n << " " << name;
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(blk), static_cast<uint8_t*>(blk) + size), it->second);
            DkFree(blk);
        }
        EXPECT_EQ(walked, expected.size());
        DkClose(h);
    }
}

TEST_F(Datakeep, ReadsBySizeBufferAndCapacity) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    auto big = pattern(100000, 5);
    int32_t kEmpty = 10, kBig = 11, kAbsent = 12;
    ASSERT_EQ(DkWrite(h, &kEmpty, nullptr, nullptr, 0), 1);
    ASSERT_EQ(DkWrite(h, &kBig, nullptr, big.data(), 100000), 1);
    EXPECT_EQ(DkWrite(h, &kBig, nullptr, nullptr, 5), 0);  // no data for a size
    EXPECT_EQ(DkWrite(h, &kBig, nullptr, big.data(), -1), 0);

    // A record of 0 bytes is missing for the whole read, of size 0 for read-into, but present for 8.
    int32_t size = -1;
    EXPECT_EQ(DkRead(h, &kEmpty, nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(DkReadInto(h, &kEmpty, nullptr, nullptr, 0), 0);
    EXPECT_NE(DkReadFirst(h, &kEmpty, nullptr, nullptr, 0), 0);
    EXPECT_EQ(DkReadFirst(h, &kAbsent, nullptr, nullptr, 0), 0);

    // Read-into: the size, at most capacity bytes copied, a null buffer gives the size only.
    EXPECT_EQ(DkReadInto(h, &kBig, nullptr, nullptr, 0), 100000);
    std::vector<uint8_t> buf(200, 0xEE);
    EXPECT_EQ(DkReadInto(h, &kBig, nullptr, buf.data(), 100), 100000);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, big.begin()));
    EXPECT_EQ(buf[100], 0xEE);
    EXPECT_EQ(DkReadInto(h, &kAbsent, nullptr, buf.data(), 200), 0);

    // First bytes: non-zero when present, bytes copied up to size.
    std::vector<uint8_t> first(8, 0);
    EXPECT_NE(DkReadFirst(h, &kBig, nullptr, first.data(), 8), 0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), big.begin()));
    EXPECT_NE(DkReadFirst(h, &kBig, nullptr, nullptr, 0), 0);

    EXPECT_EQ(readAll(h, &kBig), big);
    int32_t size19 = 0;
    void* blk = DkReadWhole(h, &kBig, nullptr, &size19);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(size19, 100000);
    DkFree(blk);
    DkFree(nullptr);
    DkClose(h);
}

TEST_F(Datakeep, NamesUpTo259CharactersAreKept) {
    int h = DkOpenDual(nullptr, path.c_str());
    ASSERT_GE(h, 0);
    std::string n259(259, 'n'), n260(260, 'n');
    int32_t k = 1;
    uint8_t d = 42;
    ASSERT_EQ(DkWrite(h, &k, n259.c_str(), &d, 1), 1);
    EXPECT_EQ(DkWrite(h, &k, n260.c_str(), &d, 1), 0);
    DkClose(h);
    h = DkOpenDual(nullptr, path.c_str());
    char name[DK_NAME_SIZE];
    ASSERT_EQ(DkReadInto(h, &k, name, nullptr, 0), 1);
    EXPECT_EQ(std::string(name), n259);
    EXPECT_EQ(readAll(h, nullptr, n259.c_str()), std::vector<uint8_t>{42});
    EXPECT_EQ(readAll(h, nullptr, n260.c_str()), std::vector<uint8_t>{});
    DkClose(h);
}

// The cache files write one name under several numbers: the lookup by name finds
// the newest live record, the next older once that one is deleted.
TEST_F(Datakeep, DualLookupByNameFindsTheNewest) {
    int h = DkOpenDual(nullptr, path.c_str());
    int32_t k2 = 2, k3 = 3;
    uint8_t older = 1, newer = 2;
    ASSERT_EQ(DkWrite(h, &k3, "same", &older, 1), 1);
    ASSERT_EQ(DkWrite(h, &k2, "same", &newer, 1), 1);  // lower number, written later
    EXPECT_EQ(readAll(h, nullptr, "same"), std::vector<uint8_t>{2});
    DkClose(h);
    h = DkOpenDual(nullptr, path.c_str());
    EXPECT_EQ(readAll(h, nullptr, "same"), std::vector<uint8_t>{2});
    ASSERT_EQ(DkDelete(h, &k2, nullptr), 1);
    EXPECT_EQ(readAll(h, nullptr, "same"), std::vector<uint8_t>{1});
    // A write without a number replaces the record of that name under its number.
    uint8_t third = 3;
    ASSERT_EQ(DkWrite(h, nullptr, "same", &third, 1), 1);
    EXPECT_EQ(readAll(h, &k3), std::vector<uint8_t>{3});
    EXPECT_EQ(DkRecordCount(h), 1);
    DkClose(h);
}

TEST_F(Datakeep, KeysAndWalkInAscendingOrder) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int32_t n = 0;
    char name[DK_NAME_SIZE];
    EXPECT_EQ(DkFirstKeys(h, &n, name, 0, 0), 0);  // empty file
    int32_t size = 7;
    EXPECT_EQ(DkFirstRecord(h, &n, name, &size), nullptr);
    for (int32_t k : {50, -3, 1000000, 7, INT32_MIN}) {
        uint8_t d = static_cast<uint8_t>(k);
        ASSERT_EQ(DkWrite(h, &k, ("r" + std::to_string(k)).c_str(), &d, 1), 1);
    }
    ASSERT_NE(DkFirstKeys(h, &n, name, 0, 0), 0);
    EXPECT_EQ(n, INT32_MIN);
    EXPECT_STREQ(name, ("r" + std::to_string(INT32_MIN)).c_str());

    // Next key across gaps and negative numbers.
    std::vector<int32_t> keys;
    int32_t key = INT32_MIN;
    keys.push_back(key);
    while (DkNextKey(h, &key, 0, 0, 0)) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int32_t>{INT32_MIN, -3, 7, 50, 1000000}));
    key = 8;
    ASSERT_NE(DkNextKey(h, &key, 0, 0, 0), 0);  // from a number not in use
    EXPECT_EQ(key, 50);
    key = 1000000;
    EXPECT_EQ(DkNextKey(h, &key, 0, 0, 0), 0);

    // The walk continues after the last record returned, across writes.
    void* b = DkFirstRecord(h, &n, name, &size);
    ASSERT_NE(b, nullptr);
    DkFree(b);
    EXPECT_EQ(n, INT32_MIN);
    b = DkNextRecord(h, &n, name, &size);
    DkFree(b);
    EXPECT_EQ(n, -3);
    int32_t k0 = 0, k5 = -5;
    ASSERT_EQ(DkWrite(h, &k0, "zero", nullptr, 0), 1);  // ahead of the cursor: walked
    ASSERT_EQ(DkWrite(h, &k5, "behind", nullptr, 0), 1);  // behind it: not
    std::vector<int32_t> rest;
    std::vector<int32_t> sizes;
    while ((b = DkNextRecord(h, &n, name, &size)) != nullptr) {
        rest.push_back(n);
        sizes.push_back(size);
        DkFree(b);
    }
    EXPECT_EQ(rest, (std::vector<int32_t>{0, 7, 50, 1000000}));
    EXPECT_EQ(sizes, (std::vector<int32_t>{0, 1, 1, 1}));  // a 0-byte record gives an empty block
    EXPECT_EQ(DkRecordCount(h), 7);
    DkClose(h);
}

TEST_F(Datakeep, FilesKeyedByNameWalkByName) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NAME);
    uint8_t d = 0;
    for (const char* s : {"pear", "apple", "fig"}) ASSERT_EQ(DkWrite(h, nullptr, s, &d, 1), 1);
    std::vector<std::string> names;
    char name[DK_NAME_SIZE];
    int32_t n, size;
    for (void* b = DkFirstRecord(h, &n, name, &size); b; b = DkNextRecord(h, &n, name, &size)) {
        names.push_back(name);
        DkFree(b);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "fig", "pear"}));
    DkClose(h);
}

TEST_F(Datakeep, TablesHoldTheirOwnRecords) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int32_t result = 5;
    EXPECT_LT(DkOpenTable(h, &result, "ForwardFrames"), 0);
    EXPECT_LT(result, 0);
    int t = DkCreateTable(h, "ForwardFrames");
    ASSERT_GE(t, 0);
    int32_t k = 1;
    uint8_t inTable = 7, inFile = 8;
    for (int32_t i = 1; i <= 100; ++i) ASSERT_EQ(DkWrite(t, &i, nullptr, &inTable, 1), 1);
    ASSERT_EQ(DkWrite(h, &k, nullptr, &inFile, 1), 1);
    EXPECT_EQ(DkClose(t), 1);
    DkClose(h);

    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    t = DkOpenTable(h, &result, "ForwardFrames");
    ASSERT_GE(t, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(DkRecordCount(t), 100);
    EXPECT_EQ(DkRecordCount(h), 1);
    EXPECT_EQ(readAll(t, &k), std::vector<uint8_t>{7});
    EXPECT_EQ(readAll(h, &k), std::vector<uint8_t>{8});
    EXPECT_NE(DkCheck(t, 0), 0);
    DkClose(h);  // closes its tables too
    EXPECT_EQ(DkRecordCount(t), 0);
    EXPECT_EQ(DkWrite(t, &k, nullptr, &inTable, 1), 0);
}

// A crash in the middle of a frame: the records written before are intact, the
// torn one is at its old version, the check fails until the tail is cut.
TEST_F(Datakeep, CrashMidFrameKeepsEveryReturnedWrite) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    auto v1 = pattern(5000, 1), v2 = pattern(6000, 2), other = pattern(300, 3);
    int32_t k = 4, k2 = 5;
    ASSERT_EQ(DkWrite(h, &k, "v", v1.data(), 5000), 1);
    ASSERT_EQ(DkWrite(h, &k2, "o", other.data(), 300), 1);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_CRASH, 1), 1);
    EXPECT_EQ(DkWrite(h, &k, "v", v2.data(), 6000), 0);
    // Dead handle: every call fails until close.
    EXPECT_EQ(DkReadInto(h, &k, nullptr, nullptr, 0), 0);
    EXPECT_EQ(DkWrite(h, &k2, "o", other.data(), 300), 0);
    EXPECT_EQ(DkCheck(h, 0), 0);
    auto size = fs::file_size(path);
    DkClose(h);
    EXPECT_EQ(fs::file_size(path), size);  // the torn frame is left as a dead process leaves it

    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_EQ(readAll(h, &k), v1);
    EXPECT_EQ(readAll(h, &k2), other);
    EXPECT_EQ(DkCheck(h, 0), 0);  // the torn tail is reported
    DkClose(h);                   // and cut
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    EXPECT_NE(DkCheck(h, 0), 0);
    EXPECT_EQ(readAll(h, &k), v1);
    DkClose(h);
}

// A write that did not reach the file answers 0 and the record keeps its bytes.
TEST_F(Datakeep, FailedWriteAnswersZeroAndKeepsTheRecord) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    auto v1 = pattern(700, 1), v2 = pattern(800, 2);
    int32_t k = 1, k2 = 2;
    ASSERT_EQ(DkWrite(h, &k, nullptr, v1.data(), 700), 1);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_FAIL, 2), 1);
    ASSERT_EQ(DkWrite(h, &k2, nullptr, v2.data(), 800), 1);  // the first write still goes through
    auto size = fs::file_size(path);
    EXPECT_EQ(DkWrite(h, &k, nullptr, v2.data(), 800), 0);
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(readAll(h, &k), v1);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_FAIL, 1), 1);
    EXPECT_EQ(DkDelete(h, &k, nullptr), 0);  // a delete that fails leaves the record too
    EXPECT_EQ(readAll(h, &k), v1);
    DkClose(h);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    EXPECT_EQ(readAll(h, &k), v1);
    EXPECT_EQ(readAll(h, &k2), v2);
    EXPECT_NE(DkCheck(h, 0), 0);
    DkClose(h);
}

TEST_F(Datakeep, BufferingOffFlushesEachWrite) {
    DkBuffering(0);
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    auto v = pattern(1000, 4);
    for (int32_t k = 0; k < 20; ++k) ASSERT_EQ(DkWrite(h, &k, nullptr, v.data(), 1000), 1);
    DkBuffering(1);
    DkClose(h);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    EXPECT_EQ(DkRecordCount(h), 20);
    DkClose(h);
}

// Replacing records leaves dead frames; the close compacts once they exceed half the
// file and 1 MiB. A compaction that dies before its rename leaves the file whole.
TEST_F(Datakeep, CompactionShrinksAndAFailedRenameLosesNothing) {
    auto write100 = [&](int h, uint32_t seed) {
        for (int i = 0; i < 100; ++i) {
            auto v = pattern(20000, seed + static_cast<uint32_t>(i));
            int32_t k = i % 5;
            ASSERT_EQ(DkWrite(h, &k, "n", v.data(), 20000), 1);
        }
    };
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    write100(h, 0);
    auto before = fs::file_size(path);
    EXPECT_GT(before, 2000000u);
    DkClose(h);
    auto after = fs::file_size(path);
    EXPECT_LT(after, 5 * 20000 + 4096);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    for (int i = 95; i < 100; ++i) {
        int32_t k = i % 5;
        EXPECT_EQ(readAll(h, &k), pattern(20000, static_cast<uint32_t>(i)));
    }
    EXPECT_NE(DkCheck(h, 0), 0);

    write100(h, 1000);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_RENAME, 0), 1);
    auto grown = fs::file_size(path);
    DkClose(h);
    EXPECT_EQ(fs::file_size(path), grown);
    EXPECT_TRUE(fs::exists(path + ".dk~"));
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(fs::exists(path + ".dk~"));
    EXPECT_NE(DkCheck(h, 0), 0);
    for (int i = 95; i < 100; ++i) {
        int32_t k = i % 5;
        EXPECT_EQ(readAll(h, &k), pattern(20000, 1000 + static_cast<uint32_t>(i)));
    }
    DkClose(h);
    EXPECT_LT(fs::file_size(path), 5 * 20000 + 4096);
}

// A flipped data byte and a file cut inside its last frame both fail the check, and
// the damaged record reads as missing while the others read.
TEST_F(Datakeep, DamageIsFoundAndNeverServed) {
    auto make = [&](const std::string& p) {
        int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        for (int32_t k = 1; k <= 3; ++k) {
            auto v = pattern(1000, static_cast<uint32_t>(k));
            ASSERT_EQ(DkWrite(h, &k, nullptr, v.data(), 1000), 1);
        }
        DkClose(h);
    };
    const size_t frame = sizeof(dk::FrameHead) + 1 + 1000;
    struct Case {
        const char* what;
        int32_t damaged;
    } cases[] = {{"flip a data byte of record 2", 2}, {"cut inside the last frame", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = dir.file(std::string("d") + std::to_string(c.damaged));
        make(p);
        auto bytes = fileBytes(p);
        ASSERT_EQ(bytes.size(), 64 + 3 * frame);
        if (c.damaged == 2) bytes[64 + frame + sizeof(dk::FrameHead) + 1 + 500] ^= 0x10;
        else bytes.resize(bytes.size() - 10);
        writeBytes(p, bytes);
        int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        ASSERT_GE(h, 0);
        EXPECT_EQ(DkCheck(h, 0), 0);
        EXPECT_EQ(DkCheck(h, -1), 0);
        for (int32_t k = 1; k <= 3; ++k) {
            if (k == c.damaged) {
                EXPECT_EQ(readAll(h, &k), std::vector<uint8_t>{});
                EXPECT_EQ(DkReadInto(h, &k, nullptr, nullptr, 0), 0);
                EXPECT_EQ(DkReadFirst(h, &k, nullptr, nullptr, 0), 0);
            } else {
                EXPECT_EQ(readAll(h, &k), pattern(1000, static_cast<uint32_t>(k)));
            }
        }
        // The walk passes over the damaged record.
        int32_t n, size, walked = 0;
        for (void* b = DkFirstRecord(h, &n, nullptr, &size); b; b = DkNextRecord(h, &n, nullptr, &size)) {
            EXPECT_NE(n, c.damaged);
            ++walked;
            DkFree(b);
        }
        EXPECT_EQ(walked, 2);
        DkClose(h);
    }
}

class DatakeepResync : public Datakeep {};

// A damaged head in the middle of the file hides only its own frame: the open goes
// on at the next whole frame, and neither a write nor a close that would compact
// cuts the frames behind it. Mending the head brings the record back.
TEST_F(DatakeepResync, DamagedHeadMidFileKeepsLaterFrames) {
    const size_t frame = sizeof(dk::FrameHead) + 1 + 1000;
    const size_t third = 64 + 2 * frame;
    struct Case {
        const char* what;
        size_t byte;  // of the 3rd frame's head
        bool bulk;    // replace records until the close would compact
    } cases[] = {{"magic", 0, false}, {"number (head CRC)", 8, false}, {"sequence", 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = dir.file(std::string("r") + std::to_string(c.byte));
        int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        for (int32_t k = 1; k <= 10; ++k) {
            auto v = pattern(1000, static_cast<uint32_t>(k));
            ASSERT_EQ(DkWrite(h, &k, nullptr, v.data(), 1000), 1);
        }
        DkClose(h);
        auto bytes = fileBytes(p);
        ASSERT_EQ(bytes.size(), 64 + 10 * frame);
        bytes[third + c.byte] ^= 0x40;
        writeBytes(p, bytes);

        h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        ASSERT_GE(h, 0);
        EXPECT_EQ(DkRecordCount(h), 9);
        for (int32_t k = 1; k <= 10; ++k)
            EXPECT_EQ(readAll(h, &k), k == 3 ? std::vector<uint8_t>{} : pattern(1000, static_cast<uint32_t>(k))) << k;
        EXPECT_EQ(DkCheck(h, 0), 0);
        int32_t k11 = 11;
        auto v11 = pattern(500, 11);
        ASSERT_EQ(DkWrite(h, &k11, nullptr, v11.data(), 500), 1);
        if (c.bulk) {
            // Dead bytes well over half the file and 1 MiB.
            auto big = pattern(100000, 12);
            for (int i = 0; i < 30; ++i) ASSERT_EQ(DkWrite(h, &k11, nullptr, big.data(), 100000), 1);
            ASSERT_EQ(DkWrite(h, &k11, nullptr, v11.data(), 500), 1);
        }
        DkClose(h);
        auto after = fileBytes(p);
        ASSERT_GT(after.size(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), after.begin()));  // all 10 frames stay

        after[third + c.byte] ^= 0x40;
        writeBytes(p, after);
        h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        EXPECT_EQ(DkRecordCount(h), 11);
        EXPECT_EQ(readAll(h, &k11), v11);
        int32_t k3 = 3;
        EXPECT_EQ(readAll(h, &k3), pattern(1000, 3));
        EXPECT_NE(DkCheck(h, 0), 0);
        DkClose(h);
    }
}

// Records of a table whose defining frame is damaged are passed over, not cut, and
// a table made afterwards gets a new id, so they never join it.
TEST_F(DatakeepResync, DamagedTableFrameKeepsItsRecordsApart) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int32_t k = 1;
    auto v = pattern(200, 1), own = pattern(300, 2);
    ASSERT_EQ(DkWrite(h, &k, nullptr, own.data(), 300), 1);
    int t = DkCreateTable(h, "first");
    ASSERT_GT(t, 0);
    ASSERT_EQ(DkWrite(t, &k, nullptr, v.data(), 200), 1);
    DkClose(h);
    auto bytes = fileBytes(path);
    const size_t tableFrame = 64 + sizeof(dk::FrameHead) + 1 + 300;
    bytes[tableFrame + 8] ^= 1;
    writeBytes(path, bytes);

    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_EQ(readAll(h, &k), own);
    EXPECT_LT(DkOpenTable(h, nullptr, "first"), 0);
    int t2 = DkCreateTable(h, "second");
    ASSERT_GT(t2, 0);
    EXPECT_EQ(DkRecordCount(t2), 0);
    DkClose(h);
    auto after = fileBytes(path);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), after.begin()));

    after[tableFrame + 8] ^= 1;
    writeBytes(path, after);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int first = DkOpenTable(h, nullptr, "first");
    ASSERT_GE(first, 0);
    EXPECT_EQ(readAll(first, &k), v);
    int second = DkOpenTable(h, nullptr, "second");
    ASSERT_GE(second, 0);
    EXPECT_EQ(DkRecordCount(second), 0);
    DkClose(h);
}

// Records read back in the order they were written come through a read ahead of
// them: every one whole and verified, in either direction, across a rewrite and a
// write made between the reads, a write over the torn tail just read past, and a
// damaged record among them still refused.
TEST_F(Datakeep, ReadsInFileOrderAroundWritesAndDamage) {
    const int count = 402;
    auto sizeOf = [](int32_t k) { return static_cast<int32_t>(k % 7 == 0 ? 150000 : 100 + (k * 37) % 9000); };
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int64_t damagedAt = 64;
    for (int32_t k = 1; k <= count; ++k) {
        auto v = pattern(static_cast<size_t>(sizeOf(k)), static_cast<uint32_t>(k));
        ASSERT_EQ(DkWrite(h, &k, nullptr, v.data(), sizeOf(k)), 1);
        if (k < 200) damagedAt += static_cast<int64_t>(sizeof(dk::FrameHead)) + 1 + sizeOf(k);
    }
    DkClose(h);
    auto bytes = fileBytes(path);
    bytes[static_cast<size_t>(damagedAt) + sizeof(dk::FrameHead) + 1 + 50] ^= 0x01;  // inside record 200
    auto torn = pattern(10000, 99);
    bytes.insert(bytes.end(), torn.begin(), torn.end());
    writeBytes(path, bytes);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    auto expect = [&](int32_t k, uint32_t seed) {
        if (k == 200 && seed == 200u) EXPECT_EQ(readAll(h, &k), std::vector<uint8_t>{});
        else EXPECT_EQ(readAll(h, &k), pattern(static_cast<size_t>(sizeOf(k)), seed)) << k;
    };
    // The last records read up to the torn tail, then a write over it (larger than
    // the frames a handle keeps in memory) read back.
    for (int32_t k = count - 2; k <= count; ++k) expect(k, static_cast<uint32_t>(k));
    int32_t over = 2000;
    auto o = pattern(6000, 4242);
    ASSERT_EQ(DkWrite(h, &over, nullptr, o.data(), 6000), 1);
    EXPECT_EQ(readAll(h, &over), o);
    for (int32_t k = 1; k <= count; ++k) {
        if (k != 101) expect(k, static_cast<uint32_t>(k));
        if (k == 100) {
            // A rewrite of a record still ahead, and a new one, between the reads.
            int32_t ahead = 101, fresh = 1000;
            auto v = pattern(static_cast<size_t>(sizeOf(ahead)), 7777);
            ASSERT_EQ(DkWrite(h, &ahead, nullptr, v.data(), sizeOf(ahead)), 1);
            auto f = pattern(500, 8888);
            ASSERT_EQ(DkWrite(h, &fresh, nullptr, f.data(), 500), 1);
            EXPECT_EQ(readAll(h, &fresh), f);
        }
        if (k == 101) EXPECT_EQ(readAll(h, &k), pattern(static_cast<size_t>(sizeOf(k)), 7777));
    }
    for (int32_t k = count; k >= 1; --k)
        if (k != 101) expect(k, static_cast<uint32_t>(k));
    EXPECT_EQ(DkCheck(h, -1), 0);
    DkClose(h);
}

// Gathered writes: read back while gathered and after, whole after close; a
// crash loses only what was gathered since the last block went out.
TEST_F(Datakeep, GatheredWritesReadBackAndACrashLosesOnlyTheGathered) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    int32_t before = 1;
    auto first = pattern(300, 1);
    ASSERT_EQ(DkWrite(h, &before, nullptr, first.data(), 300), 1);
    ASSERT_EQ(DkGatherWrites(h, 1), 1);
    for (int32_t k = 10; k < 3010; ++k) {
        auto v = pattern(static_cast<size_t>(700 + k % 300), static_cast<uint32_t>(k));
        ASSERT_EQ(DkWrite(h, &k, nullptr, v.data(), int32_t(v.size())), 1);
        if (k % 997 == 0) EXPECT_EQ(readAll(h, &k), v) << k;
    }
    int32_t gone = 10;
    EXPECT_EQ(DkDelete(h, &gone, nullptr), 1);
    EXPECT_EQ(DkGatherWrites(h, 0), 1);
    EXPECT_EQ(DkCheck(h, -1), 1);
    DkClose(h);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    EXPECT_EQ(DkRecordCount(h), 3000);
    EXPECT_EQ(readAll(h, &gone), std::vector<uint8_t>{});
    for (int32_t k = 11; k < 3010; k += 211)
        EXPECT_EQ(readAll(h, &k), pattern(static_cast<size_t>(700 + k % 300), static_cast<uint32_t>(k))) << k;
    // Gathered again, then the process dies at the third write: the two before it die too.
    ASSERT_EQ(DkGatherWrites(h, 1), 1);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_CRASH, 3), 1);
    for (int32_t k = 5000; k < 5003; ++k) DkWrite(h, &k, nullptr, first.data(), 300);
    EXPECT_EQ(DkGatherWrites(h, 0), 0);
    DkClose(h);
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    EXPECT_EQ(DkRecordCount(h), 3000);
    EXPECT_EQ(readAll(h, &before), first);
    DkClose(h);
    EXPECT_EQ(DkGatherWrites(h, 1), 0);  // closed
}

#ifndef _WIN32
// A gathered block the file cannot take (here: past the process's file size
// limit) fails the handle: later writes and the end of gathering answer 0.
TEST_F(Datakeep, AGatheredBlockThatCannotBeWrittenFailsTheHandle) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_EQ(DkGatherWrites(h, 1), 1);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    auto v = pattern(4000, 3);
    int wrote = 0;
    for (int32_t k = 0; k < 1000; ++k) wrote += DkWrite(h, &k, nullptr, v.data(), 4000);
    const int ended = DkGatherWrites(h, 0);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_LT(wrote, 1000);
    EXPECT_EQ(ended, 0);
    int32_t k = 0;
    EXPECT_EQ(DkWrite(h, &k, nullptr, v.data(), 10), 0);
    DkClose(h);
}
#endif

TEST_F(Datakeep, FilesThatAreNotDatakeepFilesAreRefused) {
    auto header = [](uint16_t version) {
        dk::FileHeader h{};
        std::memcpy(h.magic, "DKDB", 4);
        h.version = version;
        h.headerSize = 64;
        h.crc = dk::crc32Update(0, &h, 60);
        std::vector<uint8_t> b(64);
        std::memcpy(b.data(), &h, 64);
        return b;
    };
    std::vector<uint8_t> good = header(1);
    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 1;
    std::vector<uint8_t> cutHeader(good.begin(), good.begin() + 40);
    // A frame whose data length runs past the end: ignored as a torn tail.
    std::vector<uint8_t> pastEnd = good;
    dk::FrameHead f{};
    f.magic = dk::kFrameMagic;
    f.op = dk::kOpPut;
    f.nameLength = 1;
    f.dataLength = 1u << 29;
    f.sequence = 1;
    f.headCrc = dk::crc32Update(0, &f, 36);
    pastEnd.insert(pastEnd.end(), reinterpret_cast<uint8_t*>(&f), reinterpret_cast<uint8_t*>(&f) + 40);
    pastEnd.insert(pastEnd.end(), 100, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, DK_ERR_NOT_DATAKEEP},
        {"newer version", header(2), DK_ERR_NEWER},
        {"cut header", cutHeader, DK_ERR_HEADER},
        {"damaged header", badCrc, DK_ERR_HEADER},
        {"frame past the end", pastEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = dir.file("bad");
        writeBytes(p, c.bytes);
        int h = DkOpen(nullptr, p.c_str(), DK_KEY_NUMBER);
        if (c.result) {
            EXPECT_EQ(h, c.result);
            EXPECT_EQ(fileBytes(p), c.bytes);  // a refused file is left alone
        } else {
            ASSERT_GE(h, 0);
            EXPECT_EQ(DkRecordCount(h), 0);
            EXPECT_EQ(DkCheck(h, 0), 0);
            DkClose(h);
        }
    }
}

TEST_F(Datakeep, OpenFilesAreLockedAndHandlesRunOut) {
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    ASSERT_GE(h, 0);
    EXPECT_EQ(DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER), DK_ERR_LOCKED);
    EXPECT_EQ(DkOpenDual(nullptr, path.c_str()), DK_ERR_LOCKED);
    DkClose(h);
    EXPECT_EQ(DkOpen(nullptr, dir.file("no/such/folder/x").c_str(), DK_KEY_NUMBER), DK_ERR_CREATE);

    std::vector<int> handles;
    for (int i = 0; i < DK_MAX_HANDLES; ++i) {
        int hi = DkOpenNumbered(nullptr, dir.file("many" + std::to_string(i)).c_str(), 0, 0, 1);
        ASSERT_GE(hi, 0) << i;
        ASSERT_LT(hi, DK_MAX_HANDLES);
        handles.push_back(hi);
    }
    EXPECT_EQ(DkOpen(nullptr, dir.file("one-too-many").c_str(), DK_KEY_NUMBER), DK_ERR_TOO_MANY);
    for (int hi : handles) DkClose(hi);
    EXPECT_EQ(DkClose(handles[0]), 0);
    h = DkOpen(nullptr, dir.file("one-too-many").c_str(), DK_KEY_NUMBER);
    EXPECT_GE(h, 0);
    DkClose(h);
}

TEST_F(Datakeep, FreeSpaceAndDriveValues) {
    EXPECT_GT(DkFreeSpace(dir.path().string().c_str(), 1000), 1000);
    EXPECT_GT(DkFreeSpace(path.c_str(), 1000), 1000);  // a file's path: its folder's drive
    int32_t drives[26] = {1, 2, 3};
    DkDrivePerformance(drives);
}

}  // namespace
