// The automation back end's rules: which commands a client may send with its
// parameter, what a file operation sends and sets, and which window an index names.
#pragma once
#include <stdint.h>

// A client's command (wParam, lParam) for the main frame. The commands whose lParam
// the frame or the engine reads as an address are sent only with lParam 0, and only
// those for which 0 means none; the others are refused.
bool RemoteCommandAllowed(uint32_t wParam, intptr_t lParam);

// A file operation: the command sent (0: none) and the automation file name it sets.
enum RemoteName { kRemoteNameNone, kRemoteNameSave, kRemoteNameGiven };
struct RemoteFileAction {
    uint32_t command = 0;
    RemoteName name = kRemoteNameNone;
};
// Names of 260 characters or more do not fit the automation file name: nothing is
// sent. The code is taken as unsigned.
enum { kRemoteNameMax = 260 };
RemoteFileAction RemoteFileActionFor(int32_t code, const char* name);

// The window an index of GetWindow names.
enum RemoteWindowKind { kRemoteNone, kRemoteFrame, kRemoteBar, kRemoteModePanel };
struct RemoteWindowRef {
    RemoteWindowKind kind = kRemoteNone;
    uint32_t id = 0;  // the bar id, or the mode of the panel
};
RemoteWindowRef RemoteWindowFor(int32_t index);
