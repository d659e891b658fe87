/*
 * Runs one heartbeat as a decision over the state and the world interface. On the frame's own
 * timer the host type picks a branch: probe the mapping, announce readiness and then check
 * liveness, or open the command-line job. Title refresh and tick count follow for every timer id,
 * so the waits below are measured in passes. A host found gone is reported through endHostLink,
 * which sets hostGone before it calls the world.
 */
#include "frame/core/timer_rules.h"

namespace {

const char kCloseTrace[] = "P HNX_CLOSE_QCG\n";

void endHostLink(TimerPassState& state, TimerPassWorld& world, const char* trace) {
    state.hostGone = true;
    world.EndHostLink(trace);
}

// These two differ when no parent window was ever received: parentGone is then false, noLiveParent
// true.
bool parentGone(TimerPassWorld& w) { return w.ParentWindowKnown() && !w.ParentWindowAlive(); }
bool noLiveParent(TimerPassWorld& w) { return !w.ParentWindowKnown() || !w.ParentWindowAlive(); }

// Readiness: the host is told until it answers (host types 6 and 12 once).
void announce(int hostType, TimerPassState& s, TimerPassWorld& w) {
    if (hostType == 6) {
        if (w.HostWindowKnown() && (!s.initAnnounced || (!s.startupDone && s.ticks == 0))) {
            w.Trace("P QCG_INITIALIZED\n");
            w.PostInitialized();
            s.initAnnounced = true;
        }
        return;
    }
    // These host types are told only while the frame can be used and holds the focus; until then
    // the notice waits for a later pass.
    if (s.startupDone || !w.FrameVisibleAndEnabled() || !w.FocusInsideFrame()) return;
    if (hostType == 12) {
        if (!w.HostWindowKnown()) return;
        w.Trace("P QCG_INITIALIZED\n");
        w.PostInitialized();
        s.startupDone = true;
        return;
    }
    // Repeated on every second pass for as long as startupDone is false.
    if (s.ticks % 2 == 0) {
        w.Trace("P QCG_INITIALIZED\n");
        w.PostInitialized();
    }
}

// Liveness while no live host window is known and the CG editor bar exists.
void checkLiveness(int hostType, TimerPassState& s, TimerPassWorld& w) {
    if (w.HostWindowAlive() || !w.EditorBarExists()) return;
    switch (hostType) {
    case 5: case 6: case 19:
        if (parentGone(w)) endHostLink(s, w, kCloseTrace);
        break;
    case 9: case 12: case 18:
        if (parentGone(w) || (s.ticks > 10 && !w.TopWindowWithTitle("KESTREL VELOX"))) endHostLink(s, w, nullptr);
        break;
    case 10:
        if (!w.TopWindowWithTitle("Corvina Stagehand") && noLiveParent(w)) endHostLink(s, w, nullptr);
        break;
    case 14:
        // Ticks 0 to 15 are a waiting time, so a host that is slow to hand over its parent window
        // is not given up at once.
        if (s.ticks >= 16 && noLiveParent(w)) endHostLink(s, w, nullptr);
        break;
    case 15:
        if (!w.TopWindowWithTitle("Clipwright") && s.ticks >= 16 && noLiveParent(w)) endHostLink(s, w, nullptr);
        break;
    case 1: case 8: case 16: case 21:
        if (s.ticks >= 16) endHostLink(s, w, kCloseTrace);
        break;
    default:
        break;  // 11 is probed by its mapping
    }
}

}  // namespace

void RunTimerPass(int hostType, bool ownTimer, bool destroying, TimerPassState& s, TimerPassWorld& w) {
    if (destroying) return;
    if (ownTimer) {
        switch (hostType) {
        case 11:
            if (!w.ProbeMappingPresent()) endHostLink(s, w, nullptr);
            break;
        case 19:
            // Asked from tick 16 on, and no more once the right answer has come. A wrong answer
            // leaves the switch, so neither the notice nor the liveness check runs in that pass.
            if (s.ticks >= 16 && !s.hostProgramAnswered) {
                w.Trace("S QCG_CHECK_PROGRAM\n");
                if (w.SendCheckProgram() != kHostProgramCheckAnswer) {
                    endHostLink(s, w, nullptr);
                    break;
                }
                s.hostProgramAnswered = true;
            }
            [[fallthrough]];
        case 1: case 5: case 6: case 8: case 9: case 10: case 12: case 14: case 15: case 16: case 18: case 21:
            announce(hostType, s, w);
            checkLiveness(hostType, s, w);
            break;
        case 22:
            break;
        default:  // stand-alone: the command-line job, once it exists
            if (!s.startupDone && w.CommandLineJobExists()) {
                // Set before the job is opened, so a pass run from inside the opening cannot open
                // it a second time.
                s.startupDone = true;
                w.OpenCommandLineJob();
            }
            break;
        }
    }
    if (s.ticks % 2 == 0) w.RefreshTitle();
    // The sum is made unsigned because signed overflow is undefined.
    s.ticks = int32_t(uint32_t(s.ticks) + 1u);  // wraps, never traps
}
