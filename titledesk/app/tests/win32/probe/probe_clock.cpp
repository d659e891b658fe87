/*
 * Installs the playout host before making the run clock that counts through it; the clock's
 * destructor keeps the tally that tells whether shutdown released it.
 */
#include "probe_clock.h"

#include "playout/playout.h"
#include "tests/playout/win32/window_playout_host.h"

namespace {
int g_released = 0;
WindowPlayoutHost g_playout;  // the clock counts the PC's ticks through it
class ProbeClock : public CTimeSource {
public:
    ~ProbeClock() override { ++g_released; }
};
}  // namespace

void StartProbeClock() {
    PlayoutInstallHost(&g_playout);
    g_runTimeSource = new ProbeClock;
}
int ProbeClocksReleased() { return g_released; }
bool ProbeClockLeft() { return g_runTimeSource != nullptr; }
