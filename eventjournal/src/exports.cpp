// The library's exports and its process-wide objects: the global log and the
// shared standard-output and standard-error printers. They are made when the
// library is loaded and released when it is unloaded, through one static object.
#include "datablock.h"
#include "formatter.h"
#include "log.h"
#include "printer.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace journal {
namespace {

class LibraryObjects {
public:
    LibraryObjects() {
        globalLog = LogObject::create();
        stdOut = createStreamPrinter(stdout);
        stdErr = createStreamPrinter(stderr);
    }
    ~LibraryObjects() {
        if (stdErr) stdErr->release();
        if (stdOut) stdOut->release();
        if (globalLog) globalLog->destroy();
        stdErr = stdOut = nullptr;
        globalLog = nullptr;
    }
    LibraryObjects(const LibraryObjects&) = delete;
    LibraryObjects& operator=(const LibraryObjects&) = delete;

    LogObject* globalLog = nullptr;
    Printer* stdOut = nullptr;
    Printer* stdErr = nullptr;
};

LibraryObjects g_library;

JournalPrinter* shared(Printer* p) {
    if (!p) return nullptr;
    p->addRef();
    return p;
}

// A caller's bytes stay the caller's when the block object cannot be made; bytes
// the library allocated itself (ownBytes) are freed.
DataBlockWriteInterface* makeBlock(void* data, uint32_t size, ReleaseFunction release,
                                   bool ownBytes) {
    DataBlock* b = new (std::nothrow) DataBlock(data, size, release);
    if (!b && ownBytes) std::free(data);
    return b;
}

void freeBytes(void* p) { std::free(p); }

}  // namespace
}  // namespace journal

using namespace journal;

extern "C" {

LogPrivInterface* CreateLog() { return LogObject::create(); }

JournalPrinter* CreateStdOutPrinter() { return shared(g_library.stdOut); }

JournalPrinter* CreateStdErrPrinter() { return shared(g_library.stdErr); }

JournalPrinter* CreateFilePrinter(const char* path, int unbuffered, int append) {
    return createFilePrinter(path, unbuffered != 0, append != 0);
}

FormatterInterface* CreateFormatter() { return new (std::nothrow) Formatter; }

DataBlockWriteInterface* CreateDataBlock_Size(uint32_t size) {
    void* data = std::malloc(size);
    return makeBlock(data, data ? size : 0, freeBytes, true);
}

DataBlockWriteInterface* CreateDataBlock_DataSizeFree(void* data, uint32_t size,
                                                      ReleaseFunction release) {
    if (!data || !release) return makeBlock(nullptr, 0, nullptr, false);
    return makeBlock(data, size, release, false);
}

DataBlockWriteInterface* CreateDataBlock_DataSizeCopy(void* data, uint32_t size, int copy) {
    if (!copy) return makeBlock(data, data ? size : 0, data ? freeBytes : nullptr, false);
    void* bytes = std::malloc(size);
    if (bytes && data) std::memcpy(bytes, data, size);
    return makeBlock(bytes, bytes ? size : 0, freeBytes, true);
}

LogPrivInterface* GetGlobalLog_Priv() { return g_library.globalLog; }

LogInterface* GetGlobalLog_NonPriv() { return g_library.globalLog; }

}  // extern "C"
