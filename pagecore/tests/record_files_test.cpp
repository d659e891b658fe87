// Record files (the undo store), cache files and the divisor lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datakeep.h"
#include "record_files.h"
#include "td_testsupport.h"

namespace {

namespace fs = std::filesystem;

// Each byte is the tag plus seven times its index, cut to eight bits, so two snapshots with
// different tags differ at every position. snap('a') starts 97, 104, 111. A comparison therefore
// catches a wrong state as well as a truncated one.
std::vector<uint8_t> snap(char tag, size_t n = 300) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(tag + i * 7);
    return v;
}

// Takes a returned block: its bytes, and the block given back.
std::vector<uint8_t> take(void* block, int32_t size) {
    // A null block becomes an empty vector, which is how the tests below express "nothing to
    // undo", "nothing to redo" and "not in the cache". The size is looked at only when there is a
    // block.
    if (!block) return {};
    std::vector<uint8_t> v(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    DkFree(block);
    return v;
}

// Looks a record up by key alone, with no name and no buffer, so a test can see whether a record
// is physically in the file whatever the header says.
bool has(int h, int32_t key) { return DkReadFirst(h, &key, nullptr, nullptr, 0) != 0; }

// Every test starts with a new, empty store of capacity 33 in its own temporary directory. A test
// that closes the store itself must put a new handle or -1 into h, because TearDown closes and
// deletes whatever h still names.
class RecordFile : public ::testing::Test {
protected:
    void SetUp() override {
        h = RecordFileOpen(nullptr, path.c_str(), 33);
        ASSERT_GE(h, 0);
    }
    void TearDown() override {
        if (h >= 0) RecordFileCloseAndDelete(h);
    }
    int push(const std::vector<uint8_t>& v) {
        int32_t n = static_cast<int32_t>(v.size());
        return RecordFilePush(h, v.data(), &n);
    }
    // The present state goes in together with its size, and the same variable comes back holding
    // the size of the returned block. The caller owns that block, so it passes through take to be
    // freed.
    std::vector<uint8_t> undo(const std::vector<uint8_t>& present) {
        int32_t n = static_cast<int32_t>(present.size());
        void* b = RecordFilePop(h, present.data(), &n);
        return take(b, n);
    }
    // Redo needs no present state: the states it returns were put in the file by earlier undo
    // calls.
    std::vector<uint8_t> redo() {
        int32_t n = 0;
        void* b = RecordFileStepForward(h, &n);
        return take(b, n);
    }
    RecordFileHeader header() {
        RecordFileHeader hd{};
        EXPECT_EQ(RecordFileReadHeader(h, &hd), 1);
        return hd;
    }
    // dir must be declared before path, since members are initialised in declaration order and
    // path is built from it. It also outlives path on destruction.
    td_test::TempDir dir;
    std::string path = dir.file("qcgundo.dat");
    int h = -1;
};

TEST_F(RecordFile, CapacityThreeKeepsTheNewestThree) {
    // Replaces the fixture's store with one of capacity 3 under the same name. h takes the new
    // handle, so TearDown cleans up this one.
    RecordFileCloseAndDelete(h);
    h = RecordFileOpen(nullptr, path.c_str(), 3);
    ASSERT_GE(h, 0);
    for (char c : {'a', 'b', 'c', 'd', 'e'}) ASSERT_EQ(push(snap(c)), 1);
    RecordFileHeader hd = header();
    // Key 1 holds the header, so the five pushes take keys 2 to 6. Only three may stay: 'a' at 2
    // and 'b' at 3 are dropped, leaving first at 4 and current at 6.
    EXPECT_EQ(hd.first, 4);
    EXPECT_EQ(hd.current, 6);
    EXPECT_EQ(hd.count, 3);
    EXPECT_EQ(hd.capacity, 3);
    EXPECT_STREQ(hd.path, path.c_str());
    for (int32_t k = 2; k <= 7; ++k) EXPECT_EQ(has(h, k), k >= 4 && k <= 6) << k;
    // The present state takes a slot of its own: 'c' goes, and undo reaches back to 'd'.
    EXPECT_EQ(undo(snap('f')), snap('e'));
    // As a real caller would, each undo passes the state that the previous undo restored. 'd' is
    // then the oldest record at key 5, so the next undo finds nothing.
    EXPECT_EQ(undo(snap('e')), snap('d'));
    EXPECT_EQ(undo(snap('d')), std::vector<uint8_t>{});
    EXPECT_EQ(header().first, 5);
}

TEST_F(RecordFile, UndoAndRedoWalkThroughTheStates) {
    ASSERT_EQ(push(snap('A')), 1);
    ASSERT_EQ(push(snap('B')), 1);
    EXPECT_EQ(undo(snap('C')), snap('B'));  // C is kept above the position
    EXPECT_EQ(undo(snap('B')), snap('A'));
    EXPECT_EQ(redo(), snap('B'));
    EXPECT_EQ(redo(), snap('C'));
    EXPECT_EQ(redo(), std::vector<uint8_t>{});
    // The count is 3 after two pushes because the first undo also stored C, which is what the
    // second redo hands back.
    EXPECT_EQ(header().count, 3);
}

TEST_F(RecordFile, APushAfterTwoUndosDiscardsBoth) {
    for (char c : {'A', 'B', 'C'}) ASSERT_EQ(push(snap(c)), 1);
    EXPECT_EQ(undo(snap('D')), snap('C'));
    EXPECT_EQ(undo(snap('C')), snap('B'));
    ASSERT_EQ(push(snap('E')), 1);
    EXPECT_EQ(redo(), std::vector<uint8_t>{});
    RecordFileHeader hd = header();
    // With top below current there is nothing left to redo. The two key checks that follow make
    // sure the discarded states are gone from the file too, not just hidden by the header.
    EXPECT_EQ(hd.top, hd.current - 1);
    EXPECT_FALSE(has(h, hd.current + 1));
    EXPECT_FALSE(has(h, hd.current + 2));
    EXPECT_EQ(undo(snap('F')), snap('E'));
    EXPECT_EQ(undo(snap('E')), snap('B'));
}

// After push A and one undo the next undo has nothing older: it answers NULL and
// leaves the header (it used to read key 1 and hand out the header as a page).
TEST_F(RecordFile, UndoPastTheOldestAnswersNull) {
    ASSERT_EQ(push(snap('A')), 1);
    EXPECT_EQ(undo(snap('P')), snap('A'));
    RecordFileHeader before = header();
    int32_t n = 300;
    auto p = snap('P');
    EXPECT_EQ(RecordFilePop(h, p.data(), &n), nullptr);
    RecordFileHeader after = header();
    // Compares the whole header, path included, so an undo that finds nothing may not move the
    // position or alter a counter. The redo after it shows that P is still reachable.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(redo(), snap('P'));
    // An empty store answers NULL too.
    RecordFileCloseAndDelete(h);
    h = RecordFileOpen(nullptr, path.c_str(), 33);
    EXPECT_EQ(undo(snap('X')), std::vector<uint8_t>{});
    n = 0;
    EXPECT_EQ(RecordFilePop(h, nullptr, &n), nullptr);
}

// Without a present state nothing is stored in exchange for the record handed out, so each pop
// shrinks the store: the count goes from 2 to 1 to 0, and first returns to 0 with it.
TEST_F(RecordFile, PopWithoutAPresentStateTakesTheNewest) {
    ASSERT_EQ(push(snap('A')), 1);
    ASSERT_EQ(push(snap('B')), 1);
    auto pop = [&] {
        int32_t n = 0;
        void* b = RecordFilePop(h, nullptr, &n);
        return take(b, n);
    };
    EXPECT_EQ(pop(), snap('B'));
    EXPECT_EQ(pop(), snap('A'));
    EXPECT_EQ(pop(), std::vector<uint8_t>{});
    RecordFileHeader hd = header();
    EXPECT_EQ(hd.count, 0);
    EXPECT_EQ(hd.first, 0);
}

TEST_F(RecordFile, ClearEmptiesAndTheNextPushStartsAgain) {
    for (char c : {'A', 'B', 'C'}) ASSERT_EQ(push(snap(c)), 1);
    EXPECT_EQ(undo(snap('D')), snap('C'));
    RecordFileClear(h);
    RecordFileHeader hd = header();
    EXPECT_EQ(hd.count, 0);
    EXPECT_EQ(hd.first, 0);
    EXPECT_EQ(undo(snap('X')), std::vector<uint8_t>{});
    ASSERT_EQ(push(snap('E')), 1);
    EXPECT_EQ(redo(), std::vector<uint8_t>{});
    EXPECT_EQ(header().count, 1);
    EXPECT_EQ(undo(snap('F')), snap('E'));
    EXPECT_EQ(undo(snap('E')), std::vector<uint8_t>{});  // nothing before E: the cleared states are gone
    // The undo that found nothing left the position alone, so F, stored by the undo before it, is
    // still the next state forward.
    EXPECT_EQ(redo(), snap('F'));
}

TEST_F(RecordFile, OpeningAnExistingNameStartsEmpty) {
    ASSERT_EQ(push(snap('A')), 1);
    // Closes through DkClose and not RecordFileCloseAndDelete, so the file stays on disk with A in
    // it. The open that follows has to empty an existing file, and A's key, 2, must be gone.
    DkClose(h);
    h = RecordFileOpen(nullptr, path.c_str(), 33);
    ASSERT_GE(h, 0);
    RecordFileHeader hd = header();
    EXPECT_EQ(hd.count, 0);
    EXPECT_EQ(hd.current, 0);
    EXPECT_FALSE(has(h, 2));
    EXPECT_EQ(undo(snap('B')), std::vector<uint8_t>{});
}

// Closing deletes the file the handle was opened on, never the path a header names.
TEST_F(RecordFile, CloseAndDeleteRemovesOnlyItsOwnFile) {
    std::string other = dir.file("precious.dat");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the store is touched.
    std::ofstream(other) << "keep me";
    RecordFileHeader hd = header();
    std::memset(hd.path, 0, sizeof hd.path);
    std::strcpy(hd.path, other.c_str());
    ASSERT_EQ(RecordFileWriteHeader(h, &hd), 1);
    RecordFileCloseAndDelete(h);
    // The handle is already closed, and -1 keeps TearDown from closing it a second time.
    h = -1;
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(fs::exists(path));
    RecordFileCloseAndDelete(-5);  // nothing for a negative handle
}

TEST_F(RecordFile, APathTooLongForTheHeaderTouchesNoFile) {
    for (size_t extra : {size_t(0), size_t(100)}) {
        std::string base = dir.file("");
        // Pads the name to exactly 512 characters, then to 612. The first is the boundary case:
        // 512 characters plus the terminating zero need 513 bytes.
        std::string name = base + std::string(512 - base.size() + extra, 'x');
        ASSERT_GE(name.size(), 512u);
        EXPECT_LT(RecordFileOpen(nullptr, name.c_str(), 33), 0);
    }
    size_t files = 0;
    // Counts every directory entry except the fixture's own store, so a refused open that had
    // still created a file would show up here.
    for (auto& e : fs::directory_iterator(dir.path())) files += e.path().string() != path;
    EXPECT_EQ(files, 0u);
}

// A header that does not read back whole and consistent fails the operation.
TEST_F(RecordFile, DamagedHeadersFailEveryOperation) {
    ASSERT_EQ(push(snap('A')), 1);
    ASSERT_EQ(push(snap('B')), 1);
    RecordFileHeader good = header();
    struct Case {
        const char* what;
        void (*damage)(RecordFileHeader&);
        size_t size;
    } cases[] = {
        {"short", [](RecordFileHeader&) {}, 100},
        {"long", [](RecordFileHeader&) {}, 600},
        {"negative count", [](RecordFileHeader& x) { x.count = -1; }, 536},
        {"count above capacity + 1", [](RecordFileHeader& x) { x.count = x.capacity + 2; }, 536},
        {"first above current", [](RecordFileHeader& x) { x.first = x.current + 1; }, 536},
        {"path without its zero", [](RecordFileHeader& x) { std::memset(x.path, 'p', sizeof x.path); }, 536},
        {"largest capacity", [](RecordFileHeader& x) { x.capacity = INT32_MAX; }, 536},
        {"negative capacity", [](RecordFileHeader& x) { x.capacity = -5; x.count = 0; }, 536},
        {"negative first", [](RecordFileHeader& x) { x.first = -3; }, 536},
        {"current at the largest key", [](RecordFileHeader& x) { x.current = INT32_MAX; x.top = INT32_MAX; }, 536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(std::max(c.size, sizeof good), 0);
        // The buffer is never smaller than the struct, so the memcpy below fits even in the case
        // that writes only 100 bytes. In the 600-byte case the bytes past the struct stay zero.
        RecordFileHeader bad = good;
        c.damage(bad);
        std::memcpy(bytes.data(), &bad, sizeof bad);
        int32_t one = 1;
        // Writes the header record at key 1 directly, going round RecordFileWriteHeader, so that
        // sizes and values reach the file exactly as each case gives them.
        ASSERT_EQ(DkWrite(h, &one, "header", bytes.data(), static_cast<int32_t>(c.size)), 1);
        RecordFileHeader out{};
        EXPECT_EQ(RecordFileReadHeader(h, &out), 0);
        EXPECT_EQ(push(snap('C')), 0);
        EXPECT_EQ(undo(snap('D')), std::vector<uint8_t>{});
        EXPECT_EQ(redo(), std::vector<uint8_t>{});
        // Putting the good header back also resets the position for the next case, since the undo
        // and redo below move it. Finding B and C again shows that the three failed calls changed
        // no record.
        ASSERT_EQ(RecordFileWriteHeader(h, &good), 1);
        EXPECT_EQ(undo(snap('C')), snap('B'));  // with the header mended all is there
        EXPECT_EQ(redo(), snap('C'));
    }
}

// A header that agrees with itself but not with the file (a top far above the
// records, a capacity of two thousand million): a push deletes the records that are
// there above the position and stops at the first key that is not; a reopened cache
// that would drop records it does not hold starts empty. Neither walks the keys.
TEST_F(RecordFile, AHeaderNamingKeysTheFileLacksIsNotWalked) {
    // A, B, C and D end up at keys 2 to 5. The push of E takes key 4, deletes key 5 and stops at
    // the absent key 6, although the forged top is 2,147,483,645.
    for (char c : {'A', 'B', 'C'}) ASSERT_EQ(push(snap(c)), 1);
    ASSERT_EQ(undo(snap('D')), snap('C'));  // C and D are kept above the position for a redo
    ASSERT_EQ(undo(snap('C')), snap('B'));
    RecordFileHeader hd = header();
    const int32_t top = hd.top;
    ASSERT_TRUE(has(h, top));
    hd.capacity = INT32_MAX - 2;
    hd.top = INT32_MAX - 2;
    ASSERT_EQ(RecordFileWriteHeader(h, &hd), 1);
    ASSERT_EQ(push(snap('E')), 1);  // takes C's key and discards D's record
    EXPECT_FALSE(has(h, top));
    EXPECT_EQ(undo(snap('F')), snap('E'));
    EXPECT_EQ(undo(snap('E')), snap('B'));

    td_test::TempDir other;
    const std::string cache = other.file("qcgfont.dat");
    int c = CacheFileOpen(nullptr, cache.c_str(), 4);
    int32_t n = 1;
    ASSERT_EQ(CacheFileWrite(c, &n, nullptr, "x", 2), 1);
    CacheFileHeader ch{};
    ASSERT_EQ(CacheFileReadHeader(c, &ch), 1);
    // One real record against a claimed count of 2,147,483,645: reopening with capacity 2 would
    // mean dropping more than two thousand million records, so the cache is expected to start over
    // with a count of 0.
    ch.capacity = INT32_MAX - 2;
    ch.count = INT32_MAX - 2;
    ASSERT_EQ(CacheFileWriteHeader(c, &ch), 1);
    CacheFileClose(c);
    c = CacheFileOpen(nullptr, cache.c_str(), 2);
    ASSERT_GE(c, 0);
    ASSERT_EQ(CacheFileReadHeader(c, &ch), 1);
    EXPECT_EQ(ch.count, 0);
    EXPECT_EQ(ch.capacity, 2);
    ASSERT_EQ(CacheFileWrite(c, &n, nullptr, "y", 2), 1);
    int32_t got = 0;
    void* block = CacheFileRead(c, &n, nullptr, &got);
    EXPECT_EQ(take(block, got), (std::vector<uint8_t>{'y', 0}));
    CacheFileClose(c);
}

TEST_F(RecordFile, AFailedWriteLeavesTheStackAsItWas) {
    ASSERT_EQ(push(snap('A')), 1);
    RecordFileHeader before = header();
    // Makes the first write of the next push fail, which is the record itself. The second round
    // below fails the write after it, and there the record already written must be taken out
    // again.
    ASSERT_EQ(DkTestFault(h, DK_FAULT_FAIL, 1), 1);
    EXPECT_EQ(push(snap('B')), 0);
    RecordFileHeader after = header();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    ASSERT_EQ(DkTestFault(h, DK_FAULT_FAIL, 2), 1);  // the record lands, its header does not
    EXPECT_EQ(push(snap('B')), 0);
    after = header();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_FALSE(has(h, before.current + 1));
    EXPECT_EQ(undo(snap('P')), snap('A'));
    EXPECT_EQ(redo(), snap('P'));
}

TEST_F(RecordFile, ANameWithoutAFolderGoesToTheModuleDirectory) {
    // The lookup is a lambda without captures, and it can use this string only because it is
    // static. The value is assigned separately, so a repeated run of the test gets its new
    // directory and not the first one.
    static std::string where;
    where = dir.path().string() + static_cast<char>(fs::path::preferred_separator);
    auto old = RecordFileSetDirectoryLookup([](void*, char* d, size_t n) {
        if (where.size() + 1 > n) return false;
        std::memcpy(d, where.c_str(), where.size() + 1);
        return true;
    });
    int u = RecordFileOpen(nullptr, "undo-here.dat", 5);
    // Restored before the assertion, because a failing ASSERT_GE returns at once and would leave
    // this lookup in place for later tests.
    RecordFileSetDirectoryLookup(old);
    ASSERT_GE(u, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "undo-here.dat"));
    RecordFileHeader hd{};
    ASSERT_EQ(RecordFileReadHeader(u, &hd), 1);
    EXPECT_EQ(std::string(hd.path), where + "undo-here.dat");
    RecordFileCloseAndDelete(u);
    EXPECT_FALSE(fs::exists(dir.path() / "undo-here.dat"));
}

// There is no shared handle here: the tests open the cache themselves, since they need different
// capacities and reopen the same path.
class CacheFile : public ::testing::Test {
protected:
    td_test::TempDir dir;
    std::string path = dir.file("qcgcirc.dat");
    static std::vector<uint8_t> read(int h, const int32_t* number, const char* name) {
        int32_t n = 0;
        void* b = CacheFileRead(h, number, name, &n);
        return take(b, n);
    }
};

TEST_F(CacheFile, ANewCacheIsNotRead) {
    int h = CacheFileOpen(nullptr, path.c_str(), 10);
    ASSERT_GE(h, 0);
    CacheFileHeader hd{};
    ASSERT_EQ(CacheFileReadHeader(h, &hd), 1);
    EXPECT_EQ(hd.count, 0);
    EXPECT_EQ(hd.capacity, 10);
    EXPECT_STREQ(hd.path, path.c_str());
    // A record of that name in the file is not looked at while the cache counts none.
    int32_t key = 77, five = 5;
    uint8_t b = 1;
    ASSERT_EQ(DkWrite(h, &key, "5", &b, 1), 1);
    EXPECT_EQ(read(h, &five, nullptr), std::vector<uint8_t>{});
    CacheFileClose(h);
    CacheFileClose(-1);
}

TEST_F(CacheFile, WritesAreFoundByNameAndTheOldestGoes) {
    int h = CacheFileOpen(nullptr, path.c_str(), 2);
    int32_t n1 = 1, n2 = 2, n3 = 3, minus = -1;
    ASSERT_EQ(CacheFileWrite(h, &n1, nullptr, "one", 4), 1);
    ASSERT_EQ(CacheFileWrite(h, &n2, nullptr, "two", 4), 1);
    ASSERT_EQ(CacheFileWrite(h, &n3, nullptr, "three", 6), 1);
    // The records went to keys 2, 3 and 4. With capacity 2 the third write drops key 2, which
    // gives the first of 3 and current of 4 checked below.
    EXPECT_EQ(read(h, &n1, nullptr), std::vector<uint8_t>{});  // evicted
    EXPECT_EQ(read(h, &n3, nullptr), (std::vector<uint8_t>{'t', 'h', 'r', 'e', 'e', 0}));
    CacheFileHeader hd{};
    ASSERT_EQ(CacheFileReadHeader(h, &hd), 1);
    EXPECT_EQ(hd.count, 2);
    EXPECT_EQ(hd.first, 3);
    EXPECT_EQ(hd.current, 4);

    // One name written twice: the newest; a number is its decimal text.
    ASSERT_EQ(CacheFileWrite(h, nullptr, "Arial", "old", 4), 1);
    // Writing a name again adds a record and does not replace the earlier one, so both "Arial"
    // records fill the capacity of 2 for a moment and the lookup has to prefer the later.
    ASSERT_EQ(CacheFileWrite(h, nullptr, "Arial", "new", 4), 1);
    EXPECT_EQ(read(h, nullptr, "Arial"), (std::vector<uint8_t>{'n', 'e', 'w', 0}));
    uint32_t stamp = 0x12345678;
    ASSERT_EQ(CacheFileWrite(h, &minus, nullptr, &stamp, 4), 1);
    EXPECT_EQ(read(h, nullptr, "-1").size(), 4u);
    EXPECT_EQ(read(h, &minus, nullptr).size(), 4u);
    CacheFileClose(h);

    h = CacheFileOpen(nullptr, path.c_str(), 2);
    EXPECT_EQ(read(h, &minus, nullptr).size(), 4u);  // kept across reopen
    CacheFileClose(h);
}

TEST_F(CacheFile, ReopenWithASmallerCapacityDropsTheOldest) {
    int h = CacheFileOpen(nullptr, path.c_str(), 5);
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(CacheFileWrite(h, &i, nullptr, &i, 4), 1);
    CacheFileClose(h);
    h = CacheFileOpen(nullptr, path.c_str(), 2);
    CacheFileHeader hd{};
    ASSERT_EQ(CacheFileReadHeader(h, &hd), 1);
    EXPECT_EQ(hd.capacity, 2);
    EXPECT_EQ(hd.count, 2);
    // Of the values 0 to 4 only the two newest, 3 and 4, survive the smaller capacity.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(read(h, &i, nullptr).size(), i >= 3 ? 4u : 0u) << i;
    int32_t six = 6;
    ASSERT_EQ(CacheFileWrite(h, &six, nullptr, &six, 4), 1);
    int32_t three = 3;
    // The reopened cache holds 3 and 4, so adding 6 pushes out 3. This shows that the new capacity
    // also governs later writes.
    EXPECT_EQ(read(h, &three, nullptr).size(), 0u);
    CacheFileClose(h);
}

TEST_F(CacheFile, ADamagedHeaderIsReplacedAtOpen) {
    int h = CacheFileOpen(nullptr, path.c_str(), 4);
    int32_t n = 9, one = 1;
    ASSERT_EQ(CacheFileWrite(h, &n, nullptr, "x", 2), 1);
    uint8_t junk[100] = {};
    // Overwrites the header at key 1 with 100 zero bytes. Until the cache is reopened, writes fail
    // and reads find nothing; the reopen builds a new header with a count of 0, and the cache
    // works again.
    ASSERT_EQ(DkWrite(h, &one, "Header", junk, sizeof junk), 1);
    EXPECT_EQ(CacheFileWrite(h, &n, nullptr, "y", 2), 0);  // an unreadable header fails the write
    EXPECT_EQ(read(h, &n, nullptr), std::vector<uint8_t>{});
    CacheFileClose(h);
    h = CacheFileOpen(nullptr, path.c_str(), 4);
    CacheFileHeader hd{};
    ASSERT_EQ(CacheFileReadHeader(h, &hd), 1);
    EXPECT_EQ(hd.count, 0);
    EXPECT_STREQ(hd.path, path.c_str());
    ASSERT_EQ(CacheFileWrite(h, &n, nullptr, "z", 2), 1);
    EXPECT_EQ(read(h, &n, nullptr), (std::vector<uint8_t>{'z', 0}));
    CacheFileClose(h);
}

// Copies the values up to the terminating zero. The copy matters because both functions return the
// same table, so a later call can overwrite an earlier result.
std::vector<int32_t> list(const int32_t* p) {
    std::vector<int32_t> v;
    while (*p) v.push_back(*p++);
    return v;
}

TEST(ListDivisors, TableOfCases) {
    // Divisors run from largest to smallest, without 1 and n itself. The even variant keeps d only
    // when n / d is even: for 24 it drops 8, because 24 / 8 is 3. A square root appears once, as 7
    // does for 49, and zero, negative numbers and primes give an empty list.
    struct Case {
        int32_t n;
        bool even;
        std::vector<int32_t> want;
    } cases[] = {
        {24, true, {12, 6, 4, 3, 2}},  {24, false, {12, 8, 6, 4, 3, 2}}, {12, false, {6, 4, 3, 2}},
        {12, true, {6, 3, 2}},            {1, false, {}},                   {-5, false, {}},
        {-5, true, {}},                {0, true, {}},                    {2, false, {}},
        {3, true, {}},                 {4, false, {2}},                  {4, true, {2}},
        {49, false, {7}},              {97, false, {}},                  {36, false, {18, 12, 9, 6, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(list(c.even ? ListEvenDivisors(c.n) : ListDivisors(c.n)), c.want);
    }
    EXPECT_EQ(ListDivisors(10), ListEvenDivisors(10));  // one shared table
}

// 2,095,133,040 has 1,600 divisors: the list is cut at 1,023 values, largest first,
// and found without walking up to n / 2.
TEST(ListDivisors, ALargeNumberFillsTheTableAndStops) {
    const int32_t n = 2095133040;
    std::vector<int32_t> all = list(ListDivisors(n));
    // Without 1 and n there are 1,598 candidates, so the 575 smallest are cut off.
    ASSERT_EQ(all.size(), 1023u);
    EXPECT_EQ(all[0], n / 2);
    EXPECT_EQ(all[1], n / 3);
    for (size_t i = 1; i < all.size(); ++i) {
        // Strictly falling values rule out duplicates as well as a wrong order, for instance where
        // small divisors and their large partners are joined into one list.
        ASSERT_LT(all[i], all[i - 1]);
        ASSERT_EQ(n % all[i], 0);
    }
    std::vector<int32_t> even = list(ListEvenDivisors(n));
    EXPECT_FALSE(even.empty());
    EXPECT_LE(even.size(), 1023u);
    // It is the quotient that must be even, not the divisor, so odd values of v are allowed here.
    for (int32_t v : even) ASSERT_EQ((n / v) % 2, 0);
    EXPECT_EQ(list(ListDivisors(INT32_MAX)), (std::vector<int32_t>{}));  // a prime
}

}  // namespace
