// The C library's file operations behind the file seam, and the replacing write.
#include "file_seam.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Supplies the default file operations as a replaceable table and writes files through it.
// CgWriteFileReplacing puts all blocks into a temporary file beside the target, closes it, and
// only then has it take the target's name, so an error while writing never touches the target. The
// value here is a byte limit after which writes are made to fail; a negative one means no limit.
std::atomic<long long> g_failAfter{-1};
std::atomic<unsigned> g_tempCounter{0};

// Returns 0 when read, 1 when the file cannot be read and 2 when it is larger than cap. After a
// failure out is empty; an empty file is a success with no bytes.
int stdReadWhole(const char* path, size_t cap, std::vector<uint8_t>& out) {
    out.clear();
    if (!path) return 1;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return 1;
    }
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 1;
    }
    if (size_t(size) > cap) {
        std::fclose(f);
        return 2;
    }
    out.resize(size_t(size));
    size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
    std::fclose(f);
    if (got != out.size()) {
        out.clear();
        return 1;
    }
    return 0;
}

// The separator stays on the folder, so "a/b/c" gives "a/b/" and a bare name gives an empty
// string; folder and name join without a check.
std::string folderOf(const char* target) {
    std::string t(target);
    size_t cut = t.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : t.substr(0, cut + 1);
}

std::string nameOf(const char* target) {
    std::string t(target);
    size_t cut = t.find_last_of("/\\");
    return cut == std::string::npos ? t : t.substr(cut + 1);
}

// The temporary file shares the target's folder so that the rename stays within one file system.
// The counter gives each attempt a new name, and 100 names are tried at most.
void* stdCreateTemp(const char* target, std::string& tempPath) {
    std::string folder = folderOf(target), name = nameOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%u.%u.tmp", unsigned(
#if defined(_WIN32)
                                                              0
#else
                                                              getpid()
#endif
                                                              ),
                      g_tempCounter.fetch_add(1));
        tempPath = folder + "~" + name + suffix;
#if defined(_WIN32)
        if (FILE* probe = std::fopen(tempPath.c_str(), "rb")) {
            std::fclose(probe);
            continue;
        }
        if (FILE* f = std::fopen(tempPath.c_str(), "wb")) return f;
        return nullptr;
#else
        // O_EXCL makes the open fail when the name exists, so another writer's file is never
        // opened; EEXIST moves on to the next name.
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE* f = fdopen(fd, "wb");
        if (!f) {
            close(fd);
            unlink(tempPath.c_str());
        }
        return f;
#endif
    }
    return nullptr;
}

size_t stdWrite(void* handle, const void* data, size_t count) {
    return count ? std::fwrite(data, 1, count, static_cast<FILE*>(handle)) : 0;
}

int stdClose(void* handle) {
    FILE* f = static_cast<FILE*>(handle);
    // Buffered data may fail only when flushed, so the flush and the stream's error mark count as
    // well. The stream is closed either way.
    int bad = std::fflush(f) != 0 || std::ferror(f);
    return (std::fclose(f) != 0 || bad) ? 1 : 0;
}

int stdReplace(const char* tempPath, const char* target) {
    if (std::rename(tempPath, target) == 0) return 0;
#if defined(_WIN32)
    // The C library does not rename over a file here; the DLL's own operations do.
    std::remove(target);
    return std::rename(tempPath, target) == 0 ? 0 : 1;
#else
    return 1;
#endif
}

void stdRemove(const char* path) { std::remove(path); }

const CgFileOps kDefaultOps = {stdReadWhole, stdCreateTemp, stdWrite, stdClose, stdReplace, stdRemove};

}  // namespace

const CgFileOps& CgFileDefaultOperations() { return kDefaultOps; }

CgFileOps& CgFileOperations() {
    // One shared, changeable table: an entry replaced through the reference affects every later
    // write, and CgFileDefaultOperations still holds the originals.
    static CgFileOps ops = kDefaultOps;
    return ops;
}

void CgFileFailWritesAfter(long long bytes) { g_failAfter.store(bytes); }
long long CgFileWriteFailLimit() { return g_failAfter.load(); }

int CgWriteFileReplacing(const char* path, const CgWriteBlock* blocks, size_t count) {
    if (!path || !*path) return CG_WRITE_CANNOT_CREATE;
    CgFileOps& ops = CgFileOperations();
    std::string temp;
    void* h = ops.createTemp(path, temp);
    if (!h) return CG_WRITE_CANNOT_CREATE;
    bool ok = true;
    long long written = 0;
    const long long limit = g_failAfter.load();
    for (size_t b = 0; ok && b < count; ++b) {
        const uint8_t* data = static_cast<const uint8_t*>(blocks[b].data);
        size_t left = blocks[b].size;
        while (ok && left) {
            size_t chunk = left < (1u << 20) ? left : (1u << 20);
            // Writes the part that fits, then fails as a full disk would. With limit 1500000 and a
            // 2 MiB block, the first chunk of 1048576 bytes passes and 451424 bytes of the second
            // are written.
            if (limit >= 0 && written + (long long)chunk > limit) {
                size_t allowed = size_t(limit > written ? limit - written : 0);
                if (allowed) ops.write(h, data, allowed);
                ok = false;
                break;
            }
            size_t n = ops.write(h, data, chunk);
            written += (long long)n;
            if (n != chunk) ok = false;
            data += n;
            left -= n;
        }
    }
    // The handle is closed after a failed write too, before the temporary file is renamed or
    // removed.
    if (ops.close(h) != 0) ok = false;
    if (ok && ops.replace(temp.c_str(), path) != 0) ok = false;
    if (!ok) {
        ops.remove(temp.c_str());
        return CG_WRITE_FAILED;
    }
    return CG_WRITE_DONE;
}
