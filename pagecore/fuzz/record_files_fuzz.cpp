// Fuzz target of the record and cache files: any bytes as a cache file the engine
// opens again (read by number and by name, written, read back), and as an undo
// file found on disk (its header read, records popped and stepped over, a record
// pushed, the stack cleared); then its first bytes as the header of a sound record
// and cache file. Nothing may read outside a record, loop without bound or leak a
// block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "datakeep.h"
#include "memory_files.h"
#include "record_files.h"

namespace {

// The files live in memory (the flat database's file seam): a path of its own.
const char kPath[] = "/fuzz/qcgundo.dat";

void Free(void* block) {
    if (block) DkFree(block);
}

// The undo steps the engine takes over an open record file.
void UndoSteps(int h) {
    int32_t got = 0;
    char name[260] = {};  // a stored record name's buffer
    Free(RecordFilePop(h, nullptr, &got));
    Free(RecordFileStepForwardNamed(h, &got, name));
    const char present[] = "present";
    int32_t n = int32_t(sizeof present);
    Free(RecordFileReadBack(h, present, &n, name));
    Free(RecordFileStepForward(h, &got));
    n = int32_t(sizeof present);
    RecordFilePush(h, present, &n);
    RecordFileClear(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dk_fuzz::Clear();
    dk_fuzz::PutFile(kPath, data, size);
    int h = CacheFileOpen(nullptr, kPath, 4);
    if (h >= 0) {
        int32_t size32 = 0, number = 7;
        Free(CacheFileRead(h, &number, nullptr, &size32));
        Free(CacheFileRead(h, nullptr, "Header", &size32));
        const char record[] = "cached";
        CacheFileWrite(h, &number, nullptr, record, int32_t(sizeof record));
        Free(CacheFileRead(h, &number, nullptr, &size32));
        CacheFileClose(h);
    }

    dk_fuzz::PutFile(kPath, data, size);
    h = DkOpen(nullptr, kPath, DK_KEY_NUMBER);
    RecordFileHeader hd;
    if (h >= 0) {
        (void)RecordFileReadHeader(h, &hd);
        UndoSteps(h);
        DkClose(h);
    }

    // A header whose record is sound but whose fields are not (the flat database's
    // checks pass): its counts, keys and capacity drive every step.
    if (size < sizeof(RecordFileHeader)) return 0;
    dk_fuzz::RemoveFile(kPath);  // what the open's own removal does on disk
    h = RecordFileOpen(nullptr, kPath, 3);
    if (h < 0) return 0;
    const char state[] = "state";
    for (int k = 0; k < 2; ++k) {
        int32_t n = int32_t(sizeof state);
        RecordFilePush(h, state, &n);
    }
    std::memcpy(&hd, data, sizeof hd);
    RecordFileWriteHeader(h, &hd);
    UndoSteps(h);
    RecordFileCloseAndDelete(h);
    h = CacheFileOpen(nullptr, kPath, 3);
    if (h < 0) return 0;
    CacheFileHeader ch;
    std::memcpy(&ch, data, sizeof ch);
    CacheFileWriteHeader(h, &ch);
    CacheFileClose(h);
    h = CacheFileOpen(nullptr, kPath, 2);
    if (h >= 0) {
        int32_t got = 0, number = 3;
        Free(CacheFileRead(h, &number, nullptr, &got));
        CacheFileWrite(h, &number, nullptr, state, int32_t(sizeof state));
        CacheFileClose(h);
    }
    dk_fuzz::RemoveFile(kPath);
    return 0;
}
