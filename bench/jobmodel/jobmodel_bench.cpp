// Saves a job of 2,000 events of five lines (header, page line, three comment
// lines) into a datakeep file, closes it, opens it again and reads the job back;
// then writes and reads the same bytes as one plain file, and reads the job file
// itself cold (out of the page cache: unbuffered under Windows, dropped from the
// cache first on the host), the honest ceiling of an open. Five rounds on a fresh
// file each; prints the best time of each measure in milliseconds and the ratios
// of the best; the aims are a load within 5x the cold read and a save within 2x
// the raw write. The save ends with the file's close, which makes it durable (the
// program then moves it over the old version): the same bytes are also written
// durably as one plain file, and the close is timed on its own.
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#include <io.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif
#include "fake_job_host.h"
#include "td_testsupport.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}
// The process's page faults so far (under Wine each costs far more than natively).
long long PageFaults()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c) ? c.PageFaultCount : 0;
#else
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
#endif
}
// The thread's processor time in milliseconds (user and system).
double CpuMs()
{
#ifdef _WIN32
    FILETIME c, e, k, u;
    GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
    auto ticks = [](FILETIME f) { return (uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 1e4; };
    return ticks(k) + ticks(u);
#else
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#endif
}

class CountingHost : public DatakeepJobHost {
public:
    using DatakeepJobHost::DatakeepJobHost;
    size_t bytes = 0;
    std::vector<int32_t> keys, sizes;
    bool Store(int32_t key, const void* data, int32_t size) override
    {
        bytes += size_t(size);
        keys.push_back(key);
        sizes.push_back(size);
        return DatakeepJobHost::Store(key, data, size);
    }
};
// Reads the whole file past the page cache; bytes read, -1 when it cannot.
long long ColdRead(const std::string& path)
{
    long long total = 0;
#ifdef _WIN32
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return -1;
    const size_t chunk = 1 << 20;
    void* buf = VirtualAlloc(nullptr, chunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);  // sector aligned
    DWORD got = 0;
    while (ReadFile(f, buf, DWORD(chunk), &got, nullptr) && got)
        total += got;
    VirtualFree(buf, 0, MEM_RELEASE);
    CloseHandle(f);
#else
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buf(1 << 20);
    for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
        total += n;
    close(fd);
#endif
    return total;
}
struct Times {
    double save = 1e30, close = 1e30, written = 1e30, cpuWrites = 1e30, cpuLoad = 1e30, syncedWrite = 1e30, load = 1e30, open = 1e30, rawWrite = 1e30, rawRead = 1e30, cold = 1e30, byKey = 1e30,
           writeByKey = 1e30, writeByKeyOpen = 1e30;
    size_t bytes = 0, records = 0;
    long long coldBytes = 0, saveFaults = 0, loadFaults = 0;  // of the last round
    int lines = 0;
};

// One round in its own file; false when something failed.
bool Round(const td_test::TempDir& dir, int round, int events, Times* best)
{
    CountingHost h(dir.file("bench" + std::to_string(round) + ".vlq"));
    if (h.db < 0) {
        fprintf(stderr, "cannot open the job file (%d)\n", h.db);
        return false;
    }
    CJobEvent *first = nullptr, *last = nullptr;
    for (int id = 1; id <= events; ++id) {
        CJobEvent* e = new CJobEvent(id, 0);
        CJobAction* line = e->m_firstLine->m_next;
        static_cast<CLabelCell*>(line->FindCell(6))->SetText("C:\\jobs\\evening\\page.pag");
        for (int n = 3; n <= 5; ++n) {
            line->m_next = new CCommentAction(e, n, id, 10);
            line = line->m_next;
            strcpy(static_cast<CCommentCell*>(line->FindCell(12))->m_text, "a comment line of the bench");
        }
        (last ? last->m_next : first) = e;
        last = e;
    }
    h.head = first;

    // As the program saves a new version: its writes gathered into large blocks.
    auto t0 = Clock::now();
    const double cpu0 = CpuMs();
    const long long faults0 = PageFaults();
    DkGatherWrites(h.db, 1);
    h.BeginSave(true);
    for (CJobEvent* e = first; e; e = e->m_next)
        if (!e->Save()) {
            fprintf(stderr, "save failed at event %d\n", e->m_id);
            return false;
        }
    h.EndSave();
    if (DkGatherWrites(h.db, 0) != 1) {
        fprintf(stderr, "the gathered writes failed\n");
        return false;
    }
    auto tc = Clock::now();
    const double cpuWrites = CpuMs() - cpu0;
    DkClose(h.db);
    h.db = -1;
    auto t1 = Clock::now();
    best->saveFaults = PageFaults() - faults0;
    while (first) {
        CJobEvent* next = first->m_next;
        delete first;
        first = next;
    }
    h.head = nullptr;

    auto t2 = Clock::now();
    const double cpu2 = CpuMs();
    const long long faults2 = PageFaults();
    h.Reopen();
    auto t2o = Clock::now();
    h.BeginLoad();
    int lines = 0;
    std::vector<CJobEvent*> loaded;
    for (int id = 1; id <= events; ++id) {
        CJobEvent* e = new CJobEvent(id, 0);
        lines += e->CountLines();
        loaded.push_back(e);
    }
    h.EndLoad();
    auto t3 = Clock::now();
    const double cpuLoad = CpuMs() - cpu2;
    best->loadFaults = PageFaults() - faults2;
    for (CJobEvent* e : loaded)
        delete e;

    // Every record read once by its key, without the model.
    auto k0 = Clock::now();
    for (int32_t key : h.keys) {
        int32_t size = 0;
        DkFree(DkRead(h.db, &key, nullptr, &size));
    }
    auto k1 = Clock::now();

    // The same records written again by key into a new file, gathered, without the model.
    {
        std::vector<char> record(64 * 1024, 'r');
        const std::string again = dir.file("again" + std::to_string(round) + ".vlq");
        auto w0 = Clock::now();
        int db = DkOpenNumbered(nullptr, again.c_str(), 0, 0, 1);
        DkGatherWrites(db, 1);
        for (size_t i = 0; i < h.keys.size(); ++i)
            DkWrite(db, &h.keys[i], nullptr, record.data(), h.sizes[i]);
        DkGatherWrites(db, 0);
        auto w1 = Clock::now();
        DkClose(db);
        best->writeByKey = std::min(best->writeByKey, Ms(w0, Clock::now()));
        best->writeByKeyOpen = std::min(best->writeByKeyOpen, Ms(w0, w1));
    }

    // The same bytes as one plain file.
    std::vector<char> bytes(h.bytes, 'x');
    std::string raw = dir.file("bench" + std::to_string(round) + ".raw");
    auto r0 = Clock::now();
    FILE* f = fopen(raw.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    auto r1 = Clock::now();
    f = fopen(raw.c_str(), "rb");
    fread(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    auto r2 = Clock::now();
    // Once more, durably.
    auto s0 = Clock::now();
    f = fopen(raw.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
#ifdef _WIN32
    _commit(_fileno(f));
#else
    fsync(fileno(f));
#endif
    fclose(f);
    auto s1 = Clock::now();

    // The job file itself, cold.
    DkClose(h.db);
    h.db = -1;
    auto c0 = Clock::now();
    best->coldBytes = ColdRead(h.path);
    auto c1 = Clock::now();

    best->save = std::min(best->save, Ms(t0, t1));
    best->close = std::min(best->close, Ms(tc, t1));
    best->written = std::min(best->written, Ms(t0, tc));
    best->cpuWrites = std::min(best->cpuWrites, cpuWrites);
    best->syncedWrite = std::min(best->syncedWrite, Ms(s0, s1));
    best->load = std::min(best->load, Ms(t2, t3));
    best->cpuLoad = std::min(best->cpuLoad, cpuLoad);
    best->open = std::min(best->open, Ms(t2, t2o));
    best->byKey = std::min(best->byKey, Ms(k0, k1));
    best->rawWrite = std::min(best->rawWrite, Ms(r0, r1));
    best->rawRead = std::min(best->rawRead, Ms(r1, r2));
    best->cold = std::min(best->cold, Ms(c0, c1));
    best->bytes = h.bytes;
    best->records = h.keys.size();
    best->lines = lines;
    return lines == events * 5;
}
}  // namespace

int main(int argc, char** argv)
{
    // The rounds may be given (more for a busy machine).
    const int events = 2000, rounds = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 5;
    td_test::TempDir dir;
    Times t;
    for (int r = 0; r < rounds; ++r)
        if (!Round(dir, r, events, &t))
            return 1;
    printf("job model: %d events, %d lines read back, %zu record bytes; best of %d rounds\n", events, t.lines,
           t.bytes, rounds);
    printf("  save through datakeep   %8.1f ms   raw file write %8.1f ms   ratio %6.1f (aim 2)\n", t.save,
           t.rawWrite, t.save / t.rawWrite);
    printf("  of the save, the writes %8.1f ms (processor %5.1f ms), the close (to the disk) %8.1f ms\n", t.written,
           t.cpuWrites, t.close);
    printf("  raw file write made durable %8.1f ms   save ratio %6.1f\n", t.syncedWrite, t.save / t.syncedWrite);
    printf("  load through datakeep   %8.1f ms   raw file read  %8.1f ms (page cache)\n", t.load, t.rawRead);
    printf("  job file read cold      %8.1f ms (%lld bytes)   load ratio %6.1f (aim 5)\n", t.cold, t.coldBytes,
           t.load / t.cold);
    printf("  of the load, the file's open %8.1f ms; the load's processor time %8.1f ms\n", t.open, t.cpuLoad);
    if (t.saveFaults || t.loadFaults)  // Wine counts none
        printf("  page faults in the last round: save %lld, load %lld\n", t.saveFaults, t.loadFaults);
    printf("  %zu records read by key alone %8.1f ms, written by key alone %8.1f ms (before the close %5.1f)\n",
           t.records, t.byKey, t.writeByKey, t.writeByKeyOpen);
    return 0;
}
