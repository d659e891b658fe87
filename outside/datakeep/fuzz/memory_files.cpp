// The flat database's file seam over files in memory (linked in place of the
// platform's files).
#include "memory_files.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "dk_files.h"

namespace {

using Bytes = std::shared_ptr<std::vector<uint8_t>>;

// Maps each path to a shared byte vector. An open MemoryFile holds its own reference, so it keeps
// its bytes when the path is renamed, removed or replaced. The lock guards the map only; reads and
// appends on the bytes take none.
struct MemoryFiles : dk::FileSystem {
    std::mutex lock;
    std::map<std::string, Bytes> files;

    struct MemoryFile : dk::File {
        Bytes d;
        int64_t size() override { return int64_t(d->size()); }
        bool readAt(int64_t off, void* b, size_t n) override {
            // The sign test comes first, because a negative offset would turn huge in the unsigned
            // sum. In a 10-byte file, 2 bytes at offset 8 pass (10 <= 10) and 3 are refused with
            // nothing copied.
            if (off < 0 || uint64_t(off) + n > d->size()) return false;
            // An empty vector may have a null data(), which memcpy must not be given even for 0
            // bytes.
            if (n) std::memcpy(b, d->data() + off, n);
            return true;
        }
        bool append(const void* p, size_t n) override {
            auto* c = static_cast<const uint8_t*>(p);
            d->insert(d->end(), c, c + n);
            return true;
        }
        bool flush() override { return true; }
        void writeBehind(int64_t, size_t) override {}
        bool truncate(int64_t s) override {
            if (s < 0) return false;
            // Also grows the file when s is past the end, filling with zero bytes.
            d->resize(size_t(s));
            return true;
        }
    };

    std::unique_ptr<dk::File> open(const std::string& p, bool create, dk::OpenResult* r) override {
        std::lock_guard<std::mutex> g(lock);
        auto it = files.find(p);
        if (it == files.end()) {
            if (!create) {
                *r = dk::OpenResult::Missing;
                return nullptr;
            }
            it = files.emplace(p, std::make_shared<std::vector<uint8_t>>()).first;
            *r = dk::OpenResult::Created;
        } else {
            *r = dk::OpenResult::Ok;
        }
        auto f = std::make_unique<MemoryFile>();
        // Shares the vector, so two opens of one path see each other's appends.
        f->d = it->second;
        return f;
    }
    bool rename(const std::string& a, const std::string& b) override {
        std::lock_guard<std::mutex> g(lock);
        auto it = files.find(a);
        if (it == files.end()) return false;
        // Keeps the bytes alive across the erase, so renaming a path to itself works too. An
        // existing b is replaced.
        Bytes moved = it->second;
        files.erase(it);
        files[b] = moved;
        return true;
    }
    bool remove(const std::string& p) override {
        std::lock_guard<std::mutex> g(lock);
        return files.erase(p) > 0;
    }
    bool exists(const std::string& p) override {
        std::lock_guard<std::mutex> g(lock);
        return files.count(p) > 0;
    }
    int64_t freeSpace(const std::string&) override { return int64_t(1) << 30; }
};

MemoryFiles& Files() {
    static MemoryFiles files;
    return files;
}

}  // namespace

namespace dk {
FileSystem& systemFiles() { return Files(); }
}  // namespace dk

namespace dk_fuzz {

void PutFile(const std::string& path, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(Files().lock);
    Files().files[path] = std::make_shared<std::vector<uint8_t>>(data, data + size);
}

// Takes no lock here: remove locks the same non-recursive mutex itself.
void RemoveFile(const std::string& path) { Files().remove(path); }

void Clear() {
    std::lock_guard<std::mutex> g(Files().lock);
    Files().files.clear();
}

bool FileExists(const std::string& path) { return Files().exists(path); }

}  // namespace dk_fuzz
