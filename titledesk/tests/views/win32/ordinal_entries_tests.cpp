// The tables of entries resolved by ordinal: filled once, by the first caller,
// while a second thread that calls during the fill waits for the whole table;
// missing libraries and entries leave null slots.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "views/win32/frame/ordinal_entries.h"

namespace {

struct TwoEntries {
    void* (*first)();
    void* (*second)();
};

// The fill of the slow table: sets the first slot, says it has started and
// waits for the test's release before it sets the second.
HANDLE g_fillStarted = nullptr;
HANDLE g_fillRelease = nullptr;
std::atomic<int> g_fills{0};

void* Marker1() { return nullptr; }
void* Marker2() { return nullptr; }

void SlowFill(TwoEntries& table)
{
    ++g_fills;
    table.first = Marker1;
    SetEvent(g_fillStarted);
    WaitForSingleObject(g_fillRelease, 10000);
    table.second = Marker2;
}

TEST(OrdinalTable, ASecondThreadCallingDuringTheFirstFillWaitsForTheWholeTable)
{
    g_fillStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_fillRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_fills = 0;
    OrdinalTable<TwoEntries> table(SlowFill);
    TwoEntries seenA{}, seenB{};
    std::thread a([&] { seenA = table.get(); });
    ASSERT_EQ(WaitForSingleObject(g_fillStarted, 10000), WAIT_OBJECT_0);
    HANDLE bReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread b([&] {
        seenB = table.get();
        SetEvent(bReturned);
    });
    // While the fill is held the second caller has not come back.
    EXPECT_EQ(WaitForSingleObject(bReturned, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(g_fillRelease);
    a.join();
    b.join();
    EXPECT_EQ(g_fills, 1);
    EXPECT_EQ(seenA.first, Marker1);
    EXPECT_EQ(seenA.second, Marker2);
    EXPECT_EQ(seenB.first, Marker1);
    EXPECT_EQ(seenB.second, Marker2);
    // Later calls neither fill again nor undo what a test put in.
    table.get().second = nullptr;
    EXPECT_EQ(table.get().second, nullptr);
    EXPECT_EQ(g_fills, 1);
    CloseHandle(bReturned);
    CloseHandle(g_fillStarted);
    CloseHandle(g_fillRelease);
}

struct EngineTwo {
    void* (*messageProc)();
    void* (*initialize)();
    void* (*missing)();
};

void FillFromEngine(EngineTwo& table)
{
    ResolveOrdinals("pagecore.dll", {{1, &table.messageProc}, {2, &table.initialize}, {9999, &table.missing}});
}

TEST(OrdinalTable, TwoThreadsFirstCallingTogetherSeeTheEngineEntriesResolved)
{
    OrdinalTable<EngineTwo> table(FillFromEngine);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EngineTwo seen[2]{};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            WaitForSingleObject(go, 10000);
            seen[i] = table.get();
        });
    SetEvent(go);
    for (std::thread& t : threads) t.join();
    CloseHandle(go);
    HMODULE engine = GetModuleHandleA("pagecore.dll");
    ASSERT_NE(engine, nullptr);
    for (const EngineTwo& s : seen) {
        EXPECT_EQ(reinterpret_cast<void*>(s.messageProc),
                  reinterpret_cast<void*>(GetProcAddress(engine, MAKEINTRESOURCEA(1))));
        EXPECT_NE(s.messageProc, nullptr);
        EXPECT_NE(s.initialize, nullptr);
        EXPECT_EQ(s.missing, nullptr);
    }
}

void FillFromMissingLibrary(EngineTwo& table)
{
    EXPECT_EQ(OrdinalLibrary("no_such_library_here.dll"), nullptr);
    table.messageProc = Marker1;  // overwritten with null: the library is missing
    ResolveOrdinals("no_such_library_here.dll", {{1, &table.messageProc}, {2, &table.initialize}});
}

TEST(OrdinalTable, AMissingLibraryLeavesEverySlotNull)
{
    OrdinalTable<EngineTwo> table(FillFromMissingLibrary);
    EXPECT_EQ(table.get().messageProc, nullptr);
    EXPECT_EQ(table.get().initialize, nullptr);
}

}  // namespace
