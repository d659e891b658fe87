// The file seam under the store: the few file operations it needs, so that the
// store itself calls no platform API. The DLL fills it with Windows files, the host
// build with POSIX files, tests and the fuzz target with files in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dk {

class File {
public:
    virtual ~File() = default;
    virtual int64_t size() = 0;
    // Reads exactly n bytes at offset; false when fewer are there or the read fails.
    virtual bool readAt(int64_t offset, void* buffer, size_t n) = 0;
    // Writes n bytes at the end of the file in one write call; false when not all
    // of them were written (the file may then hold some of them).
    virtual bool append(const void* data, size_t n) = 0;
    virtual bool flush() = 0;
    // Starts moving n bytes written at offset towards the disk without waiting for
    // them, so that a later flush finds less to do; the flush still waits for all.
    virtual void writeBehind(int64_t offset, size_t n) = 0;
    virtual bool truncate(int64_t size) = 0;
};

enum class OpenResult { Ok, Created, Missing, CannotCreate, Locked, Failed };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens path for reading and writing, shared for reading only. A missing file is
    // made when create is set (Created), else Missing.
    virtual std::unique_ptr<File> open(const std::string& path, bool create, OpenResult* result) = 0;
    // Replaces to by from, durably.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    virtual bool remove(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Free bytes on the volume of path, -1 when unknown.
    virtual int64_t freeSpace(const std::string& path) = 0;
};

// The platform's files (the Windows or the POSIX seam, by configuration).
FileSystem& systemFiles();

}  // namespace dk
