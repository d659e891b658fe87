// Saves a job of 200 events, each a layout line with a page of 261,378 bytes (about
// 52 MB), host type 0, over a previous version, then opens it with the integrity
// check. Beside it, in the same run: the same bytes written with one sequential
// WriteFile stream plus CopyFileW of the file (the save's ceiling), and read back
// sequentially (the open's ceiling). Prints seconds.
#include <windows.h>
#include <stdio.h>
#include <chrono>
#include <vector>
#include "jobsave_fixture.h"
#include "td_testsupport.h"
#include "tundra32.h"

namespace {
using Clock = std::chrono::steady_clock;
double Sec(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Splits a save into phases by stamping the clock when the save reports its progress. The stamps
// depend on the exact wording of the status texts: if a text changes, its time point keeps the old
// value and the phase times printed by main lose their meaning.
class TimingUi : public ScriptedUi {
public:
    Clock::time_point created, backup, moved;
    bool saving = false;
    void ProgressStatus(const char* s) override
    {
        // The stamp comes before the base class is called, so the time spent there counts towards
        // the phase that starts here.
        if (!strcmp(s, "Creating New File..."))
            created = Clock::now();
        else if (!strcmp(s, "Making Backup File..."))
            backup = Clock::now();
        ScriptedUi::ProgressStatus(s);
    }
    void ProgressClose() override
    {
        // Only the first close after main sets the flag is stamped. Clearing it below keeps the
        // later reopening of the job from overwriting the time.
        if (saving)
            moved = Clock::now();
        saving = false;
    }
};

void BuildPages(FakeJobHost& h, int events, size_t pageSize)
{
    DeleteJobEvents(h);
    // Null while the list is empty, so the first event becomes h.head and each later one is linked
    // behind its predecessor.
    CJobEvent* last = nullptr;
    for (int i = 1; i <= events; ++i) {
        CJobEvent* e = new CJobEvent(i, 0);
        CJobAction* line = LayoutOf(e);
        unsigned char* page = static_cast<unsigned char*>(JobHeapAlloc(pageSize));
        // Writing one byte in 61 touches every memory page of the block cheaply, and adding i
        // makes the pattern differ between neighbouring events. For i = 1 and k = 61 the sum is
        // 428, stored as 172.
        for (size_t k = 0; k < pageSize; k += 61)
            page[k] = (unsigned char)(k * 7 + i);
        line->m_mainBlock = page;
        static_cast<CLabelCell*>(line->FindCell(6))->SetText("C:\\JOBS\\EVENING\\PAGE.PAG");
        (last ? last->m_next : h.head) = e;
        last = e;
    }
}

int64_t SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (int64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}
}  // namespace

int main()
{
    const int events = 200;
    const size_t pageSize = 261378;
    td_test::TempDir dir;
    std::string job = dir.file("BENCH.VLM");
    // The cast keeps toupper defined for path bytes above 127, which are negative where char is
    // signed.
    for (char& c : job)
        c = char(toupper((unsigned char)c));
    TundraScriptMessageBox(IDOK);
    ResetJobFileState();
    JobFileTestHost host;
    TimingUi ui;
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s", job.c_str());
    if (JobLoadDatabase(ui, path, false) != 1) {
        fprintf(stderr, "cannot open %s\n", job.c_str());
        return 1;
    }
    BuildPages(host, events, pageSize);
    if (JobSaveFile(ui) != kJobSaved) {  // the previous version
        fprintf(stderr, "the first save failed\n");
        return 1;
    }
    // Set only now, so that the untimed first save leaves no stamp in moved.
    ui.saving = true;
    const auto t0 = Clock::now();
    const int saved = JobSaveFile(ui);
    const auto t1 = Clock::now();
    if (saved != kJobSaved) {
        fprintf(stderr, "the save failed\n");
        return 1;
    }
    const int64_t fileSize = SizeOf(job);
    // The events are dropped and the database closed before the clock starts, so the count below
    // can only come from what the open reads back.
    DeleteJobEvents(host);
    JobDatabaseClose();
    const auto o0 = Clock::now();
    // The buffer is filled afresh, so nothing the first open may have left in it matters.
    snprintf(path, sizeof path, "%s", job.c_str());
    const int opened = JobLoadDatabase(ui, path, false);
    const auto o1 = Clock::now();
    int count = 0;
    for (CJobEvent* e = host.head; e; e = e->m_next)
        ++count;
    if (opened != 1 || count != events) {
        fprintf(stderr, "the open read %d events\n", count);
        return 1;
    }
    DeleteJobEvents(host);
    JobDatabaseClose();

    // The ceilings: one sequential stream of the same bytes, a copy of it, and a read.
    const std::string plain = dir.file("plain.bin"), copy = dir.file("copy.bin");
    std::vector<char> chunk(1 << 20, 0x5A);
    const auto w0 = Clock::now();
    HANDLE f = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    for (int64_t left = fileSize; left > 0;) {
        // A full chunk or the remainder, so n never exceeds 1 MiB and fits a DWORD: 2.5 MiB goes
        // out as 1, 1 and 0.5.
        DWORD n = DWORD(left < int64_t(chunk.size()) ? left : int64_t(chunk.size())), done = 0;
        WriteFile(f, chunk.data(), n, &done, nullptr);
        left -= n;
    }
    // Flushing inside the timed span makes the ceiling include the way to the disk.
    FlushFileBuffers(f);
    CloseHandle(f);
    const auto w1 = Clock::now();
    CopyFileA(plain.c_str(), copy.c_str(), FALSE);
    const auto w2 = Clock::now();
    // Opened with ordinary buffering just after being written, so Windows may serve this read from
    // its file cache.
    f = CreateFileA(plain.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(f, chunk.data(), DWORD(chunk.size()), &got, nullptr) && got)
        ;
    CloseHandle(f);
    const auto r1 = Clock::now();

    // The flat database alone: the pages written as records into a fresh file.
    const std::string records = dir.file("records.vlm");
    std::vector<unsigned char> page(pageSize, 0x33);
    const auto d0 = Clock::now();
    const int h = DkOpen(nullptr, records.c_str(), DK_KEY_NUMBER);
    for (int i = 1; i <= events; ++i) {
        // Event 1 gives 1002110 and event 200 gives 200002110, distinct keys well within int32_t.
        int32_t key = i * 1000000 + 2000 + 110;
        DkWrite(h, &key, nullptr, page.data(), int32_t(pageSize));
    }
    // The close lies within the timed span, so work left until then is counted.
    DkClose(h);
    const auto d1 = Clock::now();

    // The open's own parts in the flat database: the open's scan and the check.
    const auto c0 = Clock::now();
    // A separate opening after the timed one, so these two figures indicate its parts and are not
    // cut out of it.
    const int hc = DkOpen(nullptr, job.c_str(), DK_KEY_NUMBER);
    const auto c1 = Clock::now();
    DkCheck(hc, -1);
    const auto c2 = Clock::now();
    DkClose(hc);

    const double save = Sec(t0, t1), open = Sec(o0, o1);
    const double saveCeiling = Sec(w0, w2), openCeiling = Sec(w2, r1);
    printf("job of %d layout lines, file %.1f MB\n", events, fileSize / 1e6);
    // The three phases start at the first status text, so they add up to less than the whole save
    // by the time before it.
    printf("save          %.3f s  (first pass %.3f s, backup copy and final move %.3f s, reopen %.3f s)\n", save,
           Sec(ui.created, ui.backup), Sec(ui.backup, ui.moved), Sec(ui.moved, t1));
    printf("save ceiling  %.3f s  (WriteFile %.3f s, CopyFileW %.3f s)  ratio %.2f (aim 1.5)\n", saveCeiling,
           Sec(w0, w1), Sec(w1, w2), save / saveCeiling);
    printf("datakeep      %.3f s  (the pages alone as %d records into a new file)\n", Sec(d0, d1), events);
    printf("open          %.3f s  (with the integrity check; datakeep's open %.3f s and check %.3f s of it)\n",
           open, Sec(c0, c1), Sec(c1, c2));
    printf("open ceiling  %.3f s  (sequential read)  ratio %.2f (aim 2)\n", openCeiling, open / openCeiling);
    return 0;
}
