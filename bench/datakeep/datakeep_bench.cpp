// Times the flat database beside plain sequential writes of the same bytes (the
// ceiling), with buffering on (flush at close) and off (flush every write):
//   (a) undo-store pattern: 1,000 pushes of 261,378-byte snapshots, keeping the
//       newest 33 (each push writes one record and deletes the 34th newest);
//   (b) a job-like file: 20,000 records of 256 bytes to 64 KB (sizes spread evenly
//       on a log scale, fixed seed), written, closed, reopened and checked.
// Prints ms per write, MB/s, the ratio to the ceiling (the faster of a plain run
// before and one after), reopen and check times.
//   datakeep_bench [folder] [records of (b) with buffering off, default 2000]
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datakeep.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The ceiling: the same bytes written in order to a plain file, one call each.
class PlainFile {
public:
    explicit PlainFile(const std::string& p) {
#ifdef _WIN32
        h_ = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        fd_ = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#endif
    }
    ~PlainFile() {
#ifdef _WIN32
        CloseHandle(h_);
#else
        close(fd_);
#endif
    }
    void write(const void* d, size_t n) {
#ifdef _WIN32
        DWORD w;
        WriteFile(h_, d, static_cast<DWORD>(n), &w, nullptr);
#else
        // A short write ends the run, since a ceiling over fewer bytes than claimed would make the
        // ratios meaningless.
        if (::write(fd_, d, n) != static_cast<ssize_t>(n)) std::abort();
#endif
    }
    // Waits until the system has passed its cached data for the file to the device. Calling it
    // after each write gives the ceiling the same duty as the database with buffering off.
    void flush() {
#ifdef _WIN32
        FlushFileBuffers(h_);
#else
        fsync(fd_);
#endif
    }

private:
#ifdef _WIN32
    HANDLE h_;
#else
    int fd_;
#endif
};

// Bytes per microsecond equal megabytes per second: 261,378,000 bytes in 1,000 ms are 261.4 MB/s.
// The ratio is time over ceiling time, so 2.00 means twice as slow as the plain file.
void report(const char* what, int writes, double ms, double bytes, double ceilingMs) {
    std::printf("  %-34s %8.3f ms/write %8.1f MB/s   ceiling %8.3f ms/write %8.1f MB/s   ratio %.2f\n", what,
                ms / writes, bytes / (ms * 1000.0), ceilingMs / writes, bytes / (ceilingMs * 1000.0), ms / ceilingMs);
}

void undoPattern(const std::string& dir, bool buffered) {
    const int pushes = 1000, keep = 33;
    const size_t size = 261378;
    std::vector<uint8_t> snap(size);
    // A fixed seed gives the same bytes on every run, so results can be compared.
    std::mt19937 rng(1);
    for (auto& b : snap) b = static_cast<uint8_t>(rng());
    std::string path = dir + "/undo.dk", plain = dir + "/undo.plain";
    std::filesystem::remove(path);
    // Set before the database is opened, so the whole run is made in one mode.
    DkBuffering(buffered ? 1 : 0);

    // Writes the same number of bytes with the same flushing rule as the database run. The inner
    // block closes the file before it is removed, and the time returned covers opening, closing
    // and removing too.
    auto plainRun = [&] {
        auto tp = Clock::now();
        {
            PlainFile f(plain);
            for (int i = 0; i < pushes; ++i) {
                // Changes one byte per push, just as the database loop does, so both loops carry
                // the same extra work.
                snap[i % size] ^= 1;
                f.write(snap.data(), size);
                if (!buffered) f.flush();
            }
            if (buffered) f.flush();
        }
        std::filesystem::remove(plain);
        return msSince(tp);
    };
    double plainMs = plainRun();

    auto t = Clock::now();
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) std::abort();
    for (int i = 0; i < pushes; ++i) {
        snap[i % size] ^= 1;  // every snapshot differs
        int32_t key = i + 2;
        if (!DkWrite(h, &key, nullptr, snap.data(), static_cast<int32_t>(size))) std::abort();
        // Starts with the 34th push: at i = 33 the key is 35 and key 2 is deleted, which leaves 3
        // to 35, that is 33 records. Writing comes first, so for a moment 34 exist.
        if (i >= keep) {
            int32_t old = key - keep;
            DkDelete(h, &old, nullptr);
        }
    }
    double pushMs = msSince(t);
    // The close is timed apart from the pushes, because with buffering on the flush happens there.
    // The report gives the figure both without and with it.
    auto tc = Clock::now();
    DkClose(h);
    double closeMs = msSince(tc);

    // A second plain run after the database run; the faster of the two counts, so a slow spell on
    // the disk is less likely to flatter the ratio.
    plainMs = std::min(plainMs, plainRun());
    std::printf("(a) undo store, buffering %s: %d pushes of %zu bytes keeping %d\n", buffered ? "on" : "off", pushes,
                size, keep);
    report("push (write + delete)", pushes, pushMs, double(size) * pushes, plainMs);
    // The 33 kept snapshots alone are 8.6 MB, so a figure near that shows the space of the deleted
    // ones has been given back.
    std::printf("  close (cut, flush, compaction)     %8.1f ms, file after close %.1f MB\n", closeMs,
                std::filesystem::file_size(path) / 1e6);
    report("push with the close", pushes, pushMs + closeMs, double(size) * pushes, plainMs);
    std::filesystem::remove(path);
}

void jobFile(const std::string& dir, bool buffered, int records) {
    std::mt19937 rng(7);
    std::vector<uint32_t> sizes(records);
    double total = 0;
    for (auto& s : sizes) {
        // Draws the logarithm evenly, so each doubling of size is equally likely: a draw of 0.5
        // gives 4,096 bytes, midway between 256 and 65,536 on that scale. The draw stays below 1,
        // so a size fits the 65,536-byte buffer.
        double l = std::log(256.0) + (std::log(65536.0) - std::log(256.0)) * (rng() / 4294967296.0);
        s = static_cast<uint32_t>(std::exp(l));
        total += s;
    }
    std::vector<uint8_t> data(65536);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    std::string path = dir + "/job.dk", plain = dir + "/job.plain";
    std::filesystem::remove(path);
    DkBuffering(buffered ? 1 : 0);

    auto plainRun = [&] {
        auto tp = Clock::now();
        {
            PlainFile f(plain);
            // Uses the sizes in the same order as the database loop, so both write the same total.
            for (int i = 0; i < records; ++i) {
                data[i % 65536] ^= 1;
                f.write(data.data(), sizes[i]);
                if (!buffered) f.flush();
            }
            if (buffered) f.flush();
        }
        std::filesystem::remove(plain);
        return msSince(tp);
    };
    double plainMs = plainRun();

    auto t = Clock::now();
    int h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    if (h < 0) std::abort();
    for (int i = 0; i < records; ++i) {
        // Record 0 gets 1,000,000, record 19 gets 1,019,000 and record 20 gets 2,000,000, so keys
        // are unique and rising. They fit 32 bits up to 42,940 records.
        int32_t key = (i / 20 + 1) * 1000000 + (i % 20) * 1000;  // events of 20 lines
        data[i % 65536] ^= 1;
        if (!DkWrite(h, &key, nullptr, data.data(), static_cast<int32_t>(sizes[i]))) std::abort();
    }
    double writeMs = msSince(t);
    auto tc = Clock::now();
    DkClose(h);
    double closeMs = msSince(tc);

    plainMs = std::min(plainMs, plainRun());

    auto to = Clock::now();
    // Opens the file just closed, so the time is that of finding the records again. The count
    // printed below should match the number written.
    h = DkOpen(nullptr, path.c_str(), DK_KEY_NUMBER);
    double openMs = msSince(to);
    auto tk = Clock::now();
    int ok = DkCheck(h, -1);
    double checkMs = msSince(tk);
    int count = DkRecordCount(h);
    DkClose(h);
    std::printf("(b) job-like file, buffering %s: %d records of 256 bytes to 64 KB, %.1f MB\n",
                buffered ? "on" : "off", records, total / 1e6);
    report("write", records, writeMs, total, plainMs);
    report("write with the close", records, writeMs + closeMs, total, plainMs);
    std::printf("  reopen %.1f ms (%d records), check %.1f ms (%s, %.0f MB/s)\n", openMs, count, checkMs,
                ok ? "passed" : "FAILED", total / (checkMs * 1000.0));
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    // Sets the record count of the last run only; the buffered job run is fixed at 20,000.
    int unbufferedRecords = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::printf("datakeep benchmark in %s\n", dir.c_str());
    undoPattern(dir, true);
    undoPattern(dir, false);
    jobFile(dir, true, 20000);
    jobFile(dir, false, unbufferedRecords);
    // The last run leaves buffering off, and the setting isn't tied to a handle, so it is put back
    // on.
    DkBuffering(1);
    return 0;
}
