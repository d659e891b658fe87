// A process that dies while its undo writer is writing leaves an undo file in
// which every record reads back whole, and a new buffer starts afresh over it.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "datakeep.h"
#include "undo_buffer.h"

namespace {

// Large steps make each write last long enough for the kill to land inside one.
constexpr int32_t kStepBytes = 2 * 1024 * 1024;
// Carries the base path to the helper through the inherited environment; while it is unset the
// Helper test skips itself.
const char kHelperVariable[] = "EMBLEMKIT_UNDO_CRASH_BASE";

// Builds the bytes from the step number alone, so the parent can recompute what the killed helper
// pushed without any exchange. The multiplier is odd, so different numbers give different seeds
// even though the product wraps.
std::vector<uint8_t> stepBytes(int32_t n) {
    std::vector<uint8_t> b(kStepBytes);
    uint32_t x = uint32_t(n) * 2654435761u + 1;
    for (auto& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = uint8_t(x >> 16);
    }
    return b;
}

// Run as the helper process only: pushes steps until it is killed.
TEST(UndoFileCrash, Helper) {
    char base[MAX_PATH];
    if (!GetEnvironmentVariableA(kHelperVariable, base, MAX_PATH)) GTEST_SKIP() << "runs as the helper process only";
    ThreadedUndoBuffer u(base);
    ASSERT_TRUE(u.HasFile());
    for (int32_t n = 1;; ++n) {
        const auto b = stepBytes(n);
        u.PushStep(b.data(), kStepBytes);
        // Bounds the memory in use: the queue is let down to two steps before four more are
        // pushed, so at most six, or 12 MiB, wait at once.
        if (n % 4 == 0)
            while (u.QueuedSteps() > 2) Sleep(1);
    }
}

TEST(UndoFileCrash, RecordsOfAKilledWriterReadBackWhole) {
    const std::string base =
        (std::filesystem::temp_directory_path() / ("undo_crash_" + std::to_string(GetCurrentProcessId()))).string();
    const std::string file = base + ".undo";
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=UndoFileCrash.Helper";
    // Set before the start so that the child inherits it, and cleared right after, so a Helper
    // test run in this process still skips.
    ASSERT_TRUE(SetEnvironmentVariableA(kHelperVariable, base.c_str()));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(kHelperVariable, nullptr);
    ASSERT_TRUE(started);
    // Kill it once the file holds several steps, while it goes on writing.
    std::error_code ec;
    for (int i = 0; i < 3000; ++i) {
        const auto size = std::filesystem::file_size(file, ec);
        // Waits for more than six steps and a third of a seventh, 13,281,962 bytes. Until the file
        // exists file_size reports an error through ec and the loop goes on, for 3000 rounds at
        // most.
        if (!ec && size > uintmax_t(6) * kStepBytes + kStepBytes / 3) break;
        Sleep(5);
    }
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 9));
    // TerminateProcess only starts the end of the process. Its handles, the undo file's among
    // them, are closed for certain once this wait returns.
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    const int h = DkOpenNumbered(nullptr, file.c_str(), 0, 0, 1);
    ASSERT_GE(h, 0) << "the undo file opens";
    int32_t records = 0, number = 0, size = 0;
    for (void* block = DkFirstRecord(h, &number, nullptr, &size); block;
         block = DkNextRecord(h, &number, nullptr, &size)) {
        ++records;
        const auto want = stepBytes(number);
        EXPECT_EQ(size, kStepBytes) << "record " << number;
        // The size is tested first so that memcmp never reads past the end of a shorter record.
        EXPECT_TRUE(size == kStepBytes && std::memcmp(block, want.data(), size_t(kStepBytes)) == 0)
            << "record " << number << " as it was pushed";
        DkFree(block);
    }
    // Follows from the size waited for above; it also keeps an empty file from passing the loop
    // unchecked.
    EXPECT_GE(records, 6);
    DkClose(h);

    {
        ThreadedUndoBuffer fresh(base.c_str());
        ASSERT_TRUE(fresh.HasFile());
        EXPECT_EQ(DkRecordCount(fresh.FileHandle()), 0) << "the old file was deleted";
        EXPECT_FALSE(fresh.CanUndo());
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
#endif
