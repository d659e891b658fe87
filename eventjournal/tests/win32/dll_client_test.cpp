// A client of eventjournal.dll that knows nothing of the library's sources: it
// declares the interfaces itself, loads the DLL by name and calls its exports by
// ordinal only.
#include "td_testsupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// Calls the logging DLL as a separately built program would: the abstract classes restate its
// interfaces, and function pointers fetched by ordinal supply the objects. No shared header ties
// the two sides together, so the order of bases and virtual methods must match the library's,
// since it decides which slot a call goes through. Objects are reference counted: a created one
// comes with a reference for the client, and release() returns true while others remain. Objects
// and function pointers are usable only while the Journal that loaded the DLL lives.
class JournalObject {
protected:
    // Protected, so a client cannot delete an object and has to use release(). Its place counts
    // too: it stands before addRef() here, but after unlock() in the two lock classes.
    virtual ~JournalObject() {}
public:
    virtual int32_t addRef() = 0;
    virtual bool release() = 0;
    virtual int32_t refCount() = 0;
};
class JournalLock {
public:
    virtual int lock() = 0;
    virtual int tryLock() = 0;
    virtual bool unlock(int token) = 0;
protected:
    virtual ~JournalLock() {}
};
class JournalMutex {
public:
    virtual int lock() = 0;
    virtual int tryLock() = 0;
    virtual bool unlock(int token) = 0;
protected:
    virtual ~JournalMutex() {}
};
// Both bases declare lock(), tryLock() and unlock(), so a call on a derived object is ambiguous
// until a pointer to one base is chosen, as the object test does with its JournalMutex pointer.
class JournalLockable : public virtual JournalLock, public virtual JournalMutex {};
typedef char* (*PrefixFunction)(char*, char*, intptr_t);
typedef void (*ReleaseFunction)(void*);
// The bases are virtual so that an object reaching them by several paths has a single copy of
// each, and converting to JournalObject stays unambiguous.
#define JOURNAL_FOUR public virtual JournalObject, public virtual JournalLock, \
                     public virtual JournalMutex, public virtual JournalLockable
class FormatInterface : JOURNAL_FOUR {
public:
    virtual char* format(char*, char*, const char*) = 0;
};
class FormatterInterface : JOURNAL_FOUR, public virtual FormatInterface {
public:
    virtual bool addPrefix(PrefixFunction, intptr_t) = 0;
    virtual bool addSuffix(PrefixFunction, intptr_t) = 0;
    virtual bool removePrefix(PrefixFunction, intptr_t) = 0;
    virtual bool removeSuffix(PrefixFunction, intptr_t) = 0;
};
class PrinterControl : JOURNAL_FOUR {
public:
    virtual int flush() = 0;
    virtual void setHighRange(unsigned char, unsigned char) = 0;
    virtual void setLowRange(unsigned char, unsigned char) = 0;
    virtual uint32_t setOptions(uint32_t) = 0;
    virtual uint32_t addOptions(uint32_t) = 0;
    virtual uint32_t options() = 0;
};
class PrinterInterface : JOURNAL_FOUR, public virtual PrinterControl {
public:
    virtual int print(const char*, uint32_t) = 0;
    virtual int printEx(const char*, uint32_t, JournalObject*, uint32_t, const char*) = 0;
};
class WidePrinterInterface : JOURNAL_FOUR, public virtual PrinterControl {
public:
    virtual int printWide(const wchar_t*, uint32_t) = 0;
    virtual int printWideEx(const wchar_t*, uint32_t, JournalObject*, uint32_t, const wchar_t*) = 0;
};
class JournalPrinter : JOURNAL_FOUR, public virtual PrinterControl,
                       public virtual PrinterInterface, public virtual WidePrinterInterface {};
class LogInterface : JOURNAL_FOUR {
public:
    virtual bool write(const char*, uint32_t) = 0;
    virtual bool writeWide(const wchar_t*, uint32_t) = 0;
    virtual bool writeEx(const char*, uint32_t, JournalObject*, uint32_t, const char*) = 0;
    virtual bool writeWideEx(const wchar_t*, uint32_t, JournalObject*, uint32_t, const wchar_t*) = 0;
    virtual const char* moduleName() = 0;
    virtual const wchar_t* moduleNameWide() = 0;
    virtual bool setFormatter(FormatInterface*) = 0;
};
class LogPrivInterface : JOURNAL_FOUR, public virtual LogInterface {
public:
    virtual PrefixFunction textAppender() = 0;
    virtual PrefixFunction dateAppender() = 0;
    virtual PrefixFunction timeAppender() = 0;
    virtual bool addPrinter(JournalPrinter*) = 0;
    virtual bool removePrinter(JournalPrinter*) = 0;
    virtual bool muteCode(uint32_t) = 0;
    virtual bool unmuteCode(uint32_t) = 0;
    virtual bool clearMutedCodes() = 0;
};
class DataBlockInterface : public virtual JournalObject {
public:
    virtual uint32_t size() = 0;
    virtual uint32_t readData(void*, uint32_t) = 0;
    virtual uint32_t readDataAt(uint32_t, void*, uint32_t) = 0;
};
class DataBlockWriteInterface : public virtual JournalObject, public virtual DataBlockInterface {
public:
    virtual void* lockData() = 0;
    virtual void unlockData(void*) = 0;
    virtual uint32_t writeData(const void*, uint32_t) = 0;
    virtual uint32_t writeDataAt(uint32_t, const void*, uint32_t) = 0;
};

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Members are initialised in the order they are declared, so dll must stay first: the lookups
// below it need the loaded library. Nothing checks the function types against the exports; a wrong
// ordinal or signature would compile and fail when called.
struct Journal {
    td_test::Module dll{"eventjournal.dll"};
    LogPrivInterface* (*createLog)() = dll.ordinal<LogPrivInterface* (*)()>(1);
    JournalPrinter* (*stdOut)() = dll.ordinal<JournalPrinter* (*)()>(2);
    JournalPrinter* (*stdErr)() = dll.ordinal<JournalPrinter* (*)()>(3);
    JournalPrinter* (*filePrinter)(const char*, int, int) =
        dll.ordinal<JournalPrinter* (*)(const char*, int, int)>(4);
    FormatterInterface* (*createFormatter)() = dll.ordinal<FormatterInterface* (*)()>(5);
    DataBlockWriteInterface* (*blockSize)(uint32_t) =
        dll.ordinal<DataBlockWriteInterface* (*)(uint32_t)>(6);
    DataBlockWriteInterface* (*blockFree)(void*, uint32_t, ReleaseFunction) =
        dll.ordinal<DataBlockWriteInterface* (*)(void*, uint32_t, ReleaseFunction)>(7);
    DataBlockWriteInterface* (*blockCopy)(void*, uint32_t, int) =
        dll.ordinal<DataBlockWriteInterface* (*)(void*, uint32_t, int)>(8);
    LogPrivInterface* (*globalPriv)() = dll.ordinal<LogPrivInterface* (*)()>(9);
    LogInterface* (*globalPlain)() = dll.ordinal<LogInterface* (*)()>(10);
};

int g_freed = 0;
// Memory from this program's malloc() goes back through this program's free(), so it does not
// matter which C runtime the DLL uses.
void freeCounted(void* p) {
    ++g_freed;
    std::free(p);
}

}  // namespace

TEST(EventJournalDll, ExportsByOrdinalAndName) {
    Journal j;
    ASSERT_TRUE(j.dll);
    const char* names[] = {"CreateLog", "CreateStdOutPrinter", "CreateStdErrPrinter",
                           "CreateFilePrinter", "CreateFormatter", "CreateDataBlock_Size",
                           "CreateDataBlock_DataSizeFree", "CreateDataBlock_DataSizeCopy",
                           "GetGlobalLog_Priv", "GetGlobalLog_NonPriv"};
    // The names stand in ordinal order, counted from 1: names[3], CreateFilePrinter, has to be the
    // function at ordinal 4.
    for (unsigned i = 0; i < 10; ++i) {
        void* byOrdinal = j.dll.ordinal<void*>(i + 1);
        ASSERT_NE(byOrdinal, nullptr) << i + 1;
        EXPECT_EQ(j.dll.named<void*>(names[i]), byOrdinal) << names[i];
    }
}

TEST(EventJournalDll, GlobalLogWithFormatterToAFile) {
    Journal j;
    td_test::TempDir dir;
    std::string path = dir.file("debug.log");
    LogPrivInterface* log = j.globalPriv();
    ASSERT_NE(log, nullptr);
    // Both exports hand out the same log. The cast is needed for the comparison, as a virtual base
    // may lie at another address within the object.
    EXPECT_EQ(static_cast<LogInterface*>(log), j.globalPlain());
    EXPECT_STREQ(log->moduleName(), "eventjournal_dll_tests");

    // What the main program does: an appending, unbuffered file printer, added and
    // then released by the client.
    JournalPrinter* printer = j.filePrinter(path.c_str(), 1, 1);
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(log->addPrinter(printer));
    EXPECT_TRUE(printer->release());
    LogInterface* plain = log;
    EXPECT_TRUE(plain->write("plain line\n", 0));

    FormatterInterface* f = j.createFormatter();
    EXPECT_TRUE(f->addPrefix(log->textAppender(), reinterpret_cast<intptr_t>(log->moduleName())));
    EXPECT_TRUE(log->setFormatter(f));
    EXPECT_TRUE(f->release());
    EXPECT_TRUE(plain->write("formatted\n", 0));
    EXPECT_TRUE(log->setFormatter(nullptr));
    EXPECT_TRUE(log->removePrinter(printer));  // the last reference: the file is closed
    // The first line was written before the formatter was set, so it has no prefix. The file is
    // read in binary, which keeps the carriage returns visible.
    EXPECT_EQ(readBytes(path), "plain line\r\neventjournal_dll_tests formatted\r\n");
}

TEST(EventJournalDll, UnloadFlushesAndReleasesTheGlobalLogsPrinters) {
    td_test::TempDir dir;
    std::string path = dir.file("pending.log");
    {
        Journal j;
        LogPrivInterface* log = j.globalPriv();
        JournalPrinter* printer = j.filePrinter(path.c_str(), 0, 0);  // buffered
        ASSERT_TRUE(log->addPrinter(printer));
        printer->release();
        LogInterface* plain = log;
        plain->write("written at unload\n", 0);
        // Still empty, so the text found after the scope was written by the unload and not by the
        // call above.
        EXPECT_EQ(readBytes(path), "");
    }  // the library is unloaded here
    EXPECT_EQ(readBytes(path), "written at unload\r\n");
    Journal again;  // loaded afresh: a new global log without printers
    ASSERT_NE(again.globalPriv(), nullptr);
    EXPECT_TRUE(static_cast<LogInterface*>(again.globalPriv())->write("nowhere\n", 0));
}

TEST(EventJournalDll, ObjectsThroughTheirInterfaces) {
    Journal j;
    LogPrivInterface* log = j.createLog();
    ASSERT_NE(log, nullptr);
    JournalObject* o = static_cast<LogInterface*>(log);
    EXPECT_EQ(o->refCount(), 1);
    o->addRef();
    EXPECT_EQ(o->refCount(), 2);
    EXPECT_TRUE(log->muteCode(3));
    // A write with the muted code 3 still reports true, even with null texts. Unmuting 4 fails
    // because that code was not muted.
    EXPECT_TRUE(log->writeEx(nullptr, 0, nullptr, 3, nullptr));
    EXPECT_FALSE(log->unmuteCode(4));
    JournalMutex* m = log;
    int t = m->lock();
    EXPECT_EQ(t, 2);
    EXPECT_TRUE(m->unlock(t));
    EXPECT_TRUE(o->release());
    // addRef() had raised the count to 2, so the first release leaves one reference and this one
    // ends the object; log, o and m must not be used afterwards.
    EXPECT_FALSE(o->release());

    JournalPrinter* out = j.stdOut();
    JournalPrinter* err = j.stdErr();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(out, j.stdOut());
    // Gives back the extra reference taken by the call inside the comparison. The client's first
    // one and the library's own remain, which is why the release further down still returns true.
    out->release();
    EXPECT_EQ(out->setOptions(6), 6u);
    EXPECT_EQ(out->options(), 6u);
    out->setOptions(0);
    EXPECT_TRUE(out->release());
    EXPECT_TRUE(err->release());

    g_freed = 0;
    void* data = std::malloc(10);
    DataBlockWriteInterface* b = j.blockFree(data, 10, freeCounted);
    char buf[5] = {};
    // The block holds 10 bytes, so 10 of the 12 are taken. The read at offset 8 asks for 5 bytes
    // and gets the 2 that are left, i and j.
    EXPECT_EQ(b->writeData("abcdefghijkl", 12), 10u);
    DataBlockInterface* r = b;
    EXPECT_EQ(r->readDataAt(8, buf, 5), 2u);
    EXPECT_EQ(std::string(buf, 2), "ij");
    EXPECT_EQ(b->lockData(), data);
    // False means this was the last reference, and the block's end calls freeCounted once.
    EXPECT_FALSE(b->release());
    EXPECT_EQ(g_freed, 1);

    DataBlockWriteInterface* sized = j.blockSize(32);
    EXPECT_EQ(sized->size(), 32u);
    sized->release();
    char src[4] = {'w', 'x', 'y', 'z'};
    DataBlockWriteInterface* copy = j.blockCopy(src, 4, 1);
    // Changing the source after the call shows that the block has its own copy: it still reads
    // wxyz.
    src[0] = '-';
    EXPECT_EQ(copy->readData(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "wxyz");
    copy->release();
}

TEST(EventJournalDll, VersionAndMessageTable) {
    Journal j;
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(j.dll.handle(), path, MAX_PATH), 0u);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA returns a pointer into this buffer, so info must live as long as fixed is
    // used.
    std::string info(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    // Each value packs two numbers, high word first: 1 and 2 here, then 0 and 29 (0x1D), which
    // reads as 1.2.0.29.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000001Du);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000001Du);

    char text[64] = {};
    // Ignoring inserts leaves %1 in the text as stored, which is needed because no arguments are
    // passed to fill it. The count n leaves out the closing null.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                             j.dll.handle(), 0xC0000000u, 0, text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text, n), "VLX Log: %1\r\n");
}
