// Reference counts, the final release, lock tokens and the process-wide objects.
#include "journal_test_util.h"
#include "log.h"
#include "printer.h"
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <thread>

using namespace journal_test;
using td_test::TempDir;

namespace {

int g_released = 0;
void countRelease(void* p) {
    ++g_released;
    std::free(p);
}

}  // namespace

TEST(RefCount, AddRefAndReleaseOnEveryKindOfObject) {
    // These tests have no fixture to reset the count, so it is done by hand.
    g_released = 0;
    // The objects are handled through their common base alone, which shows that counting and
    // destruction work without knowing the kind.
    JournalObject* objects[] = {
        CreateLog(),
        CreateFormatter(),
        CreateDataBlock_DataSizeFree(std::malloc(4), 4, countRelease),
        CreateFilePrinter("", 1, 1),  // a printer over nothing
    };
    for (JournalObject* o : objects) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->refCount(), 1);
        o->addRef();
        EXPECT_EQ(o->refCount(), 2);
        EXPECT_TRUE(o->release());
        EXPECT_EQ(o->refCount(), 1);
        EXPECT_FALSE(o->release());  // the last one destroys the object
    }
    // Only the data block was given countRelease, so one call is expected from the four objects.
    EXPECT_EQ(g_released, 1);
}

TEST(RefCount, ReleaseThroughAnyInterfaceOfTheObject) {
    LogPrivInterface* priv = CreateLog();
    // All three pointers lead to one object with one count: the reference added through priv is
    // given back through plain, and the last through base, which must still destroy the whole
    // object.
    LogInterface* plain = priv;
    JournalObject* base = plain;
    priv->addRef();
    EXPECT_TRUE(plain->release());
    EXPECT_EQ(base->refCount(), 1);
    EXPECT_FALSE(base->release());
}

TEST(RefCount, ObjectsWithoutALockStillWorkAndAnswerZero) {
    TempDir dir;
    std::string path = dir.file("nolock.log");
    // Declared ahead of the objects, so the failing creator is in place while they are made and is
    // put back only after they are gone.
    NoLocks noLocks;
    Ref<LogPrivInterface> log(CreateLog());
    Ref<JournalPrinter> printer(CreateFilePrinter(path.c_str(), 1, 0));
    Ref<DataBlockWriteInterface> block(CreateDataBlock_Size(8));
    ASSERT_TRUE(log && printer && block);
    // Without a lock the count cannot be read, so 0 here does not mean that the object is dead.
    EXPECT_EQ(log->refCount(), 0);
    EXPECT_EQ(printer->refCount(), 0);
    EXPECT_TRUE(log->addPrinter(printer.get()));
    EXPECT_TRUE(log->write("still printed\n", 0));
    EXPECT_EQ(readText(path), "still printed\n");
    // Data-block operations do not go on without their lock.
    EXPECT_EQ(block->size(), 0u);
    char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(block->writeData(b, 4), 0u);
    EXPECT_EQ(block->lockData(), nullptr);
    JournalMutex* m = log.get();
    // 0 is the token for a lock that was not obtained.
    EXPECT_EQ(m->lock(), 0);
}

TEST(PlatformLock, TokensAndReentry) {
    Ref<LogPrivInterface> log(CreateLog());
    JournalMutex* m = log.get();
    JournalLock* l = log.get();
    int t1 = m->lock();
    int t2 = l->tryLock();  // the same lock, taken again by its owner
    EXPECT_EQ(t1, 2);
    EXPECT_EQ(t2, 2);
    // A wrong token is refused and leaves the lock held. Two good unlocks are still needed
    // afterwards, one for each time it was taken.
    EXPECT_FALSE(m->unlock(0));
    EXPECT_FALSE(m->unlock(1));
    EXPECT_TRUE(l->unlock(t2));
    EXPECT_TRUE(m->unlock(t1));
    EXPECT_FALSE(m->unlock(2));  // nothing held any more
}

TEST(PlatformLock, OtherThreadsWaitWhileHeld) {
    Ref<LogPrivInterface> log(CreateLog());
    JournalMutex* m = log.get();
    int t = m->lock();
    int other = -1;
    // tryLock is needed here: lock would wait for this thread, which is itself waiting in join.
    // The starting value -1 shows whether the thread stored an answer.
    std::thread([&] { other = m->tryLock(); }).join();
    EXPECT_EQ(other, 0);
    m->unlock(t);
    std::thread([&] {
        other = m->tryLock();
        // The lock belongs to the thread that took it, so it is given back before that thread
        // ends.
        if (other) m->unlock(other);
    }).join();
    EXPECT_EQ(other, 2);
}

TEST(NullLockAndProxy, TokensOfEachView) {
    journal::NullLock n;
    // The same object answers with a different token for each interface, 1 as a lock and 2 as a
    // mutex, so the pointer type decides which one is tested.
    JournalLock* asLock = &n;
    JournalMutex* asMutex = &n;
    EXPECT_EQ(asLock->lock(), 1);
    EXPECT_EQ(asLock->tryLock(), 1);
    EXPECT_EQ(asMutex->lock(), 2);
    // The null lock accepts even token 0, whereas the open proxy below refuses it.
    EXPECT_TRUE(asMutex->unlock(0));
    static_cast<JournalCloseable&>(n).close();
    EXPECT_EQ(asLock->lock(), 0);
    EXPECT_EQ(asMutex->lock(), 0);

    journal::LockProxy p;  // holds its own NullLock
    JournalMutex* pm = &p;
    EXPECT_EQ(pm->lock(), 2);
    EXPECT_FALSE(pm->unlock(0));
    EXPECT_TRUE(pm->unlock(2));
    JournalCloseable* pc = &p;
    // Closing goes in two steps. After prepareClose the proxy answers 1 and accepts any unlock
    // tried here, even with 0; after close it answers 0 and refuses.
    pc->prepareClose();
    EXPECT_EQ(pm->lock(), 1);  // closing: answers without locking
    EXPECT_TRUE(pm->unlock(0));
    pc->close();
    EXPECT_EQ(pm->lock(), 0);
    EXPECT_FALSE(pm->unlock(2));
}

TEST(GlobalLog, BothExportsAreOneObject) {
    TempDir dir;
    std::string path = dir.file("global.log");
    // Not wrapped in a Ref, because the test takes the global log as borrowed and must not release
    // it.
    LogPrivInterface* priv = GetGlobalLog_Priv();
    LogInterface* plain = GetGlobalLog_NonPriv();
    ASSERT_TRUE(priv && plain);
    EXPECT_EQ(static_cast<LogInterface*>(priv), plain);
    Ref<JournalPrinter> printer(CreateFilePrinter(path.c_str(), 1, 0));
    ASSERT_TRUE(priv->addPrinter(printer.get()));
    EXPECT_TRUE(plain->write("through the other interface\n", 0));
    // The global log outlives this test, so the printer has to be taken out again, or later writes
    // would still go to this test's file.
    EXPECT_TRUE(priv->removePrinter(printer.get()));
    EXPECT_EQ(readText(path), "through the other interface\n");
    EXPECT_EQ(printer->refCount(), 1);
}

TEST(SharedPrinters, OnePrinterHeldByTheLibrary) {
    JournalPrinter* out1 = CreateStdOutPrinter();
    JournalPrinter* out2 = CreateStdOutPrinter();
    JournalPrinter* err = CreateStdErrPrinter();
    ASSERT_TRUE(out1 && err);
    EXPECT_EQ(out1, out2);
    EXPECT_NE(out1, err);
    // Exact only while nobody else holds the shared printer, so a test that keeps one would upset
    // this count.
    EXPECT_EQ(out1->refCount(), 3);  // the library's and two clients'
    EXPECT_TRUE(out1->release());
    EXPECT_TRUE(out2->release());  // the library still holds its own
    EXPECT_EQ(out1->refCount(), 1);
    EXPECT_GT(out1->print("", 0), -1);  // still usable
    // True, because the library's own reference remains.
    EXPECT_TRUE(err->release());
}
