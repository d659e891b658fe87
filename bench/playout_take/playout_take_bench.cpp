// Take latency from RunJob (line, 3) to the changed program frame of the simulated
// video processor, for a still layout line at 720 x 486 and 1920 x 1080, live and
// on-line (its on-line file, kind 5). The reference, in the same run, is what a user
// would do without the playout: hand the same frame (or file) to the processor with
// a plain load, cue and take; beside it one plain copy of the frame, the least any
// hand-over costs. Prints means and minimums, and what the playout adds.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include <cstdio>
#include <fstream>
#include <string>

#include "fake_job_host.h"
#include "playout/win32/window_playout_host.h"
#include "td_testsupport.h"

void BenchEngineStart(int width, int height);
void BenchEngineSize(int* width, int* height);
void BenchWritePageFile(const std::string& path, int which);
void BenchEngineTake(const void* request, int which);
uint32_t BenchProgramPixel();
void BenchEngineStop();

namespace {

int s_which = 0;
bool s_engineIdle = false;

intptr_t EngineHook(void*, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == 0x0111 && wParam == 992 && !s_engineIdle)
        BenchEngineTake(reinterpret_cast<const void*>(lParam), s_which);
    return 1;
}

class BenchJobHost : public FakeJobHost {
public:
    std::string onlineName;
    int OnlineFileNeedsUpdate(CJobAction*, char* name, int* exists) override
    {
        snprintf(name, 260, "%s", onlineName.c_str());
        *exists = 1;
        return 0;
    }
    void SetWaitCursor(bool) override {}
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Run(const td_test::TempDir& dir, int w, int h, const char* scan)
{
    std::ofstream(dir.file("velmor.ini")) << "[Configuration]\nHorzResolution=" << w << "\nVertResolution=" << h
                                          << "\nScanMode=" << scan << "\n";
    BenchEngineStart(w, h);
    int fw, fh;
    BenchEngineSize(&fw, &fh);
    BenchJobHost job;
    job.mode = 1;
    job.version = 1000;
    WindowPlayoutHost playout;
    PlayoutInstallHost(&playout);
    CJobEvent* e = new CJobEvent(1, 0);
    job.head = e;
    CJobAction* line = e->m_firstLine->m_next;
    line->m_sendHook = EngineHook;
    const std::string files[2] = {dir.file("1.KSF"), dir.file("2.KSF")};
    BenchWritePageFile(files[0], 0);
    BenchWritePageFile(files[1], 1);
    static_cast<CValueCell*>(line->FindCell(22))->m_value = 0;

    const int rounds = 40;
    for (int online = 0; online < 2; ++online) {
        g_onlineMode = online;
        double viaRun = 0, direct = 0, logoOff = 0, idle = 0, copy = 0;
        std::vector<double> runs, directs, copies;
        std::vector<uint32_t> from(size_t(fw) * size_t(fh), 0xFF203040u), to(from.size());
        int changed = 0;
        for (int i = 0; i < rounds; ++i) {
            // RunJob with the playout engine.
            s_which = 0;
            job.onlineName = files[s_which];
            uint32_t before = BenchProgramPixel();
            auto t0 = std::chrono::steady_clock::now();
            CJobRunPanel::RunJob(line, 3);
            runs.push_back(Ms(std::chrono::steady_clock::now() - t0));
            viaRun += runs.back();
            changed += BenchProgramPixel() != before;
            // The same request straight to the engine's take.
            s_which = 1;
            job.onlineName = files[s_which];
            CgTakeRequest r;
            char path[260];
            RequestSources sources;
            if (online)
                BuildOnlineRequest(&r, line, true, path, &sources);
            else
                BuildLiveTakeRequest(&r, line, 3);
            before = BenchProgramPixel();
            t0 = std::chrono::steady_clock::now();
            EngineHook(nullptr, 0x0111, 992, reinterpret_cast<intptr_t>(&r));
            directs.push_back(Ms(std::chrono::steady_clock::now() - t0));
            direct += directs.back();
            changed += BenchProgramPixel() != before;
            // RunJob over an engine that does nothing: the playout's own decisions.
            s_engineIdle = true;
            t0 = std::chrono::steady_clock::now();
            CJobRunPanel::RunJob(line, 3);
            idle += Ms(std::chrono::steady_clock::now() - t0);
            s_engineIdle = false;
            // The processor's own share of RunJob: the logo key removed before a take.
            t0 = std::chrono::steady_clock::now();
            playout.Jrx(24, 0, 0);
            logoOff += Ms(std::chrono::steady_clock::now() - t0);
            // One plain copy of a frame that changes from round to round.
            from[size_t(i)] ^= 0x00FFFFFFu;
            t0 = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), from.size() * 4);
            copies.push_back(Ms(std::chrono::steady_clock::now() - t0));
            copy += copies.back();
        }
        const double runMin = *std::min_element(runs.begin(), runs.end());
        const double directMin = *std::min_element(directs.begin(), directs.end());
        std::printf("%4d x %4d %-8s: RunJob %.3f ms (min %.3f); reference, the plain load, cue and take of the same "
                    "%s %.3f ms (min %.3f): %.2fx (min %.2fx), the playout adds %.3f ms (min %.3f); one plain copy of "
                    "the frame %.3f ms (min %.3f); the processor's logo-off call %.3f ms; RunJob over an idle engine "
                    "%.3f ms (%d takes, %d/%d frames changed)\n",
                    fw, fh, online ? "on-line" : "live", viaRun / rounds, runMin, online ? "file" : "frame",
                    direct / rounds, directMin, viaRun / direct, runMin / directMin, (viaRun - direct) / rounds,
                    runMin - directMin, copy / rounds, *std::min_element(copies.begin(), copies.end()),
                    logoOff / rounds, idle / rounds, rounds, changed, 2 * rounds);
    }
    g_onlineMode = 0;
    job.head = nullptr;
    delete e;
    PlayoutInstallHost(nullptr);
    BenchEngineStop();
}

}  // namespace

int main()
{
    td_test::TempDir dir;
    _putenv_s("TD_WORK_DIR", dir.path().string().c_str());
    Run(dir, 720, 486, "NTSC");
    Run(dir, 1920, 1080, "PAL");
    return 0;
}
