// The undo buffer: order and position, steps served from the writer's queue,
// failed writes and missing records, Clear with steps queued, the file's life.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datakeep.h"
#include "undo_buffer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins a clock reading and a running number, so two calls within one clock tick still get
// different paths. The buffer adds .undo to the result for its file.
std::string basePath(const char* name) {
    static int serial = 0;
    const auto dir = std::filesystem::temp_directory_path();
    return (dir / (std::string("undo_") + name + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                   "_" + std::to_string(++serial)))
        .string();
}

// Makes a step recognisable by content: byte i is tag + 7i modulo 256, so step(1) begins 1, 8, 15.
// Steps with different tags differ in every byte, and a mixed-up or partly copied step fails the
// comparison.
Bytes step(uint8_t tag, size_t size = 100) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(tag + i * 7);
    return b;
}

void push(UndoBuffer& u, const Bytes& b) { u.PushStep(b.data(), int32_t(b.size())); }

// Asks for the size before the undo, since the undo moves the position and with it the step that
// GetUndoSize describes. A refused undo answers 0 and gives an empty vector, which equals none of
// the steps pushed here.
Bytes undo(UndoBuffer& u) {
    Bytes b(size_t(u.GetUndoSize()));
    const int32_t n = u.Undo(b.data(), int32_t(b.size()));
    b.resize(size_t(n));
    return b;
}

Bytes redo(UndoBuffer& u) {
    Bytes b(size_t(u.GetRedoSize()));
    const int32_t n = u.Redo(b.data(), int32_t(b.size()));
    b.resize(size_t(n));
    return b;
}

// Polls for up to 5000 sleeps of at least a millisecond. The assertion leaves only this helper:
// after a timeout the test is marked failed but its next lines still run.
void waitWritten(ThreadedUndoBuffer& u) {
    for (int i = 0; i < 5000 && u.QueuedSteps() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(u.QueuedSteps(), 0);
}

TEST(UndoBuffer, WithoutPathNothingIsKept) {
    ThreadedUndoBuffer u(nullptr);
    push(u, step(1));
    // The test keeps no pointer to this block, so it has to pass to the buffer with the call, even
    // though no step is kept.
    u.PushStepOwned(malloc(10), 10);
    EXPECT_FALSE(u.CanUndo());
    EXPECT_FALSE(u.CanRedo());
    Bytes b(10);
    EXPECT_EQ(u.Undo(b.data(), 10), 0);
    EXPECT_EQ(u.Redo(b.data(), 10), 0);
    u.Clear();
}

TEST(UndoBuffer, PushAfterUndoDropsTheRedoSteps) {
    ThreadedUndoBuffer u(basePath("order").c_str());
    ASSERT_TRUE(u.HasFile());
    for (uint8_t t : {1, 2, 3}) push(u, step(t));
    EXPECT_EQ(undo(u), step(3));
    EXPECT_EQ(undo(u), step(2));
    EXPECT_TRUE(u.CanRedo());
    // Two undos left the position at 1, so this step becomes number 2 and the former steps 2 and 3
    // are gone: count and position are both 2.
    push(u, step(4));
    EXPECT_EQ(u.Count(), 2);
    EXPECT_EQ(u.Position(), 2);
    EXPECT_FALSE(u.CanRedo());
    waitWritten(u);
    EXPECT_EQ(undo(u), step(4));
    EXPECT_EQ(undo(u), step(1));
    EXPECT_FALSE(u.CanUndo());
    EXPECT_EQ(redo(u), step(1));
    EXPECT_EQ(redo(u), step(4));
}

TEST(UndoBuffer, ANewStepOfAQueuedNumberIsTheOneReplayed) {
    ThreadedUndoBuffer u(basePath("queued").c_str());
    // With the writer held nothing leaves the queue, so the undos below are sure to be answered
    // from memory.
    u.HoldWriter();
    for (uint8_t t : {10, 20, 30}) push(u, step(t));
    EXPECT_EQ(undo(u), step(30)) << "served from the queue before any write";
    EXPECT_EQ(undo(u), step(20));
    // Takes number 2, which step(20) had while it was queued. The length of 64 instead of 100
    // makes a mix-up show in the size as well as in the bytes.
    const Bytes d = step(40, 64);
    push(u, d);
    EXPECT_GE(u.QueuedSteps(), 3);
    EXPECT_EQ(undo(u), d) << "not the superseded step 2 still queued";
    u.ReleaseWriter();
    waitWritten(u);
    EXPECT_EQ(redo(u), d) << "now from the file";
    EXPECT_EQ(undo(u), d);
    EXPECT_EQ(undo(u), step(10));
}

TEST(UndoBuffer, FailedWritesAndMissingRecords) {
    ThreadedUndoBuffer u(basePath("faults").c_str());
    u.HoldWriter();
    // Armed while the writer is held, so the count starts at step 1 and the second write, that of
    // step 2, is the one to fail.
    ASSERT_EQ(DkTestFault(u.FileHandle(), DK_FAULT_FAIL, 2), 1);
    for (uint8_t t : {1, 2, 3}) push(u, step(t, 300));
    u.ReleaseWriter();
    waitWritten(u);
    // Step 2 was not written: it stays in memory.
    EXPECT_EQ(undo(u), step(3, 300));
    EXPECT_EQ(undo(u), step(2, 300));
    EXPECT_EQ(undo(u), step(1, 300));
    EXPECT_EQ(redo(u), step(1, 300));
    EXPECT_EQ(redo(u), step(2, 300));
    EXPECT_EQ(redo(u), step(3, 300));

    // A record removed behind the buffer, and one of another size.
    int32_t three = 3, one = 1;
    // The three redos brought the position back to 3, so the next undo needs record 3.
    ASSERT_EQ(DkDelete(u.FileHandle(), &three, nullptr), 1);
    Bytes b(300, 0xEE);
    EXPECT_EQ(u.Undo(b.data(), 300), 0);
    EXPECT_TRUE(u.CanUndo());
    EXPECT_EQ(u.Position(), 3);
    EXPECT_EQ(b, Bytes(300, 0xEE)) << "nothing copied";
    const Bytes other = step(9, 20);
    // Record 3 exists again, but with 20 bytes where 300 were pushed. The undo refuses it and
    // keeps the position.
    ASSERT_EQ(DkWrite(u.FileHandle(), &three, nullptr, other.data(), 20), 1);
    EXPECT_EQ(u.Undo(b.data(), 300), 0);
    EXPECT_EQ(u.Position(), 3);
    (void)one;
}

TEST(UndoBuffer, AFileThatDiedMidWriteServesWhatIsInMemory) {
    ThreadedUndoBuffer u(basePath("crash").c_str());
    u.HoldWriter();
    // Step 1 is written whole and the write of step 2 is torn, after which the file cannot serve
    // even step 1.
    ASSERT_EQ(DkTestFault(u.FileHandle(), DK_FAULT_CRASH, 2), 1);
    for (uint8_t t : {1, 2, 3}) push(u, step(t));
    u.ReleaseWriter();
    waitWritten(u);
    // Steps 2 and 3 never reached the file; after the torn write the file answers nothing.
    EXPECT_EQ(undo(u), step(3));
    EXPECT_EQ(undo(u), step(2));
    Bytes b(100, 0xAB);
    EXPECT_EQ(u.Undo(b.data(), 100), 0) << "step 1 cannot be read back";
    EXPECT_EQ(u.Position(), 1);
    EXPECT_TRUE(u.CanUndo());
    // Getting step 2 here shows that the refused undo left the position at 1, so a failed read
    // costs no step that is still in memory.
    EXPECT_EQ(redo(u), step(2));
    u.Clear();
    EXPECT_EQ(u.Count(), 0);
    push(u, step(7));
    waitWritten(u);
    EXPECT_EQ(DkRecordCount(u.FileHandle()), 1) << "the re-created file takes steps again";
    EXPECT_EQ(undo(u), step(7));
}

TEST(UndoBuffer, ClearWithStepsQueued) {
    ThreadedUndoBuffer u(basePath("clear").c_str());
    // Ensures that all three steps are still waiting when Clear runs.
    u.HoldWriter();
    for (uint8_t t : {1, 2, 3}) push(u, step(t));
    u.Clear();  // returns once the writer has paused
    EXPECT_EQ(u.Count(), 0);
    EXPECT_EQ(u.Position(), 0);
    EXPECT_EQ(u.QueuedSteps(), 0);
    ASSERT_TRUE(u.HasFile());
    EXPECT_EQ(DkRecordCount(u.FileHandle()), 0);
    EXPECT_FALSE(u.CanUndo());
    u.ReleaseWriter();
    push(u, step(5));
    waitWritten(u);
    EXPECT_EQ(undo(u), step(5));
    // One record, that of step 5: none of the cleared steps was written late, after the writer was
    // released.
    EXPECT_EQ(DkRecordCount(u.FileHandle()), 1);
}

TEST(UndoBuffer, TheFileLivesWithTheBuffer) {
    const std::string base = basePath("life"), file = base + ".undo";
    {
        // An old file of that name is deleted at creation.
        const int h = DkOpenNumbered(nullptr, file.c_str(), 0, 0, 1);
        ASSERT_GE(h, 0);
        int32_t n = 1;
        // Plants a record in the old file, so the count of 0 checked below can only come from a
        // new one.
        ASSERT_EQ(DkWrite(h, &n, nullptr, "old", 3), 1);
        DkClose(h);
    }
    {
        auto first = std::make_unique<ThreadedUndoBuffer>(base.c_str());
        ASSERT_TRUE(first->HasFile());
        EXPECT_EQ(DkRecordCount(first->FileHandle()), 0);
        push(*first, step(1));
        // A second buffer on the same base path cannot have the first one's file.
        ThreadedUndoBuffer second(base.c_str());
        // The first buffer still has the file open. The second gets none and, like a buffer
        // without a path, keeps nothing, while the first goes on undisturbed.
        EXPECT_FALSE(second.HasFile());
        push(second, step(2));
        EXPECT_FALSE(second.CanUndo());
        EXPECT_EQ(undo(*first), step(1));
        EXPECT_TRUE(std::filesystem::exists(file));
        first.reset();
        EXPECT_FALSE(std::filesystem::exists(file)) << "deleted with the buffer";
    }
}

TEST(UndoBuffer, PlainBufferWritesAtOnce) {
    // This class has no queue, so nothing is waited for and a failed write is known by the time
    // PushStep returns.
    UndoBuffer u(basePath("plain").c_str());
    for (uint8_t t : {1, 2, 3}) push(u, step(t));
    EXPECT_EQ(u.GetUndoSize(), 100);
    EXPECT_EQ(undo(u), step(3));
    EXPECT_EQ(undo(u), step(2));
    push(u, step(4));
    EXPECT_FALSE(u.CanRedo());
    EXPECT_EQ(undo(u), step(4));
    // Position 1 of 2: the push deletes record 2, then its write fails.
    ASSERT_EQ(DkTestFault(u.FileHandle(), DK_FAULT_FAIL, 2), 1);
    push(u, step(5));
    EXPECT_EQ(u.Count(), 1) << "a step that could not be written is not kept";
    u.Clear();
    EXPECT_EQ(u.Count(), 0);
}

}  // namespace
