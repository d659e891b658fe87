// The file seam over POSIX files (host build). A file is locked with flock while
// open, so that a second open, in this process or another, is refused.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1  // sync_file_range
#endif
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dk_files.h"

namespace dk {
namespace {

// Owns the locked descriptor: closing it in the destructor also gives up the lock. The size is
// asked of the system once and then kept in step by append and truncate, so size() costs no system
// call.
class PosixFile : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {
        struct stat st;
        // A size of -1 means that fstat failed.
        size_ = fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    ~PosixFile() override { ::close(fd_); }
    int64_t size() override { return size_; }
    bool readAt(int64_t offset, void* buffer, size_t n) override {
        auto* p = static_cast<char*>(buffer);
        while (n) {
            ssize_t r = pread(fd_, p, n, offset);
            if (r < 0 && errno == EINTR) continue;
            // Zero is the end of the file: a read that runs past it fails as a whole, though the
            // buffer may already hold the bytes before it.
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
            offset += r;
        }
        return true;
    }
    bool append(const void* data, size_t n) override {
        ssize_t r = pwrite(fd_, data, n, size_);
        // A short write still moves the end: if 100 of 4096 bytes go in, size_ grows by 100 and
        // the call returns false. The caller can cut them off with truncate.
        if (r > 0) size_ += r;
        return r == static_cast<ssize_t>(n);
    }
    bool flush() override { return fsync(fd_) == 0; }
    void writeBehind(int64_t offset, size_t n) override {
#ifdef __linux__
        // Only starts the write-out of these pages, so that a later flush has less to wait for. It
        // makes nothing durable, hence the ignored result.
        sync_file_range(fd_, offset, static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
#else
        (void)offset;
        (void)n;  // elsewhere the flush writes it all
#endif
    }
    bool truncate(int64_t size) override {
        if (ftruncate(fd_, size) != 0) return false;
        size_ = size;
        return true;
    }

private:
    int fd_;
    int64_t size_;
};

class PosixFiles : public FileSystem {
public:
    std::unique_ptr<File> open(const std::string& path, bool create, OpenResult* result) override {
        *result = OpenResult::Ok;
        // Tried without O_CREAT first, so that an existing file can be told from a new one.
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!create) {
                *result = OpenResult::Missing;
                return nullptr;
            }
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                *result = OpenResult::CannotCreate;
                return nullptr;
            }
            *result = OpenResult::Created;
        }
        if (fd < 0) {
            *result = OpenResult::Failed;
            return nullptr;
        }
        // The lock belongs to this one open of the file, so a second open conflicts even within
        // the same process. LOCK_NB makes it fail at once instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            *result = OpenResult::Locked;
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd);
    }
    bool rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return false;
        // Make the new name durable: sync the folder that holds it.
        std::string dir = to.substr(0, to.find_last_of('/') == std::string::npos ? 0 : to.find_last_of('/'));
        int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_CLOEXEC);
        if (d >= 0) {
            // The rename has already happened, so a failed sync does not change the result.
            fsync(d);
            ::close(d);
        }
        return true;
    }
    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
    bool exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
    int64_t freeSpace(const std::string& path) override {
        struct statvfs v;
        // A path that does not exist yet fails here; its folder is asked instead.
        if (statvfs(path.c_str(), &v) != 0) {
            std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
            if (statvfs(dir.empty() ? "." : dir.c_str(), &v) != 0) return -1;
        }
        // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
        // 4096 give 4096000 bytes.
        return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
    }
};

}  // namespace

FileSystem& systemFiles() {
    static PosixFiles fs;
    return fs;
}

}  // namespace dk
