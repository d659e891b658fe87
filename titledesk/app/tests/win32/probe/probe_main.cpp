// A probe of the shell: the application object with a fixture main frame. The test
// sets up the run through the environment and reads what happened from files in
// TD_WORK_DIR:
//   TD_PROBE_COLOUR_BITS  the screen's colour bits start-up sees
//   TD_PROBE_FREE_SPACE   the free bytes the flat database reports
//   TD_PROBE_VERSION      the video processor's version
//   TD_PROBE_SHELL_ROOT   a key under HKEY_CURRENT_USER that takes the shell keys
//   TD_PROBE_QUIT         1: the frame closes as soon as start-up has ended
// The frame holds a job list strip (bar 502) that counts its rebuilds; a started run
// leaves a run clock for the shutdown to release.
// Written: received.txt (the argument texts the frame was handed), state.txt (a
// key=value line per fact, at the end of the run).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/win32/app_state.h"
#include "app/win32/messages.h"
#include "app/win32/titler_app.h"
#include "classlib.h"
#include "datakeep.h"
#include "job/job_host.h"
#include "jrx32.h"
#include "probe_clock.h"
#include "tundra32.h"

namespace {

std::string env(const char* name) {
    char buf[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf) : std::string();
}

std::string workFile(const char* name) { return env("TD_WORK_DIR") + "\\" + name; }

int g_colourBits = 32;
int probeColourBits() { return g_colourBits; }

std::string g_stripRebuilds;  // "a,b,c;" per rebuild
class ProbeStrip : public CDialogBar, public JobListStrip {
public:
    int32_t FirstVisible() override { return 1; }
    int32_t Offset() override { return 0; }
    int32_t CurrentItem() override { return 1; }
    void SetPosition(int32_t, int32_t, int32_t) override {}
    void FitScrollToCount(int32_t) override {}
    void EnsureVisible(int32_t, int32_t, int) override {}
    void Rebuild(int reserved, int32_t line, int redraw) override {
        g_stripRebuilds += std::to_string(reserved) + "," + std::to_string(line) + "," + std::to_string(redraw) + ";";
    }
    void InvalidateItems(int) override {}
    int32_t VisibleSlots() override { return 1; }
    void UpdateItemThumbnail(CJobEvent*) override {}
};

}  // namespace

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == g_uTamselLoadNotify && message != 0) {
            char text[300] = {};
            GlobalGetAtomNameA(ATOM(wParam), text, sizeof text);
            GlobalDeleteAtom(ATOM(wParam));
            if (FILE* f = std::fopen(workFile("received.txt").c_str(), "ab")) {
                std::fprintf(f, "%s\n", text);
                std::fclose(f);
            }
            return 0;
        }
        LRESULT r = CMDIFrameWnd::WindowProc(message, wParam, lParam);
        if (message == WM_CREATE && r == 0)
            m_strip.Create(this, MAKEINTRESOURCEA(11086), WS_CHILD | WS_VISIBLE | CBRS_LEFT, 502);
        return r;
    }
    ProbeStrip m_strip;
};
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

class CProbeApp : public CTitlerApp {
public:
    BOOL InitInstance() override {
        std::string bits = env("TD_PROBE_COLOUR_BITS");
        if (!bits.empty()) g_colourBits = std::atoi(bits.c_str());
        g_pfnScreenColourBits = probeColourBits;
        std::string space = env("TD_PROBE_FREE_SPACE");
        if (!space.empty()) DkTestFault(0, DK_FAULT_FREE_SPACE, std::atoi(space.c_str()));
        std::string version = env("TD_PROBE_VERSION");
        if (!version.empty()) JrxTestSetVersion(std::atoi(version.c_str()));
        std::string root = env("TD_PROBE_SHELL_ROOT");
        if (!root.empty()) {
            RegCreateKeyExA(HKEY_CURRENT_USER, root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_root, nullptr);
            g_hShellKeyRoot = m_root;
            AfxTestSetShellRoot(m_root);
        }
        BOOL r = CTitlerApp::InitInstance();
        if (m_pMainWnd) {
            m_visible = IsWindowVisible(m_pMainWnd->GetSafeHwnd());
            m_zoomed = IsZoomed(m_pMainWnd->GetSafeHwnd());
        }
        m_started = r;
        if (r) StartProbeClock();
        m_bootWhileRunning = readFile("BOOT.DAT");
        if (r && env("TD_PROBE_QUIT") == "1") m_pMainWnd->PostMessage(WM_CLOSE);
        return r;
    }
    int ExitInstance() override {
        int r = CTitlerApp::ExitInstance();
        FILE* f = std::fopen(workFile("state.txt").c_str(), "wb");
        if (!f) return r;
        std::fprintf(f, "started=%d\nboot=%d\ncrash=%d\nhost=%d\nvisible=%d\nzoomed=%d\nbootfile=%s\n", m_started,
                     theAppState.m_nBootCount, theAppState.m_bCrashRecovery, theAppState.m_nHostType, m_visible,
                     m_zoomed, m_bootWhileRunning.c_str());
        std::fprintf(f, "job=%s\nuntitled=%d\nserver=%d\nembedding=%d\ntrace=%d\nhelp=%s\n",
                     theAppState.m_szCommandLineJob, theAppState.m_bUntitled, m_bServerStart,
                     theAppState.m_bAutomationStart, theAppState.m_bTrace, m_szHelpFile);
        int off = 0, channelAsk = 0;
        for (int i = 0, n = JrxTestCallCount(); i < n; ++i) {
            JrxCallRecord c{};
            JrxTestCall(i, &c);
            if (c.operation == -1) ++off;
            if (c.operation == 1 && c.argument == 21) ++channelAsk;
        }
        std::fprintf(f, "processor_off=%d\nchannels_asked=%d\n", off, channelAsk);
        std::fprintf(f, "strip_rebuilds=%s\nclocks_released=%d\nclock_left=%d\n", g_stripRebuilds.c_str(),
                     ProbeClocksReleased(), ProbeClockLeft() ? 1 : 0);
        for (int i = 0, n = TundraMessageLog(-1, nullptr, 0, nullptr, 0); i < n; ++i) {
            char text[512] = {};
            TundraMessageLog(i, nullptr, 0, text, sizeof text);
            for (char* p = text; *p; ++p)
                if (*p == '\n') *p = '|';
            std::fprintf(f, "box=%s\n", text);
        }
        std::fclose(f);
        if (m_root) RegCloseKey(m_root);
        return r;
    }

private:
    std::string readFile(const char* name) {
        std::string out;
        if (FILE* f = std::fopen(workFile(name).c_str(), "rb")) {
            char buf[64] = {};
            out.assign(buf, std::fread(buf, 1, sizeof buf - 1, f));
            std::fclose(f);
        }
        return out.empty() ? "-" : out;
    }
    HKEY m_root = nullptr;
    int m_visible = 0, m_zoomed = 0, m_started = 0;
    std::string m_bootWhileRunning;
};

CProbeApp theApp;
