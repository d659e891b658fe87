// Times the undo store (a record file of 33 slots) and a cache file beside a plain
// file in the same run:
//   33 pushes, 33 read-backs (undo with the present state) and 33 steps forward of
//   snapshots of 5 KB, 64 KB and 261,378 bytes; beside 33 appends of the same bytes
//   to a plain file, each flushed to the system (fwrite + fflush), and 33 plain
//   reads of them (fseek + fread);
//   1,000 cache writes and 1,000 reads of 128-byte records, beside the same plain
//   appends and reads.
// Flat-database buffering on (flush at close) and off (every write flushed to disk;
// its plain appends are then flushed to disk too). Best of three rounds; ms per
// operation and the ratio to the plain operation.
//   record_files_bench [folder]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "datakeep.h"
#include "record_files.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void toDisk(FILE* f) {
    std::fflush(f);
#ifdef _WIN32
    _commit(_fileno(f));
#else
    fsync(fileno(f));
#endif
}

struct Plain {
    double append, read;
};

// n appends of size bytes and n reads of them, ms per operation.
Plain plainFile(const std::string& path, const std::vector<uint8_t>& data, int n, bool disk) {
    Plain r{};
    FILE* f = std::fopen(path.c_str(), "wb+");
    if (!f) std::abort();
    std::vector<uint8_t> back(data.size());
    auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::fwrite(data.data(), 1, data.size(), f);
        if (disk) toDisk(f);
        else std::fflush(f);
    }
    r.append = msSince(t) / n;
    t = Clock::now();
    for (int i = n - 1; i >= 0; --i) {
        std::fseek(f, static_cast<long>(i * data.size()), SEEK_SET);
        if (std::fread(back.data(), 1, back.size(), f) != back.size()) std::abort();
    }
    r.read = msSince(t) / n;
    std::fclose(f);
    std::remove(path.c_str());
    return r;
}

struct Undo {
    double push, back, forward;
};

Undo undoStore(const std::string& path, const std::vector<uint8_t>& data) {
    Undo r{};
    int h = RecordFileOpen(nullptr, path.c_str(), 33);
    if (h < 0) std::abort();
    std::vector<uint8_t> v = data;
    int32_t size = static_cast<int32_t>(v.size());
    auto t = Clock::now();
    for (int i = 0; i < 33; ++i) {
        v[i] ^= 1;
        if (!RecordFilePush(h, v.data(), &size)) std::abort();
    }
    r.push = msSince(t) / 33;
    t = Clock::now();
    int backs = 0;
    for (int i = 0; i < 33; ++i) {
        int32_t s = static_cast<int32_t>(v.size());
        void* b = RecordFilePop(h, v.data(), &s);
        if (!b) break;
        DkFree(b);
        ++backs;
    }
    r.back = msSince(t) / std::max(backs, 1);
    t = Clock::now();
    int forwards = 0;
    for (int i = 0; i < 33; ++i) {
        int32_t s = 0;
        void* b = RecordFileStepForward(h, &s);
        if (!b) break;
        DkFree(b);
        ++forwards;
    }
    r.forward = msSince(t) / std::max(forwards, 1);
    RecordFileCloseAndDelete(h);
    return r;
}

Plain cacheFile(const std::string& path) {
    Plain r{};
    std::remove(path.c_str());
    int h = CacheFileOpen(nullptr, path.c_str(), 1000);
    if (h < 0) std::abort();
    std::vector<uint8_t> rec(128, 7);
    auto t = Clock::now();
    for (int32_t i = 0; i < 1000; ++i) {
        rec[0] = static_cast<uint8_t>(i);
        if (!CacheFileWrite(h, &i, nullptr, rec.data(), 128)) std::abort();
    }
    r.append = msSince(t) / 1000;
    t = Clock::now();
    for (int32_t i = 0; i < 1000; ++i) {
        int32_t s = 0;
        void* b = CacheFileRead(h, &i, nullptr, &s);
        if (!b || s != 128) std::abort();
        DkFree(b);
    }
    r.read = msSince(t) / 1000;
    CacheFileClose(h);
    std::remove(path.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::printf("record files benchmark in %s (best of 3 rounds, ms per operation)\n", dir.c_str());
    for (int buffered : {1, 0}) {
        DkBuffering(buffered);
        std::printf("flat-database buffering %s; plain appends flushed to %s\n", buffered ? "on" : "off",
                    buffered ? "the system" : "disk");
        for (size_t size : {size_t(5 * 1024), size_t(64 * 1024), size_t(261378)}) {
            std::vector<uint8_t> data(size);
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
            Undo best{1e9, 1e9, 1e9};
            Plain plain{1e9, 1e9};
            for (int round = 0; round < 3; ++round) {
                Undo u = undoStore(dir + "/bench-undo.dat", data);
                Plain p = plainFile(dir + "/bench-plain.bin", data, 33, !buffered);
                best = {std::min(best.push, u.push), std::min(best.back, u.back), std::min(best.forward, u.forward)};
                plain = {std::min(plain.append, p.append), std::min(plain.read, p.read)};
            }
            std::printf("  %7zu bytes: push %.3f (append %.3f, x%.2f)  read-back %.3f  step forward %.3f"
                        " (plain read %.3f, x%.2f / x%.2f)\n",
                        size, best.push, plain.append, best.push / plain.append, best.back, best.forward,
                        plain.read, best.back / plain.read, best.forward / plain.read);
        }
        Plain cache{1e9, 1e9}, plain{1e9, 1e9};
        std::vector<uint8_t> rec(128, 7);
        for (int round = 0; round < 3; ++round) {
            Plain c = cacheFile(dir + "/bench-cache.dat");
            Plain p = plainFile(dir + "/bench-plain.bin", rec, 1000, !buffered);
            cache = {std::min(cache.append, c.append), std::min(cache.read, c.read)};
            plain = {std::min(plain.append, p.append), std::min(plain.read, p.read)};
        }
        std::printf("  cache, 1,000 records of 128 bytes: write %.4f (append %.4f, x%.2f)  read %.4f"
                    " (plain read %.4f, x%.2f)\n",
                    cache.append, plain.append, cache.append / plain.append, cache.read, plain.read,
                    cache.read / plain.read);
    }
    DkBuffering(1);
    return 0;
}
