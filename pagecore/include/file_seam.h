// Whole-file reads under a size cap and writes that replace a file only once
// every byte is on disk. The platform-free code calls these; the DLL installs
// operations over the Windows file API, the host build uses the C library.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct CgFileOps {
    // Reads the whole file into out. 0 done, 1 cannot open or read, 2 larger than cap (nothing read).
    int (*readWhole)(const char* path, size_t cap, std::vector<uint8_t>& out);
    // Creates a new, uniquely named file in the folder of target; its name goes to tempPath.
    // Returns an open handle or NULL.
    void* (*createTemp)(const char* target, std::string& tempPath);
    // Writes count bytes; returns the number written.
    size_t (*write)(void* handle, const void* data, size_t count);
    // Flushes and closes; 0 when everything reached the file.
    int (*close)(void* handle);
    // Replaces target with the file at tempPath; 0 done.
    int (*replace)(const char* tempPath, const char* target);
    void (*remove)(const char* path);
};

// The operations in use (the C library's until the DLL installs its own).
CgFileOps& CgFileOperations();
const CgFileOps& CgFileDefaultOperations();

enum CgWriteResult { CG_WRITE_DONE = 0, CG_WRITE_CANNOT_CREATE = 1, CG_WRITE_FAILED = 2 };

// Writes the blocks one after the other into a temporary file beside path and
// replaces path with it only when all were written and closed. On failure the
// temporary file is removed and path is left as it was.
struct CgWriteBlock {
    const void* data;
    size_t size;
};
int CgWriteFileReplacing(const char* path, const CgWriteBlock* blocks, size_t count);
inline int CgWriteFileReplacing(const char* path, const void* data, size_t size) {
    CgWriteBlock b{data, size};
    return CgWriteFileReplacing(path, &b, 1);
}

// Test seam: writes fail once this many bytes of one file were written (-1 off).
void CgFileFailWritesAfter(long long bytes);
long long CgFileWriteFailLimit();
