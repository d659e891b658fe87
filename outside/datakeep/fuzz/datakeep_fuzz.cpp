// Fuzz target: the input is a datakeep file. Open, walk every record of the first
// tables, read each, check the file, write one record and close (which cuts a torn
// tail and may compact): none of it may crash, leak or read out of bounds, and a
// file that passed the check must still pass after the write and close.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dk_store.h"

namespace {

struct MemFiles : dk::FileSystem {
    std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files;

    struct MemFile : dk::File {
        std::shared_ptr<std::vector<uint8_t>> d;
        int64_t size() override { return static_cast<int64_t>(d->size()); }
        bool readAt(int64_t off, void* b, size_t n) override {
            if (off < 0 || static_cast<uint64_t>(off) + n > d->size()) return false;
            std::memcpy(b, d->data() + off, n);
            return true;
        }
        bool append(const void* p, size_t n) override {
            auto* c = static_cast<const uint8_t*>(p);
            d->insert(d->end(), c, c + n);
            return true;
        }
        bool flush() override { return true; }
        bool truncate(int64_t s) override {
            d->resize(static_cast<size_t>(s));
            return true;
        }
    };

    std::unique_ptr<dk::File> open(const std::string& p, bool create, dk::OpenResult* r) override {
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
        auto f = std::make_unique<MemFile>();
        f->d = it->second;
        return f;
    }
    bool rename(const std::string& a, const std::string& b) override {
        auto it = files.find(a);
        if (it == files.end()) return false;
        files[b] = it->second;
        files.erase(a);
        return true;
    }
    bool remove(const std::string& p) override { return files.erase(p) > 0; }
    bool exists(const std::string& p) override { return files.count(p) > 0; }
    int64_t freeSpace(const std::string&) override { return -1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemFiles fs;
    fs.files["f"] = std::make_shared<std::vector<uint8_t>>(data, data + size);
    std::unique_ptr<dk::Store> s;
    if (dk::Store::open(fs, "f", dk::kKeyDual, &s) != 0) return 0;
    for (int table = 0; table < 4; ++table) {
        dk::Cursor c;
        int guard = 0;
        while (const dk::Entry* e = s->next(table, c)) {
            dk::Entry found = *e;
            dk::Store::advance(c, found);
            if (void* b = s->readBlock(found)) std::free(b);
            uint8_t small[16];
            s->read(found, small, sizeof small);
            if (++guard > 100000) __builtin_trap();  // the walk must end
        }
    }
    bool good = s->check();
    const char rec[] = "fuzz";
    s->put(0, 7, "seven", rec, sizeof rec);
    s->close();
    s.reset();
    if (dk::Store::open(fs, "f", dk::kKeyDual, &s) != 0) __builtin_trap();  // our own close left it readable
    const dk::Entry* e = s->findNumber(0, 7);
    if (!e) __builtin_trap();
    char back[sizeof rec];
    dk::Entry found = *e;
    if (!s->read(found, back, sizeof back) || std::memcmp(back, rec, sizeof rec) != 0) __builtin_trap();
    if (good && !s->check()) __builtin_trap();
    s->close();
    return 0;
}
