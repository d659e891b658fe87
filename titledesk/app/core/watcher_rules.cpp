/*
 * Decides from the facts of one pass, without querying windows, whether the host has gone.
 */
#include "app/core/watcher_rules.h"

#include "app/core/host_types.h"

bool WatcherWatchesHostType(int hostType) { return IsPluginHostType(hostType); }

WatcherVerdict WatcherHostGone(int hostType, const WatcherFacts& f) {
    WatcherVerdict v;
    // A visible frame is the timer's to watch.
    if (f.frameVisible || f.hostWindowAlive || !f.editorBarExists) return v;
    const bool parentGone = f.parentKnown && !f.parentAlive;
    switch (hostType) {
    case 9: case 12: case 14: v.gone = parentGone; break;
    // For types 10 and 15 a matching top-level window outweighs a lost parent.
    case 10: v.gone = !f.corvinaWindow && parentGone; break;
    case 11: v.gone = !f.ravelleWindow; break;
    case 15: v.gone = !f.clipwrightWindow && parentGone; break;
    case 1: case 5: case 6: case 8: case 16: case 18: case 19: case 21:
        // For these types the early return above has already tested all that counts; the parent
        // window is not consulted.
        v.gone = true;
        v.trace = "P HNX_CLOSE_QCG\n";
        break;
    default: break;
    }
    return v;
}
