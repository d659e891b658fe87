// One pass of the main frame's one-second heartbeat: the readiness notice to the
// editing host, the host's liveness by host type, the command-line job of a
// stand-alone start and the title refresh. The pass decides; the world it asks and
// acts on is the frame's (or a test's).
#pragma once
#include <stdint.h>

// The 32-bit answer with which host type 19 confirms the program check; any other
// reply (a dead host window answers 0) means the host has gone.
enum : uint32_t { kHostProgramCheckAnswer = 0x51C6A7E1u };

// What the pass asks and does.
class TimerPassWorld {
public:
    virtual ~TimerPassWorld() = default;
    // Window facts.
    virtual bool HostWindowKnown() = 0;     // a host window handle was received
    virtual bool HostWindowAlive() = 0;     // and it names an existing window
    virtual bool ParentWindowKnown() = 0;   // a host parent window was received
    virtual bool ParentWindowAlive() = 0;   // and it names an existing window
    virtual bool EditorBarExists() = 0;     // the CG editor bar
    virtual bool FrameVisibleAndEnabled() = 0;
    virtual bool FocusInsideFrame() = 0;
    virtual bool TopWindowWithTitle(const char* prefix) = 0;  // any case
    virtual bool ProbeMappingPresent() = 0;                   // "UIVNOMYIO"
    virtual bool CommandLineJobExists() = 0;  // named, and the file is there
    // Actions.
    virtual void Trace(const char* line) = 0;
    virtual uint32_t SendCheckProgram() = 0;  // QCG_CHECK_PROGRAM to the host window
    virtual void PostInitialized() = 0;       // QCG_INITIALIZED to the host window
    virtual void EndHostLink(const char* trace) = 0;  // trace null: none
    virtual void OpenCommandLineJob() = 0;    // the frame's command 159
    virtual void RefreshTitle() = 0;
};

// The pass's program-wide flags.
struct TimerPassState {
    int32_t ticks = 0;  // passes counted, never reset
    bool startupDone = false;
    bool hostProgramAnswered = false;  // host type 19
    bool initAnnounced = false;        // host type 6
    bool hostGone = false;             // set by ending the host link
};

// One pass for a timer id: ownTimer says whether it is the frame's own; destroying
// is the frame's destruction flag.
void RunTimerPass(int hostType, bool ownTimer, bool destroying, TimerPassState& state, TimerPassWorld& world);
