// The host watcher's decision: whether the editing host has gone while the titler's
// main frame is hidden, by host type and the window facts of one pass.
#pragma once

struct WatcherFacts {
    bool frameVisible = false;
    bool hostWindowAlive = false;   // the frame's host window names an existing window
    bool editorBarExists = false;   // the CG editor bar
    bool parentKnown = false;       // a host parent window was received
    bool parentAlive = false;       // and it still exists
    bool corvinaWindow = false;     // a top-level title begins with "Corvina Stagehand"
    bool ravelleWindow = false;     // ... with "Ravelle"
    bool clipwrightWindow = false;  // ... with "Clipwright"
};

struct WatcherVerdict {
    bool gone = false;
    const char* trace = nullptr;  // the trace line to write, or none
};

// Whether the watcher runs at all for the host type (the editing-host plug-ins).
bool WatcherWatchesHostType(int hostType);
WatcherVerdict WatcherHostGone(int hostType, const WatcherFacts& facts);
